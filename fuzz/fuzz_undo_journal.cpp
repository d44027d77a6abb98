// Puts arbitrary bytes in the undo journal's segment of a small painting and steps undo and
// redo until nothing moves. No input may crash, hang or make a huge allocation; the painting
// keeps its size limits.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

constexpr int32_t kSide = 40;
constexpr int32_t kSteps = 64;

std::string gScratch;

struct Painting {
  Painting() {
    (void)canvas.Init();
    CProjectInfo info;
    info.width = kSide;
    info.height = kSide;
    (void)canvas.SetUp(&info);
    (void)canvas.GetLayerManager().InsertLayer(1, kLayerPaint);
    journal.SetScratchFolder(gScratch.c_str());
    SetUndoJournal(&journal);
    (void)journal.AttachCanvas(kSide, kSide, &canvas);
  }
  ~Painting() { SetUndoJournal(nullptr); }
  CCanvas canvas;
  CDWXUndoManager journal;
};

std::vector<uint8_t> SegmentBytes(CDWXUndoManager& journal) {
  char path[4200];
  std::vector<uint8_t> out;
  if (journal.GetSegmentPath(0, path, sizeof path) != kStatusOk) return out;
  if (FILE* f = std::fopen(path, "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
  }
  return out;
}

// Seeds: journals of a stroke, a move and a layer state, as the journal writes them.
void WriteSeeds() {
  Painting p;
  CLayerManager& layers = p.canvas.GetLayerManager();
  auto* paint = dynamic_cast<CLayer*>(layers.GetLayer(1));
  (void)layers.SetCurrentLayer(1);
  (void)p.canvas.UndoBeginTileRecord(kUndoTiles);
  (void)p.canvas.UndoSaveTilesInRect(paint, {0, 0, 20, 20});
  const PaintCell cell{0xFF336699u, 4, 2, 0};
  IRect rect{0, 0, 20, 20};
  {
    CPaintCellNav nav(&paint->Cells(), &rect);
    nav.Fill(&cell);
  }
  (void)p.canvas.UndoFlushRecord();
  WriteFuzzSeed("undo-stroke", SegmentBytes(p.journal));
  LayerPairRecord pair{1, 0, 0, 0};
  (void)layers.MoveLayer(&pair, 1);
  (void)p.journal.RecordLayerState(-1, &layers);
  WriteFuzzSeed("undo-layers", SegmentBytes(p.journal));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = ::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kv-fuzz-undo-XXXXXX";
  if (::mkdtemp(pattern.data())) gScratch = pattern;
  // Each painting's journal removes its own run folder; the scratch folder goes at exit.
  std::atexit([] {
    if (!gScratch.empty()) (void)::rmdir(gScratch.c_str());
  });
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 32 || size > (1u << 20)) return 0;
  Painting p;
  // A record whose frame spans exactly the input, then the input written over the whole of it.
  if (p.journal.BeginRecord(kUndoUnused, 0, 0) != kStatusOk) return 0;
  std::vector<uint8_t> filler(size - 32, 0);
  (void)p.journal.GetRecordStream()->WriteBytes(filler.data(), filler.size());
  if (p.journal.EndRecord() != kStatusOk) return 0;
  char path[4200];
  if (p.journal.GetSegmentPath(0, path, sizeof path) != kStatusOk) return 0;
  const int fd = ::open(path, O_WRONLY | O_NOFOLLOW);
  if (fd < 0) return 0;
  (void)!::pwrite(fd, data, size, 0);
  ::close(fd);
  for (int i = 0; i < kSteps && p.journal.CanUndo(); ++i) p.journal.Step(1);
  for (int i = 0; i < kSteps && p.journal.CanRedo(); ++i) p.journal.Step(0);
  if (p.canvas.GetWidth() > kMaximumCanvasSide || p.canvas.GetHeight() > kMaximumCanvasSide)
    std::abort();
  return 0;
}
