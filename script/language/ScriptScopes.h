#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCDictionary.h"
#include "framework/core/gCString.h"
#include "script/language/ScriptVariable.h"

class gCFile;
class gCFRef;
class CScriptRuntime;
class ScriptFileReader;

// What a scope's last statement left for the next one to see: how an "else" learns its if's
// outcome and a loop statement read again learns that it is resumed. Kept as a scope's i32.
enum ScriptControlState : int32_t {
  kScriptControlNone = -1,
  kScriptIfTaken = 0,
  kScriptIfNotTaken = 1,
  kScriptForRunning = 2,
  kScriptWhileRunning = 3,
  kScriptLoopBreak = 4,
  kScriptLoopContinue = 5,
  kScriptCallScope = 6,
};

// One scope: the variables of one block, sorted by name, and the block's control data.
// Copies (Assign, the copy made when a scope is saved) share the variable pointers; only the
// holder whose `owns` is set deletes them, so each variable is deleted exactly once whatever
// holds a view of it.
class CScriptVarList : public gCDictionary<CScriptVarDef::CVariable*> {
 public:
  CScriptVarList();
  CScriptVarList(CScriptVarList&& other) noexcept;
  CScriptVarList& operator=(CScriptVarList&& other) noexcept;
  ~CScriptVarList() override;

  // Deletes the owned variables and empties the list.
  void RemoveAll();
  // RemoveAll, then the block data back to a fresh scope's; the block id stays.
  void Clear();
  // A view: the other's pointers (no variable copied) and block data; this list owns nothing.
  gCStatus Assign(const CScriptVarList& other);
  // Forgets the pointers without deleting anything.
  void Release();
  // The variable of that name, or null.
  CScriptVarDef::CVariable* FindName(const gCString& name) const;

  bool Owns() const { return owns_ != 0; }
  void SetOwns(bool owns) { owns_ = owns ? 1u : 0u; }

  uint32_t reuseOnRedeclare = 0;
  int32_t blockId = -1;
  uint32_t openLine = 0;
  gCString name;
  int32_t controlState = -1;
  uint64_t resumePosition = 0;
  uint32_t resumeLine = 0;

 private:
  void TakeFrom(CScriptVarList& other) noexcept;
  uint32_t owns_ = 1;
};

// A failed copy leaves the target as it was; the copy is a view (see CScriptVarList).
gCStatus gCArrayCopyElement(CScriptVarList& target, const CScriptVarList& source);

inline constexpr int32_t kScriptMaxSavedScopes = 201;
inline constexpr int32_t kScriptMaxSavedFrames = 201;

// The blocks of one function activation, or of the file's top level.
class CScriptFrame {
 public:
  CScriptFrame() = default;
  CScriptFrame(CScriptFrame&& other) noexcept;
  CScriptFrame& operator=(CScriptFrame&& other) noexcept;

  // Deletes every owned scope's variables and empties the frame.
  void Reset();
  // Saves the current scope and opens a new one; 6 after the "Stack overflow" box when 201
  // scopes are saved, 5 when memory runs out.
  gCStatus PushScope(const gCString& scopeName);
  // Closes the current scope (deleting its variables) and makes the last saved one current.
  void PopScope();
  // A view of the other frame.
  gCStatus Assign(const CScriptFrame& other);

  uint32_t line = 0;
  gCArray<CScriptVarList> savedScopes;
  CScriptVarDef::CVariable** returnSlot = nullptr;
  gCString callerText;
  CScriptVarList current;
};

gCStatus gCArrayCopyElement(CScriptFrame& target, const CScriptFrame& source);

// The script functions of one file, sorted by name; owns the records.
class CScriptFuncList : public gCDictionary<CScriptVarDef::CFunction*> {
 public:
  CScriptFuncList();
  ~CScriptFuncList() override;
  CScriptVarDef::CFunction* Find(const gCString& name) const;
  void RemoveAll();
};

// Everything that belongs to one script file while it is played.
class CScriptExecContext {
 public:
  CScriptExecContext();
  ~CScriptExecContext();
  CScriptExecContext(const CScriptExecContext&) = delete;
  CScriptExecContext& operator=(const CScriptExecContext&) = delete;

  // Deletes the source file and path, every frame with its scopes and variables, and the
  // functions. Safe while a function runs and when already clear.
  void Clear();
  // Saves the current frame; the current frame keeps only its current scope. 6 after the
  // "Stack overflow" box when 201 frames are saved, 5 when memory runs out.
  gCStatus PushFrame();
  // Restores the caller's frame.
  void PopFrame();
  // Exchanges everything with the other context: how an include file's context is saved and
  // given back without copying a variable.
  void SwapWith(CScriptExecContext& other) noexcept;

  gCArray<CScriptFrame> frames;
  CScriptFrame frame;
  CScriptFuncList functions;
  uint64_t eventsStart = 0;
  gCFile* sourceFile = nullptr;
  gCFRef* sourcePath = nullptr;
  // An included file's lines; null for the playing file, which the runtime's hooks read.
  ScriptFileReader* reader = nullptr;
};

// Puts a string's saved text back when it goes out of scope.
class ScriptTextRestorer {
 public:
  explicit ScriptTextRestorer(gCString* target);
  ~ScriptTextRestorer();
  ScriptTextRestorer(const ScriptTextRestorer&) = delete;
  ScriptTextRestorer& operator=(const ScriptTextRestorer&) = delete;
  void SetRestore(bool restore) { restore_ = restore ? 1u : 0u; }

 private:
  gCString saved_;
  gCString* target_;
  uint32_t restore_ = 1;
};

// Where names are resolved while a statement or expression runs.
struct ScriptLookup {
  CScriptVarList* scope = nullptr;
  gCArray<CScriptVarList>* savedScopes = nullptr;
  CScriptVarList* globals = nullptr;
  CScriptFuncList* functions = nullptr;
  CScriptRuntime* runtime = nullptr;
  // Nesting of groups, element and member reads under way; bounded so that a hostile line
  // cannot exhaust the stack.
  uint32_t depth = 0;
};

// "global_" names only in the global list; other names in the current scope, then the saved
// scopes oldest first.
CScriptVarDef::CVariable* FindScriptVariable(const gCString& name, const ScriptLookup& lookup);
CScriptVarDef::CVariable* FindScriptVariable(const char16_t* name, int64_t length,
                                             const ScriptLookup& lookup);
bool IsScriptGlobalName(const char16_t* name, int64_t length);

// Records a function definition whose name begins the text: 2 when the text is not one, 5 when
// the name is taken or memory runs out.
gCStatus DefineScriptFunction(CScriptFuncList& functions, uint32_t kind, const gCString& text,
                              uint64_t position, uint32_t line);
