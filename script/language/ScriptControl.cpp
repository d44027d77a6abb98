#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

constexpr int32_t kIfTaken = kScriptIfTaken;
constexpr int32_t kIfNotTaken = kScriptIfNotTaken;
constexpr int32_t kForRunning = kScriptForRunning;
constexpr int32_t kWhileRunning = kScriptWhileRunning;
constexpr int32_t kBreak = kScriptLoopBreak;
constexpr int32_t kContinue = kScriptLoopContinue;
constexpr int32_t kCallScope = kScriptCallScope;

bool Nested(gCStatus status) { return status == kStatusOk || status == kStatusHandled; }

// A text to read must come: a failure of the reading, or a report, ends the statement; a
// script that ends here is malformed.
gCStatus ContentStatus(gCStatus status) {
  return status == kStatusCancelled ? kStatusCancelled : kStatusBadParameter;
}

}  // namespace

gCStatus CScriptRuntime::CloseCallScope() {
  // Reading is back at the call already: the caller's scope must not send it to a loop of its
  // own (a function called in a for condition returns into the loop's scope).
  if (context.frame.savedScopes.Count() == 0) return EndBlock();
  context.frame.PopScope();
  return kStatusOk;
}

uint64_t CScriptRuntime::CurrentPosition() const {
  // The rest may be the caller's text put back after a call, a tail of the raw line: what is
  // consumed counts from the raw line's end.
  const int64_t remaining =
      lineBuffer.GetLength() - static_cast<int64_t>(lineRest.Data() - lineBuffer.Text());
  int64_t consumed = rawLineLength - remaining;
  if (consumed < 0) consumed = 0;
  return static_cast<uint64_t>(linePosition + 2 * consumed);
}

gCStatus CScriptRuntime::SkipBody() {
  if (lineRest.Front() == u'{') return SkipBlock(false);
  return SkipStatement(false);
}

gCStatus CScriptRuntime::ReadKeywordCondition(int64_t keywordLength, uint32_t* value) {
  lineRest.Skip(keywordLength);
  lineRest.Trim();
  if (lineRest.Front() != u'(') return kStatusBadParameter;
  lineRest.Skip(1);
  lineRest.Trim();
  ScriptLookup lookup = Lookup();
  const gCStatus status = ScriptEvalFlag(value, lineRest, lookup);
  if (status != kStatusOk) return status;
  lineRest.TrimFront();
  return kStatusOk;
}

gCStatus CScriptRuntime::RunIf() {
  uint32_t condition = 0;
  gCStatus status = ReadKeywordCondition(2, &condition);
  if (status != kStatusOk) return status;
  if (lineRest.Front() != u')') return kStatusBadParameter;
  lineRest.Skip(1);
  lineRest.Trim();
  status = SkipToContent();
  if (status != kStatusOk) return ContentStatus(status);
  if (lineRest.Front() == u'{') {
    lineRest.Skip(1);
    lineRest.Trim();
    if (condition != 0) {
      context.frame.current.controlState = kIfTaken;
      status = context.frame.PushScope(gCString());
      return status != kStatusOk ? status : kStatusHandled;
    }
    status = SkipBlock(true);
    if (status != kStatusOk) return status;
    context.frame.current.controlState = kIfNotTaken;
    return kStatusHandled;
  }
  if (condition != 0) {
    status = ParseScript();
    if (!Nested(status)) return status;
    int32_t& state = context.frame.current.controlState;
    if (state != kBreak && state != kContinue) state = kIfTaken;
    // The statement's ";" goes with it, as it does when the statement is skipped, so that an
    // "else" after it finds the if's outcome whichever branch ran.
    lineRest.TrimFront();
    if (lineRest.Front() == u';') {
      lineRest.Skip(1);
      lineRest.Trim();
    }
    return kStatusHandled;
  }
  status = SkipStatement(false);
  if (status != kStatusOk) return status;
  context.frame.current.controlState = kIfNotTaken;
  return kStatusHandled;
}

gCStatus CScriptRuntime::RunElse() {
  lineRest.Skip(4);
  lineRest.Trim();
  const int32_t previous = previousState_;
  if (previous != kIfTaken && previous != kIfNotTaken) return kStatusBadParameter;
  const bool elseIf =
      lineRest.StartsWith(u"if") &&
      (lineRest.At(2) == u'(' || lineRest.At(2) == u'\0' || IsScriptBlank(lineRest.At(2)));
  if (elseIf && previous == kIfNotTaken) return ParseScript();
  gCStatus status = kStatusOk;
  if (elseIf) {
    // An earlier branch ran: the condition is still evaluated, its body is not.
    lineRest.Skip(2);
    lineRest.Trim();
    uint32_t ignored = 0;
    ScriptLookup lookup = Lookup();
    status = ScriptEvalFlag(&ignored, lineRest, lookup);
    if (status != kStatusOk) return status;
    status = SkipToContent();
    if (status != kStatusOk) return ContentStatus(status);
    status = SkipBody();
    if (status != kStatusOk) return status;
    context.frame.current.controlState = kIfTaken;
    return kStatusHandled;
  }
  status = SkipToContent();
  if (status != kStatusOk) return ContentStatus(status);
  if (previous == kIfTaken) {
    status = SkipBody();
    return status != kStatusOk ? status : kStatusHandled;
  }
  if (lineRest.Front() == u'{') {
    lineRest.Skip(1);
    lineRest.Trim();
    status = context.frame.PushScope(gCString());
    return status != kStatusOk ? status : kStatusHandled;
  }
  return ParseScript();
}

// A loop's body after its condition: a block opens a scope whose "}" sends reading back to the
// loop statement; a single statement runs here and reading goes back at once.
gCStatus CScriptRuntime::RunBody(int32_t loopState, bool taken) {
  CScriptFrame& frame = context.frame;
  if (lineRest.Front() == u'{') {
    lineRest.Skip(1);
    lineRest.Trim();
    if (!taken) {
      const gCStatus status = SkipBlock(true);
      return status != kStatusOk ? status : kStatusHandled;
    }
    const gCStatus status = frame.PushScope(gCString());
    return status != kStatusOk ? status : kStatusHandled;
  }
  if (!taken) {
    const gCStatus status = SkipStatement(false);
    return status != kStatusOk ? status : kStatusHandled;
  }
  gCStatus status = frame.PushScope(gCString());
  if (status != kStatusOk) return status;
  const int32_t depth = frame.savedScopes.Count();
  status = ParseScript();
  if (!Nested(status)) return status;
  // A break or continue in the statement has closed the body's scope already.
  if (context.frame.savedScopes.Count() == depth) {
    status = EndBlock();
    if (status != kStatusOk) return status;
  }
  CScriptVarList& loop = context.frame.current;
  if (loop.controlState != kBreak && loop.controlState != kContinue) loop.controlState = loopState;
  status = SeekCurrentFile(loop.resumePosition);
  if (status != kStatusOk) return status;
  currentLine = loop.resumeLine - 1;
  lineRest.Clear();
  return kStatusHandled;
}

gCStatus CScriptRuntime::RunFor() {
  const uint64_t position = CurrentPosition();
  const int32_t previous = previousState_;
  lineRest.Skip(3);
  lineRest.Trim();
  if (lineRest.Front() != u'(') return kStatusBadParameter;
  lineRest.Skip(1);
  lineRest.Trim();
  gCStatus status = kStatusOk;
  if (previous == kForRunning || previous == kBreak || previous == kContinue) {
    status = SkipStatement(false);
    if (status != kStatusOk) return status;
  } else {
    status = ParseScript();
    if (!Nested(status)) return status;
    CScriptVarList& scope = context.frame.current;
    scope.controlState = kForRunning;
    scope.resumePosition = position;
    scope.resumeLine = currentLine;
  }
  lineRest.TrimFront();
  if (lineRest.Front() == u';') {
    lineRest.Skip(1);
    lineRest.Trim();
  }
  // The condition is tested after the step, so it is kept and passed over first.
  const gCString condition = lineRest.Rest();
  if (condition.GetLength() != lineRest.Length()) return kStatusNoMemory;
  status = SkipStatement(true);
  if (status != kStatusOk) return status;
  if (lineRest.Front() == u';') {
    lineRest.Skip(1);
    lineRest.Trim();
  }
  if (previous == kForRunning || previous == kContinue) {
    status = context.frame.PushScope(gCString());
    if (status != kStatusOk) return status;
    const int32_t depth = context.frame.savedScopes.Count();
    status = ParseScript();
    if (!Nested(status)) return status;
    if (context.frame.savedScopes.Count() == depth) {
      status = EndBlock();
      if (status != kStatusOk) return status;
    }
  } else {
    status = SkipStatement(true);
    if (status != kStatusOk) return status;
  }
  uint32_t holds = 0;
  ScriptText conditionText(condition);
  ScriptLookup lookup = Lookup();
  status = ScriptEvalFlag(&holds, conditionText, lookup);
  if (status != kStatusOk) return status;
  if (previous == kBreak) holds = 0;
  // A loop that ends leaves no state behind, so that a loop after it starts afresh.
  context.frame.current.controlState = holds != 0 ? kForRunning : -1;
  lineRest.TrimFront();
  if (lineRest.Front() != u')') return kStatusBadParameter;
  lineRest.Skip(1);
  lineRest.Trim();
  status = SkipToContent();
  if (status != kStatusOk) return ContentStatus(status);
  return RunBody(kForRunning, holds != 0);
}

gCStatus CScriptRuntime::RunWhile() {
  CScriptVarList& scope = context.frame.current;
  scope.resumePosition = CurrentPosition();
  scope.resumeLine = currentLine;
  const int32_t previous = previousState_;
  uint32_t holds = 0;
  gCStatus status = ReadKeywordCondition(5, &holds);
  if (status != kStatusOk) return status;
  if (lineRest.Front() == u';') {
    lineRest.Skip(1);
    lineRest.Trim();
  }
  if (previous == kBreak) holds = 0;
  context.frame.current.controlState = holds != 0 ? kWhileRunning : -1;
  if (lineRest.Front() != u')') return kStatusBadParameter;
  lineRest.Skip(1);
  lineRest.Trim();
  status = SkipToContent();
  if (status != kStatusOk) return ContentStatus(status);
  return RunBody(kWhileRunning, holds != 0);
}

gCStatus CScriptRuntime::RunLoopExit(int32_t state) {
  do {
    const gCStatus status = EndBlock();
    if (status != kStatusOk) return status;
  } while (context.frame.current.controlState != kForRunning &&
           context.frame.current.controlState != kWhileRunning);
  context.frame.current.controlState = state;
  lineRest.Clear();
  return kStatusHandled;
}

gCStatus CScriptRuntime::RunReturn() {
  lineRest.Skip(6);
  lineRest.Trim();
  CVariable* value = nullptr;
  if (!lineRest.IsEmpty() && lineRest.Front() != u';' && lineRest.Front() != u'\\') {
    ScriptLookup lookup = Lookup();
    const gCStatus status = ScriptEvalExpression(&value, lineRest, lookup);
    if (status != kStatusOk) return status;
  }
  returnRan_ = true;
  CScriptFrame& frame = context.frame;
  if (!frame.returnSlot) {
    delete value;
  } else {
    *frame.returnSlot = value;
    frame.returnSlot = nullptr;
  }
  do {
    const gCStatus status = EndBlock();
    if (status != kStatusOk) return status;
  } while (context.frame.current.controlState != kCallScope);
  gCString callerText = std::move(context.frame.callerText);
  context.PopFrame();
  CScriptVarList& call = context.frame.current;
  gCStatus status = SeekCurrentFile(call.resumePosition);
  if (status != kStatusOk) return status;
  currentLine = call.resumeLine;
  SetCurrentLine(callerText);
  context.frame.callerText.Free();
  return CloseCallScope();
}

gCStatus CScriptRuntime::EndFunctionBody() {
  // A function called for its value must give one with "return".
  if (context.frame.returnSlot) return kStatusBadParameter;
  gCString callerText = std::move(context.frame.callerText);
  context.PopFrame();
  SetCurrentLine(callerText);
  context.frame.callerText.Free();
  const uint64_t resumePosition = context.frame.current.resumePosition;
  const uint32_t resumeLine = context.frame.current.resumeLine;
  const gCStatus status = CloseCallScope();
  if (status != kStatusOk) return status;
  context.frame.current.resumePosition = resumePosition;
  context.frame.current.resumeLine = resumeLine;
  currentLine = resumeLine;
  return kStatusHandled;
}
