#pragma once
#include <cstdint>

#include "engine/tools/base/CStrokeRecord.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCString.h"
#include "script/language/ScriptFieldReaders.h"
#include "script/language/ScriptFileReader.h"
#include "script/language/ScriptScopes.h"
#include "script/language/ScriptText.h"

// What the script language keeps while a script plays, and what it needs of the player and the
// interface. The script manager derives from this and overrides the hooks; every hook's
// default does nothing, so the language runs alone in tests and tools.
class gCProgress;
class CCanvasHighlightOverlayManager;
class CKV3BubbleAnnotationData;

// The pen as the sampling commands and waits last stored it, for the script to read.
struct ScriptPointerSample {
  float x = 0.0f;  // canvas units
  float y = 0.0f;
  float pressure = 0.0f;
  float tilt = 0.0f;
  float orientation = 0.0f;  // less the view's rotation
  uint32_t state = 0;
  float twist = 0.0f;
  float tangentPressure = 0.0f;
  uint32_t inverted = 0;  // the eraser end
  int32_t eventType = 0;
};

class CScriptRuntime : public gCCmdTarget {
 public:
  static constexpr int32_t kMaxIncludeDepth = 11;

  CScriptRuntime();
  ~CScriptRuntime() override;
  CScriptRuntime(const CScriptRuntime&) = delete;
  CScriptRuntime& operator=(const CScriptRuntime&) = delete;

  // The names a statement of the running script resolves against.
  ScriptLookup Lookup();

  // --- the player's side ---
  // The next line of the playing file; kStatusReadWrite at its end.
  virtual gCStatus ReadScriptLine(gCString* line);
  virtual gCStatus SeekPlayback(uint64_t position);
  // -1 when the position cannot be told.
  virtual int64_t TellPlayback();
  // The file being read: an included one while it plays, else the playing file.
  gCStatus ReadCurrentFileLine(gCString* line);
  gCStatus SeekCurrentFile(uint64_t position);
  int64_t TellCurrentFile();
  // The path shown in the end-of-file report.
  virtual gCString ScriptPathText();
  virtual uint32_t GetScriptState();
  // Sets the state and sends the state message.
  virtual void SetScriptState(uint32_t state);
  virtual uint32_t GetSavedScriptState();
  virtual void SetSavedScriptState(uint32_t state);
  virtual void StopScript();
  // The parser's box ("ScriptError") and the readers' ("Script Error").
  virtual void ShowParserError(const gCString& text);
  virtual void ShowReaderError(const gCString& text);
  // Readers of block lines, each given the current line: binary data and its closing brace,
  // a points list and its closing brace, stroke-event lines, a command event after "EvType:
  // Command". Before the script manager answers them they refuse (kStatusBadParameter).
  virtual gCStatus ReadBinaryLine();
  virtual gCStatus ReadBinaryData();
  virtual gCStatus ReadPointsArrayLine();
  virtual gCStatus FinishPointsArray();
  virtual gCStatus ReadStrokeEventLine();
  virtual gCStatus ReadCommandEvent();
  // Plays the current sample of the playback stroke: mode 0 pen down, 1 pen up.
  virtual gCStatus PlayStrokeSample(uint32_t mode);
  // A stroke event begins: the stroke player lets go of the canvas and paper it had (without
  // releasing them).
  virtual void ForgetHeldCanvasAndPaper();
  // The reset's work image of the main window, made or resized to the window (the interface
  // is told), and the data of a binary or points block, freed.
  virtual void PrepareWorkImage();
  virtual void FreeBlockData();
  // What a played stroke holds, let go in this order: the selection edit is finished, the
  // symmetry clones rebuilt, the undo record flushed, then the canvas handed back to the
  // engine, which stays held while the application quits. The hooks belong to the stroke player.
  void ReleasePlaybackState();
  virtual void FinishHeldSelectionEdit();
  virtual void RebuildHeldClones();
  virtual void FlushHeldUndoRecord();
  virtual void ReleaseHeldCanvas();
  virtual bool IsApplicationQuitting();
  // Enters a script function with its argument values (the runtime takes them over): reading
  // moves to its parameter list, the parameters are declared in a call scope and the body's
  // scope is opened; the body runs in the following parse calls.
  virtual gCStatus EnterScriptFunction(CScriptVarDef::CFunction* function,
                                       gCArray<CScriptVarDef::CVariable*>& arguments);
  // Runs playback steps until the entered function has put its value in *result. 6 when it
  // ended without one; 4 when playback stopped or ended inside it.
  virtual gCStatus RunFunctionForValue(CScriptVarDef::CVariable** result);
  // The next line into the current line: the line position, line number and raw line follow
  // it. The end of an included file resumes the including one after its include; the end of
  // the playing file stops the script (4), reporting a block left open.
  virtual gCStatus ReadLine();

  // --- statements (ScriptParser.cpp, ScriptControl.cpp) ---
  // Performs one unit from the front of the current line: 0 when it ended the step, 2 when
  // the step goes on, 4 when playback ended or Escape is held, else the failure.
  gCStatus ParseScript();
  // Parses lines until one event was performed (0). Escape ends the step with 4. The step
  // the tick runs also ends (0, still playing) once it has run 50 ms, so that the interface
  // draws and answers; one run for a function's value lets the interface run from inside
  // instead (RunInterface), holding there while the script is paused or waits.
  virtual gCStatus PlayStep();
  // The Escape key held, or pressed since the last look (the platform counts its presses).
  virtual bool EscapeKeyDown();
  // Presses before now no longer count: playback starting, resuming or a wait ending.
  void ForgetEscapePresses();
  // Lets the interface draw and take input once, from inside a step that cannot end there; the
  // script's own tick must stay out meanwhile (IsBusy). False when nothing can run it or the
  // program is quitting.
  virtual bool RunInterface();
  // The runtime's code is on the stack: a tick plays nothing, and a reset (a stop, a closed
  // script) waits until the outermost step has returned, the steps within ending at once.
  bool IsBusy() const { return activeDepth_ > 0; }

  // --- include files and reset (ScriptIncludes.cpp) ---
  // Saves the current context and reads the named file in a fresh one. 16 after "File Stack
  // overflow" with 11 saved; an open failure leaves the current context empty.
  gCStatus PushIncludeFile(const gCString& path);
  // Reads the named include file into the reader; the file on disk unless overridden.
  virtual gCStatus OpenIncludeFile(const gCString& path, ScriptFileReader& reader);
  // The end of an included file: its scopes and functions go, the including context returns.
  gCStatus PopIncludeFile();
  // Back to the state before any script played: contexts, frames, functions, globals, waits,
  // scale factors and the script state (its origin at the painting's centre).
  void ResetRuntime();
  // Shows the progress of a data block and switches the current scope to binary data.
  void BeginProgress(const gCString& text);

  // After a type keyword: a function definition (its body stepped over) where the raw line's
  // first "(" is not its first character in the top level or the events, else a declaration
  // of the name that begins the current line, with `value` (kept by the caller) as its value.
  gCStatus DeclareOrDefine(uint32_t type, CScriptVarDef::CVariable* value);

  // The current line begins with "Wait:": sets the pending wait from the seconds, "(expression)"
  // or "minutes:seconds" after it, and tells the interface of a wait beyond the long-wait
  // threshold when waits are honoured. The rest of the line stays for the next step.
  gCStatus ReadWaitLine();

  // --- block tags (ScriptBlockTags.cpp) ---
  // The current line begins with "<" and one more character: opens or closes the tagged block's
  // scope. 4 after a report of a misplaced or unreadable tag.
  gCStatus ReadBlockTag();
  // A line inside a block of unknown tag: skipped up to the block's closing tag.
  gCStatus SkipUnknownBlockLine();
  // After a known opening tag has opened its scope, and before a closing tag closes it.
  virtual gCStatus OnBlockOpened();
  virtual gCStatus OnBlockClosing();
  // After the tags, in a block: the lines of binary data and points lists.
  gCStatus ReadBlockLine(bool* handled);
  // A line that is no statement: "Wait:", the header, version and startup blocks, stroke
  // lines and "EvType:".
  gCStatus ReadEventLine();

  // --- stepping over text that is not to run (ScriptSkip.cpp) ---
  // Drops the first word and the blanks after it.
  void SkipWord();
  // 0 once the current line holds text, reading further lines as needed.
  gCStatus SkipToContent();
  // After a consumed "/*": through its "*/".
  gCStatus SkipCommentBlock();
  // Through the "}" that closes the block; `opened` when its "{" is consumed already.
  gCStatus SkipBlock(bool opened);
  // Through the ";" that ends the statement, or its line's end; in parenthesis mode also up to
  // an unmatched ")", which stays.
  gCStatus SkipStatement(bool parenthesisMode);
  // Closes the current scope; a loop or call scope coming back sends reading to its resume point.
  gCStatus EndBlock();
  // Shows the message with the current line; releases the playback state.
  void ReportError(const gCString& message);
  // The words of a failed unit's box: the reason noted where the failure arose (a limit, a
  // number, an include), then the status's own text; the status shown is the noted one.
  gCString FailureMessage(gCStatus status);
  // The status of the last failure put into words.
  gCStatus FailureStatus() const { return failureStatus_; }
  // The same, then playback stops: nothing more of a script in error is read. Always 4.
  gCStatus ReportAndStop(const gCString& message);
  // Shows the message with the given line, releases the playback state and ends playback.
  // Always 4, so that whoever asked stops reading the script.
  gCStatus ReportParseError(const gCString& message, uint32_t lineNumber, const gCString& text);

  // Comments being stepped over, one inside the other.
  uint32_t commentNesting = 0;
  // --- field readers (ScriptFieldReaders.cpp) ---
  // Each reads the value of a field line from `index`, just after its key, as an expression of
  // the running script. 6 for an empty or unconvertible value; other evaluation failures pass
  // through. The tuples are "(a, b ...)": 16 when the index is outside the line or no "(" follows.
  gCStatus ReadRealField(const gCString& line, int64_t index, float* out);
  gCStatus ReadIntField(const gCString& line, int64_t index, int32_t* out);
  gCStatus ReadUIntField(const gCString& line, int64_t index, uint32_t* out);
  gCStatus ReadFlagField(const gCString& line, int64_t index, uint32_t* out);
  gCStatus ReadStringField(const gCString& line, int64_t index, gCString* out);
  gCStatus ReadRealPoint2D(const gCString& line, int64_t index, float* out);
  gCStatus ReadUIntPoint2D(const gCString& line, int64_t index, uint32_t* out);
  gCStatus ReadRealPoint3D(const gCString& line, int64_t index, float* out);
  gCStatus ReadUIntPoint3D(const gCString& line, int64_t index, uint32_t* out);
  gCStatus ReadRealRect(const gCString& line, int64_t index, float* out);
  gCStatus ReadUIntRect(const gCString& line, int64_t index, uint32_t* out);
  // A recorded canvas point onto the playing canvas.
  void ApplyPlaybackTransform(FPoint& point) const;
  // After a restored state record: the engine's colour and metallic value become the record's,
  // sent only when they differ.
  gCStatus RestoreStateColour();

  // Makes `text` the current line.
  void SetCurrentLine(const gCString& text);

  // --- the interface's side ---
  // An "Assert" that failed: asks whether to keep running. 0 goes on; after a no the playback
  // state is released, the script is idle and 4 ends the step.
  virtual gCStatus ShowAssertFailure();
  // The interface's tool tip ("WaitResumeAtMouse") and the script input pane ("InputBox"),
  // which assigns the listed variables and puts the saved state back. Before the script
  // manager answers them nothing shows (the input pane reports 24).
  virtual void ShowScriptToolTip(const gCString& text);
  // "MessageTip" and "NoteBox": the interface shows the record (a note box with its wait flag
  // holds playback until it is dismissed) and keeps a copy; nothing shows before.
  virtual void ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record);
  // The canvas highlight ("CanvasHighlight", "DismissCanvasHighlight"), through the backbone's
  // overlay once the script manager names it; nothing happens before.
  virtual void SetScriptHighlight(const FPoint& centre, float radius, uint32_t colour);
  virtual void DismissScriptHighlight();
  // "PlaySoundFile": the annotation sounds of the script manager; refused (kStatusBadParameter)
  // before it answers.
  virtual gCStatus PlayScriptAudioFile(const gCString& path);
  CCanvasHighlightOverlayManager* highlightOverlay = nullptr;
  virtual gCStatus ShowScriptInputPane(const gCString& prompt,
                                       const gCArray<CScriptVarDef::CVariable*>& variables);
  // A built-in command's call into the interface; 0 when nothing handles it.
  virtual int64_t CallInterface(uint32_t id, uint64_t a, uint64_t b);
  // The open and save dialogs of file variables; false when cancelled.
  virtual bool AskOpenPath(gCString* path);
  virtual bool AskSavePath(const gCString& suggested, gCString* path);
  // What a script asks to do to a file: write it (open it for writing, set its length, write
  // into it), delete it, or rename, move or copy it to `target`.
  enum class FileChange { kWrite, kDelete, kRename, kMove, kCopy };
  // The yes/no question before a played script first changes a file, naming the file and what
  // is to be done to it; true for yes.
  virtual bool ConfirmFileChange(FileChange change, const gCString& path, const gCString& target);

  // A new played script: its file changes must be confirmed again, and Escape pressed before
  // it pauses nothing.
  void BeginPlayedScript() {
    fileChangeAnswer_ = FileChangeAnswer::kNotAsked;
    ForgetEscapePresses();
  }
  // Asks once per played script, before its first file change; false refuses this change and
  // every later one of the same script.
  bool MayChangeFile(FileChange change, const gCString& path, const gCString& target = gCString());

  ScriptStateRecord scriptState;
  // The playing canvas's size over the recorded painting's; one pair per runtime, since each
  // engine has its own.
  float playbackScaleX = 1.0f;
  float playbackScaleY = 1.0f;
  uint32_t currentLine = 0;
  // The unconsumed rest of the line being parsed, a view into lineBuffer: statements consume it
  // by moving an index, never by copying what is left.
  ScriptText lineRest;
  gCString lineBuffer;
  gCString rawLine;
  int64_t rawLineLength = 0;
  int64_t linePosition = 0;
  CScriptExecContext context;
  // Contexts of the files that included the current one, outermost first; owned.
  gCArray<CScriptExecContext*> includeStack;
  CScriptVarList globals;
  int32_t braceDepth = 0;
  uint32_t pendingWait = 0;
  uint32_t honourWaits = 0;
  // Seconds.
  float longWaitThreshold = 4.0f;
  // From the script's header: scale to the playing painting unless the features are 0xFFFF.
  uint32_t applyStartupScale = 0;
  uint32_t featureFlags = 0;
  uint32_t recordedWidth = 0;
  uint32_t recordedHeight = 0;
  // The stroke being played back and its smoothing samples read so far.
  CStrokeRecord playbackStroke;
  uint32_t smoothSamplesRead = 0;
  // What the open Smooth block's "Count:" announced; its closing tag holds the block to it.
  uint32_t announcedSmoothCount = 0;
  uint32_t strokePlaybackOpen = 0;
  gCProgress* progress = nullptr;
  gCString binaryKind;
  uint32_t placeNextStroke = 0;
  FPoint placePoint{-1e20f, -1e20f};
  // When the last step began: calendar seconds, milliseconds, microseconds.
  int64_t stepStampSeconds = 0;
  uint32_t stepStampMilliseconds = 0;
  uint64_t stepStampMicroseconds = 0;
  gCArray<ScriptStateRecord> stateStack;
  ScriptPointerSample pointerSample;
  // The generator behind "Random": zero until "Randomize" seeds it, never reset otherwise.
  uint32_t randomZ = 0;
  uint32_t randomW = 0;

 protected:
  // Marks the runtime busy for as long as it lives.
  class ActiveScope {
   public:
    explicit ActiveScope(CScriptRuntime* runtime) : runtime_(runtime) { ++runtime_->activeDepth_; }
    ~ActiveScope() { runtime_->EndActive(); }
    ActiveScope(const ActiveScope&) = delete;
    ActiveScope& operator=(const ActiveScope&) = delete;

   private:
    CScriptRuntime* runtime_;
  };

 private:
  // Where a step cannot end: the interface's turn when it is due, a pause or wait held while
  // the interface runs. 4 when the step is to end (stopped, reset, or the wait cannot be held).
  gCStatus Checkpoint();
  void EndActive();
  gCStatus SkipCommentBody();
  gCStatus ParseUnit();
  gCStatus RunVariableStatement(CScriptVarDef::CVariable* variable);
  gCStatus RunCallStatement(CScriptVarDef::CFunction* function);
  // After a keyword of that many units: "(" and a flag expression, the line left at what
  // follows it. kStatusBadParameter without the "(".
  gCStatus ReadKeywordCondition(int64_t keywordLength, uint32_t* value);
  gCStatus RunIf();
  gCStatus RunElse();
  gCStatus RunFor();
  gCStatus RunWhile();
  gCStatus RunBody(int32_t loopState, bool taken);
  gCStatus RunLoopExit(int32_t state);
  gCStatus RunReturn();
  gCStatus EndFunctionBody();
  gCStatus CloseCallScope();
  gCStatus SkipBody();
  // The file position of the character in front of the unconsumed rest of the current line.
  uint64_t CurrentPosition() const;
  void UnwindFrames();
  void ReportUnclosedBlock();

  // The control state the current unit found on its scope.
  int32_t previousState_ = -1;
  // A "return" ran during the last step, and whether it carried a value.
  bool returnRan_ = false;
  bool escapeSeen_ = false;
  uint32_t escapePresses_ = 0;
  // When the interface last had its turn during a step.
  uint32_t lastInterfaceMs_ = 0;
  // Steps (and interface calls made for the script) on the stack, and a reset waiting for them.
  uint32_t activeDepth_ = 0;
  bool unwinding_ = false;
  uint32_t parseDepth_ = 0;
  uintptr_t stackBase_ = 0;
  // Of the main thread's 8 MiB.
  static constexpr uintptr_t kStackBudget = uintptr_t{4} << 20;

  uint32_t parseReports_ = 0;
  gCStatus failureStatus_ = kStatusOk;
  enum class FileChangeAnswer { kNotAsked, kYes, kNo };
  FileChangeAnswer fileChangeAnswer_ = FileChangeAnswer::kNotAsked;
};
