#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/gradients/CGradientDef.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/base/CStrokeRecord.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCString.h"
#include "framework/shell/PenState.h"
#include "script/language/CScriptRuntime.h"
#include "script/recording/CScriptAnnotationManager.h"
#include "script/recording/ScriptCanvasPenHost.h"
#include "script/recording/ScriptCommandEvent.h"
#include "script/recording/ScriptHeaderInfo.h"
#include "script/recording/ScriptPlayRecords.h"

// Script states: what the manager is doing.
enum ScriptState : uint32_t {
  kScriptIdle = 0,
  kScriptRecordingOn = 1,
  kScriptRecordingPaused = 2,
  kScriptPlaying = 3,
  kScriptPlaybackPaused = 4,
  kScriptLoaded = 5,
  kScriptWaitNote = 6,
  kScriptWaitResumeAtPointer = 7,
  kScriptWaitPointerSample = 8,
  // Posted, never stored: the main script file has ended.
  kScriptEnded = 9,
};

// The stroke player's mode for the current sample played again: a pen standing still inside a
// played stroke.
inline constexpr uint32_t kStrokeSampleRepeat = 0xFFFFFFFFu;

class CToolBase;
class CanvasTool;
class CCanvas;
class gCMemFile;
class ScriptToolSink;
struct ScriptStrokeHold;
class CKV2Reference;
class CImage;
class ScriptLayerRecorder;
class ScriptCanvasRecorder;
class ScriptContentRecorder;
class ScriptStickerRecorder;
struct StickerAddRequest;
struct StickerXFormValues;
struct CellTransform;
struct PaperSettings;

// The one recorder and player of scripts. It lives with the engine (made through the engine
// host), records into a temporary file until the user saves it, and plays a script file step
// by step from the engine's tick through the language runtime it derives from.
class CScriptManager : public CScriptRuntime, public EngineScriptManager {
 public:
  CScriptManager();
  ~CScriptManager() override;
  // Both bases come from the framework's object root: one allocator answers.
  using CScriptRuntime::operator new;
  using CScriptRuntime::operator delete;

  // ---- the engine's slots ----
  uint32_t GetState() override { return state_; }
  gCStatus Tick() override;
  gCStatus SaveToPainting(gCStream* stream) override;
  gCStatus ReadFromPainting(gCStream* stream, int64_t size) override;
  void DiscardRecording() override;
  gCStatus ResumeRecording() override;
  gCString CommandEventPrefix() override;
  void WriteCloseStrokeBlock() override;
  gCStream* GetOutputStream() override;
  gCStatus ReadUIntField(const gCString& text, int64_t index, uint32_t* value) override;
  gCStatus ReadFlagField(const gCString& text, int64_t index, uint32_t* value) override;
  gCStatus ReadRealField(const gCString& text, int64_t index, float* value) override;
  gCStatus ReadRealPoint2D(const gCString& text, int64_t index, float* x, float* y) override;

  // ---- recording ----
  // Starts (or resumes into the same file) a recording: the header lines, then the events.
  gCStatus WriteScriptHeader(uint32_t flags);
  gCStatus SetPaused(bool paused);
  // Ends playback (state 5) or a recording, offering to save it; a cancelled or failed save
  // leaves the recording in state 2 and returns the code.
  gCStatus Stop();
  gCStatus EndRecording(bool offerSave);
  // Discards the recording and the loaded script.
  gCStatus CloseScript();
  // "Wait: " and the time since the last recorded event.
  gCString MakeWaitText();
  gCString BeginCommandEvent();

  // ---- stroke events ----
  // At pen down: closes an open event, then writes the event's opening and its header.
  gCStatus RecordStroke(const CStrokeRecord& record);
  // One point line of the open stroke event, with when the tool took the sample.
  gCStatus RecordStrokeHeader(const PenState& sample, uint32_t marker, CToolBase* tool);
  // At pen up: the last sample is always written, then the event is closed.
  gCStatus EndStrokeAtPenUp(const PenState& last, CToolBase* tool);
  // The six written fields of a sample, each after a tab.
  static void FormatStrokePoint(gCString& line, const PenState& sample);
  bool IsStrokeBlockOpen() const { return strokeBlockClosed_ == 0; }

  // ---- command records ----
  void RecordCommand(const gCString& id, const gCString& type, const gCString& value);
  // "\t\t" and the text as a line, after an open stroke event is closed.
  void WriteDataLine(const gCString& text);
  // The used bytes of a memory stream as data lines; its position is untouched.
  gCStatus WriteMemoryBinaryData(gCMemFile& stream);
  // The whole stream as data lines, its position put back afterwards.
  gCStatus WriteBinaryData(gCStream* stream);
  gCStatus RecordToolPreset(uint32_t toolId, const gCString& toolName, gCMemFile& settings);
  // A line of its own, or a "ToolProp" line inside an open stroke event.
  gCStatus RecordSetToolProperty(uint32_t propertyId, float value);
  gCStatus RecordLayerXForm(int32_t index, const CellTransform& transform);
  gCStatus RecordLayerName(int32_t index, const gCString& name);
  // The grain image, when it changed, as a PNG block; "NoGrain" when there is none.
  gCStatus RecordPaperChange(int32_t index, const PaperSettings& paper, uint32_t grainChanged);
  // The engine's canvas: its zoom, turn and view corner; 4 without a canvas.
  gCStatus RecordCanvasXForm();
  // The painting's size and turns, the gradient and fill texture the engine took, written only
  // while recording (the engine calls them after every change).
  void RecordPaintingResize(const CanvasResizeRequest& request) override;
  void RecordPaintingRotate90(uint32_t direction) override;
  void RecordPaintingRotate180() override;
  gCStatus RecordCurrentGradient(const CGradientDef& gradient) override;
  gCStatus RecordCurrentFillTexture(const TextureFillDef& texture) override;
  gCStatus RecordToolSettingEffect(uint32_t input, uint32_t toolId, uint32_t propertyId,
                                   float amount);
  // The selection tool's shapes; its points ten to a line.
  void RecordSelectionQuad(const FPoint corners[4], uint32_t mode);
  void RecordSelectionEllipse(const FPoint& centre, float longRadius, float shortRadius,
                              float rotation, uint32_t mode);
  void RecordSelectionPolygon(const gCArray<FPoint>& points, uint32_t mode);
  void RecordSelectionMagicWand(const FPoint& point, uint32_t mode);
  void RecordSelectionPan(const FPoint& offset);
  // Stencils placed, shown, removed and moved, while recording.
  void RecordFrisketLoaded(CFrisketWidget* stencil, gCStream* image) override;
  void RecordShowFrisket(CFrisketWidget* stencil, uint32_t visible) override;
  void RecordDeleteFrisket(uint32_t id) override;
  void RecordFrisketXForm(CFrisketWidget* stencil) override;
  // A layer's file brought in (its bytes) or written out, and a tracing image's bytes.
  gCStatus RecordImportLayer(int32_t layer, gCStream* image, const gCString& name);
  gCStatus RecordExportLayer(int32_t layer, const gCString& path, uint32_t channels);
  gCStatus RecordLoadTraceImage(gCStream* image);
  // The clone brush's new source and where it paints to; RefID -1 for the canvas.
  gCStatus RecordCloneSourceChange(CToolBase* tool, const IPoint& source, const IPoint& target,
                                   CKV2Reference* pane);
  // A text layer with its RTF text, and the one a text tool click added.
  gCStatus RecordTextLayer(int32_t index, const FPoint& location, float rotation,
                           const uint8_t* rtf, uint64_t size);
  gCStatus RecordTextLayerAutoAdded();
  // Annotations as script statements; their callers write them while paused for an editor too.
  gCStatus RecordNoteBox(const gCString& text, const IPoint& size, const FPoint& anchor,
                         int32_t side, float position, int32_t number);
  gCStatus RecordDismissNoteBox(int32_t number);
  gCStatus RecordCanvasHighlight(const FPoint& centre, float radius, uint32_t colour);
  gCStatus RecordDismissCanvasHighlight();
  // The sheet id as 32 hexadecimal digits.
  gCStatus RecordStickerAdded(const StickerAddRequest& request, const uint8_t* sheetId);
  gCStatus RecordStickerXForm(int32_t sticker, const StickerXFormValues& values);
  gCStatus RecordStickerDelete(int32_t layer, int32_t sticker);
  // The tool's settings the first time a recording meets it, the eraser's before them.
  void EnsureToolRecorded(CToolBase* tool);
  gCStatus RecordToolSettingsOnce(CToolBase* tool) {
    EnsureToolRecorded(tool);
    return kStatusOk;
  }
  // The first write of this recording that failed; kStatusOk while every line went out.
  gCStatus GetWriteFailure() const { return writeFailure_; }
  // Event lines go to this stream instead of the recording file (null: the file again).
  void SetRecordingStream(gCStream* stream) { outputOverride_ = stream; }
  // The colour and metallic value last set by senders other than the manager.
  CColourValue keptColour;
  float keptMetallic = 0.0f;

  // ---- stroke events read back ----
  gCStatus ReadStrokeEventLine() override;
  // The sample fields of the current line; missing keys keep what the sample holds.
  gCStatus ReadStrokePoint(PenState* sample, uint32_t* marker, uint32_t* button);
  gCStatus ReadStrokeHeadState(StrokeState* head);
  // Plays the playback stroke's current sample on the current tool and the engine's canvas:
  // 0 pen down (the stroke prepared: refusals, a paint layer, the undo record, the grain),
  // kStrokeSampleRepeat a move, 1 the pen up.
  gCStatus PlayStrokeSample(uint32_t mode) override;
  // The playback stroke's current sample played as a move when no move has played it yet: a
  // point line is held until the next line, a pause or a property shows it was a move, since
  // a stroke's last line is where the pen was lifted, not a sample the tool took. The tool
  // makes `stepLimit` steps after it when that is not negative (the next line's count).
  gCStatus PlayHeldStrokePoint(int32_t stepLimit = -1);
  // The played stroke event holds every sample its tool took, a resting pen's too.
  bool StrokeSamplesAllRecorded() const { return played_.everySample; }
  void ForgetHeldCanvasAndPaper() override;
  void FlushHeldUndoRecord() override;
  void ReleaseHeldCanvas() override;
  bool IsApplicationQuitting() override;
  // A played-back tool property; announce 0 leaves the notice for the end of playback.
  gCStatus ApplyToolProperty(uint32_t propertyId, float value, uint32_t announce);
  uint32_t toolPropertiesChanged = 0;

  // ---- playback ----
  // Loads a script and reads its header; without a path the user picks the file.
  gCStatus OpenForPlayback(const gCString* path);
  gCStatus StartPlayback(uint32_t honour);
  // The header's Version and Header blocks; the file is rewound afterwards.
  gCStatus ReadScriptHeader();
  gCStatus ReadVersionLine();
  gCStatus ReadHeaderLine();
  // True for an existing file with the script extension.
  static bool IsScriptFile(const gCString& path);

  // ---- saving and the recording inside paintings ----
  gCStatus SaveRecording();
  gCStatus CreateRecordingFile();
  gCStatus LoadFromPainting(gCStream* stream, int64_t size);
  gCStatus ReadPaintingRecord(gCStream* stream, uint32_t tag, int64_t size);
  gCStatus ResumeRecordingFromPainting();

  // ---- the runtime's hooks ----
  gCStatus ReadScriptLine(gCString* line) override;
  gCStatus SeekPlayback(uint64_t position) override;
  int64_t TellPlayback() override;
  gCString ScriptPathText() override;
  uint32_t GetScriptState() override { return state_; }
  void SetScriptState(uint32_t state) override;
  uint32_t GetSavedScriptState() override { return savedState_; }
  void SetSavedScriptState(uint32_t state) override { savedState_ = state; }
  void StopScript() override { (void)Stop(); }
  void ShowParserError(const gCString& text) override;
  void ShowReaderError(const gCString& text) override;
  gCStatus ReadLine() override;
  gCStatus ReadBinaryLine() override;
  gCStatus ReadBinaryData() override;
  void FreeBlockData() override;
  void ShowScriptToolTip(const gCString& text) override;
  bool RunInterface() override;
  bool ConfirmFileChange(FileChange change, const gCString& path, const gCString& target) override;
  void ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) override;
  gCStatus PlayScriptAudioFile(const gCString& path) override;

  // Both bases receive messages; the manager answers them once.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  ScriptHeaderInfo header;
  CScriptAnnotationManager annotations;
  // The binary data collected by the open data block.
  CMemBlock binaryData;

  // What tests and the painting reader look at.
  uint32_t IsRecordingUnsaved() const { return unsaved_; }
  uint64_t GetHeaderEnd() const { return headerEnd_; }
  const gCString& GetRecordingPath() const { return recordingPath_; }
  const gCString& GetPlaybackPath() const { return playbackPath_; }
  const gCArray<uint32_t>& RecordedTools() const { return recordedTools_; }
  // Inserts a tool id into the recorded set; kStatusDuplicateKey when it is there already.
  gCStatus AddRecordedTool(uint32_t toolId);
  uint32_t fillTextureRecorded = 0;

  // The id the note editor gives the next plain note; never reset while the program runs.
  uint32_t noteCounter = 0;

 private:
  // Where event lines go: the held events' file while a stroke is being drawn, else the
  // recording (or the stream put in its place).
  gCStream* Out();
  // "Wait: ...\tEvType: Command\tCommandID: " and the name.
  gCString CommandLine(const char16_t* name);
  // A whole line after an open stroke event is closed.
  void WriteEventLine(const gCString& line);
  // Writes one whole line; the first failure is kept for Stop to report.
  gCStatus WriteLine(const char16_t* text);
  gCStatus WriteLine(const gCString& text);
  gCStatus WriteHeaderLines(uint32_t flags);
  // The recording with the author data inserted at the header end, written to `out`.
  gCStatus WriteAuthorData(gCStream* out);
  gCStatus OpenPlaybackFile();
  // A "Tool Data" block: the current tool reset and given the recorded settings.
  gCStatus ApplyToolData();
  gCStatus ReadHeaderBlock(bool version);
  // An empty line, a "//" line or a "/*" comment at the front of the current line, stepped
  // over; *skipped says whether there was one.
  gCStatus SkipBlankOrComment(bool* skipped);
  void StampEventTime();
  void ShowWriteFailure();
  gCStatus PrepareStrokePlayback(CToolBase* tool);
  // A point line of the open stroke event, `more` fields after its own.
  gCStatus WritePointLine(const PenState& sample, uint32_t marker, CToolBase* tool,
                          const gCString& more);
  // The recording hooks of the folders below, installed while the manager lives.
  void InstallRecorders();
  void RemoveRecorders();
  void StopAnnotationAudio() { annotations.StopAudio(); }
  void ClearRecordingObjects(bool deleteFile);
  // The manager as the sender of its messages.
  uint64_t SelfParam() const;

  uint32_t state_ = 0;
  uint32_t savedState_ = 0;
  uint32_t unsaved_ = 0;
  uint32_t nameCounter_ = 0;
  std::unique_ptr<gCFile> recordingFile_;
  gCString recordingPath_;
  uint32_t stampMilliseconds_ = 0;
  uint32_t stampValid_ = 0;
  uint64_t headerEnd_ = 0;
  uint32_t strokeBlockClosed_ = 1;
  uint32_t restoredState_ = 0;
  gCArray<uint32_t> recordedTools_;
  // The tool the recording's lines last made current; 0 before any.
  uint32_t toolSelectedInRecording_ = 0;
  gCString playbackPath_;
  std::unique_ptr<gCFile> playbackFile_;
  uint32_t blankLines_ = 0;
  gCStatus writeFailure_ = kStatusOk;
  gCStream* outputOverride_ = nullptr;
  std::unique_ptr<ScriptToolSink> toolSink_;
  std::unique_ptr<ScriptStrokeHold> strokeHold_;
  uint32_t strokeRefused_ = 0;
  bool strokePointHeld_ = false;
  // What the played stroke event says beyond its samples (a recording that says nothing of it
  // is played as its samples alone): the tool's state at the press; that every sample the tool
  // took is a line, at the time (Tm) it was taken; the steps the tool made after the held
  // sample; the pen moves and the firmest press the lifted pen's line gives.
  struct PlayedStroke {
    StrokeStartState start;
    bool everySample = false;
    uint32_t downClock = 0;
    uint32_t heldTime = 0;
    int32_t stepLimit = -1;
    int32_t moves = -1;
    float peak = -10000.0f;
    bool peakKnown = false;
  };
  PlayedStroke played_;
  // The fields beyond a sample's own on the current point line.
  gCStatus ReadPointTiming(uint32_t* time, int32_t* stepsBefore, int32_t* moves, float* peak,
                           bool* peakKnown);
  gCStatus ReadStrokeStart();
  std::unique_ptr<ScriptLayerRecorder> layerRecorder_;
  std::unique_ptr<ScriptCanvasRecorder> canvasRecorder_;
  std::unique_ptr<ScriptContentRecorder> contentRecorder_;
  std::unique_ptr<ScriptStickerRecorder> stickerRecorder_;

  // ---- the tracing image's and the reference panes' records, the engine members' reals ----
 public:
  // Written only while recording, like the engine's other slots.
  void RecordTracingXForm(const IPoint& offset, float scale) override;
  // FormatScriptReal: what the reader takes back to the same float.
  gCString FormatRecordedReal(float value) override;
  // The stream's bytes, or without one the image as PNG; kStatusBadParameter with neither,
  // and nothing is written when the image cannot be encoded.
  gCStatus RecordLoadReferenceImage(int32_t index, gCStream* stream, CImage* image);
  gCStatus RecordDeleteReferenceImage(int32_t index);
  gCStatus RecordShowReferenceImage(int32_t index, uint32_t visible);
  // A pane the reference manager does not list (index -1) is written nothing.
  gCStatus RecordReferenceImageXForm(int32_t index, const FPoint& location, const IPoint& size,
                                     float zoom, float rotation, const FPoint& pan);

 public:
  // ---- what the named commands' players leave for the block that follows their line ----
  // "PaperChange": the paper record and its layer index (0xFFFFFFFF the canvas's paper) until
  // the "Grain Image" block is read.
  PaperSettings pendingPaper;
  uint32_t pendingPaperIndex = 0xFFFFFFFFu;
  // "ImportLayer": the layer the image goes to (-1 a new layer) and the new layer's name.
  int32_t pendingImportIndex = -1;
  gCString pendingImportName;
  // "CurrentFillTexture": the texture's name.
  gCString pendingFillTextureName;
  // "LoadReferenceImage" and "FrisketLoaded".
  ScriptPendingReference pendingReference;
  ScriptPendingFrisket pendingFrisket;
  // The points block of "SelectionPolygon" and "CurrentGradient": the current block operation
  // ("Selection Polygon" or "Gradient"), the polygon's points with the announced count and
  // mode, and the pending gradient with its announced colour and alpha point counts.
  gCString blockOperation;
  // ---- command events and points blocks played back ----
 public:
  // The current line from "CommandID:": split into the command, its kind and its value, then
  // run; 2 for a binary-data block that follows, 16 for a line of the wrong shape.
  gCStatus ReadCommandEvent() override;
  // The five property commands, the named commands by the start of the text, else the
  // command table through the interface host.
  gCStatus ExecuteCommand(const gCString& command, const gCString& type, const gCString& value);
  gCStatus ApplyToolProperty(const ScriptToolProperty& property, uint32_t announce);
  // The lines of a points block ("Selection Polygon" or "Gradient", the block's scope name)
  // and its "}": the polygon selected, the gradient made current.
  gCStatus ReadPointsArrayLine() override;
  gCStatus FinishPointsArray() override;
  // What the "SelectionPolygon" and "CurrentGradient" lines leave for their points block.
  gCArray<FPoint> polygonPoints;
  uint32_t pendingPolygonCount = 0;
  uint32_t pendingPolygonMode = 0;
  CGradientDef pendingGradient;
  uint32_t announcedColourPoints = 0;
  uint32_t announcedAlphaPoints = 0;

  // The pen button's holdings of a played stroke, given back by ReleasePlaybackState.
  void FinishHeldSelectionEdit() override;
  void RebuildHeldClones() override;

 private:
  // The tool a played sample paints with: the canvas's alternate tool for a pressed pen
  // button (its clones rebuilt once a stroke), or the selection tool in its edit state.
  CToolBase* ApplyPenButton(CToolBase* tool, CCanvas* canvas);
  CanvasTool* heldSelectionEdit_ = nullptr;
  uint32_t heldCloneRebuild_ = 0;
  // The canvas's pen asks the manager while it lives: presses and samples for a waiting script.
  ScriptPenHostLink penHostLink_{*this};

 private:
  // The data blocks those commands opened, decoded and handed on (ScriptBinaryData.cpp).
  gCStatus ApplyGrainImage();
  gCStatus ApplyImportImage();
  gCStatus ApplyFillTextureImage();
  static gCString StringText(uint32_t id);

 public:
  // What the playback strip shows: how far playback has come through the file's events (0
  // without a playback file), the seconds left of a honoured wait, the recorded painting size.
  float GetPlaybackProgress();
  float GetRemainingWaitSeconds();
  void GetPaintingSize(int32_t* width, int32_t* height) const;

  // "InputBox" through the interface's input pane; when it cannot open, the saved state comes
  // back (posted) and playback goes on without input.
  gCStatus ShowScriptInputPane(const gCString& prompt,
                               const gCArray<CScriptVarDef::CVariable*>& variables) override;

 private:
  // The runtime's reset frees the script's variables: an input pane still holding them is
  // closed first, so that its OK cannot write into them.
  void ResetPlaybackRuntime();

 public:
  // A command line made `toolId` current while recording: a later stroke with another tool
  // selects its own again.
  void NoteToolSelected(uint32_t toolId);

 private:
  // ---- events recorded while the pen is down, written once the stroke has ended ----
  // Where the open stroke's own lines go, held events or not.
  gCStream* StrokeOut();
  gCStatus WriteStrokeLine(const gCString& text);
  // The wait since the last line, on the clock the stroke's lines keep.
  gCString StrokeWaitText();
  // Starts holding events in a file of their own; its failure leaves nothing held.
  gCStatus HoldEvents();
  // Closes a stroke event still open ("// Close stroke block"), then writes what was held.
  void CloseOpenStroke();
  // The held events after the recording's lines, their file then removed.
  void WriteHeldEvents();
  void DropHeldEvents();
  std::unique_ptr<gCFile> heldEvents_;
  gCString heldEventsPath_;
};
