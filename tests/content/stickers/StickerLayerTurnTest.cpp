// A painting's quarter and half turns on a sticker layer: the records turn about the layer's
// centre (worked values of the turn formulas below), and the cells are those a layer of the
// new size paints from the turned records.
#include <cmath>
#include <vector>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"

using namespace stickmgr;

namespace stickerturns {

std::vector<uint64_t> TurnCells(CStickerLayer& layer) { return LayerCellWords(layer); }

}  // namespace stickerturns

using namespace stickerturns;

TEST(StickerLayerTurn, RecordsTurnAboutTheCentreAndTheCellsArePaintedFromThem) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(9, 2);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  struct Case {
    const char* name;
    LayerReshape::Kind kind;
    uint32_t clockwise;
    IPoint size;
    FPoint a, b;   // where (20, 15) and (70, 40) of the 100 x 60 layer go
    float ra, rb;  // their turns 0.1 and 0.9 after
  };
  // Counter-clockwise: (x, y) -> (y, 100 - x); clockwise: (60 - y, x); half: (100 - x, 60 - y).
  const Case cases[] = {
      {"quarter",
       LayerReshape::kReshapeQuarterTurn,
       0,
       {60, 100},
       {15, 80},
       {40, 30},
       0.35f,
       0.15f},
      {"quarter clockwise",
       LayerReshape::kReshapeQuarterTurn,
       1,
       {60, 100},
       {45, 20},
       {20, 70},
       0.85f,
       0.65f},
      {"half", LayerReshape::kReshapeHalfTurn, 0, {100, 60}, {80, 45}, {30, 20}, 0.6f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStickerLayer layer;
    ASSERT_EQ(layer.SetSize(100, 60), 0u);
    PlacedStickerState one;
    one.sheet = sheet;
    one.position = {20, 15};
    one.rotation = 0.1f;
    one.baseSize = 20;
    PlacedStickerState two = one;
    two.stickerIndex = 1;
    two.position = {70, 40};
    two.rotation = 0.9f;
    IRect changed;
    ASSERT_EQ(layer.InsertSticker(one, 0, &changed, 0), 0u);
    ASSERT_EQ(layer.InsertSticker(two, 1, &changed, 0), 0u);
    LayerReshape reshape;
    reshape.kind = c.kind;
    reshape.clockwise = c.clockwise;
    CPaintCellMap* built = nullptr;
    ASSERT_EQ(layer.BuildReshape(reshape, &built), 0u);
    ASSERT_EQ(layer.TakeReshape(reshape, built), 0u);
    ASSERT_EQ(layer.GetSize(), c.size);
    const PlacedSticker* a = layer.GetPlacedSticker(0);
    const PlacedSticker* b = layer.GetPlacedSticker(1);
    EXPECT_NEAR(a->position.x, c.a.x, 1e-3f);
    EXPECT_NEAR(a->position.y, c.a.y, 1e-3f);
    EXPECT_NEAR(b->position.x, c.b.x, 1e-3f);
    EXPECT_NEAR(b->position.y, c.b.y, 1e-3f);
    EXPECT_NEAR(a->rotation, c.ra, 1e-5f);
    EXPECT_NEAR(b->rotation, c.rb, 1e-5f);
    // The cells match a layer of the new size that paints the turned records.
    CStickerLayer fresh;
    ASSERT_EQ(fresh.SetSize(c.size.x, c.size.y), 0u);
    ASSERT_EQ(fresh.InsertSticker(*a, 0, &changed, 0), 0u);
    ASSERT_EQ(fresh.InsertSticker(*b, 1, &changed, 0), 0u);
    EXPECT_EQ(TurnCells(layer), TurnCells(fresh));
  }
}

TEST(StickerLayerTurn, AResizeScalesTheRecordsOrMovesThemAndDropsThoseOffTheLayer) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(10, 2);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  struct Case {
    const char* name;
    CellResizeRequest request;
    std::vector<FPoint> positions;  // of the stickers left, bottom first
    float scale;
  };
  CellResizeRequest scaled;
  scaled.width = 200;
  scaled.height = 120;
  scaled.mode = 1;
  CellResizeRequest moved;
  moved.width = 100;
  moved.height = 60;
  moved.offset = {60, 0};
  // Scaled twice about the centres (50, 30) -> (100, 60); moved 60 across, the second off.
  const Case cases[] = {
      {"scaled", scaled, {{40, 30}, {140, 80}}, 2.0f},
      {"moved", moved, {{80, 15}}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStickerLayer layer;
    ASSERT_EQ(layer.SetSize(100, 60), 0u);
    PlacedStickerState one;
    one.sheet = sheet;
    one.position = {20, 15};
    one.baseSize = 20;
    PlacedStickerState two = one;
    two.stickerIndex = 1;
    two.position = {70, 40};
    IRect changed;
    ASSERT_EQ(layer.InsertSticker(one, 0, &changed, 0), 0u);
    ASSERT_EQ(layer.InsertSticker(two, 1, &changed, 0), 0u);
    LayerReshape reshape;
    reshape.request = c.request;
    CPaintCellMap* built = nullptr;
    ASSERT_EQ(layer.BuildReshape(reshape, &built), 0u);
    ASSERT_EQ(layer.TakeReshape(reshape, built), 0u);
    ASSERT_EQ(layer.GetSize(), (IPoint{c.request.width, c.request.height}));
    ASSERT_EQ(size_t(layer.GetStickerCount()), c.positions.size());
    CStickerLayer fresh;
    ASSERT_EQ(fresh.SetSize(c.request.width, c.request.height), 0u);
    for (int32_t i = 0; i < layer.GetStickerCount(); ++i) {
      const PlacedSticker* s = layer.GetPlacedSticker(i);
      EXPECT_NEAR(s->position.x, c.positions[size_t(i)].x, 1e-3f);
      EXPECT_NEAR(s->position.y, c.positions[size_t(i)].y, 1e-3f);
      EXPECT_FLOAT_EQ(s->scale, c.scale);
      ASSERT_EQ(fresh.InsertSticker(*s, i, &changed, 0), 0u);
    }
    EXPECT_EQ(TurnCells(layer), TurnCells(fresh));
  }
}
