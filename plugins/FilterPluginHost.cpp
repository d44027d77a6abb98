#include "plugins/FilterPluginHost.h"

#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"

namespace {

FilterPluginHost g_default;
FilterPluginHost* g_host = &g_default;

}  // namespace

void FilterPluginHost::GetPluginFolders(gCFolderRef* folder, gCFolderRef* defaultFolder) {
  (void)folder;
  (void)defaultFolder;
}

gCStatus FilterPluginHost::ReadFolderRecord(gCMemFile* payload) {
  (void)payload;
  return kStatusResourceNotFound;
}

gCStatus FilterPluginHost::OpenSkipList(gCFile* file) {
  // Base 0: the program folder.
  return OpenRelativeFile(file, gCString(u"resources:IncompatibleFilterList.txt"),
                          static_cast<uint32_t>(FileAccessMode::kRead), 0);
}

gCString FilterPluginHost::GetText(uint32_t id) {
  (void)id;
  return gCString();
}

void SetFilterPluginHost(FilterPluginHost* host) { g_host = host ? host : &g_default; }

FilterPluginHost* GetFilterPluginHost() { return g_host; }
