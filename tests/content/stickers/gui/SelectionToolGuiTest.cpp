// The selection tool driven at a real display: the X test extension drags a rectangle over the
// canvas view of a GTK window, Shift adds a second one, and Escape during a lasso leaves the
// selection as it was. The tool is made current as the toolbox will once it exists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/gui/CanvasGuiWindow.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace selectiontoolgui {

constexpr int32_t kWindowW = 400;
constexpr int32_t kWindowH = 300;
constexpr uint32_t kDesk = 0xFF404850u;
constexpr uint64_t kTimeoutMicros = 30'000'000;

// One thing the user does; the next waits until the pointer got where it was sent.
struct Action {
  enum Kind { kMove, kButton, kKey, kRun } kind;
  IPoint at{};  // canvas units
  bool down = false;
  const char* key = nullptr;
  std::function<void()> run = nullptr;
};

class SelectionApp final : public CApp {
 public:
  gCStatus ProcessCommandLine(gCString) override {
    const gCStatus status =
        OpenCanvasWindow(*this, canvas, gCString(u"Kolvane selection tool test"),
                         IPoint{kWindowW, kWindowH}, kDesk, IPoint{160, 120});
    if (status != 0) return status;
    (void)tool.Initialise();
    (void)tool.ResetToDefaults();
    canvas.SetCurrentTool(&tool);
    GetMainRootBackdrop()->SetReady();
    GetMainRootBackdrop()->Invalidate(1);
    EnableIdleWork();
    started = plat::MicroClock();
    return 0;
  }
  gCStatus OnIdle() override {
    Advance(false);
    return 0;
  }
  // The press loop flushes the mouse messages on each pass: the script goes on from there too.
  void FlushMouseMessages() override {
    CApp::FlushMouseMessages();
    Advance(true);
  }
  // Mask upper bytes of the painting, row by row.
  std::vector<uint8_t> Mask() {
    std::vector<uint8_t> out;
    CImNav16 nav(canvas.GetSelectionMask());
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) out.push_back(nav.Row(y)[x] >> 8);
    return out;
  }

  CCanvas canvas;
  CSelectionTool tool;
  XTestInput* input = nullptr;
  std::vector<Action> script;
  std::vector<std::vector<uint8_t>> masks;
  bool timedOut = false;

 private:
  // Inside a press loop only the pointer, the button and keys move on; what reads the result
  // waits until the press is over.
  void Advance(bool inPress) {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    if (main == nullptr || closing_) return;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    if (plat::MicroClock() - started > kTimeoutMicros) {
      timedOut = true;
      input->Button(1, false);
      closing_ = true;
      gtk.RequestClose(main->GetHandle());
      return;
    }
    if (!shown_) {
      std::vector<uint32_t> pixels;
      int w = 0, h = 0;
      if (!gtk.CaptureClient(main->GetHandle(), pixels, w, h) || w < kWindowW || pixels[5] != kDesk)
        return;
      shown_ = true;
    }
    IPoint origin;
    main->ClientToScreen(origin);
    const IRect v = canvas.GetViewRect();
    const IPoint canvasOnScreen{origin.x + v.left, origin.y + v.top};
    if (waitingFor_) {
      int x = 0, y = 0;
      if (!gtk.GetPointerPosition(x, y) || x != waitX_ || y != waitY_) return;
      waitingFor_ = false;
      // The server has the pointer there; its motion reaches the program with the next passes'
      // flushes, and a release sent sooner could end the drag short on a loaded machine.
      settle_ = 2;
    }
    if (settle_ > 0) {
      --settle_;
      return;
    }
    if (next_ >= script.size()) {
      closing_ = true;
      gtk.RequestClose(main->GetHandle());
      return;
    }
    // A press goes on only once the canvas holds the pointer for it; a reading waits until the
    // press let go of it again.
    const bool holding = canvas.GetPointerIdle() == 0;
    if (pressSent_ && !holding) return;
    pressSent_ = false;
    if ((inPress || holding) && script[next_].kind == Action::kRun) return;
    const Action a = script[next_++];
    if (a.kind == Action::kButton && a.down) pressSent_ = true;
    switch (a.kind) {
      case Action::kMove:
        waitX_ = canvasOnScreen.x + a.at.x;
        waitY_ = canvasOnScreen.y + a.at.y;
        waitingFor_ = true;
        input->MoveTo(waitX_, waitY_);
        break;
      case Action::kButton:
        input->Button(1, a.down);
        break;
      case Action::kKey:
        input->Key(a.key, a.down);
        break;
      case Action::kRun:
        a.run();
        break;
    }
  }
  uint64_t started = 0;
  size_t next_ = 0;
  bool shown_ = false, closing_ = false, waitingFor_ = false, pressSent_ = false;
  int waitX_ = 0, waitY_ = 0;
  int settle_ = 0;
};

// The commands a script recording would get, one word each.
class WordRecorder final : public ContentScriptRecorder {
 public:
  uint32_t State() override { return 1; }
  void RecordSelectionQuad(const FPoint c[4], uint32_t mode) override {
    words.push_back("quad " + std::to_string(mode));
    first = c[0];
    last = c[3];
  }
  void RecordSelectionEllipse(const FPoint&, float, float, float, uint32_t) override {
    words.push_back("ellipse");
  }
  void RecordSelectionPolygon(const gCArray<FPoint>&, uint32_t) override {
    words.push_back("polygon");
  }
  void RecordSelectionMagicWand(const FPoint&, uint32_t) override { words.push_back("wand"); }
  void RecordSelectionPan(const FPoint&) override { words.push_back("pan"); }
  std::vector<std::string> words;
  FPoint first, last;
};

Action Move(int32_t x, int32_t y) { return Action{Action::kMove, IPoint{x, y}}; }
Action Button(bool down) { return Action{Action::kButton, IPoint{}, down}; }
Action Key(const char* name, bool down) { return Action{Action::kKey, IPoint{}, down, name}; }

TEST(SelectionToolGui, DragsAtTheDisplaySelectAddAndCancel) {
  auto session = std::make_unique<CanvasGtkSession>();
  if (!session->Ready()) GTEST_SKIP() << "no display: " << session->error;
  XTestInput input;
  if (!input.Open()) GTEST_SKIP() << "no X test extension";
  SetCanvasContentHost(TheSelectionToolContent());
  WordRecorder recorder;
  SetContentScriptRecorder(&recorder);
  SetCanvasViewOverlayHost(TheSelectionViewOverlays());
  std::vector<std::vector<uint8_t>> masks;
  bool timedOut = false;
  {
    SelectionApp app;
    app.input = &input;
    const auto snapshot = [&app] { app.masks.push_back(app.Mask()); };
    app.script = {
        // A rectangle from (20, 20) to (80, 70).
        Move(20, 20), Button(true), Move(50, 40), Move(80, 70), Button(false),
        Action{Action::kRun, {}, false, nullptr, snapshot},
        // Shift held at the press adds a second one, from (100, 30) to (150, 90).
        Move(100, 30), Key("Shift_L", true), Button(true), Move(130, 60), Move(150, 90),
        Button(false), Key("Shift_L", false), Action{Action::kRun, {}, false, nullptr, snapshot},
        // A lasso cancelled by Escape while it is drawn.
        Action{Action::kRun, {}, false, nullptr, [&app] { app.tool.SetMode(kSelectLasso); }},
        Move(30, 80), Button(true), Move(60, 100), Move(90, 110), Key("Escape", true),
        Move(100, 112), Button(false), Key("Escape", false),
        Action{Action::kRun, {}, false, nullptr, snapshot}};
    EXPECT_EQ(app.Run(gCString(), 1), 0u);
    masks = app.masks;
    timedOut = app.timedOut;
  }
  session.reset();
  SetCanvasViewOverlayHost(nullptr);
  SetCanvasContentHost(nullptr);
  SetContentScriptRecorder(nullptr);
  EXPECT_FALSE(timedOut);
  // Two rectangles, the second added; the lasso never committed. Canvas units at zoom 1.
  EXPECT_EQ(recorder.words, (std::vector<std::string>{"quad 0", "quad 1"}));
  EXPECT_FLOAT_EQ(recorder.first.x, 100.0f);
  EXPECT_FLOAT_EQ(recorder.last.y, 90.0f);
  ASSERT_EQ(masks.size(), 3u) << "the script did not reach its end";
  const auto m = [&](size_t k, int32_t x, int32_t y) { return masks[k][y * 160 + x]; };
  EXPECT_EQ(m(0, 50, 45), 0) << "inside the first rectangle";
  EXPECT_EQ(m(0, 19, 45), 255);
  EXPECT_EQ(m(0, 120, 60), 255);
  EXPECT_EQ(m(1, 50, 45), 0) << "the first stays";
  EXPECT_EQ(m(1, 120, 60), 0) << "the second joined it";
  EXPECT_EQ(m(1, 155, 60), 255);
  EXPECT_EQ(masks[2], masks[1]) << "the cancelled lasso changed nothing";
}

}  // namespace selectiontoolgui
