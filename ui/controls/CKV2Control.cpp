/*
 * Gives every control its shared behaviour: neutral answers for the virtual operations, messages
 * to the owner, pointer and capture queries on the widget, the held press and the hover animation.
 * Input reaches a control through widget callbacks, which can use HoldPress and StepHoverLook;
 * these tell the owner through Notify. Messages to the control come in through HandleMessage and
 * end in the virtual HandleControlMessage. An owner may delete the control while it is being told
 * something, so both helpers watch life_ across the call and report the loss to their caller.
 */
#include "ui/controls/CKV2Control.h"

#include <cmath>

#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "ui/controls/ControlMenuHost.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/detail/ToolTipState.h"

CKV2Control::CKV2Control() = default;

CKV2Control::CKV2Control(ControlKind kind) : kind_(kind) {}

CKV2Control::~CKV2Control() {
  // A menu still up for this control must not answer freed memory, nor the tracker compare a
  // new control at this address with the one that was here.
  GetControlMenuHost()->ForgetOwner(this);
  ForgetToolTipControl(this);
}

int64_t CKV2Control::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const int64_t r = HandleControlMessage(id, a, b, flag);
  // A handler's 2 stops here; CKV3Control calls the handler itself because it needs to see the 2.
  return r == 2 ? 0 : r;
}

gCStatus CKV2Control::Attach(uint32_t) { return kStatusOk; }
gCStatus CKV2Control::BuildImages(uint32_t) { return kStatusOk; }
gCStatus CKV2Control::ResetState() { return kStatusOk; }
gCStatus CKV2Control::RebuildImages(uint32_t) { return kStatusOk; }
gCStatus CKV2Control::SetPressed(uint32_t, uint32_t, uint32_t) { return kStatusOk; }
gCStatus CKV2Control::ClearPressed() { return kStatusOk; }
gCStatus CKV2Control::SetEnabled(uint32_t, uint32_t, uint32_t) { return kStatusOk; }
uint32_t CKV2Control::IsEnabled() { return 1; }
int64_t CKV2Control::HandleControlMessage(uint32_t, uint64_t, uint64_t, int32_t) { return 0; }
gCStatus CKV2Control::SetColour(const uint32_t*) { return kStatusOk; }

void CKV2Control::SetLabel(const gCString& text) {
  label_ = text;
  textId_ = kNone;
}

void CKV2Control::SetTextID(uint32_t id) {
  textId_ = id;
  label_ = gCString();
}

void CKV2Control::SetCommandID(uint32_t id) {
  commandId_ = id;
  // This also empties the label, so a literal tool tip has to be set after the command, not before
  // it.
  SetTextID(id);
}

gCStatus CKV2Control::ClearPressedState() {
  // Without an attachment in slot 0 the state stays as it was, and the answer is still success.
  if (widget_ != nullptr && widget_->GetAttachment(0) != nullptr) state_ = 0;
  return kStatusOk;
}

uint32_t CKV2Control::IsWidgetActive() const {
  return widget_ != nullptr && widget_->IsActive() != 0 ? 1 : 0;
}

int64_t CKV2Control::Notify(uint32_t id, uint64_t b) {
  if (owner_ == nullptr) return 0;
  // The sender travels as its gCCmdTarget address. A receiver comparing it must make the same
  // cast, as CKV3FontSize does for its button, because a base pointer need not equal the object's
  // own address.
  return owner_->HandleMessage(id, reinterpret_cast<uintptr_t>(static_cast<gCCmdTarget*>(this)), b,
                               1);
}

CBackdrop* CKV2Control::Backdrop() const {
  return widget_ != nullptr ? dynamic_cast<CBackdrop*>(widget_->GetBackdrop()) : nullptr;
}

bool CKV2Control::IsHovered() const {
  CBackdrop* backdrop = Backdrop();
  return backdrop != nullptr && widget_ != nullptr && backdrop->GetHoverWidget() == widget_;
}

bool CKV2Control::IsCaptured() const {
  // Without the null test, a control that has no widget would count as captured whenever the
  // capture widget is null too.
  return widget_ != nullptr && CBackdrop::GetCaptureWidget() == widget_;
}

IPoint CKV2Control::PointerInWidget() const {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  if (widget_ != nullptr) widget_->WindowToLocal(point);
  return point;
}

ButtonPressResult CKV2Control::HoldPress(uint32_t message, IPoint point) {
  const CLifeToken alive(&life_);
  // Taken before the owner is told, so the press is held on the widget that was hit even if the
  // owner sets another one meanwhile.
  CWidget* widget = widget_;
  const int64_t answer = Notify(message, reinterpret_cast<uintptr_t>(&point));
  // Tested before the answer: an owner may take the press over and delete the control as well, and
  // kOutside would tell the caller that the control is still there.
  if (!alive.Alive()) return ButtonPressResult::kAbandoned;
  if (answer == control_msg::kTakeOver) return ButtonPressResult::kOutside;
  HeldPress press;
  press.widget = widget;
  press.entry = HeldPressEntry::kCapture;
  press.owner = &life_;
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return ButtonPressResult::kAbandoned;
  return IsHovered() ? ButtonPressResult::kClick : ButtonPressResult::kOutside;
}

bool CKV2Control::StepHoverLook(CTimeStep* step, float hover, float rest, bool tracking,
                                uint32_t& value) {
  const CLifeToken alive(&life_);
  const bool hovered = IsHovered();
  // Comparing the target makes each change happen once. With rest 255 and hover 240, the first
  // heartbeat under the pointer finds 255, starts towards 240 and tells the owner; later ones find
  // 240 and only advance. With tracking off, a hovered widget keeps its present target.
  if (tracking && hovered && step->GetTarget() != hover) {
    step->AnimateTo(hover);
    (void)Notify(control_msg::kPointerEntered, 0);
  } else if (!hovered && step->GetTarget() != rest) {
    step->AnimateTo(rest);
    (void)Notify(control_msg::kPointerLeft, 0);
  }
  if (!alive.Alive()) return false;
  const float now = step->IsRunning() != 0 ? step->Update() : step->GetCurrent();
  const int32_t rounded = RoundHalfAway(now);
  // The clamp comes before the cast, since -3 would otherwise turn into 4294967293. There is no
  // upper limit here.
  value = static_cast<uint32_t>(rounded < 0 ? 0 : rounded);
  return true;
}

CTimeStep* CKV2Control::TimeStep() const {
  return widget_ != nullptr ? dynamic_cast<CTimeStep*>(widget_->GetAttachment(0)) : nullptr;
}

// Pointers taken from TimeStep() earlier must not be used after this, because the slot's old
// animation is deleted.
bool CKV2Control::MakeTimeStep(float value) {
  if (widget_ == nullptr) return false;
  auto* step = new CTimeStep(value, value, 1.0f, 1.0f, 1);
  if (step == nullptr) return false;
  // The slot is the widget's: whatever it held goes first.
  (void)widget_->DeleteAttachment(0);     // an empty slot is no failure
  (void)widget_->SetAttachment(0, step);  // index 0 is always valid
  return true;
}

int64_t CKV3Control::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // Only a set is checked. On a read (flag 0) the float is still to be filled in, so its present
  // content means nothing.
  if (id == control_msg::kValue && flag != 0 && b != 0 &&
      !std::isfinite(*reinterpret_cast<const float*>(b))) {
    return kStatusBadParameter;
  }
  const int64_t r = HandleControlMessage(id, a, b, flag);
  if (r == 2) return 0;
  if (r != 0) return r;
  // Reached only when the handler answered 0; 2 or any other answer has already ended the message.
  if (id == control_msg::kSetColour && b != 0) {
    const uint32_t colour = *reinterpret_cast<const uint32_t*>(b);
    (void)SetColour(&colour);  // tinting has nothing to report
  }
  return 0;
}
