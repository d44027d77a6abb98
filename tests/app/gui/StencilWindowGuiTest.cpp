// Stencils in the program's own window, driven through the X test extension: a stencil loaded
// from a stream is moved with the space bar held and turned with Alt, a stroke painted across it
// is held back under it, its menu (a right click) hides it and, shown again, removes it; a
// ruler is stretched by its far end; the stencils pod held down shows the stencil library's
// menu, whose category entry loads the library's file as a stencil.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OwnLockFolder.h"
#include "WindowScriptApp.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilRequest.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "support/ScopedEnvironment.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"

namespace stencilwindowgui {

constexpr uint64_t kStencilGuiTimeout = 90'000'000;
constexpr uint32_t kLoadFromStream = 0xB2DFA1DDu;
constexpr uint32_t kShowAllStencils = 0xB2DFA104u;
constexpr uint32_t kRulerAtPoint = 0xB2DFA1B9u;
constexpr uint32_t kStencilsPod = 109020u;

class StencilApp final : public appgui::WindowScriptApp {
 public:
  StencilApp() : WindowScriptApp(kStencilGuiTimeout) { sleepMsPerPass = 2; }

  CKV3FrisketManager* Stencils() {
    CKV3UIManager* ui = GetUiManager();
    return ui ? dynamic_cast<CKV3FrisketManager*>(ui->GetManager(UiManagerSlot::kStencil))
              : nullptr;
  }
  CKV3PodManager* Pods() {
    CKV3UIManager* ui = GetUiManager();
    return ui ? dynamic_cast<CKV3PodManager*>(ui->GetManager(UiManagerSlot::kPod)) : nullptr;
  }
  // The screen point at the middle of a widget (a widget's window frame is the screen's), or
  // at an offset from it.
  static IPoint MiddleOf(CWidget* widget, IPoint offset = {0, 0}) {
    if (widget == nullptr) return {-1, -1};
    IPoint at{widget->GetWidth() / 2 + offset.x, widget->GetHeight() / 2 + offset.y};
    widget->LocalToWindow(at);
    return at;
  }
  // The main window's client picture.
  bool Shot(std::vector<uint32_t>* pixels) {
    int w = 0, h = 0;
    if (!Capture(*pixels, w, h)) return false;
    width = w;
    height = h;
    return w > 0 && h > 0;
  }

  int width = 0, height = 0;

 protected:
  bool Ready() override { return Stencils() != nullptr; }
};

using appgui::ScriptStep;
ScriptStep Move(std::function<IPoint()> at) { return appgui::ScriptMove(std::move(at)); }
ScriptStep Press(unsigned button, bool down) { return appgui::ScriptButton(button, down); }
ScriptStep KeyStep(const char* key, bool down) { return appgui::ScriptKey(key, down); }
ScriptStep Reading(std::function<void()> run) { return appgui::ScriptRun(std::move(run)); }
ScriptStep WaitFor(std::function<bool()> until) { return appgui::ScriptWait(std::move(until)); }
void Tap(std::vector<ScriptStep>& s, const char* key, int times = 1) {
  appgui::ScriptTap(s, {key}, times);
}

// A grey picture as the stencil's image: full coverage, in the form the program reads.
bool WriteMaskPng(gCStream* out, int32_t w, int32_t h) {
  CImage8 mask;
  if (mask.Create(w, h) != kStatusOk) return false;
  CImNav8 nav(&mask);
  if (!nav.IsLocked()) return false;
  nav.Fill(255);
  return SaveImageAs(out, &mask, gCString(u"PNG"), ImageSaveParams()) == kStatusOk;
}

// The pixels of a client row between two x, of one picture that differ from another's.
size_t DifferingOnRow(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width,
                      int y, int x0, int x1) {
  size_t n = 0;
  for (int x = x0; x < x1; ++x) {
    const size_t i = static_cast<size_t>(y * width + x);
    if (i < a.size() && i < b.size() && a[i] != b[i]) ++n;
  }
  return n;
}

void SaveClientShot(const std::vector<uint32_t>& pixels, int w, int h, const std::string& name) {
  CImage captured(w, h);
  {
    CImNav out(&captured);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t c = 0; c < w; ++c) out.Row(y)[c] = pixels[static_cast<size_t>(y * w + c)];
  }
  widgetgui::SaveShot(captured, name.c_str());
}

struct Seen {
  int32_t count = -1;
  IPoint middle{};
  float rotation = 0;
  uint32_t visible = 9;
  float rulerLength = 0;
  gCString name;
  uint32_t mode = 9;
};

TEST(StencilWindowGui, MoveTurnHoldBackHideRemoveStretchAndTheLibrary) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  // A new user's settings, and a home of the test's own for the library's folder.
  ScopedTempFolder folder;
  ScopedEnvVar config{"XDG_CONFIG_HOME", folder.Path() + "/config"};
  ScopedEnvVar data{"XDG_DATA_HOME", folder.Path() + "/data"};
  ScopedEnvVar home{"HOME", folder.Path() + "/home"};
  std::filesystem::create_directories(folder.Path() + "/home/Documents");
  std::vector<Seen> seen;
  std::vector<std::vector<uint32_t>> shots;
  std::vector<std::string> menuLabels, libraryLabels;
  std::vector<std::string> checkedLabels;
  IRect heldRect{};
  IPoint clientOrigin{};
  int strokeY = 0, strokeX0 = 0, strokeX1 = 0;
  bool timedOut = false, finished = false;
  size_t failedWait = 0;
  int w = 0, h = 0;
  appgui::OwnLockFolder lockFolder;
  {
    StencilApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    CFrisketWidget* stencil = nullptr;
    CFrisketWidget* ruler = nullptr;
    gCMemFile png;
    auto note = [&app, &seen](CFrisketWidget* s) {
      Seen n;
      n.count = app.Stencils()->GetFrisketCount();
      if (s != nullptr && app.Stencils()->IndexOfFrisket(s) >= 0) {
        n.middle = StencilApp::MiddleOf(s);
        n.rotation = s->GetRotation();
        n.visible = s->IsVisible();
        n.rulerLength = s->GetRulerLength();
        n.name = s->GetName();
        n.mode = s->GetMode();
      }
      seen.push_back(n);
    };
    auto shoot = [&app, &shots] {
      std::vector<uint32_t> pixels;
      if (app.Shot(&pixels)) shots.push_back(pixels);
    };
    auto labelsOf = [](const plat::PopupMenu& menu, std::vector<std::string>* out,
                       std::vector<std::string>* checked) {
      for (const plat::PopupMenuItem& item : menu.items) {
        if (item.kind == plat::PopupMenuItem::Kind::Separator) continue;
        out->push_back(item.label);
        if (checked && item.checked) checked->push_back(item.label);
      }
    };
    auto& s = app.script;
    // The pencil; the library's category with one picture, found at the next scan.
    s.push_back(Reading([&app] {
      (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolPencil, 1);
      gCFolderRef user;
      if (CKV3FileLocationManager::GetDefaultFolder(kLocationStencils, &user, 1) == kStatusOk) {
        gCString path;
        user.GetPath(&path);
        const std::string shapes = std::string(path.ToUtf8().CStr()) + "/Shapes";
        std::filesystem::create_directories(shapes);
        gCMemFile star;
        if (WriteMaskPng(&star, 90, 60)) {
          std::ofstream out(shapes + "/Star.png", std::ios::binary);
          out.write(reinterpret_cast<const char*>(star.GetData()),
                    static_cast<std::streamsize>(star.GetSize()));
        }
      }
      if (CKV3ResourceCollection* library = app.Stencils()->GetLibrary()) (void)library->Rescan();
    }));
    s.push_back(Reading(shoot));  // 0: the painting before
    // A stencil of 240 x 160 in the middle of the view, as a stream load places it.
    s.push_back(Reading([&app, &png, &stencil] {
      ASSERT_TRUE(WriteMaskPng(&png, 240, 160));
      (void)png.Rewind();
      CWidget* container = app.Stencils()->GetContainer();
      IPoint middle = StencilApp::MiddleOf(app.Canvas()->GetViewWidget());
      container->WindowToLocal(middle);
      StencilRequest request;
      request.stream = &png;
      request.x = middle.x;
      request.y = middle.y;
      (void)app.GetUiManager()->HandleCommand(kLoadFromStream, &request, nullptr);
      stencil = request.widget;
    }));
    s.push_back(WaitFor([&stencil] { return stencil != nullptr && stencil->IsVisible() != 0; }));
    s.push_back(Reading([&] {
      note(stencil);  // seen 0: placed
    }));
    s.push_back(Reading(shoot));  // 1: placed
    // The space bar held: a drag moves it 100 pixels right (pressed beside its pin).
    s.push_back(Move([&stencil] { return StencilApp::MiddleOf(stencil, {40, 30}); }));
    s.push_back(KeyStep("space", true));
    s.push_back(Press(1, true));
    IPoint fromPoint{};  // where the next drag begins
    IPoint* from = &fromPoint;
    s.push_back(Reading([&stencil, from] { *from = StencilApp::MiddleOf(stencil, {40, 30}); }));
    for (int dx = 20; dx <= 100; dx += 20)
      s.push_back(Move([from, dx] { return IPoint{from->x + dx, from->y}; }));
    s.push_back(Press(1, false));
    s.push_back(KeyStep("space", false));
    s.push_back(Reading([&] { note(stencil); }));  // seen 1: moved
    // Alt held: a drag from right of the pin to below it turns it a quarter.
    s.push_back(Reading([&stencil, from] { *from = StencilApp::MiddleOf(stencil); }));
    s.push_back(Move([from] { return IPoint{from->x + 70, from->y}; }));
    s.push_back(KeyStep("Alt_L", true));
    s.push_back(Press(1, true));
    for (int step = 1; step <= 6; ++step)
      s.push_back(Move([from, step] {
        const double a = step * 3.14159265358979 / 12.0;
        return IPoint{from->x + static_cast<int32_t>(std::lround(70 * std::cos(a))),
                      from->y + static_cast<int32_t>(std::lround(70 * std::sin(a)))};
      }));
    s.push_back(Press(1, false));
    s.push_back(KeyStep("Alt_L", false));
    s.push_back(Reading([&] { note(stencil); }));  // seen 2: turned
    s.push_back(Reading(shoot));                   // 2: moved and turned
    // A stroke across it, from well left of it to well right of it.
    s.push_back(Reading([&] {
      *from = StencilApp::MiddleOf(stencil);
      IPoint corner{0, 0};
      stencil->LocalToWindow(corner);
      heldRect = {corner.x, corner.y, corner.x + stencil->GetWidth(),
                  corner.y + stencil->GetHeight()};
      strokeY = from->y;
      clientOrigin = {0, 0};
      app.Main()->ClientToScreen(clientOrigin);
      strokeX0 = heldRect.left - 150;
      strokeX1 = heldRect.right + 150;
    }));
    s.push_back(Move([&] { return IPoint{strokeX0, strokeY}; }));
    s.push_back(Press(1, true));
    for (int i = 1; i <= 12; ++i)
      s.push_back(Move([&, i] {
        return IPoint{strokeX0 + (strokeX1 - strokeX0) * i / 12, strokeY};
      }));
    s.push_back(Press(1, false));
    // A right click: the stencil's menu, its mode ticked; four up from its end is "Hidden".
    s.push_back(Move([from] { return IPoint{from->x + 30, from->y + 40}; }));
    s.push_back(Press(3, true));
    s.push_back(Press(3, false));
    s.push_back(WaitFor([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(Reading([&] {
      CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
      if (menus && menus->CurrentMenu())
        labelsOf(*menus->CurrentMenu(), &menuLabels, &checkedLabels);
    }));
    Tap(s, "Up", 4);
    Tap(s, "Return");
    s.push_back(WaitFor([&stencil] { return stencil->IsVisible() == 0; }));
    s.push_back(WaitFor([&app] { return !app.Gtk().PopupMenuOpen(); }));
    s.push_back(Reading([&] { note(stencil); }));  // seen 3: hidden
    s.push_back(Reading(shoot));                   // 3: the stroke, held back where it lay
    // Shown again; its menu's last entry removes it.
    s.push_back(Reading(
        [&app] { (void)app.GetUiManager()->HandleCommand(kShowAllStencils, nullptr, nullptr); }));
    s.push_back(WaitFor([&stencil] { return stencil->IsVisible() != 0; }));
    s.push_back(Move([from] { return IPoint{from->x + 30, from->y + 40}; }));
    s.push_back(Press(3, true));
    s.push_back(Press(3, false));
    s.push_back(WaitFor([&app] { return app.Gtk().PopupMenuOpen(); }));
    Tap(s, "Up");
    Tap(s, "Return");
    s.push_back(WaitFor([&app] { return app.Stencils()->GetFrisketCount() == 0; }));
    s.push_back(Reading([&] {
      stencil = nullptr;
      note(nullptr);  // seen 4: removed
    }));
    // A ruler across the middle, stretched 80 pixels by its far end.
    s.push_back(Reading([&] {
      CWidget* container = app.Stencils()->GetContainer();
      IPoint middle = StencilApp::MiddleOf(app.Canvas()->GetViewWidget());
      container->WindowToLocal(middle);
      StencilRequest request;
      request.x = middle.x;
      request.y = middle.y;
      (void)app.GetUiManager()->HandleCommand(kRulerAtPoint, &request, nullptr);
      ruler = request.widget;
    }));
    s.push_back(WaitFor([&ruler] { return ruler != nullptr && ruler->IsVisible() != 0; }));
    s.push_back(Reading([&] {
      note(ruler);  // seen 5: the ruler
      // The far end: the middle of the widget's points that answer as it.
      int64_t sx = 0, sy = 0, n = 0;
      for (int32_t y = 0; y < ruler->GetHeight(); y += 2)
        for (int32_t x = 0; x < ruler->GetWidth(); x += 2)
          if (ruler->HitTestRulerEnd(IPoint{x, y}) == 1) {
            sx += x;
            sy += y;
            ++n;
          }
      IPoint end{n ? static_cast<int32_t>(sx / n) : 0, n ? static_cast<int32_t>(sy / n) : 0};
      ruler->LocalToWindow(end);
      *from = end;
    }));
    s.push_back(Move([from] { return *from; }));
    s.push_back(Press(1, true));
    for (int dx = 20; dx <= 80; dx += 20)
      s.push_back(Move([from, dx] { return IPoint{from->x + dx, from->y}; }));
    s.push_back(Press(1, false));
    s.push_back(Reading([&] { note(ruler); }));  // seen 6: stretched
    s.push_back(Reading(shoot));                 // 4: the ruler
    s.push_back(Reading([&app, &ruler] {
      (void)app.Stencils()->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
      ruler = nullptr;
    }));
    // The stencils pod held down: the library's menu; its last entry is the category, whose
    // first item comes in as a stencil of mask only.
    s.push_back(Move([&app] {
      CKV3Pod* pod = app.Pods() ? app.Pods()->FindPod(kStencilsPod) : nullptr;
      return StencilApp::MiddleOf(pod ? pod->GetWidget() : nullptr);
    }));
    s.push_back(Press(1, true));
    s.push_back(WaitFor([&app] { return app.Gtk().PopupMenuOpen(); }));
    s.push_back(Press(1, false));
    s.push_back(Reading([&] {
      CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
      if (menus && menus->CurrentMenu()) labelsOf(*menus->CurrentMenu(), &libraryLabels, nullptr);
    }));
    Tap(s, "Up");
    Tap(s, "Right");
    Tap(s, "Return");
    s.push_back(WaitFor([&app] { return app.Stencils()->GetFrisketCount() == 1; }));
    s.push_back(
        Reading([&] { note(app.Stencils()->GetFrisketAt(0)); }));  // seen 7: from the library
    s.push_back(Reading(shoot));                                   // 5: the library's stencil
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedWait = app.failedStep;
    w = app.width;
    h = app.height;
  }
  session.reset();
  EXPECT_FALSE(timedOut) << "stopped at step " << failedWait;
  EXPECT_TRUE(finished);
  for (size_t i = 0; i < shots.size(); ++i)
    SaveClientShot(shots[i], w, h, "stencil-window-" + std::to_string(i) + ".png");
  ASSERT_EQ(seen.size(), 8u) << "the script did not reach its end";
  // Placed, then moved by the drag with the space bar.
  EXPECT_EQ(seen[0].count, 1);
  EXPECT_NEAR(seen[1].middle.x - seen[0].middle.x, 100, 4);
  EXPECT_NEAR(seen[1].middle.y - seen[0].middle.y, 0, 4);
  // Turned a quarter with Alt (the sense the screen's y runs).
  const float turned = seen[2].rotation - std::floor(seen[2].rotation);
  EXPECT_TRUE(std::fabs(turned - 0.25f) < 0.03f || std::fabs(turned - 0.75f) < 0.03f) << turned;
  // The menu of a stencil in mode 0, "Mask" ticked; "Hidden" chose to hide it.
  EXPECT_EQ(checkedLabels, std::vector<std::string>{"Mask"});
  ASSERT_GE(menuLabels.size(), 4u);
  EXPECT_EQ(menuLabels[menuLabels.size() - 4], "Hidden");
  EXPECT_EQ(seen[3].visible, 0u);
  // The stroke painted beside the stencil and not under it.
  ASSERT_GE(shots.size(), 4u);
  // The pictures are of the client area: from screen points.
  heldRect = {heldRect.left - clientOrigin.x, heldRect.top - clientOrigin.y,
              heldRect.right - clientOrigin.x, heldRect.bottom - clientOrigin.y};
  strokeX0 -= clientOrigin.x;
  strokeX1 -= clientOrigin.x;
  strokeY -= clientOrigin.y;
  const int inside0 = heldRect.left + 20, inside1 = heldRect.right - 20;
  const size_t outside =
      DifferingOnRow(shots[0], shots[3], w, strokeY, strokeX0 + 20, heldRect.left - 20) +
      DifferingOnRow(shots[0], shots[3], w, strokeY, heldRect.right + 20, strokeX1 - 20);
  const size_t under = DifferingOnRow(shots[0], shots[3], w, strokeY, inside0, inside1);
  EXPECT_GT(outside, 200u) << "the stroke painted beside the stencil";
  EXPECT_LT(under, static_cast<size_t>((inside1 - inside0) / 10)) << "and was held back under it";
  // Removed by its menu's last entry.
  EXPECT_EQ(seen[4].count, 0);
  // The ruler's far end drawn 80 pixels out: its length grows by as much at zoom 1.
  EXPECT_GT(seen[5].rulerLength, 0.0f);
  EXPECT_NEAR(seen[6].rulerLength - seen[5].rulerLength, 80.0f, 6.0f);
  // The library's menu: its commands, then the category; its item loaded as mask only.
  ASSERT_FALSE(libraryLabels.empty());
  EXPECT_EQ(libraryLabels.front(), "Load Stencil From Disk");
  EXPECT_EQ(libraryLabels.back(), "Shapes");
  EXPECT_EQ(seen[7].count, 1);
  EXPECT_EQ(std::string(seen[7].name.ToUtf8().CStr()), "Star");
  EXPECT_EQ(seen[7].mode, 0u);
}

}  // namespace stencilwindowgui
