#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCResourceObject;
class gCStream;
class gCString;
class ResourceIndex;

// Where a resource load reads from once its block is found: the file (standing at the block's
// payload) and the index that goes with it.
struct ResourceBlockSource {
  gCStream* file = nullptr;
  ResourceIndex* index = nullptr;
};

// What image lists and gradients need of the application's resources, which the shell owns:
// finding a block and the shared pools. The image library sits below the shell, so the shell
// installs its host at start-up; until then every load answers kStatusBadParameter, as when no
// resource file exists, and nothing is pooled.
class ResourceBlockHost {
 public:
  virtual ~ResourceBlockHost() = default;

  // Resolves the file and index as every resource load does (null, or the application's file:
  // the application's file with its index), seeks to the block the index knows and confirms its
  // type tag and its id (`name` null) or name. On success the object holds the block's id and
  // name and `*source` the file, standing at the payload, and the index used.
  virtual gCStatus LocateBlock(gCResourceObject* object, uint32_t tag, const gCString* name,
                               uint32_t id, gCStream* file, ResourceIndex* index,
                               ResourceBlockSource* source) = 0;
  // The application's pool 0 (lists) and pool 1 (images).
  virtual gCResourceObject* FindPooledById(int32_t pool, uint32_t id) = 0;
  virtual gCResourceObject* FindPooledByName(int32_t pool, const gCString& name) = 0;
  // The pool takes the object and sets its pooled flag; non-zero when it refused (the caller
  // keeps the object then).
  virtual gCStatus AddPooled(int32_t pool, gCResourceObject* object) = 0;
};

// Main thread only. Null uninstalls.
void SetResourceBlockHost(ResourceBlockHost* host);
ResourceBlockHost* GetResourceBlockHost();

// LocateBlock through the installed host; kStatusBadParameter without one.
gCStatus LocateResourceBlock(gCResourceObject* object, uint32_t tag, const gCString* name,
                             uint32_t id, gCStream* file, ResourceIndex* index,
                             ResourceBlockSource* source);
