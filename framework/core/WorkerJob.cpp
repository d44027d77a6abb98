#include "framework/core/WorkerJob.h"

#include <algorithm>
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
  completion_.emplace(0);
  owner_.store(kOwnerLooking, std::memory_order_relaxed);
  pending_.store(1, std::memory_order_relaxed);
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
  pending_.fetch_add(1, std::memory_order_relaxed);
  // A refused job runs here: Wait must never wait for a job that was never queued.
  if (!pool_->Submit(&RunPooled, record, this)) RunJob(record);
  return 0;
}

gCStatus WorkerJob::Queue(ObjectFunction fn, void* object, uint64_t argument) {
  return Submit({fn, nullptr, 1, object, argument, this});
}

uint32_t WorkerJob::QueueAll(ObjectFunction fn, void* const* objects, uint32_t n) {
  if (Threading() == 0) {
    for (uint32_t i = 0; i < n; ++i)
      if (fn != nullptr) fn(objects[i], 0);
    return n;
  }
  constexpr uint32_t kStep = 16;
  void* records[kStep];
  uint32_t done = 0;
  while (done < n) {
    const uint32_t want = std::min(n - done, kStep);
    uint32_t made = 0;
    for (; made < want; ++made) {
      void* memory = gCAlloc(sizeof(JobRecord));
      if (memory == nullptr) break;
      records[made] = new (memory) JobRecord{fn, nullptr, 1, objects[done + made], 0, this};
    }
    pending_.fetch_add(made, std::memory_order_relaxed);
    // Those the pool refuses run here, as a refused Submit's.
    for (uint32_t i = pool_->SubmitAll(&RunPooled, records, made, this); i < made; ++i)
      RunJob(static_cast<JobRecord*>(records[i]));
    done += made;
    if (made < want) break;
  }
  return done;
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
  if (pending_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // Only reached once the owner has dropped its own count, that is, while it waits. An owner
  // still looking may destroy the group as soon as it sees the exchange.
  if (owner_.exchange(kLastJobDone, std::memory_order_acq_rel) != kOwnerAsleep) return;
  std::lock_guard<std::mutex> lock(doneLock_);
  completion_->release();
}

void WorkerJob::Wait() {
  if (pool_ != nullptr) {
    while (pool_->RunQueued(this)) {
    }
  }
  // At most the owner's own count left: every job has finished with the group.
  if (pending_.load(std::memory_order_acquire) <= 1) {
    pending_.store(0, std::memory_order_relaxed);
    return;
  }
  if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) return;
  if (plat::SpinWhile([this] { return owner_.load(std::memory_order_acquire) != kLastJobDone; }))
    return;
  if (owner_.exchange(kOwnerAsleep, std::memory_order_acq_rel) == kLastJobDone) return;
  // The last job saw the owner asleep and releases once; its lock is held until it has left
  // the semaphore.
  completion_->acquire();
  std::lock_guard<std::mutex> lock(doneLock_);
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
