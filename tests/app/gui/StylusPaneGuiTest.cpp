// The stylus control pane in the program's own window: "Stylus Control Center" opens it from the
// command table with a row for each stylus the engine keeps; a press at the X server on a row's
// lock locks that stylus's tool, and one on the switch turns the per-stylus tools off and hides
// the list.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "CanvasScriptApp.h"
#include "OwnLockFolder.h"
#include "PaneScreenPoint.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/floating/stylus/CKV4StylusControlPane.h"

namespace styluspanegui {

using StylusApp = appgui::CanvasScriptApp;
using appgui::Pause;
using appgui::Press;
using appgui::Reading;

constexpr uint64_t kGuiPen = (uint64_t{11} << 32) | 0x802u;
constexpr uint64_t kGuiAirbrush = (uint64_t{12} << 32) | 0x902u;

CKV4StylusControlPane* OpenStylusPane(StylusApp& app) {
  CKV3UIManager* ui = app.GetUiManager();
  return ui != nullptr ? dynamic_cast<CKV4StylusControlPane*>(
                             ui->GetPanel(stylus_pane_ids::kPane, nullptr, 0, nullptr))
                       : nullptr;
}

// The screen point of a widget's middle inside the pane.
IPoint StylusScreenPoint(CKV3Pane& pane, CWidget* widget) {
  return appgui::PaneScreenPoint(pane, widget);
}

// Per-stylus tools on, an airbrush and a pen brought to the tablet, then "Stylus Control
// Center" as the command table sends it.
void OpenWithTwoStyluses(StylusApp& app) {
  CDWXBackbone* engine = app.GetEngine();
  // The states are kept in this program's settings from one test to the next: a state an
  // earlier test locked would come back locked.
  (void)engine->HandleMessage(kMsgRemoveStylusStates, 0, 0, 1);
  int32_t on = 1;
  (void)engine->HandleMessage(kMsgStylusStatesSwitch, 0, reinterpret_cast<uint64_t>(&on), 1);
  (void)engine->SwitchStylusState(kGuiAirbrush);
  (void)engine->SwitchStylusState(kGuiPen);
  (void)app.GetUiManager()->HandleCommand(0xB2DFA168u, nullptr, nullptr);
}

// The states gone, the switch back as the test found it and the pane closed: the program keeps
// all three for its next start, and a later test's tools would be a stylus's kept from here and
// its presses on the canvas's middle would land on the pane.
appgui::CanvasStep StylusStatesPutBack(StylusApp& app, const int32_t& on) {
  return Reading([&app, &on] {
    if (CKV4StylusControlPane* pane = OpenStylusPane(app)) (void)pane->Close(0, 1, 0);
    CDWXBackbone* engine = app.GetEngine();
    (void)engine->HandleMessage(kMsgRemoveStylusStates, 0, 0, 1);
    int32_t was = on;
    (void)engine->HandleMessage(kMsgStylusStatesSwitch, 0, reinterpret_cast<uint64_t>(&was), 1);
  });
}

int32_t StylusSwitch(StylusApp& app) {
  int32_t on = -1;
  (void)app.GetEngine()->HandleMessage(kMsgStylusStatesSwitch, 0, reinterpret_cast<uint64_t>(&on),
                                       0);
  return on;
}

// Points the pointer at a widget of the open pane, worked out when the step runs (the pane has
// moved into its place by then), and holds the script until the backend reads the pointer
// there: on a loaded machine the motion came later than a fixed pause, and the press after it
// landed where the pointer stood before.
void StylusPointAt(std::vector<appgui::CanvasStep>& s, StylusApp& app, XTestInput& input,
                   std::function<CWidget*(CKV4StylusControlPane&)> find) {
  auto aim = std::make_shared<IPoint>(IPoint{-1, -1});
  s.push_back(Reading([&app, &input, find, aim] {
    CKV4StylusControlPane* pane = OpenStylusPane(app);
    CWidget* widget = pane != nullptr ? find(*pane) : nullptr;
    if (widget == nullptr) return;
    *aim = StylusScreenPoint(*pane, widget);
    input.MoveTo(aim->x, aim->y);
  }));
  s.push_back(appgui::WaitUntil([aim] {
    int x = 0, y = 0;
    plat::Backend* backend = plat::ActiveBackend();
    return backend != nullptr && backend->GetPointerPosition(x, y) && x == aim->x && y == aim->y;
  }));
}

struct StylusSeen {
  bool open = false;
  int32_t rows = 0;
  uint32_t airbrushLocked = 0;
  uint32_t penLocked = 0;
  int32_t switchOn = -1;
  uint32_t listShown = 0;
};

TEST(StylusPaneGui, TheCommandOpensThePaneAndPressesLockARowAndTurnTheSwitchOff) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  std::vector<StylusSeen> seen;
  bool timedOut = false, finished = false;
  appgui::OwnLockFolder lockFolder;
  {
    StylusApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto note = [&app, &seen] {
      StylusSeen s;
      CKV4StylusControlPane* pane = OpenStylusPane(app);
      CDWXBackbone* engine = app.GetEngine();
      s.open = pane != nullptr && pane->GetTransformWidget() != nullptr &&
               pane->GetTransformWidget()->IsVisible() != 0;
      if (pane != nullptr) {
        s.rows = pane->Rows().Count();
        if (CWidget* list = pane->GetListContents()) s.listShown = list->IsVisible();
      }
      CStylusStateArray& states = engine->GetStylusStates().States();
      if (CStylusState* airbrush = states.FindFirst(kGuiAirbrush))
        s.airbrushLocked = airbrush->locked;
      if (CStylusState* pen = states.FindFirst(kGuiPen)) s.penLocked = pen->locked;
      int32_t on = -1;
      (void)engine->HandleMessage(kMsgStylusStatesSwitch, 0, reinterpret_cast<uint64_t>(&on), 0);
      s.switchOn = on;
      seen.push_back(s);
    };
    auto pointAt = [&app, &input](std::vector<appgui::CanvasStep>& steps,
                                  std::function<CWidget*(CKV4StylusControlPane&)> find) {
      StylusPointAt(steps, app, input, std::move(find));
    };
    int32_t switchWas = 1;
    auto& s = app.script;
    // Presses in the first seconds after start-up never reach the program (as the sticker
    // drags found): the script waits until it has settled.
    s.push_back(Pause(400));
    s.push_back(Reading([&app, &switchWas] {
      switchWas = StylusSwitch(app);
      OpenWithTwoStyluses(app);
    }));
    s.push_back(Pause(120));
    s.push_back(Reading(note));  // 0: opened
    pointAt(s, [](CKV4StylusControlPane& pane) -> CWidget* {
      auto* entry = pane.FindEntryByKey(kGuiAirbrush);
      return entry != nullptr ? entry->row->FindChildById(stylus_pane_ids::kLockButton) : nullptr;
    });
    s.push_back(Pause(30));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(Pause(30));
    s.push_back(Reading(note));  // 1: the airbrush locked
    pointAt(s, [](CKV4StylusControlPane& pane) -> CWidget* {
      CWidget* root = pane.GetRootWidget();
      CWidget* toggle = root != nullptr ? root->FindChildById(stylus_pane_ids::kSwitch) : nullptr;
      return toggle != nullptr ? toggle->FindChildById(CKV4ToggleControl::kBoxId) : nullptr;
    });
    s.push_back(Pause(30));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(Pause(30));
    s.push_back(Reading(note));  // 2: switched off
    s.push_back(StylusStatesPutBack(app, switchWas));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
  }
  session.reset();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(finished);
  ASSERT_EQ(seen.size(), 3u) << "the script did not reach its end";
  EXPECT_TRUE(seen[0].open);
  EXPECT_EQ(seen[0].rows, 2);
  EXPECT_EQ(seen[0].switchOn, 1);
  EXPECT_EQ(seen[0].listShown, 1u);
  EXPECT_EQ(seen[0].airbrushLocked, 0u);
  EXPECT_EQ(seen[1].airbrushLocked, 1u);
  EXPECT_EQ(seen[1].penLocked, 0u);
  EXPECT_EQ(seen[2].switchOn, 0);
  EXPECT_EQ(seen[2].listShown, 0u);
  EXPECT_TRUE(seen[2].open);
}

// "Rename" of a row opens the one-line prompt in a palette window of its own: the keys typed at
// the X server reach it, Enter answers it and the stylus takes the name.
TEST(StylusPaneGui, ANameTypedInTheRenamePromptRenamesTheStylus) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  std::u16string named;
  bool promptFocused = false, timedOut = false, finished = false, renamed = false;
  appgui::OwnLockFolder lockFolder;
  {
    StylusApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    int32_t switchWas = 1;
    auto& s = app.script;
    s.push_back(Pause(400));
    s.push_back(Reading([&app, &switchWas] {
      switchWas = StylusSwitch(app);
      OpenWithTwoStyluses(app);
    }));
    s.push_back(Pause(120));
    // A click on the row's stylus area asks for the new name.
    StylusPointAt(s, app, input, [](CKV4StylusControlPane& pane) -> CWidget* {
      auto* entry = pane.FindEntryByKey(kGuiAirbrush);
      return entry != nullptr ? entry->row->FindChildById(stylus_pane_ids::kStylusArea) : nullptr;
    });
    s.push_back(Pause(30));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(Pause(120));
    s.push_back(Reading([&promptFocused] {
      plat::Backend* backend = plat::ActiveBackend();
      const plat::WindowId focused = backend != nullptr ? backend->FocusedWindow() : 0;
      promptFocused = focused != 0 && focused != MainWindowHandle();
    }));
    // The pointer goes off the prompt: the keys must follow the focus, not the pointer.
    s.push_back(Reading([&input] { input.MoveTo(3, 3); }));
    s.push_back(Pause(30));
    // The prompt's text is selected when it opens: the typing replaces it.
    auto key = [&input](const char* name) {
      return Reading([&input, name] {
        input.Key(name, true);
        input.Key(name, false);
      });
    };
    for (const char* k : {"a", "i", "r"}) {
      s.push_back(key(k));
      s.push_back(Pause(5));
    }
    s.push_back(Pause(30));
    s.push_back(key("Return"));
    s.push_back(Pause(60));
    s.push_back(Reading([&app, &named, &renamed] {
      CStylusStateArray& states = app.GetEngine()->GetStylusStates().States();
      if (CStylusState* airbrush = states.FindFirst(kGuiAirbrush)) {
        named = airbrush->name.Text();
        renamed = true;
      }
    }));
    s.push_back(StylusStatesPutBack(app, switchWas));
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
  }
  session.reset();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(promptFocused) << "the prompt's window has the keyboard";
  ASSERT_TRUE(renamed) << "the script did not reach its end";
  EXPECT_EQ(named, u"air");
}

}  // namespace styluspanegui
