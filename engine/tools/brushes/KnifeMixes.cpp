/*
 * Mixes arrays of colours, in SSE2 lanes of four where built in and cell by cell otherwise, and
 * answers whether the pickup may take its AVX2 path. Both array mixers obey one process-wide
 * switch that forces the cell-by-cell route. The pickup has a separate switch, which counts only
 * once the processor check has passed.
 */
#include "engine/tools/detail/KnifeMixes.h"

#include <atomic>

#include "engine/cells/PaintMixing.h"

namespace knifemix {
namespace {

// Relaxed order is enough: the flag guards no other data, and each mixer reads it once per call.
std::atomic<bool> gPlainOnly{false};
std::atomic<bool> gPickupWide{true};

bool ProcessorHasAvx2() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

#if defined(__SSE2__)
using lanes::LerpOpaque4;
#endif

// A cell with the colour the cells' own mix leaves: the single-cell reference.
uint32_t LerpOpaqueOne(uint32_t cell, uint32_t paint) {
  PaintCell c{cell, 0, 0, 0};
  MixColourIntoPaintCell(&c, paint, 0, 0);
  return c.colour;
}

}  // namespace

void LerpOpaqueMany(const uint32_t* cell, const uint32_t* paint, uint32_t* out, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (!gPlainOnly.load(std::memory_order_relaxed)) {
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       LerpOpaque4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cell + i)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(paint + i))));
  }
#endif
  // Takes what the lanes left: with count 10 they cover 0..7 and this does 8 and 9.
  for (; i < count; ++i) out[i] = LerpOpaqueOne(cell[i], paint[i]);
}

void SetPlainOnly(bool on) { gPlainOnly.store(on, std::memory_order_relaxed); }

bool PickupEncodedWide() {
  // Probed on the first call only; the switch is read afresh each time.
  static const bool has = ProcessorHasAvx2();
  return has && gPickupWide.load(std::memory_order_relaxed);
}

void SetPickupWide(bool allowed) { gPickupWide.store(allowed, std::memory_order_relaxed); }

// The pickup passes its deferred count here; zero writes nothing.
void OverMany(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  if (!gPlainOnly.load(std::memory_order_relaxed)) {
    for (; i + 4 <= count; i += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       lanes::Over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
  }
#endif
  for (; i < count; ++i) out[i] = MixPaintColours(a[i], b[i]);
}

}  // namespace knifemix
