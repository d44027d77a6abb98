#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"

class CImageBase;

// Linear step from a towards b by f/256, rounded to nearest and never past b. Shared by every
// 8- and 16-bit sampler so that all bilinear reads agree.
inline uint32_t LerpChannel(uint32_t a, uint32_t b, uint32_t f) {
  return b >= a ? a + (((b - a) * f + 127) >> 8) : a - (((a - b) * f + 127) >> 8);
}

// Locks an image, or a rectangle of it given in drawing coordinates (moved by the image's
// origin and clipped to the image), for the length of one pixel operation. A navigator that
// could not lock (no image, no content, only a run-length copy, or a depth other than the one
// asked for) stays unlocked and must not be read.
class CImNavBase : public gCBaseObject {
 public:
  // `bytesPerPixel` 0 accepts an image of any depth.
  CImNavBase(CImageBase* image, const IRect* rect, uint32_t bytesPerPixel = 0);
  virtual ~CImNavBase();
  CImNavBase(const CImNavBase&) = delete;
  CImNavBase& operator=(const CImNavBase&) = delete;

  // Unlocks early; destroying a released navigator does nothing more.
  void Release();

  bool IsLocked() const { return locked_ != 0; }
  CImageBase* GetImage() const { return image_; }
  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  const IRect& GetRect() const { return rect_; }
  uint8_t* GetFirst() const { return first_; }
  int32_t GetStride() const { return stride_; }
  int32_t GetPixelsPerRow() const { return pixelsPerRow_; }
  uint32_t GetBytesPerPixel() const { return bytesPerPixel_; }
  uint8_t* RowBytes(int32_t y) const {
    return first_ + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(stride_);
  }

 private:
  CImageBase* image_ = nullptr;
  uint32_t locked_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  IRect rect_;
  const IRect* rectPointer_ = nullptr;
  uint8_t* first_ = nullptr;
  int32_t pixelsPerRow_ = 0;
  int32_t stride_ = 0;
  uint32_t bytesPerPixel_ = 0;
};

// 32-bit 0xAARRGGBB pixels. Sample positions are 16.16 fixed point.
class CImNav : public CImNavBase {
 public:
  explicit CImNav(CImageBase* image, const IRect* rect = nullptr) : CImNavBase(image, rect, 4) {}

  uint32_t* Row(int32_t y) const { return reinterpret_cast<uint32_t*>(RowBytes(y)); }

  void Fill(const uint32_t* value);
  // 1 at the first pixel whose alpha is below 255.
  uint32_t HasTransparency() const;
  void SetAlpha(uint8_t alpha);
  // Outside the rectangle counts as transparent black.
  void SampleBilinear(uint32_t* out, int32_t x, int32_t y) const;
  // The rectangle repeated endlessly; an empty rectangle samples as 0.
  void SampleBilinearWrapped(uint32_t* out, int32_t x, int32_t y) const;
};

class CImNav8 : public CImNavBase {
 public:
  explicit CImNav8(CImageBase* image, const IRect* rect = nullptr) : CImNavBase(image, rect, 1) {}

  uint8_t* Row(int32_t y) const { return RowBytes(y); }

  void Fill(uint8_t value);
  // Outside the rectangle counts as 0.
  uint8_t SampleBilinear(int32_t x, int32_t y) const;
  // The same reach and border as SampleBilinear, of 255 minus each pixel inside the
  // rectangle; outside it still counts as 0, so the inversion never reaches past the image.
  uint8_t SampleBilinearInverted(int32_t x, int32_t y) const;
};

class CImNav16 : public CImNavBase {
 public:
  explicit CImNav16(CImageBase* image, const IRect* rect = nullptr) : CImNavBase(image, rect, 2) {}

  uint16_t* Row(int32_t y) const { return reinterpret_cast<uint16_t*>(RowBytes(y)); }

  void Fill(uint16_t value);
  // Pixels (ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1); 0 outside the rectangle.
  void GetNeighbours(uint16_t* p00, uint16_t* p10, uint16_t* p01, uint16_t* p11, int32_t ix,
                     int32_t iy) const;
  uint8_t SampleBilinearByte(int32_t x, int32_t y, bool high) const;
  uint16_t SampleBilinear(int32_t x, int32_t y) const;
  // High and low bytes sampled apart and packed back.
  uint16_t SampleBilinearBytes(int32_t x, int32_t y) const;
};

class CImNav24 : public CImNavBase {
 public:
  explicit CImNav24(CImageBase* image, const IRect* rect = nullptr) : CImNavBase(image, rect, 3) {}
};
