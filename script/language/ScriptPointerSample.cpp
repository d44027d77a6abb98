// "SampleMouse": the pen as it is now, in canvas units, for the script to read.
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/PenState.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptBuiltinCommands.h"

namespace {

constexpr uint32_t kMsgAskCanvas = 0xFF001135;  // b: CCanvas**

uint64_t PointerSelf(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

void SampleScriptPointer(CScriptRuntime& runtime) {
  PenState pen{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0, 0.0f, 1.0f};
  CAppBase* app = GetApp();
  CTabletManager* tablet = app != nullptr ? app->GetTabletManager() : nullptr;
  CCanvas* canvas = nullptr;
  (void)runtime.ForwardToEngineNoFlag(kMsgAskCanvas, PointerSelf(&runtime), PointerSelf(&canvas));
  if (tablet != nullptr && canvas != nullptr) {
    // A pen sample stands in the main window's client frame; the mouse's on the screen, as
    // the canvas's own pen reading takes them.
    const bool screen = tablet->PollPointerInput(pen) != 0;
    pen.azimuth -= canvas->GetRotation();
    if (screen) {
      IPoint origin{0, 0};
      if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(origin);
      pen.x -= static_cast<float>(origin.x);
      pen.y -= static_cast<float>(origin.y);
    }
    FPoint at{pen.x, pen.y};
    canvas->ViewToCanvas(&at);  // from the root's frame, the view widget's offset taken off
    pen.x = at.x;
    pen.y = at.y;
  }
  ScriptPointerSample& out = runtime.pointerSample;
  out.x = pen.x;
  out.y = pen.y;
  out.pressure = pen.pressure;
  out.tilt = pen.tilt;
  out.orientation = pen.azimuth;
  out.state = pen.state;
  out.twist = pen.twist;
  out.tangentPressure = pen.tangentPressure;
  out.inverted = PenValues().eraserEnd != 0 ? 1u : 0u;
  out.eventType = tablet != nullptr && tablet->IsPenDown() != 0 ? 1 : -1;
}
