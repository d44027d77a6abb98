/*
 * Resolves host names in the background and reports results as window messages. One worker takes
 * jobs in the order they were queued and gives each a thread of its own, because a running
 * resolver call cannot be interrupted; the worker waits on the shared outcome until it is done,
 * the time limit passes or Stop abandons it. The address goes into the caller's answer object
 * before the message is posted. Lookups still queued or unanswered when Stop runs get no message,
 * and a later LookupHost starts a new worker.
 */
#include "platform/HostLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/Sockets.h"

namespace plat {
namespace {

constexpr uint32_t kDefaultTimeoutMs = 10000;

struct Job {
  std::string name;
  uint64_t ticket = 0;
  WindowId window = 0;
  std::shared_ptr<HostLookupAnswer> answer;
  // Not owned: the queue must live until the answer is posted or StopHostLookups has returned.
  MessageQueue* queue = nullptr;
};

// One lookup's outcome. The thread that runs the lookup holds it too, since a lookup past its
// time limit is left to end by itself and may outlive the worker and the service.
struct Outcome {
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  bool abandoned = false;
  uint32_t error = 0;
  uint32_t address = 0;
};

struct Overdue {
  std::thread thread;
  std::shared_ptr<Outcome> outcome;
};

bool IsDone(Outcome& o) {
  std::lock_guard<std::mutex> lock(o.mutex);
  return o.done;
}

class LookupService {
 public:
  ~LookupService() { Stop(); }

  uint32_t Start(Job job) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!worker_.joinable()) {
      stop_ = false;
      try {
        worker_ = std::thread(&LookupService::Body, this);
      } catch (const std::system_error&) {
        return sockerr::NoBuffers;
      }
    }
    jobs_.push_back(std::move(job));
    wake_.notify_all();
    return 0;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      jobs_.clear();
      if (current_) {
        std::lock_guard<std::mutex> inner(current_->mutex);
        current_->abandoned = true;
        current_->changed.notify_all();
      }
      wake_.notify_all();
    }
    // Joined without mutex_ held: the worker needs that lock to clear current_ before it can
    // leave.
    if (worker_.joinable()) worker_.join();
    // Only lookups the system still runs are left: joining them would hold the exit.
    for (Overdue& o : overdue_) {
      if (IsDone(*o.outcome))
        o.thread.join();
      else
        o.thread.detach();
    }
    overdue_.clear();
  }

  // Both settings are read afresh for each lookup, so a change leaves a wait already begun as it
  // is.
  std::atomic<uint32_t> timeoutMs{kDefaultTimeoutMs};
  std::atomic<HostResolver> resolver{nullptr};

 private:
  void Body() {
    for (;;) {
      Job job;
      std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (stop_) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the pop, so Stop either has the worker see stop_ before
        // taking a job or finds the outcome to abandon.
        current_ = outcome;
      }
      const bool stopped = Run(job, outcome);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        current_.reset();
      }
      ReapOverdue();
      if (stopped) return;
    }
  }

  // Runs one lookup within the time limit and posts its answer; true when the service stops.
  bool Run(const Job& job, const std::shared_ptr<Outcome>& outcome) {
    HostResolver resolve = resolver.load();
    if (resolve == nullptr) resolve = &ResolveWithSystem;
    std::thread thread;
    try {
      // The thread captures copies alone, not this or job, so it can finish after both are gone.
      thread = std::thread([outcome, name = job.name, resolve] {
        uint32_t address = 0;
        const uint32_t error = resolve(name, address);
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->done = true;
        outcome->error = error;
        outcome->address = address;
        outcome->changed.notify_all();
      });
    } catch (const std::system_error&) {
      // No thread runs, so the outcome is filled in here; the wait below then returns at once and
      // the failure is posted like any answer.
      std::lock_guard<std::mutex> lock(outcome->mutex);
      outcome->done = true;
      outcome->error = sockerr::NoRecovery;
    }
    const auto limit = std::chrono::milliseconds(timeoutMs.load());
    bool done = false;
    bool abandoned = false;
    uint32_t error = 0;
    uint32_t address = 0;
    {
      std::unique_lock<std::mutex> lock(outcome->mutex);
      outcome->changed.wait_for(lock, limit, [&] { return outcome->done || outcome->abandoned; });
      done = outcome->done;
      // A result that arrived beats a stop: it is still posted, and Body then leaves through
      // stop_.
      abandoned = outcome->abandoned && !done;
      error = done ? outcome->error : sockerr::TryAgain;
      address = outcome->address;
    }
    if (thread.joinable()) {
      if (done)
        thread.join();
      else
        overdue_.push_back({std::move(thread), outcome});
    }
    if (abandoned) return true;
    if (error == 0) std::memcpy(job.answer->bytes.data(), &address, sizeof address);
    Message m;
    m.window = job.window;
    m.id = msg::HostLookupDone;
    m.w = job.ticket;
    // The error takes bits 16 to 31 and the low half stays 0: error 5 becomes 327680, success 0.
    m.l = static_cast<int64_t>(static_cast<uint64_t>(error & 0xFFFF) << 16);
    job.queue->Post(std::move(m));
    return false;
  }

  void ReapOverdue() {
    for (size_t i = 0; i < overdue_.size();) {
      if (IsDone(*overdue_[i].outcome)) {
        // The thread sets done as its last step, so this join is brief.
        overdue_[i].thread.join();
        overdue_.erase(overdue_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::shared_ptr<Outcome> current_;
  bool stop_ = false;
  std::thread worker_;
  // Touched by the worker, and by Stop only after the worker has been joined.
  std::vector<Overdue> overdue_;
};

LookupService& Service() {
  static LookupService service;
  return service;
}

}  // namespace

uint32_t HostLookupAnswer::FirstAddress() const {
  uint32_t address = 0;
  std::memcpy(&address, bytes.data(), sizeof address);
  return address;
}

uint32_t LookupHost(const std::string& name, uint64_t ticket, WindowId window,
                    std::shared_ptr<HostLookupAnswer> answer, MessageQueue& queue) {
  if (!answer) return sockerr::Fault;
  Job job;
  job.name = name;
  job.ticket = ticket;
  job.window = window;
  job.answer = std::move(answer);
  job.queue = &queue;
  return Service().Start(std::move(job));
}

void StopHostLookups() { Service().Stop(); }

void SetHostLookupTimeout(uint32_t milliseconds) {
  // Zero brings back the default of 10000 milliseconds.
  Service().timeoutMs.store(milliseconds == 0 ? kDefaultTimeoutMs : milliseconds);
}

void SetHostResolver(HostResolver resolver) { Service().resolver.store(resolver); }

uint32_t ResolveWithSystem(const std::string& name, uint32_t& address) {
  address = 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the list from repeating an address for each type.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int r = getaddrinfo(name.c_str(), nullptr, &hints, &list);
  if (r != 0) {
    switch (r) {
      case EAI_NONAME:
        return sockerr::HostNotFound;
      case EAI_AGAIN:
        return sockerr::TryAgain;
      case EAI_NODATA:
      case EAI_ADDRFAMILY:
        return sockerr::NoData;
      default:
        return sockerr::NoRecovery;
    }
  }
  uint32_t error = sockerr::NoData;
  for (const addrinfo* i = list; i != nullptr; i = i->ai_next) {
    if (i->ai_family != AF_INET || i->ai_addr == nullptr) continue;
    sockaddr_in a{};
    std::memcpy(&a, i->ai_addr, sizeof a);
    std::memcpy(&address, &a.sin_addr.s_addr, sizeof address);
    error = 0;
    break;
  }
  freeaddrinfo(list);
  return error;
}

}  // namespace plat
