/*
 * Edits a stack of four overlapping stickers and checks both the list of records and the painted
 * cells after the edits. The main check compares the edited layer's cells with those of a new
 * layer painted from the same records, so an edit that repaints too little shows up as a
 * difference. Properties are edited by a read, a change to the filled record and a write back
 * through the same call. The tests also cover indices outside the list, a replaced sheet and a
 * locked layer, where edits must leave records and cells alone.
 */
#include <vector>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "framework/widgets/CRegion.h"

using namespace stickmgr;

namespace {

std::vector<uint64_t> EditCells(CStickerLayer& layer) { return LayerCellWords(layer); }

// A fresh layer painted from the same records, to hold the edited one against.
std::vector<uint64_t> Repainted(const CStickerLayer& layer) {
  // Inserting in list order rebuilds the same stacking, so differing cells point to the edit and
  // not to the order of painting.
  CStickerLayer fresh;
  EXPECT_EQ(fresh.SetSize(layer.GetWidth(), layer.GetHeight()), 0u);
  IRect changed;
  for (int32_t i = 0; i < layer.GetStickerCount(); ++i)
    EXPECT_EQ(fresh.InsertSticker(*layer.GetPlacedSticker(i), i, &changed, 0), 0u);
  return EditCells(fresh);
}

// The centres are about 15 pixels apart and the base size is 40, so neighbours overlap and a
// change of order also changes the cells.
struct EditWorld {
  EditWorld() {
    sheet = ManagerWorld::MakeSheet(4, 4);
    EXPECT_EQ(manager.AddUsedSheet(sheet), 0u);
    EXPECT_EQ(layer.SetSize(120, 90), 0u);
    for (int32_t i = 0; i < 4; ++i) {
      PlacedStickerState s;
      s.sheet = sheet;
      s.stickerIndex = i;
      s.position = {30.0f + 15.0f * float(i), 40.0f + 4.0f * float(i)};
      s.baseSize = 40.0f;
      IRect changed;
      EXPECT_EQ(layer.InsertSticker(s, i, &changed, 0), 0u);
    }
  }
  // Members are destroyed in reverse order, so the layer goes before the manager that was given
  // its sheet, and the world goes last.
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = nullptr;
  CStickerLayer layer;
};

// Each sticker was inserted with its sheet index equal to its first place in the list, so the
// index serves as its identity when the list is reordered.
std::vector<int32_t> Order(const CStickerLayer& layer) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < layer.GetStickerCount(); ++i)
    out.push_back(layer.GetPlacedSticker(i)->stickerIndex);
  return out;
}

}  // namespace

TEST(StickerLayerEdits, PropertiesReadAndApplied) {
  EditWorld w;
  StickerProperties props;
  props.index = 1;
  // The second argument selects the direction: 0 fills the record from the sticker at index, 1
  // applies it. After a read newIndex equals index, so writing back without touching it keeps the
  // sticker's place.
  ASSERT_EQ(w.layer.AccessStickerProperties(props, 0), 0u);
  EXPECT_EQ(props.newIndex, 1);
  EXPECT_EQ(props.sheet, w.sheet);
  EXPECT_EQ(props.stickerIndex, 1);
  EXPECT_EQ(props.position, (FPoint{45, 44}));
  EXPECT_EQ(props.bounds, w.layer.GetPlacedSticker(1)->bounds);
  // A change in place: recoloured and moved; the cells match the records.
  props.hueShift = 0.5f;
  props.position = {80, 60};
  ASSERT_EQ(w.layer.AccessStickerProperties(props, 1), 0u);
  EXPECT_EQ(w.layer.GetPlacedSticker(1)->hueShift, 0.5f);
  EXPECT_EQ(EditCells(w.layer), Repainted(w.layer));
  // The moves build on each other, each starting from the order the one before left. A target
  // beyond either end is held to that end, and newIndex is the place after the sticker has been
  // taken out: from 1, 0, 2, 3, moving place 1 to 2 gives 1, 2, 0, 3.
  const struct {
    int32_t from, to;
    std::vector<int32_t> order;
  } moves[] = {
      {1, 10000000, {0, 2, 3, 1}},  // to the front
      {3, -1, {1, 0, 2, 3}},        // to the back
      {1, 2, {1, 2, 0, 3}},         // forward
      {2, 1, {1, 0, 2, 3}},         // backward
  };
  for (const auto& m : moves) {
    // A fresh read for each move fills in the sticker's current values, so the write changes its
    // place only.
    StickerProperties p;
    p.index = m.from;
    ASSERT_EQ(w.layer.AccessStickerProperties(p, 0), 0u);
    p.newIndex = m.to;
    ASSERT_EQ(w.layer.AccessStickerProperties(p, 1), 0u);
    EXPECT_EQ(Order(w.layer), m.order) << m.from << " to " << m.to;
    EXPECT_EQ(EditCells(w.layer), Repainted(w.layer)) << m.from << " to " << m.to;
  }
  // An index outside changes nothing.
  StickerProperties outside;
  outside.index = 9;
  EXPECT_EQ(w.layer.AccessStickerProperties(outside, 1), 0u);
  EXPECT_EQ(outside.newIndex, -1);
}

TEST(StickerLayerEdits, DeleteAndSheetReplacement) {
  EditWorld w;
  ASSERT_EQ(w.layer.DeleteSticker(2), 0u);
  EXPECT_EQ(Order(w.layer), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(EditCells(w.layer), Repainted(w.layer));  // what lay beneath is painted again
  EXPECT_EQ(w.layer.DeleteSticker(7), 0u);
  // A new sheet of two stickers: the record of sticker 3 goes, the others move over.
  CStickerSheet* two = ManagerWorld::MakeSheet(4, 2, 0x30D050);
  ASSERT_EQ(w.layer.HandleMessage(kMsgSheetReplaced, reinterpret_cast<uint64_t>(w.sheet),
                                  reinterpret_cast<uint64_t>(two), 1),
            0);
  EXPECT_EQ(Order(w.layer), (std::vector<int32_t>{0, 1}));
  for (int32_t i = 0; i < w.layer.GetStickerCount(); ++i)
    EXPECT_EQ(w.layer.GetPlacedSticker(i)->sheet, two);
  EXPECT_EQ(EditCells(w.layer), Repainted(w.layer));
  // Locked: the notice, nothing changed.
  w.layer.SetPaintLocked(1);
  // The cells are captured after locking and compared at the end, since matching records alone
  // would not show a stray repaint.
  const std::vector<uint64_t> before = EditCells(w.layer);
  EXPECT_EQ(w.layer.DeleteSticker(0), 0u);
  StickerProperties p;
  p.index = 0;
  ASSERT_EQ(w.layer.AccessStickerProperties(p, 0), 0u);
  p.newIndex = 1;
  EXPECT_EQ(w.layer.AccessStickerProperties(p, 1), 0u);
  // Two notices, one for the delete and one for the write; the read in between is allowed on a
  // locked layer and sends none.
  EXPECT_EQ(w.world.uiTarget.Count(0xFF0010CF), 2);
  EXPECT_EQ(Order(w.layer), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(EditCells(w.layer), before);
  w.layer.SetPaintLocked(0);
  (void)w.layer.Clear();  // the layer lets go of the replacement before it is deleted
  // The replacement was never handed to the manager, so the test deletes it itself.
  delete two;
}
