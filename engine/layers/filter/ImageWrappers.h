#pragma once
#include <cstdint>

#include "framework/image/CImage.h"

// A 32-bit image over pixel memory somebody else owns (a plug-in buffer, a clipboard block), for
// code that takes a CImage. It never frees, resizes or compresses that memory; the owner keeps
// it alive for the wrapper's lifetime.
class CImWrapper final : public CImage {
 public:
  CImWrapper(int32_t width, int32_t height, uint8_t* pixels);
  ~CImWrapper() override;
  CImWrapper(const CImWrapper&) = delete;
  CImWrapper& operator=(const CImWrapper&) = delete;

  void Free() override {}
  gCStatus Resize(int32_t, int32_t) override { return kStatusOk; }
  // Compressing would trade the owner's memory for a run-length copy.
  gCStatus Compress() override { return kStatusOk; }
};

// The same over 24-bit blue, green, red pixels, rows padded to 4 bytes.
class CIm24Wrapper final : public CImage24 {
 public:
  CIm24Wrapper(int32_t width, int32_t height, uint8_t* pixels);
  ~CIm24Wrapper() override;
  CIm24Wrapper(const CIm24Wrapper&) = delete;
  CIm24Wrapper& operator=(const CIm24Wrapper&) = delete;

  void Free() override {}
  gCStatus Resize(int32_t, int32_t) override { return kStatusOk; }
};
