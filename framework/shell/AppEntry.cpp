#include "framework/shell/AppEntry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/core/WorkerJob.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCProgress.h"
#include "platform/Backend.h"
#include "platform/HostLookup.h"
#include "platform/PenDevice.h"
#include "platform/Process.h"

namespace {

// Shown when a run started without a display; the system's normal show command.
constexpr int32_t kShowNormal = 1;

void CrashHook() { CrashReportFilter(); }

// The last save's progress, told to nobody.
class SilentProgress final : public gCProgressHost {
 public:
  uint32_t Broadcast(uint32_t, uint64_t, uint64_t) override { return 0; }
  void EnterModal() override {}
  void LeaveModal() override {}
  uint32_t GetCursorShape() override { return 0; }
  void SetCursorShape(uint32_t) override {}
};

}  // namespace

gCStatus BuildCommandLine(int argc, const char* const* argv, gCString& out) {
  const gCString blanks(u" \t\r\n");
  gCString line;
  for (int i = 1; i < argc; ++i) {
    gCString argument;
    gCStatus status = argument.AssignUtf8(argv[i] != nullptr ? argv[i] : "");
    if (status != 0) return status;
    argument.TrimSet(blanks);
    status = line.Assign(line.Concat(gCString(u" \"")).Concat(argument).Concat(gCString(u"\"")));
    if (status != 0) return status;
  }
  line.TrimSet(blanks);
  return out.Assign(line);
}

gCStatus BuildArguments(int argc, const char* const* argv, gCArray<gCString>* out) {
  if (out == nullptr) return kStatusBadParameter;
  (void)out->RemoveAll();  // always 0
  for (int i = 1; i < argc; ++i) {
    gCString argument;
    gCStatus status = argument.AssignUtf8(argv[i] != nullptr ? argv[i] : "");
    if (status == 0) status = out->Add(argument);
    if (status != 0) return status;
  }
  return kStatusOk;
}

uint32_t CrashReportFilter() {
  CAppBase* app = GetApp();
  // Tablet drivers are released before anything else can fail.
  if (app != nullptr) app->ReleaseTabletManager();
  plat::InstallCrashHook(nullptr);
  if (plat::CrashHookRunning()) {
    // The process ends as the hook returns, and the fault may have struck with the display's
    // lock or a worker held: the last save runs its jobs on this thread and shows nothing, no
    // progress, no box and no notice to the interface. Each of those left it waiting for the
    // watchdog, and the painting unsaved.
    WorkerJob::SetThreading(0);
    static SilentProgress silent;
    SetProgressHost(&silent);
    static gCHeadlessMessageBoxes boxes;
    SetMessageBoxHost(&boxes);
    SetUICommandTarget(nullptr);
  }
  if (app != nullptr) (void)app->OnEndSession(0);  // the program is ending; nothing is left to tell
  return 0;
}

int AppMain(int argc, char** argv) {
  CAppBase* app = GetApp();
  if (app == nullptr) return -1;
  plat::InstallCrashHook(&CrashHook);

  gCString commandLine;
  if (BuildCommandLine(argc, argv, commandLine) != 0) commandLine = gCString();
  // The vector as received: a joined line cannot give back a name holding '"' or blanks at its
  // ends.
  gCArray<gCString> arguments;
  if (BuildArguments(argc, argv, &arguments) != 0 || app->SetArguments(arguments) != 0)
    (void)app->SetArguments(gCArray<gCString>());  // no memory: the program starts with none

  std::unique_ptr<plat::Backend> own;
  if (plat::ActiveBackend() == nullptr) {
    const plat::BackendKind kind = plat::ChooseBackendKind();
    if (kind == plat::BackendKind::Headless && std::getenv("KOLVANE_PLATFORM") == nullptr) {
      std::fprintf(stderr,
                   "Kolvane: no display found; set DISPLAY, or KOLVANE_PLATFORM=headless to run "
                   "without one.\n");
      return 1;
    }
    std::string error;
    own = plat::CreateBackend(kind, &error);
    if (!own) {
      std::fprintf(stderr, "Kolvane: cannot start: %s\n", error.c_str());
      return 1;
    }
    plat::SetActiveBackend(own.get());
  }
  // The tablet, where the backend has one; the tablet manager finds it at start-up.
  std::unique_ptr<plat::PenDevice> pen;
  if (own && plat::ActivePenDevice() == nullptr) {
    pen = plat::CreatePenDevice(*own);
    plat::SetActivePenDevice(pen.get());
  }
  const gCStatus result = app->Run(commandLine, kShowNormal);
  // Lookups post to the backend's queue: the worker ends before the queue goes.
  plat::StopHostLookups();
  if (pen) plat::SetActivePenDevice(nullptr);
  if (own) plat::SetActiveBackend(nullptr);
  plat::InstallCrashHook(nullptr);
  return static_cast<int>(result);
}
