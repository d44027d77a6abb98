/*
 * Handles typed declarations in scripts and the start of a call to a script function.
 * DeclareOrDefine decides whether a line defines a function or declares a variable, and records a
 * function by the position of its "(". EnterScriptFunction seeks back to that position, declares
 * the parameters through DeclareOrDefine with the call's arguments as values, and opens the scopes
 * in which the body runs. Both work on the runtime's current line, so `lineRest` must stand just
 * after the type word when DeclareOrDefine is called.
 */
#include "framework/core/ErrorReporter.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

// `length` counts the keyword with its blank, so skipping it lands on the name.
struct ParameterType {
  const char16_t* keyword;
  int64_t length;
  uint32_t type;
};
// The blank after each keyword is part of the match: without it "stringarray " would be taken for
// "string", which comes first.
constexpr ParameterType kParameterTypes[] = {
    {u"string ", 7, 3},   {u"real ", 5, 1},         {u"int ", 4, 2},
    {u"flag ", 5, 4},     {u"stringarray ", 12, 9}, {u"realarray ", 10, 7},
    {u"intarray ", 9, 8}, {u"flagarray ", 10, 10},  {u"file ", 5, 6},
};

// The call's argument values go with the call, however it ends.
class ArgumentsOwner {
 public:
  explicit ArgumentsOwner(gCArray<CVariable*>& arguments) : arguments_(arguments) {}
  ~ArgumentsOwner() { Release(); }
  ArgumentsOwner(const ArgumentsOwner&) = delete;
  ArgumentsOwner& operator=(const ArgumentsOwner&) = delete;
  // Empties the array as well, so the destructor finds nothing to delete after an early call. The
  // values die here, so a declaration must not keep the pointer it was given.
  void Release() {
    for (CVariable* v : arguments_) delete v;
    (void)arguments_.RemoveAll();  // always kStatusOk
  }

 private:
  gCArray<CVariable*>& arguments_;
};

int64_t FirstOf(const gCString& text, char16_t unit) {
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    if (text.CharAt(i) == unit) return i;
  }
  return -1;
}

}  // namespace

gCStatus CScriptRuntime::DeclareOrDefine(uint32_t type, CVariable* value) {
  const int32_t block = context.frame.current.blockId;
  const int64_t paren = FirstOf(rawLine, u'(');
  // A parameter list, read from its "(", declares variables; a "(" later on the line defines.
  if ((block == 0 || block == 4) && paren >= 1) {
    // Type 6 is "file " in the table above: a function cannot return a file.
    if (type == 6) {
      ::ReportError(kStatusBadParameter,
                    rawLine.Concat(gCString(u" : Not a valid function type.")));
      return kStatusBadParameter;
    }
    // Positions are bytes, two for each unit, and the last 2 passes the line feed that the line
    // starts with in the file. For "int add(int a)" read at position 100 the "(" is at index 7, so
    // 100 + 14 + 2 = 116.
    const auto position = static_cast<uint64_t>(linePosition + 2 * paren + 2);
    const gCStatus defined =
        DefineScriptFunction(context.functions, type, lineRest.Rest(), position, currentLine);
    if (defined == kStatusOk) {
      const int64_t close = lineRest.FindOneOf(u")");
      if (close < 0) return kStatusBadParameter;
      lineRest.Skip(close + 1);
      return SkipStatement(false);
    }
    // kStatusHandled is no error here: the line defines no function and is read as a declaration
    // below.
    if (defined != kStatusHandled) return defined;
  }
  ScriptLookup lookup = Lookup();
  const gCStatus status =
      DeclareScriptVariableByScope(context.frame.current, type, lineRest, value, lookup);
  if (status != kStatusOk) return status;
  lineRest.Trim();
  return kStatusOk;
}

gCStatus CScriptRuntime::EnterScriptFunction(CScriptVarDef::CFunction* function,
                                             gCArray<CVariable*>& arguments) {
  ArgumentsOwner owner(arguments);
  const uint32_t callLine = currentLine;
  const gCString callText = rawLine;
  bool scopeOpen = false;
  // A failed call names the calling line in its report; the parameter scope goes, and reading
  // does not move for it.
  auto fail = [&](gCStatus status) {
    if (scopeOpen) context.frame.PopScope();
    currentLine = callLine;
    rawLine = callText;
    rawLineLength = callText.GetLength();
    return status;
  };
  // Taken before the seek, which would lose the place where the caller's reading goes on.
  const int64_t returnPosition = TellCurrentFile();
  gCStatus status = SeekCurrentFile(function->Position());
  if (status != kStatusOk) return fail(status);
  currentLine = function->Line() - 1;
  // The rest of the calling line has to be saved before it is cleared; RunFunctionForValue puts it
  // back once the call has ended.
  context.frame.callerText = lineRest.Rest();
  lineRest.Clear();
  status = ReadLine();
  if (status != kStatusOk) return fail(status);
  if (lineRest.Front() != u'(') return fail(kStatusBadParameter);
  lineRest.Skip(1);
  lineRest.Trim();
  status = context.frame.PushScope(gCString());
  if (status != kStatusOk) return fail(status);
  scopeOpen = true;
  for (int32_t i = 0; lineRest.Front() != u')'; ++i) {
    // Too few arguments is an error. For "(int a, real b)" the loop takes arguments 0 and 1 and
    // stops at ")"; "()" never enters it.
    if (i >= arguments.Count()) return fail(kStatusBadParameter);
    const ParameterType* match = nullptr;
    for (const ParameterType& p : kParameterTypes) {
      if (lineRest.StartsWith(p.keyword)) {
        match = &p;
        break;
      }
    }
    if (!match) return fail(kStatusBadParameter);
    lineRest.Skip(match->length);
    lineRest.Trim();
    if (DeclareOrDefine(match->type, arguments[i]) != kStatusOk) return fail(kStatusBadParameter);
    if (lineRest.Front() == u',') {
      lineRest.Skip(1);
      lineRest.Trim();
    }
    // The parameter list ends on the line it begins on.
    if (lineRest.IsEmpty()) return fail(kStatusBadParameter);
  }
  owner.Release();  // surplus arguments are dropped without error
  lineRest.Skip(1);
  lineRest.Trim();
  // Stored in the parameter scope opened above, not in the caller's, so the resume point stays
  // with this call.
  context.frame.current.resumePosition = static_cast<uint64_t>(returnPosition);
  // The caller's text is parsed on under the calling line's number; the line read after it
  // follows.
  context.frame.current.resumeLine = callLine;
  // The "{" may stand on a later line than the parameter list.
  status = SkipToContent();
  if (status != kStatusOk) return fail(status);
  if (lineRest.Front() != u'{') return fail(kStatusBadParameter);
  lineRest.Skip(1);
  lineRest.Trim();
  // The frame is pushed only after the last syntax check, so `fail` has just the parameter scope
  // to undo.
  status = context.PushFrame();
  if (status != kStatusOk) return fail(status);
  // Marks the scope beneath the body's own. When the body's scope has closed, the marked one is
  // current again, and RunFunctionForValue takes that as the end of the call.
  context.frame.current.controlState = kScriptCallScope;
  return context.frame.PushScope(gCString());
}
