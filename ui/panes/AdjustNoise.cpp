/*
 * Adds seeded noise, evenly spread or bell-shaped, to cells that have some alpha.
 * ApplyNoiseToCells turns the amount into an integer amp once, then NoiseOffsets works out three
 * channel offsets per cell, keeping no state between cells. Coordinates become factors, NoiseHash
 * mixes them with keys made from the seed, and EvenOffset or GaussianOffset scales and centres the
 * result. Keys, factors and hashes rely on unsigned wraparound at 32 bits.
 */
#include "ui/panes/AdjustNoise.h"

#include <algorithm>
#include <climits>

#include "engine/cells/PaintCellMap.h"
#include "ui/panes/detail/AdjustmentCellWalk.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kGolden = 0x9E3779B9u;
constexpr uint32_t kStep = 214013u;

uint32_t GaussianKey(uint32_t seed, uint32_t j) {
  return (seed + j * kStep + kGolden) * (j + kGolden) * 0xD5B132B9u;
}

// The shift scales a 16-bit hash to a span of amp / 16, and amp / 32 is taken off to centre it.
// With amp 512 the hashes give 0..31, then -16..15.
int32_t EvenOffset(uint32_t hash, int32_t amp) {
  return static_cast<int32_t>((static_cast<int64_t>(hash) * amp) >> 20) - (amp >> 5);
}

// Sixteen hashes sum to at most 1048560. With amp 512 the offsets run from -64 to 63. The product
// needs 64 bits: at amp 8188 it reaches 524273 * 8188, past the signed 32-bit range.
int32_t GaussianOffset(uint32_t sum, int32_t amp) {
  // Centred on 524287; C++20 shifts negative values arithmetically.
  return static_cast<int32_t>(((static_cast<int64_t>(sum) - 0x7FFFF) * amp) >> 22);
}

uint8_t ClampChannel(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

#if defined(__SSE2__)
// SSE2 has no 32-bit low multiply: two even/odd widening multiplies, the low words kept.
__m128i MulLo32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  // Products 0 and 2 sit in one register, 1 and 3 in the other; each shuffle packs its low words
  // together and the unpack interleaves them back into lane order.
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif

}  // namespace

// An amount of 0.25 scales to 511.75 and gives 512; the top amount of 4 gives 8188.
int32_t NoiseAmp(float amount) {
  const float scaled = amount * 2047.0f;
  return static_cast<int32_t>(scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f);
}

uint32_t NoisePositionFactor(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return (u * kStep + kGolden) * (u + kGolden);
}

uint32_t NoiseHash(uint32_t key, uint32_t fx, uint32_t fy) {
  const uint32_t h = key * fx;
  const uint32_t u = (fy * h) ^ h ^ key;
  return ((u >> 16) ^ u) & 0xFFFFu;
}

uint32_t NoiseGaussianSum(uint32_t seed, uint32_t first, uint32_t fx, uint32_t fy) {
  uint32_t sum = 0;
  for (uint32_t j = first; j < first + 16; ++j) sum += NoiseHash(GaussianKey(seed, j), fx, fy);
  return sum;
}

uint32_t NoiseGaussianSumWide(uint32_t seed, uint32_t first, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
  const __m128i vfx = _mm_set1_epi32(static_cast<int32_t>(fx));
  const __m128i vfy = _mm_set1_epi32(static_cast<int32_t>(fy));
  const __m128i low16 = _mm_set1_epi32(0xFFFF);
  __m128i total = _mm_setzero_si128();
  for (uint32_t j = first; j < first + 16; j += 4) {
    const __m128i key = _mm_setr_epi32(static_cast<int32_t>(GaussianKey(seed, j)),
                                       static_cast<int32_t>(GaussianKey(seed, j + 1)),
                                       static_cast<int32_t>(GaussianKey(seed, j + 2)),
                                       static_cast<int32_t>(GaussianKey(seed, j + 3)));
    const __m128i h = MulLo32(key, vfx);
    // Each lane repeats the steps of NoiseHash for its own key. The masked 16-bit terms cannot
    // overflow a lane, and their order does not matter, so the total matches the scalar loop.
    const __m128i u = _mm_xor_si128(_mm_xor_si128(MulLo32(vfy, h), h), key);
    total = _mm_add_epi32(total, _mm_and_si128(_mm_xor_si128(_mm_srli_epi32(u, 16), u), low16));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3];
#else
  return NoiseGaussianSum(seed, first, fx, fy);
#endif
}

namespace {

// What stays the same over a walk: the amp, the seed's keys and the mode.
struct NoisePlan {
  int32_t amp;
  uint32_t seed;
  uint32_t gaussian;
  uint32_t monochrome;
  uint32_t keys[3];
};

NoisePlan MakePlan(const NoiseSettings& settings, int32_t amp) {
  const uint32_t seed = settings.seed;
  // The three keys equal GaussianKey(seed, j) for j = 0, 1 and 2, with the constant factors
  // multiplied out modulo 2^32.
  return {amp,
          seed,
          settings.gaussian,
          settings.monochrome,
          {(seed + kGolden) * 0x41C618B1u, (seed + kStep + kGolden) * 0x17774B6Au,
           (seed + 2 * kStep + kGolden) * 0xED287E23u}};
}

void PlanOffsets(const NoisePlan& plan, uint32_t x, uint32_t fx, uint32_t fy, int32_t offsets[3]) {
  const int32_t amp = plan.amp;
  if (plan.gaussian != 0) {
    // The starts 0, 100 and 200 give the channels separate runs of key indexes: 0..15, 100..115
    // and 200..215.
    offsets[0] = GaussianOffset(NoiseGaussianSumWide(plan.seed, 0, fx, fy), amp);
    if (plan.monochrome != 0) {
      offsets[1] = offsets[2] = offsets[0];
      return;
    }
    offsets[1] = GaussianOffset(NoiseGaussianSumWide(plan.seed, 100, fx, fy), amp);
    offsets[2] = GaussianOffset(NoiseGaussianSumWide(plan.seed, 200, fx, fy), amp);
    return;
  }
  if (plan.monochrome != 0) {
    // Here x goes into the key itself, as in GaussianKey(seed, x), so only the factor of y is
    // multiplied in. That is why the raw x is passed along with fx.
    const uint32_t key = (plan.seed + x * kStep + kGolden) * (x + kGolden) * 0xD5B132B9u;
    const uint32_t u = (fy * key) ^ key;
    offsets[0] = offsets[1] = offsets[2] = EvenOffset(((u >> 16) ^ u) & 0xFFFFu, amp);
    return;
  }
  for (int i = 0; i < 3; ++i) offsets[i] = EvenOffset(NoiseHash(plan.keys[i], fx, fy), amp);
}

}  // namespace

void NoiseOffsets(const NoiseSettings& settings, int32_t amp, int32_t x, int32_t y,
                  int32_t offsets[3]) {
  PlanOffsets(MakePlan(settings, amp), static_cast<uint32_t>(x), NoisePositionFactor(x),
              NoisePositionFactor(y), offsets);
}

gCStatus ApplyNoiseToCells(CPaintCellMap* destination, CPaintCellMap* source, const IRect& rect,
                           const NoiseSettings& settings) {
  const int32_t amp = NoiseAmp(settings.amount);
  return WalkAdjustedCells(
      destination, source, rect, [&](int32_t x, int32_t y, const PaintCell& in, PaintCell* out) {
        if ((in.colour >> 24) == 0) return false;
        int32_t offsets[3];
        NoiseOffsets(settings, amp, x, y, offsets);
        PaintCell cell = in;
        const int32_t r = static_cast<int32_t>((in.colour >> 16) & 0xFF);
        const int32_t g = static_cast<int32_t>((in.colour >> 8) & 0xFF);
        const int32_t b = static_cast<int32_t>(in.colour & 0xFF);
        // Clamping comes before packing: 250 + 31 stops at 255 instead of carrying into the next
        // channel's bits.
        cell.colour = (in.colour & 0xFF000000u) | (uint32_t{ClampChannel(r + offsets[0])} << 16) |
                      (uint32_t{ClampChannel(g + offsets[1])} << 8) | ClampChannel(b + offsets[2]);
        *out = cell;
        return true;
      });
}
