#include "engine/cells/PaintBlendSpans.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <type_traits>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/detail/PaintBlendKernels.h"

using namespace paintblend;

namespace {

struct OverOp {
  const GammaTables& g;
  LinearRowCache* cache;
  uint32_t operator()(uint32_t d, uint32_t s) const { return Over(d, s, g); }
};
struct NormalOp {
  const GammaTables& g;
  LinearRowCache* cache;
  uint32_t operator()(uint32_t d, uint32_t s) const { return Normal(d, s, g); }
};
// The blend of the plain composite: the source as it is.
struct TakeSource {
  uint32_t operator()(uint32_t, uint32_t s) const { return s; }
};
struct ReplaceOp {
  uint32_t operator()(uint32_t, uint32_t s) const { return s; }
};

// The table lookups of the eight-pixel forms are gathers that stay inside the table block:
// forward values are read as the low half of four bytes (the last one reaches into the
// reverse table), reverse values as the top byte of the four bytes ending at them (the first
// ones reach back into the forward table).

// The destination's channels in linear light (blue, green, red), gathered.
__attribute__((target("avx2"), always_inline)) inline void ForwardOf8(__m256i d,
                                                                      const GammaTables& g,
                                                                      __m256i linear[3]) {
  const auto* forward = reinterpret_cast<const int*>(g.ToLinear);
  for (int k = 0; k < 3; ++k) {
    const __m256i c = _mm256_and_si256(_mm256_srli_epi32(d, 8 * k), _mm256_set1_epi32(255));
    linear[k] = _mm256_and_si256(_mm256_i32gather_epi32(forward, c, 2), _mm256_set1_epi32(0xFFFF));
  }
}

// The channels of eight pixels of one colour in linear light, looked up once.
__attribute__((target("avx2"), always_inline)) inline void EvenForwardOf8(uint32_t colour,
                                                                          const GammaTables& g,
                                                                          __m256i linear[3]) {
  for (int k = 0; k < 3; ++k) linear[k] = _mm256_set1_epi32(g.ToLinear[(colour >> (8 * k)) & 255u]);
}

// Whether eight pixels share one colour (alpha aside).
__attribute__((target("avx2"), always_inline)) inline bool EvenColour8(__m256i p) {
  const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(p));
  const __m256i differ = _mm256_and_si256(_mm256_xor_si256(p, first), _mm256_set1_epi32(0xFFFFFF));
  return _mm256_testz_si256(differ, differ) != 0;
}

// Eight opaque destination pixels under eight blended ones (alpha taken from `b`), as Normal
// gives them, from the linear channels of both as ForwardOf8 gives them: the renderers' main
// case, the canvas being opaque.
__attribute__((target("avx2"), always_inline)) inline __m256i NormalOpaqueLinear8(
    __m256i d, const __m256i linear[3], __m256i b, const __m256i source[3], const GammaTables& g) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i alpha = _mm256_srli_epi32(b, 24);
  const __m256i a = _mm256_mullo_epi32(alpha, _mm256_set1_epi32(257));
  const __m256i half = _mm256_set1_epi32(32767);
  // Three bytes before the table, so each gathered word's top byte is the entry: the address
  // is formed as a number, since a pointer before an array's start is undefined.
  const auto* reverse =
      reinterpret_cast<const int*>(reinterpret_cast<uintptr_t>(g.FromLinear) - 3u);
  __m256i out = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (int shift = 0; shift < 24; shift += 8) {
    const __m256i lD = linear[shift / 8];
    const __m256i lS = source[shift / 8];
    const __m256i diff = _mm256_sub_epi32(lS, lD);
    const __m256i step = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(diff), a), half), 16);
    const __m256i l = _mm256_add_epi32(lD, _mm256_sign_epi32(step, diff));
    const __m256i c = _mm256_srli_epi32(_mm256_i32gather_epi32(reverse, l, 1), 24);
    out = _mm256_or_si256(out, _mm256_slli_epi32(c, shift));
  }
  // Alpha 0 keeps the destination, 255 takes the source as it is.
  out = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
  return _mm256_blendv_epi8(out, b, _mm256_cmpeq_epi32(alpha, byte));
}

// Each reverse entry's 8-bit value (top half) and that value through the forward table again
// (bottom): the blend's lookup that also gives the next layer's linear channel.
struct KeptGammaTable {
  alignas(64) uint32_t entries[4096];
};

const KeptGammaTable& GetKeptGammaTable() {
  static const KeptGammaTable table = [] {
    KeptGammaTable t;
    const GammaTables& g = GetGammaTables();
    for (uint32_t l = 0; l < 4096; ++l)
      t.entries[l] = uint32_t{g.FromLinear[l]} << 16 | g.ToLinear[g.FromLinear[l]];
    return t;
  }();
  return table;
}

// NormalOpaqueLinear8 through the kept table: the pixels, and in `kept` their channels in linear
// light as the forward table gives them.
__attribute__((target("avx2"), always_inline)) inline __m256i NormalOpaqueKept8(
    __m256i d, const __m256i linear[3], __m256i b, const __m256i source[3], const KeptGammaTable& t,
    __m256i kept[3]) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i alpha = _mm256_srli_epi32(b, 24);
  const __m256i a = _mm256_mullo_epi32(alpha, _mm256_set1_epi32(257));
  const __m256i half = _mm256_set1_epi32(32767);
  const __m256i none = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
  const __m256i full = _mm256_cmpeq_epi32(alpha, byte);
  const auto* entries = reinterpret_cast<const int*>(t.entries);
  __m256i out = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (int k = 0; k < 3; ++k) {
    const __m256i lD = linear[k];
    const __m256i lS = source[k];
    const __m256i diff = _mm256_sub_epi32(lS, lD);
    const __m256i step = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(diff), a), half), 16);
    const __m256i l = _mm256_add_epi32(lD, _mm256_sign_epi32(step, diff));
    const __m256i r = _mm256_i32gather_epi32(entries, l, 4);
    out = _mm256_or_si256(out, _mm256_slli_epi32(_mm256_srli_epi32(r, 16), 8 * k));
    const __m256i back = _mm256_and_si256(r, _mm256_set1_epi32(0xFFFF));
    kept[k] = _mm256_blendv_epi8(_mm256_blendv_epi8(back, lD, none), lS, full);
  }
  out = _mm256_blendv_epi8(out, d, none);
  return _mm256_blendv_epi8(out, b, full);
}

// The wide form of NormalOpaqueLinear8: sixteen pixels, with the tables held in vector registers
// and read by permutes instead of gathers, which are slow on many processors. The reverse
// table is read in groups of eight entries: the first entry's value in the low byte of a word
// and, in its high byte, a bit for each entry of the group that is one above the entry before
// it, so that an entry is its group's value plus a count of bits.
struct WideGammaTables {
  // The forward table as its low bytes and its high bytes.
  alignas(64) uint8_t forwardLow[256];
  alignas(64) uint8_t forwardHigh[256];
  alignas(64) uint16_t groups[512];
  bool exact = false;
};

uint32_t WideReverse(const WideGammaTables& t, uint32_t l) {
  if (l == 0) return 0;
  const uint32_t word = t.groups[l >> 3];
  const uint32_t bits = (word >> 8) & ((2u << (l & 7u)) - 1u);
  return (word & 255u) + static_cast<uint32_t>(__builtin_popcount(bits));
}

// Built from the gamma tables and checked against every entry; a table that the grouping
// cannot hold (a step of more than one past the first entry) leaves the wide form unused.
const WideGammaTables& GetWideGammaTables() {
  static const WideGammaTables tables = [] {
    WideGammaTables t;
    const GammaTables& g = GetGammaTables();
    for (int i = 0; i < 256; ++i) {
      t.forwardLow[i] = static_cast<uint8_t>(g.ToLinear[i]);
      t.forwardHigh[i] = static_cast<uint8_t>(g.ToLinear[i] >> 8);
    }
    for (uint32_t group = 0; group < 512; ++group) {
      // Entry 0 jumps by two to entry 1, so group 0 counts from entry 1 and entry 0 is taken
      // apart.
      const uint32_t value = group == 0 ? g.FromLinear[1] - 1u : g.FromLinear[group * 8];
      uint32_t bits = group == 0 ? 2u : 0u;
      for (uint32_t k = group == 0 ? 2 : 1; k < 8; ++k)
        if (g.FromLinear[group * 8 + k] != g.FromLinear[group * 8 + k - 1]) bits |= 1u << k;
      t.groups[group] = static_cast<uint16_t>(value | (bits & 255u) << 8);
    }
    t.exact = g.FromLinear[0] == 0;
    for (uint32_t l = 0; l < 4096 && t.exact; ++l) t.exact = WideReverse(t, l) == g.FromLinear[l];
    return t;
  }();
  return tables;
}

#define KV_WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512bitalg")))

// 64 words of a table in two registers, chosen by the low six bits of each index.
KV_WIDE inline __attribute__((always_inline)) __m512i Words64(const uint16_t* table,
                                                              __m512i index) {
  return _mm512_permutex2var_epi16(_mm512_load_si512(table), index, _mm512_load_si512(table + 32));
}

KV_WIDE inline __attribute__((always_inline)) __m512i Words256(const uint16_t* table,
                                                               __m512i index) {
  const __mmask32 b6 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(64));
  const __mmask32 b7 = _mm512_test_epi16_mask(index, _mm512_set1_epi16(128));
  const __m512i low =
      _mm512_mask_blend_epi16(b6, Words64(table, index), Words64(table + 64, index));
  const __m512i high =
      _mm512_mask_blend_epi16(b6, Words64(table + 128, index), Words64(table + 192, index));
  return _mm512_mask_blend_epi16(b7, low, high);
}

// A table of 256 bytes read at every byte of `index` (`upper` holds the indexes' top bits).
KV_WIDE inline __attribute__((always_inline)) __m512i BytePlane256(const uint8_t* table,
                                                                   __m512i index, __mmask64 upper) {
  return _mm512_mask_blend_epi8(
      upper,
      _mm512_permutex2var_epi8(_mm512_load_si512(table), index, _mm512_load_si512(table + 64)),
      _mm512_permutex2var_epi8(_mm512_load_si512(table + 128), index,
                               _mm512_load_si512(table + 192)));
}

// The forward table at the channels that `index` picks from d and b: two vectors of words in
// the order of `channel`. The low and high bytes are looked up apart, half a plane a permute.
KV_WIDE inline __attribute__((always_inline)) void ForwardPair(__m512i d, __m512i b,
                                                               const uint8_t* index,
                                                               const WideGammaTables& t,
                                                               __m512i* first, __m512i* second) {
  const __m512i bytes = _mm512_permutex2var_epi8(d, _mm512_load_si512(index), b);
  const __mmask64 upper = _mm512_movepi8_mask(bytes);
  const __m512i low = BytePlane256(t.forwardLow, bytes, upper);
  const __m512i high = BytePlane256(t.forwardHigh, bytes, upper);
  *first = _mm512_unpacklo_epi8(low, high);
  *second = _mm512_unpackhi_epi8(low, high);
}

// Linear values (0..4095) back to channels, in words.
KV_WIDE inline __attribute__((always_inline)) __m512i ReverseWords(const WideGammaTables& t,
                                                                   __m512i l) {
  const __m512i group = _mm512_srli_epi16(l, 3);
  const __mmask32 b8 = _mm512_test_epi16_mask(group, _mm512_set1_epi16(256));
  const __m512i word =
      _mm512_mask_blend_epi16(b8, Words256(t.groups, group), Words256(t.groups + 256, group));
  // The bits of the group up to the entry, in the high byte: ((2 << (l & 7)) - 1) << 8.
  const __m512i upTo = _mm512_maskz_permutexvar_epi16(
      ~0u, _mm512_and_si512(l, _mm512_set1_epi16(7)),
      _mm512_set_epi16(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       static_cast<short>(0xFF00), 0x7F00, 0x3F00, 0x1F00, 0x0F00, 0x0700, 0x0300,
                       0x0100));
  const __m512i count = _mm512_popcnt_epi16(_mm512_and_si512(word, upTo));
  const __m512i value = _mm512_add_epi16(_mm512_and_si512(word, _mm512_set1_epi16(255)), count);
  return _mm512_maskz_mov_epi16(_mm512_test_epi16_mask(l, l), value);
}

// lD moved toward lS by a/65536 with rounding, the rounding on lD's side, as NormalChannels.
KV_WIDE inline __attribute__((always_inline)) __m512i TowardWords(__m512i lD, __m512i lS,
                                                                  __m512i a) {
  const __m512i diff = _mm512_sub_epi16(lS, lD);
  const __m512i size = _mm512_abs_epi16(diff);
  // (size * a + 32767) >> 16 from the two halves of the product.
  const __mmask32 carry =
      _mm512_cmpge_epu16_mask(_mm512_mullo_epi16(size, a), _mm512_set1_epi16(-32767));
  const __m512i high = _mm512_mulhi_epu16(size, a);
  const __m512i step = _mm512_mask_add_epi16(high, carry, high, _mm512_set1_epi16(1));
  return _mm512_mask_sub_epi16(_mm512_add_epi16(lD, step), _mm512_movepi16_mask(diff), lD, step);
}

// Byte indexes of the permutes: channel c of sixteen destination pixels in words 0..15 and of
// sixteen source pixels in words 16..31; the source alpha doubled into both bytes of every word
// (alpha x 257); and the three channel words packed back into pixels.
struct WideIndexes {
  alignas(64) uint8_t channel[3][64];
  // Channels 0 and 1, and channel 2 twice, laid out so that interleaving the low and high
  // bytes of the looked-up values gives the words of `channel` in order.
  alignas(64) uint8_t interleaved[2][64];
  alignas(64) uint8_t alpha[64];
  alignas(64) uint8_t pack[2][64];
};

constexpr WideIndexes MakeWideIndexes() {
  WideIndexes x{};
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 32; ++i) {
      x.channel[c][2 * i] = static_cast<uint8_t>((i < 16 ? 0 : 64) + 4 * (i & 15) + c);
      x.channel[c][2 * i + 1] = 0;
    }
  for (int pair = 0; pair < 2; ++pair)
    for (int p = 0; p < 64; ++p) {
      const int lane = p / 16, j = p % 16;
      const int c = pair == 1 ? 2 : j / 8;
      x.interleaved[pair][p] = x.channel[c][2 * (8 * lane + j % 8)];
    }
  for (int i = 0; i < 32; ++i)
    x.alpha[2 * i] = x.alpha[2 * i + 1] = static_cast<uint8_t>(4 * (i & 15) + 3);
  for (int i = 0; i < 16; ++i) {
    for (int half = 0; half < 2; ++half) {
      x.pack[half][4 * i] = static_cast<uint8_t>(2 * i);           // channel 0, words 0..15
      x.pack[half][4 * i + 1] = static_cast<uint8_t>(32 + 2 * i);  // channel 1, words 16..31
      // Channel 2 from the second operand, words 0..15 or 16..31.
      x.pack[half][4 * i + 2] = static_cast<uint8_t>(64 + 32 * half + 2 * i);
      x.pack[half][4 * i + 3] = 0;
    }
  }
  return x;
}
constexpr WideIndexes kWideIndexes = MakeWideIndexes();

// The masked forms throughout: the plain ones leave lanes undefined, which gcc 12 warns of.
constexpr __mmask64 kAllBytes = ~0ull;

// Channels 0 and 1 of sixteen pixels side by side, and channel 2 in the low half, as linear
// values of the destination moved toward the source.
struct WideLinear {
  __m512i c01;
  __m512i c2;
};

KV_WIDE inline __attribute__((always_inline)) WideLinear LinearOpaque16(__m512i d, __m512i b,
                                                                        const WideGammaTables& t) {
  __m512i lin[3], unused;
  ForwardPair(d, b, kWideIndexes.interleaved[0], t, &lin[0], &lin[1]);
  ForwardPair(d, b, kWideIndexes.interleaved[1], t, &lin[2], &unused);
  const __m512i a =
      _mm512_maskz_permutexvar_epi8(kAllBytes, _mm512_load_si512(kWideIndexes.alpha), b);
  const __m512i lD01 = _mm512_maskz_shuffle_i64x2(0xFF, lin[0], lin[1], 0x44);
  const __m512i lS01 = _mm512_maskz_shuffle_i64x2(0xFF, lin[0], lin[1], 0xEE);
  const __m512i lS2 = _mm512_maskz_shuffle_i64x2(0xFF, lin[2], lin[2], 0xEE);
  return {TowardWords(lD01, lS01, a), TowardWords(lin[2], lS2, a)};
}

// The channels back into pixels; `pack` says which words of `c2` hold channel 2.
KV_WIDE inline __attribute__((always_inline)) __m512i PackOpaque16(__m512i d, __m512i b,
                                                                   __m512i c01, __m512i c2,
                                                                   const uint8_t* pack) {
  __m512i out = _mm512_or_si512(_mm512_permutex2var_epi8(c01, _mm512_load_si512(pack), c2),
                                _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
  const __m512i alpha = _mm512_maskz_srli_epi32(0xFFFF, b, 24);
  // Alpha 0 keeps the destination, 255 takes the source as it is.
  out = _mm512_mask_mov_epi32(out, _mm512_cmpeq_epi32_mask(alpha, _mm512_setzero_si512()), d);
  return _mm512_mask_mov_epi32(out, _mm512_cmpeq_epi32_mask(alpha, _mm512_set1_epi32(255)), b);
}

KV_WIDE inline __attribute__((always_inline)) __m512i NormalOpaque16(__m512i d, __m512i b,
                                                                     const WideGammaTables& t) {
  const WideLinear l = LinearOpaque16(d, b, t);
  return PackOpaque16(d, b, ReverseWords(t, l.c01), ReverseWords(t, l.c2), kWideIndexes.pack[0]);
}

// Two blocks of sixteen, whose channels 2 share one reverse lookup.
KV_WIDE inline __attribute__((always_inline)) void NormalOpaque32(__m512i* d, const __m512i* b,
                                                                  const WideGammaTables& t) {
  const WideLinear l0 = LinearOpaque16(d[0], b[0], t), l1 = LinearOpaque16(d[1], b[1], t);
  const __m512i c2 = ReverseWords(t, _mm512_maskz_shuffle_i64x2(0xFF, l0.c2, l1.c2, 0x44));
  d[0] = PackOpaque16(d[0], b[0], ReverseWords(t, l0.c01), c2, kWideIndexes.pack[0]);
  d[1] = PackOpaque16(d[1], b[1], ReverseWords(t, l1.c01), c2, kWideIndexes.pack[1]);
}

// The 64-bit build only: the 32-bit tree runs under an emulator whose gathers gave wrong
// lanes here, and a vector path that cannot be checked there is not taken.
// Widest vector form the span loops may take, in bits (the test hook lowers it).
std::atomic<uint32_t> gVectorLimit{512};

bool HasAvx2() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has && gVectorLimit.load(std::memory_order_relaxed) >= 256;
#else
  return false;
#endif
}

// Runs of eight whose destinations are all opaque: `blend` gives the pixel to lay down (the
// mode's blend, source alpha kept), the vector form lays it. Any other run goes pixel by pixel.
template <typename Blend, typename Pixel>
__attribute__((target("avx2"))) int32_t OpaqueRunsAvx2(uint32_t* dst, const uint32_t* src,
                                                       int32_t count, const GammaTables& g,
                                                       LinearRowCache* cache, Blend blend,
                                                       Pixel pixel) {
  int32_t i = 0;
  // The cache's columns under dst[0] on: each layer's blend over varied pixels looks up what
  // the layer below has just laid there, unless the one below kept it.
  uint32_t* keys = nullptr;
  uint16_t* kept[3] = {nullptr, nullptr, nullptr};
  int32_t keptColumns = 0;
  if (cache && cache->keys && &g == &GetGammaTables()) {
    const uintptr_t first = (reinterpret_cast<uintptr_t>(dst) - cache->base) / sizeof(uint32_t);
    if (first < static_cast<uintptr_t>(std::max(cache->columns, 0))) {
      keys = cache->keys + first;
      for (int k = 0; k < 3; ++k) kept[k] = cache->linear[k] + first;
      keptColumns = cache->columns - static_cast<int32_t>(first);
    }
  }
  const KeptGammaTable* keptTable = keys ? &GetKeptGammaTable() : nullptr;
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // Paint over an even canvas (one paper colour) finds one colour below row after row: its
  // linear channels are looked up once, while it lasts.
  uint32_t evenColour = 0;
  bool even = false;
  __m256i evenLinear[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  for (; i + 8 <= count; i += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, opaque), opaque)) != -1) {
      for (int32_t k = i; k < i + 8; ++k) dst[k] = pixel(dst[k], src[k]);
      continue;
    }
    // The blend keeps the source's alpha: eight transparent sources leave the destination,
    // eight opaque ones lay the blend as it is. Strokes' edges and gaps are both.
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i alpha = _mm256_and_si256(s, opaque);
    if (_mm256_testz_si256(alpha, alpha)) continue;
    __m256i b;
    if constexpr (std::is_same_v<Blend, TakeSource>) {
      // Loaded whole: eight stores read back as one vector would wait for the stores.
      b = s;
    } else {
      alignas(32) uint32_t blended[8];
      for (int32_t k = 0; k < 8; ++k) blended[k] = blend(dst[i + k], src[i + k]);
      b = _mm256_load_si256(reinterpret_cast<const __m256i*>(blended));
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, opaque)) == -1) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), b);
      continue;
    }
    __m256i linear[3], source[3];
    const bool keep = keys && i + 8 <= keptColumns;
    if (EvenColour8(d)) {
      if (!even || dst[i] != evenColour) {
        evenColour = dst[i];
        even = true;
        EvenForwardOf8(evenColour, g, evenLinear);
      }
      for (int k = 0; k < 3; ++k) linear[k] = evenLinear[k];
    } else if (keep &&
               _mm256_movemask_epi8(_mm256_cmpeq_epi32(
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keys + i)), d)) == -1) {
      for (int k = 0; k < 3; ++k)
        linear[k] =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kept[k] + i)));
    } else {
      ForwardOf8(d, g, linear);
    }
    // A stroke lays one colour at many alphas.
    if (EvenColour8(b))
      EvenForwardOf8(static_cast<uint32_t>(_mm256_cvtsi256_si32(b)), g, source);
    else
      ForwardOf8(b, g, source);
    if (!keep) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                          NormalOpaqueLinear8(d, linear, b, source, g));
      continue;
    }
    __m256i back[3];
    const __m256i out = NormalOpaqueKept8(d, linear, b, source, *keptTable, back);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(keys + i), out);
    for (int k = 0; k < 3; ++k) {
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(back[k], back[k]), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(kept[k] + i), _mm256_castsi256_si128(packed));
    }
  }
  return i;
}

bool HasWide() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi") &&
                          __builtin_cpu_supports("avx512bitalg") && GetWideGammaTables().exact;
  return has && gVectorLimit.load(std::memory_order_relaxed) >= 512;
#else
  return false;
#endif
}

KV_WIDE inline __attribute__((always_inline)) bool AllOpaque16(__m512i d) {
  const __m512i opaque = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm512_cmpneq_epi32_mask(_mm512_and_si512(d, opaque), opaque) == 0;
}

// Sixteen pixels to lay down: the mode's blend, source alpha kept.
template <typename Blend>
KV_WIDE inline __attribute__((always_inline)) __m512i BlendedSource16(const uint32_t* dst,
                                                                      const uint32_t* src,
                                                                      Blend blend) {
  if constexpr (std::is_same_v<Blend, TakeSource>) {
    return _mm512_loadu_si512(src);
  } else {
    alignas(64) uint32_t pixels[16];
    for (int32_t k = 0; k < 16; ++k) pixels[k] = blend(dst[k], src[k]);
    return _mm512_load_si512(pixels);
  }
}

// Sixteen pixels, in the vector form when their destinations are all opaque.
template <typename Blend, typename Pixel>
KV_WIDE inline __attribute__((always_inline)) void WideBlock(uint32_t* dst, const uint32_t* src,
                                                             const WideGammaTables& t, Blend blend,
                                                             Pixel pixel) {
  const __m512i d = _mm512_loadu_si512(dst);
  if (AllOpaque16(d))
    _mm512_storeu_si512(dst, NormalOpaque16(d, BlendedSource16(dst, src, blend), t));
  else
    for (int32_t k = 0; k < 16; ++k) dst[k] = pixel(dst[k], src[k]);
}

// As OpaqueRunsAvx2, sixteen at a time; only for the process-wide tables it was built from.
template <typename Blend, typename Pixel>
KV_WIDE int32_t OpaqueRunsWide(uint32_t* dst, const uint32_t* src, int32_t count,
                               const GammaTables& g, Blend blend, Pixel pixel) {
  if (&g != &GetGammaTables()) return 0;
  const WideGammaTables& t = GetWideGammaTables();
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m512i d[2] = {_mm512_loadu_si512(dst + i), _mm512_loadu_si512(dst + i + 16)};
    if (!AllOpaque16(d[0]) || !AllOpaque16(d[1])) {
      WideBlock(dst + i, src + i, t, blend, pixel);
      WideBlock(dst + i + 16, src + i + 16, t, blend, pixel);
      continue;
    }
    const __m512i b[2] = {BlendedSource16(dst + i, src + i, blend),
                          BlendedSource16(dst + i + 16, src + i + 16, blend)};
    NormalOpaque32(d, b, t);
    _mm512_storeu_si512(dst + i, d[0]);
    _mm512_storeu_si512(dst + i + 16, d[1]);
  }
  for (; i + 16 <= count; i += 16) WideBlock(dst + i, src + i, t, blend, pixel);
  return i;
}

// The widest vector form the processor has over the opaque runs; the rest is left to the caller.
template <typename Blend, typename Pixel>
int32_t OpaqueRuns(uint32_t* dst, const uint32_t* src, int32_t count, const GammaTables& g,
                   LinearRowCache* cache, Blend blend, Pixel pixel) {
  int32_t done = 0;
  if (HasWide()) done = OpaqueRunsWide(dst, src, count, g, blend, pixel);
  if (HasAvx2())
    done += OpaqueRunsAvx2(dst + done, src + done, count - done, g, cache, blend, pixel);
  return done;
}

template <typename Op>
void CompositeRun(uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  for (int32_t i = 0; i < count; ++i) dst[i] = op(dst[i], src[i]);
}

// Over and normal agree on an opaque destination, so both take the vector form there.
template <typename Op>
constexpr bool kLinearOp = !std::is_same_v<Op, ReplaceOp>;

void CompositeRun(uint32_t* dst, const uint32_t* src, int32_t count, OverOp op) {
  const int32_t done = OpaqueRuns(dst, src, count, op.g, op.cache, TakeSource{}, op);
  for (int32_t i = done; i < count; ++i) dst[i] = op(dst[i], src[i]);
}

template <typename Mode, typename Op>
void SeparableRun(uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  int32_t done = 0;
  if constexpr (kLinearOp<Op>) {
    {
      // With the destination opaque the blend never gives way, and a transparent source keeps
      // the destination either way.
      done = OpaqueRuns(
          dst, src, count, op.g, op.cache,
          [](uint32_t d, uint32_t s) { return BlendChannels<Mode>(d, s); },
          [op](uint32_t d, uint32_t s) { return Separable<Mode>(d, s, op); });
    }
  }
  for (int32_t i = done; i < count; ++i) dst[i] = Separable<Mode>(dst[i], src[i], op);
}

template <typename Op>
bool RunWith(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  switch (mode) {
    case kLayerBlendNormal:
    case kLayerBlendPassThrough:
      CompositeRun(dst, src, count, op);
      return true;
    case kLayerBlendDarken:
      SeparableRun<Darken>(dst, src, count, op);
      return true;
    case kLayerBlendLighten:
      SeparableRun<Lighten>(dst, src, count, op);
      return true;
    case kLayerBlendMultiply:
    case kLayerBlendMultiplyAlt:
      SeparableRun<Multiply>(dst, src, count, op);
      return true;
    case kLayerBlendScreen:
    case kLayerBlendScreenAlt:
      SeparableRun<Screen>(dst, src, count, op);
      return true;
    case kLayerBlendOverlay:
      SeparableRun<Overlay>(dst, src, count, op);
      return true;
    case kLayerBlendHardLight:
      SeparableRun<HardLight>(dst, src, count, op);
      return true;
    case kLayerBlendSoftLight:
      SeparableRun<SoftLight>(dst, src, count, op);
      return true;
    case kLayerBlendDifference:
      SeparableRun<Difference>(dst, src, count, op);
      return true;
    case kLayerBlendExclusion:
      SeparableRun<Exclusion>(dst, src, count, op);
      return true;
    case kLayerBlendColourDodge:
      SeparableRun<ColourDodge>(dst, src, count, op);
      return true;
    case kLayerBlendColourBurn:
      SeparableRun<ColourBurn>(dst, src, count, op);
      return true;
    case kLayerBlendLinearBurn:
    case kLayerBlendLinearBurnAlt:
      SeparableRun<LinearBurn>(dst, src, count, op);
      return true;
    case kLayerBlendLinearDodge:
      SeparableRun<LinearDodge>(dst, src, count, op);
      return true;
    case kLayerBlendVividLight:
      SeparableRun<VividLight>(dst, src, count, op);
      return true;
    case kLayerBlendLinearLight:
      SeparableRun<LinearLight>(dst, src, count, op);
      return true;
    case kLayerBlendPinLight:
      SeparableRun<PinLight>(dst, src, count, op);
      return true;
    case kLayerBlendHardMix:
      SeparableRun<HardMix>(dst, src, count, op);
      return true;
    default:
      return false;
  }
}

}  // namespace

void PaintBlendSpan(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t count,
                    const PaintBlendPass& pass) {
  if (count <= 0) return;
  const GammaTables& g = pass.gamma ? *pass.gamma : GetGammaTables();
  const PaintBlendFunction op = pass.compositeOp ? pass.compositeOp : CompositeOver;
  if (op == CompositeOver && RunWith(mode, dst, src, count, OverOp{g, pass.linearRow})) return;
  if (op == BlendNormal && RunWith(mode, dst, src, count, NormalOp{g, pass.linearRow})) return;
  if (op == CompositeReplace && RunWith(mode, dst, src, count, ReplaceOp{})) return;
  PaintBlendPass pixelPass = pass;
  pixelPass.gamma = &g;
  pixelPass.compositeOp = op;
  PaintBlendFunction fn = GetPaintBlendFunction(mode, 2, nullptr);
  if (mode == kLayerBlendNormal || mode == kLayerBlendPassThrough || mode >= kLayerBlendModeCount)
    fn = op;
  for (int32_t i = 0; i < count; ++i) {
    pixelPass.dissolveSeed = pass.dissolveSeed + static_cast<uint32_t>(i);
    const uint32_t d = dst[i];
    fn(&dst[i], &d, &src[i], &pixelPass);
  }
}

namespace paintblend {

ScopedSpanVectorLimit::ScopedSpanVectorLimit(uint32_t bits) { gVectorLimit = bits; }
ScopedSpanVectorLimit::~ScopedSpanVectorLimit() { gVectorLimit = 512; }

}  // namespace paintblend
