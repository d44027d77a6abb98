#pragma once
// The wet mask's blur, eight lines at a time: the library walks each short row on its own and
// spends most of it on the row's ends, where a mask row of at most 80 values is little else,
// and takes the last columns past a multiple of eight one at a time. Every value is the
// library's pass (BlurBandJob16, direction 1 for rows, 0 for columns) to the bit.
#include <cstddef>
#include <cstdint>

namespace watermask {

// The widest row taken; wider rows go to the library.
inline constexpr int32_t kMaxRow = 128;

// Rows [0, height) of `width` values, `stride` values apart, blurred along the row with the
// passes of p as BlurBandJob16 blurs them; `wide` lets sixteen lines go at a time where the
// processor can.
void BlurRows(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t height, float p, bool wide);
// The same down the columns, as BlurBandJob16 blurs them: its binomial passes truncate.
void BlurColumns(uint16_t* first, ptrdiff_t stride, int32_t width, int32_t height, float p,
                 bool wide);

}  // namespace watermask
