#pragma once
#include <cstdint>

#include "engine/layers/journal/UndoJournal.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CFrisketWidget;
class CGradientDef;
class CLayerBase;
class CToolBase;
class gCStream;
class gCString;
struct CanvasResizeRequest;
struct TextureFillDef;

// The engine's members that other parts of the program build: each is held through one of
// these small interfaces, and the engine starts with the do-nothing default, so it runs (and
// is tested) before the real one exists and the real one drops in without touching the
// dispatcher. Every member of the message chain answers 0 to what it does not claim.

// Symmetry painting: the copies of the current tool.
class EngineSymmetry : public gCCmdTarget {
 public:
  // The live pen value reaches the clones too.
  virtual void ApplyLiveValue(float value) { (void)value; }
  // The tool and its clones; 1 without symmetry.
  virtual int32_t CopyCount() { return 1; }
  virtual int32_t Type() { return kSymmetryOff; }
  virtual float MapAngle(uint32_t cloneIndex, float angle) {
    (void)cloneIndex;
    return angle;
  }
  // A point (canvas units) and an angle (turns) of the copy of that index; unchanged without.
  virtual void MapPoint(uint32_t cloneIndex, float* angle, FPoint* point) const {
    (void)cloneIndex;
    (void)angle;
    (void)point;
  }
  // Fractions 0..1 of the canvas.
  virtual FPoint GetCentre() { return centre_; }
  virtual void SetCentre(FPoint centre) { centre_ = centre; }
  // Which copy lays the next still step.
  virtual int32_t GetTurn() { return turn_; }
  virtual void SetTurn(int32_t turn) { turn_ = turn; }
  // The symmetry records of painting files (nested 0, the container) and undo records (nested
  // 1, the values alone); without symmetry nothing is written and a container is skipped.
  virtual gCStatus WriteState(gCStream* stream, uint32_t nested) {
    (void)stream;
    (void)nested;
    return kStatusOk;
  }
  virtual gCStatus ReadState(gCStream* stream, int64_t size) {
    (void)stream;
    (void)size;
    return kStatusOk;
  }

 private:
  FPoint centre_{0.5f, 0.5f};
  int32_t turn_ = 0;
};

// The on-canvas transform overlay. Without one nothing is transformed, but its whole-cell
// placement switch still answers, since the cell transforms ask for it on every move.
class EngineTransformOverlay : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  // A layer is going away: a transform holding it ends first.
  virtual void EndTransformOf(CLayerBase* layer) { (void)layer; }
  uint32_t GetSnapOffset() const { return snapOffset_; }

 private:
  uint32_t snapOffset_ = 1;
};

// The current painting gradient and the gradient files.
class EngineGradients : public gCCmdTarget {
 public:
  virtual gCStatus SetUpLibrary() { return kStatusOk; }
};

// The fill tool's texture.
class EngineTextureFill : public gCCmdTarget {};

// Script recording and playback. State 1 records changes and commands.
class EngineScriptManager : public gCCmdTarget {
 public:
  virtual uint32_t GetState() { return 0; }
  // Playback; non-zero skips the rest of the engine's tick.
  virtual gCStatus Tick() { return kStatusOk; }
  virtual void RecordPaintingResize(const CanvasResizeRequest& request) { (void)request; }
  virtual void RecordPaintingRotate90(uint32_t direction) { (void)direction; }
  virtual void RecordPaintingRotate180() {}
  // A stencil's finished transform, replayed through its ApplyTransform.
  virtual void RecordFrisketXForm(CFrisketWidget* stencil) { (void)stencil; }
  // A stencil loaded from an image (`image` its bytes) or a ruler made ("FrisketLoaded"), and
  // one or all (id 0) removed ("DeleteFrisket"); script recording writes them.
  virtual void RecordFrisketLoaded(CFrisketWidget* stencil, gCStream* image) {
    (void)stencil;
    (void)image;
  }
  virtual void RecordDeleteFrisket(uint32_t id) { (void)id; }
  // "ShowFrisket": a stencil shown or hidden from its menu.
  virtual void RecordShowFrisket(CFrisketWidget* stencil, uint32_t visible) {
    (void)stencil;
    (void)visible;
  }
  // The "CurrentGradient" and "CurrentFillTexture" commands (the texture as PNG data).
  virtual gCStatus RecordCurrentGradient(const CGradientDef& gradient) {
    (void)gradient;
    return kStatusOk;
  }
  virtual gCStatus RecordCurrentFillTexture(const TextureFillDef& texture) {
    (void)texture;
    return kStatusOk;
  }
  // The recorded script in painting files: appended after a save (a whole record), read back
  // from a record's payload. Without a recorder nothing is written and the record is skipped.
  virtual gCStatus SaveToPainting(gCStream* stream) {
    (void)stream;
    return kStatusOk;
  }
  virtual gCStatus ReadFromPainting(gCStream* stream, int64_t size) {
    (void)stream;
    (void)size;
    return kStatusOk;
  }
  // Stops recording and drops the recorded script, before a painting is opened.
  virtual void DiscardRecording() {}
  // Once a painting is open: recording goes on when the painting brought a script.
  virtual gCStatus ResumeRecording() { return kStatusOk; }

  // ---- Command lines of the engine's members while recording ----
  // What a command line begins with (the event and its wait).
  virtual gCString CommandEventPrefix();
  // Closes a stroke block still open before a command line.
  virtual void WriteCloseStrokeBlock() {}
  // Where whole lines go; null writes nothing.
  virtual gCStream* GetOutputStream() { return nullptr; }
  // Readers of a played-back line's fields, from `index` of `text`: an unsigned integer, a flag
  // and a real expression, and "(x, y)" from the first "(" after the index. Without a script
  // reader nothing can be read: kStatusReadWrite.
  virtual gCStatus ReadUIntField(const gCString& text, int64_t index, uint32_t* value);
  virtual gCStatus ReadFlagField(const gCString& text, int64_t index, uint32_t* value);
  virtual gCStatus ReadRealField(const gCString& text, int64_t index, float* value);
  virtual gCStatus ReadRealPoint2D(const gCString& text, int64_t index, float* x, float* y);

  // ---- The tracing image's record, and the reals of the members' own lines ----
  // "TracingXForm": the tracing image's offset and scale once a move or scale was applied.
  virtual void RecordTracingXForm(const IPoint& offset, float scale) {
    (void)offset;
    (void)scale;
  }
  // A real in the form the recorder's reader takes back to the same float; the members that
  // write their own command lines use it. Without a recorder nothing reads it: the plain form.
  virtual gCString FormatRecordedReal(float value) { return gCString::FromReal(value); }
};

// The update check, news and downloads, with the network layer under them.
class EngineUpdateClient {
 public:
  virtual ~EngineUpdateClient() = default;
  // 1 while an update check runs, 5 once cancelled.
  virtual uint32_t GetMode() { return 0; }
  virtual void Poll() {}
  // True while a poll has something to do: a connection or a lookup under way, or a session
  // the next poll deletes. The polling switch stays on for good; this is what keeps ticks due.
  virtual bool HasTransferUnderWay() const { return false; }
  // Marks the current session cancelled (when there is one) and sets mode 5.
  virtual void Stop() {}
  // Closes the current session's socket.
  virtual gCStatus CloseSession() { return kStatusOk; }
  // Starts the downloaded and verified updater; nothing was downloaded without a client.
  virtual gCStatus RunUpdateCommands(uint32_t quit) {
    (void)quit;
    return kStatusOk;
  }
  virtual gCStatus StartNetwork() { return kStatusOk; }
  // Fetches the update request ("host|path and query"); without a client nothing is fetched.
  virtual gCStatus StartUpdateCheck(const gCString& request) {
    (void)request;
    return kStatusOk;
  }
};

// The sticker sheets of the painting.
class EngineStickers : public gCCmdTarget {
 public:
  // The sheets the sticker gun offers, asked again of the interface.
  virtual void RefreshSheetList(CToolBase* stickerGun) { (void)stickerGun; }
  // The painting record of the sheets in use (nothing without a manager), and its payload back.
  virtual gCStatus SaveToPainting(gCStream* stream) {
    (void)stream;
    return kStatusOk;
  }
  virtual gCStatus LoadFromPainting(gCStream* stream, int64_t size) {
    (void)stream, (void)size;
    return kStatusOk;
  }
};

// The filter plug-in registry.
class EngineFilterPlugins : public gCCmdTarget {
 public:
  // Sets up the plug-in folders and scans them.
  virtual gCStatus Init() { return kStatusOk; }
};

// Where the journal's logical end stands; the backbone compares two to tell whether a failed
// command wrote a record before it failed.
struct UndoJournalMark {
  int32_t segment = -1;
  int64_t offset = 0;
  bool operator==(const UndoJournalMark&) const = default;
};

// The undo journal as the engine drives it, beside the records the layers write into it.
class EngineJournal {
 public:
  virtual ~EngineJournal() = default;
  // What the layers, canvas and tools record into; installed with the engine.
  virtual UndoJournal* Records() = 0;
  // A new painting of this size on this canvas; the history starts empty.
  virtual gCStatus AttachCanvas(CCanvas* canvas, int32_t width, int32_t height) = 0;
  // The painting took a new size: the history is rebuilt for it.
  virtual gCStatus Reset(int32_t width, int32_t height) = 0;
  // The folder the journal's files go in (UTF-8; empty: the default), read when it next makes
  // its folder.
  virtual void SetScratchFolder(const char* path) { (void)path; }
  // The undo rows of the dispatcher: -1 for a message that is not one of them.
  virtual int64_t HandleEngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
    (void)id, (void)a, (void)b, (void)flag;
    return -1;
  }
  virtual UndoJournalMark GetMark() const { return {}; }
  // A resize or turn failed: its own step is taken back, never an older one.
  virtual void UndoFailedCommand(const UndoJournalMark& before) { (void)before; }
  // A change of the symmetry settings, as one step.
  virtual gCStatus RecordSymmetryState() { return kStatusOk; }
};

// The journal that keeps nothing: layer operations run as with recording off.
class CNoEngineJournal final : public EngineJournal {
 public:
  UndoJournal* Records() override { return &records_; }
  gCStatus AttachCanvas(CCanvas*, int32_t, int32_t) override { return kStatusOk; }
  gCStatus Reset(int32_t, int32_t) override { return kStatusOk; }

 private:
  CNoUndoJournal records_;
};

// The auto painter: a file reference and nothing else; it claims no message.
class CPaintMatic2000 : public gCCmdTarget {
 public:
  gCFRef file;
};
