// A filter's own picture on the screen: the program presents it in the window the plug-in names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PluginTestFolder.h"
#include "engine/layers/RenderTestSupport.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/host/FilterColours.h"
#include "plugins/host/FilterRunSession.h"
#include "support/FilterRunStand.h"
#include "support/TestPaths.h"

namespace filterwindowgui {

// A path of "-" means that no emulator is used, and the runner's own path is then the first word
// of the command. Otherwise the emulator comes first and takes the runner as its argument, so the
// order of the two pushes matters.
std::vector<std::string> RunnerCommand() {
  std::vector<std::string> command;
  if (std::string(testpaths::kRunnerEmulator) != "-") command.push_back(testpaths::kRunnerEmulator);
  command.push_back(testpaths::kFilterRunner);
  return command;
}

// The condition is polled: each round empties the message queue, then sleeps 5 ms, which gives up
// after about five seconds. `done` runs before each round and once more at the end, so it must
// bear being called many times.
template <typename F>
bool PumpUntilShown(plat::Backend& b, F done) {
  for (int i = 0; i < 1000 && !done(); ++i) {
    plat::Message m;
    while (b.PeekMessage(m)) {
    }
    plat::SleepMs(5);
  }
  return done();
}

// The test plug-in draws into the host window its record carries. A window of the program's
// own (the main window, in the program) shows the picture and keeps its pixels around it;
// another client's window, as a plug-in could name any, is refused and keeps all its pixels,
// and the plug-in's display call answers the refusal.
TEST(FilterWindowGui, APluginsPictureShowsOnlyInAWindowOfTheProgramsOwn) {
  std::string error;
  std::unique_ptr<plat::Backend> display = plat::CreateBackend(plat::BackendKind::Gtk, &error);
  if (!display) GTEST_SKIP() << "no display: " << error;
  // The checks below read pixels back from an X server, so a Wayland session is skipped, not
  // failed.
  if (std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "not an X11 display";
  XTestInput server;
  if (!server.Open()) GTEST_SKIP() << "no X test extension";
  plat::SetActiveBackend(display.get());
  const plat::WindowId own =
      display->CreateWindow({"Kolvane own", {400, 300, 40, 20}, false, true});
  ASSERT_NE(own, 0u);
  // One value for each of the 40 x 20 pixels, with a row step of 40. The top byte is alpha, which
  // the screen reads leave out: 0xFF101010 is compared as 0x101010.
  std::vector<uint32_t> dark(40 * 20, 0xFF101010u);
  ASSERT_TRUE(display->Present(own, {dark.data(), 40, 20, 40}, {0, 0, 40, 20}));
  ASSERT_TRUE(display->ShowWindow(own, true));
  int ox = 0, oy = 0;
  // Waits for the origin and for the dark centre pixel together. This also fills ox and oy, on
  // which the later reads of this window rest.
  ASSERT_TRUE(PumpUntilShown(*display, [&] {
    return display->GetClientOrigin(own, ox, oy) &&
           server.ScreenPixel(ox + 20, oy + 10) == 0x101010u;
  }));
  // Its fixed place at (600, 300) gives the screen point (602, 301) used below, which is (2, 1)
  // inside it.
  const unsigned long foreign = server.MakePlainWindow(600, 300, 40, 20, 0x202020);
  ASSERT_NE(foreign, 0u);

  plugintest::FakePluginHost host;
  host.pluginFolder = testpaths::kRunFixtures;
  CPSFilterPluginManager manager;
  manager.LoadPluginFolders();
  ASSERT_EQ(manager.ScanPlugins(), kStatusOk);
  TestPainting painting(40, 30, "ppp");
  filterrunstand::LayerForwarder forwarder(&painting.Layers());
  SetEngineCommandTarget(&forwarder);
  SetFilterRunnerCommand(RunnerCommand());
  // The display handler keeps a reference to this list, so the handler has to be taken off before
  // the list goes out of scope.
  std::vector<plat::SystemPresent> answers;
  SetFilterPixelDisplay([&](const FilterPixelPicture& p) {
    answers.push_back(PresentFilterPixels(p));
    return answers.back();
  });

  FilterRunRequest request;
  // -1 stands for not found, and the assertion after the search stops the test if no filter has
  // the name.
  request.layerIndex = 1;
  request.serial = -1;
  for (const auto& category : manager.Categories())
    for (const auto& filter : category->filters)
      if (filter->name == plugintest::Text("Host Window Shower")) request.serial = filter->serial;
  ASSERT_NE(request.serial, -1);
  // Reads the manager's parameters afresh at each call, so it tells what the latest run handed
  // back.
  auto said = [&] {
    const std::vector<uint8_t>& p = manager.FilterParameters();
    return std::string(p.begin(), p.end());
  };

  // The plug-in's record needs the window system's id, which the backend translates from its own.
  host.mainWindowId = display->SystemWindowId(own);
  ASSERT_NE(host.mainWindowId, 0u);
  EXPECT_EQ(manager.RunFilter(request, false), kStatusOk);
  EXPECT_EQ(answers, std::vector<plat::SystemPresent>{plat::SystemPresent::kShown});
  EXPECT_EQ(said(), "display 0 -50");
  // (2, 1) of the window: the map's first pixel, its masked-out half over the checkerboard.
  EXPECT_EQ(server.ScreenPixel(ox + 2, oy + 1), 0xC8000Au);
  EXPECT_EQ(server.ScreenPixel(ox + 6, oy + 1), 0xF0F0F0u);
  EXPECT_EQ(server.ScreenPixel(ox + 2, oy + 4), 0xC8C00Au) << "its last row";
  // Just left of, below and right of the picture the window is still dark, so what was drawn keeps
  // to columns 2 to 9 and rows 1 to 4.
  EXPECT_EQ(server.ScreenPixel(ox + 1, oy + 1), 0x101010u);
  EXPECT_EQ(server.ScreenPixel(ox + 2, oy + 5), 0x101010u);
  EXPECT_EQ(server.ScreenPixel(ox + 10, oy + 1), 0x101010u);

  for (const unsigned long named : {foreign, server.ScreenRoot()}) {
    SCOPED_TRACE(named == foreign ? "another client's window" : "the screen's root");
    // Emptied so that the comparison below also proves that this run asked for exactly one
    // display.
    answers.clear();
    host.mainWindowId = static_cast<uint32_t>(named);
    // What lies under the point is not known beforehand, above all on the root, so it is read
    // before the run and compared after it.
    const unsigned long under =
        server.ScreenPixel(named == foreign ? 602 : 2, named == foreign ? 301 : 1);
    // A refused picture does not fail the run: the status stays OK, and only the first number in
    // the plug-in's text changes, from 0 to -50.
    EXPECT_EQ(manager.RunFilter(request, false), kStatusOk);
    EXPECT_EQ(answers, std::vector<plat::SystemPresent>{plat::SystemPresent::kRefused});
    EXPECT_EQ(said(), "display -50 -50");
    EXPECT_EQ(server.ScreenPixel(named == foreign ? 602 : 2, named == foreign ? 301 : 1), under);
  }

  // The handler and the command target refer to locals of this test, and the active backend is
  // about to be destroyed, so each is unset while those objects still live.
  SetFilterPixelDisplay(nullptr);
  SetFilterRunnerCommand({});
  SetEngineCommandTarget(nullptr);
  server.DestroyPlainWindow(foreign);
  display->DestroyWindow(own);
  plat::SetActiveBackend(nullptr);
}

}  // namespace filterwindowgui
