// The settings source of the packer: each line one record, written as the settings file holds
// it; a line that is no record names its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "support/TestPaths.h"
#include "tools/respack/SettingsSource.h"

namespace settingssourcetest {

// The parsed entries are packed and held against the same chunks written one at a time by the
// WriteChunk functions, so each record must agree in tag and value bytes.
TEST(SettingsSource, EachLineIsOneRecordOfItsKind) {
  const std::string source =
      "# a comment\n"
      "0xFF003F85 i32 2\n"
      "0xFF0030A1 i32 0xFF535353\n"
      "0xFF004202 i32 -4\n"
      "\n"
      "0xFF003F8C f32 1.25\n"
      "0xFF003F86 point 1280 -1024\n"
      "0xFF004201 text \"/home/a b\"\n";
  std::vector<SettingsEntry> entries;
  std::string error;
  ASSERT_TRUE(ParseSettingsSource("s", source, &entries, &error)) << error;
  gCMemFile packed;
  ASSERT_EQ(WriteSettingsEntries(entries, &packed), 0u);

  // Chunks stand in source order, and the comment and the blank line add nothing: eight source
  // lines give six chunks.
  gCMemFile expected;
  ASSERT_EQ(WriteChunkInt32(&expected, 0xFF003F85u, 2), 0u);
  // An i32 also takes the hex form 0xFF535353, above the signed maximum, and keeps its 32 bits;
  // the decimal 2147483648 is refused in the next test.
  ASSERT_EQ(WriteChunkUInt32(&expected, 0xFF0030A1u, 0xFF535353u), 0u);
  ASSERT_EQ(WriteChunkInt32(&expected, 0xFF004202u, -4), 0u);
  ASSERT_EQ(WriteChunkFloat32(&expected, 0xFF003F8Cu, 1.25f), 0u);
  const IPoint size{1280, -1024};
  ASSERT_EQ(WriteChunkIPoint(&expected, 0xFF003F86u, &size), 0u);
  ASSERT_EQ(WriteChunkString(&expected, 0xFF004201u, gCString(u"/home/a b")), 0u);
  // The size check comes first and is fatal, because memcmp reads packed.GetSize() bytes from both
  // buffers.
  ASSERT_EQ(packed.GetSize(), expected.GetSize());
  EXPECT_EQ(std::memcmp(packed.GetData(), expected.GetData(), size_t(packed.GetSize())), 0);
}

TEST(SettingsSource, ALineThatIsNoRecordNamesItsPlace) {
  const char* bad[] = {
      "0xFF003F85 i32\n",     "0xFF003F85 i32 two\n",  "0xFF003F85 i32 2147483648\n",
      "0xFF003F85 f32 1,5\n", "0xFF003F85 point 1\n",  "0xFF003F85 word 1\n",
      "tag i32 1\n",          "0xFF003F85 text a b\n",
  };
  for (const char* line : bad) {
    std::vector<SettingsEntry> entries;
    std::string error;
    EXPECT_FALSE(ParseSettingsSource("s", std::string("# first\n") + line, &entries, &error))
        << line;
    EXPECT_EQ(error.rfind("s:2:", 0), 0u) << line << error;
  }
}

TEST(SettingsSource, TheProgramsDefaultSettingsPack) {
  std::vector<SettingsEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadSettingsSource(std::string(testpaths::kResourceSources) + "/default.settings",
                                 &entries, &error))
      << error;
  EXPECT_FALSE(entries.empty());
}

}  // namespace settingssourcetest
