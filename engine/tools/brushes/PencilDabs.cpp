// The pencil's graphite dabs: the lead's cross-section and a dab's terms over a quad, read once
// and laid on every covered cell, a run of them at a time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cells/PaintCellArithmetic.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/brushes/Pencil.h"
#include "engine/tools/detail/PaintNotation.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using paint::Clamp01;
using paint::Lerp8;

// exp(-z^2 / 2).
float Gauss(float z) { return paint::Bump(1.0f, z); }

}  // namespace

// What the lead's cross-section and a graphite dab share over a quad, read once: the dab jobs
// call the dab for every covered cell.
struct CPencilNew::DabTerms {
  float b;  // the working side amount
  bool penDown;
  bool alternate;
  float travelFrom, travelTo, azimuth;

  int32_t phase;
  uint32_t smoothLine;
  float alpha;
  int32_t range[2], previous[2];
  float pressureFrom, pressureTo;
  float softness;
  float size;
  uint32_t colour;
  uint32_t surface, metal;

#if defined(__SSE2__)
  // MiddleRow's lanes that hold for the whole quad, made at its first run.
  struct QuadLanes {
    __m128 turn, heading, facing, from, change, soft, alpha, thinning, size0, size1;
    __m128i sign0, sign1, base0, base1;
    bool thin, narrow;
  };
  QuadLanes quadLanes;
  bool quadLanesMade = false;

  const QuadLanes& LanesOfQuad() {
    if (quadLanesMade) return quadLanes;
    QuadLanes& q = quadLanes;
    q.turn = _mm_set1_ps(travelTo - travelFrom);
    q.heading = _mm_set1_ps(travelFrom);
    q.facing = _mm_set1_ps(azimuth);
    q.from = _mm_set1_ps(pressureFrom);
    q.change = _mm_set1_ps(pressureTo - pressureFrom);
    q.soft = _mm_set1_ps(softness);
    q.alpha = _mm_set1_ps(alpha);
    q.thin = size <= 0.1f;
    q.thinning = _mm_set1_ps(size * 8.0f + 0.2f);
    // Lerp8's step from the previous window to this one, |d| k + 127 worked in floats: whole
    // and exact while it stays below 2^24.
    const int64_t d0 = int64_t{range[0]} - previous[0], d1 = int64_t{range[1]} - previous[1];
    q.narrow = std::max(d0 < 0 ? -d0 : d0, d1 < 0 ? -d1 : d1) <= 65535;
    q.size0 = _mm_set1_ps(static_cast<float>(d0 < 0 ? -d0 : d0));
    q.size1 = _mm_set1_ps(static_cast<float>(d1 < 0 ? -d1 : d1));
    q.sign0 = _mm_set1_epi32(d0 < 0 ? -1 : 0);
    q.sign1 = _mm_set1_epi32(d1 < 0 ? -1 : 0);
    q.base0 = _mm_set1_epi32(q.narrow ? previous[0] : 0);
    q.base1 = _mm_set1_epi32(q.narrow ? previous[1] : 0);
    quadLanesMade = true;
    return q;
  }
#endif

  // The last angle the lead turned to on this thread and its sine: the angle repeats wherever
  // the travel does not turn, from run to run and quad to quad, and the sine is the dearest
  // step of a dab.
  static float Sine(float a) {
    struct Memo {
      bool known = false;
      uint32_t angle = 0;
      float sine = 0.0f;
    };
    thread_local Memo memo;
    uint32_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    if (!memo.known || bits != memo.angle) memo = {true, bits, ToolSin(a)};
    return memo.sine;
  }

  // The lead's weight depends on the sine and the place across alone; the place across repeats
  // along every row of a straight quad.
  uint64_t lastLeadKey = 0;
  float lastLead = 0.0f;
  bool leadKnown = false;

  float Lead(float u, float v) {
    float s = 1.0f;
    if (penDown) {
      const float a = travelFrom + (travelTo - travelFrom) * u;
      s = Sine(azimuth - a);
    }
    uint32_t sBits, vBits;
    std::memcpy(&sBits, &s, sizeof sBits);
    std::memcpy(&vBits, &v, sizeof vBits);
    const uint64_t key = uint64_t{sBits} << 32 | vBits;
    if (!leadKnown || key != lastLeadKey) {
      lastLead = LeadAt(s, v);
      lastLeadKey = key;
      leadKnown = true;
    }
    return lastLead;
  }

  float LeadAt(float s, float v) const {
    const bool mirrored = (penDown && s <= 0.0f) || alternate;
    const float w = mirrored ? 1.0f - v : v;
    const float as = std::fabs(s);
    float r;
    if (b > 0.75f) {
      const float e = (b - 0.75f) * 4.0f;
      const float f = (1.0f - e) * 0.3f + 0.7f;
      const float n = 1.0f - as;
      const float lo = (0.9f - 0.4f * n) * 0.5f;
      const float mid = 0.5f + lo * as;
      const float hi = mid + (0.4f * n + 0.1f) * 0.5f;
      const float peakL = (1.0f - f) * n + f;
      const float peakR = (1.0f - 0.7f * e) * n + 0.7f * e;
      if (w <= lo || w >= hi) return 0.0f;
      if (w <= 0.5f)
        r = (w - lo) / (0.5f - lo) * peakL;
      else if (w <= mid)
        r = (1.0f - (mid - w) / (mid - 0.5f)) * (peakR - peakL) + peakL;
      else
        r = (1.0f - (w - mid) / (hi - mid)) * peakR;
    } else {
      const float lo = (b / 0.75f * as * 0.4f + 0.5f) * 0.5f;
      const float hi = lo + 0.5f;
      if (w <= lo || w >= hi) return 0.0f;
      r = w <= 0.5f ? (w - lo) / (0.5f - lo) : 1.0f - (w - 0.5f) / (hi - 0.5f);
    }
    return r * 0.8f + 0.2f;
  }

  void Dab(PaintCell* cell, int32_t grain, float u, float v, int32_t coverage) {
    const float e = static_cast<float>(coverage);
    float w = Lead(u, v);
    if (phase != kPhaseMiddle) {
      const float c = v - 0.5f;
      // The fade of a stroke's ends: nothing below `low`, full from `high` on.
      float g, low = 0.0f, high = 0.3f;
      if (phase == kPhaseStart) {
        g = Gauss(3.5f * c) * Gauss(3.5f * Clamp01(1.35f - 1.5f * u));
      } else if (phase == kPhaseEnd) {
        g = Gauss(3.5f * c) * Gauss(3.5f * std::max(0.0f, 1.5f * u - 0.35f));
      } else if (phase == kPhaseCornerOpen) {
        g = Gauss(3.5f * c) * Gauss(3.5f * (1.0f - u));
      } else if (phase == kPhaseTap) {
        w = Lead(u, 0.4f - std::sqrt(c * c + (u - 0.5f) * (u - 0.5f)));
        g = Gauss(3.5f * (u - 0.5f)) * Gauss(3.5f * c);
        low = 0.3f, high = 0.63f;
      } else {
        g = Gauss(3.5f * c) * Gauss(3.5f * u);
      }
      if (g <= low)
        w = 0.0f;
      else if (g < high)
        w = w * (g - low) / (high - low);
    }
    // Outside the lead nothing is laid and nothing scraped.
    if (!(w > 0.0f)) return;
    const int32_t cov = paint::Round(alpha * w * e) >> 8;

    const int32_t k = paint::Round(256.0f * u);
    const int32_t lo = Lerp8(previous[0], range[0], k), hi = Lerp8(previous[1], range[1], k);
    const int32_t g = std::max(lo, std::min(grain, hi));

    const float pr = pressureFrom + (pressureTo - pressureFrom) * u;
    const float p = std::min(1.0f, pr + pr * softness * 0.5f);
    const float depth = hi == lo ? 0.0f
                                 : (0.25f * p + 0.75f) - static_cast<float>((g - lo) + 3) /
                                                             static_cast<float>(hi - lo);

    Deposit(cell, p, w, e, LayOf(cov, w, p, depth));
  }

  // The graphite a dab lays, 0 to 255, from its coverage, lead weight, pressure and depth.
  int32_t LayOf(int32_t cov, float w, float p, float depth) const {
    const float wp = w * p;
    float out = static_cast<float>(cov) * wp * wp;
    if (depth > wp) out = out * depth * wp;
    if (size <= 0.1f) out = out * (size * 8.0f + 0.2f);
    const float q = 0.2f * p + 0.2f;
    const float r = (depth - 0.9f * wp) / q;
    out = out + softness * out * (q - r - 1.0f);
    return std::clamp(paint::Round(out), 0, 255);
  }

  // A dab inside the lead: the graphite scrapes wet paint off, then lays `lay`.
  void Deposit(PaintCell* cell, float p, float w, float e, int32_t lay) const {
    if (cell->amount != 0) {
      const int32_t take =
          paint::Round(p * p * w * e / 240.0f * (static_cast<float>(cell->amount) + 280.0f));
      if (take > 0)
        cell->amount = static_cast<uint16_t>(cell->amount - std::min<int32_t>(cell->amount, take));
    }
    if (lay <= 0) return;
    CompositeColourOntoPaintCell(cell, colour | static_cast<uint32_t>(lay) << 24, surface, metal);
    cell->surface = static_cast<uint8_t>(cell->surface & ~kPaintCellWet);
  }

  // What Dab lays on a middle quad, over a run: the lead cell by cell, then the grain window
  // and shading of four cells at a time where SSE2 is there (each lane rounding as Dab's steps
  // round, so the bytes are Dab's), then the scrape and the colour cell by cell.
  void MiddleRow(const DabRun& run) {
    struct Lanes {
      float w[kPaintTileSide];
      float p[kPaintTileSide];
      int32_t lay[kPaintTileSide];
    } l;
    const int32_t n = run.count;
    const float* uv = run.alongAcross;
    int32_t k = 0;
#if defined(__SSE2__)
    // Four cells whose angle of the lead and place across are the same bits share one weight:
    // along a row of a straight quad they mostly are.
    const QuadLanes& lanes = LanesOfQuad();
    const __m128 turn = lanes.turn, heading = lanes.heading, facing = lanes.facing;
    for (; k + 4 <= n; k += 4) {
      const __m128 a = _mm_loadu_ps(uv + 2 * k), c = _mm_loadu_ps(uv + 2 * k + 4);
      const __m128i across = _mm_castps_si128(_mm_shuffle_ps(a, c, _MM_SHUFFLE(3, 1, 3, 1)));
      __m128i same = _mm_cmpeq_epi32(across, _mm_shuffle_epi32(across, _MM_SHUFFLE(0, 0, 0, 0)));
      if (penDown) {
        const __m128 along = _mm_shuffle_ps(a, c, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i angle =
            _mm_castps_si128(_mm_sub_ps(facing, _mm_add_ps(heading, _mm_mul_ps(turn, along))));
        same = _mm_and_si128(
            same, _mm_cmpeq_epi32(angle, _mm_shuffle_epi32(angle, _MM_SHUFFLE(0, 0, 0, 0))));
      }
      if (_mm_movemask_epi8(same) == 0xFFFF) {
        _mm_storeu_ps(l.w + k, _mm_set1_ps(Lead(uv[2 * k], uv[2 * k + 1])));
        continue;
      }
      for (int32_t i = k; i < k + 4; ++i) l.w[i] = Lead(uv[2 * i], uv[2 * i + 1]);
    }
#endif
    for (; k < n; ++k) l.w[k] = Lead(uv[2 * k], uv[2 * k + 1]);
    k = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const __m128 from = lanes.from, change = lanes.change;
    const __m128 soft = lanes.soft, vAlpha = lanes.alpha;
    const bool thin = lanes.thin, narrow = lanes.narrow;
    const __m128 thinning = lanes.thinning, size0 = lanes.size0, size1 = lanes.size1;
    const __m128i sign0 = lanes.sign0, sign1 = lanes.sign1;
    const __m128i base0 = lanes.base0, base1 = lanes.base1;
    // A lead weight past this could round past the i32 range, where Round saturates and a
    // lane's truncation does not: such a group goes cell by cell, as does a place along that
    // is not in 0..1.
    const __m128 safe = _mm_set1_ps(64.0f);
    auto pick = [](__m128i mask, __m128i yes, __m128i no) {
      return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    for (; k + 4 <= n && narrow; k += 4) {
      const __m128 w = _mm_loadu_ps(l.w + k);
      // Outside the lead a cell lays nothing and its pressure goes unused: the deposit below
      // passes it by.
      if (_mm_movemask_ps(_mm_cmpgt_ps(w, zero)) == 0) continue;
      const __m128 u = _mm_shuffle_ps(_mm_loadu_ps(uv + 2 * k), _mm_loadu_ps(uv + 2 * k + 4),
                                      _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 usual = _mm_and_ps(_mm_cmple_ps(w, safe),
                                      _mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmple_ps(u, one)));
      if (_mm_movemask_ps(usual) != 15) {
        for (int32_t i = k; i < k + 4; ++i) l.lay[i] = ShadeCell(&l.p[i], l.w[i], run, i);
        continue;
      }
      // The grain window at this place along and the grain held inside it.
      const __m128 f =
          _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(256.0f), u), half)));
      const __m128 bias = _mm_set1_ps(127.0f);
      const __m128i m0 =
          _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(size0, f), bias)), 8);
      const __m128i m1 =
          _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(size1, f), bias)), 8);
      const __m128i lo = _mm_add_epi32(base0, _mm_sub_epi32(_mm_xor_si128(m0, sign0), sign0));
      const __m128i hi = _mm_add_epi32(base1, _mm_sub_epi32(_mm_xor_si128(m1, sign1), sign1));
      __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(run.grain + k));
      g = pick(_mm_cmpgt_epi32(g, hi), hi, g);
      g = pick(_mm_cmpgt_epi32(lo, g), lo, g);
      const __m128i spanBits = _mm_sub_epi32(hi, lo);
      const __m128 rise = _mm_cvtepi32_ps(_mm_add_epi32(_mm_sub_epi32(g, lo), _mm_set1_epi32(3)));

      const __m128 e =
          _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run.coverage + k)));
      const __m128 cov = _mm_cvtepi32_ps(_mm_srai_epi32(
          _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(vAlpha, w), e), half)), 8));
      const __m128 pr = _mm_add_ps(from, _mm_mul_ps(change, u));
      const __m128 p = _mm_min_ps(_mm_add_ps(pr, _mm_mul_ps(_mm_mul_ps(pr, soft), half)), one);
      _mm_storeu_ps(l.p + k, p);
      // A flat window has no depth: its lanes divide by one and are then cleared.
      const __m128 flat = _mm_castsi128_ps(_mm_cmpeq_epi32(spanBits, _mm_setzero_si128()));
      const __m128 span =
          _mm_or_ps(_mm_andnot_ps(flat, _mm_cvtepi32_ps(spanBits)), _mm_and_ps(flat, one));
      const __m128 top = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.25f), p), _mm_set1_ps(0.75f));
      const __m128 depth = _mm_andnot_ps(flat, _mm_sub_ps(top, _mm_div_ps(rise, span)));
      const __m128 wp = _mm_mul_ps(w, p);
      __m128 out = _mm_mul_ps(_mm_mul_ps(cov, wp), wp);
      const __m128 over = _mm_cmpgt_ps(depth, wp);
      const __m128 pressed = _mm_mul_ps(_mm_mul_ps(out, depth), wp);
      out = _mm_or_ps(_mm_and_ps(over, pressed), _mm_andnot_ps(over, out));
      if (thin) out = _mm_mul_ps(out, thinning);
      const __m128 q = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.2f), p), _mm_set1_ps(0.2f));
      const __m128 r = _mm_div_ps(_mm_sub_ps(depth, _mm_mul_ps(_mm_set1_ps(0.9f), wp)), q);
      out = _mm_add_ps(out, _mm_mul_ps(_mm_mul_ps(soft, out), _mm_sub_ps(_mm_sub_ps(q, r), one)));
      // Held to 0..255 before rounding, as Round then the clamp hold it (NaN to 0).
      const __m128 held = _mm_min_ps(_mm_max_ps(out, zero), _mm_set1_ps(255.0f));
      __m128i lay = _mm_cvttps_epi32(_mm_add_ps(held, half));
      // Outside the lead nothing is laid.
      lay = _mm_and_si128(lay, _mm_castps_si128(_mm_cmpgt_ps(w, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(l.lay + k), lay);
    }
#endif
    for (; k < n; ++k) l.lay[k] = ShadeCell(&l.p[k], l.w[k], run, k);
    for (k = 0; k < n; ++k)
      if (l.w[k] > 0.0f)
        Deposit(run.cells + k, l.p[k], l.w[k], static_cast<float>(run.coverage[k]), l.lay[k]);
  }

  // One cell of MiddleRow in Dab's own steps: what it lays, and its pressure for the scrape.
  int32_t ShadeCell(float* pressure, float w, const DabRun& run, int32_t k) const {
    const float u = run.alongAcross[2 * k];
    const float pr = pressureFrom + (pressureTo - pressureFrom) * u;
    const float p = std::min(1.0f, pr + pr * softness * 0.5f);
    *pressure = p;
    if (!(w > 0.0f)) return 0;
    const int32_t cov = paint::Round(alpha * w * static_cast<float>(run.coverage[k])) >> 8;
    const int32_t f = paint::Round(256.0f * u);
    const int32_t lo = Lerp8(previous[0], range[0], f), hi = Lerp8(previous[1], range[1], f);
    const int32_t g = std::max(lo, std::min(run.grain[k], hi));
    const float depth = hi == lo ? 0.0f
                                 : (0.25f * p + 0.75f) - static_cast<float>((g - lo) + 3) /
                                                             static_cast<float>(hi - lo);
    return LayOf(cov, w, p, depth);
  }
};

CPencilNew::DabTerms CPencilNew::TermsForDabs() const {
  const StrokeSample& h = currentState_.head;
  DabTerms t;
  t.b = workingSide_;
  t.penDown = h.pen.state != 0;
  t.alternate = alternate_ != 0;
  t.travelFrom = travelFrom_;
  t.travelTo = travelTo_;
  t.azimuth = azimuth_;
  t.phase = segmentPhase_;
  t.smoothLine = smoothLine_;
  t.alpha = static_cast<float>(dabColour_ >> 24);
  t.range[0] = currentState_.grainRange[0];
  t.range[1] = currentState_.grainRange[1];
  t.previous[0] = previousState_.grainRange[0];
  t.previous[1] = previousState_.grainRange[1];
  t.pressureFrom = previousState_.head.pen.pressure;
  t.pressureTo = h.pen.pressure;
  t.softness = workingSoftness_;
  t.size = size_;
  t.colour = dabColour_ & 0x00FFFFFFu;
  t.surface = ((dabMetal_ * 105u) >> 8) + 150u;
  t.metal = dabMetal_;
  return t;
}

float CPencilNew::GetLeadProfile(float u, float v) const { return TermsForDabs().Lead(u, v); }

void CPencilNew::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float,
                     int32_t coverage) {
  if (smoothLine_ != 0) return;
  TermsForDabs().Dab(cell, grain, alongAcross[0], alongAcross[1], coverage);
}

gCStatus CPencilNew::RasteriseSegment(StrokeTarget* target, int32_t foldMode, FPoint fold,
                                      int32_t firstRow, int32_t endRow) {
  // This walk lays every row of the quad on this thread: the terms its runs share are read
  // once for all of them.
  DabTerms terms = TermsForDabs();
  quadTerms_ = &terms;
  const gCStatus status = CToolBase::RasteriseSegment(target, foldMode, fold, firstRow, endRow);
  quadTerms_ = nullptr;
  return status;
}

void CPencilNew::DabRow(const DabRun& run) {
  if (smoothLine_ != 0) return;
  if (quadTerms_) {
    LayRun(*quadTerms_, run);
    return;
  }
  // The bands on the pool: each run reads the terms for itself.
  DabTerms t = TermsForDabs();
  LayRun(t, run);
}

void CPencilNew::QuietAcross(float* below, float* above) const {
  CToolBase::QuietAcross(below, above);
  const float b = workingSide_;
  // A tap's lead is read at its own place across; a side past 0..1 moves the lead's edges.
  if (smoothLine_ != 0 || segmentPhase_ == kPhaseTap || !(b >= 0.0f && b <= 1.0f)) return;
  // Whatever the sine, the lead lays nothing at w <= a quarter, nor at w >= its outer edge at
  // |s| = 1 for a side up to 0.75 (above it the edge may reach 1). The margin holds the
  // rounding of the lead's float steps.
  constexpr float kMargin = 1.0f / 256.0f;
  const float lo = 0.25f - kMargin;
  const float hi = b > 0.75f ? 2.0f : (b / 0.75f * 0.4f + 0.5f) * 0.5f + 0.5f + kMargin;
  const bool alternate = alternate_ != 0;
  const bool penDown = currentState_.head.pen.state != 0;
  if (alternate || !penDown) {
    // Without the pen's sine the lead is mirrored by the alternation alone: w = 1 - v.
    *below = alternate ? 1.0f - hi - kMargin : lo;
    *above = alternate ? 1.0f - lo + kMargin : hi;
    return;
  }
  // The sine's sign mirrors the lead cell by cell: quiet only where both ways are.
  *below = std::min(lo, 1.0f - hi - kMargin);
  *above = std::max(hi, 1.0f - lo + kMargin);
}

void CPencilNew::LayRun(DabTerms& t, const DabRun& run) {
  if (t.phase == kPhaseMiddle && run.count <= kPaintTileSide) {
    t.MiddleRow(run);
    return;
  }
  for (int32_t k = 0; k < run.count; ++k)
    t.Dab(run.cells + k, run.grain[k], run.alongAcross[2 * k], run.alongAcross[2 * k + 1],
          run.coverage[k]);
}
