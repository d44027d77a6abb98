#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

// How long a thread waits awake for work or for a result before it sleeps. Waking a sleeping
// thread costs tens of microseconds on a busy machine, more than a short band of work.
inline constexpr uint32_t kSpinMicros = 50;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits awake while `busy()` holds, for at most about `micros`. No system calls: on a
// virtual machine each costs more than the wait itself. False when the time ran out first.
template <typename Busy>
bool SpinWhile(Busy busy, uint32_t micros = kSpinMicros) {
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 1;; ++i) {
    if (!busy()) return true;
    CpuRelax();
    if ((i & 63) == 0 &&
        std::chrono::steady_clock::now() - start > std::chrono::microseconds(micros))
      return false;
  }
}

// Locks a mutex held only for a few instructions at a time: tries awake before sleeping on it.
inline void LockBriefly(std::mutex& mutex) {
  for (int i = 0; i < 256; ++i) {
    if (mutex.try_lock()) return;
    CpuRelax();
  }
  mutex.lock();
}

// A fixed set of worker threads taking tasks from one queue, standing in for the system thread
// pool. Each task carries an owner key (opaque to the pool) so that a thread that waits for its
// own tasks can run those still queued instead of sleeping on them: a fixed pool whose threads
// all wait on queued work would otherwise never finish.
class WorkerPool {
 public:
  using Task = void (*)(void* context);

  // At least one thread is started.
  explicit WorkerPool(uint32_t threads);
  // Runs whatever is still queued, then joins the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task. False when the pool refuses it (shut down, or no memory for the entry); the
  // caller then still owns the work and must run or drop it.
  bool Submit(Task task, void* context, const void* owner);

  // Queues contexts[0 .. n) as tasks of one owner under one lock, and wakes sleeping threads
  // in one call where there are not many more of them than tasks. How many were queued, from the
  // front; the caller still owns the rest, as with a refused Submit.
  uint32_t SubmitAll(Task task, void* const* contexts, uint32_t n, const void* owner);

  // Takes the oldest queued task of `owner` and runs it on the calling thread; false when none
  // of that owner's tasks is queued (they are running elsewhere or done).
  bool RunQueued(const void* owner);

  // Runs what is queued, joins the threads and refuses every later submit. Idempotent.
  void Shutdown();

  uint32_t ThreadCount() const { return static_cast<uint32_t>(threads_.size()); }

  // The process's pool: one thread per available processor, started on first use.
  static WorkerPool& Shared();
  // Processors available to the process, at least 1.
  static uint32_t ProcessorCount();

 private:
  struct Entry {
    Task task;
    void* context;
    const void* owner;
    Entry* next;
  };

  void WorkerLoop();

  std::mutex mutex_;
  std::condition_variable queued_;
  Entry* head_ = nullptr;
  Entry* tail_ = nullptr;
  // Entries in the queue, changed under the mutex; idle threads watch it without the lock.
  std::atomic<uint32_t> queuedCount_{0};
  bool stopping_ = false;
  // Threads asleep on `queued_`, changed under the mutex.
  uint32_t sleeping_ = 0;
  std::vector<std::thread> threads_;
  std::mutex shutdownMutex_;
};

}  // namespace plat
