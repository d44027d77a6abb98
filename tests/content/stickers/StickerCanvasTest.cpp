// The sticker manager and layer on a real canvas: stickers placed through the manager's message
// land on a sticker layer the layer manager makes, the real undo journal writes their elements
// (types 27-30), and undo and redo give the cells back byte for byte.
#include <string>
#include <vector>

#include "StickerEditingWorld.h"
#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"
#include "content/stickers/stickers/StickerUndoPeer.h"
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "framework/core/CColourValue.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

using namespace stickmgr;

namespace stickcanvas {

// Counted at the engine's command target, unlike the locked notice below, which is counted at the
// UI target.
constexpr uint32_t kLayerChanged = 0xFF000011;
constexpr uint32_t kLockedNotice = 0xFF0010CF;

// The engine as the backbone is to these calls (the canvas first, then the sticker manager),
// and the layers' host of the painting.
using CanvasEngine = stickedit::EditingEngine;
using PaintingHost = stickedit::EditingHost;

class NotingRecorder final : public StickerScriptRecorder {
 public:
  bool IsRecording() override { return recording; }
  void RecordStickerAdded(const StickerAddRequest& request, const uint8_t* id) override {
    // The sheet is noted by the first byte of its id, not by its index in the library: a request
    // for sheet index 0 is noted as sheet 1 in the first test.
    lines.push_back("added " + std::to_string(request.sticker) + " sheet " + std::to_string(id[0]));
  }
  void RecordStickerDelete(int32_t layer, int32_t sticker) override {
    lines.push_back("delete " + std::to_string(layer) + " " + std::to_string(sticker));
  }
  bool recording = true;
  std::vector<std::string> lines;
};

// A paint layer on a real canvas with the real journal, the sticker code's layer maker and undo
// peer installed, and a manager with two library sheets.
class StickerPainting {
 public:
  // The steps depend on each other: the canvas is initialised and sized before the journal
  // attaches to it with the same width and height, and the host and engine get their pointers
  // before they are installed globally. The content host found at the start is handed to content_,
  // which then takes its place.
  StickerPainting(int32_t w, int32_t h)
      : cache_("XDG_CACHE_HOME", temp_.Path() + "/cache"), content_(GetLayerContentHost()) {
    world.WriteLibraryFile("A", "one", 1, 3, 0x3060C0);
    world.WriteLibraryFile("B", "two", 2, 2, 0xC08020);
    SetLayerContentHost(&content_);
    // Read before the sticker peer is made, because the destructor puts this pointer back once
    // that peer is gone.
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
    SetStickerScriptRecorder(&recorder);
  }
  // The globals point at members of this object, so they are cleared here, before any member is
  // destroyed. The sticker peer goes before the earlier peers are put back.
  ~StickerPainting() {
    SetStickerScriptRecorder(nullptr);
    SetEngineCommandTarget(nullptr);
    SetLayerEngineHost(nullptr);
    SetUndoJournal(nullptr);
    peer_.reset();
    SetUndoRecordPeers(previousPeers_);
    SetLayerContentHost(nullptr);
  }
  StickerPainting(const StickerPainting&) = delete;
  StickerPainting& operator=(const StickerPainting&) = delete;

  CLayerManager& Layers() { return canvas.GetLayerManager(); }
  // Null when the current layer is not a sticker layer, so tests check the result before using it.
  CStickerLayer* Stickers() { return dynamic_cast<CStickerLayer*>(Layers().GetCurrentLayer()); }
  // The request's address travels as an integer message argument. A temporary from At() lives
  // until the end of the full expression, which covers the call. The result is 0 for a placed
  // sticker but also for a locked layer, so tests check the sticker count as well.
  int64_t Add(const StickerAddRequest& request) {
    return manager.HandleMessage(stickermsg::kAddSticker, 0, reinterpret_cast<uint64_t>(&request),
                                 1);
  }
  // Every cell word of every layer, in layer order.
  std::vector<uint64_t> AllCells() {
    std::vector<uint64_t> out;
    for (int32_t l = 0; l < Layers().GetLayerCount(); ++l) {
      auto* layer = dynamic_cast<CLayer*>(Layers().GetLayer(l));
      if (layer == nullptr) continue;
      CPaintCellMap& map = layer->Cells();
      for (int32_t i = 0; i < map.GetTileCount(); ++i) {
        // A missing tile adds a full run of zeros, so later cells keep their positions in the
        // snapshot, and a tile holding only zero words compares equal to one that is absent.
        auto* tile = map.GetTile(i, 0);
        for (int32_t c = 0; c < kPaintTileCells; ++c)
          out.push_back(tile ? PaintCellBits(tile->cells[c]) : 0);
      }
    }
    return out;
  }
  // Each sticker's index on its sheet and rounded position, bottom first.
  std::vector<std::string> Order() {
    std::vector<std::string> out;
    CStickerLayer* layer = Stickers();
    // Empty when the current layer is not a sticker layer. The casts below cut the fraction, so
    // 40.9 is written as 40.
    for (int32_t i = 0; layer != nullptr && i < layer->GetStickerCount(); ++i) {
      const PlacedSticker* s = layer->GetPlacedSticker(i);
      out.push_back(std::to_string(s->stickerIndex) + "@" +
                    std::to_string(static_cast<int>(s->position.x)) + "," +
                    std::to_string(static_cast<int>(s->position.y)));
    }
    return out;
  }
  // The argument of Step is the direction: 1 goes back, 0 goes forward.
  void Undo() { journal.Step(1); }
  void Redo() { journal.Step(0); }

  ManagerWorld world;
  CCanvas canvas;
  CDWXUndoManager journal;
  PaintingHost host;
  CanvasEngine engine;
  CStickerManager manager;
  NotingRecorder recorder;

 private:
  // Must stay declared before cache_, whose initialiser uses this folder's path.
  ScopedTempFolder temp_;
  ScopedEnvVar cache_;
  StickerLayerContent content_;
  UndoRecordPeers* previousPeers_ = nullptr;
  std::unique_ptr<StickerUndoPeer> peer_;
};

// Fields not set here keep the request's defaults; the shadow values checked in the first test
// come from a request that never mentions a shadow.
StickerAddRequest At(int32_t sheetIndex, int32_t sticker, float x, float y) {
  StickerAddRequest r;
  r.sheetIndex = sheetIndex;
  r.sticker = sticker;
  r.x = x;
  r.y = y;
  return r;
}

}  // namespace stickcanvas

using namespace stickcanvas;

TEST(StickerCanvas, PlacingMakesAStickerLayerAndUndoTakesItOffByteForByte) {
  StickerPainting p(160, 120);
  ASSERT_EQ(p.Layers().GetLayerCount(), 1);
  const std::vector<uint64_t> blank = p.AllCells();
  ASSERT_EQ(p.Add(At(0, 1, 40, 50)), 0);
  // The paint layer was not one: the layer manager made a sticker layer over it.
  ASSERT_EQ(p.Layers().GetLayerCount(), 2);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetStickerCount(), 1);
  const PlacedSticker* placed = layer->GetPlacedSticker(0);
  EXPECT_EQ(placed->stickerIndex, 1);
  EXPECT_EQ(placed->position, (FPoint{40, 50}));
  EXPECT_EQ(placed->shadowColour, 0x80000000u);
  EXPECT_EQ(placed->shadowBlur, 4.0f);
  EXPECT_EQ(placed->shadowOffset, (IPoint{2, 2}));
  EXPECT_EQ(placed->baseSize, 16.0f);  // the sheet's largest sticker, below the 300 cap
  ASSERT_EQ(p.manager.UsedSheets().Count(), 1);
  EXPECT_EQ(IdByte(p.manager.UsedSheets()[0]), 1);
  EXPECT_EQ(p.engine.Count(kLayerChanged), 1);
  EXPECT_EQ(p.recorder.lines, std::vector<std::string>{"added 1 sheet 1"});

  // A second sticker on the same layer: no new layer.
  ASSERT_EQ(p.Add(At(1, 0, 100, 60)), 0);
  ASSERT_EQ(p.Layers().GetLayerCount(), 2);
  ASSERT_EQ(layer->GetStickerCount(), 2);
  const std::vector<uint64_t> two = p.AllCells();
  EXPECT_NE(two, blank);

  // Undo takes the second sticker off (type 27), and its cells with it.
  p.Undo();
  // The layer pointer is still good here: only the second placement is undone, and the layer was
  // made by the first.
  ASSERT_EQ(layer->GetStickerCount(), 1);
  const std::vector<uint64_t> one = p.AllCells();
  EXPECT_NE(one, two);
  p.Redo();
  ASSERT_EQ(layer->GetStickerCount(), 2);
  EXPECT_EQ(p.AllCells(), two);
  p.Undo();
  EXPECT_EQ(p.AllCells(), one);
}

TEST(StickerCanvas, RandomPlacesOnTheRealCanvasAtScaleOne) {
  StickerPainting p(1000, 800);
  for (int i = 0; i < 6; ++i) {
    // An x of -10000 asks for a random place. The sticker index runs 0, 1, 2 and repeats, and all
    // six land on one layer.
    StickerAddRequest r = At(0, i % 3, -10000.0f, 0.0f);
    r.scale = 3.0f;  // a random place takes scale 1 whatever the request says
    r.rotation = 0.25f;
    r.shadow = 0;
    ASSERT_EQ(p.Add(r), 0);
  }
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetStickerCount(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    const PlacedSticker* s = layer->GetPlacedSticker(i);
    // On this 1000 by 800 canvas the bounds are 70 to 95 percent of the width and 20 to 45 percent
    // of the height, upper ends excluded. The requested rotation of 0.25 is dropped just as the
    // scale is.
    EXPECT_GE(s->position.x, 700.0f);
    EXPECT_LT(s->position.x, 950.0f);
    EXPECT_GE(s->position.y, 160.0f);
    EXPECT_LT(s->position.y, 360.0f);
    EXPECT_EQ(s->scale, 1.0f);
    EXPECT_EQ(s->rotation, 0.0f);
    EXPECT_EQ(s->shadowColour, 0u);
    EXPECT_EQ(s->shadowOffset, (IPoint{0, 0}));
  }
}

TEST(StickerCanvas, MenuReorderChangeAndDeleteEachUndoToTheCellsBefore) {
  StickerPainting p(160, 120);
  // A reorder shows in the cells only where stickers overlap, so the close spacing matters: placed
  // far apart, the checks that the cells changed would fail for the reorder cases.
  ASSERT_EQ(p.Add(At(0, 0, 40, 40)), 0);
  ASSERT_EQ(p.Add(At(0, 1, 50, 45)), 0);
  ASSERT_EQ(p.Add(At(0, 2, 60, 50)), 0);
  const int32_t layerIndex = p.Layers().GetCurrentIndex();
  const std::vector<std::string> order = p.Order();
  const std::vector<uint64_t> cells = p.AllCells();
  using namespace stickermenu;
  struct Case {
    const char* name;
    uint32_t entry;
    int32_t sticker;
    std::vector<std::string> after;  // empty: the order stays
    size_t count;
  };
  // Order runs bottom first, so the back is the front of the list. With stickers 0, 1, 2, sending
  // 2 to the back gives 2, 0, 1, while moving 0 forward or 1 backward gives 1, 0, 2 either way.
  const Case cases[] = {
      {"to the back (30)", kToBack, 2, {order[2], order[0], order[1]}, 3},
      {"to the front (30)", kToFront, 0, {order[1], order[2], order[0]}, 3},
      {"forward (30)", kForward, 0, {order[1], order[0], order[2]}, 3},
      {"backward (30)", kBackward, 1, {order[1], order[0], order[2]}, 3},
      {"delete (28)", kDelete, 1, {order[0], order[2]}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so the comparison after the loop sees the last case alone; the
    // deletion has to stay last in the table.
    p.recorder.lines.clear();
    EXPECT_EQ(p.manager.OnMenuCommand(kStickerMenu, c.entry, c.sticker, layerIndex), 0);
    EXPECT_EQ(p.Order(), c.after);
    EXPECT_NE(p.AllCells(), cells);
    p.Undo();
    EXPECT_EQ(p.Order(), order);
    EXPECT_EQ(p.AllCells(), cells);
    // Redo is checked by count, then undone again, so the next case starts from the same three
    // stickers and cells.
    p.Redo();
    EXPECT_EQ(p.Order().size(), c.count);
    p.Undo();
    EXPECT_EQ(p.AllCells(), cells);
  }
  // Only the deletion is a script line.
  EXPECT_EQ(p.recorder.lines,
            std::vector<std::string>{"delete " + std::to_string(layerIndex) + " 1"});

  // The opacity prompt's answer is a change of one sticker (29), undone to the cells before.
  p.recorder.lines.clear();
  // The command and its answer are two steps. The answer built below carries only a prompt key and
  // a text, so the sticker it applies to comes from this call, which has to come first. The text
  // is a percentage: 45 becomes 0.45.
  ASSERT_EQ(p.manager.OnMenuCommand(kStickerMenu, kOpacity, 1, layerIndex), 0);
  StickerPromptAnswer answer;
  answer.promptKey = kOpacityTitle;
  answer.text = gCString(u"45");
  p.manager.OnOpacityAnswer(answer);
  EXPECT_FLOAT_EQ(p.Stickers()->GetPlacedSticker(1)->opacity, 0.45f);
  EXPECT_NE(p.AllCells(), cells);
  p.Undo();
  EXPECT_FLOAT_EQ(p.Stickers()->GetPlacedSticker(1)->opacity, 1.0f);
  EXPECT_EQ(p.AllCells(), cells);
  EXPECT_TRUE(p.recorder.lines.empty());
}

TEST(StickerCanvas, ALockedStickerLayerSendsItsNoticeAndKeepsEverything) {
  StickerPainting p(160, 120);
  ASSERT_EQ(p.Add(At(0, 0, 40, 40)), 0);
  CStickerLayer* layer = p.Stickers();
  ASSERT_NE(layer, nullptr);
  const std::vector<uint64_t> cells = p.AllCells();
  const uint32_t canUndo = p.journal.CanUndo();
  // Locked only after the first sticker is placed and the cells are saved, so there is content
  // that a refused add or delete could have changed.
  layer->SetPaintLocked(1);
  // Emptied so that the count below covers just the refused placement.
  p.world.uiTarget.sent.clear();
  p.recorder.lines.clear();
  EXPECT_EQ(p.Add(At(0, 1, 80, 40)), 0);  // the notice's answer
  EXPECT_EQ(p.world.uiTarget.Count(kLockedNotice), 1);
  EXPECT_EQ(layer->GetStickerCount(), 1);
  // Deleting from the menu also answers 0 on a locked layer, so the unchanged count and cells are
  // what show that the sticker stayed.
  EXPECT_EQ(p.manager.OnMenuCommand(stickermenu::kStickerMenu, stickermenu::kDelete, 0,
                                    p.Layers().GetCurrentIndex()),
            0);
  EXPECT_EQ(layer->GetStickerCount(), 1);
  EXPECT_EQ(p.AllCells(), cells);
  EXPECT_EQ(p.journal.CanUndo(), canUndo);
  EXPECT_TRUE(p.recorder.lines.empty());
}
