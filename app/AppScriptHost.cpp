#include "app/AppScriptHost.h"

#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/ScriptStripParts.h"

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

// The recording's panes.
void AppScriptInterfaceHost::ShowRecordStrip() {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  if (manager == nullptr) return;
  auto* strip =
      dynamic_cast<CKV3Pane*>(manager->GetPanel(strip_ids::kRecordStrip, nullptr, 1, nullptr));
  if (strip == nullptr) return;
  if (strip->open == 0) (void)strip->Open(1, 1, 0, nullptr);
}

void AppScriptInterfaceHost::CloseAnnotationEditor() {
  auto* manager = dynamic_cast<CKV3UIManager*>(GetUiHost());
  if (manager == nullptr) return;
  if (auto* editor =
          dynamic_cast<CKV3Pane*>(manager->GetPanel(note_ids::kEditorPane, nullptr, 0, nullptr)))
    (void)editor->Close(0, 1, 0);
  if (CKV3SpotlightAnnotationEditor* highlight = manager->GetHighlightEditor()) highlight->Close(0);
}

AppScriptInterfaceHost& TheAppScriptInterfaceHost() {
  static AppScriptInterfaceHost host;
  return host;
}
