#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// Which file may enter a package creator group of a kind: each kind's own file test, made on the
// file opened for reading (scripts by their path). Language files are accepted nowhere, as the
// creator makes no language groups.
//
// For a tool-preset group the preset must be of the group's tool `groupTool`; a preset of
// another tool is refused with its tool's command in `*presetTool`, so that the creator can put
// it into a group of the same name for that tool. `*presetTool` is 0xFFFFFFFF otherwise.
bool PackageKindAcceptsFile(uint32_t kind, const gCString& path, uint32_t groupTool,
                            uint32_t* presetTool);

// The file location whose open dialog picks files for a kind; 0 for kinds that have none.
uint32_t PackageKindFileLocation(uint32_t kind);
