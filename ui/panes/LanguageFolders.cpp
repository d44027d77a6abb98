/*
 * Finds a language file by asking a replaceable source for the folders and trying them from the
 * most specific to the most general. The source pointer is never null, because installing null
 * selects the default.
 */
#include "ui/panes/LanguageFolders.h"

#include "framework/core/SpecialFolders.h"

namespace {

gCStatus DefaultFolders(LanguageFolders* out) {
  out->hasLanguage = false;
  return out->languages.SetRelative(gCString(u"Resources:Languages:"), 0);
}

LanguageFolderSource gSource = &DefaultFolders;

// Writes out only on success, so a failed try leaves the caller's path untouched for the next
// folder.
bool FindIn(const gCFolderRef& folder, const gCString& name, gCFRef* out) {
  gCFRef candidate;
  if (folder.Append(name, &candidate) != 0 || !candidate.Exists()) return false;
  *out = candidate;
  return true;
}

}  // namespace

void SetLanguageFolderSource(LanguageFolderSource source) {
  gSource = source != nullptr ? source : &DefaultFolders;
}

LanguageFolderSource GetLanguageFolderSource() { return gSource; }

gCStatus FindLanguageFile(const gCString& name, gCFRef* out) {
  if (out == nullptr) return 6;
  LanguageFolders folders;
  // When the source fails, its folders are not read at all and the search ends with 2.
  const bool known = gSource(&folders) == 0;
  if (known && folders.hasLanguage) {
    // The user's copy of the language, where added or changed files go, comes first.
    gCString language;
    folders.language.GetName(&language);
    gCFolderRef user;
    if (language.GetLength() > 0 && GetAppDataFolder(&user) == 0 &&
        user.AppendColonPath(
            gCString(u":Kolvane:Languages:").Concat(language).Concat(gCString(u":"))) == 0 &&
        FindIn(user, name, out))
      return 0;
    if (FindIn(folders.language, name, out)) return 0;
  }
  if (known && FindIn(folders.languages, name, out)) return 0;
  return 2;
}
