/*
 * Holds the application's one resource set and answers pool and string lookups from it.
 */
#include "framework/shell/AppResources.h"

#include "framework/core/gCString.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/gCStringTable.h"

namespace {
AppResourceSet gAppResources;
}

// Copies the pointers, not what they point to, so the owner must remove the set before those
// objects go.
void SetAppResources(const AppResourceSet* set) { gAppResources = set ? *set : AppResourceSet{}; }

const AppResourceSet& GetAppResources() { return gAppResources; }

CResourcePool* GetAppPool(int32_t pool) {
  if (!gAppResources.pools || pool < 0 || pool >= kResourcePoolCount) return nullptr;
  return &gAppResources.pools[pool];
}

void GetAppString(gCString* out, uint32_t id, uint32_t part) {
  if (!out) return;
  if (gAppResources.strings) {
    gAppResources.strings->GetString(out, id, part);
  } else {
    *out = kMissingStringText;
  }
}
