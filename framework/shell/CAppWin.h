#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "framework/shell/CAppBase.h"
#include "platform/Message.h"
#include "platform/PeriodicThread.h"
#include "platform/Process.h"

// The application object's system layer: the run function, the message pump, the tick thread
// and the instance lock.
class CAppWin : public CAppBase {
 public:
  // Ticks come this often, at most one queued at a time.
  static constexpr uint64_t kTickPeriodMicros = 3000;

  // Installs how the program's windows are disabled while one of its dialogs is up.
  CAppWin();
  ~CAppWin() override;

  // The order is fixed: a second instance ends at once; then the tick thread, InitInstance,
  // ProcessCommandLine, InitPlatform and the loop. After start-up the result is ExitInstance's.
  gCStatus Run(const gCString& commandLine, int32_t showCommand) override;
  // Locks the instance file of that name; Run ends at once when another process holds it.
  void CreateInstanceMutex(gCString name) override;
  // Sets the quit flag, then closes the main window, or ends the pump when there is none.
  void Quit() override;
  void OnMessageLoopEnd() override {}
  gCStatus MinimizeMainWindow() override;
  gCStatus RestoreMainWindow() override;
  uint32_t IsPrimaryButtonDown() override;
  uint32_t IsSecondaryButtonDown() override;
  uint32_t IsMiddleButtonDown() override;
  // Without a pen the tablet manager's pen state is the primary button's.
  uint32_t IsPrimaryDown() override;
  uint32_t IsSecondaryDown() override;
  uint32_t IsMiddleDown() override;
  uint32_t IsAnyButtonDown() override;
  uint32_t IsAnyButtonDownSettled() override;
  // A button message is queued for the main window (for any window without one).
  uint32_t HasPendingButtonMessage() override;
  uint32_t IsKeyDown(uint32_t virtualKey) override;
  uint32_t IsShiftDown() override;
  uint32_t IsControlDown() override;
  uint32_t IsAltDown() override;
  uint32_t IsAppsKeyDown() override;
  uint32_t IsKeyDownAtMessage(uint32_t virtualKey) override;
  uint32_t IsShiftDownAtMessage() override;
  uint32_t IsControlDownAtMessage() override;
  uint32_t IsAltDownAtMessage() override;
  // The pen's position when a tablet manager exists, else the system pointer's.
  void GetPointerPosition(IPoint& out) override;
  void HideCursor() override;
  void ShowCursor() override;
  gCStatus SetCursorPosition(IPoint point) override;
  uint32_t GetCursorShape() override { return cursorShape_; }
  void SetCursorShape(uint32_t shape) override;
  // Remove queued mouse messages (at most 100) and key messages (at most 200).
  void FlushMouseMessages() override;
  void FlushKeyMessages() override;
  // The user's login name; empty when the system cannot tell.
  void GetUserName(gCString& out) override;
  // The clipboard and the preference values, as AppClipboard.h and Registry.h give them.
  gCStatus SetClipboardImage(CImage* image) override;
  gCStatus SetClipboardText(gCString text) override;
  gCStatus GetClipboardImage(CImage* image) override;
  gCStatus GetClipboardText(gCString& out) override;
  gCStatus GetMachineRegString(const gCString& key, const gCString& name, gCString& out) override;
  gCStatus GetMachineRegDword(const gCString& key, const gCString& name, uint32_t& out) override;
  gCStatus SetMachineRegString(const gCString& key, const gCString& name,
                               const gCString& text) override;
  gCStatus SetMachineRegDword(const gCString& key, const gCString& name, uint32_t value) override;
  gCStatus GetUserRegString(const gCString& key, const gCString& name, gCString& out) override;
  gCStatus GetUserRegDword(const gCString& key, const gCString& name, uint32_t& out) override;
  gCStatus SetUserRegString(const gCString& key, const gCString& name,
                            const gCString& text) override;
  gCStatus SetUserRegDword(const gCString& key, const gCString& name, uint32_t value) override;
  // Pumps until the quit flag is set or a pass fails, drains the queue, stops the tick thread
  // and destroys the main window; the failing pass's result or kStatusOk.
  gCStatus RunMessageLoop() override;
  // One blocking pass: every tick met is run; kStatusOk or the first failing result.
  gCStatus PumpMessages() override;
  uint32_t GetProcessorCount() override;
  uint32_t IsPaintPending() override;
  // Stored for the program; windows here always show normally.
  int32_t GetShowCommand() const { return showCommand_; }
  void ClearRunningFlag() override;
  // The program's language index from the user's locale; 0xFFFFFFFF when it has none.
  virtual uint32_t GetUserLanguage();
  // Offered every message after it was dispatched; non-zero ends the pass with that result.
  virtual gCStatus OnMessage(const plat::Message&) { return 0; }
  virtual void OnSlateModeChanged(uint32_t) {}

  uint32_t IsRunning() const { return running_.load(); }
  uint32_t IsTickThreadAlive() const { return tickThread_.Alive() ? 1 : 0; }
  uint32_t IsTickPending() const { return tickPending_.load(); }
  uint32_t InstanceLockHeldElsewhere() const { return mutexCreated_ && mutexError_ == 183; }
  // Test access: the periods the tick thread has completed, and a wait for them.
  const plat::PeriodicThread& TickThread() const { return tickThread_; }
  bool WaitForTickPeriods(uint64_t count) { return tickThread_.WaitForPeriods(count); }
  // True while the tick thread sleeps for want of anything due.
  bool IsTickAsleep() const { return tickThread_.Holding(); }
  // How long ticks keep their pace after the last input or message, and after a tick that
  // left work due (polled every few ticks at most). Hover waits and short transitions run
  // inside the first without asking.
  static constexpr uint64_t kInputGraceMicros = 1000000;
  static constexpr uint64_t kWorkGraceMicros = 100000;

 protected:
  bool StartTickThread();
  // Clears the running flag and joins the tick thread.
  void StopTickThread();

 private:
  static void TickThreadProc(void* app);
  // Runs the tick for a tick message; the result as the pass sees it.
  gCStatus OnTickMessage();
  // Input or a message came, or a tick had work that goes on: ticks keep their pace for
  // `graceMicros` more, and a sleeping tick thread wakes.
  void KeepTicking(uint64_t graceMicros);
  // Whether the tick that just ran leaves anything due in the next one.
  bool TickLeftWorkDue();
  static void WakeTickThreadBy(void* app, uint64_t micros);
  gCStatus AfterDispatch(const plat::Message& message);

  int32_t showCommand_ = 0;
  std::thread::id mainThread_;
  plat::InstanceLock instanceLock_;
  uint32_t mutexCreated_ = 0;
  uint32_t mutexError_ = 0;
  std::atomic<uint32_t> running_{0};
  // Starts set so that nothing is posted before the pump first runs.
  std::atomic<uint32_t> tickPending_{1};
  plat::PeriodicThread tickThread_;
  // Ticks keep their pace until this time of the microsecond clock, then sleep while nothing
  // is due.
  std::atomic<uint64_t> awakeUntil_{UINT64_MAX};
};

// The resolver's handler for the message a finished host lookup posts; the networking code
// installs it. Without one the message is left alone.
using ResolverMessageHandler = gCStatus (*)(const plat::Message& message);
void SetResolverMessageHandler(ResolverMessageHandler handler);
ResolverMessageHandler GetResolverMessageHandler();
