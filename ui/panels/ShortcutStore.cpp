/*
 * Supplies the do-nothing store and the pointer that replaces it, so that GetShortcutStore has an
 * object to return at any time.
 */
#include "ui/panels/ShortcutStore.h"

namespace {
ShortcutStore gNoShortcutStore;
ShortcutStore* gShortcutStore = nullptr;
}  // namespace

// Ok with nothing appended: the panel lists the command without keys and does not count it as
// incomplete.
gCStatus ShortcutStore::GetShortcutsForCommand(uint32_t, gCArray<CShortcutKeyData*>*) {
  return kStatusOk;
}
// The failure keeps the panel from going on to SaveUserShortcuts.
gCStatus ShortcutStore::SetShortcuts(const gCArray<CShortcutKeyData*>&) {
  return kStatusResourceNotFound;
}
gCStatus ShortcutStore::SaveUserShortcuts() { return kStatusResourceNotFound; }
gCStatus ShortcutStore::GetDefaultShortcutFile(gCFPath*) { return kStatusReadWrite; }
gCStatus ShortcutStore::ParseShortcutFile(gCStream*, gCArray<CShortcutKeyData*>*) {
  return kStatusResourceNotFound;
}
gCStatus ShortcutStore::SaveShortcutFile(const gCFPath&, const gCArray<CShortcutKeyData*>&) {
  return kStatusResourceNotFound;
}
gCString ShortcutStore::KeyName(const CShortcutKeyData&) { return gCString(); }

void SetShortcutStore(ShortcutStore* store) { gShortcutStore = store; }
ShortcutStore& GetShortcutStore() {
  return gShortcutStore != nullptr ? *gShortcutStore : gNoShortcutStore;
}
