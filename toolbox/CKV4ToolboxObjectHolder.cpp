#include "toolbox/CKV4ToolboxObjectHolder.h"

#include "toolbox/CKV4ToolboxObject.h"

CKV4ToolboxObjectHolder::~CKV4ToolboxObjectHolder() {
  for (CKV4ToolboxObject* object : objects_)
    if (object != nullptr && object->IsOwned() != 0) delete object;
  (void)objects_.Free();  // freeing cannot fail
}

bool CKV4ToolboxObjectHolder::Remove(uint32_t objectId) {
  for (int32_t i = 0; i < objects_.Count(); ++i) {
    CKV4ToolboxObject* object = objects_[i];
    if (object == nullptr || object->GetId() != objectId) continue;
    objects_.RemoveAt(i);
    if (object->IsOwned() != 0) delete object;
    return true;
  }
  return false;
}

bool CKV4ToolboxObjectHolder::ContainsSameAs(CKV4ToolboxObject& object) {
  if (object.GetKind() != kind_) return false;
  for (CKV4ToolboxObject* held : objects_)
    if (held != nullptr && held->IsSameAs(object) != 0) return true;
  return false;
}

gCStatus CKV4ToolboxObjectHolder::AppendObjectsTo(gCArray<CKV4ToolboxObject*>& out) const {
  for (CKV4ToolboxObject* object : objects_)
    if (const gCStatus status = out.Add(object)) return status;
  return kStatusOk;
}

gCStatus CKV4ToolboxObjectHolder::MoveObject(uint32_t objectId, int32_t index) {
  const int32_t count = objects_.Count();
  int32_t from = -1;
  for (int32_t i = 0; i < count && from < 0; ++i)
    if (objects_[i] != nullptr && objects_[i]->GetId() == objectId) from = i;
  if (index < 0 || index > count || from < 0 || index == from) return kStatusHandled;
  const int32_t to = index > count - 1 ? count - 1 : index;
  if (to != from) MoveToolboxElement(objects_, from, to);
  return kStatusOk;
}
