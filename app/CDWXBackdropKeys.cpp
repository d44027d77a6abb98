// The keys that act on the whole view: rotate, zoom and pan steps, Escape, Enter and Alt+F4.
#include <algorithm>

#include "app/CDWXBackdrop.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Backend.h"
#include "platform/Message.h"
#include "script/recording/CScriptManager.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"

namespace {

constexpr uint32_t kMsgKeyToEngine = 0xFF0010DEu;
constexpr uint32_t kMsgRotation = 0xFF001068u;
constexpr uint32_t kMsgZoom = 0xFF001067u;
constexpr uint32_t kMsgViewBracket = 0xFF00109Au;
constexpr uint32_t kBackdropKeysMsgCurrentTool = 0xFF000036u;
constexpr uint32_t kMsgCloseOutline = 0xFF001120u;
constexpr uint32_t kSelectionTool = 4922u;
constexpr uint32_t kToggleClearCanvasMode = 0xB2DFA0AFu;
constexpr uint32_t kKeyEscape = 27u;
constexpr uint32_t kKeyEnter = 13u;
// Window-layer codes of the F-keys: F1 is -248.
constexpr int32_t kKeyF4 = -245;
constexpr int32_t kKeyF11 = -238;
constexpr int32_t kKeyF12 = -237;
constexpr int32_t kKeyF13 = -236;
constexpr int32_t kKeyF14 = -235;
constexpr int32_t kKeyF15 = -234;
constexpr int32_t kKeyF16 = -233;
constexpr int32_t kKeyF17 = -232;
constexpr int32_t kKeyF20 = -229;
constexpr int32_t kPanStep = 10;

// Shared by every backdrop: a step is added and spent within one press; the pan offset waits
// while scroll messages are queued, so a burst of scroll keys becomes one pan.
float gRotateStep = 0.0f;
float gZoomStep = 0.0f;
IPoint gPanOffset{0, 0};

uint64_t BackdropKeysPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

bool AltDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsAltDown() != 0;
}

void RecordViewChange(CDWXBackbone* engine) {
  CanvasScriptRecorder* recorder = GetCanvasScriptRecorder();
  CCanvas* canvas = engine != nullptr ? engine->GetCanvas() : nullptr;
  if (canvas != nullptr && recorder->IsRecording()) recorder->RecordCanvasXForm(canvas);
}

bool ScrollQueued() {
  plat::Backend* backend = plat::ActiveBackend();
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  if (backend == nullptr) return false;
  const plat::WindowId window = main != nullptr ? main->GetHandle() : 0;
  plat::Message m;
  return backend->PeekMessage(m, window, plat::msg::HScroll, plat::msg::VScroll, false);
}

// The quit closes the main window, which deletes this backdrop: run inside its own key handler
// that would pull the tree from under the call. The close is posted and runs once the key is
// handled.
void QuitAfterKey() {
  plat::Backend* backend = plat::ActiveBackend();
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  if (backend == nullptr || main == nullptr || main->GetHandle() == 0) {
    if (CAppBase* app = GetApp()) app->Quit();
    return;
  }
  plat::Message close;
  close.window = main->GetHandle();
  close.id = plat::msg::Close;
  backend->Queue().Post(close);
}

}  // namespace

IPoint CDWXBackdrop::PendingPan() { return gPanOffset; }

gCStatus CDWXBackdrop::OnKeyDown(CWidget*& handledBy, uint32_t key) {
  handledBy = this;
  if (footState_ != 0) {
    EndFeet();
    return kStatusOk;
  }
  // A text field in edit mode in a pane of its own window (the tool settings' size field)
  // types what reaches the main window, before the engine hands it to the text being edited.
  if (CBackdrop::IsEditCapture() != 0)
    if (CWidget* field = CBackdrop::GetCaptureWidget();
        field != nullptr && field->GetBackdrop() != this) {
      CWidget* typedInto = nullptr;
      const gCStatus typed = field->HandleKeyDown(typedInto, key);
      if (typed != kStatusOk || typedInto != nullptr) return typed;
    }
  const int64_t engineAnswer = ForwardToEngine(kMsgKeyToEngine, BackdropKeysPtr(this), key);
  if (engineAnswer == kStatusHandled) return kStatusOk;
  if (engineAnswer != 0) return static_cast<uint32_t>(engineAnswer);
  CDWXBackbone* engine = Engine();
  auto* xform = engine != nullptr
                    ? dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay())
                    : nullptr;
  if (xform != nullptr && xform->IsActive()) {
    CWidget* overlayHandler = nullptr;
    const gCStatus status =
        CXFormOverlayManager::OnKeyDown(xform, xform->GetWidget(), overlayHandler, key);
    if (status != kStatusOk) return status;
    if (overlayHandler != nullptr) return kStatusOk;
  }
  const auto code = static_cast<int32_t>(key);
  switch (code) {
    case kKeyF4:
      if (AltDown()) {
        QuitAfterKey();
        return kStatusOk;
      }
      break;
    case kKeyF11:
    case kKeyF12:
      return kStatusOk;
    case kKeyF13:
    case kKeyF14:
      if (AltDown()) return KeyRotate(code == kKeyF13 ? 1.0f : -1.0f);
      break;
    case kKeyF15:
    case kKeyF16:
      if (AltDown()) return KeyZoom(code == kKeyF15 ? -1.0f : 1.0f);
      break;
    case kKeyEscape:
      return KeyEscape();
    case kKeyEnter:
      if (CKV3UIManager* ui = UiManager())
        (void)ui->HandleCommand(kToggleClearCanvasMode, nullptr, this);  // shows its failures
      return kStatusOk;
    default:
      if (code >= kKeyF17 && code <= kKeyF20) {
        static constexpr IPoint kPans[4] = {
            {kPanStep, 0}, {-kPanStep, 0}, {0, -kPanStep}, {0, kPanStep}};
        return KeyPan(kPans[code - kKeyF17]);
      }
      break;
  }
  handledBy = nullptr;
  return kStatusOk;
}

gCStatus CDWXBackdrop::KeyRotate(float step) {
  float rotation = 0.0f;
  (void)ForwardToEngineNoFlag(kMsgRotation, BackdropKeysPtr(this),
                              BackdropKeysPtr(&rotation));  // a property read
  SuspendUpdate(1);
  (void)ForwardToEngine(kMsgViewBracket, BackdropKeysPtr(this), 0);  // a notice
  gRotateStep += step;
  rotation += gRotateStep / 72.0f;  // five degrees a press
  {
    // The count the canvas mover's turns share: the canvas turns about the view's centre.
    const RotateAboutViewCentre held(Engine() != nullptr ? Engine()->GetCanvas() : nullptr);
    (void)ForwardToEngine(kMsgRotation, BackdropKeysPtr(this),
                          BackdropKeysPtr(&rotation));  // does not fail
  }
  (void)ForwardToEngine(kMsgViewBracket, BackdropKeysPtr(this), 1);  // a notice
  SuspendUpdate(0);
  Update();
  gRotateStep = 0.0f;
  RecordViewChange(Engine());
  return kStatusOk;
}

gCStatus CDWXBackdrop::KeyZoom(float step) {
  float zoom = 0.0f;
  (void)ForwardToEngineNoFlag(kMsgZoom, BackdropKeysPtr(this),
                              BackdropKeysPtr(&zoom));  // a property read
  SuspendUpdate(1);
  (void)ForwardToEngine(kMsgViewBracket, BackdropKeysPtr(this), 0);  // a notice
  gZoomStep += step;
  zoom = std::clamp(zoom + gZoomStep * 0.04f, 0.05f, 8.0f);
  (void)ForwardToEngine(kMsgZoom, BackdropKeysPtr(this), BackdropKeysPtr(&zoom));  // does not fail
  (void)ForwardToEngine(kMsgViewBracket, BackdropKeysPtr(this), 1);                // a notice
  SuspendUpdate(0);
  Update();
  gZoomStep = 0.0f;
  RecordViewChange(Engine());
  return kStatusOk;
}

gCStatus CDWXBackdrop::KeyPan(IPoint step) {
  gPanOffset = {gPanOffset.x + step.x, gPanOffset.y + step.y};
  if (ScrollQueued()) return kStatusOk;
  const IPoint offset = gPanOffset;
  gPanOffset = {0, 0};
  if (canvasView_ != nullptr) {
    // The view's own wheel handling, as if the wheel had turned over its centre.
    const IRect r = canvasView_->GetContentBounds();
    const IPoint at{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    CWidget* wheelHandler = nullptr;
    const gCStatus status = canvasView_->HandleMouseWheel(wheelHandler, offset, at);
    if (status != kStatusOk) return status;
  }
  RecordViewChange(Engine());
  return kStatusOk;
}

gCStatus CDWXBackdrop::KeyEscape() {
  uint32_t tool = 0;
  (void)ForwardToEngineNoFlag(kBackdropKeysMsgCurrentTool, BackdropKeysPtr(this),
                              BackdropKeysPtr(&tool));  // a property read
  if (tool == kSelectionTool) {
    uint32_t closed = 0;
    (void)ForwardToEngine(kMsgCloseOutline, BackdropKeysPtr(this),
                          BackdropKeysPtr(&closed));  // answered in `closed`
    if (closed != 0) return kStatusOk;
  }
  CDWXBackbone* engine = Engine();
  if (engine != nullptr)
    if (auto* scripts = dynamic_cast<CScriptManager*>(&engine->GetScriptManager()))
      scripts->annotations.StopAudio();
  return kStatusOk;
}
