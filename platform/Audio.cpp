/*
 * Plays queued blocks of PCM on a thread per output, provides a silent sink that only takes up the
 * time, and builds whole-sound buffers on top of any device. Write appends a block, Run plays it
 * through the sink and then hands it back through the done callback, and Reset hands back what is
 * still waiting. The queue and flags are shared under lock_, which is released while a sink plays
 * or a callback runs. A device comes from the installed factory or else from the backend's
 * services.
 */
#include "platform/Audio.h"

#include <chrono>
#include <new>
#include <vector>

#include "platform/AudioOutputThread.h"
#include "platform/BackendServices.h"

namespace plat {

bool IsPlayableFormat(const PcmFormat& format) {
  return (format.channels == 1 || format.channels == 2) && format.rate > 0 &&
         format.rate <= 768000 && (format.bits == 8 || format.bits == 16);
}

// The thread starts inside the initializer list, so every member Run uses must be declared before
// thread_.
ThreadedAudioOutput::ThreadedAudioOutput(std::unique_ptr<AudioSink> sink, AudioBlockDone done,
                                         void* context)
    : sink_(std::move(sink)), done_(done), context_(context), thread_([this] { Run(); }) {}

// Blocks still queued at this point are not reported through done_, so an owner that needs them
// back must call Reset first. The sink is dropped only after the join, when Run can no longer use
// it.
ThreadedAudioOutput::~ThreadedAudioOutput() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
    interrupt_ = true;
    wake_ = true;
    sink_->Wake();
  }
  changed_.notify_all();
  thread_.join();
  sink_->Drop();
}

// Only the pointer is queued, so the block and its data must stay alive until done_ reports it or
// the output is destroyed.
bool ThreadedAudioOutput::Write(AudioBlock* block) {
  if (block == nullptr) return false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (closing_) return false;
    queue_.push_back(block);
    wake_ = true;
    sink_->Wake();
  }
  changed_.notify_all();
  return true;
}

// Must not be called from done_ on the output's thread: busy_ is still set during that callback,
// so the wait would never end.
void ThreadedAudioOutput::Reset() {
  std::deque<AudioBlock*> dropped;
  {
    std::unique_lock<std::mutex> hold(lock_);
    resetting_ = true;
    interrupt_ = true;
    wake_ = true;
    sink_->Wake();
    changed_.wait(hold, [this] { return !busy_; });
    // The thread waits for the lock now, so the sink is ours to clear.
    sink_->Drop();
    dropped.swap(queue_);
  }
  // Called without the lock, so a callback may queue new blocks; resetting_ is still set, which
  // holds them back until all dropped ones are reported.
  for (AudioBlock* block : dropped) done_(context_, block);
  {
    std::lock_guard<std::mutex> hold(lock_);
    resetting_ = false;
    interrupt_ = false;
  }
  changed_.notify_all();
}

void ThreadedAudioOutput::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return closing_ || (!queue_.empty() && !resetting_); });
    if (closing_) return;
    // The block stays at the front while it plays, so a queue size of 1 below means nothing
    // follows it.
    AudioBlock* block = queue_.front();
    busy_ = true;
    hold.unlock();
    sink_->Play(block->data, block->length, interrupt_);
    hold.lock();
    if (queue_.size() == 1 && !interrupt_) {
      // Cleared before the lock is released, so a Write that arrives during the drain sets it
      // again and is not missed.
      wake_ = false;
      hold.unlock();
      sink_->Drain(wake_);
      hold.lock();
    }
    queue_.pop_front();
    // The callback runs unlocked so that it can call Write. Once closing has begun, the block is
    // no longer reported.
    if (!closing_) {
      hold.unlock();
      done_(context_, block);
      hold.lock();
    }
    busy_ = false;
    changed_.notify_all();
  }
}

void SilentAudioSink::Play(const uint8_t*, uint32_t length, const std::atomic<bool>& interrupted) {
  const uint64_t bytesPerSecond =
      static_cast<uint64_t>(format_.rate) * (format_.BytesPerFrame() ? format_.BytesPerFrame() : 1);
  if (bytesPerSecond == 0) return;
  // Waits as long as the sound would last: 17640 bytes at 44100 frames a second and 4 bytes a
  // frame take 100000 microseconds. The 64-bit product keeps long blocks from overflowing.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::microseconds(uint64_t{length} * 1000000u / bytesPerSecond);
  std::unique_lock<std::mutex> hold(lock_);
  woken_.wait_until(hold, deadline, [&] { return interrupted.load(); });
}

void SilentAudioSink::Wake() {
  { std::lock_guard<std::mutex> hold(lock_); }
  woken_.notify_all();
}

namespace {

// A whole sound played once through an output of the device that made it.
class OutputStaticBuffer final : public StaticAudioBuffer {
 public:
  // Keeps a reference to the device for later plays, so the device must outlive the buffer.
  OutputStaticBuffer(AudioDevice& device, const PcmFormat& format, std::vector<uint8_t> bytes)
      : device_(device), format_(format), bytes_(std::move(bytes)) {}
  ~OutputStaticBuffer() override { Stop(); }

  uint8_t* Data() override { return bytes_.data(); }
  uint32_t Size() const override { return static_cast<uint32_t>(bytes_.size()); }
  bool IsPlaying() const override { return playing_; }

  bool Play() override {
    if (playing_) return true;
    output_.reset();  // the last play has ended; its thread is joined here
    output_ = device_.OpenOutput(format_, &OutputStaticBuffer::Done, this);
    if (!output_) return false;
    // A member rather than a local, because the output keeps its address after Play returns.
    block_ = AudioBlock{bytes_.data(), Size(), nullptr};
    // Set before Write, since Done may clear it on the other thread before Write returns.
    playing_ = true;
    // A short sound can finish on the output's thread before Write returns, so the answer is
    // whether it started, not whether it still plays.
    const bool started = output_->Write(&block_);
    if (!started) playing_ = false;
    return started;
  }

  void Stop() override {
    if (output_) {
      output_->Reset();
      output_.reset();
    }
    // Needed even after Reset, as an output destroyed without reporting its block would leave the
    // flag set.
    playing_ = false;
  }

 private:
  static void Done(void* context, AudioBlock*) {
    static_cast<OutputStaticBuffer*>(context)->playing_ = false;
  }

  AudioDevice& device_;
  PcmFormat format_;
  std::vector<uint8_t> bytes_;
  AudioBlock block_;
  std::unique_ptr<AudioOutput> output_;
  std::atomic<bool> playing_{false};
};

class SilentAudioDevice final : public AudioDevice {
 public:
  std::unique_ptr<AudioOutput> OpenOutput(const PcmFormat& format, AudioBlockDone done,
                                          void* context) override {
    if (!IsPlayableFormat(format) || done == nullptr) return nullptr;
    return std::make_unique<ThreadedAudioOutput>(std::make_unique<SilentAudioSink>(format), done,
                                                 context);
  }
};

}  // namespace

std::unique_ptr<StaticAudioBuffer> AudioDevice::CreateStaticBuffer(const PcmFormat& format,
                                                                   uint32_t bytes) {
  if (!IsPlayableFormat(format)) return nullptr;
  std::vector<uint8_t> data;
  try {
    // Fills the buffer with silence: 8-bit PCM is unsigned with its middle at 0x80, while 16-bit
    // PCM is signed around 0.
    data.assign(bytes, format.bits == 8 ? 0x80 : 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return std::make_unique<OutputStaticBuffer>(*this, format, std::move(data));
}

std::unique_ptr<AudioDevice> CreateSilentAudioDevice() {
  return std::make_unique<SilentAudioDevice>();
}

namespace {
AudioDeviceFactory gDeviceFactory = nullptr;
}  // namespace

// A null factory brings back the backend's own choice. The pointer is not synchronised, so set it
// before other threads create devices.
void SetAudioDeviceFactory(AudioDeviceFactory factory) { gDeviceFactory = factory; }
AudioDeviceFactory GetAudioDeviceFactory() { return gDeviceFactory; }

std::unique_ptr<AudioDevice> CreateAudioDevice() {
  if (gDeviceFactory != nullptr) return gDeviceFactory();
  // Sound follows the kind the program runs on, even before its backend is made.
  BackendServices* services = ServicesFor(ChooseBackendKind());
  return (services != nullptr ? *services : HeadlessServices()).CreateAudioDevice();
}

}  // namespace plat
