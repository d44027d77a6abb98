// The settings record of the pods the user hid (0xFF003F94): the bytes written, nothing written
// without hidden pods, reading it back, and damaged records that end the reading without a hang.
#include <gtest/gtest.h>

#include <vector>

#include "PodWorld.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/pods/PodHiddenRecord.h"

namespace {

std::vector<uint8_t> BytesOf(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// One sub-record as the reader expects it: tag, 64-bit size, payload.
void PutPod(std::vector<uint8_t>& out, uint32_t id) {
  PutU32(out, 0);
  PutU64(out, 4);
  PutU32(out, id);
}

gCArray<uint32_t> Ids(std::initializer_list<uint32_t> ids) {
  gCArray<uint32_t> out;
  for (uint32_t id : ids) EXPECT_EQ(out.Add(id), 0u);
  return out;
}

std::vector<uint32_t> Read(const std::vector<uint8_t>& payload, gCStatus* status = nullptr) {
  gCMemFile file;
  if (!payload.empty()) {
    EXPECT_EQ(file.WriteBytes(payload.data(), payload.size()), 0u);
  }
  gCArray<uint32_t> ids;
  const gCStatus read = ReadHiddenPods(&file, &ids);
  if (status != nullptr) *status = read;
  return std::vector<uint32_t>(ids.begin(), ids.end());
}

TEST(PodHiddenRecord, WritesTheRecordFieldByField) {
  gCMemFile file;
  ASSERT_EQ(WriteHiddenPods(&file, Ids({109021u, 109036u})), 0u);
  std::vector<uint8_t> expected;
  PutU32(expected, 0xFF003F94u);
  PutU64(expected, 32);
  PutPod(expected, 109021u);
  PutPod(expected, 109036u);
  EXPECT_EQ(BytesOf(file), expected);
  // 109021 is 0x0001A9DD: the id's bytes stand little-endian after the two headers.
  EXPECT_EQ(expected[12 + 12], 0xDDu);
  EXPECT_EQ(expected[12 + 13], 0xA9u);
}

TEST(PodHiddenRecord, NothingIsWrittenWithoutHiddenPods) {
  gCMemFile file;
  ASSERT_EQ(WriteHiddenPods(&file, gCArray<uint32_t>()), 0u);
  EXPECT_EQ(file.GetSize(), 0);
}

TEST(PodHiddenRecord, ReadsBackWhatWasWrittenInOrder) {
  gCMemFile file;
  ASSERT_EQ(WriteHiddenPods(&file, Ids({109035u, 109020u, 109045u})), 0u);
  std::vector<uint8_t> bytes = BytesOf(file);
  bytes.erase(bytes.begin(), bytes.begin() + 12);  // the payload the settings file hands over
  EXPECT_EQ(Read(bytes), (std::vector<uint32_t>{109035u, 109020u, 109045u}));
}

TEST(PodHiddenRecord, DamagedRecordsEndTheReadingAndNeverHang) {
  std::vector<uint8_t> good;
  PutPod(good, 109021u);
  PutPod(good, 109036u);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> ids;
  };
  std::vector<Case> cases;
  cases.push_back({"short tag", {0, 0}, {}});
  {
    std::vector<uint8_t> b;
    PutU32(b, 0);
    PutU32(b, 4);  // half a size
    cases.push_back({"short size", b, {}});
  }
  for (uint64_t size : {uint64_t{0} - 12, uint64_t{0} - 1, uint64_t{1} << 62, uint64_t{1000}}) {
    std::vector<uint8_t> b;
    PutPod(b, 109020u);
    PutU32(b, 0);
    PutU64(b, size);  // wraps backwards, or runs past the record
    PutU32(b, 109022u);
    PutPod(b, 109023u);
    cases.push_back({"bad size", b, {109020u}});
  }
  {
    std::vector<uint8_t> b;
    PutU32(b, 7);  // a tag of its own kind is skipped whole
    PutU64(b, 4);
    PutU32(b, 109025u);
    PutPod(b, 109030u);
    cases.push_back({"other tag", b, {109030u}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCStatus status = 99;
    EXPECT_EQ(Read(c.bytes, &status), c.ids);
    EXPECT_EQ(status, 0u);
  }
  // Cut at every byte: the whole sub-records before the cut are kept.
  for (size_t cut = 0; cut <= good.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
    std::vector<uint32_t> expected;
    if (cut >= 16) expected.push_back(109021u);
    if (cut >= 32) expected.push_back(109036u);
    EXPECT_EQ(Read(part), expected);
  }
}

// A stream whose reads fail past a point, as a file does when the disk goes.
class FailingStream final : public gCStream {
 public:
  explicit FailingStream(int64_t failFrom) : gCStream(StreamKind::kMemory), failFrom_(failFrom) {}
  gCStatus ReadBytes(void* buffer, uint64_t count) override {
    if (inner_.Tell() + static_cast<int64_t>(count) > failFrom_) return kStatusReadWrite;
    return inner_.ReadBytes(buffer, count);
  }
  gCStatus WriteBytes(const void* buffer, uint64_t count) override {
    return inner_.WriteBytes(buffer, count);
  }
  gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) override {
    return inner_.ReadCounted(buffer, count, got);
  }
  gCStatus ReadAnsiText(gCString* text) override { return inner_.ReadAnsiText(text); }
  gCStatus ReadString(gCString* text) override { return inner_.ReadString(text); }
  gCStatus ReadLine(gCString* text) override { return inner_.ReadLine(text); }
  gCStatus WriteAnsiText(const gCString&, uint32_t) override { return kStatusNotWritten; }
  gCStatus WriteString(const gCString&, uint32_t) override { return kStatusNotWritten; }
  gCStatus CopyFrom(gCStream*, uint64_t, uint64_t) override { return kStatusNotWritten; }
  gCStatus Rewind() override { return inner_.Rewind(); }
  gCStatus SeekToEnd() override { return inner_.SeekToEnd(); }
  int64_t Tell() override { return inner_.Tell(); }
  gCStatus GetPosition(uint64_t* position) override { return inner_.GetPosition(position); }
  gCStatus Seek(uint64_t position) override { return inner_.Seek(position); }
  gCStatus SetLength(uint64_t length) override { return inner_.SetLength(length); }
  uint32_t IsEOF() override { return inner_.IsEOF(); }
  int64_t GetLength() override { return inner_.GetLength(); }

 protected:
  bool IsUsable() const override { return true; }

 private:
  gCMemFile inner_;
  int64_t failFrom_;
};

TEST(PodHiddenRecord, AFailingReadIsReportedAndKeepsTheIdsBeforeIt) {
  std::vector<uint8_t> bytes;
  PutPod(bytes, 109021u);
  PutPod(bytes, 109036u);
  struct Case {
    int64_t failFrom;
    gCStatus status;
    std::vector<uint32_t> ids;
  };
  const Case cases[] = {
      {18, kStatusReadWrite, {109021u}},     // the second header: the caller shows text 3000000226
      {30, kStatusCreateFailed, {109021u}},  // the second id
      {0, kStatusReadWrite, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failFrom);
    FailingStream stream(c.failFrom);
    ASSERT_EQ(stream.WriteBytes(bytes.data(), bytes.size()), 0u);
    gCArray<uint32_t> ids;
    EXPECT_EQ(ReadHiddenPods(&stream, &ids), c.status);
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), c.ids);
  }
}

class PodHiddenSettings : public podtest::PodWorld {};

TEST_F(PodHiddenSettings, TheSettingsSaveWritesTheUsersHiddenPods) {
  Build();
  gCMemFile none;
  (void)pods_->HandleMessage(pod_msg::kWriteSettings, 0, reinterpret_cast<uintptr_t>(&none), 1);
  EXPECT_EQ(none.GetSize(), 0);
  pods_->SetPodHidden(pod_id::kStickers, 1);
  gCMemFile settings;
  (void)pods_->HandleMessage(pod_msg::kWriteSettings, 0, reinterpret_cast<uintptr_t>(&settings), 1);
  std::vector<uint8_t> expected;
  PutU32(expected, 0xFF003F94u);
  PutU64(expected, 16);
  PutPod(expected, pod_id::kStickers);
  EXPECT_EQ(BytesOf(settings), expected);
}

// The manager's side of a damaged record: a read that fails before the stream's end shows the
// settings text once and keeps the pods read before it; other damage ends the reading quietly.
TEST_F(PodHiddenSettings, AFailingReadShowsTheSettingsTextOnceAndKeepsWhatCameBefore) {
  UseStrings("3000000226 \"SettingsUnreadable\" \"The settings file could not be read.\"\n");
  std::vector<uint8_t> bytes;
  PutPod(bytes, 109021u);
  PutPod(bytes, 109036u);
  struct Case {
    const char* name;
    int64_t failFrom;
    std::vector<uint32_t> errors;
    bool secondHidden;
  };
  const Case cases[] = {
      {"the second header", 18, {kStatusReadWrite}, false},
      {"the second id: no message", 30, {}, false},
      {"nothing fails", 1000, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    host_.errors.clear();
    host_.errorTexts.clear();
    FailingStream stream(c.failFrom);
    ASSERT_EQ(stream.WriteBytes(bytes.data(), bytes.size()), 0u);
    pods_->ReadHiddenPodsPayload(&stream);
    EXPECT_EQ(host_.errors, c.errors);
    ASSERT_EQ(host_.errorTexts.size(), c.errors.size());
    if (!c.errors.empty()) {
      EXPECT_EQ(host_.errorTexts[0], u"The settings file could not be read.");
    }
    EXPECT_EQ(pods_->IsPodHidden(109021u), 1u);
    EXPECT_EQ(pods_->IsPodHidden(109036u), c.secondHidden ? 1u : 0u);
    pods_.reset();
  }
}

// The whole path from a settings file the test writes: the persistency manager reads the record
// and the pods before a size that wraps stay hidden; nothing is shown and the build goes on.
TEST_F(PodHiddenSettings, ADamagedRecordInTheSettingsFileHidesWhatCameBeforeAndShowsNothing) {
  UseStrings(
      "100 \"SettingsName\" \"Test\"\n"
      "3000000226 \"SettingsUnreadable\" \"The settings file could not be read.\"\n");
  ScopedTempFolder config;
  ScopedEnvVar home("XDG_CONFIG_HOME", config.Path());
  gCFRef path;
  ASSERT_EQ(CKV3PersistencyManager::GetSettingsFile(&path, 1, 0), 0u);
  std::vector<uint8_t> payload;
  PutPod(payload, pod_id::kStickers);
  PutU32(payload, 0);
  PutU64(payload, uint64_t{0} - 12);  // wraps backwards
  PutU32(payload, pod_id::kSamples);
  std::vector<uint8_t> file;
  PutU32(file, 0xFF003F94u);
  PutU64(file, payload.size());
  file.insert(file.end(), payload.begin(), payload.end());
  {
    gCFile out;
    ASSERT_EQ(out.Open(&path, FileAccessMode::kWrite), 0u);
    ASSERT_EQ(out.WriteBytes(file.data(), file.size()), 0u);
  }
  CKV3PersistencyManager persistency;
  ASSERT_EQ(persistency.Init(), 0u);
  ASSERT_NE(persistency.GetSettingsPath(), nullptr);
  GetUiDataManagers().SetPersistency(&persistency);
  Build();
  EXPECT_TRUE(host_.errors.empty());
  EXPECT_EQ(pods_->IsPodHidden(pod_id::kStickers), 1u);
  EXPECT_FALSE(Shown(pod_id::kStickers));
  EXPECT_EQ(pods_->IsPodHidden(pod_id::kSamples), 0u);
  EXPECT_TRUE(Shown(pod_id::kSamples));
  pods_.reset();
  GetUiDataManagers().SetPersistency(nullptr);
}

}  // namespace
