// Filter runs through the real runner program and the real fixture modules, on a real painting
// of three layers, with the headless backend standing in for the keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PluginTestFolder.h"
#include "engine/backbone/UndoTestSupport.h"
#include "engine/layers/RenderTestSupport.h"
#include "engine/layers/filter/FilterRequests.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImage.h"
#include "framework/shell/gCProgress.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/host/FilterColours.h"
#include "plugins/host/FilterRunSession.h"
#include "plugins/host/FilterRunner.h"
#include "support/FilterRunStand.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"

namespace filterruntest {

constexpr int32_t kWidth = 300;  // two tiles across and down, the last ones cut short
constexpr int32_t kHeight = 260;
constexpr int32_t kLayer = 1;

using filterrunstand::LayerForwarder;

std::vector<std::string> Command(const char* program, const std::string& argument = "") {
  std::vector<std::string> command;
  if (std::string(testpaths::kRunnerEmulator) != "-") command.push_back(testpaths::kRunnerEmulator);
  command.push_back(program);
  if (!argument.empty()) command.push_back(argument);
  return command;
}

uint32_t Pattern(int32_t x, int32_t y) {
  return 0xFF000000u | static_cast<uint32_t>(x * 7 % 256) << 16 |
         static_cast<uint32_t>(y * 5 % 256) << 8 | static_cast<uint32_t>((x + y) % 256);
}

uint32_t Inverted(uint32_t c) { return (c & 0xFF000000u) | (~c & 0x00FFFFFFu); }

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

  std::vector<uint32_t> Colours() {
    std::vector<uint32_t> out;
    CLayer* layer = painting.Paint(kLayer);
    for (int32_t y = 0; y < layer->GetHeight(); ++y)
      for (int32_t x = 0; x < layer->GetWidth(); ++x) {
        const PaintCell* cell = layer->Cells().PeekCell(x, y);
        out.push_back(cell ? cell->colour : 0u);
      }
    return out;
  }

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

TEST_F(FilterRunTest, InversionMatchesTheLayersPixelsInEveryCase) {
  struct Case {
    const char* filter;
    bool selection;
    int32_t filterCase;
    const char* trace;
  };
  const Case cases[] = {
      {"Invert Flat", false, 1, "12344445"}, {"Invert Flat", true, 2, "12344445"},
      {"Invert", false, 4, "12344445"},      {"Invert", true, 5, "12344445"},
      {"Invert Wide", false, 4, "12344445"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter + std::string(c.selection ? " selected" : ""));
    painting.canvas.SetSelectionOn(0);
    if (c.selection) SelectLeftHalf();
    manager.FreeFilterParameters();
    manager.SetLastFilter(-1);
    EXPECT_EQ(Filter(c.filter)->ChooseCase(c.selection), c.filterCase);
    before = Colours();
    ASSERT_EQ(Run(c.filter), kStatusOk);
    EXPECT_EQ(Trace(), c.trace);
    const std::vector<uint32_t> after = Colours();
    size_t wrong = 0;
    for (size_t i = 0; i < after.size(); ++i) {
      const int32_t x = static_cast<int32_t>(i % kWidth);
      const bool inside = !c.selection || x < kWidth / 2;
      wrong += after[i] != (inside ? Inverted(before[i]) : before[i]);
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(manager.LastFilter(), Serial(c.filter));
    EXPECT_TRUE(Messages().empty());
  }
}

TEST_F(FilterRunTest, TheMaskReachesThePluginAndAFilterThatMasksItselfIsNotMasked) {
  SelectLeftHalf();
  EXPECT_EQ(Filter("Outside Selection")->ChooseCase(true), 2);
  ASSERT_EQ(Run("Outside Selection"), kStatusOk);
  EXPECT_EQ(Filter("Outside Selection")->runAutoMask, 0);
  const std::vector<uint32_t> after = Colours();
  size_t wrong = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    const bool selected = static_cast<int32_t>(i % kWidth) < kWidth / 2;
    wrong += after[i] != (selected ? before[i] : Inverted(before[i]));
  }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(manager.MaskBuffer().data, nullptr) << "the run's buffers went with its mapping";
}

TEST_F(FilterRunTest, TheRecordCarriesTheHostsValues) {
  ASSERT_EQ(Run("Host Values"), kStatusOk);
  // "QlmS" and "8BIM"; RGB with its transparency (case 4) in four planes; 150 ppi in 16.16;
  // the paint colour's components times 257 and as bytes; no main window headless.
  EXPECT_EQ(Trace(),
            "serial 516c6d53 host 3842494d planes 4 size 300x260 filter 0,0,260,300 mode 3 "
            "res 9830400,9830400 case 4 rates 65536,65536 mask 0,1 layer 3,3,3 transparency "
            "1,1,1 bytes 1,1,4,4 depth 8 tiles 256,256,256,256 fore 4112,8224,12336/16,32,48,255 "
            "sampling 1 window 0 big 260,300,260,300,300,0 space 1");
}

TEST_F(FilterRunTest, ProgressIsShownUnderTheFiltersName) {
  struct Titles final : gCProgressHost {
    uint32_t Broadcast(uint32_t id, uint64_t a, uint64_t) override {
      if (id == kProgressBegan)
        titles.emplace_back(
            reinterpret_cast<gCProgress*>(static_cast<uintptr_t>(a))->GetTitle().Text());
      if (id == kProgressEnded) ++ended;
      return 0;
    }
    void EnterModal() override {}
    void LeaveModal() override {}
    uint32_t GetCursorShape() override { return 0; }
    void SetCursorShape(uint32_t) override {}
    std::vector<std::u16string> titles;
    int ended = 0;
  } progress;
  SetProgressHost(&progress);
  const gCStatus status = Run("Progress");
  SetProgressHost(nullptr);
  ASSERT_EQ(status, kStatusOk);
  // One report for the run, made at its first progress call; the layer manager's own follow.
  ASSERT_FALSE(progress.titles.empty());
  EXPECT_EQ(progress.titles[0], u"Progress");
  EXPECT_EQ(std::count(progress.titles.begin(), progress.titles.end(), u"Progress"), 1);
  EXPECT_EQ(progress.ended, static_cast<int>(progress.titles.size()));
  const std::vector<uint32_t> after = Colours();
  EXPECT_EQ(after[7], Inverted(before[7]));
}

TEST(FilterResults, EachPluginResultHasItsStatusAndText) {
  struct Case {
    int16_t result;
    gCStatus status;
    const char16_t* text;
  };
  const Case cases[] = {
      {0, kStatusOk, u""},
      {-128, kStatusCancelled, u"User has cancelled operation.\nwhy"},
      {-111, kStatusNoMemory, u"Not enough memory to perform action.\nwhy"},
      {-109, kStatusNoMemory, u"Not enough memory to perform action.\nwhy"},
      {-108, kStatusNoMemory, u"Not enough memory to perform action.\nwhy"},
      {-50, kStatusBadParameter, u"Bad parameter has been passed.\nwhy"},
      {-23, kStatusOpenFailed, u"An error occurred opening the requested file.\nwhy"},
      {1, kStatusFailure, u"Generic Failure.\nwhy"},
      {-1, kStatusFailure, u"Generic Failure.\nwhy"},
      {32767, kStatusFailure, u"Generic Failure.\nwhy"},
  };
  for (const Case& c : cases) {
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(CPSFilter::ReportResult(c.result, gCString(u"why")), c.status) << c.result;
    if (c.status == kStatusOk) {
      EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
    } else {
      ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u) << c.result;
      EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text, c.text) << c.result;
    }
  }
  for (const int16_t io : {-46, -45, -43, -39, -36, -34, -20, -19}) {
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(CPSFilter::ReportResult(io, gCString()), kStatusReadWrite) << io;
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text,
              u"An error occurred on attempting to read/write data from/to a file stream.");
  }
}

TEST_F(FilterRunTest, OnePlaneAtATimeSwitchesToPlanesOnceAndGivesTheSameResult) {
  ASSERT_EQ(Run("One Plane"), kStatusOk);
  EXPECT_EQ(Trace(), "1234445");
  const std::vector<uint32_t> after = Colours();
  for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i], Inverted(before[i])) << i;
}

TEST_F(FilterRunTest, OutcomesOfRunsThatEndEarly) {
  struct Case {
    const char* filter;
    const char* trace;
    bool kept;  // the parameters survive the run
    std::u16string message;
    bool changed;
  };
  const Case cases[] = {
      // Empty rectangles after start: finish at once.
      {"Empty", "1235", true, u"", false},
      // Planes past the channels or below 0: no continue call, finish still called.
      {"High Plane", "1235", true, u"", false},
      {"Negative Plane", "1235", true, u"", false},
      // An out rectangle past the layer gets no pointer: the loop ends, finish is called.
      {"Outside", "1235", true, u"", false},
      // -50 from a continue call: finish runs (its text shows), the parameters go.
      {"Bad Parameter", "", false, u"Bad parameter has been passed.\nfinish was run", false},
      // -108 from finish after a good loop is success.
      {"Finish Memory", "", false, u"", true},
      // -128 from the options call: cancelled, nothing applied.
      {"Cancel Options", "1", true, u"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    HeadlessMessageBoxes().Clear();
    manager.FreeFilterParameters();
    const std::vector<uint32_t> start = Colours();
    EXPECT_EQ(Run(c.filter), kStatusOk);
    if (c.trace[0] != 0) {
      EXPECT_EQ(Trace(), c.trace);
    }
    EXPECT_EQ(manager.HasFilterParameters(), c.kept || std::string(c.filter) == "Finish Memory");
    const std::vector<std::u16string> shown = Messages();
    if (c.message.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
    }
    EXPECT_EQ(Colours() != start, c.changed);
  }
}

// Case tables whose cases differ: the case follows the chosen case's own input handling, and
// the plug-in gets no transparency to write only when neither case 4 nor case 5 gives any (an
// output pixel of three bytes then).
TEST_F(FilterRunTest, TheCaseAndTheTransparencyOutputFollowEachCasesOwnHandling) {
  struct Case {
    const char* filter;
    bool selection;
    int32_t filterCase;
    const char* seen;
  };
  const Case cases[] = {
      {"Selection Edits Transparency", false, 1, "case 1 column 4"},
      {"Selection Edits Transparency", true, 5, "case 5 column 4"},
      {"Image Edits Transparency", false, 4, "case 4 column 4"},
      {"Image Edits Transparency", true, 2, "case 2 column 4"},
      {"Transparency In Only", false, 4, "case 4 column 3"},
      {"Transparency In Only", true, 5, "case 5 column 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter + std::string(c.selection ? ", selected" : ""));
    painting.canvas.SetSelectionOn(0);
    if (c.selection) SelectLeftHalf();
    manager.FreeFilterParameters();
    manager.SetLastFilter(-1);
    EXPECT_EQ(Filter(c.filter)->ChooseCase(c.selection), c.filterCase);
    ASSERT_EQ(Run(c.filter), kStatusOk);
    EXPECT_EQ(Trace(), c.seen);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Colours(), before) << "the filters write nothing";
  }
}

// A plug-in that cancels after it wrote output, with its own cancel code or a result of 1, from
// a continue call or from finish: the run counts as cancelled though no Escape set the abort
// flag, nothing it wrote reaches the layer and nothing is shown.
TEST_F(FilterRunTest, ACancelAfterOutputDiscardsWhatWasWritten) {
  for (const char* filter :
       {"One After Output", "Cancel After Output", "One From Finish", "Cancel From Finish"}) {
    SCOPED_TRACE(filter);
    HeadlessMessageBoxes().Clear();
    manager.FreeFilterParameters();
    ASSERT_EQ(Run(filter), kStatusOk);
    EXPECT_EQ(Filter(filter)->abort, 0);
    EXPECT_EQ(Colours(), before);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(manager.LastFilter(), Serial(filter));
  }
}

TEST_F(FilterRunTest, ParametersComeBackToTheSameFilterOnly) {
  auto red = [&] { return (Colours()[0] >> 16) & 255u; };
  ASSERT_EQ(Run("Keeper"), kStatusOk);
  EXPECT_EQ(red(), 1u);
  ASSERT_EQ(Run("", true), kStatusOk);  // the repeat
  EXPECT_EQ(red(), 2u);
  ASSERT_EQ(Run("Keeper"), kStatusOk);  // a fresh run of the same filter
  EXPECT_EQ(red(), 3u);
  ASSERT_EQ(Run("Keeper Two"), kStatusOk);  // another filter starts with none
  EXPECT_EQ(red(), 1u);
  ASSERT_EQ(Run("Keeper"), kStatusOk);
  EXPECT_EQ(red(), 1u);
  // The rest of the layer stayed.
  const std::vector<uint32_t> after = Colours();
  EXPECT_TRUE(std::equal(after.begin() + 1, after.end(), before.begin() + 1));

  // After a rescan there is no last filter: repeating runs nothing.
  ASSERT_EQ(manager.ScanPlugins(), kStatusOk);
  forwarder.seen.clear();
  FilterRunRequest repeat;
  repeat.layerIndex = kLayer;
  repeat.serial = -1;
  EXPECT_EQ(manager.HandleMessage(kMsgFilterRun, 0, reinterpret_cast<uint64_t>(&repeat), 1), 0);
  EXPECT_TRUE(forwarder.seen.empty());
}

TEST_F(FilterRunTest, ARepeatMakesNoOptionsCallAndKeepsTheParameters) {
  ASSERT_EQ(Run("Invert"), kStatusOk);
  ASSERT_EQ(Run("", true), kStatusOk);
  // The second run's trace follows the first's in the kept parameters, without a 1.
  EXPECT_EQ(Trace(),
            "12344445"
            "2344445");
  EXPECT_EQ(Colours(), before) << "inverted twice";
}

TEST_F(FilterRunTest, AModuleThatIsGoneRunsNothingAndSaysNothing) {
  ScopedTempFolder folder;
  const std::string copy = folder.Path() + "/copy.8bf";
  std::filesystem::copy_file(std::string(testpaths::kRunFixtures) + "/run_filters.8bf", copy);
  plugintest::FakePluginHost other;
  other.pluginFolder = folder.Path();
  CPSFilterPluginManager registry;
  registry.LoadPluginFolders();
  ASSERT_EQ(registry.ScanPlugins(), kStatusOk);
  int32_t serial = -1;
  for (const auto& category : registry.Categories())
    for (const auto& filter : category->filters)
      if (filter->name == plugintest::Text("Invert Flat")) serial = filter->serial;
  ASSERT_NE(serial, -1);
  std::filesystem::remove(copy);
  FilterRunRequest request;
  request.layerIndex = kLayer;
  request.serial = serial;
  EXPECT_EQ(registry.RunFilter(request, false), kStatusOk);
  EXPECT_EQ(registry.FindFilter(serial)->abort, 0);
  EXPECT_EQ(Colours(), before);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FilterRunTest, ALayerTheLayerManagerRefusesRunsNothing) {
  EXPECT_EQ(Run("Invert", false, 7), kStatusOk);
  EXPECT_EQ(forwarder.seen, std::vector<uint32_t>{kMsgFilterOpen});
  EXPECT_FALSE(manager.HasFilterParameters());
  EXPECT_EQ(manager.LastFilter(), -1);
  FilterRunRequest unknown;
  unknown.layerIndex = kLayer;
  unknown.serial = 99999;
  EXPECT_EQ(manager.RunFilter(unknown, false), kStatusBadParameter);
}

TEST_F(FilterRunTest, EscapeStopsBeforeTheNextContinueAndDiscardsTheImage) {
  bool sent = false;
  SetFilterRunWatch([&] {
    if (sent) return;
    sent = true;
    plat::Message key;
    key.id = 0x100;
    key.w = 27;
    backend.Queue().Post(key);
  });
  ASSERT_EQ(Run("Progress"), kStatusOk);
  EXPECT_TRUE(sent);
  EXPECT_EQ(Filter("Progress")->abort, 1);
  const std::string trace = Trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '5') << trace;
  EXPECT_EQ(Colours(), before);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(backend.Queue().Size(), 0u) << "the Escape key-down was taken";
}

TEST_F(FilterRunTest, APluginThatCrashesOrAbortsFailsTheRunAndLeavesThePainting) {
  for (const char* name : {"Null Write", "Abort"}) {
    SCOPED_TRACE(name);
    HeadlessMessageBoxes().Clear();
    forwarder.seen.clear();
    EXPECT_EQ(Run(name), kStatusFailure);
    EXPECT_EQ(Colours(), before);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], u"Generic Failure.\nThe filter stopped working");
    EXPECT_EQ(forwarder.seen.back(), kMsgFilterEnd);
  }
  // The program runs on: the next run works.
  ASSERT_EQ(Run("Invert Flat"), kStatusOk);
  EXPECT_EQ(Colours()[5], Inverted(before[5]));
}

TEST_F(FilterRunTest, ALoopingPluginIsKilledThreeSecondsAfterEscape) {
  plat::SetManualClock(true, 1000000);
  int passes = 0;
  bool sent = false;
  SetFilterRunWatch([&] {
    ++passes;
    if (!sent && passes > 20) {
      sent = true;
      backend.InjectKey(27, true);
    } else if (sent) {
      plat::AdvanceManualClock(500 * 1000);
    }
  });
  EXPECT_EQ(Run("Loop"), kStatusOk);
  backend.InjectKey(27, false);
  EXPECT_TRUE(sent);
  EXPECT_EQ(Filter("Loop")->abort, 1);
  EXPECT_EQ(Colours(), before);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FilterRunTest, AMissingEntryPointRunsNothing) {
  EXPECT_EQ(Run("Missing Entry"), kStatusOk);
  EXPECT_EQ(Colours(), before);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FilterRunTest, ARunnerThatBreaksTheProtocolIsRefused) {
  const char* modes[] = {
      "silent-exit",        "wrong-version",           "no-hello",
      "rect-outside",       "negative-rect",           "row-overflow",
      "offset-past-region", "plane-past-channels",     "planes-disagree",
      "region-unknown",     "buffer-wider-than-layer", "huge-payload",
      "unknown-kind",       "payload-on-transfer",     "long-error-text",
      "die-after-hello",    "two-parameters",          "short-record",
      "orphan-socket",      "shrink-mapping",
  };
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    HeadlessMessageBoxes().Clear();
    SetFilterRunnerCommand(Command(testpaths::kFakeFilterRunner, mode));
    EXPECT_EQ(Run("Invert Flat"), kStatusFailure);
    EXPECT_EQ(Colours(), before);
    EXPECT_EQ(Messages().size(), 1u);
  }
}

// With the undo journal attached: a failed run leaves the journal as it was, a finished one is
// undone as one step.
TEST(FilterRunUndo, AFailedRunLeavesTheJournalAndAFinishedOneIsUndone) {
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  undotest::Painting p(70, 40, "ppp");
  LayerForwarder forwarder(&p.Layers());
  SetEngineCommandTarget(&forwarder);
  SetFilterRunnerCommand(Command(testpaths::kFilterRunner));
  plugintest::FakePluginHost host;
  host.pluginFolder = testpaths::kRunFixtures;
  CPSFilterPluginManager manager;
  manager.LoadPluginFolders();
  ASSERT_EQ(manager.ScanPlugins(), kStatusOk);
  auto run = [&](const char* name) {
    FilterRunRequest request;
    request.layerIndex = 1;
    for (const auto& category : manager.Categories())
      for (const auto& filter : category->filters)
        if (filter->name == plugintest::Text(name)) request.serial = filter->serial;
    return manager.RunFilter(request, false);
  };
  const std::vector<uint64_t> empty = p.State();
  ASSERT_EQ(p.Stroke(1, {5, 5, 60, 30}, undotest::Cell(0xFF204080u)), kStatusOk);
  const std::vector<uint64_t> stroked = p.State();
  ASSERT_NE(stroked, empty);

  EXPECT_EQ(run("Null Write"), kStatusFailure);
  EXPECT_EQ(p.State(), stroked);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), empty) << "the one step back is still the stroke";
  p.journal.Step(0);
  EXPECT_EQ(p.State(), stroked);

  HeadlessMessageBoxes().Clear();
  EXPECT_EQ(run("Invert Flat"), kStatusOk);
  EXPECT_NE(p.State(), stroked);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), stroked) << "the filter is one step";

  SetFilterRunnerCommand({});
  SetEngineCommandTarget(nullptr);
  plat::SetActiveBackend(nullptr);
}

// A layer manager that opens runs on a layer of the given size and notes what it is sent.
TEST_F(FilterRunTest, TheRunnerLearnsTheLayersCountAndDescriptions) {
  SetFilterRunnerCommand(Command(testpaths::kFakeFilterRunner, "ask-layers"));
  ASSERT_EQ(Run("Invert Flat"), kStatusOk);
  FilterLayerDescription layer;
  layer.layerIndex = 1;
  ASSERT_EQ(painting.Layers().DescribeLayer(&layer), kStatusOk);
  EXPECT_EQ(Trace(), "count 3 status 0 type " + std::to_string(layer.type) + " name " +
                         std::string(layer.name.ToUtf8().CStr()));
  EXPECT_EQ(Colours(), before) << "a runner that wrote nothing changes nothing";
  EXPECT_TRUE(Messages().empty());
}

class SizedLayers final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    seen.push_back(id);
    auto* target = reinterpret_cast<FilterLayerRequest*>(static_cast<uintptr_t>(b));
    if (id == kMsgFilterOpen) {
      target->width = width;
      target->height = height;
      target->bitsPerPixel = 32;
      target->bitsPerChannel = 8;
    }
    if (id == kMsgFilterEnd) endedWidth = target->width;
    return 0;
  }
  int32_t width = 0, height = 0, endedWidth = -1;
  std::vector<uint32_t> seen;
};

TEST(FilterRunLimits, ALayerPastTheRecordsSixteenBitsIsRefusedBeforeTheRunnerStarts) {
  plugintest::FakePluginHost host;
  host.pluginFolder = testpaths::kRunFixtures;
  CPSFilterPluginManager manager;
  manager.LoadPluginFolders();
  ASSERT_EQ(manager.ScanPlugins(), kStatusOk);
  // A runner that would fail the run if it were started.
  SetFilterRunnerCommand(Command(testpaths::kFakeFilterRunner, "silent-exit"));
  HeadlessMessageBoxes().Clear();
  struct Case {
    int32_t width, height;
  };
  for (const Case c : {Case{40000, 2}, Case{2, 32768}}) {
    SizedLayers layers;
    layers.width = c.width;
    layers.height = c.height;
    SetEngineCommandTarget(&layers);
    FilterRunRequest request;
    request.serial = manager.Categories().front()->filters.front()->serial;
    EXPECT_EQ(manager.RunFilter(request, false), kStatusBadParameter);
    EXPECT_EQ(layers.seen, (std::vector<uint32_t>{kMsgFilterOpen, kMsgFilterEnd}));
    EXPECT_EQ(layers.endedWidth, 0) << "the working copy is discarded";
  }
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  EXPECT_EQ(manager.LastFilter(), -1);
  SetEngineCommandTarget(nullptr);
  SetFilterRunnerCommand({});
}

// One runner serves run after run: each run's mask and tiles are its own, whatever an earlier
// run with a larger or smaller selection left in the memory they share.
TEST_F(FilterRunTest, AKeptRunnerGivesEachRunItsOwnSelection) {
  struct Case {
    const char* filter;
    bool invertsSelected;  // the host masks the result, or the plug-in writes outside itself
  };
  std::vector<uint32_t> previous = before;
  for (const Case c : {Case{"Outside Selection", false}, Case{"Invert Flat", true}})
    for (const int32_t columns : {kWidth / 2, kWidth / 5, kWidth - 7, 1, kWidth}) {
      SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(columns));
      SelectLeft(columns);
      ASSERT_EQ(Run(c.filter), kStatusOk);
      const std::vector<uint32_t> after = Colours();
      size_t wrong = 0;
      for (size_t i = 0; i < after.size(); ++i) {
        const bool selected = static_cast<int32_t>(i % kWidth) < columns;
        wrong += after[i] != (selected == c.invertsSelected ? Inverted(previous[i]) : previous[i]);
      }
      EXPECT_EQ(wrong, 0u);
      previous = after;
    }
  EXPECT_EQ(manager.Runner().Starts(), 1u) << "the runner was kept";
  EXPECT_TRUE(Messages().empty());
}

bool IsZombie(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A kept runner killed while it waits: the next run goes to a new runner and works, and how the
// old one ended is known. Once it is found dead before the run starts, once only when the run's
// start finds nobody there; with a packed image and with a starting image made in the mapping.
TEST_F(FilterRunTest, ARunnerThatDiedBetweenRunsIsReplaced) {
  for (const char* filter : {"Invert Flat", "Invert"})
    for (const bool seenDead : {true, false}) {
      SCOPED_TRACE(std::string(filter) + (seenDead ? " seen dead" : ""));
      ASSERT_EQ(Run(filter), kStatusOk);
      FilterRunner& runner = manager.Runner();
      const uint32_t starts = runner.Starts();
      const int pid = runner.Child().Pid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(::kill(pid, SIGKILL), 0);
      for (int i = 0; seenDead && i < 2000 && !IsZombie(pid); ++i) ::usleep(1000);
      std::vector<uint32_t> expected = Colours();
      for (uint32_t& c : expected) c = Inverted(c);
      EXPECT_EQ(Run(filter), kStatusOk);
      EXPECT_EQ(Colours(), expected);
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(runner.Starts(), starts + 1);
      EXPECT_EQ(runner.LostState(), plat::ChildState::Signalled);
      EXPECT_EQ(runner.LostCode(), SIGKILL);
    }
}

// A kept runner that goes when the next run's start reaches it, before it says it has it: that
// run goes to a new runner instead of failing.
// The runner writes nothing: what comes back is the starting image, made in the mapping for
// "Invert" and carried to the new runner's.
TEST_F(FilterRunTest, ARunnerGoneWhenTheNextStartArrivesIsReplacedForThatRun) {
  SetFilterRunnerCommand(Command(testpaths::kFakeFilterRunner, "serve-then-leave"));
  uint32_t starts = 0;
  for (const char* filter : {"Invert Flat", "Invert"}) {
    SCOPED_TRACE(filter);
    ASSERT_EQ(Run(filter), kStatusOk);
    EXPECT_EQ(manager.Runner().Starts(), starts + 1);
    ASSERT_EQ(Run(filter), kStatusOk);
    starts += 2;
    EXPECT_EQ(manager.Runner().Starts(), starts);
    EXPECT_EQ(manager.Runner().LostState(), plat::ChildState::Exited);
    EXPECT_EQ(manager.Runner().LostCode(), 0);
    EXPECT_EQ(Colours(), before);
    EXPECT_TRUE(Messages().empty());
  }
}

// A small, a larger, a narrow tall and the small layer again through one runner: the mapping
// grows for the larger ones, serves the small one after, and every result is the layer's own.
TEST(FilterRunSizes, OneRunnerServesLayersOfEverySize) {
  SetFilterRunnerCommand(Command(testpaths::kFilterRunner));
  FilterRunner runner;
  struct Case {
    int32_t width, height;
  };
  uint64_t grownTo = 0;
  for (const Case c : {Case{40, 30}, Case{300, 260}, Case{17, 300}, Case{40, 30}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    filterrunstand::OpenedRun stand(c.width, c.height, 0xFF336699u);
    ASSERT_EQ(stand.target.width, c.width);
    CImageBase* colour = stand.target.colourImage;
    CImageBase* buffer = stand.target.bufferImage;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const uint32_t p = Pattern(x, y);
        std::memcpy(colour->GetPixels() + y * colour->GetStride() + x * 4, &p, 4);
      }
    const std::vector<uint8_t> was(buffer->GetPixels(),
                                   buffer->GetPixels() + buffer->GetStride() * c.height);
    FilterRunStart start;
    start.module = std::string(testpaths::kRunFixtures) + "/run_filters.8bf";
    start.entry = "Invert";
    start.name = "Invert";
    start.flags = runnerproto::kFlagInitialise | runnerproto::kFlagAutoMask;
    FilterRunSession session(&stand.forwarder, &stand.target, &runner);
    const FilterRunEnd end = session.Run(start);
    ASSERT_EQ(end.kind, FilterRunEnd::kFinished);
    EXPECT_EQ(end.done.values[runnerproto::kDoneStatus], 0u);
    size_t wrong = 0;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const uint8_t* in = colour->GetPixels() + y * colour->GetStride() + x * 4;
        const uint8_t* out = buffer->GetPixels() + y * buffer->GetStride() + x * 4;
        const uint8_t* old = was.data() + y * buffer->GetStride() + x * 4;
        wrong += out[0] != 255 - in[0] || out[1] != 255 - in[1] || out[2] != 255 - in[2] ||
                 out[3] != old[3];
      }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GE(runner.MappingBytes(), runnerproto::MakeLayout(c.width, c.height, 1).total);
    EXPECT_GE(runner.MappingBytes(), grownTo) << "never made smaller";
    grownTo = runner.MappingBytes();
  }
  EXPECT_EQ(runner.Starts(), 1u);
  SetEngineCommandTarget(nullptr);
  SetFilterRunnerCommand({});
}

}  // namespace filterruntest

namespace filterruntest {

// The suite user calls every suite inside a real run; the chooser is the headless one.
class SuiteRunTest : public FilterRunTest {
 protected:
  void SetUp() override {
    FilterRunTest::SetUp();
    plat::HeadlessFileDialogs().Clear();
    SetFilterCustomColours({});
  }
  void TearDown() override {
    plat::HeadlessFileDialogs().Clear();
    SetFilterCustomColours({});
    SetFilterPixelDisplay(nullptr);
    FilterRunTest::TearDown();
  }
  std::string Expected(const char* chosen) {
    return std::string(
               "buffer 0 v2 53214664,1 new 1,1 gone 1 express 0,0 handles 0 1,0,8,90,0 "
               "zstring 4 42554646 0 abc colourspace 0,1 chose 0 ") +
           chosen + " gamut 0 small -50 blocks 0,0 equal 1 descriptors 1,1,18";
  }
};

TEST_F(SuiteRunTest, EverySuiteAnswersInsideARealRun) {
  plat::ColourAnswer answer;
  answer.chosen = true;
  answer.colour = 0x123456;
  plat::HeadlessFileDialogs().QueueColourAnswer(answer);
  ASSERT_EQ(Run("Suite User"), kStatusOk);
  EXPECT_EQ(Trace(), Expected("18,52,86"));
  const auto& asked = plat::HeadlessFileDialogs().ColourRequests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].initial, 0xFF0000u) << "the chooser starts on the plug-in's red";
  EXPECT_EQ(Colours(), before) << "the suite user changes no pixels";
}

TEST_F(SuiteRunTest, ACancelledChooserLeavesTheComponentsAndCustomColoursLastTheProcess) {
  std::array<uint32_t, 16> custom{};
  for (size_t i = 0; i < custom.size(); ++i) custom[i] = 0x010101u * static_cast<uint32_t>(i);
  plat::ColourAnswer cancelled;
  cancelled.chosen = false;
  cancelled.colour = 0x00FF00;  // what a cancelled chooser showed last is not taken
  cancelled.custom = custom;
  plat::HeadlessFileDialogs().QueueColourAnswer(cancelled);
  ASSERT_EQ(Run("Suite User"), kStatusOk);
  EXPECT_EQ(Trace(), Expected("255,0,0"));
  EXPECT_EQ(FilterCustomColours(), custom);
  // The next run's chooser offers the colours the last one left.
  manager.FreeFilterParameters();
  ASSERT_EQ(Run("Suite User"), kStatusOk);
  const auto& asked = plat::HeadlessFileDialogs().ColourRequests();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].custom, (std::array<uint32_t, 16>{}));
  EXPECT_EQ(asked[1].custom, custom);
  EXPECT_EQ(Trace(), Expected("255,0,0"));
}

// A plug-in that leaves a handle and a registered operation behind finds neither in its next
// run, though the same runner serves it: each run starts as in a new process.
TEST_F(SuiteRunTest, NothingAPluginLeftInTheRunnerReachesTheNextRun) {
  auto seen = [&] {
    const std::vector<uint8_t>& p = manager.FilterParameters();
    const size_t skip = sizeof(void*) + 1;
    return p.size() > skip ? std::string(p.begin() + static_cast<std::ptrdiff_t>(skip), p.end())
                           : std::string();
  };
  ASSERT_EQ(Run("Leftovers"), kStatusOk);
  EXPECT_EQ(seen(), "run 0 stale -1 operation 0");
  ASSERT_EQ(Run("Leftovers"), kStatusOk);
  EXPECT_EQ(seen(), "run 1 stale 0 operation 0");
  ASSERT_EQ(Run("Leftovers", true), kStatusOk);
  EXPECT_EQ(seen(), "run 2 stale 0 operation 0");
  EXPECT_EQ(manager.Runner().Starts(), 1u);
}

TEST_F(SuiteRunTest, APluginsPictureReachesTheProgramsDisplay) {
  std::vector<FilterPixelPicture> shown;
  std::vector<uint32_t> pixels;
  SetFilterPixelDisplay([&](const FilterPixelPicture& p) {
    shown.push_back(p);
    pixels.assign(p.pixels.begin(), p.pixels.end());
  });
  ASSERT_EQ(Run("Pixel Shower"), kStatusOk);
  EXPECT_EQ(Trace(), "display 0 -50");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].width, 8);
  EXPECT_EQ(shown[0].height, 4);
  EXPECT_EQ(shown[0].column, 2);
  EXPECT_EQ(shown[0].row, 1);
  EXPECT_EQ(shown[0].window, 0xA0B0C1u) << "the window the plug-in named";
  ASSERT_EQ(pixels.size(), 32u);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const uint32_t checker = (((x + 2) ^ (y + 1)) & 4) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
      const uint32_t colour =
          0xFF000000u | 200u << 16 | static_cast<uint32_t>((y * 8 + x) * 8) << 8 | 10u;
      EXPECT_EQ(pixels[static_cast<size_t>(y * 8 + x)], x < 4 ? colour : checker) << x << "," << y;
    }
}

// What a present answers before any window is drawn to: no backend, no window named, one the
// display does not know, fewer pixels than the picture's size.
TEST(FilterPixelPresent, PicturesThatReachNoWindowSayWhy) {
  const std::vector<uint32_t> four(4, 0xFF102030u);
  struct Case {
    const char* what;
    bool backend;
    uint32_t window;
    int32_t width, height;
    size_t pixels;
    plat::SystemPresent answer;
  };
  const Case cases[] = {
      {"no backend", false, 0x42, 2, 2, 4, plat::SystemPresent::kNoDisplay},
      {"no window named", true, 0, 2, 2, 4, plat::SystemPresent::kNoWindow},
      {"an unknown window", true, 0x43, 2, 2, 4, plat::SystemPresent::kNoWindow},
      {"too few pixels", true, 0x42, 2, 3, 4, plat::SystemPresent::kEmpty},
      {"no width", true, 0x42, 0, 2, 4, plat::SystemPresent::kEmpty},
      {"shown", true, 0x42, 2, 2, 4, plat::SystemPresent::kShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::HeadlessBackend backend;
    backend.AddSystemWindow(0x42);
    plat::SetActiveBackend(c.backend ? &backend : nullptr);
    FilterPixelPicture picture;
    picture.width = c.width;
    picture.height = c.height;
    picture.column = 3;
    picture.row = 5;
    picture.window = c.window;
    picture.pixels = std::span<const uint32_t>(four.data(), c.pixels);
    EXPECT_EQ(PresentFilterPixels(picture), c.answer);
    EXPECT_EQ(backend.SystemWindowPresents().size(), c.answer == plat::SystemPresent::kShown);
    plat::SetActiveBackend(nullptr);
  }
}

// Presented as the program does it, the picture lands in the plug-in's window at the place it
// asked for; a window the display does not know gets nothing.
TEST_F(SuiteRunTest, APluginsPictureIsPresentedInTheWindowItNames) {
  std::vector<plat::SystemPresent> answers;
  SetFilterPixelDisplay(
      [&](const FilterPixelPicture& p) { answers.push_back(PresentFilterPixels(p)); });
  ASSERT_EQ(Run("Pixel Shower"), kStatusOk);
  ASSERT_EQ(answers, std::vector<plat::SystemPresent>{plat::SystemPresent::kNoWindow});
  EXPECT_TRUE(backend.SystemWindowPresents().empty());

  backend.AddSystemWindow(0xA0B0C1u);
  ASSERT_EQ(Run("Pixel Shower"), kStatusOk);
  ASSERT_EQ(answers.back(), plat::SystemPresent::kShown);
  ASSERT_EQ(backend.SystemWindowPresents().size(), 1u);
  const auto& shown = backend.SystemWindowPresents()[0];
  EXPECT_EQ(shown.systemWindow, 0xA0B0C1u);
  EXPECT_EQ(shown.x, 2);
  EXPECT_EQ(shown.y, 1);
  EXPECT_EQ(shown.width, 8);
  EXPECT_EQ(shown.height, 4);
  ASSERT_EQ(shown.pixels.size(), 32u);
  EXPECT_EQ(shown.pixels[0], 0xFF000000u | 200u << 16 | 10u);
  EXPECT_EQ(shown.pixels[7], 0xFFE0E0E0u) << "the checkerboard where the mask hides the map";
}

}  // namespace filterruntest

namespace filterruntest {

std::vector<uint32_t> LayerCells(TestPainting& painting, int32_t index) {
  std::vector<uint32_t> out;
  CLayer* layer = painting.Paint(index);
  for (int32_t y = 0; y < layer->GetHeight(); ++y)
    for (int32_t x = 0; x < layer->GetWidth(); ++x) {
      const PaintCell* cell = layer->Cells().PeekCell(x, y);
      out.push_back(cell ? cell->colour : 0u);
    }
  return out;
}

// The channel user reads the merged image and the selection through the document's ports and
// writes the filtered layer's channels; its write to layer 0's port is refused.
TEST_F(SuiteRunTest, TheChannelUserCopiesTheMergedImageAndABlurredSelectionIntoItsLayer) {
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      painting.Fill(0, {x, y, x + 1, y + 1}, Cell(0xFF000000u | static_cast<uint32_t>(x) << 8));
  const std::vector<uint32_t> layer0 = LayerCells(painting, 0);
  {
    // The merged image is what the renderer last drew.
    CKV3Renderer renderer;
    ASSERT_EQ(renderer.SetUp(), 0u);
    SetCanvasRenderer(&renderer);
    const gCStatus rendered = painting.canvas.RenderAll(kRenderAllLayers, 0, 1);
    SetCanvasRenderer(nullptr);
    ASSERT_EQ(rendered, kStatusOk);
  }
  SelectLeftHalf();
  ASSERT_EQ(Run("Channel User"), kStatusOk);
  EXPECT_EQ(Trace(),
            "ports 0 layers 3 writable 2 selection 1 copy 0,0 copy 0,0 selection 0,0,0 other "
            "5061726d forged 5061726d");
  EXPECT_EQ(LayerCells(painting, 0), layer0) << "layer 0 is left byte for byte";
  // The filtered layer, as a picture looked at by eye: red and green from the merged image,
  // blue the selection's left half blurred at its edge.
  const std::vector<uint32_t> after = Colours();
  CImage picture(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t c = after[static_cast<size_t>(y * kWidth + x)];
      const uint32_t bgra = 0xFF000000u | (c & 0x00FFFFFFu);
      std::memcpy(picture.GetPixels() + y * picture.GetStride() + x * 4, &bgra, 4);
    }
  EXPECT_TRUE(
      golden::MatchesGolden(picture, std::string(testpaths::kGoldenDir) + "/channel-user.png"));
  // The blue channel: the selection blurred; fully selected (255) far left, not at all far
  // right, a ramp at the edge. The filter writes outside the selection itself.
  EXPECT_EQ(after[static_cast<size_t>(10 * kWidth + 5)] & 255u, 255u);
  EXPECT_EQ(after[static_cast<size_t>(10 * kWidth + kWidth - 5)] & 255u, 0u);
  const uint32_t edge = after[static_cast<size_t>(10 * kWidth + kWidth / 2)] & 255u;
  EXPECT_GT(edge, 0u);
  EXPECT_LT(edge, 255u);
}

}  // namespace filterruntest
