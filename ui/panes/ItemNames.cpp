/*
 * Carries a typed name from dialog to file: it is trimmed, checked together with its extension,
 * and its path can then be looked up among a category's items. Trimming touches only the ends, so
 * "a:b" comes through unchanged and the check refuses it. The last helpers fetch and shape the
 * texts shown on the way.
 */
#include "ui/panes/ItemNames.h"

#include "framework/core/gCFPath.h"
#include "framework/shell/AppResources.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace {

const char16_t kForbidden[] = u"\\/:*?<>\"|";

// Folds only A to Z, as 65 + 32 = 97 turns "A" into "a"; accented capitals stay as they are and
// must match exactly.
char16_t ItemFolded(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool SameItemNoCase(const gCString& a, const gCString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (ItemFolded(a.CharAt(i)) != ItemFolded(b.CharAt(i))) return false;
  return true;
}

}  // namespace

gCString CleanItemName(const gCString& typed) {
  gCString name = typed.TrimSetCopy(gCString(u" \t\n\r"));
  name.TrimSet(gCString(kForbidden));
  return name;
}

bool IsUsableItemName(const gCString& name, const gCString& extension) {
  if (name.IsEmpty() || name.FindOneOf(gCString(kForbidden)) >= 0) return false;
  // "." or ".." with an empty extension would name a folder, not a file in one.
  return IsSafeItemName(name.Concat(extension));
}

gCString BadItemNameMessage(const gCString& name) {
  return AppStringPart(kPresetBadName, 0).Concat(name).Concat(AppStringPart(kPresetBadName, 1));
}

const gCFRef* FindListedPath(CKV3ResourceCategory* category, const gCFPath& path) {
  if (category == nullptr) return nullptr;
  gCString wanted;
  path.GetPath(&wanted);
  for (int32_t i = 0, n = category->GetItemCount(); i < n; ++i) {
    const gCFRef* item = category->GetItem(i);
    // An empty slot is skipped, so one null item does not end the search.
    if (item == nullptr) continue;
    gCString text;
    item->GetPath(&text);
    if (SameItemNoCase(text, wanted)) return item;
  }
  return nullptr;
}

gCString WithLineBreaks(gCString text) {
  text.ReplaceChar(u'@', u'\r');
  return text;
}

gCString AppStringPart(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}
