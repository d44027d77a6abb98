// The tool settings panel over the real engine and its real tools: the rows each tool's property
// list gives, values read from and written to the tool, the clicks, the shadow round trip, a
// rebuild that keeps a control in use, and the header with and without a preset.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ToolSettingsWorld.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlKind.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/panes/CKV4FontPicker.h"

namespace toolsettingstest {
namespace {

using K = ControlKind;

// GetText fills a gCString passed by reference. The copy into std::u16string outlives that local
// and compares by content with a char16_t literal.
std::u16string TitleText(const CTxWidget* title) {
  gCString text;
  title->GetText(text);
  return text.Text();
}

// One expected row: the property id its control must carry, and the control kind the panel must
// have chosen for that property.
struct WantedRow {
  uint32_t id;
  K kind;
};

// Row heights by control: the template's height, and 20 more where the row pads it.
const std::map<K, int32_t> kRowHeights = {{K::kSlider, 64},
                                          {K::kToggle, 26},
                                          {K::kPushButton, 44},
                                          {K::kPopupList, 44},
                                          {K::kStickerSheetList, 50}};

// Each tool is selected before its pane opens, so the rows come from that tool's own list. The
// running y grows by each row's real height, so a gap, an overlap or a swapped row fails at the
// row where it begins.
TEST_F(SettingsWorld, EachToolShowsItsPropertiesInListOrderInStackedRows) {
  const struct {
    uint32_t tool;
    std::vector<WantedRow> rows;
  } cases[] = {
      // The airbrush: the 23 blend modes are a popup list; the size row is never shown.
      {4914,
       {{3000000071u, K::kPopupList},
        {3000000052u, K::kSlider},
        {3000000057u, K::kSlider},
        {3000000058u, K::kSlider},
        {3000000101u, K::kSlider},
        {3000000111u, K::kSlider},
        {3000000093u, K::kSlider},
        {3000000059u, K::kToggle}}},
      // The fill tool in its colour mode: its three modes are a tab strip.
      {4921,
       {{150150u, K::kTab},
        {3000000071u, K::kPopupList},
        {3000000101u, K::kSlider},
        {3000000087u, K::kSlider},
        {3000000088u, K::kToggle},
        {3000000068u, K::kToggle}}},
      // The selection tool's rectangle mode filters its list down to the modes, the feather and
      // the actions; six modes stay a tab strip, one short of a popup list.
      {4922,
       {{3000000107u, K::kTab},
        {3000000108u, K::kTypeControl},
        {3000000109u, K::kSlider},
        {3000000110u, K::kPushButton},
        {3000000638u, K::kPushButton}}},
      {4920,
       {{3000000137u, K::kStickerSheetList},
        {3000000141u, K::kSlider},
        {3000000142u, K::kToggle},
        {3000000143u, K::kToggle},
        {3000000144u, K::kToggle},
        {3000000772u, K::kToggle},
        {3000000098u, K::kPushButton},
        {3000000099u, K::kPushButton}}},
      {4919,
       {{3000000084u, K::kPushButton},
        {3000000085u, K::kFontSize},
        {3000000081u, K::kToggle},
        {3000000083u, K::kToggle},
        {3000000082u, K::kToggle},
        {3000000086u, K::kTypeControl}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tool " << c.tool);
    Select(c.tool);
    ASSERT_NE(OpenPane(), nullptr);
    const auto& controls = pane_->PropertyControls();
    // This stops the test on a mismatch, because the loop below indexes the control list by the
    // wanted rows.
    ASSERT_EQ(controls.Count(), static_cast<int32_t>(c.rows.size()));
    // The first row begins one pixel below the header's height, although the rows are children of
    // the content widget. With a 64-pixel slider row first, the second row must then stand exactly
    // 64 lower.
    int32_t y = pane_->GetHeader()->GetHeight() + 1;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      CKV2Control* control = controls.GetAtChecked(static_cast<int32_t>(i));
      SCOPED_TRACE(testing::Message() << "row " << i << " id " << c.rows[i].id);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->GetControlId(), c.rows[i].id);
      EXPECT_EQ(control->GetKind(), c.rows[i].kind);
      // The control's own widget is the template. Its parent is the shaded row, and it is the row
      // that is stacked and measured here.
      CWidget* row = RowOfControl(control);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(row->Name(), gCString(u"VI3P_Shaded"));
      EXPECT_EQ(row->GetParent(), pane_->GetContentWidget());
      EXPECT_EQ(row->GetPosition().y, y) << "rows touch";
      EXPECT_EQ(row->GetWidth(), pane_->GetContentWidget()->GetWidth() - 2);
      // Tabs, type controls and font sizes have no entry in the map, so only their place and width
      // are checked. The running y still takes their real height.
      if (auto h = kRowHeights.find(c.rows[i].kind); h != kRowHeights.end()) {
        EXPECT_EQ(row->GetHeight(), h->second);
      }
      y += row->GetHeight();
    }
    // After the loop y is the bottom of the last row, so the content keeps 20 free pixels below
    // it.
    EXPECT_EQ(pane_->GetContentWidget()->GetHeight(), y + 20);
    // The notice widget stays in the tree beside the rows and is only hidden, so the lookup by id
    // still finds it.
    EXPECT_FALSE(pane_->GetContentWidget()->FindChildById(tsi::kNotice)->IsVisible());
    // The pane goes before the next Select. Otherwise the relay would hand the tool change to the
    // pane of the previous case.
    DropPane();
  }
}

// The lists are fetched by id without a tool or a pane, so a failure here points at the resources
// and not at the panel. The order of the texts counts, because an entry is looked up by its index.
TEST_F(SettingsWorld, TheModeRowsNameTheirChoices) {
  const struct {
    uint32_t list;
    std::vector<std::u16string> texts;
  } cases[] = {
      {150100, {u"Colour", u"Gradient", u"Texture"}},
      {150110, {u"Linear", u"Radial", u"Angle", u"Reflected", u"Diamond"}},
      {105000, {u"Rectangle", u"Ellipse", u"Polygon", u"Lasso", u"Magic Wand", u"Brush"}},
      {105015, {u"Replace", u"Add", u"Subtract", u"Difference", u"Intersect"}},
      {50160, {u"Left", u"Centre", u"Right"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "list " << c.list);
    const CTextList* list = CTextList::Get(c.list, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count(), static_cast<int32_t>(c.texts.size()));
    for (size_t i = 0; i < c.texts.size(); ++i) {
      gCString text;
      list->GetEntryText(&text, static_cast<int32_t>(i));
      EXPECT_EQ(text.Text(), c.texts[i]);
    }
  }
}

// The row's kind is only kPushButton, as the list test above shows. The cast checks that the
// object behind that kind is the font button class.
TEST_F(SettingsWorld, TheTextToolsFontRowIsTheFontButton) {
  Select(4919);
  ASSERT_NE(OpenPane(), nullptr);
  EXPECT_NE(dynamic_cast<CKV4FontButton*>(Control(3000000084u)), nullptr);
}

// Six sliders must form a closed ring in list order, whatever other controls stand between them.
// The second half takes a tool with a single slider, which is not linked to itself.
TEST_F(SettingsWorld, SlidersLinkInARingAndALoneSliderHasNoLinks) {
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  std::vector<CKV4Slider*> sliders;
  // The kind is tested before the cast, and the static_cast rests on that test.
  for (CKV2Control* c : pane_->PropertyControls())
    if (c->GetKind() == K::kSlider) sliders.push_back(static_cast<CKV4Slider*>(c));
  ASSERT_EQ(sliders.size(), 6u);
  for (size_t i = 0; i < sliders.size(); ++i) {
    // The modulo closes the ring: for the last of six, (5 + 1) % 6 = 0, so its next slider is the
    // first.
    EXPECT_EQ(sliders[i]->GetNextSlider(), sliders[(i + 1) % sliders.size()]);
    // The size is added before 1 is taken off, so the unsigned index can't wrap below zero: for i
    // = 0, (0 + 6 - 1) % 6 = 5, the last slider.
    EXPECT_EQ(sliders[i]->GetPreviousSlider(), sliders[(i + sliders.size() - 1) % sliders.size()]);
  }
  DropPane();
  Select(4922);  // the rectangle selection: the feather is its one slider
  ASSERT_NE(OpenPane(), nullptr);
  auto* lone = dynamic_cast<CKV4Slider*>(Control(3000000109u));
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->GetNextSlider(), nullptr);
  EXPECT_EQ(lone->GetPreviousSlider(), nullptr);
}

// The engine loses its tool before the pane opens, so the panel is built with nothing to list and
// must fall back to the notice widget.
TEST_F(SettingsWorld, NoToolShowsTheNoticeAndNoRows) {
  (void)engine_->HandleMessage(engine_msg::kNoTool, 0, 0, 1);
  ASSERT_NE(OpenPane(), nullptr);
  EXPECT_EQ(pane_->PropertyControls().Count(), 0);
  CWidget* notice = pane_->GetContentWidget()->FindChildById(tsi::kNotice);
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->IsVisible());
  // Without rows the height follows the notice: its bottom edge and 10 pixels, where a filled
  // panel leaves 20 below its last row.
  EXPECT_EQ(pane_->GetContentWidget()->GetHeight(), notice->GetContentBounds().bottom + 10);
}

// Properties made up here are handed straight to BuildPropertyControl on an open pane. Every row
// that is built stays there, so the counts are taken afresh for each case instead of being
// compared with fixed numbers.
TEST_F(SettingsWorld, BuildingARowFollowsTheTypeTable) {
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  CWidget* content = pane_->GetContentWidget();
  const struct {
    uint32_t id, type, list;
    bool built;
    K kind;
    uint32_t rowType;  // the row's and the template's first user value
    uint32_t controlId;
  } cases[] = {
      // Six entries make a strip; seven a popup list, whichever strip was asked for.
      {3000000071u, kPropertyChoice, 51511u, true, K::kTypeControl, 4, 3000000071u},
      {3000000071u, kPropertyChoice, 100031u, true, K::kPopupList, 7, 3000000071u},
      {3000000071u, kPropertyImageChoice, 51511u, true, K::kTab, 12, 3000000071u},
      {3000000071u, kPropertyImageChoice, 100031u, true, K::kPopupList, 7, 3000000071u},
      // A property without an id takes the template's.
      {0xFFFFFFFFu, kPropertySlider, 0, true, K::kSlider, 5, tsi::kSliderRow},
      {3000000052u, kPropertyReal, 0, true, K::kSlider, 0, 3000000052u},
      // Type 1 and types outside the table get nothing.
      {3000000052u, 1u, 0, false, K::kNone, 0, 0},
      {3000000052u, 99u, 0, false, K::kNone, 0, 0},
      // A choice whose text list is not in the resources gets nothing either.
      {3000000071u, kPropertyChoice, 987654u, false, K::kNone, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " list " << c.list);
    const int32_t children = content->GetChildCount();
    const int32_t controls = pane_->PropertyControls().Count();
    CToolProperty property(c.id, c.type, 0, c.list, 0xFFFFFFFFu);
    CWidget* widget = pane_->BuildPropertyControl(&property);
    // A refused property must leave no half-built row behind, so both the content's children and
    // the control list are compared with the counts taken just before the call.
    if (!c.built) {
      EXPECT_EQ(widget, nullptr);
      EXPECT_EQ(content->GetChildCount(), children) << "nothing of the row is left";
      EXPECT_EQ(pane_->PropertyControls().Count(), controls);
      continue;
    }
    ASSERT_NE(widget, nullptr);
    // A new control is appended, so its index is the count from before the call.
    CKV2Control* made = pane_->PropertyControls().GetAtChecked(controls);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), c.kind);
    EXPECT_EQ(made->GetControlId(), c.controlId);
    // The returned widget is the template and its parent is the row, and both must carry the same
    // type. A choice that turns into a popup list changes type as well: with seven entries both 4
    // and 12 become 7.
    EXPECT_EQ(widget->GetUserData(0), c.rowType);
    EXPECT_EQ(widget->GetParent()->GetUserData(0), c.rowType);
  }
}

// Both properties have the same type, so only the id can make their ranges differ. The weight
// stands for the ordinary range from 0 to 1.
TEST_F(SettingsWorld, TheTextureScaleSliderRunsFromAFifthToFour) {
  const struct {
    uint32_t id;
    float low, high;
  } cases[] = {{3000000147u, 0.2f, 4.0f}, {3000000052u, 0.0f, 1.0f}};
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  for (const auto& c : cases) {
    CToolProperty property(c.id, kPropertySlider);
    ASSERT_NE(pane_->BuildPropertyControl(&property), nullptr);
    // The new slider is the last one in the list. The cast rests on the property's type, which
    // builds a slider.
    auto* slider = static_cast<CKV4Slider*>(
        pane_->PropertyControls().GetAtChecked(pane_->PropertyControls().Count() - 1));
    ASSERT_NE(slider->GetRecord(), nullptr);
    EXPECT_FLOAT_EQ(slider->GetRecord()->minimum, c.low);
    EXPECT_FLOAT_EQ(slider->GetRecord()->maximum, c.high);
  }
}

// The values are set on the tool before the pane opens, so the controls can only show them if
// building the rows reads the tool. The second half goes the other way, from a control's report to
// the tool.
TEST_F(SettingsWorld, ControlsShowTheToolsValuesAndWriteChangesBack) {
  Select(4914);
  ASSERT_EQ(Tool()->SetProperty(kPropWeight, 0.3f), kStatusOk);
  ASSERT_EQ(Tool()->SetProperty(3000000059u, 1.0f), kStatusOk);
  ASSERT_NE(OpenPane(), nullptr);
  auto* weight = dynamic_cast<CKV4Slider*>(Control(kPropWeight));
  auto* buildUp = dynamic_cast<CKV4ToggleControl*>(Control(3000000059u));
  ASSERT_NE(weight, nullptr);
  ASSERT_NE(buildUp, nullptr);
  EXPECT_FLOAT_EQ(weight->GetPosition(), 0.3f);
  EXPECT_EQ(buildUp->IsChecked(), 1u);

  const struct {
    uint32_t id;
    float value;
  } writes[] = {{kPropWeight, 0.75f}, {3000000059u, 0.0f}, {3000000101u, 0.5f}};
  for (const auto& w : writes) {
    SCOPED_TRACE(w.id);
    // Cleared for each write, so the counts below belong to this change alone.
    counting_.heard.clear();
    float value = w.value;
    // A control reports a change with itself as the first parameter and the address of the new
    // float as the second. The answer is 2 when the write succeeded.
    EXPECT_EQ(pane_->HandleMessage(control_msg::kValueChanged, TsP(Control(w.id)), TsP(&value), 1),
              2);
    EXPECT_FLOAT_EQ(Value(w.id), w.value);
    const auto sent = counting_.Writes();
    // One change must give one write. Following the engine's notice of that write must not send
    // the value a second time.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value.propertyId, w.id);
    EXPECT_FLOAT_EQ(sent[0].value.value, w.value);
    EXPECT_EQ(counting_.Count(tsi::kMsgStrokeFinished), 1) << "the change ends like a stroke";
  }
}

// CountingEngine answers 24 without passing the write on, so the tool keeps its old value. The
// panel has to hand that same code back to the caller and must not announce a finished stroke for
// a change that did not happen.
TEST_F(SettingsWorld, AFailingWriteIsReturnedAndEndsNothing) {
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  const float before = Value(kPropWeight);
  counting_.heard.clear();
  // The refusal stays set to the end of the test, so it also meets the click further down. Select
  // talks to engine_ directly and is not affected.
  counting_.refuseWrites = 24;
  float value = 0.9f;
  EXPECT_EQ(
      pane_->HandleMessage(control_msg::kValueChanged, TsP(Control(kPropWeight)), TsP(&value), 1),
      24);
  EXPECT_FLOAT_EQ(Value(kPropWeight), before);
  EXPECT_EQ(counting_.Count(tsi::kMsgStrokeFinished), 0);
  // A click's write fails the same way.
  Select(4922);
  (void)pane_->RefreshContents();
  counting_.heard.clear();
  // This button writes its property when clicked, so the refused write comes back as the click's
  // answer.
  EXPECT_EQ(Click(*pane_, Control(3000000110u)), 24);
  EXPECT_EQ(counting_.Count(tsi::kMsgStrokeFinished), 0);
}

// The first parameter of a property notice names its sender. With the pane itself as sender the
// notice is the echo of its own write and the slider stays as it is; with 0 it comes from
// elsewhere and is shown.
TEST_F(SettingsWorld, TheEnginesEchoOfTheOwnWriteIsIgnoredAndOthersAreShown) {
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  auto* weight = dynamic_cast<CKV4Slider*>(Control(kPropWeight));
  ASSERT_NE(weight, nullptr);
  const float shown = weight->GetPosition();
  ToolPropertyValue echo{kPropWeight, 0.1f};
  (void)pane_->HandleMessage(tsi::kMsgProperty, TsP(pane_.get()), TsP(&echo), 1);
  EXPECT_FLOAT_EQ(weight->GetPosition(), shown);
  ToolPropertyValue other{kPropWeight, 0.2f};
  (void)pane_->HandleMessage(tsi::kMsgProperty, 0, TsP(&other), 1);
  EXPECT_FLOAT_EQ(weight->GetPosition(), 0.2f);
  // A script's change through the engine reaches the slider by the engine's own notice.
  ToolPropertyValue set{kPropWeight, 0.45f};
  // This goes to engine_ and not through the panel. The engine's notice then travels through
  // relay_ to the open pane, which moves the slider.
  ASSERT_EQ(engine_->HandleMessage(tsi::kMsgProperty, 0, TsP(&set), 1), 0);
  EXPECT_FLOAT_EQ(weight->GetPosition(), 0.45f);
}

// A bare control that carries nothing but an id. It lets the test call OnControlChanged for ids
// that have no row in the tool selected at the time.
class CountingControl : public CKV2Control {
 public:
  explicit CountingControl(uint32_t id) { SetControlId(id); }
};

// The spray stays selected for all cases, so what happens depends on the control's id alone. Ids
// that run a command write no property, and the id that writes a property runs no command. The
// answers differ too: the font button gives 0 although its command is sent.
TEST_F(SettingsWorld, ClicksRunTheirCommandsOrSetTheProperty) {
  Select(4920);
  ASSERT_NE(OpenPane(), nullptr);
  const struct {
    uint32_t id;
    int64_t answer;
    std::vector<uint32_t> commands;
    int writes;
  } cases[] = {
      {3000000098u, 2, {tsi::kCmdSprayVariants}, 0},
      {3000000099u, 2, {tsi::kCmdShadowEdit}, 0},
      {3000000084u, 0, {tsi::kCmdFontPicker}, 0},
      {3000000065u, 2, {tsi::kCmdResetTool}, 0},
      {123010u, 0, {}, 0},
      {3000000110u, 2, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    host_.sent_.clear();
    counting_.heard.clear();
    CountingControl control(c.id);
    EXPECT_EQ(pane_->OnControlChanged(&control, 0), c.answer);
    EXPECT_EQ(host_.Commands(), c.commands);
    // Checked with ASSERT because the lines below read the first write.
    ASSERT_EQ(static_cast<int>(counting_.Writes().size()), c.writes);
    if (c.writes == 1) {
      EXPECT_EQ(counting_.Writes()[0].value.propertyId, c.id);
      // A push button has no value of its own, so its click writes 1 to the property.
      EXPECT_FLOAT_EQ(counting_.Writes()[0].value.value, 1.0f);
      EXPECT_EQ(counting_.Count(tsi::kMsgStrokeFinished), 1);
    }
  }
}

// The round trip starts with a shadow stored in the tool. The click hands it to the editor's
// command, where the host copies it. The edited record then comes back as a message and must end
// up in the tool again.
TEST_F(SettingsWorld, TheShadowGoesToTheEditorAndComesBackToTheSpray) {
  Select(4920);
  shadow_edit::ShadowSettings own{1, 0xFF204060u, 0.5f, 7.0f, -3, 4};
  // The flag gives the direction of the shadow message: 1 stores the record in the tool, and 0,
  // used at the end of the test, fills the caller's record from it.
  ASSERT_EQ(Tool()->HandleMessage(tsi::kMsgShadow, 0, TsP(&own), 1), 0);
  ASSERT_NE(OpenPane(), nullptr);
  host_.sent_.clear();
  EXPECT_EQ(Click(*pane_, Control(3000000099u)), 2);
  ASSERT_EQ(host_.sent_.size(), 1u);
  const SettingsHost::Sent& asked = host_.sent_[0];
  EXPECT_EQ(asked.id, tsi::kCmdShadowEdit);
  EXPECT_TRUE(asked.fromPane);
  ASSERT_TRUE(asked.hadShadow);
  EXPECT_EQ(asked.shadow.colour, own.colour);
  EXPECT_FLOAT_EQ(asked.shadow.opacity, own.opacity);
  EXPECT_FLOAT_EQ(asked.shadow.size, own.size);
  EXPECT_EQ(asked.shadow.offsetX, own.offsetX);
  EXPECT_EQ(asked.shadow.offsetY, own.offsetY);

  // Every field compared below differs from the first shadow, so a field lost on the way back
  // would still show its old value.
  shadow_edit::ShadowSettings edited{1, 0xFF806040u, 0.25f, 12.0f, 5, -6};
  (void)pane_->HandleMessage(tsi::kMsgShadowEdited, 0, TsP(&edited), 1);
  // Zeroed first, so a read that fills nothing can't pass as the edited shadow.
  shadow_edit::ShadowSettings now{};
  ASSERT_EQ(Tool()->HandleMessage(tsi::kMsgShadow, 0, TsP(&now), 0), 0);
  EXPECT_EQ(now.colour, edited.colour);
  EXPECT_FLOAT_EQ(now.opacity, edited.opacity);
  EXPECT_FLOAT_EQ(now.size, edited.size);
  EXPECT_EQ(now.offsetX, edited.offsetX);
  EXPECT_EQ(now.offsetY, edited.offsetY);
}

TEST_F(SettingsWorld, WithoutAToolTheShadowClickDoesNothing) {
  Select(4920);
  ASSERT_NE(OpenPane(), nullptr);
  CKV2Control* shadow = Control(3000000099u);
  (void)engine_->HandleMessage(engine_msg::kNoTool, 0, 0, 1);
  host_.sent_.clear();
  // The click is still answered with 2, as when it works, but no command goes out because there is
  // no tool to take a shadow from.
  EXPECT_EQ(pane_->OnControlChanged(shadow, 0), 2);
  EXPECT_TRUE(host_.sent_.empty());
}

// A rebuild makes controls for the whole list again, so the kept control would stand beside a new
// one with the same id. That twin must go and the kept one must take its place: the same y, the
// same number of controls and the same number of rows.
TEST_F(SettingsWorld, ARebuildKeepsTheNamedControlInItsTwinsPlace) {
  Select(4921);
  ASSERT_NE(OpenPane(), nullptr);
  CKV2Control* kept = Control(3000000087u);
  ASSERT_NE(kept, nullptr);
  // A mark of the object itself: a freed control's address may come back for its twin.
  kept->SetLabel(gCString(u"kept"));
  const int32_t y = RowOfControl(kept)->GetPosition().y;
  const int32_t count = pane_->PropertyControls().Count();
  const int32_t rows = pane_->GetContentWidget()->GetChildCount();
  EXPECT_EQ(pane_->RebuildKeepingControl(3000000087u), 0u);
  ASSERT_NE(Control(3000000087u), nullptr);
  // The label was set on the old object only, so finding it here proves that this is the kept
  // object and not a new one for the same property.
  EXPECT_EQ(std::u16string(Control(3000000087u)->GetLabel().Text()), u"kept");
  EXPECT_EQ(RowOfControl(kept)->GetPosition().y, y);
  EXPECT_EQ(pane_->PropertyControls().Count(), count);
  EXPECT_EQ(pane_->GetContentWidget()->GetChildCount(), rows) << "the twin's row went";
  EXPECT_NE(Control(3000000088u), nullptr);
  // Id 0 rebuilds every row.
  EXPECT_EQ(pane_->RebuildKeepingControl(0), 0u);
  ASSERT_NE(Control(3000000087u), nullptr);
  // With nothing kept, the control under this id is a new object, so the mark is gone.
  EXPECT_NE(std::u16string(Control(3000000087u)->GetLabel().Text()), u"kept");
}

// A bad index is answered with 6 and changes nothing. The valid indices run from 0 to n - 1, so n
// itself is refused as well.
TEST_F(SettingsWorld, RemovingARowOutsideTheListOrTwiceIsRefused) {
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  const int32_t n = pane_->PropertyControls().Count();
  EXPECT_EQ(pane_->RemoveControlAt(-1), 6u);
  EXPECT_EQ(pane_->RemoveControlAt(n), 6u);
  const int32_t rows = pane_->GetContentWidget()->GetChildCount();
  EXPECT_EQ(pane_->RemoveControlAt(0), 0u);
  EXPECT_EQ(pane_->GetContentWidget()->GetChildCount(), rows - 1);
  // The first removal empties the slot without closing the gap. Index 0 is still in range, but it
  // holds no control any more and gets the same 6.
  EXPECT_EQ(pane_->RemoveControlAt(0), 6u);
  EXPECT_EQ(pane_->PropertyControls().Count(), n) << "the list keeps its length until a rebuild";
}

// A tool whose slider changes its property list: every reported value announces a new list.
class ListChangingPane : public CKV3ToolSettingsPane {
 public:
  // The base class runs first, so the value is written before the list change is announced. The
  // rebuild then happens inside the slider's own report, while its drag loop is still running.
  // Deleting the slider at that point would leave the loop working on a freed object.
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    const int64_t r = CKV3ToolSettingsPane::OnPaneMessage(id, a, b, flag);
    if (id == control_msg::kValueChanged && a != 0) {
      ++rebuilds;
      (void)HandleMessage(tsi::kMsgListAltered, 0,
                          reinterpret_cast<const CKV2Control*>(a)->GetControlId(), 1);
    }
    return r;
  }
  int rebuilds = 0;
};

// OnBarPressed runs the whole drag in a loop of its own, and every step sets off a rebuild through
// ListChangingPane. The slider has to stay the same object throughout, and the loop has to go on
// reporting values to the tool.
TEST_F(SettingsWorld, TheDraggedSliderSurvivesTheRebuildsItsChangesCause) {
  Select(4914);
  // Starting from 0 puts the value at the low end, so the movement to the right has room to raise
  // it.
  ASSERT_EQ(Tool()->SetProperty(kPropWeight, 0.0f), kStatusOk);
  auto* pane = OpenPane<ListChangingPane>();
  ASSERT_NE(pane, nullptr);
  auto* slider = dynamic_cast<CKV4Slider*>(Control(kPropWeight));
  ASSERT_NE(slider, nullptr);
  slider->SetLabel(gCString(u"dragged"));
  CWidget* bar = slider->GetWidget()->FindChildById(CKV4Slider::kBarId);
  ASSERT_NE(bar, nullptr);
  // Two pixels in from the bar's left end and halfway down, then converted to window coordinates,
  // which is what the injected pointer needs.
  IPoint at{2, bar->GetHeight() / 2};
  bar->LocalToWindow(at);
  const std::vector<int32_t> steps = {12, 12, 12, 12};
  backend_.InjectPointerMove(at.x, at.y);
  // The button is down before the loop starts, so the loop finds it held on its first pass.
  backend_.InjectButton(plat::vk::LButton, true);
  Drain();
  size_t next = 0;
  // The bar's loop does not tick: it flushes the mouse messages on every pass.
  app_->onFlush = [&, this](int) {
    // Each pass moves the clock on by 20 ms and the pointer by one step, 48 pixels to the right in
    // all. Once the steps are used up the button is let go; without that the loop would have
    // nothing to end it.
    Advance(20);
    if (next < steps.size()) {
      at.x += steps[next++];
      backend_.InjectPointerMove(at.x, at.y);
    } else {
      backend_.InjectButton(plat::vk::LButton, false);
    }
    Drain();
  };
  CWidget* handledBy = nullptr;
  (void)CKV4Slider::OnBarPressed(slider, bar, handledBy, IPoint{2, 2});
  // The hook refers to locals of this test, so it must not stay installed after the drag.
  app_->onFlush = nullptr;
  // A second release, so the button is up even if the loop ended before its steps did.
  backend_.InjectButton(plat::vk::LButton, false);
  Drain();
  EXPECT_GE(pane->rebuilds, 4) << "every step reported a value";
  // The address alone could also belong to a new slider in reused memory, so the label check on
  // the next line completes the proof.
  EXPECT_EQ(Control(kPropWeight), slider) << "the same slider, still in the list";
  EXPECT_EQ(std::u16string(Control(kPropWeight)->GetLabel().Text()), u"dragged");
  EXPECT_GT(slider->GetPosition(), 0.2f);
  EXPECT_FLOAT_EQ(Value(kPropWeight), slider->GetPosition()) << "the last step was written";
}

// Without a preset the header shows a general title even though a tool is selected. A preset's
// name is its file name without the folder and the extension: "/presets/Soft Spray.kvp" gives
// "Soft Spray".
TEST_F(SettingsWorld, TheHeaderNamesTheToolOrThePresetAndFitsLongNames) {
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  auto* title = dynamic_cast<CTxWidget*>(pane_->GetHeader()->FindChildById(tsi::kHeaderTitle));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(TitleText(title), u"Tool Settings");
  EXPECT_FLOAT_EQ(title->GetPointSize(), 16.0f);
  EXPECT_EQ(title->GetPosition().y, 10);
  const struct {
    const char16_t* file;
    const char16_t* name;
    bool shrinks;
  } cases[] = {{u"/presets/Soft Spray.kvp", u"Soft Spray", false},
               {u"/presets/A preset with a name far too long for the header.kvp",
                u"A preset with a name far too long for the header", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.shrinks);
    CKV3ToolPreset preset;
    const gCFPath path{gCString(c.file)};
    ASSERT_EQ(preset.SetFilePath(&path), kStatusOk);
    (void)pane_->HandleMessage(tsi::kMsgPresetApplied, TsP(&preset), 0, 1);
    EXPECT_EQ(TitleText(title), c.name);
    if (!c.shrinks) {
      EXPECT_FLOAT_EQ(title->GetPointSize(), 16.0f);
      EXPECT_EQ(title->GetPosition().y, 10);
    } else {
      // The long name is set in smaller type, down from 16 to between 9 and 10 points, and the
      // title moves from y 10 to y 14.
      EXPECT_LE(title->GetPointSize(), 10.0f);
      EXPECT_GE(title->GetPointSize(), 9.0f);
      EXPECT_EQ(title->GetPosition().y, 14);
    }
  }
}

TEST_F(SettingsWorld, ShownOnlyMessagesWaitForTheNextOpening) {
  Select(4914);
  ASSERT_NE(OpenPane(), nullptr);
  // Closing hides the pane but does not destroy it. pane_ still owns it and the relay still
  // forwards notices to it.
  ASSERT_EQ(pane_->Close(0, 0, 0), 0u);
  CKV2Control* before = Control(kPropWeight);
  Select(4920);  // 0xFF000034 reaches the hidden panel: dropped
  EXPECT_EQ(Control(kPropWeight), before);
  ASSERT_EQ(pane_->Open(0, 0, 0, nullptr), 0u);
  // Opening reads the current tool again, so the change that was dropped while the pane was hidden
  // is made up for here.
  EXPECT_EQ(Control(kPropWeight), nullptr);
  EXPECT_NE(Control(3000000137u), nullptr);
  Select(4914);  // and while shown it rebuilds at once
  EXPECT_NE(Control(kPropWeight), nullptr);
}

}  // namespace
}  // namespace toolsettingstest
