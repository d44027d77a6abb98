#pragma once
// Rows of a dab's wet flags, one byte a cell, 1 where the cell is wet.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace waterwet {

// Narrows [*from, *to) to the run from the first wet cell of `flags` to the last, sixteen at
// a time; an empty run at the old end when none is wet.
inline void NarrowToWet(const uint8_t* flags, int32_t* from, int32_t* to) {
  int32_t a = *from, b = *to;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto wet = [&](int32_t j) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
               _mm_loadu_si128(reinterpret_cast<const __m128i*>(flags + j)), zero))) ^
           0xFFFFu;
  };
  for (; a + 16 <= b; a += 16)
    if (const uint32_t bits = wet(a)) {
      a += __builtin_ctz(bits);
      break;
    }
#endif
  while (a < b && flags[a] == 0) ++a;
#if defined(__SSE2__)
  for (; b - 16 >= a; b -= 16)
    if (const uint32_t bits = wet(b - 16)) {
      b = b - 16 + (31 - __builtin_clz(bits)) + 1;
      break;
    }
#endif
  while (b > a && flags[b - 1] == 0) --b;
  *from = a;
  *to = b;
}

}  // namespace waterwet
