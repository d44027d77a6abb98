#pragma once
#include "script/recording/ScriptInterfaceHost.h"

// What the script player asks of the interface that the UI manager answers while it is the UI
// host: command names from the command table, and the played-back "CID_" commands through its
// playback entry. Without a UI manager nothing runs, as the script code's default does.
class AppScriptInterfaceHost final : public ScriptInterfaceHost {
 public:
  // 0 for a name without a row.
  uint32_t FindCommandByName(const gCString& name) override;
  uint32_t RunScriptCommand(uint32_t command, const ScriptParameter& parameter) override;
  // "NoteBox" and "MessageTip" through the UI manager's note boxes.
  void ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) override;

  // The recording's panes: the record strip and the annotation editors through the UI manager.
  void ShowRecordStrip() override;
  void CloseAnnotationEditor() override;
};

AppScriptInterfaceHost& TheAppScriptInterfaceHost();
