#pragma once
#include <cstdint>

class CResourcePool;
class ResourceIndex;
class gCStream;
class gCString;
class gCStringTable;

inline constexpr int32_t kResourcePoolCount = 6;

// What the resource and string-table code needs of the application: its system resource file
// with that file's index, its string table and its six resource pools. The application object
// installs its own at start and removes them when it goes; tests install their own. Any member
// may be null.
struct AppResourceSet {
  gCStream* systemFile = nullptr;
  ResourceIndex* systemIndex = nullptr;
  gCStringTable* strings = nullptr;
  CResourcePool* pools = nullptr;  // kResourcePoolCount pools
};

// Main thread only. The set is copied; null removes it.
void SetAppResources(const AppResourceSet* set);
// Never null: without an application every member is null.
const AppResourceSet& GetAppResources();

// The application's pool with that index (0 to 5), or null.
CResourcePool* GetAppPool(int32_t pool);

// The part of a text from the application's string table; the missing-entry text without one.
void GetAppString(gCString* out, uint32_t id, uint32_t part);
