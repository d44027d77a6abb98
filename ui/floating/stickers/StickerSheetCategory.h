#pragma once
#include "framework/core/gCStatus.h"

class CKV3ResourceCategory;
class CKV3ResourceCollection;
class gCString;

// The sticker library's category of the name, made as a folder of the library's user side when
// it has none yet. kStatusBadParameter for a name that cannot be one folder, kStatusCreateFailed
// without a user side or when the folder cannot be made.
gCStatus EnsureStickerCategory(CKV3ResourceCollection* collection, const gCString& name,
                               CKV3ResourceCategory** out);
