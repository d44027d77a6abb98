#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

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
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::mutex shutdownMutex_;
};

}  // namespace plat
