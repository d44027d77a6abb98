#pragma once
// The stand of the filter-run tests: a painting of three layers whose middle one holds a
// pattern, the registry scanned over the test modules, the layer manager as the engine, the
// headless backend for the keyboard and the real runner program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PluginTestFolder.h"
#include "engine/backbone/UndoTestSupport.h"
#include "engine/layers/RenderTestSupport.h"
#include "framework/core/gCMessageBox.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/host/FilterRunSession.h"
#include "support/FilterRunStand.h"
#include "support/TestPaths.h"

namespace filterruntest {

constexpr int32_t kWidth = 300;  // two tiles across and down, the last ones cut short
constexpr int32_t kHeight = 260;
constexpr int32_t kLayer = 1;

using filterrunstand::LayerForwarder;

inline std::vector<std::string> Command(const char* program, const std::string& argument = "") {
  std::vector<std::string> command;
  if (std::string(testpaths::kRunnerEmulator) != "-") command.push_back(testpaths::kRunnerEmulator);
  command.push_back(program);
  if (!argument.empty()) command.push_back(argument);
  return command;
}

inline uint32_t Pattern(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 7 % 256) << 16 |
         static_cast<uint32_t>(y * 5 % 256) << 8 | static_cast<uint32_t>((x + y) % 256);
}

inline uint32_t Inverted(uint32_t c) { return (c & 0xFF000000u) | (~c & 0x00FFFFFFu); }

// Gone, or a zombie nothing has waited for yet: it runs no more.
inline bool ProcessEnded(pid_t pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return true;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return true;
  char line[512] = {};
  const size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  const char* close = std::strrchr(line, ')');
  return n == 0 || (close != nullptr && close[1] == ' ' && close[2] == 'Z');
}

// Waits up to two seconds of real time for a process to end.
inline bool ProcessEndsSoon(pid_t pid) {
  for (int i = 0; i < 2000 && !ProcessEnded(pid); ++i) ::usleep(1000);
  return ProcessEnded(pid);
}

// A layer's cell colours, row by row.
inline std::vector<uint32_t> LayerCells(TestPainting& painting, int32_t index) {
  std::vector<uint32_t> out;
  CLayer* layer = painting.Paint(index);
  for (int32_t y = 0; y < layer->GetHeight(); ++y)
    for (int32_t x = 0; x < layer->GetWidth(); ++x) {
      const PaintCell* cell = layer->Cells().PeekCell(x, y);
      out.push_back(cell ? cell->colour : 0u);
    }
  return out;
}

// The registry over the test modules and a painting with the undo journal attached, as the
// engine: runs of the filters of a name on its middle layer.
struct UndoStand {
  // The backend answers before the painting is made.
  struct Headless {
    Headless() { plat::SetActiveBackend(&backend); }
    ~Headless() { plat::SetActiveBackend(nullptr); }
    plat::HeadlessBackend backend;
  };

  UndoStand() : painting(70, 40, "ppp"), forwarder(&painting.Layers()) {
    SetEngineCommandTarget(&forwarder);
    SetFilterRunnerCommand(Command(testpaths::kFilterRunner));
    host.pluginFolder = testpaths::kRunFixtures;
    manager.LoadPluginFolders();
    scanned = manager.ScanPlugins();
  }
  ~UndoStand() {
    SetFilterRunnerCommand({});
    SetEngineCommandTarget(nullptr);
  }
  gCStatus Run(const char* name) {
    FilterRunRequest request;
    request.layerIndex = 1;
    for (const auto& category : manager.Categories())
      for (const auto& filter : category->filters)
        if (filter->name == plugintest::Text(name)) request.serial = filter->serial;
    return manager.RunFilter(request, false);
  }

  Headless headless;
  undotest::Painting painting;
  LayerForwarder forwarder;
  plugintest::FakePluginHost host;
  CPSFilterPluginManager manager;
  gCStatus scanned = kStatusFailure;
};

class FilterRunTest : public ::testing::Test {
 protected:
  explicit FilterRunTest(int32_t width = kWidth, int32_t height = kHeight)
      : painting(width, height, "ppp"), forwarder(&painting.Layers()) {
    forwarder.resolution = 150;
    forwarder.colour = 0xFF102030;
  }

  void SetUp() override {
    plat::SetActiveBackend(&backend);
    HeadlessMessageBoxes().Clear();
    host.pluginFolder = testpaths::kRunFixtures;
    manager.LoadPluginFolders();
    ASSERT_EQ(manager.ScanPlugins(), kStatusOk);
    SetEngineCommandTarget(&forwarder);
    SetFilterRunnerCommand(Command(testpaths::kFilterRunner));
    const int32_t w = painting.Paint(kLayer)->GetWidth(), h = painting.Paint(kLayer)->GetHeight();
    for (int32_t y = 0; y < h && w <= kWidth; ++y)
      for (int32_t x = 0; x < w; ++x)
        painting.Fill(kLayer, {x, y, x + 1, y + 1}, Cell(Pattern(x, y)));
    before = Colours();
  }
  void TearDown() override {
    SetFilterRunWatch(nullptr);
    SetFilterRunnerCommand({});
    SetEngineCommandTarget(nullptr);
    plat::SetManualClock(false);
    plat::SetActiveBackend(nullptr);
  }

  int32_t Serial(const std::string& name) {
    for (const auto& category : manager.Categories())
      for (const auto& filter : category->filters)
        if (filter->name == plugintest::Text(name)) return filter->serial;
    ADD_FAILURE() << "no filter " << name;
    return -7;
  }
  CPSFilter* Filter(const std::string& name) { return manager.FindFilter(Serial(name)); }

  gCStatus Run(const std::string& name, bool repeat = false, int64_t layer = kLayer) {
    FilterRunRequest request;
    request.layerIndex = layer;
    request.serial = repeat ? manager.LastFilter() : Serial(name);
    request.selectionFlag = painting.canvas.GetActiveSelectionMask() ? 1 : 0;
    return manager.RunFilter(request, repeat);
  }

  std::vector<uint32_t> Colours() { return LayerCells(painting, kLayer); }

  // The selectors the last run called, as the fixture wrote them into its parameters.
  std::string Trace() {
    const std::vector<uint8_t>& p = manager.FilterParameters();
    return std::string(p.begin(), p.end());
  }

  std::vector<std::u16string> Messages() {
    std::vector<std::u16string> out;
    for (const auto& box : HeadlessMessageBoxes().Shown()) out.push_back(box.text);
    return out;
  }

  // Selects the left half: a mask value of 0 is fully selected, 0xFFFF not at all.
  void SelectLeftHalf() { SelectLeft(kWidth / 2); }
  void SelectLeft(int32_t columns) {
    CImage16* mask = painting.canvas.GetSelectionMask();
    ASSERT_NE(mask, nullptr);
    for (int32_t y = 0; y < mask->GetHeight(); ++y)
      for (int32_t x = 0; x < mask->GetWidth(); ++x) {
        const uint16_t v = x < columns ? 0 : 0xFFFF;
        std::memcpy(mask->GetPixels() + y * mask->GetStride() + x * 2, &v, 2);
      }
    painting.canvas.SetSelectionOn(1);
  }

  plat::HeadlessBackend backend;
  plugintest::FakePluginHost host;
  CPSFilterPluginManager manager;
  TestPainting painting;
  LayerForwarder forwarder;
  std::vector<uint32_t> before;
};

}  // namespace filterruntest
