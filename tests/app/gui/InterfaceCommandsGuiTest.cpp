// The canvas commands as a person gives them: keys pressed at the X server reach the program's
// own window, its shortcuts run "Canvas Zoom Out" and then "Canvas Reset All", and the painting
// shows smaller and then as it was; "Tool Size +10%" makes the current tool bigger; "Retract All
// Panels" hides the corner panels and shows them again. The window's pixels are read back from the
// display server and kept as PNGs for a person to look at.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ClientShot.h"
#include "SentInput.h"
#include "WindowTestStart.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"

namespace ifcmdgui {

struct Shot {
  std::vector<uint32_t> pixels;
  int w = 0;
  int h = 0;
  float scale = 0.0f;
  float toolSize = 0.0f;
};

class KeyApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || GetUiManager() == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    ++idles;
    // The display server's events reach the backend between passes.
    plat::SleepMs(10);
    if (idles == 20) {
      IPoint origin{0, 0};
      main->ClientToScreen(origin);
      x->MoveTo(origin.x + 200, origin.y + 200);  // the pointer over the window: its keys
    }
    if (idles == 40) (void)Capture(main, &before);
    if (idles == 45) Key("minus", true);
    if (idles == 47) Key("minus", false);
    if (idles == 80) (void)Capture(main, &zoomed);
    if (idles == 85) Key("Control_L", true);
    if (idles == 87) Key("0", true);
    if (idles == 89) Key("0", false);
    if (idles == 91) Key("Control_L", false);
    if (idles == 130) (void)Capture(main, &reset);
    if (idles == 135) Key("bracketright", true);
    if (idles == 137) Key("bracketright", false);
    if (idles == 170) {
      (void)Capture(main, &bigger);
      // "Retract All Panels", as its menu entry gives it: the corner panels go, then come back.
      (void)GetUiManager()->HandleCommand(0xB2DFA0A5u, nullptr, nullptr);
    }
    if (idles == 200) {
      (void)Capture(main, &retracted);
      (void)GetUiManager()->HandleCommand(0xB2DFA0A5u, nullptr, nullptr);
    }
    if (idles == 230) {
      (void)Capture(main, &returned);
      done = true;
      static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
    }
    return ticked;
  }

  XTestInput* x = nullptr;
  bool done = false;
  Shot before, zoomed, reset, bigger, retracted, returned;

 private:
  void Key(const char* name, bool down) { appgui::SendKey(*x, name, down); }
  bool Capture(CWinWindow* main, Shot* shot) {
    (void)GetEngine()->HandleMessage(0xFF001067u, 0, reinterpret_cast<uint64_t>(&shot->scale), 0);
    ToolPropertyRecord size{kToolSizeProperty, -1.0f};
    (void)GetEngine()->HandleMessage(0xFF000025u, 0, reinterpret_cast<uint64_t>(&size), 0);
    shot->toolSize = size.value;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    return gtk.CaptureClient(main->GetHandle(), shot->pixels, shot->w, shot->h);
  }
  int32_t idles = 0;
};

void Save(const Shot& shot, const char* file) {
  appgui::SaveClientShot(shot.pixels, shot.w, shot.h, file);
}

TEST(InterfaceCommandsGui, CanvasAndToolKeysAndRetractedPanelsInTheRunningProgram) {
  // A new user's settings and bindings: the default shortcuts.
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  KeyApp app;
  app.x = &start.Input();
  start.AppMade();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  Save(app.before, "canvas-before-zoom.png");
  Save(app.zoomed, "canvas-zoomed-out.png");
  Save(app.reset, "canvas-reset-all.png");
  ASSERT_FALSE(app.before.pixels.empty());
  ASSERT_FALSE(app.zoomed.pixels.empty());
  ASSERT_FALSE(app.reset.pixels.empty());
  EXPECT_LT(app.zoomed.scale, app.before.scale) << "the key zoomed the view out";
  EXPECT_NE(app.before.pixels, app.zoomed.pixels) << "the window shows the smaller painting";
  EXPECT_EQ(app.reset.scale, app.before.scale) << "Control+0 brought the view back";
  EXPECT_EQ(app.before.pixels, app.reset.pixels) << "and the window shows it as it was";
  // "]" is "Tool Size +10%": the current tool's size rises by 0.1.
  Save(app.bigger, "tool-size-up.png");
  ASSERT_FALSE(app.bigger.pixels.empty());
  EXPECT_GT(app.reset.toolSize, 0.0f);
  EXPECT_NEAR(app.bigger.toolSize, app.reset.toolSize + 0.1f, 1e-5f);
  Save(app.retracted, "panels-retracted.png");
  Save(app.returned, "panels-returned.png");
  ASSERT_FALSE(app.retracted.pixels.empty());
  ASSERT_FALSE(app.returned.pixels.empty());
  EXPECT_NE(app.retracted.pixels, app.bigger.pixels) << "the corner panels went";
  // The menu bar comes back where its pod places it (a pixel or two from where it stood, on
  // its shaded face), so the middle of the bar is looked at: the paper shows there while the
  // bar is away, and the bar again once it is back.
  const size_t bar = static_cast<size_t>(25 * app.bigger.w + 200);
  EXPECT_NE(app.retracted.pixels[bar], app.bigger.pixels[bar]);
  EXPECT_NE(app.returned.pixels[bar], app.retracted.pixels[bar]) << "and came back";
}

// "Add Swatch Category" opens the one-line prompt in the running program; the name typed at the
// X server and confirmed with Return becomes a category of the swatch library.
class PromptApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || GetUiManager() == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    ++idles;
    plat::SleepMs(10);
    if (idles == 20) {
      IPoint origin{0, 0};
      main->ClientToScreen(origin);
      x->MoveTo(origin.x + 300, origin.y + 250);
    }
    if (idles == 40) (void)GetUiManager()->HandleCommand(0xB2DFA0E0u, nullptr, nullptr);
    if (idles <= 40) return ticked;
    // The name is typed once the prompt stands, and the category looked for until it is made:
    // on a busy machine the prompt and the keys come when they come.
    if (shownAt == 0) {
      promptShown = GetUiManager()->GetPanel(101000, nullptr, 0, nullptr) != nullptr;
      if (promptShown) shownAt = idles;
      if (idles > 1000) Finish(main);
      return ticked;
    }
    const int32_t since = idles - shownAt;
    const char* keys[] = {"d", "u", "s", "k"};
    for (int i = 0; i < 4; ++i) {
      if (since == 35 + 4 * i) Key(keys[i], true);
      if (since == 37 + 4 * i) Key(keys[i], false);
    }
    if (since == 65) Key("Return", true);
    if (since == 67) Key("Return", false);
    if (since > 67) {
      if (CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches())
        made = swatches->GetCollection() != nullptr &&
               swatches->GetCollection()->GetCategoryByName(gCString(u"dusk")) != nullptr;
      // The category comes with the prompt's close: looked at a while longer for the picture.
      if (made && madeAt == 0) madeAt = idles;
      if ((madeAt != 0 && idles - madeAt >= 20) || since > 1000) Finish(main);
    }
    return ticked;
  }

  XTestInput* x = nullptr;
  bool done = false;
  bool promptShown = false;
  bool made = false;
  Shot after;

 private:
  void Key(const char* name, bool down) { appgui::SendKey(*x, name, down); }
  void Finish(CWinWindow* main) {
    (void)Capture(main, &after);
    done = true;
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
  }
  bool Capture(CWinWindow* main, Shot* shot) {
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    return gtk.CaptureClient(main->GetHandle(), shot->pixels, shot->w, shot->h);
  }
  int32_t idles = 0;
  int32_t shownAt = 0, madeAt = 0;
};

TEST(InterfaceCommandsGui, ATypedNameBecomesASwatchCategory) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  PromptApp app;
  app.x = &start.Input();
  start.AppMade();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  Save(app.after, "category-named.png");
  EXPECT_TRUE(app.promptShown);
  EXPECT_TRUE(app.made) << "the typed name is a category of the swatch library";
}

}  // namespace ifcmdgui
