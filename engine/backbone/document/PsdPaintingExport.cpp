// Paintings saved as layered image files: the records are built in memory first, so that a
// painting too large for the file's fields is refused before a byte is written.
#include "engine/backbone/document/PsdPaintingExport.h"

#include <algorithm>
#include <cmath>

#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"
#include "framework/image/psd/PsdFields.h"
#include "framework/image/psd/PsdLayers.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kKeyNormal = PsdKey("norm");
constexpr uint32_t kKeyUnicodeName = PsdKey("luni");
constexpr uint32_t kKeySection = PsdKey("lsct");
constexpr uint32_t kKeyFillOpacity = PsdKey("iOpa");
constexpr int16_t kChannelIds[4] = {-1, 0, 1, 2};
constexpr int32_t kMostLayers = 32767;  // the file counts its layers in a signed 16-bit field
constexpr float kDefaultResolution = 75.0f;
constexpr double kTwoPi = 6.283185307179586;

uint64_t PositionOf(gCStream* stream) {
  const int64_t at = stream->Tell();
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

uint8_t OpacityByte(float opacity) {
  const float scaled = std::round(opacity * 255.0f);
  return static_cast<uint8_t>(std::isfinite(scaled) ? std::clamp(scaled, 0.0f, 255.0f) : 255.0f);
}

// The 8-bit name, padded with its length byte to four bytes. Each character takes one byte in
// the 8-bit code page, so 255 bytes always end between characters; the Unicode block keeps the
// whole name.
gCStatus WriteNames(gCStream* stream, const gCString& name) {
  const gCByteString ansi = name.ToAnsi();
  if (ansi.Failed()) return kStatusNoMemory;
  const auto length = static_cast<uint32_t>(std::min<uint64_t>(ansi.Size(), 255));
  gCStatus status = PsdWriteU8(stream, static_cast<uint8_t>(length));
  if (status == 0) status = stream->WriteBytes(ansi.CStr(), length);
  for (uint32_t pad = (4 - (length + 1) % 4) % 4; status == 0 && pad > 0; --pad)
    status = PsdWriteU8(stream, 0);
  const auto units = static_cast<uint32_t>(name.GetLength());
  if (status == 0) status = PsdWriteU32(stream, kPsdBlockSignature);
  if (status == 0) status = PsdWriteU32(stream, kKeyUnicodeName);
  if (status == 0) status = PsdWriteU32(stream, 4 + 2 * units);
  if (status == 0) status = PsdWriteU32(stream, units);
  for (uint32_t i = 0; status == 0 && i < units; ++i) status = PsdWriteU16(stream, name.Text()[i]);
  return status;
}

// The type data of a text layer with text; nothing for any other layer.
gCStatus WriteTextBlock(PaintingDocumentEngine& engine, gCStream* stream, CLayerBase* layer,
                        gCPsdIO::CLayerRecord* record) {
  if (!layer || layer->GetType() != kLayerText) return kStatusOk;
  TextLayerFrame frame;
  const gCStatus framed = engine.GetTextLayerFrame(layer, &frame);
  // Handled: the text code has no text there; any other failure would lose the text.
  if (framed == kStatusHandled || (framed == 0 && frame.text.GetTextLength() == 0))
    return kStatusOk;
  if (framed != 0) return framed;
  auto* data = new PsdTextLayerData;
  if (!data) return kStatusNoMemory;
  delete record->textData;
  record->textData = data;
  const gCStatus status = data->text.Assign(frame.text);
  if (status != 0) return status;
  const FPoint anchor = PsdTextAnchor(frame, layer->GetSize());
  data->x = anchor.x;
  data->y = anchor.y;
  data->rotation = frame.rotation;
  return WritePsdTextLayerBlock(stream, record);
}

gCStatus WriteExtraData(PaintingDocumentEngine& engine, gCStream* stream, CLayerBase* layer,
                        gCPsdIO::CLayerRecord* record) {
  gCMemFile extra;
  if (!extra.GetData()) return kStatusNoMemory;
  gCStatus status = PsdWriteU32(&extra, 0);          // mask data
  if (status == 0) status = PsdWriteU32(&extra, 0);  // blending ranges
  // Made with a status: a text that silently came out empty would lose the name.
  gCString paper;
  if (status == 0 && !layer) status = paper.Assign(u"Paper");
  if (status == 0) status = WriteNames(&extra, layer ? layer->GetName() : paper);
  if (status == 0) status = WriteTextBlock(engine, &extra, layer, record);
  const int32_t type = layer ? layer->GetType() : kLayerPaint;
  if (status == 0 && (IsGroupBeginMarker(type) || type == kLayerGroupEnd)) {
    const uint32_t values[] = {kPsdBlockSignature,
                               kKeySection,
                               12,
                               static_cast<uint32_t>(type),
                               kPsdBlockSignature,
                               PsdKeyFromLayerBlendMode(layer->GetBlendMode())};
    for (const uint32_t value : values)
      if (status == 0) status = PsdWriteU32(&extra, value);
  }
  const uint32_t fill[] = {kPsdBlockSignature, kKeyFillOpacity, 4, 0xFF000000u};
  for (const uint32_t value : fill)
    if (status == 0) status = PsdWriteU32(&extra, value);
  if (status == 0) status = PsdWriteU32(stream, static_cast<uint32_t>(extra.GetSize()));
  if (status == 0)
    status = stream->WriteBytes(extra.GetData(), static_cast<uint64_t>(extra.GetSize()));
  return status;
}

// Renders the paper alone: the bottom layer lends its opacity away, and the paper comes in at
// full strength, its own opacity going into the record.
gCStatus RenderPaperAlone(CCanvas* canvas) {
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (!renderer) return kStatusOk;
  CLayerBase* first = canvas->GetLayerManager().GetLayer(0);
  const bool lend = first && !IsGroupBeginMarker(first->GetType());
  const float kept = first ? first->GetOpacity() : 0.0f;
  if (lend) first->SetOpacity(0.0f);
  const gCStatus status =
      renderer->RenderTiles(canvas->GetDisplayImage(), canvas, 1, 1, 0, nullptr, 0);
  if (lend) first->SetOpacity(kept);
  return status;
}

gCStatus RenderLayerAlone(CCanvas* canvas, int32_t index) {
  CLayerManager& layers = canvas->GetLayerManager();
  CLayerBase* layer = layers.GetLayer(index);
  if (!layer) return kStatusBadParameter;
  if (!IsPaintTypeLayer(layer->GetType())) {
    // A group marker has no pixels of its own.
    CImNav nav(canvas->GetDisplayImage());
    if (!nav.IsLocked()) return kStatusNoMemory;
    const uint32_t clear = 0;
    nav.Fill(&clear);
    return kStatusOk;
  }
  // The bottom layer would be laid on the paper, which has its own layer in the file; and it
  // is drawn among the layers, where a hidden one (or one in a hidden group) would be passed
  // by: its shown state is lent for the render.
  const float paper = layers.GetPaperOpacity();
  const uint32_t shown = layer->effectiveVisible;
  const float weight = layer->effectiveOpacity;
  if (index == 0) layers.SetPaperOpacity(0.0f);
  layer->effectiveVisible = 1;
  layer->effectiveOpacity = 1.0f;
  const gCStatus status = canvas->RenderAll(index, 0, 0);
  layer->effectiveVisible = shown;
  layer->effectiveOpacity = weight;
  if (index == 0) layers.SetPaperOpacity(paper);
  return status;
}

// The records' owner: they go with it on every return.
struct RecordList {
  gCArray<gCPsdIO::CLayerRecord*> records;
  ~RecordList() {
    for (gCPsdIO::CLayerRecord* record : records) delete record;
  }
};

// The screen shows the painting again however the save ends.
struct ScreenAgain {
  CCanvas* canvas;
  ~ScreenAgain() {
    (void)canvas->RenderAll(kRenderAllLayers, 0, 1);  // a failed render is redone on the next
  }
};

PsdResolutionInfo ResolutionOf(PaintingDocumentEngine& engine) {
  float dpi = kDefaultResolution;
  (void)engine.EngineMessage(ptgmsg::kResolution, 0, reinterpret_cast<uintptr_t>(&dpi),
                             0);  // a query: an engine without it leaves the default
  if (!std::isfinite(dpi) || dpi <= 0.0f) dpi = kDefaultResolution;
  const double fixed = std::round(static_cast<double>(dpi) * 65536.0);
  const auto value = static_cast<uint32_t>(std::min(fixed, 4294967295.0));
  return {value, 1, 5, value, 1, 5};
}

gCStatus WriteHeader(gCStream* stream, const CCanvas* canvas, gCMemFile& resources) {
  // Signature; version 1 and six zero bytes; 3 channels; height; width; depth 8; red, green,
  // blue; no colour mode data; the resources.
  gCStatus status = PsdWriteU32(stream, kPsdFileSignature);
  if (status == 0) status = PsdWriteU16(stream, 1);
  if (status == 0) status = PsdWriteU32(stream, 0);
  if (status == 0) status = PsdWriteU16(stream, 0);
  if (status == 0) status = PsdWriteU16(stream, 3);
  if (status == 0) status = PsdWriteU32(stream, static_cast<uint32_t>(canvas->GetHeight()));
  if (status == 0) status = PsdWriteU32(stream, static_cast<uint32_t>(canvas->GetWidth()));
  if (status == 0) status = PsdWriteU16(stream, 8);
  if (status == 0) status = PsdWriteU16(stream, 3);
  if (status == 0) status = PsdWriteU32(stream, 0);
  if (status == 0) status = PsdWriteU32(stream, static_cast<uint32_t>(resources.GetSize()));
  if (status == 0)
    status = stream->WriteBytes(resources.GetData(), static_cast<uint64_t>(resources.GetSize()));
  return status;
}

void Advance(gCProgress& progress, int32_t done, int32_t total) {
  if (total > 0)
    (void)progress.SetFraction(static_cast<float>(done) /
                               static_cast<float>(total));  // a half-written file cannot stop
}

}  // namespace

FPoint PsdTextAnchor(const TextLayerFrame& frame, IPoint layerSize) {
  const double w = frame.frameWidth;
  const double h = frame.frameHeight;
  double x = -w / 2;
  double y = -h / 2;
  const gCArray<RichTextParagraph>& paragraphs = frame.text.ParagraphRecords();
  const uint32_t alignment = paragraphs.Count() > 0 ? paragraphs[0].alignment : 0;
  if (alignment == 2) x += w;
  if (alignment == 1) x += w / 2;
  y += frame.verticalOffset;
  const double a = -kTwoPi * frame.rotation;
  const double turnedX = x * std::cos(a) - y * std::sin(a);
  const double turnedY = y * std::cos(a) + x * std::sin(a);
  return {static_cast<float>(frame.location.x + turnedX + layerSize.x / 2.0),
          static_cast<float>(frame.location.y + turnedY + layerSize.y / 2.0)};
}

gCStatus WritePaintingPsdLayerRecord(PaintingDocumentEngine& engine, gCStream* stream,
                                     int32_t index, CCanvas* canvas,
                                     gCArray<gCPsdIO::CLayerRecord*>& records) {
  if (!stream || !canvas) return kStatusBadParameter;
  CLayerBase* layer = index >= 0 ? canvas->GetLayerManager().GetLayer(index) : nullptr;
  if (index >= 0 && !layer) return kStatusBadParameter;
  auto* record = new gCPsdIO::CLayerRecord;
  if (!record) return kStatusNoMemory;
  if (records.Add(record) != 0) {
    delete record;
    return kStatusNoMemory;
  }
  gCStatus status = kStatusOk;
  for (const int32_t side : {0, 0, canvas->GetHeight(), canvas->GetWidth()})
    if (status == 0) status = PsdWriteU32(stream, static_cast<uint32_t>(side));
  if (status == 0) status = PsdWriteU16(stream, 4);
  for (const int16_t id : kChannelIds) {
    PsdChannelInfo info;
    info.id = id;
    if (status == 0) status = PsdWriteU16(stream, static_cast<uint16_t>(id));
    info.position = PositionOf(stream);
    if (status == 0) status = PsdWriteU32(stream, 0);  // filled in with the channel
    if (status == 0) status = record->channels.Add(info);
  }
  const float opacity = layer ? layer->GetOpacity() : canvas->GetLayerManager().GetPaperOpacity();
  if (status == 0) status = PsdWriteU32(stream, kPsdBlockSignature);
  if (status == 0)
    status =
        PsdWriteU32(stream, layer ? PsdKeyFromLayerBlendMode(layer->GetBlendMode()) : kKeyNormal);
  if (status == 0) status = PsdWriteU8(stream, OpacityByte(opacity));
  if (status == 0) status = PsdWriteU8(stream, 0);  // clipping
  if (status == 0) status = PsdWriteU8(stream, layer && !layer->GetVisible() ? 10 : 8);
  if (status == 0) status = PsdWriteU8(stream, 0);  // filler
  if (status == 0) status = WriteExtraData(engine, stream, layer, record);
  return status;
}

gCStatus WritePaintingPsdLayerChannels(gCStream* stream, int32_t index, CCanvas* canvas,
                                       gCPsdIO::CLayerRecord* record) {
  if (!stream || !canvas || !record || record->channels.Count() < 4 || !canvas->GetDisplayImage())
    return kStatusBadParameter;
  gCStatus status = index < 0 ? RenderPaperAlone(canvas) : RenderLayerAlone(canvas, index);
  if (status != 0) return status;
  CImNav nav(canvas->GetDisplayImage());
  if (!nav.IsLocked()) return kStatusNoMemory;
  const uint64_t raw =
      static_cast<uint64_t>(nav.GetWidth()) * static_cast<uint64_t>(nav.GetHeight());
  for (uint32_t channel = 0; channel < 4; ++channel) {
    const uint32_t compress = PsdChannelPackedSize(&nav, channel) < raw ? 1 : 0;
    const uint64_t start = PositionOf(stream);
    if ((status = PsdWriteU16(stream, static_cast<uint16_t>(compress))) != 0 ||
        (status = WritePsdChannel(stream, &nav, channel, compress)) != 0)
      return status;
    // The bytes written, not the estimate: a length that misses them moves every later offset.
    const auto length = static_cast<uint32_t>(PositionOf(stream) - start);
    PsdChannelInfo& info = record->channels[static_cast<int32_t>(channel)];
    info.length = length;
    if ((status = PsdPatchU32(stream, info.position, length)) != 0) return status;
  }
  return kStatusOk;
}

gCStatus SavePaintingAsPsd(PaintingDocumentEngine& engine, gCStream* stream, CCanvas* canvas) {
  if (!stream || !canvas) return kStatusBadParameter;
  CLayerManager& layers = canvas->GetLayerManager();
  const int32_t width = canvas->GetWidth();
  const int32_t height = canvas->GetHeight();
  const int32_t count = layers.GetLayerCount();
  CLayerBase* first = layers.GetLayer(0);
  const bool paper =
      layers.GetPaperOpacity() > 0.0f && first && !IsGroupBeginMarker(first->GetType());
  const int32_t total = count + (paper ? 1 : 0);
  if (width < 1 || height < 1 || width > kPsdMaxSide || height > kPsdMaxSide || total > kMostLayers)
    return kStatusNotWritten;
  gCProgress progress(100, gCString(), 0);
  CImNav locked(canvas->GetDisplayImage());
  if (!locked.IsLocked()) return kStatusNoMemory;
  // Every channel is a plane of the display image, written under records of the canvas's size.
  if (locked.GetWidth() != width || locked.GetHeight() != height) return kStatusInvalidObject;
  ScreenAgain screen{canvas};
  RecordList list;

  gCMemFile records;
  if (!records.GetData()) return kStatusNoMemory;
  gCStatus status = kStatusOk;
  if (paper) status = WritePaintingPsdLayerRecord(engine, &records, -1, canvas, list.records);
  for (int32_t i = 0; status == 0 && i < count; ++i)
    status = WritePaintingPsdLayerRecord(engine, &records, i, canvas, list.records);
  if (status != 0) return status;
  // No channel takes more than its raw plane and its compression word.
  const uint64_t channelBound = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) + 2;
  const uint64_t infoBound = 2 + static_cast<uint64_t>(records.GetSize()) +
                             static_cast<uint64_t>(total) * 4 * channelBound;
  if (infoBound + 8 > 0xFFFFFFFFull) return kStatusNotWritten;

  // The resources are built before the header goes out, so a failing thumbnail writes nothing.
  const PsdResolutionInfo resolution = ResolutionOf(engine);
  gCMemFile resources;
  if (!resources.GetData()) return kStatusNoMemory;
  for (const uint16_t id : {uint16_t{1005}, uint16_t{1037}, uint16_t{1034}, uint16_t{1036}}) {
    // Without an encoder the thumbnail is left out: other readers refuse an empty one.
    if (id == 1036 && !GetPsdThumbnailEncoder()) continue;
    if ((status = WritePsdImageResources(&resources, id, canvas->GetDisplayImage(), &resolution)) !=
        0)
      return status;
  }
  if ((status = WriteHeader(stream, canvas, resources)) != 0) return status;

  const uint64_t sectionAt = PositionOf(stream);
  if ((status = PsdWriteU32(stream, 0)) != 0) return status;
  const uint64_t infoAt = PositionOf(stream);
  if ((status = PsdWriteU32(stream, 0)) != 0 ||
      (status = PsdWriteU16(stream, static_cast<uint16_t>(total))) != 0)
    return status;
  const uint64_t recordsAt = PositionOf(stream);
  if ((status = stream->WriteBytes(records.GetData(), static_cast<uint64_t>(records.GetSize()))) !=
      0)
    return status;
  for (gCPsdIO::CLayerRecord* record : list.records)
    for (PsdChannelInfo& channel : record->channels) channel.position += recordsAt;

  for (int32_t i = 0; i < list.records.Count(); ++i) {
    const int32_t index = paper ? i - 1 : i;
    if ((status = WritePaintingPsdLayerChannels(stream, index, canvas, list.records[i])) != 0)
      return status;
    Advance(progress, i + 1, list.records.Count() + 1);
  }
  uint64_t end = PositionOf(stream);
  if ((status = PsdPatchU32(stream, infoAt, static_cast<uint32_t>(end - infoAt - 4))) != 0 ||
      (status = PsdWriteU32(stream, 0)) != 0)  // global layer mask
    return status;
  end = PositionOf(stream);
  if ((status = PsdPatchU32(stream, sectionAt, static_cast<uint32_t>(end - sectionAt - 4))) != 0)
    return status;

  // The merged image: the painting without the checkerboard, its colours raw, no alpha.
  if ((status = canvas->RenderAll(-2, 0, 1)) != 0) return status;
  if ((status = PsdWriteU16(stream, 0)) != 0) return status;
  CImNav merged(canvas->GetDisplayImage());
  if (!merged.IsLocked()) return kStatusNoMemory;
  for (uint32_t channel = 1; channel < 4; ++channel)
    if ((status = WritePsdChannel(stream, &merged, channel, 0)) != 0) return status;
  Advance(progress, 1, 1);
  return kStatusOk;
}
