// Text layers in the program's own window, driven through the X test extension: with the text
// tool a click on the canvas starts a text and "Hello" is typed into it; a double click selects
// the word, Ctrl+B makes it bold and Escape puts the text back as editing found it; a further
// edit is taken back by undo. The tool is chosen by the engine's message, as the toolbox does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OwnLockFolder.h"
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

// One step of the script: a pointer move (canvas pixels from the canvas's centre, or a text
// point of the current text layer), a button, a key or a reading.
struct TextStep {
  enum Kind { kMoveView, kMoveText, kButton, kKey, kRun } kind;
  IPoint at{};
  bool down = false;
  const char* key = nullptr;
  std::function<void()> run = nullptr;
};

class TextApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    Advance();
    return ticked;
  }
  // The text's presses run their own loops, ticking the application: the script goes on
  // inside them too.
  void FlushMouseMessages() override {
    CDWXApp::FlushMouseMessages();
    Advance();
  }
  gCStatus TickOnce() override {
    const gCStatus ticked = CDWXApp::TickOnce();
    Advance();
    return ticked;
  }

  CTextLayer* Text() {
    CDWXBackbone* engine = GetEngine();
    CCanvas* canvas = engine ? engine->GetCanvas() : nullptr;
    return canvas ? dynamic_cast<CTextLayer*>(canvas->GetLayerManager().GetCurrentLayer())
                  : nullptr;
  }

  XTestInput* input = nullptr;
  std::vector<TextStep> script;
  bool timedOut = false;
  bool finished = false;

 private:
  void Advance() {
    if (busy_) return;
    busy_ = true;
    Step();
    busy_ = false;
  }
  void Step() {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CDWXBackbone* engine = GetEngine();
    if (main == nullptr || engine == nullptr || closing_) return;
    CCanvas* canvas = engine->GetCanvas();
    if (canvas == nullptr || canvas->GetViewWidget() == nullptr) return;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    if (started_ == 0) started_ = plat::MicroClock();
    if (plat::MicroClock() - started_ > kTextGuiTimeout) {
      timedOut = true;
      input->Button(1, false);
      closing_ = true;
      engine->GetProjectInfo().modified = 0;  // closes without asking to save
      gtk.RequestClose(main->GetHandle());
      return;
    }
    if (++idles_ < 30) return;
    if (waiting_) {
      int x = 0, y = 0;
      if (!gtk.GetPointerPosition(x, y) || x != waitX_ || y != waitY_) {
        // A move aimed before the window stood where it now stands may point off the screen,
        // where the pointer never arrives: the step is aimed again.
        if (++waitIdles_ > 200) {
          waiting_ = false;
          --next_;
        }
        return;
      }
      waiting_ = false;
      settle_ = 3;
    }
    if (settle_ > 0) {
      --settle_;
      return;
    }
    if (next_ >= script.size()) {
      finished = true;
      closing_ = true;
      engine->GetProjectInfo().modified = 0;  // closes without asking to save
      gtk.RequestClose(main->GetHandle());
      return;
    }
    const TextStep s = script[next_++];
    CWidget* view = canvas->GetViewWidget();
    switch (s.kind) {
      case TextStep::kMoveView:
      case TextStep::kMoveText: {
        IPoint p = s.at;
        if (s.kind == TextStep::kMoveView) {
          // Offsets from the canvas's centre.
          const FPoint c = canvas->CanvasToView(
              FPoint{float(canvas->GetWidth() / 2 + p.x), float(canvas->GetHeight() / 2 + p.y)});
          p = {RoundHalfAway(c.x), RoundHalfAway(c.y)};
        } else {
          CTextLayer* text = Text();
          if (text) text->TextToView(p);
        }
        view->LocalToWindow(p);
        main->ClientToScreen(p);
        waitX_ = p.x;
        waitY_ = p.y;
        waiting_ = true;
        waitIdles_ = 0;
        input->MoveTo(p.x, p.y);
        break;
      }
      case TextStep::kButton:
        input->Button(1, s.down);
        settle_ = 3;
        break;
      case TextStep::kKey:
        input->Key(s.key, s.down);
        settle_ = 3;
        break;
      case TextStep::kRun:
        s.run();
        break;
    }
  }
  uint64_t started_ = 0;
  size_t next_ = 0;
  int32_t idles_ = 0;
  bool busy_ = false, closing_ = false, waiting_ = false;
  int waitX_ = 0, waitY_ = 0, waitIdles_ = 0;
  int settle_ = 0;
};

TextStep MoveView(int32_t x, int32_t y) { return {TextStep::kMoveView, {x, y}}; }
TextStep MoveText(int32_t x, int32_t y) { return {TextStep::kMoveText, {x, y}}; }
TextStep Press(bool down) { return {TextStep::kButton, {}, down}; }
TextStep KeyStep(const char* name, bool down) { return {TextStep::kKey, {}, down, name}; }
TextStep Reading(std::function<void()> f) { return {TextStep::kRun, {}, false, nullptr, f}; }

void Type(std::vector<TextStep>& s, std::initializer_list<const char*> keys) {
  for (const char* k : keys) {
    s.push_back(KeyStep(k, true));
    s.push_back(KeyStep(k, false));
  }
}

struct Seen {
  std::u16string text;
  uint32_t editing = 0;
  int32_t caret = -1, anchor = -1;
  uint32_t bold = 0;
};

TEST(TextLayerGui, TypeSelectBoldEscapeAndUndoInTheWindow) {
  auto session = std::make_unique<widgetgui::GtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  std::vector<Seen> seen;
  bool timedOut = false, finished = false;
  appgui::OwnLockFolder lockFolder;
  {
    TextApp app;
    lockFolder.PutBack();
    InstallHooks();
    app.input = &input;
    auto note = [&app, &seen] {
      Seen s;
      if (CTextLayer* text = app.Text()) {
        s.text = text->Editor().GetTextBuffer();
        s.editing = text->Editor().editing;
        s.caret = text->Editor().GetCaretIndex();
        s.anchor = text->Editor().PositionToIndex(text->Editor().GetAnchorPosition());
        (void)text->Editor().SelectAll(0);
        s.bold = text->Editor().GetBold();
        (void)text->Editor().SetSelection(s.caret, s.anchor, 0);
      }
      seen.push_back(s);
    };
    auto& s = app.script;
    s.push_back(Reading([&app] {
      (void)app.GetEngine()->HandleMessage(engine_msg::kSelectTool, 0, kToolText, 1);
    }));
    // A click on the canvas starts a text; "Hello" is typed and Ctrl+Enter ends the editing.
    s.push_back(MoveView(-40, 0));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(KeyStep("Shift_L", true));
    Type(s, {"h"});
    s.push_back(KeyStep("Shift_L", false));
    Type(s, {"e", "l", "l", "o"});
    s.push_back(Reading(note));  // 0: typed
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"Return"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(Reading(note));  // 1: ended
    // A double click on the word selects it and Ctrl+B makes it bold.
    s.push_back(MoveText(12, 8));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(Press(true));
    s.push_back(Press(false));
    s.push_back(Reading(note));  // 2: selected
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"b"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(Reading(note));  // 3: bold
    Type(s, {"Escape"});
    s.push_back(Reading(note));  // 4: put back, editing over
    // A further edit, ended, then undone.
    s.push_back(MoveText(40, 8));
    s.push_back(Press(true));
    s.push_back(Press(false));
    Type(s, {"End", "s"});
    s.push_back(KeyStep("Control_L", true));
    Type(s, {"Return"});
    s.push_back(KeyStep("Control_L", false));
    s.push_back(Reading(note));  // 5: edited
    s.push_back(
        Reading([&app] { (void)app.GetEngine()->HandleMessage(engine_msg::kUndo, 0, 0, 1); }));
    s.push_back(Reading(note));  // 6: undone
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    timedOut = app.timedOut;
    finished = app.finished;
  }
  session.reset();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(finished);
  ASSERT_EQ(seen.size(), 7u) << "the script did not reach its end";
  EXPECT_EQ(seen[0].text, u"Hello");
  EXPECT_EQ(seen[0].editing, 1u);
  EXPECT_EQ(seen[1].editing, 0u);
  EXPECT_EQ(seen[2].editing, 1u);
  EXPECT_EQ(seen[2].anchor, 0);
  EXPECT_EQ(seen[2].caret, 5);
  EXPECT_EQ(seen[3].bold, 1u);
  EXPECT_EQ(seen[4].text, u"Hello");
  EXPECT_EQ(seen[4].bold, 0u) << "Escape put the text back as editing found it";
  EXPECT_EQ(seen[4].editing, 0u);
  EXPECT_EQ(seen[5].text, u"Hellos");
  EXPECT_EQ(seen[6].text, u"Hello") << "undo took the edit back";
}

}  // namespace textlayergui
