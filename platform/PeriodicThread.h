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
  uint64_t deadline_ = 0;
  Callback callback_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace plat
