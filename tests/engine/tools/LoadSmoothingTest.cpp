#include <gtest/gtest.h>

#include <cstdint>

#include "engine/tools/detail/LoadSmoothing.h"

namespace loadsmoothtest {

// Load entries drawn to stress the smoothing: channels at 0 and 255 (where the widened lanes are
// fullest), reserves at the top, and value and metallic words whose weighted sum wraps.
class EntryDraw {
 public:
  explicit EntryDraw(uint32_t seed) : seed_(seed) {}
  uint32_t Next() {
    seed_ ^= seed_ << 13, seed_ ^= seed_ >> 17, seed_ ^= seed_ << 5;
    return seed_;
  }
  PaintLoadEntry Entry(uint32_t alpha) {
    const uint16_t reserve = Next() % 3 == 0 ? uint16_t{65535} : static_cast<uint16_t>(Next());
    return {alpha << 24 | Channels(), static_cast<uint16_t>(Next()), reserve, Word(), Word()};
  }

 private:
  uint32_t Channels() {
    const uint32_t pick = Next() % 4;
    return pick == 0 ? 0xFFFFFFu : (pick == 1 ? 0u : Next() & 0xFFFFFFu);
  }
  uint32_t Word() {
    switch (Next() % 4) {
      case 0:
        return 0xFFFFFFFFu - Next() % 4;
      case 1:
        return 0x80000000u + Next() % 16;
      default:
        return Next() % 256;
    }
  }
  uint32_t seed_;
};

// Three entries of one alpha take the worked-together form; every entry must come out as the
// channel-by-channel step leaves it. Alphas at the ends of the range, and neighbours of another
// alpha or empty, which keep the channel form.
TEST(LoadSmoothing, OneAlphaStepEqualsChannelByChannelStep) {
  EntryDraw draw(0x1B873593u);
  int32_t oneAlpha = 0;
  for (int32_t round = 0; round < 20000; ++round) {
    const uint32_t alphas[] = {255u, 1u, 128u, 1u + draw.Next() % 255u};
    const uint32_t a = alphas[round % 4];
    PaintLoadEntry e[3];
    for (PaintLoadEntry& entry : e) entry = draw.Entry(a);
    // Some rounds break the one alpha on a side or empty the centre.
    if (round % 7 == 5) e[draw.Next() % 3].colour ^= 1u << 24;
    if (round % 11 == 6) e[1].colour &= 0xFFFFFFu;
    oneAlpha += (e[0].colour >> 24) == (e[1].colour >> 24) &&
                (e[2].colour >> 24) == (e[1].colour >> 24) && (e[1].colour >> 24) != 0;
    PaintLoadEntry got{}, want{};
    loadsmooth::SmoothEntry(e[0], e[1], e[2], &got);
    loadsmooth::SmoothEntryByChannels(e[0], e[1], e[2], &want);
    SCOPED_TRACE(testing::Message() << "round " << round << std::hex << ", colours " << e[0].colour
                                    << " " << e[1].colour << " " << e[2].colour);
    ASSERT_EQ(got.colour, want.colour);
    ASSERT_EQ(got.amount, want.amount);
    ASSERT_EQ(got.reserve, want.reserve);
    ASSERT_EQ(got.value, want.value);
    ASSERT_EQ(got.metallic, want.metallic);
  }
  EXPECT_GT(oneAlpha, 15000);
}

// A whole load's step leaves every entry as SmoothEntry does from the load before it: loads of
// one alpha throughout (channels at 0 and 255, reserves at the top, words that wrap), alphas
// changing at every place a group of four can meet, empty entries, and both ends.
TEST(LoadSmoothing, WholeLoadStepEqualsEntryByEntry) {
  EntryDraw draw(0x85EBCA6Bu);
  int32_t oneAlphaGroups = 0;
  for (int32_t round = 0; round < 400; ++round) {
    const uint32_t alphas[] = {255u, 1u, 128u, 1u + draw.Next() % 255u};
    const uint32_t a = alphas[round % 4];
    PaintLoadEntry load[kPaintLoadEntries];
    for (PaintLoadEntry& e : load) e = draw.Entry(a);
    // Most rounds change an alpha or empty an entry at a few places.
    for (int32_t breaks = static_cast<int32_t>(round % 5); breaks > 0; --breaks) {
      PaintLoadEntry& e = load[draw.Next() % kPaintLoadEntries];
      e.colour =
          draw.Next() % 2 == 0 ? e.colour & 0xFFFFFFu : e.colour ^ (1u << (24 + draw.Next() % 8));
    }
    for (int32_t k = 0; k < kPaintLoadEntries; k += 4) {
      bool one = true;
      for (int32_t i = k; i < k + 4; ++i) {
        const uint32_t c = load[i].colour >> 24;
        one = one && c != 0 && (load[i > 0 ? i - 1 : 0].colour >> 24) == c &&
              (load[i < kPaintLoadEntries - 1 ? i + 1 : i].colour >> 24) == c;
      }
      oneAlphaGroups += one;
    }
    PaintLoadEntry want[kPaintLoadEntries];
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
      want[k] = load[k];
      loadsmooth::SmoothEntry(load[k > 0 ? k - 1 : 0], load[k],
                              load[k < kPaintLoadEntries - 1 ? k + 1 : k], &want[k]);
    }
    loadsmooth::SmoothLoad(load);
    for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", entry " << k);
      ASSERT_EQ(load[k].colour, want[k].colour);
      ASSERT_EQ(load[k].amount, want[k].amount);
      ASSERT_EQ(load[k].reserve, want[k].reserve);
      ASSERT_EQ(load[k].value, want[k].value);
      ASSERT_EQ(load[k].metallic, want[k].metallic);
    }
  }
  EXPECT_GT(oneAlphaGroups, 400 * 20);
}

}  // namespace loadsmoothtest
