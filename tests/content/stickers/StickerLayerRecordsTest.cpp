/*
 * Checks the records in which CStickerLayer stores its stickers. Each record is a 4-byte tag, an
 * 8-byte size that leaves out those 12 bytes, and then the payload; sticker records sit inside one
 * outer record and field records inside each sticker. Stickers go out through WriteExtraRecords or
 * are built by hand with Fields and Payload, and come back through ReadStickerRecord, which
 * expects the stream just past the outer header. Sheets are stored by id alone, so a test that
 * wants its sheet back must first give it to a live CStickerManager.
 */
#include <cmath>
#include <cstring>
#include <limits>

#include "StickerManagerTestSupport.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

using namespace stickmgr;

namespace {

// Field records written by hand, for the values our writer never makes.
struct Fields {
  // Holds the field records alone; Payload puts the sticker's own header in front.
  gCMemFile body;
  void F32(uint32_t tag, float v) {
    EXPECT_EQ(body.WriteUInt32(tag), 0u);
    EXPECT_EQ(body.WriteInt64(4), 0u);
    EXPECT_EQ(body.WriteFloat(v), 0u);
  }
  void I32(uint32_t tag, int32_t v) {
    EXPECT_EQ(body.WriteUInt32(tag), 0u);
    EXPECT_EQ(body.WriteInt64(4), 0u);
    EXPECT_EQ(body.WriteInt32(v), 0u);
  }
  // A sheet id is 16 raw bytes, so the pointer must give at least that many.
  void Id(const uint8_t* id) {
    EXPECT_EQ(body.WriteUInt32(0xFF003C83), 0u);
    EXPECT_EQ(body.WriteInt64(16), 0u);
    EXPECT_EQ(body.WriteBytes(id, 16), 0u);
  }
};

// A 0xFF003C81 payload of one sticker per body.
std::vector<uint8_t> Payload(std::initializer_list<Fields*> stickers) {
  gCMemFile out;
  for (Fields* f : stickers) {
    EXPECT_EQ(out.WriteUInt32(0xFF003C82), 0u);
    // The size counts the body only. A sticker with nothing but an id has a 28-byte body (4 + 8 +
    // 16) and takes 40 bytes in the payload.
    EXPECT_EQ(out.WriteInt64(int64_t(f->body.GetSize())), 0u);
    EXPECT_EQ(out.WriteBytes(f->body.GetData(), f->body.GetSize()), 0u);
  }
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

// The payload has no outer header, because ReadStickerRecord gets the size as an argument. The
// rewind is needed since writing leaves the stream at its end. Scale is 1 unless a test wants
// sizes converted.
gCStatus ReadInto(CStickerLayer& layer, const std::vector<uint8_t>& payload, float scale = 1.0f) {
  gCMemFile in;
  EXPECT_EQ(in.WriteBytes(payload.data(), payload.size()), 0u);
  EXPECT_EQ(in.Rewind(), 0u);
  return layer.ReadStickerRecord(&in, int64_t(payload.size()), scale);
}

}  // namespace

// Writes two stickers, reads them into a second layer and compares every stored field, then the
// bounds and the cells that the reader has to derive again.
TEST(StickerLayerRecords, RoundTripThroughOurWriter) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(3, 4);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(120, 100), 0u);
  PlacedStickerState s;
  s.sheet = sheet;
  s.stickerIndex = 2;
  // The float values from here on all differ from one another, so two fields swapped in the writer
  // or the reader would show.
  s.position = {50.5f, 40.25f};
  s.scale = 1.5f;
  s.rotation = 0.125f;
  s.hueShift = 0.25f;
  s.lightnessShift = -0.125f;
  s.saturationShift = 0.5f;
  s.opacity = 0.75f;
  s.baseSize = 24.0f;
  s.mirrorH = 1;
  s.shadowColour = 0x80102030u;
  s.shadowBlur = 5.0f;
  s.shadowOffset = {-3, 4};
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(s, 0, &changed, 0), 0u);
  // The second sticker keeps the rest of the state and swaps the mirror flags, so each flag is
  // seen both set and clear.
  s.position = {90, 20};
  s.mirrorH = 0;
  s.mirrorV = 1;
  ASSERT_EQ(layer.InsertSticker(s, 1, &changed, 0), 0u);
  gCMemFile out;
  ASSERT_EQ(layer.WriteExtraRecords(&out, nullptr), 0u);
  ASSERT_GT(out.GetSize(), 12u);
  const uint8_t* b = out.GetData();
  // Tags are stored low byte first. The top byte is cast before the shift because 0xFF << 24 does
  // not fit a signed int.
  EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24, 0xFF003C81u);
  int64_t size = 0;
  // Copied rather than read through a cast pointer, since b + 4 need not be aligned for an
  // int64_t.
  std::memcpy(&size, b + 4, 8);
  EXPECT_EQ(size, int64_t(out.GetSize()) - 12);

  CStickerLayer back;
  ASSERT_EQ(back.SetSize(120, 100), 0u);
  // Steps over the outer header, whose size is handed to the reader instead.
  ASSERT_EQ(out.Seek(12), 0u);
  ASSERT_EQ(back.ReadStickerRecord(&out, size, 1.0f), 0u);
  ASSERT_EQ(back.GetStickerCount(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    const PlacedSticker* a = layer.GetPlacedSticker(i);
    const PlacedSticker* r = back.GetPlacedSticker(i);
    // The same pointer, not an equal sheet: the id is looked up in the manager.
    EXPECT_EQ(r->sheet, sheet);
    EXPECT_EQ(r->stickerIndex, a->stickerIndex);
    EXPECT_EQ(r->position, a->position);
    EXPECT_EQ(r->scale, a->scale);
    EXPECT_EQ(r->rotation, a->rotation);
    EXPECT_EQ(r->hueShift, a->hueShift);
    EXPECT_EQ(r->lightnessShift, a->lightnessShift);
    EXPECT_EQ(r->saturationShift, a->saturationShift);
    EXPECT_EQ(r->opacity, a->opacity);
    EXPECT_EQ(r->baseSize, a->baseSize);
    EXPECT_EQ(r->mirrorH, a->mirrorH);
    EXPECT_EQ(r->mirrorV, a->mirrorV);
    EXPECT_EQ(r->shadowColour, a->shadowColour);
    EXPECT_EQ(r->shadowBlur, a->shadowBlur);
    EXPECT_EQ(r->shadowOffset, a->shadowOffset);
    EXPECT_EQ(r->bounds, a->bounds);
  }
  // The cells are painted again from the records.
  for (int32_t i = 0; i < layer.Cells().GetTileCount(); ++i) {
    auto* x = layer.Cells().GetTile(i, 1);
    auto* y = back.Cells().GetTile(i, 1);
    // Both layers must have a tile in the same places; only then can the contents be compared.
    ASSERT_EQ(x != nullptr, y != nullptr);
    if (x) {
      EXPECT_EQ(std::memcmp(x->cells, y->cells, sizeof x->cells), 0);
    }
  }
  // An empty layer writes nothing.
  CStickerLayer empty;
  gCMemFile none;
  ASSERT_EQ(empty.WriteExtraRecords(&none, nullptr), 0u);
  EXPECT_EQ(none.GetSize(), 0u);
}

// Reads hand-written fields with values out of range, and checks what the reader makes of each
// one, of a missing sheet and of the older-looking choice between an index and a row with a
// column.
TEST(StickerLayerRecords, FieldClampsAndIndexRules) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(7, 5);
  // Four columns, so row 1 and column 2 name sticker 1 * 4 + 2 = 6. That pair is not held to the
  // sheet's last index, 4, as a written index of 7 is.
  sheet->SetGrid({4, 2});
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  uint8_t missing[16] = {0xEE};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One row per field value. All are read at scale 0.5, which only changes the base size: 100
  // becomes 50, and 9000 becomes 4500 and then 1000, so the limit applies after scaling. Rotations
  // wrap into one turn (-0.25 gives 0.75). NaN gives a fixed value for each field: 1 for scale and
  // opacity, 0.1 for base size, 0 for rotation and saturation.
  const struct Case {
    const char* what;
    uint32_t tag;
    float value;
    // A pointer to member lets one loop check a different field in each row.
    float PlacedSticker::*field;
    float want;
  } cases[] = {
      {"scale high", 0xFF003C87, 5000.0f, &PlacedSticker::scale, 1000.0f},
      {"scale low", 0xFF003C87, 0.0f, &PlacedSticker::scale, 0.001f},
      {"scale NaN", 0xFF003C87, nan, &PlacedSticker::scale, 1.0f},
      {"rotation 2.25", 0xFF003C88, 2.25f, &PlacedSticker::rotation, 0.25f},
      {"rotation -0.25", 0xFF003C88, -0.25f, &PlacedSticker::rotation, 0.75f},
      {"rotation NaN", 0xFF003C88, nan, &PlacedSticker::rotation, 0.0f},
      {"rotation inf", 0xFF003C88, inf, &PlacedSticker::rotation, 0.0f},
      {"base size at half scale", 0xFF003C8D, 100.0f, &PlacedSticker::baseSize, 50.0f},
      {"base size high", 0xFF003C8D, 9000.0f, &PlacedSticker::baseSize, 1000.0f},
      {"base size NaN", 0xFF003C8D, nan, &PlacedSticker::baseSize, 0.1f},
      {"hue", 0xFF003C89, -3.0f, &PlacedSticker::hueShift, -1.0f},
      {"lightness", 0xFF003C8A, 2.0f, &PlacedSticker::lightnessShift, 1.0f},
      {"saturation NaN", 0xFF003C8B, nan, &PlacedSticker::saturationShift, 0.0f},
      {"opacity", 0xFF003C8C, -4.0f, &PlacedSticker::opacity, -1.0f},
      {"opacity NaN", 0xFF003C8C, nan, &PlacedSticker::opacity, 1.0f},
      {"blur low", 0xFF003CC2, 0.0f, &PlacedSticker::shadowBlur, 0.5f},
      {"blur high", 0xFF003CC2, 80.0f, &PlacedSticker::shadowBlur, 50.0f},
  };
  for (const Case& c : cases) {
    Fields f;
    f.Id(sheet->GetId());
    f.F32(0xFF003C8D, 0.2f);  // small, so that a scale of 1000 still draws
    // Written after the small base size, so in the base size rows the tag occurs twice and the
    // later value is the one that counts.
    f.F32(c.tag, c.value);
    CStickerLayer layer;
    ASSERT_EQ(layer.SetSize(64, 64), 0u);
    ASSERT_EQ(ReadInto(layer, Payload({&f}), 0.5f), 0u) << c.what;
    ASSERT_EQ(layer.GetStickerCount(), 1) << c.what;
    EXPECT_EQ(layer.GetPlacedSticker(0)->*c.field, c.want) << c.what;
  }
  // Index rules: with a sheet the index is held to its stickers, without one to 50000, and a
  // negative one becomes 0. A row counts only together with a column.
  const struct IndexCase {
    const char* what;
    bool withSheet;
    int32_t index, row, column;  // -1: not written
    int32_t want;
  } indices[] = {
      {"index past the sheet", true, 7, -1, -1, 4},
      {"no sheet keeps up to 50000", false, 50000, -1, -1, 50000},
      {"no sheet clamps to 50000", false, 70000, -1, -1, 50000},
      {"row and column", true, -1, 1, 2, 6},
      {"row alone", true, -1, 1, -1, 0},
      {"negative index", true, -5, -1, -1, 0},
  };
  for (const IndexCase& c : indices) {
    Fields f;
    f.Id(c.withSheet ? sheet->GetId() : missing);
    // Tests for -1 and not for any negative number, so that the -5 row is really written.
    if (c.index != -1) f.I32(0xFF003C90, c.index);
    if (c.row >= 0) f.I32(0xFF003C85, c.row);
    if (c.column >= 0) f.I32(0xFF003C86, c.column);
    CStickerLayer layer;
    ASSERT_EQ(layer.SetSize(64, 64), 0u);
    ASSERT_EQ(ReadInto(layer, Payload({&f})), 0u) << c.what;
    ASSERT_EQ(layer.GetStickerCount(), 1);
    EXPECT_EQ(layer.GetPlacedSticker(0)->stickerIndex, c.want) << c.what;
    // An unknown id does not fail the read; the sticker stays in the list with a null sheet.
    EXPECT_EQ(layer.GetPlacedSticker(0)->sheet != nullptr, c.withSheet) << c.what;
  }
  // Mirror flags read any non-zero value as 1; offsets clamp to -20..20; NaN positions stay.
  Fields f;
  f.Id(sheet->GetId());
  f.I32(0xFF003C8E, -9);
  f.I32(0xFF003C8F, 0);
  {
    // Fields of two values have one header with size 8, which F32 and I32 cannot write.
    EXPECT_EQ(f.body.WriteUInt32(0xFF003CC3), 0u);
    EXPECT_EQ(f.body.WriteInt64(8), 0u);
    EXPECT_EQ(f.body.WriteInt32(-90), 0u);
    EXPECT_EQ(f.body.WriteInt32(33), 0u);
    EXPECT_EQ(f.body.WriteUInt32(0xFF003C84), 0u);
    EXPECT_EQ(f.body.WriteInt64(8), 0u);
    // One NaN coordinate rejects the pair: y is a good 3, yet the position stays at (0, 0).
    EXPECT_EQ(f.body.WriteFloat(nan), 0u);
    EXPECT_EQ(f.body.WriteFloat(3.0f), 0u);
  }
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(64, 64), 0u);
  ASSERT_EQ(ReadInto(layer, Payload({&f})), 0u);
  const PlacedSticker* r = layer.GetPlacedSticker(0);
  EXPECT_EQ(r->mirrorH, 1u);
  EXPECT_EQ(r->mirrorV, 0u);
  EXPECT_EQ(r->shadowOffset, (IPoint{-20, 20}));
  EXPECT_EQ(r->position, (FPoint{0, 0}));
  // A sticker without a sheet is written back as an empty record.
  Fields lost;
  lost.Id(missing);
  CStickerLayer other;
  ASSERT_EQ(other.SetSize(64, 64), 0u);
  ASSERT_EQ(ReadInto(other, Payload({&lost})), 0u);
  gCMemFile out;
  ASSERT_EQ(other.WriteExtraRecords(&out, nullptr), 0u);
  // The outer size is 12, which is just the header of the one sticker record, and that record's
  // size is 0.
  const std::vector<uint8_t> want = {0x81, 0x3C, 0x00, 0xFF, 12, 0, 0, 0, 0, 0, 0, 0,
                                     0x82, 0x3C, 0x00, 0xFF, 0,  0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(sticktest::Bytes(out), want);
}

// Each kind of damage must end the read with 16. The blocks share one layer, and the first leaves
// it empty, which the sticker count in the second relies on.
TEST(StickerLayerRecords, DamagedRecordsFailWithoutHugeAllocations) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(7, 2);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  Fields good;
  good.Id(sheet->GetId());
  // Two equal records of 40 bytes, so the second one starts exactly at half of the 80.
  std::vector<uint8_t> payload = Payload({&good, &good});
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(64, 64), 0u);
  {
    // A stated size far beyond the stream: 16 before anything is read.
    gCMemFile in;
    ASSERT_EQ(in.WriteBytes(payload.data(), payload.size()), 0u);
    ASSERT_EQ(in.Rewind(), 0u);
    // The 1 is widened before the shift, as 1 << 40 does not fit an int.
    EXPECT_EQ(layer.ReadStickerRecord(&in, int64_t(1) << 40, 1.0f), 16u);
    EXPECT_EQ(layer.GetStickerCount(), 0);
  }
  {
    // A wrong inner tag after one good sticker keeps the first.
    std::vector<uint8_t> bad = payload;
    // The low byte of the tag turns from 0x82 into 0x83.
    bad[bad.size() / 2] ^= 0x01;  // the second record's tag
    EXPECT_EQ(ReadInto(layer, bad), 16u);
    EXPECT_EQ(layer.GetStickerCount(), 1);
  }
  {
    // A field record running past its body.
    Fields f;
    f.Id(sheet->GetId());
    EXPECT_EQ(f.body.WriteUInt32(0xFF003C87), 0u);
    // Claims 400 bytes where none follow. The sticker's own size is right, so only a check of the
    // field against its body can catch this.
    EXPECT_EQ(f.body.WriteInt64(400), 0u);
    EXPECT_EQ(ReadInto(layer, Payload({&f})), 16u);
  }
}

TEST(StickerLayerRecords, WithoutAManagerASheetIdGives8) {
  ManagerWorld world;
  // With a manager alive the unknown id would read as a sticker without a sheet and return 0, so
  // the test first makes sure there is none.
  ASSERT_EQ(CStickerManager::Current(), nullptr);
  uint8_t id[16] = {1};
  Fields f;
  f.Id(id);
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(64, 64), 0u);
  EXPECT_EQ(ReadInto(layer, Payload({&f})), 8u);
}

// Given a mask, WriteExtraRecords leaves out stickers by the mask value at their rounded centre.
TEST(StickerLayerRecords, AClipboardCopyKeepsStickersWhoseCentreIsMoreThanHalfSelected) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(3, 1);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(100, 40), 0u);
  // Mask values: 0 selected .. 0xFFFF not; the upper byte decides.
  CImage16 mask(100, 40);
  {
    CImNav16 nav(&mask);
    // The mask changes only with x, so the common y of 20 has no part in the result.
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 100; ++x)
        nav.Row(y)[x] = uint16_t(x < 25 ? 0x0000 : x < 50 ? 0x7FFF : x < 75 ? 0x8000 : 0xFFFF);
  }
  const float xs[] = {10.0f, 30.4f, 49.6f, 60.0f, 90.0f, 24.5f};
  for (float x : xs) {
    PlacedStickerState s;
    s.sheet = sheet;
    s.position = {x, 20.0f};
    s.baseSize = 10.0f;
    IRect changed;
    // Inserting at the current count appends, which keeps the stickers in the order of xs.
    ASSERT_EQ(layer.InsertSticker(s, layer.GetStickerCount(), &changed, 0), 0u);
  }
  gCMemFile out;
  ASSERT_EQ(layer.WriteExtraRecords(&out, &mask), 0u);
  ASSERT_EQ(out.Seek(12), 0u);
  CStickerLayer back;
  ASSERT_EQ(back.SetSize(100, 40), 0u);
  ASSERT_EQ(back.ReadStickerRecord(&out, int64_t(out.GetSize()) - 12, 1.0f), 0u);
  // 10 and 30.4 lie where the upper byte is below 0x80; 49.6 rounds to 50 (0x8000, out);
  // 24.5 rounds half away to 25 (0x7FFF, in).
  std::vector<float> kept;
  for (int32_t i = 0; i < back.GetStickerCount(); ++i)
    kept.push_back(back.GetPlacedSticker(i)->position.x);
  // The kept stickers stay in list order, and their positions are not moved to the selection.
  EXPECT_EQ(kept, (std::vector<float>{10.0f, 30.4f, 24.5f}));
}

// A copy takes over size, stickers, lock and cells, but gets images of its own.
TEST(StickerLayerRecords, CopyFromAnotherStickerLayer) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(3, 2);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  CStickerLayer from;
  ASSERT_EQ(from.SetSize(90, 70), 0u);
  PlacedStickerState s;
  s.sheet = sheet;
  s.position = {30, 30};
  s.baseSize = 30;
  IRect changed;
  ASSERT_EQ(from.InsertSticker(s, 0, &changed, 0), 0u);
  s.stickerIndex = 1;
  s.position = {50, 40};
  s.hueShift = 0.3f;
  ASSERT_EQ(from.InsertSticker(s, 1, &changed, 0), 0u);
  // Locked only after the inserts, since a locked layer refuses them. The copy must carry the lock
  // and still receive its stickers.
  from.SetPaintLocked(1);
  CStickerLayer to;
  ASSERT_EQ(to.CopyFrom(&from), 0u);
  EXPECT_EQ(to.GetSize(), from.GetSize());
  ASSERT_EQ(to.GetStickerCount(), 2);
  EXPECT_NE(to.GetPlacedSticker(1)->image, from.GetPlacedSticker(1)->image);  // its own images
  EXPECT_EQ(to.GetPlacedSticker(1)->hueShift, 0.3f);
  EXPECT_EQ(to.GetPaintLocked(), 1u);
  for (int32_t i = 0; i < from.Cells().GetTileCount(); ++i) {
    auto* x = from.Cells().GetTile(i, 1);
    auto* y = to.Cells().GetTile(i, 1);
    ASSERT_EQ(x != nullptr, y != nullptr);
    if (x) {
      EXPECT_EQ(std::memcmp(x->cells, y->cells, sizeof x->cells), 0);
    }
  }
  CLayer paint;
  CStickerLayer other;
  // A plain paint layer is no source for a sticker layer and gives 6.
  EXPECT_EQ(other.CopyFrom(&paint), 6u);
}

// WriteFile wraps everything in the layer's own 0xFF003C80 record, with the sticker record nested
// in it. ReadRecords has to find that one among the records inside.
TEST(StickerLayerRecords, TheLayersOwnFileRecordCarriesItsStickers) {
  ManagerWorld world;
  CStickerManager manager;
  CStickerSheet* sheet = ManagerWorld::MakeSheet(3, 2);
  ASSERT_EQ(manager.AddUsedSheet(sheet), 0u);
  CStickerLayer layer;
  ASSERT_EQ(layer.SetSize(80, 60), 0u);
  PlacedStickerState s;
  s.sheet = sheet;
  s.position = {40, 30};
  s.baseSize = 30;
  s.stickerIndex = 1;
  IRect changed;
  ASSERT_EQ(layer.InsertSticker(s, 0, &changed, 0), 0u);
  gCMemFile memory;
  ASSERT_EQ(layer.WriteFile(&memory, 0, nullptr, nullptr), 0u);
  const std::vector<uint8_t> bytes = sticktest::Bytes(memory);
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24, 0xFF003C80u);
  // Read back the records inside the layer's own record.
  ASSERT_EQ(memory.Seek(12), 0u);
  CStickerLayer back;
  ASSERT_EQ(back.SetSize(80, 60), 0u);
  // The size is what follows the outer 12-byte header.
  ASSERT_EQ(back.ReadRecords(&memory, int64_t(bytes.size()) - 12, nullptr), 0u);
  ASSERT_EQ(back.GetStickerCount(), 1);
  EXPECT_EQ(back.GetPlacedSticker(0)->stickerIndex, 1);
  EXPECT_EQ(back.GetPlacedSticker(0)->bounds, layer.GetPlacedSticker(0)->bounds);
}
