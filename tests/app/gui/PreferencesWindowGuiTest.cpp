// The preferences panel in the running program: its command opens it with the shipped tint
// presets and the user's own, a person opens the style page by its title bar, clicks a preset
// and presses OK at the X server, and the interface takes the preset's tint.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SentInput.h"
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
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace prefswindowgui {
namespace {

constexpr uint32_t kPresetTint = 0xFF3366CCu;

// The user's own preset file, written with the swatch writer once the program's strings stand.
bool WriteUserPreset() {
  gCFolderRef folder;
  gCFRef path;
  if (CKV3PrefStyleEntry::GetUserTintFolder(&folder, 1) != 0 ||
      folder.Append(CKV3PrefStyleEntry::TintFileName(), &path) != 0)
    return false;
  gCFile out;
  if (out.Open(&path, FileAccessMode::kWrite) != 0) return false;
  SwatchList records;
  auto record = std::make_unique<CKV3SwatchInfo>(0xFFFFFFFFu);
  record->colour = kPresetTint;
  record->name = gCString(u"Harbour");
  records.push_back(std::move(record));
  CKV3SwatchManager writer;
  const bool written = writer.WriteSwatches(0xFFFFFFFFu, &out, &records) == 0;
  return out.Close() == 0 && written;
}

class PrefsWindowApp final : public CDWXApp {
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
      if (style == nullptr || style->UserRows().Count() != 1) return Finish(main);
      ClickAt(main, style->FindControl(prefs_ids::kTitleButton)->GetWidget());
    }
    if (idles == 82) Button(false);
    if (idles == 110) {
      opened = style->IsCollapsed() == 0;
      // The shipped presets come first; the second of them stands in view.
      builtIn = style->BuiltInRows().Count();
      CWidget* row = builtIn > 1 ? style->BuiltInRows().GetAtChecked(1)->GetWidget()
                                 : style->UserRows().GetAtChecked(0)->GetWidget();
      if (auto* chip = dynamic_cast<CCoWidget*>(row->FindChildById(119031u)))
        (void)chip->GetColour(expected);
      ClickAt(main, row);
    }
    if (idles == 112) Button(false);
    if (idles == 140) {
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
  CKV3PreferencesPane* pane = nullptr;
  CKV3PrefStyleEntry* style = nullptr;

 private:
  gCStatus Finish(CWinWindow* main) {
    done = true;
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
    return 0;
  }
  // Moves to the middle of the widget and presses; the release follows two passes later.
  void ClickAt(CWinWindow* main, CWidget* widget) {
    IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
    for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
      w->LocalToParent(p);
      if (w == pane->GetRootWidget()) break;
    }
    CXFormWidget* transform = pane->GetTransformWidget();
    const FPoint q =
        transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    transform->LocalToParent(at);
    // A pane in a palette window of its own is placed on that window.
    IPoint origin{};
    if (CPaletteWindow* own = pane->GetPaletteWindow())
      own->ClientToScreen(origin);
    else
      main->ClientToScreen(origin);
    x->MoveTo(origin.x + at.x, origin.y + at.y);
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
  start.AppMade();
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  ASSERT_TRUE(app.written) << "the user's preset file";
  ASSERT_NE(app.style, nullptr) << "the command opened no preferences panel with its preset";
  EXPECT_TRUE(app.opened) << "the title bar's click opened the style page";
  EXPECT_EQ(app.builtIn, 9) << "the program's own presets";
  ASSERT_NE(app.expected, 0u);
  EXPECT_NE(app.expected, app.tintBefore);
  EXPECT_EQ(app.chosen, app.expected) << "the preset's click reached the tint swatch";
  EXPECT_EQ(app.tintBeforeOk, app.tintBefore) << "nothing changes before OK";
  EXPECT_EQ(app.tintAfter, app.expected) << "OK gave the interface the preset's tint";
}

}  // namespace
}  // namespace prefswindowgui
