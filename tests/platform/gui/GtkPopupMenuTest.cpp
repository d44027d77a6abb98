// A real GtkMenu over a window under the display server: it pops at the anchor, a keyboard
// choice posts its position and token, Escape closes it without a choice.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/PopupMenu.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

template <class F>
bool PumpFor(GtkBackend& b, F done) {
  const uint64_t start = MicroClock();
  while (!done()) {
    b.Flush();
    if (MicroClock() - start > 5'000'000) return false;
    SleepMs(5);
  }
  return true;
}

void Settle(GtkBackend& b, int ms) {
  const uint64_t start = MicroClock();
  while (MicroClock() - start < static_cast<uint64_t>(ms) * 1000) {
    b.Flush();
    SleepMs(5);
  }
}

PopupMenu TestMenu() {
  auto sub = std::make_shared<PopupMenu>();
  sub->token = 8;
  sub->items.push_back({PopupMenuItem::Kind::Plain, "Inner entry", "", false, false, true, {}});
  PopupMenu menu;
  menu.token = 7;
  menu.items.push_back({PopupMenuItem::Kind::Plain, "Open file", "Ctrl+O", false, false, true, {}});
  menu.items.push_back({PopupMenuItem::Kind::Separator, "", "", false, false, true, {}});
  menu.items.push_back({PopupMenuItem::Kind::Plain, "Greyed entry", "", false, false, false, {}});
  menu.items.push_back({PopupMenuItem::Kind::Plain, "Checked entry", "", true, false, true, {}});
  menu.items.push_back({PopupMenuItem::Kind::SubMenu, "More", "", false, false, true, sub});
  return menu;
}

// The posted menu message, when one came.
bool TakeMenuMessage(GtkBackend& b, Message& out) {
  Message m;
  while (b.Queue().TryTake(m)) {
    if (m.id == msg::MenuCommand || m.id == msg::UninitMenuPopup) {
      out = m;
      return true;
    }
  }
  return false;
}

void Tap(XTestInput& input, const char* key) {
  input.Key(key, true);
  input.Key(key, false);
}

TEST(GtkPopupMenu, PopsAtTheAnchorChoosesByPositionAndClosesOnEscape) {
  std::string error;
  auto base = CreateBackend(BackendKind::Gtk, &error);
  if (!base) GTEST_SKIP() << "no display: " << error;
  auto& b = static_cast<GtkBackend&>(*base);
  XTestInput input;
  ASSERT_TRUE(input.Open());
  SetActiveBackend(&b);

  const WindowId win = b.CreateWindow({"menus", {0, 0, 360, 260}, false, false});
  ASSERT_NE(win, 0u);
  std::vector<uint32_t> px(360 * 260, 0xFF406080u);
  ASSERT_TRUE(b.ShowWindow(win, true));
  ASSERT_TRUE(b.Present(win, {px.data(), 360, 260, 360}, {0, 0, 360, 260}));
  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  ASSERT_TRUE(PumpFor(b, [&] { return b.CaptureClient(win, shot, w, h) && w >= 360; }));
  ASSERT_TRUE(b.FocusWindow(win));
  Settle(b, 200);

  // At the bottom-left corner of a "widget" at 40, 30 of 120 x 24, moved 4 to the right.
  const PopupAnchor anchor{{40, 30, 120, 24}, 6, 4, 0, 0, false};
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpFor(b, [&] { return b.PopupMenuOpen(); }));
  Settle(b, 500);
  // What the user sees: the menu hanging from the anchor point, looked at by eye.
  GdkWindow* root = gdk_get_default_root_window();
  int originX = 0, originY = 0;
  ASSERT_TRUE(b.GetClientOrigin(win, originX, originY));
  if (GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, 0, 0, 360, 260)) {
    const char* folder = std::getenv("KOLVANE_SHOT_DIR");
    const std::string path = std::string(folder != nullptr ? folder : ".") + "/popup_menu.png";
    EXPECT_TRUE(gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr));
    // The menu covers the window's colour just right of and below the anchor point.
    const int x = originX + 44 + 20, y = originY + 54 + 8;
    const guchar* p = gdk_pixbuf_get_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels) +
                      x * gdk_pixbuf_get_n_channels(pixels);
    EXPECT_FALSE(p[0] == 0x40 && p[1] == 0x60 && p[2] == 0x80) << "no menu at the anchor";
    g_object_unref(pixels);
  }
  // Down reaches "Open file", a second Down skips the separator and the greyed entry.
  Tap(input, "Down");
  Tap(input, "Down");
  Tap(input, "Return");
  Message m;
  ASSERT_TRUE(PumpFor(b, [&] { return TakeMenuMessage(b, m); }));
  EXPECT_EQ(m.id, msg::MenuCommand);
  EXPECT_EQ(m.window, win);
  EXPECT_EQ(m.w, 3u);
  EXPECT_EQ(m.l, 7);
  ASSERT_TRUE(PumpFor(b, [&] { return !b.PopupMenuOpen(); }));
  Settle(b, 100);
  EXPECT_FALSE(TakeMenuMessage(b, m)) << "a choice is not also a close";

  // The sub-menu's entry carries the sub-menu's token.
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpFor(b, [&] { return b.PopupMenuOpen(); }));
  Settle(b, 300);
  Tap(input, "Up");     // wraps to "More"
  Tap(input, "Right");  // into the sub-menu, on its first entry
  Settle(b, 300);
  Tap(input, "Return");
  ASSERT_TRUE(PumpFor(b, [&] { return TakeMenuMessage(b, m); }));
  EXPECT_EQ(m.id, msg::MenuCommand);
  EXPECT_EQ(m.w, 0u);
  EXPECT_EQ(m.l, 8);
  ASSERT_TRUE(PumpFor(b, [&] { return !b.PopupMenuOpen(); }));

  // Escape closes it without a choice.
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpFor(b, [&] { return b.PopupMenuOpen(); }));
  Settle(b, 300);
  Tap(input, "Escape");
  ASSERT_TRUE(PumpFor(b, [&] { return TakeMenuMessage(b, m); }));
  EXPECT_EQ(m.id, msg::UninitMenuPopup);
  EXPECT_EQ(m.w, 7u);
  ASSERT_TRUE(PumpFor(b, [&] { return !b.PopupMenuOpen(); }));

  // A window that goes takes its menu with it, closed without a choice.
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpFor(b, [&] { return b.PopupMenuOpen(); }));
  b.DestroyWindow(win);
  EXPECT_FALSE(b.PopupMenuOpen());
  ASSERT_TRUE(TakeMenuMessage(b, m));
  EXPECT_EQ(m.id, msg::UninitMenuPopup);
  Settle(b, 100);
  SetActiveBackend(nullptr);
}

// A menu opened on a press, as the menu bar's titles open theirs: the release that ends a
// person's click, a tenth of a second later, leaves the menu open for the choice.
TEST(GtkPopupMenu, AMenuOpenedOnAPressStaysOpenAfterThatClicksRelease) {
  std::string error;
  auto base = CreateBackend(BackendKind::Gtk, &error);
  if (!base) GTEST_SKIP() << "no display: " << error;
  auto& b = static_cast<GtkBackend&>(*base);
  XTestInput input;
  ASSERT_TRUE(input.Open());
  SetActiveBackend(&b);
  const WindowId win = b.CreateWindow({"menus", {0, 0, 360, 260}, false, false});
  ASSERT_NE(win, 0u);
  std::vector<uint32_t> px(360 * 260, 0xFF406080u);
  ASSERT_TRUE(b.ShowWindow(win, true));
  ASSERT_TRUE(b.Present(win, {px.data(), 360, 260, 360}, {0, 0, 360, 260}));
  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  ASSERT_TRUE(PumpFor(b, [&] { return b.CaptureClient(win, shot, w, h) && w >= 360; }));
  Settle(b, 200);
  int originX = 0, originY = 0;
  ASSERT_TRUE(b.GetClientOrigin(win, originX, originY));
  input.MoveTo(originX + 60, originY + 40);
  Settle(b, 100);
  input.Button(1, true);
  // The program opens the menu when it hears the press.
  bool pressed = false;
  ASSERT_TRUE(PumpFor(b, [&] {
    Message m;
    while (b.Queue().TryTake(m)) pressed = pressed || m.id == msg::LButtonDown;
    return pressed;
  }));
  const PopupAnchor anchor{{40, 30, 120, 24}, 6, 0, 0, 0, false};
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpFor(b, [&] { return b.PopupMenuOpen(); }));
  Settle(b, 100);
  input.Button(1, false);
  Settle(b, 400);
  EXPECT_TRUE(b.PopupMenuOpen()) << "the click's own release closed the menu";
  Tap(input, "Escape");
  ASSERT_TRUE(PumpFor(b, [&] { return !b.PopupMenuOpen(); }));
  b.DestroyWindow(win);
  SetActiveBackend(nullptr);
}

}  // namespace
}  // namespace plat
