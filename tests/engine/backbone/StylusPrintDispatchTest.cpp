// The engine answers the stylus panel's messages and the print command through its dispatcher,
// with its own tools, colours, canvas and print manager behind them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "BackboneTestSupport.h"
#include "engine/backbone/core/PrintManager.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "platform/Printing.h"

namespace wiretest {

using namespace engine_msg;
using backbonetest::BackboneStand;
using backbonetest::Ptr;

// Two pens as the tablet reports them: physical id above, cursor type below.
constexpr uint64_t kPenA = (uint64_t{7} << 32) | 0x802u;
constexpr uint64_t kPenB = (uint64_t{9} << 32) | 0x804u;

class StylusPrintDispatchTest : public BackboneStand {
 protected:
  void SetUp() override {
    BackboneStand::SetUp();
    StartEngine();
    plat::HeadlessPrinter().Clear();
  }
  void TearDown() override {
    plat::HeadlessPrinter().Clear();
    BackboneStand::TearDown();
  }

  void SelectTool(uint32_t id) { EXPECT_EQ(Send(kSelectTool, id), 0); }
  void SetWeight(float weight) { EXPECT_EQ(Send(kToolWeight, Ptr(&weight)), 0); }
  void SetRgb(float r, float g, float b) {
    float rgb[3] = {r, g, b};
    EXPECT_EQ(Send(kFirstRgb, Ptr(rgb)), 0);
  }
  uint32_t CurrentToolId() {
    uint32_t id = 0;
    EXPECT_EQ(Send(kCurrentToolId, Ptr(&id), 0), 0);
    return id;
  }
  CStylusState* Find(uint64_t key) {
    StylusStateQuery query;
    query.key = key;
    EXPECT_EQ(Send(kMsgFindStylusState, Ptr(&query), 0), 0);
    return query.out;
  }
  // The keys the interface heard with one notification, in order.
  std::vector<uint64_t> UiKeys(uint32_t id) const {
    std::vector<uint64_t> keys;
    for (const backbonetest::Seen& s : log)
      if (s.who == "ui" && s.id == id) keys.push_back(s.b);
    return keys;
  }
};

TEST_F(StylusPrintDispatchTest, EachPenKeepsItsToolSettingsAndColours) {
  // Pen A paints with the pencil, weight 0.3, in red.
  SelectTool(kToolPencil);
  SetWeight(0.3f);
  SetRgb(1.0f, 0.0f, 0.0f);
  ASSERT_EQ(engine->SwitchStylusState(kPenA), kStatusOk);
  EXPECT_EQ(UiKeys(kMsgStylusStateAdded), std::vector<uint64_t>{kPenA});

  // Pen B arrives: A is stored as it was left.
  ASSERT_EQ(engine->SwitchStylusState(kPenB), kStatusOk);
  CStylusState* a = Find(kPenA);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->toolId, static_cast<uint32_t>(kToolPencil));
  EXPECT_GT(a->Settings().GetSize(), 0);
  EXPECT_FLOAT_EQ(a->colours.first.red, 1.0f);
  EXPECT_EQ(UiKeys(kMsgStylusChanged), std::vector<uint64_t>{kPenA});

  // With B the oil brush in blue, and the pencil is changed meanwhile.
  SelectTool(kToolOilPaint);
  SetRgb(0.0f, 0.0f, 1.0f);
  engine->FindTool(kToolPencil, 0)->SetWeight(0.9f);

  // Back to A: the pencil at 0.3 in red again, and the engine heard the settings restored.
  log.clear();
  ASSERT_EQ(engine->SwitchStylusState(kPenA), kStatusOk);
  EXPECT_EQ(CurrentToolId(), static_cast<uint32_t>(kToolPencil));
  EXPECT_FLOAT_EQ(engine->GetCurrentTool()->GetWeight(), 0.3f);
  EXPECT_FLOAT_EQ(engine->GetColourState().first.red, 1.0f);
  EXPECT_FLOAT_EQ(engine->GetColourState().first.blue, 0.0f);
  EXPECT_TRUE(UiSaw(kToolSettingsRestored));
  EXPECT_TRUE(UiSaw(kColourAnnounce));
  EXPECT_EQ(UiKeys(kMsgStylusChanged), (std::vector<uint64_t>{kPenB, kPenA}));
  CStylusState* b = Find(kPenB);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->toolId, static_cast<uint32_t>(kToolOilPaint));
  EXPECT_FLOAT_EQ(b->colours.first.blue, 1.0f);

  // The same pen reported again changes nothing.
  log.clear();
  ASSERT_EQ(engine->SwitchStylusState(kPenA), kStatusOk);
  EXPECT_TRUE(log.empty());
}

TEST_F(StylusPrintDispatchTest, ThePanelsRowsReadAndChangeTheStates) {
  SelectTool(kToolPencil);
  ASSERT_EQ(engine->SwitchStylusState(kPenA), kStatusOk);
  ASSERT_EQ(engine->SwitchStylusState(kPenB), kStatusOk);
  log.clear();

  // The rows that change states: each answers 0 and, sent as a notice, travels on to the
  // interface.
  struct Row {
    const char* what;
    uint32_t id;
    uint64_t key;
    std::function<void()> check;
  };
  const Row rows[] = {
      {"capture B", kMsgCaptureStylusState, kPenB,
       [&] { EXPECT_EQ(Find(kPenB)->toolId, static_cast<uint32_t>(kToolPencil)); }},
      {"forget B", kMsgForgetStylusTool, kPenB,
       [&] {
         EXPECT_EQ(Find(kPenB)->toolId, 0u);
         EXPECT_EQ(Find(kPenB)->Settings().GetSize(), 0);
       }},
      {"remove A", kMsgRemoveStylusStates, kPenA, [&] { EXPECT_EQ(Find(kPenA), nullptr); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    log.clear();
    EXPECT_EQ(Send(row.id, row.key), 0);
    EXPECT_TRUE(UiSaw(row.id));
    row.check();
  }

  // The array, the pen in use and the switch.
  CStylusStateArray* array = nullptr;
  EXPECT_EQ(Send(kMsgStylusStateArray, Ptr(&array), 0), 0);
  EXPECT_EQ(array, &engine->GetStylusStates().States());
  EXPECT_EQ(array->Count(), 1);
  uint64_t current = 0;
  EXPECT_EQ(Send(kMsgCurrentStylus, Ptr(&current), 0), 0);
  EXPECT_EQ(current, kPenB);
  uint32_t on = 0;
  EXPECT_EQ(Send(kMsgStylusStatesSwitch, Ptr(&on), 0), 0);
  EXPECT_EQ(on, 1u);
  on = 0;
  EXPECT_EQ(Send(kMsgStylusStatesSwitch, Ptr(&on), 1), 0);
  EXPECT_EQ(engine->GetStylusStates().IsOn(), 0u);
  EXPECT_EQ(Send(kMsgCurrentStylus, Ptr(&current), 0), 0);
  EXPECT_EQ(current, 0u) << "switching off forgets the pen in use";

  // A find without its record stops at once; the chain never hears it.
  log.clear();
  EXPECT_EQ(Send(kMsgFindStylusState, 0, 1), 0);
  EXPECT_FALSE(UiSaw(kMsgFindStylusState));
  // The interface's own notifications are no rows: they go straight on.
  EXPECT_EQ(Send(kMsgStylusChanged, kPenA, 1), 0);
  EXPECT_TRUE(UiSaw(kMsgStylusChanged));
}

TEST_F(StylusPrintDispatchTest, TheStatesWriteAndReadBackThroughTheEngine) {
  SelectTool(kToolPencil);
  SetWeight(0.3f);
  ASSERT_EQ(engine->SwitchStylusState(kPenA), kStatusOk);
  gCMemFile file;
  ASSERT_EQ(engine->WriteStylusStates(file), kStatusOk);
  EXPECT_EQ(engine->GetStylusStates().CurrentStylus(), 0u) << "writing puts the pen down";
  ASSERT_GT(file.GetSize(), 12);
  ASSERT_EQ(engine->HandleMessage(kMsgRemoveStylusStates, 0, 0, 1), 0);
  ASSERT_EQ(file.Seek(12), kStatusOk);  // past the record's tag and size
  log.clear();
  ASSERT_EQ(engine->ReadStylusStates(file, 1), kStatusOk);
  ASSERT_NE(Find(kPenA), nullptr);
  EXPECT_EQ(Find(kPenA)->toolId, static_cast<uint32_t>(kToolPencil));
  EXPECT_TRUE(UiSaw(kMsgStylusStatesRead));
}

class PrintDispatchTest : public StylusPrintDispatchTest {
 protected:
  void SetUp() override {
    StylusPrintDispatchTest::SetUp();
    CProjectInfo painting;
    painting.width = 40;
    painting.height = 30;
    painting.resolution = 100.0f;
    painting.name = gCString(u"Quay");
    ASSERT_EQ(Send(kNewPainting, Ptr(&painting)), 0);
    ASSERT_NE(engine->GetCanvas()->GetDisplayImage(), nullptr);
  }
  static plat::HeadlessPrintAnswer Answer(plat::PrintOutcome outcome) {
    plat::HeadlessPrintAnswer answer;
    answer.outcome = outcome;
    answer.page.dotsPerInchX = 600.0;
    answer.page.dotsPerInchY = 600.0;
    answer.page.width = 4800;
    answer.page.height = 6600;
    return answer;
  }
  std::vector<uint32_t> DisplayPixels() const {
    const CImage* image = engine->GetCanvas()->GetDisplayImage();
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < image->GetHeight(); ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(image->GetPixels() + y * image->GetStride());
      pixels.insert(pixels.end(), row, row + image->GetWidth());
    }
    return pixels;
  }
};

TEST_F(PrintDispatchTest, TheMainSurfaceSetsUpThePrinterAndPassesOn) {
  EXPECT_EQ(Send(kMainSurfaceReady, 0), 0);
  EXPECT_TRUE(UiSaw(kMainSurfaceReady));
  EXPECT_NE(engine->GetFilterPlugins(), nullptr);
}

TEST_F(PrintDispatchTest, PrintAnswersEachOutcomeAndKeepsTheScreenImage) {
  ASSERT_EQ(Send(kMainSurfaceReady, 0), 0);
  // Clear paper: the print rendering is transparent, the screen's shows a checkerboard.
  engine->GetCanvas()->GetLayerManager().SetPaperOpacity(0.0f);
  ASSERT_EQ(engine->GetCanvas()->RenderAll(-1, 0, 1), kStatusOk);
  const std::vector<uint32_t> screen = DisplayPixels();
  ASSERT_NE(screen.front() >> 24, 0u);
  const CImage* display = engine->GetCanvas()->GetDisplayImage();

  struct Case {
    const char* what;
    plat::PrintOutcome outcome;
    int64_t answer;
    bool passesOn;
    size_t printed;  // pages the printer has received after the case
  };
  const Case cases[] = {
      {"cancelled", plat::PrintOutcome::Cancelled, 0, true, 0},
      {"printed", plat::PrintOutcome::Printed, 0, true, 1},
      {"failed", plat::PrintOutcome::Failed, kStatusReadWrite, false, 1},
  };
  for (const Case& c : cases) {
    log.clear();
    plat::HeadlessPrinter().QueueAnswer(Answer(c.outcome));
    EXPECT_EQ(Send(kPrint, 0), c.answer) << c.what;
    EXPECT_EQ(UiSaw(kPrint), c.passesOn) << c.what;
    EXPECT_EQ(plat::HeadlessPrinter().Printed().size(), c.printed) << c.what;
    EXPECT_EQ(DisplayPixels(), screen) << c.what << ": the screen shows the painting again";
  }
  ASSERT_EQ(plat::HeadlessPrinter().Requests().size(), 3u);
  EXPECT_EQ(plat::HeadlessPrinter().Requests()[0].documentName, "Quay");

  // The page holds the painting at its own size on the printer, centred, laid over white.
  const plat::HeadlessPrintedImage& page = plat::HeadlessPrinter().Printed()[0];
  const PrintPlacement place =
      PlacePrintedImage(display->GetWidth(), display->GetHeight(), 100.0, 600.0, 600.0, 4800, 6600);
  EXPECT_EQ(page.x, place.x);
  EXPECT_EQ(page.y, place.y);
  EXPECT_EQ(page.width, place.width);
  EXPECT_EQ(page.height, place.height);
  EXPECT_EQ(page.width, display->GetWidth() * 6);
  EXPECT_EQ(engine->GetPrintManager().GetPrintingResolution(), 100.0f);
  for (const uint32_t pixel : page.pixels) ASSERT_EQ(pixel, 0xFFFFFFFFu) << "white paper";
}

TEST_F(PrintDispatchTest, WithoutACanvasPrintPassesOnUnhandled) {
  Remake();
  plat::HeadlessPrinter().QueueAnswer(Answer(plat::PrintOutcome::Printed));
  EXPECT_EQ(Send(kPrint, 0), 0);
  EXPECT_TRUE(UiSaw(kPrint));
  EXPECT_TRUE(plat::HeadlessPrinter().Requests().empty());
}

}  // namespace wiretest
