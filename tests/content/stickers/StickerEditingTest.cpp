// Placed stickers edited on a real canvas with a shown view and the real journal: the view
// tools' drag arithmetic, the transform overlay's gestures (one undo element each, a cancel
// leaving none), played-back transforms, whole-layer transforms carrying every record, and the
// eraser taking whole stickers off within its budget. After each change the cells are what the
// records paint.
#include <cmath>
#include <limits>

#include "StickerEditingWorld.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/stickers/StickerEditMath.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/tools/base/ToolContentHooks.h"
#include "engine/tools/base/ToolIds.h"
#include "support/ScopedAllocFailure.h"

namespace stickedit {

constexpr uint32_t kEditLayerChanged = 0xFF000011;
constexpr uint32_t kEditLockedNotice = 0xFF0010CF;

// The layer's cells against cells painted afresh from its records.
void ExpectCellsMatchRecords(CStickerLayer* layer) {
  const std::vector<uint64_t> now = stickmgr::LayerCellWords(*layer);
  layer->Cells().FreeTiles();
  ASSERT_EQ(layer->RenderAllStickers(nullptr), kStatusOk);
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), now) << "the cells are what the records paint";
}

PlacedStickerState StateAt(FPoint position, float rotation, float scale) {
  PlacedStickerState s;
  s.position = position;
  s.rotation = rotation;
  s.scale = scale;
  return s;
}

}  // namespace stickedit

using namespace stickedit;

TEST(StickerEditMath, ViewToolDragsMoveTurnAndScaleTheSticker) {
  struct Case {
    const char* what;
    uint32_t tool;
    FPoint point;
    bool shift;
    FPoint position;
    float rotation, scale;
  };
  // Centre (100, 80), turn 0.1, scale 1, pressed at (110, 80): the centre lies to the left of
  // the press (angle pi); a pointer below the centre sees it above (angle -pi/2), a sweep of
  // -3pi/2 that adds 0.75 turn.
  const Case cases[] = {
      {"move", kToolMove, {125, 70}, false, {115, 70}, 0.1f, 1.0f},
      {"move back to the press", kToolMove, {110, 80}, false, {100, 80}, 0.1f, 1.0f},
      {"rotate", kToolRotate, {100, 90}, false, {100, 80}, 0.85f, 1.0f},
      {"rotate snapped to 1/24", kToolRotate, {100, 90}, true, {100, 80}, 20.0f / 24.0f, 1.0f},
      {"rotate back to the press", kToolRotate, {110, 80}, false, {100, 80}, 0.1f, 1.0f},
      {"zoom 500 to the right", kToolZoom, {610, 80}, false, {100, 80}, 0.1f, 1.5f},
      {"zoom far to the left", kToolZoom, {-9000, 80}, false, {100, 80}, 0.1f, 0.001f},
      {"zoom up and down only", kToolZoom, {110, 300}, false, {100, 80}, 0.1f, 1.0f},
  };
  const PlacedStickerState start = StateAt({100, 80}, 0.1f, 1.0f);
  const StickerDragStart from = BeginStickerDrag(start, {110, 80});
  for (const Case& c : cases) {
    PlacedStickerState s = start;
    DragStickerTo(c.tool, from, c.point, c.shift, &s);
    EXPECT_EQ(s.position, c.position) << c.what;
    EXPECT_FLOAT_EQ(s.rotation, c.rotation) << c.what;
    EXPECT_FLOAT_EQ(s.scale, c.scale) << c.what;
  }
  // A snapped turn that rounds up to a whole turn reads 0, never 1.
  PlacedStickerState s = StateAt({100, 80}, 0.99f, 1.0f);
  DragStickerTo(kToolRotate, BeginStickerDrag(s, {110, 80}), {110, 80}, true, &s);
  EXPECT_EQ(s.rotation, 0.0f);
}

TEST(StickerEditMath, TheOverlayRecordIsTheNegatedTurnAndHeldScale) {
  const PlacedStickerState s = StateAt({30, 40}, 0.25f, 2.0f);
  XFormParams p;
  p.offset = {30, 40};
  p.rotation = -0.25f;
  p.scaleX = 2.0f;
  EXPECT_FALSE(StickerDiffersFromParams(s, p));
  XFormParams flipped = p;
  flipped.flipX = 1;
  EXPECT_TRUE(StickerDiffersFromParams(s, flipped));
  XFormParams moved = p;
  moved.offset.y = 41;
  EXPECT_TRUE(StickerDiffersFromParams(s, moved));

  struct Case {
    float rotation, scale;
    float wantRotation, wantScale;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {-0.25f, 2.0f, 0.25f, 2.0f},    {0.25f, 2.0f, 0.75f, 2.0f}, {-1.5f, 2.0f, 0.5f, 2.0f},
      {0.0f, 5000.0f, 0.0f, 1000.0f}, {0.0f, 0.0f, 0.0f, 0.001f}, {nan, nan, 0.25f, 2.0f},
  };
  for (const Case& c : cases) {
    PlacedStickerState t = s;
    XFormParams q = flipped;
    q.rotation = c.rotation;
    q.scaleX = c.scale;
    TakeStickerParams(q, &t);
    EXPECT_FLOAT_EQ(t.rotation, c.wantRotation) << c.rotation;
    EXPECT_FLOAT_EQ(t.scale, c.wantScale) << c.scale;
    EXPECT_EQ(t.mirrorH, 1u);
    EXPECT_EQ(t.mirrorV, 0u);
  }
}

TEST(StickerEditing, TheOverlayStartsOnEachPlacedStickerWithItsBoxAndStepsAround) {
  EditingPainting p(200, 160);
  p.Add(0, 50, 50);
  p.Add(1, 100, 60);
  p.Add(2, 150, 70);
  // Each sticker comes under the overlay as it is placed.
  EXPECT_EQ(p.overlay.starts, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(p.overlay.params.flags, 39u);
  EXPECT_EQ(p.overlay.params.offset, (FPoint{150, 70}));
  // The largest sticker (16 pixels) at base size 16.
  EXPECT_EQ(p.overlay.params.rect.left, -8.0f);
  EXPECT_EQ(p.overlay.params.rect.bottom, 8.0f);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->BeginStickerXForm(0), kStatusOk);
  EXPECT_EQ(p.overlay.params.rect.left, -6.0f) << "a 12-pixel disc";
  EXPECT_EQ(p.overlay.params.scaleX, 1.0f);
  EXPECT_EQ(layer->BeginStickerXForm(3), kStatusBadParameter);
  EXPECT_EQ(layer->BeginStickerXForm(-1), kStatusBadParameter);

  // Previous from the first wraps to the last, next from the last to the first.
  p.overlay.starts.clear();
  ASSERT_EQ(p.overlay.Phase(9), kStatusOk);
  ASSERT_EQ(p.overlay.Phase(8), kStatusOk);
  ASSERT_EQ(p.overlay.Phase(8), kStatusOk);
  EXPECT_EQ(p.overlay.starts, (std::vector<int32_t>{2, 0, 1}));

  // Through the menu's transform entry.
  p.overlay.starts.clear();
  const int32_t layerIndex = p.Layers().GetCurrentIndex();
  (void)p.manager.OnMenuCommand(stickermenu::kStickerMenu, stickermenu::kTransform, 1, layerIndex);
  EXPECT_EQ(p.overlay.starts, std::vector<int32_t>{1});
}

TEST(StickerEditing, OneStickerHasNoNextOrPrevious) {
  EditingPainting p(120, 100);
  p.Add(1, 60, 50);
  p.overlay.starts.clear();
  ASSERT_EQ(p.overlay.Phase(8), kStatusOk);
  ASSERT_EQ(p.overlay.Phase(9), kStatusOk);
  EXPECT_TRUE(p.overlay.starts.empty());
}

TEST(StickerEditing, AGestureRecordsOneElementACancelTakesItBackACommitKeepsIt) {
  EditingPainting p(200, 140);
  p.Add(0, 60, 60);
  p.Add(1, 120, 60);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  const std::vector<uint64_t> placed = stickmgr::LayerCellWords(*layer);

  // Two updates of one gesture on the last sticker, then a cancel.
  p.overlay.params.offset = {130, 70};
  ASSERT_EQ(p.overlay.Phase(3), kStatusOk);
  EXPECT_EQ(layer->GetPlacedSticker(1)->position, (FPoint{130, 70}));
  p.overlay.params.offset = {140, 90};
  ASSERT_EQ(p.overlay.Phase(3), kStatusOk);
  EXPECT_NE(stickmgr::LayerCellWords(*layer), placed);
  ExpectCellsMatchRecords(layer);
  ASSERT_EQ(p.overlay.Phase(kXFormCancel), kStatusOk);
  EXPECT_EQ(layer->GetPlacedSticker(1)->position, (FPoint{120, 60}));
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed);
  // The cancelled gesture left no element: undo takes the placing back.
  p.Undo();
  EXPECT_EQ(layer->GetStickerCount(), 1);
  p.Redo();
  ASSERT_EQ(layer->GetStickerCount(), 2);
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed);

  // A committed gesture: turned and moved, told to the engine and the script.
  ASSERT_EQ(layer->BeginStickerXForm(1), kStatusOk);
  const int changedBefore = p.engine.Count(kEditLayerChanged);
  p.overlay.params.offset = {90, 100};
  p.overlay.params.rotation = -0.25f;
  ASSERT_EQ(p.overlay.Phase(3), kStatusOk);
  ASSERT_EQ(p.overlay.Phase(kXFormConfirm), kStatusOk);
  EXPECT_EQ(layer->GetPlacedSticker(1)->position, (FPoint{90, 100}));
  EXPECT_EQ(layer->GetPlacedSticker(1)->rotation, 0.25f);
  EXPECT_EQ(p.engine.Count(kEditLayerChanged), changedBefore + 1);
  EXPECT_EQ(p.recorder.lines, std::vector<std::string>{"1"});
  EXPECT_EQ(p.recorder.last.position, (FPoint{90, 100}));
  EXPECT_EQ(p.recorder.last.rotation, -0.25f);
  ExpectCellsMatchRecords(layer);
  // Exactly one element: one undo puts it back, the next takes the placing off.
  p.Undo();
  EXPECT_EQ(layer->GetPlacedSticker(1)->position, (FPoint{120, 60}));
  EXPECT_EQ(layer->GetPlacedSticker(1)->rotation, 0.0f);
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed);
  p.Undo();
  EXPECT_EQ(layer->GetStickerCount(), 1);
}

TEST(StickerEditing, APlayedBackTransformIsRecordedOnceAndUndone) {
  EditingPainting p(160, 120);
  p.Add(2, 50, 50);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  const std::vector<uint64_t> placed = stickmgr::LayerCellWords(*layer);
  StickerXFormValues v;
  v.position = {50, 50};
  EXPECT_EQ(layer->ApplyScriptTransform(1, StickerParamsOf(v)), kStatusBadParameter);
  // Nothing differs: nothing is recorded (undo then takes the placing off).
  EXPECT_EQ(layer->ApplyScriptTransform(0, StickerParamsOf(v)), kStatusOk);
  const int changedBefore = p.engine.Count(kEditLayerChanged);
  v.position = {90, 70};
  v.scale = 2.0f;
  v.rotation = -0.5f;
  v.mirrorV = 1;
  ASSERT_EQ(layer->ApplyScriptTransform(0, StickerParamsOf(v)), kStatusOk);
  const PlacedSticker* s = layer->GetPlacedSticker(0);
  EXPECT_EQ(s->position, (FPoint{90, 70}));
  EXPECT_EQ(s->scale, 2.0f);
  EXPECT_EQ(s->rotation, 0.5f);
  EXPECT_EQ(s->mirrorV, 1u);
  EXPECT_EQ(p.engine.Count(kEditLayerChanged), changedBefore + 1);
  ExpectCellsMatchRecords(layer);
  p.Undo();
  EXPECT_EQ(layer->GetPlacedSticker(0)->position, (FPoint{50, 50}));
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed);
  p.Undo();
  EXPECT_EQ(layer->GetStickerCount(), 0);
}

TEST(StickerEditing, LockedLayersRefuseEveryEditWithTheNotice) {
  EditingPainting p(160, 120);
  p.Add(0, 40, 40);
  p.Add(1, 42, 42);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  const std::vector<uint64_t> placed = stickmgr::LayerCellWords(*layer);
  layer->SetPositionLocked(1);
  p.overlay.starts.clear();
  const int notices = p.world.uiTarget.Count(kEditLockedNotice);
  (void)layer->BeginStickerXForm(0);
  EXPECT_EQ(layer->BeginTransformAt({40, 40}), kStatusHandled);
  StickerXFormValues v;
  v.position = {100, 100};
  (void)layer->ApplyScriptTransform(0, StickerParamsOf(v));
  CellTransform half;
  half.angle = 0.5f;
  (void)layer->Transform(half, {160, 120}, 1);
  EXPECT_EQ(p.world.uiTarget.Count(kEditLockedNotice), notices + 4);
  EXPECT_TRUE(p.overlay.starts.empty());
  EXPECT_EQ(layer->GetPlacedSticker(0)->position, (FPoint{40, 40}));
  // Moves are locked, not the content: the eraser still takes the top sticker.
  ASSERT_EQ(layer->EraseStickersAt({41, 41}, 3.0f, 0.0f, nullptr), kStatusOk);
  EXPECT_EQ(layer->GetStickerCount(), 1);
  layer->SetPositionLocked(0);
  layer->SetPaintLocked(1);
  (void)layer->EraseStickersAt({41, 41}, 3.0f, 1.0f, nullptr);
  EXPECT_EQ(layer->GetStickerCount(), 1);
  EXPECT_EQ(p.world.uiTarget.Count(kEditLockedNotice), notices + 5);
  layer->SetPaintLocked(0);
  p.Undo();
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed);
}

TEST(StickerEditing, WholeLayerTransformsCarryEveryRecordAsTheirFormulasSay) {
  struct Want {
    FPoint position;
    float rotation, scale;
    uint32_t mirrorH;
  };
  struct Case {
    const char* what;
    CellTransform t;
    Want first, second;  // (60, 50) turned 0.1; (140, 100) unturned
  };
  auto plain = [](float angle, float sx, float sy, FPoint offset, uint32_t flipX) {
    CellTransform t;
    t.angle = angle;
    t.scaleX = sx;
    t.scaleY = sy;
    t.offsetX = offset.x;
    t.offsetY = offset.y;
    t.flipX = flipX;
    return t;
  };
  auto quad = [](int32_t kind, float k, uint32_t flipX) {
    CellTransform t;
    t.distortion = kind;
    t.corners[0] = {0, 0};
    t.corners[1] = {200 * k, 0};
    t.corners[2] = {200 * k, 160 * k};
    t.corners[3] = {0, 160 * k};
    t.source = {0, 0, 200, 160};
    t.flipX = flipX;
    return t;
  };
  // The layer is 200 x 160: its centre is (100, 80).
  const Case cases[] = {
      {"mirror left to right",
       plain(0, 1, 1, {0, 0}, 1),
       {{140, 50}, 0.9f, 1, 1},
       {{60, 100}, 0.0f, 1, 1}},
      {"half turn", plain(0.5f, 1, 1, {0, 0}, 0), {{140, 110}, 0.6f, 1, 0}, {{60, 60}, 0.5f, 1, 0}},
      {"scaled twice", plain(0, 2, 2, {0, 0}, 0), {{20, 20}, 0.1f, 2, 0}, {{180, 120}, 0.0f, 2, 0}},
      {"moved", plain(0, 1, 1, {5, -3}, 0), {{65, 47}, 0.1f, 1, 0}, {{145, 97}, 0.0f, 1, 0}},
      {"identity bilinear quad",
       quad(kCellDistortionBilinear, 1, 0),
       {{60, 50}, 0.1f, 1, 0},
       {{140, 100}, 0.0f, 1, 0}},
      {"perspective quad twice as large",
       quad(kCellDistortionPerspective, 2, 0),
       {{120, 100}, 0.1f, 2, 0},
       {{280, 200}, 0.0f, 2, 0}},
      // A flipped quad over the layer's own rectangle is the plain mirror.
      {"mirrored bilinear quad",
       quad(kCellDistortionBilinear, 1, 1),
       {{140, 50}, 0.9f, 1, 1},
       {{60, 100}, 0.0f, 1, 1}},
      {"mirrored perspective quad twice as large",
       quad(kCellDistortionPerspective, 2, 1),
       {{280, 100}, 0.9f, 2, 1},
       {{120, 200}, 0.0f, 2, 1}},
  };
  for (const Case& c : cases) {
    EditingPainting p(200, 160);
    p.Add(0, 60, 50);
    p.Add(1, 140, 100);
    CStickerLayer* layer = p.Stickers();
    ASSERT_NE(layer, nullptr);
    StickerXFormValues turned;
    turned.position = {60, 50};
    turned.rotation = -0.1f;
    ASSERT_EQ(layer->ApplyScriptTransform(0, StickerParamsOf(turned)), kStatusOk);
    ASSERT_EQ(layer->Transform(c.t, {200, 160}, 1), kStatusOk) << c.what;
    const Want* wants[2] = {&c.first, &c.second};
    for (int32_t i = 0; i < 2; ++i) {
      const PlacedSticker* s = layer->GetPlacedSticker(i);
      EXPECT_NEAR(s->position.x, wants[i]->position.x, 1e-3) << c.what << " " << i;
      EXPECT_NEAR(s->position.y, wants[i]->position.y, 1e-3) << c.what << " " << i;
      const float turn = std::fmod(s->rotation - wants[i]->rotation + 1.5f, 1.0f) - 0.5f;
      EXPECT_NEAR(turn, 0.0f, 1e-4) << c.what << " " << i << " turn " << s->rotation;
      // The 0.01-pixel step is read in single precision: about a thousandth of the scale.
      EXPECT_NEAR(s->scale, wants[i]->scale, 2e-3) << c.what << " " << i;
      EXPECT_EQ(s->mirrorH, wants[i]->mirrorH) << c.what << " " << i;
    }
    ExpectCellsMatchRecords(layer);
  }
}

TEST(StickerEditing, AQuadThatCannotBeMappedLeavesTheLayerAsItWas) {
  EditingPainting p(200, 160);
  p.Add(0, 60, 50);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  const std::vector<uint64_t> placed = stickmgr::LayerCellWords(*layer);
  CellTransform flat;
  flat.distortion = kCellDistortionPerspective;
  for (FPoint& corner : flat.corners) corner = {10, 10};
  flat.source = {0, 0, 200, 160};
  EXPECT_EQ(layer->Transform(flat, {200, 160}, 1), kStatusCreateFailed);
  EXPECT_EQ(layer->GetPlacedSticker(0)->position, (FPoint{60, 50}));
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed);
}

TEST(StickerEditing, TheEraserTakesWholeStickersTopmostFirstWithinItsBudget) {
  struct Case {
    float strength;
    std::vector<int32_t> left;  // sheet indices, bottom first
  };
  // Three stacked at (80, 80) over one apart at (30, 30) that the pen never touches.
  const Case cases[] = {
      {0.0f, {2, 0, 1}},  // the first hit is free
      {0.02f, {2, 0}},    // budget 1: one more
      {0.05f, {2}},       // budget 3 (2.5 rounded away from zero): all three
      {1.0f, {2}},
  };
  for (const Case& c : cases) {
    EditingPainting p(160, 140);
    p.Add(2, 30, 30);
    p.Add(0, 80, 80);
    p.Add(1, 80, 80);
    p.Add(2, 80, 80);
    CStickerLayer* layer = p.Stickers();
    ASSERT_NE(layer, nullptr);
    const std::vector<uint64_t> placed = stickmgr::LayerCellWords(*layer);
    const IRect top = layer->GetPlacedSticker(3)->bounds;  // the largest of the stack
    IRect changed{};
    // Through the eraser's hook, as a stroke reaches it.
    ASSERT_EQ(
        TheSelectionToolHooks()->EraseStickersAt(layer, {80.4f, 79.6f}, 4.0f, c.strength, &changed),
        kStatusOk);
    std::vector<int32_t> left;
    for (int32_t i = 0; i < layer->GetStickerCount(); ++i)
      left.push_back(layer->GetPlacedSticker(i)->stickerIndex);
    EXPECT_EQ(left, c.left) << c.strength;
    EXPECT_EQ(changed, top) << "what the erased stickers covered";
    ExpectCellsMatchRecords(layer);
    // Each sticker taken off is one step of the journal's.
    for (size_t i = left.size(); i < 4; ++i) p.Undo();
    EXPECT_EQ(layer->GetStickerCount(), 4) << c.strength;
    EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed) << c.strength;
  }
}

// A stroke opens its record before the first step: every sticker it erases joins that one
// record, so one undo brings them all back.
TEST(StickerEditing, AStrokesErasedStickersAreOneUndoStep) {
  EditingPainting p(200, 120);
  p.Add(0, 40, 60);
  p.Add(1, 100, 60);
  p.Add(2, 160, 60);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  const std::vector<uint64_t> placed = stickmgr::LayerCellWords(*layer);
  ASSERT_EQ(p.canvas.UndoBeginTileRecord(kUndoStickers), kStatusOk);
  for (float x : {40.0f, 100.0f, 160.0f})
    ASSERT_EQ(TheSelectionToolHooks()->EraseStickersAt(layer, {x, 60.0f}, 4.0f, 0.0f, nullptr),
              kStatusOk);
  ASSERT_EQ(p.canvas.UndoFlushRecord(), kStatusOk);
  EXPECT_EQ(layer->GetStickerCount(), 0);
  p.Undo();
  EXPECT_EQ(layer->GetStickerCount(), 3);
  EXPECT_EQ(stickmgr::LayerCellWords(*layer), placed);
  ExpectCellsMatchRecords(layer);
  p.Redo();
  EXPECT_EQ(layer->GetStickerCount(), 0);
}

TEST(StickerEditing, TheEraserAnswersOnlyOnTheCurrentLayerAndMissesAreFree) {
  EditingPainting p(160, 140);
  p.Add(0, 80, 80);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  // Beside the disc: nothing hit, nothing changed.
  IRect changed{};
  ASSERT_EQ(layer->EraseStickersAt({120, 120}, 4.0f, 1.0f, &changed), kStatusOk);
  EXPECT_EQ(layer->GetStickerCount(), 1);
  EXPECT_EQ(changed, (IRect{}));
  ASSERT_EQ(p.Layers().SetCurrentLayer(0), kStatusOk);
  EXPECT_EQ(layer->EraseStickersAt({80, 80}, 4.0f, 1.0f, &changed), kStatusBadParameter);
  EXPECT_EQ(layer->GetStickerCount(), 1);
}

TEST(StickerEditing, AFailedRebuildMidTransformStillPaintsTheStickersThatHaveImages) {
  // Each allocation of the transform failed in turn. Where a sticker's rebuild failed (the last
  // one's image is not yet where its record is), the status comes back and the cells are what
  // the records' images paint, never left empty.
  int rebuildFailures = 0;
  for (uint64_t nth = 1; nth <= 60; ++nth) {
    EditingPainting p(200, 160);
    p.Add(0, 60, 50);
    p.Add(2, 140, 100);
    CStickerLayer* layer = p.Stickers();
    ASSERT_NE(layer, nullptr);
    CellTransform half;
    half.angle = 0.5f;
    gCStatus status = kStatusOk;
    {
      ScopedAllocFailure fail(nth);
      status = layer->Transform(half, {200, 160}, 1);
    }
    if (status == kStatusOk) continue;
    SCOPED_TRACE(nth);
    EXPECT_EQ(status, kStatusNoMemory);
    const PlacedSticker* last = layer->GetPlacedSticker(1);
    const IRect& b = last->bounds;
    const bool rebuilt = b.left <= last->position.x && last->position.x < b.right &&
                         b.top <= last->position.y && last->position.y < b.bottom;
    // A failure while painting the rebuilt stickers is reported as well; a later repaint
    // makes up for it, which the check below would do itself.
    if (rebuilt) continue;
    ++rebuildFailures;
    const std::vector<uint64_t> cells = stickmgr::LayerCellWords(*layer);
    EXPECT_NE(cells, std::vector<uint64_t>(cells.size(), 0)) << "painted, not left empty";
    ExpectCellsMatchRecords(layer);
  }
  EXPECT_GT(rebuildFailures, 0) << "no rebuild of the transform could be made to fail";
}

TEST(StickerEditing, TheLayerTransformOfAOneStickerLayerPutsThatStickerUnderTheOverlay) {
  EditingPainting p(160, 120);
  p.Add(1, 70, 60);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  p.overlay.starts.clear();
  // The layer manager's way in, as the move tool's transform of the layer takes it.
  ASSERT_EQ(GetLayerContentHost()->BeginStickerXForm(layer, 0), kStatusOk);
  EXPECT_EQ(p.overlay.starts, std::vector<int32_t>{0});
  EXPECT_EQ(p.overlay.params.offset, (FPoint{70, 60}));
  // A press on the sticker starts it there too; beside it, nothing is under the point.
  p.overlay.starts.clear();
  EXPECT_EQ(layer->BeginTransformAt({70, 60}), kStatusOk);
  EXPECT_EQ(layer->BeginTransformAt({150, 110}), kStatusHandled);
  EXPECT_EQ(p.overlay.starts, std::vector<int32_t>{0});
}
