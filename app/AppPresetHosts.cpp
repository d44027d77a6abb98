// The engine's view of the interface's tool preset collections: the painting file and the
// stylus states keep each tool's current category and preset through these.
#include "app/CDWXApp.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/UiDataManagers.h"

namespace {

// Null without a manager or for a tool without a select command.
CKV3ResourceCollection* ToolCollection(uint32_t toolId, uint32_t create) {
  CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
  const uint32_t command = ToolIdToCommand(toolId);
  if (presets == nullptr || command == kNoCommand) return nullptr;
  return presets->GetToolCollection(command, create);
}

}  // namespace

gCStatus AppEngineHost::GetToolPreset(uint32_t toolId, gCString* category, gCString* item) {
  CKV3ResourceCollection* collection = ToolCollection(toolId, 0);
  if (collection == nullptr) return EngineHost::GetToolPreset(toolId, category, item);
  if (category) *category = collection->GetCurrentCategoryName();
  if (item) *item = collection->GetCurrentItemPath();
  return kStatusOk;
}

void AppEngineHost::SetToolPreset(uint32_t toolId, const gCString& category, const gCString& item) {
  CKV3ResourceCollection* collection = ToolCollection(toolId, 1);
  if (collection == nullptr) return;
  collection->SetCurrentCategory(category);
  collection->SetCurrentItemPath(item);
}

void AppEngineHost::ClearToolPreset(uint32_t toolId, uint32_t keepCategory) {
  if (CKV3ResourceCollection* collection = ToolCollection(toolId, 0))
    collection->ClearCurrent(keepCategory);
}
