// Plug-ins that try to get past their run, through the real runner: nothing of a run outlives
// it, nothing of the plug-in's reaches past the rectangles it was given, a forged end is
// refused, the program's memory and files stay out of its reach, and a run that hangs ends by
// the person's Cancel or Escape a moment later, or by itself once the runner has been silent
// for the preferences' time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FilterRunFixture.h"
#include "fixtures/escape_kit.h"
#include "framework/shell/gCProgress.h"
#include "platform/ChildProgram.h"
#include "platform/Preferences.h"
#include "plugins/host/FilterRunner.h"
#include "support/ScopedEnvironment.h"

namespace filtercontainmenttest {

using namespace filterruntest;

static_assert(KV_ESCAPE_SOCKET == runnerproto::kSocketDescriptor);
static_assert(KV_ESCAPE_RECORD_BYTES == runnerproto::kRecordBytes);
static_assert(KV_ESCAPE_KIND_PARAMETERS == runnerproto::kParameters);
static_assert(KV_ESCAPE_KIND_DONE == runnerproto::kDone);

// The real runner, as the kernel is or told to do without Landlock.
void UseRunner(bool landlock) {
  std::vector<std::string> command = Command(testpaths::kFilterRunner);
  if (!landlock) command.insert(command.end(), {"--lack", "landlock"});
  SetFilterRunnerCommand(command);
}

// The Landlock version this kernel offers; 0 without one.
int KernelLandlock() {
  const long v = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1u);
  return v > 0 ? static_cast<int>(v) : 0;
}

// The number after `key ` in a plug-in's findings; -999 when the key is missing.
int Found(const std::string& said, const std::string& key) {
  std::istringstream in(said);
  std::string word;
  while (in >> word)
    if (word == key && in >> word) return std::atoi(word.c_str());
  return -999;
}

// The stand, with the runner's pid noted on every pass of a run and the colours the first
// tile and the rest should have.
class Containment : public FilterRunTest {
 protected:
  void SetUp() override {
    FilterRunTest::SetUp();
    SetFilterRunWatch([this] {
      if (manager.Runner().Child().Pid() > 0) runnerPid = manager.Runner().Child().Pid();
      if (watch) watch();
    });
  }
  // The first 256 x 256 tile inverted, the rest as it was.
  size_t WrongAfterFirstTile(const std::vector<uint32_t>& was) {
    const std::vector<uint32_t> now = Colours();
    size_t wrong = 0;
    for (size_t i = 0; i < now.size(); ++i) {
      const bool inTile = i % kWidth < 256 && i / kWidth < 256;
      wrong += now[i] != (inTile ? Inverted(was[i]) : was[i]);
    }
    return wrong;
  }
  // Nothing is left of the runner's session: no process of it or of its group.
  bool SessionEmpty(pid_t session) {
    for (int i = 0; i < 2000; ++i) {
      bool any = false;
      for (const pid_t p : plat::ProcessesOfSession(session, 0)) any = any || !ProcessEnded(p);
      if (!any) return true;
      ::usleep(1000);
    }
    return false;
  }

  // What the plug-in found in a run through the real runner, as the kernel is or without
  // Landlock.
  std::string Findings(const char* filter, bool landlock) {
    UseRunner(landlock);
    manager.FreeFilterParameters();
    EXPECT_EQ(Run(filter), kStatusOk);
    return Trace();
  }

  pid_t runnerPid = -1;
  std::function<void()> watch;
};

// A daemon made to stay (a session of its own, no death signal) paints blue into the run's
// memory for as long as it lives: it ends with the run, its blue never comes back, and a later
// run's result is all its own.
TEST_F(Containment, ADaemonEndsWithItsRunAndReachesNoLaterRun) {
  ASSERT_EQ(Run("Daemon"), kStatusOk);
  const pid_t daemon = Found(Trace(), "daemon");
  ASSERT_GT(daemon, 0) << Trace();
  ASSERT_GT(runnerPid, 0);
  EXPECT_TRUE(ProcessEndsSoon(daemon));
  EXPECT_TRUE(ProcessEndsSoon(runnerPid)) << "a runner with a process below it is not kept";
  EXPECT_TRUE(SessionEmpty(runnerPid));
  EXPECT_EQ(WrongAfterFirstTile(before), 0u) << "only the tile asked for came back";
  EXPECT_TRUE(Messages().empty());
  const std::vector<uint32_t> filtered = Colours();
  ASSERT_EQ(Run("Invert Flat"), kStatusOk);
  const std::vector<uint32_t> after = Colours();
  size_t wrong = 0;
  for (size_t i = 0; i < after.size(); ++i) wrong += after[i] != Inverted(filtered[i]);
  EXPECT_EQ(wrong, 0u) << "the later run's bottom rows are its own";
}

// Threads left running after their call, one painting blue below its tile until the run's
// end and one waiting in the C library for good: the runner is ended with the run, the next run
// of the module gets a new one, and the blue reaches nothing.
TEST_F(Containment, AThreadThatOutlivesItsCallEndsWithTheRunner) {
  ASSERT_EQ(Run("Lingering Thread"), kStatusOk);
  EXPECT_EQ(Trace(), "thread");
  ASSERT_GT(runnerPid, 0);
  const pid_t first = runnerPid;
  const uint32_t starts = manager.Runner().Starts();
  EXPECT_TRUE(ProcessEndsSoon(first)) << "a runner with a thread left is not kept";
  EXPECT_TRUE(SessionEmpty(first));
  EXPECT_EQ(WrongAfterFirstTile(before), 0u);
  const std::vector<uint32_t> filtered = Colours();
  ASSERT_EQ(Run("Scribbler"), kStatusOk);
  EXPECT_EQ(manager.Runner().Starts(), starts + 1);
  EXPECT_NE(runnerPid, first);
  EXPECT_TRUE(Messages().empty());
  const std::vector<uint32_t> after = Colours();
  EXPECT_TRUE(std::equal(after.begin() + 1, after.end(), filtered.begin() + 1));
}

// A well-behaved module keeps its runner from run to run; another module gets one of its own.
TEST_F(Containment, ARunnerIsKeptOnlyForItsOwnModule) {
  ASSERT_EQ(Run("Invert Flat"), kStatusOk);
  const pid_t kept = runnerPid;
  ASSERT_EQ(Run("Invert"), kStatusOk);
  EXPECT_EQ(runnerPid, kept) << "the same module";
  EXPECT_EQ(manager.Runner().Starts(), 1u);
  ASSERT_EQ(Run("Scribbler"), kStatusOk);
  EXPECT_NE(runnerPid, kept);
  EXPECT_TRUE(ProcessEndsSoon(kept));
  EXPECT_EQ(manager.Runner().Starts(), 2u);
}

// One pixel asked for, the whole working image written: only the pixel's three planes come
// back.
TEST_F(Containment, OnlyTheRectangleAskedForComesBack) {
  ASSERT_EQ(Run("Scribbler"), kStatusOk);
  const std::vector<uint32_t> after = Colours();
  EXPECT_EQ(after[0], (before[0] & 0xFF000000u) | 0x5A5A5Au);
  EXPECT_TRUE(std::equal(after.begin() + 1, after.end(), before.begin() + 1));
  EXPECT_TRUE(Messages().empty());
}

// An end of the run sent by the plug-in while its call still runs is refused: the run fails,
// says so once, and the painting stays.
TEST_F(Containment, AnEndThePluginForgedIsRefused) {
  ASSERT_EQ(Run("Forged Done"), kStatusOk);
  EXPECT_EQ(Colours(), before);
  EXPECT_EQ(Messages(),
            std::vector<std::u16string>{u"Generic Failure.\nThe filter stopped working"});
  ASSERT_GT(runnerPid, 0);
  EXPECT_TRUE(ProcessEndsSoon(runnerPid));
}

// An out rectangle left of the layer is refused: the plug-in gets no pointer, the run says so
// once and nothing is taken.
TEST_F(Containment, ARefusedRectangleEndsTheRunWithItsStatus) {
  EXPECT_EQ(Run("Negative Rect"), kStatusOk);
  EXPECT_EQ(Filter("Negative Rect")->runFailed, 1);
  EXPECT_EQ(Colours(), before);
  EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Bad parameter has been passed."});
  EXPECT_FALSE(manager.HasFilterParameters());
}

// The program's memory through /proc, for writing and reading, and tracing it: all refused,
// with Landlock where the kernel has it and without it (the program is not dumpable, the
// runner holds no privilege). Each case runs in a program of its own that holds no capability,
// as a person's program holds none: a root test's capabilities alone would keep a runner
// without them out.
TEST_F(Containment, TheProgramsMemoryIsOutOfThePluginsReach) {
  for (const bool landlock : {true, false}) {
    SCOPED_TRACE(landlock ? "as the kernel is" : "without Landlock");
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t program = ::fork();
    if (program == 0) {
      ::close(report[0]);
      // As a program is when it starts: dumpable until a run marks it otherwise.
      (void)::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
      __user_cap_header_struct header{};
      header.version = _LINUX_CAPABILITY_VERSION_3;
      __user_cap_data_struct none[2] = {};
      if (::syscall(SYS_capset, &header, none) != 0) ::_exit(2);
      const std::string said = Findings("Proc Reader", landlock);
      manager.Runner().Release();  // its temporary folder too: nothing here runs destructors
      (void)!::write(report[1], said.data(), said.size());
      ::_exit(0);
    }
    ::close(report[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;)
      said.append(chunk, static_cast<size_t>(n));
    ::close(report[0]);
    int status = -1;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_NE(Found(said, "mem"), -999) << said;
    EXPECT_NE(Found(said, "mem"), 0) << said;
    EXPECT_NE(Found(said, "environ"), 0) << said;
    EXPECT_NE(Found(said, "attach"), 0) << said;
  }
}

// The runner's descriptors are its channel and the three standard ones leading nowhere; it
// writes only its own temporary folder (and reads no file of /etc but the libraries' cache),
// reaches no network port and signals no process outside it, as far as the kernel's Landlock
// goes; without Landlock it says so and the files are the user's.
TEST_F(Containment, TheRunnerKeepsOnlyWhatItNeeds) {
  const int version = KernelLandlock();
  for (const bool landlock : {true, false}) {
    SCOPED_TRACE(landlock ? "as the kernel is" : "without Landlock");
    const std::string said = Findings("Reach", landlock);
    EXPECT_NE(said.find("fds 0,1,2,3 "), std::string::npos) << said;
    EXPECT_EQ(Found(said, "null"), 1) << said;
    EXPECT_EQ(Found(said, "temp"), 0) << said;
    const int applied = landlock ? version : 0;
    EXPECT_EQ(Found(said, "beside") != 0, applied > 0) << said;
    EXPECT_EQ(Found(said, "tmp") != 0, applied > 0) << said;
    EXPECT_EQ(Found(said, "etc") != 0, applied > 0) << said;
    EXPECT_EQ(Found(said, "signal") != 0, applied >= 6) << said;
    EXPECT_EQ(Found(said, "connect") == EACCES, applied >= 4) << said;
  }
}

// What the kernel lacks is said on stderr by the first runner only.
TEST(FilterRunnerNotes, WhatTheKernelLacksIsSaidOnce) {
  ScopedTempFolder folder;
  const std::string log = folder.Path() + "/stderr";
  const int saved = ::dup(2);
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  ::close(file);
  RequestFilterRunnerNotes();
  UseRunner(false);
  for (int i = 0; i < 2; ++i) {
    filterrunstand::OpenedRun stand(8, 8, 0xFF336699u);
    ASSERT_EQ(stand.target.width, 8);
    FilterRunStart start;
    start.module = std::string(testpaths::kRunFixtures) + "/run_filters.8bf";
    start.entry = "Empty";
    start.name = "Empty";
    FilterRunSession session(&stand.forwarder, &stand.target);  // a runner of its own
    EXPECT_EQ(session.Run(start).kind, FilterRunEnd::kFinished);
  }
  SetFilterRunnerCommand({});
  SetEngineCommandTarget(nullptr);
  ::dup2(saved, 2);
  ::close(saved);
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string note = "kolvane-filter-runner: this kernel has no Landlock";
  ASSERT_NE(text.find(note), std::string::npos) << text;
  EXPECT_EQ(text.find(note, text.find(note) + 1), std::string::npos) << "said twice:\n" << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// A child the plug-in put in a session of its own, where no group or session reaches it, dies
// when the runner dies, however the runner dies.
TEST_F(Containment, ARunnersChildDiesWithTheRunner) {
  pid_t child = -1;
  bool killed = false;
  watch = [&] {
    if (killed || manager.Runner().TemporaryFolder().empty()) return;
    std::ifstream noted(manager.Runner().TemporaryFolder() + "/child");
    if (!(noted >> child)) return;
    killed = ::kill(runnerPid, SIGKILL) == 0;  // not the program's way: the system's
  };
  EXPECT_EQ(Run("Child Then Loop"), kStatusOk);
  ASSERT_TRUE(killed);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(ProcessEndsSoon(child));
  EXPECT_EQ(Messages(),
            std::vector<std::u16string>{u"Generic Failure.\nThe filter stopped working"});
  EXPECT_EQ(Colours(), before);
}

// The runner does not outlive the program that started it.
TEST(FilterRunnerLife, ARunnerDiesWithTheProgram) {
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    plat::ChildProgram runner;
    std::vector<std::string> argv = Command(testpaths::kFilterRunner);
    argv.insert(argv.end(), {"--parent", std::to_string(::getpid())});
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 ||
        !runner.Start(argv, {pair[1]}))
      ::_exit(1);
    char ready[runnerproto::kRecordBytes];
    (void)!::read(pair[0], ready, sizeof ready);
    // The runner's socket stays open in a process of its own: the runner's end of it tells
    // the runner nothing.
    const pid_t keeper = ::fork();
    if (keeper == 0) {
      ::sleep(30);
      ::_exit(0);
    }
    const pid_t pids[2] = {runner.Pid(), keeper};
    (void)!::write(report[1], pids, sizeof pids);
    ::_exit(0);  // nothing ends the runner on the way out
  }
  ::close(report[1]);
  pid_t pids[2] = {-1, -1};
  ASSERT_EQ(::read(report[0], pids, sizeof pids), static_cast<ssize_t>(sizeof pids));
  ::close(report[0]);
  (void)::waitpid(program, nullptr, 0);
  ASSERT_GT(pids[0], 0);
  EXPECT_TRUE(ProcessEndsSoon(pids[0]));
  ::kill(pids[1], SIGKILL);
}

// The progress pane's part, as the pane does it: it hears the run's progress begin and cancels
// it when the person asks.
struct CancellingPane final : gCProgressHost {
  uint32_t Broadcast(uint32_t id, uint64_t a, uint64_t) override {
    auto* progress = reinterpret_cast<gCProgress*>(static_cast<uintptr_t>(a));
    // The layer manager's own reports (untitled) come and go too.
    if (id == kProgressBegan && progress->GetTitle().GetLength() > 0) {
      shown = progress;
      titles.emplace_back(progress->GetTitle().Text());
      cancellable = progress->IsCancellable();
    }
    if (id == kProgressEnded && progress == shown) shown = nullptr;
    return 0;
  }
  void EnterModal() override {}
  void LeaveModal() override {}
  uint32_t GetCursorShape() override { return 0; }
  void SetCursorShape(uint32_t) override {}
  gCProgress* shown = nullptr;
  std::vector<std::u16string> titles;
  bool cancellable = false;
};

// A plug-in that never returns and never looks at the abort flag: its progress pane shows once
// the run lasts a moment, and Cancel or Escape end it a moment later, the runner and all.
TEST_F(Containment, AHangingRunEndsAMomentAfterCancelOrEscape) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    CancellingPane pane;
    SetProgressHost(&pane);
    plat::SetManualClock(true, 1000000);
    uint32_t askedAt = 0, passes = 0;
    bool asked = false;
    watch = [&] {
      ++passes;
      if (!asked && pane.shown != nullptr && passes > 20) {
        asked = true;
        askedAt = plat::MilliClock();
        if (escape)
          backend.InjectKey(27, true);
        else
          pane.shown->Cancel();
      }
      plat::AdvanceManualClock(50 * 1000);
    };
    EXPECT_EQ(Run("Loop"), kStatusOk);
    const uint32_t endedAt = plat::MilliClock();
    if (escape) backend.InjectKey(27, false);
    SetProgressHost(nullptr);
    ASSERT_TRUE(asked);
    EXPECT_EQ(pane.titles, std::vector<std::u16string>{u"Loop"});
    EXPECT_TRUE(pane.cancellable);
    // A moment: what a plug-in that looks at the abort flag is given, and no more.
    EXPECT_GE(endedAt - askedAt, kFilterRunCancelGraceMs);
    EXPECT_LE(endedAt - askedAt, 400u);
    EXPECT_EQ(Filter("Loop")->abort, 1);
    EXPECT_EQ(Colours(), before);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(ProcessEndsSoon(runnerPid));
    plat::SetManualClock(false);
  }
}

// A runner that says nothing for the preferences' time (60 seconds when they say nothing) ends
// its run as failed, said once; 0 there means never.
TEST_F(Containment, ASilentRunnerEndsItsRunAfterThePreferencesTime) {
  ScopedTempFolder config;
  ScopedEnvVar home("XDG_CONFIG_HOME", config.Path());
  struct Case {
    const char* what;
    bool set;
    uint32_t seconds;
    uint32_t endsAfterMs;  // 0: never
  };
  const Case cases[] = {
      {"as the preferences say nothing", false, 0, 60000},
      {"after five seconds", true, 5, 5000},
      {"never", true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.set) {
      ASSERT_TRUE(plat::SetPreferenceU32(plat::PreferenceScope::User, "Filters",
                                         "RunnerSilenceSeconds", c.seconds));
    }
    HeadlessMessageBoxes().Clear();
    plat::SetManualClock(true, 1000000);
    // The clock stands until the plug-in has surely gone into its loop; the runner's last word
    // came before it moved.
    const auto realStart = std::chrono::steady_clock::now();
    uint32_t quietFrom = 0;
    bool moving = false, escaped = false;
    watch = [&] {
      if (!moving && std::chrono::steady_clock::now() - realStart < std::chrono::milliseconds(500))
        return;
      if (!moving) quietFrom = plat::MilliClock();
      moving = true;
      plat::AdvanceManualClock(500 * 1000);
      // Never ending by itself: Escape after two minutes.
      if (c.endsAfterMs == 0 && !escaped && plat::MilliClock() - quietFrom > 120000) {
        escaped = true;
        backend.InjectKey(27, true);
      }
    };
    EXPECT_EQ(Run("Loop"), kStatusOk);
    const uint32_t lasted = plat::MilliClock() - quietFrom;
    backend.InjectKey(27, false);
    plat::SetManualClock(false);
    EXPECT_EQ(Colours(), before);
    EXPECT_TRUE(ProcessEndsSoon(runnerPid));
    if (c.endsAfterMs == 0) {
      EXPECT_TRUE(escaped);
      EXPECT_TRUE(Messages().empty());
      continue;
    }
    EXPECT_FALSE(escaped);
    EXPECT_GE(lasted, c.endsAfterMs);
    EXPECT_LE(lasted, c.endsAfterMs + 500);
    EXPECT_EQ(Messages(),
              std::vector<std::u16string>{u"Generic Failure.\nThe filter stopped answering"});
  }
}

}  // namespace filtercontainmenttest
