// The sticker spray's defaults, slots, properties, messages and settings records: both default
// sets and an unknown one, the size and spacing rules, the cursor into the variant table, the
// shadow and table messages, records written and read back, a table record that announces
// more than it holds, and the sheet pointer moved by a rescan and dropped by a new painting.
#include <cstring>

#include "StickerGunTestSupport.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"

using namespace spraytest;

namespace spraytool {

std::vector<float> Table(const CStickerGun& tool) {
  std::vector<float> out;
  for (int32_t r = 0; r < kSprayRows; ++r)
    for (int32_t c = 0; c < kSprayColumns; ++c) out.push_back(tool.GetVariantValue(r, c));
  return out;
}

// The own settings block of the tool, as bytes.
std::vector<uint8_t> OwnSettings(CStickerGun& tool) {
  gCMemFile file;
  EXPECT_EQ(tool.WriteOwnSettings(&file), kStatusOk);
  return sticktest::Bytes(file);
}

gCStatus ReadOwn(CStickerGun& tool, const std::vector<uint8_t>& bytes) {
  gCMemFile file;
  if (!bytes.empty()) {
    EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  }
  EXPECT_EQ(file.Seek(0), kStatusOk);
  return tool.ReadOwnSettings(&file, static_cast<uint32_t>(bytes.size()));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}
void PutHead(std::vector<uint8_t>& out, uint32_t tag, int64_t size) {
  PutU32(out, tag);
  PutU32(out, static_cast<uint32_t>(size));
  PutU32(out, static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
}
void PutI32Record(std::vector<uint8_t>& out, uint32_t tag, int32_t v) {
  PutHead(out, tag, 4);
  PutU32(out, static_cast<uint32_t>(v));
}

}  // namespace spraytool

using namespace spraytool;

TEST(StickerGunTool, TheTwoDefaultSetsAndAnUnknownSet) {
  SprayPainting p(64, 64);
  // A tool the engine makes is used before any reset: it has set 0 from the start.
  CStickerGun fresh;
  EXPECT_FLOAT_EQ(fresh.GetVariantValue(kTargetScale, kSourcePressure), 0.5f);
  EXPECT_FLOAT_EQ(fresh.GetVariantValue(kTargetRotation, kSourceRandom), 0.25f);
  CStickerGun tool;
  PrepareSpray(p, tool);
  EXPECT_EQ(tool.GetToolId(), 4920u);
  EXPECT_EQ(Table(tool), Table(fresh));
  std::vector<float> expected(160, 0.0f);
  const auto at = [&](int r, int c) -> float& { return expected[size_t(r * 16 + c)]; };
  at(0, 1) = at(1, 1) = 1.0f;
  at(2, 7) = 0.5f;
  at(3, 1) = 0.25f;
  at(4, 3) = at(6, 5) = at(7, 6) = 1.0f;
  at(5, 4) = 0.5f;
  at(8, 1) = 0.5f;
  EXPECT_EQ(Table(tool), expected);
  EXPECT_FLOAT_EQ(tool.GetDensity(), 0.5f);
  EXPECT_EQ(tool.GetStillSprayOff(), 0u);
  EXPECT_EQ(tool.GetMode(), 0u);
  EXPECT_EQ(tool.GetShadowOn(), 1u);
  const SprayShadow shadow = tool.GetShadow();
  EXPECT_EQ(shadow.colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(shadow.opacity, 0.625f);
  EXPECT_FLOAT_EQ(shadow.blur, 4.0f);
  EXPECT_EQ(shadow.x, 2);
  EXPECT_EQ(shadow.y, 2);

  ASSERT_EQ(tool.ResetSettings(1), kStatusOk);
  at(3, 1) = 0.0f;
  at(3, 9) = 1.0f;
  at(8, 1) = 0.0f;
  EXPECT_EQ(Table(tool), expected);
  EXPECT_FLOAT_EQ(tool.GetDensity(), 0.95f);
  EXPECT_EQ(tool.GetStillSprayOff(), 1u);
  EXPECT_EQ(tool.GetMode(), 1u);
  EXPECT_EQ(tool.GetShadowOn(), 0u);

  // Any other set clears the weights and keeps density, flags and shadow; the cursor and
  // ownSymmetry reset as for the two sets.
  ASSERT_EQ(tool.SetProperty(kPropSprayOwnSymmetry, 0.0f), kStatusOk);
  ASSERT_EQ(tool.SetProperty(kPropSprayCursorRow, 4.0f), kStatusOk);
  int32_t set = 7;
  EXPECT_EQ(tool.HandleMessage(kMsgSprayResetSettings, 0, reinterpret_cast<uintptr_t>(&set), 1), 0);
  EXPECT_EQ(Table(tool), std::vector<float>(160, 0.0f));
  EXPECT_FLOAT_EQ(tool.GetDensity(), 0.95f);
  EXPECT_EQ(tool.GetMode(), 1u);
  EXPECT_EQ(tool.GetOwnSymmetry(), 1u);
  EXPECT_FLOAT_EQ(tool.GetProperty(kPropSprayCursorRow), 0.0f);
  EXPECT_EQ(p.engine.Count(0xFF001102u), 1);
  EXPECT_EQ(p.engine.Count(kMsgToolSettingsChanged), 1);
}

TEST(StickerGunTool, SizeSpacingAndTheSheetList) {
  SprayPainting p(64, 64);
  CStickerGun tool;
  PrepareSpray(p, tool);
  // The library's first sheet, its discs 12, 14 and 16 pixels wide.
  EXPECT_EQ(stickmgr::IdByte(tool.GetCurrentSheet()), 1);
  ASSERT_EQ(p.toolHost.sheetList.Count(), 2);
  gCString text;
  p.toolHost.sheetList.GetEntryText(&text, 1);
  EXPECT_TRUE(text == u"B - two");
  EXPECT_EQ(p.toolHost.sheetList.GetValue(1), 2u);
  tool.SetSize(0.5f);
  const StrokeSample sample;
  const float width = static_cast<float>(tool.GetCurrentSheet()->GetStickerSize().x);
  EXPECT_FLOAT_EQ(tool.GetSizeForSample(sample), 4.0f + width * 0.5f * 0.5f);
  EXPECT_FLOAT_EQ(tool.GetMinSize(), 4.0f);
  EXPECT_FLOAT_EQ(tool.GetMaxSize(), 200.0f);
  EXPECT_FLOAT_EQ(tool.GetDabSpacing(40.0f), 0.5f * 40.0f + 1.0f);
  ASSERT_EQ(tool.SetProperty(kPropSprayStill, 0.0f), kStatusOk);  // shown inverted
  EXPECT_EQ(tool.GetStillSprayOff(), 1u);
  EXPECT_EQ(tool.SuppressStillSteps(), 1u);
  EXPECT_FLOAT_EQ(tool.GetDabSpacing(40.0f), 0.5f);
  EXPECT_FLOAT_EQ(tool.GetProperty(kPropSprayStill), 0.0f);
  // Choosing the second sheet by its list index.
  ASSERT_EQ(tool.SetProperty(kPropSpraySheet, 1.0f), kStatusOk);
  EXPECT_EQ(stickmgr::IdByte(tool.GetCurrentSheet()), 2);
  EXPECT_FLOAT_EQ(tool.GetProperty(kPropSpraySheet), 1.0f);

  gCArray<CToolProperty*> list;
  ASSERT_EQ(tool.GetPropertyList(&list), kStatusOk);
  const uint32_t ids[] = {3000000137u, 3000000141u, 3000000142u, 3000000143u, 3000000144u,
                          3000000772u, 3000000098u, 3000000099u, 3000000100u};
  const uint32_t kinds[] = {9, 5, 2, 2, 2, 2, 3, 3, 6};
  ASSERT_EQ(list.Count(), 9);
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(list[i]->propertyId, ids[i]);
    EXPECT_EQ(list[i]->valueType, kinds[i]);
    delete list[i];
  }
}

TEST(StickerGunTool, TheCursorTableAndShadowMessages) {
  SprayPainting p(64, 64);
  CStickerGun tool;
  PrepareSpray(p, tool);
  ASSERT_EQ(tool.SetProperty(kPropSprayCursorRow, 3.4f), kStatusOk);
  ASSERT_EQ(tool.SetProperty(kPropSprayCursorColumn, 0.5f), kStatusOk);  // half away: 1
  ASSERT_FALSE(p.engine.notified.empty());
  EXPECT_EQ(p.engine.notified.back().propertyId, kPropSprayCursorValue);
  EXPECT_FLOAT_EQ(p.engine.notified.back().value, 0.25f);  // row 3, column 1
  ASSERT_EQ(tool.SetProperty(kPropSprayCursorValue, 3.0f), kStatusOk);
  EXPECT_FLOAT_EQ(tool.GetVariantValue(3, 1), 1.0f);  // held to -1..1
  EXPECT_EQ(p.world.uiTarget.Count(kMsgSprayVariantValue), 1);

  // A set of the cursor's entry tells the panels; a read fills the record; indices are held.
  SprayVariantValue entry{3, 1, -0.5f, 1};
  const size_t before = p.engine.notified.size();
  EXPECT_EQ(tool.HandleMessage(kMsgSprayVariantValue, 0, reinterpret_cast<uintptr_t>(&entry), 1),
            0);
  EXPECT_FLOAT_EQ(tool.GetVariantValue(3, 1), -0.5f);
  EXPECT_EQ(p.engine.notified.size(), before + 1);
  SprayVariantValue read{-4, 99, 0.0f, 0};
  tool.SetVariantValue(0.75f, 0, 15);
  EXPECT_EQ(tool.HandleMessage(kMsgSprayVariantValue, 0, reinterpret_cast<uintptr_t>(&read), 0), 0);
  EXPECT_FLOAT_EQ(read.value, 0.75f);
  // The tool's own send is a read, not a set.
  SprayVariantValue own{0, 15, 0.1f, 0};
  (void)tool.HandleMessage(kMsgSprayVariantValue, reinterpret_cast<uintptr_t>(&tool),
                           reinterpret_cast<uintptr_t>(&own), 1);
  EXPECT_FLOAT_EQ(tool.GetVariantValue(0, 15), 0.75f);

  SprayShadow shadow{0, 0x80123456u, 0.5f, 7.0f, -3, 9};
  EXPECT_EQ(tool.HandleMessage(kMsgSprayShadow, 0, reinterpret_cast<uintptr_t>(&shadow), 1), 0);
  SprayShadow back;
  EXPECT_EQ(tool.HandleMessage(kMsgSprayShadow, 0, reinterpret_cast<uintptr_t>(&back), 0), 0);
  EXPECT_EQ(back.on, 0u);
  EXPECT_EQ(back.colour, 0x80123456u);
  EXPECT_FLOAT_EQ(back.opacity, 0.5f);
  EXPECT_FLOAT_EQ(back.blur, 7.0f);
  EXPECT_EQ(back.x, -3);
  EXPECT_EQ(back.y, 9);
}

TEST(StickerGunSettings, RecordsRoundTripWithTheOwnSheet) {
  SprayPainting p(64, 64);
  CStickerGun tool;
  PrepareSpray(p, tool);
  tool.SetVariantValue(-0.375f, 9, 2);
  ASSERT_EQ(tool.SetProperty(kPropSprayDensity, 0.8f), kStatusOk);
  ASSERT_EQ(tool.SetProperty(kPropSprayPaintMode, 1.0f), kStatusOk);
  ASSERT_EQ(tool.SetProperty(kPropSprayOwnSymmetry, 0.0f), kStatusOk);
  SprayShadow shadow{1, 0x00204060u, 0.25f, 12.0f, 5, -6};
  (void)tool.HandleMessage(kMsgSprayShadow, 0, reinterpret_cast<uintptr_t>(&shadow), 1);
  ASSERT_EQ(tool.SetSheetFromImage(sticktest::Disc(24, 0x10A040), gCString(u"Tip")), kStatusOk);
  ASSERT_NE(tool.GetOwnSheet(), nullptr);
  const std::vector<uint8_t> bytes = OwnSettings(tool);

  CStickerGun back;
  PrepareSpray(p, back);
  ASSERT_EQ(ReadOwn(back, bytes), kStatusOk);
  EXPECT_EQ(Table(back), Table(tool));
  EXPECT_FLOAT_EQ(back.GetDensity(), 0.8f);
  EXPECT_EQ(back.GetMode(), 1u);
  EXPECT_EQ(back.GetOwnSymmetry(), 0u);
  const SprayShadow got = back.GetShadow();
  EXPECT_EQ(got.colour, 0xFF204060u);  // stored with full alpha
  EXPECT_FLOAT_EQ(got.opacity, 0.25f);
  EXPECT_FLOAT_EQ(got.blur, 12.0f);
  EXPECT_EQ(got.x, 5);
  EXPECT_EQ(got.y, -6);
  // The own sheet came back and was chosen by its id.
  ASSERT_NE(back.GetOwnSheet(), nullptr);
  EXPECT_EQ(back.GetCurrentSheet(), back.GetOwnSheet());
  EXPECT_EQ(std::memcmp(back.GetSheetId(), tool.GetSheetId(), 16), 0);
  EXPECT_EQ(back.GetOwnSheet()->GetStickerCount(), 1);
  EXPECT_TRUE(back.GetOwnSheet()->GetName() == u"Tip");
}

TEST(StickerGunSettings, OutOfRangeValuesAndTablesThatAnnounceTooMuch) {
  SprayPainting p(64, 64);
  // A table announcing 1000 x 1000 entries in its 1320 bytes reads only those bytes: the first
  // row takes every pair of the record (later row tags and weights read as unknown columns,
  // every other row's pairs as its own), and the density record after it is read as a record,
  // not as table entries.
  std::vector<uint8_t> bytes;
  PutI32Record(bytes, 0xFF003D02u, 1000);
  PutI32Record(bytes, 0xFF003D03u, 1000);
  PutHead(bytes, 0xFF003D40u, 1320);
  for (uint32_t r = 0; r < 10; ++r) {
    PutU32(bytes, 0xFF003D41u + r);
    for (uint32_t c = 0; c < 16; ++c) {
      PutU32(bytes, 0xFF003D81u + c);
      PutF32(bytes, 0.0625f * static_cast<float>(c));
    }
  }
  PutHead(bytes, 0xFF003DC1u, 4);
  PutF32(bytes, 0.3f);
  CStickerGun tool;
  PrepareSpray(p, tool);
  ASSERT_EQ(ReadOwn(tool, bytes), kStatusOk);
  for (int32_t c = 0; c < 16; ++c)
    EXPECT_FLOAT_EQ(tool.GetVariantValue(0, c), 0.0625f * static_cast<float>(c)) << c;
  EXPECT_FLOAT_EQ(tool.GetVariantValue(2, 7), 0.5f);  // the defaults of the other rows stay
  EXPECT_FLOAT_EQ(tool.GetVariantValue(4, 3), 1.0f);
  EXPECT_FLOAT_EQ(tool.GetDensity(), 0.3f);

  // Eleven rows announced: ten read, the eleventh's tag ends the table.
  std::vector<uint8_t> eleven;
  PutI32Record(eleven, 0xFF003D02u, 11);
  PutI32Record(eleven, 0xFF003D03u, 1);
  PutHead(eleven, 0xFF003D40u, 11 * 12);
  for (uint32_t r = 0; r < 11; ++r) {
    PutU32(eleven, 0xFF003D41u + r);
    PutU32(eleven, 0xFF003D81u);
    PutF32(eleven, r == 0 ? 3.0f : 0.5f);  // the first held to 1
  }
  CStickerGun table;
  PrepareSpray(p, table);
  ASSERT_EQ(ReadOwn(table, eleven), kStatusOk);
  EXPECT_FLOAT_EQ(table.GetVariantValue(0, 0), 1.0f);
  for (int32_t r = 1; r < 10; ++r) EXPECT_FLOAT_EQ(table.GetVariantValue(r, 0), 0.5f) << r;

  // Values outside their ranges, rows above 1000 read as none, and a record longer than the
  // block ends the reading.
  std::vector<uint8_t> wild;
  PutI32Record(wild, 0xFF003D02u, -1);
  PutI32Record(wild, 0xFF003D03u, 16);
  PutHead(wild, 0xFF003D40u, 12);
  PutU32(wild, 0xFF003D41u);
  PutU32(wild, 0xFF003D81u);
  PutF32(wild, 0.9f);
  PutHead(wild, 0xFF003DC1u, 4);
  PutF32(wild, 7.0f);
  PutI32Record(wild, 0xFF003DC2u, 12);
  PutHead(wild, 0xFF003DC5u, 8);
  PutU32(wild, 500u);
  PutU32(wild, static_cast<uint32_t>(-500));
  PutHead(wild, 0xFF003DC8u, 4);
  PutF32(wild, 99.0f);
  PutHead(wild, 0xFF003DC7u, 400);  // runs past the block
  PutF32(wild, 0.1f);
  CStickerGun odd;
  PrepareSpray(p, odd);
  ASSERT_EQ(ReadOwn(odd, wild), kStatusOk);
  EXPECT_FLOAT_EQ(odd.GetVariantValue(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(odd.GetVariantValue(0, 1), 1.0f);  // the default stays
  EXPECT_FLOAT_EQ(odd.GetDensity(), 1.0f);
  EXPECT_EQ(odd.GetStillSprayOff(), 1u);
  EXPECT_EQ(odd.GetShadow().x, 100);
  EXPECT_EQ(odd.GetShadow().y, -100);
  EXPECT_FLOAT_EQ(odd.GetShadow().blur, 30.0f);
  EXPECT_FLOAT_EQ(odd.GetShadow().opacity, 0.625f);
}

TEST(StickerGunSettings, AWholeToolRecordThroughTheBase) {
  SprayPainting p(64, 64);
  CStickerGun tool;
  PrepareSpray(p, tool);
  tool.SetVariantValue(0.125f, 6, 14);
  gCMemFile file;
  ASSERT_EQ(tool.WriteSettings(&file), kStatusOk);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  CStickerGun back;
  PrepareSpray(p, back);
  ASSERT_EQ(back.ReadSettings(&file, 1), kStatusOk);
  EXPECT_EQ(Table(back), Table(tool));
  EXPECT_EQ(back.GetCurrentSheet(), tool.GetCurrentSheet());
}

TEST(StickerGunSheets, ARescanMovesTheSheetAndANewPaintingDropsIt) {
  SprayPainting p(64, 64);
  CStickerGun tool;
  PrepareSpray(p, tool);
  CStickerSheet* first = tool.GetCurrentSheet();
  // A rescan that replaces a sheet in use sends the old and new sheets.
  CStickerSheet* replacement = stickmgr::ManagerWorld::MakeSheet(1, 2);
  EXPECT_EQ(tool.HandleMessage(kMsgSpraySheetReplaced, reinterpret_cast<uintptr_t>(first),
                               reinterpret_cast<uintptr_t>(replacement), 1),
            0);
  EXPECT_EQ(tool.GetCurrentSheet(), replacement);
  delete replacement;
  // A new painting deletes the painting's sheets: the pointer goes, the id stays.
  (void)tool.HandleMessage(kMsgSprayNewPainting, 0, 0, 1);
  EXPECT_EQ(tool.GetCurrentSheet(), nullptr);
  EXPECT_EQ(tool.GetSheetId()[0], 1);
  // The size asks no sheet now, and the next stroke's first step finds it again by id.
  const StrokeSample sample;
  EXPECT_FLOAT_EQ(tool.GetSizeForSample(sample), 4.0f + 196.0f * tool.GetScaledSize());
  SprayClock clock;
  p.MakeStickerLayer();
  ASSERT_EQ(p.Stroke(tool, {SprayPen(30, 30)}, clock), kStatusOk);
  EXPECT_EQ(tool.GetCurrentSheet(), first);
  ASSERT_EQ(p.Stickers()->GetStickerCount(), 1);
  // An own sheet is kept through a new painting.
  ASSERT_EQ(tool.SetSheetFromImage(sticktest::Disc(20, 0xFF0000), gCString(u"Own")), kStatusOk);
  (void)tool.HandleMessage(kMsgSprayNewPainting, 0, 0, 1);
  EXPECT_EQ(tool.GetCurrentSheet(), tool.GetOwnSheet());
  CStickerSheet* own = nullptr;
  (void)tool.HandleMessage(kMsgSprayOwnSheet, 0, reinterpret_cast<uintptr_t>(&own), 0);
  EXPECT_EQ(own, tool.GetOwnSheet());
}
