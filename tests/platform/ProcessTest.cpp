/*
 * Tests the single-instance lock, the executable path, the locale lookup and the crash hook, each
 * against the real operating system. The lock tests redirect the runtime folder to a fresh one, so
 * they cannot meet a lock held by a running program. Tests that change environment variables put
 * them back, since the whole process shares them. The crash tests raise real signals inside a
 * child process and judge it by how it died and what it wrote to standard error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Process.h"

namespace plat {
namespace {

// Points $XDG_RUNTIME_DIR at a fresh folder for the test's life.
class RuntimeDir {
 public:
  RuntimeDir() {
    // mkdtemp writes the final name into this array, so it must be a writable copy and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kv-lock-XXXXXX";
    dir_ = mkdtemp(tmpl);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The text is copied before setenv, which may invalidate the pointer from getenv. The flag
    // keeps a variable that was set but empty apart from one that was not set.
    if (old) old_ = old, hadOld_ = true;
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  ~RuntimeDir() {
    if (hadOld_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }
  const std::string& Path() const { return dir_; }

 private:
  std::string dir_, old_;
  bool hadOld_ = false;
};

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstLets) {
  RuntimeDir dir;
  // Both objects live in one process, so the lock must also hold between two holders of the same
  // process.
  InstanceLock first, second;
  EXPECT_EQ(first.Acquire("Kolvane"), InstanceLock::Result::Acquired);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(second.Acquire("Kolvane"), InstanceLock::Result::AlreadyHeld);
  EXPECT_FALSE(second.Held());
  // Another name is another program.
  InstanceLock other;
  EXPECT_EQ(other.Acquire("Other"), InstanceLock::Result::Acquired);
  first.Release();
  EXPECT_EQ(second.Acquire("Kolvane"), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, LockGoesWithTheObject) {
  RuntimeDir dir;
  {
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire("Kolvane"), InstanceLock::Result::Acquired);
  }
  InstanceLock again;
  EXPECT_EQ(again.Acquire("Kolvane"), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, NameCannotLeaveTheRuntimeFolder) {
  RuntimeDir dir;
  for (const char* name : {"../../etc/passwd", "a/b", "", ".hidden", "..", "K\nv"}) {
    std::string path = InstanceLock::LockPath(name);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path begins with the runtime folder.
    EXPECT_EQ(path.rfind(dir.Path() + "/", 0), 0u) << name;
    std::string file = path.substr(dir.Path().size() + 1);
    EXPECT_EQ(file.find('/'), std::string::npos) << name;
    EXPECT_NE(file[0], '.') << name;
  }
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire("../escape"), InstanceLock::Result::Acquired);
  // The exact replacement characters are left open; what matters is that the lock file exists
  // under a name inside the folder.
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/.._escape.lock") ||
              std::filesystem::exists(dir.Path() + "/___escape.lock") ||
              std::filesystem::exists(InstanceLock::LockPath("../escape")));
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/../escape.lock"));
}

TEST(InstanceLock, UnusableFolderFails) {
  RuntimeDir dir;
  // The missing folder is not created: Acquire fails and leaves the lock unheld. The RuntimeDir
  // destructor puts the variable back.
  setenv("XDG_RUNTIME_DIR", "/nonexistent-kolvane-folder", 1);
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire("Kolvane"), InstanceLock::Result::Failed);
  EXPECT_FALSE(lock.Held());
}

// Without a runtime folder the lock lives in a folder of its own under the temporary one, which
// every user can write: a folder there that others could fill is not trusted.
TEST(InstanceLock, SharedTemporaryFolderMustBePrivate) {
  RuntimeDir dir;
  // RuntimeDir serves here only as a scratch folder. With its variable removed, the lock falls
  // back to TMPDIR, which points into that folder.
  unsetenv("XDG_RUNTIME_DIR");
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string keptTmp = oldTmp ? oldTmp : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  const std::string own = dir.Path() + "/kolvane-" + std::to_string(getuid());
  {
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire("Kolvane"), InstanceLock::Result::Acquired);
    EXPECT_EQ(InstanceLock::LockPath("Kolvane"), own + "/Kolvane.lock");
  }
  namespace fs = std::filesystem;
  // Opening the folder to everyone must make the next Acquire fail, although the same user still
  // owns it.
  fs::permissions(own, fs::perms::all);
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire("Kolvane"), InstanceLock::Result::Failed);
  fs::remove_all(own);
  // The link leads to a folder that is private, since mkdtemp creates it for its owner alone. The
  // refusal is therefore about the link itself, not the target's permissions.
  fs::create_symlink(dir.Path(), own);
  EXPECT_EQ(lock.Acquire("Kolvane"), InstanceLock::Result::Failed);
  if (oldTmp)
    setenv("TMPDIR", keptTmp.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST(Process, ExecutablePathNamesThisProgram) {
  std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  // Compares only the last path component, so renaming the test program means changing this text
  // too.
  EXPECT_EQ(path.substr(path.rfind('/') + 1), "test_platform");
}

TEST(Process, LocaleFollowsTheEnvironmentOrder) {
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
  // The values are copied before any variable changes, so that the loop at the end can restore
  // them.
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v, s.set = true;

  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(UserLocaleName(), "de_DE.UTF-8");
  setenv("LC_MESSAGES", "fr_FR", 1);
  EXPECT_EQ(UserLocaleName(), "fr_FR");
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  EXPECT_EQ(UserLocaleName(), "pt_BR.UTF-8");
  // An empty LC_ALL counts as unset, so the lookup moves on to LC_MESSAGES, which is still fr_FR.
  setenv("LC_ALL", "", 1);
  EXPECT_EQ(UserLocaleName(), "fr_FR");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
  EXPECT_EQ(UserLocaleName(), "");

  for (auto& s : saved) {
    if (s.set)
      setenv(s.name, s.value.c_str(), 1);
    else
      unsetenv(s.name);
  }
}

void WriteMarkAndReturn() {
  // Only async-signal-safe calls: the hook runs inside a signal handler.
  const char text[] = "crash hook ran\n";
  // The size leaves out the terminating zero. The result is kept in an unused variable because a
  // failed write could not be handled here anyway.
  [[maybe_unused]] ssize_t n = write(2, text, sizeof(text) - 1);
}

// The child must die from SIGABRT itself, not exit normally, so the hook may not swallow the
// signal. The pattern is matched against the child's standard error, which is where the hook
// writes.
TEST(CrashHookDeathTest, HookRunsOnceThenTheSignalTakesItsCourse) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated && std::string(emulated) == "1")
    GTEST_SKIP() << "the emulator does not deliver a signal raised again inside its handler";
  // The default fork-only style: under the 32-bit tree's emulator the program cannot re-run itself.
  EXPECT_EXIT(
      {
        InstallCrashHook(&WriteMarkAndReturn);
        std::raise(SIGABRT);
      },
      testing::KilledBySignal(SIGABRT), "crash hook ran");
}

void WriteWhetherRunning() {
  // The two texts differ early enough that the expected pattern "hook running" cannot match the
  // negative one.
  const char yes[] = "hook running\n", no[] = "hook not marked\n";
  [[maybe_unused]] ssize_t n =
      CrashHookRunning() ? write(2, yes, sizeof(yes) - 1) : write(2, no, sizeof(no) - 1);
}

// What the hook reaches can tell it runs there, and do only what must outlive the process.
TEST(CrashHookDeathTest, TheHookKnowsItRuns) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated && std::string(emulated) == "1")
    GTEST_SKIP() << "the emulator does not deliver a signal raised again inside its handler";
  EXPECT_FALSE(CrashHookRunning());
  EXPECT_EXIT(
      {
        InstallCrashHook(&WriteWhetherRunning);
        std::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV), "hook running");
  // The hook was installed and run in the child alone, so the state of this process is unchanged.
  EXPECT_FALSE(CrashHookRunning()) << "only the crashed process";
}

void HangForever() {
  // pause returns after a handled signal, so the loop is needed to keep the hook from ever
  // finishing.
  for (;;) pause();
}

TEST(CrashHookDeathTest, AHookThatHangsIsEndedByTheWatchdog) {
  const char* emulated = std::getenv("KOLVANE_EMULATED");
  if (emulated && std::string(emulated) == "1")
    GTEST_SKIP() << "the emulator does not deliver a signal raised again inside its handler";
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer blocks every signal while a handler runs: the watchdog's "
                  "alarm stays pending inside the hook";
#endif
  // The expected signal is SIGALRM and not SIGSEGV: the hook never returns, so the original signal
  // cannot take its course and the alarm ends the process.
  EXPECT_EXIT(
      {
        InstallCrashHook(&HangForever, 1);
        std::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGALRM), "");
}

TEST(CrashHook, InstallAndRemove) {
  InstallCrashHook(&WriteMarkAndReturn);
  EXPECT_EQ(InstalledCrashHook(), &WriteMarkAndReturn);
  // Removing the hook also matters for later tests, because this one installs it in the test
  // process itself and not in a child.
  InstallCrashHook(nullptr);
  EXPECT_EQ(InstalledCrashHook(), nullptr);
}

}  // namespace
}  // namespace plat
