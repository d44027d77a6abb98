/*
 * Holds resource objects in an array that owns them and finds them by a linear search, so among
 * duplicates the one added first wins. The free functions at the end run the same searches over
 * one of the application's pools or over several in order.
 */
#include "framework/shell/CResourcePool.h"

#include "framework/core/gCResourceObject.h"
#include "framework/core/gCString.h"
#include "framework/shell/AppResources.h"

gCStatus CResourcePool::Add(gCResourceObject* object) {
  if (!object) return kStatusBadParameter;
  const gCStatus status = objects_.Add(object);
  // Marked only after the append succeeded, so a failed call leaves the object unmarked and with
  // its caller.
  if (status == 0) object->SetPooled(1);
  return status;
}

void CResourcePool::RemoveAt(int32_t index) {
  gCResourceObject* object = objects_.GetAtChecked(index);
  if (!object) return;
  // The entry goes before the object is deleted, so the array holds no dangling pointer while the
  // destructor runs.
  objects_.RemoveAt(index);
  delete object;
}

void CResourcePool::RemoveAll() {
  for (gCResourceObject* object : objects_) delete object;
  (void)objects_.RemoveAll();  // always kStatusOk
}

gCResourceObject* CResourcePool::FindById(uint32_t id) const {
  for (gCResourceObject* object : objects_) {
    if (object->GetId() == id) return object;
  }
  return nullptr;
}

gCResourceObject* CResourcePool::FindByName(const gCString& name) const {
  for (gCResourceObject* object : objects_) {
    if (object->Name() == name) return object;
  }
  return nullptr;
}

uint32_t CResourcePool::IndexOf(const gCResourceObject* object) const {
  for (int32_t i = 0; i < objects_.Count(); ++i) {
    if (objects_[i] == object) return static_cast<uint32_t>(i);
  }
  return kNotFound;
}

gCResourceObject* CResourcePool::GetAt(int32_t index) const {
  return objects_.Count() > 0 ? objects_[index] : nullptr;
}

namespace {

// Pool -1 searches the pools below the fonts' pool.
constexpr int32_t kSearchedPools = 5;

// The search is passed in, so id and name lookups share one rule for choosing pools.
template <typename Find>
gCResourceObject* FindInPools(int32_t pool, Find find) {
  if (pool != -1) {
    CResourcePool* one = GetAppPool(pool);
    return one ? find(*one) : nullptr;
  }
  for (int32_t i = 0; i < kSearchedPools; ++i) {
    CResourcePool* each = GetAppPool(i);
    // A missing pool ends the search; the pools after it are not tried.
    if (!each) return nullptr;
    if (gCResourceObject* found = find(*each)) return found;
  }
  return nullptr;
}

}  // namespace

gCResourceObject* FindResourceById(int32_t pool, uint32_t id) {
  return FindInPools(pool, [id](const CResourcePool& p) { return p.FindById(id); });
}

gCResourceObject* FindResourceByName(int32_t pool, const gCString& name) {
  return FindInPools(pool, [&name](const CResourcePool& p) { return p.FindByName(name); });
}
