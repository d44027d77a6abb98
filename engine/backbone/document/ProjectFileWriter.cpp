// The one writer of the painting file.
#include "engine/backbone/document/ProjectFileWriter.h"

#include <cmath>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/gCProgress.h"

namespace {

// In pixels, the longest side a thumbnail may have; smaller paintings keep their own size.
constexpr int32_t kThumbnailSide = 200;
// A count above this is taken as none at all rather than cut down to the limit; see OwnedCount.
constexpr uint32_t kMostOwned = 65535;

// The text is converted before anything is written, so a failed conversion leaves the stream
// untouched. The CR LF is what ends the line for the reader, which drops it again.
gCStatus WriteLine(gCStream* stream, const gCString& text) {
  const gCByteString bytes = text.ToAnsi();
  if (bytes.Failed()) return kStatusNoMemory;
  gCStatus status = stream->WriteBytes(bytes.CStr(), bytes.Size());
  if (status == 0) status = stream->WriteBytes("\r\n", 2);
  return status;
}

// Writes the bare 16-bit units with neither length nor terminator; a caller whose reader needs an
// end mark has to add it.
gCStatus WriteUnits(gCMemFile* out, const gCString& text) {
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    const gCStatus status = out->WriteUInt16(static_cast<uint16_t>(text.CharAt(i)));
    if (status != 0) return status;
  }
  return kStatusOk;
}

// The payload is complete in memory, so its final size can go into the chunk header at once and
// nothing has to be patched afterwards. An empty payload still gives a record, a header with size
// 0.
gCStatus WriteMemoryRecord(gCStream* stream, uint32_t tag, gCMemFile& memory) {
  const int64_t size = memory.GetSize();
  gCStatus status = WriteChunkHeader(stream, tag, size);
  if (status == 0 && size > 0)
    status = stream->WriteBytes(memory.GetData(), static_cast<uint64_t>(size));
  return status;
}

// The name always ends in a NUL unit, an empty one too: without it the reader would take the
// width for the name.
gCStatus WriteHeaderRecord(gCStream* stream, const CProjectInfo& info) {
  // The record's size depends on the name, so the payload is collected first. A name of 3 units
  // gives 3 * 2 bytes, 2 for the NUL and 4 each for width and height: 16 bytes.
  gCMemFile memory;
  gCStatus status = WriteUnits(&memory, info.name);
  if (status == 0) status = memory.WriteUInt16(0);
  if (status == 0) status = memory.WriteInt32(static_cast<int32_t>(info.width));
  if (status == 0) status = memory.WriteInt32(static_cast<int32_t>(info.height));
  if (status == 0) status = WriteMemoryRecord(stream, ptgtag::kHeader, memory);
  return status;
}

// Encodes first, so that an image that cannot be encoded leaves no record behind.
gCStatus EncodePng(CImageBase* image, const ImageSaveParams& params, gCMemFile* out) {
  return SaveImageAs(out, image, gCString(u"PNG"), params);
}

// encodingMayFail forgives the encoder alone: the record is then left out and the save goes on. A
// stream that fails while the record is being written is reported in either case, because the file
// is then incomplete.
gCStatus WriteImageRecord(gCStream* stream, uint32_t tag, CImageBase* image,
                          const ImageSaveParams& params, bool encodingMayFail) {
  gCMemFile memory;
  const gCStatus encoded = EncodePng(image, params, &memory);
  if (encoded != 0) return encodingMayFail ? kStatusOk : encoded;
  return WriteMemoryRecord(stream, tag, memory);
}

// Rounds to the nearest whole number, 71.6 to 72. A negative resolution becomes 0 before the cast,
// which would otherwise turn it into a huge unsigned value; fmax also turns a NaN into 0.
uint32_t PreviewDpi(const CProjectInfo& info) {
  return static_cast<uint32_t>(std::lround(std::fmax(info.resolution, 0.0f)));
}

// The thumbnail (the display image within kThumbnailSide) and the full-size image, encoded;
// whether the thumbnail could be made at all.
bool EncodePreviews(CImage* display, uint32_t dpi, gCMemFile* thumbnailOut,
                    gCStatus* thumbnailStatus, gCMemFile* fullOut, gCStatus* fullStatus) {
  const ImageSaveParams params{85, dpi, dpi};
  const double w = display->GetWidth();
  const double h = display->GetHeight();
  // The factor both sides are divided by, so the proportions stay. 1600 x 1000 gives 1600 / 200 =
  // 8 and a thumbnail of 200 x 125.
  double s = std::fmax(w, h) / kThumbnailSide;
  // Keeps a small painting from being enlarged: 100 x 50 gives 0.5, which is raised to 1, and the
  // thumbnail stays 100 x 50.
  if (s < 1.0) s = 1.0;
  const auto tw = static_cast<int32_t>(std::lround(w / s));
  const auto th = static_cast<int32_t>(std::lround(h / s));
  CImage thumbnail;
  // When this fails, thumbnailStatus is not touched, so a caller has to look at the returned bool
  // before it trusts that status. The full-size image is encoded either way.
  const bool made = thumbnail.Create(tw, th) == 0 && CopyImage(&thumbnail, display, true) == 0;
  if (made) *thumbnailStatus = EncodePng(&thumbnail, params, thumbnailOut);
  *fullStatus = EncodePng(display, params, fullOut);
  return made;
}

// Previews that cannot be encoded are left out: the painting itself matters more.
gCStatus WritePreviews(gCStream* stream, CCanvas* canvas, const CProjectInfo& info,
                       PreviewEncoding* ahead) {
  // Finish waits for an encoding that was started earlier, so its buffers may be read from here
  // on. It returns false when none was started, and the previews are then encoded below on this
  // thread.
  if (ahead && ahead->Finish()) {
    gCStatus status = kStatusOk;
    // The two previews are judged separately: a thumbnail that failed does not keep the full-size
    // image out of the file.
    if (ahead->thumbnailMade && ahead->thumbnailStatus == kStatusOk)
      status = WriteMemoryRecord(stream, ptgtag::kThumbnail, ahead->thumbnail);
    if (status == kStatusOk && ahead->fullStatus == kStatusOk)
      status = WriteMemoryRecord(stream, ptgtag::kFullImage, ahead->full);
    return status;
  }
  CImage* display = canvas->GetDisplayImage();
  // A canvas with no display image is saved without previews; that is no error.
  if (!display || !display->IsAllocated()) return kStatusOk;
  gCMemFile thumbnail, full;
  gCStatus thumbnailStatus = kStatusOk, fullStatus = kStatusOk;
  if (EncodePreviews(display, PreviewDpi(info), &thumbnail, &thumbnailStatus, &full, &fullStatus) &&
      thumbnailStatus == kStatusOk) {
    const gCStatus status = WriteMemoryRecord(stream, ptgtag::kThumbnail, thumbnail);
    if (status != 0) return status;
  }
  return fullStatus == kStatusOk ? WriteMemoryRecord(stream, ptgtag::kFullImage, full) : kStatusOk;
}

// Each tool fills a memory file with its own settings, so a tool that fails leaves no half record,
// though the records of the tools before it are already in the stream. Empty tool slots are
// skipped.
gCStatus WriteToolRecords(gCStream* stream, PaintingDocumentEngine& engine) {
  for (int32_t i = 0; i < engine.GetToolCount(); ++i) {
    CToolBase* tool = engine.GetTool(i);
    if (!tool) continue;
    gCMemFile memory;
    gCStatus status = tool->WriteSettings(&memory);
    if (status == 0) status = WriteMemoryRecord(stream, ptgtag::kToolSettings, memory);
    if (status != 0) return status;
  }
  return kStatusOk;
}

// The first colour is written twice, packed and as hue, lightness and saturation; the second in
// the latter form alone. Without a colour state no record is written and the save goes on.
gCStatus WriteColourRecords(gCStream* stream, PaintingDocumentEngine& engine) {
  const ColourState* colours = engine.GetColourState();
  if (!colours) return kStatusOk;
  // Starts at 0 so that a query nobody answers still writes a defined value.
  uint32_t realBlending = 0;
  (void)engine.EngineMessage(ptgmsg::kRealBlending, 0, reinterpret_cast<uintptr_t>(&realBlending),
                             0);  // a query: the value is the answer
  const float first[] = {colours->first.hue, colours->first.lightness, colours->first.saturation};
  const float second[] = {colours->second.hue, colours->second.lightness,
                          colours->second.saturation};
  gCStatus status;
  // The top byte is forced to FF whatever PackColour left there: 0x00123456 is written as
  // 0xFF123456.
  if ((status = WriteChunkUInt32(stream, ptgtag::kFirstColourPacked,
                                 PackColour(colours->first) | 0xFF000000u)) != 0 ||
      (status = WriteChunkFloat32(stream, ptgtag::kMetallic, colours->metallic)) != 0 ||
      (status = WriteChunkInt32(stream, ptgtag::kRealBlending,
                                static_cast<int32_t>(realBlending))) != 0 ||
      (status = WriteChunkFloat3(stream, ptgtag::kFirstColourHls, first)) != 0)
    return status;
  return WriteChunkFloat3(stream, ptgtag::kSecondColourHls, second);
}

// Writes the layers from index 0 upwards, then the index of the current one. A layer that was
// paged out is brought in just for its own turn, so a large painting need not be in memory as a
// whole.
gCStatus WriteLayers(gCStream* stream, CCanvas* canvas, bool complete, gCProgress* progress) {
  CLayerManager& layers = canvas->GetLayerManager();
  const int32_t count = layers.GetLayerCount();
  for (int32_t i = 0; i < count; ++i) {
    CLayerBase* layer = layers.GetLayer(i);
    if (!layer) continue;
    // Remembered before paging in, so that layers which were resident stay so after the save.
    const bool wasOut = !layer->IsResident();
    if (wasOut) {
      const gCStatus in = layer->PageIn();
      if (in != 0) return in;
    }
    // Layer 0 of a complete save carries the canvas paper as the file's own paper image.
    const uint32_t selfContained = complete && i == 0 ? 1u : 0u;
    gCStatus status = layer->WriteFile(stream, selfContained, nullptr, progress);
    if (status == 0 && complete) status = layer->WriteRasterCopy(stream, selfContained, progress);
    // Runs after a failed write too, otherwise the layer would stay in memory. The write's status
    // wins over that of paging out, since it came first.
    if (wasOut) {
      const gCStatus out = layer->PageOut();
      if (status == 0) status = out;
    }
    if (status != 0) return status;
  }
  // The order of the two tests matters. With 3 layers an index of 5 becomes 2; with no layers the
  // first test gives -1 and the second lifts it to 0.
  int32_t current = layers.GetCurrentIndex();
  if (current > count - 1) current = count - 1;
  if (current < 0) current = 0;
  // The corrected index goes back into the layer manager as well, so the open painting and the
  // file agree; a save can therefore change the canvas's current layer.
  layers.SetCurrentIndex(current);
  return WriteChunkInt32(stream, ptgtag::kCurrentLayer, current);
}

// The settings and the path are written even when there is no tracing image; only the image record
// depends on one.
gCStatus WriteTracing(gCStream* stream, PaintingDocumentEngine& engine) {
  const TracingSettings t = engine.GetTracing();
  gCStatus status;
  if ((status = WriteChunkInt32(stream, ptgtag::kTracingVisible, t.visible)) != 0 ||
      (status = WriteChunkInt32(stream, ptgtag::kTracingAuto, t.autoTrace)) != 0 ||
      (status = WriteChunkInt32(stream, ptgtag::kTracingScaleMode, t.scaleMode)) != 0 ||
      (status = WriteChunkFloat32(stream, ptgtag::kTracingOpacity, t.opacity)) != 0 ||
      (status = WriteChunkFloat32(stream, ptgtag::kTracingScale, t.scale)) != 0 ||
      (status = WriteChunkFloat32(stream, ptgtag::kTracingValue4, t.value4)) != 0 ||
      (status = WriteChunkIPoint(stream, ptgtag::kTracingOffset, &t.offset)) != 0)
    return status;
  if (t.image && t.image->IsAllocated()) {
    CImage copy(*t.image);
    // Unlike the previews and the selection mask, a tracing image that cannot be encoded ends the
    // save with the encoder's status.
    status = WriteImageRecord(stream, ptgtag::kTracingImage, &copy, DefaultImageSaveParams, false);
    if (status != 0) return status;
  }
  // Written straight into the stream like every name record of the file, so a file gets no
  // NUL unit after the CR LF and a memory stream one; the reader takes either.
  return WriteChunkString(stream, ptgtag::kTracingPath, t.path);
}

// Stores the 16-bit mask as an 8-bit grey image. With the selection off or no mask there is no
// record, and a failure to create or lock an image also just leaves the record out: kStatusOk
// comes back.
gCStatus WriteSelection(gCStream* stream, CCanvas* canvas) {
  CImage16* mask = canvas->GetSelectionMask();
  if (!canvas->GetSelectionOn() || !mask || !mask->IsAllocated()) return kStatusOk;
  CImage8 grey;
  if (grey.Create(mask->GetWidth(), mask->GetHeight()) != 0) return kStatusOk;
  uint8_t* from = nullptr;
  uint8_t* to = nullptr;
  if (mask->LockAll(&from) != 0 || !from) return kStatusOk;
  const int64_t fromStride = mask->GetLockedStride();
  // The mask is already locked at this point, so this way out has to release it.
  if (grey.LockAll(&to) != 0 || !to) {
    (void)mask->UnlockAll();  // nothing was written through it
    return kStatusOk;
  }
  const int64_t toStride = grey.GetLockedStride();
  for (int32_t y = 0; y < mask->GetHeight(); ++y) {
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast to
    // 16-bit units.
    const auto* row = reinterpret_cast<const uint16_t*>(from + y * fromStride);
    // Keeps the high byte: 0xFFFF becomes 255, 0x8000 becomes 128, and anything below 0x0100
    // becomes 0.
    for (int32_t x = 0; x < mask->GetWidth(); ++x)
      to[y * toStride + x] = static_cast<uint8_t>(row[x] >> 8);
  }
  (void)grey.UnlockAll();  // unlocking a plain image cannot fail
  (void)mask->UnlockAll();
  // A mask that cannot be encoded is left out; the painting itself matters more.
  return WriteImageRecord(stream, ptgtag::kSelectionMask, &grey, DefaultImageSaveParams, true);
}

// One text per collection, such as "3|Oils|Flat" for collection 3. The id is part of the text, so
// collections with no category or item chosen can be skipped without shifting the others.
gCStatus WritePresetChoices(gCStream* stream, PaintingDocumentEngine& engine) {
  for (uint32_t i = 0; i < engine.CountPresetCollections(); ++i) {
    const PresetChoice choice = engine.GetPresetChoice(i);
    if (choice.category.IsEmpty() || choice.item.IsEmpty()) continue;
    const gCString bar(u"|");
    const gCString text = gCString::FromInt(choice.collectionId)
                              .Concat(bar)
                              .Concat(choice.category)
                              .Concat(bar)
                              .Concat(choice.item);
    const gCStatus status = WriteChunkString(stream, ptgtag::kPresetChoice, text);
    if (status != 0) return status;
  }
  return kStatusOk;
}

// 65535 is returned as it is, 70000 as 0. The progress total and the record loops both take their
// counts from here, so they agree on what will be written.
uint32_t OwnedCount(PaintingDocumentEngine& engine, PaintingOwner owner) {
  const uint32_t n = engine.CountOwned(owner);
  return n > kMostOwned ? 0 : n;
}

// Writes the two text lines and the version whatever `content` holds, then the records its bits
// ask for, in a fixed order. The first failure returns at once, and what was written until then
// remains in the stream.
gCStatus WriteRecords(PaintingDocumentEngine& engine, CCanvas* canvas, CProjectInfo* info,
                      gCStream* stream, uint32_t content, gCProgress* progress,
                      PreviewEncoding* previews) {
  // An exact comparison, not a bit test: a mask lacking a single bit gets no previews, no script
  // marker, no raster copies and no paper image.
  const bool complete = content == kProjectContentAll;
  const uint32_t references = OwnedCount(engine, PaintingOwner::kReferences);
  const uint32_t stencils = OwnedCount(engine, PaintingOwner::kStencils);
  gCStatus status;
  if ((status = WriteLine(stream, gCString(u"Qelmar Studios Project file. "))) != 0 ||
      (status = WriteLine(stream, ProjectCreatorLine(engine))) != 0 ||
      (status = stream->WriteUInt32(kProjectFileVersion)) != 0)
    return status;
  if (((content & 0xFFFF) == 0xFFFF || (content & kContentHeader)) &&
      (status = WriteHeaderRecord(stream, *info)) != 0)
    return status;
  if (complete) {
    if ((status = WritePreviews(stream, canvas, *info, previews)) != 0) return status;
    const uint32_t script = engine.GetScriptState();
    // States 1 and 2 both write the same value, 1; in any other state the record is absent.
    if ((script == 1 || script == 2) &&
        (status = WriteChunkInt32(stream, ptgtag::kScriptMarker, 1)) != 0)
      return status;
  }
  // The bar only shows; a save is not cancelled half way.
  auto step = [progress](uint32_t n) { (void)progress->SetStep(n); };
  if (content & kContentTools) {
    if ((status = WriteToolRecords(stream, engine)) != 0) return status;
    step(1);
  }
  if (content & kContentStickers) {
    if ((status = engine.WriteOwned(PaintingOwner::kStickers, 0, stream)) != 0) return status;
    step(1);
  }
  if ((content & kContentColours) && (status = WriteColourRecords(stream, engine)) != 0)
    return status;
  // The tools bit is served in three places: the settings above, the current tool here after the
  // colours, and the preset choices as the very last records.
  if (content & kContentTools) {
    if (CToolBase* tool = engine.GetCurrentTool()) {
      status =
          WriteChunkInt32(stream, ptgtag::kCurrentTool, static_cast<int32_t>(tool->GetToolId()));
      if (status != 0) return status;
    }
  }
  if (content & kContentView) {
    const IRect view = canvas->GetViewRect();
    const IPoint topLeft{view.left, view.top};
    if ((status = WriteChunkFloat32(stream, ptgtag::kViewZoom, canvas->GetZoom())) != 0 ||
        (status = WriteChunkFloat32(stream, ptgtag::kViewRotation, canvas->GetRotation())) != 0 ||
        (status = WriteChunkIPoint(stream, ptgtag::kViewOffset, &topLeft)) != 0)
      return status;
  }
  if ((content & kContentLayerStructure) && (status = canvas->GetLayerManager().Write(stream)) != 0)
    return status;
  // This bit also covers the units, the symmetry and, further down after the layers and tracing,
  // the grid.
  if (content & kContentResolution) {
    uint32_t units = 0;
    (void)engine.EngineMessage(ptgmsg::kUnits, 0, reinterpret_cast<uintptr_t>(&units),
                               0);  // a query: the value is the answer
    if ((status = WriteChunkFloat32(stream, ptgtag::kResolution, info->resolution)) != 0 ||
        (status = WriteChunkInt32(stream, ptgtag::kUnits, static_cast<int32_t>(units))) != 0 ||
        (status = engine.WriteOwned(PaintingOwner::kSymmetry, 0, stream)) != 0)
      return status;
  }
  if ((content & kContentLayers) && (status = WriteLayers(stream, canvas, complete, progress)) != 0)
    return status;
  if (content & kContentTracing) {
    if ((status = WriteTracing(stream, engine)) != 0) return status;
    step(1);
  }
  if (content & kContentResolution) {
    if ((status = WriteGridSettings(canvas->GetGridSettings(), stream)) != 0) return status;
    step(1);
  }
  if (content & kContentReferences) {
    for (uint32_t i = 0; i < references; ++i) {
      if ((status = engine.WriteOwned(PaintingOwner::kReferences, i, stream)) != 0) return status;
      step(1);
    }
  }
  if (content & kContentStencils) {
    for (uint32_t i = 0; i < stencils; ++i) {
      // Only the tag is written here; WriteOwned has to supply everything that follows it. For
      // references it supplies the tag as well.
      if ((status = stream->WriteUInt32(ptgtag::kStencil)) != 0 ||
          (status = engine.WriteOwned(PaintingOwner::kStencils, i, stream)) != 0)
        return status;
      step(1);
    }
  }
  if (content & kContentSelection) {
    if ((status = WriteSelection(stream, canvas)) != 0) return status;
    step(3);
  }
  if ((content & kContentRendererClip) &&
      (status = WriteChunkInt32(stream, ptgtag::kRendererClip,
                                static_cast<int32_t>(engine.GetRendererClip()))) != 0)
    return status;
  if ((content & kContentToolbox) && engine.HasOwner(PaintingOwner::kToolbox)) {
    // The toolbox writes straight into the stream, so its size is known only afterwards.
    // BeginChunk and EndChunk must enclose exactly the payload, because EndChunk completes the
    // size from where the patch began.
    ChunkSizePatch patch;
    if ((status = BeginChunk(stream, ptgtag::kToolbox, &patch)) != 0 ||
        (status = engine.WriteOwned(PaintingOwner::kToolbox, 0, stream)) != 0 ||
        (status = EndChunk(stream, patch)) != 0)
      return status;
    step(1);
  }
  if (content & kContentTools) return WritePresetChoices(stream, engine);
  return kStatusOk;
}

}  // namespace

// Null canvas, info or stream is refused before anything is written; `previews` may be null. The
// work is done by WriteRecords, and this function adds the busy flag and the progress bar around
// it.
gCStatus SaveProjectFile(PaintingDocumentEngine& engine, CCanvas* canvas, CProjectInfo* info,
                         gCStream* stream, uint32_t content, PreviewEncoding* previews) {
  if (!canvas || !info || !stream) return kStatusBadParameter;
  // Holds the busy flag until every return below and then puts back the earlier value, so a save
  // inside another busy operation does not clear that one's flag.
  DocumentBusyScope busy;
  const int32_t layerCount = canvas->GetLayerManager().GetLayerCount();
  const TracingSettings tracing = engine.GetTracing();
  const CImage16* mask = canvas->GetSelectionMask();
  // An estimate for the bar, with no influence on the file. Three layers and the tools alone make
  // 8 * 3 + 2 = 26 steps.
  uint32_t steps = 0;
  if (content & kContentLayers) steps += 8 * static_cast<uint32_t>(layerCount);
  if ((content & kContentTracing) && tracing.image) steps += 1;
  if (content & kContentTools) steps += 2;
  if (content & kContentReferences) steps += OwnedCount(engine, PaintingOwner::kReferences);
  if (content & kContentStencils) steps += OwnedCount(engine, PaintingOwner::kStencils);
  if ((content & kContentSelection) && canvas->GetSelectionOn() && mask) steps += 3;
  if (content == kProjectContentAll) steps += 1;
  if (content & kContentStickers) steps += 1;
  if (content & kContentToolbox) steps += 1;
  gCProgress progress(steps, engine.GetText(kStringSaving), 0);
  return WriteRecords(engine, canvas, info, stream, content, &progress, previews);
}

// A second call does nothing. With no canvas or display image the object stays unstarted, Finish
// returns false and the writer encodes the previews itself.
void PreviewEncoding::Start(CCanvas* canvas, const CProjectInfo& info) {
  if (started_ || !canvas) return;
  CImage* display = canvas->GetDisplayImage();
  if (!display || !display->IsAllocated()) return;
  // Just the pointer is kept and the job reads the display image through it, so the canvas and
  // this object must outlive the job, and the image should not change before Finish. The
  // resolution is fixed here; a later change does not reach these previews.
  canvas_ = canvas;
  dpi_ = PreviewDpi(info);
  started_ = true;
  job_.Init();
  // If the job cannot be queued, the encoding runs on the calling thread and its results are in
  // place before Start returns.
  if (job_.Queue(&Encode, this, 0) != kStatusOk) (void)Encode(this, 0);
}

// Runs as the job, possibly beside the calling thread, and stores its results in the object's
// members; they may be read only after Finish. The 0 says nothing about success, which is in the
// status members.
uint32_t PreviewEncoding::Encode(void* self, uint64_t) {
  auto* p = static_cast<PreviewEncoding*>(self);
  p->thumbnailMade = EncodePreviews(p->canvas_->GetDisplayImage(), p->dpi_, &p->thumbnail,
                                    &p->thumbnailStatus, &p->full, &p->fullStatus);
  return 0;
}

// True means that an encoding ran, not that it succeeded. The first call waits for the job and
// destroys it; finished_ keeps later calls from waiting on the destroyed job.
bool PreviewEncoding::Finish() {
  if (!started_) return false;
  if (!finished_) {
    job_.Wait();
    job_.Destroy();
    finished_ = true;
  }
  return true;
}
