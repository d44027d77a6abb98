// The single-line edit's editing rules: numbers only, maximum length, whole-text replacement,
// the editing keys and the clipboard, in DejaVu Sans named by its file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TxEdTestSupport.h"
#include "framework/shell/AppClipboard.h"

namespace txedtest {
namespace {

using EditRules = EditWorld;

TEST_F(EditRules, NumericTypingTable) {
  struct Case {
    uint32_t realNumbers;
    const char16_t* start;
    char16_t typed;
    const char16_t* after;
  };
  const Case cases[] = {
      // A lone minus first: "-" and "0" make an integer.
      {0, u"", u'-', u"-"},
      // A point and "0" is no integer, but is a real number.
      {0, u"12", u'.', u"12"},
      {1, u"12", u'.', u"12."},
      {0, u"12", u'q', u"12"},
      {0, u"12", u'7', u"127"},
      // A second point makes no number.
      {1, u"1.5", u'.', u"1.5"},
  };
  for (const Case& c : cases) {
    CTxEdWidget* edit = AddEdit(u"");
    edit->SetNumeric(1, c.realNumbers);
    if (c.start[0] != 0) {
      ASSERT_EQ(edit->SetText(gCString(c.start), 1, 0), 0u);
    }
    Focus(edit);
    ASSERT_EQ(edit->SetCaret(static_cast<int32_t>(gCString(c.start).GetLength()), 0, 0), 0u);
    ASSERT_EQ(Press(edit, c.typed), 0u);
    EXPECT_EQ(TextOf(edit), std::u16string(c.after)) << static_cast<char>(c.typed);
    // A refused character is taken all the same.
    EXPECT_EQ(lastHandled_, edit);
    ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
  }
}

TEST_F(EditRules, WholeTextReplacementIsValidated) {
  struct Case {
    uint32_t numeric;
    uint32_t realNumbers;
    const char16_t* text;
    gCStatus status;
    const char16_t* shown;
  };
  const Case cases[] = {
      {1, 0, u"2.6", 0, u"3"},
      {1, 0, u"-2.5", 0, u"-3"},
      {1, 0, u"41", 0, u"41"},
      {1, 0, u"word", kStatusHandled, u"7"},
      // Beyond what an integer holds: refused, not wrapped.
      {1, 0, u"3000000000.5", kStatusHandled, u"7"},
      {1, 1, u"2.6", 0, u"2.6"},
      {1, 1, u"word", kStatusHandled, u"7"},
      {0, 0, u"word", 0, u"word"},
  };
  for (const Case& c : cases) {
    CTxEdWidget* edit = AddEdit(u"7");
    edit->SetNumeric(c.numeric, c.realNumbers);
    EXPECT_EQ(edit->SetText(gCString(c.text), 1, 0), c.status) << std::u16string(c.text).size();
    EXPECT_EQ(TextOf(edit), std::u16string(c.shown));
    // Accepted or not, the text is wholly selected.
    EXPECT_EQ(edit->GetAnchor(), 0);
    EXPECT_EQ(edit->GetCaret(), static_cast<int32_t>(gCString(c.shown).GetLength()));
    ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
  }
}

TEST_F(EditRules, MaximumLengthAllowsTypingOverASelection) {
  CTxEdWidget* edit = AddEdit(u"");
  edit->maxLength = 3;
  Focus(edit);
  Type(edit, u"abcd");
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
  // The last character selected: typing replaces it.
  ASSERT_EQ(edit->SetCaret(2, 0, 0), 0u);
  ASSERT_EQ(edit->SetCaret(3, 1, 0), 0u);
  ASSERT_EQ(Press(edit, u'z'), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abz"));
  EXPECT_EQ(edit->SetText(gCString(u"wxyz"), 1, 0), kStatusHandled);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abz"));
}

TEST_F(EditRules, DeletingAtTheEdgesChangesNothing) {
  CTxEdWidget* edit = AddEdit(u"abc");
  Focus(edit);
  ASSERT_EQ(edit->SetCaret(0, 0, 0), 0u);
  ASSERT_EQ(Press(edit, 8), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
  EXPECT_EQ(edit->GetCaret(), 0);
  ASSERT_EQ(edit->SetCaret(3, 0, 0), 0u);
  ASSERT_EQ(Press(edit, 127), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"abc"));
  EXPECT_EQ(edit->GetCaret(), 3);
  // Inside the text each removes its own neighbour.
  ASSERT_EQ(edit->SetCaret(1, 0, 0), 0u);
  ASSERT_EQ(Press(edit, 127), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"ac"));
  ASSERT_EQ(Press(edit, 8), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"c"));
  EXPECT_EQ(edit->GetCaret(), 0);
}

TEST_F(EditRules, CaretPositionsOutsideTheTextAreRefused) {
  CTxEdWidget* edit = AddEdit(u"abc");
  for (int32_t bad : {-1, 4, -2147483647}) {
    EXPECT_EQ(edit->SetCaret(bad, 0, 0), kStatusHandled) << bad;
  }
  EXPECT_EQ(edit->GetCaret(), 3);
  ASSERT_EQ(edit->SetCaret(1, 0, 0), 0u);
  Focus(edit);
  ASSERT_EQ(Press(edit, u'x'), 0u);
  EXPECT_EQ(TextOf(edit), std::u16string(u"axbc"));
}

}  // namespace
}  // namespace txedtest
