#include "platform/Launcher.h"

#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

extern char** environ;

namespace plat {
namespace {

std::mutex gOpenerLock;
std::string gOpener;
uint32_t gHandOverMilliseconds = 3000;

// "scheme:" in front, as in "https://..." or "mailto:": an address, not a file.
bool IsAddress(const std::string& target) {
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (target.empty() || !isAlpha(target[0])) return false;
  for (size_t i = 1; i < target.size(); ++i) {
    const char c = target[i];
    if (c == ':') return i > 1;  // one letter would be a drive, which this system has not
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return false;
}

}  // namespace

void SetDefaultOpener(const std::string& program) {
  std::lock_guard<std::mutex> hold(gOpenerLock);
  gOpener = program;
}

void SetDefaultOpenerWait(uint32_t milliseconds) {
  std::lock_guard<std::mutex> hold(gOpenerLock);
  gHandOverMilliseconds = milliseconds;
}

OpenResult OpenWithDefaultProgram(const std::string& target) {
  if (target.empty() || target[0] == '-') return OpenResult::Failed;
  struct stat st;
  if (!IsAddress(target) && ::stat(target.c_str(), &st) != 0)
    return errno == ENOMEM ? OpenResult::NoMemory : OpenResult::NotFound;

  std::string opener;
  uint32_t handOver;
  {
    std::lock_guard<std::mutex> hold(gOpenerLock);
    opener = gOpener.empty() ? "xdg-open" : gOpener;
    handOver = gHandOverMilliseconds;
  }
  char* argv[] = {opener.data(), const_cast<char*>(target.c_str()), nullptr};
  pid_t pid;
  const int spawned = ::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv, environ);
  if (spawned == ENOMEM) return OpenResult::NoMemory;
  if (spawned == ENOENT || spawned == EACCES) return OpenResult::NoHandler;
  if (spawned != 0) return OpenResult::Failed;

  // The opener normally hands the target over and ends at once. Without a desktop session it
  // may run the program itself and end only when that program does; waiting for that would
  // freeze the caller, so an opener still running after a while has done its part, and is
  // reaped in the background.
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(handOver);
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return OpenResult::Failed;
    if (std::chrono::steady_clock::now() >= giveUp) {
      try {
        std::thread([pid] {
          int ignored;
          while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
          }
        }).detach();
      } catch (const std::system_error&) {
        // No thread to spare: the opener is left to be reaped when the program ends.
      }
      return OpenResult::Opened;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status)) return OpenResult::Failed;
  // The opener's exit codes: 2 a file is missing, 3 no program for it, 4 the program failed.
  switch (WEXITSTATUS(status)) {
    case 0:
      return OpenResult::Opened;
    case 2:
      return OpenResult::NotFound;
    case 3:
      return OpenResult::NoHandler;
    case 127:  // the opener itself could not be run
      return OpenResult::NoHandler;
    default:
      return OpenResult::Failed;
  }
}

}  // namespace plat
