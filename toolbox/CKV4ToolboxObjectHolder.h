#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "toolbox/ToolboxIds.h"

class CKV4ToolboxObject;

// The objects of one kind in the order the panel shows them; owns them. Objects of one kind
// are of one class. The duplicate check looks objects up by their same-key in an index of its
// own, so an object read is compared only with the held ones that share its key.
class CKV4ToolboxObjectHolder final : public gCBaseObject {
 public:
  explicit CKV4ToolboxObjectHolder(uint32_t kind) : kind_(kind) {}
  // Destroys each object that answers IsOwned.
  ~CKV4ToolboxObjectHolder();
  CKV4ToolboxObjectHolder(const CKV4ToolboxObjectHolder&) = delete;
  CKV4ToolboxObjectHolder& operator=(const CKV4ToolboxObjectHolder&) = delete;

  uint32_t GetKind() const { return kind_; }
  // Read only: the holder keeps its index in step with every change of the list.
  const gCArray<CKV4ToolboxObject*>& Objects() const { return objects_; }

  // kStatusNoMemory when the array cannot grow; the object stays the caller's.
  gCStatus Append(CKV4ToolboxObject* object);
  // Destroys the first object with the id and takes it out; false when none has it.
  bool Remove(uint32_t objectId);
  // Whether a held object IsSameAs the object: the held ones with its key are asked, or every
  // one when the index cannot be made (memory ran out).
  bool ContainsSameAs(CKV4ToolboxObject& object);
  gCStatus AppendObjectsTo(gCArray<CKV4ToolboxObject*>& out) const;
  // The panel's drag within a kind: kStatusHandled for a negative index or one above the count,
  // an unknown id or the present place; the index clamped to the last place.
  gCStatus MoveObject(uint32_t objectId, int32_t index);

 private:
  bool IndexUsable();
  bool RebuildIndex();
  void InsertIntoIndex(CKV4ToolboxObject* object);

  uint32_t kind_ = tbx::kNoKind;
  gCArray<CKV4ToolboxObject*> objects_;
  // Open addressing by key, a power of two at least twice the objects; null is a free slot.
  gCArray<CKV4ToolboxObject*> slots_;
  gCArray<uint64_t> slotKeys_;
  int32_t indexed_ = 0;
  bool indexStale_ = true;
  uint64_t indexedAtChange_ = 0;
};

// The move both pin lists and the holders share: the element at `from` lands at `to` and the
// ones between close up. Both indexes lie inside the array.
template <typename T>
void MoveToolboxElement(gCArray<T>& array, int32_t from, int32_t to) {
  T moving = array[from];
  if (from < to)
    for (int32_t i = from; i < to; ++i) array[i] = array[i + 1];
  else
    for (int32_t i = from; i > to; --i) array[i] = array[i - 1];
  array[to] = moving;
}
