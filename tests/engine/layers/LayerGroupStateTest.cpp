/*
 * Checks the group state that CLayerManager derives for the layers of its list, and the selection
 * and counting built on that nesting. A list is written as a string, bottom layer first: p for
 * paint, e for a group end, o and c for the begin marker of an open or closed group. BuildList
 * leaves the state worked out, but a test that changes opacity, visibility or the array itself
 * must call UpdateGroups before it looks at the result.
 */
#include <gtest/gtest.h>

#include "ManagerTestSupport.h"

namespace {

// The expected state of one layer. A `begin` of -1 means that the layer is in no group.
struct GroupStateRow {
  int32_t index;
  int32_t depth;
  int32_t begin;
  float opacity;
  uint32_t expanded;
  uint32_t visible;
};

void ExpectStates(const CLayerManager& m, const std::vector<GroupStateRow>& rows) {
  for (const GroupStateRow& r : rows) {
    const CLayerBase* l = m.GetLayer(r.index);
    // The assert leaves only this helper, so the rows after a missing layer are skipped while the
    // calling test goes on.
    ASSERT_NE(l, nullptr);
    SCOPED_TRACE(testing::Message() << "layer " << r.index);
    EXPECT_EQ(l->groupDepth, r.depth);
    EXPECT_EQ(l->groupBeginIndex, r.begin);
    EXPECT_FLOAT_EQ(l->effectiveOpacity, r.opacity);
    EXPECT_EQ(l->effectiveExpanded, r.expanded);
    EXPECT_EQ(l->effectiveVisible, r.visible);
  }
}

TEST(LayerGroupState, NestedOpenAndClosedGroupsTheirOpacityAndExpansion) {
  CLayerManager m;
  // Bottom to top: an open group (7 down to 1) holding a closed one (5 down to 3).
  BuildList(m, "pepepcpop");
  m.GetLayer(7)->SetOpacity(0.5f);
  m.GetLayer(6)->SetOpacity(0.5f);
  m.UpdateGroups();
  // A begin marker has the depth of its surroundings, while its members and end marker are one
  // deeper. Opacity multiplies on the way down: layer 6 has 0.5 in a group of 0.5, which gives
  // 0.25. Layer 4 alone is not expanded, because it lies inside the closed group; that group's two
  // markers still are.
  ExpectStates(m, {{8, 0, -1, 1.0f, 1, 1},
                   {7, 0, -1, 0.5f, 1, 1},
                   {6, 1, 7, 0.25f, 1, 1},
                   {5, 1, 7, 0.5f, 1, 1},
                   {4, 2, 5, 0.5f, 0, 1},
                   {3, 2, 5, 0.5f, 1, 1},
                   {2, 1, 7, 0.5f, 1, 1},
                   {1, 1, 7, 0.5f, 1, 1},
                   {0, 0, -1, 1.0f, 1, 1}});
}

TEST(LayerGroupState, AHiddenGroupHidesAndPagesOutItsMembersOnly) {
  CLayerManager m;
  FakeCanvasView canvas(200, 150);
  m.SetCanvas(&canvas);
  BuildList(m, "pepepcpop");
  auto* member = static_cast<CLayer*>(m.GetLayer(4));
  PaintRect(member, {0, 0, 10, 10}, PaintCell{0xFF112233u, 100, 0, 0});
  auto* outside = static_cast<CLayer*>(m.GetLayer(0));
  PaintRect(outside, {0, 0, 10, 10}, PaintCell{0xFF112233u, 100, 0, 0});
  // Layer 5 begins the inner group, so the member at 4 is hidden with it, while layer 6 in the
  // outer group and layer 0 outside stay as they are.
  m.GetLayer(5)->SetVisible(0);
  m.UpdateGroups();
  EXPECT_EQ(member->effectiveVisible, 0u);
  EXPECT_EQ(member->GetVisible(), 1u) << "its own flag stays set";
  EXPECT_FALSE(member->IsResident());
  EXPECT_EQ(m.GetLayer(6)->effectiveVisible, 1u);
  EXPECT_TRUE(outside->IsResident());
  // The member kept its own visible flag, so showing the group is enough to bring it back, cells
  // included.
  m.GetLayer(5)->SetVisible(1);
  m.UpdateGroups();
  EXPECT_TRUE(member->IsResident());
  const PaintCell* cell = member->Cells().PeekCell(3, 3);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->colour, 0xFF112233u) << "paged back in whole";
}

TEST(LayerGroupState, AnOrphanEndMarkerGivesTheZeroStateBelowIt) {
  CLayerManager m;
  BuildList(m, "pep");
  // The end marker at 1 has no begin marker above it. The layer below falls into a state of zeros,
  // where `begin` is 0 and not -1, and where it is neither visible nor opaque.
  ExpectStates(m, {{2, 0, -1, 1.0f, 1, 1}, {1, 0, -1, 1.0f, 0, 1}, {0, 0, 0, 0.0f, 0, 0}});
  // A group opened below it closes back into the zero state, not into layer 0's group.
  CLayerManager n;
  BuildList(n, "pepopep");
  // The orphan is at 5. The group from 3 down to 1 still counts depth and begin index for its
  // members, but inherits zero opacity and visibility. Layer 0 is back at depth 0 with the zero
  // state.
  ExpectStates(n, {{4, 0, 0, 0.0f, 0, 0},
                   {3, 0, 0, 0.0f, 0, 0},
                   {2, 1, 3, 0.0f, 0, 0},
                   {1, 1, 3, 0.0f, 0, 0},
                   {0, 0, 0, 0.0f, 0, 0}});
}

TEST(LayerGroupState, NullEntriesAreRemovedAndReported) {
  CLayerManager m;
  BuildList(m, "ppp");
  RecordingTarget ui;
  // Installed after BuildList, so the messages counted at the end do not include those of building
  // the list.
  ScopedTargets targets(&ui, nullptr);
  CLayerBase* top = m.GetLayer(2);
  ASSERT_EQ(m.GetLayerArray().InsertAt(1, nullptr), 0u);
  // The second insert shifts the first, which leaves nulls at 0 and 2 among five entries. Both
  // must go, and `top` is back at index 2.
  ASSERT_EQ(m.GetLayerArray().InsertAt(0, nullptr), 0u);
  m.UpdateGroups();
  EXPECT_EQ(TypesOf(m), "ppp");
  EXPECT_EQ(m.GetLayer(2), top);
  EXPECT_EQ(std::count(ui.messages.begin(), ui.messages.end(), kMsgLayerRemoved), 2);
}

TEST(LayerGroupState, TheCurrentLayerMovesToTheNearestContentLayer) {
  CLayerManager m;
  BuildList(m, "pepop");
  RecordingTarget engine;
  ScopedTargets targets(nullptr, &engine);
  ASSERT_EQ(m.SetCurrentLayer(3), 0u);
  // Layers 2 and 4 are equally near to the marker at 3, and the lower one wins.
  EXPECT_EQ(m.SelectNearestContentLayer(3), m.GetLayer(2)) << "below first";
  EXPECT_EQ(m.GetCurrentIndex(), 2);
  EXPECT_EQ(engine.messages, std::vector<uint32_t>{kMsgSelectLayer});
  engine.messages.clear();
  EXPECT_EQ(m.SelectNearestContentLayer(4), m.GetLayer(4));
  EXPECT_TRUE(engine.messages.empty()) << "a content layer is taken as it is";
  CLayerManager markersOnly;
  BuildList(markersOnly, "eo");
  EXPECT_EQ(markersOnly.SelectNearestContentLayer(0), nullptr);
  CLayerManager empty;
  EXPECT_EQ(empty.SelectNearestContentLayer(0), nullptr);
}

TEST(LayerGroupState, CountingLayersOfTheListAndOfAGroup) {
  CLayerManager m;
  // A group (6 down to 1) holding a nested group (5 down to 3, with paint) and paint.
  BuildList(m, "pepepoop");
  struct Case {
    uint32_t index;
    uint32_t contentOnly;
    uint32_t directOnly;
    uint32_t expected;
  };
  // The index 0xFFFFFFFF asks about the whole list. Group 6 counts 4 layers, 2 to 5, because its
  // own two markers are left out. Counting direct members only leaves the paint at 2 and the
  // nested group as one, so 2. Layer 0 is no group and gives 0.
  const Case cases[] = {
      {0xFFFFFFFFu, 0, 0, 8}, {0xFFFFFFFFu, 1, 0, 4}, {0xFFFFFFFFu, 1, 1, 2}, {6, 0, 0, 4},
      {6, 0, 1, 2},           {6, 1, 1, 1},           {5, 0, 0, 1},           {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The result starts at 99, so a query that writes nothing fails even where 0 is expected.
    LayerCountQuery q{c.index, c.contentOnly, c.directOnly, 99};
    m.CountLayers(&q);
    EXPECT_EQ(q.result, c.expected) << c.index << " " << c.contentOnly << c.directOnly;
  }
}

}  // namespace
