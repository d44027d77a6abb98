#pragma once
// A script of pointer moves, presses and readings played into the program's own window through
// the X test extension, one step per few idle passes: each move waits until the pointer stands
// where it was sent, moves are canvas pixels from the canvas's centre, and the window closes
// without asking to save when the script ends or its time runs out.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "SentInput.h"
#include "app/CDWXApp.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace appgui {

constexpr uint64_t kCanvasScriptTimeout = 60'000'000;

struct CanvasStep {
  enum Kind { kMove, kButton, kRun, kPause, kWait } kind;
  IPoint at{};
  bool down = false;
  std::function<void()> run = nullptr;
  std::function<bool()> until = nullptr;
};

class CanvasScriptApp final : public CDWXApp {
 public:
  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    Advance();
    return ticked;
  }
  // The drag runs its own loop and ticks the application: the script goes on inside it.
  gCStatus TickOnce() override {
    const gCStatus ticked = CDWXApp::TickOnce();
    Advance();
    return ticked;
  }

  CCanvas* Canvas() {
    CDWXBackbone* engine = GetEngine();
    return engine ? engine->GetCanvas() : nullptr;
  }
  CStickerLayer* Stickers() {
    CCanvas* canvas = Canvas();
    return canvas ? dynamic_cast<CStickerLayer*>(canvas->GetLayerManager().GetCurrentLayer())
                  : nullptr;
  }

  bool Capture(std::vector<uint32_t>& pixels, int& w, int& h) {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    return main && gtk.CaptureClient(main->GetHandle(), pixels, w, h);
  }

  XTestInput* input = nullptr;
  std::vector<CanvasStep> script;
  bool timedOut = false;
  bool finished = false;

 private:
  void Advance() {
    if (busy_) return;
    busy_ = true;
    Step();
    busy_ = false;
  }
  void Finish(CWinWindow* main) {
    closing_ = true;
    input->Button(1, false);
    GetEngine()->GetProjectInfo().modified = 0;  // closes without asking to save
    static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
  }
  void Step() {
    auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
    CCanvas* canvas = GetEngine() ? Canvas() : nullptr;
    if (closing_ && main != nullptr && GetEngine() != nullptr && ++closingPasses_ % 300 == 0) {
      // A close met while the program was busy can be lost: asked again, without saving.
      GetEngine()->GetProjectInfo().modified = 0;
      static_cast<plat::GtkBackend&>(*plat::ActiveBackend()).RequestClose(main->GetHandle());
    }
    if (main == nullptr || closing_ || canvas == nullptr || canvas->GetViewWidget() == nullptr)
      return;
    auto& gtk = static_cast<plat::GtkBackend&>(*plat::ActiveBackend());
    if (started_ == 0) started_ = plat::MicroClock();
    if (plat::MicroClock() - started_ > kCanvasScriptTimeout) {
      timedOut = true;
      return Finish(main);
    }
    if (++idles_ < 30) return;
    if (waiting_) {
      int x = 0, y = 0;
      if (!gtk.GetPointerPosition(x, y) || x != waitX_ || y != waitY_) return;
      waiting_ = false;
      settle_ = 3;
    }
    if (settle_ > 0) {
      --settle_;
      return;
    }
    // After a release the script holds until the stroke it ends has been laid: under load the
    // program steps a stroke's backlog with ticks of its own, which run the script too, and a
    // reading made then would count what is not painted yet.
    if (afterRelease_) {
      if (IsPrimaryButtonDown() != 0 || HasPendingButtonMessage() != 0 ||
          canvas->GetStrokeActive() != 0)
        return;
      afterRelease_ = false;
    }
    if (next_ >= script.size()) {
      finished = true;
      return Finish(main);
    }
    if (script[next_].kind == CanvasStep::kWait) {
      // Held until the program shows what the script waits for; the time limit ends a wait that
      // never comes true.
      if (script[next_].until()) {
        ++next_;
        settle_ = 3;
      }
      return;
    }
    const CanvasStep s = script[next_++];
    switch (s.kind) {
      case CanvasStep::kMove: {
        const FPoint c = canvas->CanvasToView(FPoint{float(canvas->GetWidth() / 2 + s.at.x),
                                                     float(canvas->GetHeight() / 2 + s.at.y)});
        IPoint p = canvas->ViewToRoot(IPoint{RoundHalfAway(c.x), RoundHalfAway(c.y)});
        IPoint origin{0, 0};
        main->ClientToScreen(origin);
        p = {p.x + origin.x, p.y + origin.y};
        waitX_ = p.x;
        waitY_ = p.y;
        waiting_ = true;
        input->MoveTo(p.x, p.y);
        break;
      }
      case CanvasStep::kButton:
        input->Button(1, s.down);
        BringInSentInput(*input, gtk);
        settle_ = 3;
        afterRelease_ = !s.down;
        break;
      case CanvasStep::kRun:
        s.run();
        break;
      case CanvasStep::kPause:
        settle_ = s.at.x;
        break;
      case CanvasStep::kWait:
        break;
    }
  }
  uint64_t started_ = 0;
  size_t next_ = 0;
  int32_t idles_ = 0;
  bool busy_ = false, closing_ = false, waiting_ = false, afterRelease_ = false;
  int waitX_ = 0, waitY_ = 0;
  int settle_ = 0;
  int32_t closingPasses_ = 0;
};

inline CanvasStep MoveTo(int32_t x, int32_t y) { return {CanvasStep::kMove, {x, y}}; }
inline CanvasStep Press(bool down) { return {CanvasStep::kButton, {}, down}; }
inline CanvasStep Reading(std::function<void()> f) { return {CanvasStep::kRun, {}, false, f}; }
inline CanvasStep Pause(int32_t passes) { return {CanvasStep::kPause, {passes, 0}}; }
// Holds the script until the condition stands (the script's time limit still runs).
inline CanvasStep WaitUntil(std::function<bool()> until) {
  CanvasStep s{CanvasStep::kWait};
  s.until = std::move(until);
  return s;
}

// Real time between two moves of a drag. A tool takes a pen sample at most every 18 ms, so moves
// made closer together than that come to one sample: a drag of quick moves yields as many
// samples as the machine's speed lets it, and a stroke of two samples is all end, which the oil
// brush fades out within a few dabs of the press.
inline CanvasStep Hold(int32_t milliseconds) {
  auto since = std::make_shared<uint64_t>(0);
  return WaitUntil([since, milliseconds] {
    const uint64_t now = plat::MicroClock();
    if (*since == 0) *since = now;
    return now - *since >= static_cast<uint64_t>(milliseconds) * 1000u;
  });
}

}  // namespace appgui
