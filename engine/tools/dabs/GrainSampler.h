#pragma once
#include <cstdint>

#include "engine/layers/canvas/StrokeTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The paper grain as the dab kernels read it: texel positions in 16.16 fixed point, wrapped
// at the grain's edges, centred on the canvas and moved by the paper offset so the painted
// grain lines up with the grain the renderer shows. Positions are 64-bit and reduced by the
// period before they narrow: a large canvas times a coarse step outgrows 32 bits.
class GrainSampler {
 public:
  // False without a locked, non-empty grain image.
  bool Init(const StrokeTarget& target, int32_t canvasWidth, int32_t canvasHeight, int32_t shift) {
    paper_ = target.paper;
    if (!paper_ || !paper_->IsLocked() || paper_->GetWidth() <= 0 || paper_->GetHeight() <= 0)
      return false;
    width_ = paper_->GetWidth();
    height_ = paper_->GetHeight();
    periodU_ = int64_t{width_} << 16;
    periodV_ = int64_t{height_} << 16;
    step_ = target.inversePaperScale;
    strength_ = target.paperStrength;
    shift_ = shift;
    originX_ = RoundToInt32((width_ - canvasWidth) / 2.0 - target.paperOffsetX);
    originY_ = RoundToInt32((height_ - canvasHeight) / 2.0 - target.paperOffsetY);
    stepU_ = Wrap(step_, periodU_);
    stepV_ = Wrap(step_, periodV_);
    return true;
  }
  // What the values depend on: samplers of equal keys give every cell the same value.
  struct Key {
    const CImNav8* paper = nullptr;
    const uint8_t* texels = nullptr;
    int64_t step = 0;
    int32_t width = 0, height = 0, strength = 0, shift = 0, originX = 0, originY = 0;
    bool operator==(const Key&) const = default;
  };
  Key GetKey() const {
    return {paper_,  paper_ ? paper_->Row(0) : nullptr,
            step_,   width_,
            height_, strength_,
            shift_,  originX_,
            originY_};
  }
  int32_t Strength() const { return strength_; }
  int32_t Shift() const { return shift_; }
  int64_t PhaseU(int32_t x) const { return Wrap((int64_t{x} + originX_) * step_, periodU_); }
  int64_t PhaseV(int32_t y) const { return Wrap((int64_t{y} + originY_) * step_, periodV_); }
  // The phase one cell to the right, and one row down.
  int64_t NextU(int64_t u) const {
    u += stepU_;
    return u >= periodU_ ? u - periodU_ : u;
  }
  int64_t NextV(int64_t v) const {
    v += stepV_;
    return v >= periodV_ ? v - periodV_ : v;
  }
  // PhaseU(x + cells) from u = PhaseU(x), dividing only when the sum passes the period twice.
  int64_t PhaseUAfter(int64_t u, int32_t x, int32_t cells) const {
    if (cells < 0 || cells > 0xFFFF || periodU_ > (int64_t{1} << 46)) return PhaseU(x + cells);
    const int64_t w = u + cells * stepU_;
    if (w < periodU_) return w;
    return w - periodU_ < periodU_ ? w - periodU_ : w % periodU_;
  }
  // PhaseU(to) from u = PhaseU(from) for a nearby column, by steps rather than a division: the
  // rows of a quad start a few cells apart.
  int64_t PhaseUNear(int64_t u, int32_t from, int32_t to) const {
    const int64_t cells = int64_t{to} - from;
    if (cells < -16 || cells > 16) return PhaseU(to);
    int64_t w = u + cells * stepU_;
    while (w < 0) w += periodU_;
    while (w >= periodU_) w -= periodU_;
    return w;
  }
  // The two texel rows a phase down the grain falls between, and the fraction between them:
  // the same for every cell of a canvas row.
  struct Rows {
    const uint8_t* top;
    const uint8_t* bottom;
    uint32_t fv;
  };
  Rows RowsAt(int64_t v) const {
    const int32_t row = static_cast<int32_t>(v >> 16);
    const int32_t row1 = row + 1 == height_ ? 0 : row + 1;
    return {paper_->Row(row), paper_->Row(row1), static_cast<uint32_t>(v >> 8) & 255u};
  }
  // The grain at a phase, scaled by the strength (inverted when it is negative).
  int32_t Value(int64_t u, int64_t v) const { return Value(RowsAt(v), u); }
  int32_t Value(const Rows& rows, int64_t u) const {
    const int32_t col = static_cast<int32_t>(u >> 16);
    const int32_t col1 = col + 1 == width_ ? 0 : col + 1;
    const uint32_t fu = static_cast<uint32_t>(u >> 8) & 255u;
    return Scale(Lerp(Lerp(rows.top[col], rows.top[col1], fu),
                      Lerp(rows.bottom[col], rows.bottom[col1], fu), rows.fv));
  }
  // Value at `count` cells of a canvas row from phase u on, into `out`; the phase after them.
  // With `spare`, out has room for seven values past them, which a short last group may fill.
  int64_t FillRow(const Rows& rows, int64_t u, int32_t count, int32_t* out,
                  bool spare = false) const {
    int32_t k = 0;
#if defined(__SSE2__)
    if (stepU_ == 0x10000 && (u & 0xFFFF) == 0) {
      // A texel a cell, each cell on its texel: the blend across leaves the texel as it is,
      // and eight cells read eight texels in a row wherever the row does not wrap.
      const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(rows.fv));
      const __m128i zero = _mm_setzero_si128();
      const bool narrow = ScalesInLanes();
      const __m128i strength = _mm_set1_epi16(static_cast<int16_t>(narrow ? strength_ : 0));
      const __m128i offset = _mm_set1_epi16(static_cast<int16_t>(strength_ < 0 ? 255 : 0));
      int32_t col = static_cast<int32_t>(u >> 16);
      alignas(16) uint16_t g[8];
      if (narrow && rows.fv == 0) {
        // On a texel row too, each cell is its texel: sixteen a step, no blend down.
        while (count - k >= 16 && col + 16 <= width_) {
          const __m128i texels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.top + col));
          ScaleLanes(_mm_unpacklo_epi8(texels, zero), strength, offset, out + k);
          ScaleLanes(_mm_unpackhi_epi8(texels, zero), strength, offset, out + k + 8);
          k += 16;
          col = col + 16 == width_ ? 0 : col + 16;
        }
      }
      for (; k < count; col = col + 1 == width_ ? 0 : col + 1) {
        if (col + 8 <= width_) {
          const __m128i top = _mm_unpacklo_epi8(
              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.top + col)), zero);
          const __m128i bottom = _mm_unpacklo_epi8(
              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows.bottom + col)), zero);
          const __m128i v = LerpLanes(top, bottom, fv);
          // A short last group is worked whole and only its cells kept.
          const int32_t cells = count - k < 8 ? count - k : 8;
          if (narrow && (cells == 8 || spare)) {
            ScaleLanes(v, strength, offset, out + k);
          } else if (narrow) {
            alignas(16) int32_t lanes[8];
            ScaleLanes(v, strength, offset, lanes);
            for (int32_t i = 0; i < cells; ++i) out[k + i] = lanes[i];
          } else {
            _mm_store_si128(reinterpret_cast<__m128i*>(g), v);
            for (int32_t i = 0; i < cells; ++i) out[k + i] = Scale(g[i]);
          }
          k += cells;
          col += cells - 1;  // the loop's step takes the last
          continue;
        }
        out[k++] = Scale(Lerp(rows.top[col], rows.bottom[col], rows.fv));
      }
      return int64_t{col} << 16;
    }
#endif
    for (; k < count; ++k, u = NextU(u)) out[k] = Value(rows, u);
    return u;
  }
  // A texel row's values along a canvas row, interpolated across: the first half of Value.
  uint32_t Across(const uint8_t* row, int64_t u) const {
    const int32_t col = static_cast<int32_t>(u >> 16);
    const int32_t col1 = col + 1 == width_ ? 0 : col + 1;
    return Lerp(row[col], row[col1], static_cast<uint32_t>(u >> 8) & 255u);
  }
  // The step of a phase from one cell to the next, and the grain's width in texels.
  int64_t StepU() const { return stepU_; }
  int32_t Width() const { return width_; }
  // An interpolated texel (0 to 255) scaled by the strength; rises with g for a positive
  // strength and falls for a negative one.
  int32_t Scale(uint32_t g) const {
    int64_t value = static_cast<int64_t>(g) - (strength_ < 0 ? 255 : 0);
    value *= strength_;
    if (shift_ != 0) value >>= 8;
    return value > INT32_MAX ? INT32_MAX
                             : (value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value));
  }

  // LerpChannel of two bytes without its branch: the grain rises and falls at random from one
  // texel to the next, so the branch is mispredicted half the time.
  static uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
    const int32_t d = static_cast<int32_t>(b) - static_cast<int32_t>(a);
    const int32_t sign = d >> 31;  // 0 or -1
    const uint32_t step = ((static_cast<uint32_t>((d ^ sign) - sign) * f) + 127u) >> 8;
    return static_cast<uint32_t>(static_cast<int32_t>(a) +
                                 ((static_cast<int32_t>(step) ^ sign) - sign));
  }
#if defined(__SSE2__)
  // A strength within 16 bits keeps every product of a texel within 32: no clamp to reach,
  // and ScaleLanes scales as Scale does.
  bool ScalesInLanes() const { return strength_ > -32768 && strength_ < 32768; }
  // Scale of eight interpolated texels into out[0..7], with the strength and the offset
  // (255 for a negative strength, else 0) in every 16-bit lane.
  void ScaleLanes(__m128i v, __m128i strength, __m128i offset, int32_t* out) const {
    // (g - offset) x strength whole in 32 bits, shifted as Scale shifts its 64.
    const __m128i d = _mm_sub_epi16(v, offset);
    const __m128i low = _mm_mullo_epi16(d, strength);
    const __m128i high = _mm_mulhi_epi16(d, strength);
    __m128i p0 = _mm_unpacklo_epi16(low, high), p1 = _mm_unpackhi_epi16(low, high);
    if (shift_ != 0) p0 = _mm_srai_epi32(p0, 8), p1 = _mm_srai_epi32(p1, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), p1);
  }
  // Lerp in eight 16-bit lanes of bytes.
  static __m128i LerpLanes(__m128i a, __m128i b, __m128i f) {
    const __m128i d = _mm_sub_epi16(b, a);
    const __m128i sign = _mm_srai_epi16(d, 15);
    const __m128i size = _mm_sub_epi16(_mm_xor_si128(d, sign), sign);
    // size x f is at most 255 x 255: the low 16 bits hold it whole, and the rounding too.
    const __m128i step =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(size, f), _mm_set1_epi16(127)), 8);
    return _mm_add_epi16(a, _mm_sub_epi16(_mm_xor_si128(step, sign), sign));
  }
#endif

 private:
  static int64_t Wrap(int64_t p, int64_t period) {
    if (p >= 0 && p < period) return p;  // a division saved, often twice a walk
    p %= period;
    return p < 0 ? p + period : p;
  }

  const CImNav8* paper_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int64_t periodU_ = 1;
  int64_t periodV_ = 1;
  int64_t step_ = 0;
  int64_t stepU_ = 0;
  int64_t stepV_ = 0;
  int32_t strength_ = 0;
  int32_t shift_ = 1;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
};
