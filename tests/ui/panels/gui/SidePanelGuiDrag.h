#pragma once
// The side panels' window tests: a held press at the X server that moves a step a tick, and a
// world with a real engine behind the panel.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace sidepanelgui {

class SidePanelGui : public panegui::PackedPaneGui {
 protected:
  // A held press at `from` that moves by `step` a tick, `moves` times, then lets go; the
  // program's own loop runs the ticks.
  void HeldDrag(IPoint from, IPoint step, int moves) {
    x_.MoveTo(from.x, from.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    IPoint at = from;
    int done = 0;
    bool released = false;
    app_->onTick = [&](int) {
      if (released) return;
      if (done < moves) {
        at = {at.x + step.x, at.y + step.y};
        x_.MoveTo(at.x, at.y);
        ++done;
        plat::SleepMs(15);
      } else {
        x_.Button(1, false);
        released = true;
      }
    };
    x_.Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return released; }, 10'000'000)) << "the drag never ran";
    (void)PumpUntil([] { return false; }, 200'000);
    app_->onTick = nullptr;
  }
};

// The real engine with a painting of 300 x 200 and the brush tools, and a UI host without
// transitions (or the world's own, from UiHostOfWorld). A derived world drops its panel before
// calling RemoveTargets.
class EngineSidePanelGui : public SidePanelGui {
 protected:
  class NoTransitionsHost : public UiHost {
   public:
    uint32_t GetTransitions() const override { return 0; }
    gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  };
  class QuietEngineHost final : public EngineHost {
   public:
    void ShowErrorMessage(gCStatus, const gCString&) override {}
  };
  static uint64_t Address(const void* p) { return reinterpret_cast<uint64_t>(p); }

  void InstallTargets() override {
    RegisterBrushTools();
    SetEngineHost(&errors_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
    CProjectInfo painting(300, 200, gCString(u"gui"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0, Address(&painting), 1), 0);
    SetUiHost(UiHostOfWorld());
  }
  virtual UiHost* UiHostOfWorld() { return &host_; }
  void RemoveTargets() override {
    SetUiHost(nullptr);
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
  }
  CToolBase* Tool() {
    CToolBase* tool = nullptr;
    (void)engine_->HandleMessage(engine_msg::kCurrentTool, 0, Address(&tool), 0);
    return tool;
  }

  QuietEngineHost errors_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget view_;
  NoTransitionsHost host_;
};

}  // namespace sidepanelgui
