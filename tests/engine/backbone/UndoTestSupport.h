#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCMessageBox.h"
#include "support/ScopedEnvironment.h"

namespace undotest {

inline PaintCell Cell(uint32_t colour, uint16_t amount = 0, uint8_t surface = 0,
                      uint8_t metallic = 0) {
  return PaintCell{colour, amount, surface, metallic};
}

// A painting on a real canvas whose journal is the manager under test, with its scratch folder
// and cache folder in a fresh temporary folder. Layer types by letter: p paint, o group open,
// c group closed, e group end.
class Painting {
 public:
  Painting(int32_t w, int32_t h, const std::string& types = "p")
      : cache_("XDG_CACHE_HOME", temp_.Path() + "/cache") {
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = static_cast<uint32_t>(w);
    painting.height = static_cast<uint32_t>(h);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    static const std::string kCodes = "poce";
    for (size_t i = 1; i < types.size(); ++i)
      EXPECT_EQ(Layers().InsertLayer(static_cast<int32_t>(i),
                                     static_cast<int32_t>(kCodes.find(types[i]))),
                kStatusOk);
    Layers().UpdateGroups();
    journal.SetScratchFolder((temp_.Path() + "/scratch").c_str());
    SetUndoJournal(&journal);
    EXPECT_EQ(journal.AttachCanvas(w, h, &canvas), kStatusOk);
  }
  ~Painting() {
    SetUndoJournal(nullptr);
    SetUndoWriteFailureAfter(-1);
    HeadlessMessageBoxes().Clear();
  }
  Painting(const Painting&) = delete;
  Painting& operator=(const Painting&) = delete;

  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  CLayer* Paint(int32_t i) { return dynamic_cast<CLayer*>(Layers().GetLayer(i)); }
  std::string Scratch() const { return temp_.Path() + "/scratch"; }
  std::string Cache() const { return temp_.Path() + "/cache"; }

  void Fill(int32_t layer, const IRect& rect, const PaintCell& cell) {
    CPaintCellNav nav(&Paint(layer)->Cells(), &rect);
    nav.Fill(&cell);
  }
  // A stroke as tools make one: the record begun, the tiles staged before the paint goes on,
  // and flushed at the end. Answers the first failing status; without its first-stroke record
  // a fresh layer is not painted, as the canvas refuses the stroke then.
  gCStatus Stroke(int32_t layer, const IRect& rect, const PaintCell& cell) {
    (void)Layers().SetCurrentLayer(layer);
    if (Paint(layer)->GetFresh()) {
      gCStatus status = journal.BeginRecord(kUndoFirstStrokeLayer, layer, 0);
      if (status == 0) status = journal.EndRecord();
      if (status != 0) return status;
      Paint(layer)->SetFresh(0);
    }
    gCStatus status = canvas.UndoBeginTileRecord(kUndoTiles);
    const gCStatus saved = canvas.UndoSaveTilesInRect(Paint(layer), rect);
    if (status == 0) status = saved;
    Fill(layer, rect, cell);
    const gCStatus flushed = canvas.UndoFlushRecord();
    return status != 0 ? status : flushed;
  }

  // Everything undo must give back: the list with each layer's kind and settings and every cell.
  std::vector<uint64_t> State() {
    std::vector<uint64_t> out;
    CLayerManager& m = Layers();
    out.push_back(static_cast<uint64_t>(m.GetLayerCount()));
    out.push_back(static_cast<uint64_t>(canvas.GetWidth()) << 32 |
                  static_cast<uint32_t>(canvas.GetHeight()));
    for (int32_t i = 0; i < m.GetLayerCount(); ++i) {
      CLayerBase* layer = m.GetLayer(i);
      if (!layer) {
        out.push_back(0xDEAD);
        continue;
      }
      float opacity = layer->GetOpacity();
      uint32_t bits;
      std::memcpy(&bits, &opacity, 4);
      out.push_back(static_cast<uint64_t>(static_cast<uint32_t>(layer->GetType())) << 32 | bits);
      out.push_back(layer->GetVisible() | layer->GetBlendMode() << 1);
      if (auto* paint = dynamic_cast<CLayer*>(layer)) {
        CPaintCellMap& cells = paint->Cells();
        CPaintCellNav resident(&cells, nullptr);
        const IRect b = cells.GetBounds();
        out.push_back(static_cast<uint64_t>(b.right) << 32 | static_cast<uint32_t>(b.bottom));
        for (int32_t y = b.top; y < b.bottom; ++y)
          for (int32_t x = b.left; x < b.right; ++x) {
            const PaintCell* cell = cells.PeekCell(x, y);
            out.push_back(cell ? PaintCellBits(*cell) : 0);
          }
      }
    }
    return out;
  }

  CCanvas canvas;
  CDWXUndoManager journal;

 private:
  ScopedTempFolder temp_;
  ScopedEnvVar cache_;
};

// A record whose staging failed: its flush fails, the loss is told once with nothing left to
// undo, and the next stroke (over `next`) records and undoes exactly.
inline void ExpectFailedRecordThenNextStrokeRecords(Painting& p, const IRect& fill,
                                                    const IRect& next, bool failToTheEnd) {
  if (!failToTheEnd) SetUndoWriteFailureAfter(-1);
  p.Fill(0, fill, Cell(0xFF00FF00u, 4));
  EXPECT_NE(p.canvas.UndoFlushRecord(), kStatusOk);
  SetUndoWriteFailureAfter(-1);
  EXPECT_EQ(p.journal.GetHistoryLostNotices(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(p.journal.CanUndo(), 0u);
  const auto painted = p.State();
  ASSERT_EQ(p.Stroke(0, next, Cell(0xFFFF0000u, 5)), kStatusOk);
  EXPECT_EQ(p.journal.CanUndo(), 1u);
  p.journal.Step(1);
  EXPECT_EQ(p.State(), painted);
}

// The bytes of a whole file.
inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return out;
}

inline std::string SegmentPath(const CDWXUndoManager& journal, int32_t index) {
  char path[4200];
  if (journal.GetSegmentPath(index, path, sizeof path) != kStatusOk) return {};
  return path;
}

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace undotest
