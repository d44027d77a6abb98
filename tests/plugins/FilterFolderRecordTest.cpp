// The settings record of the user's plug-in folders: its bytes, a damaged record's status, and
// the registry keeping every folder a damaged record holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PluginTestFolder.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "plugins/CPSFilterPluginManager.h"
#include "plugins/FilterFolderRecord.h"
#include "plugins/FilterPluginHost.h"

namespace folderrecordtest {

// Goes through the real writer, so the other tests damage or compare records of the form the
// program writes. A failed write is noted by EXPECT and the bytes are still returned, since ASSERT
// cannot be used in a function with a result.
std::vector<uint8_t> Written(const std::vector<const char16_t*>& paths) {
  std::vector<gCFolderRef> folders;
  for (const char16_t* path : paths) folders.emplace_back(gCString(path));
  std::vector<uint8_t> bytes;
  EXPECT_EQ(WriteFolderRecord(folders, &bytes), kStatusOk);
  return bytes;
}

// The paths come back whatever the status is, so a caller can check both for a damaged record.
std::vector<std::u16string> Read(const std::vector<uint8_t>& bytes, gCStatus* status) {
  std::vector<gCString> paths;
  *status = ReadFolderRecord(bytes, &paths);
  std::vector<std::u16string> out;
  for (const gCString& path : paths) out.emplace_back(path.Text());
  return out;
}

TEST(FilterFolderRecord, TheWriterLaysTheCountAndEachPathLittleEndian) {
  // The count takes four bytes, then each path is UTF-16 units, low byte first, closed by a zero
  // unit: 4 + 8 + 8 = 20 bytes here. The accented letter is one unit, E9 00.
  const std::vector<uint8_t> want = {2, 0, 0,   0, '/',  0, 'a', 0, '/', 0,
                                     0, 0, '/', 0, 0xE9, 0, '/', 0, 0,   0};
  EXPECT_EQ(Written({u"/a/", u"/\u00E9/"}), want);
  EXPECT_EQ(Written({}), (std::vector<uint8_t>{0, 0, 0, 0}));
}

struct Damage {
  const char* what;
  std::vector<uint8_t> bytes;
  gCStatus status;
  std::vector<std::u16string> paths;
};

// Overwrites the first four bytes and leaves the paths alone, so the record must hold at least
// four. A count of -3 becomes FD FF FF FF.
std::vector<uint8_t> WithCount(std::vector<uint8_t> bytes, int32_t count) {
  const auto n = static_cast<uint32_t>(count);
  for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
  return bytes;
}

// Takes bytes off the end; `less` must not exceed the size, or the unsigned subtraction wraps.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t less) {
  bytes.resize(bytes.size() - less);
  return bytes;
}

TEST(FilterFolderRecord, ADamagedRecordSaysSoAndGivesEveryPathItHolds) {
  const std::vector<uint8_t> three = Written({u"/one/", u"/two two/", u"/drei/"});
  const std::vector<std::u16string> all = {u"/one/", u"/two two/", u"/drei/"};
  std::vector<uint8_t> odd = three;
  odd.push_back(0x41);
  // The whole record is 4 + 12 + 20 + 14 = 50 bytes. Cutting 2 takes only the last zero unit, so
  // all three paths remain; cutting 6 also takes the final slash and the "i", which leaves "/dre".
  const Damage cases[] = {
      {"whole", three, kStatusOk, all},
      {"empty", {}, kStatusOk, {}},
      {"a count alone of none", {0, 0, 0, 0}, kStatusOk, {}},
      {"a count cut short", {3, 0}, kStatusDamaged, {}},
      {"a count of two and nothing after it", {2, 0, 0, 0}, kStatusDamaged, {}},
      {"a count above what it holds", WithCount(three, 200), kStatusDamaged, all},
      {"a count below what it holds", WithCount(three, 1), kStatusDamaged, all},
      {"a negative count", WithCount(three, -3), kStatusDamaged, all},
      {"the last path without its end", Cut(three, 2), kStatusDamaged, all},
      {"the last path cut inside",
       Cut(three, 6),
       kStatusDamaged,
       {u"/one/", u"/two two/", u"/dre"}},
      {"a stray byte after the paths", odd, kStatusDamaged, all},
      {"half a unit at the end", Cut(three, 1), kStatusDamaged, all},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    gCStatus status = kStatusOk;
    EXPECT_EQ(Read(c.bytes, &status), c.paths);
    EXPECT_EQ(status, c.status);
  }
}

TEST(FilterFolderRecord, BlanksAroundAPathAreTrimmed) {
  // Starts as a failure, so the kStatusOk below can only come from the reader.
  gCStatus status = kStatusFailure;
  EXPECT_EQ(Read(Written({u" \t/plug/ins/\r\n", u"/b c/"}), &status),
            (std::vector<std::u16string>{u"/plug/ins/", u"/b c/"}));
  EXPECT_EQ(status, kStatusOk);
}

// A damaged record loses nothing: the registry keeps every folder it holds, says so, and
// writes them back as a whole record.
TEST(FilterFolderRecord, TheRegistryKeepsTheFoldersOfADamagedRecordAndWritesThemWhole) {
  plugintest::FakePluginHost host;
  // Two faults at once: the count says 5 for two paths, and the last path lacks its zero unit.
  host.record = Cut(WithCount(Written({u"/one/", u"/two/"}), 5), 2);
  CPSFilterPluginManager damaged;
  EXPECT_EQ(damaged.LoadFolderList(), kStatusDamaged);
  ASSERT_EQ(damaged.Folders().size(), 2u);
  gCMemFile settings;
  ASSERT_EQ(
      damaged.HandleMessage(kMsgFilterSettingsWriting, 0, reinterpret_cast<uint64_t>(&settings), 1),
      0);
  // The record starts 12 bytes into what the manager wrote; this check keeps the range below
  // valid.
  ASSERT_GT(settings.GetSize(), 12);
  host.record.assign(settings.GetData() + 12, settings.GetData() + settings.GetSize());
  EXPECT_EQ(host.record, Written({u"/one/", u"/two/"}));
  // A fresh manager, so its two folders can only come from the rewritten record.
  CPSFilterPluginManager again;
  EXPECT_EQ(again.LoadFolderList(), kStatusOk);
  EXPECT_EQ(again.Folders().size(), 2u);
  // Without a record there is nothing to read and nothing wrong.
  host.record.clear();
  CPSFilterPluginManager none;
  EXPECT_EQ(none.LoadFolderList(), kStatusOk);
  EXPECT_TRUE(none.Folders().empty());
}

}  // namespace folderrecordtest
