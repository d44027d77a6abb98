#pragma once
// The settings record of the user's extra plug-in folders: an i32 count, then each folder's path
// as UTF-16 text ended by a NUL unit, little-endian, in the order the folders were added.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCFolderRef;
class gCStream;

// The paths of a record's payload, each trimmed of tabs, spaces, CRs and LFs at both ends.
// kStatusOk for a whole record and an empty one. kStatusDamaged when the count is cut short or
// disagrees with the paths held, the last path has no end or a stray byte is left over: every path
// the payload holds is still given, so that saving the list again keeps the folders of a damaged
// record. kStatusNoMemory when a path cannot be held; the paths before it are given.
gCStatus ReadFolderRecord(std::span<const uint8_t> payload, std::vector<gCString>* paths);

// The payload of the folders, in their order; appended to `out`.
gCStatus WriteFolderRecord(std::span<const gCFolderRef> folders, std::vector<uint8_t>* out);
