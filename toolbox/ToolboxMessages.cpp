// What the toolbox follows: the name prompt's answers, removed layers, stencils and
// references, and the clear request.
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxHost.h"

// Finds the object a name prompt was opened for from the data stored with the sender. The mark
// must match first, so prompts raised for other purposes yield null. The id is range-checked
// before the cast, as 0x100000005 would otherwise shrink to 5 and pick a different object.
CKV4ToolboxObject* CKV4Toolbox::PromptedObject(uint64_t sender) {
  ToolboxHost* host = GetToolboxHost();
  int64_t mark = 0;
  int64_t id = 0;
  if (!host->FindPromptData(sender, tbx::kKeyPromptKind, &mark) ||
      mark != static_cast<int64_t>(tbx::kTextNamePrompt) ||
      !host->FindPromptData(sender, tbx::kKeyObjectId, &id) || id < 0 || id > 0xFFFFFFFFll)
    return nullptr;
  return FindObject(static_cast<uint32_t>(id));
}

int64_t CKV4Toolbox::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case tbx::kMsgLayersChanged:
      if (b != 0) (void)ValidateLayerEntries();  // always kStatusOk
      return 0;
    case tbx::kMsgPromptOk: {
      CKV4ToolboxObject* object = PromptedObject(a);
      if (object == nullptr) return 0;
      const auto* text = reinterpret_cast<const gCString*>(static_cast<uintptr_t>(b));
      // Empty text, or text equal to the name already displayed, leaves the stored name untouched.
      if (text != nullptr && !text->IsEmpty() &&
          !ToolboxTextsEqual(*text, object->GetDisplayName()))
        object->SetName(*text);
      // Sent even when the name stayed the same: accepting the prompt is what announces the
      // object.
      Broadcast(tbx::kMsgObjectAdded, ToolboxPtr(object));
      return 0;
    }
    case tbx::kMsgPromptCancel:
      // Cancelling discards the object itself, not just the typed name.
      if (CKV4ToolboxObject* object = PromptedObject(a))
        (void)RemoveObject(object->GetId(), 0);  // always kStatusOk
      return 0;
    case tbx::kMsgStencilRemoved:
      (void)RemoveStencilEntries(static_cast<uint32_t>(b));  // always kStatusOk
      return 0;
    case tbx::kMsgReferenceClosed:
    case tbx::kMsgReferenceDeleted: {
      uint32_t reference = 0;
      // A non-zero pane that resolves to no reference removes nothing; the null form is reached
      // only when b is 0.
      if (GetToolboxHost()->ReferenceIdOfPane(b, &reference))
        (void)RemoveReferenceEntries(&reference);  // always kStatusOk
      else if (b == 0)
        (void)RemoveReferenceEntries(nullptr);
      return 0;
    }
    case tbx::kMsgClearToolbox:
      (void)Clear();  // always kStatusOk
      return 0;
    default:
      return 0;
  }
}
