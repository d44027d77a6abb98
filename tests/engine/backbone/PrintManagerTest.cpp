/*
 * Checks how a painting gets onto paper: where it is placed on the page, how its pixels are laid
 * over white, and how the print message drives both. FakePrintEngine stands in for the engine and
 * logs renders, modal changes and errors, while the headless printer answers the dialog from a
 * queue and keeps what was drawn. The painting tests send the message through HandlePrintMessage,
 * then compare those logs, since the order of the steps matters as much as the result.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/backbone/core/PrintManager.h"
#include "framework/image/CImage.h"
#include "platform/Printing.h"

namespace printtest {

constexpr plat::WindowId kMainWindow = 42;
constexpr uint32_t kPrintColour = 0x80000000u;  // half-covered black: flattens to 0xFF7F7F7F
constexpr uint32_t kScreenColour = 0xFF204060u;

// An engine whose canvas renders one colour for printing and another for the screen.
class FakePrintEngine final : public PrintEngine {
 public:
  // Twelve pixels, small enough for a test to check each one that reaches the printer.
  FakePrintEngine() { EXPECT_EQ(display.Create(4, 3), 0u); }

  CImage* DisplayImage() override { return hasDisplay ? &display : nullptr; }
  // Logs the layer before deciding whether to fail, so a failed render still appears in `renders`,
  // and leaves the pixels as they were. Layer -2 gives the printing colour, any other the screen
  // colour.
  gCStatus RenderDisplay(int32_t layer) override {
    renders.push_back(layer);
    if (layer == failLayer) return kStatusReadWrite;
    Fill(layer == -2 ? kPrintColour : kScreenColour);
    return kStatusOk;
  }
  gCString PaintingName() override { return gCString(u"Harbour at dusk"); }
  float PaintingResolution() override { return resolution; }
  // Entering logs true and leaving false, so a balanced print reads {true, false}.
  void EnterModal() override { modal.push_back(true); }
  void LeaveModal() override { modal.push_back(false); }
  plat::WindowId MainWindow() override { return kMainWindow; }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back(code);
    errorTexts.push_back(text);
  }

  // Treats the image as one unbroken run of 32-bit pixels, rows following each other without
  // padding.
  void Fill(uint32_t colour) {
    auto* pixels = reinterpret_cast<uint32_t*>(display.GetPixels());
    for (int i = 0; i < display.GetWidth() * display.GetHeight(); ++i) pixels[i] = colour;
  }
  uint32_t DisplayPixel() const {
    return reinterpret_cast<const uint32_t*>(display.GetPixels())[0];
  }

  CImage display;
  bool hasDisplay = true;
  // 0 matches neither of the layers printing asks for, -2 and -1, so by default no render fails.
  int32_t failLayer = 0;
  float resolution = 100.0f;
  std::vector<int32_t> renders;
  std::vector<bool> modal;
  std::vector<uint32_t> errors;
  std::vector<gCString> errorTexts;
};

// The factor is printer resolution over painting resolution, cut down so that the image stays
// within 90% of the page in both directions. For 1000 x 2000 at 100 dpi it starts at 6, drops to
// 4.32 for the width, then to 2.97 because 8640 is above 5940. Sizes are truncated, and page and
// image are halved separately when centring: 842/2 - 401/2 gives 421 - 200 = 221.
TEST(PrintPlacement, ScaleFitAndCentre) {
  const struct {
    const char* name;
    int32_t w, h;
    double r, px, py;
    int32_t pageW, pageH;
    double factorX, factorY;
    int32_t x, y, width, height;
  } cases[] = {
      {"too wide: reduced to 90% of the width", 1000, 800, 100, 600, 600, 4800, 6600, 4.32, 4.32,
       240, 1572, 4320, 3456},
      {"finer than the printer: shrunk to its size", 1200, 1200, 1200, 600, 600, 4800, 6600, 0.5,
       0.5, 2100, 3000, 600, 600},
      {"finer and still too wide", 12000, 1000, 1200, 600, 600, 4800, 6600, 0.36, 0.36, 240, 3120,
       4320, 360},
      {"too high after the width fits", 1000, 2000, 100, 600, 600, 4800, 6600, 2.97, 2.97, 915, 330,
       2970, 5940},
      {"sizes truncated, centre in whole units", 101, 51, 72, 300, 300, 2400, 3300, 300.0 / 72,
       300.0 / 72, 990, 1544, 420, 212},
      {"a page in points", 800, 600, 72, 72, 72, 595, 842, 0.669375, 0.669375, 30, 221, 535, 401},
      {"unequal device resolutions", 100, 100, 100, 600, 300, 4800, 6600, 6.0, 3.0, 2100, 3150, 600,
       300},
      {"odd page sizes", 3, 5, 72, 72, 72, 101, 51, 1.0, 1.0, 49, 23, 3, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintPlacement p = PlacePrintedImage(c.w, c.h, c.r, c.px, c.py, c.pageW, c.pageH);
    EXPECT_NEAR(p.factorX, c.factorX, 1e-9);
    EXPECT_NEAR(p.factorY, c.factorY, 1e-9);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
  }
}

// A zero or negative size, or a resolution of zero or NaN, must give zero width and height instead
// of a division by zero or a conversion of NaN to an integer.
TEST(PrintPlacement, NothingToPlaceGivesAnEmptyPlacement) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    int32_t w, h;
    double r, px;
    int32_t pageW, pageH;
  } cases[] = {{0, 10, 72, 600, 100, 100},   {10, 0, 72, 600, 100, 100}, {10, 10, 0, 600, 100, 100},
               {10, 10, nan, 600, 100, 100}, {10, 10, 72, 0, 100, 100},  {10, 10, 72, 600, 0, 100},
               {10, 10, 72, 600, 100, -5}};
  for (const auto& c : cases) {
    const PrintPlacement p = PlacePrintedImage(c.w, c.h, c.r, c.px, c.px, c.pageW, c.pageH);
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
  }
}

// Each channel is weighted by its cover and white fills the rest, with the alpha forced to full.
// For 0x80FF4000 the green is 64 * 128 / 255 + 127, about 159 or 0x9F.
TEST(FlattenOverWhite, LaysPixelsOverWhite) {
  const struct {
    uint32_t in, out;
  } cases[] = {
      {0x00123456u, 0xFFFFFFFFu},  // transparent: paper
      {0xFF123456u, 0xFF123456u},  // opaque: as it is
      {0x80000000u, 0xFF7F7F7Fu},  // half-covered black
      {0x80FF4000u, 0xFFFF9F7Fu},  // channels one by one
      {0x80FFFFFFu, 0xFFFFFFFFu},  // white at any cover
      {0x01000000u, 0xFFFEFEFEu},  // the least cover still shows
      {0xFE000000u, 0xFF010101u},  // nearly full cover
  };
  CImage image;
  ASSERT_EQ(image.Create(static_cast<int32_t>(std::size(cases)), 1), 0u);
  // Fetched once and read again after flattening, which works on the image in place.
  auto* pixels = reinterpret_cast<uint32_t*>(image.GetPixels());
  for (size_t i = 0; i < std::size(cases); ++i) pixels[i] = cases[i].in;
  FlattenOverWhite(image);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(pixels[i], cases[i].out) << std::hex << cases[i].in;
  }
}

class PrintPaintingTest : public ::testing::Test {
 protected:
  // The headless printer is shared by all tests, so queued answers and recorded pages are cleared
  // on both sides of each one.
  PrintPaintingTest() { plat::HeadlessPrinter().Clear(); }
  ~PrintPaintingTest() override { plat::HeadlessPrinter().Clear(); }

  // A page of 8 x 11 inches at 600 dpi. An answer has to be queued for every print that should go
  // through; with none queued the dialog counts as cancelled.
  static plat::HeadlessPrintAnswer Printer(bool canStretch = true, bool drawFails = false) {
    plat::HeadlessPrintAnswer answer;
    answer.page.dotsPerInchX = 600;
    answer.page.dotsPerInchY = 600;
    answer.page.width = 4800;
    answer.page.height = 6600;
    answer.page.canStretch = canStretch;
    answer.drawFails = drawFails;
    return answer;
  }

  // Sends the print message as the engine would. `passOn` reports whether the message may go on to
  // other handlers, which the tests expect after success or cancelling and not after a failure.
  uint32_t Send(bool* passOn) {
    return HandlePrintMessage(engine, printer, kMsgPrint, 0, 0, 1, passOn);
  }

  FakePrintEngine engine;
  CDWXPrintManager printer{engine};
};

// The printing render is followed by the screen render, yet the printed pixels are the flattened
// printing colour. They must therefore come from a copy taken between the two, and the screen is
// already right while the dialog is open.
TEST_F(PrintPaintingTest, PrintsAFlattenedCopyAndPutsTheScreenBackFirst) {
  plat::HeadlessPrinter().QueueAnswer(Printer());
  bool passOn = false;
  EXPECT_EQ(Send(&passOn), 0u);
  EXPECT_TRUE(passOn);
  EXPECT_EQ(engine.renders, (std::vector<int32_t>{-2, -1}));
  EXPECT_EQ(engine.modal, (std::vector<bool>{true, false}));
  EXPECT_EQ(engine.DisplayPixel(), kScreenColour);

  const auto& requests = plat::HeadlessPrinter().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].owner, kMainWindow);
  EXPECT_EQ(requests[0].documentName, "Harbour at dusk");
  const auto& printed = plat::HeadlessPrinter().Printed();
  ASSERT_EQ(printed.size(), 1u);
  // 4 x 3 at 100 dpi on 600 dpi: six device pixels a painting pixel.
  EXPECT_EQ(printed[0].x, 2388);
  EXPECT_EQ(printed[0].y, 3291);
  EXPECT_EQ(printed[0].width, 24);
  EXPECT_EQ(printed[0].height, 18);
  ASSERT_EQ(printed[0].pixels.size(), 12u);
  for (uint32_t pixel : printed[0].pixels) EXPECT_EQ(pixel, 0xFF7F7F7Fu);
}

TEST_F(PrintPaintingTest, CancelledAndFailedPrintsLeaveTheScreenImage) {
  // No answer queued: the user cancels, and nothing waits for a dialog.
  bool passOn = false;
  EXPECT_EQ(Send(&passOn), 0u);
  EXPECT_TRUE(passOn);
  EXPECT_EQ(plat::HeadlessPrinter().Requests().size(), 1u);
  EXPECT_TRUE(plat::HeadlessPrinter().Printed().empty());
  EXPECT_EQ(engine.DisplayPixel(), kScreenColour);
  EXPECT_EQ(engine.modal, (std::vector<bool>{true, false}));

  plat::HeadlessPrintAnswer failing = Printer();
  failing.outcome = plat::PrintOutcome::Failed;
  plat::HeadlessPrinter().QueueAnswer(failing);
  engine.renders.clear();
  EXPECT_EQ(Send(&passOn), kStatusReadWrite);
  EXPECT_FALSE(passOn);
  EXPECT_EQ(engine.renders, (std::vector<int32_t>{-2, -1}));
  EXPECT_EQ(engine.DisplayPixel(), kScreenColour);
  // The log was not cleared after the cancelled print, so two prints leave four entries; the last
  // one shows that a failed print leaves the modal state too.
  EXPECT_EQ(engine.modal.size(), 4u);
  EXPECT_FALSE(engine.modal.back());
}

// Either render may fail, and in both cases no dialog opens and the modal state is not entered.
// The renders are cleared on each pass, so the final check sees only the second one, where -2
// succeeded and -1 failed.
TEST_F(PrintPaintingTest, AFailingRenderEndsTheCommandBeforeTheDialog) {
  for (int32_t layer : {-2, -1}) {
    SCOPED_TRACE(layer);
    plat::HeadlessPrinter().Clear();
    engine.failLayer = layer;
    engine.renders.clear();
    bool passOn = true;
    EXPECT_EQ(Send(&passOn), kStatusReadWrite);
    EXPECT_FALSE(passOn);
    EXPECT_TRUE(plat::HeadlessPrinter().Requests().empty());
    EXPECT_TRUE(engine.modal.empty());
  }
  EXPECT_EQ(engine.renders, (std::vector<int32_t>{-2, -1}));
}

// With nothing to print the command ends quietly and lets the message through. The second half
// restores the image, so there it is the message number alone that keeps the handler from
// rendering.
TEST_F(PrintPaintingTest, WithoutADisplayImageTheMessagePassesOn) {
  engine.hasDisplay = false;
  bool passOn = false;
  EXPECT_EQ(Send(&passOn), 0u);
  EXPECT_TRUE(passOn);
  EXPECT_TRUE(engine.renders.empty());
  EXPECT_TRUE(plat::HeadlessPrinter().Requests().empty());
  // Another message is not the print row.
  engine.hasDisplay = true;
  EXPECT_EQ(HandlePrintMessage(engine, printer, 0xFF000008u, 0, 0, 1, &passOn), 0u);
  EXPECT_TRUE(passOn);
  EXPECT_TRUE(engine.renders.empty());
}

// No answers are queued, so each of these prints is cancelled; the resolution is set all the same.
// NaN and negative values end at the lower limit of 10.
TEST_F(PrintPaintingTest, ThePrintingResolutionIsHeldToTenTo3000) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float painting, printing;
  } cases[] = {{100, 100}, {5, 10}, {10, 10}, {3000, 3000}, {5000, 3000}, {nan, 10}, {-1, 10}};
  for (const auto& c : cases) {
    engine.resolution = c.painting;
    bool passOn = false;
    EXPECT_EQ(Send(&passOn), 0u);
    EXPECT_EQ(printer.GetPrintingResolution(), c.printing) << c.painting;
  }
}

// Placement is the same as for a printer that stretches, but the pixels arrive already enlarged: 4
// x 3 becomes 24 x 18, so source and target sizes agree.
TEST_F(PrintPaintingTest, APrinterThatCannotStretchGetsAScaledCopy) {
  plat::HeadlessPrinter().QueueAnswer(Printer(false));
  bool passOn = false;
  EXPECT_EQ(Send(&passOn), 0u);
  const auto& printed = plat::HeadlessPrinter().Printed();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].x, 2388);
  EXPECT_EQ(printed[0].y, 3291);
  EXPECT_EQ(printed[0].width, 24);
  EXPECT_EQ(printed[0].sourceWidth, 24);
  EXPECT_EQ(printed[0].sourceHeight, 18);
  EXPECT_EQ(printed[0].pixels.size(), 24u * 18u);
  for (uint32_t pixel : printed[0].pixels) EXPECT_EQ(pixel, 0xFF7F7F7Fu);
  EXPECT_TRUE(engine.errors.empty());

  // When the copy cannot go out the user is told that memory ran short.
  plat::HeadlessPrinter().QueueAnswer(Printer(false, true));
  // The failed drawing reaches the user through ShowErrorMessage, while the message itself still
  // returns 0.
  EXPECT_EQ(Send(&passOn), 0u);
  EXPECT_EQ(engine.errors, std::vector<uint32_t>{kStatusNoMemory});
  // A printer that stretches fails silently.
  plat::HeadlessPrinter().QueueAnswer(Printer(true, true));
  EXPECT_EQ(Send(&passOn), 0u);
  EXPECT_EQ(engine.errors.size(), 1u);
}

// Initialising beforehand must not get in the way of later prints, and two in a row must both go
// out through the same manager.
TEST_F(PrintPaintingTest, TheSameSessionServesEveryPrint) {
  ASSERT_EQ(printer.Initialise(), 0u);
  for (int i = 0; i < 2; ++i) {
    plat::HeadlessPrinter().QueueAnswer(Printer());
    bool passOn = false;
    EXPECT_EQ(Send(&passOn), 0u);
  }
  // Each print shows the dialog again.
  EXPECT_EQ(plat::HeadlessPrinter().Requests().size(), 2u);
  EXPECT_EQ(plat::HeadlessPrinter().Printed().size(), 2u);
}

}  // namespace printtest
