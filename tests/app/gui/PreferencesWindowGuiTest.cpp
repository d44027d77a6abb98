// The preferences panel in the running program: its command opens it with the shipped tint
// presets and the user's own, a person opens the style page by its title bar, clicks a preset
// and presses OK at the X server, and the interface takes the preset's tint.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "PaneScreenPoint.h"
#include "SentInput.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace prefswindowgui {
namespace {

// Two tests work the preferences panel in the live program, each with its own kind of app. The
// first app counts its idle passes and acts at fixed counts: it writes a user preset, opens the
// panel, clicks through to OK and notes the interface tint along the way. The second queues script
// steps that wait on the state of the pages and read the text shown by their sliders. In both, a
// click goes to a screen point worked out from the widget's place in the pane, because the input
// is sent at the level of the display server.
constexpr uint32_t kPresetTint = 0xFF3366CCu;

// The user's own preset file, written with the swatch writer once the program's strings stand.
bool WriteUserPreset() {
  gCFolderRef folder;
  gCFRef path;
  // The folder has to be found before the file name can be appended to it, and the short-circuit
  // keeps that order: a failed lookup skips the append.
  if (CKV3PrefStyleEntry::GetUserTintFolder(&folder, 1) != 0 ||
      folder.Append(CKV3PrefStyleEntry::TintFileName(), &path) != 0)
    return false;
  gCFile out;
  if (out.Open(&path, FileAccessMode::kWrite) != 0) return false;
  SwatchList records;
  auto record = std::make_unique<CKV3SwatchInfo>(0xFFFFFFFFu);
  record->colour = kPresetTint;
  record->name = gCString(u"Harbour");
  // The list takes over ownership of the record, so it must not be used through the old pointer
  // after this.
  records.push_back(std::move(record));
  CKV3SwatchManager writer;
  const bool written = writer.WriteSwatches(0xFFFFFFFFu, &out, &records) == 0;
  // Close stands first in the condition so that the file is closed even when writing failed.
  // Success needs both, since buffered data may not reach the disk until the close.
  return out.Close() == 0 && written;
}

class PrefsWindowApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    // The program's own idle work runs first in each pass, and its status is what the passes
    // return until Finish.
    const gCStatus ticked = CDWXApp::OnIdle();
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    // Passes are not counted until the window, engine, UI manager and canvas view exist, so the
    // fixed counts below measure time from a usable program. Once done is set, later passes do
    // nothing more.
    if (main == nullptr || engine == nullptr || GetUiManager() == nullptr || done) return ticked;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return ticked;
    ++idles;
    // Each counted pass lasts at least 10 ms, so the step at 20 comes no sooner than 200 ms in and
    // the last one, at 180, no sooner than 1.8 s.
    plat::SleepMs(10);
    if (idles == 20) {
      // The preset is written ten passes before the panel is opened, so the file is already there
      // when the panel gathers its rows.
      written = WriteUserPreset();
      tintBefore = GetUiManager()->GetInterfaceTint();
    }
    if (idles == 30) (void)GetUiManager()->HandleCommand(0xB2DFA0BBu, nullptr, nullptr);
    if (idles == 80) {
      pane = dynamic_cast<CKV3PreferencesPane*>(
          GetUiManager()->GetPanel(prefs_ids::kPane, nullptr, 0, nullptr));
      style = pane != nullptr ? dynamic_cast<CKV3PrefStyleEntry*>(pane->Entries().GetAtChecked(
                                    pane->IndexOfEntry(prefs_ids::kStylePage)))
                              : nullptr;
      // Exactly one user row is expected, the one written at pass 20. Anything else ends the run
      // here, and the checks after Run see the values that were never filled in.
      if (style == nullptr || style->UserRows().Count() != 1) return Finish(main);
      ClickAt(main, style->FindControl(prefs_ids::kTitleButton)->GetWidget());
    }
    // ClickAt only presses. Releasing two passes later lets the program handle the press in
    // between, and the same pairing is used at 112 and 142.
    if (idles == 82) Button(false);
    if (idles == 110) {
      opened = style->IsCollapsed() == 0;
      // The shipped presets come first; the second of them stands in view.
      builtIn = style->BuiltInRows().Count();
      // Index 1 is the second shipped preset. With fewer than two of them the user's own row is
      // clicked instead.
      CWidget* row = builtIn > 1 ? style->BuiltInRows().GetAtChecked(1)->GetWidget()
                                 : style->UserRows().GetAtChecked(0)->GetWidget();
      // The row's colour is read before the click, as the value to expect later. If the chip is
      // not found it stays 0, which the test asserts against.
      if (auto* chip = dynamic_cast<CCoWidget*>(row->FindChildById(119031u)))
        (void)chip->GetColour(expected);
      ClickAt(main, row);
    }
    if (idles == 112) Button(false);
    if (idles == 140) {
      // The chosen colour and the interface tint are read together before OK is pressed, so the
      // test can show that the click changed the swatch and not yet the program.
      chosen = style->SwatchColour(124957u);
      tintBeforeOk = GetUiManager()->GetInterfaceTint();
      ClickAt(main, pane->FindControl(kControlPaneOkId)->GetWidget());
    }
    if (idles == 142) Button(false);
    if (idles == 180) {
      tintAfter = GetUiManager()->GetInterfaceTint();
      return Finish(main);
    }
    return ticked;
  }

  XTestInput* x = nullptr;
  bool done = false;
  bool written = false;
  bool opened = false;
  uint32_t chosen = 0, expected = 0, tintBefore = 0, tintBeforeOk = 0, tintAfter = 0;
  int32_t builtIn = 0;
  // These two point at objects that belong to the program. After Run the test compares style with
  // null and does not follow it.
  CKV3PreferencesPane* pane = nullptr;
  CKV3PrefStyleEntry* style = nullptr;

 private:
  gCStatus Finish(CWinWindow* main) {
    // The flag is set before the close request because more idle passes may come while the window
    // is closing.
    done = true;
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
    return 0;
  }
  // Moves to the middle of the widget and presses; the release follows two passes later.
  void ClickAt(CWinWindow* main, CWidget* widget) {
    // The point starts in the middle of the widget and gains each parent's offset on the way up.
    // In a widget of 80 by 20 it is (40, 10), and with the widget at (5, 30) in a plain parent it
    // becomes (45, 40). The root itself is still applied before the loop stops.
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane->GetRootWidget()) break;
    }
    CXFormWidget* transform = pane->GetTransformWidget();
    // The pane can be turned and scaled, so the point goes through the transform as floats and is
    // rounded to whole pixels afterwards.
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    // The transform's result is relative to its own widget, so that widget's place has to be added
    // as well.
    transform->LocalToParent(at);
    // A pane in a palette window of its own is placed on that window.
    IPoint origin{};
    if (CPaletteWindow* own = pane->GetPaletteWindow())
      own->ClientToScreen(origin);
    else
      main->ClientToScreen(origin);
    x->MoveTo(origin.x + at.x, origin.y + at.y);
    // The pause gives the program's window time to receive the move before the press arrives at
    // the new place.
    plat::SleepMs(30);
    Button(true);
  }
  void Button(bool down) { appgui::SendButton(*x, 1, down); }
  int32_t idles = 0;
};

TEST(PreferencesWindowGui, ATintPresetAndOkTintTheRunningProgram) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  PrefsWindowApp app;
  app.x = &start.Input();
  // BeforeApp has to come before the app is constructed and AppMade after it; Run follows once
  // both are done.
  start.AppMade();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  ASSERT_TRUE(app.written) << "the user's preset file";
  ASSERT_NE(app.style, nullptr) << "the command opened no preferences panel with its preset";
  EXPECT_TRUE(app.opened) << "the title bar's click opened the style page";
  EXPECT_EQ(app.builtIn, 9) << "the program's own presets";
  ASSERT_NE(app.expected, 0u);
  // The preset must differ from the starting tint, or the final comparison would hold even if OK
  // had done nothing.
  EXPECT_NE(app.expected, app.tintBefore);
  EXPECT_EQ(app.chosen, app.expected) << "the preset's click reached the tint swatch";
  EXPECT_EQ(app.tintBeforeOk, app.tintBefore) << "nothing changes before OK";
  EXPECT_EQ(app.tintAfter, app.expected) << "OK gave the interface the preset's tint";
}

}  // namespace
}  // namespace prefswindowgui

namespace prefswindowgui {
namespace {

class PrefsScriptApp final : public appgui::WindowScriptApp {
 public:
  PrefsScriptApp() : WindowScriptApp(60'000'000) { sleepMsPerPass = 2; }
  CKV3PreferencesPane* Pane() {
    return GetUiManager() != nullptr ? dynamic_cast<CKV3PreferencesPane*>(GetUiManager()->GetPanel(
                                           prefs_ids::kPane, nullptr, 0, nullptr))
                                     : nullptr;
  }
  // A page that is not in the pane has a negative index, which is turned into null here before it
  // can reach the checked access.
  CKV3PreferenceEntry* Page(uint32_t id) {
    CKV3PreferencesPane* pane = Pane();
    return pane != nullptr && pane->IndexOfEntry(id) >= 0
               ? pane->Entries().GetAtChecked(pane->IndexOfEntry(id))
               : nullptr;
  }
  // The middle of a page's title bar on the screen.
  IPoint Title(uint32_t page) {
    // Pane, page and title button may each be missing. The point (-1, -1) stands for that, the
    // same value PaneScreenPoint gives when it has no widget to work from.
    CKV3PreferenceEntry* entry = Page(page);
    CKV2Control* title = entry != nullptr ? entry->FindControl(prefs_ids::kTitleButton) : nullptr;
    return Pane() != nullptr && title != nullptr
               ? appgui::PaneScreenPoint(*Pane(), title->GetWidget())
               : IPoint{-1, -1};
  }
  // The pane's own window as the display server shows it (the main window's when it has none).
  bool CapturePane(std::vector<uint32_t>& pixels, int& w, int& h) {
    CPaletteWindow* own = Pane() != nullptr ? Pane()->GetPaletteWindow() : nullptr;
    return own != nullptr ? Gtk().CaptureClient(own->GetHandle(), pixels, w, h)
                          : Capture(pixels, w, h);
  }
  // This returns the text as the slider's edit field shows it, units included, and not the
  // slider's value. A missing page, slider or field gives an empty string, which matches none of
  // the expected texts.
  std::u16string Field(uint32_t page, uint32_t id) {
    CKV3PreferenceEntry* entry = Page(page);
    auto* slider = dynamic_cast<CKV4Slider*>(entry != nullptr ? entry->FindControl(id) : nullptr);
    gCString text;
    if (slider != nullptr && slider->ValueEdit() != nullptr) slider->ValueEdit()->GetText(text);
    return std::u16string(text.Text());
  }
  std::u16string Label(uint32_t page, uint32_t id) {
    CKV3PreferenceEntry* entry = Page(page);
    CKV2Control* slider = entry != nullptr ? entry->FindControl(id) : nullptr;
    // The label is a child of the slider's widget, found by its id, so the name beside the slider
    // is read from what the panel really holds.
    auto* text =
        slider != nullptr
            ? dynamic_cast<CTxWidget*>(slider->GetWidget()->FindChildById(CKV4Slider::kLabelId))
            : nullptr;
    gCString shown;
    if (text != nullptr) text->GetText(shown);
    return std::u16string(shown.Text());
  }
};

// One click is queued as five steps, with pauses so that the move and the press are handled before
// the next event is sent. The point is a function because the pane does not exist yet when the
// steps are queued.
void ClickAt(std::vector<appgui::ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptPause(5));
  s.push_back(appgui::ScriptButton(1, false));
}

// The advanced and panels pages opened by clicks on their titles: the backup count shows as a
// whole number, and the panel page's sliders name what they set and show their units.
TEST(PreferencesWindowGui, CountsAndPanelValuesShowAsWholeNumbersUnderTheirNames) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  PrefsScriptApp app;
  start.AppMade();
  app.input = &start.Input();
  std::u16string backups, size, turn, sizeLabel, turnLabel;
  std::vector<uint32_t> advancedShot, panelShot;
  int aw = 0, ah = 0, pw = 0, ph = 0;
  auto& s = app.script;
  s.push_back(appgui::ScriptRun(
      [&] { (void)app.GetUiManager()->HandleCommand(0xB2DFA0BBu, nullptr, nullptr); }));
  // The steps below use the advanced page without testing it for null, so they depend on this
  // wait.
  s.push_back(appgui::ScriptWait([&] { return app.Page(prefs_ids::kAdvancedPage) != nullptr; }));
  s.push_back(appgui::ScriptPause(20));
  ClickAt(s, [&] { return app.Title(prefs_ids::kAdvancedPage); });
  s.push_back(
      appgui::ScriptWait([&] { return app.Page(prefs_ids::kAdvancedPage)->IsCollapsed() == 0; }));
  s.push_back(appgui::ScriptPause(30));
  s.push_back(appgui::ScriptRun([&] {
    backups = app.Field(prefs_ids::kAdvancedPage, 150026u);
    (void)app.CapturePane(advancedShot, aw, ah);
  }));
  ClickAt(s, [&] { return app.Title(prefs_ids::kAdvancedPage); });  // closed again
  s.push_back(
      appgui::ScriptWait([&] { return app.Page(prefs_ids::kAdvancedPage)->IsCollapsed() != 0; }));
  s.push_back(appgui::ScriptPause(20));
  // The title's position is asked for again at each click, so the bar is still hit if opening or
  // closing a page has moved it.
  ClickAt(s, [&] { return app.Title(prefs_ids::kPanelPage); });
  s.push_back(
      appgui::ScriptWait([&] { return app.Page(prefs_ids::kPanelPage)->IsCollapsed() == 0; }));
  s.push_back(appgui::ScriptPause(30));
  s.push_back(appgui::ScriptRun([&] {
    size = app.Field(prefs_ids::kPanelPage, 126001u);
    turn = app.Field(prefs_ids::kPanelPage, 126002u);
    sizeLabel = app.Label(prefs_ids::kPanelPage, 126001u);
    turnLabel = app.Label(prefs_ids::kPanelPage, 126002u);
    (void)app.CapturePane(panelShot, pw, ph);
  }));
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  start.EndSession();
  EXPECT_FALSE(app.timedOut) << "the script stood still at step " << app.failedStep;
  EXPECT_TRUE(app.finished);
  appgui::SaveClientShot(advancedShot, aw, ah, "prefs-advanced-window.png");
  appgui::SaveClientShot(panelShot, pw, ph, "prefs-panels-window.png");
  // The text itself is compared, so a count shown as 0.0 would fail although its value is the
  // same.
  EXPECT_EQ(backups, u"0") << "a new user keeps no backup copies";
  EXPECT_EQ(size, u"100%");
  EXPECT_EQ(turn, u"0°");
  EXPECT_EQ(sizeLabel, u"Panel size:");
  EXPECT_EQ(turnLabel, u"Panel turn:");
}

}  // namespace
}  // namespace prefswindowgui
