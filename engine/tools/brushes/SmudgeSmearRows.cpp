// The smear's passes row by row, four cells at a time where paint is opaque: the weights of a
// row in vector steps that are the cell-by-cell passes' own, so every cell comes out as theirs.
#include <algorithm>
#include <cstring>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/detail/AlphaCellMix.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/SmearWide.h"
#include "engine/tools/detail/SmudgeCells.h"

#if defined(__SSE2__)
namespace {

constexpr int32_t kDepositChunk = 64;
// Boxes up to this wide work out each column's distance across once per band.
constexpr int32_t kDepositAcross = 1024;
// A row's pickup runs its eight-cell steps across tile edges over this many cells at most.
constexpr int32_t kGatherCells = 1024;

void CopyCells(PaintCell* to, const PaintCell* from, int32_t count) {
  std::memcpy(to, from, static_cast<size_t>(count) * sizeof(PaintCell));
}

// ((cx - centre) / radius)^2 of `count` columns from firstColumn on, four at a time (the last
// group may run past count); the cell-by-cell pass's dx * dx to the bit.
void AcrossSquares(float* out, int32_t firstColumn, int32_t count, float centre, float radius) {
  const __m128 px = _mm_set1_ps(centre), r = _mm_set1_ps(radius);
  const __m128i columns = _mm_setr_epi32(0, 1, 2, 3);
  for (int32_t i = 0; i < count; i += 4) {
    const __m128 cx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(firstColumn + i), columns));
    const __m128 dx = _mm_div_ps(_mm_sub_ps(cx, px), r);
    _mm_storeu_ps(out + i, _mm_mul_ps(dx, dx));
  }
}

// The deposit weights of up to kDepositChunk columns of one row: w is 0 where nothing is laid
// (outside the head, or no weight), else held to (0, 1]; colour and weight shares as
// AlphaMixWeight works them out.
struct DepositWeights {
  alignas(16) float w[kDepositChunk];
  alignas(16) int32_t w256[kDepositChunk];
  alignas(16) int32_t opaque256[kDepositChunk];

  // From the columns' squared distances across and the row's squared distance down.
  void Fill(const float* across, int32_t count, float down, const float* falloff, float k) {
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
    const __m128 dy2 = _mm_set1_ps(down), scale = _mm_set1_ps(k), steps = _mm_set1_ps(9999.0f);
    const __m128 to256 = _mm_set1_ps(256.0f);
    // Saturate(v, 256) for v in [0, 256], as the weights are here: v + 0.5 cut to an integer
    // lands on 256 itself from [255.5, 256].
    auto share = [&](__m128 v) { return _mm_cvttps_epi32(_mm_add_ps(v, half)); };
    for (int32_t i = 0; i < count; i += 4) {
      const __m128 q = _mm_add_ps(_mm_loadu_ps(across + i), dy2);
      const __m128 inside = _mm_cmplt_ps(q, one);
      alignas(16) int32_t index[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(index),
                      _mm_and_si128(_mm_castps_si128(inside),
                                    _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(q, steps), half))));
      __m128 v = _mm_mul_ps(
          _mm_setr_ps(falloff[index[0]], falloff[index[1]], falloff[index[2]], falloff[index[3]]),
          scale);
      const __m128 over = _mm_cmpgt_ps(v, one);
      v = _mm_or_ps(_mm_and_ps(over, one), _mm_andnot_ps(over, v));
      v = _mm_and_ps(v, _mm_and_ps(inside, _mm_cmpgt_ps(v, zero)));
      _mm_store_ps(w + i, v);
      _mm_store_si128(reinterpret_cast<__m128i*>(w256 + i), share(_mm_mul_ps(v, to256)));
      _mm_store_si128(reinterpret_cast<__m128i*>(opaque256 + i),
                      share(_mm_mul_ps(_mm_sub_ps(_mm_add_ps(v, one), one), to256)));
    }
  }
};

}  // namespace

// What the rows of one band share, worked out once for the band.
class CSmudgeNew::SmearRows {
 public:
  SmearRows(CSmudgeNew& tool, const SmearBandJob& job)
      : tool_(tool),
        job_(job),
        u_{(tool.segmentTo_.x - tool.segmentFrom_.x) / tool.segmentLength_,
           (tool.segmentTo_.y - tool.segmentFrom_.y) / tool.segmentLength_},
        bounds_(job.target->cells->GetMap()->GetBounds()),
        carry_(tool.workingSmearCarry_),
        weight_(1.0f - carry_),
        real_(GetRealBlending() != 0),
        quads_(!real_ && carry_ != 1.0f && weight_.w != 1.0f),
        lanes_(weight_),
        columns_(job.box.right - job.box.left),
        sx0_(paint::Round(static_cast<float>(job.box.left) - u_.x)),
        first_(std::max(0, -sx0_)),
        end_(static_cast<int32_t>(
            std::min<int64_t>(columns_, int64_t{bounds_.right} - int64_t{sx0_}))),
        picks_(job.target->cells->GetMap()),
        puts_(job.target->cells->GetMap()),
        spans_(&tool),
        falloff_(GaussianFalloffTable()),
        k_(tool.SmearDepositScale()),
        wide_(tool.smearWide_ && smearwide::Available()),
        widest_(tool.smearWidest_) {}

  // Sources lie level or above: rows are walked upward so that none is read after paint lands.
  bool SourcesAbove() const { return u_.y >= 0.0f; }

  // The rows both passes skip: their source row lies off the layer.
  bool Skipped(int32_t y, int32_t* sy) const {
    *sy = paint::Round(static_cast<float>(job_.box.top + y) - u_.y);
    return *sy < 0 || *sy >= bounds_.bottom || sx0_ >= bounds_.right;
  }

  PaintCell* CarriedRow(int32_t y) const {
    return tool_.carried_.GetData() +
           static_cast<size_t>(job_.tile.top + y) * static_cast<size_t>(tool_.carriedWidth_) +
           static_cast<size_t>(job_.tile.left);
  }

  void PickUp(int32_t y);
  void Deposit(int32_t y);

 private:
  int32_t PickUpWide(PaintCell* carried, int32_t sy);
  int32_t DepositWide(const PaintCell* carried, int32_t x0, int32_t n, int32_t cy);

  // MixAlphaInto without locked alpha or real blending, which the rows never have: the mix
  // stays in registers up to the comparison.
  static bool LayOne(PaintCell* cell, const PaintCell& src, float w) {
    const PaintCell before = *cell;
    const PaintCell mixed = cellmix::MixedWithAlpha(before, src, cellmix::AlphaMixWeight(w), false);
    if (PaintCellBits(mixed) == PaintCellBits(before)) return false;
    *cell = mixed;
    return true;
  }

  void Pick(PaintCell& t, const PaintCell& s) const {
    if (IsSmudgeFresh(t))
      t = s;
    else if (carry_ != 1.0f)
      cellmix::MixWithAlpha(&t, s, weight_, real_);
  }

  CSmudgeNew& tool_;
  const SmearBandJob& job_;
  const FPoint u_;
  const IRect bounds_;
  const float carry_;
  const cellmix::AlphaMixWeight weight_;
  const bool real_;
  // Four at once needs plain blending and a weight below 1; one weight serves every cell.
  const bool quads_;
  const cellmix::QuadLanes lanes_;
  const int32_t columns_;
  const int32_t sx0_;
  // The columns whose source lies on the layer.
  const int32_t first_, end_;
  smudge::CellRun picks_;
  smudge::CellRun puts_;
  WrittenSpans spans_;
  const float* const falloff_;
  const float k_;
  // Eight cells at a time where the processor has the lanes.
  const bool wide_;
  const bool widest_;  // sixteen at a time where the processor has the lanes
  DepositWeights weights_;
  // The columns' distances across hang on the sub-step alone: worked out at the band's first
  // deposit row, seven columns past the box too (the last group of eight reads them).
  bool acrossReady_ = false;
  // The least of those distances: a row whose distance down added to it is not inside has no
  // cell inside (the rounded sum never falls as a term grows), and is left at once.
  float nearest_ = 0.0f;
  // The span inside the head of the last row that had one.
  int32_t lastFrom_ = 0, lastTo_ = 0;
  alignas(16) float across_[kDepositAcross + 12];
  alignas(16) float acrossChunk_[kDepositChunk + 12];
  // A row's cells where tiles split it, so the eight-cell steps need not stop at the edge.
  alignas(32) PaintCell gathered_[kGatherCells];
};

// The row's first cells eight at a time while paint is opaque, the sources gathered across
// tile edges; the number of cells done.
int32_t CSmudgeNew::SmearRows::PickUpWide(PaintCell* carried, int32_t sy) {
  const int32_t want = std::min(end_ - first_, kGatherCells);
  int32_t run = 0;
  const PaintCell* source = want > 0 ? picks_.At(sx0_ + first_, sy, false, &run) : nullptr;
  if (!source) return 0;
  int32_t have = std::min(run, want);
  if (have < want) {
    CopyCells(gathered_, source, have);
    while (have < want) {
      const PaintCell* next = picks_.At(sx0_ + first_ + have, sy, false, &run);
      if (!next) break;
      const int32_t take = std::min(run, want - have);
      CopyCells(gathered_ + have, next, take);
      have += take;
    }
    source = gathered_;
  }
  return smearwide::PickUpOpaque(carried + first_, source, have, weight_.opaque256, weight_.w256,
                                 widest_);
}

// The chunk's first cells eight at a time while paint is opaque and weights below 1, gathered
// across a tile edge and written back; the number of cells done. Tiles are never made here.
int32_t CSmudgeNew::SmearRows::DepositWide(const PaintCell* carried, int32_t x0, int32_t n,
                                           int32_t cy) {
  const int32_t cx = job_.box.left + x0;
  int32_t run = 0;
  PaintCell* first = puts_.At(cx, cy, false, &run);
  if (!first) return 0;
  PaintCell* cells = first;
  int32_t have = std::min(run, n);
  constexpr int32_t kPieces = 4;
  PaintCell* pieces[kPieces] = {first};
  int32_t counts[kPieces] = {have};
  int32_t count = 1;
  if (have < n) {
    CopyCells(gathered_, first, have);
    while (have < n && count < kPieces) {
      PaintCell* next = puts_.At(cx + have, cy, false, &run);
      if (!next) break;
      const int32_t take = std::min(run, n - have);
      CopyCells(gathered_ + have, next, take);
      pieces[count] = next;
      counts[count++] = take;
      have += take;
    }
    cells = gathered_;
  }
  int32_t lo = have, hi = -1;
  const int32_t done = smearwide::DepositOpaque(cells, carried, weights_.w, weights_.w256,
                                                weights_.opaque256, have, &lo, &hi, widest_);
  if (cells == gathered_) {
    for (int32_t k = 0, at = 0; k < count && at < done; at += counts[k++])
      CopyCells(pieces[k], gathered_ + at, std::min(counts[k], done - at));
  }
  if (hi >= 0) {
    spans_.Column(cx + lo);
    spans_.Column(cx + hi);
  }
  return done;
}

void CSmudgeNew::SmearRows::PickUp(int32_t y) {
  int32_t sy = 0;
  if (Skipped(y, &sy)) return;
  PaintCell* carried = CarriedRow(y);
  int32_t x = first_;
  if (quads_ && wide_) x += PickUpWide(carried, sy);
  while (x < end_) {
    int32_t run = 0;
    const PaintCell* source = picks_.At(sx0_ + x, sy, false, &run);
    const int32_t stop = std::min(end_, x + run);
    if (!source) {
      for (; x < stop; ++x) Pick(carried[x], PaintCell{});
      continue;
    }
    if (quads_) {
      // Loaded, opaque paint picked up from opaque paint, the common case in wet paint.
      for (; x + 4 <= stop; x += 4, source += 4) {
        if (wide_) {
          const int32_t done = smearwide::PickUpOpaque(carried + x, source, stop - x,
                                                       weight_.opaque256, weight_.w256, widest_);
          x += done;
          source += done;
          if (x + 4 > stop) break;
        }
        auto* t = reinterpret_cast<__m128i*>(carried + x);
        const auto* s = reinterpret_cast<const __m128i*>(source);
        const __m128i t0 = _mm_loadu_si128(t), t1 = _mm_loadu_si128(t + 1);
        const __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
        // Opaque carried cells are never the fresh marker, whose alpha is 0.
        if (cellmix::AllOpaque(_mm_and_si128(t0, t1), _mm_and_si128(s0, s1))) {
          __m128i m0, m1;
          cellmix::MixedOpaqueQuad(t0, t1, s0, s1, lanes_, &m0, &m1);
          _mm_storeu_si128(t, m0);
          _mm_storeu_si128(t + 1, m1);
        } else {
          for (int32_t j = 0; j < 4; ++j) Pick(carried[x + j], source[j]);
        }
      }
    }
    for (; x < stop; ++x, ++source) Pick(carried[x], *source);
  }
}

void CSmudgeNew::SmearRows::Deposit(int32_t y) {
  int32_t sy = 0;
  if (Skipped(y, &sy)) return;
  const bool hoisted = columns_ <= kDepositAcross;
  if (hoisted && !acrossReady_) {
    AcrossSquares(across_, job_.box.left, columns_ + 7, job_.position.x, job_.radius);
    nearest_ = across_[0];
    for (int32_t x = 1; x < columns_; ++x) nearest_ = std::min(nearest_, across_[x]);
    acrossReady_ = true;
  }
  const int32_t cy = job_.box.top + y;
  const PaintCell* carriedRow = CarriedRow(y);
  const float dy = (static_cast<float>(cy) - job_.position.y) / job_.radius;
  const float down = dy * dy;
  if (hoisted && !(nearest_ + down < 1.0f)) return;  // no cell inside: nothing to lay or mark
  // The row's cells inside the head: the distance grows away from the centre both ways, so
  // the rows' spans nest and each starts from the last one's ends.
  int32_t from = 0, to = columns_;
  if (hoisted) {
    auto inside = [&](int32_t x) { return across_[x] + down < 1.0f; };
    if (lastTo_ > lastFrom_) {
      from = lastFrom_;
      to = lastTo_;
      while (from > 0 && inside(from - 1)) --from;
      while (to < columns_ && inside(to)) ++to;
      while (from < to && !inside(from)) ++from;
      while (to > from && !inside(to - 1)) --to;
      if (from >= to) {
        from = 0;
        to = columns_;
      }
    }
    while (from < to && !inside(from)) ++from;
    while (to > from && !inside(to - 1)) --to;
    if (to > from) {
      lastFrom_ = from;
      lastTo_ = to;
    }
    // Run on to a whole number of eight inside the box: the cells past the head weigh 0, and
    // opaque cells mixed by 0 stay as they were, so the row's last cells need no steps alone.
    to = std::min(columns_, from + ((to - from + 7) & ~7));
  }
  for (int32_t x0 = from; x0 < to; x0 += kDepositChunk) {
    const int32_t n = std::min(kDepositChunk, to - x0);
    // The hoisted row only when it was made: past its end even the address is undefined.
    const float* across = acrossChunk_;
    if (hoisted)
      across = across_ + x0;
    else
      AcrossSquares(acrossChunk_, job_.box.left + x0, n + 7, job_.position.x, job_.radius);
    if (wide_)
      smearwide::FillWeights(weights_.w, weights_.w256, weights_.opaque256, across, n, down,
                             falloff_, k_);
    else
      weights_.Fill(across, n, down, falloff_, k_);
    const PaintCell* carried = carriedRow + x0;
    for (int32_t i = wide_ ? DepositWide(carried, x0, n, cy) : 0; i < n;) {
      const int32_t cx = job_.box.left + x0 + i;
      // Four cells of one tile at a time, laying opaque paint on opaque paint below a whole
      // weight; the tile is only looked up here, never made.
      int32_t run = 0;
      PaintCell* cell = puts_.At(cx, cy, false, &run);
      if (cell) {
        const int32_t stop = i + std::min(run, n - i);
        int32_t x = cx;
        for (; i + 4 <= stop; i += 4, cell += 4, x += 4) {
          if (wide_) {
            int32_t lo = stop, hi = -1;
            const int32_t done =
                smearwide::DepositOpaque(cell, carried + i, weights_.w + i, weights_.w256 + i,
                                         weights_.opaque256 + i, stop - i, &lo, &hi, widest_);
            if (hi >= 0) {
              spans_.Column(x + lo);
              spans_.Column(x + hi);
            }
            i += done;
            cell += done;
            x += done;
            if (i + 4 > stop) break;
          }
          const __m128 w4 = _mm_loadu_ps(weights_.w + i);  // 0 leaves an opaque cell alone
          auto* d = reinterpret_cast<__m128i*>(cell);
          const auto* s = reinterpret_cast<const __m128i*>(carried + i);
          const __m128i d0 = _mm_loadu_si128(d), d1 = _mm_loadu_si128(d + 1);
          const __m128i s0 = _mm_loadu_si128(s), s1 = _mm_loadu_si128(s + 1);
          // Opaque carried cells are never the fresh marker, whose alpha is 0.
          if (_mm_movemask_ps(_mm_cmplt_ps(w4, _mm_set1_ps(1.0f))) != 0xF ||
              !cellmix::AllOpaque(_mm_and_si128(d0, d1), _mm_and_si128(s0, s1)))
            break;
          const cellmix::QuadLanes lanes(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights_.opaque256 + i)),
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights_.w256 + i)));
          __m128i m0, m1;
          cellmix::MixedOpaqueQuad(d0, d1, s0, s1, lanes, &m0, &m1);
          _mm_storeu_si128(d, m0);
          _mm_storeu_si128(d + 1, m1);
          // Which of the 8-byte cells changed: two 32-bit lanes a cell.
          const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(d0, m0))) |
                                static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi32(d1, m1)))
                                    << 16;
          if (same != 0xFFFFFFFFu) {
            for (int32_t j = 0; j < 4; ++j)
              if (((same >> (8 * j)) & 0xFF) != 0xFF) spans_.Column(x + j);
          }
        }
        if (i >= n) break;
      }
      // One cell the careful way: its tile is made only where paint lands.
      if (weights_.w[i] > 0.0f && !IsSmudgeFresh(carried[i])) {
        const int32_t at = job_.box.left + x0 + i;
        PaintCell* one = puts_.At(at, cy, true);
        // A tile that could not be made stays as it was.
        if (one && LayOne(one, carried[i], weights_.w[i])) spans_.Column(at);
      }
      ++i;
    }
  }
  spans_.EndRow(cy);
}
#endif

bool CSmudgeNew::SmearRowByRow(const StrokeTarget& target) const {
#if defined(__SSE2__)
  return !smearCellwise_ && !smudge::ProtectionMask(target) &&
         !(target.layer && target.layer->GetLocked() != 0) && GetRealBlending() == 0;
#else
  (void)target;
  return false;
#endif
}

void CSmudgeNew::SmearPickUpBand(const SmearBandJob& job) {
#if defined(__SSE2__)
  if (!smearCellwise_ && !smudge::ProtectionMask(*job.target)) {
    SmearRows rows(*this, job);
    for (int32_t y = job.firstRow; y < job.endRow; ++y) rows.PickUp(y);
    return;
  }
#endif
  SmearPickUpCellwise(job);
}

void CSmudgeNew::SmearDepositBand(const SmearBandJob& job) {
#if defined(__SSE2__)
  if (SmearRowByRow(*job.target)) {
    SmearRows rows(*this, job);
    for (int32_t y = job.firstRow; y < job.endRow; ++y) rows.Deposit(y);
    return;
  }
#endif
  SmearDepositCellwise(job);
}

// Each row is picked up and laid at once. A row's source lies on it or one row behind, so rows
// walked against the travel read every source before paint lands on it; the row whose source
// lies in the next band was picked up before the bands started (SmearBandBoundary).
void CSmudgeNew::SmearBand(const SmearBandJob& job) {
#if defined(__SSE2__)
  SmearRows rows(*this, job);
  const int32_t height = job.box.bottom - job.box.top;
  if (rows.SourcesAbove()) {
    for (int32_t y = job.endRow - 1; y >= job.firstRow; --y) {
      if (y != job.firstRow || job.firstRow == 0) rows.PickUp(y);
      rows.Deposit(y);
    }
  } else {
    for (int32_t y = job.firstRow; y < job.endRow; ++y) {
      if (y != job.endRow - 1 || job.endRow == height) rows.PickUp(y);
      rows.Deposit(y);
    }
  }
#else
  SmearPickUpBand(job);
  SmearDepositBand(job);
#endif
}

void CSmudgeNew::SmearBandBoundary(const SmearBandJob& job) {
#if defined(__SSE2__)
  SmearRows rows(*this, job);
  if (rows.SourcesAbove()) {
    if (job.firstRow > 0) rows.PickUp(job.firstRow);
  } else if (job.endRow < job.box.bottom - job.box.top) {
    rows.PickUp(job.endRow - 1);
  }
#else
  (void)job;
#endif
}
