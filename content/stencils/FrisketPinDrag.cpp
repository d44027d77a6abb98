// Dragging a stencil's pin: the pin alone takes input while the button is held, and where it
// is let go becomes the point the stencil turns and scales about.
#include <cstdlib>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/HeldPress.h"

namespace {

// The pin's tip, from its widget's top-left.
constexpr IPoint kPinTip{4, 44};

struct PinDrag {
  CFrisketWidget* stencil;
  StencilHost* manager;
  CImWidget* pin;
  IPoint pressedAt;  // the pointer at the press
  IPoint pinAt;      // the pin's position at the press
  bool announced = false;
};

bool FollowPointer(void* context) {
  auto& drag = *static_cast<PinDrag*>(context);
  CAppBase* app = GetApp();
  if (app == nullptr) return false;
  IPoint now;
  app->GetPointerPosition(now);
  IPoint move{now.x - drag.pressedAt.x, now.y - drag.pressedAt.y};
  if (!drag.announced && (move.x != 0 || move.y != 0)) {
    drag.announced = true;
    // The engine hears once that the stencil is about to change.
    if (drag.manager != nullptr)
      (void)drag.manager->ForwardToEngine(kMsgFrisketBeforeChange, drag.stencil);
  }
  if (app->IsShiftDown() != 0) {
    if (std::abs(move.x) >= std::abs(move.y)) {
      move.y = 0;
    } else {
      move.x = 0;
    }
  }
  (void)drag.pin->SetPosition(drag.pinAt.x + move.x, drag.pinAt.y + move.y, 1);
  return true;
}

}  // namespace

gCStatus CFrisketWidget::DragPin(void* context, CWidget* widget, CWidget*& handledBy, IPoint) {
  auto* stencil = static_cast<CFrisketWidget*>(context);
  if (stencil == nullptr || widget == nullptr || widget != stencil->pinWidget_) return kStatusOk;
  handledBy = widget;
  return stencil->DragPinHeld();
}

gCStatus CFrisketWidget::DragPinHeld() {
  CAppBase* app = GetApp();
  CImWidget* pin = pinWidget_;
  if (app == nullptr || pin == nullptr) return kStatusOk;
  PinDrag drag{this, manager_, pin, {}, pin->GetPosition()};
  app->GetPointerPosition(drag.pressedAt);
  BringToFront(1);
  pin->BringToFront(1);
  pin->SetOpacity(255, 1);
  // Opaque, and held so while dragged: a fade that does not run.
  pinFade_.reset(new CTimeStep(800.0f, 800.0f, 0.0f, 0.0f, 0));
  HeldPress press;
  press.widget = pin;
  press.entry = HeldPressEntry::kModal;
  press.owner = &life_;
  press.step = &FollowPointer;
  press.context = &drag;
  // Anything but a release (the stencil or its pin gone, the program quitting) leaves the
  // stencil as it is.
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return kStatusOk;
  RestartPinFade();
  if (manager_ == nullptr) return kStatusOk;
  const IPoint at = pin->GetPosition();
  const FPoint canvas = manager_->ViewToCanvas(
      {static_cast<float>(at.x + kPinTip.x), static_cast<float>(at.y + kPinTip.y)});
  const IPoint size = manager_->GetCanvasSize();
  pinOffset_ = {canvas.x - static_cast<float>(size.x) / 2.0f - location_.x,
                canvas.y - static_cast<float>(size.y) / 2.0f - location_.y};
  if (manager_->GetRecorderState() == 1) manager_->RecordFrisketXForm(this);
  return kStatusOk;
}
