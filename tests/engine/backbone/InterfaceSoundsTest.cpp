#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/backbone/core/InterfaceSounds.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CSound.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "support/WavFixture.h"

namespace soundtest {

// Every sound the device is asked to play, by the size of its data.
struct PlayLog {
  std::vector<uint32_t> played;
};

class RecordedBuffer final : public plat::StaticAudioBuffer {
 public:
  RecordedBuffer(uint32_t bytes, PlayLog* log) : bytes_(bytes), log_(log) {}
  uint8_t* Data() override { return bytes_.data(); }
  uint32_t Size() const override { return static_cast<uint32_t>(bytes_.size()); }
  bool Play() override {
    log_->played.push_back(Size());
    return true;
  }
  void Stop() override {}
  bool IsPlaying() const override { return false; }

 private:
  std::vector<uint8_t> bytes_;
  PlayLog* log_;
};

class RecordingSink final : public plat::AudioDevice {
 public:
  explicit RecordingSink(PlayLog* log) : log_(log) {}
  std::unique_ptr<plat::AudioOutput> OpenOutput(const plat::PcmFormat&, plat::AudioBlockDone,
                                                void*) override {
    return nullptr;
  }
  std::unique_ptr<plat::StaticAudioBuffer> CreateStaticBuffer(const plat::PcmFormat&,
                                                              uint32_t bytes) override {
    return std::make_unique<RecordedBuffer>(bytes, log_);
  }

 private:
  PlayLog* log_;
};

// Sound n holds 100 x (n + 1) bytes of data, so a played size names the sound.
uint32_t DataSize(int32_t n) { return 100u * static_cast<uint32_t>(n + 1); }

class InterfaceSoundsTest : public ::testing::Test {
 protected:
  InterfaceSoundsTest() : device_(std::make_unique<RecordingSink>(&log)) {
    SetAppSoundDevice(&device_);
    EXPECT_EQ(WriteResourceVersion(&file, 3), 0u);
    for (int32_t n = 0; n < kInterfaceSoundCount; ++n) {
      if (n == kMissing) continue;
      shelltest::WavSpec spec;
      spec.data.assign(DataSize(n), static_cast<uint8_t>(n));
      const std::vector<uint8_t> wav = shelltest::MakeWav(spec);
      std::vector<uint8_t> payload;
      for (int shift = 0; shift < 32; shift += 8) {
        payload.push_back(static_cast<uint8_t>(wav.size() >> shift));
      }
      payload.insert(payload.end(), wav.begin(), wav.end());
      EXPECT_EQ(
          WriteResourceBlock(&file, kSoundTypeTag, kFirstInterfaceSound + static_cast<uint32_t>(n),
                             gCString(u"sound"), payload.data(), payload.size()),
          0u);
    }
    EXPECT_EQ(LoadResourceIndex(&index, &file), 0u);
  }
  ~InterfaceSoundsTest() override { SetAppSoundDevice(nullptr); }

  void Ask(uint64_t n) { EXPECT_EQ(sounds.HandleMessage(kMsgPlayInterfaceSound, 0, n, 1), 0); }

  static constexpr int32_t kMissing = 4;
  PlayLog log;
  CSoundDevice device_;
  gCMemFile file;
  ResourceIndex index;
  bool on = true;
  CDWXSound sounds{[this] { return on; }};
};

TEST_F(InterfaceSoundsTest, LoadsTheSevenSoundsAndAMissingOneLeavesANullEntry) {
  ASSERT_EQ(sounds.LoadSounds(&file, &index), 0u);
  ASSERT_EQ(sounds.Count(), kInterfaceSoundCount);
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) {
    if (n == kMissing) {
      EXPECT_EQ(sounds.At(n), nullptr);
    } else {
      ASSERT_NE(sounds.At(n), nullptr) << n;
      EXPECT_EQ(sounds.At(n)->GetId(), kFirstInterfaceSound + static_cast<uint32_t>(n));
      EXPECT_EQ(sounds.At(n)->GetDataLength(), DataSize(n));
    }
  }
}

TEST_F(InterfaceSoundsTest, EachNumberPlaysItsOwnSound) {
  ASSERT_EQ(sounds.LoadSounds(&file, &index), 0u);
  std::vector<uint32_t> expected;
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) {
    Ask(static_cast<uint64_t>(n));
    if (n != kMissing) expected.push_back(DataSize(n));
  }
  EXPECT_EQ(log.played, expected);
}

TEST_F(InterfaceSoundsTest, OutOfRangeNumbersOtherMessagesAndSoundsOffPlayNothing) {
  ASSERT_EQ(sounds.LoadSounds(&file, &index), 0u);
  Ask(7);
  Ask(static_cast<uint64_t>(int64_t{-1}));
  Ask(uint64_t{1} << 32);  // not sound 0
  EXPECT_EQ(sounds.HandleMessage(0xFF000020u, 0, 2, 1), 0);
  on = false;
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) Ask(static_cast<uint64_t>(n));
  EXPECT_TRUE(log.played.empty());
  on = true;
  Ask(2);
  EXPECT_EQ(log.played, std::vector<uint32_t>{DataSize(2)});
}

TEST_F(InterfaceSoundsTest, WithoutResourcesEveryEntryIsNull) {
  gCMemFile empty;
  ResourceIndex none;
  ASSERT_EQ(WriteResourceVersion(&empty, 3), 0u);
  ASSERT_EQ(LoadResourceIndex(&none, &empty), 0u);
  ASSERT_EQ(sounds.LoadSounds(&empty, &none), 0u);
  EXPECT_EQ(sounds.Count(), kInterfaceSoundCount);
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) Ask(static_cast<uint64_t>(n));
  EXPECT_TRUE(log.played.empty());
}

}  // namespace soundtest
