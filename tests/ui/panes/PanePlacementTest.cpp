// Building panes and placing them: creation failures, titles, the saved placement, keeping a
// floating pane on screen, the title-bar menu, floating and docking, and the interface scale
// and rotation messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "PaneTestSupport.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Input.h"

namespace panetest {
namespace {

// The fixture adds nothing of its own. It groups these tests under one name, and what they use,
// such as owner_, root_, states_, host_ and backend_, comes from PaneWorld.
class PanePlacementTest : public PaneWorld {};

TEST_F(PanePlacementTest, CreateFailsWithoutItsTrees) {
  RecordingPane noId;
  // An id with all bits set must fail just as a tree that cannot be loaded does: the same status,
  // and no transform widget left behind for a caller to find.
  noId.paneId = 0xFFFFFFFFu;
  EXPECT_EQ(noId.Create(&owner_, root_, 0), kStatusPaneNotCreated);
  EXPECT_EQ(noId.GetTransformWidget(), nullptr);
  RecordingPane missing;
  missing.treeMissing = true;
  EXPECT_EQ(missing.Create(&owner_, root_, 0), kStatusPaneNotCreated);
  EXPECT_EQ(missing.GetTransformWidget(), nullptr);
  EXPECT_EQ(missing.GetRootWidget(), nullptr);
  // The control case: the same arguments succeed with an untouched pane, so the two failures above
  // come from the changed field and not from owner_ or root_.
  RecordingPane made;
  EXPECT_EQ(made.Create(&owner_, root_, 0), 0u);
  EXPECT_NE(made.GetFrameWidget(), nullptr);
  EXPECT_EQ(made.GetTransformWidget()->GetParent(), root_);
  EXPECT_EQ(made.GetPaneOwner(), &owner_);
}

TEST_F(PanePlacementTest, TitlesLoseTheirTrailingDots) {
  // Pairs of the title given and the title shown. Only the run of dots at the end goes, so "A.b."
  // keeps its inner dot, while "..." ends up empty.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Resize", u"Resize"},
      {u"Save as...", u"Save as"},
      {u"...", u""},
      {u"A.b.", u"A.b"},
  };
  auto pane = MakePane();
  ASSERT_NE(pane->GetTitleBar(), nullptr);
  auto* title = dynamic_cast<CTxWidget*>(pane->GetTitleBar()->FindChildById(kPaneTitleTextId));
  ASSERT_NE(title, nullptr);
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(pane->SetTitle(gCString(text), 0), 0u);
    gCString got;
    title->GetText(got);
    EXPECT_EQ(std::u16string(got.Text()), std::u16string(shown));
    // This holds for the emptied title too: a title with no text left is still a visible widget.
    EXPECT_EQ(title->IsVisible(), 1u);
  }
}

TEST_F(PanePlacementTest, AModalPaneHasNoCloseButton) {
  // The plain pane proves that the id does find a close button, so the null for the modal pane
  // means a missing button and not a wrong id.
  auto plain = MakePane();
  auto modal = MakePane(false, 1);
  ASSERT_NE(plain->GetTitleBar(), nullptr);
  ASSERT_NE(modal->GetTitleBar(), nullptr);
  EXPECT_NE(plain->GetTitleBar()->FindChildById(kPaneCloseButtonId), nullptr);
  EXPECT_EQ(modal->GetTitleBar()->FindChildById(kPaneCloseButtonId), nullptr);
}

// A pane whose tree paints its own opaque ground over the frame.
class GroundPane : public RecordingPane {
 public:
  uint32_t ground = 0xFFE0D8C0u;
  bool childInStrip = false;

 protected:
  // Lets the base load the tree, then paints the ground and adds one child, but only for the
  // pane's own tree. Trees asked for under another id pass through unchanged, and so does a null
  // tree, since the cast of null is null.
  CWidget* LoadWidget(uint32_t id) override {
    CWidget* tree = RecordingPane::LoadWidget(id);
    auto* co = dynamic_cast<CCoWidget*>(tree);
    if (co == nullptr || id != paneId) return tree;
    (void)co->SetColour(ground, 0);
    // The child is 30 high, so it spans y 12 to 42 when it is to reach into the strip, and y 40 to
    // 70 when it is to leave the strip free.
    auto* child = new CCoWidget();
    (void)child->SetPosition(10, childInStrip ? 12 : 40, 0);
    (void)child->SetSize(60, 30, 0);
    (void)child->SetColour(0xFF103050u, 0);
    child->SetVisible(1, 0);
    (void)co->AddChild(child, 0);
    return tree;
  }
};

// The title bar stands in front of a tree's opaque ground where the tree leaves it the strip
// at its top, and behind the tree where the tree's own widgets reach into that strip or its
// ground lets the frame show.
TEST_F(PanePlacementTest, TheTitleBarShowsInFrontOfAnOpaqueGround) {
  struct Case {
    const char* name;
    uint32_t ground;
    bool childInStrip;
    bool inTree;
  };
  const Case cases[] = {
      {"opaque ground, strip left free", 0xFFE0D8C0u, false, true},
      {"opaque ground, a widget in the strip", 0xFFE0D8C0u, true, false},
      {"see-through ground", 0x00000000u, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroundPane pane;
    // Both fields must be set before Create, because LoadWidget reads them while the tree is being
    // loaded. Later changes would not reach the widgets already made.
    pane.ground = c.ground;
    pane.childInStrip = c.childInStrip;
    pane.titleTextId = 0xFFFFFFFFu;
    ASSERT_EQ(pane.Create(&owner_, root_, 0), 0u);
    CWidget* bar = pane.GetTitleBar();
    ASSERT_NE(bar, nullptr);
    // The parent tells which way the bar was stacked: a child of the tree's root is drawn over the
    // ground, a child of the frame lies behind the whole tree. The cast gives both arms of the
    // conditional one pointer type.
    EXPECT_EQ(bar->GetParent(),
              c.inTree ? pane.GetRootWidget() : static_cast<CWidget*>(pane.GetFrameWidget()));
    ASSERT_EQ(pane.SetTitle(gCString(u"Create Sticker Sheet"), 0), 0u);
    auto* title = dynamic_cast<CTxWidget*>(bar->FindChildById(kPaneTitleTextId));
    ASSERT_NE(title, nullptr);
    gCString text;
    title->GetText(text);
    EXPECT_EQ(std::u16string(text.Text()), u"Create Sticker Sheet");
    if (c.inTree) {
      // Behind the tree's own widgets: the child drawn after the bar.
      EXPECT_EQ(pane.GetRootWidget()->GetChild(0), bar);
      // A pop-up hides the bar and shows it again where it stands.
      ASSERT_EQ(pane.Open(0, 1, 0, nullptr), 0u);
      ASSERT_EQ(pane.Close(0, 1, 0), 0u);
      ASSERT_EQ(pane.OpenAsPopup({300, 300}, 0), 0u);
      EXPECT_EQ(bar->IsVisible(), 0u);
      ASSERT_EQ(pane.Close(0, 1, 0), 0u);
      // The bar is looked at after some time has run, not directly after Close, so the test does
      // not promise that it is back the moment Close returns.
      Run(400);
      EXPECT_EQ(bar->IsVisible(), 1u);
    }
  }
}

TEST_F(PanePlacementTest, SavePlacementRecordsWhereThePaneStands) {
  // A null parent makes the pane float and root_ embeds it. Each round has its own panelStateId,
  // so the second does not start from the placement the first one saved.
  for (const bool floating : {false, true}) {
    SCOPED_TRACE(floating ? "floating" : "embedded");
    auto pane = std::make_unique<RecordingPane>();
    pane->panelStateId = floating ? 0xFF003E90u : 0xFF003E91u;
    pane->placeAt = std::make_unique<IPoint>(floating ? IPoint{700, 500} : IPoint{300, 200});
    ASSERT_EQ(pane->Create(&owner_, floating ? nullptr : root_, 0), 0u);
    ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
    // The record is fetched once and read again after Close, so the test also relies on Close
    // updating this same record in place.
    CKV3PanelState* state = states_->GetPanelState(pane->panelStateId);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->useDefaultPlacement, 0u);
    EXPECT_EQ(state->visible, 1u);
    EXPECT_FLOAT_EQ(state->scale, 1.0f);
    EXPECT_FLOAT_EQ(state->savedScale, 1.0f);
    EXPECT_EQ(state->localPosition, floating ? 0u : 1u);
    // The pane's centre: in the parent, or on the screen for a window of its own.
    EXPECT_EQ(state->x, floating ? 700 : 300);
    EXPECT_EQ(state->y, floating ? 500 : 200);
    ASSERT_EQ(pane->Close(0, 1, 0), 0u);
    EXPECT_EQ(state->visible, 0u);
  }
}

TEST_F(PanePlacementTest, APopupOrAPaneWithoutStateSavesNothing) {
  auto pane = MakePane();
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  // The count covers the whole store, so even a blank record added by Open would fail here.
  EXPECT_EQ(states_->States().Count(), 0);
}

// Each axis of the expected corner is judged by itself, so {300, -1} means x stays and y is pushed
// up. The far edge needs a marker because the window's size is known only once it exists, and -1
// cannot be mistaken for a corner, as no expected one is negative.
struct KeepCase {
  const char* name;
  IPoint topLeft;   // where the window is put
  IPoint expected;  // where it stands afterwards; -1: flush with the work area's far edge
};

TEST_F(PanePlacementTest, KeepOnScreenPushesAFloatingPaneIntoItsMonitor) {
  // The first monitor's work area ends at y 1040; the second spans x 1920 to 3200, y to 1024.
  const KeepCase cases[] = {
      {"inside", {300, 240}, {300, 240}},
      {"below the work area", {300, 1000}, {300, -1}},
      {"right of the second monitor", {3100, 440}, {-1, 440}},
      {"both", {3100, 1000}, {-1, -1}},
      {"above and left of the first", {-50, -30}, {0, 0}},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto pane = std::make_unique<RecordingPane>();
    ASSERT_EQ(pane->Create(&owner_, nullptr, 0), 0u);
    // Placed without the clamp, as a saved position from a larger screen would be.
    CPaletteWindow* window = pane->GetPaletteWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->SetPosition(c.topLeft.x, c.topLeft.y, 0), 0u);
    EXPECT_EQ(pane->KeepOnScreen(0), 0u);
    IRect client;
    window->GetClientRect(client);
    // The whole window, with the room its shadow takes around the pane.
    const int32_t w = client.right - client.left, h = client.bottom - client.top;
    // Greater than the width less one means at least as wide as the pane, while the height has to
    // be strictly greater.
    EXPECT_GT(w, pane->GetTransformWidget()->GetWidth() - 1);
    EXPECT_GT(h, pane->GetTransformWidget()->GetHeight());
    const bool second = c.topLeft.x > 1920;
    // For a window of 200 by 100, "both" must end at 3200 - 200 = 3000 and 1024 - 100 = 924, and
    // "below the work area" at 1040 - 100 = 940. The monitor follows from the corner the window
    // was put at, not from where it ends.
    EXPECT_EQ(client.left, c.expected.x >= 0 ? c.expected.x : 3200 - w);
    EXPECT_EQ(client.top, c.expected.y >= 0 ? c.expected.y : (second ? 1024 : 1040) - h);
  }
}

// A floating pane's window stands mapped from its making; until the pane opens nothing of it
// may show: its root is see-through where the pane's own widgets do not draw.
TEST_F(PanePlacementTest, AFloatingPanesWindowShowsNothingBeforeThePaneOpens) {
  auto pane = std::make_unique<RecordingPane>();
  ASSERT_EQ(pane->Create(&owner_, nullptr, 0), 0u);
  CPaletteWindow* window = pane->GetPaletteWindow();
  ASSERT_NE(window, nullptr);
  auto* root = dynamic_cast<CBackdrop*>(window->GetRootWidget());
  ASSERT_NE(root, nullptr);
  root->InvalidateRect({0, 0, root->GetWidth(), root->GetHeight()}, 1);
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  ASSERT_TRUE(backend_.ReadPixels(window->GetHandle(), pixels, w, h));
  // all_of is true for an empty range, so without this check a read that gave no pixels would pass
  // as a window showing nothing.
  ASSERT_FALSE(pixels.empty());
  // The top byte is the alpha. It alone decides whether a pixel shows, so the colour bits below it
  // are not compared.
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) == 0; }))
      << "the window of a pane not open shows its background";
}

TEST_F(PanePlacementTest, OnADisplayThatPlacesWindowsItselfNothingMoves) {
  backend_.SetCanPlaceWindows(false);
  auto pane = MakePane(true);
  CPaletteWindow* window = pane->GetPaletteWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->SetPosition(1800, 1000, 0), 0u);
  // The rectangle is read back instead of being taken as (1800, 1000), because what counts is that
  // KeepOnScreen leaves the window as it finds it, wherever SetPosition left it.
  IRect before;
  window->GetClientRect(before);
  const int32_t notes = NoteWindowPlacementUnavailable();
  EXPECT_EQ(pane->KeepOnScreen(0), 0u);
  IRect after;
  window->GetClientRect(after);
  EXPECT_EQ(after, before);
  // The call returns a running count and adds to it itself. If notes was 3, this call alone would
  // give 4, so a value above notes + 1 shows that KeepOnScreen noted the refusal at least once.
  EXPECT_GT(NoteWindowPlacementUnavailable(), notes + 1);
  backend_.SetCanPlaceWindows(true);
}

TEST_F(PanePlacementTest, TitleMenuScalesTiltsAndResets) {
  auto pane = MakePane();
  CXFormWidget* t = pane->GetTransformWidget();
  // Each item sets the scale outright and does not multiply the present one: 0.75 picked after 0.5
  // gives 0.75, not 0.375. Running the items in sequence on one pane is what shows this.
  const std::pair<uint32_t, float> scales[] = {{3000000392u, 0.5f},
                                               {3000000393u, 0.75f},
                                               {3000000394u, 1.0f},
                                               {3000000395u, 1.5f},
                                               {3000000396u, 2.0f}};
  for (const auto& [item, scale] : scales) {
    EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, item, 1), 2);
    EXPECT_FLOAT_EQ(t->GetScale(), scale);
  }
  for (int i = 0; i < 20; ++i) {
    plat::AdvanceManualClock(37'000);
    EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 3000000397u, 1), 2);
    const float r = t->GetRotation();
    // Rotation is counted in whole turns from 0 to 1, so a small tilt the other way appears near
    // 1: 0.95 is 0.05 of a turn, or 18 degrees, to the other side of upright.
    EXPECT_TRUE(r <= 0.05f || r >= 0.95f) << r;
  }
  // The loops above leave the pane at scale 2.0 and possibly tilted, so the reset has something to
  // undo.
  EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 3000000391u, 1), 2);
  EXPECT_FLOAT_EQ(t->GetScale(), pane->defaultScale);
  EXPECT_FLOAT_EQ(t->GetRotation(), pane->defaultRotation);
  // An item of no title menu is left alone; a docking item on an embedded pane does nothing.
  EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 42u, 1), 2);
  EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 3000000399u, 1), 0);
}

TEST_F(PanePlacementTest, InterfaceScaleAndRotationAreClampedAndNonNumbersIgnored) {
  auto floating = MakePane(true);
  auto embedded = MakePane();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Step {
    uint32_t message;
    float value;
    float floatingScale, floatingRotation, embeddedRotation;
  };
  // The steps build on one another, since both panes live through the whole table. A row therefore
  // also repeats what earlier rows left: the 0.25 from clamping 0.1 must survive the two
  // non-numbers and all the rotation messages.
  const Step steps[] = {
      {kMsgPanelScale, 1.5f, 1.5f, 0.0f, 0.0f},
      {kMsgPanelScale, 0.1f, 0.25f, 0.0f, 0.0f},
      {kMsgPanelScale, nan, 0.25f, 0.0f, 0.0f},
      {kMsgPanelScale, inf, 0.25f, 0.0f, 0.0f},
      {kMsgPanelRotation, 0.3f, 0.25f, 0.3f, 0.0f},
      {kMsgPanelRotation, nan, 0.25f, 0.3f, 0.0f},
      // Clamped to 1.0, a whole turn: upright again.
      {kMsgPanelRotation, 1.7f, 0.25f, 0.0f, 0.0f},
  };
  for (const Step& s : steps) {
    // The message carries the address of the float, not its bits, so the value needs a variable
    // that lives through both calls.
    float value = s.value;
    (void)floating->HandleMessage(s.message, 0, reinterpret_cast<uint64_t>(&value), 1);
    (void)embedded->HandleMessage(s.message, 0, reinterpret_cast<uint64_t>(&value), 1);
    EXPECT_FLOAT_EQ(floating->GetTransformWidget()->GetScale(), s.floatingScale);
    EXPECT_FLOAT_EQ(floating->GetTransformWidget()->GetRotation(), s.floatingRotation);
    // A pane without a window of its own keeps its rotation.
    EXPECT_FLOAT_EQ(embedded->GetTransformWidget()->GetRotation(), s.embeddedRotation);
  }
}

TEST_F(PanePlacementTest, AnEmbeddedOnlyPaneStaysInTheBackdrop) {
  for (const PaneId id : {128300, 104000}) {
    auto pane = std::make_unique<RecordingPane>();
    pane->paneId = static_cast<uint32_t>(id);
    pane->embedded = 1;
    ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
    // This is the item that floats a pane out. Here it must create no window and leave the parent
    // as it was, because embedded was set before Create.
    EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 3000000398u, 1), 2);
    EXPECT_EQ(pane->GetPaletteWindow(), nullptr);
    EXPECT_EQ(pane->GetTransformWidget()->GetParent(), root_);
  }
}

TEST_F(PanePlacementTest, APaneFloatsOutAndDocksBackWhenTheHostAccepts) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "refused");
    auto dock = MakePane();
    // The dock is a pane like the others. The host points at it for this round only, and the
    // pointer is taken back at the end of the loop body.
    host_.dock = dock.get();
    Recorder answers;
    auto pane = std::make_unique<RecordingPane>();
    pane->panelStateId = 0xFF003E92u;
    ASSERT_EQ(pane->Create(&owner_, root_, 0), 0u);
    ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
    EXPECT_EQ(pane->DetachToWindow(), 0u);
    ASSERT_NE(pane->GetPaletteWindow(), nullptr);
    EXPECT_EQ(pane->GetTransformWidget()->GetWindowMode(), 1u);
    CKV3PanelState* state = states_->GetPanelState(pane->panelStateId);
    EXPECT_EQ(state->localPosition, 0u);
    // Floating again changes nothing.
    CPaletteWindow* window = pane->GetPaletteWindow();
    EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 3000000398u, 1), 0);
    EXPECT_EQ(pane->GetPaletteWindow(), window);
    answers.answerTo = kMsgPaneDocked;
    // Zero accepts the pane and any other answer, here 5, refuses it. The host is asked exactly
    // once in either case.
    answers.answer = accept ? 0 : 5;
    CWidget* parent = dock->GetRootWidget();
    EXPECT_EQ(pane->AttachToOwner(&answers, parent, 1), 0u);
    EXPECT_EQ(answers.Count(kMsgPaneDocked), 1);
    EXPECT_EQ(pane->GetPaletteWindow(), nullptr);
    EXPECT_EQ(pane->GetTransformWidget()->GetParent(), parent);
    EXPECT_EQ(pane->GetTransformWidget()->GetWindowMode(), 0u);
    // A refusal does not undo the docking: AttachToOwner still returns 0, the window is gone and
    // the pane sits in the new parent. The one difference is that no dock host is remembered, so
    // there is nobody to tell when it floats out again.
    EXPECT_EQ(pane->GetDockHost(), accept ? &answers : nullptr);
    if (accept) {
      // Floating out of the dock tells the host.
      EXPECT_EQ(pane->DetachToWindow(), 0u);
      EXPECT_EQ(answers.Count(kMsgPaneUndocked), 1);
      EXPECT_EQ(pane->GetDockHost(), nullptr);
    }
    // The pane goes first, while the dock is still alive, because after a refusal its widgets
    // still hang in the dock's tree. The host's pointer is then cleared before the dock itself is
    // destroyed at the end of the round.
    pane.reset();
    host_.dock = nullptr;
  }
}

TEST_F(PanePlacementTest, HideDataNamesTheVisibleNonModalPanes) {
  auto shown = MakePane();
  auto modal = MakePane(false, 1);
  auto hidden = MakePane();
  ASSERT_EQ(shown->Open(0, 1, 0, nullptr), 0u);
  ASSERT_EQ(modal->Open(0, 1, 0, nullptr), 0u);
  // All three panes get the message, but just one area may arrive: the modal pane is open yet left
  // out, and the hidden one was never opened.
  for (RecordingPane* p : {shown.get(), modal.get(), hidden.get()})
    (void)p->HandleMessage(kMsgPaneSaveHideData, 0, 0, 1);
  // This has to stop the test on failure, since the next line indexes the first element.
  ASSERT_EQ(host_.hideAreas.size(), 1u);
  EXPECT_EQ(host_.hideAreas[0], shown->GetTransformWidget()->GetContentBounds());
}

}  // namespace
}  // namespace panetest

namespace panetest {
namespace {

class PaneDragTest : public PaneWorld {
 public:
  // Holds the primary button with the modifiers and moves the pointer by `step` on each of
  // the first `moves` ticks, then releases; then presses the frame.
  void DragFrame(RecordingPane& pane, std::vector<uint32_t> keys, IPoint step, int moves) {
    for (uint32_t k : keys) backend_.InjectKey(k, true);
    IPoint at{400, 300};
    backend_.InjectPointerMove(at.x, at.y);
    backend_.InjectButton(plat::vk::LButton, true);
    Drain();
    // The tick counter runs on across drags, so moves are counted from its value at the start of
    // this one.
    const int start = app_->ticks;
    // The lambda advances its own copy of the pointer position, which is why it is mutable. With a
    // step of {3, 2} and 10 moves the pointer goes from (400, 300) to (430, 320). With no moves
    // the button is released on the first tick.
    app_->onTick = [=, this](int tick) mutable {
      if (tick - start <= moves) {
        at = {at.x + step.x, at.y + step.y};
        backend_.InjectPointerMove(at.x, at.y);
      } else {
        backend_.InjectButton(plat::vk::LButton, false);
      }
      Drain();
    };
    CWidget* handledBy = nullptr;
    // This call returns only when the drag is over, so nothing after it can feed the drag. The
    // moves and the release have to come from onTick, which must be set beforehand.
    EXPECT_EQ(CKV3Pane::HandleDragAndScale(&pane, pane.GetFrameWidget(), handledBy, {5, 5}), 0u);
    EXPECT_EQ(handledBy, pane.GetFrameWidget());
    app_->onTick = nullptr;
    // The release is repeated here because the drag may end before the tick that lets go, as it
    // can for a pane that refuses to move. Otherwise the button would still be down for the next
    // drag.
    backend_.InjectButton(plat::vk::LButton, false);
    for (uint32_t k : keys) backend_.InjectKey(k, false);
    Drain();
  }
};

TEST_F(PaneDragTest, TheFrameMovesTurnsScalesAndResets) {
  auto pane = MakePane();
  pane->panelStateId = 0xFF003E93u;
  CXFormWidget* t = pane->GetTransformWidget();
  const FPoint start = t->GetCentre();
  DragFrame(*pane, {}, {3, 2}, 10);
  EXPECT_FLOAT_EQ(t->GetCentre().x, start.x + 30.0f);
  EXPECT_FLOAT_EQ(t->GetCentre().y, start.y + 20.0f);
  // The finished drag must also have saved the new centre, not just moved the widget. The record
  // holds whole numbers, hence the cast.
  EXPECT_EQ(states_->GetPanelState(0xFF003E93u)->x, static_cast<int32_t>(start.x + 30.0f));
  // Alt turns the pane, Ctrl scales it, and neither moves it.
  DragFrame(*pane, {plat::vk::Menu}, {0, 6}, 10);
  EXPECT_NE(t->GetRotation(), 0.0f);
  // Kept so that the Ctrl drag can be shown to leave the angle alone, and so that the Shift press
  // has both a scale and a rotation to undo.
  const float turned = t->GetRotation();
  DragFrame(*pane, {plat::vk::Control}, {6, 6}, 10);
  EXPECT_NE(t->GetScale(), 1.0f);
  EXPECT_FLOAT_EQ(t->GetRotation(), turned);
  // Shift puts the default scale and an upright pane back.
  DragFrame(*pane, {plat::vk::Shift}, {0, 0}, 0);
  EXPECT_FLOAT_EQ(t->GetScale(), pane->defaultScale);
  EXPECT_FLOAT_EQ(t->GetRotation(), 0.0f);
  // After four drags neither a modal entry nor a pointer capture may remain. One left over would
  // keep input from reaching the other widgets.
  EXPECT_EQ(ModalWidgets().Count(), 0);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), 0);
}

TEST_F(PaneDragTest, AFixedOrUndraggablePaneStaysPut) {
  // Each flag is tested by itself with the other at its default, so either one alone has to hold
  // the pane. The drag would otherwise carry it 50 to the right.
  for (const bool fixedPane : {true, false}) {
    auto pane = MakePane();
    if (fixedPane) {
      pane->fixed = 1;
    } else {
      pane->draggable = 0;
    }
    const FPoint start = pane->GetTransformWidget()->GetCentre();
    DragFrame(*pane, {}, {5, 5}, 10);
    EXPECT_FLOAT_EQ(pane->GetTransformWidget()->GetCentre().x, start.x);
  }
}

}  // namespace
}  // namespace panetest

namespace panetest {
namespace {

struct ShownMenu {
  uint32_t menu = 0;
  std::vector<uint32_t> marked;
  gCCmdTarget* target = nullptr;
  int count = 0;
};
// A global, because the menu shower is a plain function and has no way to reach the fixture.
ShownMenu gShownMenu;

void RecordMenu(uint32_t menuId, const uint32_t* marked, int32_t count, gCCmdTarget* target) {
  gShownMenu.menu = menuId;
  // The ids are copied, so they can be compared after the call that showed the menu has returned.
  // A count of zero leaves the list empty.
  gShownMenu.marked.assign(marked, marked + count);
  gShownMenu.target = target;
  ++gShownMenu.count;
}

class PaneMenuTest : public PaneWorld {
 public:
  void SetUp() override {
    PaneWorld::SetUp();
    // The record outlives a single test, so it is emptied here. Otherwise the count and marks of
    // an earlier test would carry over.
    gShownMenu = {};
    SetPaneMenuShower(&RecordMenu);
  }
  void TearDown() override {
    // The hook is taken out before the base tears down, in the reverse order of SetUp, so that no
    // later test has its menus recorded here.
    SetPaneMenuShower(nullptr);
    PaneWorld::TearDown();
  }
};

TEST_F(PaneMenuTest, TheTitleBarMenuMarksResetOnlyAtTheDefaults) {
  auto pane = MakePane();
  CWidget* bar = pane->GetTitleBar();
  ASSERT_NE(bar, nullptr);
  CWidget* handledBy = nullptr;
  EXPECT_EQ(CKV3Pane::OnTitleRightDown(pane.get(), bar, handledBy, {4, 4}), 0u);
  EXPECT_EQ(handledBy, bar);
  EXPECT_EQ(gShownMenu.count, 1);
  EXPECT_EQ(gShownMenu.menu, kPaneTitleMenu);
  // A new pane stands at its default scale and rotation, so the reset item is the one mark.
  EXPECT_EQ(gShownMenu.marked, std::vector<uint32_t>({3000000391u}));
  EXPECT_EQ(gShownMenu.target, pane.get());
  // Scaled, the reset is offered unmarked.
  EXPECT_EQ(pane->HandleMessage(kMsgPaneMenuCommand, kPaneTitleMenu, 3000000395u, 1), 2);
  EXPECT_EQ(CKV3Pane::OnTitleRightDown(pane.get(), bar, handledBy, {4, 4}), 0u);
  // The record is overwritten by each menu shown. Had the second click shown none, the mark from
  // the first would still be here and fail this check.
  EXPECT_TRUE(gShownMenu.marked.empty());
}

TEST_F(PaneMenuTest, DragEventsMoveThePaneStepByStep) {
  auto pane = MakePane();
  pane->panelStateId = 0xFF003E94u;
  CXFormWidget* t = pane->GetTransformWidget();
  const FPoint start = t->GetCentre();
  CWidget* frame = pane->GetFrameWidget();
  CWidget* handledBy = nullptr;
  // The events carry the pointer in the frame's own coordinates, which move with the pane.
  const auto event = [&](IPoint window, uint32_t phase) {
    frame->WindowToLocal(window);
    return CKV3Pane::HandleDragEvent(pane.get(), frame, handledBy, window, phase);
  };
  EXPECT_EQ(event({300, 250}, 0), 0u);
  EXPECT_EQ(event({305, 253}, 1), 0u);
  // The two steps add up from the starting point: (5, 3) and then (10, 7) make (15, 10). A pane
  // that ignored its own movement between the events would end up elsewhere.
  EXPECT_EQ(event({315, 260}, 1), 0u);
  EXPECT_FLOAT_EQ(t->GetCentre().x, start.x + 15.0f);
  EXPECT_FLOAT_EQ(t->GetCentre().y, start.y + 10.0f);
  // The end comes at the last point, so it moves nothing further. What it has to do is save the
  // placement, which the next line checks.
  EXPECT_EQ(event({315, 260}, 2), 0u);
  EXPECT_EQ(states_->GetPanelState(0xFF003E94u)->x, static_cast<int32_t>(start.x + 15.0f));
  // A pop-up is not dragged.
  pane->popup = 1;
  EXPECT_EQ(CKV3Pane::HandleDragEvent(pane.get(), frame, handledBy, {10, 10}, 0), 0u);
  EXPECT_EQ(CKV3Pane::HandleDragEvent(pane.get(), frame, handledBy, {40, 40}, 1), 0u);
  EXPECT_FLOAT_EQ(t->GetCentre().x, start.x + 15.0f);
  pane->popup = 0;
}

}  // namespace
}  // namespace panetest
