/*
 * Drives HeadlessBackend through its public calls and checks pixels, messages, enabling and
 * stacking without a display. Each of these tests builds its own backend, so window ids, queues
 * and recorded calls do not carry over. Windows are made first, then changed or sent injected
 * events, and the result is read back through queries or taken messages. A window id of 0 means
 * that creation was refused, and 999 serves as an id that no window has. The last test differs: it
 * works on the process environment and restores it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/headless/HeadlessBackend.h"

namespace plat {
namespace {

// Fills a w x h image, rows packed without padding, from a repeatable sequence, so the same seed
// gives the same pixels and a misplaced row or column shows up in a comparison.
std::vector<uint32_t> Pattern(int w, int h, uint32_t seed) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  uint32_t s = seed;
  for (auto& p : px) {
    // The product is meant to wrap at 32 bits, which is well defined for unsigned values.
    s = s * 1664525u + 1013904223u;
    p = s;
  }
  return px;
}

TEST(HeadlessBackend, PresentedPixelsReadBackExactly) {
  HeadlessBackend b;
  WindowId win = b.CreateWindow({"main", {0, 0, 64, 48}, true, true});
  ASSERT_NE(win, 0u);
  auto px = Pattern(64, 48, 1);
  // The view is given as pixels, width, height and stride, the stride counted in pixels rather
  // than bytes.
  ASSERT_TRUE(b.Present(win, {px.data(), 64, 48, 64}, {0, 0, 64, 48}));
  std::vector<uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(b.ReadPixels(win, back, w, h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(back, px);
}

TEST(HeadlessBackend, PresentCopiesOnlyTheDirtyRectangleClipped) {
  HeadlessBackend b;
  WindowId win = b.CreateWindow({"main", {0, 0, 16, 16}, true, true});
  auto first = Pattern(16, 16, 1);
  b.Present(win, {first.data(), 16, 16, 16}, {0, 0, 16, 16});
  // A wider source with its own stride, and a dirty rectangle running off the window.
  auto second = Pattern(20, 20, 2);
  // The rectangle spans x 12 to 21 and y -3 to 4; clipped to the 16 x 16 window that leaves x 12
  // to 15 and y 0 to 4.
  ASSERT_TRUE(b.Present(win, {second.data(), 20, 20, 20}, {12, -3, 10, 8}));
  std::vector<uint32_t> back;
  int w, h;
  b.ReadPixels(win, back, w, h);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      bool dirty = x >= 12 && y < 5;
      // Source and window share coordinates: the dirty pixel at 12, 4 comes from second[4 * 20 +
      // 12], not from the start of the source. Each image is indexed with its own stride, 20 or
      // 16.
      uint32_t want = dirty ? second[y * 20 + x] : first[y * 16 + x];
      ASSERT_EQ(back[y * 16 + x], want) << x << "," << y;
    }
}

TEST(HeadlessBackend, CloseAndResizeArriveAsMessages) {
  HeadlessBackend b;
  WindowId win = b.CreateWindow({"main", {0, 0, 10, 10}, true, true});
  // The messages are taken below in the order they are injected here, the size before the close.
  b.InjectResize(win, 30, 20);
  b.InjectCloseRequest(win);
  Message m;
  ASSERT_TRUE(b.GetMessage(m));
  EXPECT_EQ(m.window, win);
  EXPECT_EQ(m.id, msg::Size);
  EXPECT_EQ(SizeWidth(m.l), 30);
  EXPECT_EQ(SizeHeight(m.l), 20);
  int w, h;
  ASSERT_TRUE(b.GetClientSize(win, w, h));
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 20);
  ASSERT_TRUE(b.GetMessage(m));
  EXPECT_EQ(m.id, msg::Close);
  // Closing is the program's decision: the window still exists until destroyed.
  EXPECT_TRUE(b.WindowExists(win));
  b.DestroyWindow(win);
  EXPECT_FALSE(b.WindowExists(win));
  EXPECT_FALSE(b.Present(win, {nullptr, 0, 0, 0}, {}));
}

TEST(HeadlessBackend, RefusesBadWindowsAndViews) {
  HeadlessBackend b;
  // An empty or negative size is refused with id 0, not rounded up to something usable.
  EXPECT_EQ(b.CreateWindow({"x", {0, 0, 0, 10}, true, true}), 0u);
  EXPECT_EQ(b.CreateWindow({"x", {0, 0, 10, -1}, true, true}), 0u);
  WindowId win = b.CreateWindow({"x", {0, 0, 4, 4}, true, true});
  uint32_t px[4] = {};
  EXPECT_FALSE(b.Present(win, {px, 4, 1, 2}, {0, 0, 4, 1}));  // stride below width
  EXPECT_FALSE(b.ShowWindow(999, true));
  EXPECT_TRUE(b.ShowWindow(win, true));
  EXPECT_TRUE(b.IsVisible(win));
  EXPECT_TRUE(b.SetTitle(win, "Kolvane"));
  EXPECT_EQ(b.Title(win), "Kolvane");
}

TEST(HeadlessBackend, EnablingIsRecordedAndKeptPerWindow) {
  HeadlessBackend b;
  const WindowId a = b.CreateWindow({"a", {0, 0, 4, 4}, true, true});
  const WindowId c = b.CreateWindow({"c", {0, 0, 4, 4}, true, true});
  EXPECT_TRUE(b.IsWindowEnabled(a));
  EXPECT_TRUE(b.EnableWindow(a, false));
  EXPECT_FALSE(b.IsWindowEnabled(a));
  EXPECT_TRUE(b.IsWindowEnabled(c));
  EXPECT_TRUE(b.EnableWindow(a, false));  // disabling twice is no failure
  EXPECT_TRUE(b.EnableWindow(a, true));
  EXPECT_TRUE(b.IsWindowEnabled(a));
  // Unknown and destroyed windows are refused and never read as enabled.
  EXPECT_FALSE(b.EnableWindow(999, true));
  EXPECT_FALSE(b.IsWindowEnabled(999));
  b.DestroyWindow(c);
  EXPECT_FALSE(b.EnableWindow(c, true));
  EXPECT_FALSE(b.IsWindowEnabled(c));
  using Call = HeadlessBackend::EnableCall;
  // The log holds calls, not changes: the repeated disabling and the two refused calls are in it,
  // in order, while the IsWindowEnabled queries leave no trace.
  EXPECT_EQ(b.EnableCalls(),
            (std::vector<Call>{{a, false}, {a, false}, {a, true}, {999, true}, {c, true}}));
  b.ClearEnableCalls();
  EXPECT_TRUE(b.EnableCalls().empty());
}

// A modal window stays on top of the program's others whatever comes up after it, and the
// pointer reaches it there; once no longer modal it is stacked as any other.
TEST(HeadlessBackend, AModalWindowStaysAboveWhatComesUpAfterIt) {
  struct Case {
    const char* what;
    // A plain function pointer suffices because the lambdas below capture nothing; what they need
    // comes in as arguments.
    void (*after)(HeadlessBackend& b, WindowId main, WindowId pane);
  };
  const Case cases[] = {
      {"a pane raised", [](HeadlessBackend& b, WindowId, WindowId pane) { b.RaiseWindow(pane); }},
      {"a pane shown",
       [](HeadlessBackend& b, WindowId, WindowId pane) { b.ShowWindow(pane, true); }},
      {"the main window focused and raised",
       [](HeadlessBackend& b, WindowId main, WindowId) {
         b.FocusWindow(main);
         b.RaiseWindow(main);
       }},
      {"a window made later",
       [](HeadlessBackend& b, WindowId, WindowId) {
         b.ShowWindow(b.CreateWindow({"later", {0, 0, 40, 40}, false, false}), true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessBackend b;
    const WindowId main = b.CreateWindow({"main", {0, 0, 100, 100}, true, true});
    const WindowId prompt = b.CreateWindow({"prompt", {10, 10, 30, 30}, false, false});
    const WindowId pane = b.CreateWindow({"pane", {0, 0, 50, 50}, false, false});
    // Shown in this order, the prompt is not the last to come up, so its place on top below has to
    // come from being made modal.
    for (WindowId w : {main, prompt, pane}) ASSERT_TRUE(b.ShowWindow(w, true));
    EXPECT_FALSE(b.IsWindowModal(prompt));
    ASSERT_TRUE(b.SetWindowModal(prompt, true));
    EXPECT_TRUE(b.IsWindowModal(prompt));
    EXPECT_EQ(b.StackOrder().back(), prompt) << "made modal, it came up";
    c.after(b, main, pane);
    EXPECT_EQ(b.StackOrder().back(), prompt);
    // The point 20, 20 lies inside the main window, the prompt, the pane and the window made
    // later, so the stacking alone decides which one is hit.
    b.InjectPointerMove(20, 20);
    EXPECT_EQ(b.WindowUnderPointer(), prompt) << "the pointer reaches the prompt it sees";
    ASSERT_TRUE(b.SetWindowModal(prompt, false));
    EXPECT_FALSE(b.IsWindowModal(prompt));
    b.RaiseWindow(pane);
    EXPECT_EQ(b.StackOrder().back(), pane) << "no longer modal, it can be covered";
  }
}

// Among modal windows the one that came up last is on top: a question asked over a prompt.
TEST(HeadlessBackend, AModalWindowOverAModalWindowKeepsItsPlaceAndUnknownOnesAreRefused) {
  HeadlessBackend b;
  const WindowId main = b.CreateWindow({"main", {0, 0, 100, 100}, true, true});
  const WindowId first = b.CreateWindow({"first", {0, 0, 30, 30}, false, false});
  const WindowId second = b.CreateWindow({"second", {0, 0, 30, 30}, false, false});
  ASSERT_TRUE(b.SetWindowModal(first, true));
  ASSERT_TRUE(b.SetWindowModal(second, true));
  b.RaiseWindow(main);
  // The order runs from bottom to top and lists windows that were never shown. Raising main lifts
  // it no higher than the lowest modal window.
  EXPECT_EQ(b.StackOrder(), (std::vector<WindowId>{main, first, second}));
  // Between two modal windows raising works as usual, so first passes second.
  b.RaiseWindow(first);
  EXPECT_EQ(b.StackOrder(), (std::vector<WindowId>{main, second, first}));
  EXPECT_FALSE(b.SetWindowModal(999, true));
  EXPECT_FALSE(b.IsWindowModal(999));
  b.DestroyWindow(first);
  // A destroyed window is refused even when the call would just clear the flag, and it leaves the
  // stack without disturbing the others.
  EXPECT_FALSE(b.SetWindowModal(first, false));
  EXPECT_EQ(b.StackOrder(), (std::vector<WindowId>{main, second}));
}

TEST(BackendChoice, FollowsTheEnvironment) {
  // A null platform or display means that the variable is unset for the case. The first case shows
  // that a named platform wins over a display that is present.
  struct Case {
    const char* platform;
    const char* display;
    BackendKind want;
  } cases[] = {
      {"headless", ":0", BackendKind::Headless},
      {"gtk", nullptr, BackendKind::Gtk},
      {nullptr, ":5", BackendKind::Gtk},
      {nullptr, nullptr, BackendKind::Headless},
  };
  // The values are copied into strings because setenv and unsetenv may invalidate the pointer that
  // getenv returned. An empty string stands for a variable to be left unset.
  std::string oldP = std::getenv("KOLVANE_PLATFORM") ? std::getenv("KOLVANE_PLATFORM") : "";
  std::string oldD = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  std::string oldW = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
  // No case sets this one, so a value from the session running the tests must not sway the choice.
  unsetenv("WAYLAND_DISPLAY");
  for (const Case& c : cases) {
    if (c.platform)
      setenv("KOLVANE_PLATFORM", c.platform, 1);
    else
      unsetenv("KOLVANE_PLATFORM");
    if (c.display)
      setenv("DISPLAY", c.display, 1);
    else
      unsetenv("DISPLAY");
    // EXPECT and not ASSERT: a failed ASSERT would return at once and skip the restoring below,
    // leaving the changed environment to later tests in the process.
    EXPECT_EQ(ChooseBackendKind(), c.want);
  }
  auto restore = [](const char* k, const std::string& v) {
    if (v.empty())
      unsetenv(k);
    else
      setenv(k, v.c_str(), 1);
  };
  restore("KOLVANE_PLATFORM", oldP);
  restore("DISPLAY", oldD);
  restore("WAYLAND_DISPLAY", oldW);
}

}  // namespace
}  // namespace plat
