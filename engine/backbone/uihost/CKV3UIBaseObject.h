#pragma once
#include <cstdint>

#include "framework/core/gCCmdTarget.h"

class CWidget;
class UiHost;

// The base of every UI data manager, pane and the toolbox: while it lives it is registered with
// the interface host installed when it was made, so the host can pass every notification to
// every live UI object without other bookkeeping.
class CKV3UIBaseObject : public gCCmdTarget {
 public:
  // Registers with the installed host; the owner stays null when the host keeps no objects.
  CKV3UIBaseObject();
  // Unregisters from the host installed now, which need not be the owner: an object that
  // outlives its host must not reach back into it.
  ~CKV3UIBaseObject() override;
  CKV3UIBaseObject(const CKV3UIBaseObject&) = delete;
  CKV3UIBaseObject& operator=(const CKV3UIBaseObject&) = delete;

  // 0: not handled.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // A pane's root widget; null for objects that show nothing.
  virtual CWidget* GetRootWidget() { return nullptr; }

  UiHost* GetOwner() const { return owner_; }

 private:
  UiHost* owner_ = nullptr;
};
