#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CCanvas;
class CImage;
class CLayerBase;
class CProjectInfo;
class CToolBase;
class gCStream;
struct ColourState;
struct PsdTextLayerData;
struct TextLayerFrame;

// The owners of painting-file records that live above the painting document (or beside it in
// the engine): each writes and reads its own records.
enum class PaintingOwner : uint32_t {
  kStickers = 0,         // 0xFF003B80, the whole record
  kSymmetry = 1,         // 0xFF004300, the whole record
  kReferences = 2,       // one whole record per reference (0xFF003500, 0xFF003580, 0xFF0035D0)
  kStencils = 3,         // the size and fields after the 0xFF003800 tag
  kToolbox = 4,          // the payload of 0xFF004580
  kSwatches = 5,         // read only: 0xFF00308F
  kGradientList = 6,     // read only: 0xFF004380
  kCurrentGradient = 7,  // read only: 0xFF004383
  kFillTexture = 8,      // read only: 0xFF004480
  kScript = 9,           // 0xFF004280, appended after a save
};

// The tracing image's settings as the painting file stores them.
struct TracingSettings {
  int32_t visible = 0;
  int32_t autoTrace = 0;
  int32_t scaleMode = 0;
  float opacity = 0.5f;
  float scale = 1.0f;
  float value4 = 0.0f;
  IPoint offset;
  const CImage* image = nullptr;  // null without a loaded image
  gCString path;
};

// One preset collection's choice: its id, current category and item.
struct PresetChoice {
  int32_t collectionId = 0;
  gCString category;
  gCString item;
};

// What the painting document needs of the engine and of the owners above it. The engine object
// implements it; tests pass fakes. The defaults answer as an engine without that owner would:
// nothing to write, a record of that kind skipped.
class PaintingDocumentEngine {
 public:
  virtual ~PaintingDocumentEngine() = default;

  virtual CCanvas* GetCanvas() = 0;
  virtual CProjectInfo* GetProjectInfo() = 0;
  virtual ColourState* GetColourState() = 0;
  // The engine's and the UI's message handlers, through which read values are applied as the
  // interface would apply them.
  virtual int64_t EngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) = 0;
  virtual int64_t UIMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) = 0;
  // A text of the string table; empty when it has none.
  virtual gCString GetText(uint32_t id) = 0;
  // The error reporter: a status and its detail text.
  virtual void ReportError(gCStatus status, const gCString& detail) = 0;

  // The tool list in its order; a slot may be empty (null).
  virtual int32_t GetToolCount() = 0;
  virtual CToolBase* GetTool(int32_t index) = 0;
  virtual CToolBase* GetCurrentTool() = 0;
  virtual CToolBase* FindTool(int32_t toolId) = 0;

  virtual TracingSettings GetTracing() { return {}; }
  virtual void DropTracingImage() {}
  // The renderer's suspend flag (set: it draws nothing); answers the previous value.
  virtual uint32_t SetRendererSuspended(uint32_t) { return 0; }
  virtual uint32_t GetRendererClip() { return 0; }
  virtual void SetRendererClip(uint32_t) {}

  // How many the owner holds (references, stencils); whether it exists at all (toolbox).
  virtual uint32_t CountOwned(PaintingOwner) { return 0; }
  virtual bool HasOwner(PaintingOwner) { return false; }
  virtual gCStatus WriteOwned(PaintingOwner, uint32_t /*index*/, gCStream*) { return kStatusOk; }
  // `payload` holds exactly the record's payload, from its start.
  virtual gCStatus ReadOwned(PaintingOwner, uint32_t /*tag*/, gCStream*, int64_t /*size*/) {
    return kStatusOk;
  }

  virtual uint32_t CountPresetCollections() { return 0; }
  virtual PresetChoice GetPresetChoice(uint32_t) { return {}; }
  // The collection is made when missing.
  virtual gCStatus SelectPreset(const PresetChoice&) { return kStatusOk; }
  virtual void ClearToolPreset(int32_t /*toolId*/) {}

  // Script recording: 1 or 2 while a script is recorded.
  virtual uint32_t GetScriptState() { return 0; }
  // Stops recording and discards the recorded script.
  virtual void ResetScript() {}
  virtual gCStatus ResumeScriptRecording() { return kStatusOk; }

  // The painting's saved state and the recent list, after a save or an open succeeded.
  virtual void SetModified(uint32_t) {}
  virtual void AddRecentFile(const gCString&) {}
  // Queued pen input is dropped after a save or an open.
  virtual void DiscardPenMessages() {}
  // The file dialogs: kStatusOk with the chosen path, kStatusCancelled on a cancel.
  virtual gCStatus AskSavePath(uint32_t /*location*/, gCString*) { return kStatusCreateFailed; }
  virtual gCStatus AskOpenPath(gCString*) { return kStatusCreateFailed; }

  // Text layers belong to the text code above the engine. A layered image file's type data
  // handed to a new text layer (without that code the layer keeps the file's pixels alone),
  // and a text layer's text and frame for such a file: kStatusHandled when there is no text to
  // write, and the layer goes as its pixels.
  virtual gCStatus SetTextLayerFromPsd(CLayerBase*, const PsdTextLayerData&) { return kStatusOk; }
  virtual gCStatus GetTextLayerFrame(CLayerBase*, TextLayerFrame*) { return kStatusHandled; }

  // Backup generations kept on a save, 0 to 26.
  virtual uint32_t GetGenerationCount() { return 0; }

  // The per-user data folder ("" when it cannot be had), the language folder's name and the
  // update client.
  virtual gCString GetUserDataFolder() { return {}; }
  virtual gCString GetLanguageName() { return {}; }
  virtual uint32_t IsUpdateChecking() { return 0; }
  virtual void SetUpdatePolling(uint32_t) {}
  virtual gCStatus StartUpdateCheck(const gCString&) { return kStatusOk; }
  virtual void SuspendAppState(uint32_t /*suspend*/) {}
  // The canvas view is invalidated and the main window's updates held while a painting opens.
  virtual void SuspendViewUpdates(uint32_t /*suspend*/) {}
};
