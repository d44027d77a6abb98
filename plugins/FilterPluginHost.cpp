/*
 * Supplies the default answers to the plug-in registry's questions and holds the pointer to the
 * host now in use. That pointer starts at the built-in default, and setting null returns to it, so
 * callers need no null check.
 */
#include "plugins/FilterPluginHost.h"

#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Backend.h"

namespace {

FilterPluginHost g_default;
FilterPluginHost* g_host = &g_default;

}  // namespace

void FilterPluginHost::GetPluginFolders(gCFolderRef* folder, gCFolderRef* defaultFolder) {
  (void)folder;
  (void)defaultFolder;
}

uint32_t FilterPluginHost::GetMainWindowId() {
  const plat::Backend* backend = plat::ActiveBackend();
  const plat::WindowId main = MainWindowHandle();
  return backend && main != 0 ? backend->SystemWindowId(main) : 0u;
}

gCStatus FilterPluginHost::ReadFolderRecord(gCMemFile* payload) {
  (void)payload;
  // A non-zero status tells the caller that there is no record, as opposed to an empty one.
  return kStatusResourceNotFound;
}

gCStatus FilterPluginHost::OpenSkipList(gCFile* file) {
  // Base 0: the program folder, whose resource folder is spelt "Resources" (names here keep
  // their case).
  return OpenRelativeFile(file, gCString(u"Resources:IncompatibleFilterList.txt"),
                          static_cast<uint32_t>(FileAccessMode::kRead), 0);
}

gCString FilterPluginHost::GetText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

FilterPluginHost* DefaultFilterPluginHost() { return &g_default; }

// The pointer is stored without taking ownership, so an installed host must be replaced here
// before it is destroyed.
void SetFilterPluginHost(FilterPluginHost* host) { g_host = host ? host : &g_default; }

FilterPluginHost* GetFilterPluginHost() { return g_host; }
