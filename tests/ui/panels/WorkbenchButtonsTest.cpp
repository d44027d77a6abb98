// The workbench's buttons, read-outs and menus: the colour well and its tracing state, the tool
// icon, the layer button, the clicks of the bar buttons and items, the typed size and zoom, the
// bar menu with its sides, the item and swatch menus, and the panels the buttons open.
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CCoWidget.h"
#include "platform/Input.h"
#include "tests/ui/panels/ShownMenu.h"
#include "tests/ui/panels/StencilTestHosts.h"
#include "tests/ui/panels/WorkbenchWorld.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelHost.h"

namespace wbtest {
namespace {

// The UI host as the workbench asks it: commands with their prompt, panels from the test's own
// maker.
class WbHost final : public dialogtest::DialogHost {
 public:
  struct Prompt {
    uint32_t textId;
    std::u16string first;
    int32_t numericMode;
    int64_t key;
    gCCmdTarget* owner;
  };
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) override {
    if (id == wbi::kCmdShowStringPrompt && parameters != nullptr) {
      const auto* setup = static_cast<const CKV3StringPromptSetup*>(parameters);
      const CKV4DialogCustomData* key = FindCommandParam(setup->customItems, wbi::kPromptKey);
      prompts.push_back({setup->promptTextId, setup->defaultText.Text(), setup->numericMode,
                         key != nullptr ? key->value : -1, sender});
    }
    if (id == wbi::kCmdTriggerFloatingColour && parameters != nullptr) {
      floating.push_back(static_cast<const CColourValue*>(parameters)->alpha);
      if (whenFloating) whenFloating();
    }
    return DialogHost::HandleCommand(id, parameters, sender);
  }
  CKV3UIBaseObject* GetPanel(PaneId id, gCCmdTarget*, uint32_t, CWidget*) override {
    panelsAsked.push_back(static_cast<uint32_t>(id));
    return maker ? maker(static_cast<uint32_t>(id)) : nullptr;
  }
  std::vector<uint32_t> Commands() const {
    std::vector<uint32_t> out;
    for (const Command& c : asked) out.push_back(c.id);
    return out;
  }
  std::function<CKV3UIBaseObject*(uint32_t)> maker;
  std::function<void()> whenFloating;
  std::vector<float> floating;  // the record's alpha, as each command got it
  std::vector<Prompt> prompts;
  std::vector<uint32_t> panelsAsked;
};

// A prompt as the one-line prompt pane answers: its custom items carry the key.
class AnsweredPrompt final : public CKV3Pane {
 public:
  explicit AnsweredPrompt(int64_t which) {
    if (which >= 0) (void)AddCustomData(&CustomData(), wbi::kPromptKey, which);
  }
};

class WorkbenchButtons : public WorkbenchWorld {
 public:
  void SetUp() override {
    WorkbenchWorld::SetUp();
    SetUiHost(&host_);
    SetMessageBoxHost(&boxes_);
    ASSERT_EQ(locations_.Init(), kStatusOk);
    GetUiDataManagers().SetFileLocations(&locations_);
    GetUiDataManagers().SetMenus(&menus_);
  }
  void TearDown() override {
    for (auto& key : {plat::vk::Shift, plat::vk::Menu}) backend_.InjectKey(key, false);
    panel_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    GetUiDataManagers().SetFileLocations(nullptr);
    SetUiHost(&dialogHost_);
    SetMessageBoxHost(nullptr);
    WorkbenchWorld::TearDown();
  }
  int64_t Click(CKV2Control* control) {
    return workbench_->HandleMessage(wbi::kMsgControlClicked, WbP(control), 0, 1);
  }
  int64_t Press(CKV2Control* control) {
    return workbench_->HandleMessage(wbi::kMsgControlPressed, WbP(control), 0, 1);
  }
  int64_t RightClick(CKV2Control* control) {
    return workbench_->HandleMessage(wbi::kMsgControlRightClicked, WbP(control), 0, 1);
  }
  int64_t Choose(uint32_t list, uint32_t value) {
    return workbench_->HandleMessage(wbi::kMsgMenuCommand, list, value, 1);
  }
  void Type(int64_t which, const char16_t* text) {
    AnsweredPrompt prompt(which);
    gCString typed(text);
    (void)workbench_->HandleMessage(wbi::kMsgPromptConfirmed,
                                    WbP(static_cast<gCCmdTarget*>(&prompt)), WbP(&typed), 1);
  }
  // A real press at the control's middle held while the pointer walks the offsets (one a tick,
  // the clock `msPerTick` on each), released at the tick after the last or at `release`.
  int64_t Hold(CKV2Control* control, const std::vector<IPoint>& walk, uint64_t msPerTick = 10,
               int release = -1) {
    IPoint at{control->GetWidget()->GetWidth() / 2, control->GetWidget()->GetHeight() / 2};
    control->GetWidget()->LocalToWindow(at);
    backend_.InjectPointerMove(at.x, at.y);
    const int start = app_->ticks;
    const int releaseAt = release >= 0 ? release : static_cast<int>(walk.size()) + 1;
    app_->onTick = [&, start, at, releaseAt, msPerTick](int tick) {
      plat::AdvanceManualClock(msPerTick * 1000);
      const int n = tick - start;
      if (n >= 1 && n <= static_cast<int>(walk.size()))
        backend_.InjectPointerMove(at.x + walk[n - 1].x, at.y + walk[n - 1].y);
      if (n == releaseAt) backend_.InjectButton(plat::vk::LButton, false);
    };
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();  // a press still queued does not count as held
    const int64_t answer = Press(control);
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    app_->onTick = [this](int) { plat::AdvanceManualClock(tickMicros); };
    return answer;
  }
  std::vector<float> SetValues(uint32_t message, size_t at) const {
    std::vector<float> out;
    for (const WbEngine::Set& set : engine_.SetsOf(message)) out.push_back(set.values[at]);
    return out;
  }
  using ShownEntry = menutest::ShownEntry;
  std::vector<ShownEntry> Shown() { return menutest::ShownEntries(menus_); }
  static bool PaneShown(const CKV3Pane* pane) {
    return pane->GetTransformWidget() != nullptr && pane->GetTransformWidget()->IsVisible() != 0;
  }
  std::u16string WellLabel() { return workbench_->FindButton(wbi::kColourWell)->GetLabel().Text(); }
  uint32_t WellColour() {
    uint32_t colour = 0;
    return dynamic_cast<CCoWidget*>(W(wbi::kColourWell))->GetColour(colour);
  }

  WbHost host_;
  gCHeadlessMessageBoxes boxes_;
  CKV3FileLocationManager locations_;
  CKV3MenuManager menus_;
  std::unique_ptr<CKV4ToolboxPanel> panel_;
};

TEST_F(WorkbenchButtons, TheColourWellShowsTheColourUnlessItShowsTheTracingState) {
  engine_.colour = 0xFF0A80FFu;
  CKV4Workbench* wb = Open(1);
  EXPECT_EQ(WellColour(), 0xFF0A80FFu) << "Open asks the engine";
  EXPECT_EQ(WellLabel(), u"Red: 10, Green: 128, Blue: 255");
  CColourValue colour;
  colour.SetRGB(1.0f, 0.0f, 0.5f);
  (void)wb->HandleMessage(wbi::kMsgColourNotice, 0, WbP(&colour), 1);
  EXPECT_EQ(WellColour(), 0xFFFF0080u);
  EXPECT_EQ(WellLabel(), u"Red: 255, Green: 0, Blue: 128");
  CWidget* indicator = W(wbi::kTracingIndicator);
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(indicator->IsVisible(), 0u);
  // Automatic tracing without a tracing image counts as off.
  engine_.tracingImage = 0;
  (void)wb->HandleMessage(wbi::kMsgAutoTracing, 0, 1, 1);
  EXPECT_EQ(indicator->IsVisible(), 0u);
  EXPECT_EQ(W(wbi::kColourWell)->GetUserData(3), 0u);
  // A notice without the flag is a request on its way to the engine.
  engine_.tracingImage = 1;
  (void)wb->HandleMessage(wbi::kMsgAutoTracing, 0, 1, 0);
  EXPECT_EQ(indicator->IsVisible(), 0u);
  (void)wb->HandleMessage(wbi::kMsgAutoTracing, 0, 1, 1);
  EXPECT_EQ(indicator->IsVisible(), 1u);
  EXPECT_EQ(WellColour(), wbi::kTracingFill);
  EXPECT_EQ(W(wbi::kColourWell)->GetUserData(3), 1u);
  EXPECT_EQ(WellLabel(), u"Colour");
  // Colours that arrive meanwhile leave the well alone.
  (void)wb->HandleMessage(wbi::kMsgColourNotice, 0, WbP(&colour), 1);
  EXPECT_EQ(WellColour(), wbi::kTracingFill);
  // Tracing turned off through the engine's other notices: the engine's colour comes back.
  engine_.autoTracing = 0;
  engine_.colour = 0xFF102030u;
  (void)wb->HandleMessage(0xFF000028u, 0, 0, 1);
  EXPECT_EQ(indicator->IsVisible(), 0u);
  EXPECT_EQ(W(wbi::kColourWell)->GetUserData(3), 0u);
  EXPECT_EQ(WellColour(), 0xFF102030u);
  EXPECT_EQ(WellLabel(), u"Red: 16, Green: 32, Blue: 48");
  engine_.autoTracing = 1;
  (void)wb->HandleMessage(0xFF00002Cu, 0, 0, 1);
  EXPECT_EQ(indicator->IsVisible(), 1u);
  // A hidden bar takes no colour.
  (void)wb->HandleMessage(0xFF00002Cu, 0, 0, 1);
  engine_.autoTracing = 0;
  (void)wb->HandleMessage(0xFF000028u, 0, 0, 1);
  wb->GetRootWidget()->SetVisible(0, 0);
  (void)wb->HandleMessage(wbi::kMsgColourNotice, 0, WbP(&colour), 1);
  EXPECT_EQ(WellColour(), 0xFF102030u);
}

TEST_F(WorkbenchButtons, TheToolButtonShowsEachToolsIcon) {
  // Every tool command by its icon; "Pastel" and "Chalk" share one, and "Rotate" and "Scale"
  // have none and keep what was shown.
  const struct {
    uint32_t command;
    uint32_t icon;
  } rows[] = {
      {0xB2DFA06Fu, 150500}, {0xB2DFA070u, 150505}, {0xB2DFA071u, 150502}, {0xB2DFA072u, 150503},
      {0xB2DFA073u, 150506}, {0xB2DFA074u, 150514}, {0xB2DFA075u, 150510}, {0xB2DFA076u, 150507},
      {0xB2DFA077u, 150513}, {0xB2DFA078u, 150510}, {0xB2DFA079u, 150512}, {0xB2DFA07Au, 150519},
      {0xB2DFA07Bu, 150509}, {0xB2DFA07Cu, 150518}, {0xB2DFA07Du, 150508}, {0xB2DFA07Eu, 150501},
      {0xB2DFA07Fu, 150504}, {0xB2DFA080u, 150516}, {0xB2DFA081u, 150516}, {0xB2DFA083u, 150515},
      {0xB2DFA082u, 150515}, {0xB2DFA084u, 150517}, {0xB2DFA085u, 150520},
  };
  CKV4Workbench* wb = Open(1);
  auto* icon = dynamic_cast<CImWidget*>(W(wbi::kFirstBarButton)->FindChildById(wbi::kButtonIcon));
  ASSERT_NE(icon, nullptr);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.command);
    engine_.toolId = CommandToToolId(r.command);
    const bool keeps = r.command == 0xB2DFA081u || r.command == 0xB2DFA082u;
    (void)wb->HandleMessage(wbi::kMsgToolChanged, 0, 0, 1);
    EXPECT_EQ(wb->UpdateToolIcon(), keeps ? kStatusBadParameter : kStatusOk);
    CImage* expected = CImage::Get(r.icon, nullptr, nullptr);
    ASSERT_NE(expected, nullptr) << r.icon;
    EXPECT_EQ(icon->GetImage(), expected);
  }
}

TEST_F(WorkbenchButtons, TheLayerButtonFitsThePaintingAndAsksForItsThumbnail) {
  engine_.current = 2;
  engine_.painting = CProjectInfo{400, 100, gCString(u"p"), gCString(), nullptr};
  CKV4Workbench* wb = Open(1);
  CWidget* button = W(wbi::kLayerButton);
  CWidget* thumbnail = button->FindChildById(wbi::kButtonIcon);
  ASSERT_NE(thumbnail, nullptr);
  // A wide painting in the button's box less 3 pixels on every side.
  const int32_t inner = button->GetWidth() - 6;
  EXPECT_EQ(thumbnail->GetWidth(), inner);
  EXPECT_EQ(thumbnail->GetHeight(), inner / 4);
  EXPECT_EQ(thumbnail->GetPosition().x, 3);
  EXPECT_EQ(thumbnail->GetPosition().y, 3 + (button->GetHeight() - 6 - inner / 4) / 2);
  std::vector<WbEngine::Set> asked = engine_.SetsOf(wbi::kMsgUpdateThumbnail);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].flag, 1);
  EXPECT_EQ(asked[0].values[0], 2.0f) << "the current layer";
  EXPECT_EQ(engine_.thumbnailWidgets.back(), thumbnail);
  // The layer notices redraw the layer they name without resizing.
  const int32_t height = thumbnail->GetHeight();
  engine_.painting = CProjectInfo{100, 400, gCString(u"p"), gCString(), nullptr};
  for (uint32_t message : {0xFF000011u, 0xFF000038u, 0xFF001012u, 0xFF001082u}) {
    SCOPED_TRACE(message);
    engine_.sets.clear();
    (void)wb->HandleMessage(message, 0, 1, 1);
    asked = engine_.SetsOf(wbi::kMsgUpdateThumbnail);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].values[0], 1.0f);
    EXPECT_EQ(thumbnail->GetHeight(), height);
  }
  // A painting opened or resized fits it again.
  CProjectInfo tall{100, 400, gCString(u"p"), gCString(), nullptr};
  (void)wb->HandleMessage(wbi::kMsgPaintingOpened, 0, WbP(&tall), 1);
  EXPECT_EQ(thumbnail->GetHeight(), button->GetHeight() - 6);
  EXPECT_EQ(thumbnail->GetWidth(), (button->GetHeight() - 6) / 4);
}

TEST_F(WorkbenchButtons, ClicksOfTheReadoutsTheWellAndTheTracingButton) {
  CKV4Workbench* wb = Open(1);
  const struct {
    const char* name;
    uint32_t control;
    uint32_t key;  // held, or 0
    int32_t tracingImage, autoTracing;
    std::vector<uint32_t> commands;
    size_t prompts;
    std::vector<uint32_t> panels;
  } rows[] = {
      {"zoom with Shift", wbi::kZoomReadout, plat::vk::Shift, 0, 0, {wbi::kCmdZoomIn}, 0, {}},
      {"zoom with Alt", wbi::kZoomReadout, plat::vk::Menu, 0, 0, {wbi::kCmdZoomOut}, 0, {}},
      {"zoom typed", wbi::kZoomReadout, 0, 0, 0, {wbi::kCmdShowStringPrompt}, 1, {}},
      {"size typed", wbi::kSizeReadout, 0, 0, 0, {wbi::kCmdShowStringPrompt}, 1, {}},
      {"well, auto tracing", wbi::kColourWell, 0, 1, 1, {wbi::kCmdToggleAutoTrace}, 0, {}},
      {"well, no image", wbi::kColourWell, 0, 0, 1, {}, 0, {140250}},
      {"well, tracing off", wbi::kColourWell, 0, 1, 0, {}, 0, {140250}},
      {"trace, no image", wbi::kTracingButton, 0, 0, 0, {wbi::kCmdLoadTracingImage}, 0, {}},
      {"trace, an image", wbi::kTracingButton, 0, 1, 0, {}, 0, {118601}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    host_.asked.clear();
    host_.prompts.clear();
    host_.panelsAsked.clear();
    const size_t boxes = boxes_.Shown().size();
    engine_.tracingImage = r.tracingImage;
    engine_.autoTracing = r.autoTracing;
    if (r.key != 0) backend_.InjectKey(r.key, true);
    EXPECT_EQ(Click(wb->FindButton(r.control)), 0);
    if (r.key != 0) backend_.InjectKey(r.key, false);
    EXPECT_EQ(host_.Commands(), r.commands);
    EXPECT_EQ(host_.prompts.size(), r.prompts);
    EXPECT_EQ(host_.panelsAsked, r.panels);
    // No maker here: a panel that cannot be made is reported.
    EXPECT_EQ(boxes_.Shown().size(), boxes + r.panels.size());
  }
  ASSERT_FALSE(boxes_.Shown().empty());
  EXPECT_NE(boxes_.Shown()[0].text.find(u"The panel could not be opened."), std::u16string::npos);
  // Every other bar button asks for its own panel.
  host_.panelsAsked.clear();
  for (uint32_t control :
       {150425u, 150426u, 150427u, 150428u, 150429u, 150431u, 150432u, 150433u, 150435u})
    EXPECT_EQ(Click(wb->FindButton(control)), 0);
  EXPECT_EQ(host_.panelsAsked, (std::vector<uint32_t>{113001, 112160, 150200, 119001, 150550,
                                                      124200, 124100, 124000, 128000}));
}

TEST_F(WorkbenchButtons, TypedSizeAndZoomAreClampedAndReadSaturating) {
  engine_.size = 0.35f;
  engine_.zoom = 1.5f;
  CKV4Workbench* wb = Open(1);
  ASSERT_EQ(Click(wb->FindButton(wbi::kSizeReadout)), 0);
  ASSERT_EQ(Click(wb->FindButton(wbi::kZoomReadout)), 0);
  ASSERT_EQ(host_.prompts.size(), 2u);
  EXPECT_EQ(host_.prompts[0].textId, wbi::kSizeLabel);
  EXPECT_EQ(host_.prompts[0].first, u"35");
  EXPECT_EQ(host_.prompts[0].numericMode, 0);
  EXPECT_EQ(host_.prompts[0].key, wbi::kSizeLabel);
  EXPECT_EQ(host_.prompts[0].owner, wb);
  EXPECT_EQ(host_.prompts[1].textId, wbi::kZoomLabel);
  EXPECT_EQ(host_.prompts[1].first, u"150");
  EXPECT_EQ(host_.prompts[1].key, wbi::kZoomLabel);
  const struct {
    int64_t which;
    const char16_t* text;
    float sent;  // -1: nothing sent
  } rows[] = {
      {wbi::kSizeLabel, u"600", 5.0f},
      {wbi::kSizeLabel, u"42", 0.42f},
      {wbi::kSizeLabel, u"-7", 0.0f},
      {wbi::kSizeLabel, u"abc", -1.0f},
      {wbi::kSizeLabel, u"", -1.0f},
      // A long row of digits is past the range, not the low 32 bits of it.
      {wbi::kSizeLabel, u"99999999999", 5.0f},
      {wbi::kSizeLabel, u"4294967297", 5.0f},
      {wbi::kSizeLabel, u"-99999999999", 0.0f},
      {wbi::kZoomLabel, u"3", 0.05f},
      {wbi::kZoomLabel, u"250", 2.5f},
      {wbi::kZoomLabel, u"99999999999", 8.0f},
      {wbi::kZoomLabel, u"x", -1.0f},
      {-1, u"80", -1.0f},      // a prompt without the key
      {150200, u"80", -1.0f},  // a key of someone else's
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)));
    engine_.sets.clear();
    Type(r.which, r.text);
    if (r.sent < 0) {
      EXPECT_TRUE(engine_.sets.empty());
      continue;
    }
    ASSERT_EQ(engine_.sets.size(), 1u);
    const WbEngine::Set& set = engine_.sets[0];
    EXPECT_EQ(set.flag, 1);
    if (r.which == wbi::kSizeLabel) {
      EXPECT_EQ(set.id, wbi::kMsgSetToolProperty);
      EXPECT_EQ(set.values[0], static_cast<float>(kToolSizeProperty));
      EXPECT_FLOAT_EQ(set.values[1], r.sent);
    } else {
      EXPECT_EQ(set.id, wbi::kMsgZoom);
      EXPECT_FLOAT_EQ(set.values[0], r.sent);
    }
  }
  gCString shown;
  dynamic_cast<CTxWidget*>(W(wbi::kSizeReadout)->GetChild(0))->GetText(shown);
  EXPECT_EQ(std::u16string(shown.Text()), u"0%") << "the last size typed";
  // A tool without a size: the read-out takes no typing.
  engine_.hasSize = 0;
  (void)wb->UpdateSizeReadout(-1.0f, nullptr, 0);
  host_.prompts.clear();
  EXPECT_EQ(Click(wb->FindButton(wbi::kSizeReadout)), 0);
  EXPECT_TRUE(host_.prompts.empty());
}

TEST_F(WorkbenchButtons, ItemClicksActivateUnpinAndSetTheColour) {
  CKV4Workbench* wb = Open(1);
  CKV4ToolboxObject* first = PinPreset(0);
  CKV4ToolboxObject* second = PinPreset(1);
  const uint32_t white = PinSwatch(0xFFFFFFu);
  const uint32_t teal = PinSwatch(0x3380CCu);
  ASSERT_EQ(wb->ObjectItems().Count(), 2);
  // Alt takes the object off the workbench; it stays in the toolbox.
  backend_.InjectKey(plat::vk::Menu, true);
  EXPECT_EQ(Click(wb->FindObjectItem(first->GetId())), 0);
  backend_.InjectKey(plat::vk::Menu, false);
  EXPECT_EQ(first->GetWorkbenchPosition(), -1);
  EXPECT_NE(toolbox_->FindObject(first->GetId()), nullptr);
  EXPECT_EQ(ItemObjectIds(), (std::vector<uint32_t>{second->GetId()}));
  // White is the tray's empty chip: no colour.
  EXPECT_EQ(Click(wb->FindSwatchItem(white)), 0);
  EXPECT_TRUE(engine_.SetsOf(wbi::kMsgSetColour).empty());
  EXPECT_EQ(Click(wb->FindSwatchItem(teal)), 0);
  const std::vector<WbEngine::Set> colour = engine_.SetsOf(wbi::kMsgSetColour);
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_EQ(colour[0].flag, 1);
  EXPECT_FLOAT_EQ(colour[0].values[0], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(colour[0].values[1], 0x80 / 255.0f);
  EXPECT_FLOAT_EQ(colour[0].values[2], 0xCC / 255.0f);
  // Alt on a swatch unpins it, so no synchronisation brings the item back.
  backend_.InjectKey(plat::vk::Menu, true);
  EXPECT_EQ(Click(wb->FindSwatchItem(teal)), 0);
  backend_.InjectKey(plat::vk::Menu, false);
  EXPECT_FALSE(toolbox_->IsPinned(teal));
  EXPECT_EQ(wb->FindSwatchItem(teal), nullptr);
  wb->SyncSwatchItems(1, 0);
  EXPECT_EQ(wb->FindSwatchItem(teal), nullptr);
  EXPECT_NE(wb->FindSwatchItem(white), nullptr);
}

TEST_F(WorkbenchButtons, TheBarMenuIsBuiltOnceAndDocksOnTheChosenSide) {
  CKV4Workbench* wb = Open(1);
  CKV2Control* button = wb->FindButton(wbi::kBarMenu);
  ASSERT_EQ(Press(button), 2);
  const CTextList* titles = CTextList::Get(wbi::kMenuBarTitles, nullptr, nullptr, nullptr);
  ASSERT_NE(titles, nullptr);
  CTextList* list = CTextList::Get(wbi::kBarMenuList, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), titles->Count() + 5);
  for (int32_t i = 0; i < titles->Count(); ++i) EXPECT_EQ(list->GetValue(i), titles->GetValue(i));
  const uint32_t tail[] = {wbi::kEntrySeparator, wbi::kEntryDockLeft, wbi::kEntryDockRight,
                           wbi::kEntryDockTop, wbi::kEntryDockBottom};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(list->GetValue(titles->Count() + i), tail[i]);
  // The sides as shown, the current one ticked.
  std::vector<ShownEntry> shown = Shown();
  ASSERT_GE(shown.size(), 4u);
  const std::vector<std::string> sides = {"Dock on the Left", "Dock on the Right",
                                          "Dock at the Top", "Dock at the Bottom"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shown[shown.size() - 4 + i].label, sides[i]);
    EXPECT_EQ(shown[shown.size() - 4 + i].checked, i == 2) << sides[i];
  }
  // Choosing a side docks there; the next menu ticks it and is not rebuilt.
  EXPECT_EQ(Choose(wbi::kBarMenuList, wbi::kEntryDockLeft), 2);
  EXPECT_EQ(wb->GetSide(), wbi::kSideLeft);
  EXPECT_EQ(GetUiDataManagers().GetPanelStates()->workbenchFlag, wbi::kSideLeft);
  ASSERT_EQ(Press(button), 2);
  EXPECT_EQ(list->Count(), titles->Count() + 5);
  shown = Shown();
  EXPECT_TRUE(shown[shown.size() - 4].checked);
  EXPECT_FALSE(shown[shown.size() - 2].checked);
  // The current side again docks again and stays.
  const IRect before = Bounds(W(wbi::kFrame));
  EXPECT_EQ(Choose(wbi::kBarMenuList, wbi::kEntryDockLeft), 2);
  EXPECT_EQ(wb->GetSide(), wbi::kSideLeft);
  EXPECT_EQ(Bounds(W(wbi::kFrame)), before);
  // An entry from the menu bar's titles is left to run as a command.
  EXPECT_EQ(Choose(wbi::kBarMenuList, titles->GetValue(0)), 0);
  EXPECT_EQ(wb->GetSide(), wbi::kSideLeft);
  // The tool button's menu is the tool pod's list, and the press goes on.
  EXPECT_EQ(Press(wb->FindButton(wbi::kFirstBarButton)), 0);
  EXPECT_NE(menus_.CurrentMenu(), nullptr);
}

TEST_F(WorkbenchButtons, ItemAndSwatchMenusTakeThemOffTheWorkbench) {
  CKV4Workbench* wb = Open(1);
  CKV4ToolboxObject* preset = PinPreset(0);
  const uint32_t swatch = PinSwatch(0x804020u, u"Rust");
  EXPECT_EQ(RightClick(wb->FindObjectItem(preset->GetId())), 0);
  std::vector<ShownEntry> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].label, "Show in Toolbox");
  EXPECT_TRUE(shown[0].checked);
  ASSERT_NE(menus_.GetMenuEntry(wbi::kKeyObject), nullptr);
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeyObject)->value, preset->GetId());
  EXPECT_EQ(Choose(wbi::kObjectMenuList, 12345), 0) << "another entry is not the bar's";
  EXPECT_NE(preset->GetWorkbenchPosition(), -1);
  EXPECT_EQ(Choose(wbi::kObjectMenuList, wbi::kEntryOnWorkbench), 2);
  EXPECT_EQ(preset->GetWorkbenchPosition(), -1);
  EXPECT_TRUE(wb->ObjectItems().Count() == 0);
  // The swatch's menu.
  EXPECT_EQ(RightClick(wb->FindSwatchItem(swatch)), 0);
  shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].checked);
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeyObject)->value, swatch);
  EXPECT_EQ(Choose(wbi::kSwatchMenuList, wbi::kEntryOnWorkbench), 2);
  EXPECT_FALSE(toolbox_->IsPinned(swatch));
  EXPECT_EQ(wb->FindSwatchItem(swatch), nullptr);
  // A menu whose entry is gone does nothing and ends there.
  menus_.ClearMenuEntries();
  EXPECT_EQ(Choose(wbi::kSwatchMenuList, wbi::kEntryOnWorkbench), 2);
  // A layer item whose layer is gone shows no menu and ends the event.
  auto* layer = dynamic_cast<CKV4ToolboxLayer*>(PinObject(new CKV4ToolboxLayer(502)));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(RightClick(wb->FindObjectItem(layer->GetId())), 0);
  EXPECT_NE(menus_.CurrentMenu(), nullptr);
  engine_.layerIds.erase(1);  // layer 502 deleted
  menus_.ClearMenuEntries();
  EXPECT_EQ(RightClick(wb->FindObjectItem(layer->GetId())), 2);
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeyObject), nullptr) << "no menu was shown";
  // The layer button's menu carries the current layer.
  engine_.current = 1;
  EXPECT_EQ(RightClick(wb->GetLayerButton()), 0);
  ASSERT_NE(menus_.GetMenuEntry(wbi::kKeySource), nullptr);
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeySource)->value, 1u);
  EXPECT_NE(menus_.CurrentMenu(), nullptr);
}

// A reference that exists, and the pane side that runs its own entries.
class WbReferencePanes : public stenciltest::OneStencil, public ToolboxPanelHost {
 public:
  bool ReferenceExists(uint32_t id) override { return id == 5; }
  bool RunReferenceEntry(uint32_t referenceId, uint32_t entry) override {
    ran.push_back({referenceId, entry});
    return referenceId == 5;
  }
  std::vector<std::vector<uint32_t>> ran;
};

TEST_F(WorkbenchButtons, LayerStencilAndReferenceItemsShowTheirOwnMenus) {
  stenciltest::QuietStencilHost manager;
  WbReferencePanes hosts;
  hosts.stencil.SetManager(&manager);
  SetToolboxHost(&hosts);
  SetToolboxPanelHost(&hosts);
  CKV4Workbench* wb = Open(1);
  auto* layer = PinObject(new CKV4ToolboxLayer(503));
  auto* leaf = PinObject(new CKV4ToolboxStencil(8));
  auto* gone = PinObject(new CKV4ToolboxStencil(9));
  auto* photo = PinObject(new CKV4ToolboxRef(5));
  auto* lost = PinObject(new CKV4ToolboxRef(6));
  // The layer's: the workbench's entry first, ticked, the layer's own after the divider, the
  // layer index and the object as custom data; built once however often it opens.
  EXPECT_EQ(RightClick(wb->FindObjectItem(layer->GetId())), 0);
  std::vector<ShownEntry> shown = Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].label, "Show in Toolbox");
  EXPECT_TRUE(shown[0].checked);
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeySource)->value, 2u) << "layer 503's index";
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeyObject)->value, layer->GetId());
  const int32_t entries = CTextList::Get(wbi::kLayerItemList, nullptr, nullptr, nullptr)->Count();
  EXPECT_EQ(RightClick(wb->FindObjectItem(layer->GetId())), 0);
  EXPECT_EQ(CTextList::Get(wbi::kLayerItemList, nullptr, nullptr, nullptr)->Count(), entries);
  EXPECT_EQ(Choose(wbi::kLayerItemList, 0xB2DFA0B0u), 0) << "a command entry runs as one";
  EXPECT_EQ(Choose(wbi::kLayerItemList, wbi::kEntryOnWorkbench), 2);
  EXPECT_EQ(layer->GetWorkbenchPosition(), -1);
  // A stencil or reference that is gone shows no menu.
  menus_.ClearMenuEntries();
  EXPECT_EQ(RightClick(wb->FindObjectItem(gone->GetId())), 0);
  EXPECT_EQ(RightClick(wb->FindObjectItem(lost->GetId())), 0);
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeyObject), nullptr);
  // The stencil's: its own entries run on the stencil under its menu id.
  EXPECT_EQ(RightClick(wb->FindObjectItem(leaf->GetId())), 0);
  shown = Shown();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[0].label, "Show in Toolbox");
  EXPECT_TRUE(shown[0].checked);
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeySource)->value, 8u);
  const uint32_t visible = hosts.stencil.IsVisible();
  EXPECT_EQ(Choose(wbi::kStencilItemList, tbx::kItemShowHide), 2);
  EXPECT_NE(hosts.stencil.IsVisible(), visible) << "the stencil ran its own entry";
  EXPECT_EQ(Choose(wbi::kStencilItemList, wbi::kEntryOnWorkbench), 2);
  EXPECT_EQ(leaf->GetWorkbenchPosition(), -1);
  // The reference's: its own entries go to its pane.
  EXPECT_EQ(RightClick(wb->FindObjectItem(photo->GetId())), 0);
  shown = Shown();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0].label, "Show in Toolbox");
  EXPECT_EQ(menus_.GetMenuEntry(wbi::kKeySource)->value, 5u);
  EXPECT_EQ(Choose(wbi::kReferenceItemList, 777u), 2);
  EXPECT_EQ(hosts.ran, (std::vector<std::vector<uint32_t>>{{5u, 777u}}));
  EXPECT_EQ(Choose(wbi::kReferenceItemList, wbi::kEntryOnWorkbench), 2);
  EXPECT_EQ(photo->GetWorkbenchPosition(), -1);
  EXPECT_EQ(hosts.ran.size(), 1u);
  SetToolboxPanelHost(nullptr);
  SetToolboxHost(nullptr);
}

TEST_F(WorkbenchButtons, AButtonOpensItsPanelAsAPopupAtTheBarsInnerEdge) {
  host_.maker = [this](uint32_t id) -> CKV3UIBaseObject* {
    if (id != 150550) return nullptr;
    if (!panel_) panel_ = Make<CKV4ToolboxPanel>();
    return panel_.get();
  };
  // The main window's own size: the pop-up stays inside it.
  CKV4Workbench* wb = Open(wbi::kSideTop, kWidth, kHeight);
  for (uint32_t side : {wbi::kSideTop, wbi::kSideBottom, wbi::kSideLeft, wbi::kSideRight}) {
    SCOPED_TRACE(side);
    ASSERT_EQ(wb->Dock(side), kStatusOk);
    CKV2Control* button = wb->FindButton(150429);
    const int32_t hides = host_.hides;
    EXPECT_EQ(Click(button), 0);
    Run(400);
    ASSERT_TRUE(panel_);
    EXPECT_EQ(host_.hides, hides + 1) << "the tool tip goes first";
    EXPECT_TRUE(PaneShown(panel_.get()));
    EXPECT_EQ(panel_->popup, 1u);
    // On the canvas's side of the bar.
    const IRect bar = Bounds(wb->GetRootWidget());
    const IRect pane = panel_->GetTransformWidget()->GetOuterBounds();
    const int32_t cx = (pane.left + pane.right) / 2, cy = (pane.top + pane.bottom) / 2;
    const bool inside = side == wbi::kSideTop      ? cy > bar.bottom
                        : side == wbi::kSideBottom ? cy < bar.top
                        : side == wbi::kSideLeft   ? cx > bar.right
                                                   : cx < bar.left;
    EXPECT_TRUE(inside) << cx << "," << cy;
    // Shift: the pop-up closes and the panel opens as an ordinary pane; Shift again leaves the
    // pane as it is; a plain click makes it a pop-up again.
    const struct {
      bool shift;
      uint32_t popup;
    } steps[] = {{true, 0}, {true, 0}, {false, 1}};
    for (const auto& step : steps) {
      if (step.shift) backend_.InjectKey(plat::vk::Shift, true);
      EXPECT_EQ(Click(button), 0);
      backend_.InjectKey(plat::vk::Shift, false);
      Run(400);
      EXPECT_EQ(panel_->popup, step.popup) << step.shift;
      EXPECT_TRUE(PaneShown(panel_.get()));
    }
    (void)panel_->Close(0, 0, 0);
    Run(400);
    panel_.reset();
  }
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(WorkbenchButtons, SizeAndZoomFollowTheDragFromTheDeadZonesEdge) {
  engine_.size = 0.35f;
  engine_.zoom = 1.5f;
  CKV4Workbench* wb = Open(1);
  // Offsets from the press, one a tick; each value the engine was sent, in order.
  const struct {
    const char* name;
    uint32_t side;
    uint32_t control;
    std::vector<IPoint> walk;
    int64_t answer;
    std::vector<float> sent;
  } rows[] = {
      {"inside the dead zone", 1, wbi::kSizeReadout, {{3, 0}, {-3, 2}, {0, 0}}, 0, {}},
      {"size right",
       1,
       wbi::kSizeReadout,
       {{3, 0}, {4, 0}, {5, 0}, {9, 9}},
       2,
       {0.35f, 0.36f, 0.38f}},
      {"size left", 1, wbi::kSizeReadout, {{-4, 0}, {-20, 0}}, 2, {0.35f, 0.27f}},
      {"size to its ends", 1, wbi::kSizeReadout, {{400, 0}, {-400, 0}}, 2, {1.0f, 0.0f}},
      // Along a vertical bar the value grows upwards, from the edge of the dead zone too.
      {"size down", 3, wbi::kSizeReadout, {{0, 4}, {0, 7}}, 2, {0.35f, 0.33f}},
      {"size up", 3, wbi::kSizeReadout, {{0, -4}, {0, -10}}, 2, {0.35f, 0.38f}},
      {"zoom right", 1, wbi::kZoomReadout, {{4, 0}, {10, 0}}, 2, {1.51f, 1.57f}},
      {"zoom to its ends", 1, wbi::kZoomReadout, {{1000, 0}, {-1000, 0}}, 2, {8.0f, 0.05f}},
      {"zoom up", 4, wbi::kZoomReadout, {{0, -5}}, 2, {1.52f}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(wb->Dock(r.side), kStatusOk);
    engine_.sets.clear();
    const bool zoom = r.control == wbi::kZoomReadout;
    EXPECT_EQ(Hold(wb->FindButton(r.control), r.walk), r.answer);
    const std::vector<float> sent =
        zoom ? SetValues(wbi::kMsgZoom, 0) : SetValues(wbi::kMsgSetToolProperty, 1);
    ASSERT_EQ(sent.size(), r.sent.size());
    for (size_t i = 0; i < sent.size(); ++i) EXPECT_NEAR(sent[i], r.sent[i], 1e-5f) << i;
    EXPECT_TRUE(ModalWidgets().Count() == 0) << "the read-out leaves the modal list";
  }
  gCString shown;
  dynamic_cast<CTxWidget*>(W(wbi::kZoomText))->GetText(shown);
  EXPECT_EQ(std::u16string(shown.Text()), u"152%") << "the read-out follows the drag";
  // A tool without a size: the press is a click.
  ASSERT_EQ(wb->Dock(1), kStatusOk);
  engine_.sets.clear();
  engine_.hasSize = 0;
  EXPECT_EQ(Hold(wb->FindButton(wbi::kSizeReadout), {{20, 0}}), 0);
  EXPECT_TRUE(engine_.sets.empty());
  engine_.hasSize = 1;
  // Another modal interaction under way: nothing is dragged.
  CWidget other;
  ASSERT_EQ(ModalWidgets().Add(&other), kStatusOk);
  EXPECT_EQ(Hold(wb->FindButton(wbi::kSizeReadout), {{20, 0}}), 2);
  EXPECT_TRUE(engine_.sets.empty());
  (void)ModalWidgets().RemoveAll();
  // The engine refusing a value ends the drag with its answer.
  engine_.refuse = 7;
  EXPECT_EQ(Hold(wb->FindButton(wbi::kSizeReadout), {{10, 0}, {20, 0}, {30, 0}}), 7);
  EXPECT_EQ(engine_.SetsOf(wbi::kMsgSetToolProperty).size(), 1u);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

TEST_F(WorkbenchButtons, HoldingTheWellTwoHundredMillisecondsOpensTheFloatingColour) {
  CKV4Workbench* wb = Open(1);
  CKV2Control* well = wb->FindButton(wbi::kColourWell);
  // 199 ms: a click.
  EXPECT_EQ(Hold(well, {}, 1, 199), 0);
  EXPECT_TRUE(host_.floating.empty());
  EXPECT_TRUE(engine_.SetsOf(wbi::kMsgFloatingColour).empty());
  // 200 ms: the floating colour, while the button is still down.
  bool downAtCommand = false;
  host_.whenFloating = [&] { downAtCommand = backend_.IsKeyDown(plat::vk::LButton); };
  EXPECT_EQ(Hold(well, {}, 1, 500), 2);
  ASSERT_EQ(host_.floating.size(), 1u);
  EXPECT_EQ(host_.floating[0], 1.0f);
  EXPECT_TRUE(downAtCommand) << "before the release";
  EXPECT_EQ(std::count(engine_.asked.begin(), engine_.asked.end(), wbi::kMsgFloatingColour), 1);
  EXPECT_EQ(ModalWidgets().Count(), 0);
  EXPECT_EQ(Hold(well, {}, 1, 200), 2);
  EXPECT_EQ(host_.floating.size(), 2u);
}

TEST_F(WorkbenchButtons, AnItemDraggedPastHalfACellGoesAfterIt) {
  CKV4Workbench* wb = Open(1);
  CKV4ToolboxObject* a = PinPreset(0);
  CKV4ToolboxObject* b = PinPreset(1);
  CKV4ToolboxObject* c = PinPreset(2);
  const int32_t cell = wb->FindObjectItem(a->GetId())->GetWidget()->GetWidth();
  ASSERT_GT(cell, 10);
  const uint32_t A = a->GetId(), B = b->GetId(), C = c->GetId();
  // The walk starts at the middle of the first item; its first step of 4 or 5 pixels decides.
  const struct {
    const char* name;
    std::vector<IPoint> walk;
    int64_t answer;
    std::vector<uint32_t> order;
  } rows[] = {
      {"4 pixels: a click", {{4, 4}, {4, -4}}, 0, {A, B, C}},
      {"5 pixels, then nothing: no move", {{5, 0}}, 2, {A, B, C}},
      {"its own place", {{5, 0}, {6, 0}}, 2, {A, B, C}},
      {"the first half of the third cell: before it", {{5, 0}, {2 * cell, 0}}, 2, {B, A, C}},
      {"past the half and 4 pixels: after it", {{5, 0}, {2 * cell + 5, 0}}, 2, {B, C, A}},
  };
  for (uint32_t side : {wbi::kSideTop, wbi::kSideLeft})
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.name) + (side == wbi::kSideLeft ? ", vertical" : ""));
      ASSERT_EQ(wb->Dock(side), kStatusOk);
      wb->LayoutItems(0, 0);
      // Along a vertical bar the walk goes down.
      std::vector<IPoint> walk = r.walk;
      if (side == wbi::kSideLeft)
        for (IPoint& p : walk) std::swap(p.x, p.y);
      // Back to A, B, C in the toolbox's own order first.
      const uint32_t order[] = {A, B, C};
      for (int32_t i = 0; i < 3; ++i)
        ASSERT_EQ(toolbox_->MovePinnedObject(toolbox_->FindObject(order[i]), i), kStatusOk);
      ASSERT_EQ(ItemObjectIds(), (std::vector<uint32_t>{A, B, C}));
      const int32_t children = W(wbi::kItemRegion)->GetChildCount();
      EXPECT_EQ(Hold(wb->FindObjectItem(A), walk), r.answer);
      EXPECT_EQ(ItemObjectIds(), r.order);
      // The ghost and the marker are gone, the item shows whole again.
      EXPECT_EQ(W(wbi::kItemRegion)->GetChildCount(), children);
      EXPECT_EQ(wb->FindObjectItem(A)->GetWidget()->GetOpacity(), 255u);
    }
  // The vertical bar's marker is an image of its own.
  EXPECT_NE(CImage::Get(wbi::kMarkerAcross, nullptr, nullptr), nullptr);
}

TEST_F(WorkbenchButtons, AnItemHeldPastTheBarsEdgePagesForwardAndLandsThere) {
  CKV4Workbench* wb = Open(1);
  std::vector<CKV4ToolboxObject*> objects;
  for (int i = 0; i < 15; ++i) objects.push_back(PinPreset(i));
  ASSERT_EQ(wb->GetItemPages(), 2);
  CWidget* first = wb->FindObjectItem(objects[0]->GetId())->GetWidget();
  int32_t firstPage = 0;
  for (CKV2Control* item : wb->ObjectItems())
    if (item->GetWidget()->GetUserData(1) == 0) ++firstPage;
  const int32_t below = W(wbi::kItemRegion)->GetHeight() - first->GetHeight() / 2 + 5;
  // Below the region: a page forward on each move, and no further than the last page; back
  // over the items, the drop lands at the start of the second page's row.
  EXPECT_EQ(
      Hold(wb->FindObjectItem(objects[0]->GetId()), {{0, 5}, {0, below}, {0, below + 3}, {0, 0}}),
      2);
  EXPECT_EQ(wb->GetItemPage(), 1);
  EXPECT_EQ(objects[0]->GetWorkbenchPosition(), firstPage - 1);
  EXPECT_EQ(ItemObjectIds()[static_cast<size_t>(firstPage - 1)], objects[0]->GetId());
}

TEST_F(WorkbenchButtons, ASwatchDraggedInTheTrayMovesInThePinnedOrder) {
  CKV4Workbench* wb = Open(1);
  const uint32_t s1 = PinSwatch(0x802020u), s2 = PinSwatch(0x208020u), s3 = PinSwatch(0x202080u);
  CWidget* first = wb->FindSwatchItem(s1)->GetWidget();
  const int32_t pitch = first->GetWidth() + wbi::kTrayGap;
  // From the press at the middle of the first chip to a place along the tray's content.
  const int32_t middle = first->GetPosition().x + first->GetWidth() / 2;
  auto to = [&](int32_t along) { return IPoint{along - middle, 0}; };
  const struct {
    const char* name;
    std::vector<IPoint> walk;
    int64_t answer;
    std::vector<uint32_t> order;
  } rows[] = {
      {"4 pixels: a click", {{4, 0}}, 0, {s1, s2, s3}},
      {"5 pixels, then nothing", {{5, 0}}, 2, {s1, s2, s3}},
      // Half a pitch into the third chip's place or more: before it.
      {"behind the second", {{5, 0}, to(2 * pitch + 3)}, 2, {s2, s1, s3}},
      {"at the end", {{5, 0}, to(10 * pitch)}, 2, {s2, s3, s1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const uint32_t order[] = {s1, s2, s3};
    for (int32_t i = 0; i < 3; ++i) (void)toolbox_->MovePinned(order[i], i);  // 2: in place
    wb->SyncSwatchItems(1, 0);
    ASSERT_EQ(wb->IndexOfSwatchItem(s1), 0);
    const int32_t children = wb->GetSwatchTray(0)->GetChildCount();
    EXPECT_EQ(Hold(wb->FindSwatchItem(s1), r.walk), r.answer);
    const gCArray<uint32_t>& pinned = toolbox_->PinnedSwatches();
    EXPECT_EQ(std::vector<uint32_t>(pinned.begin(), pinned.end()), r.order);
    EXPECT_EQ(wb->IndexOfSwatchItem(r.order[0]), 0) << "the items follow the pinned order";
    EXPECT_EQ(wb->GetSwatchTray(0)->GetChildCount(), children) << "ghost and marker gone";
    EXPECT_EQ(wb->FindSwatchItem(s1)->GetWidget()->GetOpacity(), 255u);
  }
}

TEST_F(WorkbenchButtons, TheTrayHandleFollowsThePointerPastTheBound) {
  CKV4Workbench* wb = Open(1, kWidth, kHeight);
  (void)PinSwatch(0x204060u);
  (void)PinSwatch(0x604020u);
  CWidget* tray = wb->GetSwatchTray(0);
  ASSERT_NE(tray, nullptr);
  // This window is narrower than the tray's 182: it starts at its bound.
  const int32_t bound = W(wbi::kItemRegion)->GetWidth() - 60;
  ASSERT_EQ(tray->GetWidth(), bound);
  EXPECT_EQ(Hold(wb->GetTrayHandle(), {{-10, 0}, {-30, 0}}), 0);
  EXPECT_EQ(tray->GetWidth(), bound - 30);
  EXPECT_EQ(toolbox_->GetWorkbenchSize(), static_cast<uint32_t>(bound - 30));
  // Past the bound the tray stops there while the length goes on with the pointer; coming back
  // it shrinks only from where the bound was reached.
  EXPECT_EQ(Hold(wb->GetTrayHandle(), {{60, 0}, {45, 0}}), 0);
  EXPECT_EQ(tray->GetWidth(), bound) << "15 pixels back, still 15 past where the bound was";
  EXPECT_EQ(toolbox_->GetWorkbenchSize(), static_cast<uint32_t>(bound + 15));
  EXPECT_EQ(Hold(wb->GetTrayHandle(), {{20, 0}, {-10, 0}}), 0);
  EXPECT_EQ(tray->GetWidth(), bound - 10);
  EXPECT_EQ(toolbox_->GetWorkbenchSize(), static_cast<uint32_t>(bound - 10));
  EXPECT_EQ(Hold(wb->GetTrayHandle(), {{-1000, 0}}), 0);
  EXPECT_EQ(tray->GetWidth(), wbi::kMinTrayLength);
}

}  // namespace
}  // namespace wbtest
