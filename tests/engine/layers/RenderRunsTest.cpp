#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/layers/detail/RenderRuns.h"

namespace {

// Random cells with many empty ones and every byte of the words in play.
std::vector<PaintCell> RandomCells(std::mt19937& rng, int32_t n) {
  std::vector<PaintCell> cells(static_cast<size_t>(n));
  for (PaintCell& c : cells) {
    c.colour = static_cast<uint32_t>(rng());
    if (rng() % 3 == 0) c.colour &= 0x00FFFFFFu;
    if (rng() % 5 == 0) c.colour |= 0xFF000000u;
    c.amount = static_cast<uint16_t>(rng());
    c.surface = static_cast<uint8_t>(rng());
    c.metallic = static_cast<uint8_t>(rng());
  }
  return cells;
}

TEST(RenderRuns, VectorRunsMatchThePlainFormAtEveryWidthAndWeight) {
  // Widths around the vector's four lanes and a whole tile row; weights from none through
  // full opacity to the 65536 at which the alpha product wraps; runs starting off alignment.
  const int32_t widths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 127, 128};
  const uint32_t weights[] = {0, 1, 77, 128, 255, 256, 257, 300, 4095, 65535, 65536};
  std::mt19937 rng(42);
  for (const int32_t n : widths)
    for (const uint32_t o : weights)
      for (const int32_t offset : {0, 1, 3}) {
        SCOPED_TRACE(testing::Message()
                     << "width " << n << " weight " << o << " offset " << offset);
        const std::vector<PaintCell> cells = RandomCells(rng, n + offset);
        std::vector<uint32_t> words(static_cast<size_t>(n + offset));
        for (uint32_t& w : words) w = static_cast<uint32_t>(rng());
        std::vector<uint32_t> wordsPlain = words, src(words.size(), 0xDEADBEEFu), srcPlain = src;
        const bool shown = SurfaceAndSourceRun(cells.data() + offset, n, o, words.data() + offset,
                                               src.data() + offset);
        const bool shownPlain = SurfaceAndSourceRunPlain(
            cells.data() + offset, n, o, wordsPlain.data() + offset, srcPlain.data() + offset);
        EXPECT_EQ(shown, shownPlain);
        for (size_t i = 0; i < words.size(); ++i) {
          ASSERT_EQ(words[i], wordsPlain[i]) << "surface word " << i;
          ASSERT_EQ(src[i], srcPlain[i]) << "source pixel " << i;
        }
        // The source alone gives the same pixels.
        std::vector<uint32_t> alone(src.size(), 0xDEADBEEFu);
        EXPECT_EQ(SourceRun(cells.data() + offset, n, o, alone.data() + offset), shownPlain);
        EXPECT_EQ(alone, srcPlain);
      }
}

// Runs where eight cells and their words come back, as flat paint over an even surface
// brings them, then change in one cell, one word or one byte of a cell, at every place of a
// group and in the tail after the groups: the repeated eights give what the plain form gives.
TEST(RenderRuns, RepeatedCellsAndWordsMatchThePlainForm) {
  std::mt19937 rng(11);
  const PaintCell flat{0x90305080u, 1300, 150, 7};
  const int32_t n = 64 + 5;
  for (int32_t change = -1; change < n; ++change)
    for (const int32_t what : {0, 1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << "change at " << change << " kind " << what);
      std::vector<PaintCell> cells(static_cast<size_t>(n), flat);
      std::vector<uint32_t> words(static_cast<size_t>(n), 140u << 16 | 3u);
      // The second half repeats a second pair, so a group differs from the last without any
      // change at all.
      for (int32_t i = 40; i < n; ++i) cells[static_cast<size_t>(i)].colour = 0x00FFFFFFu;
      if (change >= 0) {
        PaintCell& c = cells[static_cast<size_t>(change)];
        switch (what) {
          case 0:
            c.colour ^= 0x01000000u;
            break;
          case 1:
            c.amount = static_cast<uint16_t>(c.amount + 1);
            break;
          case 2:
            c.surface = static_cast<uint8_t>(c.surface ^ 2);
            break;
          case 3:
            c.metallic = static_cast<uint8_t>(c.metallic + 1);
            break;
          default:
            words[static_cast<size_t>(change)] = static_cast<uint32_t>(rng());
            break;
        }
      }
      for (const uint32_t o : {200u, 256u}) {
        std::vector<uint32_t> w = words, wPlain = words, src(words.size()), srcPlain(words.size());
        EXPECT_EQ(SurfaceAndSourceRun(cells.data(), n, o, w.data(), src.data()),
                  SurfaceAndSourceRunPlain(cells.data(), n, o, wPlain.data(), srcPlain.data()));
        ASSERT_EQ(w, wPlain) << o;
        ASSERT_EQ(src, srcPlain) << o;
      }
    }
}

// The opaque lead against the plain count: one pixel short of opaque (and transparent) at
// every place of the steps of thirty-two and eight and of the tail, over widths around them.
TEST(RenderRuns, SameColoursMatchesThePlainFormWhereverTheColourBreaks) {
  // Widths around the eight-cell step; a differing colour at every place, or only other bytes
  // of the cells differing; runs starting off alignment.
  std::mt19937 rng(7);
  for (const int32_t n : {0, 1, 7, 8, 9, 15, 16, 17, 63, 128})
    for (const int32_t offset : {0, 1}) {
      std::vector<PaintCell> cells = RandomCells(rng, n + offset);
      const uint32_t colour = 0x80A0B0C0u;
      for (PaintCell& c : cells) c.colour = colour;
      const PaintCell* run = cells.data() + offset;
      EXPECT_TRUE(SameColours(run, n, colour)) << n;
      EXPECT_EQ(SameColours(run, n, colour ^ 1u), n == 0) << n;
      for (int32_t at = 0; at < n; ++at)
        for (const uint32_t flip : {1u, 0x100u, 0x80000000u}) {
          PaintCell& c = cells[static_cast<size_t>(offset + at)];
          c.colour ^= flip;
          EXPECT_FALSE(SameColours(run, n, colour)) << n << " " << at << " " << flip;
          EXPECT_EQ(SameColours(run, n, colour), SameColoursPlain(run, n, colour));
          c.colour ^= flip;
        }
    }
}

TEST(RenderRuns, SameMaskedCellsMatchesThePlainFormWhereverACellBreaks) {
  // Every byte of a cell flipped at every place, under the masks the renderer uses: a bit
  // outside the mask (the wet bit, or the amount for the shown bits) never breaks the run.
  struct Mask {
    uint64_t bits;
    uint64_t outside;
  };
  const Mask masks[] = {{kShownCellBits, 0x0001FFFF00000000ull}, {kHeightCellBits, 1ull << 48}};
  std::mt19937 rng(11);
  for (const Mask& m : masks)
    // Around the sixteen-cell step, and around the 64-cell step with the tails it leaves to
    // the smaller steps.
    for (const int32_t n : {0, 1, 3, 4, 5, 15, 16, 17, 33, 63, 64, 65, 84, 100, 128, 143, 197})
      for (const int32_t offset : {0, 1}) {
        std::vector<PaintCell> cells(static_cast<size_t>(n + offset));
        const PaintCell cell{0x80A0B0C0u, 1234, 201, 77};
        uint64_t word;
        std::memcpy(&word, &cell, sizeof word);
        for (PaintCell& c : cells) c = cell;
        const PaintCell* run = cells.data() + offset;
        EXPECT_TRUE(SameMaskedCells(run, n, word, m.bits)) << n;
        EXPECT_EQ(SameMaskedCells(run, n, word ^ 1u, m.bits), n == 0) << n;
        for (int32_t at = 0; at < n; ++at)
          for (int32_t byte = 0; byte < 8; ++byte) {
            const uint64_t flip = uint64_t{1 + rng() % 255} << (8 * byte);
            uint64_t v;
            std::memcpy(&v, &cells[static_cast<size_t>(offset + at)], sizeof v);
            const uint64_t flipped = v ^ flip;
            std::memcpy(&cells[static_cast<size_t>(offset + at)], &flipped, sizeof v);
            const bool inside = (flip & m.bits) != 0;
            EXPECT_EQ(SameMaskedCells(run, n, word, m.bits), !inside)
                << n << " " << at << " " << byte;
            EXPECT_EQ(SameMaskedCellsPlain(run, n, word, m.bits), !inside);
            std::memcpy(&cells[static_cast<size_t>(offset + at)], &v, sizeof v);
          }
        // The outside bits flipped in every cell at once.
        for (PaintCell& c : cells) {
          uint64_t v;
          std::memcpy(&v, &c, sizeof v);
          v ^= m.outside;
          std::memcpy(&c, &v, sizeof v);
        }
        EXPECT_TRUE(SameMaskedCells(run, n, word, m.bits)) << n;
      }
}

TEST(RenderRuns, OpaqueLeadMatchesThePlainCount) {
  std::mt19937 rng(3);
  for (const int32_t n : {0, 1, 7, 8, 9, 31, 32, 33, 40, 64, 71, 100})
    for (int32_t at = -1; at < n; ++at)
      for (const uint32_t alpha : {0xFE000000u, 0x00000000u, 0x7F000000u}) {
        std::vector<uint32_t> pixels(static_cast<size_t>(n) + 1);
        for (uint32_t& p : pixels) p = (static_cast<uint32_t>(rng()) & 0x00FFFFFFu) | 0xFF000000u;
        if (at >= 0) pixels[static_cast<size_t>(at)] = alpha | 0x00123456u;
        const int32_t plain = OpaqueLeadPlain(pixels.data(), n);
        EXPECT_EQ(OpaqueLead(pixels.data(), n), plain) << n << " " << at;
        // Every pixel counted is opaque; the plain count stops at the group holding the first
        // that is not, or before a tail shorter than a group.
        EXPECT_EQ(plain, at >= 0 ? at / 8 * 8 : n / 8 * 8) << n << " " << at;
      }
}

// Filled words at widths around the stores of eight and sixteen and at offsets off their
// alignment, the words on either side left be.
TEST(RenderRuns, FillWordsSetsExactlyTheWords) {
  for (const int32_t n : {0, 1, 5, 7, 8, 9, 15, 16, 17, 23, 24, 31, 33, 100})
    for (const int32_t offset : {0, 1, 3}) {
      std::vector<uint32_t> words(static_cast<size_t>(n + offset + 9), 0x11111111u);
      std::vector<uint32_t> expected = words;
      std::fill(expected.begin() + offset, expected.begin() + offset + n, 0xFFAB0042u);
      FillWords(words.data() + offset, n, 0xFFAB0042u);
      EXPECT_EQ(words, expected) << n << " at " << offset;
    }
}

TEST(RenderRuns, HeightRunsMatchThePlainFormForEveryBumpBlend) {
  // The larger, the lerp and the held sum, an unknown blend read as the larger; weights at and
  // past full opacity; heights near the top, where the sum is held, and below zero; and the
  // same laid over zeros.
  const int32_t widths[] = {0, 1, 3, 4, 5, 8, 13, 128};
  const uint32_t weights[] = {0, 1, 200, 256, 257, 65536};
  std::mt19937 rng(7);
  for (const uint32_t bump : {0u, 1u, 2u, 5u})
    for (const int32_t n : widths)
      for (const uint32_t o : weights) {
        SCOPED_TRACE(testing::Message() << "bump " << bump << " width " << n << " weight " << o);
        const std::vector<PaintCell> cells = RandomCells(rng, n);
        std::vector<int32_t> heights(static_cast<size_t>(n));
        for (int32_t& h : heights) {
          const uint32_t pick = static_cast<uint32_t>(rng()) % 4;
          h = pick == 0   ? INT32_MAX - static_cast<int32_t>(rng() % 100000)
              : pick == 1 ? -static_cast<int32_t>(rng() % 100000)
                          : static_cast<int32_t>(rng() % 20000000);
        }
        std::vector<int32_t> plain = heights;
        // Over zeros, whatever the heights held before.
        std::vector<int32_t> overZero = heights, zeros(static_cast<size_t>(n), 0);
        HeightRun(cells.data(), n, o, bump, heights.data());
        HeightRunPlain(cells.data(), n, o, bump, plain.data());
        EXPECT_EQ(heights, plain);
        HeightRunOverZero(cells.data(), n, o, bump, overZero.data());
        HeightRunPlain(cells.data(), n, o, bump, zeros.data());
        EXPECT_EQ(overZero, zeros);
      }
}

TEST(RenderRuns, RoundToIntegerRoundsAsTheLibrary) {
  // Halves either side of zero, the float just under a half, the range where floats are
  // halves and whole numbers apart, and values past the 64-bit range.
  const float values[] = {0.0f,        -0.0f,       0.5f,         -0.5f,      1.5f,
                          -2.5f,       0.49999997f, -0.49999997f, 2.4999998f, 8388607.5f,
                          -4194303.5f, 16777217.0f, 3.0e18f,      -3.9e18f,   1.0e19f,
                          -1.0e30f,    255.49998f,  65535.5f,     1.0e-30f,   -7.25f};
  for (const float v : values) EXPECT_EQ(RoundToInteger(v), std::llround(v)) << v;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> spread(-70000.0f, 70000.0f);
  for (int i = 0; i < 100000; ++i) {
    const float v = spread(rng);
    ASSERT_EQ(RoundToInteger(v), std::llround(v)) << v;
  }
}

TEST(RenderRuns, EmptyCellsLeaveTheWordsAndShowNothing) {
  std::vector<PaintCell> cells(9, PaintCell{0x00FFFFFFu, 500, 200, 100});
  std::vector<uint32_t> words(9, 0x00800040u), src(9, 1u);
  EXPECT_FALSE(SurfaceAndSourceRun(cells.data(), 9, 256, words.data(), src.data()));
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(words[i], 0x00800040u);
    EXPECT_EQ(src[i], 0u);
  }
  // One visible cell in the scalar tail shows, and moves only its own word, fully at weight
  // 256: surface 201 reads as 200, the wet bit left out.
  cells[8] = {0xFF102030u, 500, 201, 100};
  EXPECT_TRUE(SurfaceAndSourceRun(cells.data(), 9, 256, words.data(), src.data()));
  EXPECT_EQ(words[7], 0x00800040u);
  EXPECT_EQ(words[8], 0x00C80064u);
  EXPECT_EQ(src[8], 0xFF102030u);
}

}  // namespace

namespace {

// A span of repeats: stretches of 1 to 40 pixels alike in both inputs, over opaque and
// translucent destinations, some differing from the pixel before in one input only.
void RepeatingSpan(std::mt19937& rng, int32_t n, std::vector<uint32_t>* dst,
                   std::vector<uint32_t>* src) {
  dst->clear();
  src->clear();
  uint32_t d = 0xFF808080u, s = 0x80204060u;
  while (static_cast<int32_t>(dst->size()) < n) {
    switch (rng() % 4) {
      case 0:
        d = static_cast<uint32_t>(rng()) | 0xFF000000u;
        break;
      case 1:
        d = static_cast<uint32_t>(rng());
        break;
      case 2:
        s = static_cast<uint32_t>(rng());
        break;
      default:
        d = static_cast<uint32_t>(rng()) | 0xFF000000u;
        s = static_cast<uint32_t>(rng());
    }
    const int32_t run = std::min<int32_t>(1 + static_cast<int32_t>(rng() % 40),
                                          n - static_cast<int32_t>(dst->size()));
    dst->insert(dst->end(), static_cast<size_t>(run), d);
    src->insert(src->end(), static_cast<size_t>(run), s);
  }
}

}  // namespace

TEST(RenderRuns, RepeatingBlendSpansMatchThePlainSpanInEveryMode) {
  // Every mode, dissolve included (its seed changes pixel by pixel); widths around the block
  // of eight and a tile row; spans all alike, all varied and mixed.
  const int32_t widths[] = {0, 1, 7, 8, 9, 15, 16, 17, 24, 63, 64, 65, 128};
  std::mt19937 rng(7);
  PaintBlendPass pass;
  pass.gamma = &GetGammaTables();
  pass.dissolveSeed = 12345;
  for (uint32_t mode = 0; mode < kLayerBlendModeCount; ++mode) {
    (void)GetPaintBlendFunction(mode, 2, &pass);
    for (const int32_t n : widths)
      for (int32_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " width " << n << " kind " << kind);
        std::vector<uint32_t> dst, src;
        if (kind == 0) {
          dst.assign(static_cast<size_t>(n), 0xFFE8E0D0u);
          src.assign(static_cast<size_t>(n), 0x90203050u);
        } else if (kind == 1) {
          for (int32_t i = 0; i < n; ++i) {
            dst.push_back(static_cast<uint32_t>(rng()) | (i % 3 ? 0xFF000000u : 0u));
            src.push_back(static_cast<uint32_t>(rng()));
          }
        } else {
          RepeatingSpan(rng, n, &dst, &src);
        }
        std::vector<uint32_t> plain = dst, pieces = dst;
        PaintBlendSpan(mode, plain.data(), src.data(), n, pass);
        BlendSpanRepeating(mode, dst.data(), src.data(), n, pass, nullptr);
        ASSERT_EQ(dst, plain);
        // In pieces, as a row's runs, the pixel blended alone carried from one to the next
        // and dissolve's seed moved on by each piece's start.
        RepeatMemo memo;
        for (int32_t at = 0; at < n;) {
          const int32_t piece = std::min<int32_t>(n - at, 9 + static_cast<int32_t>(rng() % 30));
          PaintBlendPass piecePass = pass;
          piecePass.dissolveSeed = pass.dissolveSeed + static_cast<uint32_t>(at);
          BlendSpanRepeating(mode, pieces.data() + at, src.data() + at, piece, piecePass, &memo);
          at += piece;
        }
        ASSERT_EQ(pieces, plain);
      }
  }
}
