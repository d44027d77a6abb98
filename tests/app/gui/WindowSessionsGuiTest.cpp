// The program as the run command builds it, driven at the X server as a person drives it, on a
// bare server and under a window manager (openbox): its panes open at their size above the main
// window, a pop-up menu shows above what it belongs to and takes the next click, a close box
// and a menu entry take a click however short, and a pane's value field takes what is typed
// into it. The
// screens are kept beside the test program as PNGs for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "support/ChildProgram.h"
#include "support/TestPaths.h"
// Last: the X headers' macros break what is included after them.
#include "ProgramWindows.h"

namespace windowsessionsgui {

using Clock = std::chrono::steady_clock;

// One of the program's windows on the screen: the client window, where its client area lies on
// the root, and the root's child that holds it (its frame under a window manager).
struct Shown {
  Window window = 0;
  Window top = 0;
  int x = 0, y = 0, width = 0, height = 0;
  bool popup = false;  // override-redirect: a menu
};

// A window that goes while it is asked after must not end the test.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

bool OwnedBy(Display* d, Window w, pid_t pid) {
  const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
  if (pidAtom == 0) return false;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  bool mine = false;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr && items == 1 && format == 32)
    mine = *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
  if (data != nullptr) XFree(data);
  return mine;
}

// The process's mapped windows, the root's children and (under a window manager) the clients in
// their frames, bottom to top.
std::vector<Shown> WindowsOf(Display* d, pid_t pid) {
  XSetErrorHandler(IgnoreXError);
  std::vector<Shown> out;
  Window root = 0, parent = 0, *tops = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &tops, &count) == 0) return out;
  for (unsigned int i = 0; i < count; ++i) {
    std::vector<Window> candidates{tops[i]};
    Window r = 0, p = 0, *inner = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, tops[i], &r, &p, &inner, &n) != 0) {
      for (unsigned int k = 0; k < n; ++k) candidates.push_back(inner[k]);
      if (inner != nullptr) XFree(inner);
    }
    for (Window w : candidates) {
      XWindowAttributes a;
      if (!OwnedBy(d, w, pid) || XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable)
        continue;
      Shown s;
      s.window = w;
      s.top = tops[i];
      Window child = 0;
      XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &s.x, &s.y, &child);
      s.width = a.width;
      s.height = a.height;
      s.popup = a.override_redirect != 0;
      out.push_back(s);
      break;
    }
  }
  if (tops != nullptr) XFree(tops);
  return out;
}

int StackPlace(Display* d, Window top) {
  Window root = 0, parent = 0, *tops = nullptr;
  unsigned int count = 0;
  int place = -1;
  if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &tops, &count) == 0) return place;
  for (unsigned int i = 0; i < count; ++i)
    if (tops[i] == top) place = static_cast<int>(i);
  if (tops != nullptr) XFree(tops);
  return place;
}

void SaveScreen(Display* d, const std::string& file) {
  const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  const std::vector<uint32_t> pixels =
      programwindows::Capture(d, programwindows::Seen{DefaultRootWindow(d), w, h});
  if (pixels.size() != static_cast<size_t>(w) * h) return;
  CImage shot(w, h);
  CImNav out(&shot);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out.Row(y)[x] = 0xFF000000u | pixels[static_cast<size_t>(y) * w + x];
  out.Release();
  widgetgui::SaveShot(shot, file.c_str());
}

// The colours of a screen rectangle, 0x00RRGGBB.
std::vector<uint32_t> ScreenRect(Display* d, int x, int y, int w, int h) {
  std::vector<uint32_t> pixels;
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) pixels.push_back(XGetPixel(image, i, j) & 0xFFFFFFu);
  XDestroyImage(image);
  return pixels;
}

template <class F>
bool WaitFor(F done, int seconds = 30) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// The program started in a session, its main window up and drawn.
class Session {
 public:
  explicit Session(bool manager) {
    if (manager) {
      manager_ = std::make_unique<ScopedWindowManager>();
      if (!manager_->Ready()) return;
    }
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr || !input_.Open()) return;
    auto env = scratch_.FreshHome();
    env.insert(scratch_.LeakSuppressions());
    env["KOLVANE_PLATFORM"] = "gtk";
    child_ = std::make_unique<testsupport::ChildProgram>(testpaths::kRunTreeProgram, env,
                                                         scratch_.Path() + "/stderr.txt");
    if (!child_->Started()) return;
    // The main window, drawn: more than a few colours in it.
    ready_ = WaitFor(
        [&] {
          if (!child_->Running()) return true;
          for (const Shown& s : Windows())
            if (s.width > 600 && s.height > 400) {
              main_ = s;
              const std::vector<uint32_t> px = ScreenRect(display_, s.x, s.y, s.width, 200);
              return std::set<uint32_t>(px.begin(), px.end()).size() > 16;
            }
          return false;
        },
        120);
    ready_ = ready_ && child_->Running();
    // The idle work starts a little after the window first draws.
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  ~Session() {
    if (child_ && child_->Running()) {
      (void)::kill(child_->Pid(), SIGTERM);
      (void)child_->Wait(std::chrono::seconds(30));
    }
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ManagerMissing() const { return manager_ && !manager_->Ready(); }
  bool Ready() const { return ready_; }
  std::string Stderr() const { return child_ ? child_->Stderr() : std::string(); }
  Display* X() const { return display_; }
  const Shown& Main() const { return main_; }
  std::vector<Shown> Windows() const { return WindowsOf(display_, child_->Pid()); }
  // A window that came up since `before`, when one has within the wait.
  bool WaitForNew(const std::vector<Shown>& before, Shown& out,
                  const std::function<bool(const Shown&)>& fits) {
    return WaitFor([&] {
      for (const Shown& s : Windows()) {
        const bool old = std::any_of(before.begin(), before.end(),
                                     [&](const Shown& b) { return b.window == s.window; });
        if (!old && fits(s)) {
          out = s;
          return true;
        }
      }
      return false;
    });
  }
  // Taps at a screen point and waits for a pane of at least that size to come up and settle.
  bool OpenPaneByTap(int x, int y, int minWidth, int minHeight, Shown& pane) {
    const std::vector<Shown> before = Windows();
    Click(x, y, 0);
    const bool came = WaitForNew(before, pane, [&](const Shown& w) {
      return !w.popup && w.width >= minWidth && w.height >= minHeight;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return came;
  }
  // Taps a menu bar entry at a screen point, then the menu's entry at a point of the menu that
  // came up, and waits for a pane of at least that size to come up and settle.
  bool OpenPaneFromMenu(int barX, int barY, int entryX, int entryY, int minWidth, int minHeight,
                        Shown& pane) {
    std::vector<Shown> before = Windows();
    Click(barX, barY, 0);
    Shown menu;
    if (!WaitForNew(before, menu, [](const Shown& w) { return w.popup && w.height > 100; }))
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    before = Windows();
    Click(menu.x + entryX, menu.y + entryY, 0);
    const bool came = WaitForNew(before, pane, [&](const Shown& w) {
      return !w.popup && w.width >= minWidth && w.height >= minHeight;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return came;
  }
  bool IsShown(Window w) const {
    for (const Shown& s : Windows())
      if (s.window == w) return true;
    return false;
  }
  // A press and release with nothing between them (a touchpad's tap), or held `ms`.
  void Click(int x, int y, int ms) {
    input_.MoveTo(x, y);
    input_.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    input_.Button(1, true);
    if (ms > 0) {
      input_.Sync();
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    input_.Button(1, false);
    input_.Sync();
  }
  void Tap(const char* key) {
    input_.Key(key, true);
    input_.Key(key, false);
    input_.Sync();
  }
  void MoveTo(int x, int y) {
    input_.MoveTo(x, y);
    input_.Sync();
  }

 private:
  std::unique_ptr<ScopedWindowManager> manager_;
  testsupport::ScratchFolder scratch_;
  Display* display_ = nullptr;
  XTestInput input_;
  std::unique_ptr<testsupport::ChildProgram> child_;
  Shown main_;
  bool ready_ = false;
};

constexpr int kTap = 0;
constexpr int kSlowClick = 100;

TEST(WindowSessionsGui, PanesMenusClicksAndTypingAsAPersonMeetsThem) {
  if (!std::filesystem::exists(testpaths::kRunTreeProgram))
    GTEST_SKIP() << "made by the ctest fixture run_tree_build";
  if (Display* probe = XOpenDisplay(nullptr)) {
    XCloseDisplay(probe);
  } else {
    GTEST_SKIP() << "no display";
  }
  struct Kind {
    const char* name;
    bool manager;
  };
  for (const Kind kind : {Kind{"bare", false}, Kind{"openbox", true}}) {
    SCOPED_TRACE(kind.name);
    Session s(kind.manager);
    if (s.ManagerMissing()) GTEST_SKIP() << "no openbox to manage the windows";
    ASSERT_TRUE(s.Ready()) << "the main window never showed\n" << s.Stderr();
    Display* d = s.X();
    const Shown main = s.Main();
    const std::string tag = std::string("-") + kind.name + ".png";

    // The swatch panel from its pod: at its size, above the main window.
    {
      SCOPED_TRACE("the swatch panel from the Samples pod");
      Shown panel;
      ASSERT_TRUE(s.OpenPaneByTap(main.x + 930, main.y + 994, 11, 11, panel)) << "no panel came up";
      EXPECT_GE(panel.width, 200);
      EXPECT_GE(panel.height, 250);
      EXPECT_GT(StackPlace(d, panel.top), StackPlace(d, main.top));
      SaveScreen(d, "sessions-swatches" + tag);
      s.Click(panel.x + panel.width - 32, panel.y + 10, kSlowClick);
      EXPECT_TRUE(WaitFor([&] { return !s.IsShown(panel.window); })) << "its close box did not";
    }

    // The layer panel, its drop-down menu above it, a tap on the menu's first entry, then its
    // close box tapped and, opened again, clicked slowly.
    {
      SCOPED_TRACE("the layer panel's menu and close box");
      s.MoveTo(main.x + 400, main.y + 400);
      std::vector<Shown> before = s.Windows();
      s.Tap("F7");
      Shown panel;
      ASSERT_TRUE(s.WaitForNew(before, panel, [](const Shown& w) {
        return !w.popup && w.width == 257 && w.height > 300;
      })) << "no layer panel came up";
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      EXPECT_GT(StackPlace(d, panel.top), StackPlace(d, main.top));
      before = s.Windows();
      s.Click(panel.x + 60, panel.y + 364, kTap);
      Shown menu;
      ASSERT_TRUE(s.WaitForNew(before, menu, [](const Shown& w) {
        return w.popup && w.width > 100 && w.height > 100;
      })) << "no menu came up";
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_GT(StackPlace(d, menu.top), StackPlace(d, main.top)) << "the menu is under the window";
      EXPECT_GT(StackPlace(d, menu.top), StackPlace(d, panel.top)) << "the menu is under the panel";
      SaveScreen(d, "sessions-layer-menu" + tag);
      // The first entry ("Add New Layer") takes the tap: the menu goes, a second row comes.
      s.Click(menu.x + menu.width / 2, menu.y + 14, kTap);
      EXPECT_TRUE(WaitFor([&] { return !s.IsShown(menu.window); })) << "the entry took no tap";
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      SaveScreen(d, "sessions-layer-added" + tag);
      for (const int press : {kTap, kSlowClick}) {
        SCOPED_TRACE(press);
        if (!s.IsShown(panel.window)) {
          s.MoveTo(main.x + 400, main.y + 400);
          s.Tap("F7");
          ASSERT_TRUE(WaitFor([&] { return s.IsShown(panel.window); }));
          std::this_thread::sleep_for(std::chrono::milliseconds(800));
          for (const Shown& w : s.Windows())
            if (w.window == panel.window) panel = w;
        }
        s.Click(panel.x + 230, panel.y + 17, press);
        EXPECT_TRUE(WaitFor([&] { return !s.IsShown(panel.window); }, 10))
            << "the close box took no click";
      }
    }

    // Canvas > "Show PaintingResize Panel", its entry tapped: the panel comes up at its size,
    // above the main window, and its Cancel takes a tap.
    {
      SCOPED_TRACE("the painting resize panel from the Canvas menu");
      Shown panel;
      ASSERT_TRUE(s.OpenPaneFromMenu(main.x + 134, main.y + 27, 90, 241, 300, 200, panel))
          << "no resize panel came up at its size";
      EXPECT_GT(StackPlace(d, panel.top), StackPlace(d, main.top));
      SaveScreen(d, "sessions-resize" + tag);
      s.Click(panel.x + 290, panel.y + 243, kTap);
      EXPECT_TRUE(WaitFor([&] { return !s.IsShown(panel.window); }, 10))
          << "its Cancel took no tap";
    }

    // The Precise Colour pane from the Window menu: its Red field takes the digits and the Tab
    // typed after a tap in it, and the pods stay (Tab alone toggles clear-canvas mode).
    {
      SCOPED_TRACE("typing into the Precise Colour pane's Red field");
      Shown pane;
      ASSERT_TRUE(s.OpenPaneFromMenu(main.x + 193, main.y + 27, 100, 566, 300, 500, pane))
          << "no Precise Colour pane came up";
      const std::vector<uint32_t> fieldBefore = ScreenRect(d, pane.x + 20, pane.y + 364, 280, 30);
      const std::vector<uint32_t> podBefore = ScreenRect(d, main.x + 900, main.y + 980, 80, 30);
      s.Click(pane.x + 57, pane.y + 378, kTap);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      for (const char* key : {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "6", "0", "Tab"})
        s.Tap(key);
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      SaveScreen(d, "sessions-precise" + tag);
      EXPECT_NE(ScreenRect(d, pane.x + 20, pane.y + 364, 280, 30), fieldBefore)
          << "the Red field and its slider did not change";
      EXPECT_EQ(ScreenRect(d, main.x + 900, main.y + 980, 80, 30), podBefore)
          << "the pods changed: Tab went to the shortcuts";
      EXPECT_TRUE(s.IsShown(pane.window)) << "the pane went with clear-canvas mode";
      // Escape ends the entry Tab moved to the Green field; the close box then takes a tap.
      s.Tap("Escape");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      s.Click(pane.x + pane.width - 32, pane.y + 10, kTap);
      EXPECT_TRUE(WaitFor([&] { return !s.IsShown(pane.window); }, 10))
          << "its close box took no tap";
    }

    // A value field of the Tool Settings panel takes the digits and the Tab typed into it: the
    // field and its slider change, and the pods stay (Tab alone toggles clear-canvas mode).
    {
      SCOPED_TRACE("typing into the Tool Settings panel");
      Shown panel;
      ASSERT_TRUE(s.OpenPaneByTap(main.x + 64, main.y + 803, 200, 400, panel))
          << "no Tool Settings panel came up";
      const std::vector<uint32_t> fieldBefore = ScreenRect(d, panel.x + 12, panel.y + 100, 250, 30);
      const std::vector<uint32_t> podBefore = ScreenRect(d, main.x + 900, main.y + 980, 80, 30);
      s.Click(panel.x + 53, panel.y + 118, kTap);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      for (const char* key : {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "1", "0", "Tab"})
        s.Tap(key);
      std::this_thread::sleep_for(std::chrono::milliseconds(800));
      SaveScreen(d, "sessions-typed" + tag);
      EXPECT_NE(ScreenRect(d, panel.x + 12, panel.y + 100, 250, 30), fieldBefore)
          << "the field and its slider did not change";
      EXPECT_EQ(ScreenRect(d, main.x + 900, main.y + 980, 80, 30), podBefore)
          << "the pods changed: Tab went to the shortcuts";
    }
  }
}

}  // namespace windowsessionsgui
