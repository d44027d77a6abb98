#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"

// The listeners that broadcasts reach after the application and before the main window's widget
// tree, in the order they registered. The hub does not own them.
class CMessageHub : public gCCmdTarget {
 public:
  ~CMessageHub() override = default;

  // Offers the message to each listener in turn; the first non-zero answer ends it.
  uint32_t OnBroadcast(uint32_t id, uint64_t a, uint64_t b) override { return Broadcast(id, a, b); }
  virtual uint32_t Broadcast(uint32_t id, uint64_t a, uint64_t b);

  // A listener added twice is called twice. kStatusNoMemory when the list cannot grow.
  gCStatus AddListener(gCCmdTarget* listener);
  // Removes the first registration of the listener; nothing when it has none.
  void RemoveListener(gCCmdTarget* listener);
  int32_t ListenerCount() const { return listeners_.Count(); }

 private:
  gCArray<gCCmdTarget*> listeners_;
};
