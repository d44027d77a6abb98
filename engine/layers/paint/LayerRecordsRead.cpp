// Reading a paint layer's records back, each bounded by the record it lies in.
#include <cmath>

#include "engine/cells/CellPlanes.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"

namespace {

// The fields every surface record holds; the optional tail follows in two groups of 8 bytes.
constexpr int64_t kSurfaceMinBytes = 40;
constexpr float kDefaultPaperDepth = 0.5f;
constexpr float kDefaultPaperScale = 0.5f;

float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

float LayerRecordsReadLoadScaleOf(const LayerReadScope& scope) {
  const float f = scope.context ? scope.context->loadScale : 1.0f;
  return std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

}  // namespace

gCStatus CLayer::ReadProperties(gCStream* stream, uint32_t tag, int64_t& size,
                                const LayerReadScope& scope) {
  switch (tag) {
    case kLayerSurfaceTag:
      return ReadSurface(stream, size, scope);
    case kLayerNegativeDepthTag: {
      int32_t v = 0;
      if (size < 4) return kStatusReadWrite;
      const gCStatus status = stream->ReadInt32(&v);
      if (status != 0) return status;
      if (v != 0) paperDepth_ = -std::fabs(paperDepth_);
      return kStatusOk;
    }
    case kLayerPaperImageTag:
      // Painting files since the canvas paper moved out of layer 0 carry it elsewhere; here it
      // is the canvas's grain, and the layer's own comes as its own record. A record that does
      // not carry the canvas paper holds the layer's own paper, for layer 0 too.
      if (scope.context && scope.context->fileVersion >= kPaintingVersionOwnPaper &&
          scope.context->layerIndex == 0 && inPaper_.selfContained)
        return kStatusOk;
      return ReadPaperImage(stream, size);
    case kLayerOwnPaperImageTag:
      return ReadPaperImage(stream, size);
    case kLayerPlaneCountTag:
      return ReadPlanes(stream, size, scope);
    case kLayerPaperImageIdTag: {
      uint64_t id = 0;
      if (size < 8 || stream->ReadUInt64(&id) != 0 || id == 0) return kStatusOk;
      PaperImageQuery query;
      query.id = id;
      (void)ForwardToEngineNoFlag(kMsgFindPaperImage, 0,
                                  reinterpret_cast<uintptr_t>(&query));  // the answer is query
      // An id nobody knows any more leaves the paper as it is.
      if (query.image) (void)SetPaperImage(query.image);  // refused only under lockAll
      return kStatusOk;
    }
    case kLayerContentOffsetTag: {
      FPoint offset;
      if (size < 8 || stream->ReadFPoint(&offset) != 0 || !std::isfinite(offset.x) ||
          !std::isfinite(offset.y))
        offset = {};
      contentOffset_ = offset;
      return kStatusOk;
    }
    default:
      return CLayerBase::ReadProperties(stream, tag, size, scope);
  }
}

gCStatus CLayer::ReadSurface(gCStream* stream, int64_t size, const LayerReadScope& scope) {
  if (size < kSurfaceMinBytes) return kStatusReadWrite;
  inPaper_ = InPaper{};
  float ignored = 0.0f;
  float opacity = 1.0f;
  int32_t visible = 1;
  int32_t selfContained = 0;
  gCStatus status;
  if ((status = stream->ReadUInt32(&inPaper_.colour)) != 0 ||
      (status = stream->ReadFloat(&inPaper_.shine)) != 0 ||
      (status = stream->ReadFloat(&inPaper_.depth)) != 0 ||
      (status = stream->ReadFloat(&inPaper_.reflect)) != 0 ||
      (status = stream->ReadFloat(&inPaper_.scale)) != 0 ||
      (status = stream->ReadFloat(&ignored)) != 0 || (status = stream->ReadFloat(&opacity)) != 0 ||
      (status = stream->ReadFloat(&inPaper_.opacity)) != 0 ||
      (status = stream->ReadInt32(&visible)) != 0 ||
      (status = stream->ReadInt32(&selfContained)) != 0)
    return status;
  inPaper_.selfContained = selfContained != 0 ? 1u : 0u;
  // Held as the property record holds it: round(opacity x 256) must see a number.
  opacity_ = std::isnan(opacity) ? 1.0f : opacity < 0.0f ? 0.0f : opacity > 1.0f ? 1.0f : opacity;
  visible_ = visible != 0 ? 1 : 0;
  const float factor = LayerRecordsReadLoadScaleOf(scope);
  int64_t left = size - kSurfaceMinBytes;
  if (left >= 8) {
    float depth = 0.0f, scale = 0.0f;
    if ((status = stream->ReadFloat(&depth)) != 0 || (status = stream->ReadFloat(&scale)) != 0)
      return status;
    paperDepth_ = FiniteOr(depth, kDefaultPaperDepth);
    paperScale_ = FiniteOr(scale, kDefaultPaperScale);
    if (factor != 1.0f) {
      float t = SliderToScale(paperScale_) * factor;
      if (!(t >= 0.5f)) t = 0.5f;
      paperScale_ = ScaleToSlider(t);
    }
    left -= 8;
    if (left >= 8) {
      FPoint offset;
      if ((status = stream->ReadFPoint(&offset)) != 0) return status;
      paperOffset_ = {FiniteOr(offset.x, 0.0f) * factor, FiniteOr(offset.y, 0.0f) * factor};
      paperOffsetRead_ = 1;
    }
  }
  MarkWholeChanged();
  if (!paperOffsetRead_) CentrePaperOffset();
  return kStatusOk;
}

gCStatus CLayer::ReadPaperImage(gCStream* stream, int64_t size) {
  // A paper that cannot be read or decoded leaves the paper as it was: the paint matters more.
  CMemBlock bytes;
  if (size <= 0 || bytes.SetSize(static_cast<uint64_t>(size), 0) == 0) return kStatusOk;
  if (stream->ReadBytes(bytes.GetData(), static_cast<uint64_t>(size)) != 0) return kStatusOk;
  CImage8 image;
  if (LoadImageFromMemory(&bytes, &image) != 0 || !image.IsAllocated()) return kStatusOk;
  (void)SetPaperImage(&image);  // refused only under lockAll, which keeps the old paper
  if (!paperOffsetRead_) CentrePaperOffset();
  return kStatusOk;
}

gCStatus CLayer::ReadPlanes(gCStream* stream, int64_t& size, const LayerReadScope& scope) {
  int32_t count = 0;
  if (size < 4) return kStatusReadWrite;
  gCStatus status = stream->ReadInt32(&count);
  if (status != 0) return status;
  // A layer without planes (a count of 0, or below) simply has no paint; its name, settings
  // and paper follow in records of their own and must not be lost with it.
  if (count < 0) count = 0;
  if (count > static_cast<int32_t>(kCellPlaneCount)) return kStatusReadWrite;
  uint64_t pos = 0;
  if ((status = stream->GetPosition(&pos)) != 0) return status;
  pos += static_cast<uint64_t>(size) - 4;
  MarkWholeChanged();
  // The records are found first and the planes read together; a bad record ends the planes
  // where it stands, after those before it are read.
  CPaintCellMap::PlaneRecord records[kCellPlaneCount];
  uint32_t found = 0;
  gCStatus bad = kStatusOk;
  for (int32_t i = 0; i < count; ++i) {
    if ((bad = stream->Seek(pos)) != 0) break;
    if (scope.enclosingEnd < pos || scope.enclosingEnd - pos < kChunkHeaderSize) {
      bad = kStatusInvalidFile;
      break;
    }
    ChunkHeader header;
    if ((bad = ReadChunkHeader(stream, &header)) != 0) break;
    // The planes follow the count directly; anything else there is damage.
    if (header.tag != kLayerPlaneTag) {
      bad = kStatusReadWrite;
      break;
    }
    const uint64_t room = scope.enclosingEnd - pos - kChunkHeaderSize;
    if (header.size < 0 || static_cast<uint64_t>(header.size) > room) {
      bad = kStatusInvalidFile;
      break;
    }
    uint64_t start = 0;
    if ((bad = stream->GetPosition(&start)) != 0) break;
    records[found++] = {start, static_cast<uint64_t>(header.size)};
    // The next plane starts at this record's end, wherever the plane's decoder stopped.
    pos += kChunkHeaderSize + static_cast<uint64_t>(header.size);
  }
  if ((status = cells_.ReadPlanes(stream, records, found)) != 0) return status;
  if (bad != 0) return bad;
  for (uint32_t i = 0; i < found; ++i)
    size += static_cast<int64_t>(records[i].size) + static_cast<int64_t>(kChunkHeaderSize);
  const int64_t total = stream->GetLength();
  if (scope.progress && total > 0)
    (void)scope.progress->SetFraction(
        static_cast<float>(static_cast<double>(pos) / static_cast<double>(total)));  // shown
  width_ = static_cast<uint32_t>(GetWidth());
  height_ = static_cast<uint32_t>(GetHeight());
  MarkWholeChanged();
  // Only the painting reader gives a layer index; clipboard and undo reads give none.
  readFromPainting_ = scope.context && scope.context->layerIndex >= 0;
  return RefreshThumbnail(LayerSizeOf(*this));
}

void CLayer::CentrePaperOffset() {
  IPoint canvas;
  if (!paperImage_ || !GetLayerEngineHost()->GetCanvasSize(&canvas)) return;
  const int64_t iw = paperImage_->GetWidth();
  const int64_t ih = paperImage_->GetHeight();
  if (iw <= 0 || ih <= 0) return;
  int64_t ox = std::llround(static_cast<double>(iw - canvas.x) * 0.5) % iw;
  int64_t oy = std::llround(static_cast<double>(ih - canvas.y) * 0.5) % ih;
  if (ox < 0) ox += iw;
  if (oy < 0) oy += ih;
  paperOffset_ = {static_cast<float>(ox), static_cast<float>(oy)};
}
