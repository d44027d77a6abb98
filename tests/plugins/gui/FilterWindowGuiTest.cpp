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
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/host/FilterColours.h"
#include "plugins/host/FilterRunSession.h"
#include "support/FilterRunStand.h"
#include "support/TestPaths.h"

namespace filterwindowgui {

std::vector<std::string> RunnerCommand() {
  std::vector<std::string> command;
  if (std::string(testpaths::kRunnerEmulator) != "-") command.push_back(testpaths::kRunnerEmulator);
  command.push_back(testpaths::kFilterRunner);
  return command;
}

// The test plug-in draws into the host window its record carries; here that is a window of
// another client, as a plug-in's own would be. Around the picture the window keeps its pixels.
TEST(FilterWindowGui, APluginsPictureShowsOnScreenInTheWindowItNames) {
  std::string error;
  std::unique_ptr<plat::Backend> display = plat::CreateBackend(plat::BackendKind::Gtk, &error);
  if (!display) GTEST_SKIP() << "no display: " << error;
  if (std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "not an X11 display";
  XTestInput server;
  if (!server.Open()) GTEST_SKIP() << "no X test extension";
  plat::SetActiveBackend(display.get());
  const unsigned long window = server.MakePlainWindow(400, 300, 40, 20, 0x101010);
  ASSERT_NE(window, 0u);

  plugintest::FakePluginHost host;
  host.pluginFolder = testpaths::kRunFixtures;
  host.mainWindowId = static_cast<uint32_t>(window);
  CPSFilterPluginManager manager;
  manager.LoadPluginFolders();
  ASSERT_EQ(manager.ScanPlugins(), kStatusOk);
  TestPainting painting(40, 30, "ppp");
  filterrunstand::LayerForwarder forwarder(&painting.Layers());
  SetEngineCommandTarget(&forwarder);
  SetFilterRunnerCommand(RunnerCommand());
  std::vector<plat::SystemPresent> answers;
  SetFilterPixelDisplay(
      [&](const FilterPixelPicture& p) { answers.push_back(PresentFilterPixels(p)); });

  FilterRunRequest request;
  request.layerIndex = 1;
  request.serial = -1;
  for (const auto& category : manager.Categories())
    for (const auto& filter : category->filters)
      if (filter->name == plugintest::Text("Host Window Shower")) request.serial = filter->serial;
  ASSERT_NE(request.serial, -1);
  EXPECT_EQ(manager.RunFilter(request, false), kStatusOk);
  EXPECT_EQ(answers, std::vector<plat::SystemPresent>{plat::SystemPresent::kShown});
  // (2, 1) of the window: the map's first pixel, its masked-out half over the checkerboard.
  EXPECT_EQ(server.ScreenPixel(402, 301), 0xC8000Au);
  EXPECT_EQ(server.ScreenPixel(406, 301), 0xF0F0F0u);
  EXPECT_EQ(server.ScreenPixel(402, 304), 0xC8C00Au) << "its last row";
  EXPECT_EQ(server.ScreenPixel(401, 301), 0x101010u);
  EXPECT_EQ(server.ScreenPixel(402, 305), 0x101010u);
  EXPECT_EQ(server.ScreenPixel(410, 301), 0x101010u);

  SetFilterPixelDisplay(nullptr);
  SetFilterRunnerCommand({});
  SetEngineCommandTarget(nullptr);
  server.DestroyPlainWindow(window);
  plat::SetActiveBackend(nullptr);
}

}  // namespace filterwindowgui
