#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class CImageBase;

// A chain of ever smaller copies of an image, each half the width and height of the one before
// (rounded up), made by a small smoothing filter and dropping every other row and column.
// Drawing at a large reduction picks the level just above the wanted scale. Transparent pixels
// lend no colour to their neighbours. Only 8- and 32-bit levels are filtered; a 16-bit source
// gets levels of the right sizes that the filter leaves as made.
class CGaussianPyramid : public gCBaseObject {
 public:
  static constexpr int32_t kMaxLevels = 24;

  CGaussianPyramid();
  virtual ~CGaussianPyramid();
  CGaussianPyramid(const CGaussianPyramid&) = delete;
  CGaussianPyramid& operator=(const CGaussianPyramid&) = delete;

  // Frees every level, the second set and the scratch image.
  void Clear();
  // Clears, then builds every level. kStatusOk also for a null source or one of at most 1 x 1
  // pixel (no levels); kStatusDamaged for a source without pixels or a side below 1;
  // kStatusNoMemory when an image cannot be made (also for a depth other than 8, 16 or 32 bits);
  // kStatusBadParameter when depths differ. A failure keeps the levels made so far.
  gCStatus Build(CImageBase* source);
  // Rebuilds the part of every level that a changed rectangle of the source (source pixels)
  // reaches, so that the levels are what Build would make. A source whose size differs from
  // the last build is built afresh. The rectangle is clipped in place and left holding the
  // part of the last level that was rebuilt. kStatusOk when it misses the source.
  gCStatus UpdateRect(CImageBase* source, IRect* rect);

  // Borrowed, valid until the next Build or Clear; null outside 0 .. level count - 1.
  CImageBase* GetLevel(int32_t index) const;
  int32_t GetLevelCount() const { return levelCount_; }
  // min(level count - 1, trunc(log2(1 / scale)) - 1): the smallest level still at least as
  // large as the scale. A scale of 0 (or too small for a real) gives the last level; one that
  // is negative or not a number gives -1, as does any scale above 0.5.
  int32_t LevelIndexForScale(float scale) const;
  CImageBase* GetLevelForScale(float scale) const;

 private:
  struct Kernel {
    int32_t second, first, centre;
  };

  gCStatus MakeScratch(const CImageBase* source);
  // Reduces the rectangle `rect` of `from` into `to`; `updated` receives the rectangle of `to`
  // that was rewritten.
  gCStatus Reduce(CImageBase* from, CImageBase* to, const IRect& rect, IRect* updated);

  CImageBase* levels_[kMaxLevels] = {};
  CImageBase* second_[kMaxLevels] = {};
  CImageBase* scratch_ = nullptr;
  int32_t secondCount_ = 0;
  int32_t levelCount_ = 0;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  Kernel horizontal_{};  // on a scale of 257
  Kernel vertical8_{};   // on a scale of 256
  Kernel vertical32_{};  // on a scale of 256
  float a_ = 0.5f;
};
