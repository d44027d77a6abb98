/*
 * Follows sound data from a WAV image to the audio device, using a fake device that records each
 * write. A CSound either holds a static buffer, which is handed over whole, or reads from a stream
 * through a CSoundVoice that keeps two buffers in turn. The fixture installs a CSoundDevice as the
 * application's, and Play finds it there. Most tests step playback by hand: CompleteNext finishes
 * one pending write, and the voice refills from inside that call. The last test needs no audio and
 * checks how a recorder completes a WAV header.
 */
#include <gtest/gtest.h>

#include "RecordingAudioDevice.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CSound.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/CSoundVoice.h"
#include "framework/shell/CWaveRecorder.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "support/WavFixture.h"

namespace {

using shelltest::AudioLog;
using shelltest::MakeWav;
using shelltest::Ramp;
using shelltest::RecordingAudioDevice;
using shelltest::WavSpec;

// Play answers this when it cannot play. Otherwise a static sound answers 0 and a streamed one the
// id of its new voice.
constexpr uint32_t kFailed = 0xFFFFFFFFu;

// The block holds exactly these bytes.
bool PutBytes(CMemBlock& block, const std::vector<uint8_t>& bytes) {
  // SetSize answers 1 for success, unlike the status codes elsewhere, where 0 is success.
  if (block.SetSize(bytes.size(), 0) != 1) return false;
  std::copy(bytes.begin(), bytes.end(), block.GetData());
  return true;
}

// A sound device over the recording fake, installed as the application's.
class SoundTest : public ::testing::Test {
 protected:
  SoundTest() {
    auto fake = std::make_unique<RecordingAudioDevice>();
    // Taken before the move, since the device owns the fake afterwards. The pointer is good only
    // while device_ lives, but the shared log can still be read after that.
    fake_ = fake.get();
    log_ = fake->log;
    device_ = std::make_unique<CSoundDevice>(std::move(fake));
    SetAppSoundDevice(device_.get());
  }
  ~SoundTest() override {
    // Destroying the device must also clear the application's pointer to it, or later sounds would
    // reach a dead device.
    device_.reset();
    EXPECT_EQ(GetAppSoundDevice(), nullptr);
  }

  // A streamed sound over a memory stream holding a WAV of `data`.
  void Stream(CSound& sound, gCMemFile& stream, std::vector<uint8_t> data, uint16_t bits = 16,
              uint16_t channels = 1) {
    WavSpec spec;
    spec.bits = bits;
    spec.channels = channels;
    spec.data = std::move(data);
    const std::vector<uint8_t> wav = MakeWav(spec);
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(stream.WriteBytes(wav.data(), wav.size()), 0u);
    // Writing leaves the position at the end, and the sound has to read the header from the start.
    ASSERT_EQ(stream.Rewind(), 0u);
    ASSERT_EQ(sound.AttachStream(&stream), 0u);
  }

  RecordingAudioDevice* fake_;
  std::shared_ptr<AudioLog> log_;
  std::unique_ptr<CSoundDevice> device_;
};

// The ratio is 2 to the power n/12, so 7 semitones give about 1.4983. A tolerance is allowed
// except at 0 and after rounding to float, where an octave must be exactly 2.
TEST(SemitoneRatio, OctavesDoubleAndHalve) {
  EXPECT_EQ(SemitoneRatio(0), 1.0);
  EXPECT_NEAR(SemitoneRatio(12), 2.0, 1e-6);
  EXPECT_NEAR(SemitoneRatio(-12), 0.5, 1e-6);
  EXPECT_NEAR(SemitoneRatio(7), 1.4983070768766815, 1e-6);
  EXPECT_EQ(static_cast<float>(SemitoneRatio(12)), 2.0f);
}

TEST_F(SoundTest, LoadingAWavFillsAStaticBufferCutToWholeFrames) {
  WavSpec spec;
  spec.channels = 2;
  spec.rate = 44100;
  spec.data = Ramp(1001);  // 250 whole frames of 4 bytes and one stray byte
  std::vector<uint8_t> wav = MakeWav(spec);
  CMemBlock block;
  ASSERT_TRUE(PutBytes(block, wav));

  CSound sound;
  ASSERT_EQ(sound.LoadFromMemory(&block), 0u);
  EXPECT_EQ(sound.Is16Bit(), 1u);
  EXPECT_EQ(sound.IsStereo(), 1u);
  EXPECT_EQ(sound.GetRate(), 44100u);
  EXPECT_EQ(sound.GetBytesPerFrame(), 4u);
  EXPECT_EQ(sound.GetDataLength(), 1000u);
  ASSERT_NE(sound.GetBuffer(), nullptr);
  EXPECT_TRUE(std::equal(spec.data.begin(), spec.data.begin() + 1000, sound.GetBuffer()->Data()));

  // Playing a static sound hands the whole buffer to the device at once.
  EXPECT_EQ(sound.Play(0), 0u);
  ASSERT_EQ(log_->WriteCount(), 1u);
  EXPECT_EQ(log_->writes[0].size(), 1000u);
  EXPECT_EQ(log_->opened[0].channels, 2u);
  EXPECT_EQ(log_->opened[0].bits, 16u);
  EXPECT_TRUE(sound.GetBuffer()->IsPlaying());
  EXPECT_EQ(sound.Play(0), 0u);  // plays on
  EXPECT_EQ(log_->WriteCount(), 1u);
  // Played out, it plays again from the start.
  ASSERT_TRUE(fake_->last->CompleteNext());
  EXPECT_FALSE(sound.GetBuffer()->IsPlaying());
  EXPECT_EQ(sound.Play(0), 0u);
  ASSERT_EQ(log_->WriteCount(), 2u);
  EXPECT_EQ(log_->writes[1], log_->writes[0]);
  sound.Stop();
  EXPECT_FALSE(sound.GetBuffer()->IsPlaying());
  // Only Stop resets the output; the buffer that played out earlier did not.
  EXPECT_EQ(log_->resets, 1);
}

TEST_F(SoundTest, LoadFailures) {
  CSound sound;
  CMemBlock small;
  // Nineteen bytes are too few for a WAV header, and such a block gets the same answer as a null
  // one.
  ASSERT_EQ(small.SetSize(19, 1), 1u);
  EXPECT_EQ(sound.LoadFromMemory(&small), 17u);
  EXPECT_EQ(sound.LoadFromMemory(nullptr), 17u);

  WavSpec spec;
  // The image is well formed, but 24-bit samples are refused.
  spec.bits = 24;
  spec.data.assign(30, 0);
  std::vector<uint8_t> wav = MakeWav(spec);
  CMemBlock block;
  ASSERT_TRUE(PutBytes(block, wav));
  EXPECT_EQ(sound.LoadFromMemory(&block), 17u);

  // Without a sound device no static buffer can be made.
  spec.bits = 16;
  // Only the sample size has changed, so the missing device is the one reason left for the
  // failures below.
  wav = MakeWav(spec);
  ASSERT_TRUE(PutBytes(block, wav));
  SetAppSoundDevice(nullptr);
  EXPECT_EQ(sound.LoadFromMemory(&block), 5u);
  EXPECT_EQ(sound.CreateBuffer(), 24u);
  EXPECT_EQ(sound.Play(0), kFailed);
  SetAppSoundDevice(device_.get());
  // The same sound and block now load, so the failed attempt left nothing behind that blocks
  // another try.
  EXPECT_EQ(sound.LoadFromMemory(&block), 0u);
}

// With neither a buffer nor a stream, Play answers 0 and not kFailed, as long as a device is
// installed.
TEST_F(SoundTest, AStaticSoundWithoutBufferPlaysAsNothing) {
  CSound sound;
  EXPECT_EQ(sound.Play(0), 0u);
  EXPECT_EQ(log_->WriteCount(), 0u);
}

TEST_F(SoundTest, AShortStreamedSoundIsOneWrite) {
  CSound sound;
  gCMemFile stream;
  const std::vector<uint8_t> data = Ramp(2000);  // 1000 frames
  Stream(sound, stream, data);
  const uint32_t id = sound.Play(0);
  ASSERT_NE(id, kFailed);
  ASSERT_EQ(device_->VoiceCount(), 1);
  CSoundVoice* voice = device_->GetVoice(0);
  EXPECT_EQ(voice->GetVoiceId(), id);
  ASSERT_EQ(log_->WriteCount(), 1u);
  // The last two frames are never played.
  EXPECT_EQ(log_->writes[0], std::vector<uint8_t>(data.begin(), data.end() - 4));
  EXPECT_EQ(voice->IsFinished(), 0u);

  ASSERT_TRUE(fake_->last->CompleteNext());
  // There is nothing left to refill with, so the voice is finished, but it stays in the device's
  // list until FreeFinishedVoices removes it and closes its output.
  EXPECT_EQ(log_->WriteCount(), 1u);
  EXPECT_EQ(voice->IsFinished(), 1u);
  device_->FreeFinishedVoices();
  EXPECT_EQ(device_->VoiceCount(), 0);
  EXPECT_EQ(log_->closed, 1);
}

TEST_F(SoundTest, ALongSoundIsPlayedThroughBothBuffersInOrder) {
  CSound sound;
  gCMemFile stream;
  const std::vector<uint8_t> data = Ramp(100000);  // 25000 stereo frames
  Stream(sound, stream, data, 16, 2);
  ASSERT_NE(sound.Play(0), kFailed);
  CSoundVoice* voice = device_->GetVoice(0);
  // Both buffers are filled when the voice starts, before any write completes.
  ASSERT_EQ(log_->WriteCount(), 2u);
  EXPECT_EQ(log_->writes[0].size(), 32768u);
  EXPECT_EQ(log_->writes[1].size(), 32768u);
  // Each call may queue a refill, so this runs until no write is pending.
  while (fake_->last->CompleteNext()) {
  }
  EXPECT_EQ(voice->IsFinished(), 1u);
  EXPECT_EQ(log_->Joined(), std::vector<uint8_t>(data.begin(), data.end() - 8));
  // Leaving out the last two frames, 8 bytes, gives 99992 bytes: three full writes of 32768 make
  // 98304, and a fourth carries the remaining 1688.
  EXPECT_EQ(log_->WriteCount(), 4u);
}

TEST_F(SoundTest, ALoopingVoiceRefillsUntilStopped) {
  CSound sound;
  gCMemFile stream;
  const std::vector<uint8_t> data = Ramp(20000);  // 10000 frames, 9998 played a pass
  Stream(sound, stream, data);
  // A loop count of -1 repeats without end. The voice belongs to the device once it is added, so
  // the test does not delete it.
  auto* voice = new CSoundVoice(&sound, 0, -1, device_->GetAudioDevice());
  ASSERT_EQ(device_->AddVoice(voice), 0u);
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(fake_->last->CompleteNext()) << i;
  // Two writes at the start and one refill for each of the 20 completions.
  EXPECT_EQ(log_->WriteCount(), 22u);
  EXPECT_EQ(voice->GetLoops(), -1);
  EXPECT_EQ(voice->IsFinished(), 0u);
  // Every write continues the endless sequence of passes.
  const std::vector<uint8_t> all = log_->Joined();
  // A pass is 9998 frames of 2 bytes, 19996 bytes, so byte 19996 of the output must be data[0]
  // again, even in the middle of a buffer.
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], data[i % 19996]) << i;

  device_->StopSound(&sound);
  EXPECT_EQ(device_->VoiceCount(), 0);
  EXPECT_EQ(log_->resets, 1);
  EXPECT_EQ(log_->WriteCount(), 22u);  // the dropped buffers were not refilled
}

TEST_F(SoundTest, ALoopingVoiceOnItsOwnThreadStopsWhenAsked) {
  // The fake now completes writes on a thread of its own, so the voice refills while the test
  // waits and CompleteNext is not called.
  fake_->autoComplete = true;
  CSound sound;
  gCMemFile stream;
  Stream(sound, stream, Ramp(4000));
  ASSERT_EQ(device_->AddVoice(new CSoundVoice(&sound, 0, -1, device_->GetAudioDevice())), 0u);
  log_->WaitForWrites(50);
  device_->StopSound(&sound);  // joins the completing thread
  // Read after StopSound has joined that thread, so the count can no longer change; the second
  // reading below confirms it.
  const size_t count = log_->WriteCount();
  EXPECT_GE(count, 50u);
  EXPECT_EQ(log_->closed, 1);
  EXPECT_EQ(log_->WriteCount(), count);
}

TEST_F(SoundTest, APlayCountedLoopPlaysThatManyPasses) {
  CSound sound;
  gCMemFile stream;
  const std::vector<uint8_t> data = Ramp(1000);  // 500 frames, 498 played a pass
  Stream(sound, stream, data);
  // A positive loop count is the total number of passes, not the repeats after the first: 3 passes
  // of 996 bytes give 2988.
  auto* voice = new CSoundVoice(&sound, 0, 3, device_->GetAudioDevice());
  ASSERT_EQ(device_->AddVoice(voice), 0u);
  while (fake_->last->CompleteNext()) {
  }
  EXPECT_EQ(voice->IsFinished(), 1u);
  const std::vector<uint8_t> all = log_->Joined();
  ASSERT_EQ(all.size(), 3u * 996u);
  for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], data[i % 996]) << i;
}

TEST_F(SoundTest, TransposedStreamsAreSilentAndTinySoundsEndAtOnce) {
  CSound sound;
  gCMemFile stream;
  Stream(sound, stream, Ramp(4000));
  // Twelve semitones give a rate factor of 2. The voice gets an id as usual but writes nothing and
  // is finished at once.
  const uint32_t id = sound.Play(12);
  EXPECT_NE(id, kFailed);
  EXPECT_EQ(device_->GetVoice(0)->GetRateFactor(), 2.0f);
  EXPECT_EQ(log_->WriteCount(), 0u);
  EXPECT_EQ(device_->GetVoice(0)->IsFinished(), 1u);

  CSound tiny;
  gCMemFile tinyStream;
  // Taking away the two frames that are never played leaves nothing to write.
  Stream(tiny, tinyStream, Ramp(4));  // two frames
  EXPECT_NE(tiny.Play(0), kFailed);
  EXPECT_EQ(log_->WriteCount(), 0u);
  // The silent voice is finished but not yet freed, so it still holds index 0.
  EXPECT_EQ(device_->GetVoice(1)->IsFinished(), 1u);
  device_->FreeFinishedVoices();
  EXPECT_EQ(device_->VoiceCount(), 0);
}

TEST_F(SoundTest, AVoiceWhoseOutputFailsIsFinishedWithoutAnId) {
  CSound sound;
  gCMemFile stream;
  Stream(sound, stream, Ramp(4000));
  // A failed open makes Play answer kFailed, yet the voice is still added and has to be freed like
  // one that played out.
  fake_->failOpen = true;
  EXPECT_EQ(sound.Play(0), kFailed);
  ASSERT_EQ(device_->VoiceCount(), 1);
  EXPECT_EQ(device_->GetVoice(0)->IsFinished(), 1u);
  fake_->failOpen = false;
  // Now the output opens and the first write fails, with the same result for the caller.
  fake_->failWrites = true;
  EXPECT_EQ(sound.Play(0), kFailed);
  EXPECT_EQ(device_->GetVoice(1)->IsFinished(), 1u);
  device_->FreeFinishedVoices();
  EXPECT_EQ(device_->VoiceCount(), 0);

  // A device that failed to start plays nothing.
  CSoundDevice none(nullptr);
  SetAppSoundDevice(&none);
  EXPECT_EQ(sound.Play(0), kFailed);
  // Put back before none goes out of scope, so the application is not left pointing at it.
  SetAppSoundDevice(device_.get());
}

TEST_F(SoundTest, StoppingASoundLeavesOtherSoundsVoices) {
  CSound a, b;
  gCMemFile sa, sb;
  Stream(a, sa, Ramp(200000));
  Stream(b, sb, Ramp(200000));
  a.Play(0);
  b.Play(0);
  // The second Play of a adds another voice beside the first. StopSound must remove both, on
  // either side of b's voice, which takes the count from 3 to 1.
  a.Play(0);
  ASSERT_EQ(device_->VoiceCount(), 3);
  device_->StopSound(&a);
  ASSERT_EQ(device_->VoiceCount(), 1);
  EXPECT_EQ(device_->GetVoice(0)->GetSound(), &b);
  // A sound that goes away takes its voices with it.
  auto* c = new CSound();
  gCMemFile sc;
  Stream(*c, sc, Ramp(200000));
  c->Play(0);
  ASSERT_EQ(device_->VoiceCount(), 2);
  delete c;
  ASSERT_EQ(device_->VoiceCount(), 1);
  EXPECT_EQ(device_->GetVoice(0)->GetSound(), &b);
}

TEST_F(SoundTest, SoundsLoadFromResourceFiles) {
  WavSpec spec;
  spec.bits = 8;
  spec.data = Ramp(300);
  const std::vector<uint8_t> wav = MakeWav(spec);
  std::vector<uint8_t> payload;
  // A sound payload is a 32-bit length followed by that many bytes of WAV image.
  shelltest::PutU32(payload, static_cast<uint32_t>(wav.size()));
  payload.insert(payload.end(), wav.begin(), wav.end());
  // Two bytes cannot hold the 32-bit length, so loading fails at the size, before any WAV data is
  // read.
  const uint8_t cut[2] = {1, 0};

  gCMemFile file;
  ASSERT_EQ(WriteResourceBlock(&file, kSoundTypeTag, 90001, gCString(u"click"), payload.data(),
                               payload.size()),
            0u);
  ASSERT_EQ(WriteResourceBlock(&file, kSoundTypeTag, 90002, gCString(u"cut"), cut, 2), 0u);
  ResourceIndex index;
  ASSERT_EQ(LoadResourceIndex(&index, &file), 0u);

  CSound* sound = CSound::CreateFromResource(90001, &file, &index);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->GetId(), 90001u);
  EXPECT_EQ(sound->Is16Bit(), 0u);
  EXPECT_EQ(sound->GetDataLength(), 300u);
  EXPECT_TRUE(std::equal(spec.data.begin(), spec.data.end(), sound->GetBuffer()->Data()));
  // The caller owns what CreateFromResource returns.
  delete sound;

  CSound byName;
  ASSERT_EQ(byName.LoadResourceByName(gCString(u"click"), &file, &index), 0u);
  EXPECT_EQ(byName.GetDataLength(), 300u);

  HeadlessMessageBoxes().Clear();
  CSound broken;
  EXPECT_NE(broken.LoadResourceById(90002, &file, &index), 0u);
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_NE(HeadlessMessageBoxes().Shown()[0].text.find(u"Sound load size failed."),
            std::u16string::npos);
  // No block has this id, and the answer is null rather than an empty sound.
  EXPECT_EQ(CSound::CreateFromResource(90003, &file, &index), nullptr);
}

TEST_F(SoundTest, ThePlayWithoutAnApplicationFails) {
  SetAppSoundDevice(nullptr);
  CSound sound;
  // The same empty sound answers 0 when a device is installed, so kFailed here comes from the
  // missing device alone.
  EXPECT_EQ(sound.Play(0), kFailed);
}

TEST(WaveRecorder, StoppingPatchesTheSizesAndKeepsThePosition) {
  gCMemFile target;
  WavSpec spec;
  spec.data.assign(0, 0);
  // The header of an empty WAV is 44 bytes, and its sizes are not yet those of the samples that
  // follow.
  const std::vector<uint8_t> header = MakeWav(spec);
  ASSERT_EQ(target.WriteBytes(header.data(), header.size()), 0u);
  const std::vector<uint8_t> samples = Ramp(100);
  ASSERT_EQ(target.WriteBytes(samples.data(), samples.size()), 0u);

  CSoundDevice device(nullptr);
  auto* recorder = new CWaveRecorder(&target, 4, 40);
  // This only counts the bytes; the samples themselves were written to the target above.
  recorder->AddRecorded(100);
  device.SetRecorder(recorder);
  // Deleting the recorder is what patches the sizes, at the offsets 4 and 40 given to it.
  device.DeleteRecorder();
  EXPECT_EQ(device.GetRecorder(), nullptr);
  // The patching moves back into the header, so the position must be restored to the end, 44 +
  // 100.
  EXPECT_EQ(target.Tell(), 144);
  const uint8_t* bytes = target.GetData();
  // Both sizes are below 65536, so the two low bytes, low one first, are enough to compare.
  EXPECT_EQ(bytes[4] | bytes[5] << 8, 140);
  EXPECT_EQ(bytes[40] | bytes[41] << 8, 100);
}

}  // namespace
