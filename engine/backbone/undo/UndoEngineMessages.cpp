// The backbone's undo rows, for its dispatcher to call.
#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/layers/canvas/CCanvas.h"

namespace {

constexpr uint32_t kMsgUndo = 0xFF000007;
constexpr uint32_t kMsgRedo = 0xFF000008;
constexpr uint32_t kMsgCanUndo = 0xFF00107F;
constexpr uint32_t kMsgCanRedo = 0xFF001080;
constexpr uint32_t kMsgStencilsChanged = 0xFF001084;
constexpr uint32_t kMsgStencilsRemoved = 0xFF001085;
constexpr uint32_t kMsgStencilAdded = 0xFF001086;
constexpr uint32_t kMsgStencilCreated = 0xFF001087;
constexpr uint32_t kMsgModified = 0xFF00000D;
constexpr uint32_t kAllStencils = 0xFFFFFFFFu;

}  // namespace

int64_t CDWXUndoManager::HandleEngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)flag;
  switch (id) {
    case kMsgViewChange:
      // Watched, not claimed: the view change goes on down the chain.
      viewChanging_ = b == 0;
      return -1;
    case kMsgUndo:
    case kMsgRedo:
      // Refused while a stroke holds the layers or the view is changing.
      if (!canvas_ || canvas_->IsStrokeActive() || viewChanging_) return kStatusOk;
      Step(id == kMsgUndo ? 1 : 0);
      (void)ForwardToEngine(kMsgModified, 0, 0);  // a notice; no answer expected
      return kStatusOk;
    case kMsgCanUndo:
    case kMsgCanRedo:
      if (b) {
        *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) =
            static_cast<int32_t>(id == kMsgCanUndo ? CanUndo() : CanRedo());
      }
      return kStatusOk;
    case kMsgStencilsChanged:
    case kMsgStencilsRemoved:
      // b: the stencil's id, or null for every stencil.
      (void)RecordStencils(
          b ? *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(b)) : kAllStencils,
          id == kMsgStencilsRemoved ? 1 : 0);
      return kStatusOk;
    case kMsgStencilAdded:
      if (b)
        (void)RecordStencilAdded(*reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(b)));
      return kStatusOk;
    case kMsgStencilCreated:
      // a: the new stencil's id (none: nothing), b: the value it was made from.
      if (a) {
        (void)RecordStencilCreated(static_cast<uint32_t>(b),
                                   *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(a)));
      }
      return kStatusOk;
    default:
      return -1;
  }
}

void CDWXUndoManager::UndoFailedCommand(const UndoJournalMark& before) {
  // A command that failed before it wrote its record has nothing to take back: an undo then
  // would take back the user's previous action.
  if (GetMark() == before) return;
  Step(1);
}
