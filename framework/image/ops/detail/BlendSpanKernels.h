#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/core/gCStatus.h"

struct BlendContext;
enum class BlendMode : uint32_t;

// The halves of BlendSpan, apart so that tests can hold each to the per-pixel functions on any
// machine.

// Instruction sets with kernels of their own, narrowest first.
enum class BlendVectorLevel : uint32_t { kPortable, kSse2, kAvx2 };

// The widest level that this build and this processor run.
BlendVectorLevel BlendVectorLevelSupported();

// The processor's own vector kernels for the hottest modes, on non-overlapping spans: returns how
// many leading pixels it blended (a multiple of the vector width; 0 for other modes or without
// SSE2). Runs at the widest supported level.
size_t BlendSpanVector(BlendMode mode, uint32_t* destination, const uint32_t* source, size_t n);

// The same held to the kernels of `level` or narrower ones, and to what the processor runs.
size_t BlendSpanVectorAt(BlendVectorLevel level, BlendMode mode, uint32_t* destination,
                         const uint32_t* source, size_t n);

// The portable loops, for every mode and any span.
gCStatus BlendSpanPortable(BlendMode mode, uint32_t* destination, const uint32_t* source, size_t n,
                           BlendContext& context);

// The over kernel built for AVX2, in a file of its own that alone is compiled for it; call only
// when BlendAvx2Available(). Without x86 it blends nothing.
bool BlendAvx2Available();
size_t BlendOverAvx2(uint32_t* destination, const uint32_t* source, size_t n);
