// The eraser's take eight cells at a time against the one-cell form, bit for bit: random
// cells and quads, and the cells the form branches on (nothing taken, thickness only, the
// thickness gone with paint left, the paint gone, no thickness to start with).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/EraserCells.h"

namespace erasercells {
namespace {

uint32_t EraserDraw(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state;
}

float EraserUnit(uint32_t* state) {
  return static_cast<float>(EraserDraw(state) >> 8) / 16777216.0f;
}

bool EraserLanes() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

struct EraseRun {
  std::vector<PaintCell> cells;
  std::vector<float> uv, profile;
  std::vector<int32_t> coverage;
};

// Erased both ways: the cells the lanes took as the one-cell form leaves them, the rest as
// they were. Returns how many the lanes took.
int32_t ExpectSameErase(const EraserQuad& e, const EraseRun& run) {
  const int32_t n = static_cast<int32_t>(run.cells.size());
  std::vector<PaintCell> wide = run.cells, one = run.cells;
  const int32_t taken =
      EraseCellsWide(e, wide.data(), run.uv.data(), run.profile.data(), run.coverage.data(), n);
  EXPECT_EQ(taken % 8, 0);
  EXPECT_LE(taken, n);
  for (int32_t k = 0; k < taken; ++k) {
    const size_t i = static_cast<size_t>(k);
    EraseOneCell(e, &one[i], run.uv[2 * i], run.profile[i], run.coverage[i]);
  }
  for (size_t i = 0; i < run.cells.size(); ++i)
    EXPECT_EQ(PaintCellBits(wide[i]), PaintCellBits(one[i])) << "cell " << i;
  return taken;
}

TEST(EraserCells, EightAtATimeAsOneCellAtATime) {
  uint32_t state = 1161u;
  int32_t bared = 0, thinned = 0, kept = 0;
  for (int32_t round = 0; round < 300; ++round) {
    const EraserQuad e{EraserUnit(&state), EraserUnit(&state) - 0.5f, EraserUnit(&state) * 1.5f};
    EraseRun run;
    const int32_t n = 1 + static_cast<int32_t>(EraserDraw(&state) % 64u);
    for (int32_t k = 0; k < n; ++k) {
      // Thin and thick cells alike, so every branch of the take is met.
      const uint32_t pick = EraserDraw(&state) >> 30;
      const auto amount = static_cast<uint16_t>(
          pick == 0 ? 0 : (pick == 1 ? EraserDraw(&state) % 40u : EraserDraw(&state) & 0xFFFFu));
      const uint32_t bits = EraserDraw(&state);
      run.cells.push_back(PaintCell{EraserDraw(&state), amount, static_cast<uint8_t>(bits),
                                    static_cast<uint8_t>(bits >> 8)});
      run.uv.push_back(EraserUnit(&state) * 1.2f - 0.1f);
      run.uv.push_back(EraserUnit(&state));
      run.profile.push_back(EraserUnit(&state) * (k % 5 == 0 ? 0.0f : 1.0f));
      run.coverage.push_back(static_cast<int32_t>(EraserDraw(&state) % 257u));
    }
    const int32_t taken = ExpectSameErase(e, run);
    if (EraserLanes()) {
      EXPECT_EQ(taken, n / 8 * 8);
    }
    for (int32_t k = 0; k < taken; ++k) {
      PaintCell c = run.cells[static_cast<size_t>(k)];
      EraseOneCell(e, &c, run.uv[2 * static_cast<size_t>(k)], run.profile[static_cast<size_t>(k)],
                   run.coverage[static_cast<size_t>(k)]);
      const PaintCell& was = run.cells[static_cast<size_t>(k)];
      if (PaintCellBits(c) == PaintCellBits(was))
        ++kept;
      else if (c.amount == 0 && c.colour != was.colour)
        ++bared;
      else
        ++thinned;
    }
  }
  if (EraserLanes()) {
    EXPECT_GT(bared, 100);
    EXPECT_GT(thinned, 100);
    EXPECT_GT(kept, 100);
  }
}

TEST(EraserCells, TheTakesEdgesAsOneCellAtATime) {
  struct Case {
    const char* what;
    PaintCell cell;
    float profile;
    int32_t coverage;
  };
  const Case cases[] = {
      {"no cover", {0xFF804020u, 300, 0xFF, 0xFF}, 1.0f, 0},
      {"no profile", {0xFF804020u, 300, 0xFF, 0xFF}, 0.0f, 256},
      {"thickness only", {0xFF804020u, 65535, 0xFE, 0x80}, 1.0f, 256},
      {"thickness just gone", {0xFF804020u, 1, 0xFE, 0x80}, 0.01f, 256},
      {"paint gone", {0x20804020u, 0, 0x07, 0x05}, 1.0f, 256},
      {"no thickness, wet", {0xFF804020u, 0, 0xFF, 0xFF}, 0.5f, 128},
      {"a profile that is no number", {0xFF804020u, 30, 0xFF, 0xFF}, NAN, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EraseRun run;
    for (int32_t k = 0; k < 8; ++k) {
      run.cells.push_back(c.cell);
      run.uv.push_back(static_cast<float>(k) / 7.0f);
      run.uv.push_back(0.5f);
      run.profile.push_back(c.profile);
      run.coverage.push_back(c.coverage);
    }
    const int32_t taken = ExpectSameErase(EraserQuad{0.4f, 0.6f, 1.0f}, run);
    EXPECT_EQ(taken, EraserLanes() ? 8 : 0);
  }
}

}  // namespace
}  // namespace erasercells
