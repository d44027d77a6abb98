// "SampleMouse": the pen now, in canvas units through the engine's canvas, with its eraser end
// and whether it is down.
#include <gtest/gtest.h>

#include <memory>

#include "ScriptTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/PenState.h"
#include "platform/headless/HeadlessBackend.h"

namespace samplemouse {
namespace {

// The engine's share: its canvas, when it has one.
class CanvasEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != 0xFF001135 || b == 0 || canvas == nullptr) return 0;
    *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = canvas;
    return 1;
  }
  CCanvas* canvas = nullptr;
};

// An application whose pen is the mouse: a tablet manager without a tablet.
class MouseApp : public CApp {
 public:
  MouseApp() { tabletManager_ = &tablet; }
  ~MouseApp() override { tabletManager_ = nullptr; }
  CTabletManager tablet;
};

class SampleMouseTests : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    SetEngineCommandTarget(&engine_);
  }
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    app_.reset();
    PenValues().eraserEnd = 0;
    plat::SetActiveBackend(nullptr);
  }
  ScriptPointerSample Sample() {
    PlayedScript script({u"SampleMouse();", u"int after = 1;"});
    script.runtime.pointerSample.eventType = 7;
    script.Play();
    EXPECT_FALSE(script.Reported());
    EXPECT_EQ(script.Value(u"after"), "int 1");
    return script.runtime.pointerSample;
  }
  plat::HeadlessBackend backend_;
  CanvasEngine engine_;
  std::unique_ptr<MouseApp> app_;
};

TEST_F(SampleMouseTests, WithoutAPenOrACanvasTheRestingPenIsStored) {
  const ScriptPointerSample p = Sample();
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(p.y, 0.0f);
  EXPECT_EQ(p.pressure, 1.0f);
  EXPECT_EQ(p.tilt, 1.0f);
  EXPECT_EQ(p.tangentPressure, 1.0f);
  EXPECT_EQ(p.inverted, 0u);
  EXPECT_EQ(p.eventType, -1);
}

TEST_F(SampleMouseTests, ThePointerInCanvasUnitsAndWhetherItIsDown) {
  app_ = std::make_unique<MouseApp>();
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  CProjectInfo painting;
  painting.width = 600;
  painting.height = 400;
  ASSERT_EQ(canvas.SetUp(&painting), kStatusOk);
  canvas.SetZoom(2.0f);
  canvas.SetViewRect({20, 10, 1220, 810});
  engine_.canvas = &canvas;
  backend_.InjectPointerMove(120, 60);
  ScriptPointerSample p = Sample();
  // (120 - 20) / 2 and (60 - 10) / 2.
  EXPECT_FLOAT_EQ(p.x, 50.0f);
  EXPECT_FLOAT_EQ(p.y, 25.0f);
  EXPECT_EQ(p.eventType, -1);
  backend_.InjectButton(plat::vk::LButton, true);
  p = Sample();
  EXPECT_EQ(p.eventType, 1);
  backend_.InjectButton(plat::vk::LButton, false);
}

}  // namespace
}  // namespace samplemouse
