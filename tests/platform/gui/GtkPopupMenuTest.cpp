// A real GtkMenu over a window under the display server: it pops at the anchor, a keyboard
// choice posts its position and token, Escape closes it without a choice.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GtkTestLoop.h"
#include "GuiPump.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/PopupMenu.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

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
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return b.CaptureClient(win, shot, w, h) && w >= 360; }));
  ASSERT_TRUE(b.FocusWindow(win));
  Settle(b, 200);

  // At the bottom-left corner of a "widget" at 40, 30 of 120 x 24, moved 4 to the right.
  const PopupAnchor anchor{{40, 30, 120, 24}, 6, 4, 0, 0, false};
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return b.PopupMenuOpen(); }));
  // What the user sees: the menu hanging from the anchor point, looked at by eye. It covers
  // the window's colour just right of and below the anchor point once it has drawn, which a
  // busy machine does late.
  GdkWindow* root = gdk_get_default_root_window();
  int originX = 0, originY = 0;
  ASSERT_TRUE(b.GetClientOrigin(win, originX, originY));
  const int menuX = originX + 44 + 20, menuY = originY + 54 + 8;
  const auto menuDrawn = [&] {
    uint32_t argb = 0;
    return b.ScreenPixel(menuX, menuY, argb) && (argb & 0xFFFFFFu) != 0x406080u;
  };
  EXPECT_TRUE(PumpGtkUntil(b, menuDrawn)) << "no menu at the anchor";
  Settle(b, 100);
  if (GdkPixbuf* pixels = gdk_pixbuf_get_from_window(root, 0, 0, 360, 260)) {
    const char* folder = std::getenv("KOLVANE_SHOT_DIR");
    const std::string path = std::string(folder != nullptr ? folder : ".") + "/popup_menu.png";
    EXPECT_TRUE(gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixels);
  }
  // Down reaches "Open file", a second Down skips the separator and the greyed entry.
  Tap(input, "Down");
  Tap(input, "Down");
  Tap(input, "Return");
  Message m;
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return TakeMenuMessage(b, m); }));
  EXPECT_EQ(m.id, msg::MenuCommand);
  EXPECT_EQ(m.window, win);
  EXPECT_EQ(m.w, 3u);
  EXPECT_EQ(m.l, 7);
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return !b.PopupMenuOpen(); }));
  Settle(b, 100);
  EXPECT_FALSE(TakeMenuMessage(b, m)) << "a choice is not also a close";

  // The sub-menu's entry carries the sub-menu's token.
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return b.PopupMenuOpen(); }));
  Settle(b, 300);
  Tap(input, "Up");     // wraps to "More"
  Tap(input, "Right");  // into the sub-menu, on its first entry
  Settle(b, 300);
  Tap(input, "Return");
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return TakeMenuMessage(b, m); }));
  EXPECT_EQ(m.id, msg::MenuCommand);
  EXPECT_EQ(m.w, 0u);
  EXPECT_EQ(m.l, 8);
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return !b.PopupMenuOpen(); }));

  // Escape closes it without a choice.
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return b.PopupMenuOpen(); }));
  Settle(b, 300);
  Tap(input, "Escape");
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return TakeMenuMessage(b, m); }));
  EXPECT_EQ(m.id, msg::UninitMenuPopup);
  EXPECT_EQ(m.w, 7u);
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return !b.PopupMenuOpen(); }));

  // A window that goes takes its menu with it, closed without a choice.
  ASSERT_TRUE(ShowPopupMenu(win, TestMenu(), anchor));
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return b.PopupMenuOpen(); }));
  b.DestroyWindow(win);
  EXPECT_FALSE(b.PopupMenuOpen());
  ASSERT_TRUE(TakeMenuMessage(b, m));
  EXPECT_EQ(m.id, msg::UninitMenuPopup);
  Settle(b, 100);
  SetActiveBackend(nullptr);
}

// A window with the pointer over it and button 1 down, heard by the program as a press, and the
// test menu opened from it as the program opens its menus on a press or on a press held long.
struct PressedWindow {
  std::unique_ptr<Backend> base;
  GtkBackend* b = nullptr;
  XTestInput input;
  WindowId win = 0;
  int originX = 0, originY = 0;
  static constexpr PopupAnchor kAnchor{{40, 30, 120, 24}, 6, 0, 0, 0, false};

  // Empty when the menu is up, else why not.
  std::string Open() {
    std::string error;
    base = CreateBackend(BackendKind::Gtk, &error);
    if (!base) return "no display: " + error;
    b = static_cast<GtkBackend*>(base.get());
    if (!input.Open()) return "no test input";
    SetActiveBackend(b);
    win = b->CreateWindow({"menus", {0, 0, 360, 260}, false, false});
    std::vector<uint32_t> px(360 * 260, 0xFF406080u);
    if (win == 0 || !b->ShowWindow(win, true) ||
        !b->Present(win, {px.data(), 360, 260, 360}, {0, 0, 360, 260}))
      return "the window did not show";
    std::vector<uint32_t> shot;
    int w = 0, h = 0;
    if (!PumpGtkUntil(*b, [&] { return b->CaptureClient(win, shot, w, h) && w >= 360; }))
      return "the window never drew";
    Settle(*b, 200);
    if (!b->GetClientOrigin(win, originX, originY)) return "no client origin";
    input.MoveTo(originX + 60, originY + 40);
    Settle(*b, 100);
    input.Button(1, true);
    bool pressed = false;
    if (!PumpGtkUntil(*b, [&] {
          Message m;
          while (b->Queue().TryTake(m)) pressed = pressed || m.id == msg::LButtonDown;
          return pressed;
        }))
      return "the press was not heard";
    if (!ShowPopupMenu(win, TestMenu(), kAnchor) ||
        !PumpGtkUntil(*b, [&] { return b->PopupMenuOpen(); }))
      return "the menu did not open";
    return {};
  }
  ~PressedWindow() {
    if (win != 0) b->DestroyWindow(win);
    SetActiveBackend(nullptr);
  }
};

// A menu opened on a press, as the menu bar's titles open theirs: the release that ends a
// person's click, a tenth of a second later, leaves the menu open for the choice.
TEST(GtkPopupMenu, AMenuOpenedOnAPressStaysOpenAfterThatClicksRelease) {
  PressedWindow t;
  const std::string why = t.Open();
  if (why.rfind("no display", 0) == 0) GTEST_SKIP() << why;
  ASSERT_EQ(why, "");
  GtkBackend& b = *t.b;
  Settle(b, 100);
  t.input.Button(1, false);
  Settle(b, 400);
  EXPECT_TRUE(b.PopupMenuOpen()) << "the click's own release closed the menu";
  Tap(t.input, "Escape");
  ASSERT_TRUE(PumpGtkUntil(b, [&] { return !b.PopupMenuOpen(); }));
}

// A press held past half a second before it comes up, as a long press is held until its menu
// shows or a busy machine shows the menu late: let go off the menu it leaves the menu open;
// let go on an entry it chooses that entry.
TEST(GtkPopupMenu, TheReleaseOfAHeldPressClosesTheMenuOnlyByChoosing) {
  struct Case {
    const char* name;
    bool onFirstEntry;
  };
  for (const Case& c : {Case{"off the menu", false}, Case{"on the first entry", true}}) {
    SCOPED_TRACE(c.name);
    PressedWindow t;
    const std::string why = t.Open();
    if (why.rfind("no display", 0) == 0) GTEST_SKIP() << why;
    ASSERT_EQ(why, "");
    GtkBackend& b = *t.b;
    // The menu's top left lies at the anchor's bottom left; its first entry just below.
    if (c.onFirstEntry) t.input.MoveTo(t.originX + 80, t.originY + 54 + 14);
    Settle(b, 700);
    t.input.Button(1, false);
    Settle(b, 300);
    Message m;
    if (c.onFirstEntry) {
      ASSERT_TRUE(PumpGtkUntil(b, [&] { return TakeMenuMessage(b, m); }));
      EXPECT_EQ(m.id, msg::MenuCommand);
      EXPECT_EQ(m.w, 0u);
      EXPECT_EQ(m.l, 7);
      EXPECT_TRUE(PumpGtkUntil(b, [&] { return !b.PopupMenuOpen(); }));
      continue;
    }
    EXPECT_TRUE(b.PopupMenuOpen()) << "the held press's release closed the menu";
    EXPECT_FALSE(TakeMenuMessage(b, m)) << "the release chose or closed";
    Tap(t.input, "Escape");
    ASSERT_TRUE(PumpGtkUntil(b, [&] { return !b.PopupMenuOpen(); }));
    ASSERT_TRUE(TakeMenuMessage(b, m));
    EXPECT_EQ(m.id, msg::UninitMenuPopup);
  }
}

}  // namespace
}  // namespace plat
