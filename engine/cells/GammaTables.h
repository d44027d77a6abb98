#pragma once
#include <cstdint>

// The 12-bit linear space that paint colours are composited in (exponent 1.7). One block, the
// reverse table directly behind the forward one, so that blend functions take one pointer.
struct GammaTables {
  uint16_t ToLinear[256];    // 8-bit channel to 0..4095
  uint8_t FromLinear[4096];  // 0..4095 back to an 8-bit channel
};

// Built once, on first use, from any thread; read-only afterwards.
const GammaTables& GetGammaTables();
