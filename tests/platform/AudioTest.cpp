#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "support/ScopedEnvironment.h"

namespace plat {
namespace {

// A fast format, so that silent blocks last about a millisecond.
const PcmFormat kFast{2, 192000, 16};

// Collects done reports from the output's thread; a block can ask to be written again.
struct DoneLog {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<AudioBlock*> done;
  std::vector<std::thread::id> threads;
  AudioOutput* output = nullptr;
  int rewrites = 0;  // how many more times a reported block is written again

  static void OnDone(void* context, AudioBlock* block) {
    auto* log = static_cast<DoneLog*>(context);
    bool again = false;
    {
      std::lock_guard<std::mutex> hold(log->lock);
      log->done.push_back(block);
      log->threads.push_back(std::this_thread::get_id());
      if (log->rewrites > 0) {
        --log->rewrites;
        again = true;
      }
    }
    log->changed.notify_all();
    if (again) log->output->Write(block);
  }
  void WaitFor(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return done.size() >= count; });
  }
};

TEST(SilentAudio, BlocksAreReportedInOrderFromTheOutputsThread) {
  auto device = CreateSilentAudioDevice();
  DoneLog log;
  auto output = device->OpenOutput(kFast, &DoneLog::OnDone, &log);
  ASSERT_TRUE(output);
  log.output = output.get();
  std::vector<uint8_t> bytes(768);
  AudioBlock a{bytes.data(), 768, nullptr}, b{bytes.data(), 384, nullptr};
  AudioBlock empty{bytes.data(), 0, nullptr};
  ASSERT_TRUE(output->Write(&a));
  ASSERT_TRUE(output->Write(&b));
  ASSERT_TRUE(output->Write(&empty));
  log.WaitFor(3);
  EXPECT_EQ(log.done, (std::vector<AudioBlock*>{&a, &b, &empty}));
  for (std::thread::id id : log.threads) EXPECT_NE(id, std::this_thread::get_id());
}

TEST(SilentAudio, ABlockWrittenAgainOnItsReportPlaysUntilReset) {
  auto device = CreateSilentAudioDevice();
  DoneLog log;
  log.rewrites = 1000000;
  auto output = device->OpenOutput(kFast, &DoneLog::OnDone, &log);
  ASSERT_TRUE(output);
  log.output = output.get();
  std::vector<uint8_t> bytes(768);
  AudioBlock a{bytes.data(), 768, nullptr}, b{bytes.data(), 768, nullptr};
  output->Write(&a);
  output->Write(&b);
  log.WaitFor(10);
  {
    std::lock_guard<std::mutex> hold(log.lock);
    log.rewrites = 0;
  }
  output->Reset();
  // Reset returned: both blocks have been reported for the last time, and no more come.
  size_t count;
  {
    std::lock_guard<std::mutex> hold(log.lock);
    count = log.done.size();
  }
  output.reset();  // joins
  EXPECT_EQ(log.done.size(), count);
  EXPECT_GE(count, 10u);
}

TEST(SilentAudio, ResetReportsEveryQueuedBlockBeforeItReturns) {
  auto device = CreateSilentAudioDevice();
  DoneLog log;
  // About ten seconds of sound each: nothing can end on its own during the test.
  auto output = device->OpenOutput(PcmFormat{1, 8000, 8}, &DoneLog::OnDone, &log);
  ASSERT_TRUE(output);
  std::vector<uint8_t> bytes(80000);
  AudioBlock blocks[3];
  for (AudioBlock& block : blocks) {
    block = AudioBlock{bytes.data(), 80000, nullptr};
    ASSERT_TRUE(output->Write(&block));
  }
  output->Reset();
  std::vector<AudioBlock*> expected{&blocks[0], &blocks[1], &blocks[2]};
  EXPECT_EQ(log.done, expected);
  // The output plays on after a reset.
  ASSERT_TRUE(output->Write(&blocks[0]));
  output->Reset();
  EXPECT_EQ(log.done.size(), 4u);
}

TEST(SilentAudio, DestroyingAnOutputStopsWithoutReports) {
  auto device = CreateSilentAudioDevice();
  DoneLog log;
  auto output = device->OpenOutput(PcmFormat{1, 8000, 8}, &DoneLog::OnDone, &log);
  ASSERT_TRUE(output);
  std::vector<uint8_t> bytes(80000);
  AudioBlock a{bytes.data(), 80000, nullptr};
  output->Write(&a);
  output.reset();
  EXPECT_TRUE(log.done.empty());
}

TEST(SilentAudio, StaticBufferPlaysOnceAndStops) {
  auto device = CreateSilentAudioDevice();
  auto longSound = device->CreateStaticBuffer(PcmFormat{1, 8000, 8}, 80000);
  ASSERT_TRUE(longSound);
  EXPECT_EQ(longSound->Size(), 80000u);
  EXPECT_EQ(longSound->Data()[0], 0x80);  // 8-bit silence
  EXPECT_FALSE(longSound->IsPlaying());
  ASSERT_TRUE(longSound->Play());
  EXPECT_TRUE(longSound->IsPlaying());
  EXPECT_TRUE(longSound->Play());  // plays on
  longSound->Stop();
  EXPECT_FALSE(longSound->IsPlaying());

  auto silent16 = device->CreateStaticBuffer(kFast, 64);
  ASSERT_TRUE(silent16);
  EXPECT_EQ(silent16->Data()[0], 0);
  ASSERT_TRUE(silent16->Play());
  silent16.reset();  // stops and joins
}

TEST(Audio, OnlyIntegerFormatsOfOneOrTwoChannelsPlay) {
  struct Case {
    PcmFormat format;
    bool playable;
  };
  const Case cases[] = {{{1, 22050, 8}, true},   {{2, 44100, 16}, true},  {{1, 22050, 24}, false},
                        {{1, 22050, 32}, false}, {{0, 22050, 16}, false}, {{3, 22050, 16}, false},
                        {{1, 0, 16}, false}};
  auto device = CreateSilentAudioDevice();
  DoneLog log;
  for (const Case& c : cases) {
    EXPECT_EQ(IsPlayableFormat(c.format), c.playable);
    EXPECT_EQ(device->OpenOutput(c.format, &DoneLog::OnDone, &log) != nullptr, c.playable);
    EXPECT_EQ(device->CreateStaticBuffer(c.format, 16) != nullptr, c.playable);
  }
}

TEST(Audio, AHeadlessProgramGetsASilentDevice) {
  ScopedEnvVar headless("KOLVANE_PLATFORM", "headless");
  auto device = CreateAudioDevice();
  ASSERT_TRUE(device);
  DoneLog log;
  auto output = device->OpenOutput(kFast, &DoneLog::OnDone, &log);
  ASSERT_TRUE(output);
  std::vector<uint8_t> bytes(64);
  AudioBlock a{bytes.data(), 64, nullptr};
  output->Write(&a);
  log.WaitFor(1);
  EXPECT_EQ(log.done.size(), 1u);
}

// With a display backend the system device is tried; without a sound card the output plays
// into the silent sink. Either way the block is reported once it has been heard.
TEST(Audio, TheSystemDeviceReportsBlocksWithOrWithoutASoundCard) {
  ScopedEnvVar gtk("KOLVANE_PLATFORM", "gtk");
  auto device = CreateAudioDevice();
  ASSERT_TRUE(device);
  DoneLog log;
  auto output = device->OpenOutput(PcmFormat{1, 44100, 16}, &DoneLog::OnDone, &log);
  ASSERT_TRUE(output);
  std::vector<uint8_t> bytes(882);  // 10 ms of silence
  AudioBlock a{bytes.data(), 882, nullptr};
  output->Write(&a);
  log.WaitFor(1);
  EXPECT_EQ(log.done.size(), 1u);
  output->Write(&a);
  output->Reset();
  EXPECT_EQ(log.done.size(), 2u);
}

}  // namespace
}  // namespace plat
