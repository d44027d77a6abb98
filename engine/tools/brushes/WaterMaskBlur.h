#pragma once
// The row pass of the wet mask's blur, eight rows at a time: the library walks each short row
// on its own and spends most of it on the row's ends, where a mask row of at most 80 values
// is little else. Every value is the library's row pass (BlurBandJob16, direction 1) to the
// bit.
#include <cstddef>
#include <cstdint>

namespace watermask {

// The widest row taken; wider rows go to the library.
inline constexpr int32_t kMaxRow = 128;

// Rows [0, height) of `width` values, `stride` values apart, blurred along the row with the
// passes of p as BlurBandJob16 blurs them.
void BlurRows(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t height, float p);

}  // namespace watermask
