#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCString.h"
#include "script/language/ScriptFieldReaders.h"
#include "script/language/ScriptScopes.h"
#include "script/language/ScriptText.h"

// What the script language keeps while a script plays, and what it needs of the player and the
// interface. The script manager derives from this and overrides the hooks; every hook's
// default does nothing, so the language runs alone in tests and tools.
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
  virtual uint32_t GetScriptState();
  // Sets the state and sends the state message.
  virtual void SetScriptState(uint32_t state);
  virtual uint32_t GetSavedScriptState();
  virtual void SetSavedScriptState(uint32_t state);
  virtual void StopScript();
  // The parser's box ("ScriptError") and the readers' ("Script Error").
  virtual void ShowParserError(const gCString& text);
  virtual void ShowReaderError(const gCString& text);
  virtual gCStatus ReadEventBlock(const gCString& line);
  virtual gCStatus ReadDataBlock(const gCString& line);
  virtual gCStatus PlayStroke();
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
  virtual gCStatus RunFunctionForValue();
  // The next line of the playing file into the current line: the line position, line number
  // and raw line follow it. 4 when the script has ended.
  virtual gCStatus ReadLine();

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
  // A built-in command's call into the interface; 0 when nothing handles it.
  virtual int64_t CallInterface(uint32_t id, uint64_t a, uint64_t b);
  // The open and save dialogs of file variables; false when cancelled.
  virtual bool AskOpenPath(gCString* path);
  virtual bool AskSavePath(const gCString& suggested, gCString* path);
  // The yes/no question before a played script first changes a file; true for yes.
  virtual bool ConfirmFileChange(const gCString& path);

  // A new played script: its file changes must be confirmed again.
  void BeginPlayedScript() { fileChangeAnswer_ = FileChangeAnswer::kNotAsked; }
  // Asks once per played script, before its first file change; false refuses this change and
  // every later one of the same script.
  bool MayChangeFile(const gCString& path);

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

 private:
  gCStatus SkipCommentBody();

  uint32_t parseReports_ = 0;
  enum class FileChangeAnswer { kNotAsked, kYes, kNo };
  FileChangeAnswer fileChangeAnswer_ = FileChangeAnswer::kNotAsked;
};
