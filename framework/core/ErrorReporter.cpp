#include "framework/core/ErrorReporter.h"

#include <string_view>

#include "framework/core/gCMessageBox.h"
#include "framework/core/gCString.h"

namespace {
// A plain process-wide flag: the reporter runs on the main thread only.
uint32_t gReporting = 0;

// Every code text is 7-bit; widening them here keeps the box working when memory is gone.
constexpr size_t kCodeTextMax = 160;

size_t WidenCodeText(gCStatus code, char16_t* out) {
  const char* text = GetStatusText(code);
  size_t n = 0;
  while (text[n] && n < kCodeTextMax) {
    out[n] = static_cast<unsigned char>(text[n]);
    ++n;
  }
  return n;
}
}  // namespace

void ReportError(gCStatus code, const gCString& detail) {
  if (gReporting) return;
  gReporting = 1;

  AppStateRecord appState;
  CursorScopeRecord cursor;
  IdleScopeRecord idle;
  SuspendAppState(appState);
  ShowCursorForModal(cursor);
  SuspendIdleWork(idle);

  if (code >= kStatusTextCount) code = kStatusFailure;
  gCModalStateHost& state = GetModalStateHost();
  for (uint32_t id = 0; id < 32; ++id) {
    if (!state.KillMainWindowTimer(id)) break;
  }

  char16_t codeText[kCodeTextMax];
  const std::u16string_view codeView(codeText, WidenCodeText(code, codeText));
  gCString message;
  const int64_t codeLength = static_cast<int64_t>(codeView.size());
  // Without memory for the joined text the code's text still shows.
  if (!detail.IsEmpty() && message.AssignN(codeText, codeLength) == 0 &&
      message.InsertChar(u'\n', codeLength) == 0 && message.Insert(detail, codeLength + 1) == 0) {
    ShowMessageBox(std::u16string_view(message.Text(), static_cast<size_t>(message.GetLength())),
                   u"Error.");
  } else {
    ShowMessageBox(codeView, u"Error.");
  }

  ResumeIdleWork(idle);
  RestoreCursorAfterModal(cursor);
  ResumeAppState(appState);
  gReporting = 0;
}

void ReportErrorCode(gCStatus code) { ReportError(code, gCString()); }
