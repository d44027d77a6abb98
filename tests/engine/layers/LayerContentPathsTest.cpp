/*
 * Drives CLayerManager through operations that replace, create or page the content of layers.
 * BuildList sets up a list from a string, and the fake canvas, journal and content host record the
 * calls the manager makes, which the tests then compare. The scoped objects install these
 * recorders for the length of a test, so they come before the manager calls under test. Recorded
 * calls pile up from one operation to the next, so a test clears them when it wants those of a
 * single step.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ManagerTestSupport.h"
#include "framework/image/CImage.h"

namespace {

TEST(LayerContentPaths, TextAndStickerLayersAreClearedIntoEmptyPaintLayers) {
  RecordingJournal journal;
  ScopedJournal scopedJournal(&journal);
  PlainContentHost content;
  ScopedContentHost scopedContent(&content);
  FakeCanvasView canvas(32, 16);
  CLayerManager m;
  m.SetCanvas(&canvas);
  BuildList(m, "p");
  // Adds with 0 as second argument leave no journal entries, which is why exactly three are
  // expected after the first clear. The first argument is 1 here and 0 for the sticker, and only
  // the text layer becomes current.
  ASSERT_EQ(m.AddLayer(1, 0, kLayerText, 1, 0), 0u);
  ASSERT_EQ(m.AddLayer(0, 0, kLayerSticker, 2, 0), 0u);
  EXPECT_EQ(m.GetLayer(1)->GetType(), kLayerText);
  EXPECT_EQ(m.GetCurrentIndex(), 1);
  const CLayerBase* text = m.GetLayer(1);
  ASSERT_EQ(m.ClearLayer(1), 0u);
  // The clear puts a new layer object in the old one's place. `text` is compared but not read, as
  // the object it points to may be gone.
  EXPECT_NE(m.GetLayer(1), text);
  EXPECT_EQ(m.GetLayer(1)->GetType(), kLayerPaint);
  EXPECT_EQ(m.GetLayer(1)->GetFresh(), 1u);
  EXPECT_EQ(m.GetLayerCount(), 3);
  EXPECT_EQ(m.GetCurrentIndex(), 1);
  ASSERT_EQ(journal.entries.size(), 3u);
  EXPECT_EQ(journal.entries[0].a, static_cast<int32_t>(kUndoClearLayer));
  // The journal keeps the type from before the clear; the layer itself is already a paint layer by
  // now.
  EXPECT_EQ(journal.entries[0].c, kLayerText);
  EXPECT_EQ(journal.entries[2].op, "state");
  ASSERT_EQ(m.ClearLayer(2), 0u);
  EXPECT_EQ(m.GetLayer(2)->GetType(), kLayerPaint);
  EXPECT_NE(std::find(content.calls.begin(), content.calls.end(), "stickers 2"),
            content.calls.end());
  EXPECT_EQ(canvas.calls, (std::vector<std::string>{"begin 28", "flush"}));
}

TEST(LayerContentPaths, SelectingATextLayerEndsItsEditing) {
  PlainContentHost content;
  ScopedContentHost scopedContent(&content);
  CLayerManager m;
  BuildList(m, "p");
  ASSERT_EQ(m.AddLayer(1, 0, kLayerText, 1, 0), 0u);
  // Drops the calls made by the add, so that the comparison sees the selection alone.
  content.calls.clear();
  ASSERT_EQ(m.SetCurrentLayer(1), 0u);
  EXPECT_EQ(content.calls, (std::vector<std::string>{"lines", "end editing"}));
  content.calls.clear();
  ASSERT_EQ(m.SetCurrentLayer(0), 0u);
  EXPECT_EQ(content.calls, std::vector<std::string>{"lines"}) << "leaving it redraws its lines";
}

TEST(LayerContentPaths, ReplacingALayersTypeKeepsItsPlace) {
  PlainContentHost content;
  ScopedContentHost scopedContent(&content);
  CLayerManager m;
  BuildList(m, "pep");
  const CLayerBase* top = m.GetLayer(2);
  // Index 0 holds a paint layer, 1 a group end marker and 2 another paint layer. Only the object
  // at index 0 may change; `top` must be the same object afterwards.
  ASSERT_EQ(m.ReplaceLayerType(0, kLayerSticker), 0u);
  EXPECT_EQ(m.GetLayer(0)->GetType(), kLayerSticker);
  EXPECT_EQ(m.GetLayer(2), top);
  EXPECT_EQ(m.GetLayerCount(), 3);
  // Asking for a type change on a marker counts as success with nothing done, so the status alone
  // does not tell whether a layer was replaced.
  EXPECT_EQ(m.ReplaceLayerType(1, kLayerPaint), 0u) << "a group layer stays";
  EXPECT_EQ(m.GetLayer(1)->GetType(), kLayerGroupEnd);
  EXPECT_EQ(m.ReplaceLayerType(2, kLayerPaint), 0u);
  EXPECT_EQ(m.GetLayer(2), top) << "already of that type";
}

TEST(LayerContentPaths, NewLayersTakeThePaperOfTheNearestContentLayerBelow) {
  RecordingJournal journal;
  ScopedJournal scopedJournal(&journal);
  CLayerManager m;
  ASSERT_EQ(m.AddLayer(1, 1, -1, 0, 0), 0u);
  EXPECT_TRUE(journal.entries.empty()) << "the first layer is not an undo step";
  CImage8 grain(3, 3);
  auto* below = static_cast<CLayer*>(m.GetLayer(0));
  ASSERT_EQ(below->SetPaperImage(&grain), 0u);
  below->SetPaperDepth(0.9f);
  below->SetPaperScale(0.1f);
  // The end marker sits between the two paint layers. The new layer at index 2 must look past it
  // to take its paper from index 0.
  ASSERT_EQ(m.AddLayer(0, 1, kLayerGroupEnd, 1, 0), 0u);
  ASSERT_EQ(m.AddLayer(0, 1, 0, 2, 1), 0u);
  auto* above = static_cast<CLayer*>(m.GetLayer(2));
  ASSERT_NE(above->GetPaperImage(), nullptr);
  EXPECT_NE(above->GetPaperImage(), below->GetPaperImage()) << "its own copy";
  EXPECT_FLOAT_EQ(above->GetPaperDepth(), 0.9f);
  EXPECT_FLOAT_EQ(above->GetPaperScale(), 0.1f);
  ASSERT_EQ(journal.entries.size(), 2u);
  // The last argument of the add was 1 for this layer and 0 for the marker, and it is recorded as
  // a different kind of entry.
  EXPECT_EQ(journal.entries[1].op, "addedAlt");
  // At the bottom there is nothing below: the manager's own paper.
  ASSERT_EQ(m.AddLayer(0, 0, 0, 0, 0), 0u);
  auto* bottom = static_cast<CLayer*>(m.GetLayer(0));
  EXPECT_EQ(bottom->GetPaperImage(), nullptr);
  EXPECT_FLOAT_EQ(bottom->GetPaperDepth(), m.GetPaperDepth());
}

TEST(LayerContentPaths, PagingTheListAndFindingLayersById) {
  FakeCanvasView canvas(64, 64);
  CLayerManager m;
  m.SetCanvas(&canvas);
  BuildList(m, "ppp");
  for (int32_t i = 0; i < 3; ++i) {
    PaintRect(static_cast<CLayer*>(m.GetLayer(i)), {0, 0, 8, 8}, PaintCell{0xFF000000u, 1, 0, 0});
  }
  m.GetLayer(1)->SetOpacity(0.0f);
  // SetLayersPaged goes by the computed state of the layers, so the new opacity has to be worked
  // into it first.
  m.UpdateGroups();
  ASSERT_EQ(m.SetLayersPaged(1), 0u);
  // Paging out takes the whole list. Paging in below brings back only the layers that can be seen,
  // so layer 1 stays out.
  for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(m.GetLayer(i)->IsResident());
  ASSERT_EQ(m.SetLayersPaged(0), 0u);
  EXPECT_TRUE(m.GetLayer(0)->IsResident());
  EXPECT_FALSE(m.GetLayer(1)->IsResident()) << "nothing of it is seen";
  EXPECT_TRUE(m.GetLayer(2)->IsResident());
  EXPECT_EQ(m.FindLayerById(m.GetLayer(2)->GetUniqueId()), m.GetLayer(2));
  EXPECT_EQ(m.IndexOf(m.GetLayer(1)), 1);
  EXPECT_EQ(m.FindLayerById(0xFFFFFFF0u), nullptr);
}

}  // namespace
