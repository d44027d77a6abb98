/*
 * Passes messages between threads through a deque guarded by one mutex. Posting changes the state
 * under the lock, then wakes a thread blocked in WaitForPost and calls the waker. Quit is a flag
 * beside the deque, so messages already queued can still be taken after it is set.
 */
#include "platform/MessageQueue.h"

#include <chrono>

namespace plat {

void MessageQueue::Post(Message m) {
  std::function<void()> waker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(m));
    // Copied under the lock but called after it is released: the mutex is not recursive, so a
    // waker that calls back into the queue would otherwise deadlock.
    waker = waker_;
  }
  posted_.notify_all();
  if (waker) waker();
}

void MessageQueue::PostQuit(int code) {
  std::function<void()> waker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    quitCode_ = code;
    waker = waker_;
  }
  posted_.notify_all();
  if (waker) waker();
}

bool MessageQueue::QuitPosted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return quit_;
}

int MessageQueue::QuitCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return quitCode_;
}

bool MessageQueue::TryTake(Message& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (queue_.empty()) return false;
  out = std::move(queue_.front());
  queue_.pop_front();
  return true;
}

bool MessageQueue::WaitForPost(int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The quit flag stays set until Clear, so after PostQuit each wait returns true at once, even
  // with nothing queued; a true answer does not promise a message.
  auto ready = [this] { return !queue_.empty() || quit_; };
  if (timeoutMs < 0) {
    posted_.wait(lock, ready);
    return true;
  }
  return posted_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

bool MessageQueue::Peek(Message& out, WindowId window, uint32_t idMin, uint32_t idMax,
                        bool remove) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool anyId = idMin == 0 && idMax == 0;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (window != 0 && it->window != window) continue;
    if (!anyId && (it->id < idMin || it->id > idMax)) continue;
    if (remove) {
      out = std::move(*it);
      queue_.erase(it);
    } else {
      out = *it;
    }
    return true;
  }
  return false;
}

size_t MessageQueue::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size();
}

void MessageQueue::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  quit_ = false;
  quitCode_ = 0;
}

void MessageQueue::SetWaker(std::function<void()> waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  waker_ = std::move(waker);
}

}  // namespace plat
