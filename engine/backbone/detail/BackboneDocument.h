#pragma once
#include <memory>

#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "framework/core/gCMessageBox.h"

class CDWXBackbone;

// What the painting document asks of the engine, answered from the engine's own members and,
// for what lives above it, through the engine host. Owners that do not exist yet (references,
// stencils, stickers' records, the toolbox, text layers of layered image files) keep the
// interface's answers: nothing written, their records skipped.
class BackboneDocument final : public PaintingDocumentEngine {
 public:
  explicit BackboneDocument(CDWXBackbone* engine) : engine_(engine) {}

  CCanvas* GetCanvas() override;
  CProjectInfo* GetProjectInfo() override;
  ColourState* GetColourState() override;
  int64_t EngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t UIMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCString GetText(uint32_t id) override;
  void ReportError(gCStatus status, const gCString& detail) override;

  int32_t GetToolCount() override;
  CToolBase* GetTool(int32_t index) override;
  CToolBase* GetCurrentTool() override;
  CToolBase* FindTool(int32_t toolId) override;

  uint32_t SetRendererSuspended(uint32_t suspended) override;
  uint32_t GetRendererClip() override { return rendererClip_; }
  void SetRendererClip(uint32_t clip) override { rendererClip_ = clip; }

  uint32_t CountOwned(PaintingOwner owner) override;
  bool HasOwner(PaintingOwner owner) override;
  gCStatus WriteOwned(PaintingOwner owner, uint32_t index, gCStream* stream) override;
  gCStatus ReadOwned(PaintingOwner owner, uint32_t tag, gCStream* payload, int64_t size) override;

  uint32_t CountPresetCollections() override;
  PresetChoice GetPresetChoice(uint32_t index) override;
  gCStatus SelectPreset(const PresetChoice& choice) override;
  void ClearToolPreset(int32_t toolId) override;

  uint32_t GetScriptState() override;
  void ResetScript() override;
  gCStatus ResumeScriptRecording() override;

  void SetModified(uint32_t modified) override;
  void AddRecentFile(const gCString& path) override;
  void DiscardPenMessages() override;
  gCStatus AskSavePath(uint32_t location, gCString* path) override;
  gCStatus AskOpenPath(gCString* path) override;
  // Through the text layer code's file host.
  gCStatus SetTextLayerFromPsd(CLayerBase* layer, const PsdTextLayerData& data) override;
  gCStatus GetTextLayerFrame(CLayerBase* layer, TextLayerFrame* frame) override;

  uint32_t GetGenerationCount() override;
  gCString GetUserDataFolder() override;
  gCString GetLanguageName() override;
  uint32_t IsUpdateChecking() override;
  void SetUpdatePolling(uint32_t on) override;
  gCStatus StartUpdateCheck(const gCString& request) override;
  void SuspendAppState(uint32_t suspend) override;
  void SuspendViewUpdates(uint32_t suspend) override;
  TracingSettings GetTracing() override;
  void DropTracingImage() override;

 private:
  gCStatus AskPath(uint32_t location, uint32_t mode, gCString* path);

  CDWXBackbone* engine_;
  // The renderer has no clip of its own yet: the flag is kept so that a painting saves it
  // back as it was read.
  uint32_t rendererClip_ = 0;
  // Nested suspensions resume once, with the state the first one saved.
  uint32_t appSuspended_ = 0;
  AppStateRecord appState_;
};

std::unique_ptr<PaintingDocumentEngine> MakeBackboneDocument(CDWXBackbone* engine);
