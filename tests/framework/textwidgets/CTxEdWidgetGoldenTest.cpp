// The edit's caret and selection as drawn by the backdrop, inverted over the field, compared
// with reviewed pictures; nothing of them without the focus while focus-only.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TxEdTestSupport.h"
#include "framework/image/CImNav.h"
#include "support/GoldenImage.h"

namespace txedtest {
namespace {

std::string EditGoldenPath(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

bool SamePixels(CImage& a, CImage& b) {
  CImNav na(&a);
  CImNav nb(&b);
  if (!na.IsLocked() || !nb.IsLocked()) return false;
  if (na.GetWidth() != nb.GetWidth() || na.GetHeight() != nb.GetHeight()) return false;
  for (int32_t y = 0; y < na.GetHeight(); ++y) {
    for (int32_t x = 0; x < na.GetWidth(); ++x) {
      if (na.Row(y)[x] != nb.Row(y)[x]) return false;
    }
  }
  return true;
}

using EditPictures = EditWorld;

TEST_F(EditPictures, CaretAndSelectionAreInverted) {
  CTxEdWidget* edit = AddEdit(u"Wet paint");
  Focus(edit);
  ASSERT_EQ(edit->SetCaret(3, 0, 0), 0u);
  ASSERT_EQ(edit->GetBlinkPhase(), 0);
  Redraw();
  std::unique_ptr<CImage> caret = WindowImage();
  EXPECT_TRUE(golden::MatchesGolden(*caret, EditGoldenPath("edit-caret")));

  // An opaque edit inverts in the partial pass and not again in the full one.
  edit->SetOpaqueBlit(1);
  Redraw();
  EXPECT_TRUE(SamePixels(*WindowImage(), *caret));
  edit->SetOpaqueBlit(0);

  ASSERT_EQ(edit->SetCaret(4, 0, 0), 0u);
  ASSERT_EQ(edit->SetCaret(9, 1, 0), 0u);
  Redraw();
  std::unique_ptr<CImage> selection = WindowImage();
  EXPECT_TRUE(golden::MatchesGolden(*selection, EditGoldenPath("edit-selection")));

  // The caret blinks off: the field as it is without one.
  ASSERT_EQ(edit->SetCaret(3, 0, 0), 0u);
  plat::AdvanceManualClock(300'000);
  ASSERT_EQ(edit->OnHeartbeat(), 0u);
  ASSERT_NE(edit->GetBlinkPhase(), 0);
  Redraw();
  std::unique_ptr<CImage> plain = WindowImage();
  EXPECT_FALSE(SamePixels(*plain, *caret));

  // Focus elsewhere: a selection made now is not drawn while focus-only.
  CWidget* other = new CWidget();
  other->SetVisible(1, 0);
  ASSERT_EQ(root_->AddChild(other, 0), 0u);
  other->TakeFocus(1);
  ASSERT_EQ(edit->SetCaret(4, 0, 0), 0u);
  ASSERT_EQ(edit->SetCaret(9, 1, 0), 0u);
  Redraw();
  EXPECT_TRUE(SamePixels(*WindowImage(), *plain));
  edit->focusOnly = 0;
  Redraw();
  EXPECT_TRUE(SamePixels(*WindowImage(), *selection));
}

TEST_F(EditPictures, LosingTheFocusDropsTheSelectionAndHidesTheCaret) {
  CTxEdWidget* edit = AddEdit(u"Wet paint");
  edit->SetFocus(1);
  // Focus in selects everything.
  EXPECT_EQ(edit->GetAnchor(), 0);
  EXPECT_EQ(edit->GetCaret(), 9);
  CWidget* other = new CWidget();
  other->SetVisible(1, 0);
  ASSERT_EQ(root_->AddChild(other, 0), 0u);
  other->TakeFocus(1);
  EXPECT_EQ(edit->GetAnchor(), edit->GetCaret());
  EXPECT_EQ(edit->GetBlinkPhase(), 1);
  // The heartbeat blinks only a focused edit.
  plat::AdvanceManualClock(800'000);
  ASSERT_EQ(edit->OnHeartbeat(), 0u);
  EXPECT_EQ(edit->GetBlinkPhase(), 1);
  edit->TakeFocus(1);
  ASSERT_EQ(edit->OnHeartbeat(), 0u);
  EXPECT_EQ(edit->GetBlinkPhase(), 0);
}

TEST_F(EditPictures, ANumericEditAsksForNumbersWhileFocused) {
  CTxEdWidget* words = AddEdit(u"oil", 8, 4, 60, 16);
  CTxEdWidget* numbers = AddEdit(u"12", 80, 4, 60, 16);
  numbers->SetNumeric(1, 0);
  words->TakeFocus(1);
  EXPECT_EQ(app_->tablet.GetNumericInputScope(), 0u);
  numbers->TakeFocus(1);
  EXPECT_EQ(app_->tablet.GetNumericInputScope(), 1u);
  words->TakeFocus(1);
  EXPECT_EQ(app_->tablet.GetNumericInputScope(), 0u);
}

TEST_F(EditPictures, TheBlinkFollowsItsDuration) {
  CTxEdWidget* edit = AddEdit(u"oil");
  edit->TakeFocus(1);
  EXPECT_EQ(edit->GetBlinkDuration(), 500u);
  struct Case {
    uint32_t duration;
    uint64_t after;
    bool shown;
  };
  // The caret shows for the first quarter of a back-and-forth cycle of twice the duration.
  for (const Case& c :
       {Case{500, 200'000, true}, Case{500, 300'000, false}, Case{500, 800'000, true},
        Case{1000, 300'000, true}, Case{1000, 600'000, false}}) {
    edit->SetBlinkDuration(c.duration);
    EXPECT_EQ(edit->GetBlinkDuration(), c.duration);
    plat::AdvanceManualClock(c.after);
    ASSERT_EQ(edit->OnHeartbeat(), 0u);
    EXPECT_EQ(edit->GetBlinkPhase() == 0, c.shown) << c.duration << " " << c.after;
  }
  // A key shows the caret again at once.
  plat::AdvanceManualClock(300'000);
  ASSERT_EQ(edit->OnHeartbeat(), 0u);
  ASSERT_NE(edit->GetBlinkPhase(), 0);
  CWidget* handledBy = nullptr;
  ASSERT_EQ(edit->OnKeyDown(handledBy, static_cast<uint32_t>(-256)), 0u);
  ASSERT_EQ(edit->OnHeartbeat(), 0u);
  EXPECT_EQ(edit->GetBlinkPhase(), 0);
}

}  // namespace
}  // namespace txedtest
