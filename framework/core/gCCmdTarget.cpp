/*
 * Routes messages to two process-wide targets held as plain pointers, neither owned nor locked
 * here. The base handlers answer 0, so a message that no subclass overrides counts as not handled.
 */
#include "framework/core/gCCmdTarget.h"

namespace {
gCCmdTarget* gUITarget = nullptr;
gCCmdTarget* gEngineTarget = nullptr;

int64_t Forward(gCCmdTarget* target, uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // An unset target gives the same 0 as an unhandled message, so the caller cannot tell them
  // apart.
  return target ? target->HandleMessage(id, a, b, flag) : 0;
}
}  // namespace

uint32_t gCCmdTarget::OnBroadcast(uint32_t id, uint64_t param, uint64_t value) {
  return StubReturnZero(id, param, value);
}

int64_t gCCmdTarget::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  return StubReturnZero(id, a, b, flag);
}

int64_t gCCmdTarget::ForwardToUI(uint32_t id, uint64_t a, uint64_t b) {
  return Forward(gUITarget, id, a, b, 1);
}

int64_t gCCmdTarget::ForwardToEngine(uint32_t id, uint64_t a, uint64_t b) {
  return Forward(gEngineTarget, id, a, b, 1);
}

int64_t gCCmdTarget::ForwardToUINoFlag(uint32_t id, uint64_t a, uint64_t b) {
  return Forward(gUITarget, id, a, b, 0);
}

int64_t gCCmdTarget::ForwardToEngineNoFlag(uint32_t id, uint64_t a, uint64_t b) {
  return Forward(gEngineTarget, id, a, b, 0);
}

// Stores the pointer only: set null before the target is destroyed, or the next forward calls
// through a dangling pointer.
void SetUICommandTarget(gCCmdTarget* target) { gUITarget = target; }
void SetEngineCommandTarget(gCCmdTarget* target) { gEngineTarget = target; }
gCCmdTarget* GetUICommandTarget() { return gUITarget; }
gCCmdTarget* GetEngineCommandTarget() { return gEngineTarget; }
