// Making the main window, and every way that can fail.
#include "ShellFixture.h"
#include "support/ScopedAllocFailure.h"

namespace shelltest {
namespace {

class MainWindowTest : public ShellTest {};

CWinWindow* Main() { return dynamic_cast<CWinWindow*>(GetMainWindow()); }

TEST_F(MainWindowTest, CreatedCentredShownAndTitledWithTheRootsLayout) {
  FakeApp app;
  std::vector<std::string> log;
  auto* root = new RecordingRoot(&log);
  root->SetLayoutSize(FPoint{400.7f, 300.2f});
  EXPECT_EQ(kStatusOk, root->Name().AssignAnsi("Backdrop \xE9"));
  app.EnableIdleWork();
  ASSERT_EQ(app.CreateMainWindow(root, -1, 0, 0, nullptr, 0), 0u);
  CWinWindow* main = Main();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->GetRootWidget(), root);
  EXPECT_EQ(root->GetWindowLink(), main);
  EXPECT_EQ(main->IsOpen(), 1u);
  EXPECT_EQ(main->GetFullMonitorFlag(), 1u);
  // Creating a window turns idle work off; the program's start-up turns it back on.
  EXPECT_EQ(app.IsIdleWorkEnabled(), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"root:in-window"});
  EXPECT_EQ(root->IsInWindow(), 1u);
  const plat::WindowId h = main->GetHandle();
  EXPECT_TRUE(Backend().IsVisible(h));
  EXPECT_TRUE(Backend().IsDecorated(h));
  EXPECT_EQ(Backend().Title(h), "Backdrop \xC3\xA9");
  int w = 0, ht = 0, x = 0, y = 0;
  ASSERT_TRUE(Backend().GetClientSize(h, w, ht));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(ht, 300);
  EXPECT_EQ(root->GetWidth(), 400);
  EXPECT_EQ(root->GetHeight(), 300);
  ASSERT_TRUE(Backend().GetClientOrigin(h, x, y));
  EXPECT_EQ(x, 1920 / 2 - 200);
  EXPECT_EQ(y, 1040 / 2 - 150);
  main->Destroy();
  EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST_F(MainWindowTest, WithoutRootTheWindowMakesAPlainOne) {
  FakeApp app;
  const gCString title(u"Plain");
  ASSERT_EQ(app.CreateMainWindow(nullptr, -1, 200, 100, &title, 1), 0u);
  ASSERT_NE(Main(), nullptr);
  EXPECT_NE(dynamic_cast<CPlainBackdrop*>(Main()->GetRootWidget()), nullptr);
  EXPECT_EQ(Main()->GetFullMonitorFlag(), 0u);
  Main()->Destroy();
}

// A failed creation gives the root back untouched, leaves no main window, no window object
// and no system window, and restores idle work as it was.
TEST_F(MainWindowTest, FailedCreationLeavesNothingAndKeepsTheRoot) {
  struct Case {
    const char* name;
    int32_t width;
    gCStatus ready;
    gCStatus expected;
  };
  const Case cases[] = {
      {"system window refused", -5, 0, 1},
      {"surface not ready", 200, 17, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Backend().Queue().Clear();
    FakeApp app;
    app.EnableIdleWork();
    bool deleted = false;
    auto* root = new RecordingRoot();
    root->deleted = &deleted;
    root->readyAnswer = c.ready;
    EXPECT_EQ(app.CreateMainWindow(root, -1, c.width, 100, nullptr, 0), c.expected);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(root->GetWindowLink(), nullptr);
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_EQ(WindowCount(), 0);
    EXPECT_FALSE(Backend().WindowExists(1) || Backend().WindowExists(2));
    EXPECT_FALSE(Backend().Queue().QuitPosted());
    if (c.ready == 0) {
      EXPECT_EQ(app.IsIdleWorkEnabled(), 1u);
    }
    // The caller still owns the root and may use it again.
    root->readyAnswer = 0;
    ASSERT_EQ(app.CreateMainWindow(root, -1, 200, 100, nullptr, 0), 0u);
    EXPECT_EQ(Main()->GetRootWidget(), root);
    Main()->Destroy();
    EXPECT_TRUE(deleted);
  }
}

TEST_F(MainWindowTest, NoMemoryForTheWindowIsStatus5) {
  FakeApp app;
  auto* root = new RecordingRoot();
  {
    ScopedAllocFailure fail(1);
    EXPECT_EQ(app.CreateMainWindow(root, -1, 200, 100, nullptr, 0), 5u);
  }
  EXPECT_EQ(GetMainWindow(), nullptr);
  EXPECT_EQ(WindowCount(), 0);
  delete root;
}

// Running out of memory at each allocation in turn: creation either fails cleanly, or the
// window comes up without its image, which is reported and quits the program without the
// window being taken down while it is still being made.
TEST_F(MainWindowTest, NoMemoryAtEachStepOfCreation) {
  auto* root = new RecordingRoot();
  bool sawImageFailure = false;
  for (uint64_t nth = 1; nth < 40; ++nth) {
    SCOPED_TRACE(nth);
    Backend().Queue().Clear();
    HeadlessMessageBoxes().Clear();
    FakeApp app;
    gCStatus status;
    {
      ScopedAllocFailure fail(nth, true);
      status = app.CreateMainWindow(root, -1, 200, 100, nullptr, 0);
    }
    if (status != 0) {
      EXPECT_TRUE(status == 5 || status == 1) << status;
      EXPECT_EQ(WindowCount(), 0);
      EXPECT_EQ(GetMainWindow(), nullptr);
      EXPECT_EQ(root->GetWindowLink(), nullptr);
      continue;
    }
    ASSERT_NE(Main(), nullptr);
    EXPECT_EQ(Main()->IsOpen(), 1u);
    plat::PixelView image;
    if (!HeadlessMessageBoxes().Shown().empty()) {
      sawImageFailure = true;
      EXPECT_FALSE(root->GetWindowImage(image));
      EXPECT_EQ(app.IsQuitting(), 1u);
      EXPECT_TRUE(Backend().Queue().QuitPosted());
      // The root is the window's now: take both down and start again with a new root.
      Main()->Destroy();
      root = new RecordingRoot();
      continue;
    }
    EXPECT_TRUE(root->GetWindowImage(image));
    Main()->Destroy();
    EXPECT_TRUE(sawImageFailure);
    return;
  }
  delete root;
  FAIL() << "creation never succeeded";
}

TEST_F(MainWindowTest, PlacedMainWindow) {
  FakeApp app;
  auto* root = new RecordingRoot();
  ASSERT_EQ(app.CreateMainWindowAt(root, -1, kPlaceCentreX | kPlaceCentreY | kPlaceResizable,
                                   FPoint{600.0f, 400.0f}, nullptr, nullptr, 0),
            0u);
  const plat::WindowId h = Main()->GetHandle();
  int w = 0, ht = 0, x = 0, y = 0;
  ASSERT_TRUE(Backend().GetClientSize(h, w, ht));
  ASSERT_TRUE(Backend().GetClientOrigin(h, x, y));
  EXPECT_EQ(w, 600);
  EXPECT_EQ(ht, 400);
  EXPECT_EQ(x, 960 - 300);
  EXPECT_EQ(y, 520 - 200);
  EXPECT_EQ(Main()->GetResizableFlag(), 1u);
  EXPECT_EQ(Main()->GetFullScreenFlag(), 0u);
  EXPECT_EQ(root->GetWidth(), 600);
  Main()->Destroy();

  // A size covering the work area makes a full-screen window without a frame.
  auto* second = new RecordingRoot();
  ASSERT_EQ(app.CreateMainWindowAt(second, -1, kPlaceSizeFraction, FPoint{1.0f, 1.0f}, nullptr,
                                   nullptr, 0),
            0u);
  EXPECT_EQ(Main()->GetFullScreenFlag(), 1u);
  EXPECT_FALSE(Backend().IsDecorated(Main()->GetHandle()));
  EXPECT_EQ(second->GetWidth(), 1920);
  EXPECT_EQ(second->GetHeight(), 1040);
  Main()->Destroy();
}

}  // namespace
}  // namespace shelltest
