#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class gCResourceObject;
class gCString;

// Loaded resource objects that are shared, found again by id or name. The pool owns them:
// removing or clearing deletes them, and a pooled object is marked so its users never do.
class CResourcePool : public gCBaseObject {
 public:
  static constexpr uint32_t kNotFound = 0xFFFFFFFF;

  CResourcePool() = default;
  CResourcePool(const CResourcePool&) = delete;
  CResourcePool& operator=(const CResourcePool&) = delete;
  virtual ~CResourcePool() { RemoveAll(); }

  // Appends and marks the object pooled. kStatusOk, or kStatusNoMemory with the object still the
  // caller's.
  gCStatus Add(gCResourceObject* object);
  // Removes and deletes the object at a valid index; anything else changes nothing.
  void RemoveAt(int32_t index);
  // Deletes every object and frees the array.
  void RemoveAll();

  // The first object with that id, or with exactly that name (an empty name matches an object
  // without one); null when none.
  gCResourceObject* FindById(uint32_t id) const;
  gCResourceObject* FindByName(const gCString& name) const;
  // kNotFound when the object is not here.
  uint32_t IndexOf(const gCResourceObject* object) const;
  // The object at the index clamped to the entries; null when the pool is empty.
  gCResourceObject* GetAt(int32_t index) const;
  int32_t Count() const { return objects_.Count(); }

 private:
  gCArray<gCResourceObject*> objects_;
};

// The application's resource object with that id or name in one pool, or with pool -1 in pools
// 0 to 4 in order (fonts, in pool 5, are never searched that way); null when absent.
gCResourceObject* FindResourceById(int32_t pool, uint32_t id);
gCResourceObject* FindResourceByName(int32_t pool, const gCString& name);
