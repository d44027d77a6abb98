// Text layers in the program's own window, driven through the X test extension: with the text
// tool a click on the canvas starts a text and "Hello" is typed into it; a double click selects
// the word, Ctrl+B makes it bold and Escape puts the text back as editing found it; a further
// edit is taken back by undo. A double click with Ctrl pressed at once after it selects the
// word all the same. Digits typed into the tool settings' size field while a text is edited go
// into the field; Escape keeps what an undo put back and a new text's letters; Ctrl+T frames
// the text; the move tool drags it and stays the move tool. The tool is chosen by the engine's
// message, as the toolbox does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClientShot.h"
#include "OwnLockFolder.h"
#include "PaneScreenPoint.h"
#include "WindowScriptApp.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/gui/WidgetGuiSupport.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"
#include "ui/controls/CKV3FontSize.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/panels/CKV3ToolSettingsPane.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"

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
  uint32_t ToolId() {
    uint32_t id = 0;
    if (GetEngine() != nullptr)
      (void)GetEngine()->HandleMessage(engine_msg::kCurrentToolId, 0,
                                       reinterpret_cast<uint64_t>(&id), 0);
    return id;
  }
  // The tool settings panel once its pod made it.
  CKV3ToolSettingsPane* ToolSettings() {
    CKV3UIManager* ui = GetUiManager();
    return ui != nullptr ? dynamic_cast<CKV3ToolSettingsPane*>(
                               ui->GetPanel(static_cast<PaneId>(150200), nullptr, 0, nullptr))
                         : nullptr;
  }
  CKV3FontSize* SizeControl() {
    CKV3ToolSettingsPane* pane = ToolSettings();
    if (pane == nullptr) return nullptr;
    for (CKV2Control* control : pane->PropertyControls())
      if (auto* size = dynamic_cast<CKV3FontSize*>(control)) return size;
    return nullptr;
  }
};

using appgui::ScriptStep;
using appgui::ScriptTap;

// The text these cases follow starts where the client area's corner is, as they were written
// and timed; the corner is asked for by name now that the canvas point gives the point itself.
ScriptStep MoveToClientCorner(TextApp& app) {
  return appgui::ScriptMove([&app] {
    IPoint origin{};
    if (app.Main() == nullptr) return IPoint{-1, -1};
    app.Main()->ClientToScreen(origin);
    return origin;
  });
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
// The screen point of a canvas point (pixels from the canvas's centre), the client area's
// corner added: MoveView lands on that corner whatever it is asked.
IPoint ScreenOfCanvas(TextApp& app, int32_t x, int32_t y) {
  CCanvas* canvas = app.Canvas();
  if (canvas == nullptr || app.Main() == nullptr) return {-1, -1};
  const FPoint c = canvas->CanvasToView(
      FPoint{float(canvas->GetWidth() / 2 + x), float(canvas->GetHeight() / 2 + y)});
  const IPoint p = canvas->ViewToRoot(IPoint{RoundHalfAway(c.x), RoundHalfAway(c.y)});
  IPoint origin{};
  app.Main()->ClientToScreen(origin);
  return {origin.x + p.x, origin.y + p.y};
}
// The screen point of a text-local point of the current text, the client area's corner added.
IPoint ScreenOfText(TextApp& app, int32_t x, int32_t y) {
  IPoint p{x, y};
  CTextLayer* text = app.Text();
  CCanvas* canvas = app.Canvas();
  if (text == nullptr || canvas == nullptr || app.Main() == nullptr) return {-1, -1};
  text->TextToView(p);
  canvas->GetViewWidget()->LocalToWindow(p);
  IPoint origin{};
  app.Main()->ClientToScreen(origin);
  return {origin.x + p.x, origin.y + p.y};
}
ScriptStep Press(bool down) { return appgui::ScriptButton(1, down); }
ScriptStep KeyStep(const char* name, bool down) { return appgui::ScriptKey(name, down); }
ScriptStep Reading(std::function<void()> f) { return appgui::ScriptRun(std::move(f)); }
void Type(std::vector<ScriptStep>& s, std::initializer_list<const char*> keys) {
  ScriptTap(s, keys);
}
// A click in the canvas's middle, held until it has made a new empty text in editing.
void StartTextInTheMiddle(TextApp& app, std::vector<ScriptStep>& s) {
  s.push_back(appgui::ScriptMove([&app] { return ScreenOfCanvas(app, 0, 0); }));
  s.push_back(Press(true));
  s.push_back(Press(false));
  s.push_back(appgui::ScriptWait([&app] {
    CTextLayer* text = app.Text();
    return text != nullptr && text->Editor().editing != 0 && text->Editor().IsEmptyText();
  }));
}

struct Seen {
  std::u16string text;
  uint32_t editing = 0;
  int32_t caret = -1, anchor = -1;
  uint32_t bold = 0;
  FPoint location;
  uint32_t tool = 0;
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
      s.push_back(MoveToClientCorner(app));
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
        s.location = text->Editor().location;
      }
      s.tool = app_->ToolId();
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

 protected:
  TextApp* app_ = nullptr;

 private:
  std::unique_ptr<widgetgui::GtkSession> session_;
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

// While a text is being edited, a click in the tool settings' size field and the digits 4 and 8
// go into the field (Enter sets the tool's size), not into the text.
TEST_F(TextLayerGui, DigitsTypedIntoTheSizeFieldGoThereWhileATextIsEdited) {
  float size = 0.0f;
  std::u16string field;
  Play([&, this](TextApp& app, std::vector<ScriptStep>& s) {
    // The panel opened as its Settings pod opens it.
    s.push_back(Reading([&app] {
      CKV3UIManager* ui = app.GetUiManager();
      auto* pods = ui != nullptr
                       ? dynamic_cast<CKV3PodManager*>(ui->GetManager(UiManagerSlot::kPod))
                       : nullptr;
      if (pods != nullptr) (void)pods->TogglePanel(pod_id::kToolSettingsPanel);
    }));
    s.push_back(appgui::ScriptWait([&app] {
      CKV3ToolSettingsPane* pane = app.ToolSettings();
      // Shown by its pod (a pod's panel counts as shown, not as opened).
      return pane != nullptr && app.SizeControl() != nullptr &&
             pane->GetTransformWidget() != nullptr && pane->GetTransformWidget()->IsVisible() != 0;
    }));
    // A new text in the canvas's middle, left in editing.
    StartTextInTheMiddle(app, s);
    Type(s, {"a", "b", "c"});
    s.push_back(Note());  // 2: a text being edited
    s.push_back(appgui::ScriptMove([&app] {
      CKV3FontSize* control = app.SizeControl();
      return control != nullptr ? appgui::PaneScreenPoint(*app.ToolSettings(), control->Field())
                                : IPoint{-1, -1};
    }));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(appgui::ScriptWait([&app] {
      CKV3FontSize* control = app.SizeControl();
      return control != nullptr && control->IsEditing();
    }));
    Type(s, {"4", "8"});
    s.push_back(Reading([&] {
      gCString typed;
      if (CKV3FontSize* control = app.SizeControl()) (void)control->GetTextEdit()->GetText(typed);
      field = std::u16string(typed.Text(), static_cast<size_t>(typed.GetLength()));
    }));
    Type(s, {"Return"});
    s.push_back(Note());  // 3: the field set the size
    s.push_back(Reading([&] {
      if (CKV3FontSize* control = app.SizeControl()) size = float(control->GetTypedValue());
    }));
  });
  ASSERT_EQ(seen.size(), 4u) << "the script did not reach its end";
  EXPECT_EQ(seen[2].editing, 1u);
  EXPECT_EQ(field, u"48");
  EXPECT_EQ(seen[3].text, u"abc") << "no digit went into the text";
  EXPECT_EQ(size, 48.0f);
}

// Editing "Hello" again, "s" typed and taken back by Ctrl+Z, then Escape: the text stays as the
// undo put it. A new text typed and left with Escape keeps its letters.
TEST_F(TextLayerGui, EscapeKeepsWhatAnUndoPutBackAndANewTextsLetters) {
  // Held until the current text reads so (and editing stands as asked): the keys reach the
  // program when the server and the program get to them.
  auto until = [](TextApp& app, std::u16string text, uint32_t editing) {
    return appgui::ScriptWait([&app, text, editing] {
      CTextLayer* layer = app.Text();
      return layer != nullptr && std::u16string(layer->Editor().GetTextBuffer()) == text &&
             layer->Editor().editing == editing;
    });
  };
  Play([&, this](TextApp& app, std::vector<ScriptStep>& s) {
    s.push_back(MoveText(app, 40, 8));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(until(app, u"Hello", 1));
    Type(s, {"End", "s"});
    s.push_back(until(app, u"Hellos", 1));
    s.push_back(Note());  // 2: typed
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"z"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(until(app, u"Hello", 1));
    s.push_back(Note());  // 3: undone
    Type(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] {
      CTextLayer* layer = app.Text();
      return layer != nullptr && layer->Editor().editing == 0;
    }));
    s.push_back(Note());  // 4: left
    // A new text in the canvas's middle.
    StartTextInTheMiddle(app, s);
    Type(s, {"n", "e", "w"});
    s.push_back(until(app, u"new", 1));
    Type(s, {"Escape"});
    s.push_back(appgui::ScriptWait([&app] {
      CTextLayer* layer = app.Text();
      return layer != nullptr && layer->Editor().editing == 0;
    }));
    s.push_back(Note());  // 5: the new text left
  });
  ASSERT_EQ(seen.size(), 6u) << "the script did not reach its end";
  EXPECT_EQ(seen[2].text, u"Hellos");
  EXPECT_EQ(seen[3].text, u"Hello");
  EXPECT_EQ(seen[4].text, u"Hello") << "Escape kept what the undo put back";
  EXPECT_EQ(seen[4].editing, 0u);
  EXPECT_EQ(seen[5].text, u"new") << "Escape kept the new text";
  EXPECT_EQ(seen[5].editing, 0u);
}

// Ctrl+T frames the text: the overlay's corners lie about the text's frame on the screen. With
// the move tool a drag of the text in small steps moves it, and the tool stays the move tool.
TEST_F(TextLayerGui, CtrlTFramesTheTextAndTheMoveToolDragsIt) {
  bool framed = false;
  std::vector<uint32_t> shot;
  int shotW = 0, shotH = 0;
  Play([&, this](TextApp& app, std::vector<ScriptStep>& s) {
    // A text in the canvas's middle, its editing ended.
    StartTextInTheMiddle(app, s);
    Type(s, {"a", "b", "c"});
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"Return"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"t"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(appgui::ScriptWait([&app] {
      auto* overlay = dynamic_cast<CXFormOverlayManager*>(&app.GetEngine()->GetTransformOverlay());
      return overlay != nullptr && overlay->IsActive();
    }));
    s.push_back(Reading([&] {
      auto* overlay = dynamic_cast<CXFormOverlayManager*>(&app.GetEngine()->GetTransformOverlay());
      CTextLayer* text = app.Text();
      if (overlay == nullptr || text == nullptr) return;
      const IPoint size = text->FrameSize();
      const FPoint frame[4] = {
          {0, 0}, {float(size.x), 0}, {float(size.x), float(size.y)}, {0, float(size.y)}};
      framed = true;
      for (int k = 0; k < 4; ++k) {
        FPoint view = frame[k];
        text->TextToViewF(view);
        const FPoint corner = overlay->GetViewCorners()[k];
        framed =
            framed && std::fabs(corner.x - view.x) <= 2.0f && std::fabs(corner.y - view.y) <= 2.0f;
      }
      (void)app.Capture(shot, shotW, shotH);
    }));
    Type(s, {"Return"});  // the transform is kept as it stands
    s.push_back(Reading([&app] {
      (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolMove, 1);
    }));
    s.push_back(Note());  // 2: before the drag
    // From a point of the text, in screen pixels fixed at the press: the text moves under them.
    auto from = std::make_shared<IPoint>();
    s.push_back(Reading([&app, from] { *from = ScreenOfText(app, 15, 8); }));
    s.push_back(appgui::ScriptMove([from] { return *from; }));
    s.push_back(Press(true));
    for (int i = 1; i <= 20; ++i)
      s.push_back(appgui::ScriptMove([from, i] {
        return IPoint{from->x + 3 * i, from->y + 2 * i};
      }));
    s.push_back(Press(false));
    s.push_back(Note());  // 3: dragged
  });
  appgui::SaveClientShot(shot, shotW, shotH, "text_layer_ctrl_t.png");
  ASSERT_EQ(seen.size(), 4u) << "the script did not reach its end";
  EXPECT_TRUE(framed) << "the overlay's corners lie on the text's frame";
  EXPECT_EQ(seen[2].tool, kToolMove);
  EXPECT_EQ(seen[3].tool, kToolMove) << "the move tool stays the move tool";
  EXPECT_GT(seen[3].location.x - seen[2].location.x, 20.0f);
  EXPECT_GT(seen[3].location.y - seen[2].location.y, 10.0f);
}

}  // namespace textlayergui
