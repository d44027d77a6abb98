#include "framework/shell/CAppWin.h"

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/AppClipboard.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/Registry.h"
#include "framework/shell/TickDemand.h"
#include "framework/shell/UserLanguage.h"
#include "framework/shell/gCFileDlg.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "platform/WorkerPool.h"

namespace {

ResolverMessageHandler gResolver = nullptr;

bool IsTickMessage(const plat::Message& m) {
  return m.window == 0 && m.id == plat::msg::Timer && m.w == plat::msg::TickTimerId;
}

void EnableWindowForDialog(CWindowBase* window, bool enable) {
  auto* win = dynamic_cast<CWinWindow*>(window);
  if (win != nullptr && win->GetHandle() != 0 && plat::ActiveBackend() != nullptr)
    plat::ActiveBackend()->EnableWindow(win->GetHandle(), enable);
}

}  // namespace

void SetResolverMessageHandler(ResolverMessageHandler handler) { gResolver = handler; }
ResolverMessageHandler GetResolverMessageHandler() { return gResolver; }

CAppWin::CAppWin() { SetDialogWindowEnabler(&EnableWindowForDialog); }

CAppWin::~CAppWin() {
  // Modal boxes and progress reports from here on cannot reach this layer's cursors any more.
  ReleaseHosts();
  if (GetDialogWindowEnabler() == &EnableWindowForDialog && GetApp() == this)
    SetDialogWindowEnabler(nullptr);
  StopTickThread();
  instanceLock_.Release();
}

void CAppWin::CreateInstanceMutex(gCString name) {
  const plat::InstanceLock::Result result = instanceLock_.Acquire(name.ToUtf8().CStr());
  mutexCreated_ = result != plat::InstanceLock::Result::Failed ? 1 : 0;
  // The system's "already exists", which Run looks for.
  mutexError_ = result == plat::InstanceLock::Result::AlreadyHeld ? 183 : 0;
}

void CAppWin::TickThreadProc(void* context) {
  auto* app = static_cast<CAppWin*>(context);
  if (app->running_.load() == 0) {
    app->tickThread_.RequestStop();
    return;
  }
  plat::Backend* active = plat::ActiveBackend();
  const bool maySleep = active != nullptr && active->SleepsWhenIdle();
  const uint64_t asked = maySleep ? RequestedTick() : UINT64_MAX;
  if (maySleep) {
    const uint64_t now = plat::MicroClock();
    if (asked > now && now >= app->awakeUntil_.load()) {
      // Nothing due: the next tick comes with input, a message or the tick asked for.
      app->tickThread_.Hold(asked);
      return;
    }
  }
  // A slow tick delays the next one instead of piling messages up. A tick asked for stays
  // asked until one is posted.
  if (app->tickPending_.exchange(1) != 0) return;
  if (asked != UINT64_MAX && asked <= plat::MicroClock()) TakeRequestedTick(asked);
  if (plat::Backend* backend = plat::ActiveBackend())
    backend->Queue().Post(plat::Message{0, plat::msg::Timer, plat::msg::TickTimerId, 0, nullptr});
}

void CAppWin::WakeTickThreadBy(void* app, uint64_t micros) {
  static_cast<CAppWin*>(app)->tickThread_.WakeBy(micros);
}

void CAppWin::KeepTicking(uint64_t graceMicros) {
  const uint64_t until = plat::MicroClock() + graceMicros;
  uint64_t current = awakeUntil_.load();
  while (until > current && !awakeUntil_.compare_exchange_weak(current, until)) {
  }
  tickThread_.WakeBy(plat::MicroClock());
}

bool CAppWin::TickLeftWorkDue() {
  bool due = TakeTickDue();
  if (IsPaintPending() != 0) due = true;
  if (plat::Backend* backend = plat::ActiveBackend(); backend != nullptr && backend->AnyKeyDown())
    due = true;  // a held key or button
  if (CSoundDevice* voices = GetVoiceList(); voices != nullptr && voices->VoiceCount() > 0)
    due = true;
  if (IsIdleWorkDue() != 0) due = true;
  return due;
}

bool CAppWin::StartTickThread() {
  running_ = 1;
  awakeUntil_ = plat::MicroClock() + kInputGraceMicros;
  SetTickRequestWaker(&CAppWin::WakeTickThreadBy, this);
  return tickThread_.Start(kTickPeriodMicros, &CAppWin::TickThreadProc, this);
}

void CAppWin::ClearRunningFlag() {
  running_ = 0;
  tickThread_.RequestStop();
}

void CAppWin::StopTickThread() {
  ClearRunningFlag();
  SetTickRequestWaker(nullptr, nullptr);
  tickThread_.Stop();
}

gCStatus CAppWin::Run(const gCString& commandLine, int32_t showCommand) {
  if (InstanceLockHeldElsewhere() != 0) return 0;
  showCommand_ = showCommand;
  mainThread_ = std::this_thread::get_id();
  // Without a tick thread the program still runs, only without ticks.
  StartTickThread();

  gCStatus r = InitInstance();
  if (r != 0) {
    ReportErrorCode(r);
    StopTickThread();
    return r;
  }
  r = ProcessCommandLine(commandLine);
  if (r == 0) r = InitPlatform();
  if (r == 0) r = RunMessageLoop();
  StopTickThread();
  if (r != 0) {
    ReportErrorCode(r);
    CWindowBase* main = GetMainWindow();
    if (main != nullptr && main->IsOpen() != 0) main->Destroy();
    SetMainWindow(nullptr);
  }
  // Jobs finish before the program's own teardown.
  DrainJobs();
  r = ExitInstance();
  if (r != 0) ReportErrorCode(r);
  return r;
}

gCStatus CAppWin::RunMessageLoop() {
  gCStatus r = 0;
  while (quit_ == 0 && r == 0) r = PumpMessages();
  plat::Message m;
  while (plat::ActiveBackend() != nullptr && plat::ActiveBackend()->PeekMessage(m))
    CWinWindow::DispatchWindowMessage(m);
  OnMessageLoopEnd();
  StopTickThread();
  CWindowBase* main = GetMainWindow();
  if (main != nullptr && main->IsOpen() != 0) main->Destroy();
  return r;
}

gCStatus CAppWin::OnTickMessage() {
  // A paint waiting before the tick is work the tick does.
  const bool painting = IsPaintPending() != 0;
  const gCStatus r = Tick();
  tickPending_ = 0;
  if (TickLeftWorkDue() || painting) KeepTicking(kWorkGraceMicros);
  return r == 2 ? kStatusOk : r;
}

gCStatus CAppWin::AfterDispatch(const plat::Message& message) {
  // The system's end of the session comes for the thread (signals know no window) and is
  // handled as the main window's own end message is.
  if (message.window == 0 && message.id == plat::msg::EndSession)
    (void)OnEndSession(static_cast<uint32_t>(message.l));  // the application quits by itself
  if (message.id == plat::msg::HostLookupDone && gResolver != nullptr) {
    const gCStatus r = gResolver(message);
    if (r != 0) return r;
  }
  return OnMessage(message);
}

gCStatus CAppWin::PumpMessages() {
  tickPending_ = 0;
  plat::Backend* backend = plat::ActiveBackend();
  plat::Message m;
  if (backend == nullptr || !backend->GetMessage(m)) {
    quit_ = 1;
    plat::YieldThread();
    return 0;
  }
  bool tookMore = false;
  for (;;) {
    // Every tick met in the pass runs, so a flood of pen input cannot starve the ticks.
    if (IsTickMessage(m)) {
      const gCStatus r = OnTickMessage();
      if (r != 0) return r;
    } else {
      KeepTicking(kInputGraceMicros);
    }
    CWinWindow::DispatchWindowMessage(m);
    const gCStatus r = AfterDispatch(m);
    if (r != 0) return r;
    if (!backend->PeekMessage(m)) {
      if (backend->Queue().QuitPosted()) {
        // The quit message comes last. Met after other messages of the pass, it is offered to
        // the hook like them; either way the pass and the loop end.
        quit_ = 1;
        if (tookMore) {
          const gCStatus q = OnMessage(plat::Message{0, plat::msg::Quit, 0, 0, nullptr});
          if (q != 0) return q;
        }
      }
      plat::YieldThread();
      return 0;
    }
    tookMore = true;
  }
}

void CAppWin::Quit() {
  quit_ = 1;
  CWindowBase* main = GetMainWindow();
  // A main window still being made is not closed under its maker's feet (its image failing
  // while it is sized quits): the pump ends instead, and the window goes with the loop.
  if (main != nullptr && main->HasSystemWindow() != 0 && main->IsOpen() != 0) {
    main->RequestClose();
  } else if (plat::ActiveBackend() != nullptr) {
    plat::ActiveBackend()->Queue().PostQuit(0);
  }
}

gCStatus CAppWin::MinimizeMainWindow() {
  if (auto* main = dynamic_cast<CWinWindow*>(GetMainWindow())) main->Minimize(1);
  return 0;
}

gCStatus CAppWin::RestoreMainWindow() {
  if (auto* main = dynamic_cast<CWinWindow*>(GetMainWindow())) main->Minimize(0);
  return 0;
}

uint32_t CAppWin::GetProcessorCount() { return plat::WorkerPool::ProcessorCount(); }

uint32_t CAppWin::IsPaintPending() {
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr) return 0;
  plat::Message m;
  return backend->PaintPending() ||
                 backend->Queue().Peek(m, 0, plat::msg::Paint, plat::msg::Paint, false)
             ? 1
             : 0;
}

gCStatus CAppWin::SetClipboardImage(CImage* image) { return ::SetClipboardImage(image); }
gCStatus CAppWin::SetClipboardText(gCString text) { return ::SetClipboardText(std::move(text)); }
gCStatus CAppWin::GetClipboardImage(CImage* image) { return ::GetClipboardImage(image); }
gCStatus CAppWin::GetClipboardText(gCString& out) { return ::GetClipboardText(out); }

gCStatus CAppWin::GetMachineRegString(const gCString& key, const gCString& name, gCString& out) {
  return ::GetMachineRegString(key, name, out);
}
gCStatus CAppWin::GetMachineRegDword(const gCString& key, const gCString& name, uint32_t& out) {
  return ::GetMachineRegDword(key, name, out);
}
gCStatus CAppWin::SetMachineRegString(const gCString& key, const gCString& name,
                                      const gCString& text) {
  return ::SetMachineRegString(key, name, text);
}
gCStatus CAppWin::SetMachineRegDword(const gCString& key, const gCString& name, uint32_t value) {
  return ::SetMachineRegDword(key, name, value);
}
gCStatus CAppWin::GetUserRegString(const gCString& key, const gCString& name, gCString& out) {
  return ::GetUserRegString(key, name, out);
}
gCStatus CAppWin::GetUserRegDword(const gCString& key, const gCString& name, uint32_t& out) {
  return ::GetUserRegDword(key, name, out);
}
gCStatus CAppWin::SetUserRegString(const gCString& key, const gCString& name,
                                   const gCString& text) {
  return ::SetUserRegString(key, name, text);
}
gCStatus CAppWin::SetUserRegDword(const gCString& key, const gCString& name, uint32_t value) {
  return ::SetUserRegDword(key, name, value);
}

uint32_t CAppWin::GetUserLanguage() {
  return LanguageCodeFromLangId(LangIdFromLocale(plat::UserLocaleName()));
}
