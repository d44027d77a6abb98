#pragma once
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"

// The user's folders, read from the environment at every call:
// - desktop, documents and pictures: the XDG user folders named in
//   $XDG_CONFIG_HOME/user-dirs.dirs ($HOME/.config when unset); without an entry the desktop is
//   $HOME/Desktop and the others $HOME;
// - application data: $XDG_DATA_HOME, else $HOME/.local/share;
// - configuration: $XDG_CONFIG_HOME, else $HOME/.config;
// - temporary files: $TMPDIR, else /tmp.
// Each sets the folder into `out` through the object's own path setting (a folder reference
// adds its '/') and returns kStatusOk, or kStatusCreateFailed with `out` unchanged when the folder
// cannot be told.
gCStatus GetDesktopFolder(gCBasePath* out);
gCStatus GetDocumentsFolder(gCBasePath* out);
// Also makes the folder, with any missing parents, when it does not exist yet.
gCStatus GetPicturesFolder(gCBasePath* out);
gCStatus GetAppDataFolder(gCBasePath* out);
gCStatus GetConfigFolder(gCBasePath* out);
gCStatus GetTemporaryFolder(gCBasePath* out);
