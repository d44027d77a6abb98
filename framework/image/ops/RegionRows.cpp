// Every row of a region samples the same columns, so their positions are taken once for a band
// of columns. Where a row's two source rows hold one non-zero alpha over the band's span,
// BilerpColour is the plain channel Lerp along and then across: each source row is blended
// along once (and kept for the next target row when it reads the same row, as slight
// enlargements do), then the pairs across, four pixels at a time. Other rows and the border
// columns are sampled one by one; the bytes are the same either way.
#include "framework/image/ops/detail/RegionRows.h"

#include "framework/image/ops/detail/LerpSimd.h"

namespace region_rows {
namespace {

constexpr int32_t kBand = 256;
// A source row whose span holds more than one alpha.
constexpr uint32_t kMixedAlpha = 0x100;

struct Band {
  int32_t ix[kBand];
  uint32_t fx[kBand];
  int32_t n = 0;
  // Columns [lo, lo + 4 quads) have a right neighbour and read source columns [spanFirst,
  // spanEnd).
  int32_t lo = 0, quads = 0;
  int32_t spanFirst = 0, spanEnd = 0;
#if defined(__SSE2__)
  // The fractions of columns lo + 2k and lo + 2k + 1, each in four 16-bit lanes.
  __m128i fxPairs[kBand / 2];
#endif
};

void TakeColumns(Band& band, float origin, float scale, int32_t first, int32_t n, int32_t width) {
  band.n = n;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t px = Position(origin, scale, first + i);
    band.ix[i] = px >> 8;
    band.fx[i] = static_cast<uint32_t>(px) & 255u;
  }
  const auto interior = [&](int32_t i) { return band.ix[i] >= 0 && band.ix[i] < width - 1; };
  int32_t lo = 0, hi = n;
  while (lo < n && !interior(lo)) ++lo;
  while (hi > lo && !interior(hi - 1)) --hi;
  for (int32_t i = lo; i < hi; ++i)
    if (!interior(i)) hi = lo;
  band.lo = lo;
  band.quads = (hi - lo) / 4;
  band.spanFirst = width;
  band.spanEnd = 0;
  for (int32_t i = lo; i < lo + 4 * band.quads; ++i) {
    band.spanFirst = std::min(band.spanFirst, band.ix[i]);
    band.spanEnd = std::max(band.spanEnd, band.ix[i] + 2);
  }
#if defined(__SSE2__)
  for (int32_t k = 0; k < 2 * band.quads; ++k)
    band.fxPairs[k] =
        _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(band.fx[lo + 2 * k])),
                           _mm_set1_epi16(static_cast<int16_t>(band.fx[lo + 2 * k + 1])));
#endif
}

#if defined(__SSE2__)

// The one alpha of a source row's span, or kMixedAlpha.
uint32_t SpanAlpha(const uint32_t* row, int32_t first, int32_t end) {
  const uint32_t a = row[first] >> 24;
  const __m128i alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i want = _mm_set1_epi32(static_cast<int32_t>(a << 24));
  __m128i differ = _mm_setzero_si128();
  int32_t x = first;
  for (; x + 4 <= end; x += 4)
    differ = _mm_or_si128(
        differ,
        _mm_xor_si128(
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), alpha),
            want));
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) != 0xFFFF) return kMixedAlpha;
  for (; x < end; ++x)
    if ((row[x] >> 24) != a) return kMixedAlpha;
  return a;
}

// A source row blended along at the band's fast columns, four at a time.
void AlongRow(const uint32_t* row, const Band& band, uint32_t* out) {
  auto pair = [row](int32_t ix) {
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + ix)));
  };
  for (int32_t k = 0; k < band.quads; ++k) {
    const int32_t* ix = band.ix + band.lo + 4 * k;
    // (left 0, right 0, left 1, right 1) and the same of samples 2 and 3.
    const __m128 p01 = _mm_movelh_ps(pair(ix[0]), pair(ix[1]));
    const __m128 p23 = _mm_movelh_ps(pair(ix[2]), pair(ix[3]));
    const __m128i left = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i right = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k),
                     lerp_simd::Lerp8(left, right, band.fxPairs[2 * k], band.fxPairs[2 * k + 1]));
  }
}

// A source row's blend along, held while the next target row may read it again.
struct HeldRow {
  int32_t row = -1;
  uint32_t alpha = kMixedAlpha;
  uint32_t along[kBand];
};

void Hold(HeldRow& held, const CImNav& source, int32_t row, const Band& band) {
  held.row = row;
  const uint32_t* pixels = source.Row(row);
  held.alpha = SpanAlpha(pixels, band.spanFirst, band.spanEnd);
  if (held.alpha != 0 && held.alpha != kMixedAlpha) AlongRow(pixels, band, held.along);
}

#endif

}  // namespace

void ScaleRegionBilinear(CImNavBase* target, const CImNav& source, const FRect& region, float sx,
                         float sy) {
  const int32_t width = target->GetWidth(), height = target->GetHeight();
  const int32_t w = source.GetWidth(), h = source.GetHeight();
  Band band;
#if defined(__SSE2__)
  HeldRow held[2];
#endif
  for (int32_t first = 0; first < width; first += kBand) {
    TakeColumns(band, region.left, sx, first, std::min(kBand, width - first), w);
#if defined(__SSE2__)
    held[0].row = held[1].row = -1;
#endif
    for (int32_t j = 0; j < height; ++j) {
      const int32_t py = Position(region.top, sy, j);
      int32_t ra, rb;
      resample::RowPairFor(py >> 8, h, ra, rb);
      const uint32_t* a = source.Row(ra);
      const uint32_t* b = source.Row(rb);
      const uint32_t fy = static_cast<uint32_t>(py) & 255u;
      uint32_t* out = reinterpret_cast<uint32_t*>(target->RowBytes(j)) + first;
      int32_t i = 0;
#if defined(__SSE2__)
      if (band.quads > 0) {
        const auto find = [&](int32_t row) {
          return held[0].row == row ? 0 : held[1].row == row ? 1 : -1;
        };
        int32_t ta = find(ra);
        int32_t tb = find(rb);
        if (ta < 0) {
          ta = tb == 0 ? 1 : 0;
          Hold(held[ta], source, ra, band);
          if (rb == ra) tb = ta;
        }
        if (tb < 0) {
          tb = 1 - ta;
          Hold(held[tb], source, rb, band);
        }
        const uint32_t alpha = held[ta].alpha;
        if (alpha != 0 && alpha != kMixedAlpha && held[tb].alpha == alpha) {
          for (; i < band.lo; ++i) out[i] = ColourSample(a, b, band.ix[i], band.fx[i], fy, w);
          const __m128i across = _mm_set1_epi16(static_cast<int16_t>(fy));
          const uint32_t* top = held[ta].along;
          const uint32_t* bottom = held[tb].along;
          for (int32_t k = 0; k < 4 * band.quads; k += 4, i += 4)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + i),
                lerp_simd::Lerp8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k)),
                                 across, across));
        }
      }
#endif
      for (; i < band.n; ++i) out[i] = ColourSample(a, b, band.ix[i], band.fx[i], fy, w);
    }
  }
}

}  // namespace region_rows
