#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/stencils/RulerScale.h"

namespace {

std::vector<std::string> Texts(const RulerScale& s) {
  std::vector<std::string> out;
  for (const RulerScale::Number& n : s.numbers) out.push_back(n.text);
  return out;
}

TEST(RulerScale, WorkedCases) {
  struct Row {
    const char* name;
    uint32_t units;
    float zoom;
    double tickUnit;
    int32_t ticks;
    double halfStep;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      // One unit spans 20 pixels, below 30: only every other major tick is numbered.
      {"pixels at zoom 1",
       0,
       1.0f,
       20,
       15,
       10,
       {"0", "40", "80", "120", "160", "200", "240", "280"}},
      {"inches at 75 ppi",
       1,
       1.0f,
       0.5,
       8,
       18.75,
       {"0", "0.5", "1", "1.5", "2", "2.5", "3", "3.5", "4"}},
      {"centimetres at zoom 0.5", 3, 0.5f, 2, 5, 155.0 / (10.4986666 / 2) / 2, {"0", "4", "8"}},
      // Value 4 has no graduation of its own: pixels.
      {"other units", 4, 1.0f, 20, 15, 10, {"0", "40", "80", "120", "160", "200", "240", "280"}},
  };
  for (const Row& row : rows) {
    const RulerScale s = ComputeRulerScale(row.units, row.zoom, 1.0f, 350.0f, 75, true);
    EXPECT_EQ(s.tickUnit, row.tickUnit) << row.name;
    EXPECT_EQ(s.ticks, row.ticks) << row.name;
    EXPECT_NEAR(s.halfStep, row.halfStep, 1e-3) << row.name;
    EXPECT_EQ(Texts(s), row.texts) << row.name;
  }
  const RulerScale cm = ComputeRulerScale(3, 0.5f, 1.0f, 350.0f, 75, true);
  EXPECT_NEAR(cm.perTwenty, 20.0 / 75 / 0.5 * 2.54, 1e-9);
  // A narrow band shows no numbers; a unit of 1000 past the list's end.
  EXPECT_TRUE(ComputeRulerScale(0, 1.0f, 1.0f, 350.0f, 75, false).numbers.empty());
  EXPECT_EQ(ComputeRulerScale(0, 0.03f, 1.0f, 350.0f, 75, false).tickUnit, 1000);
}

TEST(RulerScale, LongNumbersSkipEveryOtherInARun) {
  // 32 pixels a unit: every major tick is considered, and 4-digit numbers alternate.
  const RulerScale dense = ComputeRulerScale(0, 1.6f, 1.0f, 2000.0f, 75, true);
  ASSERT_EQ(dense.tickUnit, 20);
  std::vector<std::string> around;
  for (const std::string& t : Texts(dense)) {
    const int v = std::stoi(t);
    if (v >= 960 && v <= 1100) around.push_back(t);
  }
  EXPECT_EQ(around, (std::vector<std::string>{"960", "980", "1000", "1040", "1080"}));
  // Below 30 pixels a unit the passed-over ticks end each run: every considered one is drawn.
  const RulerScale sparse = ComputeRulerScale(0, 1.0f, 1.0f, 2000.0f, 75, true);
  around.clear();
  for (const std::string& t : Texts(sparse)) {
    const int v = std::stoi(t);
    if (v >= 960 && v <= 1100) around.push_back(t);
  }
  EXPECT_EQ(around, (std::vector<std::string>{"960", "1000", "1040", "1080"}));
}

}  // namespace
