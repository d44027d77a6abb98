#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <semaphore>

#include "framework/core/gCStatus.h"

namespace plat {
class WorkerPool;
}

// A task group: the owner queues independent pieces of work (bands of an image, dab kernels),
// waits once for all of them and destroys the group. With threading off every piece runs at
// once on the caller's thread, so callers need no second code path.
//
// Use once: Init, any number of Queue / QueueFunction, one Wait, Destroy. Jobs may run on any
// thread, in any order, several at a time; they share nothing through the group.
class WorkerJob {
 public:
  using ObjectFunction = uint32_t (*)(void* object, uint64_t argument);
  using Function = uint32_t (*)(uint64_t argument);

  // A queued piece of work, allocated through the allocation hooks and freed after it ran.
  struct JobRecord {
    ObjectFunction objectFunction;
    Function function;
    uint32_t form;  // 1: objectFunction(object, argument); 0: function(argument)
    void* object;
    uint64_t argument;
    WorkerJob* group;
  };

  // `pool` null means the process's shared pool.
  void Init(plat::WorkerPool* pool = nullptr);
  // kStatusNoMemory when the job record cannot be allocated; nothing is queued then and the caller
  // decides whether to run the piece itself. Results of job functions are ignored.
  gCStatus Queue(ObjectFunction fn, void* object, uint64_t argument);
  gCStatus QueueFunction(Function fn, uint64_t argument);
  // fn(objects[i], 0) for each i < n, handed to the pool at once: one lock, and the threads
  // asleep woken together. How many were queued, from the front; a record that cannot be
  // allocated stops it, and the caller decides about the rest as after a failed Queue.
  uint32_t QueueAll(ObjectFunction fn, void* const* objects, uint32_t n);
  // Returns when every queued job has finished. Jobs of this group still waiting in the pool
  // are run on the calling thread rather than waited for, so a job may wait for a group of its
  // own even when every pool thread is busy. Jobs running elsewhere are waited for awake a
  // short while before the owner sleeps: they are often about to finish, and a sleeping
  // owner is slow to wake on a busy machine.
  void Wait();
  void Destroy();

  // Runs one record's job, reports it done to its group and frees the record. 0 for null.
  static uint32_t RunJob(JobRecord* record);
  // Called after each job: the last one wakes an owner asleep in Wait.
  void JobDone();

  // Process-wide threading switch (on by default).
  static void SetThreading(uint32_t on);
  static uint32_t Threading();
  // Process-wide worker count, never below 1 (1 by default until platform set-up).
  static void SetWorkerCount(int32_t count);
  static int32_t WorkerCount();
  // How many bands callers split work into: min(2n + 1, 8) for n workers when threading is
  // on and n >= 2, else 1. Work whose result depends on the split uses kMaxBands always.
  static uint32_t BandCount();
  static constexpr uint32_t kMaxBands = 8;

 private:
  gCStatus Submit(const JobRecord& job);

  // Queued and unfinished jobs, plus 1 for the owner until it waits: the job that takes it to
  // 0 is the last and the owner is waiting for it.
  std::atomic<uint32_t> pending_{0};
  // The owner's side of the hand-over with the last job: awake and looking, asleep on the
  // semaphore, or the last job has finished with the group. A looking owner needs no release,
  // so a join costs no system call unless the owner slept.
  enum : uint32_t { kOwnerLooking = 0, kOwnerAsleep = 1, kLastJobDone = 2 };
  std::atomic<uint32_t> owner_{kOwnerLooking};
  // Released once, by the last job, for an owner that sleeps.
  std::optional<std::counting_semaphore<10000>> completion_;
  // Held by the last job while it releases, so the owner destroys nothing it still touches.
  std::mutex doneLock_;
  plat::WorkerPool* pool_ = nullptr;
};
