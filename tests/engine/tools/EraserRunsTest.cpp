// The eraser's runs keep the head profile's samples from run to run: a run takes what each of
// its cells takes alone, through every change of softness, eraser and side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/tools/brushes/Eraser.h"

namespace {

// An eraser in a quad's middle, where its runs sample the profile a stretch at a time.
class MiddleEraser final : public CEraserNew {
 public:
  explicit MiddleEraser(float softness) {
    EXPECT_EQ(Initialise(), kStatusOk);
    Soften(softness);
    segmentPhase_ = kPhaseMiddle;
  }
  void Soften(float softness) {
    (void)SetProperty(kPropSoftness, softness);  // setting a field cannot fail
    for (StrokeState* s : {&CurrentState(), &PreviousState()}) s->head.pen.pressure = 0.9f;
    ApplyModifiers();
  }
};

bool SameCell(const PaintCell& a, const PaintCell& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(EraserRuns, ARunTakesWhatEachCellTakesAlone) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::mt19937 rng(161);
  std::uniform_int_distribution<uint32_t> any(0, 0xFFFFFFFFu);
  auto pick = [&](uint32_t n) { return any(rng) % n; };
  auto unit = [&] { return static_cast<float>(any(rng) >> 8) / 16777216.0f; };
  // Few places and widths, so that runs meet them again, and more pairs of them than there are
  // kept samples: the ends of the head, a signed zero, widths of the point and the window
  // samples, and a place and widths that are not numbers.
  std::vector<float> places = {0.0f, -0.0f, 1.0f, 0.5f, kNan};
  std::vector<float> widths = {16.0f, 1.0f, 0.5f, 240.0f, 0.0f, kInf, kNan, 1e-30f};
  for (int32_t k = 0; k < 12; ++k) places.push_back(unit());
  for (int32_t k = 0; k < 24; ++k) widths.push_back(0.3f + unit() * 80.0f);
  MiddleEraser soft(0.2f), hard(0.8f);
  MiddleEraser* erasers[2] = {&soft, &hard};
  int32_t changed = 0;
  for (int32_t round = 0; round < 3000; ++round) {
    MiddleEraser& eraser = *erasers[pick(2)];
    if (pick(40) == 0) eraser.Soften(static_cast<float>(pick(11)) / 10.0f);
    if (pick(20) == 0) eraser.SetAlternate(eraser.GetAlternate() ^ 1u);
    const int32_t count = 1 + static_cast<int32_t>(pick(kPaintTileSide));
    std::vector<PaintCell> cells(static_cast<size_t>(count));
    std::vector<float> uv(2 * static_cast<size_t>(count)), width(static_cast<size_t>(count));
    std::vector<int32_t> grain(static_cast<size_t>(count)), coverage(static_cast<size_t>(count));
    float place = places[pick(static_cast<uint32_t>(places.size()))],
          w = widths[pick(static_cast<uint32_t>(widths.size()))];
    for (int32_t k = 0; k < count; ++k) {
      // Stretches of one place and width, as a row's cells mostly come.
      if (pick(6) == 0) place = places[pick(static_cast<uint32_t>(places.size()))];
      if (pick(12) == 0) w = widths[pick(static_cast<uint32_t>(widths.size()))];
      const auto at = static_cast<size_t>(k);
      cells[at] = {any(rng), static_cast<uint16_t>(pick(4) == 0 ? 0 : pick(2000)),
                   static_cast<uint8_t>(any(rng)), static_cast<uint8_t>(any(rng))};
      uv[2 * at] = static_cast<float>(pick(1000)) / 999.0f;
      uv[2 * at + 1] = place;
      width[at] = w;
      coverage[at] = static_cast<int32_t>(pick(257));
    }
    std::vector<PaintCell> alone = cells;
    for (int32_t k = 0; k < count; ++k) {
      const auto at = static_cast<size_t>(k);
      eraser.Dab(&alone[at], 0, &uv[2 * at], width[at], coverage[at]);
    }
    std::vector<PaintCell> before = cells;
    DabRun run;
    run.cells = cells.data();
    run.count = count;
    run.grain = grain.data();
    run.alongAcross = uv.data();
    run.width = width.data();
    run.coverage = coverage.data();
    eraser.DabRow(run);
    for (int32_t k = 0; k < count; ++k) {
      const auto at = static_cast<size_t>(k);
      ASSERT_TRUE(SameCell(cells[at], alone[at])) << "round " << round << ", cell " << k;
      changed += SameCell(cells[at], before[at]) ? 0 : 1;
    }
  }
  EXPECT_GT(changed, 10000) << "the runs take paint: the comparison sees the profile";
}

}  // namespace
