// The busy and progress panes driven by real progress objects: which kind opens which, the
// indicator's walk, the percentage and the bar, and the tint rules.
#include <gtest/gtest.h>

#include <vector>

#include "DialogTestSupport.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/panes/CKV2Busy.h"
#include "ui/panes/CKV2Progress.h"

namespace dialogtest {
namespace {

// The text behind the default title and the percent sign. The dots of the default title are
// dropped by the title bar, which is why the title test expects Working without them.
const char* const kWorkStrings = "3000000202 \"w\" \"Working...\"\n3000000272 \"p\" \"%\"\n";

// Builds the panes in the dialog world and reads their state through their widgets. Most tests let
// a gCProgress object on the stack open and close the pane, so the object's scope is the time the
// work lasts.
class WorkPanes : public DialogWorld {
 protected:
  void SetUp() override {
    DialogWorld::SetUp();
    Strings(kWorkStrings);
  }
  // The lit element of the indicator: the one not plain white, or -1.
  static int32_t Lit(const CKV2Busy& busy) {
    // Every child must be a colour widget, since the cast is used without a check. If more than
    // one is lit, the test fails and the last one is returned.
    CWidget* indicator = busy.GetIndicator();
    int32_t lit = -1;
    for (int32_t i = 0; i < indicator->GetChildCount(); ++i) {
      uint32_t colour = 0;
      (void)dynamic_cast<CCoWidget*>(indicator->GetChild(i))->GetColour(colour);
      if (colour != kBusyUnlit) {
        EXPECT_EQ(lit, -1) << "two lit";
        lit = i;
      }
    }
    return lit;
  }
  static std::u16string Percentage(const CKV2Progress& progress) {
    gCString text;
    progress.GetPercentage()->GetText(text);
    return text.Text();
  }
  static bool Visible(CKV3Pane& pane) { return pane.GetTransformWidget()->IsVisible() != 0; }
  // The part of the bar the front effect leaves out, as a start x (the bar's width: none).
  static int32_t CoveredUpTo(const CKV2Progress& progress) {
    // The front effect paints the done part and the excluded region is the rest, up to the right
    // edge. At a fraction of 0 the whole bar is excluded and the result is 0.
    CImWidget* bar = progress.GetBar();
    const CRegion& out = bar->GetEffectFront(0)->ExcludedRegion();
    // Has to come before the checks on the bounds: a finished bar excludes nothing, and an empty
    // region has no right edge that could meet the bar's.
    if (out.IsEmpty()) return bar->GetWidth();
    EXPECT_EQ(out.Bounds().right, bar->GetWidth());
    EXPECT_EQ(out.Bounds().top, 0);
    EXPECT_EQ(out.Bounds().bottom, bar->GetHeight());
    return out.Bounds().left;
  }
};

TEST_F(WorkPanes, EachKindOfProgressOpensItsPaneAndTheEndClosesIt) {
  auto busy = Make<CKV2Busy>();
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(busy && progress);
  struct Case {
    uint32_t kind;
    bool busyOpens;
    bool progressOpens;
  };
  // Kind 1 belongs to the busy pane and kind 0 to the progress pane, while kind 2 opens neither.
  // Both panes exist in every pass, so each must also ignore the kinds that are not its own.
  for (const Case c : {Case{1, true, false}, Case{0, false, true}, Case{2, false, false}}) {
    SCOPED_TRACE(c.kind);
    {
      // Lives only in the inner block: its destructor announces the end, and the checks after the
      // block look at what that did.
      gCProgress work(100, gCString(u"Filtering"), c.kind);
      Advance(250);
      EXPECT_EQ(work.SetStepOf(10, gCProgress::kKeepTotal), 0u);
      EXPECT_EQ(busy->open != 0, c.busyOpens);
      EXPECT_EQ(progress->open != 0, c.progressOpens);
      if (c.busyOpens) {
        EXPECT_TRUE(Visible(*busy));
      }
      if (c.progressOpens) {
        EXPECT_TRUE(Visible(*progress));
      }
    }
    // The end closes without a transition: hidden at once.
    EXPECT_EQ(busy->open, 0u);
    EXPECT_EQ(progress->open, 0u);
    EXPECT_EQ(busy->GetTransition(), nullptr);
    EXPECT_EQ(progress->GetTransition(), nullptr);
    EXPECT_FALSE(Visible(*busy));
    EXPECT_FALSE(Visible(*progress));
  }
}

TEST_F(WorkPanes, TheTitleIsTheWorksOwnOrTheDefault) {
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(progress);
  for (const char16_t* title : {u"Blurring the layer", u""}) {
    // Made anew in each pass, so the one pane is closed and opened again and must replace the
    // title left from the pass before.
    gCProgress work(10, gCString(title), 0);
    auto* text =
        dynamic_cast<CTxWidget*>(progress->GetTransformWidget()->FindChildById(kPaneTitleTextId));
    ASSERT_NE(text, nullptr);
    gCString shown;
    text->GetText(shown);
    // The title bar drops trailing dots.
    EXPECT_EQ(std::u16string(shown.Text()), title[0] != 0 ? title : u"Working");
  }
}

TEST_F(WorkPanes, TheIndicatorWalksThereAndBack) {
  auto busy = Make<CKV2Busy>();
  ASSERT_TRUE(busy);
  const int32_t n = busy->GetIndicator()->GetChildCount();
  ASSERT_EQ(n, 8);
  gCProgress work(0, gCString(u"Loading"), 1);
  ASSERT_EQ(busy->open, 1u);
  EXPECT_EQ(Lit(*busy), 0);
  std::vector<int32_t> seen;
  // One full round is 2 * 7 = 14 steps, as neither end is lit twice running. Three more broadcasts
  // show the first element again and the turn back upwards.
  for (int i = 0; i < 2 * (n - 1) + 3; ++i) {
    (void)busy->OnBroadcast(kProgressFraction, reinterpret_cast<uint64_t>(&work), 0);
    seen.push_back(Lit(*busy));
  }
  // The first broadcast still shows element 0 and later ones move on. Element 7 comes with the
  // eighth broadcast and 0 again with the fifteenth.
  const std::vector<int32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
  EXPECT_EQ(seen, expected);
}

// The turning logic has to cope when there is no second element to go to, and when there is no
// element at all.
TEST_F(WorkPanes, AnIndicatorOfOneElementStaysLitAndOfNoneLightsNothing) {
  for (int32_t keep : {1, 0}) {
    SCOPED_TRACE(keep);
    auto busy = Make<CKV2Busy>();
    ASSERT_TRUE(busy);
    // The children are deleted at index keep until that many are left, so it is the first ones
    // that stay.
    CWidget* indicator = busy->GetIndicator();
    while (indicator->GetChildCount() > keep) ASSERT_EQ(indicator->DeleteChildAt(keep, 0), 0u);
    gCProgress work(0, gCString(u"Loading"), 1);
    for (int i = 0; i < 4; ++i) {
      (void)busy->OnBroadcast(kProgressFraction, reinterpret_cast<uint64_t>(&work), 0);
      EXPECT_EQ(Lit(*busy), keep == 1 ? 0 : -1);
      // The limit is 1 in both passes, so the indicator's first user value may not climb however
      // many broadcasts arrive. Without that, it could come to name a child that is not there.
      EXPECT_LT(static_cast<int64_t>(indicator->GetUserData(0)), std::max(keep, 1));
    }
  }
}

TEST_F(WorkPanes, ThePercentageAndTheBarFollowTheFraction) {
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(progress);
  gCProgress work(0, gCString(u"Saving"), 0);
  ASSERT_EQ(progress->open, 1u);
  EXPECT_EQ(Percentage(*progress), u"0%");
  EXPECT_EQ(CoveredUpTo(*progress), 0);
  const int32_t w = progress->GetBar()->GetWidth();
  struct Case {
    // The fraction as the broadcast carries it, in units of 1 / 16777215: 6710886 of them are 0.4
    // and show as 40%.
    uint64_t b;
    std::u16string shown;
    int32_t bar;
  };
  // The filled width is rounded to the nearest pixel, halves up: a bar 101 wide would be filled to
  // 51 at one half. The last row goes from done back to 0, so the pane must be able to shrink the
  // bar too.
  const Case cases[] = {
      {8388608, u"50%", (w + 1) / 2},
      {6710886, u"40%", static_cast<int32_t>(w * 0.4f + 0.5f)},
      {16777215, u"100%", w},
      {16777215u * 2, u"100%", w},  // above 1 counts as done
      {0, u"0%", 0},
  };
  for (const Case& c : cases) {
    (void)progress->OnBroadcast(kProgressFraction, reinterpret_cast<uint64_t>(&work), c.b);
    EXPECT_EQ(Percentage(*progress), c.shown);
    EXPECT_EQ(CoveredUpTo(*progress), c.bar);
  }
}

TEST_F(WorkPanes, AnUnchangedFractionChangesNothing) {
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(progress);
  gCProgress work(0, gCString(u"Saving"), 0);
  // Called directly instead of through a broadcast, so that exactly equal fractions can be given
  // twice.
  progress->ShowFraction(0.25f, 0);
  EXPECT_EQ(Percentage(*progress), u"25%");
  // Text changed behind the pane's back stays: an equal fraction does not set it again.
  (void)progress->GetPercentage()->SetText(gCString(u"marker"), 1, 0);
  progress->ShowFraction(0.25f, 1);
  EXPECT_EQ(Percentage(*progress), u"marker");
  progress->ShowFraction(0.26f, 1);
  EXPECT_EQ(Percentage(*progress), u"26%");
}

TEST_F(WorkPanes, ThePaneIsWideEnoughForTheWidestPercentage) {
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(progress);
  gCProgress work(0, gCString(u"A"), 0);
  (void)progress->GetPercentage()->SetText(gCString(u"999%"), 1, 0);
  // Measured from the widget itself because the width depends on the font. Three digits and the
  // sign stand for the longest text the pane leaves room for.
  const int32_t widest = progress->GetPercentage()->GetWidth();
  auto* title = progress->GetTransformWidget()->FindChildById(kPaneTitleTextId);
  // The minimum of 220 applies while the percentage and the title together take 180 or less;
  // beyond that the pane grows with them, with 40 added for the space around them.
  EXPECT_EQ(progress->GetRootWidget()->GetWidth(), std::max(220, widest + 40 + title->GetWidth()));
}

TEST_F(WorkPanes, TintRules) {
  struct Case {
    uint32_t tint;
    uint32_t indicator;
    uint32_t bar;
    int32_t blend;
  };
  // Hue and saturation run from 0 to 1. The magenta has hue 0.87, past the indicator's limit of
  // 0.8. The grey has a saturation of about 0.06, under the bar's limit of 0.2, but a hue of 0.58,
  // so the indicator keeps it. Each pane thus goes grey by its own rule.
  const Case cases[] = {
      // A saturated green: both take it.
      {0xFF40C040u, 0xFF40C040u, 0xFF40C040u, 27},
      // A magenta, hue above 0.8: the indicator is grey, the bar keeps it.
      {0xFFE040C0u, kBusyGrey, 0xFFE040C0u, 27},
      // A grey, saturation below 0.2: the bar is grey and multiplies.
      {0xFF808488u, 0xFF808488u, 0xFFD0D0D0u, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tint);
    // Set before the panes are made, and new panes are made for each tint, so no colour is left
    // over from the row before.
    dialogHost_.tint = c.tint;
    auto busy = Make<CKV2Busy>();
    auto progress = Make<CKV2Progress>();
    ASSERT_TRUE(busy && progress);
    {
      gCProgress indeterminate(0, gCString(u"x"), 1);
      // The second user value of the indicator holds the colour chosen for its lit element.
      EXPECT_EQ(static_cast<uint32_t>(busy->GetIndicator()->GetUserData(1)), c.indicator);
      EXPECT_EQ(Lit(*busy), 0);
    }
    gCProgress known(0, gCString(u"y"), 0);
    auto* gradient = dynamic_cast<CWidgetEffectGradient*>(progress->GetBar()->GetEffectFront(0));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetBlendMode(), c.blend);
    // Both stops have the same colour, so the gradient is a flat tint and the blend mode does the
    // rest.
    EXPECT_EQ(gradient->Gradient().GetStop(0)->colour, c.bar);
    EXPECT_EQ(gradient->Gradient().GetStop(1)->colour, c.bar);
  }
}

TEST_F(WorkPanes, KeysAreTakenWhileOpenAndABeginWithoutWorkIsIgnored) {
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(progress);
  // The broadcast normally carries the progress object's address. With 0 there is nothing to show,
  // so the pane returns 0 and stays closed instead of following the pointer.
  EXPECT_EQ(progress->OnBroadcast(kProgressBegan, 0, 0), 0u);
  EXPECT_EQ(progress->open, 0u);
  gCProgress work(0, gCString(u"z"), 0);
  CWidget* handledBy = nullptr;
  // An ordinary letter is swallowed: the status is 0 and a handler is named, so the key does not
  // travel on to whatever lies under the pane.
  EXPECT_EQ(progress->GetTransformWidget()->HandleKeyDown(handledBy, 'a'), 0u);
  EXPECT_NE(handledBy, nullptr);
}

// Work the person may end shows a Cancel under the bar, inside the pane; a real press on it, or
// Escape, cancels that work and no other. Other work has no Cancel, and Escape ends nothing.
TEST_F(WorkPanes, WorkThePersonMayEndHasACancelThatEndsIt) {
  auto progress = Make<CKV2Progress>();
  ASSERT_TRUE(progress);
  CWidget* cancel = progress->GetCancelWidget();
  ASSERT_NE(cancel, nullptr);
  {
    gCProgress plain(10, gCString(u"Saving"), 0);
    EXPECT_EQ(cancel->IsVisible(), 0u);
    EXPECT_EQ(progress->GetCancellable(), nullptr);
    // The height without the button. Cancellable work below gets 122, so the button's row adds 40
    // and must go away again for plain work.
    EXPECT_EQ(progress->GetRootWidget()->GetHeight(), 82);
    CWidget* handledBy = nullptr;
    (void)progress->GetTransformWidget()->HandleKeyDown(handledBy, 27);
    EXPECT_FALSE(plain.IsCancelled());
  }
  // Another window has the keys before the work begins.
  const plat::WindowId other = backend_.CreateWindow({"other", {0, 0, 10, 10}});
  ASSERT_NE(other, 0u);
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "the button");
    // Repeated in each pass, because the work of the pass before moved the focus to the main
    // window and the check below would otherwise prove nothing.
    ASSERT_TRUE(backend_.FocusWindow(other));
    gCProgress work(10, gCString(u"Invert"), 0, true);
    // The main window has the keys: where the focus follows the pointer, Escape reaches the
    // work with the pointer anywhere.
    EXPECT_EQ(backend_.FocusedWindow(), window_->GetHandle());
    EXPECT_EQ(progress->GetCancellable(), &work);
    EXPECT_EQ(cancel->IsVisible(), 1u);
    EXPECT_EQ(progress->GetRootWidget()->GetHeight(), 122);
    // The pane's area with its corner at 0, 0, the frame in which the button's position is
    // compared.
    const IRect inside{0, 0, progress->GetRootWidget()->GetWidth(),
                       progress->GetRootWidget()->GetHeight()};
    const IPoint at = cancel->GetPosition();
    EXPECT_GE(at.x, inside.left);
    EXPECT_LE(at.x + cancel->GetWidth(), inside.right);
    EXPECT_GT(at.y, progress->GetBar()->GetPosition().y + progress->GetBar()->GetHeight());
    EXPECT_LE(at.y + cancel->GetHeight(), inside.bottom);
    EXPECT_EQ(TopModalWidget(), progress->GetTransformWidget())
        << "above what the work made modal, its input reaches the pane";
    EXPECT_FALSE(work.IsCancelled());
    if (escape) {
      CWidget* handledBy = nullptr;
      (void)progress->GetTransformWidget()->HandleKeyDown(handledBy, 27);
    } else {
      PressWidget(*progress, cancel);
    }
    EXPECT_TRUE(work.IsCancelled());
    // Cancelling only marks the work. The code doing it learns of it from the status of its next
    // step, and has to stop there by itself.
    EXPECT_EQ(work.SetStepOf(5, gCProgress::kKeepTotal), kStatusCancelled);
  }
  ASSERT_TRUE(backend_.FocusWindow(other));
  {
    gCProgress plain(10, gCString(u"Saving"), 0);
    EXPECT_EQ(backend_.FocusedWindow(), other) << "plain work takes no keyboard";
  }
  backend_.DestroyWindow(other);
  EXPECT_EQ(progress->GetCancellable(), nullptr) << "the work has ended";
  EXPECT_FALSE(Visible(*progress));
  EXPECT_EQ(ModalWidgets().Count(), 0) << "and the pane has left the modal stack";
}

TEST_F(WorkPanes, AProgressTreeWithoutItsBarOrPercentageFailsToBuild) {
  // Either widget missing is enough to fail the build, so each is left out alone and on a fresh
  // pane.
  for (uint32_t gone : {kProgressBar, kProgressPercentage}) {
    Trimmed<CKV2Progress> progress;
    progress.missing = {gone};
    EXPECT_EQ(progress.Create(&owner_, root_, 0), 24u);
  }
}

TEST_F(WorkPanes, ABusyScopeHoldsTheBackdropsDrawingForItsLife) {
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
  {
    BackdropBusyScope outer(root_);
    EXPECT_EQ(root_->IsUpdateSuspended(), 1u);
    { BackdropBusyScope inner(root_); }
    // The end of the inner scope gives back only its own hold, so drawing resumes when the
    // outermost scope ends and not before.
    EXPECT_EQ(root_->IsUpdateSuspended(), 1u) << "counts nest";
  }
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
  // A scope over no widget is allowed: it must begin and end without touching anything, so callers
  // need no check for a missing backdrop.
  BackdropBusyScope none(nullptr);
}

}  // namespace
}  // namespace dialogtest
