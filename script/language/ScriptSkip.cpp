#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFailure.h"

namespace {

bool ScriptSkipIsQuote(char16_t unit) {
  return unit == u'"' || unit == u'\u201C' || unit == u'\u201D';
}

// Index of the quote that closes the string opened at `open`, or the line's length when the
// line ends first.
int64_t ClosingQuote(const ScriptText& text, int64_t open) {
  for (int64_t i = open + 1; i < text.Length(); ++i) {
    if (text.At(i) == u'\\') {
      ++i;
    } else if (ScriptSkipIsQuote(text.At(i))) {
      return i;
    }
  }
  return text.Length();
}

gCString MessageText(const char16_t* text) { return gCString(text); }

}  // namespace

void CScriptRuntime::SetCurrentLine(const gCString& text) {
  lineBuffer = text;
  lineRest = ScriptText(lineBuffer);
}

void CScriptRuntime::SkipWord() {
  const int64_t blank = lineRest.FindOneOf(kScriptBlanks);
  if (blank < 0) {
    lineRest.Clear();
    return;
  }
  lineRest.Skip(blank + 1);
  lineRest.Trim();
}

gCStatus CScriptRuntime::SkipToContent() {
  lineRest.Trim();
  if (lineRest.StartsWith(u"//")) lineRest.Clear();
  while (lineRest.IsEmpty()) {
    const gCStatus status = ReadLine();
    if (status != kStatusOk) return status;
    lineRest.Trim();
    if (lineRest.StartsWith(u"//")) {
      lineRest.Clear();
    } else if (lineRest.StartsWith(u"/*")) {
      lineRest.Skip(2);
      lineRest.Trim();
      const gCStatus comment = SkipCommentBlock();
      if (comment != kStatusOk) return comment;
    }
  }
  return kStatusOk;
}

gCStatus CScriptRuntime::SkipCommentBlock() {
  const uint32_t startLine = currentLine;
  const gCString startText = rawLine;
  // Each nested comment is a call deeper; a hostile file must not exhaust the stack.
  if (commentNesting >= kScriptMaxNesting) {
    return ReportParseError(MessageText(u"Comment block '/*' not closed with '*/'"), startLine,
                            startText);
  }
  const uint32_t reportsBefore = parseReports_;
  ++commentNesting;
  const gCStatus status = SkipCommentBody();
  --commentNesting;
  // The script ending inside the comment is this comment's fault, not the reader's.
  if (status != kStatusCancelled || parseReports_ != reportsBefore) return status;
  return ReportParseError(MessageText(u"Comment block '/*' not closed with '*/'"), startLine,
                          startText);
}

gCStatus CScriptRuntime::SkipCommentBody() {
  for (;;) {
    const gCStatus status = SkipToContent();
    if (status != kStatusOk) return status;
    const int64_t close = [this] {
      for (int64_t i = 0; i + 1 < lineRest.Length(); ++i) {
        if (lineRest.At(i) == u'*' && lineRest.At(i + 1) == u'/') return i;
      }
      return int64_t{-1};
    }();
    if (close >= 0) {
      lineRest.Skip(close + 2);
      lineRest.Trim();
      return kStatusOk;
    }
    lineRest.Clear();
  }
}

gCStatus CScriptRuntime::SkipBlock(bool opened) {
  const uint32_t startLine = currentLine;
  const gCString startText = rawLine;
  braceDepth = opened ? 1 : 0;
  if (!opened) {
    const gCStatus status = SkipToContent();
    if (status != kStatusOk) return status;
    if (lineRest.Front() != u'{') return kStatusBadParameter;
    lineRest.Skip(1);
    lineRest.Trim();
    ++braceDepth;
  }
  while (braceDepth > 0) {
    const uint32_t reportsBefore = parseReports_;
    const gCStatus status = SkipToContent();
    if (parseReports_ != reportsBefore) return status;
    if ((status != kStatusOk && status != kStatusHandled) || lineRest.IsEmpty()) {
      return ReportParseError(MessageText(u"Block '{' not closed with '}'"), startLine, startText);
    }
    for (int64_t i = 0; i < lineRest.Length(); ++i) {
      const char16_t unit = lineRest.At(i);
      if (unit == u'{') {
        ++braceDepth;
      } else if (unit == u'}') {
        if (--braceDepth == 0) {
          lineRest.Skip(i + 1);
          lineRest.Trim();
          return kStatusOk;
        }
      } else if (ScriptSkipIsQuote(unit)) {
        i = ClosingQuote(lineRest, i);
      } else if (unit == u'/' && lineRest.At(i + 1) == u'/') {
        break;
      } else if (unit == u'/' && lineRest.At(i + 1) == u'*') {
        lineRest.Skip(i + 2);
        const gCStatus comment = SkipCommentBlock();
        if (comment != kStatusOk) return comment;
        i = -1;
      }
    }
    lineRest.Clear();
  }
  return kStatusOk;
}

gCStatus CScriptRuntime::SkipStatement(bool parenthesisMode) {
  const uint32_t startLine = currentLine;
  const gCString startText = rawLine;
  const gCStatus status = SkipToContent();
  if (status != kStatusOk) return status;
  if (lineRest.IsEmpty()) {
    return ReportParseError(MessageText(u"I couldn't do anything with this"), startLine, startText);
  }
  int32_t depth = 0;
  for (int64_t i = 0; i < lineRest.Length(); ++i) {
    const char16_t unit = lineRest.At(i);
    if (unit == u';') {
      lineRest.Skip(i + 1);
      lineRest.Trim();
      return kStatusOk;
    }
    if (parenthesisMode && unit == u'(') {
      ++depth;
    } else if (parenthesisMode && unit == u')') {
      if (depth == 0) {
        lineRest.Skip(i);
        return kStatusOk;
      }
      --depth;
    } else if (unit == u'{') {
      // The statement ends with its block, whatever stands before the brace.
      lineRest.Skip(i);
      return SkipBlock(false);
    } else if (ScriptSkipIsQuote(unit)) {
      i = ClosingQuote(lineRest, i);
    } else if (unit == u'/' && lineRest.At(i + 1) == u'/') {
      break;
    } else if (unit == u'/' && lineRest.At(i + 1) == u'*') {
      lineRest.Skip(i + 2);
      const gCStatus comment = SkipCommentBlock();
      if (comment != kStatusOk) return comment;
      i = -1;
    }
  }
  lineRest.Clear();
  return kStatusOk;
}

gCStatus CScriptRuntime::EndBlock() {
  CScriptFrame& frame = context.frame;
  if (frame.savedScopes.Count() == 0) {
    return ReportAndStop(MessageText(u"Unexpected block end. "));
  }
  frame.PopScope();
  const int32_t state = frame.current.controlState;
  if (state == kScriptForRunning || state == kScriptWhileRunning || state == kScriptCallScope) {
    const gCStatus status = SeekCurrentFile(frame.current.resumePosition);
    if (status != kStatusOk) return status;
    currentLine = frame.current.resumeLine - 1;
    lineRest.Clear();
  }
  return kStatusOk;
}

namespace {

gCString LineReport(const gCString& message, uint32_t lineNumber, const gCString& text) {
  gCString report = gCString::ConcatText(u"Line: ", gCString::FromUInt(lineNumber));
  // A long or binary line would push the box past the screen and hide the rest of it.
  report = report.Concat(gCString(u"  String: ")).Concat(ScriptShownText(text, kScriptShownLine));
  if (!message.IsEmpty()) report = report.Concat(gCString(u"\r\n")).Concat(message);
  return report;
}

}  // namespace

void CScriptRuntime::ReportError(const gCString& message) {
  // A script being stopped under its own step says nothing more.
  if (!unwinding_) ShowParserError(LineReport(message, currentLine, rawLine));
  ReleasePlaybackState();
}

gCString CScriptRuntime::FailureMessage(gCStatus status) {
  gCString reason;
  gCStatus noted = kStatusOk;
  if (TakeScriptFailure(&noted, &reason)) status = noted;
  failureStatus_ = status;
  gCString text;
  (void)text.AssignAnsi(GetStatusText(status));  // the reason alone when it cannot be made
  if (reason.IsEmpty()) return text;
  return reason.Concat(gCString(u"\r\n")).Concat(text);
}

gCStatus CScriptRuntime::ReportAndStop(const gCString& message) {
  ReportError(message);
  StopScript();
  return kStatusCancelled;
}

gCStatus CScriptRuntime::ReportParseError(const gCString& message, uint32_t lineNumber,
                                          const gCString& text) {
  ++parseReports_;
  if (!unwinding_) ShowReaderError(LineReport(message, lineNumber, text));
  ReleasePlaybackState();
  if (GetScriptState() != 0) SetScriptState(0);
  return kStatusCancelled;
}
