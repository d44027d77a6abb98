#pragma once
#include <cstdint>

// The procedural noise generators: each maps a point to a value 0 to 65535, deterministically
// from the point and the program-wide noise seed, on every build. Also the ways of combining a
// value into a 16-bit destination, and the shared state they read.

using NoiseGenerator = uint16_t (*)(float x, float y);
// destination = f(destination, value, weight); weight 0 to 65536.
using NoiseCombineFunction = void (*)(uint16_t* destination, uint32_t value, uint32_t weight);

inline constexpr uint32_t kNoiseTypeCount = 38;

uint16_t NoiseChecker(float x, float y);             // 0
uint16_t NoiseEggCrate(float x, float y);            // 1
uint16_t NoiseValue(float x, float y);               // 2
uint16_t NoiseFractal(float x, float y);             // 3
uint16_t NoiseFractalRidged(float x, float y);       // 4
uint16_t NoiseFractalMapped(float x, float y);       // 5
uint16_t NoiseWarpedValue(float x, float y);         // 6
uint16_t NoiseWarpedValueCoarse(float x, float y);   // 7
uint16_t NoiseCellular(float x, float y);            // 8
uint16_t NoiseCellularSharp(float x, float y);       // 9
uint16_t NoiseCellularSmooth(float x, float y);      // 10
uint16_t NoiseDiscs(float x, float y);               // 11
uint16_t NoiseGradient(float x, float y);            // 12
uint16_t NoiseGradientFractal(float x, float y);     // 13
uint16_t NoiseGradientTurbulence(float x, float y);  // 14
uint16_t NoiseMarble(float x, float y);              // 15
uint16_t NoiseGradientWarped(float x, float y);      // 16
uint16_t NoiseSpiralCells(float x, float y);         // 17
uint16_t NoiseLogSpiralCells(float x, float y);      // 18
uint16_t NoiseRidgeNet(float x, float y);            // 19
uint16_t NoiseRidgeNetWarped(float x, float y);      // 20
uint16_t NoisePlanks(float x, float y);              // 21
uint16_t NoiseCellularWide(float x, float y);        // 22
uint16_t NoiseVoronoiFlat(float x, float y);         // 23
uint16_t NoiseJuliaCellsZoomed(float x, float y);    // 24
uint16_t NoiseJuliaCells(float x, float y);          // 25
uint16_t NoiseWoven(float x, float y);               // 26
uint16_t NoiseRings(float x, float y);               // 27
uint16_t NoiseStripes(float x, float y);             // 28
uint16_t NoisePillows(float x, float y);             // 29
uint16_t NoiseCellEdges(float x, float y);           // 30
uint16_t NoiseCellEdgesSmooth(float x, float y);     // 31
uint16_t NoiseSoftDiscs(float x, float y);           // 32
uint16_t NoiseBumps(float x, float y);               // 33
uint16_t NoiseFilledPoints(float x, float y);        // 34
uint16_t NoiseBubbleRings(float x, float y);         // 35
uint16_t NoiseRipples(float x, float y);             // 36
uint16_t NoiseFadingDiscs(float x, float y);         // 37

// The generator of a type, null above 37.
NoiseGenerator GetNoiseGenerator(uint32_t type);

void NoiseCombineMix(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineAdd(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineSubtract(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineMultiply(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineDifference(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineInverseDifference(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineAverage(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineLighten(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineDarken(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineOverlay(uint16_t* destination, uint32_t value, uint32_t weight);
void NoiseCombineSet(uint16_t* destination, uint32_t value, uint32_t weight);

// Modes 0 to 9 and the set function from 12 up; null for 10 and 11.
NoiseCombineFunction GetNoiseCombineFunction(uint32_t mode);

// The program-wide seed words (s0, s1), both 0 at start; only blend mode 11 advances them.
const uint32_t* NoiseSeedWords();
void AdvanceNoiseSeed();
// Sets both words, for tests that need the start state back.
void SetNoiseSeedWords(uint32_t s0, uint32_t s1);

// The 4096 unit gradients of gradient noise, (0, 0) until filled; filling is idempotent.
void FillNoiseGradientTable();
bool IsNoiseGradientTableFilled();
// Entry k as (gx, gy).
void GetNoiseGradientEntry(uint32_t k, int32_t* gx, int32_t* gy);
