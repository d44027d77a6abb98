#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// A package is outside input: its entry paths are the maker's full paths, of any system, and
// its group names are colon paths. These rules decide what of them may name a file or a folder
// here, so that nothing a package says can reach outside the folder it installs into.

// A group's category path may go this many folders deep.
inline constexpr int32_t kMaxPackageFolderLevels = 8;
// Longest name, in UTF-8 bytes, that a file system here takes.
inline constexpr uint64_t kMaxPackageNameBytes = 255;

// Why a name was refused (the detail text of its log line says so).
enum class PackageNameFault : uint32_t {
  kNone = 0,
  kEmpty,    // empty, "." or ".."
  kControl,  // a NUL or another control character
  kTooLong,  // more than 255 bytes
  kSeparator,
  kTooDeep,  // a colon path of more than eight levels
};

// The text after the last "/", "\" or ":" of a maker's path.
gCString PackageBaseName(const gCString& path);
// Whether the text may name one file or folder: not empty, ".", "..", no separator, no control
// character, at most 255 bytes.
PackageNameFault CheckPackageName(const gCString& name);
// Splits a colon path into its levels, each checked by the rule above; empty levels are refused
// too, and more than eight levels. `parts` is filled only on kNone.
PackageNameFault SplitPackageFolderPath(const gCString& colonPath, gCArray<gCString>* parts);
