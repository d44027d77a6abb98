// Windows as a session shows them, on a bare X server and under a window manager (openbox):
// a pane's window takes the size and place it is given however it was made, and what belongs
// above a window stays above it when that window comes up.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GtkTestLoop.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/PopupMenu.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

// A session as a person meets it: a bare server, or one that a window manager ran on before
// the program started. GDK learns of a window manager when it first looks and asks again only
// seconds later, so each session's windows are made in a process of their own that starts after
// the session's window manager: the case's body runs in a child of the test, as a death test's
// statement does, and its result is the child's exit status.
struct Session {
  const char* name;
  bool manager;
};
constexpr Session kSessions[] = {{"bare server", false}, {"openbox", true}};

// The child's failures, on the stderr that the parent shows when the child fails.
int ChildStatus() {
  const ::testing::TestResult* result =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int i = 0; i < result->total_part_count(); ++i) {
    const ::testing::TestPartResult& part = result->GetTestPartResult(i);
    if (part.failed())
      std::fprintf(stderr, "%s:%d: %s\n", part.file_name() != nullptr ? part.file_name() : "?",
                   part.line_number(), part.message());
  }
  std::fflush(stderr);
  return ::testing::Test::HasFailure() ? 1 : 0;
}

// The body gets the session's backend and the server's side of it.
template <class Body>
void ExpectInEachSession(Body body) {
  if (std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "not an X11 display";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Session& session : kSessions) {
    SCOPED_TRACE(session.name);
    std::unique_ptr<ScopedWindowManager> manager;
    if (session.manager) {
      manager = std::make_unique<ScopedWindowManager>();
      if (!manager->Ready()) GTEST_SKIP() << "no openbox to manage the windows";
    }
    EXPECT_EXIT(
        {
          [&] {
            auto base = CreateBackend(BackendKind::Gtk);
            ASSERT_TRUE(base) << "no display";
            XTestInput server;
            ASSERT_TRUE(server.Open());
            body(static_cast<GtkBackend&>(*base), server);
          }();
          std::_Exit(ChildStatus());
        },
        ::testing::ExitedWithCode(0), "")
        << "the failures in " << session.name << " are the child's output above";
  }
}

// A pane's window as the program makes one: undecorated, not resizable by the user, owned by
// the main window, made small and given its size afterwards.
WindowDesc PaneDesc(WindowId main) {
  WindowDesc desc{"Kolvane pane", {0, 0, 10, 10}, false, false};
  desc.owner = main;
  desc.toolWindow = true;
  desc.layered = true;
  return desc;
}

void PresentOpaque(GtkBackend& b, WindowId window, int width, int height) {
  std::vector<uint32_t> px(static_cast<size_t>(width) * height, 0xFF3060A0u);
  (void)b.PresentLayered(window, {px.data(), width, height, width}, 1.0f);
}

TEST(GtkWindowSession, APaneWindowTakesEverySizeAndPlaceItIsGiven) {
  ExpectInEachSession([](GtkBackend& b, XTestInput& server) {
    const WindowId main = b.CreateWindow({"Kolvane main", {0, 0, 900, 700}, true, true});
    ASSERT_TRUE(b.ShowWindow(main, true));
    b.Flush();
    struct Order {
      const char* what;
      bool placeFirst;
    };
    for (const Order order :
         {Order{"shown, then placed", false}, Order{"placed, then shown", true}}) {
      SCOPED_TRACE(order.what);
      const WindowId pane = b.CreateWindow(PaneDesc(main));
      ASSERT_NE(pane, 0u);
      const uint32_t id = b.SystemWindowId(pane);
      // Sizes grow and shrink: the first one as opening a pane gives it, then scale changes;
      // the last is given and then moved at once, as a pane kept on the screen is, before the
      // window manager has given the size.
      struct Step {
        Rect want;
        bool movedAfter;
      };
      const Step steps[] = {{{220, 160, 357, 274}, false},
                            {{300, 200, 180, 120}, false},
                            {{260, 180, 420, 300}, true}};
      bool first = true;
      for (const Step& step : steps) {
        const Rect& want = step.want;
        SCOPED_TRACE(std::to_string(want.width) + "x" + std::to_string(want.height));
        if (first && !order.placeFirst) {
          PresentOpaque(b, pane, 10, 10);
          ASSERT_TRUE(b.ShowWindow(pane, true));
          b.Flush();
        }
        if (step.movedAfter) {
          ASSERT_TRUE(
              b.SetClientRect(pane, {want.x + 40, want.y + 30, want.width, want.height}, false));
          ASSERT_TRUE(b.MoveClient(pane, want.x, want.y, false));
        } else {
          ASSERT_TRUE(b.SetClientRect(pane, want, false));
        }
        PresentOpaque(b, pane, want.width, want.height);
        if (first && order.placeFirst) ASSERT_TRUE(b.ShowWindow(pane, true));
        first = false;
        int x = 0, y = 0, width = 0, height = 0;
        const bool reached = PumpFor(b, [&] {
          return server.Geometry(id, x, y, width, height) && width == want.width &&
                 height == want.height && x == want.x && y == want.y;
        });
        EXPECT_TRUE(reached) << "the window stands at " << width << "x" << height << "+" << x << "+"
                             << y;
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        ASSERT_TRUE(server.SizeHints(id, minW, minH, maxW, maxH));
        // What a window manager honours: the size the window has, not the one it was made at.
        EXPECT_EQ(minW, want.width);
        EXPECT_EQ(minH, want.height);
        EXPECT_EQ(maxW, want.width);
        EXPECT_EQ(maxH, want.height);
      }
      b.DestroyWindow(pane);
      b.Flush();
    }
    b.DestroyWindow(main);
    b.Flush();
  });
}

// A pane's window hidden when its pane closes and moved while hidden (a panel opened again at the
// pointer, a dialog centred on the main window) maps where it was moved, not where it was when it
// went: GTK shows a window it showed before at its old place.
TEST(GtkWindowSession, AWindowMovedWhileHiddenShowsWhereItWasMoved) {
  ExpectInEachSession([](GtkBackend& b, XTestInput& server) {
    const WindowId main = b.CreateWindow({"Kolvane main", {0, 0, 900, 700}, true, true});
    ASSERT_TRUE(b.ShowWindow(main, true));
    const WindowId pane = b.CreateWindow(PaneDesc(main));
    const uint32_t id = b.SystemWindowId(pane);
    int x = 0, y = 0, width = 0, height = 0;
    const Rect places[] = {{500, 300, 240, 160}, {700, 420, 240, 160}, {120, 90, 240, 160}};
    for (const Rect& place : places) {
      SCOPED_TRACE(std::to_string(place.x) + "," + std::to_string(place.y));
      ASSERT_TRUE(b.SetClientRect(pane, place, false));
      Settle(b, 100);
      ASSERT_TRUE(b.GetClientOrigin(pane, x, y));
      EXPECT_EQ(x, place.x) << "hidden, it reads back the place it was given";
      EXPECT_EQ(y, place.y);
      PresentOpaque(b, pane, place.width, place.height);
      ASSERT_TRUE(b.ShowWindow(pane, true));
      EXPECT_TRUE(b.IsVisible(pane));
      EXPECT_TRUE(PumpFor(b,
                          [&] {
                            return server.IsMapped(id) &&
                                   server.Geometry(id, x, y, width, height) && x == place.x &&
                                   y == place.y;
                          }))
          << "mapped " << server.IsMapped(id) << " at " << x << "," << y;
      ASSERT_TRUE(b.ShowWindow(pane, false));
      EXPECT_FALSE(b.IsVisible(pane));
      EXPECT_TRUE(PumpFor(b, [&] { return !server.IsMapped(id); }));
    }
    b.DestroyWindow(pane);
    b.DestroyWindow(main);
    b.Flush();
  });
}

// The pointer and a window's place are asked of the server once per turn of the system's events,
// however many widgets ask in between (each button of a pane asked twice on every tick, a round
// trip each, and kept a core a third busy while the pane was up); what the server reports next,
// and what the program itself moves, is read afresh.
TEST(GtkWindowSession, ThePointerAndAWindowsPlaceAreReadAfreshEachTurn) {
  ExpectInEachSession([](GtkBackend& b, XTestInput& server) {
    const WindowId pane = b.CreateWindow(PaneDesc(0));
    ASSERT_TRUE(b.SetClientRect(pane, {200, 150, 120, 90}, false));
    PresentOpaque(b, pane, 120, 90);
    ASSERT_TRUE(b.ShowWindow(pane, true));
    const uint32_t id = b.SystemWindowId(pane);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(PumpFor(b, [&] { return server.Geometry(id, x, y, width, height) && x == 200; }));
    // Moved by the program: its place at once, before the server has it, and still once the
    // server answers.
    ASSERT_TRUE(b.GetClientOrigin(pane, x, y));
    ASSERT_TRUE(b.MoveClient(pane, 400, 260, false));
    ASSERT_TRUE(b.GetClientOrigin(pane, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 260);
    EXPECT_TRUE(PumpFor(
        b, [&] { return server.Geometry(id, x, y, width, height) && x == 400 && y == 260; }));
    ASSERT_TRUE(b.GetClientOrigin(pane, x, y));
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 260);
    // The pointer, moved by the program and by the user.
    ASSERT_TRUE(b.GetPointerPosition(x, y));
    ASSERT_TRUE(b.WarpPointer(31, 47));
    ASSERT_TRUE(b.GetPointerPosition(x, y));
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 47);
    server.MoveTo(613, 401);
    server.Sync();
    EXPECT_TRUE(PumpFor(b, [&] { return b.GetPointerPosition(x, y) && x == 613 && y == 401; }))
        << "at " << x << "," << y;
    b.DestroyWindow(pane);
    b.Flush();
  });
}

// A pop-up menu over the main window, a dialog of GTK's own over it (as the file dialogs are)
// and a pane's window: whatever the program raises, shows or focuses next, the menu stays on
// top, the dialog above the program's windows and the pane above the main window. On a bare
// server the menu was buried under the main window raised by the click that opened it, and
// held the pointer there where nobody saw it.
TEST(GtkWindowSession, MenusDialogsAndPanesStayAboveTheWindowTheyBelongTo) {
  ExpectInEachSession([](GtkBackend& b, XTestInput& server) {
    SetActiveBackend(&b);
    const WindowId main = b.CreateWindow({"Kolvane main", {0, 0, 900, 700}, true, true});
    std::vector<uint32_t> grey(900 * 700, 0xFF808080u);
    ASSERT_TRUE(b.Present(main, {grey.data(), 900, 700, 900}, {0, 0, 900, 700}));
    ASSERT_TRUE(b.ShowWindow(main, true));
    const WindowId pane = b.CreateWindow(PaneDesc(main));
    ASSERT_TRUE(b.SetClientRect(pane, {120, 140, 240, 180}, false));
    PresentOpaque(b, pane, 240, 180);
    ASSERT_TRUE(b.ShowWindow(pane, true));
    GtkWidget* dialog = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(dialog), "Kolvane dialog");
    gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(GetNativeWindowLookup()(main)));
    gtk_window_set_default_size(GTK_WINDOW(dialog), 220, 120);
    gtk_window_move(GTK_WINDOW(dialog), 420, 300);
    gtk_widget_show(dialog);
    const auto mainId = b.SystemWindowId(main), paneId = b.SystemWindowId(pane);
    const unsigned long dialogId = server.FindWindow("Kolvane dialog");
    ASSERT_TRUE(PumpFor(b, [&] {
      return server.IsMapped(mainId) && server.IsMapped(paneId) && server.IsMapped(dialogId);
    }));
    Settle(b, 200);
    PopupMenu menu;
    menu.token = 3;
    menu.items.push_back({PopupMenuItem::Kind::Plain, "Duplicate", "", false, false, true, {}});
    menu.items.push_back({PopupMenuItem::Kind::Plain, "Merge Down", "", false, false, true, {}});
    ASSERT_TRUE(ShowPopupMenu(main, menu, PopupAnchor{{600, 500, 80, 20}, 6, 0, 0, 0, false}));
    ASSERT_TRUE(PumpFor(b, [&] {
      return b.PopupMenuSystemId() != 0 && server.IsMapped(b.PopupMenuSystemId());
    })) << "the menu never showed";
    const unsigned long menuId = b.PopupMenuSystemId();
    const auto place = [&](unsigned long id) { return server.StackPlace(server.TopLevelOf(id)); };
    struct Step {
      const char* what;
      bool (*act)(GtkBackend&, WindowId main, WindowId pane);
    };
    const Step steps[] = {
        {"the menu just shown", [](GtkBackend&, WindowId, WindowId) { return true; }},
        {"the main window focused, as a click's release does",
         [](GtkBackend& g, WindowId m, WindowId) { return g.FocusWindow(m); }},
        {"the main window raised",
         [](GtkBackend& g, WindowId m, WindowId) { return g.RaiseWindow(m); }},
        {"the pane raised", [](GtkBackend& g, WindowId, WindowId p) { return g.RaiseWindow(p); }},
        {"the pane shown again",
         [](GtkBackend& g, WindowId, WindowId p) { return g.ShowWindow(p, true); }},
        {"the pane focused", [](GtkBackend& g, WindowId, WindowId p) { return g.FocusWindow(p); }},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      ASSERT_TRUE(step.act(b, main, pane));
      Settle(b, 300);
      EXPECT_GT(place(menuId), place(dialogId)) << "the menu is on top";
      EXPECT_GT(place(dialogId), place(paneId)) << "the dialog above the program's windows";
      EXPECT_GT(place(paneId), place(mainId)) << "the pane above the main window";
      // What a person sees where the menu hangs: the menu, not the main window's grey.
      int mx = 0, my = 0, mw = 0, mh = 0;
      ASSERT_TRUE(server.Geometry(menuId, mx, my, mw, mh));
      EXPECT_NE(server.ScreenPixel(mx + mw / 2, my + mh / 2), 0x808080ul);
    }
    gtk_widget_destroy(dialog);
    b.DestroyWindow(pane);
    b.DestroyWindow(main);
    b.Flush();
    SetActiveBackend(nullptr);
  });
}

}  // namespace
}  // namespace plat
