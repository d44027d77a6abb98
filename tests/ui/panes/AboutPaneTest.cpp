// The about box: its version line, the labels that shrink to fit, the credits and the
// provider's credit, the credits' pause, scroll and drag on the manual clock, and the web page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "LanguageFolderFixture.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "platform/Input.h"
#include "platform/Launcher.h"
#include "tools/respack/StringSource.h"
#include "ui/panes/CKV3About.h"

namespace dialogtest {
namespace {

// A provider string file holding "OEM_Credit", written by the string writer.
std::string ProviderFile(const std::u16string& credit) {
  // One entry is enough. Both Assign calls and the write return 0 on success, so a failure shows
  // up here and not later as an odd credits text.
  std::vector<StringEntry> entries(1);
  entries[0].id = 1;
  EXPECT_EQ(entries[0].name.Assign(u"OEM_Credit"), 0u);
  EXPECT_EQ(entries[0].text.Assign(credit.c_str()), 0u);
  gCMemFile file;
  EXPECT_EQ(WriteStringEntries(entries, &file), 0u);
  const auto size = static_cast<size_t>(file.GetLength());
  std::string bytes(size, '\0');
  // The write has moved the position on, so it goes back to the first byte before the read; size
  // already holds the whole length.
  EXPECT_EQ(file.Rewind(), 0u);
  EXPECT_EQ(file.ReadBytes(bytes.data(), size), 0u);
  return bytes;
}

// The language folder fixture is made after the base world is up and dropped before it goes down,
// so the folder lives wholly inside that world. Tests that need a fresh folder replace folders_
// themselves.
class AboutPanes : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    folders_ = std::make_unique<LanguageFolderFixture>();
  }
  void TearDown() override {
    folders_.reset();
    DialogWorld::TearDown();
  }
  std::unique_ptr<LanguageFolderFixture> folders_;
};

TEST_F(AboutPanes, TheVersionLineOfEachBuild) {
  // String 100 holds edition, bar, version, and the line puts the version first: "Standard|2.0.0"
  // becomes "2.0.0 Standard". String 150172 holds the two suffixes. When it is missing the dash
  // goes too, but when only 100 is missing the suffix keeps its leading " - ".
  struct Case {
    const char* strings;
    std::u16string in64;
    std::u16string in32;
  };
  const Case cases[] = {
      {"100 \"v\" \"Standard|2.0.0\"\n150172 \"b\" \"32-bit|64-bit\"\n", u"2.0.0 Standard - 64-bit",
       u"2.0.0 Standard - 32-bit"},
      // A one-character edition is left out.
      {"100 \"v\" \"S|2.0.0\"\n150172 \"b\" \"32-bit|64-bit\"\n", u"2.0.0 - 64-bit",
       u"2.0.0 - 32-bit"},
      {"100 \"v\" \"Standard|2.0.0\"\n", u"2.0.0 Standard", u"2.0.0 Standard"},
      {"150172 \"b\" \"32-bit|64-bit\"\n", u" - 64-bit", u" - 32-bit"},
      {"", u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strings);
    Strings(c.strings);
    // The expected text depends on the pointer size of the test build, so one run checks only one
    // of the two columns.
    EXPECT_EQ(std::u16string(CKV3About::BuildVersionLine().Text()),
              sizeof(void*) == 8 ? c.in64 : c.in32);
  }
}

TEST_F(AboutPanes, ALabelTooWideShrinksAndMovesDown) {
  // A step takes one point off: 14 ends at 9 after five, 16 at 10 and 20 at 14 after six, though
  // the text is still too wide for 40 pixels. The label moves down by 2 at the final sizes 9 and
  // 10, and not at 14 or when nothing shrank.
  struct Case {
    float size;
    bool fits;
    int32_t steps;
    float finalSize;
    int32_t moved;
  };
  const Case cases[] = {
      {14.0f, false, 5, 9.0f, 2},
      {16.0f, false, 6, 10.0f, 2},
      {20.0f, false, 6, 14.0f, 0},
      {12.0f, true, 0, 12.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    auto* parent = new CCoWidget();
    (void)parent->SetSize(c.fits ? 600 : 40, 30, 0);
    auto* label = new CTxWidget();
    label->SetVisible(1, 0);
    // Set before the text, so that SetText gives the label the width of its text; the check for a
    // width above 0 below makes sure there is something to fit.
    label->SetSizeToText(1);
    ASSERT_EQ(label->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
    ASSERT_EQ(label->SetPointSize(c.size, 0, 0), 0u);
    ASSERT_EQ(label->SetPosition(3, 10, 0), 0u);
    ASSERT_EQ(parent->AddChild(label, 0), 0u);
    ASSERT_EQ(label->SetText(gCString(u"Natural media painting"), 1, 0), 0u);
    ASSERT_GT(label->GetWidth(), 0);
    EXPECT_EQ(CKV3About::FitLabel(label), c.steps);
    EXPECT_EQ(label->GetPointSize(), c.finalSize);
    EXPECT_EQ(label->GetPosition().y, 10 + c.moved);
    // The label was handed over with AddChild, so only the parent is deleted.
    delete parent;
  }
}

TEST_F(AboutPanes, CreditsAreAssembledFromTheTextsAndTheProvider) {
  // An underscore becomes a line break and the text starting with ## is dropped. The expected
  // strings fix the order: 448, 449, the provider's credit, 741, then 450 to 453. So "_Note" gives
  // the break before Note, and the lone "_" of 450 the one before Thanks.
  const char* const texts =
      "3000000448 \"a\" \"Kolvane\"\n"
      "3000000449 \"b\" \"_Painting_program\"\n"
      "3000000450 \"c\" \"_\"\n"
      "3000000451 \"d\" \"##left out\"\n"
      "3000000453 \"e\" \"Thanks\"\n"
      "3000000741 \"f\" \"_Note\"\n";
  // No break is put before the credit, so "program" and "Made" touch. After it the text is brought
  // up to two breaks: "Made_for you" gains both, "Made for you__" already has them.
  struct Case {
    const char* what;
    bool provider;
    std::u16string credit;
    std::u16string expected;
  };
  const Case cases[] = {
      {"no provider file", false, u"", u"Kolvane\rPainting\rprogram\rNote\rThanks"},
      {"a provider credit", true, u"Made_for you",
       u"Kolvane\rPainting\rprogram"
       u"Made\rfor you\r\r"
       u"\rNote\rThanks"},
      {"a credit ending in two breaks gets no more", true, u"Made for you__",
       u"Kolvane\rPainting\rprogramMade for you\r\r\rNote\rThanks"},
  };
  Strings(texts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning alone would build the new fixture before destroying the old one. The reset ends
    // the old one first, and each case starts without the provider file of the case before.
    folders_.reset();
    folders_ = std::make_unique<LanguageFolderFixture>();
    if (c.provider)
      LanguageFolderFixture::Write(folders_->Language(), "provider.bsf", ProviderFile(c.credit));
    EXPECT_EQ(std::u16string(CKV3About::BuildCredits().Text()), c.expected);
  }
  // All of them missing: nothing at all.
  Strings("");
  // folders_ still holds the last case's provider file, so this also shows that a credit alone,
  // without the program's own texts, gives an empty result.
  EXPECT_EQ(std::u16string(CKV3About::BuildCredits().Text()), u"");
}

class AboutAnimation : public AboutPanes {
 protected:
  void SetUp() override {
    AboutPanes::SetUp();
    Strings(
        "3000000448 \"a\" \"Kolvane\"\n3000000449 \"b\" \"A natural-media painting program\"\n"
        "3000000450 \"c\" \"_\"\n3000000451 \"d\" \"Thanks\"\n");
    about_ = Make<CKV3About>();
    ASSERT_TRUE(about_);
    ASSERT_EQ(about_->Open(0, 1, 0, nullptr), 0u);
    credits_ = about_->GetCreditsWidget();
    ASSERT_NE(credits_, nullptr);
    // The parent is the window the credits scroll through. Its height is also the y at which they
    // start when they come in from below.
    view_ = credits_->GetParent()->GetHeight();
  }
  void TearDown() override {
    about_.reset();
    AboutPanes::TearDown();
  }
  int32_t Y() const { return credits_->GetPosition().y; }
  std::unique_ptr<CKV3About> about_;
  CTxWidget* credits_ = nullptr;
  int32_t view_ = 0;
};

// Run lets the heartbeat call the animation, while Advance only moves the clock and leaves the
// call to Animate to the test. The exact millisecond checks need the second way.
TEST_F(AboutAnimation, PauseThenOutThenInThenPauseAgain) {
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kPausing);
  EXPECT_EQ(Y(), 0);
  // The heartbeat drives it: five seconds of pause, then the first steps.
  Run(5000);
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kPausing);
  Run(20);
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kScrollingOut);
  EXPECT_EQ(Y(), 0);
  // One pixel per 41 ms, never faster. The scroll began at the heartbeat 10 ms ago.
  for (int step = 1; step <= 3; ++step) {
    // The first round counts the 10 ms already gone: 10 + 30 = 40 ms gives no move, and 1 ms more
    // makes 41 and one pixel. Later rounds start from the last move, so they wait the full 40 + 1.
    Advance(step == 1 ? 30 : 40);
    about_->Animate();
    EXPECT_EQ(Y(), -(step - 1));
    Advance(1);
    about_->Animate();
    EXPECT_EQ(Y(), -step);
  }
  // Out until the bottom edge has left the view, then in from below.
  const int32_t h = credits_->GetHeight();
  ASSERT_GT(h, 0);
  while (about_->GetScrollState() == CKV3About::kScrollingOut) {
    Advance(41);
    about_->Animate();
    // Also the way out of the loop: if the state never changed, y would keep falling, and this
    // check would end the test once the bottom edge had passed the top of the view.
    ASSERT_GE(Y() + h, 0);
  }
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kScrollingIn);
  EXPECT_EQ(Y(), view_);
  while (about_->GetScrollState() == CKV3About::kScrollingIn) {
    Advance(41);
    about_->Animate();
  }
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kPausing);
  EXPECT_EQ(Y(), 0);
}

TEST_F(AboutAnimation, AClickWithoutMovingRestartsThePause) {
  Run(5020);
  ASSERT_EQ(about_->GetScrollState(), CKV3About::kScrollingOut);
  Advance(41);
  about_->Animate();
  ASSERT_EQ(Y(), -1);
  CKV2Control* button = Find(about_->Controls(), kAboutCredits);
  ASSERT_NE(button, nullptr);
  // The button is up: the press ends at once without a move.
  EXPECT_EQ(about_->OnCreditsPress(button), 2);
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kPausing);
  // By now more than 10 seconds have passed since the pane opened, so a pause still counted from
  // then would be long over. Only one counted from the press lasts past 4990 ms and ends within
  // the next 20.
  Advance(4990);
  about_->Animate();
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kPausing) << "the wait started again";
  Advance(20);
  about_->Animate();
  EXPECT_EQ(about_->GetScrollState(), CKV3About::kScrollingOut);
  // Other controls' presses are not the credits'.
  EXPECT_EQ(about_->OnCreditsPress(Find(about_->Controls(), kAboutOk)), 0);
}

TEST_F(AboutAnimation, DraggingMovesTheCreditsWithinTheirRange) {
  const int32_t h = credits_->GetHeight();
  // The highest the credits may go is where their bottom edge meets the view's. With a view of 100
  // and credits of 300 that is -200; credits of 60 would give 40, which the min turns into 0,
  // leaving no room to drag.
  const int32_t top = std::min(view_ - h, 0);
  struct Case {
    int32_t dy;
    int32_t expected;
  };
  for (const Case c : {Case{-12, std::max(-12, top)}, Case{30, 0}, Case{-100000, top}}) {
    SCOPED_TRACE(c.dy);
    (void)credits_->SetY(0, 0);
    PointAt(200, 200);
    // The button has to be down, and the event drained, before OnCreditsPress is called; with the
    // button up the press would end at once, as in the test above.
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    int ticks = 0;
    // OnCreditsPress does not return until the drag is over, so the moves are fed from the tick
    // callback. For dy = -12 the pointer stays at 200 on tick 1, goes to 194 on tick 2 and 188 on
    // tick 3, and the button is released on tick 5.
    app_->onTick = [&](int) {
      ++ticks;
      IPoint p{200, 200 + (ticks >= 2 ? c.dy / 2 : 0) + (ticks >= 3 ? c.dy - c.dy / 2 : 0)};
      root_->LocalToWindow(p);
      backend_.InjectPointerMove(p.x, p.y);
      if (ticks == 5) backend_.InjectButton(plat::vk::LButton, false);
    };
    EXPECT_EQ(about_->OnCreditsPress(Find(about_->Controls(), kAboutCredits)), 2);
    // The callback refers to ticks and c by reference, so it must be gone before this round of the
    // loop ends. The release after it keeps a held button from reaching the next round.
    app_->onTick = nullptr;
    backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    EXPECT_EQ(Y(), c.expected);
    // Credits left away from the top go on scrolling out from there; credits left at 0 start with
    // a pause.
    EXPECT_EQ(about_->GetScrollState(),
              c.expected != 0 ? CKV3About::kScrollingOut : CKV3About::kPausing);
  }
}

TEST_F(AboutAnimation, OkClosesAndAFailedWebPageIsReported) {
  gCHeadlessMessageBoxes boxes;
  SetMessageBoxHost(&boxes);
  Strings(
      "3000000003 \"w\" \"https://kolvane.example/\"\n"
      "3000000260 \"f\" \"The web page could not be opened.\"\n");
  plat::SetDefaultOpener("/nonexistent/kolvane-opener");
  EXPECT_NE(about_->OnControlClicked(Find(about_->Controls(), kAboutWebPage)), 0);
  // The opener and the message box host are global, and boxes is a local. Both are put back before
  // the first ASSERT, which could leave the test early.
  plat::SetDefaultOpener("");
  SetMessageBoxHost(nullptr);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find(u"The web page could not be opened."), std::u16string::npos);
  EXPECT_EQ(about_->open, 1u);
  (void)about_->OnControlClicked(Find(about_->Controls(), kAboutOk));
  // The closed state and the release are checked after 400 ms of heartbeats, which gives the close
  // time to finish.
  Run(400);
  EXPECT_EQ(about_->open, 0u);
  EXPECT_EQ(dialogHost_.released.size(), 1u) << "destroyed when closed";
}

TEST_F(AboutAnimation, WithoutAnAddressNothingOpens) {
  gCHeadlessMessageBoxes boxes;
  SetMessageBoxHost(&boxes);
  // The strings set by the fixture have no entry 3000000003. An attempt to open anything would
  // fail with this opener and show a box, so no box means no attempt.
  plat::SetDefaultOpener("/nonexistent/kolvane-opener");
  (void)about_->OnControlClicked(Find(about_->Controls(), kAboutWebPage));
  plat::SetDefaultOpener("");
  SetMessageBoxHost(nullptr);
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
}  // namespace dialogtest
