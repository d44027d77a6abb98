// The sheet record: round trips through files, memory and copies, the exact byte layout, the
// reader's refusals and repairs, the summary and the two stream tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StickerTestSupport.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/LimitedStream.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"

namespace sticktest {
namespace {

using ByteList = std::vector<uint8_t>;

// Bytes go out lowest first whatever the host's own order, so 0xFF003C40 becomes 40 3C 00 FF. The
// expected layouts below depend on this.
void Put32(ByteList& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Used for a record's size, which takes eight bytes; with the four of the tag, each record's head
// is 12 bytes.
void Put64(ByteList& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The float's bit pattern is copied, not its value converted: 0.25f is 0x3E800000 and is stored as
// 00 00 80 3E.
void PutF(ByteList& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(out, v);
}
// The stored size counts the payload alone, not the 12 bytes of head. Record(tag, Ints({1})) is
// therefore 16 bytes long and carries the size 4. Nested records come from passing finished
// records in as the payload.
ByteList Record(uint32_t tag, const ByteList& payload) {
  ByteList out;
  Put32(out, tag);
  Put64(out, payload.size());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
// Negative values and tags cast to int32_t keep their 32 bits, so a hand-made record head can be
// written as tag, low half of the size, high half of the size.
ByteList Ints(std::initializer_list<int32_t> values) {
  ByteList out;
  for (const int32_t v : values) Put32(out, static_cast<uint32_t>(v));
  return out;
}
// The parts follow one another in list order with no padding or separator, as the records of a
// sheet do.
ByteList Join(std::initializer_list<ByteList> parts) {
  ByteList out;
  for (const ByteList& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Encodes with the default save parameters. The layout test compares whole files, so it holds only
// while the sheet's writer produces these same PNG bytes for an image.
ByteList Png(CImageBase* image) {
  gCMemFile file;
  EXPECT_EQ(SaveImageAs(&file, image, gCString(u"PNG"), DefaultImageSaveParams), 0u);
  return Bytes(file);
}
// The header is stored as one byte for each character and a closing zero, unlike the sheet's name,
// which takes two bytes a character.
ByteList HeaderBytes() {
  ByteList out;
  for (const char16_t* c = kHeader; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
  out.push_back(0);
  return out;
}

// Fills the caller's stream and hands it back at position 0, so that it can be built inside a Read
// call. The stream must start out empty and outlive the use of the pointer.
gCMemFile* Stream(const ByteList& bytes, gCMemFile& file) {
  EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(file.Rewind(), 0u);
  return &file;
}

// A sheet of two stickers with every slot depth: sticker 0 a lit set, sticker 2 colour only,
// and sticker 1 too small to keep.
std::unique_ptr<CStickerSheet> FullSheet() {
  // No id and no sheet image are set here; the tests count on Write, Clone or BuildSheetImage to
  // supply what they then compare.
  auto sheet = std::make_unique<CStickerSheet>();
  EXPECT_EQ(sheet->SetStickerImage(0, 4, Disc(20, 0xD02020)), 0u);
  EXPECT_EQ(sheet->SetStickerImage(0, 5, Dome(20)), 0u);
  // The largest value is 19 * 12 = 228, so the ramp fits a byte without wrapping.
  EXPECT_EQ(sheet->SetStickerImage(0, 6, Paint8(20, 20, [](int32_t x, int32_t) { return x * 12; })),
            0u);
  // A plane of 10 by 10 beside images of 20 by 20 shows that the slots of one sticker may differ
  // in size and keep their own.
  EXPECT_EQ(sheet->SetStickerImage(0, 3, Paint8(10, 10, [](int32_t, int32_t y) { return y; })), 0u);
  // Filling two slots does not save this sticker: it is there to be dropped on writing, which
  // leaves a gap between indices 0 and 2.
  EXPECT_EQ(sheet->SetStickerImage(1, 0, Paint(1, 1, [](int32_t, int32_t) { return ~0u; })), 0u);
  EXPECT_EQ(sheet->SetStickerImage(1, 1, Dome(6)), 0u);
  EXPECT_EQ(sheet->SetStickerImage(2, 0, Disc(12, 0x2020D0)), 0u);
  // Positions are centres as fractions of the sheet: 0.25 * 40 = 10 and 0.5 * 20 = 10, the middle
  // of the left 20 by 20 cell. Sticker 2 needs its place set by hand, since a 2 by 1 grid has
  // cells for indices 0 and 1 only.
  sheet->GetSticker(0)->SetSheetPosition({0.25f, 0.5f});
  sheet->GetSticker(2)->SetSheetPosition({0.75f, 0.5f});
  sheet->SetGrid({2, 1});
  sheet->SetSheetSize({40, 20});
  sheet->SetStickerSize({20, 20});
  // A sheet that never sets this writes 1, as the layout test shows, so 0 reveals a reader that
  // passes over the record.
  sheet->SetDropShadow(0);
  const gCString name(u"Bright things");
  sheet->SetName(&name);
  return sheet;
}

// The two arguments are not interchangeable: a is the FullSheet that was written or cloned, b the
// result. The source must already have its id and sheet image, so call this after the write or
// clone. A failed ASSERT leaves only this helper, not the test that called it.
void ExpectSameSheet(CStickerSheet& a, CStickerSheet& b) {
  EXPECT_EQ(std::memcmp(a.GetId(), b.GetId(), 16), 0);
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.GetDropShadow(), b.GetDropShadow());
  EXPECT_EQ(a.GetGrid(), b.GetGrid());
  EXPECT_EQ(a.GetSheetSize(), b.GetSheetSize());
  ASSERT_NE(a.GetSheetImage(), nullptr);
  ASSERT_NE(b.GetSheetImage(), nullptr);
  EXPECT_EQ(Pixels(a.GetSheetImage()), Pixels(b.GetSheetImage()));
  // The count is one past the highest index, not the number of stickers present: two stickers
  // survive, but index 2 makes it 3.
  ASSERT_EQ(b.GetStickerCount(), 3);
  EXPECT_EQ(b.GetSticker(1), nullptr);  // left out with its index
  for (const int32_t i : {0, 2}) {
    CSticker* x = a.GetSticker(i);
    CSticker* y = b.GetSticker(i);
    ASSERT_NE(y, nullptr) << i;
    EXPECT_EQ(x->GetSheetPosition(), y->GetSheetPosition());
    for (int32_t k = 0; k < CSticker::kSlotCount; ++k) {
      // Both slots must be filled or both empty; this has to stop the comparison before the pixel
      // checks use a null image.
      ASSERT_EQ(x->GetImage(k) == nullptr, y->GetImage(k) == nullptr) << i << " slot " << k;
      if (!x->GetImage(k)) continue;
      EXPECT_EQ(y->GetImage(k)->GetBitsPerPixel(), x->GetImage(k)->GetBitsPerPixel());
      // Colour slots and single-byte planes need different pixel readers, and the depths were
      // compared just above, so x's depth picks the reader for both.
      if (x->GetImage(k)->GetBitsPerPixel() == 32)
        EXPECT_EQ(Pixels(x->GetImage(k)), Pixels(y->GetImage(k)));
      else
        EXPECT_EQ(Pixels8(x->GetImage(k)), Pixels8(y->GetImage(k)));
    }
  }
  EXPECT_TRUE(b.IsLoaded());
}

// Each way gets its own FullSheet, so an id or preview made by one pass cannot help the next.
TEST(StickerSheetFile, RoundTrips) {
  StickerStrings strings;
  ScopedTempFolder folder;
  gCString path;
  ASSERT_EQ(path.AssignUtf8((folder.Path() + "/sheet.stk").c_str()), 0u);
  enum Way { kFileWithHeader, kMemoryWithHeader, kMemoryWithout, kClone };
  for (const Way way : {kFileWithHeader, kMemoryWithHeader, kMemoryWithout, kClone}) {
    auto sheet = FullSheet();
    std::unique_ptr<CStickerSheet> back;
    if (way == kClone) {
      back.reset(sheet->Clone());
      ASSERT_NE(back, nullptr);
      EXPECT_TRUE(back->GetCategory().IsEmpty());
    } else if (way == kFileWithHeader) {
      const gCFRef ref(path);
      {
        // The inner block destroys the writing file before LoadFromFile opens the same path.
        gCFile file;
        ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), 0u);
        ASSERT_EQ(sheet->Write(&file, true), 0u);
      }
      back = std::make_unique<CStickerSheet>();
      back->SetPath(ref);
      ASSERT_EQ(back->LoadFromFile(), 0u);
      EXPECT_EQ(back->LoadFromFile(), 0u);  // loaded: not read again
    } else {
      gCMemFile file;
      // Read is not told whether the header is there; it has to accept both forms, and to end
      // exactly at the last byte in both.
      ASSERT_EQ(sheet->Write(&file, way == kMemoryWithHeader), 0u);
      ASSERT_EQ(file.Rewind(), 0u);
      back = std::make_unique<CStickerSheet>();
      ASSERT_EQ(back->Read(&file), 0u);
      EXPECT_EQ(file.Tell(), file.GetSize());
    }
    SCOPED_TRACE(static_cast<int>(way));
    ExpectSameSheet(*sheet, *back);
  }
}

// FullSheet sets no id, so the first Write must make one and keep it in the sheet. Were it made
// anew each time, the two streams would differ in those 16 bytes.
TEST(StickerSheetFile, AnIdIsMadeOnceAndKept) {
  StickerStrings strings;
  auto sheet = FullSheet();
  gCMemFile first, second;
  ASSERT_EQ(sheet->Write(&first, false), 0u);
  static constexpr uint8_t kZero[16] = {};
  EXPECT_NE(std::memcmp(sheet->GetId(), kZero, 16), 0);
  ASSERT_EQ(sheet->Write(&second, false), 0u);
  EXPECT_EQ(Bytes(first), Bytes(second));
  // The id lies right after the sheet's head and the id record's head.
  EXPECT_EQ(std::memcmp(first.GetData() + 24, sheet->GetId(), 16), 0);
  // Without a header text nothing is written into a file.
  StickerStrings none(false);
  gCMemFile third;
  // The refusal has to come before the first byte: status 20 and an empty stream, rather than a
  // sheet that silently lacks its header.
  EXPECT_EQ(sheet->Write(&third, true), 20u);
  EXPECT_EQ(third.GetSize(), 0);
}

// Every byte of a two-sticker sheet against the layout built here record by record.
TEST(StickerSheetFile, ByteLayoutOfTwoStickers) {
  StickerStrings strings;
  CStickerSheet sheet;
  ASSERT_EQ(sheet.SetStickerImage(0, 4, Disc(8, 0xFF8000)), 0u);
  ASSERT_EQ(sheet.SetStickerImage(1, 4, Disc(6, 0x0080FF)), 0u);
  ASSERT_EQ(sheet.SetStickerImage(1, 7, Paint8(6, 6, [](int32_t x, int32_t y) { return x * y; })),
            0u);
  // Only sticker 0 is placed. Sticker 1 keeps the unplaced position, which the writer stores as
  // (-1, -1) instead of working out a cell.
  sheet.GetSticker(0)->SetSheetPosition({0.25f, 0.5f});
  sheet.SetGrid({2, 1});
  sheet.SetSheetSize({16, 8});
  sheet.SetStickerSize({8, 8});
  const gCString name(u"Pairs");
  sheet.SetName(&name);
  uint8_t id[16];
  // A fixed id, A0 to AF, keeps Write from making one that the expected bytes could not foretell.
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0xA0 + i);
  sheet.SetId(id);
  gCMemFile file;
  // The write must come before the expected bytes are built, because it also makes the sheet image
  // whose PNG goes into them.
  ASSERT_EQ(sheet.Write(&file, true), 0u);
  ASSERT_NE(sheet.GetSheetImage(), nullptr);

  // The name is stored as 16-bit units, low byte first, with a line end after it: 5 + 2 units are
  // 14 bytes, and the extra zero unit makes 16.
  ByteList nameUnits;
  for (const char16_t c : std::u16string(u"Pairs\r\n")) {
    nameUnits.push_back(static_cast<uint8_t>(c));
    nameUnits.push_back(static_cast<uint8_t>(c >> 8));
  }
  nameUnits.push_back(0);  // a memory stream's extra zero unit
  nameUnits.push_back(0);
  EXPECT_EQ(nameUnits.size(), 16u);
  ByteList position0, position1;
  PutF(position0, 0.25f);
  PutF(position0, 0.5f);
  PutF(position1, -1.0f);
  PutF(position1, -1.0f);
  // An image's tag is 0xFF003C41 plus its slot: slot 4 gives 45 and slot 7 gives 48. Empty slots
  // write no record, and the position, 49, comes last.
  const ByteList sticker0 =
      Record(0xFF003C40, Join({Record(0xFF003C45, Png(sheet.GetSticker(0)->GetImage(4))),
                               Record(0xFF003C49, position0)}));
  const ByteList sticker1 =
      Record(0xFF003C40, Join({Record(0xFF003C45, Png(sheet.GetSticker(1)->GetImage(4))),
                               Record(0xFF003C48, Png(sheet.GetSticker(1)->GetImage(7))),
                               Record(0xFF003C49, position1)}));
  // The records do not follow the order of their tags: id, name, drop shadow, grid, sheet image,
  // sheet size, then for each sticker its index and the sticker itself. The sticker size has no
  // record, so a reader must find it from the images.
  const ByteList payload =
      Join({Record(0xFF003C04, ByteList(id, id + 16)), Record(0xFF003C06, nameUnits),
            Record(0xFF003C07, Ints({1})), Record(0xFF003C01, Ints({2, 1})),
            Record(0xFF003C03, Png(sheet.GetSheetImage())), Record(0xFF003C05, Ints({16, 8})),
            Record(0xFF003C02, Ints({0})), sticker0, Record(0xFF003C02, Ints({1})), sticker1});
  EXPECT_EQ(Bytes(file), Join({HeaderBytes(), Record(0xFF003C00, payload)}));
  // The grey planes are palette PNGs of the grey ramp, which read back as the same values.
  CImage8 plane;
  gCMemFile png;
  const ByteList planeBytes = Png(sheet.GetSticker(1)->GetImage(7));
  ASSERT_EQ(LoadImageFromStream(Stream(planeBytes, png), &plane), 0u);
  EXPECT_EQ(Pixels8(&plane), Pixels8(sheet.GetSticker(1)->GetImage(7)));
  // Byte 25 follows the 8-byte signature, the chunk's length and type at 4 each, width and height
  // at 4 each, and one byte of bit depth.
  EXPECT_EQ(planeBytes[25], 3u);  // IHDR colour type: palette
}

// In a file the name record has no extra zero unit: 2 x (5 + 2) bytes.
TEST(StickerSheetFile, NameRecordInAFileIsFourteenBytes) {
  StickerStrings strings;
  ScopedTempFolder folder;
  gCString path;
  ASSERT_EQ(path.AssignUtf8((folder.Path() + "/five.stk").c_str()), 0u);
  const gCFRef ref(path);
  auto sheet = FullSheet();
  const gCString name(u"Fives");
  sheet->SetName(&name);
  {
    gCFile file;
    ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), 0u);
    ASSERT_EQ(sheet->Write(&file, false), 0u);
  }
  gCFile file;
  ASSERT_EQ(file.Open(&ref, FileAccessMode::kRead), 0u);
  // Skips the sheet's head, the id record's head and the 16 bytes of id, landing on byte 40. This
  // is right only because the sheet was written without its header text.
  ASSERT_EQ(file.Seek(12 + 12 + 16), 0u);
  ChunkHeader head;
  ASSERT_EQ(ReadChunkHeader(&file, &head), 0u);
  EXPECT_EQ(head.tag, 0xFF003C06u);
  EXPECT_EQ(head.size, 14);
}

// Sheets put together record by record, each showing how the reader takes one fault.
TEST(StickerSheetFile, ReaderRepairsAndRefusals) {
  StickerStrings strings;
  // A null position leaves the record out altogether, which is not the same to the reader as a
  // stored (-1, -1): the first gets a grid cell, the second does not.
  auto sticker = [](std::unique_ptr<CImage> image, const ByteList* position) {
    ByteList inner = Record(0xFF003C45, Png(image.get()));
    if (position) inner = Join({inner, Record(0xFF003C49, *position)});
    return Record(0xFF003C40, inner);
  };
  auto box = [](int32_t w, int32_t h) {
    return std::unique_ptr<CImage>(Paint(w, h, [](int32_t, int32_t) { return 0xFF446688u; }));
  };
  ByteList unplaced;
  PutF(unplaced, -1.0f);
  PutF(unplaced, -1.0f);
  // Stickers 0 and 2 have no position record and sticker 1 has an unplaced one, so one sheet shows
  // both outcomes.
  const ByteList three = Join({Record(0xFF003C02, Ints({0})), sticker(box(40, 30), nullptr),
                               Record(0xFF003C02, Ints({1})), sticker(box(40, 30), &unplaced),
                               Record(0xFF003C02, Ints({2})), sticker(box(40, 30), nullptr)});
  // Stickers of different sizes: the sheet takes the widest width and the tallest height,
  // whichever sticker brings each.
  const ByteList mixed = Join({Record(0xFF003C02, Ints({0})), sticker(box(40, 10), nullptr),
                               Record(0xFF003C02, Ints({1})), sticker(box(20, 30), nullptr),
                               Record(0xFF003C02, Ints({2})), sticker(box(30, 20), nullptr)});
  // The widest is 35 and the tallest 25, from different stickers, so a grid of 2 by 2 gives 70 by
  // 50. Taking the first or the last sticker's size would give another answer.
  const ByteList tallFirst = Join({Record(0xFF003C02, Ints({0})), sticker(box(10, 25), nullptr),
                                   Record(0xFF003C02, Ints({1})), sticker(box(35, 5), nullptr),
                                   Record(0xFF003C02, Ints({2})), sticker(box(8, 8), nullptr)});
  struct Case {
    const char* what;
    ByteList payload;
    uint32_t status;
    // Expected values after the read; a grid of (-1, -1) means that no grid record was met.
    IPoint grid, size;
    int32_t count;
  };
  // A bad record seldom fails the sheet. A grid of (0, 80) is clamped to (1, 50), and a sticker
  // without a valid index before it is dropped. A refused size fails with 16 when nothing can
  // replace it, but with a grid and stickers it is worked out: 3 * 40 by 2 * 30 is (120, 60). An
  // id record of 4 bytes instead of 16 is passed over.
  const Case cases[] = {
      {"stickers of different sizes",
       Join({Record(0xFF003C01, Ints({3, 2})), mixed}),
       0,
       {3, 2},
       {120, 60},
       3},
      {"the tallest first",
       Join({Record(0xFF003C01, Ints({2, 2})), tallFirst}),
       0,
       {2, 2},
       {70, 50},
       3},
      {"grid clamped",
       Join({Record(0xFF003C01, Ints({0, 80})), Record(0xFF003C05, Ints({9, 9}))}),
       0,
       {1, 50},
       {9, 9},
       0},
      {"size refused, no grid", Record(0xFF003C05, Ints({60000, 100})), 16, {-1, -1}, {0, 0}, 0},
      {"size refused, grid",
       Join({Record(0xFF003C05, Ints({60000, 100})), Record(0xFF003C01, Ints({3, 2})), three}),
       0,
       {3, 2},
       {120, 60},
       3},
      {"index refused",
       Join({Record(0xFF003C05, Ints({50, 50})), Record(0xFF003C02, Ints({60000})),
             sticker(box(4, 4), nullptr)}),
       0,
       {-1, -1},
       {50, 50},
       0},
      {"no index yet",
       Join({Record(0xFF003C05, Ints({50, 50})), sticker(box(4, 4), nullptr)}),
       0,
       {-1, -1},
       {50, 50},
       0},
      {"unknown skipped",
       Join({Record(0xFF003C7E, Ints({1, 2, 3})), Record(0xFF003C05, Ints({5, 6})),
             Record(0xFF003C04, Ints({1}))}),
       0,
       {-1, -1},
       {5, 6},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCMemFile file;
    CStickerSheet sheet;
    EXPECT_EQ(sheet.Read(Stream(Record(0xFF003C00, c.payload), file)), c.status);
    EXPECT_EQ(sheet.GetGrid(), c.grid);
    EXPECT_EQ(sheet.GetSheetSize(), c.size);
    EXPECT_EQ(sheet.GetStickerCount(), c.count);
    // The whole record is consumed even in the case that returns 16, so what follows a sheet in a
    // stream can still be reached.
    EXPECT_EQ(file.Tell(), file.GetSize());
  }
  // The grid places sticker 0 and 2 in their cells; (-1, -1) stored reads as (0, 0).
  gCMemFile file;
  CStickerSheet sheet;
  ASSERT_EQ(
      sheet.Read(Stream(Record(0xFF003C00, Join({Record(0xFF003C01, Ints({3, 2})), three})), file)),
      0u);
  EXPECT_EQ(sheet.GetSheetSize(), (IPoint{120, 60}));
  // Nothing in the stream states this size; it comes from the 40 by 30 images.
  EXPECT_EQ(sheet.GetStickerSize(), (IPoint{40, 30}));
  // The centre of the first cell is half of 40 across a sheet 120 wide.
  EXPECT_FLOAT_EQ(sheet.GetSticker(0)->GetSheetPosition().x, 20.0f / 120.0f);
  EXPECT_EQ(sheet.GetSticker(1)->GetSheetPosition(), (FPoint{0.0f, 0.0f}));
  // Index 2 in a grid three wide is column 2, row 0: x is 2.5 * 40 = 100 of 120, and y is 15 of
  // 60.
  EXPECT_FLOAT_EQ(sheet.GetSticker(2)->GetSheetPosition().x, 100.0f / 120.0f);
  EXPECT_FLOAT_EQ(sheet.GetSticker(2)->GetSheetPosition().y, 0.25f);
}

TEST(StickerSheetFile, TruncatedRecordsFailAtTheirEnd) {
  StickerStrings strings;
  gCMemFile whole;
  ASSERT_EQ(FullSheet()->Write(&whole, false), 0u);
  const ByteList bytes = Bytes(whole);
  // The sheet's size beyond the stream; a record inside beyond the sheet; a sticker whose own
  // records outrun it.
  ByteList longSheet = bytes;
  // Written without a header, the sheet has its size in bytes 4 to 11, low byte first. Adding one
  // to byte 4 claims a byte more than the stream holds, provided that byte is not already 0xFF.
  longSheet[4] += 1;
  // The three integers form a bare record head that claims 100 bytes and has none after it.
  ByteList longRecord = Join({Record(
      0xFF003C00, Join({Record(0xFF003C05, Ints({4, 4})), Ints({int32_t(0xFF003C01), 100, 0})}))});
  // The image record claims 50 bytes and has 4, but the sticker record around it states its own
  // length correctly, so the sheet's reader can still step over the damage.
  ByteList badSticker =
      Record(0xFF003C00,
             Join({Record(0xFF003C05, Ints({4, 4})), Record(0xFF003C02, Ints({0})),
                   Record(0xFF003C40, Join({Ints({int32_t(0xFF003C45), 50, 0}), Ints({7})}))}));
  // An oversized sheet is refused right after its 12-byte head, before any record is read. An
  // overrun directly inside the sheet also gives 16, but at the end of the stream. One inside a
  // sticker costs that sticker its image and leaves the sheet's status at 0.
  const struct {
    const ByteList* bytes;
    uint32_t status;
    int64_t at;
  } cases[] = {{&longSheet, 16, 12},
               {&longRecord, 16, int64_t(longRecord.size())},
               {&badSticker, 0, int64_t(badSticker.size())}};
  for (const auto& c : cases) {
    gCMemFile file;
    CStickerSheet sheet;
    EXPECT_EQ(sheet.Read(Stream(*c.bytes, file)), c.status);
    EXPECT_EQ(file.Tell(), c.at);
  }
  // The sticker whose record failed is kept but adds nothing to the sticker size.
  gCMemFile file;
  CStickerSheet sheet;
  ASSERT_EQ(sheet.Read(Stream(badSticker, file)), 0u);
  ASSERT_EQ(sheet.GetStickerCount(), 1);
  EXPECT_FALSE(sheet.GetSticker(0)->HasImage());
  EXPECT_EQ(sheet.GetStickerSize(), (IPoint{0, 0}));
  // A sticker record read by itself: a wrong size or tag is refused.
  CSticker one;
  gCMemFile again;
  // The size passed to Read counts the head too: 12 + 4 = 16. The first call has the right size
  // and a wrong tag, the second the right tag and a size one too large.
  EXPECT_EQ(one.Read(Stream(Record(0xFF003C41, Ints({1})), again), 16), 16u);
  EXPECT_EQ(one.Read(Stream(Record(0xFF003C40, Ints({1})), again), 17), 16u);
}

TEST(StickerSheetFile, SummaryAndStreamTests) {
  StickerStrings strings;
  auto sheet = FullSheet();
  gCMemFile withHeader, without;
  ASSERT_EQ(sheet->Write(&withHeader, true), 0u);
  ASSERT_EQ(sheet->Write(&without, false), 0u);
  ASSERT_EQ(withHeader.Rewind(), 0u);
  StickerSheetSummary summary;
  ASSERT_EQ(CStickerSheet::ReadSummary(&withHeader, &summary), 0u);
  // The summary hands over a plain pointer, and the caller must delete the image.
  std::unique_ptr<CImage> image(summary.sheetImage);
  EXPECT_EQ(std::memcmp(summary.id, sheet->GetId(), 16), 0);
  EXPECT_EQ(summary.sheetSize, (IPoint{40, 20}));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(Pixels(image.get()), Pixels(sheet->GetSheetImage()));
  // A stream long enough for the header but without it.
  StickerSheetSummary other;
  ASSERT_EQ(without.Rewind(), 0u);
  EXPECT_EQ(CStickerSheet::ReadSummary(&without, &other), 16u);
  EXPECT_EQ(other.sheetImage, nullptr);

  gCMemFile empty, junk;
  ByteList junkBytes = HeaderBytes();
  // Six bytes after the header are too few for a 12-byte record head, so the header alone does not
  // make this a sheet.
  junkBytes.insert(junkBytes.end(), {1, 2, 3, 4, 5, 6});
  Stream(junkBytes, junk);
  // This test looks for the sheet record, with or without the header text before it. The file test
  // further down looks at the header instead, so the two disagree about the junk and the
  // headerless sheet.
  EXPECT_EQ(IsStickerSheetStream(&withHeader), 1u);
  EXPECT_EQ(IsStickerSheetStream(&without), 1u);
  EXPECT_EQ(IsStickerSheetStream(&junk), 0u);
  // An empty stream gives neither yes nor no but a third answer, so callers must not treat the
  // result as a plain truth value.
  EXPECT_NE(IsStickerSheetStream(&empty), 1u);
  EXPECT_NE(IsStickerSheetStream(&empty), 0u);
  EXPECT_TRUE(IsStickerSheetFile(&withHeader));
  // An empty file passes the file test although it holds no header.
  EXPECT_TRUE(IsStickerSheetFile(&empty));
  EXPECT_TRUE(IsStickerSheetFile(&junk));
  EXPECT_FALSE(IsStickerSheetFile(&without));
  StickerStrings none(false);
  // Without the header text there is nothing to compare with, and even the streams accepted above
  // are refused.
  EXPECT_FALSE(IsStickerSheetFile(&withHeader));
  EXPECT_FALSE(IsStickerSheetFile(&empty));
}

// A library sheet knows only its path until a use needs its stickers: a missing file fails
// and is tried again on the next use; the file's own preview stays as it was stored.
TEST(StickerSheetFile, LibrarySheetsLoadOnFirstUse) {
  StickerStrings strings;
  ScopedTempFolder folder;
  gCString path;
  ASSERT_EQ(path.AssignUtf8((folder.Path() + "/later.stk").c_str()), 0u);
  const gCFRef ref(path);
  CStickerSheet library;
  library.SetPath(ref);
  CImage target(16, 16);
  // The file does not exist yet. Both this call and the drawing below must report the failure and
  // leave the sheet unloaded, or the later attempt would never read the file.
  EXPECT_NE(library.LoadFromFile(), 0u);
  EXPECT_NE(library.DrawThumbnail(&target, 0, true), 0u);
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_EQ(library.GetStickerCount(), 0);
  auto sheet = FullSheet();
  // FullSheet has no sheet image of its own, so one must be built before it can be painted over.
  ASSERT_EQ(sheet->BuildSheetImage(), 0u);
  // A stored preview that is not what drawing would give: it must come back as stored.
  const uint32_t mark = 0xFF00FF00u;
  CImNav(sheet->GetSheetImage()).Fill(&mark);
  {
    gCFile file;
    ASSERT_EQ(file.Open(&ref, FileAccessMode::kWrite), 0u);
    ASSERT_EQ(sheet->Write(&file, true), 0u);
  }
  // This is the use that triggers loading. It must then keep the image that came from the file,
  // since drawing the stickers again would lose the green fill.
  ASSERT_EQ(library.BuildSheetImage(), 0u);
  EXPECT_TRUE(library.IsLoaded());
  EXPECT_EQ(library.GetStickerCount(), 3);
  ASSERT_NE(library.GetSheetImage(), nullptr);
  EXPECT_EQ(Pixels(library.GetSheetImage()), Pixels(sheet->GetSheetImage()));
}

TEST(StickerSheetFile, FailuresOfWritingAndCopying) {
  StickerStrings strings;
  auto sheet = FullSheet();
  gCMemFile whole;
  // This write also settles the sheet's id and image, so the later writes have the same bytes to
  // produce, and its length gives the limit that is one byte short.
  ASSERT_EQ(sheet->Write(&whole, true), 0u);
  // Every cut of the stream fails the write with the stream's status.
  for (const uint64_t limit :
       {uint64_t{0}, uint64_t{30}, uint64_t{200}, uint64_t(whole.GetSize() - 1)}) {
    testsupport::LimitedStream full(limit);
    EXPECT_EQ(sheet->Write(&full, true), 10u) << limit;
  }
  // A copy that cannot be made is null and leaves the sheet as it was.
  const std::vector<uint8_t> before = Bytes(whole);
  int32_t refused = 0, made = 0;
  // Tries 1, 38, 75 and so on up to 371, eleven points spread over the copying instead of every
  // single allocation.
  for (uint64_t nth = 1; nth < 400; nth += 37) {
    CStickerSheet* copy = nullptr;
    {
      ScopedAllocFailure fail(nth, true);
      // The inner block ends the forced failure before the comparison, which needs memory of its
      // own.
      copy = sheet->Clone();
    }
    if (copy) {
      ExpectSameSheet(*sheet, *copy);
      // Clone gives its result to the caller.
      delete copy;
      ++made;
    } else {
      ++refused;
    }
  }
  // Both counts are needed: they show that the range reaches from copies that fail to copies that
  // are completed, so neither branch goes untested.
  EXPECT_GT(refused, 2);
  EXPECT_GT(made, 0);
  gCMemFile again;
  ASSERT_EQ(sheet->Write(&again, true), 0u);
  EXPECT_EQ(Bytes(again), before);
}

}  // namespace
}  // namespace sticktest
