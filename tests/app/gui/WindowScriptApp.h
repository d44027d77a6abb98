#pragma once
// A script of pointer moves, presses, keys and readings played into the program's own window
// through the X test extension, one step per few idle passes. A move's point is asked for when
// the step runs (what it aims at may have moved) and the next step waits until the pointer
// stands there; presses and keys are in the program before the passes after them count; the
// window closes without asking to save when the script ends or its time runs out. Each window
// test derives its own reach into the program from it.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "SentInput.h"
#include "app/CDWXApp.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasStrokeInput.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gui/XTestInput.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace appgui {

struct ScriptStep {
  enum Kind { kMove, kButton, kKey, kTap, kRun, kWait, kPause, kDoubleClick } kind;
  std::function<IPoint()> at = nullptr;  // a screen point
  unsigned button = 1;
  bool down = false;
  const char* key = nullptr;
  std::function<void()> run = nullptr;
  std::function<bool()> until = nullptr;
  int32_t passes = 0;
};

class WindowScriptApp : public CDWXApp {
 public:
  explicit WindowScriptApp(uint64_t timeoutMicros) : timeout_(timeoutMicros) {}

  gCStatus OnIdle() override {
    const gCStatus ticked = CDWXApp::OnIdle();
    Advance();
    return ticked;
  }
  // Drags and holds run their own loops, ticking the application: the script goes on inside.
  gCStatus TickOnce() override {
    const gCStatus ticked = CDWXApp::TickOnce();
    Advance();
    return ticked;
  }
  // While the program holds its idle work back only the ticks still come: a hold of more than
  // two seconds with no step of the script is a stall (nothing else would wake the script or
  // its time limit), and the script steps on the ticks until the hold ends. Shorter holds are
  // the program's own loops, which step the script where they tick or flush the mouse.
  gCStatus Tick() override {
    const gCStatus ticked = CDWXApp::Tick();
    if (IsIdleWorkEnabled() != 0) {
      heldSince_ = 0;
    } else if (heldSince_ == 0) {
      heldSince_ = plat::MicroClock();
    } else if (plat::MicroClock() - heldSince_ > 2'000'000) {
      Advance();
    }
    return ticked;
  }
  // Some presses loop on the mouse messages alone; a script that drives them steps there too.
  void FlushMouseMessages() override {
    CDWXApp::FlushMouseMessages();
    if (stepInMouseLoops) Advance();
  }

  CCanvas* Canvas() {
    CDWXBackbone* engine = GetEngine();
    return engine ? engine->GetCanvas() : nullptr;
  }
  CWinWindow* Main() { return dynamic_cast<CWinWindow*>(GetMainWindow()); }
  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*plat::ActiveBackend()); }
  // The screen point at an offset in canvas pixels from the canvas's centre.
  IPoint CanvasPoint(int32_t x, int32_t y) {
    CCanvas* canvas = Canvas();
    CWinWindow* main = Main();
    if (canvas == nullptr || main == nullptr) return {-1, -1};
    const FPoint c = canvas->CanvasToView(
        FPoint{float(canvas->GetWidth() / 2 + x), float(canvas->GetHeight() / 2 + y)});
    const IPoint p = canvas->ViewToRoot(IPoint{RoundHalfAway(c.x), RoundHalfAway(c.y)});
    IPoint origin{};
    main->ClientToScreen(origin);  // gives the client area's corner, whatever it is handed
    return {origin.x + p.x, origin.y + p.y};
  }
  // The main window's client picture.
  bool Capture(std::vector<uint32_t>& pixels, int& w, int& h) {
    CWinWindow* main = Main();
    return main != nullptr && Gtk().CaptureClient(main->GetHandle(), pixels, w, h);
  }

  XTestInput* input = nullptr;
  std::vector<ScriptStep> script;
  bool stepInMouseLoops = false;
  int32_t sleepMsPerPass = 0;  // a pause in each idle pass, for a program that idles too fast
  bool timedOut = false;
  bool finished = false;
  size_t failedStep = 0;  // the step the time ran out at

 protected:
  // What must stand before the script starts, beside the window and the canvas's view.
  virtual bool Ready() { return true; }

 private:
  void Advance() {
    if (busy_) return;
    busy_ = true;
    Step();
    busy_ = false;
  }
  void Close() {
    closing_ = true;
    GetEngine()->GetProjectInfo().modified = 0;  // closes without asking to save
    Gtk().RequestClose(Main()->GetHandle());
  }
  void Step() {
    CWinWindow* main = Main();
    CCanvas* canvas = GetEngine() ? Canvas() : nullptr;
    if (closing_ && main != nullptr && GetEngine() != nullptr && ++closingPasses_ % 300 == 0) {
      // A close met while the program was busy (a text being put back as editing ends may mark
      // the painting changed) can be lost: asked again, without saving.
      GetEngine()->GetProjectInfo().modified = 0;
      Gtk().RequestClose(main->GetHandle());
    }
    if (main == nullptr || closing_ || canvas == nullptr || canvas->GetViewWidget() == nullptr ||
        !Ready())
      return;
    if (started_ == 0) started_ = plat::MicroClock();
    if (plat::MicroClock() - started_ > timeout_) {
      timedOut = true;
      failedStep = next_;
      input->Button(1, false);
      input->Button(3, false);
      return Close();
    }
    if (++idles_ < 30) return;
    if (sleepMsPerPass > 0) plat::SleepMs(static_cast<uint32_t>(sleepMsPerPass));
    if (waiting_) {
      int x = 0, y = 0;
      if (!Gtk().GetPointerPosition(x, y) || x != waitX_ || y != waitY_) {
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
    // A release sent while a stroke ran holds the script until the stroke is over: the stroke's
    // loop and its backlog tick the application, which steps the script, and a press sent then
    // is flushed with the stroke's mouse messages or refused while the stroke stands.
    if (afterStroke_) {
      if (canvas->GetStrokeActive() != 0 || HasPendingButtonMessage() != 0) return;
      afterStroke_ = false;
    }
    if (next_ >= script.size()) {
      finished = true;
      return Close();
    }
    const ScriptStep& s = script[next_];
    if (s.kind == ScriptStep::kWait) {
      if (s.until()) {
        ++next_;
        settle_ = 3;
      }
      return;
    }
    // The canvas takes no press within its quiet time after a push button's click, which no
    // hand moving from the button to the canvas comes near: a press sent sooner, as idle passes
    // of a fast run allow, would be dropped, so it waits until the program takes presses again.
    const bool press =
        (s.kind == ScriptStep::kButton && s.down) || s.kind == ScriptStep::kDoubleClick;
    if (press && PressFollowsPushButton(GetMilliseconds(), GetPushButtonTimeStamp())) return;
    ++next_;
    switch (s.kind) {
      case ScriptStep::kMove: {
        const IPoint p = s.at();
        waitX_ = p.x;
        waitY_ = p.y;
        waiting_ = true;
        waitIdles_ = 0;
        input->MoveTo(p.x, p.y);
        break;
      }
      case ScriptStep::kButton:
        input->Button(s.button, s.down);
        BringInSentInput(*input, Gtk());
        settle_ = 3;
        afterStroke_ = !s.down && canvas->GetStrokeActive() != 0;
        break;
      case ScriptStep::kDoubleClick:
        // Sent together: a loaded machine stepping the clicks apart made two single clicks.
        for (int i = 0; i < 2; ++i) {
          input->Button(s.button, true);
          input->Button(s.button, false);
        }
        BringInSentInput(*input, Gtk());
        settle_ = 3;
        break;
      case ScriptStep::kKey:
        input->Key(s.key, s.down);
        BringInSentInput(*input, Gtk());
        settle_ = 3;
        break;
      case ScriptStep::kTap:
        // Down and up together: held over a loaded run's slow passes, the key repeated.
        input->Key(s.key, true);
        input->Key(s.key, false);
        BringInSentInput(*input, Gtk());
        settle_ = 3;
        break;
      case ScriptStep::kRun:
        s.run();
        break;
      case ScriptStep::kPause:
        settle_ = s.passes;
        break;
      case ScriptStep::kWait:
        break;
    }
  }
  uint64_t timeout_;
  uint64_t started_ = 0;
  uint64_t heldSince_ = 0;
  int32_t closingPasses_ = 0;
  size_t next_ = 0;
  int32_t idles_ = 0;
  bool busy_ = false, closing_ = false, waiting_ = false, afterStroke_ = false;
  int waitX_ = 0, waitY_ = 0, waitIdles_ = 0;
  int settle_ = 0;
};

inline ScriptStep ScriptMove(std::function<IPoint()> at) {
  ScriptStep s{ScriptStep::kMove};
  s.at = std::move(at);
  return s;
}
inline ScriptStep ScriptButton(unsigned button, bool down) {
  ScriptStep s{ScriptStep::kButton};
  s.button = button;
  s.down = down;
  return s;
}
inline ScriptStep ScriptDoubleClick(unsigned button) {
  ScriptStep s{ScriptStep::kDoubleClick};
  s.button = button;
  return s;
}
inline ScriptStep ScriptKey(const char* key, bool down) {
  ScriptStep s{ScriptStep::kKey};
  s.key = key;
  s.down = down;
  return s;
}
inline ScriptStep ScriptRun(std::function<void()> run) {
  ScriptStep s{ScriptStep::kRun};
  s.run = std::move(run);
  return s;
}
inline ScriptStep ScriptWait(std::function<bool()> until) {
  ScriptStep s{ScriptStep::kWait};
  s.until = std::move(until);
  return s;
}
inline ScriptStep ScriptPause(int32_t passes) {
  ScriptStep s{ScriptStep::kPause};
  s.passes = passes;
  return s;
}
// A click where `at` points when the move runs: a moment's rest there, then the press and the
// release, and a moment for the program to take them.
inline void ScriptClick(std::vector<ScriptStep>& s, std::function<IPoint()> at,
                        unsigned button = 1) {
  s.push_back(ScriptMove(std::move(at)));
  s.push_back(ScriptPause(5));
  s.push_back(ScriptButton(button, true));
  s.push_back(ScriptButton(button, false));
  s.push_back(ScriptPause(10));
}
// A key pressed and let go, each of `keys` in turn.
inline void ScriptTap(std::vector<ScriptStep>& s, std::initializer_list<const char*> keys,
                      int times = 1) {
  for (int i = 0; i < times; ++i)
    for (const char* k : keys) {
      ScriptStep tap{ScriptStep::kTap};
      tap.key = k;
      s.push_back(tap);
    }
}

}  // namespace appgui
