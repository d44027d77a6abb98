/*
 * Saves and loads the manager's canvas paper and canvas image as one container of tagged, sized
 * sub-records. Writing leaves room for the container's size and fills it in at the end. Reading
 * walks the sub-records by their declared sizes and hands each to ReadRecord, so an unknown or
 * unreadable one is stepped over. What depends on several records, the reduced canvas image and a
 * default paper offset, is worked out after the walk.
 */
#include <cmath>

#include "engine/layers/base/LayerReadContext.h"
#include "engine/layers/canvasimage/ImagePayload.h"
#include "engine/layers/detail/PaperValues.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageChunk.h"

namespace {

constexpr int64_t kSmallestManagerRecord = 20;

// Without a context the stored sizes are taken unscaled.
float LoadScaleOf(const LayerReadContext* context) { return context ? context->loadScale : 1.0f; }

// The stream back at the container's end after damage; kStatusReadWrite unless the seek itself
// failed.
gCStatus LeaveAt(gCStream* stream, int64_t end) {
  const gCStatus status = stream->Seek(static_cast<uint64_t>(end));
  return status != 0 ? status : kStatusReadWrite;
}

}  // namespace

gCStatus CLayerManager::Write(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = stream->WriteUInt32(kManagerRecordTag);
  // A placeholder until the length is known. Read refuses a size of 0, so a container whose
  // writing broke off here is not taken for a complete one.
  if (status == 0) status = stream->WriteInt64(0);
  if (status != 0) return status;
  const int64_t start = stream->Tell();
  if (start < 0) return kStatusReadWrite;
  // An image without pixels gets no sub-record at all.
  if (paperImage_ && paperImage_->IsAllocated()) {
    status = WriteChunkImage(stream, kManagerPaperImageTag, paperImage_, gCString(u"PNG"));
    if (status != 0) return status;
  }
  if ((status = WriteChunkUInt32(stream, kManagerPaperColourTag, paperColour_)) != 0 ||
      (status = WriteChunkFloat32(stream, kManagerPaperShineTag, paperShine_)) != 0 ||
      (status = WriteChunkFloat32(stream, kManagerPaperReflectTag, paperReflect_)) != 0 ||
      (status = WriteChunkFloat32(stream, kManagerPaperOpacityTag, paperOpacity_)) != 0 ||
      (status = WriteChunkFloat32(stream, kManagerPaperDepthTag, paperDepth_)) != 0 ||
      (status = WriteChunkFloat32(stream, kManagerPaperScaleTag, paperScale_)) != 0 ||
      (status = WriteChunkInt32(stream, kManagerPaperFlagTag, static_cast<int32_t>(paperFlag_))) !=
          0)
    return status;
  if (canvasImage_.image) {
    // Read expects a 64-bit size right after every tag, so what is written next must begin with
    // one.
    status = stream->WriteUInt32(kCanvasImageContainerTag);
    if (status == 0) status = WriteCanvasImageRecord(canvasImage_, stream, 1);
    if (status != 0) return status;
  }
  status = WriteChunkFPoint(stream, kManagerPaperOffsetTag, &paperOffset_);
  if (status == 0) status = WriteChunkString(stream, kManagerPaperNameTag, paperName_);
  if (status != 0) return status;
  const int64_t end = stream->Tell();
  if (end < 0) return kStatusReadWrite;
  // The size field is the 8 bytes just before the body. With start = 112 and end = 512, 400 is
  // written at 104, and the stream then returns to 512 so that later data follows the container.
  status = stream->Seek(static_cast<uint64_t>(start - 8));
  if (status == 0) status = stream->WriteInt64(end - start);
  if (status == 0) status = stream->Seek(static_cast<uint64_t>(end));
  return status;
}

gCStatus CLayerManager::Read(gCStream* stream, const LayerReadContext* context) {
  if (!stream) return kStatusBadParameter;
  // The reduced image and the offset are cleared up front, as neither may survive from an earlier
  // document. The other settings keep their values when their sub-record is absent.
  delete reducedCanvasImage_;
  reducedCanvasImage_ = nullptr;
  paperOffset_ = FPoint{};
  offsetRead_ = 0;
  uint32_t tag = 0;
  int64_t size = 0;
  gCStatus status = stream->ReadUInt32(&tag);
  if (status == 0) status = stream->ReadInt64(&size);
  if (status != 0) return status;
  const int64_t start = stream->Tell();
  const int64_t length = stream->GetLength();
  if (tag != kManagerRecordTag || start < 0 || length < start) return kStatusReadWrite;
  // Compared by subtraction, since start + size could overflow with a damaged size; the line
  // before ensures that length - start is not negative.
  if (size < kSmallestManagerRecord || size > length - start) return kStatusReadWrite;
  int64_t consumed = 0;
  while (consumed < size) {
    uint32_t subTag = 0;
    int64_t subSize = 0;
    status = stream->ReadUInt32(&subTag);
    if (status == 0) status = stream->ReadInt64(&subSize);
    if (status != 0) return status;
    // Measured against the container: a sub-record may not reach past its end, and a negative
    // size would never advance.
    if (subSize < 0 || subSize > size - consumed - static_cast<int64_t>(kChunkHeaderSize))
      return LeaveAt(stream, start + size);
    (void)ReadRecord(stream, subTag, subSize, context);  // a bad sub-record skips itself
    // Advances by the declared size, not by what ReadRecord consumed, so the seek lands on the
    // next header even after a short or failed read.
    consumed += subSize + static_cast<int64_t>(kChunkHeaderSize);
    status = stream->Seek(static_cast<uint64_t>(start + consumed));
    if (status != 0) return status;
  }
  status = stream->Seek(static_cast<uint64_t>(start + size));
  if (status != 0) return status;
  RebuildReducedCanvasImage();
  // Waits for the end of the walk because centring needs the paper image, whose record may come
  // after or before the others.
  if (!offsetRead_) SetDefaultPaperOffset();
  return kStatusOk;
}

// Applies one sub-record to the manager. It need not leave the stream at the record's end, because
// Read seeks there itself, and Read also ignores the status returned.
gCStatus CLayerManager::ReadRecord(gCStream* stream, uint32_t tag, int64_t size,
                                   const LayerReadContext* context) {
  if (!stream) return kStatusBadParameter;
  const float g = LoadScaleOf(context);
  float v = 0.0f;
  gCStatus status = kStatusOk;
  switch (tag) {
    case kCanvasImageContainerTag:
      return ReadCanvasImageRecord(&canvasImage_, stream, size, g);
    case kManagerPaperImageTag:
      ReadPaperImage(stream, size);
      return kStatusOk;
    case kManagerPaperColourTag:
      return stream->ReadUInt32(&paperColour_);
    case kManagerPaperShineTag:
    case kManagerPaperReflectTag:
    case kManagerPaperOpacityTag:
    case kManagerPaperDepthTag:
      if ((status = stream->ReadFloat(&v)) != 0) return status;
      // The four settings share one float read but differ in their fallback value; a failed read
      // has already returned and left the field alone.
      if (tag == kManagerPaperShineTag) paperShine_ = UnitOr(v, kDefaultManagerShine);
      if (tag == kManagerPaperReflectTag) paperReflect_ = UnitOr(v, 0.0f);
      if (tag == kManagerPaperOpacityTag) paperOpacity_ = UnitOr(v, 1.0f);
      if (tag == kManagerPaperDepthTag) paperDepth_ = FiniteOr(v, kDefaultPaperDepth);
      return kStatusOk;
    case kManagerPaperScaleTag: {
      // Unlike the settings above, an unreadable scale counts as slider value 1 and still goes
      // through the load scale.
      if (stream->ReadFloat(&v) != 0) v = 1.0f;
      // The load scale multiplies the real scale, not the slider position, hence the conversion
      // there and back.
      const float s = SliderToScale(v) * g;
      paperScale_ = std::isfinite(s) ? ScaleToSlider(s) : kDefaultPaperScale;
      return kStatusOk;
    }
    case kManagerPaperFlagTag: {
      int32_t flag = 0;
      if ((status = stream->ReadInt32(&flag)) != 0) return status;
      paperFlag_ = static_cast<uint32_t>(flag);
      return kStatusOk;
    }
    case kManagerPaperOffsetTag: {
      FPoint p;
      if ((status = stream->ReadFPoint(&p)) != 0) return status;
      // The offset follows the load scale: a stored 10 at scale 0.5 becomes 5.
      paperOffset_.x = FiniteOr(p.x * g, 0.0f);
      paperOffset_.y = FiniteOr(p.y * g, 0.0f);
      // Set only after a complete read, so a truncated offset record still gets the centred
      // default.
      offsetRead_ = 1;
      return kStatusOk;
    }
    case kManagerPaperNameTag: {
      gCString name;
      if ((status = ReadChunkString(stream, size, &name)) != 0) return status;
      name.TrimSet(gCString(u"\t \n\r"));
      return paperName_.Assign(name);
    }
    default:
      return kStatusOk;
  }
}

// The image is stored only once its payload has loaded; after a failure it is deleted here and
// ReadRecord still reports success.
void CLayerManager::ReadPaperImage(gCStream* stream, int64_t size) {
  DropPaperImage();
  auto* image = new CImage8();
  if (image && LoadImagePayload(stream, size, image) != 0) {
    delete image;
    return;
  }
  paperImage_ = image;
}

void CLayerManager::SetDefaultPaperOffset() {
  // Without a canvas there is nothing to centre on, and the offset keeps the zero that Read gave
  // it.
  if (!canvas_) return;
  const int64_t pw = paperImage_ ? paperImage_->GetWidth() : 0;
  const int64_t ph = paperImage_ ? paperImage_->GetHeight() : 0;
  // Also keeps a zero paper size away from the remainder below.
  if (pw <= 0 || ph <= 0) {
    paperOffset_ = FPoint{};
    return;
  }
  auto centred = [](int64_t paper, int64_t canvas) {
    // Half the size difference, wrapped into 0 to paper - 1 because the grain repeats. Paper 256
    // on canvas 1000 gives -372, remainder -116, and adding 256 gives 140.
    int64_t r = std::llround(static_cast<double>(paper - canvas) * 0.5) % paper;
    if (r < 0) r += paper;
    return static_cast<float>(r);
  };
  paperOffset_.x = centred(pw, canvas_->GetCanvasWidth());
  paperOffset_.y = centred(ph, canvas_->GetCanvasHeight());
}
