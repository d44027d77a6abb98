#pragma once
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Audio.h"

namespace shelltest {

// What the recording device saw, kept after its outputs are gone.
struct AudioLog {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<plat::PcmFormat> opened;
  std::vector<std::vector<uint8_t>> writes;  // copies of the bytes, in write order
  int resets = 0;
  int closed = 0;

  size_t WriteCount() {
    std::lock_guard<std::mutex> hold(lock);
    return writes.size();
  }
  void WaitForWrites(size_t count) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return writes.size() >= count; });
  }
  // Every byte written so far, in order.
  std::vector<uint8_t> Joined() {
    std::lock_guard<std::mutex> hold(lock);
    std::vector<uint8_t> all;
    for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
  }
};

// An output that plays nothing: the test reports blocks done with CompleteNext, standing in for
// the audio thread, or a thread of its own completes each block as it is written.
class RecordingOutput final : public plat::AudioOutput {
 public:
  RecordingOutput(std::shared_ptr<AudioLog> log, plat::AudioBlockDone done, void* context,
                  bool failWrites, bool autoComplete)
      : log_(std::move(log)), done_(done), context_(context), failWrites_(failWrites) {
    if (autoComplete) completer_ = std::thread([this] { CompleteUntilClosed(); });
  }
  ~RecordingOutput() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      closing_ = true;
    }
    changed_.notify_all();
    if (completer_.joinable()) completer_.join();
    std::lock_guard<std::mutex> hold(log_->lock);
    ++log_->closed;
  }

  bool Write(plat::AudioBlock* block) override {
    if (failWrites_) return false;
    {
      std::lock_guard<std::mutex> hold(log_->lock);
      log_->writes.emplace_back(block->data, block->data + block->length);
    }
    log_->changed.notify_all();
    {
      std::lock_guard<std::mutex> hold(lock_);
      pending_.push_back(block);
    }
    changed_.notify_all();
    return true;
  }

  void Reset() override {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return !busy_; });
    std::deque<plat::AudioBlock*> dropped;
    dropped.swap(pending_);
    hold.unlock();
    for (plat::AudioBlock* block : dropped) done_(context_, block);
    std::lock_guard<std::mutex> logHold(log_->lock);
    ++log_->resets;
  }

  // Reports the oldest queued block done; false when none is queued.
  bool CompleteNext() {
    std::unique_lock<std::mutex> hold(lock_);
    if (pending_.empty()) return false;
    plat::AudioBlock* block = pending_.front();
    pending_.pop_front();
    busy_ = true;
    hold.unlock();
    done_(context_, block);
    hold.lock();
    busy_ = false;
    changed_.notify_all();
    return true;
  }
  size_t Pending() {
    std::lock_guard<std::mutex> hold(lock_);
    return pending_.size();
  }

 private:
  void CompleteUntilClosed() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      changed_.wait(hold, [this] { return closing_ || !pending_.empty(); });
      if (closing_) return;
      hold.unlock();
      CompleteNext();
      hold.lock();
    }
  }

  std::shared_ptr<AudioLog> log_;
  plat::AudioBlockDone done_;
  void* context_;
  bool failWrites_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<plat::AudioBlock*> pending_;
  bool busy_ = false;
  bool closing_ = false;
  std::thread completer_;
};

class RecordingAudioDevice final : public plat::AudioDevice {
 public:
  std::shared_ptr<AudioLog> log = std::make_shared<AudioLog>();
  bool failOpen = false;
  bool failWrites = false;
  bool autoComplete = false;
  RecordingOutput* last = nullptr;  // the output opened last (owned by its voice)

  std::unique_ptr<plat::AudioOutput> OpenOutput(const plat::PcmFormat& format,
                                                plat::AudioBlockDone done, void* context) override {
    if (failOpen) return nullptr;
    {
      std::lock_guard<std::mutex> hold(log->lock);
      log->opened.push_back(format);
    }
    auto output = std::make_unique<RecordingOutput>(log, done, context, failWrites, autoComplete);
    last = output.get();
    return output;
  }
};

// While it lives, every device the system would make is a recording one; `last` is the one
// made last (the application makes its own when it is constructed).
class RecordingDeviceScope {
 public:
  RecordingDeviceScope() { plat::SetAudioDeviceFactory(&Make); }
  ~RecordingDeviceScope() {
    plat::SetAudioDeviceFactory(nullptr);
    last = nullptr;
  }
  RecordingDeviceScope(const RecordingDeviceScope&) = delete;
  RecordingDeviceScope& operator=(const RecordingDeviceScope&) = delete;

  static inline RecordingAudioDevice* last = nullptr;

 private:
  static std::unique_ptr<plat::AudioDevice> Make() {
    auto device = std::make_unique<RecordingAudioDevice>();
    last = device.get();
    return device;
  }
};

}  // namespace shelltest
