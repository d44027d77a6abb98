#pragma once
// A stand for layered image files opened as and saved from paintings: the painting-file fake
// engine with text layers of its own (made by a content host, their type data kept per
// layer), the tile renderer, and fixtures built with the PSD tests' builder.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PaintingFileFakes.h"
#include "engine/backbone/document/PsdPaintingExport.h"
#include "engine/backbone/document/PsdPaintingImport.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/psd/PsdLayers.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "support/LimitedStream.h"
#include "support/PsdTestBuilder.h"

namespace psd58test {

using psdtest::ByteVector;

// Text layers are plain paint layers here; the type data handed over is kept by the engine.
class TextLayerHost final : public LayerContentHost {
 public:
  CLayer* CreateContentLayer(int32_t type) override { return type == 4 ? new CLayer : nullptr; }
  void InvalidateEditedLines(CLayerBase*, uint32_t) override {}
  void EndTextEditing(CLayerBase*) override {}
  gCStatus RecordPlacedStickers(CLayerBase*, int32_t) override { return kStatusOk; }
};

struct ReceivedText {
  std::u16string text;
  float x = 0, y = 0, rotation = 0;
};

class PsdEngine : public ptgtest::FakeDocumentEngine {
 public:
  explicit PsdEngine(int32_t width = 120, int32_t height = 90)
      : FakeDocumentEngine(width, height, false) {}

  gCStatus SetTextLayerFromPsd(CLayerBase* layer, const PsdTextLayerData& data) override {
    received[layer] = {data.text.GetString().Text(), data.x, data.y, data.rotation};
    return kStatusOk;
  }
  gCStatus GetTextLayerFrame(CLayerBase* layer, TextLayerFrame* frame) override {
    auto it = frames.find(layer);
    if (it == frames.end()) return kStatusHandled;
    const TextLayerFrame& own = *it->second;
    const gCStatus status = frame->text.Assign(own.text);
    frame->location = own.location;
    frame->frameWidth = own.frameWidth;
    frame->frameHeight = own.frameHeight;
    frame->verticalOffset = own.verticalOffset;
    frame->rotation = own.rotation;
    return status;
  }

  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  CLayerBase* Layer(int32_t i) { return Layers().GetLayer(i); }
  CLayer* Paint(int32_t i) { return dynamic_cast<CLayer*>(Layer(i)); }

  std::map<CLayerBase*, ReceivedText> received;
  std::map<CLayerBase*, std::unique_ptr<TextLayerFrame>> frames;
};

// The renderer and the text layers' host, installed for each test and taken away after.
class PsdPaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(renderer_.SetUp(), kStatusOk);
    renderer_.SetLighting(0);
    SetCanvasRenderer(&renderer_);
    SetLayerContentHost(&host_);
  }
  void TearDown() override {
    SetLayerContentHost(nullptr);
    SetCanvasRenderer(nullptr);
  }

 private:
  CKV3Renderer renderer_;
  TextLayerHost host_;
};

// The cell at (x, y) of a paint layer, paged in for the look.
inline PaintCell CellAt(CLayer* layer, int32_t x, int32_t y) {
  EXPECT_EQ(layer->PageIn(), kStatusOk);
  CPaintCellMap& cells = layer->Cells();
  CPaintCellMap::CPaintCellTile* tile = cells.GetTile(cells.TileIndexOf(x, y), 1);
  if (!tile) return PaintCell{};
  return tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)];
}

inline void FillCells(CLayer* layer, const IRect& rect, uint32_t colour) {
  const PaintCell cell{colour, 0, 0, 0};
  CPaintCellNav nav(&layer->Cells(), &rect);
  nav.Fill(&cell);
}

// One channel of a layer fixture: its id and its plane of samples, bytes per sample as the
// file's depth says.
struct Plane {
  int16_t id;
  ByteVector samples;
};

// A layer's channel data with each channel as `compression` gives it (0 and 3 raw, 1 packed
// with the builder's literal packer); the lengths go into the layer.
inline ByteVector ChannelData(psdtest::Layer& layer, const std::vector<Plane>& planes,
                              uint16_t compression = 0, uint32_t bytesPerSample = 1) {
  psdtest::Bytes data;
  layer.channels.clear();
  const auto width = static_cast<size_t>(layer.right - layer.left) * bytesPerSample;
  const auto height = static_cast<size_t>(layer.bottom - layer.top);
  for (const Plane& plane : planes) {
    psdtest::Bytes one;
    one.U16(compression);
    if (compression == 1) {
      std::vector<ByteVector> rows;
      for (size_t y = 0; y < height; ++y)
        rows.push_back(psdtest::PackLiterals(plane.samples.data() + y * width, width));
      for (const ByteVector& row : rows) one.U16(static_cast<uint32_t>(row.size()));
      for (const ByteVector& row : rows) one.Raw(row);
    } else {
      one.Raw(plane.samples);
    }
    layer.channels.push_back({plane.id, static_cast<uint32_t>(one.Size())});
    data.Raw(one.data);
  }
  return data.data;
}

// A one-run, one-paragraph rich text in one face, as a text layer holds it.
inline void MakeText(CRichText& rich, const char16_t* text, uint32_t alignment = 0) {
  EXPECT_EQ(rich.AppendText(gCString(text)), kStatusOk);
  RichTextFontEntry face;
  EXPECT_EQ(face.face.Assign(u"Serif"), kStatusOk);
  EXPECT_EQ(rich.AddFont(face), kStatusOk);
  RichTextStyle style;
  style.size = 14;
  EXPECT_EQ(rich.AddStyle(style), kStatusOk);
  RichTextParagraph paragraph;
  paragraph.alignment = alignment;
  EXPECT_EQ(rich.AddParagraph(paragraph), kStatusOk);
}

inline gCString Text(const std::string& utf8) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(utf8.c_str()), kStatusOk);
  return text;
}

// A plane of `count` samples all `value`.
inline ByteVector Filled(size_t count, uint8_t value) { return ByteVector(count, value); }

inline gCStatus Import(PsdEngine& engine, const ByteVector& bytes, bool* started = nullptr) {
  gCMemFile file;
  psdtest::Load(file, bytes);
  return ImportPsdAsPainting(engine, &file, &engine.canvas, &engine.info, started);
}

// The painting saved into memory.
inline ByteVector Export(PsdEngine& engine, gCStatus expected = kStatusOk) {
  gCMemFile out;
  EXPECT_EQ(SavePaintingAsPsd(engine, &out, &engine.canvas), expected);
  return psdtest::Contents(out);
}

// A file's layer records as the image library's reader parses them, and where the channel data
// starts and the layer information ends.
struct ParsedLayers {
  std::vector<std::unique_ptr<gCPsdIO::CLayerRecord>> records;
  uint64_t channelsAt = 0;
  uint64_t infoEnd = 0;
  uint16_t headerChannels = 0;
  uint64_t mergedAt = 0;
};

inline uint32_t BigEndian32(const ByteVector& b, size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

inline ParsedLayers Parse(const ByteVector& bytes) {
  ParsedLayers out;
  if (bytes.size() < 30) return out;
  out.headerChannels = static_cast<uint16_t>(bytes[12] << 8 | bytes[13]);
  size_t at = 26;
  at += 4 + BigEndian32(bytes, at);  // colour mode data
  at += 4 + BigEndian32(bytes, at);  // resources
  const size_t sectionEnd = at + 4 + BigEndian32(bytes, at);
  out.mergedAt = sectionEnd;
  at += 4;
  out.infoEnd = at + 4 + BigEndian32(bytes, at);
  at += 4;
  gCMemFile file;
  psdtest::Load(file, bytes);
  EXPECT_EQ(file.Seek(at), kStatusOk);
  gCArray<gCPsdIO::CLayerRecord*> records;
  uint32_t mergedAlpha = 0;
  EXPECT_EQ(ReadPsdLayerInfo(&file, &records, 3, &mergedAlpha), kStatusOk);
  for (gCPsdIO::CLayerRecord* record : records) out.records.emplace_back(record);
  out.channelsAt = static_cast<uint64_t>(file.Tell());
  return out;
}

}  // namespace psd58test
