/*
 * Finds a sticker category by name and, when there is none, creates a folder under the
 * collection's user root and rescans, so that the collection builds the category itself. The
 * pointer handed out comes from the collection's own lookup, before or after that rescan.
 */
#include "ui/floating/stickers/StickerSheetCategory.h"

#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCString.h"
#include "ui/data/CKV3ResourceCollection.h"

gCStatus EnsureStickerCategory(CKV3ResourceCollection* collection, const gCString& name,
                               CKV3ResourceCategory** out) {
  if (out != nullptr) *out = nullptr;
  if (collection == nullptr) return kStatusCreateFailed;
  // An existing category is returned before the name check and the root check, so those two
  // conditions matter only when a folder has to be made.
  if (CKV3ResourceCategory* found = collection->GetCategoryByName(name)) {
    if (out != nullptr) *out = found;
    return kStatusOk;
  }
  // The name comes from a prompt or a file's folder: it must stay one folder of the library.
  if (!IsSafeItemName(name)) return kStatusBadParameter;
  const gCFolderRef* root = collection->GetUserRoot();
  if (root == nullptr || !root->IsSet()) return kStatusCreateFailed;
  gCFPath path;
  if (root->Append(name, &path) != kStatusOk) return kStatusBadParameter;
  gCString text;
  path.GetPath(&text);
  gCFolderRef folder;
  if (folder.SetPath(text) != kStatusOk) return kStatusCreateFailed;
  if (!folder.Exists() && folder.Create() != kStatusOk) return kStatusCreateFailed;
  // The folder becomes a category only through the rescan, so the lookup is repeated after it. A
  // folder that was already on disk but not yet listed is picked up the same way.
  const gCStatus scanned = collection->Rescan();
  if (scanned != kStatusOk) return scanned;
  CKV3ResourceCategory* made = collection->GetCategoryByName(name);
  if (made == nullptr) return kStatusCreateFailed;
  if (out != nullptr) *out = made;
  return kStatusOk;
}
