// The canvas mover's building, its readouts, its colour and the events of its controls.
#include <cmath>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/PickerParts.h"
#include "ui/controls/SkinRoutines.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"
#include "ui/floating/mover/CanvasMoverIds.h"
#include "ui/floating/mover/MoverValues.h"

namespace {

namespace mv = mover_ids;

// Radius of the dial's hole as a part of its outer radius; the mask and the face must use the same
// value to line up.
constexpr float kInnerFraction = 0.735f;
// Passed to ShowZoom in place of a zoom, this makes it ask the engine. ShowRotation uses -1 in the
// same way.
constexpr float kAskZoom = -9999.0f;

uint64_t MoverPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

gCString MoverString(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

uint32_t InterfaceColour() { return GetUiHost()->GetInterfaceTint(); }

}  // namespace

CKV3CanvasMoverPane::CKV3CanvasMoverPane() {
  paneId = mv::kPane;
  panelStateId = mv::kPanelTag;
  modal = 0;
  // The pane has its own close button and no title menu.
  closeButton = 0;
  titleBarMenu = 0;
  // The pane outlives its closing, so OnOpening has to bring the readouts up to date each time.
  destroyWhenClosed = 0;
  // Gives hover_ an object from the start; BuildContents replaces it with the step that the dial
  // uses.
  hover_ = new CTimeStep(0.0f, 1.0f, 40.0f, 0.1f, 1);
}

// Controls are usually gone by now, deleted at kMsgPaneShutDown, which also empties the array;
// this loop deals with what is left.
CKV3CanvasMoverPane::~CKV3CanvasMoverPane() {
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
  for (CImage8*& label : labels_) {
    delete label;
    label = nullptr;
  }
  delete hover_;
}

CKV2Control* CKV3CanvasMoverPane::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control != nullptr && control->GetControlId() == id) return control;
  return nullptr;
}

// Takes over the control whatever happens: it ends up in controls_ or is deleted here, so callers
// must not use it afterwards. A control left out still returns success, and FindControl then gives
// null for its id.
gCStatus CKV3CanvasMoverPane::AddControl(CKV2Control* control, CWidget* widget, uint32_t id) {
  if (control == nullptr) return kStatusNoMemory;
  control->SetWidget(widget);
  control->SetOwner(this);
  control->SetControlId(id);
  // A control that cannot hook or draw its widget is left out; the pane works on without it.
  if (control->Attach(0) != 0 || control->BuildImages(0) != 0) {
    delete control;
    return kStatusOk;
  }
  if (controls_.Add(control) != 0) {
    delete control;
    return kStatusNoMemory;
  }
  return kStatusOk;
}

// Looks up each part in the widget tree and skips those that are absent, so the later methods test
// their pointers. Colours come last, once all the controls exist.
gCStatus CKV3CanvasMoverPane::BuildContents(uint64_t) {
  CWidget* root = GetRootWidget();
  if (root == nullptr) return 24;
  if (CImWidget* frame = GetFrameWidget()) {
    if (CImage* background = CImage::CreateFromResource(mv::kBackground, nullptr, nullptr)) {
      // The frame owns the image only if it accepted it; otherwise it is still ours to delete.
      if (frame->SetImage(background, 1, 0) != 0) delete background;
    }
  }
  if (CWidget* close = root->FindChildById(mv::kClose))
    if (gCStatus s = AddControl(new CKV3PushButton(), close, mv::kClose)) return s;
  for (uint32_t id = mv::kZoomHandle; id <= mv::kZoomOut; ++id)
    if (CWidget* widget = root->FindChildById(id))
      if (gCStatus s = AddControl(new CKV2Button(), widget, id)) return s;
  // In the order of the ids from kTurn90 to kTurn0, so index 1 labels the button 128051 with 180.
  static constexpr int32_t kQuarterAngles[4] = {90, 180, 270, 0};
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t id = mv::kTurn90 + i;
    CWidget* widget = root->FindChildById(id);
    if (widget == nullptr) continue;
    auto* button = new CKV2Button();
    button->SetHoverValue(200.0f);
    button->SetLabel(MoverString(mv::kTurnLabelText, 0)
                         .Concat(gCString::FromInt(kQuarterAngles[i]))
                         .Concat(MoverString(mv::kDegreesText, 2)));
    if (gCStatus s = AddControl(button, widget, id)) return s;
  }
  if (CWidget* box = root->FindChildById(mv::kZoomBox))
    zoomText_ = dynamic_cast<CTxWidget*>(box->FindChildById(mv::kZoomText));
  if (gCStatus s = BuildDial()) return s;
  if (CWidget* rotation = root->FindChildById(mv::kRotation)) {
    rotationText_ = dynamic_cast<CTxWidget*>(rotation);
    // The rotation readout is both a text and a button: a click opens the prompt and a drag moves
    // the pane.
    if (gCStatus s = AddControl(new CKV2Button(), rotation, mv::kRotation)) return s;
  }
  // The highlight at rest, moving one unit a millisecond with the smoothstep ease.
  auto* hover = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
  if (hover == nullptr) return kStatusNoMemory;
  delete hover_;
  hover_ = hover;
  return SetColour(InterfaceColour(), 0);
}

// Prepares the dial's image, draws its first face and hooks its press and heartbeat. Without a
// dial widget it succeeds, and dial_ stays null for the other methods to test.
gCStatus CKV3CanvasMoverPane::BuildDial() {
  CWidget* found = GetRootWidget()->FindChildById(mv::kDial);
  dial_ = dynamic_cast<CImWidget*>(found);
  if (dial_ == nullptr) return kStatusOk;
  CImage* image = dial_->GetImage();
  if (image == nullptr || image->GetWidth() != dial_->GetWidth() ||
      image->GetHeight() != dial_->GetHeight()) {
    // The dial paints its own face: it needs an image of its size that it alone owns.
    auto* own = new CImage(dial_->GetWidth(), dial_->GetHeight());
    if (own == nullptr || own->GetPixels() == nullptr) {
      delete own;
      return kStatusNoMemory;
    }
    if (gCStatus s = dial_->SetImage(own, 0, 0)) {
      delete own;
      return s;
    }
    image = own;
  }
  // Must come before DrawDial, which recolours just the pixels that this mask leaves with some
  // alpha.
  if (gCStatus s = RenderRingMask(image, 1.0f, kInnerFraction)) return s;
  (void)dial_->Refresh(0);
  auto* gradient = new CWidgetEffectGradient();
  if (gradient != nullptr) {
    gradient->Gradient().SetStopColour(0, 0xFFFFFFFFu);
    gradient->Gradient().SetStopColour(1, 0xFF000000u);
    (void)gradient->SetOpacity(25, 0);
    PutEffectFront(dial_, gradient, 0);
  }
  if (gCStatus s = DrawDial(image, kInnerFraction, 0.0f, mv::kRestGrey)) return s;
  // Hooked last, so a failure above leaves no callback behind. Both get this pane as their
  // context.
  dial_->SetLeftDownCallback(&CKV3CanvasMoverPane::OnDialPress, this);
  dial_->SetHeartbeatCallback(&CKV3CanvasMoverPane::OnDialHeartbeat, this);
  return kStatusOk;
}

gCStatus CKV3CanvasMoverPane::DrawFrameImage() {
  // The background image is the frame: only the placement is laid again.
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

// Resets the controls and asks the engine for zoom and rotation again, since changes sent while
// the pane was hidden were ignored. The dial starts in its resting grey.
gCStatus CKV3CanvasMoverPane::OnOpening(uint32_t, uint32_t, uint64_t) {
  for (CKV2Control* control : controls_)
    if (control != nullptr) (void)control->ResetState();
  (void)ShowZoom(kAskZoom, 0);
  if (gCStatus s = ShowRotation(-1.0f, 0)) return s;
  if (gCStatus s = RedrawDial(AskEngine(mv::kMsgRotation, 0.0f), mv::kRestGrey, 0)) return s;
  return SetColour(InterfaceColour(), 0);
}

// Colours the controls and stores the dial's tint. The dial is not repainted here: OnDialHeartbeat
// uses the new tint the next time the highlight amount changes.
gCStatus CKV3CanvasMoverPane::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_)
    if (control != nullptr) (void)control->SetColour(&colour);
  dialColour_ = IsPlainColour(colour) ? mv::kPlainTint : colour;
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

// The engine writes its answer through the pointer. The value starts as the fallback, so an
// unanswered message returns that, and so does an infinite or NaN answer.
float CKV3CanvasMoverPane::AskEngine(uint32_t message, float fallback) {
  float value = fallback;
  (void)ForwardToEngineNoFlag(message, MoverPtr(this), MoverPtr(&value));  // a property read
  return std::isfinite(value) ? value : fallback;
}

// Null when nothing answers the message; callers must test it.
CCanvas* CKV3CanvasMoverPane::Canvas() {
  CCanvas* canvas = nullptr;
  (void)ForwardToEngineNoFlag(mv::kMsgGetCanvas, MoverPtr(this), MoverPtr(&canvas));
  return canvas;
}

gCStatus CKV3CanvasMoverPane::ShowZoom(float zoom, uint32_t redraw) {
  if (zoomText_ == nullptr) return kStatusOk;
  if (zoom <= kAskZoom) zoom = AskEngine(mv::kMsgZoom, 1.0f);
  const gCString text =
      gCString::FromInt(ZoomPercent(zoom)).Concat(MoverString(mv::kPercentText, 0));
  (void)zoomText_->SetText(text, 1, redraw);  // a failed render keeps the old text
  return kStatusOk;
}

// Shows the rotation as text and on the dial together. Exactly -1 means that the engine is asked
// for the value.
gCStatus CKV3CanvasMoverPane::ShowRotation(float turns, uint32_t update) {
  if (rotationText_ == nullptr) return kStatusOk;
  if (turns == -1.0f) turns = AskEngine(mv::kMsgRotation, 0.0f);
  const float reduced = ReduceTurns(turns);
  const gCString text =
      gCString::FromInt(RotationDegrees(turns)).Concat(MoverString(mv::kDegreesText, 2));
  (void)rotationText_->SetText(text, 1, 0);
  // The highlight amount last drawn by OnDialHeartbeat, used again so that a turn under the
  // pointer does not put the highlight out.
  const uint32_t amount = dial_ != nullptr ? static_cast<uint32_t>(dial_->GetUserData(0)) : 0;
  if (gCStatus s = RedrawDial(reduced, BlendDialColour(DialTint(InterfaceColour()), amount), 0))
    return s;
  // Text and dial were both set without a redraw, so one update here shows them together.
  if (update != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

// The path by which a finished dial is painted again: draw into its image, refresh the widget from
// it, then invalidate.
gCStatus CKV3CanvasMoverPane::RedrawDial(float turns, uint32_t colour, uint32_t update) {
  if (dial_ == nullptr) return kStatusOk;
  if (gCStatus s = DrawDial(dial_->GetImage(), kInnerFraction, turns, colour)) return s;
  (void)dial_->Refresh(0);
  dial_->Invalidate(update);
  return kStatusOk;
}

int64_t CKV3CanvasMoverPane::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // The first argument is a control for these two messages alone; for the prompt's text it is the
  // sender.
  const bool fromControl = id == control_msg::kPress || id == control_msg::kClick;
  auto* control = fromControl ? reinterpret_cast<CKV2Control*>(a) : nullptr;
  // A hidden pane skips the readout messages, as OnOpening reads the values afresh.
  const bool shown = GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0;
  switch (id) {
    case mv::kMsgZoom:
      if (flag != 0 && shown && b != 0) (void)ShowZoom(*reinterpret_cast<const float*>(b), 1);
      return 0;
    case mv::kMsgRotation:
      if (flag != 0 && shown && b != 0) (void)ShowRotation(*reinterpret_cast<const float*>(b), 1);
      return 0;
    // These two bring no value that is used here, so both readouts ask the engine. The zoom is set
    // without a redraw because the rotation's update covers it.
    case mv::kMsgFitted:
    case mv::kMsgNewPainting:
      if (flag != 0 && shown) {
        (void)ShowZoom(kAskZoom, 0);
        (void)ShowRotation(-1.0f, 1);
      }
      return 0;
    case control_msg::kPress: {
      // Serves a control only if it is the one this pane holds under that id.
      if (control == nullptr || FindControl(control->GetControlId()) != control || b == 0) return 0;
      return OnPressed(control, *reinterpret_cast<const IPoint*>(b));
    }
    case control_msg::kClick:
      if (control == nullptr || FindControl(control->GetControlId()) != control) return 0;
      return OnClicked(control);
    case kMsgPaneShutDown:
      // The tree goes next: nothing may reach its widgets from here on.
      for (CKV2Control* c : controls_) delete c;
      (void)controls_.RemoveAll();
      // ShowZoom, ShowRotation and RedrawDial return at once on these nulls, so a late call finds
      // nothing to touch.
      dial_ = nullptr;
      zoomText_ = nullptr;
      rotationText_ = nullptr;
      return 0;
    case mv::kMsgPromptText:
      if (b != 0)
        TakeTypedValue(reinterpret_cast<gCCmdTarget*>(a), *reinterpret_cast<const gCString*>(b));
      return 0;
    default:
      return 0;
  }
}

// Runs the drag that belongs to the control and returns 2 if the press became one, else 0. kTurn0
// is not in the list, so a press on it does not drag the pane.
int64_t CKV3CanvasMoverPane::OnPressed(CKV2Control* control, IPoint point) {
  // The press as it happened, not where the pointer is now: the button's wait ticks once first.
  if (CWidget* widget = control->GetWidget()) widget->LocalToWindow(point);
  CAppBase* app = GetApp();
  const bool alt = app != nullptr && app->IsAltDown() != 0;
  switch (control->GetControlId()) {
    case mv::kZoomHandle:
      // With Alt no drag is tried; OnClicked takes Alt on this handle as a reset of the scale.
      if (alt) return 0;
      return DragZoom(control, point) ? 2 : 0;
    case mv::kPanHandle:
      if (alt) return 0;
      return DragPan(control, point) ? 2 : 0;
    case mv::kRotation:
    case mv::kTurn90:
    case mv::kTurn180:
    case mv::kTurn270:
      return WaitThenDragPane(control, point) ? 2 : 0;
    default:
      return 0;
  }
}

// Sends one rotation between the opening and closing notices. The inner block ends the hold on the
// view centre before the closing notice goes out.
void CKV3CanvasMoverPane::SendRotation(float turns) {
  const uint64_t self = MoverPtr(this);
  (void)ForwardToEngine(mv::kMsgViewBracket, self, 0);  // a notice
  {
    const RotateAboutViewCentre held(Canvas());
    (void)ForwardToEngine(mv::kMsgRotation, self, MoverPtr(&turns));  // view changes do not fail
  }
  (void)ForwardToEngine(mv::kMsgViewBracket, self, 1);
}

// Does nothing without a canvas or while no script is being recorded. Callers run it after the
// view has changed, so that the new view is what gets stored.
void CKV3CanvasMoverPane::RecordWhenRecording() {
  CanvasScriptRecorder* recorder = GetCanvasScriptRecorder();
  CCanvas* canvas = Canvas();
  if (canvas != nullptr && recorder->IsRecording()) recorder->RecordCanvasXForm(canvas);
}

// Closes the pane, opens a prompt or sends a rotation directly; the other buttons pick a command
// that is run at the end. Alt makes a difference on the zoom handle alone.
int64_t CKV3CanvasMoverPane::OnClicked(CKV2Control* control) {
  CAppBase* app = GetApp();
  const bool alt = app != nullptr && app->IsAltDown() != 0;
  uint32_t command = 0;
  switch (control->GetControlId()) {
    case mv::kClose:
      (void)Close(1, 1, 0);
      return 0;
    case mv::kZoomHandle:
      if (!alt) {
        OpenPrompt(mv::kZoomHandle);
        return 0;
      }
      command = mv::kCmdResetScale;
      break;
    case mv::kZoomIn:
      command = mv::kCmdZoomIn;
      break;
    case mv::kPanHandle:
      command = mv::kCmdResetPosition;
      break;
    case mv::kZoomOut:
      command = mv::kCmdZoomOut;
      break;
    case mv::kRotation:
      OpenPrompt(mv::kRotation);
      return 0;
    case mv::kTurn90:
    case mv::kTurn180:
    case mv::kTurn270:
    case mv::kTurn0: {
      static constexpr float kTurns[4] = {0.25f, 0.5f, 0.75f, 0.0f};
      // For kTurn180 the index is 128051 - 128050 = 1, which gives 0.5 turns.
      SendRotation(kTurns[control->GetControlId() - mv::kTurn90]);
      RecordWhenRecording();
      return 0;
    }
    default:
      return 0;
  }
  (void)GetUiHost()->HandleCommand(command, nullptr, this);  // shown by the UI manager
  return 0;
}

// Asks for a number, starting from the present value in the units shown: a zoom of 1.5 appears as
// 150 and a rotation of 0.25 as 90. The text comes back later through kMsgPromptText.
void CKV3CanvasMoverPane::OpenPrompt(uint32_t controlId) {
  const bool zoom = controlId == mv::kZoomHandle;
  const float value =
      zoom ? AskEngine(mv::kMsgZoom, 1.0f) * 100.0f : AskEngine(mv::kMsgRotation, 0.0f) * 360.0f;
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  CKV3StringPromptSetup prompt(zoom ? mv::kZoomPromptText : mv::kAnglePromptText, at,
                               gCString::FromInt(RoundAway(value)), -1, gCString(), -1);
  // Tags the prompt with the control that asked. TakeTypedValue cannot place an answer without
  // this tag, so the prompt is not opened if adding it fails.
  if (AddCustomData(&prompt.customItems, mv::kPromptKey, controlId) != 0) return;
  (void)GetUiHost()->HandleCommand(mv::kCmdStringPrompt, &prompt, this);  // shown, not returned
}

// Applies the text typed in a prompt that OpenPrompt tagged. A sender that is not a pane, or has
// no such tag, is ignored.
void CKV3CanvasMoverPane::TakeTypedValue(gCCmdTarget* sender, const gCString& text) {
  auto* prompt = dynamic_cast<CKV3Pane*>(sender);
  const CKV4DialogCustomData* key =
      prompt != nullptr ? prompt->FindCommandParam(mv::kPromptKey) : nullptr;
  if (key == nullptr) return;
  const double typed = ReadDecimalNumber(text);
  const uint64_t self = MoverPtr(this);
  if (key->value == mv::kZoomHandle) {
    // A variable and not a temporary, because the message carries its address.
    float zoom = TypedZoom(typed);
    (void)ForwardToEngine(mv::kMsgViewBracket, self, 0);  // a notice
    (void)ForwardToEngine(mv::kMsgZoom, self, MoverPtr(&zoom));
    (void)ForwardToEngine(mv::kMsgViewBracket, self, 1);
  } else if (key->value == mv::kRotation) {
    SendRotation(TypedTurns(typed));
  } else {
    // An unknown tag changed no view, so it leaves before the recording below.
    return;
  }
  RecordWhenRecording();
}
