// The gradient resource: its table for each curve and mode, sampling narrow and wide ranges,
// the stop rules, its record, and stops and ranges that used to run off the table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/ops/CGradient.h"
#include "support/ImageFileFixtures.h"

namespace {

using imagefiles::Bytes;
using imagefiles::ByteWriter;

// Colours are 0xAARRGGBB.
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

uint32_t Sample(CGradient& g, int32_t position, int32_t range) {
  // Starts from a value that no test expects, so a GetColour that leaves its output unwritten
  // shows up as a mismatch.
  uint32_t colour = 0xDEADBEEFu;
  g.GetColour(&colour, position, range);
  return colour;
}

// A gradient's own record, byte by byte.
Bytes RecordOf(const std::vector<GradientStop>& stops, int32_t curve = 0, uint32_t mode = 0,
               uint32_t version = 1, std::optional<int32_t> count = std::nullopt) {
  ByteWriter w;
  // The head is five 32-bit fields, 20 bytes. Mode comes before curve here, the reverse of this
  // function's parameters.
  w.U32(kGradientTypeTag).U32(version).U32(mode).U32(static_cast<uint32_t>(curve));
  // An explicit count replaces the true one, so a record can claim more stops than it holds, or a
  // negative number.
  w.U32(static_cast<uint32_t>(count ? *count : static_cast<int32_t>(stops.size())));
  for (const GradientStop& s : stops) {
    uint32_t bits;
    // Copies the float's bit pattern, so infinities and NaN reach the record as they are.
    std::memcpy(&bits, &s.position, 4);
    w.U32(bits).U32(s.colour);
  }
  return w.bytes;
}

// Returns the status instead of checking it, because the refusal tests expect particular failures.
gCStatus ReadRecord(CGradient& g, const Bytes& record) {
  gCMemFile stream;
  imagefiles::Fill(stream, record);
  return g.ReadFromStream(&stream);
}

// A gradient with exactly these stops.
std::unique_ptr<CGradient> Make(const std::vector<GradientStop>& stops, int32_t curve = 0,
                                uint32_t mode = 0) {
  // The black and white stops are placeholders that the record replaces. Going through a record
  // and not AddStop matters: AddStop replaces, sorts in or refuses stops, while reading a record
  // keeps them as listed, even out of order or not a number.
  auto g = std::make_unique<CGradient>(kBlack, kWhite);
  // EXPECT and not ASSERT, since ASSERT returns without a value and so needs a void function.
  EXPECT_EQ(ReadRecord(*g, RecordOf(stops, curve, mode)), 0u);
  return g;
}

TEST(GradientTest, TableEntriesForEachCurve) {
  struct Case {
    const char* name;
    std::vector<GradientStop> stops;
    // 0 is linear, -1 smooth and 1 spline. A quarter of the way from black to white the linear
    // curve gives 0x3F = 63, while the smooth one gives 0x27 = 39, still close to its slow start.
    int32_t curve;
    // Mode 1 stores a value instead of colour channels. Entry 2048 of the ramp is 2048 / 4095 *
    // 65535, cut to 32775 = 0x8007. Pure red has one full channel out of three, so it gives 65535
    // / 3 = 0x5555.
    uint32_t mode;
    // Table index and expected colour. A stop's index is its position times 4095: 0.75 gives
    // 3071.25, hence entry 3071 for the green stop.
    std::vector<std::pair<int, uint32_t>> entries;
  } cases[] = {
      {"red to blue",
       {{kRed, 0}, {kBlue, 1}},
       0,
       0,
       {{0, kRed}, {2048, 0xFF7F0080u}, {4094, kBlue}, {4095, kBlue}}},
      {"a middle stop",
       {{kBlack, 0}, {0xFF808080u, 0.5f}, {kWhite, 1}},
       0,
       0,
       {{0, kBlack}, {2048, 0xFF808080u}, {4095, kWhite}}},
      // The last quarter runs on to white.
      {"last stop at three quarters",
       {{kRed, 0}, {kGreen, 0.75f}},
       0,
       0,
       {{0, kRed}, {3071, kGreen}, {4095, kWhite}}},
      {"linear quarter", {{kBlack, 0}, {kWhite, 1}}, 0, 0, {{1024, 0xFF3F3F3Fu}}},
      {"smooth quarter", {{kBlack, 0}, {kWhite, 1}}, -1, 0, {{1024, 0xFF272727u}, {0, kBlack}}},
      {"spline middle", {{kBlack, 0}, {kWhite, 1}}, 1, 0, {{2047, 0xFF7F7F7Fu}, {0, kBlack}}},
      // Equal colours: only the alpha moves, rounded.
      {"alpha only",
       {{0x00FF0000u, 0}, {0xFFFF0000u, 1}},
       0,
       0,
       {{0, 0x00FF0000u}, {2048, 0x80FF0000u}, {4095, 0xFFFF0000u}}},
      // Value gradients hold alpha and a 16-bit grey value.
      {"value ramp",
       {{kBlack, 0}, {kWhite, 1}},
       0,
       1,
       {{0, 0xFF000000u}, {2048, 0xFF008007u}, {4095, 0xFF00FFFFu}}},
      {"value of a colour", {{kRed, 0}, {kRed, 1}}, 0, 1, {{100, 0xFF005555u}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = Make(c.stops, c.curve, c.mode);
    const uint32_t* table = g->Table();
    for (const auto& [index, value] : c.entries) EXPECT_EQ(table[index], value) << index;
    // One entry past the last must be readable and hold 0.
    EXPECT_EQ(table[kGradientTableSize], 0u);
    EXPECT_FALSE(g->IsDirty());
  }
}

TEST(GradientTest, RampsRunTheRightWay) {
  auto g = Make({{kRed, 0}, {kBlue, 1}});
  const uint32_t* t = g->Table();
  // Starts at 1 because each entry is compared with the one before it. ASSERT stops at the first
  // bad entry instead of reporting thousands.
  for (int i = 1; i < kGradientTableSize; ++i) {
    ASSERT_LE((t[i] >> 16) & 0xFF, (t[i - 1] >> 16) & 0xFF) << i;
    ASSERT_GE(t[i] & 0xFF, t[i - 1] & 0xFF) << i;
    ASSERT_EQ(t[i] >> 24, 0xFFu);
  }
  // Between the middle stop and white, and between black and it.
  auto m = Make({{kBlack, 0}, {0xFF808080u, 0.5f}, {kWhite, 1}});
  const uint32_t* mt = m->Table();
  for (int i = 1; i < kGradientTableSize; ++i) ASSERT_GE(mt[i] & 0xFF, mt[i - 1] & 0xFF) << i;
  // The loop alone would accept a flat table; these two entries show that both halves really
  // climb, below and above the middle grey.
  EXPECT_LT(mt[1024] & 0xFF, 0x80u);
  EXPECT_GT(mt[3072] & 0xFF, 0x80u);
}

TEST(GradientTest, SamplingNarrowAndWideRanges) {
  auto g = Make({{kRed, 0}, {kBlue, 1}});
  EXPECT_EQ(Sample(*g, 0, 100), kRed);
  // Narrow ranges pick one entry: 50 * 4096 / 100 = 2048, and 99 * 4096 / 100 = 4055.04 gives
  // 4055.
  EXPECT_EQ(Sample(*g, 50, 100), g->Table()[2048]);
  EXPECT_EQ(Sample(*g, 99, 100), g->Table()[4055]);
  // Wide ranges interpolate between neighbouring entries: a steep ramp shows it.
  auto steep = Make({{kBlack, 0}, {kWhite, 0.01f}});
  // Pins the two neighbours first, so that a changed table is not mistaken for a sampling error
  // below.
  ASSERT_EQ(steep->Table()[20], 0xFF7B7B7Bu);
  ASSERT_EQ(steep->Table()[21], 0xFF838383u);
  // The range is 4095 * 256, so 256 positions lie between two entries. An offset of 128 is half
  // way from 0x7B = 123 to 0x83 = 131, which is 127 = 0x7F.
  EXPECT_EQ(Sample(*steep, 20 * 256 + 128, 1048320), 0xFF7F7F7Fu);
  EXPECT_EQ(Sample(*steep, 20 * 256, 1048320), 0xFF7B7B7Bu);
  // Value gradients interpolate value and alpha on their own.
  auto value = Make({{kBlack, 0}, {kWhite, 1}}, 0, 1);
  const uint32_t e0 = value->Table()[2048], e1 = value->Table()[2049];
  // Half way between entries 2048 and 2049. The checks bound the low 16 bits as one number, which
  // byte-by-byte mixing could break where the low byte carries into the high one.
  const uint32_t mid = Sample(*value, 2048 * 256 + 128, 1048320);
  EXPECT_GE(mid & 0xFFFF, e0 & 0xFFFF);
  EXPECT_LE(mid & 0xFFFF, e1 & 0xFFFF);
}

TEST(GradientTest, EndsAndEmptyRangesStayInsideTheTable) {
  auto g = Make({{kRed, 0}, {kBlue, 1}});
  // Positions outside the range give the nearest end, and a range of 0 or less gives the first
  // colour. For 100 of 100 the plain formula yields index 4096, the zero entry after the table.
  // The INT32 limits would overflow a 32-bit product.
  struct Case {
    int32_t position, range;
    uint32_t expected;
  } cases[] = {
      {100, 100, kBlue},  // the end itself gives the last entry, not transparent black
      {5000, 5000, kBlue}, {7000, 5000, kBlue},           {-3, 100, kRed},         {10, 0, kRed},
      {10, -5, kRed},      {INT32_MAX, INT32_MAX, kBlue}, {INT32_MIN, 2048, kRed},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Sample(*g, c.position, c.range), c.expected) << c.position << "/" << c.range;
}

TEST(GradientTest, StopsPastTheEndOrNotNumbersStayInsideTheTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<GradientStop> stops;
    // The last stop's colour has to fill the final entry, even when its position is 7.5 or
    // infinite.
    uint32_t last;
  } cases[] = {
      {"past one", {{kRed, 0}, {kBlue, 7.5f}}, kBlue},
      {"infinite", {{kRed, 0}, {kGreen, inf}}, kGreen},
      {"not a number", {{kRed, nan}, {kBlue, 1}}, kBlue},
      {"below zero", {{kRed, -4.0f}, {kBlue, 1}}, kBlue},
      {"out of order", {{kRed, 0.9f}, {kGreen, 0.1f}, {kBlue, 1}}, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = Make(c.stops);
    const uint32_t* table = g->Table();
    EXPECT_EQ(table[kGradientTableSize - 1], c.last);
    EXPECT_EQ(table[kGradientTableSize], 0u);
    // Odd positions are tolerated, not dropped: the stop count stays as read.
    EXPECT_EQ(g->StopCount(), static_cast<int32_t>(c.stops.size()));
    // A range of 4095 sampled at its very end must give the final entry too.
    EXPECT_EQ(Sample(*g, 4095, 4095), c.last);
  }
}

// The calls build on one another, since they share one gradient. AddStop returns the index it
// used, or -1 when it refuses the stop.
TEST(GradientTest, AddingStops) {
  CGradient g(kBlack, kWhite);
  EXPECT_EQ(g.AddStop(kRed, 0.0f), 0);  // replaces the first
  EXPECT_EQ(g.GetStop(0)->colour, kRed);
  EXPECT_EQ(g.AddStop(kGreen, 0.5f), 1);  // inserted before the greater one
  EXPECT_EQ(g.StopCount(), 3);
  EXPECT_EQ(g.AddStop(kBlue, 0.5f), 1);  // replaces the equal one
  EXPECT_EQ(g.GetStop(1)->colour, kBlue);
  EXPECT_EQ(g.AddStop(kGreen, 1.5f), 2);  // integer part 1: replaces the last
  EXPECT_EQ(g.GetStop(2)->colour, kGreen);
  // The position is kept as given, not brought back to 1.
  EXPECT_FLOAT_EQ(g.GetStop(2)->position, 1.5f);
  EXPECT_EQ(g.AddStop(kRed, 2.5f), -1);  // beyond every stop
  EXPECT_EQ(g.AddStop(kRed, std::numeric_limits<float>::quiet_NaN()), -1);
  // The stops are now red at -0.25, red at 0, blue at 0.5 and green at 1.5; the clamping checks
  // below rely on this order.
  EXPECT_EQ(g.AddStop(kRed, -0.25f), 0);  // before the first
  EXPECT_EQ(g.StopCount(), 4);
  // Indices are clamped to the stops.
  g.SetStopColour(99, 0xFF123456u);
  EXPECT_EQ(g.GetStop(99)->colour, 0xFF123456u);
  EXPECT_EQ(g.GetStop(-5)->colour, kRed);
  // Inserting past the end grows with default stops.
  ASSERT_EQ(g.InsertStop(6, {kBlue, 1.0f}), 0u);
  EXPECT_EQ(g.StopCount(), 7);
  EXPECT_EQ(g.GetStop(5)->colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(g.GetStop(5)->position, 0.0f);
  // Unlike GetStop, which clamps a negative index to the first stop, InsertStop refuses it.
  EXPECT_EQ(g.InsertStop(-1, {kBlue, 1.0f}), kStatusBadParameter);
  EXPECT_TRUE(g.IsDirty());
}

TEST(GradientTest, WithoutStopsNothingCrashes) {
  CGradient g(kBlack, kWhite);
  // A record with count 0 is valid and removes the two stops from the constructor.
  ASSERT_EQ(ReadRecord(g, RecordOf({})), 0u);
  EXPECT_EQ(g.StopCount(), 0);
  // With no stops there is no index to clamp to, so callers have to be ready for a null pointer.
  EXPECT_EQ(g.GetStop(0), nullptr);
  g.SetStopColour(0, kRed);
  EXPECT_EQ(g.StopCount(), 0);
  // A narrow and a wide range both write transparent black instead of leaving the caller's colour
  // as it was.
  EXPECT_EQ(Sample(g, 10, 100), 0u);
  EXPECT_EQ(Sample(g, 10, 5000), 0u);
  // The first added stop goes in.
  EXPECT_EQ(g.AddStop(kBlue, 0.3f), 0);
  EXPECT_EQ(g.StopCount(), 1);
}

TEST(GradientTest, RecordRoundTripAndRefusals) {
  // Curve and mode both differ from their defaults and from each other, so losing or swapping them
  // would show.
  auto g = Make({{kRed, 0}, {0x80123456u, 0.25f}, {kBlue, 1}}, -1, 3);
  gCMemFile stream;
  ASSERT_EQ(g->Write(&stream), 0u);
  const Bytes bytes = imagefiles::StreamBytes(stream);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{'d', 'a', 'r', 'g'}));
  // Compares what Write produces with the hand-built layout, which also confirms that RecordOf
  // matches the real format.
  EXPECT_EQ(bytes, RecordOf({{kRed, 0}, {0x80123456u, 0.25f}, {kBlue, 1}}, -1, 3));
  CGradient back(kBlack, kWhite);
  ASSERT_EQ(ReadRecord(back, bytes), 0u);
  EXPECT_EQ(back.GetMode(), 3u);
  EXPECT_EQ(back.GetCurve(), -1);
  ASSERT_EQ(back.StopCount(), 3);
  EXPECT_EQ(back.GetStop(1)->colour, 0x80123456u);
  EXPECT_FLOAT_EQ(back.GetStop(1)->position, 0.25f);
  EXPECT_EQ(std::vector<uint32_t>(back.Table(), back.Table() + kGradientTableSize),
            std::vector<uint32_t>(g->Table(), g->Table() + kGradientTableSize));

  const std::vector<GradientStop> two{{kRed, 0}, {kBlue, 1}};
  Bytes otherTag = RecordOf(two);
  otherTag[0] = 'x';
  Bytes cut = RecordOf(two);
  // The full record is 20 + 2 * 8 = 36 bytes; at 34 the second stop lacks half its colour.
  cut.resize(cut.size() - 2);
  // Ten bytes end inside the mode field. A short head reports a read error, while a count that the
  // data cannot satisfy reports an invalid file.
  const Bytes head(cut.begin(), cut.begin() + 10);
  struct Case {
    const char* name;
    Bytes record;
    gCStatus status;
  } cases[] = {
      {"version 2", RecordOf(two, 0, 0, 2), kStatusBadParameter},
      {"another tag", otherTag, kStatusBadParameter},
      {"negative count", RecordOf(two, 0, 0, 1, -1 - 0x7FFFFFF0), kStatusInvalidFile},
      {"count beyond the data", RecordOf(two, 0, 0, 1, 0x7FFFFFFF), kStatusInvalidFile},
      {"cut inside the stops", cut, kStatusInvalidFile},
      {"cut in the head", head, kStatusReadWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from colours found in none of the records' first stops, so a refused read that had
    // already changed the gradient would be seen.
    CGradient unchanged(kGreen, kBlue);
    EXPECT_EQ(ReadRecord(unchanged, c.record), c.status);
    ASSERT_EQ(unchanged.StopCount(), 2);
    EXPECT_EQ(unchanged.GetStop(0)->colour, kGreen);
    EXPECT_EQ(unchanged.GetMode(), 0u);
  }
}

TEST(GradientTest, ResourcePointsMergeIntoTheStops) {
  // The recorded messages are shared state, so leftovers from earlier code must go before the
  // emptiness check below.
  HeadlessMessageBoxes().Clear();
  CGradient g(kBlack, kWhite);
  // Here the colour comes before the position, the reverse of the record's stops. 0x3F000000 is
  // 0.5 and 0x3F800000 is 1.0: red goes in between, and blue replaces white at 1, hence three
  // stops.
  const Bytes points =
      ByteWriter().U32(2).U32(kRed).U32(0x3F000000).U32(kBlue).U32(0x3F800000).bytes;
  gCMemFile stream;
  imagefiles::Fill(stream, points);
  ASSERT_EQ(g.Read(&stream), 0u);
  ASSERT_EQ(g.StopCount(), 3);
  EXPECT_EQ(g.GetStop(1)->colour, kRed);
  EXPECT_EQ(g.GetStop(2)->colour, kBlue);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());

  struct Case {
    const char* name;
    Bytes bytes;
    gCStatus status;
    const char16_t* detail;
  } cases[] = {
      {"no count", Bytes{1, 0}, kStatusReadWrite, u"Error reading number of gradient items."},
      {"no colour", ByteWriter().U32(1).U16(0).bytes, kStatusReadWrite,
       u"Error reading gradient point colour."},
      {"no position", ByteWriter().U32(1).U32(kRed).bytes, kStatusReadWrite,
       u"Error reading gradient position."},
      {"refused point", ByteWriter().U32(1).U32(kRed).U32(0x40200000).bytes,  // 2.5
       kStatusResourceRead, u"Error adding gradient point."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessMessageBoxes().Clear();
    CGradient h(kBlack, kWhite);
    gCMemFile s;
    imagefiles::Fill(s, c.bytes);
    EXPECT_EQ(h.Read(&s), c.status);
    // Exactly one message per failure, so an error must not be reported again further up. The 2.5
    // case reads without trouble and fails because AddStop refuses positions beyond the stops.
    ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
    EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(c.detail), std::u16string::npos);
  }
  // A count below 1 reads nothing more.
  CGradient h(kBlack, kWhite);
  gCMemFile s;
  // 0xFFFFFFFF is -1 as a signed count. It succeeds and leaves the two original stops in place.
  imagefiles::Fill(s, ByteWriter().U32(0xFFFFFFFF).bytes);
  EXPECT_EQ(h.Read(&s), 0u);
  EXPECT_EQ(h.StopCount(), 2);
}

}  // namespace
