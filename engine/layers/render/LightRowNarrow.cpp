// The narrow rows' way: stretches of pixels found, lit and laid together, pixels lit alike
// their left neighbour or the pixel a grain period before taken from it, slopes remembered.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/layers/detail/LightRowParts.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace lightrow;

namespace {

// Bit i set: pixel from + i is not lit alike its left neighbour. Pixel from is left to the
// caller; gx and gy hold the previous pixel's differences at index -1.
uint64_t NewPixels(const LightRowInput& in, int32_t from, int32_t n, const int32_t* gx,
                   const int32_t* gy, const uint32_t* row) {
  const uint32_t* words = in.surface;
  uint64_t fresh = 0;
  int32_t i = 1;
#if defined(__SSE2__)
  const auto load = [](const void* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i sparkleBits = _mm_set1_epi32(0x00FE00FF);
  for (; i + 4 <= n; i += 4) {
    const int32_t x = from + i;
    const __m128i word = load(words + x);
    __m128i same = _mm_and_si128(_mm_cmpeq_epi32(load(gx + i), load(gx + i - 1)),
                                 _mm_cmpeq_epi32(load(gy + i), load(gy + i - 1)));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(load(row + x), load(row + x - 1)));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(word, load(words + x - 1)));
    same = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(word, sparkleBits), sparkleBits), same);
    fresh |= static_cast<uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(same)) & 15) << i;
  }
#endif
  for (; i < n; ++i) {
    const int32_t x = from + i;
    const bool same = gx[i] == gx[i - 1] && gy[i] == gy[i - 1] && row[x] == row[x - 1] &&
                      words[x] == words[x - 1] && !Sparkles(words[x]);
    if (!same) fresh |= uint64_t{1} << i;
  }
  return fresh;
}

// [p, end) set to v, four at a time: the last four may reach past end, up to limit, where the
// caller writes again later (its pixels' colours are taken before).
inline void FillAhead(uint32_t* p, uint32_t* end, uint32_t* limit, uint32_t v) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int32_t>(v));
  for (; p < end && p + 4 <= limit; p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
#endif
  for (; p < end; ++p) *p = v;
}

// Whether the row's pixels are compared with those a grain period before: the period must be
// at least a stretch long, so a stretch only ever reads pixels of stretches before it.
inline bool ComparesPeriods(const LightRowInput& in) {
  return in.period >= kStretch && in.period <= LightCache::kMostPeriod && in.period % 4 == 0;
}

// LitAPeriodBefore's pixels from i on, one at a time: the tail the lanes leave.
uint64_t AlikeOneByOne(LightCache::PeriodPixels& kept, const LightRowInput& in, int32_t at,
                       int32_t from, int32_t i, int32_t n, int32_t slot, const int32_t* gx,
                       const int32_t* gy, const uint32_t* row, uint64_t alike) {
  const int32_t period = in.period;
  const uint32_t* words = in.surface;
  for (; i < n; ++i) {
    const int32_t x = from + i;
    if (at + i >= period && gx[i] == kept.gx[slot] && gy[i] == kept.gy[slot] &&
        row[x] == kept.colour[slot] && words[x] == words[x - period] && !Sparkles(words[x]))
      alike |= uint64_t{1} << i;
    kept.gx[slot] = gx[i];
    kept.gy[slot] = gy[i];
    kept.colour[slot] = row[x];
    if (++slot == period) slot = 0;
  }
  return alike;
}

#if defined(__x86_64__)
// LitAPeriodBefore eight pixels at a time where the processor has AVX2 and the period is a
// multiple of eight.
__attribute__((target("avx2"))) uint64_t LitAPeriodBeforeAvx2(LightCache::PeriodPixels& kept,
                                                              const LightRowInput& in, int32_t x0,
                                                              int32_t from, int32_t n,
                                                              const int32_t* gx, const int32_t* gy,
                                                              const uint32_t* row) {
  const int32_t period = in.period, at = from - x0;
  const uint32_t* words = in.surface;
  // Eight pixels' bits a byte, in the order of the word they make (x86 is little-endian).
  uint8_t groups[8] = {};
  int32_t i = 0, slot = at % period;
  const __m256i sparkleBits = _mm256_set1_epi32(0x00FE00FF);
  for (; i + 8 <= n; i += 8) {
    const int32_t x = from + i;
    const __m256i dx = Load8(gx + i), dy = Load8(gy + i), colour = Load8(row + x);
    if (at + i >= period) {
      const __m256i word = Load8(words + x);
      __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(dx, Load8(kept.gx + slot)),
                                      _mm256_cmpeq_epi32(dy, Load8(kept.gy + slot)));
      same = _mm256_and_si256(same, _mm256_cmpeq_epi32(colour, Load8(kept.colour + slot)));
      same = _mm256_and_si256(same, _mm256_cmpeq_epi32(word, Load8(words + x - period)));
      same = _mm256_andnot_si256(
          _mm256_cmpeq_epi32(_mm256_and_si256(word, sparkleBits), sparkleBits), same);
      groups[i / 8] = static_cast<uint8_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept.gx + slot), dx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept.gy + slot), dy);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept.colour + slot), colour);
    slot += 8;
    if (slot == period) slot = 0;
  }
  uint64_t alike;
  std::memcpy(&alike, groups, sizeof alike);
  return AlikeOneByOne(kept, in, at, from, i, n, slot, gx, gy, row, alike);
}
#endif

// Bit i set: pixel from + i lights as the pixel a period before it did, all it is lit from
// alike (differences, colour, surface word) and its paint not sparkling. The stretch's
// differences and colours are kept at their places in the period for the next to compare with;
// its first column lies a multiple of four from the span's first, x0.
uint64_t LitAPeriodBefore(LightCache::PeriodPixels& kept, const LightRowInput& in, int32_t x0,
                          int32_t from, int32_t n, const int32_t* gx, const int32_t* gy,
                          const uint32_t* row) {
  const int32_t period = in.period, at = from - x0;
  const uint32_t* words = in.surface;
  uint64_t alike = 0;
  int32_t i = 0, slot = at % period;
#if defined(__SSE2__)
  const auto load = [](const void* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const auto store = [](void* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  const __m128i sparkleBits = _mm_set1_epi32(0x00FE00FF);
  // Places and the period are multiples of four: no four wrap round the period, and four are
  // all past the span's first period or none is.
  for (; i + 4 <= n; i += 4) {
    const int32_t x = from + i;
    const __m128i dx = load(gx + i), dy = load(gy + i), colour = load(row + x);
    if (at + i >= period) {
      const __m128i word = load(words + x);
      __m128i same = _mm_and_si128(_mm_cmpeq_epi32(dx, load(kept.gx + slot)),
                                   _mm_cmpeq_epi32(dy, load(kept.gy + slot)));
      same = _mm_and_si128(same, _mm_cmpeq_epi32(colour, load(kept.colour + slot)));
      same = _mm_and_si128(same, _mm_cmpeq_epi32(word, load(words + x - period)));
      same = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(word, sparkleBits), sparkleBits), same);
      alike |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) << i;
    }
    store(kept.gx + slot, dx);
    store(kept.gy + slot, dy);
    store(kept.colour + slot, colour);
    slot += 4;
    if (slot == period) slot = 0;
  }
#endif
  return AlikeOneByOne(kept, in, at, from, i, n, slot, gx, gy, row, alike);
}

// Whether any of the n surface words sparkles.
inline bool AnySparkles(const uint32_t* words, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i bits = _mm_set1_epi32(0x00FE00FF);
  __m128i any = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
    any = _mm_or_si128(any, _mm_cmpeq_epi32(_mm_and_si128(w, bits), bits));
  }
  if (_mm_movemask_epi8(any) != 0) return true;
#endif
  for (; i < n; ++i)
    if (Sparkles(words[i])) return true;
  return false;
}

// Whether the pixels from .. from + n - 1 are each lit from what lit the pixel a period before:
// the heights their slopes read, their colours and surface words are the same, and none
// sparkles. Without curvature across, the same heights give the same slopes, so such a
// stretch needs neither its slopes nor their compare, and the slopes and colours kept for
// the period before are its own. The first and last columns are their own neighbours, so a
// stretch whose slopes read either is left to the slopes.
#if defined(__x86_64__)
// The bits that differ between eight words from `at` and those p before them.
template <typename T>
__attribute__((target("avx2"), always_inline)) inline __m256i Apart(const T* at, int32_t p) {
  return _mm256_xor_si256(Load8(at), Load8(at - p));
}

// InputsAPeriodBefore's compares in one pass, eight columns at a time where the processor has
// AVX2, for n a multiple of eight and kept colours from `kept` on that do not wrap round.
template <bool kGrain>
__attribute__((target("avx2"))) bool SameInputsAvx2(const LightRowInput& in, const uint32_t* kept,
                                                    int32_t from, int32_t n, const uint32_t* row) {
  const int32_t p = in.period;
  const int32_t *h0 = in.heights[0] + from, *h1 = in.heights[1] + from, *h2 = in.heights[2] + from;
  const uint32_t *words = in.surface + from, *colours = row + from;
  const __m256i bits = _mm256_set1_epi32(0x00FE00FF);
  // The loop reads the row's own heights from a column before the stretch; this reaches the
  // column after it.
  __m256i differ = Apart(h1 + n - 7, p);
  if constexpr (kGrain) differ = _mm256_or_si256(differ, Apart(in.grain[1] + from + n - 7, p));
  for (int32_t i = 0; i < n; i += 8) {
    const __m256i w = Load8(words + i);
    __m256i d = _mm256_or_si256(_mm256_or_si256(Apart(h0 + i, p), Apart(h1 + i - 1, p)),
                                _mm256_or_si256(Apart(h2 + i, p), Apart(words + i, p)));
    d = _mm256_or_si256(d, _mm256_xor_si256(Load8(colours + i), Load8(kept + i)));
    if constexpr (kGrain)
      d = _mm256_or_si256(d, _mm256_or_si256(_mm256_or_si256(Apart(in.grain[0] + from + i, p),
                                                             Apart(in.grain[1] + from + i - 1, p)),
                                             Apart(in.grain[2] + from + i, p)));
    // Sparkling paint lights its glow pixel itself.
    d = _mm256_or_si256(d, _mm256_cmpeq_epi32(_mm256_and_si256(w, bits), bits));
    differ = _mm256_or_si256(differ, d);
  }
  return _mm256_testz_si256(differ, differ);
}
#endif

// `before` null compares the colours with those kept for the period before; else it holds
// them, unlit.
template <bool kGrain>
bool InputsAPeriodBefore(const LightCache::PeriodPixels& kept, const LightRowInput& in, int32_t x0,
                         int32_t from, int32_t n, const uint32_t* row,
                         const uint32_t* before = nullptr) {
  const int32_t p = in.period;
  if (in.kx != 0 || from - x0 < p || from - p < 1 || from + n > in.width - 1) return false;
  // The colours kept for the period before are this row's one colour too: the row's first
  // period is lit the slow way and keeps them.
  if (in.even) return !Sparkles(in.surface[from]);
  const int32_t slot = before ? 0 : (from - x0) % p;
#if defined(__x86_64__)
  if (HasAvx2() && n % 8 == 0 && (before || slot + n <= p))
    return SameInputsAvx2<kGrain>(in, before ? before : kept.colour + slot, from, n, row);
#endif
  const auto same = [p](const void* at, int32_t count) {
    const auto* words = static_cast<const uint32_t*>(at);
    return std::memcmp(words, words - p, static_cast<size_t>(count) * 4) == 0;
  };
  for (int32_t k = 0; k < 3; ++k) {
    // The row's own heights either side of the stretch, the others' under it.
    const int32_t a = k == 1 ? from - 1 : from, count = k == 1 ? n + 2 : n;
    if (!same(in.heights[k] + a, count)) return false;
    if (kGrain && !same(in.grain[k] + a, count)) return false;
  }
  if (!same(in.surface + from, n)) return false;
  if (before) {
    if (std::memcmp(row + from, before, static_cast<size_t>(n) * 4) != 0) return false;
  } else {
    const int32_t first = std::min(n, p - slot);
    if (std::memcmp(row + from, kept.colour + slot, static_cast<size_t>(first) * 4) != 0 ||
        std::memcmp(row + from + first, kept.colour, static_cast<size_t>(n - first) * 4) != 0)
      return false;
  }
  return !AnySparkles(in.surface + from, n);
}

// How many columns from `from` on lie in stretches that each repeat the period before as
// InputsAPeriodBefore finds, all compared before any is laid: those a period or more into the
// run compare their colours with the run's own, still unlit. Kept pixels stay those of the
// period before, which every such stretch equals. The last column, its own neighbour, never
// repeats: the run stops short of it by whole groups of eight, which keeps every stretch after
// the run on a column a multiple of eight from x0.
template <bool kGrain>
int32_t StretchesAPeriodBefore(const LightCache::PeriodPixels& kept, const LightRowInput& in,
                               int32_t x0, int32_t from, int32_t x1, const uint32_t* row) {
  const int32_t p = in.period;
  int32_t at = from;
  while (at <= x1) {
    const int32_t whole = std::min(kStretch, x1 - at + 1);
    const int32_t n = std::min(whole, (in.width - 1 - at) / 8 * 8);
    // A stretch reaching both sides of the run's first period compares with the kept colours
    // once the run before it is laid.
    if (n <= 0 || (at - from < p && at + n - from > p)) break;
    const uint32_t* before = at - from >= p ? row + at - p : nullptr;
    if (!InputsAPeriodBefore<kGrain>(kept, in, x0, at, n, row, before)) break;
    at += n;
    if (n < whole) break;
  }
  return at - from;
}

// [to, to + n) laid from the pixels p before, each a copy of one already laid. Everything from
// to - p on repeats every p pixels, so each copy takes all whole periods laid so far: a row
// takes a few long copies rather than one a period.
inline void CopyPeriods(uint32_t* to, int32_t n, int32_t p) {
  for (int32_t done = 0; done < n;) {
    const int32_t count = std::min(done + p, n - done);
    std::memcpy(to + done, to - p, static_cast<size_t>(count) * 4);
    done += count;
  }
}

}  // namespace

namespace lightrow {

template <bool kGrain>
void LightRowNarrow(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row,
                    LightCache* cache) {
  const bool bounded = BoundedLights(*in.renderer);
  // Index 0 is the previous pixel's, carried from stretch to stretch.
  alignas(16) int32_t gxs[kStretch + 1], gys[kStretch + 1];
  // Per pixel to light: its sums, or the colour it gives when that is remembered (lit set),
  // and the cache slot it came from or went to.
  NormalsRoom normalsRoom;
  FVector3* const normals = normalsRoom.at;
  int64_t diffuse[kStretch], spec[kStretch];
  uint32_t lits[kStretch], colours[kStretch];
  bool lit[kStretch];
  LightCache::Entry* slots[kStretch];
  // The pixels no slope was remembered for, lit together.
  int64_t missGx[kStretch], missGy[kStretch], missDiffuse[kStretch], missSpec[kStretch];
  NormalsRoom missRoom;
  FVector3* const missNormals = missRoom.at;
  uint32_t missWords[kStretch];
  int32_t missAt[kStretch];
  alignas(32) int32_t freshGx[kStretch], freshGy[kStretch];
  alignas(32) uint32_t freshWords[kStretch];
  uint32_t lastColour = 0, lastWord = 0, lastLit = 0;
  const bool periods = cache && ComparesPeriods(in);
  bool repeating = false;
  for (int32_t from = x0; from <= x1; from += kStretch) {
    const int32_t n = std::min(kStretch, x1 - from + 1);
    // The first stretches a period on are tried too: under even paint the row repeats from
    // there.
    if (periods &&
        (repeating || (from - x0 >= in.period && from - x0 < in.period + 2 * kStretch))) {
      // As the repeating stretch below, without slopes: those kept are these stretches' too.
      // The whole run is found first and laid at once.
      const int32_t run = StretchesAPeriodBefore<kGrain>(cache->Period(), in, x0, from, x1, row);
      if (run > 0) {
        const int32_t end = from + run - 1;
        cache->CountKnown(static_cast<uint32_t>(run));
        lastColour = row[end];
        lastWord = in.surface[end];
        CopyPeriods(row + from, run, in.period);
        lastLit = row[end];
        const int32_t last = (end - x0) % in.period;
        gxs[0] = cache->Period().gx[last];
        gys[0] = cache->Period().gy[last];
        from += run - kStretch;
        continue;
      }
    }
    uint64_t fresh = 0;
    // After a stretch that repeated the period before, the next likely does too, and then
    // needs no look for pixels alike their left neighbour: that waits until it does not.
    bool freshFound = false;
#if defined(__x86_64__)
    if (HasAvx2() && !(periods && repeating)) {
      fresh = SlopesAndNewPixelsAvx2<kGrain>(in, from, n, gxs + 1, gys + 1, row);
      freshFound = true;
    } else if (HasAvx2()) {
      NarrowSlopesAvx2<kGrain>(in, from, n, gxs + 1, gys + 1);
    } else
#endif
    {
      NarrowSlopes<kGrain>(in, from, n, gxs + 1, gys + 1);
    }
    // Pixels lit as the one a grain period before need neither a slope nor a look-up; a
    // stretch lit wholly so is the one a period before.
    uint64_t repeats = 0;
    if (periods) {
#if defined(__x86_64__)
      if (HasAvx2() && in.period % 8 == 0)
        repeats = LitAPeriodBeforeAvx2(cache->Period(), in, x0, from, n, gxs + 1, gys + 1, row);
      else
#endif
        repeats = LitAPeriodBefore(cache->Period(), in, x0, from, n, gxs + 1, gys + 1, row);
      repeating = repeats == (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1);
      if (repeating) {
        cache->CountKnown(static_cast<uint32_t>(n));
        lastColour = row[from + n - 1];
        lastWord = in.surface[from + n - 1];
        std::copy(row + from - in.period, row + from - in.period + n, row + from);
        lastLit = row[from + n - 1];
        gxs[0] = gxs[n];
        gys[0] = gys[n];
        continue;
      }
    }
    if (!freshFound) fresh = NewPixels(in, from, n, gxs + 1, gys + 1, row);
    const uint32_t firstWord = in.surface[from];
    if (from == x0 || Sparkles(firstWord) || gxs[1] != gxs[0] || gys[1] != gys[0] ||
        row[from] != lastColour || firstWord != lastWord)
      fresh |= 1;
    if (periods) {
      repeats &= fresh;
      cache->CountKnown(static_cast<uint32_t>(__builtin_popcountll(repeats)));
    }

    if (!cache) {
      // Nothing to remember: the pixels are lit straight into the row, or, where some repeat
      // their left neighbour, gathered, lit and laid with their repeats.
      const int32_t at0 = from;
      lastColour = row[from + n - 1];
      lastWord = in.surface[from + n - 1];
      if (fresh == (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1)) {
        LightPixels(in, bounded, false, from, nullptr, n, gxs + 1, gys + 1, row + at0,
                    in.surface + at0, row + at0);
        lastLit = row[from + n - 1];
      } else {
        int32_t count = 0;
        for (uint64_t bits = fresh; bits != 0; bits &= bits - 1, ++count) {
          const int32_t i = __builtin_ctzll(bits);
          missAt[count] = from + i;
          freshGx[count] = gxs[i + 1];
          freshGy[count] = gys[i + 1];
          colours[count] = row[from + i];
          freshWords[count] = in.surface[from + i];
        }
        LightPixels(in, bounded, false, from, missAt, count, freshGx, freshGy, colours, freshWords,
                    lits);
        uint32_t* const end = row + from + n;
        uint32_t* p = row + from;
        for (int32_t j = 0; j < count; ++j) {
          FillAhead(p, row + missAt[j], end, lastLit);
          row[missAt[j]] = lastLit = lits[j];
          p = row + missAt[j] + 1;
        }
        FillAhead(p, end, end, lastLit);
      }
      gxs[0] = gxs[n];
      gys[0] = gys[n];
      continue;
    }
    int32_t count = 0, misses = 0;
    for (uint64_t bits = fresh; bits != 0; bits &= bits - 1, ++count) {
      const int32_t i = __builtin_ctzll(bits);
      if (repeats >> i & 1) {
        // Lit already: the period before lies in the stretches before.
        slots[count] = nullptr;
        colours[count] = row[from + i];
        lit[count] = true;
        lits[count] = row[from + i - in.period];
        continue;
      }
      const uint32_t word = in.surface[from + i];
      LightCache::Entry* known =
          cache && !Sparkles(word) ? cache->Find(gxs[i + 1], gys[i + 1], word) : nullptr;
      slots[count] = known;
      colours[count] = row[from + i];
      lit[count] = known && cache->LitOf(*known, colours[count], &lits[count]);
      // A colour remembered lit needs no sums.
      if (lit[count]) {
        cache->CountLitFound();
        continue;
      }
      if (known) {
        normals[count] = {known->normal[0], known->normal[1], known->normal[2]};
        diffuse[count] = known->diffuse;
        spec[count] = known->spec;
      } else {
        missGx[misses] = gxs[i + 1];
        missGy[misses] = gys[i + 1];
        missWords[misses] = word;
        missAt[misses++] = count;
      }
    }
    if (misses == count) {
      // Every pixel to light missed (always so without a cache): its sums go in place.
      ComputeBumpNormals(missGx, missGy, misses, normals);
      LightSums(*in.renderer, normals, missWords, misses, diffuse, spec);
      if (cache)
        for (int32_t k = 0; k < misses; ++k) {
          if (Sparkles(missWords[k])) continue;
          const float normal[3] = {normals[k].x, normals[k].y, normals[k].z};
          slots[k] = cache->Put(static_cast<int32_t>(missGx[k]), static_cast<int32_t>(missGy[k]),
                                missWords[k], normal, diffuse[k], spec[k]);
        }
    } else {
      ComputeBumpNormals(missGx, missGy, misses, missNormals);
      LightSums(*in.renderer, missNormals, missWords, misses, missDiffuse, missSpec);
    }
    for (int32_t k = 0; k < misses && misses != count; ++k) {
      const int32_t at = missAt[k];
      normals[at] = missNormals[k];
      diffuse[at] = missDiffuse[k];
      spec[at] = missSpec[k];
      if (cache && !Sparkles(missWords[k])) {
        const float normal[3] = {missNormals[k].x, missNormals[k].y, missNormals[k].z};
        slots[at] = cache->Put(static_cast<int32_t>(missGx[k]), static_cast<int32_t>(missGy[k]),
                               missWords[k], normal, missDiffuse[k], missSpec[k]);
      }
    }

    // The next stretch compares its first pixel with this one's last, as it was unlit.
    lastColour = row[from + n - 1];
    lastWord = in.surface[from + n - 1];
    gxs[0] = gxs[n];
    gys[0] = gys[n];
    int32_t i = 0, j = 0;
    uint32_t* const end = row + from + n;
    for (uint64_t bits = fresh; bits != 0; bits &= bits - 1, ++j) {
      const int32_t at = __builtin_ctzll(bits);
      FillAhead(row + from + i, row + from + at, end, lastLit);
      const int32_t x = from + at;
      if (lit[j]) {
        row[x] = lastLit = lits[j];
      } else {
        const uint32_t colour = colours[j], word = in.surface[x];
        row[x] = lastLit = Shade(in, x, colour, word, normals[j], diffuse[j], spec[j]);
        if (slots[j]) cache->RememberLit(slots[j], gxs[at + 1], gys[at + 1], word, colour, lastLit);
      }
      i = at + 1;
    }
    FillAhead(row + from + i, end, end, lastLit);
  }
}

template void LightRowNarrow<false>(const LightRowInput&, int32_t, int32_t, uint32_t*, LightCache*);
template void LightRowNarrow<true>(const LightRowInput&, int32_t, int32_t, uint32_t*, LightCache*);

}  // namespace lightrow
