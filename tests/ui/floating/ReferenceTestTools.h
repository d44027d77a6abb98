#pragma once
// Pieces the reference panes' tests share in both their programs: a tool that lays square dabs
// and reports them as the brushes do, the canvas's notices handed to a reference manager, and a
// tablet pen from a fake device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CWidget.h"
#include "platform/Backend.h"
#include "platform/PenDevice.h"
#include "ui/floating/references/CKV3ReferenceManager.h"

namespace reftools {

// A five-by-five square of one paint under each sample; `refreshFlag` is the flag its changed
// rectangle is reported with.
class SquareDabTool final : public CToolBase {
 public:
  SquareDabTool(uint32_t colour, uint8_t amount, int32_t refreshFlag)
      : colour_(colour), amount_(amount), refreshFlag_(refreshFlag) {
    toolId_ = kToolOilPaint;
  }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t) override {
    ++moves;
    const int32_t x = static_cast<int32_t>(pen->x), y = static_cast<int32_t>(pen->y);
    const IRect dab{x - 2, y - 2, x + 3, y + 3};
    const gCStatus saved = canvas->UndoSaveTilesInRect(static_cast<CLayer*>(target->layer), dab);
    if (saved != kStatusOk) return saved;
    for (int32_t yy = dab.top; yy < dab.bottom; ++yy)
      for (int32_t xx = dab.left; xx < dab.right; ++xx) {
        target->cells->MoveTo(xx, yy);
        if (PaintCell* cell = target->cells->Step(true)) {
          cell->colour = colour_;
          cell->amount = amount_;
        }
      }
    canvas->MarkDirtyRect(dab);
    IRect changed = dab;
    return canvas->RefreshRect(&changed, refreshFlag_);
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
  int moves = 0;

 private:
  uint32_t colour_;
  uint8_t amount_;
  int32_t refreshFlag_;
};

// The canvas's notices to the manager's panes, as the program hands them.
class ManagerNotices final : public CanvasReferenceNotices {
 public:
  gCStatus NotifyCanvasDirty(CCanvas* canvas, const IRect& rect, uint32_t update) override {
    return manager != nullptr ? manager->NotifyCanvasDirty(canvas, rect, update) : kStatusOk;
  }
  gCStatus NotifyCanvasChanged(CCanvas* canvas) override {
    return manager != nullptr ? manager->NotifyCanvasChanged(canvas) : kStatusOk;
  }
  CKV3ReferenceManager* manager = nullptr;
};

// The real engine, made the engine target and initialised, its renderer installed; with
// `view`, the canvas's view widget is that one (a painting needs one to be made).
inline void StartBackbone(std::unique_ptr<CDWXBackbone>* backbone, CWidget* view) {
  *backbone = std::make_unique<CDWXBackbone>();
  SetEngineCommandTarget(backbone->get());
  ASSERT_EQ((*backbone)->Initialise(), kStatusOk);
  if (view == nullptr) return;
  (void)view->SetSize(400, 300, 0);
  ASSERT_EQ((*backbone)->GetCanvas()->AttachView(view), kStatusOk);
}

// A tablet pen from a fake device in the platform layer, the tablet manager opened over it as
// the program opens it, positions from the system cursor. A stroke waits for the tablet's next
// packet on a clock that the headless worlds hold still, so while the tip is down a second
// thread keeps the packets coming, as a pen on a tablet does. The pen's process values are put
// back when it goes.
class FakePenTablet {
 public:
  explicit FakePenTablet(plat::Backend& backend) : pen_(&backend.Queue()) {
    saved_ = PenValues();
    PenValues() = PenProcessValues{};
    pen_.axes.x = {0, 9600, 0};
    pen_.axes.y = {0, 5400, 0};
    pen_.axes.pressure = {0, 1000, 0};
    plat::PenCursorInfo tip;
    tip.type = plat::pentool::Pen;
    tip.pressureButton = 0;
    pen_.cursors[1] = tip;
    plat::SetActivePenDevice(&pen_);
  }
  ~FakePenTablet() {
    Lift();
    tablet_.Close();
    plat::SetActivePenDevice(nullptr);
    PenValues() = saved_;
  }
  FakePenTablet(const FakePenTablet&) = delete;
  FakePenTablet& operator=(const FakePenTablet&) = delete;

  // Opens the manager's context; false when the device was not taken.
  bool Open() { return tablet_.Open() == kStatusOk && tablet_.GetContext() != 0; }
  CTabletManager& Manager() { return tablet_; }
  // The tip pressed where the pointer stands, and held there until `Lift`.
  bool TipDown() {
    if (pen_.Inject(Packet()) == 0) return false;
    if (!feeder_.joinable()) {
      feeding_ = true;
      feeder_ = std::thread([this] {
        while (feeding_) {
          (void)pen_.Inject(Packet());
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      });
    }
    return true;
  }
  void Lift() {
    feeding_ = false;
    if (feeder_.joinable()) feeder_.join();
  }

 private:
  static plat::PenPacket Packet() {
    plat::PenPacket packet;
    packet.cursor = 1;
    packet.buttons = 1;
    packet.normalPressure = 600;
    packet.altitude = 900;
    return packet;
  }
  plat::QueuedPenDevice pen_;
  CTabletManager tablet_;
  PenProcessValues saved_;
  std::atomic<bool> feeding_{false};
  std::thread feeder_;
};

}  // namespace reftools
