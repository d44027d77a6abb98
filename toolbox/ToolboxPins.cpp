// The workbench's pins: the pinned objects in workbench order and the pinned swatch ids.
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxIdObjects.h"

int32_t CKV4Toolbox::IndexOfPinned(const CKV4ToolboxObject* object) const {
  for (int32_t i = 0; i < pinnedObjects_.Count(); ++i)
    if (pinnedObjects_[i] == object) return i;
  return -1;
}

void CKV4Toolbox::RenumberPinned() {
  for (int32_t i = 0; i < pinnedObjects_.Count(); ++i)
    if (pinnedObjects_[i] != nullptr) pinnedObjects_[i]->SetWorkbenchPosition(i);
}

gCStatus CKV4Toolbox::PinObject(CKV4ToolboxObject* object) {
  if (object == nullptr || IndexOfPinned(object) >= 0) return kStatusBadParameter;
  if (const gCStatus status = pinnedObjects_.Add(object)) return status;
  object->SetWorkbenchPosition(pinnedObjects_.Count() - 1);
  MarkModified();
  Broadcast(tbx::kMsgObjectPinned, ToolboxPtr(object));
  return kStatusOk;
}

gCStatus CKV4Toolbox::UnpinObject(CKV4ToolboxObject* object) {
  const int32_t index = object != nullptr ? IndexOfPinned(object) : -1;
  if (index < 0) return kStatusBadParameter;
  pinnedObjects_.RemoveAt(index);
  RenumberPinned();
  object->SetWorkbenchPosition(-1);
  MarkModified();
  Broadcast(tbx::kMsgObjectUnpinned, ToolboxPtr(object));
  return kStatusOk;
}

bool CKV4Toolbox::IsObjectPinned(uint32_t objectId) const {
  for (const CKV4ToolboxObject* object : pinnedObjects_)
    if (object != nullptr && object->GetId() == objectId) return true;
  return false;
}

gCStatus CKV4Toolbox::MovePinnedObject(CKV4ToolboxObject* object, int32_t index) {
  const int32_t from = object != nullptr ? IndexOfPinned(object) : -1;
  if (from < 0 || index >= pinnedObjects_.Count()) return kStatusBadParameter;
  const int32_t to = index < 0 ? 0 : index;
  if (to != from) MoveToolboxElement(pinnedObjects_, from, to);
  RenumberPinned();
  MarkModified();
  // The index as passed, a negative one too: the workbench lays out from it.
  Broadcast(tbx::kMsgPinnedMoved, static_cast<uint64_t>(static_cast<int64_t>(index)));
  return kStatusOk;
}

gCStatus CKV4Toolbox::RebuildPinnedObjects() {
  (void)pinnedObjects_.Free();  // freeing cannot fail
  gCArray<CKV4ToolboxObject*> all;
  gCStatus status = CollectObjects(all);
  const int32_t objectCount = all.Count();
  // A position no object read can reach counts as a taken place: the null entries up to it
  // would be gigabytes for a hostile block. Those objects go to the end after every reachable
  // position is placed, so the order of those stays as stored.
  auto reachable = [objectCount](int32_t p) { return p >= 0 && p < objectCount; };
  for (int pass = 0; pass < 2; ++pass) {
    for (CKV4ToolboxObject* object : all) {
      const int32_t p = object->GetWorkbenchPosition();
      if (p == -1 || reachable(p) != (pass == 0)) continue;
      if (pass == 0) {
        while (status == kStatusOk && pinnedObjects_.Count() <= p)
          status = pinnedObjects_.Add(nullptr);
        if (status == kStatusOk && pinnedObjects_[p] == nullptr) {
          pinnedObjects_[p] = object;
          continue;
        }
      }
      if (status == kStatusOk) status = pinnedObjects_.Add(object);
    }
  }
  for (int32_t i = pinnedObjects_.Count() - 1; i >= 0; --i)
    if (pinnedObjects_[i] == nullptr) pinnedObjects_.RemoveAt(i);
  // Objects the list could not take (memory ran out) are no longer pinned: the invariant holds
  // in every case.
  for (CKV4ToolboxObject* object : all)
    if (IndexOfPinned(object) < 0) object->SetWorkbenchPosition(-1);
  RenumberPinned();
  Broadcast(tbx::kMsgObjectPinned, 0);
  return kStatusOk;
}

gCStatus CKV4Toolbox::ValidateLayerEntries() {
  for (int32_t i = pinnedObjects_.Count() - 1; i >= 0; --i) {
    if (i >= pinnedObjects_.Count()) continue;
    auto* layer = dynamic_cast<CKV4ToolboxLayer*>(pinnedObjects_[i]);
    if (layer == nullptr) continue;
    if (layer->FindLayerIndex() == -1)
      (void)RemoveObject(layer->GetId(), 1);  // always kStatusOk
    else
      Broadcast(tbx::kMsgLayerEntryValid, ToolboxPtr(layer));
  }
  return kStatusOk;
}

gCStatus CKV4Toolbox::Pin(uint32_t swatchId) {
  if (IsPinned(swatchId)) return kStatusOk;
  if (const gCStatus status = pinnedSwatches_.Add(swatchId)) return status;
  Broadcast(tbx::kMsgSwatchPinned, swatchId);
  MarkModified();
  return kStatusOk;
}

gCStatus CKV4Toolbox::Unpin(uint32_t swatchId) {
  for (int32_t i = pinnedSwatches_.Count() - 1; i >= 0; --i) {
    if (pinnedSwatches_[i] != swatchId) continue;
    pinnedSwatches_.RemoveAt(i);
    Broadcast(tbx::kMsgSwatchUnpinned, swatchId);
    MarkModified();
    return kStatusOk;
  }
  return kStatusOk;
}

bool CKV4Toolbox::IsPinned(uint32_t swatchId) const {
  for (uint32_t id : pinnedSwatches_)
    if (id == swatchId) return true;
  return false;
}

gCStatus CKV4Toolbox::MovePinned(uint32_t swatchId, int32_t index) {
  const int32_t count = pinnedSwatches_.Count();
  int32_t from = -1;
  for (int32_t i = 0; i < count && from < 0; ++i)
    if (pinnedSwatches_[i] == swatchId) from = i;
  if (index < 0 || index > count || from < 0 || index == from) return kStatusHandled;
  const int32_t to = index > count - 1 ? count - 1 : index;
  if (to != from) MoveToolboxElement(pinnedSwatches_, from, to);
  return kStatusOk;
}
