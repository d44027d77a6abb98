// The layer and tracing panels in a real window over the real engine, driven at the X server:
// a group row clicked closed, a row clicked beside its parts, the opacity dial dragged up, a layer
// row dragged two rows down, and the tracing panel's show button clicked.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SidePanelGuiDrag.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/CKV3TracingPane.h"
#include "ui/panels/PanelIds.h"

namespace panelsgui {
namespace {

namespace ids = layer_pane_ids;

// The tests prepare a painting by sending messages to the real engine, open a panel on it and act
// on the panel through the X server. The panel's commands reach the host below, which records them
// and turns moves and selections back into engine messages, so most tests judge the result by
// asking the engine again. Records cross the message interface as integers made from their
// addresses and need to live only for the call. The last message argument separates writing (1)
// from reading (0).
uint64_t Q(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Commands as the UI manager carries them out: moves and selections reach the engine.
class PanelsGuiHost : public UiHost {
 public:
  uint32_t GetTransitions() const override { return 0; }
  gCStatus ReleasePane(CKV3UIBaseObject*) override { return kStatusOk; }
  // Every id is recorded, even while no engine is attached; only move and select go further.
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget*) override {
    commands.push_back(id);
    if (engine == nullptr) return 0;
    if (id == ids::kCmdMove && parameters != nullptr) {
      const auto* record = static_cast<const LayerValueRecord*>(parameters);
      // The engine reads the layer's index from the first slot and the command's value from the
      // third; the other two stay zero.
      uint32_t pair[4] = {record->layerIndex, 0, record->UInt(), 0};
      return static_cast<uint32_t>(engine->HandleMessage(kMsgMoveLayer, 0, Q(pair), 1));
    }
    if (id == ids::kCmdSelect) {
      // The index travels as the parameter's value.
      auto index = static_cast<int32_t>(CommandValueOf(parameters));
      return static_cast<uint32_t>(engine->HandleMessage(kMsgCurrentLayer, 0, Q(&index), 1));
    }
    return 0;
  }
  gCCmdTarget* engine = nullptr;
  std::vector<uint32_t> commands;
};

class PanelsGui : public sidepanelgui::EngineSidePanelGui {
 protected:
  // The host gets the engine only after the base fixture has created it. If that setup fails, the
  // pointer stays null and commands are merely recorded.
  void InstallTargets() override {
    panelsHost_.engine = nullptr;
    ASSERT_NO_FATAL_FAILURE(EngineSidePanelGui::InstallTargets());
    panelsHost_.engine = engine_.get();
  }
  UiHost* UiHostOfWorld() override { return &panelsHost_; }
  // Both panes go before the base fixture takes down the engine and host they talk to.
  void RemoveTargets() override {
    pane_.reset();
    tracing_.reset();
    EngineSidePanelGui::RemoveTargets();
  }
  // The type is widened with its sign: -1 becomes a 64-bit value of all ones, whose lower 32 bits
  // still read as -1.
  void Add(int32_t type) {
    ASSERT_EQ(engine_->HandleMessage(kMsgAddLayer, 0, static_cast<uint64_t>(type), 1), 0);
  }
  void OpenLayers() {
    pane_ = std::make_unique<CKV3LayerPane>();
    ASSERT_EQ(pane_->Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(pane_->Open(0, 1, 0, nullptr), 0u);
    ASSERT_TRUE(Shown(*pane_));
  }
  LayerInfoRecord Info(int32_t index) {
    LayerInfoRecord info;
    info.index = index;
    (void)engine_->HandleMessage(kMsgLayerGroupInfo, 0, Q(&info), 0);
    return info;
  }
  PanelsGuiHost panelsHost_;
  std::unique_ptr<CKV3LayerPane> pane_;
  std::unique_ptr<CKV3TracingPane> tracing_;
};

TEST_F(PanelsGui, AClickOnAGroupRowClosesTheGroup) {
  Add(1);  // end 1, begin 2
  ASSERT_NO_FATAL_FAILURE(OpenLayers());
  // Rows are looked up by layer index. The painting already has layer 0, so the group's beginning,
  // the row to click, is 2.
  CWidget* group = pane_->FindRow(2);
  ASSERT_NE(group, nullptr);
  Click(ScreenPoint(*pane_, group));
  LayerProp state;
  state.index = 2;
  ASSERT_TRUE(PumpUntil([&] {
    (void)engine_->HandleMessage(kMsgGroupState, 0, Q(&state), 0);
    return state.value == 2;
  })) << "the group stayed open";
}

TEST_F(PanelsGui, AClickOnARowBelowItsButtonsMakesItsLayerCurrent) {
  Add(-1);
  Add(-1);
  ASSERT_NO_FATAL_FAILURE(OpenLayers());
  int32_t current = -1;
  (void)engine_->HandleMessage(kMsgCurrentLayer, 0, Q(&current), 0);
  // The layer added last is current, so the click on row 0 has something to change.
  ASSERT_EQ(current, 2);
  CWidget* row = pane_->FindRow(0);
  ASSERT_NE(row, nullptr);
  CWidget* strip = row->FindChildById(ids::kStrip);
  ASSERT_NE(strip, nullptr);
  Click(ScreenPoint(*pane_, strip));
  ASSERT_TRUE(PumpUntil([&] {
    (void)engine_->HandleMessage(kMsgCurrentLayer, 0, Q(&current), 0);
    return current == 0;
  })) << "the bottom layer was not made current";
}

TEST_F(PanelsGui, TheOpacityDialDraggedUpRaisesTheOpacity) {
  Add(-1);
  LayerProp half;
  half.index = 1;
  // Starting at half leaves room for the value to rise.
  half.number = 0.5f;
  ASSERT_EQ(engine_->HandleMessage(kMsgLayerOpacity, 0, Q(&half), 1), 0);
  ASSERT_NO_FATAL_FAILURE(OpenLayers());
  // The cast gives null if the attachment is some other kind of object, which the next check
  // catches.
  auto* dial = dynamic_cast<CKV2Button*>(pane_->FindRow(1)->GetAttachment(2));
  ASSERT_NE(dial, nullptr);
  ASSERT_NO_FATAL_FAILURE(HeldDrag(ScreenPoint(*pane_, dial->GetWidget()), {0, -3}, 12));
  LayerProp now;
  now.index = 1;
  (void)engine_->HandleMessage(kMsgLayerOpacity, 0, Q(&now), 0);
  EXPECT_GT(now.number, 0.6f) << "36 pixels up, the first few only starting the drag";
}

// The drag covers 20 steps of 9, or 180 pixels: two rows of 81 make 162, and the other 18 reach
// past the middle of the target row. Dropped below layer 1, the former layer 3 takes index 1 and
// the old layers 1 and 2 move up to 2 and 3.
TEST_F(PanelsGui, ALayerRowDraggedTwoRowsDownChangesThePaintingsOrder) {
  for (int i = 0; i < 3; ++i) Add(-1);
  gCString name(u"moved");
  LayerProp named;
  named.index = 3;
  named.text = &name;
  ASSERT_EQ(engine_->HandleMessage(kMsgLayerName, 0, Q(&named), 1), 0);
  ASSERT_NO_FATAL_FAILURE(OpenLayers());
  CWidget* thumb = pane_->FindRow(3)->FindChildById(ids::kThumbnail);
  ASSERT_NE(thumb, nullptr);
  // Two rows of 81 pixels down and a little more, into the lower half of the row of 1.
  ASSERT_NO_FATAL_FAILURE(HeldDrag(ScreenPoint(*pane_, thumb), {0, 9}, 20));
  gCString text;
  LayerProp asked;
  asked.index = 1;
  // For a read, the engine writes the name into the string this points to, so it must be set
  // before asking.
  asked.text = &text;
  (void)engine_->HandleMessage(kMsgLayerName, 0, Q(&asked), 0);
  EXPECT_EQ(std::u16string(text.Text()), u"moved");
}

TEST_F(PanelsGui, TheTracingShowButtonSendsItsCommand) {
  tracing_ = std::make_unique<CKV3TracingPane>();
  ASSERT_EQ(tracing_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(tracing_->Open(0, 1, 0, nullptr), 0u);
  // It opens at the pointer; here it stands in the middle, wholly inside the window.
  WidgetLayout middle{};
  middle.centreX = middle.centreY = 1;
  ASSERT_EQ(tracing_->GetTransformWidget()->SetPlacement(middle, 4, 0), 0u);
  // The placement has to be applied before the button's screen point is worked out, or the click
  // would aim at the old position.
  ASSERT_EQ(tracing_->GetTransformWidget()->ApplyPlacement(1), 0u);
  ASSERT_TRUE(Shown(*tracing_));
  CKV2Control* show = tracing_->FindControl(tracing_pane_ids::kShowButton);
  ASSERT_NE(show, nullptr);
  Click(ScreenPoint(*tracing_, show->GetWidget()));
  // All recorded ids are searched, since opening the pane may have sent other commands first.
  ASSERT_TRUE(PumpUntil([&] {
    for (uint32_t id : panelsHost_.commands)
      if (id == tracing_pane_ids::kCmdToggleShown) return true;
    return false;
  })) << "no visibility command";
}

}  // namespace
}  // namespace panelsgui
