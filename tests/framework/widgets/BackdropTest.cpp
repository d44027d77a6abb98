/*
 * Drives a backdrop as the root widget of a window and checks what reaches the screen, who hears
 * input and what happens to cursors. Invalidated areas collect in a region until an update paints
 * them into the window image and presents it; readiness, nested suspensions and scoped holds can
 * each delay that step. Presses, heartbeats and keys go through the root, which turns to the top
 * of the modal stack before the tree. Tests therefore make the root ready before they expect
 * pixels, and ModalRouting empties the shared modal stack before its window goes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BackdropTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"

namespace {

using widgettest::BackdropWindowTest;

// The rectangle is in the parent's frame and is turned into a position and a size. A function that
// returns a value cannot use ASSERT, so a failed colour is recorded and the test goes on.
CCoWidget* Paint(CWidget* parent, IRect r, uint32_t colour) {
  auto* w = widgettest::Add<CCoWidget>(parent, r.left, r.top, r.right - r.left, r.bottom - r.top);
  EXPECT_EQ(w->SetColour(colour, 0), 0u);
  return w;
}

TEST_F(BackdropWindowTest, UpdatesWaitForReadinessAndSuspension) {
  root_->SetBackgroundColour(0xFF112233u);
  // The 1 asks for an update at once. The root is not ready yet, so no frame is made and the area
  // stays in the invalid region.
  root_->InvalidateRect({0, 0, 64, 48}, 1);
  EXPECT_EQ(root_->GetFrameCount(), 0u);
  EXPECT_FALSE(root_->InvalidRegion().IsEmpty());
  root_->SetReady();
  // Suspensions are counted: two raises and one release leave 1, so the update below still does
  // nothing.
  root_->SuspendUpdate(1);
  root_->SuspendUpdate(1);
  root_->SuspendUpdate(0);
  root_->Update();
  EXPECT_EQ(root_->GetFrameCount(), 0u);
  EXPECT_EQ(root_->IsUpdateSuspended(), 1u);
  root_->SuspendUpdate(0);
  root_->SuspendUpdate(0);  // never below 0
  root_->Update();
  EXPECT_EQ(root_->GetFrameCount(), 1u);
  EXPECT_TRUE(root_->InvalidRegion().IsEmpty());
  // Screen pixels are indexed by row * 64 + column, the window being 64 wide; this one is (7, 5).
  EXPECT_EQ(Screen()[5 * 64 + 7], 0xFF112233u);
}

// A scoped hold, taken through any widget of the tree, keeps updates off the screen while it
// lives and leaves what was invalidated meanwhile to the first update after it.
TEST_F(BackdropWindowTest, AScopedHoldKeepsUpdatesBackUntilItsEnd) {
  root_->SetReady();
  root_->Update();
  const uint32_t before = root_->GetFrameCount();
  CCoWidget* patch = Paint(root_, {10, 10, 20, 20}, 0xFF00FF00u);
  CCoWidget* inner = Paint(patch, {2, 2, 6, 6}, 0xFF0000FFu);
  {
    // The hold is given a grandchild and climbs from it to the backdrop at the root.
    BackdropUpdateHold hold(inner);
    EXPECT_EQ(hold.Held(), root_);
    EXPECT_EQ(root_->IsUpdateSuspended(), 1u);
    EXPECT_EQ(patch->SetColour(0xFFFF0000u, 1), 0u);
    root_->Update();
    EXPECT_EQ(root_->GetFrameCount(), before) << "an update while held";
    EXPECT_FALSE(root_->InvalidRegion().IsEmpty()) << "the changes keep waiting";
    // (18, 18) lies in the patch, which spans 10 to 20, and outside the inner widget, which spans
    // 12 to 16, so it shows the patch's own colour.
    EXPECT_NE(Screen()[18 * 64 + 18], 0xFFFF0000u);
  }
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
  root_->Update();
  // What was invalidated during the hold is painted in a single frame.
  EXPECT_EQ(root_->GetFrameCount(), before + 1);
  EXPECT_EQ(Screen()[18 * 64 + 18], 0xFFFF0000u) << "the held change reached the screen";
}

TEST_F(BackdropWindowTest, HoldsNestAndEachLowersOnlyItsOwnRaise) {
  root_->SetReady();
  const struct {
    const char* what;
    bool releaseInnerTwice;
  } cases[] = {{"released once", false}, {"released twice", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackdropUpdateHold outer(root_);
    {
      BackdropUpdateHold inner(root_);
      inner.Release();
      // The second release must find nothing left to lower, or it would take away the outer hold's
      // raise.
      if (c.releaseInnerTwice) inner.Release();
      EXPECT_EQ(inner.Held(), nullptr);
      EXPECT_EQ(root_->IsUpdateSuspended(), 1u) << "the outer hold still stands";
    }
    EXPECT_EQ(root_->IsUpdateSuspended(), 1u) << "a released hold lowers nothing at its end";
    outer.Release();
    EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
  }
  // Widgets outside a backdrop, and no widget, hold nothing.
  CCoWidget loose;
  BackdropUpdateHold none(&loose);
  BackdropUpdateHold null(nullptr);
  EXPECT_EQ(none.Held(), nullptr);
  EXPECT_EQ(null.Held(), nullptr);
  EXPECT_EQ(root_->IsUpdateSuspended(), 0u);
}

TEST(BackdropHold, ABackdropDestroyedWhileHeldIsNotTouchedAgain) {
  auto backdrop = std::make_unique<CBackdrop>();
  BackdropUpdateHold hold(backdrop.get());
  EXPECT_EQ(hold.Held(), backdrop.get());
  // The hold outlives its backdrop here, so it has to learn of the end and drop its pointer before
  // Release uses it.
  backdrop.reset();
  EXPECT_EQ(hold.Held(), nullptr);
  hold.Release();  // under ASan, a touch of the freed backdrop fails here
}

TEST_F(BackdropWindowTest, SuspendedInvalidationStillPresentsWhatWasInvalid) {
  root_->SetReady();
  // Clears what earlier steps left invalid, so that the rectangle queued below is the only area
  // waiting.
  root_->ClearInvalidRegion();
  root_->SetBackgroundColour(0xFF0000FFu);
  // With 0 the rectangle is queued and not painted yet.
  root_->InvalidateRect({0, 0, 10, 10}, 0);
  root_->SuspendInvalidation(1);
  EXPECT_EQ(root_->IsInvalidationSuspended(), 1u);
  // While invalidation is suspended this rectangle is not added, yet its request to update still
  // paints the one queued before. So (5, 5) changes and (25, 25) does not.
  root_->InvalidateRect({20, 20, 30, 30}, 1);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[5 * 64 + 5], 0xFF0000FFu);
  EXPECT_NE(screen[25 * 64 + 25], 0xFF0000FFu);
  root_->SuspendInvalidation(0);
  EXPECT_EQ(root_->IsInvalidationSuspended(), 0u);
}

TEST_F(BackdropWindowTest, LayeredPixelsArePremultipliedOnce) {
  root_->SetReady();
  root_->SetLayeredFlag(1);
  root_->SetBackgroundColour(0x80C86432u);
  // The second pass paints over an image that is already premultiplied; the result has to be the
  // same and not darker.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    root_->InvalidateRect({0, 0, 64, 48}, 1);
    // 0xC8 * 0x80 / 255 is 0x64, 0x64 gives 0x32 and 0x32 gives 0x19. Multiplied twice, red would
    // fall to 0x32.
    EXPECT_EQ(Image(*root_)[20 * 64 + 20], 0x80643219u);
    float opacity = 0;
    EXPECT_EQ(backend_.LayeredPresentKind(window_->GetHandle(), opacity), 1);
    EXPECT_EQ(Screen()[20 * 64 + 20], 0x80643219u);
  }
  // Alpha 0 keeps its colour channels.
  root_->SetBackgroundColour(0x00C86432u);
  root_->InvalidateRect({0, 0, 64, 48}, 1);
  // Multiplying by alpha 0 would have cleared all three channels, but the pixel is expected back
  // unchanged.
  EXPECT_EQ(Image(*root_)[30 * 64 + 30], 0x00C86432u);
}

TEST_F(BackdropWindowTest, LayeredOpacityScalesTheConstantAlpha) {
  IRect rect{10, 10, 42, 26};
  auto* palette = new CPaletteWindow();
  ASSERT_EQ(palette->CreatePaletteWindow(rect, 0), 1u);
  auto* backdrop = dynamic_cast<CBackdrop*>(palette->GetRootWidget());
  ASSERT_NE(backdrop, nullptr);
  // Nothing here sets the flag: a palette window's root is layered from the start.
  EXPECT_EQ(backdrop->GetLayeredFlag(), 1u);
  EXPECT_EQ(backdrop->IsImagePremultiplied(), 1u);
  backdrop->SetReady();
  backdrop->SetBackgroundColour(0xFFC86432u);
  backdrop->InvalidateRect({0, 0, 32, 16}, 1);
  EXPECT_EQ(Screen(palette->GetHandle())[0] >> 24, 255u);
  ASSERT_EQ(palette->SetOpacity(0.5f), 0u);
  // Half of 255 is 127.5, which rounds up to 128. The pixels are still opaque, so this alpha comes
  // from the window's opacity alone.
  EXPECT_EQ(Screen(palette->GetHandle())[0] >> 24, 128u);
  palette->Destroy();
}

// A palette window's root draws as soon as it stands in its window: nobody else marks it ready,
// and a pane in a window of its own would show only its first, empty presentation.
TEST_F(BackdropWindowTest, APaletteWindowsRootDrawsOnceItIsInItsWindow) {
  IRect rect{10, 10, 42, 26};
  auto* palette = new CPaletteWindow();
  ASSERT_EQ(palette->CreatePaletteWindow(rect, 0), 1u);
  auto* backdrop = dynamic_cast<CBackdrop*>(palette->GetRootWidget());
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->IsReady(), 1u);
  backdrop->SetBackgroundColour(0xFF3264C8u);
  backdrop->InvalidateRect({0, 0, 32, 16}, 1);
  // At full alpha premultiplying changes nothing, so the background colour can be compared as it
  // is.
  EXPECT_EQ(Screen(palette->GetHandle())[0], 0xFF3264C8u);
  palette->Destroy();
}

TEST_F(BackdropWindowTest, FocusBroadcastsLossThenGain) {
  auto* a = widgettest::Add(root_, 0, 0, 10, 10);
  auto* b = widgettest::Add(root_, 10, 0, 10, 10);
  a->TakeFocus(1);
  b->TakeFocus(0);
  b->TakeFocus(1);
  using Msg = std::pair<uint32_t, uint64_t>;
  // 0xF0000001 names the widget that loses the focus, 0 if there was none, and 0xF0000000 the one
  // that gains it. No message names b: it first took the focus with 0, and asking again with 1
  // while it already has it announces nothing.
  const std::vector<Msg> expected{
      {0xF0000001u, 0},
      {0xF0000000u, reinterpret_cast<uintptr_t>(a)},
      {0xF0000001u, reinterpret_cast<uintptr_t>(a)},
  };
  EXPECT_EQ(app_->messages, expected);
  EXPECT_EQ(root_->GetFocusedWidget(), b);
  EXPECT_EQ(b->HasFocus(), 1u);
  // A widget that goes is forgotten.
  ASSERT_EQ(root_->DeleteChild(b, 0), 0u);
  EXPECT_EQ(root_->GetFocusedWidget(), nullptr);
}

// The widget on top of the modal stack takes the window's input.
class ModalRouting : public BackdropWindowTest {
 protected:
  void SetUp() override {
    BackdropWindowTest::SetUp();
    // The popup sits at (5, 5) in the holder and so at (25, 35) in the root; a press near the
    // root's origin misses it.
    holder_ = widgettest::Add(root_, 20, 30, 40, 16);
    popup_ = widgettest::Add(holder_, 5, 5, 10, 10);
    // A lambda without captures is needed for a plain callback, so the fixture comes in through
    // the context pointer.
    popup_->SetMessageCallback(
        [](void* context, CWidget*, uint32_t message, uint64_t sender, uint64_t value) -> uint32_t {
          static_cast<ModalRouting*>(context)->heard.push_back({message, sender, value});
          return 0;
        },
        this);
  }
  // The modal stack lies outside this fixture and points to widgets that go with the window, so it
  // is emptied while they still exist.
  void TearDown() override {
    while (ModalWidgets().Count() > 0) root_->PopModalWidget();
    BackdropWindowTest::TearDown();
  }
  struct Heard {
    uint32_t message;
    uint64_t sender;
    uint64_t value;
  };
  CWidget* holder_ = nullptr;
  CWidget* popup_ = nullptr;
  std::vector<Heard> heard;
};

TEST_F(ModalRouting, PressOutsideTellsThePopupInItsParentsFrame) {
  ASSERT_EQ(root_->PushModalWidget(popup_), 0u);
  EXPECT_EQ(popup_->GetModalHeartbeat(), 0u);
  CWidget* handledBy = nullptr;
  EXPECT_EQ(root_->HandleLeftButtonDown(handledBy, {2, 3}), 0u);
  // The value packs y into the upper 32 bits and x into the lower: 3 - 30 is -27 and 2 - 20 is
  // -18. Each passes through uint32_t first, so that the sign of x does not spill into y.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].message, 0xF0000005u);
  // The sender is the address of the root as a CWidget; the cast makes the same conversion before
  // the pointer becomes a number.
  EXPECT_EQ(heard[0].sender, reinterpret_cast<uintptr_t>(static_cast<CWidget*>(root_)));
  // (2, 3) in the holder's frame, which starts at (20, 30).
  EXPECT_EQ(heard[0].value,
            uint64_t{static_cast<uint32_t>(-27)} << 32 | static_cast<uint32_t>(-18));
  heard.clear();
  EXPECT_EQ(root_->HandleRightButtonDown(handledBy, {2, 3}), 0u);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].message, 0xF0000007u);
}

TEST_F(ModalRouting, HeartbeatsReachTheTreeOnlyWhenKept) {
  int treeBeats = 0;
  auto* other = widgettest::Add(root_, 0, 0, 5, 5);
  other->SetHeartbeatCallback(
      [](void* context, CWidget*) -> gCStatus {
        ++*static_cast<int*>(context);
        return 0;
      },
      &treeBeats);
  // A plain push cuts the rest of the tree off from heartbeats while the popup is on top.
  ASSERT_EQ(root_->PushModalWidget(popup_), 0u);
  EXPECT_EQ(root_->Heartbeat(), 0u);
  EXPECT_EQ(treeBeats, 0);
  root_->PopModalWidget();
  ASSERT_EQ(root_->PushModalWidgetKeepHeartbeat(popup_), 0u);
  EXPECT_EQ(popup_->GetModalHeartbeat(), 1u);
  EXPECT_EQ(root_->Heartbeat(), 0u);
  EXPECT_EQ(treeBeats, 1);
  // Pushing no widget succeeds and leaves the stack as it was, with the popup alone on it.
  EXPECT_EQ(root_->PushModalWidget(nullptr), 0u);
  EXPECT_EQ(ModalWidgets().Count(), 1);
}

TEST_F(BackdropWindowTest, PressDuringADragEndsTheDragFirst) {
  std::vector<uint32_t> phases;
  auto* drag = widgettest::Add<CCoWidget>(root_, 0, 0, 20, 20);
  drag->SetAnyMouseCallback(
      [](void* context, CWidget* widget, CWidget*& handledBy, IPoint, uint32_t phase) -> gCStatus {
        static_cast<std::vector<uint32_t>*>(context)->push_back(phase);
        // Naming itself as the handler is how the widget claims the press, and the later moves
        // with it.
        handledBy = widget;
        return 0;
      },
      &phases);
  CWidget* handledBy = nullptr;
  EXPECT_EQ(root_->HandleLeftButtonDown(handledBy, {5, 5}), 0u);
  EXPECT_EQ(gPressedWidget, drag);
  // (40, 40) is outside the 20 x 20 widget, but the pressed widget still gets the move.
  EXPECT_EQ(root_->HandleMouseMove(handledBy, {40, 40}), 0u);
  EXPECT_EQ(root_->HandleLeftButtonDown(handledBy, {6, 6}), 0u);
  // Phase 0 is a press, 1 a move and 2 a release. The second press arrives without a release
  // between, so the drag is closed with a 2 before the new 0.
  EXPECT_EQ(phases, (std::vector<uint32_t>{0, 1, 2, 0}));
  EXPECT_EQ(root_->HandleLeftButtonUp(handledBy, {6, 6}), 0u);
  EXPECT_EQ(gPressedWidget, nullptr);
}

// The listed cursors outlive the test's body (the window deletes them at tear-down), so the
// count they add to must too.
class CountedWidget : public CWidget {
 public:
  explicit CountedWidget(std::shared_ptr<int> deleted) : deleted_(std::move(deleted)) {}
  ~CountedWidget() override { ++*deleted_; }

 private:
  std::shared_ptr<int> deleted_;
};

TEST_F(BackdropWindowTest, CursorsFromTheListAreKeptDirectOnesDeleted) {
  const auto counter = std::make_shared<int>(0);
  int& deleted = *counter;
  auto* arrow = new CountedWidget(counter);
  arrow->Name() = gCString(u"arrow");
  auto* hand = new CountedWidget(counter);
  hand->SetId(7);
  ASSERT_EQ(root_->AddCursor(arrow, {1, 2}), 0u);
  ASSERT_EQ(root_->AddCursor(hand, {3, 4}), 0u);
  // The list holds indexes 0 and 1. An index outside it gives status 6 and selects nothing.
  EXPECT_EQ(root_->SelectCursor(2), 6u);
  EXPECT_EQ(root_->SelectCursor(-1), 6u);
  EXPECT_EQ(root_->GetCursorWidget(), nullptr);
  EXPECT_EQ(root_->SelectCursorByName(gCString(u"arrow")), 0u);
  EXPECT_EQ(root_->GetCursorWidget(), arrow);
  EXPECT_EQ(root_->GetCursorHotSpot().y, 2);
  EXPECT_EQ(root_->SelectCursorById(7), 0u);
  // A failed search by id keeps the current cursor, so the hand stays selected.
  EXPECT_EQ(root_->SelectCursorById(8), 6u);
  EXPECT_EQ(root_->GetCursorWidget(), hand);
  EXPECT_EQ(deleted, 0);
  auto* direct = new CountedWidget(counter);
  // A cursor set directly is deleted when another takes its place, whereas the hand it replaces is
  // in the list and lives on. The count therefore moves only at the next selection.
  root_->SetCursorWidget(direct, {0, 0});
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(root_->SelectCursor(0), 0u);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(root_->GetCursorAt(1), hand);
  EXPECT_EQ(root_->GetCursorAt(2), nullptr);
}

TEST_F(BackdropWindowTest, DrawnCursorFollowsThePointerOverTheTree) {
  root_->SetReady();
  root_->SetBackgroundColour(0xFF000000u);
  auto* cursor = new CCoWidget();
  ASSERT_EQ(cursor->SetSize(3, 3, 0), 0u);
  cursor->SetVisible(1, 0);
  ASSERT_EQ(cursor->SetColour(0xFFFF0000u, 0), 0u);
  Paint(root_, {0, 0, 64, 48}, 0xFF00FF00u);
  IPoint origin;
  window_->ClientToScreen(origin);
  // The pointer is moved in screen coordinates, so the client area's origin is added to reach (30,
  // 20) in the window.
  backend_.InjectPointerMove(origin.x + 30, origin.y + 20);
  // With the hot spot at (1, 1) the 3 x 3 cursor starts at (29, 19) and ends at (31, 21). Its
  // first pixel is red, and (32, 22), one past its last, keeps the green below.
  root_->SetCursorWidget(cursor, {1, 1});
  root_->InvalidateRect({0, 0, 64, 48}, 1);
  const std::vector<uint32_t> screen = Screen();
  EXPECT_EQ(screen[20 * 64 + 30], 0xFFFF0000u);
  EXPECT_EQ(screen[19 * 64 + 29], 0xFFFF0000u);
  EXPECT_EQ(screen[22 * 64 + 32], 0xFF00FF00u);
  root_->HideCursorWidget();
  EXPECT_EQ(root_->IsCursorWidgetVisible(), 0u);
}

// A queued copy moves the window image's pixels before the invalid rectangles are drawn, so the
// result is the tree drawn in full at its new place.
TEST_F(BackdropWindowTest, QueuedCopyAndUpdateEqualAFullRedraw) {
  root_->SetReady();
  root_->SetBackgroundColour(0xFF202020u);
  auto* panel = Paint(root_, {4, 4, 30, 24}, 0xFF3060A0u);
  Paint(panel, {2, 2, 10, 8}, 0xFFE0C040u);
  // This child is translucent, so blending it again over pixels that were already copied would
  // show as a wrong colour.
  Paint(panel, {12, 9, 20, 18}, 0x80FFFFFFu);
  Paint(root_, {40, 30, 60, 44}, 0xFF808000u);
  root_->InvalidateRect({0, 0, 64, 48}, 1);
  panel->SetMoveByBlit(1);
  // With 0 the move is only queued; the copy and the uncovered areas wait for the Update below.
  ASSERT_EQ(panel->MoveBy(9, 5, 0), 0u);
  root_->Update();
  const std::vector<uint32_t> moved = Screen();
  EXPECT_EQ(moved, Image(*root_));
  // Repaints the whole tree at the new place as the reference for the copied picture.
  root_->InvalidateRect({0, 0, 64, 48}, 1);
  EXPECT_EQ(Image(*root_), moved);
  // The panel now starts at (13, 9), so (16, 12) is 3 pixels into it each way and inside its first
  // child.
  EXPECT_EQ(moved[(5 + 4 + 3) * 64 + (9 + 4 + 3)], 0xFFE0C040u);
}

TEST_F(BackdropWindowTest, WindowImageFollowsTheSizeAndHitsByAlpha) {
  EXPECT_EQ(root_->GetWidth(), 64);
  plat::PixelView view;
  ASSERT_TRUE(root_->GetWindowImage(view));
  EXPECT_EQ(view.width, 64);
  root_->SetReady();
  root_->SetLayeredFlag(1);
  root_->SetBackgroundColour(0x40000000u);
  root_->InvalidateRect({0, 0, 64, 48}, 1);
  EXPECT_TRUE(root_->HitTest({3, 3}));
  // A point is hit when its alpha is at least the threshold: the background's 0x40 fails against
  // 0x41 and passes against 0x40.
  root_->SetClickThreshold(0x41);
  EXPECT_FALSE(root_->HitTest({3, 3}));
  root_->SetClickThreshold(0x40);
  EXPECT_TRUE(root_->HitTest({3, 3}));
  EXPECT_FALSE(root_->HitTest({64, 3}));
  // A pixel outside the image reads as 0.
  EXPECT_EQ(root_->GetPixel({-1, 0}), 0u);
  EXPECT_EQ(root_->SetSize(20, 10, 0), 0u);
  ASSERT_TRUE(root_->GetWindowImage(view));
  EXPECT_EQ(view.width, 20);
  // What was invalid at the old size is gone; the new size is invalid as a whole.
  EXPECT_TRUE(RectInside(root_->InvalidRegion().Bounds(), IRect{0, 0, 20, 10}));
}

TEST_F(BackdropWindowTest, TitleBarPlacesTheWindowAgain) {
  EXPECT_TRUE(backend_.IsDecorated(window_->GetHandle()));
  IPoint before;
  window_->ClientToScreen(before);
  EXPECT_EQ(root_->SetTitleBar(0, 1), 0u);
  EXPECT_EQ(root_->GetTitleBar(), 0u);
  EXPECT_FALSE(backend_.IsDecorated(window_->GetHandle()));
  IPoint after;
  window_->ClientToScreen(after);
  // Only the frame goes: the client area keeps its place on the screen and, below, its width.
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(root_->GetWidth(), 64);
  // Asking for the state it already has succeeds as well.
  EXPECT_EQ(root_->SetTitleBar(0, 1), 0u);
  EXPECT_EQ(root_->SetTitleBar(1, 1), 0u);
  EXPECT_TRUE(backend_.IsDecorated(window_->GetHandle()));
}

TEST_F(ModalRouting, KeysGoToThePopupAndTheWindowHearsWhoTookThem) {
  auto* tree = widgettest::Add(root_, 0, 0, 5, 5);
  int popupKeys = 0;
  int treeKeys = 0;
  const auto count = [](void* context, CWidget* widget, CWidget*& handledBy, uint32_t) -> gCStatus {
    ++*static_cast<int*>(context);
    // Naming a handler marks the key as taken, which TookLastKey gives back at the end.
    handledBy = widget;
    return 0;
  };
  popup_->SetKeyDownCallback(count, &popupKeys);
  tree->SetKeyDownCallback(count, &treeKeys);
  tree->TakeFocus(0);
  popup_->TakeFocus(0);
  ASSERT_EQ(root_->PushModalWidget(popup_), 0u);
  // The key goes to the popup on top of the modal stack, and the tree's widget, which has the same
  // callback, is not called.
  EXPECT_EQ(static_cast<CBackdropSurface*>(root_)->HandleKeyDown(65u), 0u);
  EXPECT_EQ(popupKeys, 1);
  EXPECT_EQ(treeKeys, 0);
  EXPECT_EQ(root_->TookLastKey(), 1u);
}

TEST(Backdrop, TracksTheWidgetUnderThePointer) {
  widgettest::WithMainWindow main;
  CBackdrop backdrop;
  ASSERT_EQ(backdrop.SetSize(50, 50, 0), 0u);
  auto* target = widgettest::Add<widgettest::Box>(&backdrop, 10, 10, 10, 10);
  target->SetClickThreshold(1);
  // (15, 15) is inside the target, which spans 10 to 20 both ways.
  plat::ActiveBackend()->WarpPointer(15, 15);
  static_cast<plat::HeadlessBackend*>(plat::ActiveBackend())->InjectPointerMove(15, 15);
  backdrop.TrackPointer();
  EXPECT_EQ(backdrop.GetWidgetUnderPointer(), nullptr);  // not tracking
  backdrop.SetTrackPointer(1);
  backdrop.TrackPointer();
  EXPECT_EQ(backdrop.GetWidgetUnderPointer(), target);
  ASSERT_EQ(backdrop.GuardedWidgets().Add(target), 0u);
  EXPECT_EQ(backdrop.IsPointerWidgetGuarded(), 1u);
  // Deleting the widget under the pointer has to clear both the remembered pointer and its guard,
  // or the backdrop would go on naming a widget that is gone.
  ASSERT_EQ(backdrop.DeleteChild(target, 0), 0u);
  EXPECT_EQ(backdrop.GetWidgetUnderPointer(), nullptr);
  EXPECT_EQ(backdrop.IsPointerWidgetGuarded(), 0u);
}

}  // namespace
