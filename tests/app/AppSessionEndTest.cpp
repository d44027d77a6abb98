// The end of the session: the program, running headless in a child process, gets the signal a
// logout sends and leaves its painting as the restart painting, which then opens.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/AppEntry.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CWidget.h"
#include "platform/Process.h"
#include "platform/SessionEnd.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedEnvironment.h"

namespace wire57test {

constexpr uint32_t kMarkColour = 0xFF3A6E1Cu;
constexpr IRect kMarkRect{40, 30, 90, 70};

// Without the resource file's main window the canvas has no view to show a painting in: a
// plain widget stands in, as the main window's view would.
gCStatus NewPainting(CDWXApp& app, CWidget& view) {
  CDWXBackbone* engine = app.GetEngine();
  if (engine == nullptr || engine->GetCanvas() == nullptr) return kStatusInvalidObject;
  (void)view.SetSize(400, 300, 0);  // a plain widget takes any size
  const gCStatus attached = engine->GetCanvas()->AttachView(&view);
  if (attached != kStatusOk) return attached;
  CProjectInfo painting;  // the program's default size
  return static_cast<uint32_t>(
      engine->HandleMessage(engine_msg::kNewPainting, 0, reinterpret_cast<uint64_t>(&painting), 1));
}

// The program as it starts, then a stroke's worth of paint (and, when asked, the painting
// marked changed); then it tells the parent it is ready and runs until its session ends.
class SessionApp final : public CDWXApp {
 public:
  SessionApp(int ready, bool modify, bool readyInStartUp)
      : ready_(ready), modify_(modify), readyInStartUp_(readyInStartUp) {}

  // Ready while the start-up still runs, and a moment spent there: the signal comes during it,
  // as it may while the command line's painting opens.
  CDWXBackbone* MakeBackbone() override {
    if (readyInStartUp_) {
      const uint32_t ready[3] = {'r', 0, 0};
      if (::write(ready_, ready, sizeof(ready)) != sizeof(ready)) return nullptr;
      ::usleep(500000);
    }
    return CDWXApp::MakeBackbone();
  }

  gCStatus ProcessCommandLine(gCString commandLine) override {
    const gCStatus started = CDWXApp::ProcessCommandLine(commandLine);
    CDWXBackbone* engine = GetEngine();
    CCanvas* canvas = engine != nullptr ? engine->GetCanvas() : nullptr;
    if (canvas != nullptr && canvas->GetLayer(0) == nullptr && NewPainting(*this, view_) != 0)
      return kStatusFailure;
    auto* layer = canvas != nullptr ? dynamic_cast<CLayer*>(canvas->GetLayer(0)) : nullptr;
    if (started != kStatusOk || layer == nullptr || !plat::SessionEndWatched()) return started;
    const PaintCell cell{kMarkColour, 120, 0x40, 0};
    CPaintCellNav nav(&layer->Cells(), &kMarkRect);
    nav.Fill(&cell);
    if (modify_) (void)engine->HandleMessage(engine_msg::kModified, 0, 0, 1);  // always 0
    if (readyInStartUp_) return kStatusOk;
    // Ready, and the size of the painting it keeps: the first painting follows the window.
    const uint32_t ready[3] = {'r', static_cast<uint32_t>(canvas->GetWidth()),
                               static_cast<uint32_t>(canvas->GetHeight())};
    return ::write(ready_, ready, sizeof(ready)) == sizeof(ready) ? kStatusOk : kStatusFailure;
  }

 private:
  int ready_;
  bool modify_;
  bool readyInStartUp_;
  CWidget view_;
};

// Runs the program in a child with its data and runtime folders in `folder`; the child's exit
// status, or -1 when it never got ready or did not end.
int RunAndEndSession(const std::string& folder, int signal, bool modify, uint32_t* size,
                     bool readyInStartUp = false) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::close(ready[0]);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    int code = 0;
    {
      plat::HeadlessBackend backend;
      plat::SetActiveBackend(&backend);
      SessionApp app(ready[1], modify, readyInStartUp);
      InstallHooks();
      code = static_cast<int>(app.Run(gCString(), 1));
      plat::SetActiveBackend(nullptr);
    }
    ::_exit(code);
  }
  ::close(ready[1]);
  pollfd wait{ready[0], POLLIN, 0};
  uint32_t answer[3] = {};
  const bool started = ::poll(&wait, 1, 60000) == 1 &&
                       ::read(ready[0], answer, sizeof(answer)) == sizeof(answer) &&
                       answer[0] == 'r';
  size[0] = answer[1];
  size[1] = answer[2];
  ::close(ready[0]);
  if (started) ::kill(pid, signal);
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ::usleep(100000);
  }
  ::kill(pid, SIGKILL);
  (void)::waitpid(pid, &status, 0);
  return -1;
}

TEST(AppSessionEnd, TheSignalOfALogoutLeavesARestartPaintingThatOpens) {
  // The 32-bit tree's emulator cannot join a thread once a signal handler ran on the main one.
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated != nullptr && std::string(emulated) == "1")
    GTEST_SKIP() << "signal delivery is tested on the real kernel only";
  struct Case {
    int signal;
    bool modify;  // SIGHUP's end is as certain: even an unchanged painting is kept
  };
  for (const Case c : {Case{SIGTERM, true}, Case{SIGHUP, false}}) {
    SCOPED_TRACE(c.signal);
    ScopedTempFolder folder;
    uint32_t size[2] = {};
    ASSERT_EQ(RunAndEndSession(folder.Path(), c.signal, c.modify, size), 0);
    const std::string restart = folder.Path() + "/data/Kolvane/KVRestart.ptg";
    ASSERT_TRUE(std::filesystem::exists(restart));

    // The file opens, as a start with "-rm" takes it back, with the paint it had: a painting of
    // no file, counted as changed, and the restart painting kept aside as the old copy.
    ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
    plat::HeadlessBackend backend;
    plat::SetActiveBackend(&backend);
    {
      CDWXApp app;
      InstallHooks();
      ASSERT_EQ(app.StartUp(), kStatusOk);
      CDWXBackbone* engine = app.GetEngine();
      CWidget view;
      ASSERT_EQ(NewPainting(app, view), kStatusOk);
      app.GetUiManager()->OfferRestartPainting(true);
      EXPECT_EQ(engine->GetProjectInfo().modified, 1u);
      EXPECT_FALSE(engine->GetProjectInfo().file.IsSet());
      EXPECT_FALSE(std::filesystem::exists(restart));
      EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/data/Kolvane/KVRestart_Old.ptg"));
      CCanvas* canvas = engine->GetCanvas();
      EXPECT_EQ(static_cast<uint32_t>(canvas->GetWidth()), size[0]);
      EXPECT_EQ(static_cast<uint32_t>(canvas->GetHeight()), size[1]);
      EXPECT_GE(size[0], 100u) << "the first painting is 100 to 1280 each way";
      EXPECT_LE(size[0], 1280u);
      EXPECT_GE(size[1], 100u);
      EXPECT_LE(size[1], 1280u);
      auto* layer = dynamic_cast<CLayer*>(canvas->GetLayer(0));
      ASSERT_NE(layer, nullptr);
      {
        // Paged-out tiles come in while it lives; it must go before the engine.
        CPaintCellNav resident(&layer->Cells(), nullptr);
        const PaintCell* inside = layer->Cells().PeekCell(50, 40);
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(inside->colour, kMarkColour);
        EXPECT_EQ(inside->amount, 120);
        const PaintCell* outside = layer->Cells().PeekCell(10, 10);
        EXPECT_TRUE(outside == nullptr || outside->colour != kMarkColour);
      }
      app.ShutDownEngine();
    }
    plat::SetActiveBackend(nullptr);
  }
}

// A logout while the program still starts (the painting of its command line shows before the
// start-up is over) ends it as it ends a running one, with its restart painting.
TEST(AppSessionEnd, TheSignalOfALogoutDuringTheStartUpIsHeardOnceItIsOver) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated != nullptr && std::string(emulated) == "1")
    GTEST_SKIP() << "signal delivery is tested on the real kernel only";
  ScopedTempFolder folder;
  uint32_t size[2] = {};
  ASSERT_EQ(RunAndEndSession(folder.Path(), SIGHUP, false, size, true), 0)
      << "the signal ended the program unwatched";
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/data/Kolvane/KVRestart.ptg"));
}

// Unchanged painting, an end that is not certain (the crash filter's): nothing to keep.
TEST(AppSessionEnd, AnUnchangedPaintingIsNotKeptUnlessTheEndIsCertain) {
  ScopedTempFolder folder;
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path()};
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  {
    CDWXApp app;
    InstallHooks();
    ASSERT_EQ(app.StartUp(), kStatusOk);
    CWidget view;
    ASSERT_EQ(NewPainting(app, view), kStatusOk);
    EXPECT_EQ(app.OnEndSession(0), kStatusOk);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Kolvane/KVRestart.ptg"));
    EXPECT_EQ(app.OnEndSession(1), kStatusOk) << "only the first end counts";
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Kolvane/KVRestart.ptg"));
    app.ShutDownEngine();
  }
  plat::SetActiveBackend(nullptr);
}

// Hears a progress report's start and never comes back, as an interface stuck on the display's
// lock the faulting code held.
class StuckListener final : public gCCmdTarget {
 public:
  uint32_t OnBroadcast(uint32_t id, uint64_t, uint64_t) override {
    if (id == kProgressBegan)
      for (;;) ::pause();
    return 0;
  }
  int64_t HandleMessage(uint32_t, uint64_t, uint64_t, int32_t) override {
    for (;;) ::pause();
  }
};

// A crash with a changed painting: the hook saves it as the restart painting and the fault then
// takes its course, without a word to the interface on the way (a progress report or a notice
// that reached it waited, with the painting unsaved, until the watchdog ended the process).
TEST(AppSessionEndDeathTest, ACrashSavesThePaintingWithoutWaitingForTheInterface) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated != nullptr && std::string(emulated) == "1")
    GTEST_SKIP() << "the emulator does not deliver a signal raised again inside its handler";
  ScopedTempFolder folder;
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path()};
  EXPECT_EXIT(
      {
        plat::HeadlessBackend backend;
        plat::SetActiveBackend(&backend);
        CDWXApp app;
        InstallHooks();
        if (app.StartUp() != kStatusOk) std::_Exit(3);
        CWidget view;
        if (NewPainting(app, view) != kStatusOk) std::_Exit(4);
        (void)app.GetEngine()->HandleMessage(engine_msg::kModified, 0, 0, 1);
        StuckListener stuck;
        (void)app.AddListener(&stuck);
        SetUICommandTarget(&stuck);
        plat::InstallCrashHook([] { (void)CrashReportFilter(); }, 10);
        std::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/Kolvane/KVRestart.ptg"));
}

}  // namespace wire57test
