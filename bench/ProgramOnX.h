#pragma once
// A program started on an X server of the benchmark's own: the server, the child process and
// its first large window, for the benchmarks that time or watch the program itself.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>
// The X headers last: their macros break what is included after them.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

extern char** environ;

namespace benchx {

inline double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline pid_t Spawn(const std::vector<std::string>& words, const std::vector<std::string>& env) {
  std::vector<std::string> args = words;
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = env;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

inline void End(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  int status = 0;
  (void)::waitpid(pid, &status, 0);
}

// The server, started once with a screen of `size` (as Xvfb takes it); DISPLAY names it.
struct Server {
  pid_t pid = -1;
  bool Start(const char* size) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const std::string fd = std::to_string(fds[1]);
    pid = Spawn({"Xvfb", "-displayfd", fd, "-screen", "0", size, "-nolisten", "tcp"}, {});
    ::close(fds[1]);
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    const double end = Now() + 10.0;
    while (Now() < end && number.find('\n') == std::string::npos) {
      if (::poll(&waiting, 1, 100) <= 0) continue;
      char buffer[32];
      const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;
      number.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    number.erase(number.find('\n'));
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return true;
  }
  ~Server() { End(pid); }
};

inline int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The first large mapped top-level window of the process, by the pid its toolkit sets.
inline Window FirstWindow(Display* display, pid_t pid, XWindowAttributes* out) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  Window found = 0;
  if (pidAtom == 0 ||
      XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
    return 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XWindowAttributes a;
    if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data != nullptr && items == 1 &&
        *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid) &&
        XGetWindowAttributes(display, children[i], &a) != 0 && a.map_state == IsViewable &&
        a.width >= 600 && a.height >= 400) {
      found = children[i];
      *out = a;
    }
    if (data != nullptr) XFree(data);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The parent's environment with a fresh home of its own folders under `home` (made here) and
// the program on the GTK backend of X.
inline std::vector<std::string> FreshHomeEnvironment(const std::string& home) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    if (entry.rfind("HOME=", 0) == 0 || entry.rfind("XDG_", 0) == 0 ||
        entry.rfind("TMPDIR=", 0) == 0)
      continue;
    env.push_back(entry);
  }
  for (const char* sub : {"/config", "/data", "/cache", "/tmp"})
    std::filesystem::create_directories(home + sub);
  env.insert(env.end(), {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                         "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                         "XDG_RUNTIME_DIR=" + home, "TMPDIR=" + home + "/tmp",
                         "KOLVANE_PLATFORM=gtk", "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"});
  return env;
}

}  // namespace benchx
