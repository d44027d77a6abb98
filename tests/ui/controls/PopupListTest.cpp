// The popup list: its caption's label rules and fitting, the value message both ways, the menu
// it asks for on a click (through a recording menu shower that answers as the user would) and
// what the answer selects and reports.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "RowFakes.h"
#include "framework/shell/CTextList.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"

namespace controltest {
namespace popup_test {

// Runs the popup list over a hand-built widget, a pooled list of four entries and a menu shower
// that records each request and can answer it. Make builds the control, Set and Read pass its
// value message both ways, and PressAt starts the path from click to menu request to answer. An
// accepted answer comes back as a selection and as a value report in the owner's log. That log and
// the request list grow through a whole test, so expectations count everything so far.
class PopupWorld : public ControlWorld {
 protected:
  // A menu request carries this same number as its menu id.
  static constexpr uint32_t kListId = 151432;
  void SetUp() override {
    ControlWorld::SetUp();
    // The strings are labels looked up by control id, one for each caption rule: plain, already
    // ending in a colon, marked with %% and shown as empty, and too long to fit.
    UseStrings(
        "151431 \"Mode\" \"Mode\"\n"
        "151433 \"Shape\" \"Shape:\"\n"
        "151434 \"Missing\" \"%%151434\"\n"
        "151435 \"Long\" \"A label far too long for the control\"\n");
    // Squares and Dots share the value 20 on purpose, so that an answer by value has two
    // candidates.
    list_ = rowfake::PoolTextList(
        pools_, kListId, {{u"Lines", 10}, {u"Squares", 20}, {u"Dots", 20}, {u"Crosses", 30}});
    PoolSkin(pools_, CKV3PopupListControl::kSkinId, 0xFFE0E0DCu, 30, 24);
    SetControlMenuShower(&menus_);
  }
  // The shower is unset and the controls go while the window and its widgets still exist.
  void TearDown() override {
    SetControlMenuShower(nullptr);
    controls_.clear();
    ControlWorld::TearDown();
  }
  // A non-zero status is the failure Attach is expected to give; the control is kept and returned
  // even then. caption_ follows the newest control only, so CaptionText() can't be used for an
  // earlier one.
  CKV3PopupListControl* Make(uint32_t controlId, bool effect = true, int32_t width = 200,
                             uint32_t listId = kListId, uint32_t status = 0) {
    auto* widget = AddWidget<CImWidget>(root_, controlId, 20, 300, width, 24);
    widget->SetEventMask(widget_event::kLeftButton, 1);
    if (effect) {
      EXPECT_EQ(widget->SetEffectFront(new CWidgetEffectGradient(), 0, 0), 0u);
    }
    caption_ = AddLabel(widget, CKV3PopupListControl::kCaptionId, 4, 3, 14.0f, u"");
    caption_->SetActive(0);  // a decoration: the press is the control's
    auto control = std::make_unique<CKV3PopupListControl>();
    control->SetWidget(widget);
    control->SetOwner(&owner_);
    control->SetControlId(controlId);
    EXPECT_EQ(static_cast<uint32_t>(control->Attach(listId)), status);
    controls_.push_back(std::move(control));
    return controls_.back().get();
  }
  std::u16string CaptionText() const {
    gCString text;
    caption_->GetText(text);
    return text.Text();
  }
  std::vector<float> Values() const {
    std::vector<float> out;
    for (const auto& h : owner_.heard)
      if (h.id == control_msg::kValueChanged) out.push_back(h.value);
    return out;
  }
  float Read(CKV3PopupListControl* c) {
    // Starts at a number the control doesn't give, so a message that writes nothing isn't taken
    // for -1, which means no selection.
    float v = -7.0f;
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 0), 0);
    return v;
  }
  // The same message as in Read; the last argument makes the difference, 1 to set and 0 to read.
  void Set(CKV3PopupListControl* c, float v) {
    EXPECT_EQ(c->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&v), 1), 0);
  }

  rowfake::RecordingMenus menus_;
  CTextList* list_ = nullptr;
  CTxWidget* caption_ = nullptr;
  std::vector<std::unique_ptr<CKV3PopupListControl>> controls_;
};

TEST_F(PopupWorld, TheCaptionIsTheLabelWithOneColonABlankAndTheEntry) {
  struct Case {
    uint32_t controlId;
    const char16_t* caption;
  };
  const Case cases[] = {
      {151431, u"Mode: Squares"}, {151433, u"Shape: Squares"}, {151434, u" Squares"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.controlId);
    CKV3PopupListControl* control = Make(c.controlId);
    EXPECT_EQ(control->GetKind(), ControlKind::kPopupList);
    EXPECT_EQ(control->GetList(), list_);
    EXPECT_EQ(control->SelectIndex(1), 0u);
    EXPECT_EQ(CaptionText(), c.caption);
    // A caption that fits keeps the size and height Make gave it.
    EXPECT_EQ(caption_->GetPointSize(), 14.0f);
    EXPECT_EQ(caption_->GetPosition().y, 3);
  }
}

TEST_F(PopupWorld, ACaptionTooWideShrinksToNinePointsAtMostAndSitsLower) {
  Make(151435, true, 120);
  ASSERT_EQ(controls_[0]->SelectIndex(3), 0u);
  EXPECT_EQ(caption_->GetPointSize(), 9.0f);  // down from 14 a point at a time, not below 9
  // Five points smaller, it sits 3 pixels below the 3 it started from.
  EXPECT_EQ(caption_->GetPosition().y, 6);
  EXPECT_GT(caption_->GetWidth(), 120 - 34);  // still too wide, and left so
}

TEST_F(PopupWorld, TheValueMessageSelectsTheRoundedIndexAndReadsIt) {
  CKV3PopupListControl* c = Make(151431);
  EXPECT_EQ(Read(c), -1.0f);  // nothing selected yet
  struct Case {
    float set;
    float read;
    const char16_t* caption;
  };
  // Halves round away from zero, so 2.5 gives 3 and 1.5 gives 2. With four entries, -0.5 and 4.0
  // fall outside 0 to 3 and leave the selection alone; each of them therefore expects the result
  // of the row before, and the order of rows matters.
  const Case cases[] = {{2.5f, 3.0f, u"Mode: Crosses"},
                        {-0.5f, 3.0f, u"Mode: Crosses"},
                        {0.4f, 0.0f, u"Mode: Lines"},
                        {4.0f, 0.0f, u"Mode: Lines"},
                        {1.5f, 2.0f, u"Mode: Dots"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.set);
    Set(c, k.set);
    EXPECT_EQ(Read(c), k.read);
    EXPECT_EQ(CaptionText(), k.caption);
  }
  EXPECT_TRUE(owner_.heard.empty());  // a pane's setting tells nobody
  // The search by text ignores case: "squares" finds Squares at index 1.
  EXPECT_EQ(c->SelectByText(gCString(u"squares"), list_), 0u);
  EXPECT_EQ(Read(c), 1.0f);
}

TEST_F(PopupWorld, AClickAsksForTheMenuAtThePointerWithTheCurrentEntryChecked) {
  CKV3PopupListControl* c = Make(151431);
  Set(c, 3.0f);
  PressAt(60, 310, 2);
  ASSERT_EQ(menus_.requests.size(), 1u);
  const ControlMenuRequest& r = menus_.requests[0];
  EXPECT_EQ(r.list, list_);
  EXPECT_EQ(r.menuId, 151432u);
  // The entry is marked by its value, 30 for Crosses, and not by its index 3.
  EXPECT_EQ(r.checkedValue, 30u);
  EXPECT_EQ(r.placement, 6u);
  EXPECT_EQ(r.at, (IPoint{-1, -1}));
  EXPECT_EQ(r.anchor, nullptr);
  EXPECT_EQ(r.owner, static_cast<gCCmdTarget*>(c));
  // The mouse capture of the press has been given back by the time the click is done.
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
  // Released elsewhere: no menu.
  app_->onTick = [this](int) { PointAt(600, 20); };
  PressAt(60, 310, 2);
  app_->onTick = nullptr;
  // Still the one request from the first press.
  EXPECT_EQ(menus_.requests.size(), 1u);
}

TEST_F(PopupWorld, TheAnswerSelectsTheFirstEntryOfItsValueAndReportsEveryChoice) {
  CKV3PopupListControl* c = Make(151431);
  struct Case {
    uint64_t answer;
    std::vector<float> values;
    float read;
  };
  // Each row lists every report since the start of the test, because the owner's log is not
  // cleared between rows. Answers are entry values while reports are indices: 30 comes back as 3.
  const Case cases[] = {
      {20, {1.0f}, 1.0f},              // Squares and Dots share 20: the first
      {20, {1.0f, 1.0f}, 1.0f},        // the same choice again still reports
      {30, {1.0f, 1.0f, 3.0f}, 3.0f},  // Crosses
      {99, {1.0f, 1.0f, 3.0f}, 3.0f},  // no entry has it: nothing
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer);
    menus_.answer = k.answer;
    PressAt(60, 310, 2);
    EXPECT_EQ(Values(), k.values);
    EXPECT_EQ(Read(c), k.read);
  }
  // An answer for another menu changes nothing.
  EXPECT_EQ(c->HandleMessage(control_msg::kPopupCommand, 4242, 10, 1), 0);
  // 10 is the value of Lines, so had the foreign menu id been accepted, this would read 0.
  EXPECT_EQ(Read(c), 3.0f);
}

TEST_F(PopupWorld, AMissingListFailsAndNoEffectMeansNoHighlight) {
  // No list has the id 151499, and Attach is expected to fail with 24.
  Make(151431, true, 200, 151499, 24);
  CKV3PopupListControl* plain = Make(151433, false);
  EXPECT_EQ(plain->GetWidget()->GetAttachment(0), nullptr);
  Set(plain, 0.0f);
  menus_.answer = 30;
  PressAt(60, 310, 2);
  // The press, the menu and the answer work the same without the effect: 30 selects index 3.
  EXPECT_EQ(Read(plain), 3.0f);
}

TEST_F(PopupWorld, TheHighlightEasesInWhileHovered) {
  CKV3PopupListControl* c = Make(151431);
  CWidgetEffectBase* highlight = c->GetWidget()->GetEffectFront(0);
  EXPECT_EQ(highlight->GetOpacity(), 0u);
  PointAt(60, 310);
  // The highlight moves with the clock and the heartbeat together, so both advance in each round;
  // 400 rounds are enough to reach the end value, 180 here and 0 after the pointer has left.
  for (int i = 0; i < 400; ++i) {
    Advance(1);
    (void)c->GetWidget()->HandleHeartbeat();
  }
  EXPECT_EQ(highlight->GetOpacity(), 180u);
  PointAt(600, 20);
  for (int i = 0; i < 400; ++i) {
    Advance(1);
    (void)c->GetWidget()->HandleHeartbeat();
  }
  EXPECT_EQ(highlight->GetOpacity(), 0u);
  const uint32_t colour = 0xFF3070D0u;
  EXPECT_EQ(c->HandleMessage(control_msg::kSetColour, 0, reinterpret_cast<uintptr_t>(&colour), 1),
            0);
  auto* g = dynamic_cast<CWidgetEffectGradient*>(highlight);
  // The colour message changes the second stop of the gradient, the one at index 1.
  EXPECT_EQ(g->Gradient().GetStop(1)->colour, colour);
}

}  // namespace popup_test
}  // namespace controltest
