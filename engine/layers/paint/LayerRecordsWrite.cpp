// The paint layer's stored forms: the layer record with its cells (painting files and the
// clipboard), the settings alone (undo records) and a text or sticker layer once more as
// plain paint.
#include <cmath>

#include "engine/cells/CellPlanes.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageChunk.h"
#include "framework/shell/gCProgress.h"

namespace {

// Fourteen fields of four bytes each: the colour, seven head floats, two integers and four tail
// floats, so 14 * 4 = 56. The chunk header goes out with this size before WriteSurfaceInfo runs,
// so a field added or removed there must change this number too.
constexpr int64_t kSurfaceRecordBytes = 56;
// Progress steps for each plane, indexed by plane number. They add up to 10 for one layer, and a
// layer saved without planes takes none of them.
constexpr uint32_t kPlaneWeights[kCellPlaneCount] = {4, 2, 2, 1, 1};

// The canvas's own paper, as the engine answers for layer index -1; the defaults without one.
PaperSettings CanvasPaper(CLayer* layer) {
  // The status of the request is dropped, so an unanswered one simply leaves the default values in
  // place.
  PaperSettings paper;
  (void)layer->ForwardToEngineNoFlag(kMsgPaperSettings, static_cast<uint64_t>(-1),
                                     reinterpret_cast<uintptr_t>(&paper));  // 0: not answered
  return paper;
}

gCStatus WritePng(gCStream* stream, uint32_t tag, CImage8* image) {
  return WriteChunkImage(stream, tag, image, gCString(u"PNG"));
}

// The bounding box of the selected pixels (high byte below 0xFF) of a layer-sized mask.
// kStatusNoMemory when it cannot be locked; an empty rectangle when nothing is selected.
gCStatus SelectedBounds(CImage16* mask, IRect* out) {
  *out = {0, 0, 0, 0};
  uint8_t* first = nullptr;
  if (mask->LockAll(&first) != 0 || !first) return kStatusNoMemory;
  const int64_t stride = mask->GetLockedStride();
  // The minimums start past the last pixel and the maximums before the first, so the first
  // selected pixel sets all four. maxX still at -1 after the loop means that nothing was selected.
  int32_t minX = mask->GetWidth(), minY = mask->GetHeight(), maxX = -1, maxY = -1;
  for (int32_t y = 0; y < mask->GetHeight(); ++y) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(first + y * stride);
    for (int32_t x = 0; x < mask->GetWidth(); ++x) {
      if ((row[x] >> 8) >= 0xFF) continue;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  // Right and bottom are exclusive: a single selected pixel at (3, 5) gives {3, 5, 4, 6}.
  if (maxX >= 0) *out = {minX, minY, maxX + 1, maxY + 1};
  return kStatusOk;
}

}  // namespace

// Writes a fixed sequence without a header of its own; the callers put kLayerSurfaceTag in front.
// With selfContained the head carries the canvas's paper, otherwise zeros and the layer's own
// depth and scale.
gCStatus CLayer::WriteSurfaceInfo(gCStream* stream, uint32_t absDepth, uint32_t selfContained) {
  if (!stream) return kStatusBadParameter;
  PaperSettings canvas;
  if (selfContained) canvas = CanvasPaper(this);
  // With absDepth the sign is lost here, and the callers that ask for it add a
  // kLayerNegativeDepthTag chunk to keep it.
  const float depth = absDepth ? std::fabs(paperDepth_) : paperDepth_;
  const float canvasDepth = absDepth ? std::fabs(canvas.depth) : canvas.depth;
  gCStatus status;
  if ((status = stream->WriteUInt32(selfContained ? canvas.colour : 0)) != 0) return status;
  const float head[] = {selfContained ? canvas.shine : 0.0f,
                        selfContained ? canvasDepth : depth,
                        selfContained ? canvas.reflect : 0.0f,
                        selfContained ? canvas.scale : paperScale_,
                        0.0f,
                        opacity_,
                        selfContained ? static_cast<float>(canvas.opacity) / 255.0f : 0.0f};
  for (float v : head)
    if ((status = stream->WriteFloat(v)) != 0) return status;
  if ((status = stream->WriteInt32(static_cast<int32_t>(visible_))) != 0) return status;
  if ((status = stream->WriteInt32(selfContained ? 1 : 0)) != 0) return status;
  // The layer's own paper values are written in both modes, so they survive even when the head was
  // filled from the canvas.
  const float tail[] = {depth, paperScale_, paperOffset_.x, paperOffset_.y};
  for (float v : tail)
    if ((status = stream->WriteFloat(v)) != 0) return status;
  return kStatusOk;
}

gCStatus CLayer::WriteFile(gCStream* stream, uint32_t selfContained, CImage16* mask,
                           gCProgress* progress) {
  if (!stream) return kStatusBadParameter;
  // A page file that cannot be read must fail the save, not write a layer without paint.
  ResidentScope resident(cells_);
  if (resident.Status() != 0) return resident.Status();
  // The record's length depends on the images and planes that follow, so it is opened here and
  // closed by EndChunk. A return in between leaves an unfinished record, so a failed status means
  // the stream holds no usable layer.
  ChunkSizePatch record;
  gCStatus status = BeginChunk(stream, GetRecordTag(), &record);
  if (status != 0) return status;
  if ((status = WriteChunkHeader(stream, kLayerSurfaceTag, kSurfaceRecordBytes)) != 0 ||
      (status = WriteSurfaceInfo(stream, 1, selfContained)) != 0)
    return status;
  if (selfContained) {
    const PaperSettings canvas = CanvasPaper(this);
    if (canvas.grainImage &&
        (status = WritePng(stream, kLayerPaperImageTag, canvas.grainImage)) != 0)
      return status;
  }
  // A self-contained record can hold two paper images. The canvas's grain then takes
  // kLayerPaperImageTag and the layer's own image moves to a separate tag, so the two cannot be
  // confused.
  if (paperImage_ &&
      (status = WritePng(stream, selfContained ? kLayerOwnPaperImageTag : kLayerPaperImageTag,
                         paperImage_)) != 0)
    return status;
  const bool noPaint = cells_.FreeEmptyTiles();
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  IRect written{0, 0, w, h};
  bool useMask = false;
  // A mask of another size is ignored, and so is one with nothing selected: in both cases the
  // whole layer is written.
  if (mask && mask->GetWidth() == w && mask->GetHeight() == h) {
    IRect selected;
    if ((status = SelectedBounds(mask, &selected)) != 0) return status;
    if (selected.right > selected.left) {
      written = selected;
      useMask = true;
    }
  }
  if (type_ == kLayerPaint) {
    if (!noPaint) {
      CImNav16 maskNav(mask, &written);
      // The view is built even when no mask is in use, so a failed lock counts as an error only
      // when the mask is needed.
      if (useMask && !maskNav.IsLocked()) return kStatusNoMemory;
      if ((status = WriteChunkInt32(stream, kLayerPlaneCountTag, 5)) != 0) return status;
      for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
        CImNav16* m = useMask ? &maskNav : nullptr;
        uint32_t compressed = 0;
        // The estimate also chooses the encoding, and its size goes into the header before the
        // data. WritePlane must therefore get the same mask and plane and the matching choice,
        // passed inverted: 0 for compressed, 1 for plain.
        const int64_t size = cells_.EstimatePlaneSize(m, plane, &compressed);
        if ((status = WriteChunkHeader(stream, kLayerPlaneTag, size)) != 0) return status;
        if ((status = cells_.WritePlane(stream, m, plane, compressed ? 0u : 1u)) != 0)
          return status;
        // The bar is only shown; a save is not cancelled half way through a layer.
        if (progress) (void)progress->SetStep(kPlaneWeights[plane]);
      }
    }
    // The offset of the written area's centre from the layer's centre. In a layer 100 wide, a
    // selection from 20 to 40 gives 30 - 50 = -20; a whole layer gives 0.
    const FPoint centre{
        static_cast<float>(written.left + written.right) * 0.5f - static_cast<float>(w) * 0.5f,
        static_cast<float>(written.top + written.bottom) * 0.5f - static_cast<float>(h) * 0.5f};
    if ((status = WriteChunkFPoint(stream, kLayerContentOffsetTag, &centre)) != 0) return status;
  }
  if (paperDepth_ < 0.0f && (status = WriteChunkInt32(stream, kLayerNegativeDepthTag, 1)) != 0)
    return status;
  if ((status = WriteExtraRecords(stream, mask)) != 0) return status;
  if ((status = EndChunk(stream, record)) != 0) return status;
  // The properties follow the closed record and are not counted in its size.
  return WriteProperties(stream, 0);
}

// Stores the signed depth, so no separate chunk for the sign is needed, and names the paper image
// by its id instead of embedding it.
gCStatus CLayer::Write(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  gCStatus status;
  if ((status = WriteChunkHeader(stream, kLayerSurfaceTag, kSurfaceRecordBytes)) != 0 ||
      (status = WriteSurfaceInfo(stream, 0, 0)) != 0)
    return status;
  if ((status = WriteChunkUInt64(stream, kLayerPaperImageIdTag, paperImageId_)) != 0) return status;
  return WriteProperties(stream, 1);
}

gCStatus CLayer::WriteRasterCopy(gCStream* stream, uint32_t selfContained, gCProgress* progress) {
  // Other layer types write nothing and still succeed, so a caller need not check the type first.
  if (type_ != kLayerText && type_ != kLayerSticker) return kStatusOk;
  if (!stream) return kStatusBadParameter;
  ResidentScope resident(cells_);
  if (resident.Status() != 0) return resident.Status();
  gCStatus status = WriteChunkInt32(stream, kLayerRasterCopyTag, 1);
  if (status != 0) return status;
  ChunkSizePatch record;
  // The tag is fixed instead of coming from GetRecordTag, so that the copy is stored as a paint
  // layer whatever this layer's type is.
  if ((status = BeginChunk(stream, kPaintLayerRecordTag, &record)) != 0) return status;
  if ((status = WriteChunkHeader(stream, kLayerSurfaceTag, kSurfaceRecordBytes)) != 0 ||
      (status = WriteSurfaceInfo(stream, 1, selfContained)) != 0)
    return status;
  // Only one paper image goes into the copy, always under the same tag: the canvas's grain when
  // self-contained, else the layer's own.
  CImage8* paper = selfContained ? CanvasPaper(this).grainImage : paperImage_;
  if (paper && (status = WritePng(stream, kLayerPaperImageTag, paper)) != 0) return status;
  if ((status = WriteChunkInt32(stream, kLayerPlaneCountTag, 5)) != 0) return status;
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    uint32_t compressed = 0;
    // Without a mask each plane covers the whole layer, which is why the content offset below is
    // zero.
    const int64_t size = cells_.EstimatePlaneSize(nullptr, plane, &compressed);
    if ((status = WriteChunkHeader(stream, kLayerPlaneTag, size)) != 0) return status;
    if ((status = cells_.WritePlane(stream, nullptr, plane, compressed ? 0u : 1u)) != 0)
      return status;
    if (progress) (void)progress->SetStep(kPlaneWeights[plane]);  // shown only
  }
  const FPoint origin{0.0f, 0.0f};
  if ((status = WriteChunkFPoint(stream, kLayerContentOffsetTag, &origin)) != 0) return status;
  if (paperDepth_ < 0.0f && (status = WriteChunkInt32(stream, kLayerNegativeDepthTag, 1)) != 0)
    return status;
  if ((status = EndChunk(stream, record)) != 0) return status;
  return WriteProperties(stream, 0);
}
