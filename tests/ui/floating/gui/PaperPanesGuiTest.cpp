// The paper panes in the real window, pressed at the X server: the canvas controls' grain
// opacity dragged and let go changes the painting's paper once, at the release; the layer paper
// dialog's grain switched on and OK gives the layer its grain.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImage.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/floating/paper/CKV4CanvasControls.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/floating/paper/PaperIds.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace papergui {
namespace {

namespace pid = paper_ids;

// The engine as the panes ask it: the canvas paper and two layers' papers, each change counted.
class PaperGuiEngine final : public gCCmdTarget {
 public:
  // The answer goes through b, the address of the caller's variable or record. For the paper
  // message a is the layer, with -1 for the canvas, and flag 0 reads while another value writes.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == pid::kMsgLayerCount && b != 0) *reinterpret_cast<int32_t*>(b) = 2;
    if (id == pid::kMsgCurrentLayer && b != 0) *reinterpret_cast<int32_t*>(b) = 1;
    if (id != pid::kMsgPaper || b == 0) return 0;
    auto* record = reinterpret_cast<PaperSettings*>(b);
    // Only the low 32 bits count, so an index of -1 sent as an unsigned 64-bit value comes back as
    // -1.
    const auto index = static_cast<int32_t>(static_cast<int64_t>(a));
    if (index == -1) {
      if (flag == 0) {
        // Copying the whole record would overwrite the caller's own canvasImage pointer, so it is
        // saved and put back.
        CanvasImageRecord* keep = record->canvasImage;
        *record = canvas;
        record->canvasImage = keep;
        record->grainImage = grain;
      } else {
        ++canvasChanges;
        canvas = *record;
        // The stored copy keeps no pointer to the sender's image, which may not outlive the
        // message.
        canvas.canvasImage = nullptr;
      }
      return 0;
    }
    if (index < 0 || index > 1) return 6;
    // A read fills these three fields and leaves the rest of the caller's record as it was.
    if (flag == 0) {
      record->scale = 0.5f;
      record->depth = 0.5f;
      record->grainImage = index == 0 ? grain : layerGrain;
      return 0;
    }
    // A layer change is recorded, not stored: a later read still gives the same values. The width
    // is taken now, so the image need not live until the test checks it.
    ++layerChanges;
    changedLayer = index;
    layerGrainWidth = record->grainImage != nullptr ? record->grainImage->GetWidth() : -1;
    return 0;
  }
  PaperSettings canvas;
  // Both images are borrowed; the fixture owns the one it sets, and layerGrain stays null, so
  // layer 1 reads as having no grain.
  CImage8* grain = nullptr;
  CImage8* layerGrain = nullptr;
  int canvasChanges = 0;
  int layerChanges = 0;
  int changedLayer = -1;
  // -2 means no change arrived, -1 a change without a grain, and otherwise it is the grain's
  // width.
  int32_t layerGrainWidth = -2;
};

class PaperPanesGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    RegisterBrushTools();
    ASSERT_EQ(renderer_.SetUp(), 0u);
    SetCanvasRenderer(&renderer_);
    grain_ = std::make_unique<CImage8>();
    ASSERT_EQ(grain_->Create(10, 10), 0u);
    engine_.grain = grain_.get();
    // About the middle of 0 to 255, which leaves the slider room to rise.
    engine_.canvas.opacity = 128;
    SetEngineCommandTarget(&engine_);
  }
  // The panes go first, while the engine and renderer they were set up with are still installed.
  void RemoveTargets() override {
    canvasPane_.reset();
    layerPane_.reset();
    SetEngineCommandTarget(nullptr);
    SetCanvasRenderer(nullptr);
  }
  // The move travels through the X server and arrives later, so this waits until the application
  // reports exactly that point; false means it never did.
  bool PointerAt(IPoint at) {
    x_.MoveTo(at.x, at.y);
    return PumpUntil([&] {
      IPoint p;
      app_->GetPointerPosition(p);
      return p == at;
    });
  }

  CKV3Renderer renderer_;
  PaperGuiEngine engine_;
  std::unique_ptr<CImage8> grain_;
  std::unique_ptr<CKV4CanvasControls> canvasPane_;
  std::unique_ptr<CKV4LayerCanvasControls> layerPane_;
};

TEST_F(PaperPanesGui, DraggingTheGrainOpacityChangesThePaperOnceAtTheRelease) {
  canvasPane_ = std::make_unique<CKV4CanvasControls>();
  canvasPane_->destroyWhenClosed = 0;
  ASSERT_EQ(canvasPane_->Create(&engine_, root_, 0), 0u);
  ASSERT_EQ(canvasPane_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*canvasPane_));
  auto* slider = dynamic_cast<CKV4Slider*>(canvasPane_->FindControl(pid::kOpacity));
  ASSERT_NE(slider, nullptr);
  CWidget* thumb = slider->GetWidget()->FindChildById(CKV4Slider::kThumbId);
  ASSERT_NE(thumb, nullptr);
  IPoint grab = ScreenPoint(*canvasPane_, thumb);
  grab.x += 6;
  grab.y += 10;
  ASSERT_TRUE(PointerAt(grab));
  std::vector<int> changesWhileDragged;
  // Counting restarts here, so the tick numbers in the handler are measured from just before the
  // press.
  app_->ticks = 0;
  app_->onTick = [&](int tick) {
    if (tick == 5) x_.MoveTo(grab.x + 20, grab.y);
    if (tick == 15) x_.MoveTo(grab.x + 40, grab.y);
    if (tick >= 5 && tick < 40) changesWhileDragged.push_back(engine_.canvasChanges);
    if (tick == 40) x_.Button(1, false);
  };
  // Let the press settle before the drag.
  x_.Button(1, true);
  // Passing tick 40 only shows that the release was sent; a capture depth of 0 shows that the drag
  // has ended.
  ASSERT_TRUE(PumpUntil([&] { return app_->ticks >= 40 && CBackdrop::GetCaptureDepth() == 0; }))
      << "the drag never ended";
  app_->onTick = nullptr;
  ASSERT_FALSE(changesWhileDragged.empty());
  // The count never falls, so a last sample of 0 proves that all the earlier ones were 0 too.
  EXPECT_EQ(changesWhileDragged.back(), 0) << "only the preview changes while dragging";
  ASSERT_TRUE(PumpUntil([&] { return engine_.canvasChanges >= 1; })) << "no change at the release";
  (void)PumpUntil([] { return false; }, 300'000);
  // Checked after a further full wait, so a second, late change would show as 2.
  EXPECT_EQ(engine_.canvasChanges, 1);
  EXPECT_GT(engine_.canvas.opacity, 128u);
  // The position from 0 to 1 is scaled to 255 and rounded: 0.6 gives 153.
  EXPECT_EQ(engine_.canvas.opacity,
            static_cast<uint32_t>(std::lround(slider->GetPosition() * 255.0f)));
}

TEST_F(PaperPanesGui, TheLayerPaperDialogSwitchesTheGrainOnAndOkGivesItToTheLayer) {
  layerPane_ = std::make_unique<CKV4LayerCanvasControls>();
  layerPane_->destroyWhenClosed = 0;
  ASSERT_EQ(layerPane_->Create(&engine_, root_, 0), 0u);
  // Layer 1 is the one the engine answers with a null grain, so the dialog has to start with its
  // grain off.
  layerPane_->SetLayerIndex(1);
  ASSERT_EQ(layerPane_->Open(0, 1, 0, &engine_), 0u);
  ASSERT_TRUE(Shown(*layerPane_));
  ASSERT_EQ(layerPane_->IsGrainOn(), 0u) << "layer 1 has no grain of its own";
  CKV2Control* toggle = layerPane_->FindControl(pid::kNoGrain);
  ASSERT_NE(toggle, nullptr);
  IPoint box = ScreenPoint(*layerPane_, toggle->GetWidget());
  box.x += 14;
  box.y += 13;
  Click(box);
  ASSERT_TRUE(PumpUntil([&] { return layerPane_->IsGrainOn() == 1u; })) << "the switch stayed";
  ASSERT_NE(layerPane_->GetGrainImage(), nullptr) << "the grain of the layer below";
  EXPECT_EQ(engine_.layerChanges, 0) << "nothing before OK";
  CWidget* ok = layerPane_->GetRootWidget()->FindChildById(kControlPaneOkId);
  ASSERT_NE(ok, nullptr);
  IPoint okAt = ScreenPoint(*layerPane_, ok);
  okAt.x += 10;
  okAt.y += 10;
  Click(okAt);
  // The count must be exactly 1 when looked at, so one press of OK stands for one change.
  ASSERT_TRUE(PumpUntil([&] { return engine_.layerChanges == 1; })) << "OK sent nothing";
  EXPECT_EQ(engine_.changedLayer, 1);
  // 10 is the width of the fixture's grain, which the engine hands out for layer 0, so OK sent a
  // real image and not just the switch.
  EXPECT_EQ(engine_.layerGrainWidth, 10);
  ASSERT_TRUE(PumpUntil([&] { return layerPane_->open == 0u; })) << "the dialog stayed open";
}

}  // namespace
}  // namespace papergui
