// The canvas mover's arithmetic: readouts, typed values read without the locale or words, the
// snapping of the dial, and the dial's colours with their worked values.
#include <gtest/gtest.h>

#include <cmath>

#include "ui/floating/mover/MoverValues.h"

namespace {

TEST(MoverValues, ReadoutsHoldAndRoundTheirValues) {
  struct Row {
    float zoom;
    int32_t percent;
  };
  for (const Row& r : {Row{0.001f, 5}, Row{12.0f, 800}, Row{1.0f, 100}, Row{0.3349f, 33},
                       Row{0.335f, 34}, Row{-4.0f, 5}})
    EXPECT_EQ(ZoomPercent(r.zoom), r.percent) << r.zoom;
  struct Turn {
    float turns;
    int32_t degrees;
  };
  for (const Turn& t : {Turn{-0.25f, 270}, Turn{0.9999f, 0}, Turn{1.0f, 0}, Turn{0.5f, 180},
                        Turn{2.125f, 45}, Turn{-1.0f, 0}, Turn{0.0014f, 1}})
    EXPECT_EQ(RotationDegrees(t.turns), t.degrees) << t.turns;
}

TEST(MoverValues, TypedTextReadsOnlyASignDigitsAPointAndAnExponent) {
  struct Row {
    const char16_t* text;
    double value;
  };
  for (const Row& r :
       {Row{u"1000", 1000.0}, Row{u"letters", 0.0}, Row{u"nan", 0.0}, Row{u"inf", 0.0},
        Row{u"-inf", 0.0}, Row{u"infinity", 0.0}, Row{u"-30", -30.0}, Row{u"  12.5e1x", 125.0},
        Row{u"1e", 1.0}, Row{u".5", 0.5}, Row{u"+", 0.0}, Row{u"1,5", 1.0}, Row{u"0x10", 0.0},
        Row{u"", 0.0}, Row{u"7e-1", 0.7}, Row{u"-.", 0.0}}) {
    const double v = ReadDecimalNumber(gCString(r.text));
    EXPECT_TRUE(std::isfinite(v)) << std::u16string(r.text).size();
    EXPECT_DOUBLE_EQ(v, r.value);
  }
  // Too large to hold is the largest value, which every clamp holds.
  EXPECT_EQ(TypedZoom(ReadDecimalNumber(gCString(u"1e999"))), 8.0f);
}

TEST(MoverValues, TypedZoomAndAngleAreHeld) {
  EXPECT_EQ(TypedZoom(1000.0), 8.0f);
  EXPECT_EQ(TypedZoom(0.0), 0.05f);
  EXPECT_FLOAT_EQ(TypedZoom(250.0), 2.5f);
  EXPECT_EQ(TypedTurns(450.0), 1.0f);
  EXPECT_EQ(TypedTurns(-30.0), 0.0f);
  EXPECT_FLOAT_EQ(TypedTurns(90.0), 0.25f);
}

TEST(MoverValues, SnapRoundsHalfAwayToTwentyFourthsOfATurn) {
  struct Row {
    float in, out;
  };
  for (const Row& r : {Row{0.0f, 0.0f}, Row{1.0f / 48.0f + 1e-6f, 1.0f / 24.0f}, Row{0.26f, 0.25f},
                       Row{-0.26f, -0.25f}, Row{1.3f, 31.0f / 24.0f}})
    EXPECT_FLOAT_EQ(SnapTurns(r.in), r.out) << r.in;
}

TEST(MoverValues, DialColoursFollowTheirRules) {
  // Opaque: each channel times 235 / 256.
  EXPECT_EQ(DialTint(0xFF4080C0u), 0xFF3A75B0u);
  // Half alpha: the darkened channels fade towards 235, floored.
  EXPECT_EQ(DialTint(0x804080C0u), 0xFF92B0CDu);
  // At rest the dial is light grey whatever the tint; at 255 it takes the tint nearly whole.
  EXPECT_EQ(BlendDialColour(0xFF3A75B0u, 0), 0xFFEBEBEBu);
  EXPECT_EQ(BlendDialColour(0xFF3A75B0u, 255), 0xFF3A75B0u);
  // Half way, each step truncated towards 235.
  EXPECT_EQ(BlendDialColour(0xFF3A75B0u, 128), 0xFF92B0CEu);
  EXPECT_EQ(BlendDialColour(0xFFEBEBEBu, 255), 0xFFEBEBEBu);
  // Ticks: darker by 70/256 and more opaque; black rounds its alpha step.
  EXPECT_EQ(TickColour(0xFFEBEBEBu), 0xFFABABABu);
  EXPECT_EQ(TickColour(0x80FFFFFFu), 0xA2BABABAu);
  EXPECT_EQ(TickColour(0x80000000u), 0xA3000000u);
  EXPECT_TRUE(IsPlainColour(0xFF808080u));
  EXPECT_TRUE(IsPlainColour(0xFF1A0A0Au));
  EXPECT_FALSE(IsPlainColour(0xFF4080C0u));
}

}  // namespace
