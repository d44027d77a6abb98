// Reading a painting of the current layout: the record loop, the records and the layer
// bookkeeping that puts the file's layers at their places in the canvas.
#include "engine/backbone/document/ProjectFileReader.h"

#include <cmath>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/gCProgress.h"

namespace {

// Any side the canvas holds: a painting cropped below 50 pixels is saved with its size, and a
// reader that took only 50 and up ended such a file at its header, quietly and with nothing read.
constexpr int32_t kProjectFileReaderSmallestSide = 1;
constexpr int32_t kProjectFileReaderLargestSide = 32000;
// The size of the line buffer. A longer line is cut after 1024 bytes and its remainder stays in
// the stream.
constexpr uint32_t kLongestHeaderLine = 1024;
constexpr uint32_t kMsgLayerLocked = 0xFF0010CF;

// A record's payload on its own: whatever its reader does, it cannot read past the record.
// `withHeader` keeps the record's 12 header bytes in front, for readers that start at the tag.
gCStatus CopyPayload(gCStream* stream, uint32_t tag, int64_t size, bool withHeader,
                     gCMemFile* out) {
  if (size < 0) return kStatusInvalidFile;
  const int64_t at = stream->Tell();
  // The size is compared with what is left rather than added to the position, so a huge stored
  // size cannot overflow the sum.
  if (at < 0 || size > stream->GetLength() - at) return kStatusInvalidFile;
  gCStatus status = kStatusOk;
  // The stream already stands behind the record's header, so the header is built again from the
  // tag and the size.
  if (withHeader) status = WriteChunkHeader(out, tag, size);
  if (status == 0 && size > 0)
    status = out->CopyFrom(stream, static_cast<uint64_t>(at), static_cast<uint64_t>(size));
  // With 40 payload bytes the copy must hold 40, or 52 with the header in front. Anything else
  // means that the memory ran out on the way.
  if (status == 0 && out->GetSize() != size + (withHeader ? 12 : 0)) status = kStatusNoMemory;
  if (status == 0) status = out->Rewind();
  return status;
}

// The header record's name: UTF-16 up to a NUL unit or the payload's end.
gCStatus ReadHeaderName(gCMemFile& payload, gCString* name) {
  gCString text;
  uint16_t unit = 0;
  while (payload.ReadUInt16(&unit) == 0 && unit != 0) {
    // Units are appended one at a time, so a surrogate pair arrives as its two halves in the right
    // order.
    const char16_t c[2] = {static_cast<char16_t>(unit), 0};
    if (text.Insert(gCString(c), text.GetLength()) != 0) return kStatusNoMemory;
  }
  *name = text;
  return unit == 0 ? kStatusOk : kStatusInvalidFile;
}

// Reads the size and starts a new painting of it on the canvas or through the engine. The stored
// name is read only to reach the size behind it; the painting's name comes from the caller of
// ReadProjectIntoCanvas.
gCStatus ReadHeader(PaintingDocumentEngine& engine, gCMemFile& payload, CProjectInfo* info,
                    CCanvas* canvas) {
  ProjectReadState& state = GetProjectReadState();
  // A painting with a header is read at its own size, so a scale given to LoadProjectIntoCanvas
  // ends here and holds only for records without a header before them.
  state.loadScale = 1.0f;
  gCString name;
  int32_t width = 0;
  int32_t height = 0;
  // A header that cannot be read gives no usable size.
  if (ReadHeaderName(payload, &name) != 0 || payload.ReadInt32(&width) != 0 ||
      payload.ReadInt32(&height) != 0)
    return kStatusInvalidFile;
  if (width < kProjectFileReaderSmallestSide || width > kProjectFileReaderLargestSide ||
      height < kProjectFileReaderSmallestSide || height > kProjectFileReaderLargestSide)
    return kStatusInvalidFile;
  // Written before the messages, which carry just the address of this record.
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  // The renderer stays suspended while the new painting replaces the old one. The earlier value is
  // put back before the answer is looked at, so a failure cannot leave the renderer suspended, and
  // a suspension by a caller stays in force.
  const uint32_t suspended = engine.SetRendererSuspended(1);
  int64_t answer = 0;
  const auto record = reinterpret_cast<uintptr_t>(info);
  // A scrap canvas gets the message directly, without the interface notice and without the engine,
  // which would apply it to the open painting.
  if (canvas && canvas->GetCanvasKind() == kCanvasScrap) {
    answer = canvas->HandleMessage(kMsgNewPainting, 0, record, 0);
  } else {
    (void)engine.UIMessage(ptgmsg::kNewPaintingSize, 0, record, 1);  // a notice
    answer = engine.EngineMessage(kMsgNewPainting, 0, record, 1);
  }
  (void)engine.SetRendererSuspended(suspended);  // the previous value back
  state.contentRead = 1;
  // kStatusHandled is a success too. For other answers headerFailed makes the record loop stop and
  // return this status instead of counting a lost record.
  if (answer != 0 && answer != kStatusHandled) {
    state.headerFailed = 1;
    return static_cast<uint32_t>(answer);
  }
  return kStatusOk;
}

// The layer at `index` made one of `type`; a layer of another type is replaced by a new one.
gCStatus LayerOfType(CLayerManager& layers, int32_t index, int32_t type) {
  CLayerBase* old = layers.GetLayer(index);
  if (old && old->GetType() == type) return kStatusOk;
  // The new layer goes in first, so a failed insertion leaves the old one where it was. With index
  // 2 the new layer stands at 2 and the old one moves to 3, which is why index + 1 is removed.
  const gCStatus status = layers.InsertLayer(index, type);
  if (status != 0 || !old) return status;
  // Taken out directly: deleting a group's begin marker would take its whole group.
  GetLayerEngineHost()->EndTransformOf(old);
  layers.GetLayerArray().RemoveAt(index + 1);
  delete old;
  return kStatusOk;
}

// A layer that could not be read leaves a blank layer of its type at its place, so that every
// later layer, the current layer and the layer structure keep their indexes.
void BlankLayer(CLayerManager& layers, int32_t index, int32_t type) {
  // Unlike LayerOfType, this replaces a layer that already has the right type, because its content
  // may be half read. Pointers to the old layer are dead afterwards. If no new layer can be made,
  // the old one stays.
  CLayerBase* old = layers.GetLayer(index);
  if (!old || layers.InsertLayer(index, type) != 0) return;
  GetLayerEngineHost()->EndTransformOf(old);
  layers.GetLayerArray().RemoveAt(index + 1);
  delete old;
}

// The canvas paper of files from before it had its own records: layer 0's paper values.
void TakeOlderPaper(CCanvas* canvas, CLayer* layer) {
  const CLayer::InPaper& in = layer->GetInPaper();
  // The settings are fetched first so that the fields the layer does not supply keep their values
  // when the whole record is written back.
  PaperSettings paper;
  CLayerManager& layers = canvas->GetLayerManager();
  if (layers.AccessPaperSettings(&paper, 0) != 0) return;
  paper.colour = in.colour | 0xFF000000u;
  const float opacity = std::fmin(std::fmax(in.opacity, 0.0f), 1.0f);
  // An opacity of 0.5 gives 127.5 and is rounded to 128. The fmax and fmin pair also turns NaN
  // into 0, since they return the other argument.
  paper.opacity = static_cast<uint32_t>(std::lround(opacity * 255.0f));
  paper.shine = in.shine;
  paper.reflect = in.reflect;
  paper.depth = in.depth;
  paper.scale = in.scale;
  // The image still belongs to the layer at this point. The settings must therefore be written
  // before the layer gives the image up below.
  paper.grainImage = const_cast<CImage8*>(layer->GetPaperImage());
  (void)layers.AccessPaperSettings(&paper, 1);  // on failure the paper stays as it was
  if (layer->SetPaperImage(nullptr) != 0)
    (void)layer->ForwardToUI(kMsgLayerLocked, 0, 0);  // the locked layer keeps it
}

// Files from before the layer structure gave a later layer its own paper as values: it becomes
// a paint layer of that paper below the layer, so the painting looks as it did.
gCStatus InsertOlderPaperLayer(CCanvas* canvas, CLayer* layer, int32_t index) {
  // The paper layer goes in at the layer's own index and pushes that layer up by one. The caller
  // has to move its index along.
  const CLayer::InPaper& in = layer->GetInPaper();
  CLayerManager& layers = canvas->GetLayerManager();
  gCStatus status = layers.InsertLayer(index, kLayerPaint);
  if (status != 0) return status;
  auto* paper = dynamic_cast<CLayer*>(layers.GetLayer(index));
  if (!paper) return kStatusNoMemory;
  paper->SetOpacity(std::fmin(std::fmax(in.opacity, 0.0f), 1.0f));
  // Turns a fraction into a byte: 0.5 gives 128, and values below 0, above 1 or NaN end up as 0,
  // 255 and 0.
  auto byteOf = [](float v) {
    return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f));
  };
  // One cell stands for the whole paper. The shine byte loses its lowest bit, so 1.0 gives 255 and
  // then 254, while the reflect byte keeps all its bits. The opacity is not in the cell; it went
  // to the layer above.
  const PaintCell cell{in.colour, 0, static_cast<uint8_t>(byteOf(in.shine) & 0xFE),
                       byteOf(in.reflect)};
  {
    // The block ends the navigator's life before the layer's paper values are changed.
    const IRect all{0, 0, paper->GetWidth(), paper->GetHeight()};
    CPaintCellNav nav(&paper->Cells(), &all);
    nav.Fill(&cell);
  }
  paper->SetPaperDepth(in.depth);
  paper->SetPaperScale(in.scale);
  (void)paper->SetPaperImage(layer->GetPaperImage());  // a new layer is never locked
  return kStatusOk;
}

// Reads one layer record into the place that readLayerIndex names and moves that index on. The
// file's layers thus land one after the other, reusing the layers the new painting began with. On
// failure a blank layer keeps the place and the status is returned, so that the record loop counts
// the loss.
gCStatus ReadLayerRecord(PaintingDocumentEngine& engine, gCStream* stream, uint32_t tag,
                         int64_t size, CCanvas* canvas, gCProgress* progress) {
  ProjectReadState& state = GetProjectReadState();
  if (!canvas) return kStatusOk;
  state.contentRead = 1;
  const int32_t type = tag == ptgtag::kGroupContainer ? kLayerGroupOpen
                       : tag == ptgtag::kTextLayer    ? kLayerText
                       : tag == ptgtag::kStickerLayer ? kLayerSticker
                                                      : kLayerPaint;
  // The paint record after a kRasterCopyFollows record is a compatibility copy of a layer that has
  // its own record. It is passed over without moving the layer index, and the flag is used up.
  if (tag == ptgtag::kPaintLayer && state.skipNextLayer) {
    state.skipNextLayer = 0;
    return kStatusOk;
  }
  CLayerManager& layers = canvas->GetLayerManager();
  // A property container ahead of the first layer can step the index back to -1, which counts as 0
  // here.
  int32_t index = state.readLayerIndex < 0 ? 0 : state.readLayerIndex;
  gCStatus status = kStatusOk;
  if (index >= layers.GetLayerCount()) {
    status = layers.AddLayer(0, 0, type, layers.GetLayerCount(), 0);
    // Taken from the new count and not from the read index: with three layers and a read index of
    // 5 the layer is appended at 3, and reading goes on from there.
    index = layers.GetLayerCount() - 1;
  } else if (type != kLayerGroupOpen || !IsGroupBeginMarker(layers.GetLayer(index)->GetType())) {
    // An existing begin marker is kept for a group record even if its type is not kLayerGroupOpen
    // itself. Other records get a layer of exactly their type.
    status = LayerOfType(layers, index, type);
  }
  CLayerBase* layer = status == 0 ? layers.GetLayer(index) : nullptr;
  if (!layer) return status != 0 ? status : kStatusNoMemory;
  // Set for plain paint records only. The paper, size and tile steps below are therefore skipped
  // for groups, text and stickers.
  auto* paint = tag == ptgtag::kPaintLayer ? dynamic_cast<CLayer*>(layer) : nullptr;
  // From this version on the canvas paper has its own records, so an image left from the new
  // painting is taken off. This happens before the read, so that an image which the record itself
  // brings is kept.
  if (paint && state.fileVersion >= kProjectFileVersion && paint->GetPaperImage() &&
      paint->SetPaperImage(nullptr) != 0)
    (void)engine.UIMessage(kMsgLayerLocked, 0, 0, 1);  // the locked layer keeps it
  LayerReadContext context;
  context.fileVersion = state.fileVersion;
  context.layerIndex = index;
  context.loadScale = state.loadScale;
  status = layer->ReadRecords(stream, size, progress, &context);
  // A paint layer smaller than its canvas on either side counts as unreadable. kStatusHandled is
  // not zero, so it leads into the failure branch below and the loop counts a lost record.
  if (status == 0 && paint &&
      (paint->GetWidth() < canvas->GetWidth() || paint->GetHeight() < canvas->GetHeight()))
    status = kStatusHandled;
  if (status != 0) {
    BlankLayer(layers, index, type);
    state.readLayerIndex = index + 1;
    // The container that follows a failed layer holds that layer's properties and must not be
    // applied to the blank one. A failed group record does not ask for this.
    state.skipNextContainer = tag != ptgtag::kGroupContainer ? 1u : 0u;
    return status;
  }
  if (paint) {
    const CLayer::InPaper& in = paint->GetInPaper();
    // The paper is taken over only if it would show at all, the file is older than version
    // 0x00030000 and no layer structure record has been read so far.
    if (in.opacity > 0.0f && (in.colour >> 24) != 0 && !state.hasLayerStructure &&
        state.fileVersion < kProjectFileVersion) {
      if (index == 0) {
        TakeOlderPaper(canvas, paint);
      } else if (InsertOlderPaperLayer(canvas, paint, index) == 0) {
        // The paper layer took this place. A layer read at 2 now stands at 3 with its paper at 2,
        // and the read index becomes 4, so a container that follows still finds the right layer.
        ++index;
        paint = dynamic_cast<CLayer*>(layers.GetLayer(index));
        if (!paint) return kStatusNoMemory;
      }
    }
    (void)paint->Cells().FreeEmptyTiles();  // true only says nothing is painted
    paint->SetFresh(0);
    const gCStatus out = paint->PageOut();
    // Moved on before the result of PageOut is returned, so that a failure there does not make the
    // next record overwrite this layer.
    state.readLayerIndex = index + 1;
    return out;
  }
  layer->SetFresh(0);
  state.readLayerIndex = index + 1;
  return kStatusOk;
}

// Reads further properties into the layer that was read last. ReadLayerRecord has already moved
// the index past it, so the index is stepped back for the read and forward again: after a layer at
// 3 it goes from 4 to 3 and back to 4.
gCStatus ReadPropertyContainer(gCStream* stream, int64_t size, CCanvas* canvas,
                               gCProgress* progress) {
  ProjectReadState& state = GetProjectReadState();
  // The flag covers one container only and is cleared here, so the next layer's container is read
  // again.
  if (state.skipNextContainer) {
    state.skipNextContainer = 0;
    return kStatusOk;
  }
  if (!canvas) return kStatusOk;
  --state.readLayerIndex;
  CLayerBase* layer = canvas->GetLayerManager().GetLayer(state.readLayerIndex);
  if (!layer) return kStatusOk;
  LayerReadContext context;
  context.fileVersion = state.fileVersion;
  context.layerIndex = state.readLayerIndex;
  context.loadScale = state.loadScale;
  // The one setting that differs from the context of a layer record: the records continue a layer
  // that is already there.
  context.continuing = true;
  const gCStatus status = layer->ReadRecords(stream, size, progress, &context);
  ++state.readLayerIndex;
  return status;
}

// Sends the value both as the number parameter and by address, so the receiver can take either
// form. An unreadable value sends nothing and the setting stays as it is.
gCStatus SendInt(PaintingDocumentEngine& engine, gCMemFile& payload, uint32_t message) {
  int32_t v = 0;
  if (payload.ReadInt32(&v) != 0) return kStatusOk;
  (void)engine.EngineMessage(message, static_cast<uint32_t>(v), reinterpret_cast<uintptr_t>(&v),
                             1);  // applied as the interface would; its answer is not ours
  return kStatusOk;
}

// Sends the value by the address of a local variable, which is valid only during the call. With
// olderScale set, files before version 0x00030000 hold a slider position, which is turned into a
// scale and multiplied by the load scale. Later files hold the scale itself.
gCStatus SendFloat(PaintingDocumentEngine& engine, gCMemFile& payload, uint32_t message,
                   bool olderScale) {
  float v = 0.0f;
  if (payload.ReadFloat(&v) != 0) return kStatusOk;
  if (olderScale && GetProjectReadState().fileVersion < kProjectFileVersion)
    v = SliderToScale(v) * GetProjectReadState().loadScale;
  (void)engine.EngineMessage(message, 0, reinterpret_cast<uintptr_t>(&v), 1);  // as above
  return kStatusOk;
}

gCStatus ReadTracingImage(PaintingDocumentEngine& engine, gCMemFile& payload) {
  CImage* image = new CImage();  // null on exhaustion, never a throw
  if (!image) return kStatusNoMemory;
  // A picture that cannot be decoded is dropped with kStatusOk, so the painting opens without a
  // tracing image and is not counted as damaged. The image is still owned here and must be
  // deleted.
  if (LoadImageFromMemory(payload.GetBlock(), image) != 0 || !image->IsAllocated()) {
    delete image;
    return kStatusOk;
  }
  // The tracing manager takes the image.
  (void)engine.EngineMessage(ptgmsg::kTracingSetImage, 0, reinterpret_cast<uintptr_t>(image), 1);
  return kStatusOk;
}

gCStatus ReadPresetChoice(PaintingDocumentEngine& engine, gCMemFile& payload, int64_t size) {
  gCString text;
  if (ReadChunkString(&payload, size, &text) != 0) return kStatusOk;
  text.TrimSet(gCString(u" \t\r\n"));
  gCArray<gCString> parts;
  // The text must have exactly three parts: "12|Oils|Flat" gives collection 12, category "Oils"
  // and item "Flat". Another number of parts is ignored, and the present choice stays.
  if (text.Tokenize(parts, gCString(u"|")) != 3) return kStatusOk;
  PresetChoice choice;
  choice.collectionId = parts[0].ToInt();
  choice.category = parts[1];
  choice.item = parts[2];
  return engine.SelectPreset(choice);
}

// The selection code decodes the record and puts the selection in force.
gCStatus ReadSelectionMask(CCanvas* canvas, gCMemFile& payload) {
  if (!canvas) return kStatusOk;
  return GetCanvasSelectionHost()->LoadFromImage(canvas, &payload);
}

// Hands the record to the part of the engine that keeps this kind of data. Its status goes back to
// the record loop, so a failure there counts as a lost record and marks the painting as changed.
gCStatus ReadOwnedRecord(PaintingDocumentEngine& engine, PaintingOwner owner, uint32_t tag,
                         gCMemFile& payload, int64_t size) {
  return engine.ReadOwned(owner, tag, &payload, size);
}

// Applies a record that has been copied into memory. Simple values that cannot be read are skipped
// with kStatusOk, while the header, tool settings, preset choice, selection and owned records
// return their reader's status. A tag without a case is skipped, so a file with unknown records
// still opens.
gCStatus ReadValueRecord(PaintingDocumentEngine& engine, uint32_t tag, gCMemFile& payload,
                         int64_t size, CProjectInfo* info, CCanvas* canvas, gCProgress* progress) {
  ProjectReadState& state = GetProjectReadState();
  ColourState* colours = engine.GetColourState();
  switch (tag) {
    case ptgtag::kHeader:
      return ReadHeader(engine, payload, info, canvas);
    case ptgtag::kFirstColourPacked: {
      uint32_t v = 0;
      // The alpha is forced to full, as the older layout's reader does for the same record.
      if (payload.ReadUInt32(&v) == 0 && colours)
        SetColourFromPacked(&colours->first, v | 0xFF000000u);
      return kStatusOk;
    }
    case ptgtag::kCurrentTool: {
      int32_t id = 0;
      if (payload.ReadInt32(&id) == 0)
        (void)engine.EngineMessage(ptgmsg::kSelectTool, static_cast<uint32_t>(id), 0,
                                   1);  // an unknown id falls back in the engine
      return kStatusOk;
    }
    case ptgtag::kToolSettings: {
      int32_t id = 0;
      if (payload.ReadInt32(&id) != 0) return kStatusOk;
      // The tool's preset is cleared before the tool is looked up and its settings are read, so
      // the settings from the file come last.
      engine.ClearToolPreset(id);
      CToolBase* tool = engine.FindTool(id);
      if (!tool) return kStatusOk;
      // The id was read only to find the tool. ReadSettings gets the whole payload and starts at
      // the id again.
      if (payload.Rewind() != 0) return kStatusOk;
      return tool->ReadSettings(&payload, 1, size);
    }
    case ptgtag::kCurrentLayer: {
      int32_t v = 0;
      // The index is applied to the list as it stands now, so it can only reach layers that were
      // read before this record or were already there.
      if (canvas && payload.ReadInt32(&v) == 0) {
        // An index outside the list leaves the current layer as it is.
        (void)canvas->GetLayerManager().SetCurrentLayer(v);
        state.contentRead = 1;
      }
      return kStatusOk;
    }
    case ptgtag::kMetallic:
      return SendFloat(engine, payload, ptgmsg::kMetallic, false);
    case ptgtag::kSwatches: {
      const gCStatus status = ReadOwnedRecord(engine, PaintingOwner::kSwatches, tag, payload, size);
      if (progress) (void)progress->SetStep(1);  // shown only
      return status;
    }
    case ptgtag::kTracingVisible:
    case ptgtag::kTracingAuto:
    case ptgtag::kTracingScaleMode: {
      const uint32_t message = tag == ptgtag::kTracingVisible ? ptgmsg::kTracingShow
                               : tag == ptgtag::kTracingAuto  ? ptgmsg::kTracingAuto
                                                              : ptgmsg::kTracingScaleMode;
      return SendInt(engine, payload, message);
    }
    case ptgtag::kTracingImage:
      return ReadTracingImage(engine, payload);
    case ptgtag::kTracingOpacity:
      return SendFloat(engine, payload, ptgmsg::kTracingOpacity, false);
    case ptgtag::kTracingScale:
      // The only value that older files store in another form, hence the only call with olderScale
      // set.
      return SendFloat(engine, payload, ptgmsg::kTracingScale, true);
    case ptgtag::kTracingValue4:
      return SendFloat(engine, payload, ptgmsg::kTracingValue4, false);
    case ptgtag::kTracingOffset: {
      IPoint offset;
      if (payload.ReadIPoint(&offset) == 0)
        (void)engine.EngineMessage(ptgmsg::kTracingOffset, 0, reinterpret_cast<uintptr_t>(&offset),
                                   1);  // applied by the tracing manager
      return kStatusOk;
    }
    case ptgtag::kResolution:
      return SendFloat(engine, payload, ptgmsg::kResolution, false);
    case ptgtag::kUnits:
      return SendInt(engine, payload, ptgmsg::kUnits);
    case ptgtag::kRasterCopyFollows:
      // Taken up by the next plain paint record in ReadLayerRecord; other layer records leave the
      // flag set.
      state.skipNextLayer = 1;
      return kStatusOk;
    case ptgtag::kReference:
    case ptgtag::kScrap:
    case ptgtag::kSubCanvasView:
      return ReadOwnedRecord(engine, PaintingOwner::kReferences, tag, payload, size);
    case ptgtag::kRendererClip: {
      int32_t v = 0;
      if (payload.ReadInt32(&v) == 0) engine.SetRendererClip(v != 0 ? 1 : 0);
      return kStatusOk;
    }
    case ptgtag::kStencil:
      return ReadOwnedRecord(engine, PaintingOwner::kStencils, tag, payload, size);
    case ptgtag::kStickers:
      return ReadOwnedRecord(engine, PaintingOwner::kStickers, tag, payload, size);
    case ptgtag::kRealBlending:
      return SendInt(engine, payload, ptgmsg::kRealBlending);
    case ptgtag::kFirstColourHls:
    case ptgtag::kSecondColourHls: {
      float h = 0.0f, l = 0.0f, s = 0.0f;
      // All three parts must be there before the colour is touched, so a short record does not
      // leave a half-set colour.
      if (payload.ReadFloat3(&h, &l, &s) != 0 || !colours) return kStatusOk;
      SetColourHls(tag == ptgtag::kFirstColourHls ? &colours->first : &colours->second, h, l, s);
      return kStatusOk;
    }
    case ptgtag::kScript:
      return ReadOwnedRecord(engine, PaintingOwner::kScript, tag, payload, size);
    case ptgtag::kSymmetry:
      return ReadOwnedRecord(engine, PaintingOwner::kSymmetry, tag, payload, size);
    case ptgtag::kGradientList:
      return ReadOwnedRecord(engine, PaintingOwner::kGradientList, tag, payload, size);
    case ptgtag::kCurrentGradient:
      return ReadOwnedRecord(engine, PaintingOwner::kCurrentGradient, tag, payload, size);
    case ptgtag::kFillTexture:
      return ReadOwnedRecord(engine, PaintingOwner::kFillTexture, tag, payload, size);
    case ptgtag::kToolbox:
      // An engine without a toolbox skips the record, so it is not reported as lost.
      if (!engine.HasOwner(PaintingOwner::kToolbox)) return kStatusOk;
      return ReadOwnedRecord(engine, PaintingOwner::kToolbox, tag, payload, size);
    case ptgtag::kTracingPath: {
      gCString path;
      if (ReadChunkString(&payload, size, &path) == 0)
        (void)engine.EngineMessage(ptgmsg::kTracingPath, 0, reinterpret_cast<uintptr_t>(&path),
                                   1);  // applied by the tracing manager
      return kStatusOk;
    }
    case ptgtag::kPresetChoice:
      return ReadPresetChoice(engine, payload, size);
    case ptgtag::kSelectionMask:
      return ReadSelectionMask(canvas, payload);
    default:
      return kStatusOk;
  }
}

// These records are read straight from the stream with the size as their limit. The other records
// that are read get a copy of their payload, apart from the property containers.
bool IsLayerRecord(uint32_t tag) {
  return tag == ptgtag::kGroupContainer || tag == ptgtag::kTextLayer ||
         tag == ptgtag::kStickerLayer || tag == ptgtag::kPaintLayer;
}

// Records that are only skipped need no copy.
bool IsIgnored(uint32_t tag) {
  switch (tag) {
    // Nothing is read for these tags. The record loop seeks past their bytes to the next record.
    case ptgtag::kViewZoom:
    case ptgtag::kViewRotation:
    case ptgtag::kViewOffset:
    case ptgtag::kScriptMarker:
    case ptgtag::kThumbnail:
    case ptgtag::kFullImage:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Reads one text line byte by byte, so the stream stands exactly behind the line feed afterwards.
// That matters because the binary version word follows the second line directly.
gCStatus ReadProjectHeaderLine(gCStream* stream, gCString* line) {
  char bytes[kLongestHeaderLine];
  uint32_t n = 0;
  uint8_t c = 0;
  bool any = false;
  // The length is tested before the read, so a full buffer does not swallow a byte it cannot keep.
  while (n < kLongestHeaderLine && stream->ReadUInt8(&c) == 0) {
    any = true;
    if (c == '\n') break;
    bytes[n++] = static_cast<char>(c);
  }
  // Tells the end of the stream from an empty line: a lone line feed is a valid line with no text.
  if (!any) return kStatusReadWrite;
  while (n > 0 && (bytes[n - 1] == '\r' || bytes[n - 1] == '\n')) --n;
  return line->AssignAnsiN(bytes, n);
}

// Both texts are trimmed, so a line end or blank in the string table's text does not matter. The
// banner, in contrast, is compared exactly, with its trailing blank.
bool CreatorLineIs(const gCString& line, const gCString& creator) {
  const gCString blanks(u" \t\r\n");
  return line.TrimSetCopy(blanks) == creator.TrimSetCopy(blanks);
}

// Sends one record to its reader. Layers and property containers are read from the stream itself,
// ignored tags are dropped before anything is copied, and the remaining records get their own
// copy. The stream must stand at the first payload byte.
gCStatus ReadProjectRecordIntoCanvas(PaintingDocumentEngine& engine, gCStream* stream, uint32_t tag,
                                     int64_t size, CProjectInfo* info, CCanvas* canvas,
                                     gCProgress* progress) {
  if (IsLayerRecord(tag)) return ReadLayerRecord(engine, stream, tag, size, canvas, progress);
  if (tag == ptgtag::kPaintContainer || tag == ptgtag::kTypedContainer)
    return ReadPropertyContainer(stream, size, canvas, progress);
  if (IsIgnored(tag)) return kStatusOk;
  // The readers of these two records start at the tag, so their copy needs the record header in
  // front.
  const bool wholeRecord = tag == ptgtag::kLayerStructure || tag == ptgtag::kGrid;
  gCMemFile payload;
  gCStatus status = CopyPayload(stream, tag, size, wholeRecord, &payload);
  if (status != 0) return status;
  if (tag == ptgtag::kLayerStructure) {
    if (!canvas) return kStatusOk;
    ProjectReadState& state = GetProjectReadState();
    LayerReadContext context;
    context.fileVersion = state.fileVersion;
    context.loadScale = state.loadScale;
    status = canvas->GetLayerManager().Read(&payload, &context);
    // Set even if the structure could not be read. From here on ReadLayerRecord no longer turns a
    // layer's own paper into canvas paper or an extra layer.
    state.hasLayerStructure = 1;
    state.contentRead = 1;
    return status;
  }
  if (tag == ptgtag::kGrid)
    return canvas ? ReadGridSettings(&canvas->GetGridSettings(), &payload) : kStatusOk;
  return ReadValueRecord(engine, tag, payload, size, info, canvas, progress);
}

// Reads a whole painting from the stream's present position. Lost or cut records still give
// kStatusOk: they are counted in the read state and reported once at the end. A failure comes back
// for bad arguments, for a stream that is no painting or lacks its version word, and for a header
// whose new painting could not be started.
gCStatus ReadProjectIntoCanvas(PaintingDocumentEngine& engine, gCStream* stream, int64_t length,
                               const gCString& name, CProjectInfo* info, CCanvas* canvas) {
  if (!stream || !info) return kStatusBadParameter;
  ProjectReadState& state = GetProjectReadState();
  gCProgress progress(100, engine.GetText(kStringOpening), 0);
  state.contentRead = 0;
  state.lostRecords = 0;
  state.truncated = 0;
  state.headerFailed = 0;
  // The painting need not begin at position 0 of its stream, so its end and the progress are
  // measured from here.
  const int64_t start = stream->Tell();
  if (start < 0) return kStatusReadWrite;
  gCString banner, creator;
  if (ReadProjectHeaderLine(stream, &banner) != 0 || ReadProjectHeaderLine(stream, &creator) != 0)
    return kStatusFailure;
  if (!(banner == gCString(u"Qelmar Studios Project file. ")) ||
      !CreatorLineIs(creator, ProjectCreatorLine(engine)))
    return kStatusInvalidFile;
  // The first change to the open painting. It comes after both header lines have matched, so a
  // foreign file changes nothing.
  engine.DropTracingImage();
  // Zero also serves as a mark: if no header record sets the size, the canvas size is put in after
  // the loop.
  info->width = 0;
  info->height = 0;
  info->name = name;
  state.hasLayerStructure = 0;
  uint32_t version = 0;
  if (stream->ReadUInt32(&version) != 0) return kStatusFailure;
  state.fileVersion = version;
  // An earlier read may have ended with a skip flag still set, which would drop a layer or
  // container of this file.
  state.readLayerIndex = 0;
  state.skipNextLayer = 0;
  state.skipNextContainer = 0;
  const int64_t end = start + length;
  int32_t lostAtLayer = -1;
  // Bounded by position: a reader that ran into the end may leave the end-of-file mark set.
  while (true) {
    const int64_t at = stream->Tell();
    if (at < 0 || at >= end) break;
    ChunkHeader header;
    // The position is still before the end, so a header that cannot be read means a cut file and
    // not a normal end.
    if (ReadChunkHeader(stream, &header) != 0) {
      state.truncated = 1;
      break;
    }
    // A record that runs past the painting is damage: the file was cut short.
    if (header.size < 0 || header.size > length ||
        header.size > end - at - static_cast<int64_t>(kChunkHeaderSize)) {
      state.truncated = 1;
      break;
    }
    const gCStatus status = ReadProjectRecordIntoCanvas(engine, stream, header.tag, header.size,
                                                        info, canvas, &progress);
    if (status != 0) {
      // The failed new painting is tested first, because its status may itself be
      // kStatusInvalidFile and would then pass as a quiet end.
      if (header.tag == ptgtag::kHeader && state.headerFailed) return status;
      if (header.tag == ptgtag::kHeader && status == kStatusInvalidFile) {
        // A header without a usable size ends the file quietly.
        break;
      }
      // Only the first loss notes its place, and the loop goes on with the next record. A failed
      // layer has already moved the index on, so a loss at index 2 is noted as 3.
      if (state.lostRecords++ == 0) lostAtLayer = state.readLayerIndex;
    }
    // Worked out from the record's start, so a reader that stopped early or failed cannot shift
    // the records after it. A record at 200 with 30 bytes leads to 242.
    const uint64_t next =
        static_cast<uint64_t>(at) + kChunkHeaderSize + static_cast<uint64_t>(header.size);
    if (stream->Seek(next) != 0) break;
    if (length > 0)
      (void)progress.SetFraction(static_cast<float>(static_cast<double>(next - start) /
                                                    static_cast<double>(length)));  // shown only
  }
  // A file without a header record added to the painting that was open: that painting keeps
  // its size, or the next save would write a header no reader accepts.
  if (canvas && info->width == 0) info->width = static_cast<uint32_t>(canvas->GetWidth());
  if (canvas && info->height == 0) info->height = static_cast<uint32_t>(canvas->GetHeight());
  if (state.lostRecords || state.truncated) {
    gCString detail = gCString(u"File = ").Concat(name).Concat(gCString(u"     Layer = "));
    // If the file was only cut short, no record was lost, and the index the read had reached is
    // named instead.
    detail =
        detail.Concat(gCString::FromInt(lostAtLayer >= 0 ? lostAtLayer : state.readLayerIndex));
    engine.ReportError(kStatusReadWrite, detail);
  }
  return kStatusOk;
}

// Loads a painting from a stream into the given canvas and refreshes that canvas. The name is left
// empty and no path is taken, unlike in ReopenProjectFile.
gCStatus LoadProjectIntoCanvas(PaintingDocumentEngine& engine, gCStream* stream, int64_t length,
                               float scale, CProjectInfo* info, CCanvas* canvas) {
  DocumentBusyScope busy;
  ProjectReadState& state = GetProjectReadState();
  state.loadScale = scale;
  const gCStatus status = ReadProjectIntoCanvas(engine, stream, length, gCString(), info, canvas);
  if (status == 0 && canvas) {
    // A stream without any content record leaves the canvas as it was, so neither the groups nor
    // the display need an update.
    if (state.contentRead) {
      canvas->GetLayerManager().UpdateGroups();
      // Only the document canvas refreshes through the engine, which also renews the layer list.
      // Another canvas gets the message directly, so the interface of the open painting is not
      // touched.
      if (canvas->GetCanvasKind() != kCanvasDocument)
        (void)canvas->HandleMessage(ptgmsg::kRefresh, 0, 0,
                                    0);  // a refresh has no failure to act on
      else
        (void)engine.EngineMessage(ptgmsg::kRefresh, 0, 1, 1);  // the same, the layer list too
    }
  }
  // Reset on failure as well, so that the scale does not reach the next painting that is read.
  state.loadScale = 1.0f;
  return status;
}
