#pragma once
// The layer panel's test world: the dialogs' world with the real engine, a painting the test
// makes with the layer manager's own messages, a UI host that copies every command's record
// and a panel opened in the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/textlayer/TextLayerHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "platform/PopupMenu.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/LayerPropRecorder.h"
#include "ui/panels/PanelIds.h"
#include "ui/panes/DialogTestSupport.h"

namespace layerpanetest {

namespace ids = layer_pane_ids;

inline uint64_t P(const void* p) { return reinterpret_cast<uint64_t>(p); }

// What a command carried: its id, and the layer record or the index, read in the form the
// command takes.
struct SentCommand {
  uint32_t id;
  int32_t index = -99;
  float number = 0.0f;
  bool hadSender = false;
  uint32_t second = 0;  // a two-value record's second value as it stands
};

class LayerHost : public dialogtest::DialogHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    SentCommand sent{id, -99, 0.0f, sender != nullptr};
    NoteHolds(id);
    const CommandParamForm form = CommandParameterForm(id);
    if (form == CommandParamForm::kValue) {
      sent.index = static_cast<int32_t>(CommandValueOf(parameters));
    } else if (parameters != nullptr &&
               (form == CommandParamForm::kLayerTwoOp || form == CommandParamForm::kLayerProp)) {
      const auto* record = static_cast<const LayerValueRecord*>(parameters);
      sent.index = static_cast<int32_t>(record->layerIndex);
      sent.number = form == CommandParamForm::kLayerProp ? record->Real()
                                                         : static_cast<float>(record->UInt());
      sent.second = record->UInt();
    }
    sent_.push_back(sent);
    const uint32_t r = DialogHost::HandleCommand(id, parameters, sender);
    return id == refuse ? 24u : r;
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    NoteHolds(0);
    errors.push_back({code, text.Text()});
  }
  // With backdrops to watch, each command (0 for an error shown) notes whether the main
  // window's and the pane's updates were held as it arrived.
  struct HoldsAt {
    uint32_t id;
    uint32_t main;
    uint32_t pane;
    bool operator==(const HoldsAt&) const = default;
  };
  void NoteHolds(uint32_t id) {
    if (watchMain != nullptr)
      holds.push_back({id, watchMain->IsUpdateSuspended(),
                       watchPane != nullptr ? watchPane->IsUpdateSuspended() : 9u});
  }
  CBackdrop* watchMain = nullptr;
  CBackdrop* watchPane = nullptr;
  std::vector<HoldsAt> holds;
  uint32_t refuse = 0;
  std::vector<std::pair<gCStatus, std::u16string>> errors;
  uint32_t GetInterfaceTint() const override { return tintColour; }
  std::vector<SentCommand> sent_;
  uint32_t tintColour = 0xFF3C8C50u;
};

class QuietEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString&) override { shown.push_back(code); }
  std::vector<gCStatus> shown;
};

// A layer panel whose layer rows lose a part as they load.
class PartlessPane : public CKV3LayerPane {
 public:
  uint32_t missing = 0;

 protected:
  CWidget* LoadWidget(uint32_t id) override {
    CWidget* tree = CKV3LayerPane::LoadWidget(id);
    if (tree != nullptr && id == ids::kLayerRow && missing != 0)
      if (CWidget* child = tree->FindChildById(missing))
        if (CWidget* parent = child->GetParent()) (void)parent->DeleteChild(child, 0);
    return tree;
  }
};

class LayerPaneWorld : public dialogtest::DialogWorld {
 public:
  void SetUp() override {
    DialogWorld::SetUp();
    SetUiHost(&host_);
    RegisterBrushTools();
    SetEngineHost(&errors_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
  }
  void TearDown() override {
    pane_.reset();
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    DialogWorld::TearDown();
  }
  void NewPainting(uint32_t w, uint32_t h) {
    CProjectInfo painting(w, h, gCString(u"layers"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0, P(&painting), 1), 0);
  }
  // Adds a layer of the type above the current one; -1 is a paint layer, 1 a group.
  void Add(int32_t type) {
    ASSERT_EQ(engine_->HandleMessage(kMsgAddLayer, 0, static_cast<uint64_t>(type), 1), 0);
  }
  void Name(int32_t index, const char16_t* name) {
    gCString text(name);
    LayerProp prop;
    prop.index = index;
    prop.text = &text;
    ASSERT_EQ(engine_->HandleMessage(kMsgLayerName, 0, P(&prop), 1), 0);
  }
  void SetProp(uint32_t message, int32_t index, float number, int32_t value = 0) {
    LayerProp prop;
    prop.index = index;
    prop.number = number;
    prop.value = value;
    (void)engine_->HandleMessage(message, 0, P(&prop), 1);
  }
  int32_t Count() {
    int32_t count = 0;
    (void)engine_->HandleMessage(kMsgLayerCount, 0, P(&count), 0);
    return count;
  }
  template <typename Pane = CKV3LayerPane>
  Pane* OpenPane() {
    auto pane = Make<Pane>();
    EXPECT_TRUE(pane);
    if (!pane) return nullptr;
    EXPECT_EQ(pane->Open(0, 0, 0, nullptr), 0u);
    Pane* raw = pane.get();
    pane_ = std::move(pane);
    return raw;
  }
  CKV3LayerPane& Pane() { return *pane_; }
  CWidget* Row(int32_t index) { return pane_->FindRow(index); }
  CKV2Button* Button(int32_t index, uint32_t slot) {
    CWidget* row = Row(index);
    return row != nullptr ? dynamic_cast<CKV2Button*>(row->GetAttachment(slot)) : nullptr;
  }
  // The rows' layer indices from the top of the list down.
  std::vector<int32_t> RowOrder() {
    std::vector<std::pair<int32_t, int32_t>> rows;
    CWidget* list = pane_->GetList();
    for (int32_t i = 0; i < list->GetChildCount(); ++i)
      rows.push_back(
          {list->GetChild(i)->GetContentBounds().top,
           static_cast<int32_t>(static_cast<uint32_t>(list->GetChild(i)->GetUserData(2)))});
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> out;
    for (const auto& r : rows) out.push_back(r.second);
    return out;
  }
  LayerInfoRecord Info(int32_t index) {
    LayerInfoRecord info;
    info.index = index;
    (void)engine_->HandleMessage(kMsgLayerGroupInfo, 0, P(&info), 0);
    return info;
  }

  // Holds the primary button down from a fixed point while `press` runs its loop; each tick
  // moves the pointer by the next step, and the button lets go after the last.
  template <typename Press>
  auto HoldWhile(std::vector<int32_t> steps, Press press) {
    IPoint at{300, 300};
    backend_.InjectPointerMove(at.x, at.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    size_t next = 0;
    app_->onTick = [&, this](int) mutable {
      Advance(20);
      if (next < steps.size()) {
        at.y += steps[next++];
        backend_.InjectPointerMove(at.x, at.y);
      } else {
        backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
    const auto result = press();
    app_->onTick = [this](int) { Advance(20); };
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    return result;
  }

  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
  LayerHost host_;
  QuietEngineHost errors_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget view_;
  std::unique_ptr<CKV3LayerPane> pane_;
};

}  // namespace layerpanetest
