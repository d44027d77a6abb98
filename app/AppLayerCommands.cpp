#include "app/AppLayerCommands.h"

#include "app/CKV3UIManager.h"

namespace {

CKV3UIManager* InstalledManager() { return dynamic_cast<CKV3UIManager*>(GetUiHost()); }

}  // namespace

gCStatus AppLayerInterfaceCommands::HandleCommand(uint32_t command, int64_t record,
                                                  CCanvas* canvas) {
  (void)canvas;  // the commands act on the engine's canvas
  CKV3UIManager* manager = InstalledManager();
  if (manager == nullptr) return kStatusOk;
  // The layer index travels as the parameter's value, as the script commands take it.
  return manager->HandleCommand(command, reinterpret_cast<void*>(static_cast<intptr_t>(record)),
                                nullptr);
}

void AppLayerInterfaceCommands::ClosePopupPanel() {
  if (CKV3UIManager* manager = InstalledManager()) manager->ClosePopupPanel();
}

bool AppLayerInterfaceCommands::IsSharedResource(const void* object) {
  CKV3UIManager* manager = InstalledManager();
  return manager != nullptr && manager->IsSharedResource(object);
}

AppLayerInterfaceCommands& TheAppLayerInterfaceCommands() {
  static AppLayerInterfaceCommands commands;
  return commands;
}
