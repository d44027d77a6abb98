/*
 * Checks the path from a play message to the sound device. The fixture writes a resource file in
 * memory with one sound left out, loads its index and installs a recording device as the
 * application's sound device. The tests then load the sounds, send messages and compare the logged
 * data sizes. LoadSounds has to run before messages are sent, while the on/off callback can change
 * its answer between any two of them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/backbone/core/InterfaceSounds.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CSound.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "support/RecordingAudioDevice.h"

namespace soundtest {

// Every sound the device is asked to play, by the size of its data.
struct PlayLog {
  std::vector<uint32_t> played;
};

// Sound n holds 100 x (n + 1) bytes of data, so a played size names the sound.
uint32_t DataSize(int32_t n) { return 100u * static_cast<uint32_t>(n + 1); }

class InterfaceSoundsTest : public ::testing::Test {
 protected:
  InterfaceSoundsTest() : device_(std::make_unique<shelltest::RecordingAudioDevice>(&log.played)) {
    SetAppSoundDevice(&device_);
    EXPECT_EQ(WriteResourceVersion(&file, 3), 0u);
    for (int32_t n = 0; n < kInterfaceSoundCount; ++n) {
      // The gap in the resources is what later produces the null entry; the sounds after it keep
      // their own numbers.
      if (n == kMissing) continue;
      EXPECT_EQ(shelltest::WriteSoundBlock(&file, kFirstInterfaceSound + static_cast<uint32_t>(n),
                                           DataSize(n), static_cast<uint8_t>(n)),
                0u);
    }
    EXPECT_EQ(LoadResourceIndex(&index, &file), 0u);
  }
  // The application keeps a plain pointer to device_, so it is cleared before the member is
  // destroyed.
  ~InterfaceSoundsTest() override { SetAppSoundDevice(nullptr); }

  void Ask(uint64_t n) { EXPECT_EQ(sounds.HandleMessage(kMsgPlayInterfaceSound, 0, n, 1), 0); }

  static constexpr int32_t kMissing = 4;
  // Declared before device_, whose recorder holds the address of played, so the log exists first
  // and is destroyed last.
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
  // Cut to 32 bits this number would become 0 and play the first sound, so the range check has to
  // see all 64 bits.
  Ask(uint64_t{1} << 32);  // not sound 0
  EXPECT_EQ(sounds.HandleMessage(0xFF000020u, 0, 2, 1), 0);
  on = false;
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) Ask(static_cast<uint64_t>(n));
  EXPECT_TRUE(log.played.empty());
  // Sound 2, silent a moment ago, now logs 300 bytes, which shows that the callback is asked per
  // message and that the sounds were loaded all along.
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
  // A play request for a null entry has to pass quietly; Ask still expects the answer 0.
  for (int32_t n = 0; n < kInterfaceSoundCount; ++n) Ask(static_cast<uint64_t>(n));
  EXPECT_TRUE(log.played.empty());
}

}  // namespace soundtest
