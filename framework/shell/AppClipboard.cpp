/*
 * Moves text and images between the application and the active backend's clipboard. The setters
 * encode each format into a byte vector, collect the vectors as items and hand the whole list over
 * in one Set call. The getters choose a single offered format, fetch its bytes and decode them.
 * The image codecs are optional: without them only the bitmap format is written or read.
 */
#include "framework/shell/AppClipboard.h"

#include <new>
#include <vector>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/shell/ClipboardImage.h"
#include "platform/Clipboard.h"

const uint32_t gRichTextClipboardFormat = plat::RegisterClipboardFormat("Rich Text Format");

namespace {

// A TIFF of 16 bytes or less holds no image.
constexpr size_t kSmallestTiff = 16;

// Takes the bytes by value so callers can move them in. When memory runs out the list keeps the
// items it already had, so a caller may treat the failure as fatal or carry on.
bool Offer(std::vector<plat::ClipboardItem>& items, uint32_t format, std::vector<uint8_t> bytes) {
  try {
    items.push_back(plat::ClipboardItem{format, std::move(bytes)});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The load codec must be installed, which GetClipboardImage checks first. Any decoding failure
// becomes kStatusHandled, the same answer as for nothing offered.
gCStatus LoadEncoded(const std::vector<uint8_t>& bytes, CImage* image) {
  gCOSMemBlock block(const_cast<uint8_t*>(bytes.data()), bytes.size());
  gCMemFile stream(&block);
  return GetClipboardImageCodecs().load(&stream, image) == 0 ? kStatusOk : kStatusHandled;
}

}  // namespace

gCStatus SetClipboardText(gCString text) {
  std::vector<uint8_t> bytes;
  try {
    // Two bytes a unit plus a two-byte terminator: "Hi" takes 2 * 2 + 2 = 6. With the room
    // reserved, the appends below cannot run out of memory.
    bytes.reserve(static_cast<size_t>(text.GetLength()) * 2 + 2);
  } catch (const std::bad_alloc&) {
    return kStatusCreateFailed;
  }
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    const char16_t unit = text.CharAt(i);
    bytes.push_back(static_cast<uint8_t>(unit));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  std::vector<plat::ClipboardItem> items;
  if (!Offer(items, plat::kClipboardText, std::move(bytes))) return kStatusCreateFailed;
  return plat::ActiveClipboard().Set(std::move(items)) ? kStatusOk : kStatusCreateFailed;
}

gCStatus GetClipboardText(gCString& out) {
  plat::Clipboard& clipboard = plat::ActiveClipboard();
  std::vector<uint8_t> bytes;
  gCString text;
  // Once a format is offered the choice is final: a failed read returns an error and does not fall
  // back to the 8-bit text.
  if (clipboard.IsOffered(plat::kClipboardText)) {
    if (!clipboard.Get(plat::kClipboardText, bytes)) return kStatusCreateFailed;
    size_t length = 0;
    // Stops at the first zero unit or the last whole pair, so a missing terminator or an odd last
    // byte is harmless: 41 00 42 00 43 gives length 2.
    while (length * 2 + 1 < bytes.size() && (bytes[length * 2] | bytes[length * 2 + 1]) != 0) {
      ++length;
    }
    // Half the bytes at most, so it fits the string's signed length.
    if (text.Reserve(static_cast<int64_t>(length)) != 0) return kStatusCreateFailed;
    for (size_t i = 0; i < length; ++i) {
      // Low byte first, as SetClipboardText writes it: AC 20 becomes 0x20AC.
      text.Buffer()[i] = static_cast<char16_t>(bytes[i * 2] | bytes[i * 2 + 1] << 8);
    }
    text.SetLength(static_cast<int64_t>(length));
  } else if (clipboard.IsOffered(plat::kClipboardText8)) {
    if (!clipboard.Get(plat::kClipboardText8, bytes)) return kStatusCreateFailed;
    size_t length = 0;
    while (length < bytes.size() && bytes[length] != 0) ++length;
    if (text.AssignAnsiN(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<int64_t>(length)) != 0) {
      return kStatusCreateFailed;
    }
  } else {
    return kStatusHandled;
  }
  out = std::move(text);
  return kStatusOk;
}

gCStatus SetClipboardImage(CImage* image) {
  std::vector<uint8_t> bitmap;
  const gCStatus status = WriteClipboardBitmap(image, bitmap);
  // Passed on unchanged so the caller can tell an image with nothing to copy from a real failure.
  if (status == kStatusHandled) return status;
  if (status != 0) return kStatusCreateFailed;
  std::vector<plat::ClipboardItem> items;
  if (!Offer(items, plat::kClipboardBitmap, std::move(bitmap))) return kStatusCreateFailed;
  // Other programs mostly read PNG; the system would make these from the bitmap on request.
  const ClipboardImageCodecs& codecs = GetClipboardImageCodecs();
  std::vector<uint8_t> png = EncodeClipboardImage(codecs.savePng, image);
  // PNG and TIFF are extras: an empty encoding or a failed Offer is ignored, since the bitmap is
  // already in the list.
  if (!png.empty()) Offer(items, plat::PngClipboardFormat(), std::move(png));
  std::vector<uint8_t> tiff = EncodeClipboardImage(codecs.saveTiff, image);
  if (!tiff.empty()) Offer(items, plat::kClipboardTiff, std::move(tiff));
  return plat::ActiveClipboard().Set(std::move(items)) ? kStatusOk : kStatusCreateFailed;
}

gCStatus GetClipboardImage(CImage* image) {
  if (image == nullptr) return kStatusHandled;
  plat::Clipboard& clipboard = plat::ActiveClipboard();
  const bool canLoad = GetClipboardImageCodecs().load != nullptr;
  std::vector<uint8_t> bytes;
  // The first offered format decides the result; a TIFF that fails to decode does not lead on to
  // the bitmap or PNG.
  if (canLoad && clipboard.IsOffered(plat::kClipboardTiff)) {
    if (!clipboard.Get(plat::kClipboardTiff, bytes)) return kStatusCreateFailed;
    return bytes.size() > kSmallestTiff ? LoadEncoded(bytes, image) : kStatusHandled;
  }
  if (clipboard.IsOffered(plat::kClipboardBitmap)) {
    if (!clipboard.Get(plat::kClipboardBitmap, bytes)) return kStatusCreateFailed;
    return ReadClipboardBitmap(bytes.data(), bytes.size(), image);
  }
  if (canLoad && clipboard.IsOffered(plat::PngClipboardFormat())) {
    if (!clipboard.Get(plat::PngClipboardFormat(), bytes)) return kStatusCreateFailed;
    return LoadEncoded(bytes, image);
  }
  return kStatusHandled;
}
