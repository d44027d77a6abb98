// The crayon's cell terms eight at a time against the one-cell form, bit for bit: random
// cells over random quads, and the edges where the form branches (an even grain range, no
// pressure at the top contrast, a place along that is no number or far off the quad, grain
// outside its range, grain ranges too wide for the lanes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/cells/PaintCell.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/detail/CrayonTerms.h"

namespace crayonterms {
namespace {

struct Cells {
  std::vector<PaintCell> held;
  std::vector<float> strength, uv;
  std::vector<int32_t> grain, coverage;
};

uint32_t NextDraw(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state;
}

float Unit(uint32_t* state) { return static_cast<float>(NextDraw(state) >> 8) / 16777216.0f; }

Cells RandomCells(int32_t n, uint32_t* state) {
  Cells c;
  for (int32_t k = 0; k < n; ++k) {
    c.held.push_back(PaintCell{NextDraw(state), 0, 0, 0});
    c.strength.push_back(Unit(state) * 1.2f);
    c.uv.push_back(Unit(state) * 1.1f - 0.05f);
    c.uv.push_back(Unit(state));
    c.grain.push_back(static_cast<int32_t>(NextDraw(state) % 70000u) - 2000);
    c.coverage.push_back(static_cast<int32_t>(NextDraw(state) % 257u));
  }
  return c;
}

// Every term the lanes wrote equals the one-cell form's, to the bit.
void ExpectSameTerms(const CrayonQuad& q, const Cells& c, int32_t n, int32_t* taken) {
  std::vector<int32_t> alpha(static_cast<size_t>(n), -77);
  std::vector<float> scrape(static_cast<size_t>(n), -7.0f);
  *taken = CrayonTermsWide(q, c.held.data(), c.strength.data(), c.uv.data(), c.grain.data(),
                           c.coverage.data(), n, alpha.data(), scrape.data());
  ASSERT_EQ(*taken % 8, 0);
  ASSERT_LE(*taken, n);
  for (int32_t k = 0; k < n; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (k >= *taken) {
      ASSERT_EQ(alpha[i], -77) << "cell " << k << " left to the one-cell form was written";
      continue;
    }
    const CrayonTerm t = CrayonCellTerm(q, c.held[i].colour >> 24, c.coverage[i], c.strength[i],
                                        c.uv[2 * i], c.grain[i]);
    ASSERT_EQ(alpha[i], t.alpha) << "cell " << k;
    ASSERT_EQ(std::memcmp(&scrape[i], &t.scrape, sizeof(float)), 0) << "cell " << k;
  }
}

bool HasLanes() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

TEST(CrayonTerms, EightAtATimeAsOneCellAtATimeOnRandomQuads) {
  uint32_t state = 161u;
  int64_t laid = 0, taken = 0;
  for (int32_t round = 0; round < 400; ++round) {
    CrayonQuad q;
    q.pPrev = Unit(&state);
    q.pNow = Unit(&state);
    q.contrast = Unit(&state);
    q.before[0] = static_cast<int32_t>(NextDraw(&state) % 40000u);
    q.before[1] = q.before[0] + static_cast<int32_t>(NextDraw(&state) % 30000u);
    q.now[0] = static_cast<int32_t>(NextDraw(&state) % 40000u);
    q.now[1] = q.now[0] + static_cast<int32_t>(NextDraw(&state) % 30000u);
    const int32_t n = 1 + static_cast<int32_t>(NextDraw(&state) % 64u);
    const Cells c = RandomCells(n, &state);
    int32_t got = 0;
    ExpectSameTerms(q, c, n, &got);
    if (HasLanes()) {
      EXPECT_EQ(got, n / 8 * 8);
    }
    taken += got;
    for (int32_t k = 0; k < got; ++k)
      laid += CrayonCellTerm(q, c.held[static_cast<size_t>(k)].colour >> 24,
                             c.coverage[static_cast<size_t>(k)], c.strength[static_cast<size_t>(k)],
                             c.uv[2 * static_cast<size_t>(k)], c.grain[static_cast<size_t>(k)])
                          .alpha > 0
                  ? 1
                  : 0;
  }
  if (HasLanes()) {
    // The random cells reach both sides of the grain's threshold.
    EXPECT_GT(laid, taken / 10);
    EXPECT_LT(laid, taken);
  }
}

TEST(CrayonTerms, TheFormsEdgesAsOneCellAtATime) {
  struct Case {
    const char* what;
    CrayonQuad quad;
    float u;        // every cell's place along; -1 keeps the random ones
    bool allTaken;  // every whole group of eight taken, where the processor has lanes
  };
  const Case cases[] = {
      {"an even grain range", {0.7f, 0.9f, 0.5f, {300, 300}, {300, 300}}, -1.0f, true},
      {"no pressure at the top contrast", {0.0f, 0.0f, 1.0f, {0, 900}, {10, 1000}}, -1.0f, true},
      {"full pressure, no contrast", {1.0f, 1.0f, 0.0f, {0, 65535}, {0, 65535}}, -1.0f, true},
      {"a falling grain range", {0.5f, 0.6f, 0.3f, {5000, 100}, {4000, 0}}, -1.0f, true},
      {"a place along that is no number", {0.5f, 0.8f, 0.4f, {0, 900}, {0, 900}}, NAN, true},
      {"a place at the quad's far end", {0.5f, 0.8f, 0.4f, {0, 900}, {0, 900}}, 1.0f, true},
      {"a place far off the quad", {0.5f, 0.8f, 0.4f, {0, 900}, {0, 900}}, 9.0f, false},
      {"grain ranges too wide for the lanes",
       {0.5f, 0.8f, 0.4f, {0, 1 << 21}, {0, 900}},
       -1.0f,
       false},
  };
  uint32_t state = 7u;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Cells cells = RandomCells(40, &state);
    if (!(c.u == -1.0f))
      for (size_t k = 0; k < cells.grain.size(); ++k) cells.uv[2 * k] = c.u;
    // Full coverage of opaque paint at the head's middle strength, and grain either side.
    cells.held[0].colour |= 0xFF000000u;
    cells.coverage[0] = 256;
    cells.strength[0] = 1.0f;
    cells.grain[1] = -100000;
    cells.grain[2] = 2000000;
    int32_t taken = 0;
    ExpectSameTerms(c.quad, cells, 40, &taken);
    if (HasLanes() && c.allTaken) {
      EXPECT_EQ(taken, 40);
    }
    if (!c.allTaken) {
      EXPECT_EQ(taken, 0);
    }
    if (!HasLanes()) {
      EXPECT_EQ(taken, 0);
    }
  }
}

// The scrape eight cells at a time against the one-cell form: random amounts and shares, with
// none, all, a share under 0 and one that is no number among them; only the amount changes.
TEST(CrayonTerms, TheScrapeEightAtATimeAsOneCellAtATime) {
  uint32_t state = 4242u;
  for (int32_t round = 0; round < 200; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(NextDraw(&state) % 64u);
    std::vector<PaintCell> cells;
    std::vector<float> scrape;
    const float edges[] = {0.0f, 1.0f, -0.25f, NAN, 0.5f};
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t bits = NextDraw(&state);
      cells.push_back(PaintCell{NextDraw(&state), static_cast<uint16_t>(NextDraw(&state)),
                                static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)});
      scrape.push_back(k < 5 ? edges[k] : Unit(&state));
    }
    std::vector<PaintCell> wide = cells, one = cells;
    const int32_t taken = CrayonScrapeWide(wide.data(), scrape.data(), n);
    ASSERT_EQ(taken % 8, 0);
    if (HasLanes()) {
      ASSERT_EQ(taken, n / 8 * 8);
    } else {
      ASSERT_EQ(taken, 0);
    }
    for (int32_t k = 0; k < taken; ++k)
      CrayonScrapeOne(&one[static_cast<size_t>(k)], scrape[static_cast<size_t>(k)]);
    for (size_t k = 0; k < cells.size(); ++k)
      ASSERT_EQ(PaintCellBits(wide[k]), PaintCellBits(one[k])) << "cell " << k;
  }
}

// The colour laid eight cells at a time against MixColourIntoPaintCell and the wet bit cleared,
// bit for bit, on the cells the lanes take; the others are left untouched and not marked. Random
// colours and bytes, with cells of full alpha and not, laid alphas of 0, 1, 254, 255 and past,
// the same red, green and blue on both sides, and greys and the channels' ends.
TEST(CrayonTerms, TheColourLaidEightAtATimeAsOneCellAtATime) {
  uint32_t state = 977u;
  int32_t taken = 0;
  for (int32_t round = 0; round < 400; ++round) {
    const int32_t n = 1 + static_cast<int32_t>(NextDraw(&state) % 64u);
    std::vector<PaintCell> cells, held;
    std::vector<int32_t> alpha;
    const uint32_t ends[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u, 0xFFFF0000u, 0xFF00FF00u};
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t kind = NextDraw(&state) % 8u;
      uint32_t colour = NextDraw(&state);
      if (kind < 5) colour |= 0xFF000000u;  // most cells are opaque paint
      if (kind == 5) colour = ends[NextDraw(&state) % 5u];
      const uint32_t bits = NextDraw(&state);
      cells.push_back(PaintCell{colour, static_cast<uint16_t>(bits),
                                static_cast<uint8_t>(bits >> 16),
                                static_cast<uint8_t>(bits >> 24)});
      uint32_t h = NextDraw(&state);
      if (kind == 6) h = (h & 0xFF000000u) | (colour & 0xFFFFFFu);  // the same red, green, blue
      if (kind == 7) h = ends[NextDraw(&state) % 5u];
      const uint32_t hb = NextDraw(&state);
      held.push_back(PaintCell{h, static_cast<uint16_t>(hb), static_cast<uint8_t>(hb >> 16),
                               static_cast<uint8_t>(hb >> 24)});
      const int32_t edges[] = {0, 1, 254, 255, 300};
      alpha.push_back(NextDraw(&state) % 4u == 0 ? edges[NextDraw(&state) % 5u]
                                                 : static_cast<int32_t>(NextDraw(&state) % 256u));
    }
    std::vector<PaintCell> wide = cells;
    bool done[64] = {};
    const int32_t looked = CrayonDepositsWide(wide.data(), held.data(), alpha.data(), n, done);
    ASSERT_EQ(looked % 8, 0);
    ASSERT_EQ(looked, HasLanes() ? n / 8 * 8 : 0);
    for (int32_t k = 0; k < n; ++k) {
      const size_t i = static_cast<size_t>(k);
      PaintCell want = cells[i];
      const bool lane = k < looked && done[k];
      if (lane) {
        ++taken;
        const uint32_t c = (held[i].colour & 0xFFFFFFu) | static_cast<uint32_t>(alpha[i]) << 24;
        MixColourIntoPaintCell(&want, c, held[i].surface & kPaintSurfaceMask, held[i].metallic);
        want.surface = static_cast<uint8_t>(want.surface & kPaintSurfaceMask);
      }
      ASSERT_EQ(PaintCellBits(wide[i]), PaintCellBits(want)) << "round " << round << " cell " << k;
      if (k < looked) {
        const bool ours = (cells[i].colour >> 24) == 255 && alpha[i] > 0 && alpha[i] < 255 &&
                          ((cells[i].colour ^ held[i].colour) & 0xFFFFFFu) != 0;
        ASSERT_EQ(lane, ours) << "round " << round << " cell " << k;
      }
    }
  }
  if (HasLanes()) {
    EXPECT_GT(taken, 300);  // the lanes took many cells
  }
}

}  // namespace
}  // namespace crayonterms
