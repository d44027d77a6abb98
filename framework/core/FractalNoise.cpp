/*
 * Computes repeatable integer noise by hashing lattice corners on demand, with no table to build
 * first. A position is split into a cell and a 16-bit fraction, the seed is hashed with the
 * column, the row is mixed in for the 2D forms, and the corner values are blended. The fractal
 * functions add five such samples at ever coarser scales, then rescale the sum or pass it through
 * a curve.
 */
#include "framework/core/FractalNoise.h"

#include "platform/Clock.h"

namespace {
// Everything wraps modulo 2^32, as the stored noise depends on it.
constexpr uint32_t kGolden = 0x9E3779B9u;

// The seed enters the noise here alone. Indices wrap, so column 0xFFFFFFFF (minus one) has column
// 0 as its right neighbour.
uint32_t ColumnHash(uint32_t seed, uint32_t i) {
  return (seed + kGolden + i * 214013u) * (i + kGolden) * 0xD5B132B9u;
}
uint32_t RowHash(uint32_t j) { return (j * 214013u + kGolden) * (j + kGolden); }
uint32_t Corner(uint32_t column, uint32_t j) {
  const uint32_t v = (RowHash(j) * column) ^ column;
  return ((v >> 16) ^ v) & 0xFFFFu;
}

// 3t^2 - 2t^3 in 16-bit fixed point; the product needs all 32 unsigned bits.
uint32_t Smooth(uint32_t t) { return ((t * t >> 16) * (0x18000u - t) * 2u) >> 16; }

// a + (b - a) x f >> 16 with a wrapped 32-bit product and a shift toward minus infinity.
uint32_t SmoothLerp(uint32_t a, uint32_t b, uint32_t f) {
  // The lost high bits of the product are multiples of 65536 after the shift, so the mask restores
  // the result: 0 to 65535 at f = 0xC000 shifts to -16385 and masks to 49151.
  const uint32_t product = (b - a) * f;
  return (a + static_cast<uint32_t>(static_cast<int32_t>(product) >> 16)) & 0xFFFFu;
}

struct Cell {
  uint32_t x, y, fx, fy;
};
Cell CellOf(int32_t x, int32_t y) {
  // The signed shift rounds down, so -0.5 (-0x8000) is cell -1 with fraction 0x8000.
  return {static_cast<uint32_t>(x >> 16), static_cast<uint32_t>(y >> 16),
          static_cast<uint32_t>(x) & 0xFFFFu, static_cast<uint32_t>(y) & 0xFFFFu};
}

// Linear interpolation between the same corners, in 0 .. 65535.
uint16_t LatticeNoise2D(const uint32_t* state, int32_t x, int32_t y) {
  const Cell c = CellOf(x, y);
  const uint32_t a0 = ColumnHash(state[0], c.x);
  const uint32_t a1 = ColumnHash(state[0], c.x + 1);
  const uint32_t h00 = Corner(a0, c.y), h01 = Corner(a0, c.y + 1);
  const uint32_t h10 = Corner(a1, c.y), h11 = Corner(a1, c.y + 1);
  // p and q stay unmasked: 1000 falling to 0 at half way gives 500 + 65536, and the extra bit
  // feeds the next product. Masking here would change the noise.
  const uint32_t p = h00 + ((h01 - h00) * c.fy >> 16);
  const uint32_t q = h10 + ((h11 - h10) * c.fy >> 16);
  return static_cast<uint16_t>((p + ((q - p) * c.fx >> 16)) & 0xFFFFu);
}

// a + (b - a) x f >> 16, held to 16 bits after every step.
uint32_t MaskedLerp(uint32_t a, uint32_t b, uint32_t f) {
  return (a + ((b - a) * f >> 16)) & 0xFFFFu;
}

uint32_t OctaveSum(const uint32_t* state, int32_t x, int32_t y, NoiseBasis basis) {
  uint32_t sum = 0;
  for (int k = 0; k < 5; ++k) {
    const uint32_t n = basis == NoiseBasis::kValue ? ValueNoise2D(state, x >> k, y >> k)
                                                   : LatticeNoise2D(state, x >> k, y >> k);
    sum += n << k;
  }
  return sum;
}

const uint32_t kCurve[17] = {255, 180, 165, 170, 128, 120, 128, 160, 255,
                             115, 118, 0,   70,  160, 180, 245, 255};
}  // namespace

uint16_t ValueNoise2D(const uint32_t* state, int32_t x, int32_t y) {
  const Cell c = CellOf(x, y);
  const uint32_t a0 = ColumnHash(state[0], c.x);
  const uint32_t a1 = ColumnHash(state[0], c.x + 1);
  const uint32_t sy = Smooth(c.fy);
  const uint32_t p = SmoothLerp(Corner(a0, c.y), Corner(a0, c.y + 1), sy);
  const uint32_t q = SmoothLerp(Corner(a1, c.y), Corner(a1, c.y + 1), sy);
  return static_cast<uint16_t>(SmoothLerp(p, q, Smooth(c.fx)));
}

uint16_t ValueNoise1D(const uint32_t* state, int32_t x) {
  const uint32_t i = static_cast<uint32_t>(x >> 16);
  const uint32_t f = static_cast<uint32_t>(x) & 0xFFFFu;
  const uint32_t a = ColumnHash(state[0], i), b = ColumnHash(state[0], i + 1);
  const uint32_t l0 = ((a >> 16) ^ a) & 0xFFFFu, l1 = ((b >> 16) ^ b) & 0xFFFFu;
  return static_cast<uint16_t>(SmoothLerp(l0, l1, Smooth(f)));
}

uint16_t ValueNoise2DLinear(const uint32_t* state, int32_t x, int32_t y) {
  // The shift is unsigned, so -0.5 falls in cell 65535, not in cell 0xFFFFFFFF as CellOf would
  // have it.
  const uint32_t ix = static_cast<uint32_t>(x) >> 16, iy = static_cast<uint32_t>(y) >> 16;
  const uint32_t fx = static_cast<uint32_t>(x) & 0xFFFFu, fy = static_cast<uint32_t>(y) & 0xFFFFu;
  const uint32_t a0 = ColumnHash(state[0], ix), a1 = ColumnHash(state[0], ix + 1);
  const uint32_t left = MaskedLerp(Corner(a0, iy), Corner(a0, iy + 1), fy);
  const uint32_t right = MaskedLerp(Corner(a1, iy), Corner(a1, iy + 1), fy);
  return static_cast<uint16_t>(MaskedLerp(left, right, fx));
}

uint32_t FractalNoiseLinear(const uint32_t* state, int32_t x, int32_t y) {
  uint32_t sum = 0;
  for (int k = 0; k < 5; ++k)
    sum += static_cast<uint32_t>(ValueNoise2DLinear(state, x >> k, y >> k)) << k;
  return sum * 17u >> 9;
}

uint32_t FractalNoise(const uint32_t* state, int32_t x, int32_t y, NoiseBasis basis) {
  // The weights add up to 31, so the result can reach 67454 and needs more than 16 bits.
  return OctaveSum(state, x, y, basis) * 17u >> 9;
}

uint32_t FractalNoiseMapped(const uint32_t* state, int32_t x, int32_t y) {
  const uint32_t sum = OctaveSum(state, x, y, NoiseBasis::kValue);
  // The low 17 bits of the sum are the place within a curve segment: sum 0x30000 gives i = 1 and t
  // = 0x8000, so (180 + 165) x 128 = 44160.
  const uint32_t t = Smooth((sum >> 1) & 0xFFFFu);
  const uint32_t i = sum >> 17;  // at most 15: five octaves stay below 31 x 65536
  return (kCurve[i] * (65536u - t) + kCurve[i + 1] * t) >> 8;
}

void SeedRandomPairFromTime(uint32_t t, uint16_t pair[2]) {
  const uint32_t v = (t >> 16) + (t & 0xFFFFu) * 36969u + 214013u;
  pair[0] = static_cast<uint16_t>((((v >> 16) - v * 28567u + 17405u) ^ 0xB7C0u) & 0xFFFFu);
  pair[1] = static_cast<uint16_t>((v & 0xFFFFu) ^ 0x79B9u);
}

// The time counts whole seconds, so two calls within one second produce the same pair.
void SeedRandomPair(uint16_t pair[2]) {
  SeedRandomPairFromTime(static_cast<uint32_t>(plat::CalendarSeconds()), pair);
}
