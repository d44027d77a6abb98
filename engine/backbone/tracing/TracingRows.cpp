// The tracing image over an unturned band a row at a time. Along a row the image position
// steps by a constant, so where each view column reads the image is worked out once per band
// and serves every row; an image row blended across is kept while the next view rows still
// read it (the view magnified), and the blends run four pixels at a time. The bytes are those
// of DrawUnturnedPerPixel.
#include <cstdint>
#include <utility>

#include "engine/backbone/detail/TracingCompose.h"
#include "engine/backbone/detail/TracingDraw.h"
#include "engine/backbone/detail/TracingWideRows.h"
#include "framework/image/CImNav.h"

namespace tracingdraw {
namespace {

// Columns whose tables and blended rows fit on the stack; wider bands go in pieces.
constexpr int32_t kChunk = 256;

enum class Column : uint8_t { kWhite, kBorder, kQuad };

// Where a piece of a band's columns reads the image.
struct Columns {
  int32_t count = 0;
  int64_t x[kChunk];     // 16.16 position
  int32_t left[kChunk];  // the image columns either side (the right one wrapped when tiling)
  int32_t right[kChunk];
  uint16_t fx[kChunk];
  Column kind[kChunk];
  // The columns with both neighbours in the image: one run, as positions step one way.
  int32_t first = 0;
  int32_t last = 0;
};

// The next position along a row, kept inside the image when tiling.
int64_t Step(int64_t x, int64_t step, bool wrap, int64_t span) {
  x += step;
  return wrap && x >= span ? x - span : x;
}

// The columns of one piece from position x on; answers the position after it.
int64_t FillColumns(Columns& c, int32_t count, int64_t x, int64_t step, bool wrap,
                    int32_t imageWidth) {
  const int64_t span = TracingSpan(imageWidth);
  c.count = count;
  c.first = count;
  c.last = count;
  for (int32_t i = 0; i < count; ++i) {
    const int64_t ix = x >> 16;
    c.x[i] = x;
    c.fx[i] = static_cast<uint16_t>(Fraction(x));
    c.left[i] = 0;
    c.right[i] = 0;
    if (wrap || (ix >= 0 && ix < imageWidth - 1)) {
      c.kind[i] = Column::kQuad;
      c.left[i] = static_cast<int32_t>(ix);
      c.right[i] = ix + 1 == imageWidth ? 0 : static_cast<int32_t>(ix + 1);
      if (c.first == count) c.first = i;
      c.last = i + 1;
    } else {
      c.kind[i] = ix < -1 || ix > imageWidth - 1 ? Column::kWhite : Column::kBorder;
    }
    x = Step(x, step, wrap, span);
  }
  return x;
}

#if defined(__SSE2__)
inline __m128i Load4(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

#endif

// One image row blended across at every column of [c.first, c.last) into `blended`; whether
// every pixel it read is opaque.
bool BlendAcross(const Columns& c, const uint32_t* row, uint32_t* blended, bool wide) {
  uint32_t all = 0xFFFFFFFFu;
  int32_t i = c.first;
  if (wide) i = BlendAcrossWide(c.left, c.right, c.fx, row, blended, i, c.last, &all);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i allLanes = _mm_set1_epi32(-1);
  auto fractions = [&c](int32_t at) {
    const auto a = static_cast<int16_t>(c.fx[at]), b = static_cast<int16_t>(c.fx[at + 1]);
    return _mm_set_epi16(b, b, b, b, a, a, a, a);
  };
  for (; i + 4 <= c.last; i += 4) {
    const __m128i l =
        _mm_set_epi32(static_cast<int>(row[c.left[i + 3]]), static_cast<int>(row[c.left[i + 2]]),
                      static_cast<int>(row[c.left[i + 1]]), static_cast<int>(row[c.left[i]]));
    const __m128i r =
        _mm_set_epi32(static_cast<int>(row[c.right[i + 3]]), static_cast<int>(row[c.right[i + 2]]),
                      static_cast<int>(row[c.right[i + 1]]), static_cast<int>(row[c.right[i]]));
    allLanes = _mm_and_si128(allLanes, _mm_and_si128(l, r));
    const __m128i lo =
        MixLanesOneProduct(_mm_unpacklo_epi8(l, zero), _mm_unpacklo_epi8(r, zero), fractions(i));
    const __m128i hi = MixLanesOneProduct(_mm_unpackhi_epi8(l, zero), _mm_unpackhi_epi8(r, zero),
                                          fractions(i + 2));
    Store4(blended + i, _mm_packus_epi16(lo, hi));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), allLanes);
  all &= lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
  for (; i < c.last; ++i) {
    const uint32_t l = row[c.left[i]], r = row[c.right[i]];
    all &= l & r;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= Mix(Channel(l, shift), Channel(r, shift), c.fx[i]) << shift;
    blended[i] = out;
  }
  return all >= 0xFF000000u;
}

// Two blended rows mixed down by fy, laid over and mixed into the views over [begin, end).
void OverBlendedRows(const Compose& compose, const uint32_t* top, const uint32_t* bottom,
                     uint32_t fy, uint32_t* out, int32_t begin, int32_t end, bool wide) {
  int32_t i = begin;
  if (wide) i = OverBlendedRowsWide(compose.strength, top, bottom, fy, out, i, end);
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i down = Lanes(fy), strength = Lanes(compose.strength);
  for (; i + 4 <= end; i += 4) {
    const __m128i t = Load4(top + i), b = Load4(bottom + i), v = Load4(out + i);
    const __m128i lo = OverOpaqueOneProduct(
        MixLanesOneProduct(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), down),
        _mm_unpacklo_epi8(v, zero), strength);
    const __m128i hi = OverOpaqueOneProduct(
        MixLanesOneProduct(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), down),
        _mm_unpackhi_epi8(v, zero), strength);
    Store4(out + i, KeepViewAlpha(_mm_packus_epi16(lo, hi), v));
  }
#endif
  for (; i < end; ++i) out[i] = compose.OverOpaqueRows(out[i], top[i], bottom[i], fy);
}

// Image rows blended across for the current piece, the last two kept: a magnified view reads
// the same pair for several rows, and the next pair often shares one.
class BlendedRows {
 public:
  BlendedRows(const Columns& columns, bool wide) : columns_(columns), wide_(wide) {}
  // The slots of image rows i0 and i1 (pixels r0, r1), each blended unless it is kept.
  std::pair<int32_t, int32_t> Pair(int64_t i0, const uint32_t* r0, int64_t i1, const uint32_t* r1) {
    int32_t s0 = Find(i0), s1 = Find(i1);
    if (s0 < 0) {
      s0 = s1 == 0 ? 1 : 0;
      Blend(s0, i0, r0);
    }
    if (s1 < 0) {
      s1 = i1 == i0 ? s0 : 1 - s0;
      if (s1 != s0) Blend(s1, i1, r1);
    }
    return {s0, s1};
  }
  const uint32_t* Row(int32_t slot) const { return rows_[slot]; }
  bool Opaque(int32_t slot) const { return opaque_[slot]; }

 private:
  int32_t Find(int64_t index) const { return index_[0] == index ? 0 : index_[1] == index ? 1 : -1; }
  void Blend(int32_t slot, int64_t index, const uint32_t* row) {
    index_[slot] = index;
    opaque_[slot] = BlendAcross(columns_, row, rows_[slot], wide_);
  }

  const Columns& columns_;
  bool wide_;
  int64_t index_[2] = {-1, -1};
  bool opaque_[2] = {false, false};
  uint32_t rows_[2][kChunk];
};

}  // namespace

void DrawUnturnedRows(const TracingPixels& image, uint32_t strength, const UnturnedBand& band,
                      const CImNav& target) {
  const Compose compose(strength);
  const bool wrap = band.wrap;
  const bool wide = WideLanes();
  auto white = [&compose, wide](uint32_t* out, int32_t begin, int32_t end) {
    if (wide) begin = WhiteRunWide(compose.strength, out, begin, end);
    WhiteRun(compose, out, begin, end);
  };
  const int64_t spanY = TracingSpan(image.height);
  const int64_t stride = image.stride;
  Columns columns;
  int64_t x = band.ax.start;
  for (int32_t from = 0; from < band.width; from += kChunk) {
    const int32_t count = band.width - from < kChunk ? band.width - from : kChunk;
    x = FillColumns(columns, count, x, band.ax.step, wrap, image.width);
    const Columns& c = columns;
    BlendedRows blended(c, wide);
    int64_t y = band.ay.start;
    for (int32_t row = 0; row < band.rows; ++row, y = Step(y, band.ay.step, wrap, spanY)) {
      uint32_t* out = target.Row(row) + from;
      const int64_t iy = y >> 16;
      if (!wrap && (iy < -1 || iy > image.height - 1)) {
        // A row wholly beside the image: only washed towards white.
        white(out, 0, count);
        continue;
      }
      const bool inside = wrap || (iy >= 0 && iy < image.height - 1);
      // The columns beside the image, and on a border row every column.
      for (int32_t i = 0; i < count;) {
        if (inside && i == c.first) {
          i = c.last;
          continue;
        }
        int32_t end = i + 1;
        if (c.kind[i] == Column::kWhite) {
          while (end < count && c.kind[end] == Column::kWhite) ++end;
          white(out, i, end);
        } else {
          out[i] = compose.Over(out[i], image.Sample(c.x[i], y));
        }
        i = end;
      }
      if (!inside || c.first >= c.last) continue;
      const int64_t iy1 = wrap && iy + 1 == image.height ? 0 : iy + 1;
      const uint32_t* r0 = image.pixels + iy * stride;
      const uint32_t* r1 = image.pixels + iy1 * stride;
      const uint32_t fy = Fraction(y);
      const auto [top, bottom] = blended.Pair(iy, r0, iy1, r1);
      if (blended.Opaque(top) && blended.Opaque(bottom)) {
        OverBlendedRows(compose, blended.Row(top), blended.Row(bottom), fy, out, c.first, c.last,
                        wide);
      } else {
        // Some alpha below opaque: each pixel as its own quad.
        for (int32_t i = c.first; i < c.last; ++i)
          out[i] = compose.OverQuad(out[i], Quad{r0[c.left[i]], r0[c.right[i]], r1[c.left[i]],
                                                 r1[c.right[i]], c.fx[i], fy});
      }
    }
  }
}

}  // namespace tracingdraw
