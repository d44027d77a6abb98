#include "platform/PeriodicThread.h"

#include <chrono>
#include <system_error>

#include "platform/Clock.h"

namespace plat {

bool PeriodicThread::Start(uint64_t periodMicros, Callback callback, void* context) {
  if (thread_.joinable() || !callback) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
    period_ = periodMicros > 0 ? periodMicros : 1;
    callback_ = callback;
    context_ = context;
    // Counted from the call, not from whenever the thread gets to run.
    deadline_ = MicroClock() + period_;
  }
  // Alive before the thread runs, so a caller that stops at once still joins it.
  alive_ = true;
  try {
    thread_ = std::thread([this] { Body(); });
  } catch (const std::system_error&) {
    alive_ = false;
    return false;
  }
  return true;
}

void PeriodicThread::Body() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    uint64_t now = MicroClock();
    if (now < deadline_) {
      // The manual clock moves without telling anyone: look again every millisecond.
      if (ManualClockOn()) {
        wake_.wait_for(lock, std::chrono::microseconds(1000));
      } else if (deadline_ == UINT64_MAX) {
        wake_.wait(lock);
      } else {
        wake_.wait_for(lock, std::chrono::microseconds(deadline_ - now));
      }
      continue;
    }
    holding_ = false;
    holdAsked_ = woken_ = false;
    lock.unlock();
    callback_(context_);
    lock.lock();
    if (holdAsked_ && !woken_) {
      deadline_ = holdUntil_;
      holding_ = true;
    } else {
      // A slow callback delays the next period instead of piling periods up.
      deadline_ = MicroClock() + period_;
    }
    periods_.fetch_add(1);
    progressed_.notify_all();
  }
  alive_ = false;
  progressed_.notify_all();
}

void PeriodicThread::Hold(uint64_t untilMicros) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdAsked_ = true;
  holdUntil_ = untilMicros;
}

void PeriodicThread::WakeBy(uint64_t atMicros) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
    if (!holding_ || atMicros >= deadline_) return;
    deadline_ = atMicros;
  }
  wake_.notify_all();
}

void PeriodicThread::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
}

void PeriodicThread::Stop() {
  RequestStop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool PeriodicThread::WaitForPeriods(uint64_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  progressed_.wait(lock, [&] { return periods_.load() >= count || !alive_.load(); });
  return periods_.load() >= count;
}

}  // namespace plat
