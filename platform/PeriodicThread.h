#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace plat {

// A thread that calls a function once per period of the microsecond clock until stopped. It
// follows the manual clock while that is on, so tests step it by advancing time. Stopping wakes
// it at once and joins it: nothing is left to outwait with a sleep.
class PeriodicThread {
 public:
  using Callback = void (*)(void* context);

  PeriodicThread() = default;
  ~PeriodicThread() { Stop(); }
  PeriodicThread(const PeriodicThread&) = delete;
  PeriodicThread& operator=(const PeriodicThread&) = delete;

  // False when a thread runs already or cannot be started.
  bool Start(uint64_t periodMicros, Callback callback, void* context);
  // Asks the thread to end without waiting for it; safe from any thread.
  void RequestStop();
  // Asks and joins. Never call it from the callback.
  void Stop();
  // From the callback only: the next call comes at `untilMicros` (UINT64_MAX: only when woken)
  // instead of one period on.
  void Hold(uint64_t untilMicros);
  // Ends a hold early: the next call comes at `atMicros` when that is sooner. A wake that meets
  // a callback still deciding to hold cancels that hold; outside a hold it changes nothing, so
  // the period's pace stays. Safe from any thread.
  void WakeBy(uint64_t atMicros);
  // True while the thread waits out a hold.
  bool Holding() const { return holding_.load(); }
  // True from the moment the thread body begins until it ends.
  bool Alive() const { return alive_.load(); }

  // Periods the thread has completed (test access).
  uint64_t Periods() const { return periods_.load(); }
  // Waits until at least `count` periods have completed or the thread ended; true when they did.
  bool WaitForPeriods(uint64_t count);

 private:
  void Body();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable progressed_;
  bool stop_ = false;
  std::atomic<bool> alive_{false};
  std::atomic<uint64_t> periods_{0};
  uint64_t period_ = 0;
  uint64_t holdUntil_ = 0;
  bool holdAsked_ = false;
  bool woken_ = false;
  std::atomic<bool> holding_{false};
  uint64_t deadline_ = 0;
  Callback callback_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace plat
