// The XY measure as drawn over the program's tree and skins: both pages in size and range mode,
// with and without the percentage fields. Each golden was looked at by eye.
#include <gtest/gtest.h>

#include "WindowShot.h"
#include "XYMeasureWorld.h"

namespace controltest {
namespace xymeasure {
namespace {

class XYGolden : public XYWorld {};

TEST_F(XYGolden, BothPagesInBothModes) {
  struct Case {
    const char* file;
    uint32_t sizeMode;
    uint32_t percent;
    uint32_t page;
  };
  const Case cases[] = {
      {"xy-size-pixels.png", 1, 1, 1},     {"xy-size-print.png", 1, 1, 0},
      {"xy-range-pixels.png", 0, 1, 1},    {"xy-range-print.png", 0, 1, 0},
      {"xy-size-no-percent.png", 1, 0, 1}, {"xy-size-no-percent-print.png", 1, 0, 0},
  };
  root_->SetBackgroundColour(0xFFD8DCE2u);
  root_->SetReady();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    CKV4XYMeasureSetup setup = Sized(1600, 1200);
    setup.resolution = 150.0f;
    setup.sizeMode = c.sizeMode;
    setup.percentFields = c.percent;
    if (c.sizeMode == 0) {
      setup.minWidth = 0;
      setup.maxWidth = 4000;
      setup.minHeight = 0;
      setup.maxHeight = 3000;
    } else {
      setup.resolutionEditable = 1;
    }
    ASSERT_TRUE(Make(setup));
    ASSERT_EQ(control_->SetMode(c.page, 1, 0), 0u);
    EXPECT_TRUE(shot::WindowMatches(root_, c.file, 0, 0, 360, 190));
  }
}

}  // namespace
}  // namespace xymeasure
}  // namespace controltest
