#include "framework/core/WorkerJob.h"

#include <new>

#include "framework/core/AllocHooks.h"
#include "platform/WorkerPool.h"

namespace {

std::atomic<uint32_t> gThreading{1};
std::atomic<int32_t> gWorkerCount{1};

void RunPooled(void* record) { WorkerJob::RunJob(static_cast<WorkerJob::JobRecord*>(record)); }

}  // namespace

void WorkerJob::Init(plat::WorkerPool* pool) {
  pool_ = pool != nullptr ? pool : &plat::WorkerPool::Shared();
  waiters_.store(0);
  completion_.emplace(0);
  pending_ = 1;
}

gCStatus WorkerJob::Submit(const JobRecord& job) {
  if (Threading() == 0) {
    if (job.form == 1) {
      if (job.objectFunction != nullptr) job.objectFunction(job.object, job.argument);
    } else if (job.function != nullptr) {
      job.function(job.argument);
    }
    return 0;
  }
  void* memory = gCAlloc(sizeof(JobRecord));
  if (memory == nullptr) return 5;
  JobRecord* record = new (memory) JobRecord(job);
  {
    std::lock_guard<std::mutex> lock(pendingLock_);
    ++pending_;
  }
  // A refused job runs here: Wait must never wait for a job that was never queued.
  if (!pool_->Submit(&RunPooled, record, this)) RunJob(record);
  return 0;
}

gCStatus WorkerJob::Queue(ObjectFunction fn, void* object, uint64_t argument) {
  return Submit({fn, nullptr, 1, object, argument, this});
}

gCStatus WorkerJob::QueueFunction(Function fn, uint64_t argument) {
  return Submit({nullptr, fn, 0, nullptr, argument, this});
}

uint32_t WorkerJob::RunJob(JobRecord* record) {
  if (record == nullptr) return 0;
  if (record->form == 1) {
    if (record->objectFunction != nullptr) record->objectFunction(record->object, record->argument);
  } else if (record->function != nullptr) {
    record->function(record->argument);
  }
  WorkerJob* group = record->group;
  record->~JobRecord();
  gCFree(record);
  group->JobDone();
  return 1;
}

void WorkerJob::JobDone() {
  std::lock_guard<std::mutex> lock(pendingLock_);
  const uint32_t was = pending_--;
  if (was == 1) {
    // Only reached once the owner has dropped its own count, that is, while it waits.
    std::lock_guard<std::mutex> waiterLock(waiterLock_);
    const int32_t sleeping = waiters_.load();
    if (sleeping > 0) {
      completion_->release(sleeping);
      waiters_.store(0);
    }
  }
}

void WorkerJob::Wait() {
  if (pool_ != nullptr) {
    while (pool_->RunQueued(this)) {
    }
  }
  {
    std::unique_lock<std::mutex> lock(pendingLock_);
    const uint32_t was = pending_;
    if (was <= 1) {
      pending_ = 0;
      return;
    }
    pending_ = was - 1;
    // Counted before the lock is released, so the job that finishes last always finds the
    // owner counted and releases the semaphore.
    waiters_.fetch_add(1);
  }
  completion_->acquire();
  std::lock_guard<std::mutex> lock(pendingLock_);
  {
    std::lock_guard<std::mutex> waiterLock(waiterLock_);
    if (waiters_.load() > 0) waiters_.fetch_sub(1);
  }
  pending_ = 0;
}

void WorkerJob::Destroy() { completion_.reset(); }

void WorkerJob::SetThreading(uint32_t on) { gThreading.store(on); }
uint32_t WorkerJob::Threading() { return gThreading.load(); }

void WorkerJob::SetWorkerCount(int32_t count) { gWorkerCount.store(count < 1 ? 1 : count); }
int32_t WorkerJob::WorkerCount() { return gWorkerCount.load(); }

uint32_t WorkerJob::BandCount() {
  const int32_t n = WorkerCount();
  if (Threading() == 0 || n < 2) return 1;
  return n >= 4 ? kMaxBands : static_cast<uint32_t>(2 * n + 1);
}
