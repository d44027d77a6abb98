#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ChildProgram.h"
#include "platform/SharedMemory.h"

namespace {

std::string ReadAll(int fd) {
  std::string out;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST(ChildProgram, EndsWithItsStatusOrSignal) {
  struct Case {
    const char* script;
    plat::ChildState state;
    int code;
  };
  const Case cases[] = {
      {"exit 7", plat::ChildState::Exited, 7},
      {"kill -9 $$", plat::ChildState::Signalled, 9},
      // Nothing of the caller's environment reaches the child.
      {"test -z \"$HOME$KOLVANE_CHILD_TEST\"", plat::ChildState::Exited, 0},
  };
  ::setenv("KOLVANE_CHILD_TEST", "1", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    plat::ChildProgram child;
    ASSERT_TRUE(child.Start({"/bin/sh", "-c", c.script}, {}));
    int code = -1;
    EXPECT_EQ(child.Wait(20000, &code), c.state);
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Wait(0), plat::ChildState::Gone);
  }
  ::unsetenv("KOLVANE_CHILD_TEST");
}

TEST(ChildProgram, GetsItsDescriptorsAsThreeAndFourAndNoOthers) {
  int first[2], second[2], stray[2];
  ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(second, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe(stray), 0);  // without close-on-exec
  // The stray descriptor is named through /proc: dash takes only one digit after ">&", and a
  // test program that inherits a few descriptors gets a stray one of 10 or more.
  const std::string script = "echo one >&3; echo two >&4; echo three 2>/dev/null >/proc/self/fd/" +
                             std::to_string(stray[1]) + " || echo closed >&4";
  plat::ChildProgram child;
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", script}, {first[1], second[1]}));
  ::close(first[1]);
  ::close(second[1]);
  ::close(stray[1]);
  EXPECT_EQ(ReadAll(first[0]), "one\n");
  EXPECT_EQ(ReadAll(second[0]), "two\nclosed\n");
  EXPECT_EQ(ReadAll(stray[0]), "");
  EXPECT_EQ(child.Wait(20000), plat::ChildState::Exited);
  ::close(first[0]);
  ::close(second[0]);
  ::close(stray[0]);
}

TEST(ChildProgram, KillEndsARunningChildAndAMissingProgramNeverStarts) {
  plat::ChildProgram child;
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", "sleep 60"}, {}));
  EXPECT_EQ(child.Wait(0), plat::ChildState::Running);
  child.Kill();
  EXPECT_FALSE(child.Running());
  plat::ChildProgram missing;
  EXPECT_FALSE(missing.Start({"/no/such/program"}, {}));
  EXPECT_FALSE(missing.Start({}, {}));
  EXPECT_EQ(missing.Wait(0), plat::ChildState::Gone);
}

// Gone, or a zombie that nothing waits for yet: it runs no more.
bool Ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The pids a script writes to descriptor 3, one a line, read until it has written `count`.
std::vector<pid_t> ReadPids(int fd, size_t count) {
  std::vector<pid_t> pids;
  std::string text;
  char buffer[64];
  while (pids.size() < count) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    size_t line;
    while ((line = text.find('\n')) != std::string::npos) {
      pids.push_back(static_cast<pid_t>(std::stol(text.substr(0, line))));
      text.erase(0, line + 1);
    }
  }
  return pids;
}

// Starts the script with a pipe as its descriptor 3 and returns the first pid it writes there
// (-1 when none comes).
pid_t StartReporting(plat::ChildProgram& child, const char* script) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return -1;
  const bool started = child.Start({"/bin/sh", "-c", script}, {report[1]});
  ::close(report[1]);
  const std::vector<pid_t> pids = started ? ReadPids(report[0], 1) : std::vector<pid_t>{};
  ::close(report[0]);
  return pids.empty() ? -1 : pids[0];
}

TEST(ChildProgram, LeadsASessionOfItsOwn) {
  plat::ChildProgram child;
  ASSERT_TRUE(child.Start({"/bin/sh", "-c", "exec sleep 60"}, {}));
  EXPECT_EQ(::getsid(child.Pid()), child.Pid());
  EXPECT_EQ(::getpgid(child.Pid()), child.Pid());
  EXPECT_NE(::getsid(child.Pid()), ::getsid(0));
  child.Kill();
}

// Whatever the child started goes with it: a process below it, one below it in a session of its
// own, and one it let go of that stayed in its session, as a forked daemon does.
TEST(ChildProgram, KillEndsWhatTheChildStarted) {
  struct Case {
    const char* what;
    const char* script;
  };
  const Case cases[] = {
      {"below", "sleep 60 & echo $! >&3; wait"},
      {"below in a session of its own", "setsid sleep 60 & echo $! >&3; wait"},
      {"let go of", "(sleep 60 & echo $! >&3); sleep 60"},
      {"let go of, three deep", "(sh -c 'sleep 60 & echo $! >&3; wait' &); sleep 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::ChildProgram child;
    const pid_t started = StartReporting(child, c.script);
    ASSERT_GT(started, 0);
    ASSERT_FALSE(Ended(started));
    child.Kill();
    EXPECT_FALSE(child.Running());
    for (int i = 0; i < 2000 && !Ended(started); ++i) ::usleep(1000);
    EXPECT_TRUE(Ended(started));
  }
}

// A child that ends by itself takes the processes it left in its session along when it is
// found ended.
TEST(ChildProgram, AChildFoundEndedTakesWhatItLeftWithIt) {
  plat::ChildProgram child;
  const pid_t started = StartReporting(child, "(sleep 60 & echo $! >&3); exit 4");
  ASSERT_GT(started, 0);
  int code = -1;
  EXPECT_EQ(child.Wait(20000, &code), plat::ChildState::Exited);
  EXPECT_EQ(code, 4);
  for (int i = 0; i < 2000 && !Ended(started); ++i) ::usleep(1000);
  EXPECT_TRUE(Ended(started));
}

TEST(ChildProgram, AloneMeansItsThreadsAndNoProcessBelowIt) {
  plat::ChildProgram lone;
  ASSERT_TRUE(lone.Start({"/bin/sh", "-c", "exec sleep 60"}, {}));
  for (int i = 0; i < 2000 && lone.Threads() == 0; ++i) ::usleep(1000);
  EXPECT_EQ(lone.Threads(), 1u);
  EXPECT_TRUE(lone.Alone(1));
  EXPECT_FALSE(lone.Alone(2));
  lone.Kill();
  EXPECT_FALSE(lone.Alone(1)) << "ended";
  EXPECT_EQ(lone.Threads(), 0u);

  plat::ChildProgram parent;
  const pid_t started = StartReporting(parent, "sleep 60 & echo $! >&3; wait");
  ASSERT_GT(started, 0);
  EXPECT_EQ(plat::ChildProcessesOf(parent.Pid()), std::vector<pid_t>{started});
  EXPECT_FALSE(parent.Alone(1));
  parent.Kill();
}

TEST(SharedMemory, ABlockIsZeroedAndSeenThroughASecondMapping) {
  plat::SharedMemory block;
  ASSERT_TRUE(block.Create(3 * 4096));
  ASSERT_EQ(block.Size(), 3u * 4096u);
  for (size_t i = 0; i < block.Size(); ++i) ASSERT_EQ(block.Data()[i], 0) << i;
  std::memcpy(block.Data() + 5000, "shared", 6);
  plat::SharedMemory other;
  EXPECT_FALSE(other.Attach(::dup(block.Descriptor()), 4096)) << "a size that is not the block's";
  ASSERT_TRUE(other.Attach(::dup(block.Descriptor()), 3 * 4096));
  EXPECT_EQ(std::memcmp(other.Data() + 5000, "shared", 6), 0);
  other.Data()[0] = 9;
  EXPECT_EQ(block.Data()[0], 9);
  plat::SharedMemory none;
  EXPECT_FALSE(none.Create(0));
  EXPECT_EQ(none.Data(), nullptr);
}

TEST(SharedMemory, ABlockGrowsKeepingItsBytesAndCannotBeCutShort) {
  plat::SharedMemory block;
  ASSERT_TRUE(block.Create(2 * 4096));
  std::memcpy(block.Data() + 4090, "kept", 4);
  plat::SharedMemory other;
  ASSERT_TRUE(other.Attach(::dup(block.Descriptor()), 2 * 4096));
  ASSERT_TRUE(block.Grow(5 * 4096));
  EXPECT_EQ(block.Size(), 5u * 4096u);
  EXPECT_EQ(std::memcmp(block.Data() + 4090, "kept", 4), 0);
  for (size_t i = 2 * 4096; i < block.Size(); ++i) ASSERT_EQ(block.Data()[i], 0) << i;
  EXPECT_TRUE(block.Grow(4096)) << "already longer";
  EXPECT_EQ(block.Size(), 5u * 4096u);
  // Another process holding the descriptor cannot shorten it under the mappings.
  EXPECT_NE(::ftruncate(other.Descriptor(), 0), 0);
  EXPECT_NE(::ftruncate(block.Descriptor(), 4096), 0);
  struct stat st;
  ASSERT_EQ(::fstat(block.Descriptor(), &st), 0);
  EXPECT_EQ(st.st_size, 5 * 4096);
  block.Data()[5 * 4096 - 1] = 3;  // the last byte is there to write
  other.Data()[0] = 8;
  EXPECT_EQ(block.Data()[0], 8);
  plat::SharedMemory none;
  EXPECT_FALSE(none.Grow(4096)) << "nothing made to grow";
}

}  // namespace
