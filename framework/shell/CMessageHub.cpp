#include "framework/shell/CMessageHub.h"

uint32_t CMessageHub::Broadcast(uint32_t id, uint64_t a, uint64_t b) {
  // The count is taken once: a listener added meanwhile is not called, and a removal that
  // shortens the list ends the walk early instead of reading past it.
  const int32_t count = listeners_.Count();
  for (int32_t i = 0; i < count; ++i) {
    gCCmdTarget* listener = listeners_.GetAtChecked(i);
    if (listener == nullptr) continue;
    const uint32_t r = listener->OnBroadcast(id, a, b);
    if (r != 0) return r;
  }
  return 0;
}

gCStatus CMessageHub::AddListener(gCCmdTarget* listener) { return listeners_.Add(listener); }

void CMessageHub::RemoveListener(gCCmdTarget* listener) {
  for (int32_t i = 0; i < listeners_.Count(); ++i) {
    if (listeners_[i] == listener) {
      listeners_.RemoveAt(i);
      return;
    }
  }
}
