#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/core/gCStatus.h"

struct BlendContext;

// The two halves of BlendSpan, apart so that tests can hold each to the per-pixel functions on
// any machine.

// The processor's own vector kernels for the hottest modes, on non-overlapping spans: returns how
// many leading pixels it blended (a multiple of 4; 0 for other modes or without SSE2).
size_t BlendSpanVector(uint32_t mode, uint32_t* destination, const uint32_t* source, size_t n);

// The portable loops, for every mode and any span.
gCStatus BlendSpanPortable(uint32_t mode, uint32_t* destination, const uint32_t* source, size_t n,
                           BlendContext& context);
