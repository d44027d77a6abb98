#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Modal message boxes and the application state they suspend. The program installs the shell's
// box (the platform's message dialog) at start-up and the application object its state; until
// then (and in tests) headless stand-ins record what would show.

// Button sets and answers keep the system's numbers: callers compare against them.
enum class gCMessageBoxKind : uint32_t { kOk = 0, kYesNo = 4 };
inline constexpr int32_t kMessageBoxAnswerOk = 1;
inline constexpr int32_t kMessageBoxAnswerYes = 6;
inline constexpr int32_t kMessageBoxAnswerNo = 7;

class gCMessageBoxHost {
 public:
  virtual ~gCMessageBoxHost() = default;
  // Shows a modal box owned by the main window (no owner without one) and returns the answer.
  virtual int32_t ShowMessage(std::u16string_view caption, std::u16string_view text,
                              gCMessageBoxKind kind) = 0;
};

// The application's cursor, idle and timer state, as a modal box must leave it.
class gCModalStateHost {
 public:
  virtual ~gCModalStateHost() = default;
  virtual bool IsCursorVisible() = 0;
  virtual bool IsDrawnCursorVisible() = 0;
  // Hides the system cursor and the drawn cursor.
  virtual void HideAllCursors() = 0;
  virtual void ShowCursor() = 0;
  virtual void HideCursor() = 0;
  virtual void ShowDrawnCursor() = 0;
  virtual bool IsIdleWorkEnabled() = 0;
  virtual void EnableIdleWork() = 0;
  virtual void DisableIdleWork() = 0;
  // Stops one of the main window's timers; false when there is no main window.
  virtual bool KillMainWindowTimer(uint32_t id) = 0;
};

// Records every box; answers from a queue tests fill, else OK for OK boxes and No for questions.
class gCHeadlessMessageBoxes final : public gCMessageBoxHost {
 public:
  struct Box {
    std::u16string caption;
    std::u16string text;
    gCMessageBoxKind kind;
  };
  int32_t ShowMessage(std::u16string_view caption, std::u16string_view text,
                      gCMessageBoxKind kind) override;

  const std::vector<Box>& Shown() const { return shown_; }
  void QueueAnswer(int32_t answer) { answers_.push_back(answer); }
  void Clear();

 private:
  std::vector<Box> shown_;
  std::deque<int32_t> answers_;
};

// Plain flags standing in for the application's state; tests set and read them directly.
class gCHeadlessModalState final : public gCModalStateHost {
 public:
  bool IsCursorVisible() override { return cursorVisible; }
  bool IsDrawnCursorVisible() override { return drawnCursorVisible; }
  void HideAllCursors() override { cursorVisible = drawnCursorVisible = false; }
  void ShowCursor() override { cursorVisible = true; }
  void HideCursor() override { cursorVisible = false; }
  void ShowDrawnCursor() override { drawnCursorVisible = true; }
  bool IsIdleWorkEnabled() override { return idleWorkEnabled; }
  void EnableIdleWork() override { idleWorkEnabled = true; }
  void DisableIdleWork() override { idleWorkEnabled = false; }
  bool KillMainWindowTimer(uint32_t id) override;

  bool cursorVisible = true;
  bool drawnCursorVisible = false;
  bool idleWorkEnabled = false;
  bool hasMainWindow = false;
  // Bit n set while the main window's timer n runs.
  uint32_t runningTimers = 0;
};

// Null puts the headless stand-in back. The host is the caller's and must outlive its use.
void SetMessageBoxHost(gCMessageBoxHost* host);
gCMessageBoxHost& GetMessageBoxHost();
void SetModalStateHost(gCModalStateHost* host);
gCModalStateHost& GetModalStateHost();
gCHeadlessMessageBoxes& HeadlessMessageBoxes();
gCHeadlessModalState& HeadlessModalState();

// OK box; returns the box's answer.
int32_t ShowMessageBox(std::u16string_view text, std::u16string_view caption);
// Yes/No box; true for Yes. The system cursor shows for the box when it was hidden.
bool AskYesNo(std::u16string_view text, std::u16string_view caption);

// Saved state of the modal scope guards; each lives on the caller's stack around one box.
struct AppStateRecord {
  uint32_t cursorVisible = 0;
  uint32_t drawnCursorVisible = 0;
};
struct CursorScopeRecord {
  uint32_t cursorWasVisible = 0;
};
struct IdleScopeRecord {
  uint32_t idleWasEnabled = 0;
};

// Saves both cursors' visibility and hides them; resuming shows the system cursor when it was
// visible, else the drawn cursor when that was.
void SuspendAppState(AppStateRecord& saved);
void ResumeAppState(const AppStateRecord& saved);
// Shows the system cursor for a box when it is hidden; restoring hides it again in that case.
void ShowCursorForModal(CursorScopeRecord& saved);
void RestoreCursorAfterModal(const CursorScopeRecord& saved);
// Disables idle work for a box; resuming enables it when it was enabled.
void SuspendIdleWork(IdleScopeRecord& saved);
void ResumeIdleWork(const IdleScopeRecord& saved);
