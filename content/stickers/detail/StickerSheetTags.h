#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;

// The tags of the sheet record and of the sticker records inside it.
namespace stickertags {
inline constexpr uint32_t kSheet = 0xFF003C00u;
inline constexpr uint32_t kGrid = 0xFF003C01u;
inline constexpr uint32_t kIndex = 0xFF003C02u;
inline constexpr uint32_t kSheetImage = 0xFF003C03u;
inline constexpr uint32_t kId = 0xFF003C04u;
inline constexpr uint32_t kSheetSize = 0xFF003C05u;
inline constexpr uint32_t kName = 0xFF003C06u;
inline constexpr uint32_t kDropShadow = 0xFF003C07u;
inline constexpr uint32_t kSticker = 0xFF003C40u;
inline constexpr uint32_t kFirstSlot = 0xFF003C41u;  // + slot 0..7
inline constexpr uint32_t kPosition = 0xFF003C49u;
}  // namespace stickertags

namespace stickerfile {
// A record holding an image as a PNG file: colour images with alpha, 8-bit planes with the
// grey palette. A run-length held image is expanded first.
gCStatus WriteImageRecord(gCStream* stream, uint32_t tag, CImageBase* image);
// Decodes `size` bytes at the position into the image (at its depth); the stream is left after
// them whatever happens.
gCStatus ReadImagePayload(gCStream* stream, int64_t size, CImageBase* image);
}  // namespace stickerfile
