/*
 * Flattens one image onto white and writes the result into another's colour bits in a single pass,
 * with both images locked before the first write.
 */
#include "ui/pods/PodCustomPicture.h"

#include "framework/image/CImage.h"
#include "ui/controls/PickerParts.h"

gCStatus PaintPictureOverWhite(CImage* ring, CImage* picture) {
  if (ring == nullptr || picture == nullptr || ring->GetWidth() != picture->GetWidth() ||
      ring->GetHeight() != picture->GetHeight())
    return kStatusBadParameter;
  int32_t pictureStride = 0, ringStride = 0;
  const uint32_t* from = LockImagePixels(picture, pictureStride);
  if (from == nullptr) return kStatusCreateFailed;
  uint32_t* to = LockImagePixels(ring, ringStride);
  if (to == nullptr) {
    (void)picture->UnlockAll();
    return kStatusCreateFailed;
  }
  for (int32_t y = 0; y < ring->GetHeight(); ++y) {
    // Strides count pixels, not bytes, since they are added to uint32_t pointers; the 64-bit
    // product cannot overflow on large images.
    const uint32_t* in = from + static_cast<int64_t>(y) * pictureStride;
    uint32_t* out = to + static_cast<int64_t>(y) * ringStride;
    for (int32_t x = 0; x < ring->GetWidth(); ++x) {
      const uint32_t p = in[x];
      const uint32_t alpha = p >> 24;
      uint32_t rgb = p & 0xFFFFFFu;
      if (alpha == 0) {
        rgb = 0xFFFFFFu;
      } else if (alpha != 255 && rgb != 0xFFFFFFu) {
        // Stretches alpha so that shifting by 8 can stand in for dividing by 255: 127 stays 127,
        // 128 becomes 129. Black at alpha 128 gives 255 - ((255 * 129 + 127) >> 8) = 127.
        const uint32_t a = (alpha * 0x40807Fu) >> 22;
        rgb = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
          const uint32_t c = p >> shift & 0xFFu;
          rgb |= (255u - (((255u - c) * a + 127u) >> 8)) << shift;
        }
      }
      out[x] = (out[x] & 0xFF000000u) | rgb;
    }
  }
  (void)ring->UnlockAll();
  (void)picture->UnlockAll();
  return kStatusOk;
}
