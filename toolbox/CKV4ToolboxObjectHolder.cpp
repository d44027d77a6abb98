/*
 * Keeps the objects of one kind in panel order and answers whether an equal one is already there.
 * The list is what counts; the slot index beside it is a cache that Append extends when it can and
 * Remove only marks stale. ContainsSameAs has it rebuilt when it is stale or a held object's
 * compared field has changed, and scans the list if memory runs out. The index holds bare
 * pointers, so it must not be searched before IndexUsable has answered true.
 */
#include "toolbox/CKV4ToolboxObjectHolder.h"

#include "toolbox/CKV4ToolboxObject.h"

namespace {

constexpr int32_t kFirstIndexSize = 16;

// The mask works only for a power of two: size 16 keeps the low four bits, slots 0 to 15.
uint32_t SlotOf(uint64_t key, int32_t size) {
  // The high bits mixed down: FNV's low bits alone spread short keys poorly.
  return static_cast<uint32_t>(key ^ (key >> 29) ^ (key >> 47)) & static_cast<uint32_t>(size - 1);
}

}  // namespace

CKV4ToolboxObjectHolder::~CKV4ToolboxObjectHolder() {
  for (CKV4ToolboxObject* object : objects_) {
    if (object == nullptr) continue;
    // Cleared because an object that is not owned lives on, and its later changes must not count
    // as a held one's.
    object->held_ = false;
    if (object->IsOwned() != 0) delete object;
  }
  (void)objects_.Free();  // freeing cannot fail
}

gCStatus CKV4ToolboxObjectHolder::Append(CKV4ToolboxObject* object) {
  if (const gCStatus status = objects_.Add(object)) return status;
  if (object == nullptr) return kStatusOk;
  object->held_ = true;
  if (!indexStale_) InsertIntoIndex(object);
  return kStatusOk;
}

bool CKV4ToolboxObjectHolder::Remove(uint32_t objectId) {
  for (int32_t i = 0; i < objects_.Count(); ++i) {
    CKV4ToolboxObject* object = objects_[i];
    if (object == nullptr || object->GetId() != objectId) continue;
    objects_.RemoveAt(i);
    object->held_ = false;
    // Emptying one slot would cut the probe chain of objects placed beyond it, so the whole index
    // is given up.
    indexStale_ = true;  // rebuilt at the next check: removals are rare
    if (object->IsOwned() != 0) delete object;
    return true;
  }
  return false;
}

void CKV4ToolboxObjectHolder::InsertIntoIndex(CKV4ToolboxObject* object) {
  const int32_t size = slots_.Count();
  // At most half the slots fill, so a probe always meets a null and ends. Sixteen slots take eight
  // objects; the ninth marks the index stale.
  if (size == 0 || (indexed_ + 1) * 2 > size) {
    indexStale_ = true;  // grows at the next check
    return;
  }
  const uint64_t key = object->GetSameKey();
  uint32_t slot = SlotOf(key, size);
  while (slots_[static_cast<int32_t>(slot)] != nullptr)
    slot = (slot + 1) & static_cast<uint32_t>(size - 1);
  slots_[static_cast<int32_t>(slot)] = object;
  slotKeys_[static_cast<int32_t>(slot)] = key;
  ++indexed_;
}

bool CKV4ToolboxObjectHolder::RebuildIndex() {
  // Leaves room for one more than now held: 7 objects need 16 slots, 8 need 18 and so get 32. The
  // inserts below therefore never reach the half-full limit.
  int32_t size = kFirstIndexSize;
  while (size < objects_.Count() * 2 + 2) size *= 2;
  gCArray<CKV4ToolboxObject*> slots;
  gCArray<uint64_t> keys;
  if (slots.Reserve(size) != kStatusOk || keys.Reserve(size) != kStatusOk) return false;
  for (int32_t i = 0; i < size; ++i) {
    (void)slots.Add(nullptr);  // reserved above: cannot fail
    (void)keys.Add(0);
  }
  slots_ = std::move(slots);
  slotKeys_ = std::move(keys);
  indexed_ = 0;
  indexStale_ = false;
  indexedAtChange_ = CKV4ToolboxObject::HeldKeyChanges();
  for (CKV4ToolboxObject* object : objects_)
    if (object != nullptr) InsertIntoIndex(object);
  return true;
}

bool CKV4ToolboxObjectHolder::IndexUsable() {
  if (!indexStale_ && indexedAtChange_ == CKV4ToolboxObject::HeldKeyChanges()) return true;
  return RebuildIndex();
}

bool CKV4ToolboxObjectHolder::ContainsSameAs(CKV4ToolboxObject& object) {
  if (object.GetKind() != kind_) return false;
  if (!IndexUsable()) {
    for (CKV4ToolboxObject* held : objects_)
      if (held != nullptr && held->IsSameAs(object) != 0) return true;
    return false;
  }
  // Different objects can share a key, so a slot with the same key is still confirmed by IsSameAs.
  const uint64_t key = object.GetSameKey();
  const int32_t size = slots_.Count();
  for (uint32_t slot = SlotOf(key, size); slots_[static_cast<int32_t>(slot)] != nullptr;
       slot = (slot + 1) & static_cast<uint32_t>(size - 1)) {
    CKV4ToolboxObject* held = slots_[static_cast<int32_t>(slot)];
    if (slotKeys_[static_cast<int32_t>(slot)] == key && held->IsSameAs(object) != 0) return true;
  }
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
  // An index equal to the count means the end: with 4 objects, a move from 1 to 4 lands at 3.
  if (index < 0 || index > count || from < 0 || index == from) return kStatusHandled;
  const int32_t to = index > count - 1 ? count - 1 : index;
  if (to != from) MoveToolboxElement(objects_, from, to);
  return kStatusOk;
}
