#include "engine/tools/detail/GrainProbe.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/tools/detail/GrainDiscSteps.h"
#include "engine/tools/detail/GrainPullLanes.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

std::atomic<bool> gPullsWide{ProcessorHasAvx2()};
std::atomic<bool> gPullsDot{ProcessorHasAvxVnni()};

}  // namespace

GrainExtremes ProbeGrainCells(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                              int32_t firstRow, int32_t rowCount) {
  const float* falloff = GaussianFalloffTable();
  auto weigh = [falloff](int32_t q) {
    return int64_t{RoundToInt32(static_cast<double>(falloff[q]) * 256.0)};
  };
  const DiscTerms t(disc);
  GrainExtremes e;
  for (int32_t y = head.top + firstRow; y < head.top + firstRow + rowCount; ++y) {
    const double dy2 = t.RowTerm(y);
    int32_t left = 0, right = 0;
    if (!RowReach(head, t, dy2, &left, &right)) continue;
    const GrainSampler::Rows texels = grain.RowsAt(grain.PhaseV(y));
    int64_t u = grain.PhaseU(left);
    for (int32_t x = left; x < right; ++x, u = grain.NextU(u)) {
      const double d = t.At(x, dy2);
      if (!(d < kDiscLimit)) continue;
      Pull(&e, grain.Value(texels, u), d, weigh);
    }
  }
  return e;
}

namespace {

// What every band of one probe shares: the scratch rows (and the texel rows they hold, which
// stay valid from band to band), the weights, the disc's terms and the column terms, and the
// phase at the head's left.
class BandWalker {
 public:
  BandWalker(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
             GrainMemo* memo = nullptr)
      : grain_(grain), head_(head), t_(disc), memo_(memo) {
    const int64_t width = int64_t{head.right} - head.left;
    if (width <= 0) return;
    // Eight lanes of slack after each row: the last run of a row reads whole lanes.
    const int64_t stride = width + 8;
    uint16_t* scratch = tProbeScratch.Take(2 * stride);
    // One more: the every-cell walk reads the columns' terms two at a time.
    double* columnTerms = tColumnScratch.Take(width + 1);
    if (!scratch || !columnTerms) return;
    across_[0].values = scratch;
    across_[1].values = scratch + stride;
    // A cell's distance is its column's term plus its row's, summed as DiscTerms::At sums
    // them: the column terms are the same on every row.
    for (int32_t x = head.left; x < head.right; ++x)
      columnTerms[x - head.left] = (x - t_.hx) * (x - t_.hx) * t_.k2;
    column_ = columnTerms - head.left;
    ready_ = true;
  }
  // False without room for the scratch rows.
  bool Ready() const { return ready_; }
  // The phase at the head's left edge, worked out at first need: a walk that reads the memo
  // needs none, and a fresh phase divides.
  const LeftPhase& Phase() {
    if (!phaseKnown_) {
      phase_ = {head_.left, grain_.PhaseU(head_.left)};
      phaseKnown_ = true;
    }
    return phase_;
  }

  // One band from nothing, its first row at phase `down`; `down` moves on past its rows.
  GrainExtremes Walk(int32_t firstRow, int32_t rowCount, int64_t* downPhase) {
    const GrainSampler& grain = grain_;
    const IRect& head = head_;
    const DiscTerms& t = t_;
    const int16_t* weights = Weights();
    auto weigh = [weights](int32_t q) { return int64_t{weights[q]}; };
    const int64_t strongestAnywhere = StrongestWeight();
    const int64_t* scaled = tScaledTexels.For(grain);
    const int32_t nearest = SaturateToInt32(std::floor(t.hx));
    const double* column = column_;
    auto at = [column](int32_t x, double dy2) { return column[x] + dy2; };
    GrainExtremes e;
    int64_t down = *downPhase;
    for (int32_t y = head.top + firstRow; y < head.top + firstRow + rowCount;
         ++y, down = grain.NextV(down)) {
      const double dy2 = t.RowTerm(y);
      int32_t left = 0, right = 0;
      if (!RowReach(head, t, dy2, &left, &right)) continue;
      // The cells inside the disc form one run: the distance grows with |x - hx| on either side.
      while (left < right && !(at(left, dy2) < kDiscLimit)) ++left;
      while (right > left && !(at(right - 1, dy2) < kDiscLimit)) --right;
      if (left >= right) continue;

      const GrainSampler::Rows texels = grain.RowsAt(down);
      const uint16_t* upper = nullptr;
      const uint16_t* lower = nullptr;
      AcrossRows(texels, left, right, &upper, &lower);

      const bool rising = grain.Strength() >= 0;
      // Once the extremes have settled most rows cannot move them: a blend of two texels lies
      // between them, so the texels' own range bounds the row's, and the cell nearest the
      // centre bounds its pull. Such a row is passed in one sweep instead of eight cells at a
      // time.
      if (e.highest != 0) {
        uint32_t high = 0, low = 255;
        TexelRange(upper, texels.fv != 0 ? lower : upper, left, right, &high, &low);
        const int32_t near0 = std::clamp(nearest, left, right - 1);
        const int32_t near1 = std::min(near0 + 1, right - 1);
        const int64_t strongest =
            weigh(static_cast<int32_t>(std::min(at(near0, dy2), at(near1, dy2)) + 0.5));
        if (!Moves(e, scaled[rising ? high : low], scaled[rising ? low : high], strongest))
          continue;
      }
      for (int32_t x = left; x < right; x += 8) {
        const int32_t lanes = right - x < 8 ? right - x : 8;
        uint16_t g[8];
        uint32_t high = 0, low = 255;
#if defined(__SSE2__)
        const __m128i v =
            GrainSampler::LerpLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x)),
                                    _mm_set1_epi16(static_cast<int16_t>(texels.fv)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(g), v);
        if (lanes == 8) {
          high = ReduceLanes(v, [](__m128i a, __m128i b) { return _mm_max_epi16(a, b); });
          low = ReduceLanes(v, [](__m128i a, __m128i b) { return _mm_min_epi16(a, b); });
        } else {
          for (int32_t i = 0; i < lanes; ++i) high = std::max<uint32_t>(high, g[i]);
          for (int32_t i = 0; i < lanes; ++i) low = std::min<uint32_t>(low, g[i]);
        }
#else
        for (int32_t i = 0; i < lanes; ++i) {
          g[i] = static_cast<uint16_t>(GrainSampler::Lerp(upper[x + i], lower[x + i], texels.fv));
          high = std::max<uint32_t>(high, g[i]);
          low = std::min<uint32_t>(low, g[i]);
        }
#endif
        const int64_t most = scaled[rising ? high : low];
        const int64_t least = scaled[rising ? low : high];
        // A run that no weight could move is passed before its distances are worked out: a
        // move grows with the weight, so none at the table's strongest means none at all.
        if (e.highest != 0 && !Moves(e, most, least, strongestAnywhere)) continue;
        // No cell of the run pulls harder than the one nearest the centre.
        const int32_t last = x + lanes - 1;
        const int32_t near0 = std::clamp(nearest, x, last);
        const int32_t near1 = std::min(near0 + 1, last);
        const int64_t strongest =
            weigh(static_cast<int32_t>(std::min(at(near0, dy2), at(near1, dy2)) + 0.5));
        if (e.highest != 0 && !Moves(e, most, least, strongest)) continue;
        for (int32_t i = 0; i < lanes; ++i) {
          const int64_t gi = scaled[g[i]];
          // The distance is worked out only for a cell that may pull.
          if (e.highest == 0 || Moves(e, gi, gi, strongest)) Pull(&e, gi, at(x + i, dy2), weigh);
        }
      }
    }
    *downPhase = down;
    return e;
  }

  // Bands of `per` rows from `firstRow`, `count` of them within `rows`, each from nothing as
  // Walk walks it, pulled by every cell of the disc without a branch: a pull toward grain
  // within the extremes rounds to nothing, so such cells need not be told apart, nor need
  // cells of no weight. Each band's cells are laid out in a row of their own first, then the
  // bands' pulls, each a chain waiting on the one before, are stepped side by side. A band's
  // chain starts at its first cell of grain above 0 (the cells of none before it set
  // nothing). Small heads take this walk: their bands are a few rows each and seldom settle
  // enough for Walk's skipping to pay for its mispredicted branches.
  // Each band's extremes into `out`; the number of bands, or -1 without room for the cells.
  int32_t WalkEveryCell(int32_t firstRow, int32_t per, int32_t count, int32_t rows,
                        GrainExtremes* out) {
    const GrainSampler& grain = grain_;
    const IRect& head = head_;
    const int16_t* weights = Weights();
    const int64_t* scaled = tScaledTexels.For(grain);
    const int32_t width = head.right - head.left;
    // A band's cells and the eight a row's last group of grain may write past them, or the
    // three the pulls' last group of steps reads past them.
    const int64_t stride = int64_t{width} * per + 8;
    int32_t* grainOf = tCellGrain.Take(stride * kMaxWalkBands);
    int32_t* weightOf = tCellWeight.Take(stride * kMaxWalkBands);
    if (!grainOf || !weightOf || count > kMaxWalkBands) return -1;
#if defined(__SSE2__)
    const bool lanes = PullsInLanes(scaled, StrongestWeight());
#else
    const bool lanes = false;
#endif
    // The pulls in lanes take the rounding beside each weight.
    const int32_t rounding = lanes ? kLaneRounding : 0;
    const int32_t walkRows =
        static_cast<int32_t>(std::min<int64_t>(int64_t{count} * per, int64_t{rows} - firstRow));
    const DiscLayout& layout = tDiscLayout;
    const bool laidOut = walkRows > 0 && KeepTerms(firstRow, walkRows, rounding) &&
                         LayOut(firstRow, walkRows, weights);
    // Without them each band's weights are copied from the layout's rows.
    const int32_t* bandWeights = laidOut ? LayOutBands(per) : nullptr;
    const int32_t* weightsOf[kMaxWalkBands] = {};
    int32_t runLeft = 0, runRight = 0;  // the last row's cells inside the disc, without a layout
    bool covered[kMaxWalkBands] = {};
    int32_t length[kMaxWalkBands] = {};  // cells of each band's chain, its start included
    int32_t bands = 0, steps = 0;
    // The rows' phases down are stepped only for rows the memo does not serve.
    int64_t down = memo_ ? 0 : grain.PhaseV(head.top + firstRow);
    for (; bands < count && firstRow + bands * per < rows; ++bands) {
      const int32_t b = bands;
      int32_t* g = grainOf + b * stride;
      int32_t* w = weightOf + b * stride;
      int32_t n = 0;
      int32_t skipped = 0;  // the band's cells of no grain before its chain
      const int32_t top = head.top + firstRow + b * per;
      const int32_t bottom = head.top + std::min(firstRow + (b + 1) * per, rows);
      for (int32_t y = top; y < bottom; ++y, down = memo_ ? down : grain.NextV(down)) {
        const int32_t row = y - (head.top + firstRow);
        const double dy2 = laidOut ? 0.0 : t_.RowTerm(y);
        if (laidOut) {
          const int32_t* run = layout.runs.data + 2 * int64_t{row};
          runLeft = head.left + run[0], runRight = head.left + run[1];
          if (runLeft >= runRight) continue;
        } else if (!RowRun(dy2, &runLeft, &runRight)) {
          continue;
        }
        RowGrain(y, down, scaled, runLeft, runRight, g + n);
        covered[b] = true;
        const int32_t cells = runRight - runLeft;
        int32_t from = 0;
        if (n == 0) {
          while (from < cells && g[from] == 0) ++from;
          skipped += from;
          if (from == cells) continue;
          if (from > 0)
            std::memmove(g, g + from, static_cast<size_t>(cells - from) * sizeof(int32_t));
        }
        int32_t* wOut = w + n;
        const int32_t m = cells - from;
        if (bandWeights) {
          // Read in place below.
        } else if (!laidOut) {
          WeighRun(column_ + runLeft + from, dy2, m, rounding, weights, wOut);
        } else {
          // Whole lanes of four: the layout's rows and the band's cells have room past them.
          const int32_t* weightRow = layout.weights.data + row * layout.RowStride() + from;
#if defined(__SSE2__)
          for (int32_t k = 0; k < m; k += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(wOut + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(weightRow + k)));
#else
          std::memcpy(wOut, weightRow, static_cast<size_t>(m) * sizeof(int32_t));
#endif
        }
        n += m;
      }
      length[b] = n;
      weightsOf[b] = bandWeights ? bandWeights + b * tDiscLayout.BandStride() + skipped : w;
      steps = std::max(steps, n);
    }
    int64_t high[kMaxWalkBands] = {}, low[kMaxWalkBands] = {};
    for (int32_t b = 0; b < bands; ++b)
      if (length[b] > 0) high[b] = low[b] = grainOf[b * stride];
    bool stepped = false;
#if defined(__SSE2__)
#if defined(KV_GRAIN_PULLS_WIDE)
    const bool wide = !lanes && gPullsWide.load(std::memory_order_relaxed) &&
                      PullsInWideLanes(scaled, StrongestWeight());
#else
    const bool wide = false;
#endif
    if (steps > 1 && (lanes || wide)) {
      // A band that ends early pulls grain 0 with no weight till the longest ends; a lane
      // with no band, or a band that never started, steps the longest band's cells unseen.
      int32_t longest = 0;
      for (int32_t b = 0; b < bands; ++b)
        if (length[b] > length[longest]) longest = b;
      const int32_t* gLane[kMaxWalkBands];
      const int32_t* wLane[kMaxWalkBands];
      for (int32_t b = 0; b < kMaxWalkBands; ++b) {
        const bool own = b < bands && length[b] > 0;
        const int64_t at = (own ? b : longest) * stride;
        if (own) {
          std::fill(grainOf + at + length[b], grainOf + at + steps + 3, 0);
          if (!bandWeights) std::fill(weightOf + at + length[b], weightOf + at + steps + 3, 0);
        }
        gLane[b] = grainOf + at;
        wLane[b] = weightsOf[own ? b : longest];
      }
      int32_t h[kMaxWalkBands], l[kMaxWalkBands];
      for (int32_t b = 0; b < kMaxWalkBands; ++b) h[b] = l[b] = static_cast<int32_t>(high[b]);
#if defined(KV_GRAIN_PULLS_WIDE)
      if (wide)
        StepWideLanes(gLane, wLane, steps, h, l);
      else if (gPullsWide.load(std::memory_order_relaxed) &&
               gPullsDot.load(std::memory_order_relaxed))
        StepLanesDot(gLane, wLane, steps, h, l);
      else if (gPullsWide.load(std::memory_order_relaxed))
        StepLanesWide(gLane, wLane, steps, h, l);
      else
        StepLanes(gLane, wLane, steps, h, l);
#else
      StepLanes(gLane, wLane, steps, h, l);
#endif
      for (int32_t b = 0; b < kMaxWalkBands; ++b) high[b] = h[b], low[b] = l[b];
      stepped = true;
    }
#endif
    if (!stepped)
      for (int32_t b = 0; b < bands; ++b)
        StepChain(grainOf + b * stride, weightsOf[b], length[b], &high[b], &low[b]);
    for (int32_t b = 0; b < bands; ++b) {
      out[b] = {};
      if (length[b] > 0) {
        out[b].highest = high[b];
        out[b].lowest = low[b];
      } else if (covered[b]) {
        out[b].lowest = 0;  // only cells of no grain
      }
    }
    return bands;
  }

 private:
  // Whether this thread's last walk had rows [firstRow, firstRow + walkRows) of a head with
  // this one's terms and rounding; if not, this walk's terms are kept in their place and its
  // layout is left unmade.
  bool KeepTerms(int32_t firstRow, int32_t walkRows, int32_t rounding) {
    DiscLayout& layout = tDiscLayout;
    const int32_t width = head_.right - head_.left;
    const double* columns = column_ + head_.left;
    const size_t columnBytes = static_cast<size_t>(width) * sizeof(double);
    bool same = layout.width == width && layout.rows == walkRows && layout.rounding == rounding &&
                std::memcmp(layout.terms.data, columns, columnBytes) == 0;
    for (int32_t i = 0; i < walkRows && same; ++i) {
      const double dy2 = t_.RowTerm(head_.top + firstRow + i);
      same = std::memcmp(&dy2, layout.terms.data + width + i, sizeof dy2) == 0;
    }
    if (same) return true;
    layout.width = -1;
    layout.laidOut = false;
    layout.bandRows = 0;
    double* terms = layout.terms.Take(int64_t{width} + walkRows);
    if (!terms) return false;  // nothing kept: the next walk makes its own weights too
    std::memcpy(terms, columns, columnBytes);
    for (int32_t i = 0; i < walkRows; ++i) terms[width + i] = t_.RowTerm(head_.top + firstRow + i);
    layout.width = width;
    layout.rows = walkRows;
    layout.rounding = rounding;
    return false;
  }

  // After KeepTerms held: this thread's layout for those rows, each row's run inside the disc
  // and the weights of its cells, made unless it is there. False without room.
  bool LayOut(int32_t firstRow, int32_t walkRows, const int16_t* weights) {
    DiscLayout& layout = tDiscLayout;
    if (layout.laidOut) return true;
    const int64_t stride = layout.RowStride();
    int32_t* runs = layout.runs.Take(2 * int64_t{walkRows});
    int32_t* rowWeights = layout.weights.Take(stride * walkRows);
    if (!runs || !rowWeights) return false;
    int32_t left = 0, right = 0;  // the last row's cells inside the disc
    for (int32_t i = 0; i < walkRows; ++i) {
      const double dy2 = t_.RowTerm(head_.top + firstRow + i);
      const bool met = RowRun(dy2, &left, &right);
      runs[2 * i] = met ? left - head_.left : 0;
      runs[2 * i + 1] = met ? right - head_.left : 0;
      if (met)
        WeighRun(column_ + left, dy2, right - left, layout.rounding, weights,
                 rowWeights + i * stride);
    }
    layout.laidOut = true;
    return true;
  }

  // After LayOut held: its weights by bands of `per` rows, made unless they are there; null
  // without room.
  const int32_t* LayOutBands(int32_t per) {
    DiscLayout& layout = tDiscLayout;
    if (layout.bandRows == per) return layout.bandWeights.data;
    layout.bandRows = per;
    const int64_t rowStride = layout.RowStride(), bandStride = layout.BandStride();
    const int32_t bands = (layout.rows + per - 1) / per;
    int32_t* out = layout.bandWeights.Take(bandStride * bands);
    if (!out) {
      layout.bandRows = 0;
      return nullptr;
    }
    for (int32_t b = 0; b < bands; ++b) {
      int32_t* band = out + b * bandStride;
      int64_t n = 0;
      for (int32_t i = b * per; i < std::min((b + 1) * per, layout.rows); ++i) {
        const int32_t m = layout.runs.data[2 * i + 1] - layout.runs.data[2 * i];
        std::memcpy(band + n, layout.weights.data + i * rowStride,
                    static_cast<size_t>(m) * sizeof(int32_t));
        n += m;
      }
      std::fill(band + n, band + bandStride, 0);
    }
    return out;
  }

  // The cells inside the disc of the canvas row at dy2, moved to from the last row's run
  // [*runLeft, *runRight) (empty at a walk's start). False when the row misses the disc.
  bool RowRun(double dy2, int32_t* runLeft, int32_t* runRight) const {
    const IRect& head = head_;
    auto inside = [&](int32_t x) { return column_[x] + dy2 < kDiscLimit; };
    int32_t left = *runLeft, right = *runRight;
    if (left < right) {
      // Every row's run holds the column nearest the centre: the last row's run is moved
      // out or in to this one's ends.
      if (inside(left)) {
        while (left > head.left && inside(left - 1)) --left;
      } else {
        while (left < right && !inside(left)) ++left;
      }
      if (left < right && inside(right - 1)) {
        while (right < head.right && inside(right)) ++right;
      } else {
        while (right > left && !inside(right - 1)) --right;
      }
    } else if (RowReach(head, t_, dy2, &left, &right)) {
      // The cells inside the disc form one run: the distance grows with |x - hx| either side.
      while (left < right && !inside(left)) ++left;
      while (right > left && !inside(right - 1)) --right;
    }
    *runLeft = left, *runRight = right;
    return left < right;
  }

  // The grain of the cells [left, right) of canvas row y, at phase `down` unless the memo
  // serves, into rowGrain from index 0, which has room for eight more.
  void RowGrain(int32_t y, int64_t down, const int64_t* scaled, int32_t left, int32_t right,
                int32_t* rowGrain) {
    const GrainSampler& grain = grain_;
    const IRect& head = head_;
    if (memo_ && memo_->Copy(left, y, right - left, rowGrain)) return;
    const GrainSampler::Rows texels = grain.RowsAt(memo_ ? grain.PhaseV(y) : down);
    const LeftPhase& phase = Phase();
    if (grain.StepU() == 0x10000 && (phase.u & 0xFFFF) == 0) {
      // A texel a cell: the grain comes straight from the texel rows.
      (void)grain.FillRow(texels, grain.PhaseUAfter(phase.u, head.left, left - head.left),
                          right - left, rowGrain, true);
      return;
    }
    const uint16_t* upper = nullptr;
    const uint16_t* lower = nullptr;
    AcrossRows(texels, left, right, &upper, &lower);
#if defined(__SSE2__)
    const bool scaleLanes = grain.ScalesInLanes();
    const __m128i strength =
        _mm_set1_epi16(static_cast<int16_t>(scaleLanes ? grain.Strength() : 0));
    const __m128i offset = _mm_set1_epi16(static_cast<int16_t>(grain.Strength() < 0 ? 255 : 0));
#endif
    for (int32_t i = left; i < right; i += 8) {
      const int32_t lanes = std::min(right - i, 8);
      int32_t* out = rowGrain + (i - left);
#if defined(__SSE2__)
      const __m128i v =
          GrainSampler::LerpLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i)),
                                  _mm_set1_epi16(static_cast<int16_t>(texels.fv)));
      if (scaleLanes) {
        grain.ScaleLanes(v, strength, offset, out);
        continue;
      }
      uint16_t g[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(g), v);
      // Scale saturates to 32 bits.
      for (int32_t k = 0; k < lanes; ++k) out[k] = static_cast<int32_t>(scaled[g[k]]);
#else
      for (int32_t k = 0; k < lanes; ++k)
        out[k] =
            static_cast<int32_t>(scaled[GrainSampler::Lerp(upper[i + k], lower[i + k], texels.fv)]);
#endif
    }
  }

  // The texel rows above and below the canvas row interpolated across over the columns
  // [left, right), indexed by column: the row a canvas row shares with the one before is kept,
  // the other refilled.
  void AcrossRows(const GrainSampler::Rows& texels, int32_t left, int32_t right,
                  const uint16_t** upper, const uint16_t** lower) {
    AcrossRow* across = across_;
    int32_t top = across[0].texels == texels.top ? 0 : (across[1].texels == texels.top ? 1 : -1);
    int32_t bottom =
        across[0].texels == texels.bottom ? 0 : (across[1].texels == texels.bottom ? 1 : -1);
    if (texels.top == texels.bottom) {
      if (top < 0) top = 0;
      bottom = top;
    } else if (top < 0) {
      top = bottom == 0 ? 1 : 0;
    }
    if (bottom < 0) bottom = 1 - top;
    Cover(grain_, Phase(), &across[top], texels.top, left, right);
    Cover(grain_, Phase(), &across[bottom], texels.bottom, left, right);
    *upper = across[top].values - head_.left;
    *lower = across[bottom].values - head_.left;
  }

  const GrainSampler& grain_;
  IRect head_;
  DiscTerms t_;
  AcrossRow across_[2];
  const double* column_ = nullptr;
  GrainMemo* memo_ = nullptr;
  LeftPhase phase_{0, 0};
  bool phaseKnown_ = false;
  bool ready_ = false;
};

}  // namespace

namespace {

// Heads at most this wide are walked cell by cell without branches (WalkEveryCell).
constexpr int32_t kEveryCellWidth = 80;

// The walk a band takes: kChosen picks by the head's width.
GrainWalk WalkFor(const IRect& head, GrainWalk walk) {
  if (walk != GrainWalk::kChosen) return walk;
  return head.right - head.left <= kEveryCellWidth ? GrainWalk::kEveryCell : GrainWalk::kSkipping;
}

// The bands' extremes by the every-cell walk into `each`, their number; -1 for the skipping
// walk, or without room.
int32_t WalkBands(BandWalker& walker, GrainWalk walk, int32_t firstRow, int32_t per, int32_t count,
                  int32_t rows, GrainExtremes* each) {
  if (!walker.Ready()) return -1;
  if (walk == GrainWalk::kEveryCell) return walker.WalkEveryCell(firstRow, per, count, rows, each);
  return -1;
}

}  // namespace

GrainExtremes ProbeGrainRows(const GrainSampler& grain, const IRect& head, const GrainDisc& disc,
                             int32_t firstRow, int32_t rowCount, GrainWalk walk) {
  if (head.right <= head.left || rowCount <= 0) return {};
  BandWalker walker(grain, head, disc);
  if (!walker.Ready()) return ProbeGrainCells(grain, head, disc, firstRow, rowCount);
  GrainExtremes e;
  const int32_t bands =
      WalkBands(walker, WalkFor(head, walk), firstRow, rowCount, 1, firstRow + rowCount, &e);
  if (bands >= 0) return bands > 0 ? e : GrainExtremes{};
  int64_t down = grain.PhaseV(head.top + firstRow);
  return walker.Walk(firstRow, rowCount, &down);
}

GrainExtremes ProbeGrainBandRows(const GrainSampler& grain, const IRect& head,
                                 const GrainDisc& disc, int32_t per, int32_t count, GrainWalk walk,
                                 GrainMemo* memo) {
  GrainExtremes all;
  const int32_t rows = head.bottom - head.top;
  if (head.right <= head.left || rows <= 0 || per <= 0) return all;
  BandWalker walker(grain, head, disc, memo);
  GrainExtremes each[kMaxWalkBands];
  const int32_t bands = WalkBands(walker, WalkFor(head, walk), 0, per, count, rows, each);
  for (int32_t k = 0; k < bands; ++k) {
    all.highest = std::max(all.highest, each[k].highest);
    all.lowest = std::min(all.lowest, each[k].lowest);
  }
  if (bands >= 0) return all;
  int64_t down = grain.PhaseV(head.top);
  for (int32_t k = 0; k < count && k * per < rows; ++k) {
    const int32_t firstRow = k * per;
    const int32_t rowCount = rows - firstRow < per ? rows - firstRow : per;
    const GrainExtremes e = walker.Ready() ? walker.Walk(firstRow, rowCount, &down)
                                           : ProbeGrainCells(grain, head, disc, firstRow, rowCount);
    all.highest = std::max(all.highest, e.highest);
    all.lowest = std::min(all.lowest, e.lowest);
  }
  return all;
}

bool SetGrainPullsWide(bool allow) { return gPullsWide.exchange(allow && ProcessorHasAvx2()); }

bool SetGrainPullsDot(bool allow) { return gPullsDot.exchange(allow && ProcessorHasAvxVnni()); }
