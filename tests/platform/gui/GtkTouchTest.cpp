// Touch sequences on a GTK window. No display server used in tests has a touch screen, so the
// test hands the window's drawing area touch events of its own making, as GDK would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/PenDevice.h"
#include "platform/gtk/GtkBackend.h"

namespace plat {
namespace {

using K = TouchContacts;

class GtkTouch : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    base_ = CreateBackend(BackendKind::Gtk, &error);
    if (!base_) GTEST_SKIP() << "no display: " << error;
    window_ = base_->CreateWindow({"touch test", {0, 0, 200, 120}, false, true});
    ASSERT_NE(window_, 0u);
    // The window's drawing area is the child of the top-level window of that title.
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i != nullptr; i = i->next) {
      const char* title = gtk_window_get_title(GTK_WINDOW(i->data));
      if (title != nullptr && std::string(title) == "touch test")
        area_ = gtk_bin_get_child(GTK_BIN(i->data));
    }
    g_list_free(all);
    ASSERT_NE(area_, nullptr);
    Drain();
  }
  void TearDown() override {
    if (base_) base_->DestroyWindow(window_);
  }
  // One touch event of a sequence at a window point; the screen point is 1000 pixels further.
  bool Send(GdkEventType type, uintptr_t sequence, double x, double y, bool emulating) {
    GdkEvent* e = gdk_event_new(type);
    e->touch.sequence = reinterpret_cast<GdkEventSequence*>(sequence);
    e->touch.x = x;
    e->touch.y = y;
    e->touch.x_root = x + 1000;
    e->touch.y_root = y + 1000;
    e->touch.emulating_pointer = emulating;
    gboolean handled = FALSE;
    g_signal_emit_by_name(area_, "touch-event", e, &handled);
    gdk_event_free(e);
    return handled != FALSE;
  }
  // The touch and left-button messages posted since the last call.
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (base_->Queue().TryTake(m)) {
      if (m.window == window_ && (m.id == msg::Touch || m.id == msg::LButtonDown ||
                                  m.id == msg::LButtonUp || m.id == msg::MouseMove))
        out.push_back(m);
    }
    return out;
  }
  static std::vector<uint32_t> Kinds(const Message& m) {
    std::vector<uint32_t> kinds;
    if (const auto* t = dynamic_cast<const TouchContacts*>(m.payload.get()))
      for (const K::Contact& c : t->contacts) kinds.push_back(c.kind);
    return kinds;
  }

  std::unique_ptr<Backend> base_;
  WindowId window_ = 0;
  GtkWidget* area_ = nullptr;
};

TEST_F(GtkTouch, EveryFingerTravelsInEachMessageAndTheEmulatingOneDrivesTheLeftButton) {
  struct Step {
    GdkEventType type;
    uintptr_t sequence;
    double x, y;
    bool emulating;
    std::vector<uint32_t> kinds;  // empty: no message at all
    uint32_t mouse;               // 0: no mouse message
  };
  const uint32_t P = K::Primary;
  const Step steps[] = {
      {GDK_TOUCH_BEGIN, 1, 10, 20, true, {K::Down | P}, msg::LButtonDown},
      {GDK_TOUCH_BEGIN, 2, 50, 20, false, {K::Move | P, K::Down}, 0},
      {GDK_TOUCH_UPDATE, 1, 12, 22, true, {K::Move | P, K::Move}, msg::MouseMove},
      {GDK_TOUCH_CANCEL, 2, 50, 20, false, {K::Move | P, K::Up}, 0},
      {GDK_TOUCH_END, 1, 13, 23, true, {K::Up | P}, msg::LButtonUp},
      // A sequence that began before the window took touches is not ours.
      {GDK_TOUCH_UPDATE, 3, 30, 30, false, {}, 0},
  };
  uint32_t firstId = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(static_cast<int>(s.sequence));
    EXPECT_TRUE(Send(s.type, s.sequence, s.x, s.y, s.emulating));
    const std::vector<Message> ms = Drain();
    if (s.kinds.empty()) {
      EXPECT_TRUE(ms.empty());
      continue;
    }
    ASSERT_EQ(ms.size(), s.mouse != 0 ? 2u : 1u);
    ASSERT_EQ(ms[0].id, msg::Touch);
    EXPECT_EQ(Kinds(ms[0]), s.kinds);
    const auto& contacts = static_cast<const TouchContacts&>(*ms[0].payload).contacts;
    // The first finger keeps its id; each contact carries its own last screen point.
    if (firstId == 0) firstId = contacts[0].id;
    EXPECT_EQ(contacts[0].id, firstId);
    EXPECT_NE(firstId, 0u);
    if (s.sequence == 1) {
      EXPECT_FLOAT_EQ(contacts[0].x, (s.x + 1000) * 100);
    }
    if (contacts.size() == 2) {
      EXPECT_NE(contacts[1].id, firstId);
      EXPECT_FLOAT_EQ(contacts[1].x, 1050 * 100);
    }
    if (s.mouse != 0) {
      EXPECT_EQ(ms[1].id, s.mouse);
      EXPECT_EQ(PointX(ms[1].l), static_cast<int>(s.x));
      EXPECT_EQ(PointY(ms[1].l), static_cast<int>(s.y));
      EXPECT_EQ(base_->IsKeyDown(vk::LButton), s.mouse != msg::LButtonUp);
    }
  }
}

}  // namespace
}  // namespace plat
