/*
 * Tests printing with the headless printer, which answers each print from a queue of scripted
 * answers and records what it was asked. The printer's state is shared by the whole process, so
 * the fixture clears it before and after each test. A test queues answers, runs prints through a
 * session, then inspects the recorded requests and pictures.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Backend.h"
#include "platform/Printing.h"

namespace printingtest {

using plat::HeadlessPrintAnswer;
using plat::PrintOutcome;

class HeadlessPrintingTest : public ::testing::Test {
 protected:
  HeadlessPrintingTest() { plat::HeadlessPrinter().Clear(); }
  ~HeadlessPrintingTest() override { plat::HeadlessPrinter().Clear(); }

  // Runs one print that draws a 2 x 2 picture at (5, 6) stretched to 20 x 10.
  PrintOutcome Run(bool* drawn, bool* drawOk, plat::PrintPage* page) {
    const std::unique_ptr<plat::PrintSession> session = plat::CreatePrintSession();
    EXPECT_TRUE(session);
    // Each row holds two pixels and one padding value, matching the stride of 3 passed to
    // DrawImage. The padding must not show up in the recorded picture.
    const uint32_t pixels[] = {1, 2, 0xDEAD, 3, 4, 0xDEAD};
    plat::PrintRequest request;
    request.owner = 7;
    request.documentName = "Sketch";
    // The callback runs only if the print gets as far as drawing; otherwise the caller's flags and
    // page keep their initial values.
    return session->Run(request, [&](plat::PrintCanvas& canvas) {
      *drawn = true;
      *page = canvas.Page();
      *drawOk = canvas.DrawImage({pixels, 2, 2, 3}, 5, 6, 20, 10);
    });
  }
};

TEST_F(HeadlessPrintingTest, AnswersFromItsScriptAndCancelsWhenTheScriptIsEmpty) {
  HeadlessPrintAnswer printed;
  printed.page = {300.0, 150.0, 2400, 3300, false};
  HeadlessPrintAnswer failing;
  failing.outcome = PrintOutcome::Failed;
  // Copies the page and the outcome, so this print still ends as Printed although its drawing
  // fails.
  HeadlessPrintAnswer blank = printed;
  blank.drawFails = true;
  plat::HeadlessPrinter().QueueAnswer(printed);
  plat::HeadlessPrinter().QueueAnswer(failing);
  plat::HeadlessPrinter().QueueAnswer(blank);

  const struct {
    PrintOutcome outcome;
    bool drawn, drawOk;
  } expected[] = {{PrintOutcome::Printed, true, true},
                  {PrintOutcome::Failed, false, false},
                  {PrintOutcome::Printed, true, false},
                  {PrintOutcome::Cancelled, false, false}};
  // Three answers serve four runs. The fourth finds the script empty and is cancelled without
  // drawing.
  for (const auto& e : expected) {
    bool drawn = false, drawOk = false;
    plat::PrintPage page;
    EXPECT_EQ(Run(&drawn, &drawOk, &page), e.outcome);
    EXPECT_EQ(drawn, e.drawn);
    EXPECT_EQ(drawOk, e.drawOk);
    if (drawn) {
      EXPECT_EQ(page.dotsPerInchX, 300.0);
      EXPECT_EQ(page.dotsPerInchY, 150.0);
      EXPECT_EQ(page.width, 2400);
      EXPECT_EQ(page.height, 3300);
      EXPECT_FALSE(page.canStretch);
    }
  }
  // Failed and cancelled prints are recorded as requests too, but only the one successful drawing
  // leaves a picture.
  ASSERT_EQ(plat::HeadlessPrinter().Requests().size(), 4u);
  EXPECT_EQ(plat::HeadlessPrinter().Requests()[0].owner, 7u);
  EXPECT_EQ(plat::HeadlessPrinter().Requests()[0].documentName, "Sketch");
  const auto& out = plat::HeadlessPrinter().Printed();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].x, 5);
  EXPECT_EQ(out[0].y, 6);
  EXPECT_EQ(out[0].width, 20);
  EXPECT_EQ(out[0].height, 10);
  EXPECT_EQ(out[0].pixels, (std::vector<uint32_t>{1, 2, 3, 4}));
}

}  // namespace printingtest
