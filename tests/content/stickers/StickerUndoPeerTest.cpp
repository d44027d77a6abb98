/*
 * Replays sticker edits on a layer the way the undo journal does and checks that each undo
 * restores the layer's cells exactly. A placement is packed into bytes, handed to the peer, and
 * the area the peer reports is passed to RenderStickers before the cells are compared with an
 * earlier snapshot. Calls that do not concern a sticker layer must reach the peers installed
 * before. Other tests cover the content host that creates sticker layers, and a sheet that is
 * replaced while packed placements still point to it.
 */
#include <cstring>
#include <vector>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerLayerContent.h"
#include "content/stickers/stickers/StickerPlacement.h"
#include "content/stickers/stickers/StickerUndoPeer.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/widgets/CRegion.h"

using namespace stickmgr;

namespace {

// The peers installed before: every call noted, answering 77 so a forwarded answer shows.
class NotingPeers final : public UndoRecordPeers {
 public:
  gCStatus GetStickerPlacement(CLayerBase*, int32_t, uint8_t*) override { return Note("get"); }
  gCStatus SetStickerPlacement(CLayerBase*, int32_t, const uint8_t*, IRect*) override {
    return Note("set");
  }
  gCStatus InsertSticker(CLayerBase*, int32_t, const uint8_t*, IRect*) override {
    return Note("insert");
  }
  gCStatus RemoveSticker(CLayerBase*, int32_t, IRect*) override { return Note("remove"); }
  gCStatus MoveSticker(CLayerBase*, int32_t, int32_t, IRect*) override { return Note("move"); }
  void RenderStickers(CLayerBase*, const IRect&) override { (void)Note("render"); }
  // The stub's 77 is cast to a count here, and IsReplayableMessage turns it into true, so
  // forwarded answers of other types can be recognised too.
  int32_t GetStencilCount() override { return int32_t(Note("stencils")); }
  uint32_t GetStencilId(int32_t) override { return Note("stencil id"); }
  gCStatus WriteStencil(uint32_t, gCStream*, uint32_t) override { return Note("write stencil"); }
  gCStatus ReadStencil(uint32_t, gCStream*, int64_t) override { return Note("read stencil"); }
  gCStatus CreateStencil(gCStream*, int64_t, uint32_t) override { return Note("create"); }
  gCStatus CreateStencilFromValue(uint32_t, uint32_t) override { return Note("from value"); }
  gCStatus RemoveStencil(uint32_t) override { return Note("remove stencil"); }
  void StencilsChanged() override { (void)Note("changed"); }
  gCStatus WriteSymmetryState(gCStream*) override { return Note("write symmetry"); }
  gCStatus ReadSymmetryState(gCStream*, int64_t) override { return Note("read symmetry"); }
  gCStatus ApplyAdjustment(CLayerBase*, const uint8_t*, IPoint, uint32_t) override {
    return Note("adjust");
  }
  bool IsReplayableMessage(uint32_t) override { return Note("replayable") != 0; }
  gCStatus ReplayMessage(uint32_t, const uint8_t*, uint32_t) override { return Note("replay"); }

  // Names in order of arrival. The test compares the whole list, so a missing, repeated or
  // reordered call fails.
  std::vector<std::string> calls;

 private:
  gCStatus Note(const char* what) {
    calls.emplace_back(what);
    return 77;
  }
};

// The words come back by value, so a snapshot is unaffected by later drawing on the layer.
std::vector<uint64_t> Cells(CStickerLayer& layer) { return LayerCellWords(layer); }

}  // namespace

TEST(StickerUndoPeer, PlacementBytesAreFieldByField) {
  PlacedStickerState s;
  // A made-up address that is only packed and compared, never followed. It fits in 32 bits, so the
  // upper half of the packed pointer is zero.
  s.sheet = reinterpret_cast<CStickerSheet*>(uintptr_t(0x12345678u));
  s.position = {1.5f, -2.0f};
  s.stickerIndex = 3;
  s.shadowOffset = {-1, 7};
  s.mirrorH = 1;
  uint8_t bytes[kStickerPlacementSize];
  PackPlacement(s, bytes);
  // The least significant byte comes first: 0x78 at offset 0 and 0x12 at offset 3.
  EXPECT_EQ(bytes[0], 0x78);
  EXPECT_EQ(bytes[3], 0x12);
  EXPECT_EQ(bytes[4] | bytes[5] | bytes[6] | bytes[7], 0);  // u64 in both builds
  float x;
  // Copied with memcpy because a byte buffer has no guaranteed float alignment. The position
  // follows the 8-byte pointer, and its two floats end at 16, where the sticker index begins.
  std::memcpy(&x, bytes + 8, 4);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(bytes[16], 3);
  EXPECT_EQ(bytes[52], 1);     // mirrorH after mirrorV
  // The offset's x takes bytes 64 to 67, where -1 has 0xFF as its low byte, and y starts at 68.
  EXPECT_EQ(bytes[64], 0xFF);  // -1
  EXPECT_EQ(bytes[68], 7);
  const PlacedStickerState back = UnpackPlacement(bytes);
  EXPECT_EQ(back.sheet, s.sheet);
  EXPECT_EQ(back.position, s.position);
  EXPECT_EQ(back.shadowOffset, s.shadowOffset);
  EXPECT_EQ(back.mirrorH, 1u);
  // The colour was never set above, so this checks that a default value also survives the round
  // trip.
  EXPECT_EQ(back.shadowColour, s.shadowColour);
}

TEST(StickerUndoPeer, ReplaysStickerElementsAndPassesEverythingElseOn) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(8, 3);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  NotingPeers earlier;
  // Must come before the StickerUndoPeer is constructed, because that peer installs itself and
  // forwards to whatever was installed at that moment.
  SetUndoRecordPeers(&earlier);
  {
    StickerUndoPeer peer;
    EXPECT_EQ(GetUndoRecordPeers(), &peer);
    CStickerLayer layer;
    ASSERT_EQ(layer.SetSize(100, 80), 0u);
    PlacedStickerState a;
    a.sheet = sheet;
    a.position = {30, 30};
    a.baseSize = 30;
    // A different sticker only 15 across and 5 down from the first at a base size of 30, so the
    // two overlap and their order shows in the cells.
    PlacedStickerState b = a;
    b.stickerIndex = 2;
    b.position = {45, 35};
    IRect changed;
    ASSERT_EQ(layer.InsertSticker(a, 0, &changed, 0), 0u);
    const std::vector<uint64_t> one = Cells(layer);

    // Redo of "added" then its undo, as the journal replays them.
    uint8_t placement[kStickerPlacementSize];
    PackPlacement(b, placement);
    IRect area;
    // The peer's call reports the touched area, and the render call after it brings the cells up
    // to date. Comparing cells without that step would not test the finished replay.
    ASSERT_EQ(peer.InsertSticker(&layer, 1, placement, &area), 0u);
    peer.RenderStickers(&layer, area);
    const std::vector<uint64_t> two = Cells(layer);
    EXPECT_NE(two, one);
    // Reset so that an area from an earlier call cannot hide one that this call failed to report.
    area = {};
    ASSERT_EQ(peer.RemoveSticker(&layer, 1, &area), 0u);
    peer.RenderStickers(&layer, area);
    EXPECT_EQ(Cells(layer), one);  // byte for byte

    // "Changed" is a swap: the element takes the sticker's former state.
    ASSERT_EQ(peer.InsertSticker(&layer, 1, placement, &area), 0u);
    peer.RenderStickers(&layer, area);
    uint8_t previous[kStickerPlacementSize];
    PlacedStickerState moved = b;
    moved.position = {70, 50};
    PackPlacement(moved, placement);
    area = {};
    // The former state has to be read before the new one is written, or there would be nothing to
    // restore. Writing those bytes back is the undo, and the cells must match the snapshot with
    // both stickers.
    ASSERT_EQ(peer.GetStickerPlacement(&layer, 1, previous), 0u);
    ASSERT_EQ(peer.SetStickerPlacement(&layer, 1, placement, &area), 0u);
    peer.RenderStickers(&layer, area);
    EXPECT_EQ(layer.GetPlacedSticker(1)->position, (FPoint{70, 50}));
    area = {};
    ASSERT_EQ(peer.SetStickerPlacement(&layer, 1, previous, &area), 0u);
    peer.RenderStickers(&layer, area);
    EXPECT_EQ(Cells(layer), two);

    // "Moved": sticker 1 to the back and back again.
    area = {};
    // The arguments are the old and the new index. The second sticker, recognised by its sheet
    // index 2, is now at the bottom, and the overlap makes the cells differ. Swapping the
    // arguments undoes the move.
    ASSERT_EQ(peer.MoveSticker(&layer, 1, 0, &area), 0u);
    peer.RenderStickers(&layer, area);
    EXPECT_EQ(layer.GetPlacedSticker(0)->stickerIndex, 2);
    EXPECT_NE(Cells(layer), two);
    area = {};
    ASSERT_EQ(peer.MoveSticker(&layer, 0, 1, &area), 0u);
    peer.RenderStickers(&layer, area);
    EXPECT_EQ(Cells(layer), two);
    // Nothing done on the sticker layer so far may have leaked to the earlier peers. This also
    // means the list below starts empty.
    EXPECT_TRUE(earlier.calls.empty());

    // Calls for other layers and for other owners reach the earlier peers unchanged.
    CLayer paint;
    // A plain CLayer is not a sticker layer, so even sticker calls for it are passed on. The stub
    // ignores its arguments, which is why a null stream further down is harmless.
    EXPECT_EQ(peer.InsertSticker(&paint, 0, placement, &area), 77u);
    EXPECT_EQ(peer.RemoveSticker(&paint, 0, &area), 77u);
    peer.RenderStickers(&paint, area);
    EXPECT_EQ(peer.GetStencilCount(), 77);
    EXPECT_EQ(peer.RemoveStencil(4), 77u);
    EXPECT_EQ(peer.ApplyAdjustment(&paint, placement, {1, 1}, 0), 77u);
    EXPECT_TRUE(peer.IsReplayableMessage(1));
    EXPECT_EQ(peer.ReadSymmetryState(nullptr, 0), 77u);
    EXPECT_EQ(earlier.calls,
              (std::vector<std::string>{"insert", "remove", "render", "stencils", "remove stencil",
                                        "adjust", "replayable", "read symmetry"}));
  }
  // Leaving the block destroyed the sticker peer, which puts back the peers it had replaced.
  EXPECT_EQ(GetUndoRecordPeers(), &earlier);
  // The noting peers are a local object, so they are uninstalled before they go out of scope and
  // leave a dangling pointer behind.
  SetUndoRecordPeers(nullptr);
}

TEST(StickerLayerContent, MakesStickerLayersAndPassesTextOn) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(8, 1);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  StickerLayerContent content(DefaultLayerContentHost());
  // Kind 5 is the one this host builds itself; kind 4 goes to the default host, which returns null
  // here.
  CLayer* made = content.CreateContentLayer(5);
  auto* layer = dynamic_cast<CStickerLayer*>(made);
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(content.CreateContentLayer(4), nullptr);  // the default makes no text layer
  ASSERT_EQ(layer->SetSize(64, 64), 0u);
  PlacedStickerState s;
  s.sheet = sheet;
  s.position = {20.5f, 30.4f};
  s.baseSize = 12;
  IRect changed;
  ASSERT_EQ(layer->InsertSticker(s, 0, &changed, 0), 0u);
  EXPECT_EQ(content.PlacedStickerCount(layer), 1);
  // Positions are rounded to the nearest whole pixel: 20.5 becomes 21 and 30.4 becomes 30.
  EXPECT_EQ(content.PlacedStickerPosition(layer, 0), (IPoint{21, 30}));
  CLayer paint;
  // A layer of another type reports 0 stickers rather than failing, so callers may ask about any
  // layer.
  EXPECT_EQ(content.PlacedStickerCount(&paint), 0);
  IRect covered;
  ASSERT_EQ(content.TakeStickerOff(layer, 0, &covered), 0u);
  EXPECT_EQ(content.PlacedStickerCount(layer), 0);
  // The area that the removed sticker covered must not be empty, since a caller needs it to know
  // what to redraw.
  EXPECT_GT(covered.right, covered.left);
  // The created layer belongs to the caller. It is deleted while the manager and the sheet it drew
  // from still exist.
  delete made;
}

TEST(StickerUndoPeer, ARetiredSheetStaysValidForRedo) {
  ManagerWorld world;
  CStickerManager manager;
  ASSERT_EQ(manager.ScanLibrary(), 0u);
  CStickerSheet* old = ManagerWorld::MakeSheet(4, 2);
  ASSERT_EQ(manager.AddUsedSheet(old), 0u);
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(64, 64), 0u);
  PlacedStickerState s;
  s.sheet = old;
  s.stickerIndex = 1;
  s.position = {30, 30};
  s.baseSize = 20;
  // The journal's element of an insertion, naming the sheet by its pointer.
  uint8_t placement[kStickerPlacementSize];
  // The bytes hold the sheet's address, not its id. A replay therefore depends on that object
  // staying alive for as long as the journal may use the bytes.
  PackPlacement(s, placement);
  StickerUndoPeer peer;
  IRect area;
  ASSERT_EQ(peer.InsertSticker(&layer, 0, placement, &area), 0u);
  // A rescan finds a library file of the same id: the used sheet is replaced.
  world.WriteLibraryFile("New", "four", 4, 5);
  ASSERT_EQ(manager.HandleMessage(stickermsg::kRescan, 0, 0, 0), 0);
  // The used list now holds another object in the old sheet's place, so the manager has to keep
  // the replaced sheet alive elsewhere.
  ASSERT_NE(manager.UsedSheets()[0], old);
  // Undo and redo replay the element: the old sheet is still there to draw from.
  ASSERT_EQ(peer.RemoveSticker(&layer, 0, &area), 0u);
  ASSERT_EQ(peer.InsertSticker(&layer, 0, placement, &area), 0u);
  ASSERT_EQ(layer.GetStickerCount(), 1);
  // The redo must bind to the original sheet and find the sticker's image again. The old sheet
  // still has its own two stickers, so it was not refilled from the library file.
  EXPECT_EQ(layer.GetPlacedSticker(0)->sheet, old);
  EXPECT_NE(layer.GetPlacedSticker(0)->image, nullptr);
  EXPECT_EQ(old->GetStickerCount(), 2);
  (void)layer.Clear();
  SetUndoRecordPeers(nullptr);
}
