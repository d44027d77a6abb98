// The keyboard shortcuts panel in the running program, driven through the X test extension:
// its command opens it, the add button of "Canvas Zoom In" opens the assign dialog, Ctrl+Shift+M
// typed there and Enter give the command the keys, and the panel closes with a click on OK; the
// same keys in the main window then zoom the canvas in. Keys another command holds ask first;
// the question is answered once by a click and once by Enter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ClientShot.h"
#include "WindowScriptApp.h"
#include "WindowTestStart.h"
#include "app/CDWXApp.h"
#include "app/CKV3ShortcutManager.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Clock.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panels/KeyAssignDialog.h"
#include "ui/panels/ShortcutPaneIds.h"
#include "ui/panels/ShortcutsPane.h"
#include "ui/panes/CKV3YesNoDialog.h"

namespace shortcutswindowgui {
namespace {

namespace si = shortcut_ids;

constexpr uint64_t kShortcutsGuiTimeout = 90'000'000;
constexpr uint32_t kSetShortcutsCommand = 0xB2DFA0B9u;

class ShortcutsApp final : public appgui::WindowScriptApp {
 public:
  ShortcutsApp() : WindowScriptApp(kShortcutsGuiTimeout) { sleepMsPerPass = 2; }
  CKV3Pane* Pane(uint32_t id) {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3Pane*>(ui->GetPanel(id, nullptr, 0, nullptr)) : nullptr;
  }
  // Open and drawn: a closed pane hides its transform widget, its tree stays as it was.
  bool Shows(uint32_t id) {
    CKV3Pane* pane = Pane(id);
    return pane != nullptr && pane->open != 0 && pane->GetTransformWidget() != nullptr &&
           pane->GetTransformWidget()->IsVisible() != 0;
  }
  CKV3KeyboardShortcutsPane* Shortcuts() {
    return dynamic_cast<CKV3KeyboardShortcutsPane*>(Pane(si::kPane));
  }
  // The screen point at the middle of a widget of a pane.
  IPoint MiddleIn(CKV3Pane* pane, CWidget* widget) {
    CWinWindow* main = Main();
    if (pane == nullptr || widget == nullptr || main == nullptr) return {-1, -1};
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
    IPoint origin{};
    if (CPaletteWindow* own = pane->GetPaletteWindow())
      own->ClientToScreen(origin);
    else
      main->ClientToScreen(origin);
    return {origin.x + at.x, origin.y + at.y};
  }
  // The command the store runs for Ctrl+Shift and the key.
  uint32_t BoundTo(int32_t key = 'M') {
    CKV3UIManager* ui = GetUiManager();
    auto* shortcuts =
        ui != nullptr ? dynamic_cast<CKV3ShortcutManager*>(ui->GetManager(UiManagerSlot::kShortcut))
                      : nullptr;
    if (shortcuts == nullptr) return kNoCommand;
    CShortcutKeyData probe;
    probe.key = key;
    probe.ctrl = 1;
    probe.shift = 1;
    return shortcuts->FindCommandForKey(probe);
  }
  // The command the panel's working copy gives Ctrl+Shift and the key.
  uint32_t HeldInPanel(int32_t key) {
    CKV3KeyboardShortcutsPane* pane = Shortcuts();
    for (int32_t i = 0; pane != nullptr && i < pane->Bindings().Count(); ++i) {
      const CShortcutKeyData* b = pane->Bindings().GetAtChecked(i);
      if (b->key == key && b->ctrl != 0 && b->shift != 0 && b->alt == 0) return b->command;
    }
    return kNoCommand;
  }
  // Whether the question box shows the question about keys another command holds.
  bool AsksAboutConflict() {
    CKV3Pane* box = Pane(kYesNoDialogId);
    const CKV4DialogCustomData* asked = box != nullptr && Shows(kYesNoDialogId)
                                            ? box->FindCommandParam(kDialogKeyCommand)
                                            : nullptr;
    return asked != nullptr && static_cast<uint32_t>(asked->value) == si::kConflictDialog;
  }
};

using appgui::ScriptStep;

void Click(std::vector<ScriptStep>& s, std::function<IPoint()> at) {
  s.push_back(appgui::ScriptMove(std::move(at)));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptPause(5));
  s.push_back(appgui::ScriptButton(1, false));
}

// A real click on the panel's OK button.
void ClickOk(ShortcutsApp& app, std::vector<ScriptStep>& s) {
  Click(s, [&app] {
    CKV3KeyboardShortcutsPane* pane = app.Shortcuts();
    CKV2Control* ok = pane != nullptr ? pane->FindControl(kControlPaneOkId) : nullptr;
    return app.MiddleIn(pane, ok != nullptr ? ok->GetWidget() : nullptr);
  });
}

void CtrlShift(std::vector<ScriptStep>& s, const char* key) {
  s.push_back(appgui::ScriptKey("Control_L", true));
  s.push_back(appgui::ScriptKey("Shift_L", true));
  s.push_back(appgui::ScriptKey(key, true));
  s.push_back(appgui::ScriptKey(key, false));
  s.push_back(appgui::ScriptKey("Shift_L", false));
  s.push_back(appgui::ScriptKey("Control_L", false));
}

void CtrlShiftM(std::vector<ScriptStep>& s) { CtrlShift(s, "m"); }

// Down and up in one step: a Return held over slow passes would repeat into the next question.
void TapReturn(std::vector<ScriptStep>& s) { appgui::ScriptTap(s, {"Return"}); }

// Return held down while the program reads the key repeating, then let go; `repeated` says
// whether the last key down it read was a repeat. The server repeats keys for this hold only.
void HoldReturn(ShortcutsApp& app, std::vector<ScriptStep>& s, bool* repeated) {
  auto since = std::make_shared<uint64_t>(0);
  s.push_back(appgui::ScriptRun([&app] { app.input->RepeatKeys(true); }));
  s.push_back(appgui::ScriptKey("Return", true));
  s.push_back(appgui::ScriptRun([since] { *since = plat::MicroClock(); }));
  s.push_back(appgui::ScriptWait([since] { return plat::MicroClock() - *since > 1'500'000; }));
  s.push_back(appgui::ScriptRun([&app, repeated] { *repeated = app.GetLastKeyRepeated() != 0; }));
  s.push_back(appgui::ScriptKey("Return", false));
  s.push_back(appgui::ScriptRun([&app] { app.input->RepeatKeys(false); }));
}

// A click on the add button of the command's row opens the assign dialog.
void OpenAssignDialog(ShortcutsApp& app, std::vector<ScriptStep>& s, uint32_t command) {
  Click(s, [&app, command] {
    CKV3KeyboardShortcutsPane* pane = app.Shortcuts();
    CWidget* row = pane != nullptr ? pane->FindRow(command) : nullptr;
    return app.MiddleIn(pane, row != nullptr ? row->FindChildById(si::kAddButton) : nullptr);
  });
  s.push_back(appgui::ScriptWait([&app] { return app.Shows(si::kAssignDialog); }));
  s.push_back(appgui::ScriptPause(10));
}

// What a played script left: whether it ran to its end in time.
struct ScriptOutcome {
  bool timedOut = false;
  bool finished = false;
  size_t failedStep = 0;
};

// Runs a program of its own with the script `write` makes; the panel is opened by its command
// first, `before` running just ahead of the command.
ScriptOutcome Play(appgui::WindowTestStart& start, const std::function<void(ShortcutsApp&)>& before,
                   const std::function<void(ShortcutsApp&, std::vector<ScriptStep>&)>& write) {
  ScriptOutcome outcome;
  start.BeforeApp();
  ShortcutsApp app;
  start.AppMade();
  app.input = &start.Input();
  auto& s = app.script;
  s.push_back(appgui::ScriptRun([&] {
    before(app);
    (void)app.GetUiManager()->HandleCommand(kSetShortcutsCommand, nullptr, nullptr);
  }));
  s.push_back(appgui::ScriptWait([&] { return app.Shows(si::kPane); }));
  s.push_back(appgui::ScriptPause(20));
  write(app, s);
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  outcome.timedOut = app.timedOut;
  outcome.finished = app.finished;
  outcome.failedStep = app.failedStep;
  return outcome;
}

TEST(ShortcutsWindowGui, AKeyAssignedInTheDialogRunsItsCommand) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  const uint32_t zoomIn = FindCommandByName(gCString(u"Canvas Zoom In"));
  ASSERT_NE(zoomIn, kNoCommand);
  uint32_t boundBefore = 0, boundAfter = 0;
  bool dialogShown = false, slotAdded = false, rowFound = false;
  float zoomBefore = 0, zoomAfter = 0;
  int64_t recordedKey = -2;
  const auto before = [&](ShortcutsApp& app) { boundBefore = app.BoundTo(); };
  const ScriptOutcome run = Play(start, before, [&](ShortcutsApp& app, std::vector<ScriptStep>& s) {
    Click(s, [&] {
      CKV3KeyboardShortcutsPane* pane = app.Shortcuts();
      CWidget* row = pane != nullptr ? pane->FindRow(zoomIn) : nullptr;
      rowFound = row != nullptr;
      return app.MiddleIn(pane, row != nullptr ? row->FindChildById(si::kAddButton) : nullptr);
    });
    s.push_back(appgui::ScriptWait([&] { return app.Shows(si::kAssignDialog); }));
    s.push_back(appgui::ScriptRun([&] { dialogShown = true; }));
    s.push_back(appgui::ScriptPause(10));
    CtrlShiftM(s);
    s.push_back(appgui::ScriptPause(10));
    s.push_back(appgui::ScriptRun([&] {
      CKV3Pane* dialog = app.Pane(si::kAssignDialog);
      const CKV4DialogCustomData* key =
          dialog != nullptr ? dialog->FindCommandParam(si::kDataKey) : nullptr;
      recordedKey = key != nullptr ? key->value : -1;
    }));
    TapReturn(s);
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(si::kAssignDialog); }));
    s.push_back(appgui::ScriptRun([&] {
      CKV3KeyboardShortcutsPane* pane = app.Shortcuts();
      for (int32_t i = 0; pane != nullptr && i < pane->Bindings().Count(); ++i)
        if (pane->Bindings().GetAtChecked(i)->command == zoomIn &&
            pane->Bindings().GetAtChecked(i)->key == 'M')
          slotAdded = true;
    }));
    s.push_back(appgui::ScriptPause(10));
    ClickOk(app, s);
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(si::kPane); }));
    s.push_back(appgui::ScriptRun([&] {
      boundAfter = app.BoundTo();
      zoomBefore = app.Canvas()->GetZoom();
    }));
    s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(0, 0); }));
    s.push_back(appgui::ScriptPause(10));
    CtrlShiftM(s);
    s.push_back(appgui::ScriptWait([&] { return app.Canvas()->GetZoom() != zoomBefore; }));
    s.push_back(appgui::ScriptRun([&] { zoomAfter = app.Canvas()->GetZoom(); }));
  });
  start.EndSession();
  EXPECT_FALSE(run.timedOut) << "the script stood still at step " << run.failedStep;
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(boundBefore, kNoCommand) << "Ctrl+Shift+M runs nothing by default";
  EXPECT_TRUE(rowFound);
  EXPECT_TRUE(dialogShown) << "the add button opened the assign dialog";
  EXPECT_EQ(recordedKey, 'M') << "the dialog took the keys";
  EXPECT_TRUE(slotAdded) << "Enter gave the command the keys";
  EXPECT_EQ(boundAfter, zoomIn) << "OK stored the binding";
  EXPECT_GT(zoomAfter, zoomBefore) << "the keys zoomed the canvas in";
}

// Ctrl+Shift+L toggles the canvas lighting and Ctrl+Shift+N adds a layer by default: given to the
// zoom commands, each asks whether to move the keys. The first question comes after a held
// Return and is answered with a click on its first button, the second with Enter; OK is
// clicked and the keys then zoom.
TEST(ShortcutsWindowGui, KeysHeldByAnotherCommandMoveWhenTheQuestionIsAnswered) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  const uint32_t zoomIn = FindCommandByName(gCString(u"Canvas Zoom In"));
  const uint32_t zoomOut = FindCommandByName(gCString(u"Canvas Zoom Out"));
  const uint32_t lighting = FindCommandByName(gCString(u"Canvas Toggle Lighting"));
  const uint32_t newLayer = FindCommandByName(gCString(u"Add New Layer"));
  ASSERT_NE(zoomIn, kNoCommand);
  ASSERT_NE(zoomOut, kNoCommand);
  uint32_t lBefore = 0, nBefore = 0, lAfter = 0, nAfter = 0;
  uint32_t lAfterClick = 0, lWhileAsked = 0, nAfterEnter = 0;
  bool clickQuestion = false, enterQuestion = false, assignGoneFirst = false;
  bool returnRepeated = false, panelStayed = false;
  float zoomBefore = 0, zoomIn2 = 0, zoomOut2 = 0;
  const auto before = [&](ShortcutsApp& app) {
    lBefore = app.BoundTo('L');
    nBefore = app.BoundTo('N');
  };
  const ScriptOutcome run = Play(start, before, [&](ShortcutsApp& app, std::vector<ScriptStep>& s) {
    // Answered by a click. Return is held: its repeats answer neither the question its first
    // press opened nor the panel.
    OpenAssignDialog(app, s, zoomIn);
    CtrlShift(s, "l");
    s.push_back(appgui::ScriptPause(10));
    HoldReturn(app, s, &returnRepeated);
    s.push_back(appgui::ScriptWait([&] { return app.AsksAboutConflict(); }));
    s.push_back(appgui::ScriptRun([&] {
      clickQuestion = true;
      assignGoneFirst = !app.Shows(si::kAssignDialog);
      panelStayed = app.Shows(si::kPane);
      lWhileAsked = app.HeldInPanel('L');
    }));
    s.push_back(appgui::ScriptPause(10));
    Click(s, [&] {
      CKV3Pane* box = app.Pane(kYesNoDialogId);
      return app.MiddleIn(
          box, box != nullptr ? box->GetRootWidget()->FindChildById(kYesNoFirstButton) : nullptr);
    });
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(kYesNoDialogId); }));
    s.push_back(appgui::ScriptRun([&] { lAfterClick = app.HeldInPanel('L'); }));
    s.push_back(appgui::ScriptPause(10));

    // Answered by Enter.
    OpenAssignDialog(app, s, zoomOut);
    CtrlShift(s, "n");
    s.push_back(appgui::ScriptPause(10));
    TapReturn(s);
    s.push_back(appgui::ScriptWait([&] { return app.AsksAboutConflict(); }));
    s.push_back(appgui::ScriptRun([&] { enterQuestion = true; }));
    s.push_back(appgui::ScriptPause(10));
    TapReturn(s);
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(kYesNoDialogId); }));
    s.push_back(appgui::ScriptRun([&] { nAfterEnter = app.HeldInPanel('N'); }));
    s.push_back(appgui::ScriptPause(10));

    ClickOk(app, s);
    s.push_back(appgui::ScriptWait([&] { return !app.Shows(si::kPane); }));
    s.push_back(appgui::ScriptRun([&] {
      lAfter = app.BoundTo('L');
      nAfter = app.BoundTo('N');
      zoomBefore = app.Canvas()->GetZoom();
    }));
    s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(0, 0); }));
    s.push_back(appgui::ScriptPause(10));
    CtrlShift(s, "l");
    s.push_back(appgui::ScriptWait([&] { return app.Canvas()->GetZoom() > zoomBefore; }));
    s.push_back(appgui::ScriptRun([&] { zoomIn2 = app.Canvas()->GetZoom(); }));
    CtrlShift(s, "n");
    s.push_back(appgui::ScriptWait([&] { return app.Canvas()->GetZoom() < zoomIn2; }));
    s.push_back(appgui::ScriptRun([&] { zoomOut2 = app.Canvas()->GetZoom(); }));
  });
  start.EndSession();
  EXPECT_FALSE(run.timedOut) << "the script stood still at step " << run.failedStep;
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(lBefore, lighting);
  EXPECT_EQ(nBefore, newLayer);
  EXPECT_TRUE(clickQuestion) << "the question came after the assign dialog";
  EXPECT_TRUE(assignGoneFirst) << "the assign dialog had closed";
  EXPECT_TRUE(returnRepeated) << "the held Return repeated";
  EXPECT_TRUE(panelStayed) << "the repeats left the panel open";
  EXPECT_EQ(lWhileAsked, lighting) << "nothing moves before the answer";
  EXPECT_EQ(lAfterClick, zoomIn) << "the click on the first answer moved the keys";
  EXPECT_TRUE(enterQuestion) << "the second question came too";
  EXPECT_EQ(nAfterEnter, zoomOut) << "Enter moved the keys";
  EXPECT_EQ(lAfter, zoomIn) << "OK stored the moved keys";
  EXPECT_EQ(nAfter, zoomOut);
  EXPECT_GT(zoomIn2, zoomBefore) << "Ctrl+Shift+L zoomed in";
  EXPECT_LT(zoomOut2, zoomIn2) << "Ctrl+Shift+N zoomed out";
}

}  // namespace
}  // namespace shortcutswindowgui

namespace shortcutswindowgui {
namespace {

// A new user's keys: "+" typed on a US keyboard's main block (Shift and the = key) and on its
// keypad zooms the canvas in, "-" zooms it out again.
TEST(ShortcutsWindowGui, PlusTypedOnTheMainKeysAndTheKeypadZoomsIn) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  ShortcutsApp app;
  start.AppMade();
  app.input = &start.Input();
  float first = 0, typedPlus = 0, keypadPlus = 0, minus = 0;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  auto& s = app.script;
  s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(0, 0); }));
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptRun([&] { first = app.Canvas()->GetZoom(); }));
  s.push_back(appgui::ScriptKey("Shift_L", true));
  s.push_back(appgui::ScriptKey("equal", true));
  s.push_back(appgui::ScriptKey("equal", false));
  s.push_back(appgui::ScriptKey("Shift_L", false));
  s.push_back(appgui::ScriptWait([&] { return app.Canvas()->GetZoom() > first; }));
  s.push_back(appgui::ScriptPause(20));
  s.push_back(appgui::ScriptRun([&] {
    typedPlus = app.Canvas()->GetZoom();
    (void)app.Capture(pixels, w, h);
  }));
  appgui::ScriptTap(s, {"KP_Add"});
  s.push_back(appgui::ScriptWait([&] { return app.Canvas()->GetZoom() > typedPlus; }));
  s.push_back(appgui::ScriptRun([&] { keypadPlus = app.Canvas()->GetZoom(); }));
  appgui::ScriptTap(s, {"minus"});
  s.push_back(appgui::ScriptWait([&] { return app.Canvas()->GetZoom() < keypadPlus; }));
  s.push_back(appgui::ScriptRun([&] { minus = app.Canvas()->GetZoom(); }));
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  start.EndSession();
  EXPECT_FALSE(app.timedOut) << "the script stood still at step " << app.failedStep;
  EXPECT_TRUE(app.finished);
  EXPECT_GT(typedPlus, first) << "Shift and = zoomed in";
  EXPECT_GT(keypadPlus, typedPlus) << "the keypad's + zoomed in";
  EXPECT_LT(minus, keypadPlus) << "- zoomed out";
  appgui::SaveClientShot(pixels, w, h, "zoomed-in-by-plus.png");
}

}  // namespace
}  // namespace shortcutswindowgui
