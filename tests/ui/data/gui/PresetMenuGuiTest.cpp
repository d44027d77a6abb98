// The tool menu as a person sees it: a real GtkMenu over the main window with the fixed
// commands, "Add Preset to Toolbox" greyed and a category of presets as a sub-menu. A key choice
// reaches the preset manager and runs its command; a preset chosen in the sub-menu is applied;
// Escape closes the menu without a choice. The screenshot is kept beside the program.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/TestPaths.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/PresetTestSupport.h"

namespace presetmenugui {

using namespace presettest;

template <class F>
bool PumpFor(plat::GtkBackend& b, F done) {
  const uint64_t start = plat::MicroClock();
  while (!done()) {
    b.Flush();
    if (plat::MicroClock() - start > 5'000'000) return false;
    plat::SleepMs(5);
  }
  return true;
}

void Settle(plat::GtkBackend& b, int ms) {
  const uint64_t start = plat::MicroClock();
  while (plat::MicroClock() - start < static_cast<uint64_t>(ms) * 1000) {
    b.Flush();
    plat::SleepMs(5);
  }
}

void Tap(XTestInput& input, const char* key) {
  input.Key(key, true);
  input.Key(key, false);
}

class PresetMenuGui : public PresetStand {
 protected:
  void SetUp() override {
    std::string error;
    gtk = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!gtk) GTEST_SKIP() << "no display: " << error;
    PresetStand::SetUp();
    // The main window on the display server, not the headless backend.
    main.reset();
    plat::SetActiveBackend(gtk.get());
    main = std::make_unique<uidatatest::MainWindowOfTest>();
    GetUiDataManagers().SetPresets(&presets);
  }
  void TearDown() override {
    if (!gtk) return;
    main.reset();
    PresetStand::TearDown();
    gtk.reset();
  }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*gtk); }
  // The posted menu message, handed to the menu manager as the application does.
  bool TakeMenuMessage(plat::Message& out) {
    plat::Message m;
    while (Gtk().Queue().TryTake(m))
      if (m.id == plat::msg::MenuCommand || m.id == plat::msg::UninitMenuPopup) {
        out = m;
        return true;
      }
    return false;
  }

  std::unique_ptr<plat::Backend> gtk;
  CKV3PresetManager presets;
};

TEST_F(PresetMenuGui, ToolMenuPopsChoosesACommandAppliesAPresetAndClosesOnEscape) {
  XTestInput input;
  ASSERT_TRUE(input.Open());
  std::filesystem::create_directories(UserPresets("Oil Brush") + "Brushes");
  CKV4CreatePresetData soft(Text("Soft"), Text("Brushes"));
  oil.grain = 0.625f;
  ASSERT_EQ(presets.CreatePreset(&soft, nullptr), kStatusOk);
  oil.grain = 0.25f;

  const plat::WindowId win = main->Window()->GetHandle();
  ASSERT_EQ(main->Window()->Show(1), kStatusOk);
  std::vector<uint32_t> shot;
  int w = 0, h = 0;
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return Gtk().CaptureClient(win, shot, w, h) && w >= 400; }));
  ASSERT_TRUE(Gtk().FocusWindow(win));
  Settle(Gtk(), 200);

  // The menu at the pointer, over the window.
  int originX = 0, originY = 0;
  ASSERT_TRUE(Gtk().GetClientOrigin(win, originX, originY));
  input.MoveTo(originX + 30, originY + 20);
  Settle(Gtk(), 100);
  ASSERT_EQ(presets.ShowToolMenu(), kStatusOk);
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return Gtk().PopupMenuOpen(); }));
  Settle(Gtk(), 500);
  if (GdkPixbuf* pixels =
          gdk_pixbuf_get_from_window(gdk_get_default_root_window(), originX, originY, 400, 300)) {
    const std::string path = std::string(testpaths::kShotDir) + "/tool_menu.png";
    EXPECT_TRUE(gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(pixels);
  }
  // Down reaches "Reset Current Tool", the first entry.
  Tap(input, "Down");
  Tap(input, "Return");
  plat::Message m;
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return TakeMenuMessage(m); }));
  ASSERT_EQ(m.id, plat::msg::MenuCommand);
  // The owner answered the choice itself.
  EXPECT_EQ(menus.HandleMenuMessage(m), kStatusHandled);
  ASSERT_EQ(presetUi.commands.size(), 1u);
  EXPECT_EQ(presetUi.commands[0].id, kCmdResetCurrentTool);
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return !Gtk().PopupMenuOpen(); }));

  // Up wraps to the category's sub-menu; its first entry applies the preset.
  ASSERT_EQ(presets.ShowToolMenu(), kStatusOk);
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return Gtk().PopupMenuOpen(); }));
  Settle(Gtk(), 300);
  Tap(input, "Up");
  Tap(input, "Right");
  Settle(Gtk(), 300);
  Tap(input, "Return");
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return TakeMenuMessage(m); }));
  ASSERT_EQ(m.id, plat::msg::MenuCommand);
  EXPECT_EQ(menus.HandleMenuMessage(m), kStatusHandled);
  EXPECT_FLOAT_EQ(oil.grain, 0.625f);
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return !Gtk().PopupMenuOpen(); }));

  // Escape: no choice, no command.
  ASSERT_EQ(presets.ShowToolMenu(), kStatusOk);
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return Gtk().PopupMenuOpen(); }));
  Settle(Gtk(), 300);
  Tap(input, "Escape");
  ASSERT_TRUE(PumpFor(Gtk(), [&] { return TakeMenuMessage(m); }));
  EXPECT_EQ(m.id, plat::msg::UninitMenuPopup);
  EXPECT_EQ(menus.HandleMenuMessage(m), kStatusOk);
  EXPECT_EQ(presetUi.commands.size(), 1u);
}

}  // namespace presetmenugui
