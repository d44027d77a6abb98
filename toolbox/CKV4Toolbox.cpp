// The toolbox's life, its holders and the adding, finding and removing of objects.
#include "toolbox/CKV4Toolbox.h"

#include <new>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxIdObjects.h"

namespace {

// Keeps the toolbox's objects in holders, one for each kind, made when the first object of that
// kind is added. A second list points at those objects that are pinned, so an entry there must go
// before or together with its object. Adding and removing end in notices to the UI, and a named
// object is added through a prompt whose answer comes back later. The first toolbox made while
// none is registered is stored here, and Get returns it until it is destroyed, or null when there
// is none.
CKV4Toolbox* gLiveToolbox = nullptr;

}  // namespace

CKV4Toolbox::CKV4Toolbox() {
  if (gLiveToolbox == nullptr) gLiveToolbox = this;
  gCMemFile stored;
  uint32_t size = 0;
  // The stored size replaces the member's default only if the record is found, rewound and read; a
  // missing or short record leaves the default.
  if (GetToolboxHost()->ReadBlob(tbx::kWorkbenchSizeRecord, &stored) == kStatusOk &&
      stored.Rewind() == kStatusOk && stored.ReadUInt32(&size) == kStatusOk)
    workbenchSize_ = size;
}

CKV4Toolbox::~CKV4Toolbox() {
  for (int32_t i = holders_.Count() - 1; i >= 0; --i) delete holders_[i];
  (void)holders_.Free();  // freeing cannot fail
  (void)pinnedObjects_.Free();
  (void)pinnedSwatches_.Free();
  // Only the registered toolbox clears the entry, so the end of a second one leaves the first
  // reachable.
  if (gLiveToolbox == this) gLiveToolbox = nullptr;
}

CKV4Toolbox* CKV4Toolbox::Get() { return gLiveToolbox; }

// What the value means depends on the message: an object's pointer when it is added, its plain id
// when it is removed, as the object is gone by then, and 0 for notices about the whole toolbox.
void CKV4Toolbox::Broadcast(uint32_t id, uint64_t value) {
  (void)ForwardToUI(id, ToolboxPtr(this), value);  // a notice
}

void CKV4Toolbox::MarkModified() {
  (void)ForwardToEngine(tbx::kMsgModified, ToolboxPtr(this), 0);  // a notice
}

// The search comes before the creation, which keeps it to one holder per kind. Null means that
// there is none and none was asked for, or that the new one could not be stored.
CKV4ToolboxObjectHolder* CKV4Toolbox::GetHolder(uint32_t kind, bool create) {
  for (CKV4ToolboxObjectHolder* holder : holders_)
    if (holder->GetKind() == kind) return holder;
  if (!create) return nullptr;
  auto* holder = new CKV4ToolboxObjectHolder(kind);
  if (holder == nullptr) return nullptr;
  if (holders_.Add(holder) != kStatusOk) {
    delete holder;
    return nullptr;
  }
  return holder;
}

// Takes over the object whatever the result: it is deleted on failure and also when an equal one
// is already held, which still returns kStatusOk. A caller must therefore not use the pointer
// afterwards on the strength of the status. A quiet add sends the added notice but neither prompts
// nor pins.
gCStatus CKV4Toolbox::AddObject(CKV4ToolboxObject* object, uint32_t quiet) {
  if (object == nullptr) return kStatusBadParameter;
  CKV4ToolboxObjectHolder* holder = GetHolder(object->GetKind(), true);
  if (holder == nullptr) {
    delete object;
    return kStatusBadParameter;
  }
  if (holder->ContainsSameAs(*object)) {
    delete object;
    return kStatusOk;
  }
  if (holder->Append(object) != kStatusOk) {
    delete object;
    return kStatusBadParameter;
  }
  if (quiet == 0 && object->CanRename() != 0) {
    // The added notice waits for the prompt's answer.
    (void)PromptForName(object);  // a prompt that cannot open leaves the object unnamed
    (void)PinObject(object);      // newly held: never pinned yet
    return kStatusOk;
  }
  Broadcast(tbx::kMsgObjectAdded, ToolboxPtr(object));
  if (quiet == 0) (void)PinObject(object);  // newly held: never pinned yet
  return kStatusOk;
}

// Returns kStatusOk even for an id that no holder has, and with notify set the removed notice goes
// out then too.
gCStatus CKV4Toolbox::RemoveObject(uint32_t objectId, uint32_t notify) {
  for (int32_t h = holders_.Count() - 1; h >= 0; --h) {
    CKV4ToolboxObjectHolder* holder = holders_[h];
    CKV4ToolboxObject* found = nullptr;
    for (CKV4ToolboxObject* object : holder->Objects())
      if (object != nullptr && object->GetId() == objectId) {
        found = object;
        break;
      }
    if (found == nullptr) continue;
    // The pin is looked up by pointer while the object is still held; a negative index means it
    // was not pinned.
    const int32_t pinned = IndexOfPinned(found);
    if (pinned >= 0) {
      pinnedObjects_.RemoveAt(pinned);
      RenumberPinned();
    }
    (void)holder->Remove(objectId);  // found above: it is there
    break;
  }
  if (notify != 0) Broadcast(tbx::kMsgObjectRemoved, objectId);
  return kStatusOk;
}

// A null pointer means all references: they are removed without notices of their own and one
// contents-changed notice follows. Otherwise the last entry with that id is removed with its own
// notice, and no match sends nothing.
gCStatus CKV4Toolbox::RemoveReferenceEntries(const uint32_t* referenceId) {
  CKV4ToolboxObjectHolder* holder = GetHolder(tbx::kKindReference, false);
  if (holder == nullptr) return kStatusOk;
  for (int32_t i = holder->Objects().Count() - 1; i >= 0; --i) {
    // The count is read again because a removal shrinks the list during the loop; going backwards
    // keeps the entries not yet visited at their indexes.
    if (i >= holder->Objects().Count()) continue;
    auto* reference = dynamic_cast<CKV4ToolboxRef*>(holder->Objects()[i]);
    if (reference == nullptr) continue;
    if (referenceId == nullptr) {
      (void)RemoveObject(reference->GetId(), 0);  // always kStatusOk
    } else if (reference->GetReferenceId() == *referenceId) {
      return RemoveObject(reference->GetId(), 1);
    }
  }
  if (referenceId == nullptr) Broadcast(tbx::kMsgContentsChanged, 0);
  return kStatusOk;
}

// Works as RemoveReferenceEntries does, but here the id 0 stands for all stencils, so no single
// stencil can be addressed by 0.
gCStatus CKV4Toolbox::RemoveStencilEntries(uint32_t stencilId) {
  CKV4ToolboxObjectHolder* holder = GetHolder(tbx::kKindStencil, false);
  if (holder == nullptr) return kStatusOk;
  for (int32_t i = holder->Objects().Count() - 1; i >= 0; --i) {
    if (i >= holder->Objects().Count()) continue;
    auto* stencil = dynamic_cast<CKV4ToolboxStencil*>(holder->Objects()[i]);
    if (stencil == nullptr) continue;
    if (stencilId == 0) {
      (void)RemoveObject(stencil->GetId(), 0);  // always kStatusOk
    } else if (stencil->GetStencilId() == stencilId) {
      return RemoveObject(stencil->GetId(), 1);
    }
  }
  if (stencilId == 0) Broadcast(tbx::kMsgContentsChanged, 0);
  return kStatusOk;
}

// Drops whole holders instead of going through RemoveObject, so there is one notice for
// everything. The pinned objects' list is emptied with them, while the pinned swatches stay.
gCStatus CKV4Toolbox::RemoveAllObjects() {
  for (int32_t i = holders_.Count() - 1; i >= 0; --i) {
    delete holders_[i];
    holders_.RemoveAt(i);
  }
  (void)pinnedObjects_.Free();  // freeing cannot fail
  Broadcast(tbx::kMsgAllDestroyed, 0);
  return kStatusOk;
}

gCStatus CKV4Toolbox::Clear() {
  (void)RemoveAllObjects();  // always kStatusOk
  // The local swatches are kept by the host and not in a holder, so RemoveAllObjects does not
  // reach them.
  GetToolboxHost()->ClearLocalSwatches(true);
  Broadcast(tbx::kMsgContentsChanged, 0);
  return kStatusOk;
}

CKV4ToolboxObject* CKV4Toolbox::FindObject(uint32_t objectId) {
  for (CKV4ToolboxObjectHolder* holder : holders_)
    for (CKV4ToolboxObject* object : holder->Objects())
      if (object != nullptr && object->GetId() == objectId) return object;
  return nullptr;
}

// The command, category and path must all match; the first such preset in the holder's order is
// returned, and a missing holder is not created.
CKV4ToolboxPreset* CKV4Toolbox::FindPreset(uint32_t toolCommand, const gCString& category,
                                           const gCString& path) {
  CKV4ToolboxObjectHolder* holder = GetHolder(tbx::kKindPreset, false);
  if (holder == nullptr) return nullptr;
  for (CKV4ToolboxObject* object : holder->Objects()) {
    auto* preset = dynamic_cast<CKV4ToolboxPreset*>(object);
    if (preset != nullptr && preset->GetToolCommand() == toolCommand &&
        ToolboxTextsEqual(preset->GetCategory(), category) &&
        ToolboxTextsEqual(preset->GetItemPath(), path))
      return preset;
  }
  return nullptr;
}

uint32_t CKV4Toolbox::GetObjectCount() const {
  uint32_t count = 0;
  for (const CKV4ToolboxObjectHolder* holder : holders_)
    count += static_cast<uint32_t>(holder->Objects().Count());
  return count;
}

// Local swatches count too: a toolbox with no objects and one swatch has contents.
bool CKV4Toolbox::HasContents() {
  return GetObjectCount() != 0 || GetToolboxHost()->LocalSwatchCount() > 0;
}

// Stops at the first holder that fails and returns its status; what earlier holders added stays in
// the array.
gCStatus CKV4Toolbox::CollectObjects(gCArray<CKV4ToolboxObject*>& out) const {
  for (const CKV4ToolboxObjectHolder* holder : holders_)
    if (const gCStatus status = holder->AppendObjectsTo(out)) return status;
  return kStatusOk;
}

gCStatus CKV4Toolbox::PromptForName(CKV4ToolboxObject* object) {
  if (object == nullptr) return kStatusBadParameter;
  CKV3StringPromptSetup setup(tbx::kTextNamePrompt, IPoint{}, object->GetDisplayName(), -1,
                              gCString(), -1);
  // The cancel matters: it takes the new object out again.
  setup.reportCancel = 1;
  // Places the prompt at the pointer; without an application the position stays at its initial
  // value.
  if (CAppBase* app = GetApp()) app->GetPointerPosition(setup.position);
  // The prompt carries the object's id and not its pointer, so the answer can be matched to the
  // object through the holders.
  if (AddCustomData(&setup.customItems, tbx::kKeyPromptKind, tbx::kTextNamePrompt) != kStatusOk ||
      AddCustomData(&setup.customItems, tbx::kKeyObjectId, object->GetId()) != kStatusOk)
    return kStatusNoMemory;
  (void)GetUiHost()->HandleCommand(tbx::kCommandShowStringPrompt, &setup, this);  // always 0
  return kStatusOk;
}
