#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

class CKV3ResourceCategory;
class gCFPath;
class gCFRef;

// The name a user types for a new library item or preset, as the dialogs that ask for one
// clean and check it.

// The text with blanks, tabs, line feeds and carriage returns taken off both ends, then the
// characters \ / : * ? < > " | taken off both ends.
gCString CleanItemName(const gCString& typed);
// Whether a cleaned name (plus its extension) can be a file of a category folder: not empty, none
// of those nine characters left inside, and one path component a file system takes.
bool IsUsableItemName(const gCString& name, const gCString& extension);
// The refusal shown for an unusable name: part 0 of text 3000000223, the name, part 1.
gCString BadItemNameMessage(const gCString& name);
// The category's item at the path, compared without regard to case, or null. The item's own
// path is the file a replacement overwrites: on a file system that tells case apart the typed
// case would otherwise make a second file beside it.
const gCFRef* FindListedPath(CKV3ResourceCategory* category, const gCFPath& path);
// A question text with every "@" made a line break.
gCString WithLineBreaks(gCString text);
// Part `part` of an application string; empty when missing.
gCString AppStringPart(uint32_t id, uint32_t part);
