/*
 * Holds one sticker's images and carries them to and from a stream as tagged records. SetImage is
 * the way an image enters a slot, for Read as well, so the rules on depth, ownership and size are
 * applied there. Each accepted image drops its slot's pyramid and clears prepared_, so Prepare has
 * to run again before drawing can use the pyramids. Write puts down a head, a record per filled
 * slot and the position, and Read takes those records back by their tags.
 */
#include "content/stickers/stickers/CSticker.h"

#include <algorithm>
#include <cmath>

#include "content/stickers/detail/StickerSheetTags.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"

namespace {

bool IsColourSlot(int32_t slot) { return slot == 0 || slot == 4; }

bool HasPixels(const CImageBase* image) {
  return image && image->IsAllocated() && image->GetWidth() > 0 && image->GetHeight() > 0;
}

// A stored position may be anything: held to the sheet, a value that is not a number at 0.
float ClampFraction(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }

}  // namespace

CSticker::~CSticker() { Clear(); }

gCStatus CSticker::SetImage(int32_t slot, CImageBase* image) {
  if (slot < 0 || slot >= kSlotCount || !HasPixels(image)) return kStatusBadParameter;
  const uint32_t bits = IsColourSlot(slot) ? 32u : 8u;
  CImageBase* kept = image;
  // A pooled image belongs to its pool: the sticker keeps a copy and never deletes it.
  const bool pooled = image->GetPooled() != 0;
  // An image is taken as it is only when its depth fits and no pool owns it; a pooled one goes
  // through the conversion even at the right depth, which is how its copy is made.
  if (image->GetBitsPerPixel() != bits || pooled) {
    CImageBase* converted = nullptr;
    if (bits == 32)
      converted = new CImage();
    else
      converted = new CImage8();
    if (!converted) return kStatusNoMemory;
    if (converted->Create(image->GetWidth(), image->GetHeight()) != kStatusOk) {
      delete converted;
      return kStatusNoMemory;
    }
    const gCStatus status = ConvertImage(converted, image);
    if (status != kStatusOk) {
      delete converted;
      return status;
    }
    kept = converted;
    // Nothing after this can fail, so the given image may go now. Deleting it any earlier would
    // break the rule that the caller keeps it on failure.
    if (!pooled) delete image;
  }
  delete images_[slot];
  images_[slot] = kept;
  // The old pyramid described the old image.
  pyramids_[slot].Clear();
  prepared_ = 0;
  if (IsColourSlot(slot)) {
    // Slot 4 decides the size whenever it is filled: a 100 x 100 image set in slot 0 beside a 200
    // x 200 one in slot 4 leaves the size at 200 x 200. One of the two is non-null here, since the
    // slot just filled is 0 or 4.
    const CImageBase* sizing = images_[4] ? images_[4] : images_[0];
    size_ = {sizing->GetWidth(), sizing->GetHeight()};
  }
  return kStatusOk;
}

void CSticker::Clear() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    delete images_[i];
    images_[i] = nullptr;
    pyramids_[i].Clear();
  }
  prepared_ = 0;
  position_ = {-1.0f, -1.0f};
}

// One flag covers all eight slots, so after a SetImage every filled slot is built again, not just
// the new one. The flag is set even if a build failed, so that slot is not tried again until
// SetImage or Clear resets it.
gCStatus CSticker::Prepare() {
  if (prepared_) return kStatusOk;
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (!images_[i]) continue;
    if (pyramids_[i].Build(images_[i]) != kStatusOk) pyramids_[i].Clear();
  }
  prepared_ = 1;
  return kStatusOk;
}

bool CSticker::HasImage() const {
  for (const int32_t slot : {0, 4}) {
    const CImageBase* image = images_[slot];
    if (HasPixels(image) && image->GetWidth() >= 2 && image->GetHeight() >= 2) return true;
  }
  return false;
}

CImageBase* CSticker::GetImage(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount ? images_[slot] : nullptr;
}

const CGaussianPyramid* CSticker::GetPyramid(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount ? &pyramids_[slot] : nullptr;
}

// The status is tested before each step, so the first failure stops the writing and is what the
// caller gets. An empty slot writes no record, while the position is written even for a sticker
// without images.
gCStatus CSticker::Write(gCStream* stream) const {
  if (!stream) return kStatusBadParameter;
  ChunkSizePatch patch;
  gCStatus status = BeginChunk(stream, stickertags::kSticker, &patch);
  for (int32_t k = 0; k < kSlotCount && status == kStatusOk; ++k)
    if (images_[k])
      status =
          stickerfile::WriteImageRecord(stream, stickertags::kFirstSlot + uint32_t(k), images_[k]);
  if (status == kStatusOk) status = WriteChunkFPoint(stream, stickertags::kPosition, &position_);
  if (status == kStatusOk) status = EndChunk(stream, patch);
  return status;
}

gCStatus CSticker::Read(gCStream* stream, int64_t size) {
  if (!stream) return kStatusBadParameter;
  const int64_t start = stream->Tell();
  const int64_t remaining = stream->GetLength() - start;
  if (start < 0 || size < int64_t(kChunkHeaderSize) || remaining < size) return kStatusReadWrite;
  ChunkHeader head;
  gCStatus status = ReadChunkHeader(stream, &head);
  if (status != kStatusOk) return status;
  // The head's own size must agree with the caller's: for a size of 112 the head has to say 100,
  // as its own 12 bytes are not counted in it.
  if (head.tag != stickertags::kSticker || head.size < 0 ||
      head.size > remaining - int64_t(kChunkHeaderSize) ||
      head.size != size - int64_t(kChunkHeaderSize))
    return kStatusReadWrite;
  // Cleared only after the head has passed, so a record of another kind leaves the sticker as it
  // was. A failure further on leaves the slots read up to then.
  Clear();
  const int64_t end = start + size;
  int64_t at = start + int64_t(kChunkHeaderSize);
  while (at < end) {
    ChunkHeader record;
    // The stored size is compared with what is left instead of being added to the offset, so a
    // huge value cannot overflow the sum. With 50 bytes left, a payload may take at most 38.
    if (end - at < int64_t(kChunkHeaderSize) ||
        (status = ReadChunkHeader(stream, &record)) != kStatusOk || record.size < 0 ||
        record.size > end - at - int64_t(kChunkHeaderSize)) {
      (void)stream->Seek(uint64_t(end));  // the read fails whether or not the seek does
      // The status is still kStatusOk when a size test failed and not the reading of the head,
      // hence the choice.
      return status != kStatusOk ? status : kStatusReadWrite;
    }
    const int64_t payload = at + int64_t(kChunkHeaderSize);
    if (record.size > 0) {
      // Unsigned subtraction makes a tag below kFirstSlot wrap to a huge number, so the single
      // comparison turns away tags on both sides of the slot range.
      const uint32_t slot = record.tag - stickertags::kFirstSlot;
      if (slot < uint32_t(kSlotCount)) {
        CImageBase* image = nullptr;
        if (IsColourSlot(int32_t(slot)))
          image = new CImage();
        else
          image = new CImage8();
        status =
            image ? stickerfile::ReadImagePayload(stream, record.size, image) : kStatusNoMemory;
        if (status == kStatusOk) status = SetImage(int32_t(slot), image);
        // SetImage leaves a refused image with its caller, so it is deleted here just like one
        // that did not decode.
        if (status != kStatusOk) delete image;
        // An image that does not decode leaves its slot empty; one without memory fails the
        // sticker, which would otherwise come back short of a slot.
        if (status == kStatusNoMemory) {
          (void)stream->Seek(uint64_t(end));  // the read fails whether or not the seek does
          return status;
        }
      } else if (record.tag == stickertags::kPosition && record.size >= 8) {
        FPoint p;
        if (stream->ReadFPoint(&p) == kStatusOk)
          position_ = {ClampFraction(p.x), ClampFraction(p.y)};
      }
    }
    at = payload + record.size;
    // Going to the record's stated end skips unknown tags, empty records and unread payload. It
    // also replaces the status of an image that failed to decode, which lets the loop go on.
    if ((status = stream->Seek(uint64_t(at))) != kStatusOk) return status;
  }
  return stream->Seek(uint64_t(end));
}
