#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/CMemBlockT.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCString.h"
#include "script/language/CScriptRuntime.h"
#include "script/recording/CScriptAnnotationManager.h"
#include "script/recording/ScriptHeaderInfo.h"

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

  // ---- annotation lines: written in a paused recording too (the editors pause it) ----
  // Each closes an open stroke event first; write failures are not reported (always 0).
  gCStatus RecordNoteBox(gCString text, IPoint size, FPoint point, int32_t side, float position,
                         int32_t id);
  gCStatus RecordDismissNoteBox(int32_t id);
  gCStatus RecordCanvasHighlight(const FPoint& centre, float radius, const uint32_t* colour);
  // The id the note editor gives the next plain note; never reset while the program runs.
  uint32_t noteCounter = 0;

 private:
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
  gCString playbackPath_;
  std::unique_ptr<gCFile> playbackFile_;
  uint32_t blankLines_ = 0;
};
