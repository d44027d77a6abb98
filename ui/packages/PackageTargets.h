#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/packages/PackageNames.h"

// Where a group installs: a base folder the program chose (the kind's user folder) and, below
// it, the levels the package named, each a plain name. The base is trusted; the levels are not,
// and are opened one by one without following links (PackageFolder).
struct PackageGroupPlace {
  gCFolderRef base;
  gCArray<gCString> levels;
};

// The file location whose user folder is the base of a kind; 0 for kind 0 (the user's own
// language folder) and for unknown kinds.
uint32_t PackageKindLocation(uint32_t kind);
// The title text of a kind (3000000600 for languages, 109021 for sticker sheets, ...); 0 for
// unknown kinds.
uint32_t PackageKindTitleText(uint32_t kind);
// $XDG_DATA_HOME/Kolvane/Languages/, which the language loader reads before the program's own.
// Language files go there, never into the program's folder. The user data folder above it is
// made when missing only with `create`.
gCStatus GetUserLanguagesFolder(gCFolderRef* folder, uint32_t create);

// The place of a group: 0; 6 for an empty name, an unknown kind, a tool without a command (or
// whose command name is no plain name) or when the base folder cannot be had; 19 when the name
// is not allowed (`*fault` says why). The base folder is made when missing only with `create`:
// a package that is only read makes no folder.
gCStatus FindPackageGroupPlace(uint32_t kind, uint32_t toolCommand, const gCString& name,
                               uint32_t create, PackageGroupPlace* place,
                               PackageNameFault* fault = nullptr);
