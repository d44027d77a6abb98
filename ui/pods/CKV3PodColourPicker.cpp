/*
 * Runs a pop-up colour picker that shows two quarter rings with markers or, in mode 6, a diamond
 * picker. BuildContents hooks buttons to the widgets of the pane's tree, keeps pointers to the
 * rings and markers, and lets SetMode paint them. From then on OnWidgetEvent passes control events
 * to the click and drag handlers and answers engine messages by repainting the parts that depend
 * on what changed. mode_ and customImage_ steer the drawing methods, which ask the engine for the
 * current colour each time. The widget pointers are borrowed from the tree, so they are cleared
 * whenever the pane releases it.
 */
#include "ui/pods/CKV3PodColourPicker.h"

#include <cmath>
#include <memory>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCString.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/PickerParts.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/pods/ArcLabel.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodFrameImage.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodPopupParts.h"
#include "ui/pods/PodRings.h"

namespace {

constexpr uint32_t kSwatchTip = 3000000284u;
constexpr uint32_t kAutoLabelText = 3000000283u;
constexpr uint32_t kDiamondMissingText = 3000000215u;
constexpr gCStatus kStatusWidgetMissing = 24;
constexpr uint32_t kMsgTracingLoaded = 0xFF000027u;
constexpr uint32_t kMsgCustomFile = 0xFF00110Du;
constexpr uint32_t kMsgCustomImage = 0xFF00110Eu;
constexpr uint32_t kMsgPickerMode = 0xFF00110Fu;
constexpr float kTwoPi = 6.28318530717958647692f;

// Message parameters carry pointers as integers. Nothing checks the type here, so each case in
// OnWidgetEvent has to name the type its message is sent with.
template <class T>
T* PickerParam(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

// Half away from zero, as every value turned into a pixel position is.
int32_t RoundPosition(float v) { return static_cast<int32_t>(v >= 0.0f ? v + 0.5f : v - 0.5f); }

}  // namespace

CKV3PodColourPicker::CKV3PodColourPicker() {
  paneId = pod_id::kColourPickerPane;
  panelStateId = pod_id::kColourPickerState;
  titleBar = 0;
  fixed = 1;
}

CKV3PodColourPicker::~CKV3PodColourPicker() {
  // The controls first: the pane's body deletes the widgets they hook.
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
  delete diamond_;
  diamond_ = nullptr;
}

// Null when AddButton left the control out, so callers have to check.
CKV2Control* CKV3PodColourPicker::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control != nullptr && control->GetControlId() == id) return control;
  return nullptr;
}

CKV2Control* CKV3PodColourPicker::FindAutoTraceButton() const { return FindControl(kAutoButton); }

// An id without a widget in the tree is skipped without an error; the pane then works without that
// button.
void CKV3PodColourPicker::AddButton(uint32_t id, uint32_t toolTip) {
  CWidget* root = GetRootWidget();
  CWidget* widget = root != nullptr ? root->FindChildById(id) : nullptr;
  if (widget == nullptr) return;
  auto* button = new CKV2Button();
  if (button == nullptr) return;
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(id);
  if (toolTip != CKV2Control::kNone) button->SetTextID(toolTip);
  // Add is tried only after Attach succeeds, and the list becomes the owner only when both do;
  // otherwise the button is deleted here.
  if (button->Attach(0) != kStatusOk || controls_.Add(button) != kStatusOk) delete button;
}

// With fromPool the image comes from CImage::Get and is not deleted here. Without it a separate
// copy is loaded, which is freed as soon as this method returns.
void CKV3PodColourPicker::UseFrameImage(uint32_t imageId, bool fromPool) {
  if (GetFrameWidget() == nullptr) return;
  if (fromPool) {
    PutPodFrameImage(GetFrameWidget(), CImage::Get(imageId, nullptr, nullptr));
    return;
  }
  const std::unique_ptr<CImage> loaded(CImage::CreateFromResource(imageId, nullptr, nullptr));
  PutPodFrameImage(GetFrameWidget(), loaded.get());
}

gCStatus CKV3PodColourPicker::DrawFrameImage() {
  if (GetFrameWidget() == nullptr) return kStatusOk;
  // Mode 6 falls back to the rings' frame when the diamond's frame image cannot be had.
  const bool diamond = mode_ == 6 && CImage::Get(kDiamondFrameImage, nullptr, nullptr) != nullptr;
  UseFrameImage(diamond ? kDiamondFrameImage : kFrameImage, true);
  (void)OnFrameImageDrawn();
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

// Renders the two-line caption flat, bends it into a mask of the button's size and adds that to
// the button as a child widget. Each failure leaves the button without a label and frees what was
// made so far.
void CKV3PodColourPicker::BuildAutoLabel() {
  CWidget* root = GetRootWidget();
  CWidget* holder = root != nullptr ? root->FindChildById(kAutoButton) : nullptr;
  if (holder == nullptr) return;
  CTextRenderer renderer;
  renderer.SetFontName(gCString(u"VI3_BaseFont"));
  renderer.pointSize = 24.0f;
  gCString first, second;
  GetAppString(&first, kAutoLabelText, 0);
  GetAppString(&second, kAutoLabelText, 1);
  std::unique_ptr<CImage8> text(RenderLabelLines(renderer, first, second));
  if (!text) return;  // a label that cannot be made is left out quietly
  const int32_t w = holder->GetWidth();
  const int32_t h = holder->GetHeight();
  auto* label = new CMaskWidget();
  auto* mask = new CImage8(w, h);
  // Neither object has an owner yet, so both are deleted; deleting a null pointer does nothing.
  if (label == nullptr || mask == nullptr || !mask->IsAllocated()) {
    delete label;
    delete mask;
    return;
  }
  const int32_t ht = text->GetHeight();
  // For a holder 115 wide the outer radius is 100; text 30 high then gives an inner radius of 80,
  // a band two thirds of the text's height. The span works out as 0.375 * text width / outer: text
  // 200 wide gets 0.75 radians to each side of the diagonal, an arc of 150 pixels at the outer
  // radius, three quarters of the flat width.
  const auto outer = static_cast<float>(RoundPosition(static_cast<float>(w) * 5.0f / 5.75f));
  const ArcBand band{outer - static_cast<float>(2 * ht / 3), outer,
                     static_cast<float>(text->GetWidth()) / (kTwoPi * outer) * 0.75f * 3.14159265f};
  // Until SetImage succeeds the mask is still ours to delete. Afterwards the label holds it, which
  // is why the failure of AddChild below deletes the label alone.
  if (DrawArcLabel(mask, text.get(), band) != kStatusOk || label->SetImage(mask, 1, 0) != 0) {
    delete label;
    delete mask;
    return;
  }
  label->SetVisible(1, 0);
  // Inactive, so that a press on the label counts as a press on the button beneath it.
  label->SetActive(0);
  label->SetOpacity(180, 0);
  const uint32_t black = 0xFF000000u;
  (void)label->SetColour(black, 0);
  PutEffectBehind(label, MakeShadowEffect(3.0f, {1, 1}, 140), 0);
  if (holder->AddChild(label, 0) != kStatusOk) {
    delete label;
    return;
  }
  (void)label->Refresh(0);
}

// The order matters: the widget pointers must be set before SetMode, which paints the rings and
// places the markers, and the buttons must exist before SetMode looks for the auto button and
// SetColour tints them.
gCStatus CKV3PodColourPicker::BuildContents(uint64_t) {
  CWidget* root = GetRootWidget();
  if (root == nullptr) return kStatusOk;
  UseFrameImage(kFrameImage, false);
  if (CXFormWidget* transform = GetTransformWidget()) transform->Invalidate(0);
  AddButton(kHandle, pod_id::kHandleToolTip);
  AddButton(kSwatch, kSwatchTip);
  AddButton(kMetallic, CKV2Control::kNone);
  AddButton(kInnerRing, CKV2Control::kNone);
  AddButton(kOuterRing, CKV2Control::kNone);
  AddButton(kAutoButton, CKV2Control::kNone);
  swatch_ = root->FindChildById(kSwatch);
  metallic_ = root->FindChildById(kMetallic);
  // Null when the widget is missing or of another type. The drawing methods accept a missing ring,
  // whereas missing markers end the build below.
  inner_ = dynamic_cast<CImWidget*>(root->FindChildById(kInnerRing));
  outer_ = dynamic_cast<CImWidget*>(root->FindChildById(kOuterRing));
  BuildAutoLabel();
  innerMarker_ = root->FindChildById(kInnerMarker);
  outerMarker_ = root->FindChildById(kOuterMarker);
  if (innerMarker_ == nullptr || outerMarker_ == nullptr) return kStatusNoMemory;
  (void)SetMode(GetUiHost()->GetPickerMode(PickerModeSlot::kShared), 0);
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  return kStatusOk;
}

void CKV3PodColourPicker::ShowRings(uint32_t show) {
  // The casts give the braced list one element type, since the rings are held as CImWidget
  // pointers and the markers as CWidget pointers.
  for (CWidget* widget :
       {static_cast<CWidget*>(inner_), static_cast<CWidget*>(outer_), innerMarker_, outerMarker_})
    if (widget != nullptr) widget->SetVisible(show, 0);
  // Under a custom picture the inner marker has nothing to mark.
  if (show != 0 && customImage_ != 0 && innerMarker_ != nullptr) innerMarker_->SetVisible(0, 0);
}

// Does nothing when a picker exists already. The result of Create is not looked at here; SetMode
// tells a failed one by its missing container.
gCStatus CKV3PodColourPicker::CreateDiamondPicker() {
  if (diamond_ != nullptr) return kStatusOk;
  diamond_ = new CDiamondPicker();
  if (diamond_ == nullptr) return kStatusWidgetMissing;
  (void)diamond_->Create(GetRootWidget(), IRect{0, 0, 200, 200}, nullptr);
  return kStatusOk;
}

// Switches between rings and diamond, then repaints for the new mode. The steps before the last
// get 0 for redraw; the caller's value goes to the final ApplyPlacement, so the screen changes
// once, when everything is in place.
gCStatus CKV3PodColourPicker::SetMode(uint32_t mode, uint32_t redraw) {
  mode_ = mode;
  // Choosing a mode ends the use of a custom picture. This has to come before the drawing below,
  // because DrawInnerRing paints nothing while customImage_ is set.
  customImage_ = 0;
  CXFormWidget* transform = GetTransformWidget();
  if (mode == 6) {
    ShowRings(0);
    if (diamond_ == nullptr) (void)CreateDiamondPicker();
    // A picker without a container counts as not made: the user is told, and the painting below is
    // skipped.
    if (diamond_ == nullptr || diamond_->GetContainer() == nullptr) {
      gCString text;
      GetAppString(&text, kDiamondMissingText, 0);
      GetUiHost()->ShowErrorMessage(kStatusWidgetMissing, text);
      return kStatusOk;
    }
    diamond_->GetContainer()->SetVisible(1, 0);
    if (transform != nullptr) transform->Invalidate(0);
    if (CImage::Get(kDiamondFrameImage, nullptr, nullptr) != nullptr) {
      UseFrameImage(kDiamondFrameImage, true);
      if (transform != nullptr) (void)transform->ApplyPlacement(0);
    }
  } else {
    if (diamond_ != nullptr && diamond_->GetContainer() != nullptr)
      diamond_->GetContainer()->SetVisible(0, 0);
    ShowRings(1);
    UseFrameImage(kFrameImage, true);
    if (transform != nullptr) transform->Invalidate(0);
  }
  // Both read the mode set above, so they cannot move ahead of it. In mode 6 the first one draws
  // the diamond.
  gCStatus status = DrawInnerRing();
  if (status == kStatusOk) status = DrawOuterRing(0);
  if (status != kStatusOk) return status;
  // Stays 0, meaning off, when nobody answers. ShowAutoTrace must follow ShowRings(1) above,
  // because it hides the rings again while auto tracing is on.
  uint32_t autoTrace = 0;
  (void)ForwardToEngineNoFlag(pod_msg::kAutoTrace, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&autoTrace));
  (void)ShowAutoTrace(autoTrace, 0);
  if ((status = PlaceMarkers()) != kStatusOk) return status;
  if (transform != nullptr) (void)transform->ApplyPlacement(redraw);
  return kStatusOk;
}

void CKV3PodColourPicker::ReadHls(float hls[3]) {
  // The zeros remain when the engine does not answer, so callers need no check of their own.
  hls[0] = hls[1] = hls[2] = 0.0f;
  (void)ForwardToEngineNoFlag(engine_msg::kFirstHls, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(hls));
}

gCStatus CKV3PodColourPicker::DrawInnerRing() {
  // The ring's image belongs to the custom picture now; painting would overwrite it.
  if (customImage_ != 0) return kStatusOk;
  float hls[3];
  ReadHls(hls);
  if (mode_ == 6) return diamond_ != nullptr ? diamond_->DrawDiamond(hls[0]) : kStatusOk;
  if (inner_ == nullptr || inner_->GetImage() == nullptr) return kStatusOk;
  CImage* image = inner_->GetImage();
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  // Nothing is locked in this case, so there is nothing to release. On the normal path the image
  // is unlocked before it is compressed.
  if (pixels == nullptr) return kStatusNoMemory;
  PaintInnerRing(pixels, image->GetWidth(), image->GetHeight(), stride, mode_, hls[0]);
  (void)image->UnlockAll();
  ++innerPaints_;
  // Mode 2 follows the hue: kept plain for the next repaint.
  if (mode_ != 2) (void)inner_->CompressImage();
  inner_->InvalidateContent(0);
  return kStatusOk;
}

// Works like DrawInnerRing, but takes its mode from OuterMode() and passes all three colour
// components to the painter.
gCStatus CKV3PodColourPicker::DrawOuterRing(uint32_t redraw) {
  const uint32_t m = OuterMode();
  if (outer_ == nullptr || outer_->GetImage() == nullptr) return kStatusOk;
  CImage* image = outer_->GetImage();
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusNoMemory;
  float hls[3];
  ReadHls(hls);
  PaintOuterRing(pixels, image->GetWidth(), image->GetHeight(), stride, m, hls[0], hls[1], hls[2]);
  (void)image->UnlockAll();
  if (m <= 5) ++outerPaints_;
  // Modes 0 and 1 stay uncompressed because kColourChanged repaints the outer ring in them at each
  // colour change, just as mode 2 does with the inner ring.
  if (m > 1) (void)outer_->CompressImage();
  outer_->InvalidateContent(redraw);
  return kStatusOk;
}

void CKV3PodColourPicker::ReadColourState() {
  ColourState state;
  // Cleared first, so that an unanswered question leaves a default colour in dragColour_ and not
  // an old one.
  state.first = CColourValue{};
  (void)ForwardToEngineNoFlag(engine_msg::kColourState, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&state));
  dragColour_ = state.first;
}

// Reads the current colour into dragColour_ and moves the markers to it. The inner marker shows
// two components, by angle and radius; the outer one shows the third by its angle alone.
gCStatus CKV3PodColourPicker::PlaceMarkers() {
  if (innerMarker_ == nullptr || outerMarker_ == nullptr) return kStatusNoMemory;
  ReadColourState();
  const CColourValue& c = dragColour_;
  const uint32_t m = OuterMode();
  if (m == 6) {
    return diamond_ != nullptr ? diamond_->PlaceMarkers(c.hue, c.lightness, c.saturation, 0)
                               : kStatusOk;
  }
  // The inner angle, inner radius and outer angle values of each mode.
  const float values[6][3] = {
      {c.hue, c.lightness, c.saturation}, {c.hue, c.saturation, c.lightness},
      {c.lightness, c.saturation, c.hue}, {c.red, c.green, c.blue},
      {c.red, c.blue, c.green},           {c.blue, c.green, c.red}};
  // The table has six rows, so a mode above 5 uses the last one; 6 has already returned.
  const float* v = values[m > 5 ? 5 : m];
  constexpr float kHalfPi = 1.57079632679489661923f;
  if (inner_ != nullptr) {
    const auto wi = static_cast<float>(inner_->GetWidth());
    // The centre is the ring's bottom-right corner. A value of 0 points left along the bottom
    // edge, 1 points straight up and 0.5 lies on the diagonal. The radius runs from
    // kInnerRingStart to wi - 1: were the start 20 in a ring 101 wide, a value of 0.5 would give
    // 60. Taking off half the marker's size puts its middle on the point.
    const float theta = v[0] * kHalfPi;
    const float r = (wi - 1.0f - static_cast<float>(kInnerRingStart)) * v[1] +
                    static_cast<float>(kInnerRingStart);
    const IPoint at = inner_->GetPosition();
    const float x = static_cast<float>(at.x) + (wi - 1.0f) - std::cos(theta) * r -
                    static_cast<float>(innerMarker_->GetWidth()) * 0.5f;
    const float y = static_cast<float>(at.y) + (wi - 1.0f) - std::sin(theta) * r -
                    static_cast<float>(innerMarker_->GetHeight()) * 0.5f;
    const gCStatus status = innerMarker_->SetPosition(RoundPosition(x), RoundPosition(y), 0);
    if (status != kStatusOk) return status;
  }
  if (outer_ != nullptr) {
    const auto wo = static_cast<float>(outer_->GetWidth());
    const float theta = v[2] * kHalfPi;
    const auto start = static_cast<float>(kOuterRingStart);
    // Halfway across the band: a ring 200 wide whose band starts at 160 gives 180. Unlike the
    // inner ring, the ring's own position is not added below, so the result counts on the outer
    // ring lying at 0, 0.
    const float r = (wo - start) * 0.5f + start;
    const float x =
        (wo - 1.0f) - std::cos(theta) * r - static_cast<float>(outerMarker_->GetWidth()) * 0.5f;
    const float y =
        (wo - 1.0f) - std::sin(theta) * r - static_cast<float>(outerMarker_->GetHeight()) * 0.5f;
    return outerMarker_->SetPosition(RoundPosition(x), RoundPosition(y), 0);
  }
  return kStatusOk;
}

gCStatus CKV3PodColourPicker::ShowSwatch(uint32_t packed, uint32_t redraw) {
  // A packed colour of 0 stands for "not given", and the engine is asked for the current one.
  if (packed == 0)
    (void)ForwardToEngineNoFlag(engine_msg::kFirstPacked, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&packed));
  if (auto* swatch = dynamic_cast<CCoWidget*>(swatch_)) {
    // Forces full opacity whatever the top byte was: 0x00336699 becomes 0xFF336699.
    const uint32_t opaque = packed | 0xFF000000u;
    (void)swatch->SetColour(opaque, 0);
  }
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

// Auto tracing counts as on when the flag is set and the engine also has a tracing image. In the
// ring modes the auto button then takes the place of the rings; in mode 6 the button stays hidden
// and the diamond is told the state.
gCStatus CKV3PodColourPicker::ShowAutoTrace(uint32_t flag, uint32_t redraw) {
  bool on = flag != 0;
  if (on) {
    CImage* tracing = nullptr;
    (void)ForwardToEngineNoFlag(pod_msg::kTracingImage, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&tracing));
    // The image only has to exist; nothing is read from it.
    on = tracing != nullptr;
  }
  CKV2Control* button = FindAutoTraceButton();
  CWidget* b = button != nullptr ? button->GetWidget() : nullptr;
  CWidget* x = GetRootWidget() != nullptr ? GetRootWidget()->FindChildById(kAutoBackdrop) : nullptr;
  const uint32_t showButton = on && mode_ != 6 ? 1u : 0u;
  if (mode_ == 6) {
    if (diamond_ != nullptr) diamond_->SetAutoState(on ? 1u : 0u);
  } else {
    // Runs for both answers, so turning auto tracing off brings the rings and markers back.
    ShowRings(on ? 0u : 1u);
  }
  if (b != nullptr) b->SetVisible(showButton, 0);
  if (x != nullptr) x->SetVisible(showButton, 0);
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

// Fetches the mode, colour, metallic value and auto state afresh, so the pane opens with the
// current values. Failures along the way are dropped and the answer is 0.
gCStatus CKV3PodColourPicker::OnOpening(uint32_t, uint32_t, uint64_t) {
  mode_ = GetUiHost()->GetPickerMode(PickerModeSlot::kShared);
  // The rings are hidden in mode 6; the DrawInnerRing call that follows paints the diamond
  // instead.
  if (mode_ != 6) (void)DrawOuterRing(0);
  (void)DrawInnerRing();
  float metallic = 0.0f;
  (void)ForwardToEngineNoFlag(engine_msg::kMetallic, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&metallic));
  (void)ShowMetallic(metallic, 0);
  (void)PlaceMarkers();
  (void)ShowSwatch(0, 0);
  uint32_t autoTrace = 0;
  (void)ForwardToEngineNoFlag(pod_msg::kAutoTrace, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&autoTrace));
  (void)ShowAutoTrace(autoTrace, 0);
  return 0;
}

// Tints the controls, not the picked colour: BuildContents passes the interface tint. The handle's
// widget is coloured directly, the others through their control.
gCStatus CKV3PodColourPicker::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_) {
    if (control->GetControlId() == kHandle) {
      if (auto* handle = dynamic_cast<CCoWidget*>(control->GetWidget()))
        (void)handle->SetColour(colour, 0);
      continue;
    }
    (void)control->SetColour(&colour);
  }
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

gCStatus CKV3PodColourPicker::RelayoutPods() {
  return RelayoutPodGroup(*this, pod_id::kRightGroup);
}

gCStatus CKV3PodColourPicker::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceAtPointer(*this, layout, areaMode, -1, -1);  // centred on the pointer
}

// For control events a is the sending control and b its event data. For engine messages b points
// to a value, and a flag other than 0 means that the value is being announced or set.
int64_t CKV3PodColourPicker::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case control_msg::kPress:
    case control_msg::kClick:
    case control_msg::kRightClick:
    case control_msg::kDragPhase: {
      auto* control = dynamic_cast<CKV2Control*>(reinterpret_cast<gCCmdTarget*>(a));
      // Drops events from controls that are not in this pane's list, even when one carries the
      // same id as a control that is.
      if (control == nullptr || FindControl(control->GetControlId()) != control) return 0;
      if (id == control_msg::kDragPhase)
        return b != 0 ? OnControlDragged(control, PickerParam<const ControlDragEvent>(b)) : 0;
      // Without event data the handlers get a default point.
      const IPoint point = b != 0 ? *PickerParam<const IPoint>(b) : IPoint{};
      if (id == control_msg::kPress) return OnControlPressed(control, point);
      if (id == control_msg::kClick) return OnControlClicked(control, point);
      return OnControlRightClicked(control, point);
    }
    case kMsgTracingLoaded:
    case pod_msg::kTracingSet: {
      uint32_t autoTrace = 0;
      (void)ForwardToEngineNoFlag(pod_msg::kAutoTrace, reinterpret_cast<uintptr_t>(this),
                                  reinterpret_cast<uintptr_t>(&autoTrace));
      (void)ShowAutoTrace(autoTrace, 1);
      return 0;
    }
    case pod_msg::kAutoTrace:
      // A flag of 0 marks a question for the value, which is not this pane's to answer.
      if (flag != 0 && b != 0) (void)ShowAutoTrace(*PickerParam<const uint32_t>(b), 1);
      return 0;
    case pod_msg::kTracingCleared:
      (void)ShowAutoTrace(0, 1);
      return 0;
    case engine_msg::kMetallic:
      if (flag != 0 && b != 0) (void)ShowMetallic(*PickerParam<const float>(b), 1);
      return 0;
    case pod_msg::kPanesClosing:
      // The controls and the diamond must go before ReleaseContents, while the widgets they hook
      // still exist. Clearing the borrowed pointers makes the null checks in the drawing methods
      // hold if a message arrives before the next build.
      for (CKV2Control* control : controls_) delete control;
      (void)controls_.RemoveAll();
      // The diamond's widgets were the tree's; the next build makes a new one.
      delete diamond_;
      diamond_ = nullptr;
      swatch_ = metallic_ = innerMarker_ = outerMarker_ = nullptr;
      inner_ = outer_ = nullptr;
      ReleaseContents();
      return 0;
    case kMsgCustomFile:
      return LoadCustomImage(PickerParam<gCStream>(b));
    case kMsgCustomImage:
      return b != 0 ? static_cast<int64_t>(SetCustomImage(PickerParam<CImage>(b))) : 0;
    case kMsgPickerMode:
      if (b == 0) return 0;
      // A flag of 0 asks for the mode, which is written back through b; otherwise b holds the mode
      // to switch to.
      if (flag == 0) {
        *PickerParam<uint32_t>(b) = mode_;
        return 0;
      }
      return SetMode(*PickerParam<const uint32_t>(b), 1);
    case pod_msg::kColourChanged: {
      // Repaints just what the colour affects. The inner ring in mode 2 and the diamond follow the
      // hue; in the other modes moving the markers is enough for the inner part.
      if (customImage_ == 0 && (mode_ == 2 || mode_ == 6)) (void)DrawInnerRing();
      if (customImage_ != 0 || mode_ == 0 || mode_ == 1) (void)DrawOuterRing(0);
      (void)PlaceMarkers();
      // Without a colour in the message this is 0, which makes ShowSwatch ask the engine.
      const uint32_t packed = b != 0 ? PackColour(*PickerParam<const CColourValue>(b)) : 0u;
      (void)ShowSwatch(packed, 1);
      return 0;
    }
    default:
      return CKV3Pane::OnWidgetEvent(id, a, b, flag);
  }
}

int64_t CKV3PodColourPicker::OnControlClicked(CKV2Control* control, IPoint) {
  const uint32_t id = control->GetControlId();
  // The handle closes the pane only while it has no palette window; with one, the click does
  // nothing.
  if (id == kHandle && GetPaletteWindow() == nullptr) {
    (void)Close(0, 1, 0);
    return 0;
  }
  if (id == kSwatch) {
    CKV3MenuInfo info;
    info.menuId = kSwatchMenu;
    info.anchor = control->GetWidget();
    info.placement = pod_id::kMenuPlacement;
    if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus())
      (void)menus->ShowMenu(&info, this);  // the menu manager reports its own failures
    return 0;
  }
  // The button is visible only while auto tracing is on, so the click sends 0 to turn it off.
  // Nothing is redrawn here: the display changes when ShowAutoTrace next runs.
  if (id == kAutoButton) (void)SendCommand(kCmdSetAutoTrace, CommandParameter::Word(0), this);
  return 0;
}

// A right click does something on the handle alone; the other controls ignore it.
int64_t CKV3PodColourPicker::OnControlRightClicked(CKV2Control* control, IPoint) {
  if (control->GetControlId() == kHandle) ShowPodHandleMenu(*this);
  return 0;
}
