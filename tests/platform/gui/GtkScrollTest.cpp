// Scrolling on a GTK window: wheel clicks and smooth scrolling both become wheel messages in steps
// of 120. The test hands the window's drawing area scroll events of its own making, as GDK would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class GtkScroll : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    base_ = CreateBackend(BackendKind::Gtk, &error);
    if (!base_) GTEST_SKIP() << "no display: " << error;
    window_ = base_->CreateWindow({"scroll test", {0, 0, 200, 120}, false, true});
    ASSERT_NE(window_, 0u);
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i != nullptr; i = i->next) {
      const char* title = gtk_window_get_title(GTK_WINDOW(i->data));
      if (title != nullptr && std::string(title) == "scroll test")
        area_ = gtk_bin_get_child(GTK_BIN(i->data));
    }
    g_list_free(all);
    ASSERT_NE(area_, nullptr);
    Deltas();
  }
  void TearDown() override {
    if (base_) base_->DestroyWindow(window_);
  }
  void Send(GdkScrollDirection direction, double dx = 0, double dy = 0) {
    GdkEvent* e = gdk_event_new(GDK_SCROLL);
    e->scroll.direction = direction;
    e->scroll.delta_x = dx;
    e->scroll.delta_y = dy;
    e->scroll.x_root = 40;
    e->scroll.y_root = 30;
    gboolean handled = FALSE;
    g_signal_emit_by_name(area_, "scroll-event", e, &handled);
    gdk_event_free(e);
  }
  // The deltas of the wheel messages posted since the last call.
  std::vector<int> Deltas() {
    std::vector<int> out;
    Message m;
    while (base_->Queue().TryTake(m)) {
      if (m.window == window_ && m.id == msg::MouseWheel) out.push_back(WheelDelta(m.w));
    }
    return out;
  }

  std::unique_ptr<Backend> base_;
  WindowId window_ = 0;
  GtkWidget* area_ = nullptr;
};

TEST_F(GtkScroll, ClicksAndGatheredSmoothScrollingGiveStepsOf120) {
  Send(GDK_SCROLL_UP);
  Send(GDK_SCROLL_DOWN);
  EXPECT_EQ(Deltas(), (std::vector<int>{120, -120}));

  // Smooth deltas: one unit is one step; upwards is a negative y.
  struct Case {
    const char* what;
    std::vector<double> dy;
    std::vector<int> deltas;
  };
  const Case cases[] = {
      {"two halves make a step", {-0.5, -0.5}, {120}},
      {"a large move gives several steps at once", {2.0}, {-240}},
      {"a turn drops what was gathered the other way", {-0.75, 0.75}, {}},
      {"no number moves nothing, and gathering goes on", {-0.5, kNaN, -0.5}, {120}},
      {"neither does an endless one", {std::numeric_limits<double>::infinity(), 1.0}, {-120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Send(GDK_SCROLL_SMOOTH, 0, 0);
    GdkEvent* stop = gdk_event_new(GDK_SCROLL);
    stop->scroll.direction = GDK_SCROLL_SMOOTH;
    stop->scroll.is_stop = TRUE;
    gboolean handled = FALSE;
    g_signal_emit_by_name(area_, "scroll-event", stop, &handled);
    gdk_event_free(stop);
    for (double dy : c.dy) Send(GDK_SCROLL_SMOOTH, 0, dy);
    EXPECT_EQ(Deltas(), c.deltas);
  }
}

}  // namespace
}  // namespace plat
