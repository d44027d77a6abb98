/*
 * Mirrors tracing state that is held elsewhere and keeps no copy of its values. Each Update method
 * takes a value from a notice or asks the engine for it, and OnOpening makes all of them ask. User
 * actions leave as commands or messages, and OnPaneMessage passes incoming notices to the same
 * Update methods. These return quietly when CreateControls could not make their part. The slider
 * is kept in slider_, apart from the registered controls, so it is deleted and tinted separately.
 */
#include "ui/panels/CKV3TracingPane.h"

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/PanelIds.h"
#include "ui/panels/ReferenceImagesPane.h"

namespace {

namespace tp = tracing_pane_ids;

// The shown, scale and opacity ids work in both directions: received, they announce a change; sent
// with the address of a local, they ask for the present value.
constexpr uint32_t kMsgTracingSet = 0xFF000028u;
constexpr uint32_t kMsgTracingShown = 0xFF000029u;
constexpr uint32_t kMsgTracingImage = 0xFF00002Bu;
constexpr uint32_t kMsgTracingCleared = 0xFF00002Cu;
constexpr uint32_t kMsgTracingScale = 0xFF00002Du;
constexpr uint32_t kMsgTracingOpacity = 0xFF00002Eu;
constexpr uint32_t kMsgTracingTransform = 0xFF00113Au;
constexpr uint32_t kMsgTint = 0xFF001122u;
// Fills the thumbnail behind and around the picture. The three lower bytes are equal, so the grey
// is the same in either channel order.
constexpr uint32_t kEmptyThumbnail = 0xFFE6E6E6u;

uint64_t TracingPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

}  // namespace

CKV3TracingPane::CKV3TracingPane() {
  contentId = tp::kPane;
  panelStateId = tp::kStateTag;
}

// The slider was never given to AddControl, so it is deleted here. It is null if its creation
// failed.
CKV3TracingPane::~CKV3TracingPane() { delete slider_; }

gCStatus CKV3TracingPane::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return CKV3RefsPane::PlaceAtPointer(*this, layout, areaMode);
}

// Only a missing required image makes the creation fail. Trouble with the thumbnail or its load
// button shows an error message and ends the set-up, yet returns kStatusOk. A push button or
// slider that cannot be made is left out without a message.
gCStatus CKV3TracingPane::CreateControls(uint64_t) {
  if (CImage::Get(tp::kRequiredImage, nullptr, nullptr) == nullptr) return kStatusCreateFailed;
  CWidget* content = GetContentWidget();
  UiHost* host = GetUiHost();
  const auto missing = [&]() {
    gCString text;
    GetAppString(&text, tp::kMissingText, 0);
    if (host != nullptr) host->ShowErrorMessage(kStatusResourceNotFound, text);
    return kStatusOk;
  };
  CWidget* thumb = content != nullptr ? content->FindChildById(tp::kThumbnail) : nullptr;
  if (thumb == nullptr) return missing();
  (void)CKV3PushButton::AttachIconWidget(thumb);
  auto* load = new CKV2Button();
  if (load == nullptr) return missing();
  load->SetWidget(thumb);
  load->SetOwner(this);
  load->SetControlId(tp::kThumbnail);
  if (load->Attach(0) != 0) {
    delete load;
    return missing();
  }
  // The button runs the load command itself and shows the command's name: the command id is
  // its text id too, and the label stays empty.
  load->SetCommandID(tp::kCmdLoad);
  if (AddControl(load) != 0) {
    delete load;
    return missing();
  }
  // A text id of 0 means that the button gets no label, as for the menu button.
  const struct {
    uint32_t id, text, image;
  } buttons[] = {{tp::kMenuButton, 0u, 130050u},
                 {tp::kShowButton, tp::kShowText, 130053u},
                 {tp::kTransformButton, tp::kTransformText, 111116u}};
  for (const auto& b : buttons) {
    CWidget* widget = content->FindChildById(b.id);
    if (widget == nullptr) continue;
    auto* button = new CKV3PushButton();
    if (button == nullptr) continue;
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(b.id);
    if (b.text != 0) {
      gCString label;
      GetAppString(&label, b.text, 0);
      button->SetLabel(label);
    }
    if (button->Attach(b.image) != 0 || AddControl(button) != 0) delete button;
  }
  CWidget* sliderWidget = content->FindChildById(tp::kSlider);
  if (sliderWidget == nullptr) return kStatusOk;
  CKV4SliderCreator record(CKV4SliderCreator::kNoText, 1, 1, 0.0f, 1.0f);
  GetAppString(&record.label, tp::kOpacityLabel, 0);
  auto* slider = new CKV4Slider();
  if (slider == nullptr) return kStatusOk;
  slider->SetWidget(sliderWidget);
  slider->SetOwner(this);
  slider->SetControlId(tp::kSlider);
  if (slider->Attach(&record) != 0) {
    delete slider;
    return kStatusOk;
  }
  // Set only after Attach succeeded, so a non-null slider_ is always an attached one. The other
  // methods reach the slider through this field, not through FindControl.
  slider_ = slider;
  return kStatusOk;
}

gCStatus CKV3TracingPane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  // The arguments are the ones that make each method ask the engine: null with ask set, -1 and all
  // ones. UpdateShowButton takes no value and asks every time.
  UpdateThumbnail(nullptr, true, 0);
  UpdateOpacitySlider(-1.0f, 0);
  UpdateShowButton(0);
  UpdateTransformButton(0xFFFFFFFFu, 0);
  return kStatusOk;
}

// A null image has two meanings: with ask set, the engine is asked for its picture; without it,
// the thumbnail is emptied.
void CKV3TracingPane::UpdateThumbnail(const CImage* image, bool ask, uint32_t redraw) {
  CWidget* content = GetContentWidget();
  auto* thumb = content != nullptr
                    ? dynamic_cast<CImWidget*>(content->FindChildById(tp::kThumbnail))
                    : nullptr;
  if (thumb == nullptr) return;
  if (image == nullptr && ask) {
    CImage* asked = nullptr;
    (void)ForwardToEngineNoFlag(kMsgTracingImage, TracingPtr(this), TracingPtr(&asked));
    image = asked;
  }
  CImage* target = thumb->GetImage();
  // The image is reused only while it matches the widget's size, since the pixels below are
  // written in place. A replacement belongs to the widget once SetImage succeeds, and until then
  // it is deleted here.
  if (target == nullptr || target->GetWidth() != thumb->GetWidth() ||
      target->GetHeight() != thumb->GetHeight()) {
    auto* own = new CImage(thumb->GetWidth(), thumb->GetHeight());
    if (own == nullptr || !own->IsAllocated() || thumb->SetImage(own, 0, 0) != 0) {
      delete own;
      return;
    }
    target = own;
  }
  auto* pixels = reinterpret_cast<uint32_t*>(target->GetPixels());
  // Rows are addressed by the pixels per row, which need not equal the visible width.
  const int32_t stride = target->GetPixelsPerRow();
  // The whole area is cleared first, because the new picture may cover less of it than the last
  // one did. With no picture, this fill is all that is shown.
  for (int32_t y = 0; y < target->GetHeight(); ++y)
    for (int32_t x = 0; x < target->GetWidth(); ++x) pixels[y * stride + x] = kEmptyThumbnail;
  if (image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0) {
    const IRect box{0, 0, target->GetWidth(), target->GetHeight()};
    const IRect fitted = FitRectCentred(IRect{0, 0, image->GetWidth(), image->GetHeight()}, box);
    CImNav into(target, &fitted);
    // The navigator takes a non-const image, but the picture serves only as the source of the
    // resampling.
    CImNav from(const_cast<CImage*>(image));
    (void)ResampleImage(&into, &from, true);
  }
  thumb->InvalidateContent(redraw);
}

// Whether there is a picture is asked on every call, even when the value is given, because that
// decides if the slider is enabled.
void CKV3TracingPane::UpdateOpacitySlider(float value, uint32_t redraw) {
  if (slider_ == nullptr) return;
  CImage* image = nullptr;
  (void)ForwardToEngineNoFlag(kMsgTracingImage, TracingPtr(this), TracingPtr(&image));
  (void)slider_->SetEnabled(image != nullptr ? 1 : 0, 1, 0);
  // An exact comparison works here, since the callers that want the engine's value pass the
  // literal -1. If that query fails, the slider keeps its position, though its enabled state has
  // already been updated.
  if (value == -1.0f) {
    float opacity = 0.0f;
    if (ForwardToEngineNoFlag(kMsgTracingOpacity, TracingPtr(this), TracingPtr(&opacity)) != 0)
      return;
    value = opacity;
  }
  (void)slider_->HandleMessage(control_msg::kValue, 0, TracingPtr(&value), 1);
  CWidget* content = GetContentWidget();
  if (redraw != 0 && content != nullptr && content->IsVisible() != 0) content->Update();
}

void CKV3TracingPane::UpdateShowButton(uint32_t redraw) {
  auto* button = dynamic_cast<CKV3PushButton*>(FindControl(tp::kShowButton));
  if (button == nullptr) return;
  // Starts as shown, so a query without an answer selects frame 0. A hidden picture, answered as
  // 0, selects frame 1.
  int32_t shown = 1;
  (void)ForwardToEngineNoFlag(kMsgTracingShown, TracingPtr(this), TracingPtr(&shown));
  (void)button->SetIconFrame(shown == 0 ? 1 : 0, redraw);
}

void CKV3TracingPane::UpdateTransformButton(uint32_t mode, uint32_t redraw) {
  if (mode == 0xFFFFFFFFu) {
    // If nothing answers, the mode stays 0, which disables the button like any mode other than 3
    // and 4.
    uint32_t asked = 0;
    (void)ForwardToEngineNoFlag(kMsgTracingScale, TracingPtr(this), TracingPtr(&asked));
    mode = asked;
  }
  if (CKV2Control* button = FindControl(tp::kTransformButton))
    (void)button->SetEnabled(mode == 3 || mode == 4 ? 1 : 0, 1, redraw);
}

int64_t CKV3TracingPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgTracingSet:
    case kMsgTracingCleared:
      // Only the set carries the image; the clear's b is whatever its sender left there.
      UpdateOpacitySlider(-1.0f, 0);
      // With ask false, the null passed for a clear empties the thumbnail instead of fetching a
      // picture again.
      UpdateThumbnail(id == kMsgTracingSet ? reinterpret_cast<const CImage*>(b) : nullptr, false,
                      1);
      return 0;
    case kMsgTracingShown:
      UpdateShowButton(1);
      return 0;
    case kMsgTracingScale:
      if (b != 0) UpdateTransformButton(*reinterpret_cast<const uint32_t*>(b), 1);
      return 0;
    case kMsgTracingOpacity:
      if (b != 0) UpdateOpacitySlider(*reinterpret_cast<const float*>(b), 1);
      return 0;
    case control_msg::kValueChanged: {
      const auto* sender = reinterpret_cast<const CKV2Control*>(a);
      // Only the slider's changes are taken here. They answer 3 even when b is null, although no
      // command is sent then.
      if (sender == nullptr || sender->GetControlId() != tp::kSlider) return 0;
      if (b != 0)
        (void)SendCommand(tp::kCmdSetOpacity,
                          CommandParameter::Real(*reinterpret_cast<const float*>(b)), nullptr);
      return 3;
    }
    default:
      return 0;
  }
}

// The load button has no case here, because its command id makes it run the load command by
// itself.
int64_t CKV3TracingPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  UiHost* host = GetUiHost();
  switch (control->GetControlId()) {
    case tp::kMenuButton:
      if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) {
        CKV3MenuInfo info;
        info.menuId = tp::kMenu;
        info.anchor = control->GetWidget();
        (void)menus->ShowMenu(&info, this);
      }
      return 2;
    case tp::kShowButton:
      if (host != nullptr) (void)host->HandleCommand(tp::kCmdToggleShown, nullptr, this);
      return 2;
    case tp::kTransformButton: {
      // The message carries the address of a zero, not a null b.
      uint32_t zero = 0;
      (void)ForwardToEngine(kMsgTracingTransform, TracingPtr(this), TracingPtr(&zero));
      return 2;
    }
    default:
      return 0;
  }
}

gCStatus CKV3TracingPane::ApplyValueToControls(uint32_t colour) {
  for (int32_t i = 0; i < Controls().Count(); ++i)
    if (CKV2Control* control = Controls().GetAtChecked(i))
      (void)control->HandleMessage(kMsgTint, 0, TracingPtr(&colour), 1);
  // The slider is not among Controls(), so the loop above does not reach it.
  if (slider_ != nullptr) (void)slider_->HandleMessage(kMsgTint, 0, TracingPtr(&colour), 1);
  return kStatusOk;
}
