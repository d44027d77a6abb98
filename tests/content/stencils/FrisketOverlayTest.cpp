// A stencil in the engine's transform overlay: the record it starts from, the changes taken
// over, next and previous, and reports about a position that now holds another stencil.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "FakeStencilHost.h"
#include "StencilWindow.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/overlay/CXFormParams.h"
#include "framework/core/gCCmdTarget.h"

namespace frisket_overlay_test {

// Notes every message and answers only the canvas query. Nothing is passed on to the manager, so
// the changes seen in these tests do not depend on an engine that returns requests.
class NotingEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    ids.push_back(id);
    if (id == kMsgFrisketAskCanvas && canvas) {
      *reinterpret_cast<CCanvas**>(b) = canvas;
      return 1;
    }
    return 0;
  }
  int Count(uint32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
  CCanvas* canvas = nullptr;
  std::vector<uint32_t> ids;
};

// Keeps the stencil of each recorded transform, in order, so a test can count the recordings one
// drag makes.
class XFormRecorder final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return 1; }
  void RecordFrisketXForm(CFrisketWidget* stencil) override { recorded.push_back(stencil); }
  std::vector<CFrisketWidget*> recorded;
};

// Three bitmap stencils under a real manager and overlay. A test starts a transform by list
// position, then calls OnOverlayTransform itself with a record and an event number, as the overlay
// would.
class FrisketOverlay : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineCommandTarget(&engine);
    ASSERT_EQ(window.Make(), kStatusOk);
    engine.canvas = window.canvas.get();
    manager = std::make_unique<CKV3FrisketManager>();
    ASSERT_EQ(manager->Init(window.root.get()), kStatusOk);
    manager->SetOverlay(&overlay);
    manager->SetScriptManager(&recorder);
    for (int i = 0; i < 3; ++i) {
      IPoint at{300 + 200 * i, 400};
      // Stencils are added in list order, so stencils[i] is at position i until one is removed.
      // They stand at x 300, 500 and 700 and are 80, 100 and 120 wide.
      stencils.push_back(manager->AddFrisket(
          MakeMask(80 + 20 * i, 60, [](int x, int) { return x; }), 0, 0, at, gCString()));
      ASSERT_NE(stencils.back(), nullptr);
    }
  }
  void TearDown() override {
    // The overlay lets go of the manager first, while the manager and its stencils still exist.
    overlay.EndTransform(manager.get(), 0);
    manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    manager.reset();
    window.Clear();
    SetEngineCommandTarget(nullptr);
  }
  // Builds the record that matches the stencil as it stands. Scale and aspect become two axis
  // scales with scaleX / scaleY = aspect and scaleX x scaleY = scale squared: scale 1 with aspect
  // 4 gives 2 and 0.5. The flips are not copied and keep the record's defaults.
  CXFormParams RecordOf(CFrisketWidget* s) {
    CXFormParams p;
    p.offset = s->GetLocation();
    p.rotation = s->GetRotation();
    p.scaleX = s->GetScale() * std::sqrt(s->GetAspect());
    p.scaleY = s->GetScale() / std::sqrt(s->GetAspect());
    p.pivotOffset = s->GetPinOffset();
    return p;
  }

  NotingEngine engine;
  StencilWindow window;
  CXFormOverlayManager overlay;
  XFormRecorder recorder;
  std::unique_ptr<CKV3FrisketManager> manager;
  std::vector<CFrisketWidget*> stencils;
};

TEST_F(FrisketOverlay, TheRecordTakesTheStencilsBoxAndTransform) {
  CFrisketWidget* s = stencils[1];
  s->SetAspect(4.0f);
  (void)s->SetRotation(0.2f, 0, 0);
  s->SetPinOffset({6.0f, -3.0f});
  manager->BeginOverlayTransform(1);
  EXPECT_EQ(manager->GetOverlayFrisketId(), s->GetId());
  // The overlay holds what it began with; a change of nothing leaves the stencil as it is.
  const CXFormParams same = RecordOf(s);
  // Checks the helper itself: the two axis scales must give the aspect of 4 back.
  EXPECT_NEAR(same.scaleX / same.scaleY, 4.0f, 1e-4);
  const FPoint location = s->GetLocation();
  engine.ids.clear();
  // The same values come back after a trip through square roots, and still neither the location
  // may change nor an undo notice go out.
  EXPECT_EQ(manager->OnOverlayTransform(1, same, 0), kStatusOk);
  EXPECT_EQ(s->GetLocation(), location);
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 0);
}

TEST_F(FrisketOverlay, ChangesAreTakenOverWithOneUndoNoticeAndRecorded) {
  CFrisketWidget* s = stencils[0];
  manager->BeginOverlayTransform(0);
  engine.ids.clear();
  // An unchanged report comes first and must not use up the single undo notice expected below.
  ASSERT_EQ(manager->OnOverlayTransform(0, RecordOf(s), 0), kStatusOk);
  CXFormParams p = RecordOf(s);
  // The values are picked to need converting: a rotation of -0.25 is stored as 0.75, and axis
  // scales of 2 and 0.5 become aspect 2 / 0.5 = 4 and scale sqrt(2 x 0.5) = 1.
  p.offset = {p.offset.x + 25.0f, p.offset.y - 10.0f};
  p.rotation = -0.25f;
  p.scaleX = 2.0f;
  p.scaleY = 0.5f;
  p.flipH = 1;
  for (uint32_t event : {3u, 5u, 6u, 5u})
    EXPECT_EQ(manager->OnOverlayTransform(0, p, event), kStatusOk);
  // Four reports with changed values give one notice, so the whole drag is undone in one step.
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);
  EXPECT_EQ(s->GetLocation(), p.offset);
  EXPECT_FLOAT_EQ(s->GetRotation(), 0.75f);
  EXPECT_FLOAT_EQ(s->GetAspect(), 4.0f);
  EXPECT_FLOAT_EQ(s->GetScale(), 1.0f);
  EXPECT_EQ(s->GetMirrorH(), 1u);
  // Event 11 is the one that writes the transform to the script; the list holding one entry shows
  // that the reports before it wrote none.
  EXPECT_EQ(manager->OnOverlayTransform(0, p, 11), kStatusOk);
  ASSERT_EQ(recorder.recorded.size(), 1u);
  EXPECT_EQ(recorder.recorded[0], s);
  EXPECT_EQ(manager->OnOverlayTransform(0, p, 1), kStatusOk);
}

TEST_F(FrisketOverlay, NextAndPreviousWrapAroundTheList) {
  struct Row {
    int32_t from;
    uint32_t event;
    int32_t to;
  };
  // Event 8 goes forward and 9 back, wrapping at both ends: from 2 forward to 0, and from 0 back
  // to 2.
  const Row rows[] = {{0, 8, 1}, {2, 8, 0}, {0, 9, 2}, {1, 9, 0}};
  for (const Row& row : rows) {
    manager->BeginOverlayTransform(row.from);
    ASSERT_EQ(manager->GetOverlayFrisketId(), stencils[static_cast<size_t>(row.from)]->GetId());
    EXPECT_EQ(manager->OnOverlayTransform(
                  row.from, RecordOf(stencils[static_cast<size_t>(row.from)]), row.event),
              kStatusOk);
    EXPECT_EQ(manager->GetOverlayFrisketId(), stencils[static_cast<size_t>(row.to)]->GetId())
        << row.from << " " << row.event;
  }
  // With one stencil there is nowhere to go.
  manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(stencils[2]), 1);
  // Removed from the back, so the remaining stencil keeps position 0.
  manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(stencils[1]), 1);
  manager->BeginOverlayTransform(0);
  const uint32_t id = manager->GetOverlayFrisketId();
  EXPECT_EQ(manager->OnOverlayTransform(0, RecordOf(stencils[0]), 8), kStatusOk);
  EXPECT_EQ(manager->GetOverlayFrisketId(), id);
}

// A stencil in front of the transformed one removed: its position now holds the next stencil,
// which the overlay's later reports must not move.
TEST_F(FrisketOverlay, AReportAboutAPositionThatMovedChangesNothing) {
  // The transform belongs to stencils[1]. Once stencils[0] is removed that stencil moves to
  // position 0, and position 1 now holds stencils[2].
  manager->BeginOverlayTransform(1);
  CFrisketWidget* moved = stencils[2];
  const FPoint location = moved->GetLocation();
  manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(stencils[0]), 1);
  ASSERT_EQ(manager->GetFrisketAt(1), moved);
  CXFormParams p = RecordOf(moved);
  p.offset = {p.offset.x + 40.0f, p.offset.y};
  // The position is valid but its stencil is not the one the transform began with, so the report
  // is refused and not applied.
  EXPECT_EQ(manager->OnOverlayTransform(1, p, 3), kStatusBadParameter);
  EXPECT_EQ(moved->GetLocation(), location);
  // Position 7 is beyond the two stencils left and is refused in the same way.
  EXPECT_EQ(manager->OnOverlayTransform(7, p, 3), kStatusBadParameter);
}

}  // namespace frisket_overlay_test
