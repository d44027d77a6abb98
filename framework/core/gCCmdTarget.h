#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"

// Every object that receives messages. HandleMessage's convention: a is usually the sender and
// b points to the value; for a property a non-zero flag sets it from *b (or carries out the
// command) and flag 0 stores the current value into *b. 0 means not handled.
class gCCmdTarget : public gCBaseObject {
 public:
  virtual ~gCCmdTarget() = default;

  // A broadcast (message hub); non-zero consumes it and ends the broadcast.
  virtual uint32_t OnBroadcast(uint32_t id, uint64_t param, uint64_t value);
  virtual int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);

  // The one fixed route to the two global targets; not virtual, since no class may change it
  // and the object they are called on plays no part. 0 while the target is not set.
  int64_t ForwardToUI(uint32_t id, uint64_t a, uint64_t b);
  int64_t ForwardToEngine(uint32_t id, uint64_t a, uint64_t b);
  int64_t ForwardToUINoFlag(uint32_t id, uint64_t a, uint64_t b);
  int64_t ForwardToEngineNoFlag(uint32_t id, uint64_t a, uint64_t b);
};

// The UI manager and the engine backbone, as the rest of the program reaches them. Written only
// through these setters, on the main thread; both are null at start.
void SetUICommandTarget(gCCmdTarget* target);
void SetEngineCommandTarget(gCCmdTarget* target);
gCCmdTarget* GetUICommandTarget();
gCCmdTarget* GetEngineCommandTarget();

// Whether a message's parameter names the object. Compared at pointer width: in the 32-bit build
// gcc sign-extends a pointer cast straight to 64 bits and a cast through uintptr_t does not, so
// the same object above 2 GiB (the stack, run natively) arrives in two forms.
inline bool ParamIsObject(uint64_t param, const void* object) {
  return static_cast<uintptr_t>(param) == reinterpret_cast<uintptr_t>(object);
}
