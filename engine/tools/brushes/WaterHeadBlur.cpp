#include "engine/tools/brushes/WaterHeadBlur.h"

#include <algorithm>

#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/brushes/WaterColourWide.h"

namespace {

using namespace headblur;

// The row pass of one row, from `in` into `out`: amount and surface kept, the metallic rounded
// with +1.
void BlurRowInto(PaintCell* out, const PaintCell* in, int32_t count, bool wide) {
  if (count < 3) {
    std::copy_n(in, count, out);
    return;
  }
  int32_t i = wide ? waterwide::HeadRowCells(out, in, count) : 1;
#if defined(__SSE2__)
  const PairBlur blur(true);
  for (; i + 1 < count - 1; i += 2)
    StorePair(out + i, blur(LoadPair(in + i - 1), LoadPair(in + i), LoadPair(in + i + 1)));
#endif
  for (; i < count - 1; ++i) {
    out[i] = in[i];
    BlurHeadCell(out + i, in[i - 1], in[i], in[i + 1], false, 1u, true);
  }
  out[0] = in[0];
  BlurHeadCell(out, in[0], in[0], in[1], true, 1u, true);
  out[count - 1] = in[count - 1];
  BlurHeadCell(out + count - 1, in[count - 2], in[count - 1], in[count - 1], true, 1u, true);
}

// The column pass of one row from the row-blurred rows above, own and below it (above or below
// null at an end): amount kept, the picked-up marks cleared, the metallic rounded with +2.
void BlurColumnInto(PaintCell* out, const PaintCell* above, const PaintCell* own,
                    const PaintCell* below, int32_t width, bool wide) {
  if (!above || !below) {
    const PaintCell* other = above ? above : below;
    for (int32_t x = 0; x < width; ++x) {
      out[x] = own[x];
      // An end cell's one neighbour, given as the left or the right as the line pass gives it.
      if (above)
        BlurHeadCell(out + x, other[x], own[x], own[x], true, 2u, false);
      else
        BlurHeadCell(out + x, own[x], own[x], other[x], true, 2u, false);
    }
    return;
  }
  int32_t x = wide ? waterwide::HeadColumnCells(out, above, own, below, width) : 0;
#if defined(__SSE2__)
  const PairBlur blur(false);
  for (; x + 1 < width; x += 2)
    StorePair(out + x, blur(LoadPair(above + x), LoadPair(own + x), LoadPair(below + x)));
#endif
  for (; x < width; ++x) {
    out[x] = own[x];
    BlurHeadCell(out + x, above[x], own[x], below[x], false, 2u, false);
  }
}

}  // namespace

// Each row is blurred across into a ring of three rows just before the column pass needs it,
// and the column pass writes the head row from the ring: no row is copied aside, and the head
// is walked once.
gCStatus CWaterColour::BlurHead(const IRect& head) {
  const int32_t width = head.right - head.left, height = head.bottom - head.top;
  if (width <= 0 || height <= 0) return kStatusOk;
  const bool wide = wideLanes_ && waterwide::Available();
  PaintCell ring[3][kWaterHeadSide];
  auto across = [&](int32_t y) { return ring[y % 3]; };
  if (height < 3) {
    // The column pass leaves lines this short alone.
    for (int32_t y = 0; y < height; ++y) {
      PaintCell* row = &HeadCell(head.left, head.top + y);
      BlurRowInto(across(y), row, width, wide);
      std::copy_n(across(y), width, row);
    }
    return kStatusOk;
  }
  BlurRowInto(across(0), &HeadCell(head.left, head.top), width, wide);
  for (int32_t y = 0; y < height; ++y) {
    if (y + 1 < height)
      BlurRowInto(across(y + 1), &HeadCell(head.left, head.top + y + 1), width, wide);
    BlurColumnInto(&HeadCell(head.left, head.top + y), y > 0 ? across(y - 1) : nullptr, across(y),
                   y + 1 < height ? across(y + 1) : nullptr, width, wide);
  }
  return kStatusOk;
}
