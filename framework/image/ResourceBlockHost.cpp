/*
 * Keeps the one installed host in a file-local pointer and forwards block lookups to it.
 */
#include "framework/image/ResourceBlockHost.h"

namespace {
// Borrowed: nothing here deletes the host, so its owner must uninstall it before destroying it.
ResourceBlockHost* gResourceBlockHost = nullptr;
}

void SetResourceBlockHost(ResourceBlockHost* host) { gResourceBlockHost = host; }
ResourceBlockHost* GetResourceBlockHost() { return gResourceBlockHost; }

gCStatus LocateResourceBlock(gCResourceObject* object, uint32_t tag, const gCString* name,
                             uint32_t id, gCStream* file, ResourceIndex* index,
                             ResourceBlockSource* source) {
  if (!gResourceBlockHost || !object || !source) return kStatusBadParameter;
  return gResourceBlockHost->LocateBlock(object, tag, name, id, file, index, source);
}
