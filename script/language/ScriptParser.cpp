#include "engine/layers/project/CProjectInfo.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "platform/Backend.h"
#include "platform/Message.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptBlockTags.h"
#include "script/language/ScriptBuiltinCommands.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFailure.h"
#include "script/language/ScriptMemory.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

struct TypeKeyword {
  const char16_t* text;
  int64_t length;
  uint32_t type;
};
constexpr TypeKeyword kTypeKeywords[] = {
    {u"string ", 7, 3},       {u"real ", 5, 1},       {u"int ", 4, 2},      {u"flag ", 5, 4},
    {u"stringarray ", 12, 9}, {u"realarray ", 10, 7}, {u"intarray ", 9, 8}, {u"flagarray ", 10, 10},
    {u"file ", 5, 6},         {u"void ", 5, 0},
};

constexpr uint32_t kEscapeKey = 27;
// A step gives the interface its turn after this much of its own time: at the top level by
// ending (the runtime keeps its place for the next tick), deeper in by running it from inside.
constexpr uint32_t kInterfaceEveryMs = 50;

// Waits that hold a step where it stands until the interface ends them.
bool HeldState(uint32_t state) { return state == 4 || state == 6 || state == 7 || state == 8; }

bool TokenIs(const ScriptText& line, int64_t length, const char16_t* word) {
  int64_t i = 0;
  for (; word[i]; ++i) {
    if (i >= length || line.At(i) != word[i]) return false;
  }
  return i == length;
}

}  // namespace

bool CScriptRuntime::EscapeKeyDown() {
  plat::Backend* backend = plat::ActiveBackend();
  // A tap whose press and release both came since the last look counts as much as a held key.
  bool pressed = false;
  if (backend) {
    const uint32_t presses = backend->KeyPressCount(kEscapeKey);
    pressed = presses != escapePresses_;
    escapePresses_ = presses;
  }
  if (CAppBase* app = GetApp()) return pressed || app->IsKeyDown(kEscapeKey) != 0;
  return pressed || (backend && backend->IsKeyDown(kEscapeKey));
}

void CScriptRuntime::ForgetEscapePresses() {
  if (plat::Backend* backend = plat::ActiveBackend())
    escapePresses_ = backend->KeyPressCount(kEscapeKey);
}

bool CScriptRuntime::RunInterface() { return false; }

void CScriptRuntime::EndActive() {
  if (--activeDepth_ != 0 || !unwinding_) return;
  // A stop or reset that came while the runtime's frames were on the stack: now they are not.
  unwinding_ = false;
  ResetRuntime();
  context.frame.current.blockId = 0;
}

gCStatus CScriptRuntime::Checkpoint() {
  if (unwinding_) return kStatusCancelled;
  if (activeDepth_ == 0) return kStatusOk;
  const uint32_t now = GetMilliseconds();
  if (now - lastInterfaceMs_ >= kInterfaceEveryMs) {
    lastInterfaceMs_ = now;
    const bool ran = RunInterface();
    if (unwinding_) return kStatusCancelled;
    // The program is going: the script goes first, whether or not a stop reached it.
    if (!ran && IsApplicationQuitting()) {
      StopScript();
      ResetRuntime();
      return kStatusCancelled;
    }
  }
  // A pause or a wait is held here, the interface running until it ends.
  while (HeldState(GetScriptState())) {
    if (!RunInterface()) {
      // Nothing can end the wait while this step stands: the script stops rather than leave
      // its call half done.
      StopScript();
      ResetRuntime();
      return kStatusCancelled;
    }
    lastInterfaceMs_ = GetMilliseconds();
    if (unwinding_) return kStatusCancelled;
  }
  return GetScriptState() == 3 ? kStatusOk : kStatusCancelled;
}

gCStatus CScriptRuntime::PlayStep() {
  if (GetScriptState() == 5) return kStatusOk;
  if (unwinding_) return kStatusCancelled;
  // The step that the tick runs may end between two units; one run for a function's value
  // (or inside a unit) may not, and gives the interface its turn from inside instead.
  const bool mayEnd = activeDepth_ == 0;
  ActiveScope active(this);
  const uint32_t began = GetMilliseconds();
  if (mayEnd) lastInterfaceMs_ = began;
  for (;;) {
    if (lineRest.IsEmpty()) {
      const gCStatus read = ReadLine();
      if (read != kStatusOk) return read;
    }
    escapeSeen_ = false;
    ClearScriptFailure();
    gCStatus status = ParseScript();
    // A value made whole before it could be asked (a text read from a file) that took the
    // values past their budget ends the script as a refused one would.
    if ((status == kStatusOk || status == kStatusHandled) && ScriptMemory::Exceeded())
      status = kStatusNoMemory;
    if (status == kStatusOk) return kStatusOk;
    if (status != kStatusHandled && status != kStatusCancelled) {
      ReportError(FailureMessage(status));
      StopScript();
      return kStatusCancelled;
    }
    if (unwinding_) return kStatusCancelled;
    if (mayEnd) {
      // Escape: the tick pauses the script. Paused, stopped or waiting: the step ends there.
      if (escapeSeen_) return kStatusCancelled;
      if (GetScriptState() != 3) return kStatusOk;
      if (GetMilliseconds() - began >= kInterfaceEveryMs) return kStatusOk;
      continue;
    }
    if (escapeSeen_ && GetScriptState() == 3) SetScriptState(4);
    if (Checkpoint() != kStatusOk) return kStatusOk;
  }
}

gCStatus CScriptRuntime::ParseScript() {
  // Single-statement bodies run as nested parses and called functions as nested steps, each
  // evaluation nesting on its own: a hostile script must not exhaust the stack, whatever mix
  // of them it nests, so the stack used since the outermost parse is what is bounded.
  const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (parseDepth_ == 0) stackBase_ = here;
  if (stackBase_ > here && stackBase_ - here > kStackBudget) {
    NoteScriptFailure(kStatusBadParameter,
                      gCString(u"The script nests its calls and statements too deeply (they "
                               u"would use more than 4 MB of the program's stack)."));
    return kStatusBadParameter;
  }
  if (parseDepth_ > 0 || activeDepth_ > 1) {
    const gCStatus checked = Checkpoint();
    if (checked != kStatusOk) return checked;
  }
  ++parseDepth_;
  const gCStatus status = ParseUnit();
  --parseDepth_;
  return status;
}

gCStatus CScriptRuntime::ParseUnit() {
  if (EscapeKeyDown()) {
    escapeSeen_ = true;
    return kStatusCancelled;
  }
  pendingWait = 0;
  lineRest.Trim();
  if (lineRest.IsEmpty()) return kStatusHandled;
  if (lineRest.StartsWith(u"//")) {
    lineRest.Clear();
    return kStatusHandled;
  }
  if (lineRest.StartsWith(u"/*")) {
    lineRest.Skip(2);
    lineRest.Trim();
    const gCStatus status = SkipCommentBlock();
    return status != kStatusOk ? status : kStatusHandled;
  }
  CScriptFrame& frame = context.frame;
  previousState_ = frame.current.controlState;
  frame.current.controlState = -1;

  if (frame.current.blockId == -1) return SkipUnknownBlockLine();
  if (lineRest.Front() == u'<' && lineRest.Length() >= 2) return ReadBlockTag();
  bool handled = false;
  const gCStatus block = ReadBlockLine(&handled);
  if (handled) return block;

  const char16_t front = lineRest.Front();
  if (front == u'{') {
    lineRest.Skip(1);
    lineRest.Trim();
    const gCStatus status = frame.PushScope(gCString());
    return status != kStatusOk ? status : kStatusHandled;
  }
  if (front == u'}') {
    lineRest.Skip(1);
    lineRest.Trim();
    const gCStatus status = EndBlock();
    if (status != kStatusOk) return status;
    if (context.frame.current.controlState != kScriptCallScope) return kStatusHandled;
    return EndFunctionBody();
  }
  if (front == u';') {
    lineRest.Skip(1);
    lineRest.Trim();
    return kStatusHandled;
  }
  for (const TypeKeyword& keyword : kTypeKeywords) {
    if (!lineRest.StartsWith(keyword.text)) continue;
    lineRest.Skip(keyword.length);
    lineRest.Trim();
    return DeclareOrDefine(keyword.type, nullptr);
  }

  int64_t tokenLength = lineRest.FindOneOf(kScriptNameSeparators);
  const bool wholeLine = tokenLength <= 0;
  if (wholeLine) tokenLength = lineRest.Length();
  ScriptLookup lookup = Lookup();
  if (CVariable* variable = FindScriptVariable(lineRest.Data(), tokenLength, lookup)) {
    lineRest.Skip(tokenLength);
    lineRest.Trim();
    return RunVariableStatement(variable);
  }
  const gCString token = lineRest.Take(tokenLength);
  if (token.GetLength() != tokenLength) return kStatusNoMemory;
  if (CScriptVarDef::CFunction* function = context.functions.Find(token)) {
    lineRest.Skip(tokenLength);
    lineRest.Trim();
    return RunCallStatement(function);
  }
  if (TokenIs(lineRest, tokenLength, u"if")) return RunIf();
  if (TokenIs(lineRest, tokenLength, u"else")) return RunElse();
  if (TokenIs(lineRest, tokenLength, u"for")) return RunFor();
  if (TokenIs(lineRest, tokenLength, u"while")) return RunWhile();
  if (TokenIs(lineRest, tokenLength, u"break")) return RunLoopExit(4);
  if (TokenIs(lineRest, tokenLength, u"continue")) return RunLoopExit(5);
  if (TokenIs(lineRest, tokenLength, u"return")) return RunReturn();
  if (TokenIs(lineRest, tokenLength, u"exit")) {
    StopScript();
    (void)ForwardToUI(0xFF001166, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)), 9);
    return kStatusCancelled;
  }
  const gCStatus command =
      RunBuiltinCommand(token, static_cast<int32_t>(wholeLine ? 0 : tokenLength), lineRest, lookup);
  if (command != kStatusOk) return command;
  return ReadEventLine();
}

gCStatus CScriptRuntime::RunVariableStatement(CVariable* variable) {
  ScriptLookup lookup = Lookup();
  if (lineRest.Front() == u'.') {
    lineRest.Skip(1);
    lineRest.Trim();
    CVariable* produced = nullptr;
    const gCStatus status = variable->EvalSuffix(&produced, lineRest, lookup);
    delete produced;
    return status != kStatusOk ? status : kStatusHandled;
  }
  if (lineRest.Front() == u'[') {
    lineRest.Skip(1);
    lineRest.Trim();
    uint32_t index = 0;
    gCStatus status = ScriptEvalInt(&index, lineRest, lookup);
    if (status != kStatusOk) return status;
    lineRest.TrimFront();
    if (lineRest.Front() != u']') return kStatusBadParameter;
    lineRest.Skip(1);
    lineRest.Trim();
    status = variable->Subscript(index, lineRest, lookup);
    return status != kStatusOk ? status : kStatusHandled;
  }
  const gCStatus status = ApplyAssignmentStatement(variable, lineRest, lookup);
  return status != kStatusOk ? status : kStatusHandled;
}

gCStatus CScriptRuntime::RunCallStatement(CScriptVarDef::CFunction* function) {
  if (lineRest.Front() != u'(') return kStatusBadParameter;
  lineRest.Skip(1);
  lineRest.Trim();
  gCArray<CVariable*> arguments;
  auto drop = [&arguments] {
    for (CVariable* v : arguments) delete v;
    (void)arguments.RemoveAll();  // always kStatusOk
  };
  ScriptLookup lookup = Lookup();
  while (lineRest.Front() != u')') {
    CVariable* argument = nullptr;
    gCStatus status = ScriptEvalExpression(&argument, lineRest, lookup);
    if (status == kStatusOk && !argument) status = kStatusBadParameter;
    if (status == kStatusOk && arguments.Add(argument) != 0) {
      delete argument;
      status = kStatusNoMemory;
    }
    if (status != kStatusOk) {
      drop();
      return status;
    }
    if (lineRest.Front() == u',') {
      lineRest.Skip(1);
      lineRest.Trim();
    }
    if (lineRest.IsEmpty()) {
      drop();
      return kStatusBadParameter;
    }
  }
  lineRest.Skip(1);
  lineRest.Trim();
  const int32_t framesBefore = context.frames.Count();
  const gCStatus status = EnterScriptFunction(function, arguments);
  drop();
  if (status != kStatusOk) return status;
  // Only the callee's frame forgets where a value goes: a function that calls another as a
  // statement still returns its own value to its caller.
  if (context.frames.Count() > framesBefore) context.frame.returnSlot = nullptr;
  return kStatusHandled;
}

gCStatus CScriptRuntime::ReadBlockLine(bool* handled) {
  *handled = true;
  const int32_t block = context.frame.current.blockId;
  if (block == 5 || block == 7) {
    if (lineRest.Front() == u'}') {
      lineRest.Skip(1);
      lineRest.Trim();
      return block == 5 ? ReadBinaryData() : FinishPointsArray();
    }
    return block == 5 ? ReadBinaryLine() : ReadPointsArrayLine();
  }
  *handled = false;
  return kStatusOk;
}

gCStatus CScriptRuntime::ReadEventLine() {
  if (lineRest.StartsWith(u"Wait:")) return ReadWaitLine();
  CScriptVarList& scope = context.frame.current;
  const int32_t block = scope.blockId;
  if (block == 1 || block == 2) {
    // Their fields were read when the script was opened: the rest of the block is skipped.
    lineRest.Clear();
    scope.blockId = -1;
    if (block == 1 && applyStartupScale != 0 && (featureFlags & 0xFFFFu) != 0xFFFFu) {
      CProjectInfo* painting = nullptr;
      (void)ForwardToEngineNoFlag(0xFF000005,
                                  static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)),
                                  static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&painting)));
      if (painting && recordedWidth != 0 && recordedHeight != 0) {
        playbackScaleX = static_cast<float>(painting->width) / static_cast<float>(recordedWidth);
        playbackScaleY = static_cast<float>(painting->height) / static_cast<float>(recordedHeight);
      }
    }
    return kStatusHandled;
  }
  if (block == 3) {
    if (lineRest.StartsWith(u"Script Startup Features:")) {
      lineRest.Skip(24);
      lineRest.Trim();
      if (lineRest.Front() != u'{') return kStatusReadWrite;
      lineRest.Skip(1);
      lineRest.Trim();
      const gCStatus status = context.frame.PushScope(gCString());
      if (status != kStatusOk) return status;
      BeginProgress(gCString(u"Script Startup Features"));
    }
    return kStatusHandled;
  }
  if (block >= 8 && block <= 17) return ReadStrokeEventLine();
  if (!lineRest.StartsWith(u"EvType:")) {
    int64_t word = lineRest.FindOneOf(kScriptNameSeparators);
    if (word <= 0) word = lineRest.Length();
    NoteScriptFailure(kStatusBadParameter,
                      ScriptQuoted(lineRest.Take(word))
                          .Concat(gCString(u" is no statement, variable, function or command "
                                           u"the script language knows.")));
    return kStatusBadParameter;
  }
  lineRest.Skip(7);
  lineRest.Trim();
  if (lineRest.StartsWith(u"Command")) {
    lineRest.Skip(7);
    lineRest.Trim();
    return ReadCommandEvent();
  }
  return kStatusHandled;
}
