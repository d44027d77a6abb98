/*
 * Plays touch contacts into a CManipulationProcessor by hand and checks what it reports. Downs,
 * moves and ups go in with a contact id and a position in hundredths of a pixel, and the processor
 * answers through its sink with a start, deltas and a completion. The sink keeps the order of the
 * calls and the latest cumulative values, which the tests then compare with worked geometry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/shell/CManipulationProcessor.h"

namespace {

// Keeps only the cumulative values, not those of the single step. Completion overwrites last too,
// so after the last lift it holds the totals of the whole gesture.
class RecordingSink : public ManipulationEvents {
 public:
  void ManipulationStarted(float x, float y) override {
    log.push_back("start " + std::to_string(static_cast<int>(x)) + "," +
                  std::to_string(static_cast<int>(y)));
  }
  void ManipulationDelta(float, float, const ManipulationValues&,
                         const ManipulationValues& cumulative) override {
    log.push_back("delta");
    last = cumulative;
  }
  void ManipulationCompleted(float, float, const ManipulationValues& cumulative) override {
    log.push_back("done");
    last = cumulative;
  }
  std::vector<std::string> log;
  ManipulationValues last;
};

class ProcessorTest : public testing::Test {
 protected:
  void SetUp() override {
    processor_.SetSink(&sink_);
    // The radius is measured from the centroid, so two contacts must be more than 14000 units, 140
    // pixels, apart before they scale or rotate.
    processor_.SetMinimumScaleRotateRadius(7000.0f);
  }
  CManipulationProcessor processor_;
  RecordingSink sink_;
};

TEST_F(ProcessorTest, PinchToHalfTheSpreadScalesByHalfAndMovesTheCentroid) {
  processor_.ProcessDown(1, 0.0f, 0.0f);
  processor_.ProcessDown(2, 40000.0f, 0.0f);  // 400 pixels apart
  // The centroid moves from 20000 to 10000, hence the translation of -10000. The mean distance to
  // it also falls from 20000 to 10000, which gives a scale of 0.5 and an expansion of -10000.
  processor_.ProcessMove(2, 20000.0f, 0.0f);
  EXPECT_NEAR(sink_.last.scale, 0.5f, 1e-6f);
  EXPECT_NEAR(sink_.last.translationX, -10000.0f, 1e-2f);
  EXPECT_NEAR(sink_.last.expansion, -10000.0f, 1e-2f);
  processor_.ProcessUp(2, 20000.0f, 0.0f);
  processor_.ProcessUp(1, 0.0f, 0.0f);
  EXPECT_EQ(sink_.log, (std::vector<std::string>{"start 0,0", "delta", "delta", "done"}));
  EXPECT_NEAR(sink_.last.scale, 0.5f, 1e-6f);  // the lift rebased: no jump
  EXPECT_EQ(processor_.ContactCount(), 0);
}

TEST_F(ProcessorTest, ContactsCloserThanTheMinimumRadiusNeitherScaleNorRotate) {
  processor_.ProcessDown(1, 0.0f, 0.0f);
  processor_.ProcessDown(2, 10000.0f, 0.0f);  // 50 pixels from the centroid
  // The pair turns by a quarter while each contact stays 5000 from the centroid, under the 7000
  // limit. The rotation is the telling check, since the spread itself does not change.
  processor_.ProcessMove(2, 0.0f, 10000.0f);
  EXPECT_EQ(sink_.last.scale, 1.0f);
  EXPECT_EQ(sink_.last.rotation, 0.0f);
}

TEST_F(ProcessorTest, AQuarterTurnAndUnsupportedKindsStayZero) {
  processor_.ProcessDown(1, -20000.0f, 0.0f);
  processor_.ProcessDown(2, 20000.0f, 0.0f);
  // Each of the two moves turns the pair by 45 degrees. In between, the contacts are about 14142
  // from the centroid, so the scale dips and must come back to 1. Only the size of the angle is
  // checked, not its sign.
  processor_.ProcessMove(1, 0.0f, -20000.0f);
  processor_.ProcessMove(2, 0.0f, 20000.0f);
  EXPECT_NEAR(std::fabs(sink_.last.rotation), 1.5707963f, 1e-4f);
  EXPECT_NEAR(sink_.last.scale, 1.0f, 1e-5f);

  CManipulationProcessor translateOnly;
  RecordingSink sink;
  translateOnly.SetSink(&sink);
  translateOnly.SetSupportedManipulations(CManipulationProcessor::kTranslateX);
  translateOnly.ProcessDown(1, 0.0f, 0.0f);
  translateOnly.ProcessDown(2, 40000.0f, 0.0f);
  // The centroid moves by -10000 across and 2500 down and the spread shrinks, but only the
  // horizontal part is supported and reported.
  translateOnly.ProcessMove(2, 20000.0f, 5000.0f);
  EXPECT_EQ(sink.last.scale, 1.0f);
  EXPECT_EQ(sink.last.translationY, 0.0f);
  EXPECT_NE(sink.last.translationX, 0.0f);
}

TEST_F(ProcessorTest, PositionsThatAreNoNumbersAreIgnored) {
  processor_.ProcessDown(1, NAN, 0.0f);
  EXPECT_EQ(processor_.ContactCount(), 0);
  processor_.ProcessDown(1, 0.0f, 0.0f);
  // The infinite move is dropped, so completing with the contact still down reports finite totals.
  processor_.ProcessMove(1, INFINITY, 0.0f);
  processor_.CompleteManipulation();
  EXPECT_TRUE(std::isfinite(sink_.last.translationX));
  EXPECT_EQ(sink_.log.back(), "done");
}

}  // namespace
