/*
 * Gives pixel operations direct access to an image's rows for as long as a navigator lives. The
 * base constructor checks, clips and locks, and Release or the destructor unlocks, so the 32-, 8-
 * and 16-bit classes work only on an area already known to lie inside the image. Samplers split a
 * fixed-point position into a pixel and two fractions, fetch the four neighbouring pixels and
 * blend them. Positions count from the top left of the locked rectangle, not of the image. A
 * failed lock shows only in IsLocked(), which callers must check before touching rows themselves.
 */
#include "framework/image/CImNav.h"

#include <algorithm>

#include "framework/core/Interpolation.h"
#include "framework/image/CImage.h"

// Each early return leaves locked_, width_ and height_ at 0, so a failed navigator is recognisable
// and has no rows to loop over.
CImNavBase::CImNavBase(CImageBase* image, const IRect* rect, uint32_t bytesPerPixel) {
  if (!image || !image->IsAllocated()) return;
  // A navigator of the wrong kind would step through the rows with the wrong pixel size.
  if (bytesPerPixel != 0 && image->GetBytesPerPixel() != bytesPerPixel) return;
  const int32_t imageWidth = image->GetWidth();
  const int32_t imageHeight = image->GetHeight();
  if (rect) {
    const IRect moved = RectOffset(*rect, image->GetOrigin());
    // Clipping comes before the lock because Lock does not check the position it is given. A moved
    // rectangle of left -3, right 12 on an image 10 wide becomes 0 to 10.
    rect_.left = std::max(moved.left, 0);
    rect_.top = std::max(moved.top, 0);
    rect_.right = std::min(moved.right, imageWidth);
    rect_.bottom = std::min(moved.bottom, imageHeight);
    // A rectangle wholly outside ends with crossed edges: left 12 and right 20 on a width of 10
    // give 12 and 10, which would make a width of -2.
    if (rect_.left > rect_.right || rect_.top > rect_.bottom) rect_ = IRect{};
    // Points into this same object, so a copied navigator would refer to the rectangle of the
    // first one; the deleted copy operations rule that out.
    rectPointer_ = &rect_;
  } else {
    rect_ = IRect{0, 0, imageWidth, imageHeight};
  }
  const IPoint at{rect_.left, rect_.top};
  uint8_t* first = nullptr;
  // Both results matter: an image held only in its run-length copy locks with success and a null
  // pixel.
  if (image->Lock(&first, rectPointer_ ? &at : nullptr) != 0 || !first) return;
  first_ = first;
  width_ = rect_.right - rect_.left;
  height_ = rect_.bottom - rect_.top;
  pixelsPerRow_ = image->GetPixelsPerRow();
  stride_ = image->GetLockedStride();
  bytesPerPixel_ = image->GetBytesPerPixel();
  image_ = image;
  locked_ = 1;
}

CImNavBase::~CImNavBase() { Release(); }

// Clearing locked_ makes a second call harmless, so the destructor may follow an early release.
// Width, height and stride keep their old values, so they say nothing about whether rows can still
// be read.
void CImNavBase::Release() {
  if (locked_ && image_) (void)image_->Unlock(rectPointer_);  // a release has no one to tell
  image_ = nullptr;
  first_ = nullptr;
  rectPointer_ = nullptr;
  locked_ = 0;
}

namespace {

// Integer column and row of a 16.16 position, and its 8-bit fractions.
struct SamplePos {
  int32_t ix, iy;
  uint32_t fx, fy;
};

// The shifts round down, also below zero, and the fraction stays positive. An x of -0x4000 (-0.25)
// gives ix -1 and fx 192, which is -1 + 192/256.
SamplePos SplitPosition(int32_t x, int32_t y) {
  return {x >> 16, y >> 16, static_cast<uint32_t>(x >> 8) & 255u,
          static_cast<uint32_t>(y >> 8) & 255u};
}

// Outside counts as 0; positions more than one pixel out give nothing at all.
bool OutOfReach(const SamplePos& p, int32_t width, int32_t height) {
  // Column -1 and the last column stay in reach because one of their two neighbours is still
  // inside, which fades the border over one pixel.
  return p.ix < -1 || p.iy < -1 || p.ix >= width || p.iy >= height;
}

// Pixel must have the navigator's depth, and the caller must have checked the lock, since first_
// is not tested here.
template <typename Pixel>
Pixel ReadOrZero(const CImNavBase& nav, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= nav.GetWidth() || y >= nav.GetHeight()) return 0;
  return reinterpret_cast<const Pixel*>(nav.RowBytes(y))[x];
}

// Blends across both rows by fx, then down by fy. With 0 and 200 above, 100 and 200 below, fx 128
// and fy 64, the rows give 100 and 150 and the result is 112.
uint32_t Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
  return LerpChannel(LerpChannel(p00, p10, fx), LerpChannel(p01, p11, fx), fy);
}

}  // namespace

void CImNav::Fill(const uint32_t* value) {
  if (!IsLocked() || !value) return;
  const uint32_t v = *value;
  // Writes the rectangle's width only, so row padding and pixels beside the rectangle stay
  // untouched.
  for (int32_t y = 0; y < GetHeight(); ++y) std::fill_n(Row(y), GetWidth(), v);
}

uint32_t CImNav::HasTransparency() const {
  if (!IsLocked()) return 0;
  for (int32_t y = 0; y < GetHeight(); ++y) {
    const uint32_t* row = Row(y);
    for (int32_t x = 0; x < GetWidth(); ++x) {
      // Alpha is the top byte, so one unsigned comparison tests it: 0xFEFFFFFF is below the limit,
      // opaque black 0xFF000000 is not.
      if (row[x] < 0xFF000000u) return 1;
    }
  }
  return 0;
}

void CImNav::SetAlpha(uint8_t alpha) {
  if (!IsLocked()) return;
  const uint32_t a = static_cast<uint32_t>(alpha) << 24;
  for (int32_t y = 0; y < GetHeight(); ++y) {
    uint32_t* row = Row(y);
    // The colour bytes stay as they are; they are not scaled by the new alpha.
    for (int32_t x = 0; x < GetWidth(); ++x) row[x] = (row[x] & 0x00FFFFFFu) | a;
  }
}

void CImNav::SampleBilinear(uint32_t* out, int32_t x, int32_t y) const {
  *out = 0;
  if (!IsLocked()) return;
  const SamplePos p = SplitPosition(x, y);
  if (OutOfReach(p, GetWidth(), GetHeight())) return;
  *out = BilerpColour(ReadOrZero<uint32_t>(*this, p.ix, p.iy),
                      ReadOrZero<uint32_t>(*this, p.ix + 1, p.iy),
                      ReadOrZero<uint32_t>(*this, p.ix, p.iy + 1),
                      ReadOrZero<uint32_t>(*this, p.ix + 1, p.iy + 1), p.fx, p.fy);
}

void CImNav::SampleBilinearWrapped(uint32_t* out, int32_t x, int32_t y) const {
  *out = 0;
  // An empty rectangle has no pattern to wrap (and no modulus to take).
  if (!IsLocked() || GetWidth() <= 0 || GetHeight() <= 0) return;
  const SamplePos p = SplitPosition(x, y);
  int32_t ix = p.ix % GetWidth();
  int32_t iy = p.iy % GetHeight();
  // The remainder keeps the sign of the dividend: column -1 of a width of 10 gives -1 and becomes
  // 9.
  if (ix < 0) ix += GetWidth();
  if (iy < 0) iy += GetHeight();
  // The right neighbour of the last column is column 0, so the seam blends like any other place.
  // With a width of 1 both columns are the same pixel.
  const int32_t nx = ix == GetWidth() - 1 ? 0 : ix + 1;
  const int32_t ny = iy == GetHeight() - 1 ? 0 : iy + 1;
  const uint32_t* top = Row(iy);
  const uint32_t* bottom = Row(ny);
  *out = BilerpColour(top[ix], top[nx], bottom[ix], bottom[nx], p.fx, p.fy);
}

void CImNav8::Fill(uint8_t value) {
  if (!IsLocked()) return;
  for (int32_t y = 0; y < GetHeight(); ++y) std::fill_n(Row(y), GetWidth(), value);
}

uint8_t CImNav8::SampleBilinear(int32_t x, int32_t y) const {
  if (!IsLocked()) return 0;
  const SamplePos p = SplitPosition(x, y);
  if (OutOfReach(p, GetWidth(), GetHeight())) return 0;
  return static_cast<uint8_t>(Bilerp(ReadOrZero<uint8_t>(*this, p.ix, p.iy),
                                     ReadOrZero<uint8_t>(*this, p.ix + 1, p.iy),
                                     ReadOrZero<uint8_t>(*this, p.ix, p.iy + 1),
                                     ReadOrZero<uint8_t>(*this, p.ix + 1, p.iy + 1), p.fx, p.fy));
}

uint8_t CImNav8::SampleBilinearInverted(int32_t x, int32_t y) const {
  if (!IsLocked()) return 0;
  const SamplePos p = SplitPosition(x, y);
  if (OutOfReach(p, GetWidth(), GetHeight())) return 0;
  // The bounds test must come before the inversion, as inverting a border 0 would give 255. For
  // the same reason this is not 255 minus SampleBilinear: half a pixel left of an all-zero image,
  // level with a row, it gives 127, not 255.
  auto inverted = [this](int32_t ix, int32_t iy) -> uint32_t {
    if (ix < 0 || iy < 0 || ix >= GetWidth() || iy >= GetHeight()) return 0;
    return 255u - RowBytes(iy)[ix];
  };
  return static_cast<uint8_t>(Bilerp(inverted(p.ix, p.iy), inverted(p.ix + 1, p.iy),
                                     inverted(p.ix, p.iy + 1), inverted(p.ix + 1, p.iy + 1), p.fx,
                                     p.fy));
}

void CImNav16::Fill(uint16_t value) {
  if (!IsLocked()) return;
  for (int32_t y = 0; y < GetHeight(); ++y) std::fill_n(Row(y), GetWidth(), value);
}

// The outputs are cleared first, so an unlocked navigator or a far position still leaves four
// defined values. The indices are whole pixels, not fixed point.
void CImNav16::GetNeighbours(uint16_t* p00, uint16_t* p10, uint16_t* p01, uint16_t* p11, int32_t ix,
                             int32_t iy) const {
  *p00 = *p10 = *p01 = *p11 = 0;
  if (!IsLocked() || ix < -1 || iy < -1 || ix >= GetWidth() || iy >= GetHeight()) return;
  *p00 = ReadOrZero<uint16_t>(*this, ix, iy);
  *p10 = ReadOrZero<uint16_t>(*this, ix + 1, iy);
  *p01 = ReadOrZero<uint16_t>(*this, ix, iy + 1);
  *p11 = ReadOrZero<uint16_t>(*this, ix + 1, iy + 1);
}

uint8_t CImNav16::SampleBilinearByte(int32_t x, int32_t y, bool high) const {
  const SamplePos p = SplitPosition(x, y);
  uint16_t n[4];
  GetNeighbours(&n[0], &n[1], &n[2], &n[3], p.ix, p.iy);
  // Also the way out for an unlocked navigator or a position out of reach, which GetNeighbours
  // reports as four zeros.
  if ((n[0] | n[1] | n[2] | n[3]) == 0) return 0;
  const int shift = high ? 8 : 0;
  auto byteOf = [shift](uint16_t v) { return (static_cast<uint32_t>(v) >> shift) & 255u; };
  return static_cast<uint8_t>(
      Bilerp(byteOf(n[0]), byteOf(n[1]), byteOf(n[2]), byteOf(n[3]), p.fx, p.fy));
}

// Blends the value as one number, so a carry between its bytes counts. Halfway from 0x00FF to
// 0x0100 this gives 0x00FF, while SampleBilinearBytes blends each byte alone and gives 0x0080.
uint16_t CImNav16::SampleBilinear(int32_t x, int32_t y) const {
  const SamplePos p = SplitPosition(x, y);
  uint16_t n[4];
  GetNeighbours(&n[0], &n[1], &n[2], &n[3], p.ix, p.iy);
  if ((n[0] | n[1] | n[2] | n[3]) == 0) return 0;
  return static_cast<uint16_t>(Bilerp(n[0], n[1], n[2], n[3], p.fx, p.fy));
}

uint16_t CImNav16::SampleBilinearBytes(int32_t x, int32_t y) const {
  return static_cast<uint16_t>((static_cast<uint32_t>(SampleBilinearByte(x, y, true)) << 8) |
                               SampleBilinearByte(x, y, false));
}
