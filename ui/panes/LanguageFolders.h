#pragma once
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStatus.h"

// Where the panes look for a language's own files (the licence text, the provider's strings):
// the current language's folder in the user's data ($XDG_DATA_HOME/Kolvane/Languages/<name>/),
// the program's folder of that language, then the Languages folder above them.
//
// The application object knows the current language; it installs the source in InstallHooks.
// Before one is given there is no current language and only the program's
// "Resources:Languages:" folder is searched.
struct LanguageFolders {
  gCFolderRef language;  // the program's folder of the current language
  bool hasLanguage = false;
  gCFolderRef languages;  // the Languages folder
};
using LanguageFolderSource = gCStatus (*)(LanguageFolders* out);
// Main thread only; null puts the default back.
void SetLanguageFolderSource(LanguageFolderSource source);
LanguageFolderSource GetLanguageFolderSource();

// The first of the three folders that holds `name`: 0 with its path, 2 when none does.
gCStatus FindLanguageFile(const gCString& name, gCFRef* out);
