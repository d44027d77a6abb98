// The font picker with the program's own trees: its rows from the font list, selection by name
// without regard to case, the arrow keys' wrap, type-ahead within its pause, double clicks, OK
// and Escape, the sample in DejaVu Sans, and the font button's caption.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "engine/tools/base/CToolProperty.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/fonts/CRichTextFontList.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Clock.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/panes/CKV4FontPicker.h"

namespace fontpickertest {

namespace ids = font_picker_ids;
using dialogtest::DialogWorld;

// Already in sorted order, so a position here is also the family's index in the list. The tests
// count on that: 0 is Bitstream Charter, 3 is Liberation Mono and 5 is Ubuntu.
const char16_t* const kFamilies[] = {u"Bitstream Charter", u"DejaVu Sans", u"DejaVu Serif",
                                     u"Liberation Mono",   u"Noto Sans",   u"Ubuntu"};

// The engine's font list: families by name, sorted as the list keeps them.
class TestFonts {
 public:
  TestFonts() {
    for (const char16_t* name : kFamilies) EXPECT_EQ(list.AddFamily(gCString(name)), 0u);
  }
  CRichTextFontList list;
};

class TestPicker : public CKV4FontPicker {
 public:
  // Borrowed, not owned: the list must outlive the picker. Left null, it stands for an engine
  // without a font list.
  CRichTextFontList* fonts = nullptr;

 protected:
  // The picker gets its list through this override, so the tests need no real text engine behind
  // it.
  CRichTextFontList* FontList() override { return fonts; }
};

class TestFontButton : public CKV4FontButton {
 public:
  CRichTextFontList* fonts = nullptr;

 protected:
  CRichTextFontList* FontList() override { return fonts; }
};

// The engine: the text style's font name, and the font property it is sent.
class StyleEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    // Flag 0 marks a read: the asker passes the address of its style record and gets the current
    // font name written into it.
    if (id == ids::kMsgTextStyle && flag == 0 && b != 0)
      reinterpret_cast<TextToolStyle*>(b)->fontName = font;
    if (id == ids::kMsgToolProperty && b != 0) {
      // Recorded before the answer is given, so a property that is refused counts as sent too.
      sent.push_back(*reinterpret_cast<const ToolPropertyValue*>(b));
      return answer;
    }
    return 0;
  }
  gCString font;
  std::vector<ToolPropertyValue> sent;
  // 0 accepts the font property. Another value is a refusal, which the picker hands back to
  // whoever closed it.
  int64_t answer = 0;
};

class FontPickerTest : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    Strings("3000000084 \"f\" \"Font\"\n3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n");
    dialogHost_.transitions = 0;
    // From here the picker's style reads and font writes go to style_, which lets a test choose
    // the starting font and see what comes back.
    SetEngineCommandTarget(&style_);
  }
  void TearDown() override {
    // The picker goes first, while the world it was created in still stands.
    picker_.reset();
    DialogWorld::TearDown();
  }
  // Opens a picker with the given font as the engine's current one. A second call destroys the
  // picker of the first, so references from earlier calls must not be used after it. The engine's
  // record of sent properties is kept across calls.
  TestPicker& Open(const char16_t* font) {
    style_.font = gCString(font);
    picker_ = std::make_unique<TestPicker>();
    // Set before Create and Open, since the rows are built from this list.
    picker_->fonts = &fonts_.list;
    EXPECT_EQ(picker_->Create(&owner_, root_, 0), 0u);
    EXPECT_EQ(picker_->Open(0, 1, 0, &owner_), 0u);
    return *picker_;
  }
  // Reads the name from the selected row's widgets, as a user would see it. No selection gives an
  // empty string and a row without a name widget gives "?", so the two failures can be told apart.
  std::u16string Selected() {
    CKV2Button* row = picker_->GetSelectedRow();
    if (row == nullptr) return u"";
    gCString text;
    // The row's button and its name are both found under one parent, so the search goes up from
    // the button first.
    auto* name =
        dynamic_cast<CTxWidget*>(row->GetWidget()->GetParent()->FindChildById(ids::kRowName));
    if (name == nullptr) return u"?";
    name->GetText(text);
    return text.Text();
  }
  // Calls the static key handler directly with the picker as its context. Characters come as their
  // code, 13 is Enter and 27 is Escape; the other keys are negative and wrap in the cast, so Up,
  // -254, arrives as 0xFFFFFF02.
  void Press(TestPicker& picker, int32_t key) {
    CWidget* handledBy = nullptr;
    (void)CKV4FontPicker::OnKeyDown(&picker, picker.GetTransformWidget(), handledBy,
                                    static_cast<uint32_t>(key));
  }
  // Delivers a row's click message without any pointer input. The time between two clicks is then
  // just what the test adds to the manual clock.
  int64_t ClickRow(TestPicker& picker, int32_t position) {
    return picker.HandleMessage(0xFF00103Cu, reinterpret_cast<uint64_t>(picker.GetRow(position)), 0,
                                1);
  }

  // Declared before the picker, so it is destroyed after it: the picker keeps a pointer into this
  // object.
  TestFonts fonts_;
  StyleEngine style_;
  std::unique_ptr<TestPicker> picker_;
};

TEST_F(FontPickerTest, RowsFollowTheListAndANameDifferingInCaseSelects) {
  TestPicker& picker = Open(u"dejavu SERIF");
  ASSERT_EQ(picker.GetRowCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    CWidget* row = picker.GetRow(i)->GetWidget()->GetParent();
    // Both user data slots carry the row's index, counted from 0 in list order.
    EXPECT_EQ(row->GetUserData(0), static_cast<uint64_t>(i));
    EXPECT_EQ(row->GetUserData(1), static_cast<uint64_t>(i));
    // Stacked one pixel apart.
    if (i > 0) {
      CWidget* above = picker.GetRow(i - 1)->GetWidget()->GetParent();
      EXPECT_EQ(row->GetPosition().y, above->GetPosition().y + above->GetHeight() + 1);
    }
  }
  EXPECT_EQ(Selected(), u"DejaVu Serif");
  EXPECT_EQ(picker.GetScrollBar()->GetItemCount(), 6);
  // A name no row has selects nothing.
  TestPicker& none = Open(u"Nothing Like It");
  EXPECT_EQ(none.GetSelectedRow(), nullptr);
  // A search that finds nothing answers with the handled status, not with an error.
  EXPECT_EQ(none.SelectByName(gCString(u"Nope")), kStatusHandled);
}

TEST_F(FontPickerTest, UpAndDownWrapAndUpWithNothingSelectedTakesTheFirst) {
  // No family has this name, so the picker opens with nothing selected.
  TestPicker& picker = Open(u"none");
  Press(picker, -254);  // Up
  EXPECT_EQ(Selected(), u"Bitstream Charter");
  Press(picker, -254);
  // Up from index 0 wraps to index 5, the last row, and the Down after it wraps back to 0.
  EXPECT_EQ(Selected(), u"Ubuntu");
  Press(picker, -253);  // Down
  EXPECT_EQ(Selected(), u"Bitstream Charter");
  Press(picker, -253);
  EXPECT_EQ(Selected(), u"DejaVu Sans");
}

TEST_F(FontPickerTest, TypeAheadFindsARowWithinItsPause) {
  TestPicker& picker = Open(u"Ubuntu");
  // Starts from Ubuntu so that a match has to move the selection. The manual clock counts
  // microseconds, so each letter follows the last by 200 ms, well within the pause.
  for (char16_t c : std::u16string(u"dej")) {
    plat::AdvanceManualClock(200'000);
    Press(picker, c);
  }
  EXPECT_EQ(Selected(), u"DejaVu Sans");
  plat::AdvanceManualClock(200'000);
  Press(picker, 'a');  // "deja", still within the pause
  // The text "deja" fits both DejaVu families, and the first of them stays selected.
  EXPECT_EQ(Selected(), u"DejaVu Sans");
  // After a pause longer than 750 ms a letter starts a new search.
  plat::AdvanceManualClock(800'000);
  Press(picker, 'n');
  // Had the old text been kept, the search would be for "dejan", which no family starts with.
  // Reaching Noto Sans shows that it was dropped.
  EXPECT_EQ(Selected(), u"Noto Sans");
  // Other keys do nothing.
  Press(picker, '#');
  EXPECT_EQ(Selected(), u"Noto Sans");
}

TEST_F(FontPickerTest, TwoClicksOnARowWithinHalfASecondApply) {
  TestPicker& picker = Open(u"Ubuntu");
  EXPECT_EQ(ClickRow(picker, 2), 0);
  EXPECT_EQ(Selected(), u"DejaVu Serif");
  plat::AdvanceManualClock(300'000);
  // 300 ms is quick enough for a double click, but the row differs from the last one, so this
  // counts as a first click on row 3.
  EXPECT_EQ(ClickRow(picker, 3), 0);  // another row only selects
  EXPECT_EQ(picker.open, 1u);
  plat::AdvanceManualClock(600'000);
  // A late click still starts a new pair: the next one comes 400 ms after it and applies the font,
  // though it is a full second after the first click on this row.
  EXPECT_EQ(ClickRow(picker, 3), 0);  // too late for a double click
  EXPECT_EQ(picker.open, 1u);
  plat::AdvanceManualClock(400'000);
  (void)ClickRow(picker, 3);
  EXPECT_EQ(picker.open, 0u);
  ASSERT_EQ(style_.sent.size(), 1u);
  EXPECT_EQ(style_.sent[0].propertyId, ids::kFontProperty);
  // The property carries the row's index as a float, here 3 for Liberation Mono, not the font's
  // name.
  EXPECT_FLOAT_EQ(style_.sent[0].value, 3.0f);
}

TEST_F(FontPickerTest, OkSendsTheIndexAndEscapeLeavesTheFont) {
  TestPicker& escaped = Open(u"Noto Sans");
  // Down moves from Noto Sans to Ubuntu, so Escape has a changed selection to discard.
  Press(escaped, -253);
  Press(escaped, 27);
  EXPECT_EQ(escaped.open, 0u);
  EXPECT_TRUE(style_.sent.empty());
  TestPicker& picker = Open(u"Noto Sans");
  Press(picker, -254);
  // Up goes from index 4 to 3, which is the value that Enter sends below.
  EXPECT_EQ(Selected(), u"Liberation Mono");
  Press(picker, 13);
  EXPECT_EQ(picker.open, 0u);
  ASSERT_EQ(style_.sent.size(), 1u);
  EXPECT_FLOAT_EQ(style_.sent[0].value, 3.0f);
  // The dialog bar's OK goes the same way; an engine that refuses keeps the dialog open.
  style_.answer = 6;
  TestPicker& refused = Open(u"Ubuntu");
  // The engine's refusal, 6, comes back as the result of the dismissal, and the pane stays open.
  EXPECT_EQ(refused.Dismiss(kControlPaneOkId), 6u);
  EXPECT_EQ(refused.open, 1u);
  // One from the Enter above and one from this refused attempt, which carries index 5 for Ubuntu.
  EXPECT_EQ(style_.sent.size(), 2u);
  EXPECT_FLOAT_EQ(style_.sent[1].value, 5.0f);
}

TEST_F(FontPickerTest, WithoutAFontListTheListIsEmptyAndNothingIsSent) {
  // Built by hand and not through Open, which would set the font list.
  picker_ = std::make_unique<TestPicker>();
  ASSERT_EQ(picker_->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(picker_->Open(0, 1, 0, &owner_), 0u);
  EXPECT_EQ(picker_->GetRowCount(), 0);
  EXPECT_EQ(picker_->ShowSample(0, 0), kStatusHandled);
  // With no rows there is nothing to move to or to apply: Down must cope with the empty list, and
  // Enter must not send an index.
  Press(*picker_, -253);
  Press(*picker_, 13);
  EXPECT_TRUE(style_.sent.empty());
}

TEST_F(FontPickerTest, TheSampleIsCentredInItsImage) {
  TestPicker& picker = Open(u"DejaVu Sans");
  CImage* image = picker.GetSampleWidget()->GetImage();
  ASSERT_NE(image, nullptr);
  const auto* p = reinterpret_cast<const uint32_t*>(image->GetPixels());
  // Rows are stepped by the image's own row length in pixels, which need not equal its width.
  const int32_t stride = image->GetPixelsPerRow();
  // The bounds start inside out. An image that is white all over leaves left at the width and
  // right at -1, and the assertion after the loop then fails.
  int32_t left = image->GetWidth(), right = -1, top = image->GetHeight(), bottom = -1;
  for (int32_t y = 0; y < image->GetHeight(); ++y)
    for (int32_t x = 0; x < image->GetWidth(); ++x)
      if (p[y * stride + x] != 0xFFFFFFFFu) {
        // Grows the box around whatever is not opaque white, that is, around the drawn sample.
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_LT(left, right);
  // The margins on both sides may differ by one, since an odd remainder cannot be halved: a sample
  // 31 wide in 100 pixels leaves 69, split as 34 and 35.
  EXPECT_LE(std::abs(left - (image->GetWidth() - 1 - right)), 1);
  EXPECT_LE(std::abs(top - (image->GetHeight() - 1 - bottom)), 1);
}

TEST_F(FontPickerTest, TheFontButtonShowsTheNameOfTheIndex) {
  struct Case {
    float value;
    const char16_t* caption;
  };
  // The value is cut towards zero before the lookup: 2.9 gives 2 and -0.5 gives 0. The indexes -1
  // and 6 lie outside the six families and leave the name empty.
  const Case cases[] = {
      {2.9f, u"Font: DejaVu Serif"},
      {0.0f, u"Font: Bitstream Charter"},
      {-1.0f, u"Font: "},
      {6.0f, u"Font: "},
      {-0.5f, u"Font: Bitstream Charter"},
  };
  TestPicker& picker = Open(u"Ubuntu");
  CWidget* widget = picker.GetContentWidget();
  auto* face = new CImWidget();
  face->SetId(4711);
  (void)face->SetSize(300, 24, 0);
  face->SetVisible(1, 0);
  auto* caption = new CTxWidget();
  caption->SetId(CKV3PushButton::kCaptionId);
  (void)caption->SetFontName(gCString(u"DejaVu Sans"), 0, 0);
  (void)caption->SetSize(290, 16, 0);
  (void)face->AddChild(caption, 0);
  ASSERT_EQ(widget->AddChild(face, 0), 0u);
  TestFontButton button;
  // The button has its own way to the font list, so it needs the pointer as well as the picker.
  button.fonts = &fonts_.list;
  button.SetWidget(face);
  button.SetOwner(&picker);
  button.SetControlId(4711);
  // Attached last, once the widget, owner and control id are set. The caption must already be in
  // the widget, as that is where the name is shown.
  ASSERT_EQ(button.Attach(0), 0u);
  for (const Case& c : cases) {
    float value = c.value;
    EXPECT_EQ(button.HandleMessage(0xFF001042u, 0, reinterpret_cast<uint64_t>(&value), 1), 0);
    gCString shown;
    caption->GetText(shown);
    EXPECT_EQ(std::u16string(shown.Text()), c.caption) << c.value;
  }
}

}  // namespace fontpickertest

namespace fontpickertest {

TEST_F(FontPickerTest, PageKeysScrollTheListByAView) {
  // Lives in this test alone, so the picker has to be gone before the function ends.
  CRichTextFontList many;
  for (int i = 0; i < 40; ++i) {
    // Makes 40 different names: i = 0 gives "Family Aa", 25 gives "Family Za" and 26 starts again
    // with "Family Ab".
    const std::u16string name = u"Family " +
                                std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
    ASSERT_EQ(many.AddFamily(gCString(name.c_str())), 0u);
  }
  style_.font = gCString(u"none");
  picker_ = std::make_unique<TestPicker>();
  picker_->fonts = &many;
  ASSERT_EQ(picker_->Create(&owner_, root_, 0), 0u);
  ASSERT_EQ(picker_->Open(0, 1, 0, &owner_), 0u);
  ASSERT_EQ(picker_->GetRowCount(), 40);
  CWidget* list = picker_->GetScrollBar()->GetContent();
  ASSERT_NE(list, nullptr);
  // The list is moved within its view: 0 shows the top, and scrolling down makes y negative.
  EXPECT_EQ(list->GetPosition().y, 0);
  Press(*picker_, -249);  // Page Down
  const int32_t down = list->GetPosition().y;
  EXPECT_LT(down, 0);
  Press(*picker_, -249);
  EXPECT_LT(list->GetPosition().y, down);
  Press(*picker_, -250);  // Page Up
  Press(*picker_, -250);
  // Two pages up undo the two pages down and come to rest exactly at the top.
  EXPECT_EQ(list->GetPosition().y, 0);
  // Selecting the last row (Up takes the first, Up again wraps) brings it into the view.
  Press(*picker_, -254);
  Press(*picker_, -254);
  EXPECT_EQ(picker_->GetSelectedFont(), 39);
  CWidget* last = picker_->GetRow(39)->GetWidget()->GetParent();
  // The row's y is relative to the list and the list's y to the view, so their sum is the row's
  // place in the view. Its bottom edge may not pass the view's height.
  EXPECT_LE(last->GetPosition().y + list->GetPosition().y + last->GetHeight(),
            picker_->GetScrollBar()->GetView()->GetHeight());
  // Destroys the picker while the local list it points to still exists. TearDown would come too
  // late for that.
  picker_.reset();
}

}  // namespace fontpickertest
