#pragma once
#include <optional>

#include "framework/widgets/CBackdrop.h"
#include "script/recording/ScriptInterfaceHost.h"

// What the script player asks of the interface that the UI manager answers while it is the UI
// host: command names from the command table, and the played-back "CID_" commands through its
// playback entry. Without a UI manager nothing runs, as the script code's default does.
class AppScriptInterfaceHost final : public ScriptInterfaceHost {
 public:
  AppScriptInterfaceHost();
  ~AppScriptInterfaceHost() override;
  // 0 for a name without a row.
  uint32_t FindCommandByName(const gCString& name) override;
  uint32_t RunScriptCommand(uint32_t command, const ScriptParameter& parameter) override;
  // "NoteBox" and "MessageTip" through the UI manager's note boxes.
  void ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) override;

  // ---- the file dialog, stream commands, tool tip, root widget and reference panes ----
  // The scripts' file location (0xFF004119) and its dialog; a closed dialog is a cancel.
  gCStatus AskScriptFile(bool save, const gCString& proposed, gCString* path) override;
  // The UI manager's "...FromStream" commands over the block's bytes.
  gCStatus HandleStreamCommand(uint32_t command, gCStream* stream) override;
  gCStatus LoadTracingImage(gCStream* stream) override;
  void ShowToolTip(const gCString& text) override;
  void GetRootWidgetSize(int32_t* width, int32_t* height) override;
  int32_t ReferencePaneIndex(const CKV2Reference* pane) override;
  // The first lock holds the main window's backdrop until the last unlock; an unlock without
  // a lock does nothing.
  void LockRootUpdates() override;
  void UnlockRootUpdates() override;
  uint32_t RootLockDepth() const { return lockDepth_; }

  // ---- the named commands' players: the stencil and reference managers of the UI manager ----
  bool HasFrisketManager() override;
  // By the place in the manager's list, as the recorder writes it.
  CFrisketWidget* FrisketAt(uint32_t index) override;
  gCStatus AddFrisketFromScript(const ScriptPendingFrisket& stencil, gCStream* image) override;
  void ShowFrisket(CFrisketWidget* stencil, uint32_t visible) override;
  void SetFrisketTransform(CFrisketWidget* stencil, const ScriptFrisketTransform& t) override;
  bool HasReferenceManager() override;
  CKV2Reference* ReferencePaneAt(int32_t index) override;
  void ShowReference(uint32_t index, uint32_t visible) override;
  gCStatus SetReferenceTransform(CKV2Reference* pane, FPoint size, float scale, float rotation,
                                 FPoint offset) override;
  // The selection tool's shapes as its own playback makes them, and the selection moved.
  gCStatus SelectQuad(CToolBase* tool, const FPoint corners[4], uint32_t mode) override;
  gCStatus SelectEllipse(CToolBase* tool, FPoint centre, float longRadius, float shortRadius,
                         float rotation, uint32_t mode) override;
  gCStatus SelectMagicWand(CToolBase* tool, FPoint point, uint32_t mode) override;
  gCStatus OffsetSelectionMask(CCanvas* canvas, FPoint offset) override;
  // The points block's closed polygon through the selection tool's own playback.
  gCStatus SelectPolygon(CToolBase* tool, const gCArray<FPoint>& points, uint32_t mode) override;
  // The sticker layer's own played-back transform.
  gCStatus TransformSticker(CLayerBase* layer, uint32_t sticker,
                            const ScriptStickerTransform& transform) override;
  // "CID_FileImportFromStream" with the file's path.
  gCStatus RunImportFromPath(uint32_t command, const gCString& path) override;
  // The main window's backdrop keeps a larger work image it already has.
  gCStatus EnsureBackdropWorkImage(int32_t width, int32_t height) override;

  // The recording's panes: the record strip and the annotation editors through the UI manager.
  void ShowRecordStrip() override;
  void CloseAnnotationEditor() override;

  // ---- the played text layer's text and the played import of an image as a new layer ----
  // kStatusBadParameter for a layer that is no text layer.
  gCStatus SetTextLayerText(CLayerBase* layer, const uint8_t* rtf, uint64_t size, float fontScale,
                            FPoint location, float rotation) override;
  // A copy of the image becomes a new paint layer above the current one, of the painting's
  // size with the image in its middle, as a confirmed placement (no interactive transform, one
  // undo takes it away), named and made current; an image without paint adds nothing.
  gCStatus ImportImageAsLayer(CImage* image, const gCString& name, FPoint resolution) override;

  // ---- the script player and the input pane (AppScriptPlayerHost.cpp) ----
  // The user's settings put aside in the settings backup file while a script plays.
  gCStatus SavePlaybackSettings() override;
  void RestorePlaybackSettings() override;
  // The header's build against the program's own build number.
  bool IsScriptFromNewerBuild(const ScriptHeaderInfo& header) override;
  gCStatus ShowScriptInputPane(const gCString& prompt,
                               const gCArray<CScriptVarDef::CVariable*>& variables) override;
  void CloseScriptInputPane() override;
  // One pass of the application's message loop: its input, ticks and drawing.
  bool RunInterface() override;
  // The program's yes/no box naming the file and the change (AppScriptFileQuestion.cpp);
  // false for no, and while the program is quitting.
  bool ConfirmFileChange(CScriptRuntime::FileChange change, const gCString& path,
                         const gCString& target) override;

 private:
  std::optional<BackdropUpdateHold> hold_;
  uint32_t lockDepth_ = 0;
};

AppScriptInterfaceHost& TheAppScriptInterfaceHost();

class CScriptManager;
// The engine's script manager; null without an engine or with another recorder in its place.
CScriptManager* RunningScriptManager();
// The same while it records (state 1), else null: the recorders' callers write only then.
CScriptManager* RecordingScriptManager();
