/*
 * Checks how a layer list names, deletes, moves, removes and clears its entries. Lists are written
 * as strings from the bottom up: p is a paint layer, e a group's end marker and o its begin
 * marker, so the end marker has the lower index. The tests build such a list, edit or query it,
 * and compare the layer string, the current index, the names or the returned status. The last two
 * also install a recording journal and message targets before creating the manager, and compare
 * what these logged.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ManagerTestSupport.h"
#include "NamedLayers.h"

namespace {

TEST_F(NamedLayers, GroupBeginMarkersAreNumberedAndEndMarkersKeepTheirName) {
  BuildList(m_, "p");
  // The fourth argument is the index the new layer takes. Each round puts an end marker at 1 and a
  // begin marker at 2, which pushes earlier pairs up by two. Index 6 thus holds the oldest begin
  // marker, with the plain name, and index 2 the newest, numbered 2.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(m_.AddLayer(0, 0, kLayerGroupEnd, 1, 0), 0u);
    ASSERT_EQ(m_.AddLayer(0, 0, kLayerGroupOpen, 2, 0), 0u);
  }
  EXPECT_EQ(TypesOf(m_), "peoeoeo");
  EXPECT_EQ(NameOf(m_.GetLayer(2)->GetName()), u"X 2");
  EXPECT_EQ(NameOf(m_.GetLayer(4)->GetName()), u"X 1");
  EXPECT_EQ(NameOf(m_.GetLayer(6)->GetName()), u"X");
  EXPECT_EQ(NameOf(m_.GetLayer(1)->GetName()), u"</Layer group>");
  EXPECT_EQ(m_.GetLayer(2)->GetBlendMode(), 26u);
  // Content layers are named only when the manager is asked to.
  ASSERT_EQ(m_.AddLayer(0, 0, -1, 0, 0), 0u);
  EXPECT_TRUE(m_.GetLayer(0)->GetName().IsEmpty());
  m_.SetNamingFlag(1);
  ASSERT_EQ(m_.AddLayer(0, 0, -1, 0, 0), 0u);
  EXPECT_EQ(NameOf(m_.GetLayer(0)->GetName()), u"Layer");
}

TEST_F(NamedLayers, UniqueNamesInCopyMode) {
  BuildList(m_, "ppp");
  struct Case {
    const char16_t* taken[3];
    const char16_t* base;
    uint32_t copyMode;
    const char16_t* expected;
  };
  // Copy mode adds the word W, or counts on when the name already ends in it: Sky W 3 gives 4, and
  // with 4 and 5 taken it gives 6. Taken names match regardless of case and outer blanks. A lone W
  // is not read as a copy, and the number may pass the 32-bit signed maximum. Mode 0 adds only a
  // number.
  const Case cases[] = {
      {{u"", u"", u""}, u"Sky", 1, u"Sky W"},
      {{u"Sky W", u"", u""}, u"Sky", 1, u"Sky W 1"},
      {{u"", u"", u""}, u"Sky W", 1, u"Sky W 1"},
      {{u"", u"", u""}, u"Sky W 3", 1, u"Sky W 4"},
      {{u"Sky W 4", u"sky w 5", u""}, u"Sky W 3", 1, u"Sky W 6"},
      {{u"Sky W 1", u"", u""}, u"sky w", 1, u"sky w 2"},
      {{u" Sky W 1\t", u"", u""}, u"Sky W", 1, u"Sky W 2"},
      {{u"", u"", u""}, u"W", 1, u"W"},
      {{u"", u"", u""}, u" \t\r\n", 1, u""},
      {{u"", u"", u""}, u"Sky W 2147483647", 1, u"Sky W 2147483648"},
      {{u"Sky", u"Sky 1", u""}, u"  Sky ", 0, u"Sky 2"},
      {{u"", u"", u""}, u"Sea  W", 1, u"Sea  W 1"},
      {{u"", u"", u""}, u"Sky blue", 1, u"Sky blue W"},
  };
  for (const Case& c : cases) {
    // All three names are set for each row, empty ones too, so that no name from the row before
    // still counts as taken.
    for (int i = 0; i < 3; ++i) Name(i, c.taken[i]);
    EXPECT_EQ(NameOf(m_.MakeUniqueLayerName(gCString(c.base), c.copyMode)), c.expected)
        << std::string(gCString(c.base).ToUtf8().CStr());
  }
}

TEST(LayerListRules, CanDeleteLayerTable) {
  struct Case {
    const char* list;
    int32_t index;
    uint32_t expected;
  };
  const Case cases[] = {
      {"p", 0, 0},      // the last content layer
      {"pp", 1, 1},     // another content layer is left
      {"ep", 1, 0},     // markers do not count as content
      {"pepo", 3, 1},   // paint below the group
      {"epo", 2, 0},    // no paint outside the group
      {"eepoo", 4, 0},  // ... not even inside a nested group
      {"pepo", 1, 0},   // an end marker is never deleted
      {"pp", 9, 1},     // the index is clamped
      {"po", 1, 0},     // a begin marker without its end
  };
  for (const Case& c : cases) {
    CLayerManager m;
    BuildList(m, c.list);
    EXPECT_EQ(m.CanDeleteLayer(c.index), c.expected) << c.list << " " << c.index;
  }
  CLayerManager locked;
  BuildList(locked, "pp");
  locked.GetLayer(1)->SetPaintLocked(1);
  EXPECT_EQ(locked.CanDeleteLayer(1), 0u);
  locked.GetLayer(1)->SetPaintLocked(0);
  // The paint lock is cleared first, so this lock alone has to refuse the deletion.
  locked.GetLayer(1)->SetLockAll(1);
  EXPECT_EQ(locked.CanDeleteLayer(1), 0u);
  CLayerManager empty;
  EXPECT_EQ(empty.CanDeleteLayer(0), 0u);
}

TEST(LayerListRules, ABeginMarkerWithoutItsEndIsDeletedAlone) {
  CLayerManager m;
  BuildList(m, "ppop");
  ASSERT_EQ(m.SetCurrentLayer(3), 0u);
  m.DeleteGroup(2);
  EXPECT_EQ(TypesOf(m), "ppp");
  EXPECT_EQ(m.GetCurrentIndex(), 0) << "the lowest content layer at or below the current one";
  // A whole group goes with its members; the current layer above it moves down.
  CLayerManager g;
  BuildList(g, "pepopp");
  ASSERT_EQ(g.SetCurrentLayer(5), 0u);
  g.DeleteGroup(3);
  EXPECT_EQ(TypesOf(g), "ppp");
  EXPECT_EQ(g.GetCurrentIndex(), 0);
}

TEST(LayerListRules, MovingAGroupKeepsItWholeAndLandsItsBeginMarker) {
  CLayerManager m;
  // A group of three (3 down to 1) between paint layers.
  BuildList(m, "pepopp");
  const uint32_t begin = m.GetLayer(3)->GetUniqueId();
  LayerPairRecord up{3, 0, 4, 0};
  ASSERT_EQ(m.MoveLayer(&up, 0), 0u);
  EXPECT_EQ(TypesOf(m), "ppepop");
  EXPECT_EQ(m.GetLayer(4)->GetUniqueId(), begin);
  // The second index is where the begin marker should land. At 0 there would be no room below it
  // for the other two entries, so the call raises it to 2 and writes that back into the record.
  LayerPairRecord down{4, 0, 0, 0};
  ASSERT_EQ(m.MoveLayer(&down, 0), 0u);
  EXPECT_EQ(down.second, 2u) << "clamped so the group fits";
  EXPECT_EQ(TypesOf(m), "epoppp");
  EXPECT_EQ(m.GetLayer(2)->GetUniqueId(), begin);
  EXPECT_EQ(m.FindGroupEnd(2), 0);
}

TEST(LayerListRules, RemovingRefusesLockedLayersAndKeepsLayersWhoseRecordFailed) {
  RecordingTarget ui;
  ScopedTargets targets(&ui, nullptr);
  RecordingJournal journal;
  ScopedJournal scoped(&journal);
  CLayerManager m;
  BuildList(m, "ppp");
  m.GetLayer(1)->SetPaintLocked(1);
  EXPECT_EQ(m.RemoveLayer(1), kStatusBadParameter);
  EXPECT_EQ(m.ClearLayer(1), 0u) << "an empty paint layer is left alone";
  PaintRect(static_cast<CLayer*>(m.GetLayer(1)), {0, 0, 0, 0}, PaintCell{});
  // From here the journal fails to record a layer. The removal must then return the error, keep
  // all three layers and leave a rewind as the last journal entry.
  journal.failOn = "layer";
  EXPECT_EQ(m.RemoveLayer(2), kStatusNoMemory);
  EXPECT_EQ(TypesOf(m), "ppp");
  ASSERT_FALSE(journal.entries.empty());
  EXPECT_EQ(journal.entries.back().op, "rewind");
  EXPECT_EQ(m.ClearLayer(-4), 0u);
  EXPECT_EQ(m.ReplaceLayerType(5, 0), kStatusBadParameter);
  CLayerManager empty;
  EXPECT_EQ(empty.ReplaceLayerType(0, 0), kStatusHandled);
  ASSERT_EQ(empty.SetCurrentLayer(3), 0u);
  EXPECT_EQ(empty.GetCurrentIndex(), -1);
  empty.DeleteLayer(0);
  EXPECT_EQ(empty.GetLayerCount(), 0);
}

TEST(LayerListRules, ClearingAPaintLayerSavesItsTilesFirst) {
  RecordingTarget ui;
  RecordingTarget engine;
  ScopedTargets targets(&ui, &engine);
  RecordingJournal journal;
  ScopedJournal scoped(&journal);
  FakeCanvasView canvas(300, 200);
  CLayerManager m;
  m.SetCanvas(&canvas);
  BuildList(m, "pp");
  auto* layer = static_cast<CLayer*>(m.GetLayer(0));
  PaintRect(layer, {10, 10, 20, 20}, PaintCell{0xFF00FF00u, 50, 0, 0});
  layer->SetPaintLocked(1);
  const size_t before = ui.messages.size();
  // A refused clear returns 0 just like a completed one, so only the locked message and the
  // remaining paint show the refusal.
  EXPECT_EQ(m.ClearLayer(0), 0u);
  EXPECT_EQ(ui.messages.size(), before + 1);
  EXPECT_EQ(ui.messages.back(), kMsgLayerLocked);
  EXPECT_FALSE(layer->IsEmpty());
  layer->SetPaintLocked(0);
  ASSERT_EQ(m.ClearLayer(0), 0u);
  EXPECT_TRUE(layer->IsEmpty());
  EXPECT_EQ(layer->GetFresh(), 1u);
  // The log is compared whole, so the refused attempt must have added nothing to it. The save
  // covers the full canvas, not just the painted rectangle.
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 0", "save 300x200", "flush"}));
  EXPECT_EQ(canvas.saved, std::vector<CLayer*>{layer});
  ASSERT_EQ(journal.entries.size(), 2u);
  EXPECT_EQ(journal.entries[0].a, static_cast<int32_t>(kUndoClearLayer));
  EXPECT_EQ(m.ClearLayer(m.GetLayerCount()), 0u) << "already empty";
  CLayerManager groups;
  BuildList(groups, "peo");
  EXPECT_EQ(groups.ClearLayer(2), kStatusBadParameter);
}

}  // namespace
