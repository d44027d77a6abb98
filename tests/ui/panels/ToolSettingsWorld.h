/*
 * Puts a live engine between recording targets, so a test can see what a settings pane sends and
 * what it gets back. A write from the pane reaches CountingEngine, which notes it and then passes
 * it on or refuses it. The engine's notices go through SettingsRelay to the open pane, and the
 * pane's commands end in SettingsHost. Select and Tool talk to the engine directly and leave no
 * entry in CountingEngine. Relay and host only borrow the pane, so OpenPane sets their pointers
 * before opening it and DropPane clears them before freeing it.
 */
#pragma once
// The tool settings panel's test world: the dialogs' world with the real engine and its real
// tools (brushes, the selection tool, the sticker spray), an interface target that hands the
// engine's notices on to the panel as the UI manager would, and a UI host that records commands.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/stickers/StickerGun.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/ShadowEditRecords.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/widgets/CWidget.h"
#include "ui/panels/CKV3ToolSettingsPane.h"
#include "ui/panels/ToolSettingsIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace toolsettingstest {

namespace tsi = tool_settings_ids;

// Message parameters are 64-bit integers, so records travel as addresses. The receiver casts back
// to the type the message id implies, and the record must live until the call returns.
inline uint64_t TsP(const void* p) { return reinterpret_cast<uint64_t>(p); }

class SettingsHost : public dialogtest::DialogHost {
 public:
  // One command as it arrived. The shadow is a copy and means something only when hadShadow is
  // true.
  struct Sent {
    uint32_t id;
    bool fromPane;
    bool hadShadow;
    shadow_edit::ShadowSettings shadow;
  };
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    // The null check matters while no pane is open: pane is null then too, and a command without a
    // sender would otherwise count as the pane's.
    Sent sent{id, sender != nullptr && sender == pane, false, {}};
    if (id == tsi::kCmdShadowEdit && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3ShadowEditSetup*>(parameters);
      if (setup->shadow != nullptr) {
        sent.hadShadow = true;
        // Copied during the call, because the setup only points to a record that the sender owns.
        sent.shadow = *setup->shadow;
      }
    }
    sent_.push_back(sent);
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  // A fixed tint keeps the drawn panel comparable with the stored pictures.
  uint32_t GetInterfaceTint() const override { return 0xFF3C8C50u; }
  std::vector<uint32_t> Commands() const {
    std::vector<uint32_t> out;
    for (const Sent& s : sent_) out.push_back(s.id);
    return out;
  }
  // Borrowed, not owned; null while no pane is open.
  gCCmdTarget* pane = nullptr;
  std::vector<Sent> sent_;
};

// The UI manager's part: every engine notice reaches the open panel.
class SettingsRelay : public gCCmdTarget {
 public:
  // The notice is recorded before it is forwarded, so it is counted even when no pane is open. In
  // that case the answer is 0.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back({id, a, b});
    return pane != nullptr ? pane->HandleMessage(id, a, b, flag) : 0;
  }
  struct Heard {
    uint32_t id;
    uint64_t a, b;
  };
  int Count(uint32_t id) const {
    int n = 0;
    for (const Heard& h : heard) n += h.id == id ? 1 : 0;
    return n;
  }
  gCCmdTarget* pane = nullptr;
  std::vector<Heard> heard;
};

// Collects the error codes in the order they are raised and drops the texts.
class SettingsEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString&) override { shown.push_back(code); }
  std::vector<gCStatus> shown;
};

// Counts the engine's messages on their way in, and can refuse the property writes.
class CountingEngine : public gCCmdTarget {
 public:
  // Records the message first, so a refused write is still listed. The value is copied only for a
  // property message with an address, since in other messages the second parameter may be an id or
  // another record.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    heard.push_back({id, flag,
                     b != 0 && id == tsi::kMsgProperty
                         ? *reinterpret_cast<const ToolPropertyValue*>(b)
                         : ToolPropertyValue{}});
    // Only writes are refused; a read has flag 0 and goes through to the engine.
    if (id == tsi::kMsgProperty && flag != 0 && refuseWrites != 0) return refuseWrites;
    return engine->HandleMessage(id, a, b, flag);
  }
  struct Heard {
    uint32_t id;
    int32_t flag;
    ToolPropertyValue value;
  };
  std::vector<Heard> Writes() const {
    std::vector<Heard> out;
    for (const Heard& h : heard)
      if (h.id == tsi::kMsgProperty && h.flag != 0) out.push_back(h);
    return out;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const Heard& h : heard) n += h.id == id ? 1 : 0;
    return n;
  }
  gCCmdTarget* engine = nullptr;
  // 0 lets writes pass. Any other value is the answer a write gets in place of the engine's.
  int64_t refuseWrites = 0;
  std::vector<Heard> heard;
};

class SettingsWorld : public dialogtest::DialogWorld {
 public:
  // The tools are registered and the hosts and targets set before Initialise, so whatever it looks
  // up or sends finds them in place. The view and a new painting follow, which completes the
  // engine's state before a test selects a tool.
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    RegisterBrushTools();
    RegisterStickerGun();
    RegisterSelectionTool();
    SetEngineHost(&errors_);
    engine_ = std::make_unique<CDWXBackbone>();
    counting_.engine = engine_.get();
    SetEngineCommandTarget(&counting_);
    SetUICommandTarget(&relay_);
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
    CProjectInfo painting(400, 300, gCString(u"settings"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0, TsP(&painting), 1), 0);
  }
  // The pane goes first because it talks to the engine. The targets are cleared before the engine
  // is freed, so nothing is sent to a dead object, and the error host stays until the engine is
  // gone.
  void TearDown() override {
    DropPane();
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    DialogWorld::TearDown();
  }
  // The tool id travels by value. The answer to the selection is ignored and the current id is
  // read back instead, so a tool that was not taken up fails here. ASSERT leaves only this helper,
  // not the calling test.
  void Select(uint32_t tool) {
    (void)engine_->HandleMessage(engine_msg::kSelectTool, 0, tool, 1);
    uint32_t now = 0;
    (void)engine_->HandleMessage(engine_msg::kCurrentToolId, 0, TsP(&now), 0);
    ASSERT_EQ(now, tool);
  }
  CToolBase* Tool() {
    CToolBase* tool = nullptr;
    (void)engine_->HandleMessage(engine_msg::kCurrentTool, 0, TsP(&tool), 0);
    return tool;
  }
  // Replaces any open pane. The checks are EXPECT because ASSERT can't be used in a function that
  // returns a value. The returned pointer is borrowed: pane_ owns the pane, and the next OpenPane
  // or DropPane ends it.
  template <typename Pane = CKV3ToolSettingsPane>
  Pane* OpenPane() {
    DropPane();
    auto pane = Make<Pane>();
    EXPECT_TRUE(pane);
    if (!pane) return nullptr;
    // Set before Open, so messages sent while the pane opens already reach it and its commands are
    // recognised.
    relay_.pane = pane.get();
    host_.pane = pane.get();
    EXPECT_EQ(pane->Open(0, 0, 0, nullptr), 0u);
    Pane* raw = pane.get();
    pane_ = std::move(pane);
    return raw;
  }
  void DropPane() {
    relay_.pane = nullptr;
    host_.pane = nullptr;
    pane_.reset();
  }
  // Needs an open pane. The null check is needed because a removed control leaves an empty slot in
  // the list until the next rebuild.
  CKV2Control* Control(uint32_t id) {
    for (CKV2Control* c : pane_->PropertyControls())
      if (c != nullptr && c->GetControlId() == id) return c;
    return nullptr;
  }
  // The shaded row that holds a control.
  static CWidget* RowOfControl(CKV2Control* control) {
    CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
    return widget != nullptr ? widget->GetParent() : nullptr;
  }
  float Value(uint32_t id) { return Tool()->GetProperty(id); }

  // Members are destroyed in reverse order, so pane_ and engine_ go before the hosts and targets
  // they were given, even if TearDown did not finish.
  SettingsHost host_;
  SettingsRelay relay_;
  SettingsEngineHost errors_;
  CountingEngine counting_;
  std::unique_ptr<CDWXBackbone> engine_;
  std::unique_ptr<CKV3ToolSettingsPane> pane_;
  CWidget view_;
};

}  // namespace toolsettingstest
