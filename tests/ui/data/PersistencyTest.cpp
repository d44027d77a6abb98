// The settings file: found or made from the default, and one value read by its tag's kind,
// always from inside its own record.
#include <cstring>
#include <filesystem>

#include "UiDataTestSupport.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/PointRect.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/SettingsTagKinds.h"

namespace uidatatest {
namespace {

// Checks that CKV3PersistencyManager finds its settings file, or copies the default one, and reads
// single values from it by tag. The file is a run of records, each a tag and a size followed by
// that many bytes; the tests build it in memory, and UseSettings puts it where the fixture's
// manager reads it. A tag's kind decides the type of its value, so the caller's destination has to
// match. The status counts as much as the value: kStatusHandled means that nothing was read and
// the destination is unchanged.
class Persistency : public DataStand {
 protected:
  // A file with one record of every kind, two records of one tag, and one the reader does not
  // know.
  void WriteEveryKind() {
    gCMemFile file;
    ASSERT_EQ(WriteChunkInt32(&file, 0xFF003F85u, 9), kStatusOk);
    ASSERT_EQ(WriteChunkInt64(&file, 0xFF003280u, int64_t(1) << 40), kStatusOk);
    ASSERT_EQ(WriteChunkFloat32(&file, 0xFF003F95u, 0.75f), kStatusOk);
    const IPoint size{1280, 1024};
    ASSERT_EQ(WriteChunkIPoint(&file, 0xFF003F86u, &size), kStatusOk);
    ASSERT_EQ(WriteChunkString(&file, 0xFF004201u, gCString(u" \t/work/folder \r\n")), kStatusOk);
    ASSERT_EQ(WriteChunkString(&file, 0xFF003281u, gCString(u"  \r\n \t")), kStatusOk);
    // A header alone is a complete record of 0 bytes. One stands here among others and one at the
    // end of the file, where a reader that expects a payload would run off the end.
    ASSERT_EQ(WriteChunkHeader(&file, 0xFF003E82u, 0), kStatusOk);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(WriteChunk(&file, 0xFF003F8Fu, bytes, 5), kStatusOk);
    ASSERT_EQ(WriteChunkInt32(&file, 0xFF003022u, 1), kStatusOk);
    ASSERT_EQ(WriteChunkInt32(&file, 0xFF003022u, 2), kStatusOk);
    ASSERT_EQ(WriteChunkInt32(&file, 0xFF003013u, 1), kStatusOk);   // the UI manager's own
    ASSERT_EQ(WriteChunkHeader(&file, 0xFF003F94u, 0), kStatusOk);  // empty, at the very end
    UseSettings(file);
  }
};

TEST_F(Persistency, EveryKindIsReadIntoItsOwnType) {
  WriteEveryKind();
  CKV3PersistencyManager& p = *persistency;
  int32_t i32 = -1;
  EXPECT_EQ(p.ReadBlob(0xFF003F85u, &i32), kStatusOk);
  EXPECT_EQ(i32, 9);
  int64_t i64 = 0;
  EXPECT_EQ(p.ReadBlob(0xFF003280u, &i64), kStatusOk);
  EXPECT_EQ(i64, int64_t(1) << 40);
  float real = 0;
  EXPECT_EQ(p.ReadBlob(0xFF003F95u, &real), kStatusOk);
  EXPECT_EQ(real, 0.75f);
  IPoint point{};
  EXPECT_EQ(p.ReadBlob(0xFF003F86u, &point), kStatusOk);
  EXPECT_EQ(point, (IPoint{1280, 1024}));
  gCString text(u"old");
  EXPECT_EQ(p.ReadBlob(0xFF004201u, &text), kStatusOk);
  EXPECT_EQ(Utf8(text), "/work/folder");
  // `text` still holds the folder from the read before, so an empty result shows that it was
  // replaced and not just left alone.
  EXPECT_EQ(p.ReadBlob(0xFF003281u, &text), kStatusOk);
  EXPECT_TRUE(text.IsEmpty()) << "blanks and line breaks only";

  gCMemFile empty;
  EXPECT_EQ(p.ReadBlob(0xFF003E82u, static_cast<gCStream*>(&empty)), kStatusOk);
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_EQ(empty.Tell(), 0);
  gCMemFile last;
  EXPECT_EQ(p.ReadBlob(0xFF003F94u, &last), kStatusOk);
  EXPECT_EQ(last.GetSize(), 0);
  gCMemFile block;
  EXPECT_EQ(p.ReadBlob(0xFF003F8Fu, &block), kStatusOk);  // through SettingsRecords
  ASSERT_EQ(block.GetSize(), 5);
  EXPECT_EQ(block.Tell(), 0) << "rewound";
  EXPECT_EQ(block.GetData()[4], 5);

  int32_t first = 0;
  // The tag is stored with 1 and then with 2. ReadBlob and ReadValue must agree on which one
  // counts.
  EXPECT_EQ(p.ReadBlob(0xFF003022u, &first), kStatusOk);
  EXPECT_EQ(first, 1) << "the first of two records";
  uint32_t value = 77;
  EXPECT_EQ(p.ReadValue(0xFF003022u, &value), kStatusOk);
  EXPECT_EQ(value, 1u);
}

TEST_F(Persistency, WhatFindsNothing) {
  WriteEveryKind();
  CKV3PersistencyManager& p = *persistency;
  int32_t value = 5;
  struct Case {
    const char* name;
    uint32_t tag;
    void* out;
    gCStatus status;
  };
  // Nothing found is kStatusHandled, not a failure, and the destination keeps its value, so a
  // caller can put its default there before reading. A null destination is a failure.
  const Case cases[] = {
      {"a tag the reader does not know, though stored", 0xFF003013u, &value, kStatusHandled},
      {"a known tag without a record", 0xFF004503u, &value, kStatusHandled},
      {"no destination", 0xFF003F85u, nullptr, kStatusBadParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(p.ReadBlob(c.tag, c.out), c.status);
    EXPECT_EQ(value, 5) << "the destination is unchanged";
  }
  // The settings records refuse a tag of another kind rather than write past the value.
  gCMemFile block;
  EXPECT_EQ(p.ReadBlob(0xFF003F85u, &block), kStatusHandled);
  uint32_t word = 3;
  // This tag's record is a block of 5 bytes, one more than `word` can hold.
  EXPECT_EQ(p.ReadValue(0xFF003F8Fu, &word), kStatusHandled);
  EXPECT_EQ(word, 3u);

  // Clearing `enabled` hides a record that is there: the same tag gives 9 in the test above.
  p.enabled = 0;
  EXPECT_EQ(p.ReadBlob(0xFF003F85u, &value), kStatusHandled);
  p.enabled = 1;
  CKV3PersistencyManager noFile;
  EXPECT_EQ(noFile.ReadBlob(0xFF003F85u, &value), kStatusHandled);
  EXPECT_FALSE(noFile.HasSettingsPath());
}

TEST_F(Persistency, ValuesStayInsideTheirRecords) {
  gCMemFile file;
  // A text without a line end, then a record the line reader would have run into.
  const char16_t units[] = u"abc";
  // The 6 bytes are the three characters alone; the closing zero in `units` is left out. Only the
  // record's size tells where the text ends.
  ASSERT_EQ(WriteChunk(&file, 0xFF004201u, units, 6), kStatusOk);
  ASSERT_EQ(WriteChunkInt32(&file, 0xFF004202u, 12), kStatusOk);
  // An integer record of two bytes followed by another record.
  ASSERT_EQ(WriteChunkHeader(&file, 0xFF003F85u, 2), kStatusOk);
  ASSERT_EQ(file.WriteUInt16(7), kStatusOk);
  ASSERT_EQ(WriteChunkInt32(&file, 0xFF003F93u, 4), kStatusOk);
  // Last, a record whose payload runs past the end of the file.
  ASSERT_EQ(WriteChunkHeader(&file, 0xFF003F88u, 100), kStatusOk);
  ASSERT_EQ(file.WriteUInt32(1), kStatusOk);
  UseSettings(file);
  CKV3PersistencyManager& p = *persistency;
  gCString text;
  EXPECT_EQ(p.ReadBlob(0xFF004201u, &text), kStatusOk);
  EXPECT_EQ(Utf8(text), "abc");
  int32_t value = 0;
  EXPECT_EQ(p.ReadBlob(0xFF004202u, &value), kStatusOk);
  EXPECT_EQ(value, 12);
  value = -1;
  EXPECT_EQ(p.ReadBlob(0xFF003F85u, &value), kStatusCreateFailed) << "a short value fails";
  EXPECT_EQ(value, -1);
  EXPECT_EQ(p.ReadBlob(0xFF003F93u, &value), kStatusOk) << "and only its own record";
  EXPECT_EQ(value, 4);
  gCMemFile block;
  EXPECT_EQ(p.ReadBlob(0xFF003F88u, &block), kStatusBadParameter);
  EXPECT_EQ(block.GetSize(), 0);
}

TEST_F(Persistency, AFirstRunCopiesTheDefaultSettingsWithoutOverwriting) {
  gCMemFile defaults;
  ASSERT_EQ(WriteChunkInt32(&defaults, 0xFF003F85u, 3), kStatusOk);
  WriteFile(program + "Resources/default.prs", defaults);
  const std::string user = SettingsPath();
  ASSERT_FALSE(std::filesystem::exists(user));

  // The default file exists at this point and the user's does not. With 0 as the second argument
  // the call makes no copy; Init below does.
  gCFRef path;
  EXPECT_EQ(CKV3PersistencyManager::GetSettingsFile(&path, 0, 0), kStatusHandled)
      << "no copy unless asked";
  CKV3PersistencyManager first;
  ASSERT_EQ(first.Init(), kStatusOk);
  ASSERT_TRUE(first.HasSettingsPath());
  EXPECT_EQ(PathOf(*first.GetSettingsPath()), user);
  EXPECT_EQ(user, config + "/Kolvane/Kolvane.prs");
  int32_t mode = 0;
  EXPECT_EQ(first.ReadBlob(0xFF003F85u, &mode), kStatusOk);
  EXPECT_EQ(mode, 3);

  // The user's own file stays as it is.
  gCMemFile own;
  // 5 here against 3 in the default shows which file the second manager read.
  ASSERT_EQ(WriteChunkInt32(&own, 0xFF003F85u, 5), kStatusOk);
  WriteFile(user, own);
  CKV3PersistencyManager second;
  ASSERT_EQ(second.Init(), kStatusOk);
  EXPECT_EQ(second.ReadBlob(0xFF003F85u, &mode), kStatusOk);
  EXPECT_EQ(mode, 5);

  // Without either file the program runs on its defaults.
  std::filesystem::remove(user);
  std::filesystem::remove(program + "Resources/default.prs");
  // Init returns kStatusOk without a file as well, so HasSettingsPath and not the status tells
  // whether settings were found.
  CKV3PersistencyManager none;
  EXPECT_EQ(none.Init(), kStatusOk);
  EXPECT_FALSE(none.HasSettingsPath());
  // The file's name takes part 0 of string 100.
  SetStrings({{100, "Standard|2.0.0"}});
  // Part 0 of "Standard|2.0.0" is "Standard", which goes between the base name and the extension.
  // The call gives a path even though the default file has been removed.
  EXPECT_EQ(CKV3PersistencyManager::GetSettingsFile(&path, 1, 0), kStatusOk);
  EXPECT_EQ(PathOf(path), config + "/Kolvane/KolvaneStandard.prs");
  EXPECT_EQ(CKV3PersistencyManager::GetSettingsFile(nullptr, 1, 0), kStatusBadParameter);
}

TEST_F(Persistency, AResetDeletesTheFileAndReadsNothingMore) {
  WriteEveryKind();
  const std::string user = SettingsPath();
  ASSERT_TRUE(std::filesystem::exists(user));
  // The reset also sets `enabled` to 0, so a later read gives kStatusHandled, just as for a tag
  // without a record.
  EXPECT_EQ(persistency->ResetPreferences(), kStatusOk);
  EXPECT_FALSE(std::filesystem::exists(user));
  EXPECT_FALSE(persistency->HasSettingsPath());
  EXPECT_EQ(persistency->enabled, 0u);
  int32_t value = 0;
  EXPECT_EQ(persistency->ReadBlob(0xFF003F85u, &value), kStatusHandled);
}

TEST_F(Persistency, TheTagTable) {
  struct Case {
    uint32_t tag;
    SettingsValueKind kind;
  };
  // Some cases sit on the edge of a range: 0xFF003708 is still a block and 0xFF003709 is already
  // unknown. A tag in a gap must not take its neighbour's kind.
  const Case cases[] = {
      {0xFF003021u, SettingsValueKind::kInt32},   {0xFF003280u, SettingsValueKind::kInt64},
      {0xFF003281u, SettingsValueKind::kText},    {0xFF003701u, SettingsValueKind::kBlock},
      {0xFF003708u, SettingsValueKind::kBlock},   {0xFF003709u, SettingsValueKind::kUnknown},
      {0xFF003E83u, SettingsValueKind::kUnknown}, {0xFF003E99u, SettingsValueKind::kBlock},
      {0xFF003E9Fu, SettingsValueKind::kInt32},   {0xFF003EA4u, SettingsValueKind::kBlock},
      {0xFF003EA8u, SettingsValueKind::kInt32},   {0xFF003F87u, SettingsValueKind::kPoint},
      {0xFF003F8Cu, SettingsValueKind::kReal},    {0xFF003F90u, SettingsValueKind::kUnknown},
      {0xFF003F97u, SettingsValueKind::kInt32},   {0xFF004100u, SettingsValueKind::kBlock},
      {0xFF004201u, SettingsValueKind::kText},    {0xFF004501u, SettingsValueKind::kBlock},
      {0xFF004503u, SettingsValueKind::kInt32},   {0xFF004680u, SettingsValueKind::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSettingsTagKind(c.tag), c.kind) << std::hex << c.tag;
  uint32_t count = 0;
  const SettingsTagRange* ranges = SettingsTagRanges(&count);
  // Each range must start after the one before it ends; if two shared a tag, its kind would depend
  // on which was found first. The test starts at 1 because the first range has none before it.
  for (uint32_t i = 1; i < count; ++i) EXPECT_GT(ranges[i].first, ranges[i - 1].last);
}

}  // namespace
}  // namespace uidatatest
