// Opening and closing panes: the hook order on every path, refusals, modal panes and their
// count, pop-ups, and owners that go first.
#include <gtest/gtest.h>

#include <algorithm>

#include "PaneTestSupport.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/classes/CTransitionWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"

namespace panetest {
namespace {

using Hooks = std::vector<std::string>;

class PaneOpenCloseTest : public PaneWorld {};

struct HookCase {
  const char* name;
  bool floating;
  uint32_t animate;
  uint32_t transitions;
  Hooks afterOpen;    // when Open returns
  Hooks afterRun;     // once the animation has run
  Hooks afterClose;   // when Close returns
  Hooks afterClosed;  // once the closing animation has run
};

TEST_F(PaneOpenCloseTest, HooksRunInOrderOnEveryPath) {
  const HookCase cases[] = {
      {"embedded at once",
       false,
       0,
       1,
       {"OnOpening", "OnOpened"},
       {},
       {"OnCleanup", "OnButton", "OnClose"},
       {}},
      {"embedded animated",
       false,
       1,
       1,
       {"OnOpening"},
       {"OnOpened"},
       {"OnCleanup", "OnButton"},
       {"OnClose"}},
      {"floating at once",
       true,
       0,
       1,
       {"OnOpening", "OnOpened"},
       {},
       {"OnCleanup", "OnButton", "OnClose"},
       {}},
      {"floating faded",
       true,
       1,
       1,
       {"OnOpening", "OnOpened"},
       {},
       {"OnCleanup", "OnButton"},
       {"OnClose"}},
      {"transitions off",
       false,
       1,
       0,
       {"OnOpening", "OnOpened"},
       {},
       {"OnCleanup", "OnButton", "OnClose"},
       {}},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_.transitions = c.transitions;
    auto pane = MakePane(c.floating);
    EXPECT_EQ(pane->Open(c.animate, 1, 77, nullptr), 0u);
    EXPECT_EQ(pane->openParameter, 77u);
    EXPECT_EQ(pane->Hooks(), c.afterOpen);
    pane->hooks.clear();
    Run(400);
    EXPECT_EQ(pane->Hooks(), c.afterRun);
    EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 1u);
    EXPECT_EQ(pane->open, 1u);
    pane->hooks.clear();
    EXPECT_EQ(pane->Close(c.animate, 1, 4), 0u);
    EXPECT_EQ(pane->Hooks(), c.afterClose);
    EXPECT_EQ(pane->lastResult, 4u);
    pane->hooks.clear();
    Run(400);
    EXPECT_EQ(pane->Hooks(), c.afterClosed);
    EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
    EXPECT_EQ(pane->open, 0u);
    // The engine heard the opening (0) and the closing (1), each once.
    ASSERT_EQ(engine_.Count(kMsgPaneOpenClose), 2);
    EXPECT_EQ(engine_.heard[0].b, 0u);
    EXPECT_EQ(engine_.heard[1].b, 1u);
    engine_.heard.clear();
  }
}

TEST_F(PaneOpenCloseTest, TransitionsLastTheirDurations) {
  auto pane = MakePane();
  EXPECT_EQ(pane->Open(1, 1, 0, nullptr), 0u);
  ASSERT_NE(pane->GetTransition(), nullptr);
  // The transition stands in for the pane, 30 pixels wider on every side.
  const IRect t = pane->GetTransition()->GetContentBounds();
  const IRect p = pane->GetTransformWidget()->GetOuterBounds();
  EXPECT_EQ(t.left, p.left - 30);
  EXPECT_EQ(t.bottom, p.bottom + 30);
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
  Run(120);
  EXPECT_NEAR(pane->GetTransition()->GetPhase(), 0.5f, 0.15f);
  Run(100);
  EXPECT_TRUE(pane->Hooks() == Hooks({"OnOpening"}));
  Run(60);
  EXPECT_TRUE(pane->Hooks() == Hooks({"OnOpening", "OnOpened"}));
  pane->hooks.clear();
  EXPECT_EQ(pane->Close(1, 1, 0), 0u);
  Run(170);
  EXPECT_TRUE(pane->Hooks() == Hooks({"OnCleanup", "OnButton"}));
  Run(60);
  EXPECT_TRUE(pane->Hooks() == Hooks({"OnCleanup", "OnButton", "OnClose"}));
}

TEST_F(PaneOpenCloseTest, WithoutATransitionThePaneStillHearsItsHooks) {
  // No main window: no transition can be added, and the pane opens and closes at once.
  auto pane = MakePane();
  SetMainWindow(nullptr);
  EXPECT_EQ(pane->Open(1, 1, 0, nullptr), 0u);
  EXPECT_EQ(pane->Hooks(), Hooks({"OnOpening", "OnOpened"}));
  EXPECT_EQ(pane->Close(1, 1, 0), 0u);
  EXPECT_EQ(pane->Hooks(), Hooks({"OnOpening", "OnOpened", "OnCleanup", "OnButton", "OnClose"}));
  SetMainWindow(window_);
}

struct RefusalCase {
  const char* name;
  gCStatus opening, cleanup, button;
  gCStatus openResult, closeResult;
  bool shownAfterClose;
  std::vector<uint32_t> errors;
};

TEST_F(PaneOpenCloseTest, RefusalsKeepThePaneWhole) {
  const RefusalCase cases[] = {
      {"opening quietly refused", 2, 0, 0, 0, 0, false, {}},
      {"opening refused", 5, 0, 0, 5, 0, false, {}},
      {"cleanup quietly refused", 0, 2, 0, 0, 0, true, {}},
      {"cleanup refused", 0, 5, 0, 0, 5, true, {5}},
      {"failed OK", 0, 0, 5, 0, 5, true, {5}},
      {"stopped with success", 0, 0, 3, 0, 0, false, {}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    host_.errors.clear();
    engine_.heard.clear();
    auto pane = MakePane(false, 1);
    pane->openingAnswer = c.opening;
    pane->cleanupAnswer = c.cleanup;
    pane->buttonAnswer = c.button;
    EXPECT_EQ(pane->Open(0, 1, 0, nullptr), c.openResult);
    if (c.opening != 0) {
      EXPECT_EQ(pane->open, 0u);
      EXPECT_EQ(states_->ModalStack().Count(), 0);
      EXPECT_EQ(GetModalPaneCount(), 0);
      continue;
    }
    ASSERT_EQ(GetModalPaneCount(), 1);
    EXPECT_EQ(pane->Close(0, 1, 1), c.closeResult);
    EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), c.shownAfterClose ? 1u : 0u);
    // A pane still shown is still modal, counted and on both stacks, and the engine was not told.
    EXPECT_EQ(pane->open, c.shownAfterClose ? 1u : 0u);
    EXPECT_EQ(GetModalPaneCount(), c.shownAfterClose ? 1 : 0);
    EXPECT_EQ(GetModalCursorScopes(), c.shownAfterClose ? 1 : 0);
    EXPECT_EQ(states_->ModalStack().Count(), c.shownAfterClose ? 1 : 0);
    EXPECT_EQ(ModalWidgets().Count(), c.shownAfterClose ? 1 : 0);
    EXPECT_EQ(engine_.Count(kMsgPaneOpenClose), c.shownAfterClose ? 1 : 2);
    EXPECT_EQ(host_.errors, c.errors);
    const bool closed = pane->Hooks().back() == "OnClose";
    EXPECT_FALSE(closed);
    // It closes once the hooks accept.
    pane->cleanupAnswer = 0;
    pane->buttonAnswer = 0;
    (void)pane->Close(0, 1, 1);
    EXPECT_EQ(GetModalPaneCount(), 0);
    EXPECT_EQ(ModalWidgets().Count(), 0);
  }
}

TEST_F(PaneOpenCloseTest, ARefusedFloatingPaneLeavesNoWindowUntilItOpens) {
  for (const gCStatus refusal : {gCStatus(2), gCStatus(5)}) {
    SCOPED_TRACE(refusal);
    for (const uint32_t modal : {0u, 1u}) {
      SCOPED_TRACE(modal != 0 ? "modal" : "modeless");
      auto pane = MakePane(true, modal);
      CPaletteWindow* window = pane->GetPaletteWindow();
      ASSERT_NE(window, nullptr);
      ASSERT_EQ(window->IsVisible(), 1u);  // made mapped, before any opening
      pane->openingAnswer = refusal;
      EXPECT_EQ(pane->Open(1, 1, 0, nullptr), refusal == 2u ? kStatusOk : refusal);
      EXPECT_EQ(pane->open, 0u);
      EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
      EXPECT_EQ(window->IsVisible(), 0u);
      // Asked again, it opens in the same window.
      pane->openingAnswer = 0;
      EXPECT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
      EXPECT_EQ(pane->GetPaletteWindow(), window);
      EXPECT_EQ(pane->open, 1u);
      EXPECT_EQ(window->IsVisible(), 1u);
      EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 1u);
      EXPECT_EQ(pane->Close(0, 1, 1), 0u);
    }
  }
}

TEST_F(PaneOpenCloseTest, ClosingAHiddenPaneOnlyReportsTheClose) {
  auto pane = MakePane();
  EXPECT_EQ(pane->Close(1, 1, 0), 0u);
  EXPECT_EQ(pane->Hooks(), Hooks({"OnClose"}));
  EXPECT_EQ(engine_.Count(kMsgPaneOpenClose), 0);
}

TEST_F(PaneOpenCloseTest, APaneDestroyedWhenClosedTellsItsOwnerAndGoes) {
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "embedded");
    owner_.heard.clear();
    auto* pane = MakePane(floating).release();
    pane->destroyWhenClosed = 1;
    EXPECT_EQ(pane->Open(1, 1, 0, nullptr), 0u);
    Run(300);
    EXPECT_EQ(pane->Close(1, 1, 0), 0u);
    EXPECT_TRUE(host_.released.empty());
    Run(300);
    ASSERT_EQ(host_.released.size(), 1u);
    EXPECT_EQ(host_.released[0], pane);
    ASSERT_EQ(owner_.Count(kMsgPaneDestroyed), 1);
    EXPECT_EQ(owner_.heard.back().a, reinterpret_cast<uint64_t>(pane));
    EXPECT_EQ(owner_.heard.back().b, 5000u);
    host_.DeleteReleased();
  }
}

TEST_F(PaneOpenCloseTest, AModalPaneOpensOnceAndDimsThePaneBelow) {
  auto lower = MakePane(false, 1);
  auto upper = MakePane(false, 1);
  EXPECT_EQ(lower->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(lower->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(lower->Hooks(), Hooks({"OnOpening", "OnOpened"}));
  EXPECT_EQ(GetModalPaneCount(), 1);
  EXPECT_EQ(upper->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(GetModalPaneCount(), 2);
  EXPECT_EQ(lower->GetTransformWidget()->GetOpacity(), 191u);  // 0.75
  EXPECT_EQ(upper->GetTransformWidget()->GetOpacity(), 255u);
  // The top of the modal widget stack is the upper pane, an exclusive entry.
  ASSERT_EQ(ModalWidgets().Count(), 2);
  EXPECT_EQ(ModalWidgets()[1], static_cast<gCCmdTarget*>(upper->GetTransformWidget()));
  EXPECT_EQ(upper->GetTransformWidget()->GetModalHeartbeat(), 0u);
  EXPECT_EQ(upper->Close(0, 1, 0), 0u);
  EXPECT_EQ(lower->GetTransformWidget()->GetOpacity(), 255u);
  EXPECT_EQ(GetModalPaneCount(), 1);
  EXPECT_EQ(lower->Close(0, 1, 0), 0u);
  EXPECT_EQ(GetModalPaneCount(), 0);
  EXPECT_EQ(GetModalCursorScopes(), 0);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

// A modal pane in a window of its own keeps that window above the program's others while it is
// open, a pane opened after it and the main window raised included, however it opens; closed,
// or gone with its pane, it is an ordinary window again.
TEST_F(PaneOpenCloseTest, AModalPanesWindowStaysAboveWhatComesUpWhileItIsOpen) {
  for (const uint32_t animate : {0u, 1u}) {
    SCOPED_TRACE(animate != 0 ? "faded in" : "at once");
    auto prompt = MakePane(true, 1);
    auto later = MakePane(true);
    ASSERT_NE(prompt->GetPaletteWindow(), nullptr);
    ASSERT_NE(later->GetPaletteWindow(), nullptr);
    const plat::WindowId promptWindow = prompt->GetPaletteWindow()->GetHandle();
    const plat::WindowId laterWindow = later->GetPaletteWindow()->GetHandle();
    EXPECT_FALSE(backend_.IsWindowModal(promptWindow));
    EXPECT_EQ(prompt->Open(animate, 1, 0, nullptr), 0u);
    EXPECT_TRUE(backend_.IsWindowModal(promptWindow)) << "modal from the start of its opening";
    EXPECT_EQ(later->Open(animate, 1, 0, nullptr), 0u);
    Run(600);
    window_->BringToTop();
    EXPECT_EQ(backend_.StackOrder().back(), promptWindow);
    EXPECT_FALSE(backend_.IsWindowModal(laterWindow)) << "a pane that is not modal stays so";
    EXPECT_EQ(prompt->Close(animate, 1, 0), 0u);
    EXPECT_FALSE(backend_.IsWindowModal(promptWindow)) << "no longer modal once it closes";
    Run(600);
    later->GetPaletteWindow()->BringToTop();
    EXPECT_EQ(backend_.StackOrder().back(), laterWindow);
    // Opened again and destroyed while open: its window goes without a modal entry left.
    EXPECT_EQ(prompt->Open(0, 1, 0, nullptr), 0u);
    EXPECT_TRUE(backend_.IsWindowModal(promptWindow));
    EXPECT_EQ(later->Close(0, 1, 0), 0u);
    prompt.reset();
    EXPECT_FALSE(backend_.WindowExists(promptWindow));
    EXPECT_EQ(ModalWidgets().Count(), 0);
  }
}

TEST_F(PaneOpenCloseTest, TheModalCountComesBackToItsStartAfterAnySequence) {
  // The floating colour picker's sequence: a modal floating pane closed while its opening fade
  // still runs, then the fade's end; and closes of panes that never counted.
  auto picker = MakePane(true, 1);
  auto plain = MakePane();
  EXPECT_EQ(picker->Open(1, 1, 0, nullptr), 0u);
  EXPECT_EQ(GetModalPaneCount(), 0);  // counted once the fade ends
  Run(20);
  EXPECT_EQ(picker->Close(0, 1, 0), 0u);
  Run(600);
  EXPECT_EQ(GetModalPaneCount(), 0);
  EXPECT_EQ(picker->HoldsModalCount(), false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(plain->Close(0, 1, 0), 0u);
  EXPECT_EQ(GetModalPaneCount(), 0);
  // Opened, faded in and counted; closed; closed again.
  EXPECT_EQ(picker->Open(1, 1, 0, nullptr), 0u);
  Run(600);
  EXPECT_EQ(GetModalPaneCount(), 1);
  EXPECT_EQ(picker->Close(1, 1, 0), 0u);
  EXPECT_EQ(GetModalPaneCount(), 0);
  EXPECT_EQ(picker->Close(1, 1, 0), 0u);
  Run(600);
  EXPECT_EQ(GetModalPaneCount(), 0);
  EXPECT_EQ(GetModalCursorScopes(), 0);
}

// Opened again while its close still fades out, a floating pane ends the close (its last hook
// runs once) and opens: shown, and still shown once the old fade would have ended.
TEST_F(PaneOpenCloseTest, APaneOpenedWhileItFadesOutOfItsCloseOpensAgain) {
  auto pane = MakePane(true);
  EXPECT_EQ(pane->Open(1, 1, 0, nullptr), 0u);
  Run(400);
  EXPECT_FALSE(pane->IsClosing());
  EXPECT_EQ(pane->Close(1, 1, 0), 0u);
  Run(20);
  ASSERT_TRUE(pane->IsClosing()) << "the fade out takes longer than 20 ms";
  pane->hooks.clear();
  EXPECT_EQ(pane->Open(1, 1, 9, nullptr), 0u);
  EXPECT_EQ(pane->Hooks(), (Hooks{"OnClose", "OnOpening", "OnOpened"}));
  EXPECT_EQ(pane->openParameter, 9u);
  EXPECT_EQ(pane->open, 1u);
  EXPECT_FALSE(pane->IsClosing());
  pane->hooks.clear();
  Run(600);
  EXPECT_EQ(pane->Hooks(), Hooks{});
  EXPECT_EQ(pane->open, 1u);
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 1u);
  // Left to fade out, it closes as before.
  EXPECT_EQ(pane->Close(1, 1, 0), 0u);
  Run(600);
  EXPECT_EQ(pane->Hooks(), (Hooks{"OnCleanup", "OnButton", "OnClose"}));
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
  EXPECT_FALSE(pane->IsClosing());
}

// The same for a pane drawn in the main window, whose close runs as a transition: the
// transition ends at once, the close's hooks run once, and the pane opens and stays shown.
TEST_F(PaneOpenCloseTest, APaneInTheMainWindowOpenedDuringItsClosingTransitionOpensAgain) {
  auto pane = MakePane();
  EXPECT_EQ(pane->Open(1, 1, 0, nullptr), 0u);
  Run(400);
  EXPECT_FALSE(pane->IsClosing());
  EXPECT_EQ(pane->Close(1, 1, 0), 0u);
  Run(20);
  ASSERT_TRUE(pane->IsClosing()) << "the closing transition takes longer than 20 ms";
  pane->hooks.clear();
  engine_.heard.clear();
  EXPECT_EQ(pane->Open(1, 1, 5, nullptr), 0u);
  EXPECT_EQ(pane->openParameter, 5u);
  EXPECT_EQ(pane->open, 1u);
  EXPECT_FALSE(pane->IsClosing());
  const Hooks reopened = pane->Hooks();
  EXPECT_EQ(std::count(reopened.begin(), reopened.end(), "OnClose"), 1);
  EXPECT_EQ(std::count(reopened.begin(), reopened.end(), "OnOpening"), 1);
  pane->hooks.clear();
  Run(600);
  EXPECT_EQ(pane->open, 1u);
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 1u);
  EXPECT_FALSE(pane->IsClosing());
  ASSERT_GE(engine_.Count(kMsgPaneOpenClose), 1);
  EXPECT_EQ(engine_.heard.back().b, 0u) << "the engine heard it open last";
  // Left to slide out, it closes as before.
  EXPECT_EQ(pane->Close(1, 1, 0), 0u);
  Run(600);
  EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
  EXPECT_EQ(pane->open, 0u);
  EXPECT_FALSE(pane->IsClosing());
}

TEST_F(PaneOpenCloseTest, AModalPaneShowsTheSystemCursorWhileOpen) {
  app_->HideCursor();
  ASSERT_EQ(app_->IsCursorVisible(), 0u);
  auto pane = MakePane(false, 1);
  EXPECT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(app_->IsModal(), 1u);
  EXPECT_EQ(app_->IsCursorVisible(), 1u);
  EXPECT_EQ(pane->Close(0, 1, 0), 0u);
  EXPECT_EQ(app_->IsModal(), 0u);
  EXPECT_EQ(app_->IsCursorVisible(), 0u);
}

TEST_F(PaneOpenCloseTest, ASuspendedStateEndsWithTheCloseOrThePane) {
  app_->ShowCursor();
  for (const bool closed : {true, false}) {
    auto pane = MakePane();
    ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
    pane->BeginSuspendedState();
    pane->BeginSuspendedState();
    EXPECT_EQ(app_->IsCursorVisible(), 0u);
    if (closed) {
      EXPECT_EQ(pane->Close(0, 1, 0), 0u);
      EXPECT_FALSE(pane->HoldsSuspendedState());
    } else {
      pane.reset();
    }
    EXPECT_EQ(app_->IsCursorVisible(), 1u);
  }
}

TEST_F(PaneOpenCloseTest, AnOwnerDestroyedFirstIsForgotten) {
  auto* owner = new RecordingPane();
  ASSERT_EQ(owner->Create(nullptr, root_, 0), 0u);
  auto* pane = MakePane().release();
  pane->destroyWhenClosed = 1;
  EXPECT_EQ(pane->Open(0, 1, 0, owner), 0u);
  EXPECT_EQ(pane->GetPaneOwner(), owner);
  delete owner;  // shutdown closes the owner while its question is up
  EXPECT_EQ(pane->GetPaneOwner(), nullptr);
  // The close tells nobody: under AddressSanitizer a message to the freed owner would fail.
  EXPECT_EQ(pane->Close(0, 1, 0), 0u);
  ASSERT_EQ(host_.released.size(), 1u);
  host_.DeleteReleased();
}

TEST_F(PaneOpenCloseTest, ContentsReleasedEarlyAreNotReleasedAgain) {
  for (const bool floating : {false, true}) {
    auto pane = MakePane(floating);
    EXPECT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
    pane->ReleaseContents();
    EXPECT_EQ(pane->GetTransformWidget(), nullptr);
    EXPECT_EQ(pane->GetRootWidget(), nullptr);
    EXPECT_EQ(pane->Open(0, 1, 0, nullptr), 2u);
    EXPECT_EQ(pane->Close(0, 1, 0), 2u);
    pane.reset();  // the destructor finds nothing left to free
  }
}

TEST_F(PaneOpenCloseTest, APopupClosesOnEnterEscapeAndAClickOutside) {
  for (const int how : {13, 27, 0}) {
    SCOPED_TRACE(how);
    auto pane = MakePane();
    EXPECT_EQ(pane->OpenAsPopup({300, 200}, 0), 0u);
    EXPECT_EQ(pane->popup, 1u);
    EXPECT_EQ(GetOpenPopupPane(), pane.get());
    Run(300);
    EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 1u);
    // A pop-up takes a live entry on the modal widget stack and the pointer capture.
    ASSERT_GE(ModalWidgets().Count(), 1);
    EXPECT_EQ(CBackdrop::GetCaptureWidget(), pane->GetTransformWidget());
    // Neither the opening nor the closing of a pop-up is told to the engine.
    EXPECT_EQ(engine_.Count(kMsgPaneOpenClose), 0);
    CWidget* handledBy = nullptr;
    if (how != 0) {
      EXPECT_EQ(pane->GetTransformWidget()->HandleKeyDown(handledBy, static_cast<uint32_t>(how)),
                0u);
      Run(300);
    } else {
      (void)root_->HandleLeftButtonDown(handledBy, {5, 5});
    }
    EXPECT_EQ(pane->GetTransformWidget()->IsVisible(), 0u);
    EXPECT_EQ(pane->popup, 0u);
    EXPECT_EQ(GetOpenPopupPane(), nullptr);
    EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
    EXPECT_EQ(ModalWidgets().Count(), 0);
    EXPECT_EQ(pane->Hooks(), Hooks({"OnEnterPopup", "OnOpening", "OnOpened", "OnCleanup",
                                    "OnButton", "OnLeavePopup", "OnClose"}));
    EXPECT_EQ(GetModalPaneCount(), 0);
    EXPECT_EQ(engine_.Count(kMsgPanePopupOpened), 1);
    engine_.heard.clear();
  }
}

}  // namespace
}  // namespace panetest
