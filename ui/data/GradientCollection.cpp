/*
 * Puts a resource collection behind the engine's gradient library interface, with the caller's
 * file test installed before the collection is initialised.
 */
#include "ui/data/GradientCollection.h"

#include "framework/core/gCFile.h"

gCStatus GradientCollection::Init(const gCFolderRef& folder, const gCFolderRef& defaultFolder,
                                  bool (*isItem)(gCStream*), uint32_t stateRecord) {
  // Refused before collection_ is touched, because the filter calls isItem without a test.
  if (isItem == nullptr) return kStatusBadParameter;
  collection_.SetFileFilterCallback(
      [isItem](gCStream* file, CKV3ResourceCategory*) -> uint32_t { return isItem(file) ? 1 : 0; });
  return collection_.Init(0, nullptr, &folder, &defaultFolder, 1, stateRecord);
}

gCStatus GradientCollection::Save(gCStream* stream) { return collection_.Save(stream); }
