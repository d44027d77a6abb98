#pragma once
#include <cstdint>

// Integer noise for painting and effects, the same bytes on every build. Coordinates are signed
// 16.16 fixed point; the state's first word is the seed. Pure: no failure, no side effect.

// Value noise, smoothly interpolated between lattice corners, in 0 .. 65535.
uint16_t ValueNoise2D(const uint32_t* state, int32_t x, int32_t y);
// The same noise along one axis: the column values alone, smoothly interpolated.
uint16_t ValueNoise1D(const uint32_t* state, int32_t x);
// The corners of ValueNoise2D joined by straight lines. The cell index is the position's
// unsigned upper half (a negative position lands on a large index) and every interpolation is
// held to 16 bits, so it differs from the lattice basis of FractalNoise at most positions.
uint16_t ValueNoise2DLinear(const uint32_t* state, int32_t x, int32_t y);

enum class NoiseBasis : uint32_t { kLattice, kValue };

// Five octaves of lattice noise (linear between the same corners) or of value noise, the
// coarsest weighted most: (N0 + 2 N1 + 4 N2 + 8 N3 + 16 N4) x 17 >> 9, with Nk
// taken at (x >> k, y >> k).
uint32_t FractalNoise(const uint32_t* state, int32_t x, int32_t y,
                      NoiseBasis basis = NoiseBasis::kLattice);
// Five octaves of ValueNoise2DLinear, summed and scaled as FractalNoise does.
uint32_t FractalNoiseLinear(const uint32_t* state, int32_t x, int32_t y);
// The five octaves of value noise, mapped through a fixed 17-point curve; 0 .. 65280.
uint32_t FractalNoiseMapped(const uint32_t* state, int32_t x, int32_t y);

// Seeds a pair of 16-bit random words from the calendar time.
void SeedRandomPair(uint16_t pair[2]);
// The same from a given time in seconds.
void SeedRandomPairFromTime(uint32_t seconds, uint16_t pair[2]);
