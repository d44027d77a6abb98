/*
 * Routes message boxes and the cursor and idle changes around them to whichever host is installed,
 * falling back to headless objects when none is. The suspend and show functions write the present
 * state into a caller's record before changing it, and their counterparts read that record to
 * decide what to put back, so the two must be called in pairs with the same record. Each call
 * looks the host up afresh, so it should not be swapped between the two.
 */
#include "framework/core/gCMessageBox.h"

namespace {
gCMessageBoxHost* gBoxHost = nullptr;
gCModalStateHost* gStateHost = nullptr;

// Hides the cursor again however the box ends.
class CursorForModal {
 public:
  CursorForModal() { ShowCursorForModal(saved_); }
  ~CursorForModal() { RestoreCursorAfterModal(saved_); }
  CursorForModal(const CursorForModal&) = delete;
  CursorForModal& operator=(const CursorForModal&) = delete;

 private:
  CursorScopeRecord saved_;
};
}  // namespace

int32_t gCHeadlessMessageBoxes::ShowMessage(std::u16string_view caption, std::u16string_view text,
                                            gCMessageBoxKind kind) {
  // Copies the strings, since the views need not outlive the call. Queued answers are then used up
  // in order, whatever the kind of box.
  shown_.push_back({std::u16string(caption), std::u16string(text), kind});
  if (!answers_.empty()) {
    const int32_t answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return kind == gCMessageBoxKind::kYesNo ? kMessageBoxAnswerNo : kMessageBoxAnswerOk;
}

void gCHeadlessMessageBoxes::Clear() {
  shown_.clear();
  answers_.clear();
}

bool gCHeadlessModalState::KillMainWindowTimer(uint32_t id) {
  if (!hasMainWindow) return false;
  // Shifting a 32-bit value by 32 or more is undefined, so larger ids change nothing. Id 3 clears
  // the bit of value 8.
  if (id < 32) runningTimers &= ~(1u << id);
  return true;
}

gCHeadlessMessageBoxes& HeadlessMessageBoxes() {
  static gCHeadlessMessageBoxes boxes;
  return boxes;
}

gCHeadlessModalState& HeadlessModalState() {
  static gCHeadlessModalState state;
  return state;
}

void SetMessageBoxHost(gCMessageBoxHost* host) { gBoxHost = host; }
gCMessageBoxHost& GetMessageBoxHost() { return gBoxHost ? *gBoxHost : HeadlessMessageBoxes(); }
void SetModalStateHost(gCModalStateHost* host) { gStateHost = host; }
gCModalStateHost& GetModalStateHost() { return gStateHost ? *gStateHost : HeadlessModalState(); }

int32_t ShowMessageBox(std::u16string_view text, std::u16string_view caption) {
  return GetMessageBoxHost().ShowMessage(caption, text, gCMessageBoxKind::kOk);
}

bool AskYesNo(std::u16string_view text, std::u16string_view caption) {
  CursorForModal cursor;
  // The answer is compared before the guard's destructor runs, so the cursor stays visible until
  // the box has closed.
  return GetMessageBoxHost().ShowMessage(caption, text, gCMessageBoxKind::kYesNo) ==
         kMessageBoxAnswerYes;
}

void SuspendAppState(AppStateRecord& saved) {
  gCModalStateHost& state = GetModalStateHost();
  // Both flags must be read before HideAllCursors, or they would be saved as hidden.
  saved.cursorVisible = state.IsCursorVisible();
  saved.drawnCursorVisible = state.IsDrawnCursorVisible();
  state.HideAllCursors();
}

void ResumeAppState(const AppStateRecord& saved) {
  gCModalStateHost& state = GetModalStateHost();
  if (saved.cursorVisible) {
    state.ShowCursor();
  } else if (saved.drawnCursorVisible) {
    state.ShowDrawnCursor();
  }
}

void ShowCursorForModal(CursorScopeRecord& saved) {
  gCModalStateHost& state = GetModalStateHost();
  saved.cursorWasVisible = state.IsCursorVisible();
  if (!saved.cursorWasVisible) state.ShowCursor();
}

void RestoreCursorAfterModal(const CursorScopeRecord& saved) {
  if (!saved.cursorWasVisible) GetModalStateHost().HideCursor();
}

void SuspendIdleWork(IdleScopeRecord& saved) {
  gCModalStateHost& state = GetModalStateHost();
  saved.idleWasEnabled = state.IsIdleWorkEnabled();
  state.DisableIdleWork();
}

void ResumeIdleWork(const IdleScopeRecord& saved) {
  if (saved.idleWasEnabled) GetModalStateHost().EnableIdleWork();
}
