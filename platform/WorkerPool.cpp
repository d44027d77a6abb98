#include "platform/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace plat {

WorkerPool::WorkerPool(uint32_t threads) {
  if (threads == 0) threads = 1;
  threads_.reserve(threads);
  for (uint32_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
      break;  // run with the threads we have
    }
  }
  // Without a single thread nothing queued would run: refuse everything, callers run inline.
  if (threads_.empty()) stopping_ = true;
}

WorkerPool::~WorkerPool() { Shutdown(); }

bool WorkerPool::Submit(Task task, void* context, const void* owner) {
  Entry* e = new (std::nothrow) Entry{task, context, owner, nullptr};
  if (e == nullptr) return false;
  {
    LockBriefly(mutex_);
    std::lock_guard<std::mutex> lock(mutex_, std::adopt_lock);
    if (stopping_) {
      delete e;
      return false;
    }
    if (tail_ != nullptr) {
      tail_->next = e;
    } else {
      head_ = e;
    }
    tail_ = e;
    queuedCount_.fetch_add(1, std::memory_order_relaxed);
  }
  // Cheap when every thread is awake: only sleeping ones are signalled.
  queued_.notify_one();
  return true;
}

uint32_t WorkerPool::SubmitAll(Task task, void* const* contexts, uint32_t n, const void* owner) {
  Entry* first = nullptr;
  Entry* last = nullptr;
  uint32_t made = 0;
  for (; made < n; ++made) {
    Entry* e = new (std::nothrow) Entry{task, contexts[made], owner, nullptr};
    if (e == nullptr) break;
    (last != nullptr ? last->next : first) = e;
    last = e;
  }
  uint32_t sleeping = 0;
  {
    LockBriefly(mutex_);
    std::lock_guard<std::mutex> lock(mutex_, std::adopt_lock);
    if (stopping_) made = 0;
    if (made != 0) {
      (tail_ != nullptr ? tail_->next : head_) = first;
      tail_ = last;
      queuedCount_.fetch_add(made, std::memory_order_relaxed);
      sleeping = sleeping_;
    }
  }
  if (made == 0) {
    while (first != nullptr) {
      Entry* next = first->next;
      delete first;
      first = next;
    }
    return 0;
  }
  // One broadcast costs the caller one system call however many it wakes; a few threads woken
  // for nothing look a while and sleep again.
  if (made > 1 && sleeping > 1 && sleeping <= 2 * made) {
    queued_.notify_all();
  } else {
    for (uint32_t i = 0; i < std::min(sleeping, made); ++i) queued_.notify_one();
  }
  return made;
}

bool WorkerPool::RunQueued(const void* owner) {
  Entry* found = nullptr;
  {
    LockBriefly(mutex_);
    std::lock_guard<std::mutex> lock(mutex_, std::adopt_lock);
    Entry* prev = nullptr;
    for (Entry* e = head_; e != nullptr; prev = e, e = e->next) {
      if (e->owner != owner) continue;
      (prev != nullptr ? prev->next : head_) = e->next;
      if (tail_ == e) tail_ = prev;
      queuedCount_.fetch_sub(1, std::memory_order_relaxed);
      found = e;
      break;
    }
  }
  if (found == nullptr) return false;
  const Entry run = *found;
  delete found;
  run.task(run.context);
  return true;
}

void WorkerPool::WorkerLoop() {
  for (;;) {
    // Work often comes in bursts a little apart (the bands of one step after another): look
    // for it awake a while before sleeping.
    const bool seen =
        SpinWhile([this] { return queuedCount_.load(std::memory_order_relaxed) == 0; });
    Entry* e;
    {
      LockBriefly(mutex_);
      std::unique_lock<std::mutex> lock(mutex_, std::adopt_lock);
      // Another thread was quicker: look on awake.
      if (seen && head_ == nullptr && !stopping_) continue;
      while (head_ == nullptr && !stopping_) {
        ++sleeping_;
        queued_.wait(lock);
        --sleeping_;
      }
      // Drain before stopping so that nothing queued is lost.
      if (head_ == nullptr) return;
      e = head_;
      head_ = e->next;
      if (head_ == nullptr) tail_ = nullptr;
      queuedCount_.fetch_sub(1, std::memory_order_relaxed);
    }
    const Entry run = *e;
    delete e;
    run.task(run.context);
  }
}

void WorkerPool::Shutdown() {
  std::lock_guard<std::mutex> once(shutdownMutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
}

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool(ProcessorCount());
  return pool;
}

uint32_t WorkerPool::ProcessorCount() {
  // The processors this process may run on, which can be fewer than the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<uint32_t>(count);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1u : static_cast<uint32_t>(n);
}

}  // namespace plat
