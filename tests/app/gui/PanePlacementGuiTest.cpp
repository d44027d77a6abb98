// Where panes open in the program's own window, driven through the X test extension: Tool
// Settings (an instant click on its pod) and Tool Presets (a 100 ms press) open wholly on the
// screen, inside the main window and clear of every pod; a text prompt stands on its own
// ground over the main window and takes a typed name; a reference, a scrap and a canvas view
// opened in turn each take a spot of their own; the toolbox panel shows its title. The screen
// as the panes stand is put together from the windows' own pixels and kept as PNGs for a person
// to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AppManagersReach.h"
#include "ClientShot.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/MonitorQueries.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/pods/CKV3Pod.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"

namespace paneplacegui {

// Each test queues a script of steps, lets the running program work through them and then judges
// what they recorded. The steps send pointer and key input, wait until a pane shows, and copy
// rectangles and pixels into locals of the test. Those locals are declared outside the app's
// block, because the app is destroyed before the checks begin. Rectangles are compared in screen
// coordinates, so pod areas are shifted by the main window's origin first. Step order matters: a
// measuring step follows pointers that the wait before it has proved to be there.
constexpr uint64_t kTimeout = 120'000'000;
constexpr PaneId kToolSettings = 150200;
constexpr PaneId kToolPresets = 112160;
constexpr PaneId kToolbox = 150550;
constexpr uint32_t kShowStringPrompt = 0xB2DFA199u;

// The comparisons are strict, so rectangles that merely share an edge do not meet: with a.right at
// 100 and b.left at 100, 100 > 100 is false. A pane may therefore stand flush against a pod.
bool Meets(const IRect& a, const IRect& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}
// Here equal edges are allowed, so a pane that touches the border of the outer rectangle from
// within still counts as inside.
bool Inside(const IRect& a, const IRect& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

// A window's place and pixels on the screen.
struct Seen {
  // The right and bottom edges come from the size of the captured picture, so the width of this
  // rectangle is also the row length of the pixels, which are stored row by row from the top.
  IRect rect{};
  std::vector<uint32_t> pixels;
};

class PlacementApp final : public appgui::WindowScriptApp {
 public:
  PlacementApp() : WindowScriptApp(kTimeout) {
    sleepMsPerPass = 2;
    stepInMouseLoops = true;
  }
  CKV3PodManager* Pods() { return appgui::PodsOf(*this); }
  CKV3ReferenceManager* References() { return appgui::ReferencesOf(*this); }
  // The cast turns both a panel that is not there and one of another type into null, so callers
  // have one case to test for.
  CKV3Pane* Pane(PaneId id) {
    return dynamic_cast<CKV3Pane*>(GetUiManager()->GetPanel(id, nullptr, 0, nullptr));
  }
  // A pane without a palette window of its own does not count as shown. The measuring steps rely
  // on this: once a wait on this has passed, they use the pane and its palette window with no
  // further check.
  static bool Shown(CKV3Pane* pane) {
    return pane != nullptr && pane->GetTransformWidget() != nullptr &&
           pane->GetTransformWidget()->IsVisible() != 0 && pane->GetPaletteWindow() != nullptr;
  }
  IPoint MainOrigin() {
    IPoint origin{};
    // The client area's corner (0, 0) is turned into its screen position. With no main window the
    // origin stays at zero.
    if (Main() != nullptr) Main()->ClientToScreen(origin);
    return origin;
  }
  IPoint Middle(uint32_t podId) {
    return appgui::PodMiddle(Pods() != nullptr ? Pods()->FindPod(podId) : nullptr);
  }
  // Every pod and docked pop-up shown, on the screen.
  std::vector<IRect> PodAreas() {
    std::vector<PaneClearArea> areas;
    std::vector<IRect> out;
    if (Pods() == nullptr) return out;
    // The areas arrive relative to the main window and are moved by its origin: with the origin at
    // (100, 50), an area starting at (10, 20) becomes one starting at (110, 70).
    Pods()->GetClearAreas(areas);
    const IPoint o = MainOrigin();
    for (const PaneClearArea& a : areas)
      out.push_back({a.area.left + o.x, a.area.top + o.y, a.area.right + o.x, a.area.bottom + o.y});
    return out;
  }
  IRect MainRect() {
    IRect r{};
    // No origin is added here, unlike in PodAreas. The result is held directly against the
    // rectangles from Look, which take their corner from GetClientRect too.
    if (Main() != nullptr) Main()->GetClientRect(r);
    return r;
  }
  IRect WorkArea() {
    // With no main window this stays all zero, and a pane with a real width cannot lie inside
    // that, so the check fails instead of passing by accident.
    IRect r{};
    if (Main() != nullptr) (void)GetMonitorWorkArea(r, Main()->GetHandle());
    return r;
  }
  Seen Look(CPaletteWindow* window) {
    Seen seen;
    if (window == nullptr) return seen;
    window->GetClientRect(seen.rect);
    int w = 0, h = 0;
    // A failed capture leaves no pixels behind, which lets a test tell it from a real picture by
    // asking whether the list is empty.
    if (!Gtk().CaptureClient(window->GetHandle(), seen.pixels, w, h)) seen.pixels.clear();
    seen.rect.right = seen.rect.left + w;
    seen.rect.bottom = seen.rect.top + h;
    return seen;
  }
  // The screen as the display server shows it.
  void Shoot(std::vector<uint32_t>& out, int& w, int& h) {
    // Clearing first means that a missing input or a failed screen read leaves an empty picture
    // and not an old one.
    out.clear();
    std::vector<unsigned long> screen;
    if (input == nullptr || !input->ScreenPixels(screen, w, h)) return;
    // The alpha byte is forced to opaque, so a screen value of 0x00EBE8E3 is stored as 0xFFEBE8E3.
    for (unsigned long p : screen) out.push_back(0xFF000000u | static_cast<uint32_t>(p));
  }
  void AddPicture(int32_t width, int32_t height) {
    appgui::AddReferencePicture(References(), width, height);
  }

 protected:
  bool Ready() override {
    // These are the same pointers that the script's wait on the Settings pod follows without
    // testing them.
    return Pods() != nullptr && Pods()->FindPod(pod_id::kSettings) != nullptr &&
           Pods()->FindPod(pod_id::kSettings)->GetWidget() != nullptr;
  }
};

// Both members are filled in one script step, so a pane is judged against the pods that stood
// beside it at that moment. The set can change as panes open and close, because a pod stands in
// for its closed panel.
struct PanePlace {
  IRect rect{};
  std::vector<IRect> pods;  // shown while the pane is open
};

TEST(PanePlacementGui, ToolSettingsAndToolPresetsOpenOnTheScreenClearOfThePods) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  // The steps write into these locals by reference, and they outlive the app, which is gone when
  // the checks read them.
  PanePlace settings, presets;
  IRect main{}, work{};
  std::vector<uint32_t> shot;
  int shotW = 0, shotH = 0;
  bool timedOut = false, finished = false;
  size_t failedStep = 0;
  start.BeforeApp();
  {
    PlacementApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    s.push_back(appgui::ScriptPause(20));
    // A panel a start brings back open is closed first: its pod stands in for it again.
    s.push_back(appgui::ScriptRun([&app] {
      for (PaneId id : {kToolSettings, kToolPresets})
        if (PlacementApp::Shown(app.Pane(id))) (void)app.Pane(id)->Close(0, 1, 0);
    }));
    s.push_back(appgui::ScriptWait([&app] {
      // The click that follows needs a pod on the screen, so the script waits until closing the
      // panel has brought it back.
      CWidget* pod = app.Pods()->FindPod(pod_id::kSettings)->GetWidget();
      return pod->IsVisible() != 0;
    }));
    s.push_back(appgui::ScriptPause(20));
    // An instant click on the Settings pod.
    s.push_back(appgui::ScriptMove([&app] { return app.Middle(pod_id::kSettings); }));
    s.push_back(appgui::ScriptButton(1, true));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(
        appgui::ScriptWait([&app] { return PlacementApp::Shown(app.Pane(kToolSettings)); }));
    // The wait proves that the pane is visible; the pause lets the program go on for a while
    // before its place is measured.
    s.push_back(appgui::ScriptPause(40));
    s.push_back(appgui::ScriptRun([&] {
      settings.rect = app.Look(app.Pane(kToolSettings)->GetPaletteWindow()).rect;
      settings.pods = app.PodAreas();
    }));
    // A 100 ms press on the Presets pod.
    s.push_back(appgui::ScriptMove([&app] { return app.Middle(pod_id::kPresets); }));
    s.push_back(appgui::ScriptButton(1, true));
    // The sleep stands as its own step between press and release, so the button stays down for at
    // least 100 ms.
    s.push_back(appgui::ScriptRun([] { plat::SleepMs(100); }));
    s.push_back(appgui::ScriptButton(1, false));
    s.push_back(appgui::ScriptWait([&app] { return PlacementApp::Shown(app.Pane(kToolPresets)); }));
    s.push_back(appgui::ScriptPause(40));
    s.push_back(appgui::ScriptRun([&] {
      presets.rect = app.Look(app.Pane(kToolPresets)->GetPaletteWindow()).rect;
      presets.pods = app.PodAreas();
      // The main window and the work area are read once, and both panes are judged against this
      // one reading.
      main = app.MainRect();
      work = app.WorkArea();
      app.Shoot(shot, shotW, shotH);
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    // The flags are copied out because the app ends with this block.
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  // The picture is saved ahead of the checks, since a failing ASSERT leaves the test at once and
  // would leave nothing to look at.
  appgui::SaveClientShot(shot, shotW, shotH, "tool-settings-and-presets.png");
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  for (const PanePlace* pane : {&settings, &presets}) {
    SCOPED_TRACE(pane == &settings ? "Tool Settings" : "Tool Presets");
    // A pane that was never measured still has an all-zero rectangle, which could slip through the
    // checks below, so the test stops here.
    ASSERT_GT(pane->rect.right, pane->rect.left);
    EXPECT_TRUE(Inside(pane->rect, work)) << "off the screen's work area";
    EXPECT_TRUE(Inside(pane->rect, main)) << "hangs off the main window";
    // With no pods the loop below would have nothing to compare and would pass without proving
    // anything.
    ASSERT_FALSE(pane->pods.empty());
    for (const IRect& pod : pane->pods) EXPECT_FALSE(Meets(pane->rect, pod)) << "covers a pod";
  }
  EXPECT_FALSE(Meets(settings.rect, presets.rect)) << "the second lies on the first";
}

TEST(PanePlacementGui, APromptOnItsGroundPanesInTurnAndATitle) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  Seen prompt;
  IRect main{};
  std::vector<IRect> cards;
  std::string toolboxTitle;
  int titleInk = 0;
  std::vector<uint32_t> promptShot, cardsShot;
  int promptW = 0, promptH = 0, cardsW = 0, cardsH = 0;
  bool promptClosed = false, timedOut = false, finished = false;
  size_t failedStep = 0;
  // The command receives the address of this setup, so it is declared outside the app's block and
  // outlives the app.
  CKV3StringPromptSetup setup(0xFFFFFFFFu, IPoint{}, gCString(), -1,
                              gCString(u"Name of the new category:"), -1);
  start.BeforeApp();
  {
    PlacementApp app;
    start.AppMade();
    app.input = &start.Input();
    auto& s = app.script;
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun(
        [&] { (void)app.GetUiManager()->HandleCommand(kShowStringPrompt, &setup, nullptr); }));
    s.push_back(appgui::ScriptWait([&app] { return PlacementApp::Shown(app.Pane(101000)); }));
    s.push_back(appgui::ScriptPause(30));
    s.push_back(appgui::ScriptRun([&] {
      prompt = app.Look(app.Pane(101000)->GetPaletteWindow());
      main = app.MainRect();
      app.Shoot(promptShot, promptW, promptH);
    }));
    // The keys go to whatever has the keyboard, so this relies on the prompt being ready to take
    // typing as soon as it stands.
    appgui::ScriptTap(s, {"F", "l", "o", "w", "e", "r", "s", "Return"});
    s.push_back(appgui::ScriptWait([&app] { return !PlacementApp::Shown(app.Pane(101000)); }));
    // This step comes after the wait for the prompt to go, so the flag stays false if the prompt
    // never closes.
    s.push_back(appgui::ScriptRun([&] { promptClosed = true; }));
    // A reference, a scrap and a canvas view, one after another.
    s.push_back(appgui::ScriptRun([&] { app.AddPicture(300, 200); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] { (void)app.References()->NewScrapReference(); }));
    s.push_back(appgui::ScriptPause(20));
    s.push_back(appgui::ScriptRun([&] { (void)app.References()->NewSubCanvasReference(); }));
    // The count must be exactly 3, so the program has to start without references of its own.
    s.push_back(appgui::ScriptWait([&app] { return app.References()->Count() == 3; }));
    s.push_back(appgui::ScriptPause(40));
    s.push_back(appgui::ScriptRun([&] {
      for (int32_t i = 0; i < app.References()->Count(); ++i)
        cards.push_back(app.Look(app.References()->At(i)->GetPaletteWindow()).rect);
      app.Shoot(cardsShot, cardsW, cardsH);
    }));
    // The toolbox panel's title on its bar.
    s.push_back(
        appgui::ScriptRun([&] { (void)app.GetUiManager()->ShowPanel(kToolbox, 0, nullptr, 0); }));
    s.push_back(appgui::ScriptWait([&app] { return PlacementApp::Shown(app.Pane(kToolbox)); }));
    s.push_back(appgui::ScriptPause(30));
    s.push_back(appgui::ScriptRun([&] {
      CKV3Pane* toolbox = app.Pane(kToolbox);
      auto* title =
          dynamic_cast<CTxWidget*>(toolbox->GetTransformWidget()->FindChildById(kPaneTitleTextId));
      // Leaving here keeps the title text empty and the ink count at 0, so the two checks at the
      // end report the missing title.
      if (title == nullptr) return;
      gCString text;
      title->GetText(text);
      toolboxTitle = text.ToUtf8().CStr();
      const Seen seen = app.Look(toolbox->GetPaletteWindow());
      IRect r{0, 0, title->GetWidth(), title->GetHeight()};
      // The result is used as a screen rectangle: the loops take off the window's own corner to
      // get picture positions. With the window at 400 and the title's left edge at 412, x starts
      // at 12.
      title->LocalToWindowRect(r);
      const int w = seen.rect.right - seen.rect.left;
      for (int y = r.top - seen.rect.top; y < r.bottom - seen.rect.top; ++y)
        for (int x = r.left - seen.rect.left; x < r.right - seen.rect.left; ++x) {
          // The title's box may reach past the picture, and positions outside it must not be
          // turned into an index.
          if (x < 0 || y < 0 || x >= w || y >= seen.rect.bottom - seen.rect.top) continue;
          const uint32_t p = seen.pixels[static_cast<size_t>(y * w + x)];
          // A pixel counts as ink when all three colour channels are below 0x80. Dark grey
          // 0x404040 counts, while the light ground 0xEBE8E3 and a pure red do not.
          if (((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && (p & 0xFF) < 0x80)
            ++titleInk;
        }
    }));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
    failedStep = app.failedStep;
  }
  start.EndSession();
  appgui::SaveClientShot(promptShot, promptW, promptH, "text-prompt-over-the-window.png");
  appgui::SaveClientShot(cardsShot, cardsW, cardsH, "reference-scrap-view-in-turn.png");
  EXPECT_FALSE(timedOut) << "stopped at step " << failedStep;
  EXPECT_TRUE(finished);
  // The prompt: over the main window, on its own ground between its text and its field.
  ASSERT_FALSE(prompt.pixels.empty());
  EXPECT_TRUE(Inside(prompt.rect, main)) << "the prompt opened off the main window";
  const int pw = prompt.rect.right - prompt.rect.left;
  // The frame's ground is 0xEBE8E3; the canvas paper that showed through it is lighter.
  auto near = [](uint32_t c, uint32_t want) {
    for (int shift : {0, 8, 16})
      if (std::abs(static_cast<int>((c >> shift) & 0xFF) -
                   static_cast<int>((want >> shift) & 0xFF)) > 3)
        return false;
    return true;
  };
  int ground = 0, counted = 0;
  // Every fourth pixel of the row is sampled, leaving 20 at either end. A prompt 300 wide gives x
  // from 20 to 276, which is 65 samples.
  for (int x = 20; x < pw - 20; x += 4) {
    // Row 36 is fixed, so the prompt has to be at least 37 rows tall for this index to be valid.
    const uint32_t p = prompt.pixels[static_cast<size_t>(36 * pw + x)];
    ++counted;
    if (near(p, 0xEBE8E3u)) ++ground;
  }
  EXPECT_EQ(ground, counted) << "the prompt's row between text and field shows no ground";
  EXPECT_TRUE(promptClosed) << "Return did not take the typed name";
  // The cards: none on another's spot, each mostly in sight.
  ASSERT_EQ(cards.size(), 3u);
  auto area = [](const IRect& r) {
    // The sides are widened before multiplying so that the product, and its double further down,
    // cannot overflow 32 bits.
    return static_cast<int64_t>(r.right - r.left) * static_cast<int64_t>(r.bottom - r.top);
  };
  // Letting j run below i compares each pair once: 1 with 0, 2 with 0 and 2 with 1.
  for (size_t i = 0; i < cards.size(); ++i)
    for (size_t j = 0; j < i; ++j) {
      SCOPED_TRACE(testing::Message() << i << " against " << j);
      const IRect both{std::max(cards[i].left, cards[j].left), std::max(cards[i].top, cards[j].top),
                       std::min(cards[i].right, cards[j].right),
                       std::min(cards[i].bottom, cards[j].bottom)};
      // The test for a real overlap is needed because two negative sides multiply to a positive
      // area. Cards spanning 0 to 100 and 150 to 250 on both axes give sides of -50 and would
      // otherwise count as sharing 2500.
      const int64_t shared = both.right > both.left && both.bottom > both.top ? area(both) : 0;
      // The smaller card sets the limit: if it covers 60000 pixels, the shared part must stay
      // below 30000. A card with no area fails too, since 0 is not less than 0.
      EXPECT_LT(2 * shared, std::min(area(cards[i]), area(cards[j])))
          << "more than half of one card lies under the other";
    }
  EXPECT_EQ(toolboxTitle, "Toolbox");
  EXPECT_GT(titleInk, 5) << "the toolbox's title is not drawn";
}

}  // namespace paneplacegui
