/*
 * Lets the user edit one colour, working_, through a field and strip, a diamond view, six sliders
 * and pixels sampled from the screen. Whichever part makes the edit, working_ changes first, then
 * the dependent picture is repainted, the markers move and the sliders receive the new fractions.
 * mode_ decides what field and strip show, or replaces them with the diamond, and is kept in the
 * UI host under a shared slot. CreateControls binds the widgets that OnOpening then fills;
 * OnOpening also records the starting colour that Revert restores. A close with the OK id hands
 * working_ to the owner or the engine in OnCleanup.
 */
#include "ui/panes/CKV3PreciseColourPane.h"

#include <algorithm>

#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/PickerParts.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/PreciseColourDrawing.h"

namespace pane_ids = precise_ids;

namespace {

// The order matters: CreateControls takes the text id from the index and treats the first three
// entries as percentages and the last three as 0 to 255. LinkSliders chains the sliders in this
// order too.
constexpr uint32_t kSliderIds[6] = {pane_ids::kHue, pane_ids::kLightness, pane_ids::kSaturation,
                                    pane_ids::kRed, pane_ids::kGreen,     pane_ids::kBlue};

// Gives the component a slider stands for, as the fraction the slider is sent. Blue is the default
// case, so an id outside kSliderIds would read as blue too.
float SliderFraction(uint32_t id, const CColourValue& c) {
  switch (id) {
    case pane_ids::kHue:
      return c.hue;
    case pane_ids::kLightness:
      return c.lightness;
    case pane_ids::kSaturation:
      return c.saturation;
    case pane_ids::kRed:
      return c.red;
    case pane_ids::kGreen:
      return c.green;
    default:
      return c.blue;
  }
}

gCString FirstPart(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// A press that starts on another program's window reaches no window of ours: the system's
// own button state says whether it is held there.
bool PrimaryHeldAnywhere(CAppBase& app) {
  // The application's own state answers first; the backend is asked only when that reports no
  // press. Without a backend, or when it cannot tell, the button counts as up.
  if (app.IsPrimaryDown() != 0) return true;
  const plat::Backend* backend = plat::ActiveBackend();
  uint32_t buttons = 0;
  if (backend == nullptr || !backend->GlobalButtons(buttons)) return false;
  // Bit 0 is the primary button, or bit 1 when the buttons are swapped: a reading of 2 counts as
  // held only with swapped buttons.
  return (buttons & (backend->ButtonsSwapped() ? 2u : 1u)) != 0;
}

// The pointer in the widget's own coordinates. It may lie outside the widget, even at negative
// positions, so DragOn clamps what it derives from it.
IPoint PointerIn(const CWidget* widget) {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  widget->WindowToLocal(point);
  return point;
}

}  // namespace

// Turns a menu command into a mode. The subtraction is unsigned, so a command one below the first
// wraps to 0xFFFFFFFF and fails the range test just as one past the last does; both give the mode
// kept in the UI host.
uint32_t PickerModeFromCommand(uint32_t command) {
  const uint32_t mode = command - pane_ids::kFirstModeCommand;
  if (mode < kPickerModeCount) return mode;
  return GetUiHost()->GetPickerMode(PickerModeSlot::kShared);
}

// Sets the defaults for a modal pane that goes when closed. CreateControls reads modal to decide
// on screen sampling, so a form that is to be modeless must clear it before then.
CKV3PreciseColourPane::CKV3PreciseColourPane() {
  contentId = pane_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
  (void)ForwardToEngineNoFlag(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&working_));
}

CKV3PreciseColourPane::~CKV3PreciseColourPane() = default;

// Binds a new control to a widget that already exists in the content tree. Returns null when the
// widget is absent or when attaching or registering fails; a failed control is deleted here. A
// registered one is reached later by its id through FindControl.
template <typename Control>
Control* CKV3PreciseColourPane::MakeControl(uint32_t id, uint32_t argument) {
  CWidget* content = GetContentWidget();
  CWidget* widget = content != nullptr ? content->FindChildById(id) : nullptr;
  if (widget == nullptr) return nullptr;
  auto* control = new Control();
  if (control == nullptr) return nullptr;
  // Widget, owner and id are set before Attach, so the control is already complete when Attach
  // runs.
  control->SetWidget(widget);
  control->SetOwner(this);
  control->SetControlId(id);
  if (control->Attach(argument) != 0 || AddControl(control) != 0) {
    delete control;
    return nullptr;
  }
  return control;
}

// The floating form makes its own buttons with it.
template CKV2Button* CKV3PreciseColourPane::MakeControl<CKV2Button>(uint32_t, uint32_t);

// Like MakeControl, but attaches with a record holding the range and label. The maximum does not
// change the values exchanged: even a slider with maximum 255 is sent a fraction by
// UpdateControls, and OnSliderChanged clamps what comes back to 0 to 1.
CKV4Slider* CKV3PreciseColourPane::MakeSlider(uint32_t id, uint32_t textId, bool percent,
                                              float maximum) {
  CWidget* content = GetContentWidget();
  CWidget* widget = content != nullptr ? content->FindChildById(id) : nullptr;
  if (widget == nullptr) return nullptr;
  auto* slider = new CKV4Slider();
  if (slider == nullptr) return nullptr;
  CKV4SliderCreator record(percent ? CKV4SliderCreator::kNoText : 0u, percent ? 1u : 0u,
                           percent ? 0u : 1u, 0.0f, maximum);
  record.label = FirstPart(textId);
  slider->SetWidget(widget);
  slider->SetOwner(this);
  slider->SetControlId(id);
  if (slider->Attach(&record) != 0 || AddControl(slider) != 0) {
    delete slider;
    return nullptr;
  }
  return slider;
}

// Null when no control has the id or when the control is not a slider, so callers must test the
// result.
CKV4Slider* CKV3PreciseColourPane::FindSlider(uint32_t id) {
  return dynamic_cast<CKV4Slider*>(FindControl(id));
}

// Joins the sliders in a ring. With six, index 5 has 0 as next and 4 as previous, and index 0 has
// 5 as previous; adding count before subtracting 1 keeps the remainder from going negative. A
// missing slider is skipped, and its neighbours are given null on that side.
void CKV3PreciseColourPane::LinkSliders(const uint32_t* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    CKV4Slider* slider = FindSlider(list[i]);
    if (slider == nullptr) continue;
    slider->SetNextSlider(FindSlider(list[(i + 1) % count]));
    slider->SetPreviousSlider(FindSlider(list[(i + count - 1) % count]));
  }
}

// Most missing widgets are tolerated and their controls left out. Creation fails without a root or
// content widget, or when the mode button's widget exists but its control cannot be made.
gCStatus CKV3PreciseColourPane::CreateControls(uint64_t) {
  CImage* skin = CImage::Get(pane_ids::kFieldSkin, nullptr, nullptr);
  (void)CImage8::Get(pane_ids::kFieldMask, nullptr, nullptr);
  CWidget* root = GetRootWidget();
  CWidget* content = GetContentWidget();
  if (root == nullptr || content == nullptr) return kStatusCreateFailed;
  // Only a modal pane samples the screen; the heartbeat polls the pointer because presses on other
  // programs' windows send no message here.
  if (modal != 0) root->SetHeartbeatCallback(&CKV3PreciseColourPane::SampleScreen, this);
  if (CWidget* area = content->FindChildById(pane_ids::kBackdropArea))
    (void)AddShadedBackdrop(nullptr, nullptr, 0, area);
  swatch_ = content->FindChildById(pane_ids::kSwatch);
  (void)MakeControl<CKV2Button>(pane_ids::kRevert, 0);
  // Both members are assigned even when the widget is missing or of another type, so the null
  // tests in the drawing code can rely on them.
  for (uint32_t id : {pane_ids::kField, pane_ids::kStrip}) {
    auto* widget = dynamic_cast<CImWidget*>(content->FindChildById(id));
    (id == pane_ids::kField ? field_ : strip_) = widget;
    if (widget == nullptr) continue;
    // The skin is stretched into the widget's own image, which DrawField and DrawStrip later paint
    // into. Without a skin the controls are still made.
    if (skin != nullptr) {
      (void)widget->PrepareImage();
      if (widget->GetImage() != nullptr &&
          ResampleImageNineSlice(widget->GetImage(), skin, false) == 0)
        (void)widget->Refresh(0);
    }
    (void)MakeControl<CKV2Button>(id, 0);
  }
  // Takes its height from the field, so this must come after the loop that sets field_.
  if (CWidget* trace = content->FindChildById(pane_ids::kAutoTrace)) {
    if (field_ != nullptr) (void)trace->SetHeight(field_->GetHeight(), 0);
    (void)MakeControl<CKV2Button>(pane_ids::kAutoTrace, 0);
  }
  if (content->FindChildById(pane_ids::kModeButton) != nullptr &&
      MakeControl<CKV3PushButton>(pane_ids::kModeButton, pane_ids::kModeButtonSkin) == nullptr)
    return kStatusCreateFailed;
  // Index 1 is lightness, a percentage with maximum 1; index 4 is green, with maximum 255 and the
  // text id kFirstSliderText + 4.
  for (int i = 0; i < 6; ++i)
    (void)MakeSlider(kSliderIds[i], pane_ids::kFirstSliderText + static_cast<uint32_t>(i), i < 3,
                     i < 3 ? 1.0f : 255.0f);
  // Needs the sliders registered first, since the links are looked up by id.
  LinkSliders(kSliderIds, 6);
  // The diamond is a sibling of the field and reaches 6 pixels beyond it on each side: field
  // bounds of 0, 0, 100, 100 give -6, -6, 106, 106. It starts hidden unless the diamond mode is
  // already set.
  if (field_ != nullptr && field_->GetParent() != nullptr) {
    IRect around = field_->GetContentBounds();
    around = {around.left - 6, around.top - 6, around.right + 6, around.bottom + 6};
    if (diamond_.Create(field_->GetParent(), around, this) == 0 && diamond_.GetContainer())
      diamond_.GetContainer()->SetVisible(mode_ == kPickerModeDiamond ? 1u : 0u, 0);
  }
  UpdateControls(0);
  (void)DrawField();
  (void)DrawStrip();
  (void)PlaceMarkers(0);
  return kStatusOk;
}

// The parameter is either 0 or the address of a CColourValue, which is copied, so the caller's
// value need not outlive the call. The mode is set first and paints with the old working_, hence
// the second redraw further down.
gCStatus CKV3PreciseColourPane::OnOpening(uint32_t, uint32_t, uint64_t parameter) {
  (void)SetMode(GetUiHost()->GetPickerMode(PickerModeSlot::kShared));
  if (parameter == 0) {
    (void)ForwardToEngineNoFlag(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(&starting_));
  } else {
    starting_ = *reinterpret_cast<const CColourValue*>(parameter);
  }
  if (CKV2Control* revert = FindControl(pane_ids::kRevert)) {
    // Forces the top byte to full so the button shows an opaque colour: 0x00336699 becomes
    // 0xFF336699.
    const uint32_t packed = PackColour(starting_) | 0xFF000000u;
    (void)revert->SetColour(&packed);
    // The button shows the colour itself: its widget is painted in it.
    if (auto* face = dynamic_cast<CImWidget*>(revert->GetWidget())) {
      (void)face->SetColour(packed, 0);
      (void)face->RenderImage();
      face->InvalidateContent(0);
    } else if (auto* plain = dynamic_cast<CCoWidget*>(revert->GetWidget())) {
      (void)plain->SetColour(packed, 0);
    }
  }
  // From here the two colours part: edits change working_, while starting_ stays as the value
  // Revert returns to.
  working_ = starting_;
  RedrawForColour();
  (void)PlaceMarkers(0);
  UpdateControls(0);
  // Places the pane by the pointer's position at the moment of opening; the rest of the layout
  // keeps its defaults.
  if (CAppBase* app = GetApp()) {
    if (CXFormWidget* transform = GetTransformWidget()) {
      IPoint pointer;
      app->GetPointerPosition(pointer);
      WidgetLayout at;
      at.x = static_cast<float>(pointer.x);
      at.y = static_cast<float>(pointer.y);
      (void)transform->SetPlacement(at, 0, 0);
    }
  }
  (void)ForwardToUI(kMsgPlayInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  return kStatusOk;
}

// Closes without animation. The result travels on to OnCleanup, where kControlPaneOkId decides
// whether the colour is handed over.
gCStatus CKV3PreciseColourPane::Dismiss(uint32_t result) { return Close(0, 1, result); }

// Any result other than OK drops the edit without telling anyone. On OK the colour goes to the
// owner as an answer, or to the engine when there is no owner or the owner is the UI command
// target itself. The address passed is that of working_, a member of this pane.
gCStatus CKV3PreciseColourPane::OnCleanup(uint32_t, uint32_t, uint64_t result) {
  if (result != kControlPaneOkId) return kStatusOk;
  gCCmdTarget* owner = GetPaneOwner();
  if (owner != nullptr && owner != GetUICommandTarget()) {
    (void)owner->HandleMessage(kMsgPreciseColourAnswer, reinterpret_cast<uint64_t>(this),
                               reinterpret_cast<uint64_t>(&working_), 1);
  } else {
    // The engine receives an opaque colour; an owner gets the alpha as it stands.
    working_.alpha = 1.0f;
    (void)ForwardToEngine(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                          reinterpret_cast<uint64_t>(&working_));
  }
  return kStatusOk;
}

// Messages carry addresses: a value change brings the control in a and a float in b, a diamond
// edit a CColourValue in b. A null address is ignored.
int64_t CKV3PreciseColourPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case control_msg::kValueChanged: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control != nullptr && b != 0)
        OnSliderChanged(control->GetControlId(), *reinterpret_cast<const float*>(b));
      return 0;
    }
    case kMsgPaneMenuCommand:
      // Commands from other menus are left unhandled, so 0 is returned for them.
      if (a != pane_ids::kModeList) return 0;
      (void)SetMode(PickerModeFromCommand(static_cast<uint32_t>(b)));
      return 3;
    case kMsgDiamondColour:
      if (b == 0) return 0;
      SetEditColour(*reinterpret_cast<const CColourValue*>(b), 1);
      // A modal pane keeps the diamond's colour until it closes with OK; a modeless one has no
      // such moment and sends it at once.
      if (modal == 0)
        (void)ForwardToEngine(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&working_));
      return 0;
    default:
      return 0;
  }
}

// Reached from both the press and the change of the revert button; a second run sets the same
// colour again. It does not call OnColourEdited.
void CKV3PreciseColourPane::Revert() { SetEditColour(starting_, 1); }

// A press on field or strip runs the drag inside this call and returns DragOn's answer: 2 after a
// drag, 0 when the widget is missing.
int64_t CKV3PreciseColourPane::OnControlPressed(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case pane_ids::kField:
      return DragOn(field_);
    case pane_ids::kStrip:
      return DragOn(strip_);
    case pane_ids::kRevert:
      Revert();
      return 0;
    default:
      return 0;
  }
}

int64_t CKV3PreciseColourPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case pane_ids::kAutoTrace:
      (void)SendCommand(kCmdSetAutoTrace, CommandParameter::Word(0), this);
      return 0;
    case pane_ids::kRevert:
      Revert();
      return 0;
    case pane_ids::kModeButton:
      return ShowModeMenu();
    default:
      return OnOtherControlChanged(control);
  }
}

// The controls get the address of the parameter, which is valid only during this call.
gCStatus CKV3PreciseColourPane::ApplyValueToControls(uint32_t colour) {
  for (CKV2Control* control : Controls()) (void)control->SetColour(&colour);
  return kStatusOk;
}

// These three hooks do nothing here; a derived form overrides them to handle its extra controls
// and sliders and to follow edits.
int64_t CKV3PreciseColourPane::OnOtherControlChanged(CKV2Control*) { return 0; }
gCStatus CKV3PreciseColourPane::OnColourEdited(const CColourValue&) { return kStatusOk; }
gCStatus CKV3PreciseColourPane::OnOtherSliderChanged(uint32_t, float) { return kStatusOk; }

// Repaints the one picture that a colour change affects: the strip in modes 0 and 1, the field in
// mode 2 and the diamond. SetMode paints both, since a new mode changes what each shows.
void CKV3PreciseColourPane::RedrawForColour() {
  if (mode_ <= 1) (void)DrawStrip();
  if (mode_ == 2 || mode_ == kPickerModeDiamond) (void)DrawField();
}

// The common end of an edit. Callers may pass working_ itself after changing it in place. Telling
// the engine or calling OnColourEdited is left to the caller.
void CKV3PreciseColourPane::SetEditColour(const CColourValue& colour, uint32_t redraw) {
  working_ = colour;
  RedrawForColour();
  (void)PlaceMarkers(0);
  UpdateControls(redraw);
}

void CKV3PreciseColourPane::UpdateControls(uint32_t redraw) {
  if (auto* swatch = dynamic_cast<CCoWidget*>(swatch_)) {
    const uint32_t packed = PackColour(working_) | 0xFF000000u;
    (void)swatch->SetColour(packed, 0);
  }
  // The sliders read the fraction through a pointer to a local, for the length of the message. Ids
  // without a control are skipped.
  for (uint32_t id : kSliderIds) {
    if (CKV2Control* slider = FindControl(id)) {
      float value = SliderFraction(id, working_);
      (void)slider->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                  reinterpret_cast<uint64_t>(&value), 1);
    }
  }
  CXFormWidget* transform = GetTransformWidget();
  // Repaints at once instead of waiting, and only while the pane shows; OnOpening passes 0 because
  // it still has the pane to place.
  if (redraw != 0 && transform != nullptr && transform->IsVisible() != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// The diamond is handled before field_ is tested, so that mode does not need the field widget.
// Otherwise the image is made on first use, and the pixels must be unlocked before the widget is
// told to show them.
gCStatus CKV3PreciseColourPane::DrawField() {
  if (mode_ == kPickerModeDiamond) return diamond_.DrawDiamond(working_.hue);
  if (field_ == nullptr) return kStatusBadParameter;
  CImage* image = field_->GetImage();
  if (image == nullptr && field_->PrepareImage() == 0) image = field_->GetImage();
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusNoMemory;
  PaintColourField(pixels, image->GetWidth(), image->GetHeight(), stride, mode_, working_);
  (void)image->UnlockAll();
  field_->InvalidateContent(0);
  return kStatusOk;
}

// Works like DrawField but has no diamond case: SetMode calls it in that mode too, though the
// strip is then hidden.
gCStatus CKV3PreciseColourPane::DrawStrip() {
  if (strip_ == nullptr) return kStatusBadParameter;
  CImage* image = strip_->GetImage();
  if (image == nullptr && strip_->PrepareImage() == 0) image = strip_->GetImage();
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusNoMemory;
  PaintColourStrip(pixels, image->GetWidth(), image->GetHeight(), stride, mode_, working_);
  (void)image->UnlockAll();
  strip_->InvalidateContent(0);
  return kStatusOk;
}

// The markers are the first children of field and strip, and are centred on their point. With a
// field 101 pixels square, a marker 10 pixels square, axes.a 0.5 and axes.b 0.25, x is 50 - 5 = 45
// and y is 75 - 5 = 70; y is flipped so that larger values stand higher.
gCStatus CKV3PreciseColourPane::PlaceMarkers(uint32_t redraw) {
  if (mode_ == kPickerModeDiamond)
    return diamond_.PlaceMarkers(working_.hue, working_.lightness, working_.saturation, redraw);
  if (field_ == nullptr || strip_ == nullptr) return kStatusBadParameter;
  CWidget* fieldMarker = field_->GetChildCount() > 0 ? field_->GetChild(0) : nullptr;
  CWidget* stripMarker = strip_->GetChildCount() > 0 ? strip_->GetChild(0) : nullptr;
  if (fieldMarker == nullptr || stripMarker == nullptr) return kStatusBadParameter;
  const ColourAxes axes = AxesOf(mode_, working_);
  const float w = static_cast<float>(fieldMarker->GetWidth());
  const float h = static_cast<float>(fieldMarker->GetHeight());
  const float across = static_cast<float>(field_->GetWidth() - 1);
  const float down = static_cast<float>(field_->GetHeight() - 1);
  (void)fieldMarker->SetPosition(RoundHalfAway(axes.a * across - w / 2.0f),
                                 RoundHalfAway(down * (1.0f - axes.b) - h / 2.0f), 0);
  // Measured on the full height: on a strip 200 high with a marker 10 high, axes.c 1 gives -5 and
  // 0 gives 195, centring the marker on either edge. Its x is left alone.
  const float hs = static_cast<float>(stripMarker->GetHeight());
  (void)stripMarker->SetY(
      RoundHalfAway(static_cast<float>(strip_->GetHeight()) * (1.0f - axes.c) - hs / 2.0f), 0);
  if (redraw != 0) field_->Update();
  return kStatusOk;
}

// Switches the view and repaints it. An unknown mode becomes 2. The diamond and the field with its
// strip share the same place, so showing one hides the other.
gCStatus CKV3PreciseColourPane::SetMode(uint32_t mode) {
  if (mode >= kPickerModeCount) mode = 2;
  mode_ = mode;
  const bool diamond = mode == kPickerModeDiamond;
  if (CWidget* container = diamond_.GetContainer()) container->SetVisible(diamond ? 1u : 0u, 0);
  if (field_ != nullptr) {
    field_->SetVisible(diamond ? 0u : 1u, 0);
    if (!diamond && field_->GetChildCount() > 0) field_->GetChild(0)->SetVisible(1, 0);
  }
  if (strip_ != nullptr) strip_->SetVisible(diamond ? 0u : 1u, 0);
  gCStatus status = DrawField();
  if (status == 0) status = DrawStrip();
  if (status != 0) return status;
  // The shared mode is stored only after both pictures were painted, so a failure leaves the
  // stored one as it was.
  GetUiHost()->SetPickerMode(PickerModeSlot::kShared, mode);
  return PlaceMarkers(1);
}

// Shows the modes with the current one checked. The choice does not come back from this call but
// as kMsgPaneMenuCommand with kModeList in a, where PickerModeFromCommand undoes the addition made
// here.
gCStatus CKV3PreciseColourPane::ShowModeMenu() {
  CTextList* list = CTextList::Get(pane_ids::kModeList, nullptr, nullptr, nullptr);
  if (list == nullptr) return kStatusCreateFailed;
  gCArray<uint32_t> checked;
  (void)checked.Add(pane_ids::kFirstModeCommand + mode_);
  CKV3MenuInfo menu;
  menu.list = list;
  menu.menuId = pane_ids::kModeList;
  // The menu record points at the local array, so the array must stay alive until ShowMenu
  // returns.
  menu.checked = &checked;
  if (CWidget* button = GetContentWidget() != nullptr
                            ? GetContentWidget()->FindChildById(pane_ids::kModeButton)
                            : nullptr) {
    menu.anchor = button;
    menu.placement = 6;
  }
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&menu, this);
  return kStatusOk;
}

// Changes one component and keeps the other two of its group, hue, lightness and saturation or
// red, green and blue. SetEditColour then sends the fractions to all six sliders, so the other
// group follows. An id outside the six goes to the subclass hook and leaves working_ untouched.
void CKV3PreciseColourPane::OnSliderChanged(uint32_t id, float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  CColourValue& c = working_;
  switch (id) {
    case pane_ids::kHue:
      c.SetHLS(value, c.lightness, c.saturation);
      break;
    case pane_ids::kLightness:
      c.SetHLS(c.hue, value, c.saturation);
      break;
    case pane_ids::kSaturation:
      c.SetHLS(c.hue, c.lightness, value);
      break;
    case pane_ids::kRed:
      c.SetRGB(value, c.green, c.blue);
      break;
    case pane_ids::kGreen:
      c.SetRGB(c.red, value, c.blue);
      break;
    case pane_ids::kBlue:
      c.SetRGB(c.red, c.green, value);
      break;
    default:
      (void)OnOtherSliderChanged(id, value);
      return;
  }
  SetEditColour(working_, 1);
  (void)OnColourEdited(working_);
}

// Follows the pointer while the button is held. The step gets the address of the local drag
// record, so the press must be over before this returns; the step itself returns true throughout
// and does not end the press.
int64_t CKV3PreciseColourPane::DragOn(CImWidget* widget) {
  if (widget == nullptr) return 0;
  struct Drag {
    CKV3PreciseColourPane* pane;
    CImWidget* widget;
    IPoint last;
  } drag{this, widget, PointerIn(widget)};
  HeldPress press;
  press.widget = widget;
  press.entry = HeldPressEntry::kModal;
  press.context = &drag;
  press.step = [](void* context) {
    auto& d = *static_cast<Drag*>(context);
    const IPoint at = PointerIn(d.widget);
    // A pointer that stays where it pressed changes nothing.
    if (at.x == d.last.x && at.y == d.last.y) return true;
    d.last = at;
    CKV3PreciseColourPane& p = *d.pane;
    const int32_t w = d.widget->GetWidth();
    const int32_t h = d.widget->GetHeight();
    // A field or strip one pixel across has no fraction to take.
    if (!ColourAxisUsable(w) || !ColourAxisUsable(h)) return true;
    // The inverse of the field's placement in PlaceMarkers. Dividing by w - 1 lets the last pixel
    // reach 1: at width and height 101, the point 25, 25 gives fx 0.25 and fy 0.75. The clamp
    // holds a pointer dragged outside at the nearest edge.
    const float fx = std::clamp(static_cast<float>(at.x) / static_cast<float>(w - 1), 0.0f, 1.0f);
    const float fy =
        std::clamp(1.0f - static_cast<float>(at.y) / static_cast<float>(h - 1), 0.0f, 1.0f);
    // The strip has one axis, so the horizontal position is ignored there.
    if (d.widget == p.field_) {
      ApplyFieldPoint(p.mode_, fx, fy, p.working_);
    } else {
      ApplyStripPoint(p.mode_, fy, p.working_);
    }
    // Pictures and markers change first without a redraw; UpdateControls then updates the whole
    // tree once, so they appear together.
    p.RedrawForColour();
    (void)p.PlaceMarkers(0);
    p.UpdateControls(1);
    (void)p.OnColourEdited(p.working_);
    return true;
  };
  (void)RunHeldPress(press);
  return 2;
}

// Heartbeat callback that takes the colour under the pointer while the primary button is held
// outside the pane. It does nothing while the pane is hidden.
gCStatus CKV3PreciseColourPane::SampleScreen(void* context, CWidget*) {
  auto* pane = static_cast<CKV3PreciseColourPane*>(context);
  CAppBase* app = GetApp();
  CXFormWidget* transform = pane != nullptr ? pane->GetTransformWidget() : nullptr;
  if (app == nullptr || transform == nullptr || transform->IsVisible() == 0) return kStatusOk;
  IPoint pointer;
  app->GetPointerPosition(pointer);
  IRect area{0, 0, transform->GetWidth(), transform->GetHeight()};
  transform->LocalToWindowRect(area);
  // The right and bottom edges are outside: an area from 0 to 200 holds x 199 but not 200. Presses
  // inside belong to the pane's own controls and must not sample.
  const bool inside = pointer.x >= area.left && pointer.x < area.right && pointer.y >= area.top &&
                      pointer.y < area.bottom;
  if (inside || !PrimaryHeldAnywhere(*app)) return kStatusOk;
  // The pointer and the widgets' window frame are both the screen's.
  uint32_t pixel = 0;
  app->GetScreenColour(pixel, pointer.x, pointer.y);
  // The heartbeat comes back while the button stays down, so the pane is repainted only when
  // TakeSampledPixel reports true.
  if (TakeSampledPixel(pixel, pane->working_)) pane->SetEditColour(pane->working_, 1);
  return kStatusOk;
}
