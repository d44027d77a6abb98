#pragma once
#include <cstdint>

#include "framework/core/WorkerJob.h"

// Threaded work on `n` workers for the scope; one worker and the threading found before after it.
class ScopedWorkerCount {
 public:
  explicit ScopedWorkerCount(int32_t n) : threading_(WorkerJob::Threading()) {
    WorkerJob::SetThreading(1);
    WorkerJob::SetWorkerCount(n);
  }
  ~ScopedWorkerCount() {
    WorkerJob::SetWorkerCount(1);
    WorkerJob::SetThreading(threading_);
  }
  ScopedWorkerCount(const ScopedWorkerCount&) = delete;
  ScopedWorkerCount& operator=(const ScopedWorkerCount&) = delete;

 private:
  uint32_t threading_;
};
