// The stylus control pane's files: written whole, read record by record with each stylus-states
// record applied in order, and cut or damaged files ending the reading without harm.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "app/StylusSettingsFile.h"
#include "engine/backbone/core/StylusStates.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedEnvironment.h"

namespace stylusfiletest {

// The engine side of the states: one tool whose settings are a short text.
class ToolEngine final : public StylusStateEngine {
 public:
  uint32_t CurrentToolId() override { return tool; }
  // Three fixed bytes per tool are enough: the tests compare the styluses' keys and not the
  // settings, which is why reading takes nothing from the stream.
  gCStatus WriteToolSettings(gCStream& out) override { return out.WriteBytes("abc", 3); }
  gCStatus ReadToolSettings(gCStream& in) override {
    (void)in;
    return kStatusOk;
  }
  void GetColourState(ColourState* out) override { *out = ColourState(); }
  gCString ToolPresetName(uint32_t) override { return gCString(); }
  uint64_t Sender() override { return 1; }
  uint32_t SendToEngine(uint32_t, uint64_t, uint64_t) override { return 0; }
  uint32_t SendToUI(uint32_t, uint64_t, uint64_t) override { return 0; }
  uint32_t tool = 4901;
};

// The states of `keys`, one stylus after the other, as one stylus-states record.
std::vector<uint8_t> RecordOf(std::initializer_list<uint64_t> keys) {
  // A manager of its own, so the record holds these keys and no others; switching to a new key
  // adds a state for it.
  ToolEngine engine;
  CStylusStateManager states(engine);
  for (uint64_t key : keys) {
    EXPECT_EQ(states.SwitchStylusState(key), kStatusOk);
  }
  gCMemFile out;
  EXPECT_EQ(ExportStylusStates(states, out), kStatusOk);
  // GetData points into the memory file, so the bytes are copied before it is destroyed.
  const unsigned char* data = out.GetData();
  return std::vector<uint8_t>(data, data + out.GetSize());
}

// Builds a record byte by byte: four bytes of tag, eight of payload size, both lowest byte first,
// then the payload. Tag 0xFF004999 with 7 gives 99 49 00 FF, 07 and seven zeros, then seven filler
// bytes: 19 in all.
std::vector<uint8_t> OtherRecord(uint32_t tag, size_t payload) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(tag >> (8 * i)));
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(uint64_t{payload} >> (8 * i)));
  bytes.insert(bytes.end(), payload, 0x5A);
  return bytes;
}

std::vector<uint64_t> Keys(CStylusStateManager& states) {
  std::vector<uint64_t> keys;
  for (int32_t i = 0; i < states.States().Count(); ++i) keys.push_back(states.States().At(i)->key);
  return keys;
}

struct Read {
  int32_t applied;
  gCStatus refused;
  std::vector<uint64_t> keys;
};

// Reads the bytes into a manager that already holds stylus 99. An applied record replaces what was
// there, so 99 among the keys means nothing was applied.
Read ReadBytes(const std::vector<uint8_t>& bytes) {
  ToolEngine engine;
  CStylusStateManager states(engine);
  EXPECT_EQ(states.SwitchStylusState(99), kStatusOk);  // what was there before the file
  gCMemFile file;
  // An empty vector may have no data pointer, so the empty file is made by writing nothing.
  if (!bytes.empty()) {
    EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  }
  // Writing leaves the position at the end; reading must start at the front.
  EXPECT_EQ(file.Rewind(), kStatusOk);
  Read read{};
  read.applied = ReadStylusSettingsFile(states, file, &read.refused);
  read.keys = Keys(states);
  return read;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(StylusSettingsFileTest, EveryStatesRecordIsAppliedInTurnAndOthersAreSkipped) {
  const auto first = RecordOf({0x802, 0x804});
  const auto second = RecordOf({0x902});
  const auto other = OtherRecord(0xFF004999u, 7);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t applied;
    std::vector<uint64_t> keys;
  };
  // Each states record replaces the states before it and does not add to them: first then second
  // leaves 0x902 alone, with 2 counted. The foreign record is passed over by its size and not
  // counted.
  const Case cases[] = {
      {"one record", first, 1, {0x802, 0x804}},
      {"two records, the second last", Join({first, second}), 2, {0x902}},
      {"a foreign record between", Join({first, other, second}), 2, {0x902}},
      {"only a foreign record", other, 0, {99}},
      {"empty", {}, 0, {99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadBytes(c.bytes);
    EXPECT_EQ(read.applied, c.applied);
    EXPECT_EQ(read.refused, kStatusOk);
    EXPECT_EQ(read.keys, c.keys);
  }
}

TEST(StylusSettingsFileTest, CutAndDamagedFilesStopWithoutHarm) {
  const auto first = RecordOf({0x802});
  const auto second = RecordOf({0x902, 0x904});
  // Takes the vector by value, so the caller's record stays whole; drop counts bytes from the end.
  auto cut = [](std::vector<uint8_t> bytes, size_t drop) {
    bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(drop), bytes.end());
    return bytes;
  };
  // A size that claims far more than the file holds.
  std::vector<uint8_t> huge = second;
  // Bytes 4 to 11 are the size field behind the four-byte tag; all ones is the largest 64-bit
  // size.
  for (int i = 4; i < 12; ++i) huge[static_cast<size_t>(i)] = 0xFF;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t applied;
    std::vector<uint64_t> keys;
  };
  // Dropping all but 5 bytes leaves the tag and one size byte; all but 4 leaves the tag alone;
  // dropping 3 shortens the payload. In each joined case the first record stays applied and
  // nothing of the second does.
  const Case cases[] = {
      {"ends inside the second header", Join({first, cut(second, second.size() - 5)}), 1, {0x802}},
      {"ends after the second tag", Join({first, cut(second, second.size() - 4)}), 1, {0x802}},
      {"second payload cut short", Join({first, cut(second, 3)}), 1, {0x802}},
      {"a size past the end", Join({first, huge}), 1, {0x802}},
      {"only a damaged size", huge, 0, {99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read read = ReadBytes(c.bytes);
    EXPECT_EQ(read.applied, c.applied);
    EXPECT_EQ(read.refused, kStatusOk) << "a short file ends quietly";
    EXPECT_EQ(read.keys, c.keys);
  }
}

TEST(StylusSettingsFileTest, AFileIsWrittenWholeAndReadsBack) {
  ScopedTempFolder folder;
  const std::string path = folder.Path() + "/pens.kst";
  ToolEngine engine;
  CStylusStateManager states(engine);
  for (uint64_t key : {uint64_t{0x802}, uint64_t{0x804}, uint64_t{0x902}}) {
    ASSERT_EQ(states.SwitchStylusState(key), kStatusOk);
  }
  gCString target;
  ASSERT_EQ(target.AssignUtf8(path.c_str()), kStatusOk);
  ASSERT_EQ(WriteStylusSettingsFile(states, target), kStatusOk);
  // Written again over the first: the file is replaced, not appended to.
  ASSERT_EQ(WriteStylusSettingsFile(states, target), kStatusOk);

  ToolEngine other;
  CStylusStateManager read(other);
  gCFile file;
  const gCFRef ref(target);
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), kStatusOk);
  // Starts as a failure, so the kStatusOk checked below must have been set by the reader.
  gCStatus refused = kStatusFailure;
  // One record although the file was written twice; appending would have given 2.
  EXPECT_EQ(ReadStylusSettingsFile(read, file, &refused), 1);
  EXPECT_EQ(refused, kStatusOk);
  EXPECT_EQ(Keys(read), (std::vector<uint64_t>{0x802, 0x804, 0x902}));
  // Nothing stays beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
  // A folder that does not exist cannot be written to.
  gCString nowhere;
  // The write must report the missing folders as a failure, not make them.
  ASSERT_EQ(nowhere.AssignUtf8((folder.Path() + "/no/such/pens.kst").c_str()), kStatusOk);
  EXPECT_NE(WriteStylusSettingsFile(states, nowhere), kStatusOk);
}

}  // namespace stylusfiletest
