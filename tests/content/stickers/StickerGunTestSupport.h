#pragma once
// What the sticker spray's tests stand on: a real canvas with the real undo journal, the sticker
// code's layer maker and undo peer, a manager over a library of two sheets, a tool host whose
// colour and symmetry the test sets, the manual clock, and strokes driven through the tool's pen
// events as the canvas drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerGun.h"
#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "content/stickers/stickers/StickerUndoPeer.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CTextList.h"
#include "platform/Clock.h"

namespace spraytest {

// The manual clock for the scope, from 1000 ms.
class SprayClock {
 public:
  SprayClock() { plat::SetManualClock(true, 1000u * 1000u); }
  ~SprayClock() { plat::SetManualClock(false); }
  SprayClock(const SprayClock&) = delete;
  SprayClock& operator=(const SprayClock&) = delete;
  void AdvanceMs(uint64_t ms) { plat::AdvanceManualClock(ms * 1000u); }
};

// The engine as the tools and layers see it: the canvas first, then the sticker manager; every
// message noted.
class SprayEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    sent.push_back({id, a, b});
    if (id == kMsgPropertyNotify && b != 0)
      notified.push_back(*reinterpret_cast<const ToolPropertyValue*>(b));
    if (canvas != nullptr) {
      const int64_t answer = canvas->HandleMessage(id, a, b, flag);
      if (answer != 0) return answer;
    }
    if (manager != nullptr) {
      const int64_t answer = manager->HandleMessage(id, a, b, flag);
      if (answer != 0) return answer;
    }
    // The engine's chain ends at its current tool, the sender in the first word.
    return tool != nullptr && a != reinterpret_cast<uintptr_t>(tool)
               ? tool->HandleMessage(id, a, b, flag)
               : 0;
  }
  int Count(uint32_t id) const {
    int n = 0;
    for (const stickmgr::Sent& s : sent) n += s.id == id;
    return n;
  }
  CCanvas* canvas = nullptr;
  CStickerManager* manager = nullptr;
  CToolBase* tool = nullptr;
  std::vector<stickmgr::Sent> sent;
  std::vector<ToolPropertyValue> notified;
};

class SprayLayerHost final : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue* colour) override { *colour = CColourValue(); }
  float GetMetallicValue() override { return 0.0f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 1.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint* size) override {
    if (canvas == nullptr) return false;
    *size = {canvas->GetWidth(), canvas->GetHeight()};
    return true;
  }
  CCanvas* GetDocumentCanvas() override { return canvas; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
  CCanvas* canvas = nullptr;
};

// The tool's engine: a colour, and symmetry whose copies mirror x about the canvas's middle on
// odd copies and move down by 40 units a copy, so every copy's place can be worked out by hand.
class SprayToolHost final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* out) override { *out = colour; }
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return copies; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return copies > 1 ? type : kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
  void MapSymmetryPoint(uint32_t index, float* angle, FPoint* point) override {
    if (index == 0) return;
    if (index & 1u) point->x = mirrorX - point->x;
    point->y += 40.0f * static_cast<float>(index);
    *angle = 0.125f * static_cast<float>(index);
  }
  CTextList* GetTextList(uint32_t id) override {
    if (id != kSpraySheetTextList) return ToolEngineHost::GetTextList(id);
    return &sheetList;
  }
  CColourValue colour;
  int32_t copies = 1;
  int32_t type = 0;
  float mirrorX = 0.0f;
  CTextList sheetList;
};

// A canvas of w x h with one paint layer and a manager whose library holds sheet 1 ("A - one",
// three discs) and sheet 2 ("B - two", two discs).
class SprayPainting {
 public:
  SprayPainting(int32_t w, int32_t h)
      : cache_("XDG_CACHE_HOME", temp_.Path() + "/cache"), content_(GetLayerContentHost()) {
    world.WriteLibraryFile("A", "one", 1, 3, 0x3060C0);
    world.WriteLibraryFile("B", "two", 2, 2, 0xC08020);
    SetLayerContentHost(&content_);
    previousPeers_ = GetUndoRecordPeers();
    peer_ = std::make_unique<StickerUndoPeer>();
    EXPECT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = static_cast<uint32_t>(w);
    painting.height = static_cast<uint32_t>(h);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    journal.SetScratchFolder((temp_.Path() + "/scratch").c_str());
    SetUndoJournal(&journal);
    EXPECT_EQ(journal.AttachCanvas(w, h, &canvas), kStatusOk);
    host.canvas = &canvas;
    SetLayerEngineHost(&host);
    engine.canvas = &canvas;
    engine.manager = &manager;
    SetEngineCommandTarget(&engine);
    toolHost.mirrorX = static_cast<float>(w);
    SetToolEngineHost(&toolHost);
  }
  ~SprayPainting() {
    SetToolEngineHost(nullptr);
    SetEngineCommandTarget(nullptr);
    SetLayerEngineHost(nullptr);
    SetUndoJournal(nullptr);
    peer_.reset();
    SetUndoRecordPeers(previousPeers_);
    SetLayerContentHost(nullptr);
  }
  SprayPainting(const SprayPainting&) = delete;
  SprayPainting& operator=(const SprayPainting&) = delete;

  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  CLayer* Current() { return dynamic_cast<CLayer*>(Layers().GetCurrentLayer()); }
  CStickerLayer* Stickers() { return dynamic_cast<CStickerLayer*>(Layers().GetCurrentLayer()); }
  // The current (fresh) layer becomes a sticker layer, as the canvas makes it at pen down.
  void MakeStickerLayer() {
    const int32_t index = Layers().IndexOf(Layers().GetCurrentLayer());
    ASSERT_EQ(Layers().ReplaceLayerType(index, kLayerSticker), kStatusOk);
    ASSERT_NE(Stickers(), nullptr);
  }
  void Undo() { journal.Step(1); }
  void Redo() { journal.Step(0); }

  // One stroke through the tool's pen events, each later sample `stepMs` apart on the clock,
  // inside the undo record the canvas opens for it.
  gCStatus Stroke(CStickerGun& tool, const std::vector<PenState>& path, SprayClock& clock,
                  uint64_t stepMs = 4) {
    CLayer* layer = Current();
    if (layer == nullptr || path.empty()) return kStatusBadParameter;
    CPaintCellNav cells(&layer->Cells(), nullptr);
    CImNav8 paper(&canvas.GetPaperImage());
    std::unique_ptr<CPaintCellNav> before;
    std::unique_ptr<CImNav16> mask;
    StrokeTarget target;
    target.layer = layer;
    target.cells = &cells;
    target.paper = &paper;
    if (canvas.GetSelectionOn() != 0 && canvas.GetSelectionMask() != nullptr &&
        Layers().GetScratchLayer() != nullptr) {
      before = std::make_unique<CPaintCellNav>(&Layers().GetScratchLayer()->Cells(), nullptr);
      mask = std::make_unique<CImNav16>(canvas.GetSelectionMask());
      target.scratchCells = before.get();
      target.selection = mask.get();
    }
    gCStatus status = canvas.UndoBeginTileRecord(tool.GetMode() == 0 ? 27u : 0u);
    if (status != kStatusOk) return status;
    PenState pen = path.front();
    status = tool.PenDown(&canvas, &target, &pen);
    for (size_t i = 1; i < path.size() && status == kStatusOk; ++i) {
      clock.AdvanceMs(stepMs);
      pen = path[i];
      status = tool.PenMove(&canvas, &target, &pen, 0);
    }
    if (status == kStatusOk) {
      clock.AdvanceMs(stepMs);
      pen = path.back();
      status = tool.PenUp(&canvas, &target, &pen);
    }
    const gCStatus flushed = canvas.UndoFlushRecord();
    return status != kStatusOk ? status : flushed;
  }

  stickmgr::ManagerWorld world;
  CCanvas canvas;
  CDWXUndoManager journal;
  SprayLayerHost host;
  SprayEngine engine;
  CStickerManager manager;
  SprayToolHost toolHost;

 private:
  ScopedTempFolder temp_;
  ScopedEnvVar cache_;
  StickerLayerContent content_;
  UndoRecordPeers* previousPeers_ = nullptr;
  std::unique_ptr<StickerUndoPeer> peer_;
};

// A pen sample at full pressure, upright.
inline PenState SprayPen(float x, float y, float pressure = 1.0f) {
  PenState pen;
  pen.x = x;
  pen.y = y;
  pen.pressure = pressure;
  pen.tilt = 1.0f;
  pen.state = 1;
  return pen;
}

// A straight line of n + 1 samples.
inline std::vector<PenState> SprayLine(FPoint from, FPoint to, int32_t n, float pressure = 1.0f) {
  std::vector<PenState> path;
  for (int32_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    path.push_back(SprayPen(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, pressure));
  }
  return path;
}

// The tool at its defaults with the library's first sheet chosen. The sheet list is shared by
// every spray, and one that already lists the library is not built again: each tool of a test
// starts from an empty list.
inline void PrepareSpray(SprayPainting& p, CStickerGun& tool) {
  ASSERT_EQ(p.toolHost.sheetList.Clear(), kStatusOk);
  ASSERT_EQ(tool.Initialise(), kStatusOk);
  ASSERT_EQ(p.toolHost.sheetList.Clear(), kStatusOk);
  ASSERT_EQ(tool.ResetToDefaults(), kStatusOk);
  ASSERT_NE(tool.GetCurrentSheet(), nullptr);
}

// A 64-bit hash of every cell word of a layer.
inline uint64_t SprayCellHash(CLayer& layer) {
  uint64_t h = 1469598103934665603ull;
  for (uint64_t word : stickmgr::LayerCellWords(layer)) {
    h ^= word;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace spraytest
