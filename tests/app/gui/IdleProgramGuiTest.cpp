// The program left alone sleeps: through an X connection of the test's own, which counts what
// passes each way, it makes no request while no event comes, and an event or a posted message
// still wakes it.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "ProgramWindows.h"
// gtest after the X headers, as before: the unity build includes it earlier.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProgram.h"
#include "support/TestPaths.h"
// clang-format off
#include <X11/extensions/XTest.h>
// clang-format on

namespace idleprogramtest {

using Clock = std::chrono::steady_clock;

// A display of its own that passes one client's connection through to the real server and
// counts the bytes each way.
class CountingDisplay {
 public:
  ~CountingDisplay() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
  }
  // False when the real display is no local one or no display number is free.
  bool Start(const std::string& realDisplay) {
    if (realDisplay.empty() || realDisplay[0] != ':') return false;
    const int realNumber = std::atoi(realDisplay.c_str() + 1);
    realPath_ = "/tmp/.X11-unix/X" + std::to_string(realNumber);
    for (int n = 400; n < 500 && listen_ < 0; ++n) {
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      if (std::filesystem::exists(path) ||
          std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
        continue;
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::listen(fd, 1) == 0) {
        listen_ = fd;
        socketPath_ = path;
        number_ = n;
      } else {
        ::close(fd);
      }
    }
    if (listen_ < 0) return false;
    thread_ = std::thread([this] { Run(); });
    return true;
  }
  int Number() const { return number_; }
  uint64_t ToServer() const { return toServer_.load(); }
  uint64_t ToClient() const { return toClient_.load(); }

 private:
  void Run() {
    int client = -1, server = -1;
    std::array<char, 65536> buffer{};
    while (!stop_) {
      if (client < 0) {
        pollfd waiting{listen_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        client = ::accept(listen_, nullptr, nullptr);
        server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", realPath_.c_str());
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
        continue;
      }
      pollfd both[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (::poll(both, 2, 50) <= 0) continue;
      for (int side = 0; side < 2; ++side) {
        if ((both[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        const ssize_t got = ::read(both[side].fd, buffer.data(), buffer.size());
        if (got <= 0) {
          stop_ = true;
          break;
        }
        const int to = side == 0 ? server : client;
        for (ssize_t done = 0; done < got;) {
          const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
          if (put <= 0) break;
          done += put;
        }
        (side == 0 ? toServer_ : toClient_).fetch_add(static_cast<uint64_t>(got));
      }
    }
    if (client >= 0) ::close(client);
    if (server >= 0) ::close(server);
  }

  int listen_ = -1;
  int number_ = -1;
  std::string socketPath_, realPath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> toServer_{0}, toClient_{0};
};

// An authority file that lets the program in through the counting display: the real display's
// cookie, entered for the new number.
bool WriteAuthority(const std::string& realDisplay, int number, const std::string& file) {
  const char* authority = std::getenv("XAUTHORITY");
  if (authority == nullptr || !std::filesystem::exists(authority)) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (f != nullptr) std::fclose(f);
    return true;  // the server asks for none
  }
  const std::string list = "xauth -f '" + std::string(authority) + "' list '" + realDisplay + "'";
  std::FILE* pipe = ::popen(list.c_str(), "r");
  if (pipe == nullptr) return false;
  char line[512] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  if (!got) return false;
  char host[256] = {}, protocol[64] = {}, cookie[128] = {};
  if (std::sscanf(line, "%255s %63s %127s", host, protocol, cookie) != 3) return false;
  const std::string add = "xauth -q -f '" + file + "' add :" + std::to_string(number) + " " +
                          protocol + " " + cookie + " 2>/dev/null";
  return std::system(add.c_str()) == 0;
}

// Waits until nothing passed either way for `quietFor`; false when that never happens in time.
bool WaitForQuiet(const CountingDisplay& proxy, std::chrono::milliseconds quietFor,
                  std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  uint64_t last = proxy.ToServer() + proxy.ToClient();
  auto since = Clock::now();
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t now = proxy.ToServer() + proxy.ToClient();
    if (now != last) {
      last = now;
      since = Clock::now();
    } else if (Clock::now() - since >= quietFor) {
      return true;
    }
  }
  return false;
}

TEST(IdleProgramGui, AtRestItAsksTheServerNothingAndInputOrAMessageWakesIt) {
  const char* real = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || real == nullptr) GTEST_SKIP() << "no display";
  CountingDisplay proxy;
  if (!proxy.Start(real)) {
    XCloseDisplay(display);
    GTEST_SKIP() << "no local display to pass through";
  }
  testsupport::ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string authority = scratch.Path() + "/Xauthority";
  ASSERT_TRUE(WriteAuthority(real, proxy.Number(), authority));
  auto env = scratch.FreshHome();
  env.insert(scratch.LeakSuppressions());
  env["KOLVANE_PLATFORM"] = "gtk";
  env["GDK_BACKEND"] = "x11";
  env["NO_AT_BRIDGE"] = "1";
  env["DISPLAY"] = ":" + std::to_string(proxy.Number());
  env["XAUTHORITY"] = authority;
  // The pointer rests away from where the window opens.
  XTestFakeMotionEvent(display, -1, 2, 2, CurrentTime);
  XSync(display, False);
  testsupport::ChildProgram child(testpaths::kProgram, env, scratch.Path() + "/stderr.txt");
  ASSERT_TRUE(child.Started());

  programwindows::Seen main;
  const auto end = Clock::now() + std::chrono::seconds(90);
  while (main.window == 0 && Clock::now() < end && child.Wait(std::chrono::milliseconds(0)) == -1) {
    for (const programwindows::Seen& seen : programwindows::WindowsOf(display, child.Pid()))
      if (seen.width > 600 && seen.height > 400) main = seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_NE(main.window, 0u) << "no main window\n" << child.Stderr();
  // Start-up ends in a second of steady ticks; then the program falls quiet.
  ASSERT_TRUE(WaitForQuiet(proxy, std::chrono::milliseconds(1500), std::chrono::seconds(60)))
      << "the program kept talking to the server after start-up";

  // Five seconds at rest: no event came, and no request went.
  const uint64_t sentBefore = proxy.ToServer(), receivedBefore = proxy.ToClient();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_EQ(proxy.ToClient(), receivedBefore) << "the server sent something at rest";
  EXPECT_EQ(proxy.ToServer(), sentBefore) << "requests at rest, with no event to answer";

  // An X event wakes it: the pointer moves over the canvas, and the brush's outline follows.
  int originX = 0, originY = 0;
  Window below = 0;
  XTranslateCoordinates(display, main.window, DefaultRootWindow(display), 0, 0, &originX, &originY,
                        &below);
  const int x = originX + main.width / 2, y = originY + main.height / 3;
  XImage* before =
      XGetImage(display, DefaultRootWindow(display), x - 30, y - 30, 60, 60, AllPlanes, ZPixmap);
  ASSERT_NE(before, nullptr);
  const uint64_t sentAtMove = proxy.ToServer();
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XSync(display, False);
  bool outlineShown = false;
  const auto moveEnd = Clock::now() + std::chrono::seconds(20);
  while (!outlineShown && Clock::now() < moveEnd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XImage* after =
        XGetImage(display, DefaultRootWindow(display), x - 30, y - 30, 60, 60, AllPlanes, ZPixmap);
    if (after == nullptr) continue;
    for (int py = 0; py < 60 && !outlineShown; ++py)
      for (int px = 0; px < 60 && !outlineShown; ++px)
        outlineShown = XGetPixel(after, px, py) != XGetPixel(before, px, py);
    XDestroyImage(after);
  }
  XDestroyImage(before);
  EXPECT_TRUE(outlineShown) << "the pointer moved over the canvas and nothing showed it";
  EXPECT_GT(proxy.ToServer(), sentAtMove);
  // And it falls quiet again once the pointer rests off its window.
  XTestFakeMotionEvent(display, -1, 2, 2, CurrentTime);
  XSync(display, False);
  EXPECT_TRUE(WaitForQuiet(proxy, std::chrono::milliseconds(1500), std::chrono::seconds(30)));

  // A posted message wakes it: the end of the session comes as one from the signal's watcher,
  // and the program saves and quits as a logout asks.
  ASSERT_EQ(::kill(child.Pid(), SIGTERM), 0);
  EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << child.Stderr();
  XCloseDisplay(display);
}

}  // namespace idleprogramtest
