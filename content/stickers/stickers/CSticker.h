#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/image/ops/CGaussianPyramid.h"

class CImageBase;
class gCStream;

// One sticker of a sheet: eight owned image slots in two sets of four. Slots 4 to 7 are the
// base set and 0 to 3 the set laid over it; the first slot of each set is the 32-bit colour
// image, the others the 8-bit relief, shine and metal planes. The pyramids are the scaled-down
// levels drawing reads at small sizes, built once by Prepare before any worker reads them.
class CSticker : public gCBaseObject {
 public:
  static constexpr int32_t kSlotCount = 8;

  CSticker() = default;
  virtual ~CSticker();
  CSticker(const CSticker&) = delete;
  CSticker& operator=(const CSticker&) = delete;

  // Takes the image for a slot 0..7; an image of another depth is converted into a new one of
  // the slot's depth and the given one deleted. A pooled image is copied and left to its pool.
  // kStatusBadParameter for a slot outside 0..7 or an image that is null or has no pixels,
  // kStatusNoMemory when the converted image cannot be made, else the conversion's status: on any
  // failure the caller keeps the image and the slot keeps what it held.
  gCStatus SetImage(int32_t slot, CImageBase* image);
  // Deletes every image and pyramid level; the position goes back to (-1, -1).
  void Clear();
  // Builds the pyramid of every slot that holds an image, once; a slot whose build fails keeps
  // an empty pyramid. Always kStatusOk.
  gCStatus Prepare();
  // Slot 0 or 4 holds an image of at least 2 x 2 pixels.
  bool HasImage() const;

  FPoint GetSheetPosition() const { return position_; }
  void SetSheetPosition(const FPoint& position) { position_ = position; }
  // Slot 4's size when it holds an image, else slot 0's.
  IPoint GetSize() const { return size_; }
  bool IsPrepared() const { return prepared_ != 0; }
  // Borrowed; null for an empty slot or one outside 0..7.
  CImageBase* GetImage(int32_t slot) const;
  const CGaussianPyramid* GetPyramid(int32_t slot) const;

  // One sticker record: each slot's image as a PNG, then the position.
  gCStatus Write(gCStream* stream) const;
  // One sticker record whose `size` counts its 12-byte head, the stream standing at the head.
  // kStatusReadWrite for a record that is not one or does not fit, kStatusNoMemory when a slot
  // cannot be had; a slot whose image does not decode stays empty. The stream is left at the
  // record's end.
  gCStatus Read(gCStream* stream, int64_t size);

 private:
  CImageBase* images_[kSlotCount] = {};
  IPoint size_;
  FPoint position_{-1.0f, -1.0f};
  uint32_t prepared_ = 0;
  CGaussianPyramid pyramids_[kSlotCount];
};
