#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Message.h"

namespace plat {

// The program's one message queue. Any thread may post; only the main thread takes.
// Messages from one thread keep their order.
class MessageQueue {
 public:
  void Post(Message m);
  // Asks the loop to end once what is queued has been taken; Take then answers false.
  void PostQuit(int code);
  bool QuitPosted() const;
  int QuitCode() const;

  // Non-blocking: takes the oldest message, or false when none is queued.
  bool TryTake(Message& out);
  // Waits until a message is queued or quit is posted, without taking it; false on timeout.
  bool WaitForPost(int timeoutMs);
  // Oldest message for `window` (0 = any) with an id in [idMin, idMax] (both 0 = any id).
  bool Peek(Message& out, WindowId window, uint32_t idMin, uint32_t idMax, bool remove);
  size_t Size() const;
  void Clear();

  // Called after every post (from the posting thread) so a native loop can wake.
  void SetWaker(std::function<void()> waker);

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Message> queue_;
  std::function<void()> waker_;
  bool quit_ = false;
  int quitCode_ = 0;
};

}  // namespace plat
