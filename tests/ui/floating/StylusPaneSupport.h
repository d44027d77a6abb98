#pragma once
// The stylus panes' tests: an engine whose stylus states are the real manager's, met by a fake
// tablet (a proximity message is what brings a stylus to it), which also answers the current
// tool; and a pane world over the program's packed trees, skins and strings.
#include <gtest/gtest.h>

#include "PackedFloatingWorld.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/tools/base/CToolBase.h"

namespace stylussupport {

// The engine's side: the current tool, and the stylus states' messages answered by the real
// stylus state manager; what it tells the interface goes to the pane.
class TabletEngine final : public gCCmdTarget, public StylusStateEngine {
 public:
  TabletEngine() : states(*this) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == engine_msg::kCurrentTool) {
      if (b != 0) *reinterpret_cast<CToolBase**>(b) = currentTool;
      return 0;
    }
    bool passOn = true;
    const uint32_t answer = HandleStylusStateMessage(states, id, a, b, flag, &passOn);
    if (flag != 0 && id >= kMsgStylusStateArray && id <= kMsgStylusStatesSwitch && ui != nullptr)
      (void)ui->HandleMessage(id, 0, b, 1);  // the change comes back to the interface
    return answer;
  }
  uint32_t CurrentToolId() override { return tool; }
  gCStatus WriteToolSettings(gCStream&) override { return 0; }
  gCStatus ReadToolSettings(gCStream&) override { return 0; }
  void GetColourState(ColourState*) override {}
  gCString ToolPresetName(uint32_t) override { return gCString(u"Presets/Soft Round.kpr"); }
  uint64_t Sender() override { return 0; }
  uint32_t SendToEngine(uint32_t, uint64_t, uint64_t) override { return 0; }
  uint32_t SendToUI(uint32_t id, uint64_t a, uint64_t b) override {
    return ui != nullptr ? static_cast<uint32_t>(ui->HandleMessage(id, a, b, 1)) : 0;
  }
  // A stylus brought to the tablet.
  void Bring(uint64_t key) { ASSERT_EQ(states.SwitchStylusState(key), 0u); }

  CStylusStateManager states;
  gCCmdTarget* ui = nullptr;
  uint32_t tool = 4900;
  CToolBase* currentTool = nullptr;
};

// The pane world with the packed resources installed, the engine above as its engine.
class PackedStylusWorld : public floatingpacked::PackedFloatingWorld {
 public:
  void SetUp() override {
    PackedFloatingWorld::SetUp();
    SetEngineCommandTarget(&tablet_);
  }
  void TearDown() override {
    tablet_.ui = nullptr;
    SetEngineCommandTarget(nullptr);
    PackedFloatingWorld::TearDown();
  }

  TabletEngine tablet_;
};

}  // namespace stylussupport
