// The font size control over the program's own tree: typing and its commits, Escape, a press
// outside, the menu of standard sizes through a recording menu shower, the value both ways,
// and the shared size list filled once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackedWorld.h"
#include "RowFakes.h"
#include "WindowShot.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/WidgetFactory.h"
#include "ui/controls/CKV3FontSize.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"

namespace controltest {
namespace font_size_test {

using namespace control_msg;

// Checks what the font size control shows in its field against what it sends to its owner. SetUp
// builds a fresh tree, attaches one control to it and shows 12, which is the starting value the
// tests count on. A test then acts by pressing or typing through the tree, or by sending a message
// straight to the control, and reads the outcome back as field text, as the answer to a value
// query, or from the messages the owner heard. The recording menu stands in for a real popup, so a
// choice is made without any window.
class FontSizeWorld : public PackedControlResources {
 protected:
  void SetUp() override {
    PackedControlResources::SetUp();
    // The registration can outlive a single test, so it is made only while the tag is still
    // unknown. It comes before the tree is built, since the control's field is a widget of this
    // kind.
    if (FindWidgetKind(kTxEdWidgetTypeTag) == nullptr) {
      ASSERT_EQ(RegisterTxEdWidgetKind(), 0u);
    }
    SetControlMenuShower(&menus_);
    widget_ = CWidget::Create(130560, nullptr, nullptr);
    ASSERT_NE(widget_, nullptr);
    ASSERT_EQ(root_->AddChild(widget_, 0), 0u);
    ASSERT_EQ(widget_->SetPosition(20, 20, 0), 0u);
    control_ = std::make_unique<CKV3FontSize>();
    control_->SetWidget(widget_);
    control_->SetOwner(&owner_);
    control_->SetControlId(130560);
    // Widget, owner and id are all set before this call, because Attach looks for its parts in the
    // widget and fails if one is missing.
    ASSERT_EQ(control_->Attach(0), 0u);
    Show(12.0f);
  }
  void TearDown() override {
    // The shower was given a plain pointer to menus_, a member of this fixture, so it is taken
    // back before the fixture goes.
    SetControlMenuShower(nullptr);
    // The control goes before the base class takes down the tree, so it does not outlive the
    // widgets it was attached to.
    control_.reset();
    PackedControlResources::TearDown();
  }
  // The same message writes and reads: the last argument is 1 here to set the value and 0 in Read
  // to fetch it. The address of the float travels as an integer either way.
  void Show(float points) {
    EXPECT_EQ(control_->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&points), 1), 0);
  }
  float Read() {
    // No test expects -7, so a query that never writes its answer shows up as a failure instead of
    // passing for 0.
    float v = -7.0f;
    EXPECT_EQ(control_->HandleMessage(kValue, 0, reinterpret_cast<uintptr_t>(&v), 0), 0);
    return v;
  }
  std::u16string Text() {
    gCString text;
    return control_->Field()->GetText(text).Text();
  }
  // A point of the widget in the root's frame, where presses are aimed.
  IPoint InRoot(CWidget* widget, int32_t x, int32_t y) {
    // Adds up positions from the widget to the root, leaving out the root itself. With widget_ at
    // (20, 20) and a direct child at (60, 4), the child's point (10, 8) becomes (90, 32).
    for (CWidget* w = widget; w != nullptr && w != root_; w = w->GetParent()) {
      x += w->GetPosition().x;
      y += w->GetPosition().y;
    }
    return {x, y};
  }
  // Into edit mode by a press on the field, then the typed text in place of the selection.
  void PressField() {
    const IPoint p = InRoot(control_->Field(), 10, 8);
    PressAt(p.x, p.y, 1);
  }
  // Replaces the field's whole content in place, without key events. An empty string stops after
  // the deletion, which is how the empty field case is made.
  void Type(const char16_t* text) {
    CTxEdWidget* field = control_->Field();
    EXPECT_EQ(field->SelectAll(0), 0u);
    EXPECT_EQ(field->DeleteSelection(1, 0), 0u);
    if (text[0] != u'\0') {
      EXPECT_EQ(field->SetText(gCString(text), 1, 0), 0u);
    }
  }
  void Key(uint32_t key) { (void)root_->HandleKeyDown(key); }
  // Keeps the values of change messages in the order they were heard and drops other messages. The
  // list grows over a test, so a test with several cases clears owner_.heard between them.
  std::vector<float> Sent() const {
    std::vector<float> out;
    for (const auto& h : owner_.heard)
      if (h.id == kValueChanged) out.push_back(h.value);
    return out;
  }

  rowfake::RecordingMenus menus_;
  CWidget* widget_ = nullptr;
  std::unique_ptr<CKV3FontSize> control_;
};

TEST_F(FontSizeWorld, AttachPlacesTheFieldAndButtonAfterTheLabel) {
  CWidget* label = widget_->FindChildById(CKV3FontSize::kLabelId);
  CWidget* holder = widget_->FindChildById(CKV3FontSize::kHolderId);
  CWidget* button = widget_->FindChildById(CKV3FontSize::kButtonId);
  EXPECT_EQ(holder->GetPosition().x, label->GetContentBounds().right + 5);
  EXPECT_EQ(button->GetPosition().x, holder->GetContentBounds().right + 5);
  EXPECT_EQ(control_->GetKind(), ControlKind::kFontSize);
  EXPECT_EQ(control_->IsEnabled(), 1u);
  EXPECT_EQ(control_->Field()->GetNumeric(), 1u);
  // Without the field's holder or the button nothing is made.
  for (const uint32_t missing : {CKV3FontSize::kHolderId, CKV3FontSize::kButtonId}) {
    CWidget* other = CWidget::Create(130560, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(root_->AddChild(other, 0), 0u);
    CWidget* part = other->FindChildById(missing);
    // The part is deleted through its own parent, since it may sit deeper in the tree than
    // directly under other.
    ASSERT_EQ(part->GetParent()->DeleteChild(part, 0), 0u);
    CKV3FontSize bare;
    bare.SetWidget(other);
    EXPECT_EQ(bare.Attach(0), 22u) << missing;
    ASSERT_EQ(root_->DeleteChild(other, 0), 0u);
  }
}

// An empty field commits as 0 yet stays empty on screen, while Escape sends nothing and brings
// back the 12 shown before the edit.
TEST_F(FontSizeWorld, EnterAndAPressOutsideCommitEscapeRestores) {
  struct Case {
    const char* name;
    const char16_t* typed;
    uint32_t end;  // 13 Enter, 27 Escape, 0 a press elsewhere
    std::vector<float> sent;
    std::u16string shown;
  };
  const Case cases[] = {
      {"enter", u"14", 13, {14.0f}, u"14"},
      {"an empty field", u"", 13, {0.0f}, u""},
      {"escape", u"30", 27, {}, u"12"},
      {"a press outside", u"18", 0, {18.0f}, u"18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Show(12.0f);
    // Cleared after Show, so nothing heard while setting up the case counts as sent by the edit.
    owner_.heard.clear();
    PressField();
    ASSERT_TRUE(control_->IsEditing());
    Type(c.typed);
    if (c.end != 0) {
      Key(c.end);
    } else {
      PressAt(400, 300, 1);
    }
    EXPECT_FALSE(control_->IsEditing());
    // However editing ends, the pointer capture has to be given up, or it would carry over into
    // the next case.
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(Text(), c.shown);
  }
}

TEST_F(FontSizeWorld, TheFieldReadsWholeNumbersAndNothingElse) {
  // What a script or paste could leave in the field, read as the owner's query reads it.
  struct Case {
    const char16_t* text;
    float read;
  };
  // With the numeric limit off, letters and the x of 0x10 can get into the field, so the result
  // rests on the control's own reading of the text.
  control_->Field()->SetNumeric(0, 0);
  for (const Case& c : {Case{u"14", 14.0f}, Case{u" 9 ", 9.0f}, Case{u"0x10", 16.0f},
                        Case{u"abc", 0.0f}, Case{u"", 0.0f}}) {
    ASSERT_EQ(control_->Field()->SetText(gCString(c.text), 1, 0), 0u);
    EXPECT_EQ(Read(), c.read) << std::string(c.text,
                                             c.text + std::char_traits<char16_t>::length(c.text));
  }
  // Shown values are whole, rounded half away from zero, and held at the ends of the range.
  for (const auto& [set, shown] :
       {std::pair{10.5f, u"11"}, std::pair{9.4f, u"9"}, std::pair{-2.5f, u"-3"},
        std::pair{3.0e9f, u"2147483647"}, std::pair{-3.0e9f, u"-2147483648"}}) {
    // 3.0e9 lies above the largest int32_t, 2147483647, and converting it unclamped would be
    // undefined behaviour.
    Show(set);
    EXPECT_EQ(Text(), std::u16string(shown));
  }
}

TEST_F(FontSizeWorld, TheMenuOffersTheStandardSizesAndAChoiceIsSent) {
  Show(14.0f);
  // The answer is set before the press because the menu replies within it: when PressAt returns,
  // 24 is already shown and sent.
  menus_.answer = 24;
  CWidget* button = widget_->FindChildById(CKV3FontSize::kButtonId);
  const IPoint p = InRoot(button, button->GetWidth() / 2, button->GetHeight() / 2);
  PressAt(p.x, p.y, 2);
  ASSERT_EQ(menus_.requests.size(), 1u);
  EXPECT_EQ(menus_.requests[0].menuId, CKV3FontSize::kSizeListId);
  EXPECT_EQ(menus_.requests[0].checkedValue, 14u);
  EXPECT_EQ(menus_.requests[0].owner, static_cast<gCCmdTarget*>(control_.get()));
  const CTextList* sizes = menus_.requests[0].list;
  ASSERT_NE(sizes, nullptr);
  const uint32_t standard[] = {4, 6, 8, 9, 10, 11, 12, 14, 18, 24, 30, 36, 48, 60, 72};
  // Stops the test on a wrong count, so the loop below cannot index past the list.
  ASSERT_EQ(sizes->Count(), 15);
  for (int32_t i = 0; i < 15; ++i) {
    EXPECT_EQ(sizes->GetValue(i), standard[i]);
    gCString text;
    sizes->GetEntryText(&text, i);
    EXPECT_EQ(text.ToInt(), static_cast<int32_t>(standard[i]));
  }
  EXPECT_EQ(Text(), u"24");
  EXPECT_EQ(Sent(), (std::vector<float>{24.0f}));
  // An answer for another menu is taken and does nothing.
  EXPECT_EQ(control_->HandleControlMessage(kPopupCommand, 150811, 36, 1), 2);
  // 36 is one of the standard sizes, so only the foreign menu id can be the reason it is ignored.
  EXPECT_EQ(Text(), u"24");
  EXPECT_EQ(Sent(), (std::vector<float>{24.0f}));
}

// An entry that is not the placeholder marks the list as already filled, so the 7 stays alone.
TEST_F(FontSizeWorld, TheSizeListIsFilledOnlyOverItsPlaceholder) {
  CTextList filled;
  ASSERT_EQ(filled.AddEntry(gCString(u"7"), 7), 0u);
  CKV3FontSize::FillSizeList(&filled);
  ASSERT_EQ(filled.Count(), 1);
  EXPECT_EQ(filled.GetValue(0), 7u);
  CTextList placeholder;
  ASSERT_EQ(placeholder.AddEntry(gCString(u"12"), CKV3FontSize::kPlaceholderValue), 0u);
  CKV3FontSize::FillSizeList(&placeholder);
  // 15 and not 16: the placeholder is replaced by the sizes, not kept beside them.
  EXPECT_EQ(placeholder.Count(), 15);
  CKV3FontSize::FillSizeList(nullptr);
  CTextList empty;
  CKV3FontSize::FillSizeList(&empty);
  // A list with no entries has no placeholder either, so it stays empty.
  EXPECT_EQ(empty.Count(), 0);
}

TEST_F(FontSizeWorld, GoldenFontSize) {
  root_->SetBackgroundColour(0xFFD8DCE2u);
  root_->SetReady();
  Show(24.0f);
  EXPECT_TRUE(shot::WindowMatches(root_, "font-size.png", 10, 10, 200, 40));
}

}  // namespace font_size_test
}  // namespace controltest
