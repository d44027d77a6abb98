#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/core/PrintManager.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/fonts/CRichTextFontList.h"

class BackboneSymmetryUndo;
class BackboneTracing;
class CCanvas;
class CKV3ColourSampler;
class CKV3Renderer;
class CToolBase;
class CTracingManager;
class CanvasTool;
class GradientEngine;
class LayerEngineHost;
class PaintingDocumentEngine;
class gCBasePath;
class gCStream;

// The painting engine: one object for the program's lifetime that owns the canvas, the tile
// renderer, one instance of every tool, the colours and the engine-side members. The rest of
// the program reaches it as the engine command target; HandleMessage answers its own
// properties and commands, then offers each message to its members, the interface and the
// script recorder in a fixed order. Main thread only.
class CDWXBackbone : public gCCmdTarget {
 public:
  CDWXBackbone();
  ~CDWXBackbone() override;
  CDWXBackbone(const CDWXBackbone&) = delete;
  CDWXBackbone& operator=(const CDWXBackbone&) = delete;

  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // The canvas, the renderer, the sticker manager, the auto painter, the fonts, the tools and
  // the network; a failure with a text has been shown to the user already.
  virtual gCStatus Initialise();

  // A new, initialised tool that is not put in the list; null for an id that makes no tool,
  // one nobody registered, or when memory runs out.
  CToolBase* CreateTool(int32_t id);
  // CreateTool, appended to the list when made.
  CToolBase* AddTool(int32_t id);
  // The first tool of the list with that id; made and appended when `create` and none is.
  CToolBase* FindTool(int32_t id, int32_t create);
  // A new tile renderer for the canvas; on failure none is left.
  gCStatus SelectStandardRenderer();
  // The idle work of every tick; non-zero ends the application's idle pass.
  gCStatus Tick();
  // Non-zero while the tick's work goes on by itself: script playback, the update client's
  // transfer, a stroke on the canvas.
  uint32_t IsTickWorkDue();
  // The pen's finger wheel; applied to the current tool at most every 20 ms.
  gCStatus SetLivePenValue(float value);

  // The folder for temporary files as stored: empty while none is set.
  gCFolderRef GetScratchFolder() const { return scratch_; }
  // A text of fewer than 2 characters stores an empty folder.
  void SetScratchFolder(const gCBasePath& path);
  // Where temporary files go: the scratch folder, or while none is set the per-user cache
  // folder ($XDG_CACHE_HOME/kolvane/, else ~/.cache/kolvane/). Never the system's temporary
  // folder, which may live in memory while these files exist to give memory back.
  gCFolderRef ResolveScratchFolder() const;

  // ---- Per-stylus tools ----
  // The stylus the tablet reports: the outgoing one's tool and colours are stored, the
  // incoming one's restored (key 0: none in use). The application calls it while the stylus
  // states are on.
  gCStatus SwitchStylusState(uint64_t key) { return stylus_.SwitchStylusState(key); }
  // Record 0xFF004501 of the settings file and the stylus panel's file.
  gCStatus WriteStylusStates(gCStream& out) { return stylus_.WriteStylusStates(out); }
  // From the position inside a 0xFF004501 payload; `notify` tells the interface afterwards.
  gCStatus ReadStylusStates(gCStream& in, int32_t notify, int64_t end = -1) {
    return stylus_.ReadStylusStates(in, notify, end);
  }
  CStylusStateManager& GetStylusStates() { return stylus_; }
  CDWXPrintManager& GetPrintManager() { return printer_; }

  // ---- Members ----
  CCanvas* GetCanvas() const { return canvas_; }
  CKV3Renderer* GetRenderer() const { return renderer_; }
  CToolBase* GetCurrentTool() const { return currentTool_; }
  const gCArray<CToolBase*>& GetToolList() const { return tools_; }
  // The tools as the canvas sees them, in list order.
  const gCArray<CanvasTool*>& GetCanvasToolList() const { return canvasTools_; }
  ColourState& GetColourState() { return colours_; }
  CProjectInfo& GetProjectInfo() { return project_; }
  const gCArray<gCString>& GetRecentFiles() const { return recentFiles_; }
  int32_t GetRecentFilesMaximum() const { return recentMaximum_; }
  uint32_t GetBackupGenerations() const { return backupGenerations_; }
  uint32_t GetUpdatePolling() const { return updatePolling_; }
  uint32_t GetUpdatePrompt() const { return updatePrompt_; }
  float GetLivePenValue() const { return livePenValue_; }
  CRichTextFontList& GetFontList() { return fontList_; }
  CPaintMatic2000* GetAutoPainter() const { return autoPainter_; }
  // The scale of size settings while a painting is read at another scale; 1 otherwise.
  float GetLoadScale() const { return loadScale_; }
  void SetLoadScale(float scale) { loadScale_ = scale; }
  // Which symmetry copy lays the next still step.
  int32_t GetSymmetryTurn() const { return symmetry_->GetTurn(); }
  void SetSymmetryTurn(int32_t turn) { symmetry_->SetTurn(turn); }

  EngineTransformOverlay& GetTransformOverlay() { return *overlay_; }
  CTracingManager& GetTracing();
  EngineSymmetry& GetSymmetry() { return *symmetry_; }
  EngineGradients& GetGradients() { return *gradients_; }
  EngineTextureFill& GetTextureFill() { return *textureFill_; }
  EngineScriptManager& GetScriptManager() { return *script_; }
  EngineUpdateClient& GetUpdateClient() { return *updateClient_; }
  EngineJournal& GetJournal() { return *journal_; }
  // What the painting document's functions are given: the engine's own answers.
  PaintingDocumentEngine& GetDocument() { return *document_; }
  void SetUpdatePolling(uint32_t on) { updatePolling_ = on; }
  EngineStickers* GetStickerManager() const { return stickers_.get(); }
  EngineFilterPlugins* GetFilterPlugins() const { return plugins_.get(); }

  // The members other parts of the program build replace the defaults here; null puts the
  // default back (for the gradients and the texture fill, the engine's own new managers). The
  // journal's records are installed for the layers at once.
  void SetTransformOverlay(std::unique_ptr<EngineTransformOverlay> overlay);
  void SetSymmetry(std::unique_ptr<EngineSymmetry> symmetry);
  void SetGradients(std::unique_ptr<EngineGradients> gradients);
  void SetTextureFill(std::unique_ptr<EngineTextureFill> textureFill);
  void SetScriptManager(std::unique_ptr<EngineScriptManager> script);
  void SetUpdateClient(std::unique_ptr<EngineUpdateClient> client);
  void SetJournal(std::unique_ptr<EngineJournal> journal);
  void SetStickerManager(std::unique_ptr<EngineStickers> stickers) {
    stickers_ = std::move(stickers);
  }
  void SetFilterPlugins(std::unique_ptr<EngineFilterPlugins> plugins) {
    plugins_ = std::move(plugins);
  }

 private:
  // How one row of the message tables ends.
  struct Row {
    enum Kind : uint8_t {
      kNotHandled,  // straight to the chain
      kAnswer,      // returns `value` at once
      kPassOn,      // into the chain; `value` is the answer when nobody claims the message
    };
    Kind kind = kNotHandled;
    int64_t value = 0;
    static Row NotHandled() { return {}; }
    static Row Answer(int64_t value) { return {kAnswer, value}; }
    static Row PassOn(int64_t own = 0) { return {kPassOn, own}; }
  };

  // The message tables by id range; a row may change the b the chain receives.
  Row PaintingMessage(uint32_t id, uint64_t a, uint64_t& b, int32_t flag);
  Row ToolMessage(uint32_t id, uint64_t a, uint64_t& b, int32_t flag);
  Row ColourMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  Row SettingMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  Row CommandMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  // The painting document's rows: save, open, export, backups, update check, restart painting.
  Row DocumentMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  // The stylus states' rows and the print command.
  Row StylusPrintMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  // The members in their fixed order, then (flag non-zero) the interface and the script
  // recorder; the first non-zero answer, else `own`.
  int64_t Chain(uint32_t id, uint64_t a, uint64_t b, int32_t flag, int64_t own);

  // 0xFF001006 and 0xFF001027: the papers of the canvas and its layers.
  int64_t LayerQuery(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  Row NewPainting(uint64_t b);
  // A new painting through the row and the chain; when the canvas refuses it, the engine's
  // record of the open painting is put back as it was.
  int64_t NewPaintingOrKeep(uint64_t a, uint64_t b, int32_t flag);
  static void ResetCloneSource(CToolBase* tool);
  Row SelectTool(uint64_t a, uint64_t& b);
  Row ResizeOrTurn(uint32_t id, uint64_t b);
  // The journal's rows (undo, redo, their availability, stencil records).
  Row UndoMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag);
  // The journal's files go where the engine's temporary files go.
  void PassScratchFolder();
  // Announces a colour set as 0xFF001172 with the sender's a; its non-zero answer.
  int64_t AnnounceColours(uint64_t a);
  // Sends the current tool the packed first colour.
  void SendColourToTool();
  void MarkModified();
  // Appends a made tool to both lists; the tool is deleted when they cannot grow.
  CToolBase* Adopt(CToolBase* tool);
  void CutRecentFiles();
  // Pointers to the engine itself, as messages carry it.
  uint64_t Self() { return reinterpret_cast<uint64_t>(this); }

  ColourState colours_;
  CProjectInfo project_;
  CKV3Renderer* renderer_ = nullptr;
  CKV3ColourSampler* sampler_ = nullptr;
  CCanvas* canvas_ = nullptr;
  std::unique_ptr<EngineStickers> stickers_;
  CToolBase* currentTool_ = nullptr;
  gCArray<CToolBase*> tools_;
  gCArray<CanvasTool*> canvasTools_;
  // What the stylus states and printing ask of the engine; made before the managers that
  // keep a reference to them.
  std::unique_ptr<StylusStateEngine> stylusEngine_;
  std::unique_ptr<PrintEngine> printEngine_;
  CDWXPrintManager printer_;
  std::unique_ptr<EngineJournal> journal_;
  CRichTextFontList fontList_;
  std::unique_ptr<EngineUpdateClient> updateClient_;
  gCArray<gCString> recentFiles_;
  int32_t recentMaximum_ = 5;
  std::unique_ptr<EngineFilterPlugins> plugins_;
  std::unique_ptr<EngineTransformOverlay> overlay_;
  std::unique_ptr<EngineSymmetry> symmetry_;
  // Symmetry changes as steps of the journal, for as long as the engine lives.
  std::unique_ptr<BackboneSymmetryUndo> symmetryUndo_;
  // The tracing image, the canvas's tracing hook while the engine lives.
  std::unique_ptr<BackboneTracing> tracing_;
  uint32_t updatePolling_ = 0;
  CPaintMatic2000* autoPainter_ = nullptr;
  std::unique_ptr<EngineScriptManager> script_;
  // What the gradient and texture managers ask of the engine; outlives both.
  std::unique_ptr<GradientEngine> gradientEngine_;
  std::unique_ptr<EngineGradients> gradients_;
  std::unique_ptr<EngineTextureFill> textureFill_;
  gCFolderRef scratch_;
  CStylusStateManager stylus_;
  float livePenValue_ = -1000.0f;
  uint32_t backupGenerations_ = 0;
  uint32_t updatePrompt_ = 1;
  // The live pen value last applied and when; nothing is applied in the first 20 ms.
  float lastAppliedLiveValue_ = -1000.0f;
  uint32_t liveStamp_ = 0;
  bool liveStampSet_ = false;
  float loadScale_ = 1.0f;
  // What the tools and the layers ask of the engine, installed while the engine lives.
  std::unique_ptr<ToolEngineHost> toolHost_;
  std::unique_ptr<LayerEngineHost> layerHost_;
  std::unique_ptr<PaintingDocumentEngine> document_;
};
