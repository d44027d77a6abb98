#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/image/ops/Blur.h"

// The blur's plane filters as the operations run them: every line of a band through all its
// passes, eight 16-bit values per vector operation where the processor has them. They give the
// bytes of the plain line filters (the tests hold them to it).
namespace blur_kernels {

enum class Layout : uint32_t { k16, kLow, kHigh, kPair };

// Rows first .. end - 1 of a plane whose rows hold `width` pixels.
void FilterRows(uint8_t* base, ptrdiff_t strideBytes, int32_t width, int32_t first, int32_t end,
                Layout layout, const BlurPasses& passes);
// Columns first .. end - 1 of a plane of `height` rows.
void FilterColumns(uint8_t* base, ptrdiff_t strideBytes, int32_t height, int32_t first, int32_t end,
                   Layout layout, const BlurPasses& passes);

}  // namespace blur_kernels
