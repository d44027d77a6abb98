#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "script/recording/ScriptCommandParameter.h"

class gCStream;
class CKV2Reference;
class CKV3BubbleAnnotationData;

// What the script manager needs of the user interface and of the parts of the program above
// script/. The interface's side is built later, so the manager reaches it only through this
// host: the default answers nothing and shows nothing, app installs the real host in
// InstallHooks as each answer lands, and tests install a recording fake.
class ScriptInterfaceHost {
 public:
  virtual ~ScriptInterfaceHost() = default;

  // The script-file dialog of the scripts' file location: open or save mode, the proposed name
  // in save mode. kStatusOk with the chosen full path; without an interface nothing can be
  // chosen, so the answer is a cancel (kStatusCancelled).
  virtual gCStatus AskScriptFile(bool save, const gCString& proposed, gCString* path) {
    (void)save;
    (void)proposed;
    (void)path;
    return kStatusCancelled;
  }
  // A user command by its name; 0 for none.
  virtual uint32_t FindCommandByName(const gCString& name) {
    (void)name;
    return 0;
  }
  // A recorded "CID_" command played back with the value read from its line; the command's
  // result. Without an interface nothing runs: 0.
  virtual uint32_t RunScriptCommand(uint32_t command, const ScriptParameter& parameter) {
    (void)command;
    (void)parameter;
    return 0;
  }
  // A stream command (the commands whose names end in "FromStream") run over `stream`.
  virtual gCStatus HandleStreamCommand(uint32_t command, gCStream* stream) {
    (void)command;
    (void)stream;
    return kStatusOk;
  }
  // The tracing image read from a stream.
  virtual gCStatus LoadTracingImage(gCStream* stream) {
    (void)stream;
    return kStatusOk;
  }
  // Shows the record control strip when it is not shown already.
  virtual void ShowRecordStrip() {}
  virtual void ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) { (void)record; }
  virtual void ShowToolTip(const gCString& text) { (void)text; }
  // The size of the main window's root widget; 0 by 0 without a window.
  virtual void GetRootWidgetSize(int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
  }
  // A reference pane's place in the reference manager's list, for the clone brush's source;
  // -1 until the reference manager answers.
  virtual int32_t ReferencePaneIndex(const CKV2Reference* pane) {
    (void)pane;
    return -1;
  }
  // The root widget's update lock, held while a startup painting loads.
  virtual void LockRootUpdates() {}
  virtual void UnlockRootUpdates() {}

  // The script panes' requests of the interface.
  // Closes the note-box or highlight editor that the interface holds open, if any.
  virtual void CloseAnnotationEditor() {}
  // The user's settings put aside while a script plays, and given back when it ends or the
  // user stops it; without an interface there is nothing to put aside.
  virtual gCStatus SavePlaybackSettings() { return kStatusOk; }
  virtual void RestorePlaybackSettings() {}
};

// Never null: the default host until one is installed. Main thread only; null puts the default
// back.
ScriptInterfaceHost* GetScriptInterfaceHost();
void SetScriptInterfaceHost(ScriptInterfaceHost* host);
