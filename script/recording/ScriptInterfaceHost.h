#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptVariable.h"
#include "script/recording/ScriptCommandParameter.h"
#include "script/recording/ScriptHeaderInfo.h"
#include "script/recording/ScriptPlayRecords.h"

class gCStream;
class CKV2Reference;
class CKV3BubbleAnnotationData;
class CCanvas;
class CFrisketWidget;
class CImage;
class CLayerBase;
class CToolBase;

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
  // One turn of the interface (its input, its ticks, its drawing) from inside a script step
  // that cannot end yet; the script manager keeps its own tick out meanwhile. False when no
  // interface runs, or the program is quitting.
  virtual bool RunInterface() { return false; }
  // The question before a played script first changes a file, naming the file and what is to
  // be done to it (the runtime asks once per played script); true for yes. Without an
  // interface to ask, no file changes.
  virtual bool ConfirmFileChange(CScriptRuntime::FileChange change, const gCString& path,
                                 const gCString& target) {
    (void)change;
    (void)path;
    (void)target;
    return false;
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

  // ---- what the named commands' players reach above script/ (defaults: nothing there) ----
  // "CID_FileImportFromStream" with the path of an image file that opened.
  virtual gCStatus RunImportFromPath(uint32_t command, const gCString& path) {
    (void)command;
    (void)path;
    return kStatusOk;
  }
  // A decoded image as a new layer with its name and resolution.
  virtual gCStatus ImportImageAsLayer(CImage* image, const gCString& name, FPoint resolution) {
    (void)image;
    (void)name;
    (void)resolution;
    return kStatusOk;
  }
  // One sticker of a sticker layer transformed.
  virtual gCStatus TransformSticker(CLayerBase* layer, uint32_t sticker,
                                    const ScriptStickerTransform& transform) {
    (void)layer;
    (void)sticker;
    (void)transform;
    return kStatusOk;
  }
  // The selection tool's shapes (the engine's tool 4922) and the selection moved.
  virtual gCStatus SelectQuad(CToolBase* tool, const FPoint corners[4], uint32_t mode) {
    (void)tool;
    (void)corners;
    (void)mode;
    return kStatusOk;
  }
  virtual gCStatus SelectEllipse(CToolBase* tool, FPoint centre, float longRadius,
                                 float shortRadius, float rotation, uint32_t mode) {
    (void)tool;
    (void)centre;
    (void)longRadius;
    (void)shortRadius;
    (void)rotation;
    (void)mode;
    return kStatusOk;
  }
  virtual gCStatus SelectMagicWand(CToolBase* tool, FPoint point, uint32_t mode) {
    (void)tool;
    (void)point;
    (void)mode;
    return kStatusOk;
  }
  virtual gCStatus OffsetSelectionMask(CCanvas* canvas, FPoint offset) {
    (void)canvas;
    (void)offset;
    return kStatusOk;
  }
  // A text layer given its RTF text (fonts scaled by `fontScale`), place and turn, and laid out;
  // the parse's, the scaling's or the layout's failure.
  virtual gCStatus SetTextLayerText(CLayerBase* layer, const uint8_t* rtf, uint64_t size,
                                    float fontScale, FPoint location, float rotation) {
    (void)layer;
    (void)rtf;
    (void)size;
    (void)fontScale;
    (void)location;
    (void)rotation;
    return kStatusOk;
  }
  // The reference manager: whether there is one, its pane at an index (null for none).
  virtual bool HasReferenceManager() { return false; }
  virtual CKV2Reference* ReferencePaneAt(int32_t index) {
    (void)index;
    return nullptr;
  }
  virtual void ShowReference(uint32_t index, uint32_t visible) {
    (void)index;
    (void)visible;
  }
  virtual gCStatus SetReferenceTransform(CKV2Reference* pane, FPoint size, float scale,
                                         float rotation, FPoint offset) {
    (void)pane;
    (void)size;
    (void)scale;
    (void)rotation;
    (void)offset;
    return kStatusOk;
  }
  // The stencil manager: whether there is one, its widget at an index, a stencil made from a
  // script (its image, when it has one, from `image`), shown or hidden, and transformed.
  virtual bool HasFrisketManager() { return false; }
  virtual CFrisketWidget* FrisketAt(uint32_t index) {
    (void)index;
    return nullptr;
  }
  virtual gCStatus AddFrisketFromScript(const ScriptPendingFrisket& stencil, gCStream* image) {
    (void)stencil;
    (void)image;
    return kStatusBadParameter;
  }
  virtual void ShowFrisket(CFrisketWidget* stencil, uint32_t visible) {
    (void)stencil;
    (void)visible;
  }
  virtual void SetFrisketTransform(CFrisketWidget* stencil, const ScriptFrisketTransform& t) {
    (void)stencil;
    (void)t;
  }
  // The main window's backdrop holds a work image of at least this size.
  virtual gCStatus EnsureBackdropWorkImage(int32_t width, int32_t height) {
    (void)width;
    (void)height;
    return kStatusOk;
  }
  // ---- points blocks played back ----
  // The selection tool (the engine's tool 4922) selects the closed polygon, in canvas units,
  // combined by the recorded mode. Without a selection answer nothing is selected: 0.
  virtual gCStatus SelectPolygon(CToolBase* tool, const gCArray<FPoint>& points, uint32_t mode) {
    (void)tool;
    (void)points;
    (void)mode;
    return kStatusOk;
  }
  // The script panes' requests of the interface.
  // Closes the note-box or highlight editor that the interface holds open, if any.
  virtual void CloseAnnotationEditor() {}
  // The user's settings put aside while a script plays, and given back when it ends or the
  // user stops it; without an interface there is nothing to put aside.
  virtual gCStatus SavePlaybackSettings() { return kStatusOk; }
  virtual void RestorePlaybackSettings() {}
  // ---- the script player and the input pane ----
  // Whether a newer build of the program recorded the loaded script; the program's own build
  // number lives above this folder, so without a program no script is newer.
  virtual bool IsScriptFromNewerBuild(const ScriptHeaderInfo& header) {
    (void)header;
    return false;
  }
  // "InputBox": the input pane over the listed variables, which stay the script's. A failure
  // (24 without an interface) has the script manager put its saved state back.
  virtual gCStatus ShowScriptInputPane(const gCString& prompt,
                                       const gCArray<CScriptVarDef::CVariable*>& variables) {
    (void)prompt;
    (void)variables;
    return kStatusCreateFailed;
  }
  // The script manager is about to free the variables an open input pane holds: the pane
  // closes without writing them and without stopping anything.
  virtual void CloseScriptInputPane() {}
};

// Never null: the default host until one is installed. Main thread only; null puts the default
// back.
ScriptInterfaceHost* GetScriptInterfaceHost();
void SetScriptInterfaceHost(ScriptInterfaceHost* host);
