#pragma once
// A window script app for the script player's tests: the engine's script manager, the panes it
// shows, a control's screen point and a file dropped on the program.
#include <filesystem>
#include <string>

#include "WindowScriptApp.h"
#include "app/AppScriptHost.h"
#include "app/CKV3UIManager.h"
#include "framework/core/gCFPath.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "ui/controls/CKV2Control.h"

namespace appgui {

class ScriptWindowApp : public WindowScriptApp {
 public:
  explicit ScriptWindowApp(uint64_t timeoutMicros) : WindowScriptApp(timeoutMicros) {}
  CScriptManager* Scripts() {
    CDWXBackbone* engine = GetEngine();
    return engine != nullptr ? dynamic_cast<CScriptManager*>(&engine->GetScriptManager()) : nullptr;
  }
  template <typename Pane>
  Pane* Shown(PaneId id) {
    CKV3UIManager* ui = GetUiManager();
    auto* pane =
        ui != nullptr ? dynamic_cast<Pane*>(ui->GetPanel(id, nullptr, 0, nullptr)) : nullptr;
    return pane != nullptr && pane->open != 0 ? pane : nullptr;
  }
  // The screen point at the middle of a widget (a window's frame is the screen's).
  static IPoint MiddleOf(CWidget* widget) {
    if (widget == nullptr) return {-1, -1};
    IPoint at{widget->GetWidth() / 2, widget->GetHeight() / 2};
    widget->LocalToWindow(at);
    return at;
  }
  // The file dropped on the program, as a person drops one.
  void OpenFile(const std::string& path) {
    gCString text;
    (void)text.AssignUtf8(path.c_str());
    gCFRef file(text);
    gCArray<gCFRef*> files;
    (void)files.Add(&file);
    (void)GetUiManager()->OpenDroppedFiles(files);
  }
  // The recording stopped and saved to `path`, the save dialog answered by a host of the
  // test's own for the moment of the save.
  bool SaveRecording(const std::string& path) {
    kvrec::TestScriptInterfaceHost saving;
    saving.answers.push_back({kStatusOk, path});
    SetScriptInterfaceHost(&saving);
    const gCStatus saved = Scripts()->Stop();
    SetScriptInterfaceHost(&TheAppScriptInterfaceHost());
    return saved == kStatusOk && std::filesystem::exists(path);
  }

 protected:
  bool Ready() override { return GetUiManager() != nullptr && Scripts() != nullptr; }
};

}  // namespace appgui
