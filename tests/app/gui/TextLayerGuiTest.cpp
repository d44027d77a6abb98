// Text layers in the program's own window, driven through the X test extension: with the text
// tool a click on the canvas starts a text and "Hello" is typed into it; a double click selects
// the word, Ctrl+B makes it bold and Escape puts the text back as editing found it; a further
// edit is taken back by undo. A double click with Ctrl pressed at once after it selects the
// word all the same. The tool is chosen by the engine's message, as the toolbox does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OwnLockFolder.h"
#include "WindowScriptApp.h"
#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace textlayergui {

constexpr uint64_t kTextGuiTimeout = 60'000'000;

// The text's presses run their own loops on the mouse messages: the script steps inside them.
class TextApp final : public appgui::WindowScriptApp {
 public:
  TextApp() : WindowScriptApp(kTextGuiTimeout) { stepInMouseLoops = true; }
  CTextLayer* Text() {
    CCanvas* canvas = Canvas();
    return canvas ? dynamic_cast<CTextLayer*>(canvas->GetLayerManager().GetCurrentLayer())
                  : nullptr;
  }
};

using appgui::ScriptStep;
using appgui::ScriptTap;

// A move to canvas pixels from the canvas's centre, or to a text point of the current text.
ScriptStep MoveView(TextApp& app, int32_t x, int32_t y) {
  return appgui::ScriptMove([&app, x, y] { return app.CanvasPoint(x, y); });
}
ScriptStep MoveText(TextApp& app, int32_t x, int32_t y) {
  return appgui::ScriptMove([&app, x, y] {
    IPoint p{x, y};
    CTextLayer* text = app.Text();
    CCanvas* canvas = app.Canvas();
    if (text == nullptr || canvas == nullptr || app.Main() == nullptr) return IPoint{-1, -1};
    text->TextToView(p);
    canvas->GetViewWidget()->LocalToWindow(p);
    app.Main()->ClientToScreen(p);
    return p;
  });
}
ScriptStep Press(bool down) { return appgui::ScriptButton(1, down); }
ScriptStep KeyStep(const char* name, bool down) { return appgui::ScriptKey(name, down); }
ScriptStep Reading(std::function<void()> f) { return appgui::ScriptRun(std::move(f)); }
void Type(std::vector<ScriptStep>& s, std::initializer_list<const char*> keys) {
  ScriptTap(s, keys);
}

struct Seen {
  std::u16string text;
  uint32_t editing = 0;
  int32_t caret = -1, anchor = -1;
  uint32_t bold = 0;
};

// A text on the canvas with "Hello" typed into it and the editing ended, then what the case adds
// to the script, played into the window; `seen` holds each reading's notes.
class TextLayerGui : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = std::make_unique<widgetgui::GtkSession>();
    if (!session_->Ready()) GTEST_SKIP() << "no display: " << session_->error;
    if (!input_.Open()) GTEST_SKIP() << "no X test extension";
  }
  void TearDown() override { session_.reset(); }

  // Readings 0 (typed) and 1 (ended) come before what `more` adds.
  void Play(const std::function<void(TextApp&, std::vector<ScriptStep>&)>& more) {
    appgui::OwnLockFolder lockFolder;
    {
      TextApp app;
      lockFolder.PutBack();
      InstallHooks();
      app.input = &input_;
      app_ = &app;
      auto& s = app.script;
      s.push_back(Reading([&app] {
        (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolText, 1);
      }));
      // A click on the canvas starts a text; "Hello" is typed and Ctrl+Enter ends the editing.
      s.push_back(MoveView(app, -40, 0));
      s.push_back(Press(true));
      s.push_back(Press(false));
      s.push_back(KeyStep("Shift_L", true));
      Type(s, {"h"});
      s.push_back(KeyStep("Shift_L", false));
      Type(s, {"e", "l", "l", "o"});
      s.push_back(Note());  // 0: typed
      s.push_back(KeyStep("Control_L", true));
      Type(s, {"Return"});
      s.push_back(KeyStep("Control_L", false));
      s.push_back(Note());  // 1: ended
      more(app, s);
      EXPECT_EQ(app.Run(gCString(), 1), 0u);
      timedOut = app.timedOut;
      finished = app.finished;
      app_ = nullptr;
    }
    EXPECT_FALSE(timedOut);
    EXPECT_TRUE(finished);
    ASSERT_GE(seen.size(), 2u) << "the script did not reach its end";
    EXPECT_EQ(seen[0].text, u"Hello");
    EXPECT_EQ(seen[0].editing, 1u);
    EXPECT_EQ(seen[1].editing, 0u);
  }
  ScriptStep Note() {
    return Reading([this] {
      Seen s;
      if (CTextLayer* text = app_->Text()) {
        s.text = text->Editor().GetTextBuffer();
        s.editing = text->Editor().editing;
        s.caret = text->Editor().GetCaretIndex();
        s.anchor = text->Editor().PositionToIndex(text->Editor().GetAnchorPosition());
        (void)text->Editor().SelectAll(0);
        s.bold = text->Editor().GetBold();
        (void)text->Editor().SetSelection(s.caret, s.anchor, 0);
      }
      seen.push_back(s);
    });
  }
  // Held until the clicks have made a selection in the text being edited: they reach the
  // program when the server and the program get to them, which no count of passes can promise.
  ScriptStep UntilSelected() {
    return appgui::ScriptWait([this] {
      CTextLayer* text = app_->Text();
      return text != nullptr && text->Editor().editing != 0 &&
             text->Editor().GetCaretIndex() !=
                 text->Editor().PositionToIndex(text->Editor().GetAnchorPosition());
    });
  }

  // The whole of "Hello" selected, in a text being edited.
  static void ExpectWordSelected(const Seen& s) {
    EXPECT_EQ(s.editing, 1u);
    EXPECT_EQ(s.anchor, 0);
    EXPECT_EQ(s.caret, 5);
  }

  XTestInput input_;
  std::vector<Seen> seen;
  bool timedOut = false, finished = false;

 private:
  std::unique_ptr<widgetgui::GtkSession> session_;
  TextApp* app_ = nullptr;
};

TEST_F(TextLayerGui, TypeSelectBoldEscapeAndUndoInTheWindow) {
  Play([this](TextApp& app, std::vector<ScriptStep>& s) {
    // A double click on the word selects it and Ctrl+B makes it bold.
    s.push_back(MoveText(app, 12, 8));
    s.push_back(appgui::ScriptDoubleClick(1));
    s.push_back(UntilSelected());
    s.push_back(Note());  // 2: selected
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"b"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(Note());  // 3: bold
    Type(s, {"Escape"});
    s.push_back(Note());  // 4: put back, editing over
    // A further edit, ended, then undone.
    s.push_back(MoveText(app, 40, 8));
    s.push_back(Press(true));
    s.push_back(Press(false));
    Type(s, {"End", "s"});
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"Return"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(Note());  // 5: edited
    s.push_back(
        Reading([&app] { (void)app.GetEngine()->HandleMessage(engine_msg::kUndo, 0, 0, 1); }));
    s.push_back(Note());  // 6: undone
  });
  ASSERT_EQ(seen.size(), 7u) << "the script did not reach its end";
  ExpectWordSelected(seen[2]);
  EXPECT_EQ(seen[3].bold, 1u);
  EXPECT_EQ(seen[4].text, u"Hello");
  EXPECT_EQ(seen[4].bold, 0u) << "Escape put the text back as editing found it";
  EXPECT_EQ(seen[4].editing, 0u);
  EXPECT_EQ(seen[5].text, u"Hellos");
  EXPECT_EQ(seen[6].text, u"Hello") << "undo took the edit back";
}

// Ctrl pressed at once after a double click, and in the program before the program has taken
// the clicks: they still select the word, not turn the text as a press with Ctrl held does,
// and Ctrl+B makes the word bold.
TEST_F(TextLayerGui, CtrlPressedRightAfterADoubleClickLeavesItSelectingTheWord) {
  Play([this](TextApp& app, std::vector<ScriptStep>& s) {
    s.push_back(MoveText(app, 12, 8));
    s.push_back(Reading([this] {
      for (int i = 0; i < 2; ++i) {
        input_.Button(1, true);
        input_.Button(1, false);
      }
      input_.Key("Control_L", true);
    }));
    s.push_back(UntilSelected());
    Type(s, {"b"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(Note());  // 2: selected and bold
  });
  ASSERT_EQ(seen.size(), 3u) << "the script did not reach its end";
  ExpectWordSelected(seen[2]);
  EXPECT_EQ(seen[2].bold, 1u);
  EXPECT_EQ(seen[2].text, u"Hello");
}

}  // namespace textlayergui
