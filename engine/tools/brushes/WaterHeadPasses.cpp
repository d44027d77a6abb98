// The watercolour head's blur one line at a time: a band of rows, or of columns, a job each.
#include <algorithm>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintCell.h"
#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/brushes/WaterColourWide.h"
#include "engine/tools/brushes/WaterHeadBlur.h"

namespace {

using namespace headblur;

// One row of head cells, each new value from its neighbours as they were before the pass
// (`before` holds them). The row pass rounds the metallic byte with +1.
void BlurHeadRow(PaintCell* row, PaintCell* before, int32_t count, bool wide) {
  if (count < 3) return;
  std::copy_n(row, count, before);
  int32_t i = wide ? waterwide::HeadRowCells(row, before, count) : 1;
#if defined(__SSE2__)
  const PairBlur blur(true);
  for (; i + 1 < count - 1; i += 2)
    StorePair(row + i,
              blur(LoadPair(before + i - 1), LoadPair(before + i), LoadPair(before + i + 1)));
#endif
  for (; i < count - 1; ++i)
    BlurHeadCell(row + i, before[i - 1], before[i], before[i + 1], false, 1u, true);
  BlurHeadCell(row, before[0], before[0], before[1], true, 1u, true);
  BlurHeadCell(row + count - 1, before[count - 2], before[count - 1], before[count - 1], true, 1u,
               true);
}

// Columns [0, width) of `count` rows `stride` cells apart, each new value from the rows as they
// were before the pass: the row above's old cells are kept in `above`, the row's own in
// `own`, while the rows below are still untouched. The column pass rounds the metallic byte
// with +2 and clears the picked-up marks.
void BlurHeadColumnsOf(PaintCell* top, ptrdiff_t stride, int32_t width, int32_t count,
                       PaintCell* above, PaintCell* own, bool wide) {
  if (count < 3) return;
  std::copy_n(top, width, above);
  for (int32_t x = 0; x < width; ++x)
    BlurHeadCell(top + x, above[x], above[x], top[stride + x], true, 2u, false);
#if defined(__SSE2__)
  const PairBlur blur(false);
#endif
  for (int32_t y = 1; y < count - 1; ++y) {
    PaintCell* row = top + y * stride;
    const PaintCell* below = row + stride;
    std::copy_n(row, width, own);
    int32_t x = wide ? waterwide::HeadColumnCells(row, above, own, below, width) : 0;
#if defined(__SSE2__)
    for (; x + 1 < width; x += 2)
      StorePair(row + x, blur(LoadPair(above + x), LoadPair(own + x), LoadPair(below + x)));
#endif
    for (; x < width; ++x) BlurHeadCell(row + x, above[x], own[x], below[x], false, 2u, false);
    std::swap(above, own);
  }
  PaintCell* last = top + (count - 1) * stride;
  for (int32_t x = 0; x < width; ++x)
    BlurHeadCell(last + x, above[x], last[x], last[x], true, 2u, false);
}

}  // namespace

gCStatus CWaterColour::BlurHeadRows(const IRect& head, int32_t firstLine, int32_t lineCount) {
  const int32_t width = head.right - head.left;
  PaintCell before[kWaterHeadSide];
  const bool wide = wideLanes_ && waterwide::Available();
  for (int32_t y = head.top + firstLine; y < head.top + firstLine + lineCount; ++y)
    BlurHeadRow(&HeadCell(head.left, y), before, width, wide);
  return kStatusOk;
}

gCStatus CWaterColour::BlurHeadColumns(const IRect& head, int32_t firstLine, int32_t lineCount) {
  PaintCell above[kWaterHeadSide], own[kWaterHeadSide];
  BlurHeadColumnsOf(&HeadCell(head.left + firstLine, head.top), kWaterHeadSide, lineCount,
                    head.bottom - head.top, above, own, wideLanes_ && waterwide::Available());
  return kStatusOk;
}

uint32_t CWaterColour::BlurHeadJob(void* tool, uint64_t index) {
  auto* self = static_cast<CWaterColour*>(tool);
  const HeadBlurRecord& r = self->blurRecords_[static_cast<int32_t>(index)];
  if (r.rows == kBlurBothPasses) {
    (void)self->BlurHead(r.head);  // the kernels answer 0
  } else {
    (void)(r.rows != 0 ? self->BlurHeadRows(r.head, r.firstLine, r.lineCount)
                       : self->BlurHeadColumns(r.head, r.firstLine, r.lineCount));
  }
  return 0;
}
