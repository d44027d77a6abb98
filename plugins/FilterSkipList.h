#pragma once
// The list of filters known not to work with this host: lines "platform|category|name", of which
// only those for "WINDOWS" count (the list names plug-in families whatever their module format).
// Keys are CATEGORY|NAME, trimmed and upper-cased.
#include <cstdint>
#include <span>

#include "framework/core/gCDictionary.h"
#include "framework/core/gCString.h"

class gCFPath;
class gCFile;

// Empties the list and gives it its order: UTF-16 code units, an empty key after every other.
void ResetFilterSkipList(gCDictionary<gCString>* list);
// Adds the keys of every counting line of the file's bytes: UTF-16 after a byte-order mark of
// either order, else 8-bit text. A key already there is not added twice. kStatusOk, or
// kStatusNoMemory when the list cannot grow.
gCStatus ParseFilterSkipList(std::span<const uint8_t> bytes, gCDictionary<gCString>* list);
// The file at `path` into the emptied list; a file that cannot be read leaves it empty.
gCStatus ReadFilterSkipList(const gCFPath& path, gCDictionary<gCString>* list);
// The same from an open file.
gCStatus ReadFilterSkipList(gCFile* file, gCDictionary<gCString>* list);
// The key of a filter: category and name trimmed, upper-cased and joined by "|".
gCString FilterSkipKey(const gCString& category, const gCString& name);
