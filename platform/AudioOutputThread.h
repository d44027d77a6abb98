#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Audio.h"

namespace plat {

// Where a threaded output's blocks go. Play and Drain run on the output's thread; Drop runs
// while that thread is idle; Wake may come from any thread.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Plays the bytes, returning early once `interrupted` is set (Wake is called then).
  virtual void Play(const uint8_t* data, uint32_t length, const std::atomic<bool>& interrupted) = 0;
  // Waits until what was played has been heard, or until `wake` is set.
  virtual void Drain(const std::atomic<bool>& wake) = 0;
  // Forgets what the device still holds.
  virtual void Drop() = 0;
  virtual void Wake() = 0;
};

// An output that plays its queue on a thread of its own and reports each block done from
// there. The last queued block is reported only once it has been heard, so an owner that
// frees itself on the last report never cuts its own tail.
class ThreadedAudioOutput final : public AudioOutput {
 public:
  ThreadedAudioOutput(std::unique_ptr<AudioSink> sink, AudioBlockDone done, void* context);
  // Stops at once and joins the thread; blocks still queued are not reported.
  ~ThreadedAudioOutput() override;

  bool Write(AudioBlock* block) override;
  void Reset() override;

 private:
  void Run();

  std::unique_ptr<AudioSink> sink_;
  AudioBlockDone done_;
  void* context_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<AudioBlock*> queue_;
  bool busy_ = false;       // the thread holds a block
  bool resetting_ = false;  // the thread takes no block until the reset ends
  bool closing_ = false;
  std::atomic<bool> interrupt_{false};
  std::atomic<bool> wake_{false};
  std::thread thread_;
};

// A sink that plays nothing for as long as the sound would last.
class SilentAudioSink final : public AudioSink {
 public:
  explicit SilentAudioSink(const PcmFormat& format) : format_(format) {}
  void Play(const uint8_t* data, uint32_t length, const std::atomic<bool>& interrupted) override;
  void Drain(const std::atomic<bool>&) override {}
  void Drop() override {}
  void Wake() override;

 private:
  PcmFormat format_;
  std::mutex lock_;
  std::condition_variable woken_;
};

}  // namespace plat
