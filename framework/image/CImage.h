#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"

class CRLE;
class CRLE8;
class gCStream;
class ResourceIndex;

// 'imag' as a four-character code.
inline constexpr uint32_t kImageTypeTag = 0x696D6167u;

// Largest pixel block an image may hold. Every byte offset inside it fits a signed 32-bit value,
// so rows can be addressed the same way in both builds; larger requests fail with
// kStatusNoMemory.
inline constexpr uint64_t kMaxImageBytes = 0x7FFFFFFFu;

// Bytes per row for a depth and width, padded to 4 when asked; computed wide so that a huge
// width cannot wrap. Negative widths give a negative result.
int64_t ImageRowBytes(uint32_t bytesPerPixel, int64_t width, bool padToFour);

// An image: size, depth and top-down pixel rows. The DIB flag stands for a presentable buffer
// that the window layer copies out as it is: its rows are padded to 4 bytes and it is never
// traded for a run-length copy.
class CImageBase : public gCResourceObject {
 public:
  ~CImageBase() override;
  CImageBase(const CImageBase&) = delete;
  CImageBase& operator=(const CImageBase&) = delete;

  // Releases the pixels; the DIB flag and the origin stay.
  virtual void Free();
  virtual gCStatus CreateSize(const IPoint& size) { return Resize(size.x, size.y); }
  // The same size only clears the pixels.
  virtual gCStatus Resize(int32_t width, int32_t height);
  virtual int64_t GetStride() const;
  virtual gCStatus LoadResourceByName(const gCString& name, gCStream* file,
                                      ResourceIndex* index) = 0;
  virtual gCStatus LoadResourceById(uint32_t id, gCStream* file, ResourceIndex* index) = 0;
  // Sets *first to the first pixel (or the pixel at `at`); kStatusFailure for an image without
  // content. An image held only in its run-length copy locks with a null first pixel.
  virtual gCStatus Lock(uint8_t** first, const IPoint* at);
  gCStatus LockAll(uint8_t** first) { return Lock(first, nullptr); }
  // Locks are not counted: nothing to undo.
  virtual gCStatus Unlock(const IRect* rect);
  gCStatus UnlockAll() { return Unlock(nullptr); }
  virtual void Clear();
  virtual gCStatus Compress() { return kStatusOk; }
  virtual bool IsCompressed() const { return false; }
  virtual gCStatus Decompress() { return kStatusOk; }
  // kStatusBadParameter for a negative size, kStatusNoMemory past kMaxImageBytes or without
  // memory (no pixels then).
  virtual gCStatus Create(int32_t width, int32_t height);
  virtual gCStatus CreateDIB(int32_t width, int32_t height);

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  uint32_t GetBitsPerPixel() const { return bitsPerPixel_; }
  uint32_t GetBytesPerPixel() const { return bytesPerPixel_; }
  bool IsAllocated() const { return allocated_ != 0; }
  bool IsDIB() const { return isDIB_ != 0; }
  IPoint GetOrigin() const { return {originX_, originY_}; }
  void SetOrigin(const IPoint& origin) {
    originX_ = origin.x;
    originY_ = origin.y;
  }
  uint8_t* GetPixels() { return pixels_; }
  const uint8_t* GetPixels() const { return pixels_; }
  // Kept from the block's shape, never stored by a lock: bands lock one image at once.
  int32_t GetLockedStride() const { return stride_; }
  int32_t GetPixelsPerRow() const { return pixelsPerRow_; }

 protected:
  CImageBase(uint32_t bitsPerPixel, bool dib);

  // Drops the pixel block alone: a compressed image keeps its plane and stays allocated.
  void ReleasePixelBlock();
  // Takes an uncleared block for the current size; kStatusNoMemory on failure.
  gCStatus AllocatePixelBlock(uint64_t bytes);
  void SetAllocated(bool allocated) { allocated_ = allocated ? 1 : 0; }
  void SetSize(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
    KeepRowValues();
  }
  void SetBytesPerPixel() {
    bytesPerPixel_ = bitsPerPixel_ / 8;
    KeepRowValues();
  }
  // Pixels owned elsewhere, shown as this image's own; the image never frees them, so the
  // owner of such an image forgets them before the image goes.
  void ViewPixels(uint8_t* pixels, int32_t width, int32_t height) {
    pixels_ = pixels;
    SetSize(width, height);
    SetBytesPerPixel();
    allocated_ = pixels ? 1 : 0;
  }
  void ForgetPixels() {
    pixels_ = nullptr;
    allocated_ = 0;
  }

 private:
  gCStatus CreateBlock(int32_t width, int32_t height);
  void KeepRowValues();

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t bitsPerPixel_ = 32;
  uint32_t allocated_ = 0;
  uint32_t isDIB_ = 0;
  int32_t originX_ = 0;
  int32_t originY_ = 0;
  uint8_t* pixels_ = nullptr;
  int32_t stride_ = 0;
  int32_t pixelsPerRow_ = 0;
  uint32_t bytesPerPixel_ = 0;
};

// An image that trades its pixel block for a run-length copy (a CRLE or a CRLE8) while it is
// not drawn, and loads itself from the application's resources.
template <typename Plane>
class CRunLengthImage : public CImageBase {
 public:
  ~CRunLengthImage() override;

  // Deletes the run-length copy, then the pixels.
  void Free() override;
  gCStatus LoadResourceByName(const gCString& name, gCStream* file, ResourceIndex* index) override;
  gCStatus LoadResourceById(uint32_t id, gCStream* file, ResourceIndex* index) override;
  // Keeps a presentable or already compressed image as it is, and an image whose coding would
  // not save a fifth; kStatusNoMemory without memory (the image keeps its pixels).
  gCStatus Compress() override;
  bool IsCompressed() const override;
  // kStatusNoMemory without memory: the image stays compressed.
  gCStatus Decompress() override;

  const Plane* GetRunLengthCopy() const { return runLengthCopy_; }

 protected:
  CRunLengthImage(uint32_t bitsPerPixel, bool dib) : CImageBase(bitsPerPixel, dib) {}

 private:
  Plane* runLengthCopy_ = nullptr;
};

extern template class CRunLengthImage<CRLE>;
extern template class CRunLengthImage<CRLE8>;

// 32-bit 0xAARRGGBB pixels.
class CImage : public CRunLengthImage<CRLE> {
 public:
  explicit CImage(bool dib = false);
  CImage(int32_t width, int32_t height, bool dib = false);
  // Any depth, converted; empty when the other has no content or memory runs out.
  explicit CImage(const CImageBase& other);
  CImage(const CImage& other) : CImage(static_cast<const CImageBase&>(other)) {}
  CImage& operator=(const CImage&) = delete;

  static CImage* CreateFromResourceByName(const gCString& name, gCStream* file,
                                          ResourceIndex* index);
  static CImage* CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index);
  // Owned by the application's image pool: never deleted by the caller.
  static CImage* Get(uint32_t id, gCStream* file, ResourceIndex* index);
};

// One 8-bit channel: grey, mask or alpha.
class CImage8 : public CRunLengthImage<CRLE8> {
 public:
  CImage8();
  CImage8(int32_t width, int32_t height);

  static CImage8* CreateFromResourceByName(const gCString& name, gCStream* file,
                                           ResourceIndex* index);
  static CImage8* CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index);
  static CImage8* Get(uint32_t id, gCStream* file, ResourceIndex* index);
};

// One 16-bit value a pixel.
class CImage16 : public CImageBase {
 public:
  explicit CImage16(bool dib = false);
  CImage16(int32_t width, int32_t height, bool dib = false);

  // Not loadable: reports kStatusNotWritten and returns kStatusOk.
  gCStatus LoadResourceByName(const gCString& name, gCStream* file, ResourceIndex* index) override;
  gCStatus LoadResourceById(uint32_t id, gCStream* file, ResourceIndex* index) override;
};

// Blue, green, red bytes; rows always padded to 4 bytes.
class CImage24 : public CImageBase {
 public:
  explicit CImage24(bool dib = false);

  int64_t GetStride() const override;
  // Not loadable: reports kStatusNotWritten and returns kStatusOk.
  gCStatus LoadResourceByName(const gCString& name, gCStream* file, ResourceIndex* index) override;
  gCStatus LoadResourceById(uint32_t id, gCStream* file, ResourceIndex* index) override;
};
