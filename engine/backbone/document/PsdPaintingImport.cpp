// Layered image files opened as paintings: the header, the resolution resource, the layer
// records with their channels as paint cells, and the merged image when there are no layers.
#include "engine/backbone/document/PsdPaintingImport.h"

#include <algorithm>

#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStream.h"
#include "framework/image/psd/PsdFields.h"
#include "framework/image/psd/PsdLayers.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint16_t kModeGrey = 1;
constexpr uint16_t kModeRgb = 3;
constexpr uint16_t kResourceResolution = 1005;
constexpr int32_t kPsdPaintingImportSmallestSide = 50;
constexpr uint32_t kPsdSectionGroupEnd = 3;
// The paint thickness pixels from a file are given.
constexpr int32_t kImportedPaintDepth = 60;
// Row counts of packed channels are read this many at a time.
constexpr uint64_t kCountChunk = 4096;

uint64_t PsdPaintingImportPositionOf(gCStream* stream) {
  const int64_t at = stream->Tell();
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

uint64_t LengthOf(gCStream* stream) {
  const int64_t length = stream->GetLength();
  return length < 0 ? 0 : static_cast<uint64_t>(length);
}

// A section that starts with its u32 length, stepped over; one past the file is damage.
gCStatus SkipSection(gCStream* stream) {
  uint32_t length = 0;
  const gCStatus status = stream->ReadUInt32BE(&length);
  if (status != 0) return status;
  const uint64_t end = PsdPaintingImportPositionOf(stream) + length;
  if (end > LengthOf(stream)) return kStatusInvalidFile;
  return stream->Seek(end);
}

// Where a record's rows meet the canvas. The record's sides are taken in 64 bits: a file can
// hold bounds whose difference overflows 32.
struct RowWindow {
  int64_t left = 0;
  int64_t top = 0;
  int64_t width = 0;
  int64_t height = 0;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // canvas columns and rows, ends exclusive

  RowWindow(int64_t l, int64_t t, int64_t r, int64_t b, int32_t canvasWidth, int32_t canvasHeight)
      : left(l), top(t), width(r - l), height(b - t) {
    x0 = static_cast<int32_t>(std::clamp<int64_t>(l, 0, canvasWidth));
    x1 = static_cast<int32_t>(std::clamp<int64_t>(r, 0, canvasWidth));
    y0 = static_cast<int32_t>(std::clamp<int64_t>(t, 0, canvasHeight));
    y1 = static_cast<int32_t>(std::clamp<int64_t>(b, 0, canvasHeight));
  }
  bool Empty() const { return x0 >= x1 || y0 >= y1 || width <= 0 || height <= 0; }
};

// One plane's rows in the file: raw from `data`, or packed with their u16 counts at `table` and
// the packed rows from `data`; nothing of it lies at or past `end`.
struct PlaneSource {
  bool packed = false;
  uint64_t table = 0;
  uint64_t data = 0;
  uint64_t end = 0;
};

// Unpacks one packed row and keeps every `step`-th byte from byte `first` on, `count` of them
// (the high byte of big-endian samples). A run past the row or the packed bytes ends it: the
// samples not reached stay 0.
void UnpackWindow(const uint8_t* packed, uint32_t packedCount, uint64_t first, uint32_t step,
                  uint32_t count, uint8_t* samples) {
  std::fill(samples, samples + count, uint8_t{0});
  const uint64_t last = first + static_cast<uint64_t>(count) * step;
  uint64_t at = 0;
  auto put = [&](uint8_t value) {
    if (at >= first && at < last && (at - first) % step == 0) samples[(at - first) / step] = value;
    ++at;
  };
  for (uint32_t i = 0; i < packedCount && at < last;) {
    const auto header = static_cast<int8_t>(packed[i++]);
    if (header >= 0) {
      const uint32_t n = static_cast<uint32_t>(header) + 1;
      if (n > packedCount - i) return;
      for (uint32_t k = 0; k < n && at < last; ++k) put(packed[i + k]);
      i += n;
    } else if (header != -128) {
      if (i >= packedCount) return;
      const uint8_t value = packed[i++];
      for (int32_t k = 0; k < 1 - header && at < last; ++k) put(value);
    }
  }
}

// The plane's rows that fall on the canvas, one canvas row at a time: sink(y, samples) gets
// window.x1 - window.x0 samples for canvas columns window.x0 on. `*dataEnd` receives where the
// plane's packed data ended (raw: its last row's end). kStatusReadWrite when a row the window
// needs is not all there before `end`.
template <typename Sink>
gCStatus ReadPlaneRows(gCStream* stream, const PlaneSource& source, const RowWindow& window,
                       uint32_t bytesPerSample, Sink&& sink, uint64_t* dataEnd) {
  *dataEnd = source.data;
  if (window.Empty()) return kStatusOk;
  const auto rowBytes = static_cast<uint64_t>(window.width) * bytesPerSample;
  const uint64_t available = source.end > source.data ? source.end - source.data : 0;
  const auto count = static_cast<uint32_t>(window.x1 - window.x0);
  const uint64_t first = static_cast<uint64_t>(window.x0 - window.left) * bytesPerSample;
  CMemBlock samples, bytes;
  if (!samples.SetSize(std::max<uint32_t>(count, 1), 1)) return kStatusNoMemory;
  gCStatus status = kStatusOk;
  if (!source.packed) {
    if (!bytes.SetSize(static_cast<uint64_t>(std::max<uint32_t>(count, 1)) * bytesPerSample, 0))
      return kStatusNoMemory;
    for (int32_t y = window.y0; y < window.y1; ++y) {
      const auto row = static_cast<uint64_t>(y - window.top);
      const uint64_t at = row * rowBytes + first;
      const uint64_t need = static_cast<uint64_t>(count) * bytesPerSample;
      // Whole rows only: row x rowBytes cannot overflow once the row is known to be there.
      if (row >= available / rowBytes) return kStatusReadWrite;
      if ((status = stream->Seek(source.data + at)) != 0 ||
          (status = stream->ReadBytes(bytes.GetData(), need)) != 0)
        return status;
      for (uint32_t i = 0; i < count; ++i)
        samples.GetData()[i] = bytes.GetData()[static_cast<uint64_t>(i) * bytesPerSample];
      sink(y, samples.GetData());
    }
    *dataEnd = source.data + static_cast<uint64_t>(window.height) * rowBytes;
    return kStatusOk;
  }
  // Packed: every row before the window's last is stepped over to reach it.
  const auto rows = static_cast<uint64_t>(window.y1 - window.top);
  if (source.table > source.end || rows * 2 > source.end - source.table) return kStatusReadWrite;
  uint8_t counts[kCountChunk * 2];
  if (!bytes.SetSize(65535, 0)) return kStatusNoMemory;
  uint64_t cursor = source.data;
  for (uint64_t chunk = 0; chunk < rows; chunk += kCountChunk) {
    const uint64_t n = std::min(kCountChunk, rows - chunk);
    if ((status = stream->Seek(source.table + chunk * 2)) != 0 ||
        (status = stream->ReadBytes(counts, n * 2)) != 0)
      return status;
    for (uint64_t i = 0; i < n; ++i) {
      const uint32_t packedCount = static_cast<uint32_t>(counts[2 * i] << 8 | counts[2 * i + 1]);
      const auto y = static_cast<int64_t>(chunk + i) + window.top;
      if (cursor > source.end || packedCount > source.end - cursor) {
        *dataEnd = cursor;
        return kStatusReadWrite;
      }
      if (y >= window.y0) {
        if ((status = stream->Seek(cursor)) != 0 ||
            (status = stream->ReadBytes(bytes.GetData(), packedCount)) != 0)
          return status;
        UnpackWindow(bytes.GetData(), packedCount, first, bytesPerSample, count, samples.GetData());
        sink(static_cast<int32_t>(y), samples.GetData());
      }
      cursor += packedCount;
    }
  }
  *dataEnd = cursor;
  return kStatusOk;
}

// Channel ids as cells take them: -1 alpha, 0 red, 1 green, 2 blue, 3 grey into all three.
bool IsCellChannel(int16_t id) { return id >= -1 && id <= 3; }

uint32_t WithSample(uint32_t colour, int16_t id, uint32_t value) {
  switch (id) {
    case -1:
      return (colour & 0x00FFFFFFu) | value << 24;
    case 0:
      return (colour & 0xFF00FFFFu) | value << 16;
    case 1:
      return (colour & 0xFFFF00FFu) | value << 8;
    case 2:
      return (colour & 0xFFFFFF00u) | value;
    default:
      return (colour & 0xFF000000u) | value * 0x010101u;
  }
}

// Writes one canvas row of a channel's samples into the cells. Tiles are made as samples land,
// except for alpha samples of 0, which would only make empty tiles.
gCStatus StoreSamples(CPaintCellMap& cells, int16_t id, int32_t y, int32_t x0, int32_t x1,
                      const uint8_t* samples) {
  for (int32_t x = x0; x < x1;) {
    const int32_t runEnd = std::min(x1, (x | kPaintTileMask) + 1);
    bool paints = id != -1;
    for (int32_t i = x; !paints && i < runEnd; ++i) paints = samples[i - x0] != 0;
    CPaintCellMap::CPaintCellTile* tile = cells.GetTile(cells.TileIndexOf(x, y), paints ? 0u : 1u);
    if (!tile) {
      if (paints) return kStatusNoMemory;
      x = runEnd;
      continue;
    }
    PaintCell* row = tile->cells + ((y & kPaintTileMask) << kPaintTileShift);
    for (; x < runEnd; ++x) {
      PaintCell& cell = row[x & kPaintTileMask];
      cell.colour = WithSample(cell.colour, id, samples[x - x0]);
    }
  }
  return kStatusOk;
}

// Every cell of the rectangle made opaque: a record without alpha covers its bounds.
gCStatus MakeOpaque(CPaintCellMap& cells, const RowWindow& window) {
  for (int32_t y = window.y0; y < window.y1; ++y)
    for (int32_t x = window.x0; x < window.x1;) {
      const int32_t runEnd = std::min(window.x1, (x | kPaintTileMask) + 1);
      CPaintCellMap::CPaintCellTile* tile = cells.GetTile(cells.TileIndexOf(x, y), 0);
      if (!tile) return kStatusNoMemory;
      PaintCell* row = tile->cells + ((y & kPaintTileMask) << kPaintTileShift);
      for (; x < runEnd; ++x) row[x & kPaintTileMask].colour |= 0xFF000000u;
    }
  return kStatusOk;
}

// One ordinary record's channels into the layer's cells, from the stream at its first channel.
// `*next` receives where the record's channel data ends.
gCStatus ReadRecordChannels(gCStream* stream, CLayer* layer, const gCPsdIO::CLayerRecord& record,
                            uint32_t bytesPerChannel, uint64_t dataEnd, uint64_t* next) {
  const IRect b = record.bounds;
  CPaintCellMap& cells = layer->Cells();
  const IRect map = cells.GetBounds();
  const RowWindow window(b.left, b.top, b.right, b.bottom, map.right - map.left,
                         map.bottom - map.top);
  uint64_t at = PsdPaintingImportPositionOf(stream);
  // Which colours were written, and whether the record brings its own alpha.
  bool alpha = false, colour = false;
  for (const PsdChannelInfo& channel : record.channels) alpha = alpha || channel.id == -1;
  gCStatus result = kStatusOk;
  for (const PsdChannelInfo& channel : record.channels) {
    const uint64_t declaredEnd = at + channel.length;
    const uint64_t end = std::min(declaredEnd, dataEnd);
    const bool cut = declaredEnd > dataEnd;
    if (IsCellChannel(channel.id) && end >= at + 2 && result == 0) {
      uint16_t code = 0;
      gCStatus status = stream->Seek(at);
      if (status == 0) status = stream->ReadUInt16BE(&code);
      if (status != 0) return status;
      PlaneSource source;
      source.packed = code != 0 && code != 3;
      source.table = at + 2;
      source.data = source.packed
                        ? at + 2 + static_cast<uint64_t>(std::max<int64_t>(window.height, 0)) * 2
                        : at + 2;
      source.end = end;
      gCStatus stored = kStatusOk;
      uint64_t unused = 0;
      status = ReadPlaneRows(
          stream, source, window, bytesPerChannel,
          [&](int32_t y, const uint8_t* samples) {
            if (stored == 0)
              stored = StoreSamples(cells, channel.id, y, window.x0, window.x1, samples);
            colour = colour || channel.id != -1;
          },
          &unused);
      if (stored != 0) return stored;
      // Rows a channel's own length cannot hold are left out; rows cut off by the end of the
      // data are a damaged file.
      if (status == kStatusReadWrite && !cut) status = kStatusOk;
      if (status != 0) result = status;
    } else if (cut) {
      result = kStatusReadWrite;
    }
    at = end;
  }
  *next = at;
  gCStatus status = kStatusOk;
  if (!alpha && colour && !window.Empty())
    status = MakeOpaque(cells, window);
  else
    (void)cells.FreeEmptyTiles();  // whether paint remains is not asked
  if (status == 0) status = layer->ApplyPaintDepth(kImportedPaintDepth);
  return result != 0 ? result : status;
}

// The layer for record `index`, appended when the list is shorter: a text layer for a record
// with type data (a paint layer where no text layers can be made), a group marker for a
// section record, else a paint layer.
gCStatus LayerForRecord(PaintingDocumentEngine& engine, CLayerManager& layers, int32_t index,
                        const gCPsdIO::CLayerRecord& record, uint32_t section) {
  if (index < layers.GetLayerCount()) return kStatusOk;
  const int32_t at = layers.GetLayerCount();
  if (section != 0) return layers.AddLayer(0, 0, static_cast<int32_t>(section), at, 0);
  if (!record.textData || GetLayerContentHost() == DefaultLayerContentHost())
    return layers.AddLayer(0, 0, kLayerPaint, at, 0);
  const gCStatus status = layers.AddLayer(0, 0, kLayerText, at, 0);
  return status != 0 ? status : engine.SetTextLayerFromPsd(layers.GetLayer(at), *record.textData);
}

gCStatus ApplyRecordProperties(CLayerBase* layer, const gCPsdIO::CLayerRecord& record,
                               uint32_t section) {
  if ((record.flags & 2) != 0 && section != kPsdSectionGroupEnd) {
    layer->SetVisible(0);
    (void)layer->PageOut();  // a layer left in memory is only larger
    layer->SetOpacity(1.0f);
  } else if (section == kPsdSectionGroupEnd) {
    layer->SetOpacity(1.0f);
  } else {
    layer->SetOpacity(static_cast<float>(record.opacity) / 255.0f);
  }
  layer->SetBlendMode(LayerBlendModeFromPsdKey(record.blendKey));
  // Texts made with a status: one that silently came out empty would lose the name.
  gCString name, blanks;
  gCStatus status = name.Assign(record.name);
  if (status == 0) status = blanks.Assign(u" \t\r\n");
  if (status != 0) return status;
  name.TrimSet(blanks);
  return layer->SetName(name);
}

void ReportPosition(gCProgress* progress, gCStream* stream) {
  const uint64_t length = LengthOf(stream);
  if (progress && length > 0)
    (void)progress->SetFraction(static_cast<float>(PsdPaintingImportPositionOf(stream)) /
                                static_cast<float>(length));  // a file half read cannot stop
}

gCStatus ReadResources(PaintingDocumentEngine& engine, gCStream* stream) {
  uint32_t length = 0;
  gCStatus status = stream->ReadUInt32BE(&length);
  if (status != 0) return status;
  const uint64_t end = PsdPaintingImportPositionOf(stream) + length;
  if (end > LengthOf(stream)) return kStatusInvalidFile;
  while (PsdPaintingImportPositionOf(stream) < end) {
    uint32_t signature = 0;
    uint16_t id = 0;
    uint8_t nameLength = 0;
    if ((status = stream->ReadUInt32BE(&signature)) != 0) return status;
    if (signature != kPsdBlockSignature) return kStatusInvalidFile;
    if ((status = stream->ReadUInt16BE(&id)) != 0 || (status = stream->ReadUInt8(&nameLength)) != 0)
      return status;
    // The name with its length byte takes an even number of bytes.
    const uint64_t sizeAt =
        PsdPaintingImportPositionOf(stream) + nameLength + ((nameLength + 1u) & 1u);
    uint32_t size = 0;
    if (sizeAt + 4 > end) return kStatusInvalidFile;
    if ((status = stream->Seek(sizeAt)) != 0 || (status = stream->ReadUInt32BE(&size)) != 0)
      return status;
    const uint64_t dataAt = PsdPaintingImportPositionOf(stream);
    const uint64_t next = dataAt + size + (size & 1u);
    if (dataAt + size > end) return kStatusInvalidFile;
    if (size != 0 && (status = ReadPsdImageResource(stream, id, size)) != 0) return status;
    if (id == kResourceResolution && size != 0) {
      float resolution = static_cast<float>(LastPsdResolutionInfo.horizontalResolution) / 65536.0f;
      (void)engine.EngineMessage(ptgmsg::kResolution, 0, reinterpret_cast<uintptr_t>(&resolution),
                                 1);  // a value set, nothing to fail
    }
    if ((status = stream->Seek(std::min(next, end))) != 0) return status;
  }
  return kStatusOk;
}

gCStatus ReadPsdHeader(gCStream* stream, PsdFileHeader* header) {
  const gCStatus status = ReadPsdFileHeader(stream, header);
  if (status != 0) return status;
  if (header->mode != kModeGrey && header->mode != kModeRgb) return kStatusNotWritten;
  if (header->depth != 8 && header->depth != 16) return kStatusNotWritten;
  for (const uint32_t side : {header->width, header->height}) {
    if (side > static_cast<uint32_t>(kPsdMaxSide)) return kStatusInvalidFile;
    if (side < static_cast<uint32_t>(kPsdPaintingImportSmallestSide)) return kStatusBadParameter;
  }
  if (header->channels > kPsdMaxChannels) return kStatusInvalidFile;
  return kStatusOk;
}

// The parser makes as many records as the count claims and stops at the first record it
// cannot read; the records after it were never filled. Dropping them keeps a short file from
// making thousands of layers. A record as read that looks the same (no channels, bounds, name
// or type data) would only have given an empty layer.
int32_t DropUnreadRecords(gCArray<gCPsdIO::CLayerRecord*>& records) {
  const gCPsdIO::CLayerRecord blank;
  auto unread = [&blank](const gCPsdIO::CLayerRecord* r) {
    return r->channels.Count() == 0 && r->bounds == blank.bounds && r->name.IsEmpty() &&
           !r->textData && r->sectionType == 0 && r->blendKey == blank.blendKey &&
           r->opacity == blank.opacity && r->flags == blank.flags;
  };
  int32_t count = records.Count();
  while (count > 0 && unread(records[count - 1])) {
    delete records[count - 1];
    records.RemoveAt(count - 1, 1);
    --count;
  }
  return count;
}

// The layer-and-mask section: true in `*read` when its layers filled the painting. A section
// longer than the file is read as far as it goes.
gCStatus ReadLayerSection(PaintingDocumentEngine& engine, gCStream* stream, CCanvas* canvas,
                          const PsdFileHeader& header, uint32_t* mergedAlpha, bool* read,
                          gCProgress* progress) {
  uint32_t length = 0;
  gCStatus status = stream->ReadUInt32BE(&length);
  if (status != 0) return status;
  const uint64_t sectionEnd =
      std::min(PsdPaintingImportPositionOf(stream) + length, LengthOf(stream));
  if (length != 0) {
    uint32_t infoLength = 0;
    if ((status = stream->ReadUInt32BE(&infoLength)) != 0) return status;
    const uint64_t infoEnd = std::min(PsdPaintingImportPositionOf(stream) + infoLength, sectionEnd);
    if (infoLength != 0) {
      gCArray<gCPsdIO::CLayerRecord*> records;
      // Damaged records leave the painting to the merged image; memory running out is no
      // reason to open the file flattened.
      status = ReadPsdLayerInfo(stream, &records, header.mode, mergedAlpha);
      if (status == 0 && DropUnreadRecords(records) > 0) {
        status =
            ReadPsdLayers(engine, stream, canvas, header.depth / 8u, records, infoEnd, progress);
        *read = true;
      } else if (status != kStatusNoMemory) {
        status = kStatusOk;
      }
      for (gCPsdIO::CLayerRecord* record : records) delete record;
      if (status != 0) return status;
    }
  }
  return stream->Seek(sectionEnd);
}

}  // namespace

PaperSettings* PaperForPsdImport(PaperSettings* requested) {
  static PaperSettings own;
  PaperSettings* paper = requested;
  if (!paper || paper == DefaultPaperSettings()) {
    own = *DefaultPaperSettings();
    paper = &own;
  }
  paper->opacity = 0;
  paper->depth = 0.0f;
  return paper;
}

gCStatus ImportPsdAsPainting(PaintingDocumentEngine& engine, gCStream* stream, CCanvas* canvas,
                             CProjectInfo* info, bool* started) {
  if (started) *started = false;
  if (!stream || !canvas || !info) return kStatusBadParameter;
  gCProgress progress(100, engine.GetText(kStringOpening), 0);
  PsdFileHeader header;
  gCStatus status = ReadPsdHeader(stream, &header);
  if (status != 0) return status;

  info->width = header.width;
  info->height = header.height;
  const auto record = reinterpret_cast<uintptr_t>(info);
  (void)engine.UIMessage(ptgmsg::kNewPaintingSize, 0, record, 1);  // a notice
  const int64_t answer = engine.EngineMessage(kMsgNewPainting, 0, record, 1);
  if (answer != 0 && answer != kStatusHandled) return static_cast<uint32_t>(answer);
  if (started) *started = true;

  if ((status = SkipSection(stream)) != 0) return status;  // colour mode data
  if ((status = ReadResources(engine, stream)) != 0) return status;
  ReportPosition(&progress, stream);

  uint32_t mergedAlpha = 0;
  bool layersRead = false;
  if ((status = ReadLayerSection(engine, stream, canvas, header, &mergedAlpha, &layersRead,
                                 &progress)) != 0)
    return status;
  if (!layersRead) {
    status = ReadPsdMergedImage(stream, canvas, header.mode == kModeGrey ? 1u : 3u,
                                header.depth / 8u, header.channels, mergedAlpha);
    if (status != 0) return status;
  }
  ReportPosition(&progress, stream);
  return kStatusOk;
}

gCStatus ReadPsdLayers(PaintingDocumentEngine& engine, gCStream* stream, CCanvas* canvas,
                       uint32_t bytesPerChannel, gCArray<gCPsdIO::CLayerRecord*>& records,
                       uint64_t dataEnd, gCProgress* progress) {
  if (!stream || !canvas) return kStatusBadParameter;
  CLayerManager& layers = canvas->GetLayerManager();
  if (layers.GetLayerCount() == 1 && records.Count() > 0) layers.DeleteLayer(0);
  // A read that fails before its first layer stands still leaves a layer to paint on.
  struct KeepOneLayer {
    CLayerManager& layers;
    ~KeepOneLayer() {
      if (layers.GetLayerCount() == 0)
        (void)layers.AddLayer(0, 0, kLayerPaint, 0, 0);  // the failure is already on its way
    }
  } keep{layers};
  uint64_t at = PsdPaintingImportPositionOf(stream);
  for (int32_t i = 0; i < records.Count(); ++i) {
    const gCPsdIO::CLayerRecord& record = *records[i];
    const uint32_t section = record.sectionType <= kPsdSectionGroupEnd ? record.sectionType : 0;
    gCStatus status = LayerForRecord(engine, layers, i, record, section);
    if (status != 0) return status;
    CLayerBase* layer = layers.GetLayer(i);
    if (!layer) return kStatusInvalidObject;
    auto* paint = IsPaintTypeLayer(layer->GetType()) ? dynamic_cast<CLayer*>(layer) : nullptr;
    if ((status = stream->Seek(at)) != 0) return status;
    if (section == 0 && paint) {
      status = ReadRecordChannels(stream, paint, record, bytesPerChannel, dataEnd, &at);
      (void)paint->RefreshThumbnail(LayerSizeOf(*paint));  // the panel redraws a stale one
      (void)paint->PageOut();                              // a map left in memory is only larger
    } else {
      for (const PsdChannelInfo& channel : record.channels) at += channel.length;
      if (at > dataEnd) status = kStatusReadWrite;
      at = std::min(at, dataEnd);
    }
    const gCStatus named = ApplyRecordProperties(layer, record, section);
    if (status == 0) status = named;
    if (status != 0) return status;
    if ((status = stream->Seek(at)) != 0) return status;
    ReportPosition(progress, stream);
  }
  if (layers.GetLayerCount() > 0) (void)layers.SetCurrentLayer(layers.GetLayerCount() - 1);
  return kStatusOk;
}

gCStatus ReadPsdMergedImage(gCStream* stream, CCanvas* canvas, uint32_t colourChannels,
                            uint32_t bytesPerChannel, uint32_t channelCount,
                            uint32_t hasMergedAlpha) {
  if (!stream || !canvas) return kStatusBadParameter;
  uint16_t code = 0;
  gCStatus status = stream->ReadUInt16BE(&code);
  if (status != 0) return status;
  CLayerBase* first = canvas->GetLayerManager().GetLayer(0);
  auto* layer = first && first->GetType() == kLayerPaint ? dynamic_cast<CLayer*>(first) : nullptr;
  if (!layer) return kStatusBadParameter;
  const uint32_t planes = colourChannels + (hasMergedAlpha ? 1u : 0u);
  // The row-count table holds only the channels the header declares.
  if (planes > channelCount) return kStatusInvalidFile;
  CPaintCellMap& cells = layer->Cells();
  const int32_t width = canvas->GetWidth();
  const int32_t height = canvas->GetHeight();
  const RowWindow window(0, 0, width, height, width, height);
  const uint64_t start = PsdPaintingImportPositionOf(stream);
  PlaneSource source;
  source.packed = code != 0;
  source.end = LengthOf(stream);
  source.data = start + (source.packed ? static_cast<uint64_t>(channelCount) * height * 2 : 0);
  for (uint32_t plane = 0; plane < planes; ++plane) {
    // Grey: the grey value, then alpha; red-green-blue: the colours, then alpha.
    const int16_t id = plane == colourChannels ? int16_t{-1}
                       : colourChannels == 1   ? int16_t{3}
                                               : static_cast<int16_t>(plane);
    source.table = start + static_cast<uint64_t>(plane) * height * 2;
    gCStatus stored = kStatusOk;
    uint64_t end = 0;
    status = ReadPlaneRows(
        stream, source, window, bytesPerChannel,
        [&](int32_t y, const uint8_t* samples) {
          if (stored == 0) stored = StoreSamples(cells, id, y, 0, width, samples);
        },
        &end);
    if (stored != 0) return stored;
    if (status != 0) return status;
    source.data = end;
    if (plane == 0 && !hasMergedAlpha && (status = MakeOpaque(cells, window)) != 0) return status;
  }
  return kStatusOk;
}
