// Window objects: root, size, bounds, placement, paint and the window procedure's lifecycle
// messages.
#include "ShellFixture.h"
#include "framework/core/gCCmdTarget.h"
#include "support/ScopedAllocFailure.h"

namespace shelltest {
namespace {

// Tests build their window with Make and end it with Destroy, which also deletes the root still
// attached. Client asks the backend, so placement is checked on the system window and not only on
// the object's own figures. Send calls the window procedure directly and leaves the message queue
// alone.
class WindowTest : public ShellTest {
 protected:
  // A shown window of the given client size on a recording root.
  CAppWindow* Make(int32_t w, int32_t h, RecordingRoot** root = nullptr,
                   std::vector<std::string>* log = nullptr) {
    // The caller gets a bare pointer. The root is attached before Create, so the new window can
    // size it, and is handed back through root only for tests that watch it.
    auto* window = new CAppWindow();
    auto* r = new RecordingRoot(log);
    window->SetRootWidget(r, 0);
    // Create answers 1 for success, while Show answers a status code. These are EXPECT checks
    // because a gtest ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(window->Create(w, h, gCString(u"t"), -1), 1u);
    EXPECT_EQ(kStatusOk, window->Show(1));
    if (root) *root = r;
    return window;
  }
  plat::Rect Client(const CWinWindow* window) {
    plat::Rect r;
    Backend().GetClientOrigin(window->GetHandle(), r.x, r.y);
    Backend().GetClientSize(window->GetHandle(), r.width, r.height);
    return r;
  }
  int64_t Send(CWinWindow* window, uint32_t id, uint64_t w = 0, int64_t l = 0) {
    return window->WindowProc(plat::Message{window->GetHandle(), id, w, l, nullptr});
  }
};

TEST_F(WindowTest, SetRootWidgetKeepsSizeOnlyWhenAsked) {
  FakeApp app;
  CAppWindow* window = Make(300, 200);
  bool oldDeleted = false;
  auto* old = static_cast<RecordingRoot*>(window->GetRootWidget());
  // The flag belongs to the test and outlives the root, so it can be read after the root is gone.
  old->deleted = &oldDeleted;
  auto* replacement = new RecordingRoot();
  // With keep-size the window deletes the old root itself and gives the new one the old 300 x 200.
  window->SetRootWidget(replacement, 1);
  EXPECT_TRUE(oldDeleted);
  EXPECT_EQ(replacement->GetWidth(), 300);
  EXPECT_EQ(replacement->GetHeight(), 200);
  EXPECT_EQ(replacement->GetWindowLink(), window);

  // Without keep-size the old root is handed back, unsized and alive.
  bool replacedDeleted = false;
  replacement->deleted = &replacedDeleted;
  auto* third = new RecordingRoot();
  window->SetRootWidget(third, 0);
  EXPECT_FALSE(replacedDeleted);
  EXPECT_EQ(replacement->GetWindowLink(), nullptr);
  EXPECT_EQ(third->GetWidth(), 0);
  // After a swap without keep-size the window no longer owns the old root, so the test has to
  // delete it.
  delete replacement;

  // The root the window has already, handed in again with keep-size, stays and stays linked.
  bool thirdDeleted = false;
  third->deleted = &thirdDeleted;
  // Keep-size normally deletes the root being replaced. With the same pointer on both sides that
  // would leave the window holding a dead root.
  window->SetRootWidget(third, 1);
  EXPECT_FALSE(thirdDeleted);
  EXPECT_EQ(window->GetRootWidget(), third);
  EXPECT_EQ(third->GetWindowLink(), window);
  window->Destroy();
}

TEST_F(WindowTest, SetSizeIgnoresTinyAndUnchangedSizesAndReportsImageFailure) {
  FakeApp app;
  RecordingRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  plat::PixelView before;
  ASSERT_TRUE(root->GetWindowImage(before));
  // A width of 7 is enough to refuse the whole call, although the height of 500 would do. The 8 x
  // 9 further down is accepted.
  window->SetSize(7, 500);
  EXPECT_EQ(root->GetWidth(), 300);
  window->SetSize(300, 200);
  plat::PixelView after;
  ASSERT_TRUE(root->GetWindowImage(after));
  EXPECT_EQ(after.pixels, before.pixels);  // the image was not made again
  window->SetSize(8, 9);
  EXPECT_EQ(root->GetWidth(), 8);
  EXPECT_EQ(root->GetHeight(), 9);
  {
    // The block limits the forced failure to this one SetSize, so the checks after it run with
    // normal allocation.
    ScopedAllocFailure fail(1);  // the new image
    window->SetSize(640, 480);
  }
  // A failed resize leaves the root at its former size, shows one message box and asks the
  // application to quit.
  EXPECT_EQ(root->GetWidth(), 8);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text,
            StatusText(5) + u"\nWindow SetSize failed. Offscreen buffer error.");
  EXPECT_EQ(app.IsQuitting(), 1u);
  window->Destroy();
}

TEST_F(WindowTest, SetBoundsLimitsToTheAreaAndKeepsTheFrameOnIt) {
  FakeApp app;
  Backend().SetFrameInsets({4, 24, 4, 4});
  CAppWindow* window = Make(300, 200);
  const plat::WindowId h = window->GetHandle();
  // A side of zero or less is refused with 1, where a successful call answers 0.
  EXPECT_EQ(window->SetBounds(10, 10, 0, 100, 1), 1u);
  EXPECT_EQ(window->SetBounds(10, 10, 100, -1, 1), 1u);

  struct Case {
    int32_t x, y, w, h;
    plat::Rect client;
    bool decorated;
  };
  // The frame adds 4 at the left, 24 at the top and 4 at the right and bottom. In the third case
  // the frame would end at 1800 + 300 + 4 = 2104, past 1920, so the client moves left to 1616;
  // downwards, 900 + 200 + 4 = 1104 passes 1040 and gives 836.
  const Case cases[] = {
      {100, 100, 300, 200, {100, 100, 300, 200}, true},
      // The frame would start left of and above 0: moved right and down onto the area.
      {-10, 0, 300, 200, {4, 24, 300, 200}, true},
      // The frame would end beyond the area: moved back by the excess.
      {1800, 900, 300, 200, {1920 - 4 - 300, 1040 - 4 - 200, 300, 200}, true},
      // Larger than the area: limited to it, which covers it: no caption, at the origin.
      {50, 50, 5000, 5000, {0, 0, 1920, 1040}, false},
  };
  // One window runs through the cases in turn, so each starts from the bounds the one before it
  // left.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    EXPECT_EQ(window->SetBounds(c.x, c.y, c.w, c.h, 1), 0u);
    const plat::Rect r = Client(window);
    EXPECT_EQ(r.x, c.client.x);
    EXPECT_EQ(r.y, c.client.y);
    EXPECT_EQ(r.width, c.client.width);
    EXPECT_EQ(r.height, c.client.height);
    EXPECT_EQ(Backend().IsDecorated(h), c.decorated);
    EXPECT_EQ(window->GetWidth(), c.client.width);
  }
  // The whole monitor instead of the work area when the root asks for full screen.
  window->GetRootWidget()->SetFullScreenFlag(1);
  // The height shows which area is the limit: the work area would cut 1080 down to 1040.
  EXPECT_EQ(window->SetBounds(0, 0, 1920, 1080, 1), 0u);
  EXPECT_EQ(Client(window).height, 1080);
  window->Destroy();
}

TEST_F(WindowTest, CentringUsesOnlyTheAreasSize) {
  FakeApp app;
  // A work area that does not start at the origin: positions still count from (0, 0).
  Backend().SetMonitors({{{0, 0, 1000, 800}, {0, 100, 1000, 700}}});
  // The monitors are set before this because creation already centres the window: (1000 - 200) / 2
  // = 400 and (700 - 100) / 2 = 300. The work area's top of 100 is not added.
  CAppWindow* window = Make(200, 100);
  EXPECT_EQ(Client(window).x, 400);
  EXPECT_EQ(Client(window).y, 300);
  // The fractions apply to the work area's size: half of 1000 x 700 is 500 x 350, which leaves
  // margins of 250 and 175.
  EXPECT_EQ(window->CentreOnScreenRelative(0.5f, 0.5f, 1), 0u);
  EXPECT_EQ(Client(window).width, 500);
  EXPECT_EQ(Client(window).height, 350);
  EXPECT_EQ(Client(window).x, 250);
  EXPECT_EQ(Client(window).y, 175);
  ASSERT_EQ(window->SetBounds(0, 0, 100, 50, 1), 0u);
  // This one keeps the window's size and only moves it: (1000 - 100) / 2 = 450 and (700 - 50) / 2
  // = 325.
  EXPECT_EQ(window->CentreInMonitorDefault(), 0u);
  EXPECT_EQ(Client(window).x, 450);
  EXPECT_EQ(Client(window).y, 325);
  EXPECT_EQ(Client(window).width, 100);
  window->Destroy();
}

TEST_F(WindowTest, ComputePlacement) {
  FakeApp app;
  CAppWindow* window = Make(300, 200);
  IRect r;
  FPoint keep{-1.0f, -1.0f};
  // A size of -1 stands for the window's present size, here 300 x 200.
  window->ComputePlacement(r, 0, keep, nullptr);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  EXPECT_EQ(window->GetFullScreenFlag(), 0u);

  FPoint fraction{1.5f, -0.2f};
  FPoint at{0.25f, 0.5f};
  // The size fractions are limited to 0..1 and written back to the caller. The position is 0.25 *
  // 1920 = 480 and 0.5 * 1040 = 520, and it is not pulled back although the full width then runs
  // past the right edge.
  window->ComputePlacement(r, kPlaceSizeFraction | kPlacePositionFraction, fraction, &at);
  EXPECT_EQ(fraction.x, 1.0f);
  EXPECT_EQ(fraction.y, 0.0f);
  EXPECT_EQ(r.left, 480);
  EXPECT_EQ(r.top, 520);
  EXPECT_EQ(r.right - r.left, 1920);
  EXPECT_EQ(r.bottom - r.top, 0);

  FPoint big{5000.0f, 5000.0f};
  // Without the fraction flags the size counts in pixels. One larger than the area is cut to it,
  // and the call also sets the window's full-screen flag, so it does more than compute.
  window->ComputePlacement(r, 0, big, nullptr);
  EXPECT_EQ(r, (IRect{0, 0, 1920, 1040}));
  EXPECT_EQ(window->GetFullScreenFlag(), 1u);

  // A position on no monitor falls back to the main window's work area; halves round away.
  FPoint size{100.5f, 50.0f};
  FPoint nowhere{-5000.5f, 20.0f};
  window->ComputePlacement(r, 0, size, &nowhere);
  // -5000.5 rounds to -5001 and the width 100.5 to 101, so the right edge is -5001 + 101 = -4900.
  EXPECT_EQ(r, (IRect{-5001, 20, -4900, 70}));

  // Full screen on the whole monitor when the window keeps to it.
  window->SetFullMonitorFlag(1);
  // The requested size plays no part here. The monitor flag makes the height 1080 instead of the
  // work area's 1040.
  window->ComputePlacement(r, kPlaceFullScreen, size, nullptr);
  EXPECT_EQ(r, (IRect{0, 0, 1920, 1080}));
  window->Destroy();
}

TEST_F(WindowTest, PaintPresentsTheRootsImageUnlessLayered) {
  FakeApp app;
  RecordingRoot* root = nullptr;
  CAppWindow* window = Make(40, 30, &root);
  root->SetColour(0xFF00FF00u);
  ASSERT_EQ(root->SetSize(40, 30, 1), 0u);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  // The layered case has to come first: once the green image has been presented, the window's
  // pixels could no longer show that a paint was skipped.
  root->SetLayeredFlag(1);
  EXPECT_EQ(Send(window, plat::msg::Paint), 0);
  ASSERT_TRUE(Backend().ReadPixels(window->GetHandle(), px, w, h));
  EXPECT_NE(px[0], 0xFF00FF00u);
  root->SetLayeredFlag(0);
  EXPECT_EQ(Send(window, plat::msg::Paint), 0);
  ASSERT_TRUE(Backend().ReadPixels(window->GetHandle(), px, w, h));
  EXPECT_EQ(px[0], 0xFF00FF00u);
  // The last pixel is checked as well as the first, so an image presented only in part would fail.
  EXPECT_EQ(px[40 * 30 - 1], 0xFF00FF00u);
  EXPECT_FALSE(Backend().PaintPending());
  // The answer 1 tells the system that the background is dealt with, so it does not erase it
  // before the paint.
  EXPECT_EQ(Send(window, plat::msg::EraseBackground), 1);
  window->Destroy();
}

TEST_F(WindowTest, SizeMessagesResizeTheRootAndAskForPaint) {
  FakeApp app;
  RecordingRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  plat::Message m;
  // Creating and showing the window may leave messages behind. They are drained so that the next
  // one read is the injected resize.
  while (Backend().PeekMessage(m)) {
  }
  Backend().InjectResize(window->GetHandle(), 500, 400);
  ASSERT_TRUE(Backend().PeekMessage(m));
  // The dispatcher is static and has to find the window object from the handle in the message.
  CWinWindow::DispatchWindowMessage(m);
  EXPECT_EQ(root->GetWidth(), 500);
  EXPECT_EQ(root->GetHeight(), 400);
  ASSERT_TRUE(Backend().PeekMessage(m));
  EXPECT_EQ(m.id, plat::msg::Paint);

  // Minimising reports a tiny size and deactivates the program; the image is kept.
  SetApplicationActive(1);
  Send(window, plat::msg::Size, plat::msg::SizeMinimized, plat::PackSize(0, 0));
  EXPECT_EQ(IsApplicationActive(), 0u);
  EXPECT_EQ(root->GetWidth(), 500);

  // Maximised to a new size: the window takes the whole area.
  Send(window, plat::msg::Size, plat::msg::SizeMaximized, plat::PackSize(900, 700));
  EXPECT_EQ(window->GetFullScreenFlag(), 1u);
  // The message's 900 x 700 differs from the current 500 x 400, but the root ends at the area's
  // 1920 x 1040 and not at the size reported.
  EXPECT_EQ(root->GetWidth(), 1920);
  EXPECT_EQ(root->GetHeight(), 1040);
  window->Destroy();
}

TEST_F(WindowTest, CloseAsksTheApplication) {
  FakeApp app;
  CAppWindow* window = Make(100, 100);
  // The handle is kept apart because the second close destroys the window, after which the pointer
  // must not be used.
  const plat::WindowId h = window->GetHandle();
  app.closeAnswer = 0;
  EXPECT_EQ(Send(window, plat::msg::Close), 0);
  EXPECT_TRUE(Backend().WindowExists(h));
  EXPECT_EQ(WindowCount(), 1);
  // The answer 0 keeps the window; 2 lets it close, so the test is for non-zero and not for 1. The
  // message itself returns 0 both times.
  app.closeAnswer = 2;
  EXPECT_EQ(Send(window, plat::msg::Close), 0);
  EXPECT_FALSE(Backend().WindowExists(h));
  EXPECT_EQ(WindowCount(), 0);
  // Not the main window: the program goes on, and never hears the main window close.
  EXPECT_FALSE(Backend().Queue().QuitPosted());
  EXPECT_EQ(app.calls, (std::vector<std::string>{"OnCloseRequest", "OnCloseRequest"}));
}

TEST_F(WindowTest, DestroyingTheMainWindowEndsThePump) {
  FakeApp app;
  ASSERT_TRUE(app.StartTicks());
  std::vector<std::string> log;
  RecordingRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root, &log);
  // Both globals point at objects that Destroy is about to delete, so it has to reset them or they
  // would dangle.
  SetMainWindow(window);
  SetUICommandTarget(root);
  bool deleted = false;
  root->deleted = &deleted;
  window->Destroy();
  EXPECT_TRUE(deleted);
  EXPECT_EQ(log, std::vector<std::string>{"root:closing"});
  EXPECT_EQ(GetUICommandTarget(), nullptr);
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_TRUE(Backend().Queue().QuitPosted());
  EXPECT_EQ(app.IsRunning(), 0u);
  app.StopTicks();
}

TEST_F(WindowTest, QuitClosesTheMainWindowOrPostsQuit) {
  {
    FakeApp app;
    app.Quit();
    EXPECT_EQ(app.IsQuitting(), 1u);
    EXPECT_TRUE(Backend().Queue().QuitPosted());
  }
  // The queue belongs to the backend and outlives the first application. Without clearing it, the
  // quit posted above would satisfy the last check of this test.
  Backend().Queue().Clear();
  FakeApp app;
  CAppWindow* window = Make(100, 100);
  SetMainWindow(window);
  // With a main window, Quit goes through the close request. The window is destroyed on the way,
  // so the test does not call Destroy.
  app.Quit();
  EXPECT_EQ(app.calls, (std::vector<std::string>{"OnCloseRequest", "OnMainWindowClosing"}));
  EXPECT_EQ(WindowCount(), 0);
  EXPECT_TRUE(Backend().Queue().QuitPosted());
}

TEST_F(WindowTest, PointerTargetFollowsActivationAndThePointer) {
  FakeApp app;
  std::vector<std::string> log;
  RecordingRoot* root = nullptr;
  CAppWindow* window = Make(100, 100, &root, &log);
  // Drops whatever the root logged while it was created and shown.
  log.clear();
  EXPECT_EQ(kStatusOk, window->UpdatePointerTarget());
  Backend().SetWindowUnderPointer(window->GetHandle());
  EXPECT_EQ(kStatusOk, window->UpdatePointerTarget());
  Backend().SetWindowUnderPointer(0);
  SetApplicationActive(1);
  EXPECT_EQ(kStatusOk, window->UpdatePointerTarget());
  EXPECT_EQ(kStatusOk, window->Show(0));
  EXPECT_EQ(kStatusOk, window->UpdatePointerTarget());
  // In order: program not active and pointer elsewhere, so clear; pointer over the window, so
  // target; program active with the pointer elsewhere, so target; window hidden, so clear, even
  // though the program is still active.
  EXPECT_EQ(log, (std::vector<std::string>{"root:clear-pointer", "root:pointer", "root:pointer",
                                           "root:clear-pointer"}));
  window->Destroy();
}

TEST_F(WindowTest, MinimiseAndRestoreTheMainWindow) {
  FakeApp app;
  CAppWindow* window = Make(100, 100);
  SetMainWindow(window);
  EXPECT_EQ(app.MinimizeMainWindow(), 0u);
  EXPECT_TRUE(Backend().IsMinimized(window->GetHandle()));
  EXPECT_EQ(app.RestoreMainWindow(), 0u);
  EXPECT_FALSE(Backend().IsMinimized(window->GetHandle()));
  window->Destroy();
}

TEST_F(WindowTest, WindowListKeepsCreationOrderAndClampsIndexes) {
  FakeApp app;
  // The constructor alone enters a window in the list; no Create is needed.
  auto* a = new CAppWindow();
  auto* b = new CAppWindow();
  EXPECT_EQ(WindowCount(), 2);
  EXPECT_EQ(WindowAt(0), a);
  EXPECT_EQ(WindowAt(1), b);
  EXPECT_EQ(WindowAt(7), b);
  EXPECT_EQ(WindowAt(-3), a);
  // A window without a system window deletes itself at once.
  a->Destroy();
  EXPECT_EQ(WindowAt(0), b);
  // A plain delete takes the window off the list too. An empty list has no index to clamp to and
  // answers null.
  delete b;
  EXPECT_EQ(WindowAt(0), nullptr);
}

}  // namespace
}  // namespace shelltest
