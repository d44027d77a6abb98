/*
 * Builds the chain of ever smaller 8-bit images a bitmap stencil works with. Level 0 is the given
 * image itself, or a copy if the image is pooled, and each later level halves the one before it.
 * The stencil takes on the bitmap kind and is marked for redrawing only once the chain has ended
 * normally.
 */
#include <algorithm>
#include <memory>

#include "content/stencils/CFrisketWidget.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"

namespace {

// An 8-bit image of the size with its pixels, or null when memory runs out.
std::unique_ptr<CImage8> NewLevel(int32_t width, int32_t height) {
  std::unique_ptr<CImage8> level(new CImage8());
  if (!level || level->Create(width, height) != kStatusOk || !level->IsAllocated()) return nullptr;
  return level;
}

// Each pixel the mean of a 2 x 2 block; beyond an odd edge the missing pixels count as 0.
bool Halve(CImage8& source, CImage8& target) {
  uint8_t* src = nullptr;
  uint8_t* dst = nullptr;
  if (source.LockAll(&src) != kStatusOk || !src) return false;
  const int64_t srcStride = source.GetLockedStride();
  if (target.LockAll(&dst) != kStatusOk || !dst) return false;
  const int64_t dstStride = target.GetLockedStride();
  const int32_t w = source.GetWidth();
  const int32_t h = source.GetHeight();
  for (int32_t y = 0; y < target.GetHeight(); ++y) {
    const uint8_t* row0 = src + srcStride * (2 * y);
    // With an odd height the last target row has just one source row, and a null here marks that.
    const uint8_t* row1 = 2 * y + 1 < h ? row0 + srcStride : nullptr;
    uint8_t* out = dst + dstStride * y;
    for (int32_t x = 0; x < target.GetWidth(); ++x) {
      const int32_t x0 = 2 * x;
      const bool right = x0 + 1 < w;
      uint32_t sum = row0[x0] + (right ? row0[x0 + 1] : 0u);
      if (row1) sum += row1[x0] + (right ? row1[x0 + 1] : 0u);
      // The divisor stays four at the edges too: four pixels of 255 give 255, but a lone corner
      // pixel of 255 gives 63.
      out[x] = static_cast<uint8_t>(sum >> 2);
    }
  }
  return true;
}

}  // namespace

gCStatus CFrisketWidget::SetStencilImage(CImage8& image) {
  FreeLevels();
  CImage8* first = &image;
  if (image.GetPooled()) {
    // The pool keeps its image: the chain starts from a copy.
    std::unique_ptr<CImage8> copy = NewLevel(image.GetWidth(), image.GetHeight());
    if (!copy || ConvertImage(copy.get(), &image) != kStatusOk) return kStatusNoMemory;
    first = copy.release();
  }
  levels_[0] = first;
  levelCount_ = 1;
  imageBounds_ = {0, 0, first->GetWidth(), first->GetHeight()};
  for (;;) {
    CImage8& last = *levels_[static_cast<size_t>(levelCount_ - 1)];
    // A 100 x 20 image yields 50 x 10 and 25 x 5, then stops because 5 is under 8, unless the
    // array fills up first.
    if (std::min(last.GetWidth(), last.GetHeight()) < 8 ||
        levelCount_ == static_cast<int32_t>(levels_.size())) {
      kind_ = FrisketKind::kBitmap;
      dirty_ = 1;
      return kStatusOk;
    }
    std::unique_ptr<CImage8> next = NewLevel((last.GetWidth() + 1) / 2, (last.GetHeight() + 1) / 2);
    if (!next || !Halve(last, *next)) return kStatusNoMemory;
    levels_[static_cast<size_t>(levelCount_++)] = next.release();
  }
}
