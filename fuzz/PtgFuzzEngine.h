#pragma once
// A headless engine for the painting-file targets: a real canvas with its sides held to 256,
// the brush tools, and no owners above the engine (their records are skipped).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "support/RecordEdits.h"

// Statuses are dropped on purpose, marked (void): a fuzz target checks only that the program
// survives (and, for the round trip, that what it read saves the same twice).

namespace ptgfuzz {

inline constexpr uint32_t kLargestFuzzSide = 256;

class FuzzEngine final : public PaintingDocumentEngine {
 public:
  FuzzEngine() {
    (void)canvas.Init();
    info.width = 64;
    info.height = 64;
    (void)canvas.SetUp(&info);
    for (uint32_t id : {4900u, 4901u, 4902u}) {
      CToolBase* tool = nullptr;
      if (MakeTool(id, &tool) == kStatusOk) tools.emplace_back(tool);
    }
  }
  CCanvas* GetCanvas() override { return &canvas; }
  CProjectInfo* GetProjectInfo() override { return &info; }
  ColourState* GetColourState() override { return &colours; }
  int64_t EngineMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == kMsgNewPainting) {
      auto* request = reinterpret_cast<CProjectInfo*>(b);
      if (request->width > kLargestFuzzSide || request->height > kLargestFuzzSide)
        return kStatusNoMemory;
      return canvas.SetUp(request);
    }
    if (id == ptgmsg::kUnits && flag == 0) *reinterpret_cast<uint32_t*>(b) = 0;
    // Kept as the engine keeps it, so that the round trip saves what it read.
    if (id == ptgmsg::kRealBlending) {
      if (flag == 0)
        *reinterpret_cast<uint32_t*>(b) = realBlending;
      else
        realBlending = *reinterpret_cast<uint32_t*>(b);
    }
    return 0;
  }
  int64_t UIMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 0; }
  gCString GetText(uint32_t) override { return {}; }
  void ReportError(gCStatus, const gCString&) override {}
  int32_t GetToolCount() override { return static_cast<int32_t>(tools.size()); }
  CToolBase* GetTool(int32_t i) override { return tools[static_cast<size_t>(i)].get(); }
  CToolBase* GetCurrentTool() override { return nullptr; }
  CToolBase* FindTool(int32_t id) override {
    for (auto& t : tools)
      if (static_cast<int32_t>(t->GetToolId()) == id) return t.get();
    return nullptr;
  }

  CCanvas canvas;
  CProjectInfo info;
  ColourState colours;
  std::vector<std::unique_ptr<CToolBase>> tools;
  uint32_t realBlending = 0;
};

inline std::vector<uint8_t> SaveToMemory(FuzzEngine& engine, uint32_t content) {
  gCMemFile out;
  (void)SaveProjectFile(engine, &engine.canvas, &engine.info, &out, content);
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// The input as a block a memory stream reads in place; false when it cannot be had.
inline bool CopyInput(const uint8_t* data, size_t size, CMemBlock* block) {
  if (size > 0 && block->SetSize(size, 0) == 0) return false;
  for (size_t i = 0; i < size; ++i) block->GetData()[i] = data[i];
  return true;
}

// Seeds from our own writer: a complete save, the scrap canvas's content, each content bit
// alone, the shapes the readers once got wrong, and an older-layout file.
inline void WritePaintingSeeds() {
  FuzzEngine engine;
  CLayerManager& layers = engine.canvas.GetLayerManager();
  (void)layers.AddLayer(0, 0, kLayerPaint, 1, 0);
  (void)layers.AddLayer(0, 0, kLayerGroupOpen, 2, 0);
  (void)layers.GetLayer(1)->SetName(gCString(u"A\uFFFEB"));
  if (auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(0))) {
    if (CPaintCellMap::CPaintCellTile* tile = layer->Cells().GetTile(0, 0))
      for (int32_t i = 0; i < 64; ++i) tile->cells[i * 5] = {0xFF446688u, 200, 6, 3};
  }
  CImage8 grain(8, 8);
  uint8_t* first = nullptr;
  if (grain.LockAll(&first) == 0 && first)
    for (int32_t i = 0; i < 64; ++i) first[i] = static_cast<uint8_t>(i * 4);
  if (auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(0))) (void)layer->SetPaperImage(&grain);
  engine.info.name = gCString(u"Seed");
  WriteFuzzSeed("ptg-complete", SaveToMemory(engine, kProjectContentAll));
  WriteFuzzSeed("ptg-scrap", SaveToMemory(engine, kProjectContentScrap));
  for (uint32_t bit = 1; bit <= 0x2000; bit <<= 1)
    WriteFuzzSeed("ptg-bit-" + std::to_string(bit), SaveToMemory(engine, bit | kContentHeader));
  // The second layer's surface record made to run out of its layer.
  std::vector<uint8_t> damaged = SaveToMemory(engine, kProjectContentScrap);
  int32_t layersSeen = 0;
  for (size_t at = 0; at + 24 <= damaged.size(); ++at) {
    uint32_t tag = 0;
    std::memcpy(&tag, &damaged[at], 4);
    if (tag != kPaintLayerRecordTag || ++layersSeen != 2) continue;
    const int64_t huge = 0x7FFFFFFF;
    std::memcpy(&damaged[at + 16], &huge, 8);
    break;
  }
  WriteFuzzSeed("ptg-damaged-layer", damaged);
  // Layer 0 without planes (a count of 0 and of -3), and layer 1's properties nested deep.
  const std::vector<uint8_t> plain = SaveToMemory(engine, kContentHeader | kContentLayers);
  for (const int32_t count : {0, -3}) {
    std::vector<uint8_t> bytes = plain;
    for (size_t at = 0; at + 12 <= bytes.size(); ++at)
      if (testsupport::RecordU32At(bytes, at) == kPaintLayerRecordTag &&
          testsupport::SetCountDropFollowing(bytes, at, kLayerPlaneCountTag, count, 5))
        break;
    WriteFuzzSeed("ptg-no-planes" + std::to_string(count), bytes);
  }
  for (size_t at = 0, seen = 0; at + 12 <= plain.size(); ++at) {
    if (testsupport::RecordU32At(plain, at) != kLayerPaintContainerTag || ++seen != 2) continue;
    const int64_t size = testsupport::RecordSizeAt(plain, at);
    if (size < 0 || static_cast<uint64_t>(size) > plain.size() - at - 12) break;
    const auto begin = plain.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = begin + 12 + size;
    std::vector<uint8_t> nested(plain.begin(), begin);
    const std::vector<uint8_t> deep =
        testsupport::NestRecord(std::vector<uint8_t>(begin, end), 40, kLayerNamePaddingTag);
    nested.insert(nested.end(), deep.begin(), deep.end());
    nested.insert(nested.end(), end, plain.end());
    WriteFuzzSeed("ptg-nested-properties", nested);
    break;
  }
  engine.realBlending = 1;
  WriteFuzzSeed("ptg-real-blending", SaveToMemory(engine, kContentHeader | kContentColours));
  engine.realBlending = 0;
  engine.info.name = gCString();
  WriteFuzzSeed("ptg-empty-name", SaveToMemory(engine, kProjectContentScrap));
  std::vector<uint8_t> trailing = SaveToMemory(engine, kContentHeader | kContentLayers);
  trailing.insert(trailing.begin() + 40, ' ');  // after the creator line's text
  WriteFuzzSeed("ptg-creator-blank", trailing);
  gCMemFile older;
  (void)older.WriteBytes("Qelmar Studios Project file. \r\nKolvane\r\n", 40);
  (void)older.WriteUInt32(0x00020000);
  const uint8_t header[] = {'O', 0, 0, 0, 100, 0, 0, 0, 80, 0, 0, 0};
  (void)WriteChunk(&older, ptgtag::kHeader, header, sizeof header);
  (void)WriteChunkInt32(&older, ptgtag::kCurrentTool, 9);
  (void)WriteChunkUInt32(&older, ptgtag::kOldPaperColour, 0xFF808080u);
  WriteFuzzSeed("ptg-older",
                std::vector<uint8_t>(older.GetData(), older.GetData() + older.GetSize()));
}

// Both targets start alike: codecs, tools and the seeds.
inline int InitialisePaintingFuzzing() {
  InstallImageCodecs();
  (void)EnumerateImageCodecs();
  RegisterBrushTools();
  WritePaintingSeeds();
  return 0;
}

}  // namespace ptgfuzz
