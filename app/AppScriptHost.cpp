#include "app/AppScriptHost.h"

#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/CommandTable.h"

uint32_t AppScriptInterfaceHost::FindCommandByName(const gCString& name) {
  const uint32_t id = CKV3UIManager::FindCommandByName(name);
  return id == kNoCommand ? 0 : id;
}

uint32_t AppScriptInterfaceHost::RunScriptCommand(uint32_t command,
                                                  const ScriptParameter& parameter) {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  return manager != nullptr ? manager->ExecuteScriptCommand(command, parameter) : 0;
}

void AppScriptInterfaceHost::ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) {
  if (auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost()))
    (void)manager->ShowBubbleAnnotation(&record);  // failures are shown there
}

AppScriptInterfaceHost& TheAppScriptInterfaceHost() {
  static AppScriptInterfaceHost host;
  return host;
}
