/*
 * Edits a width and a height as pixels, lengths and percentages, together with a resolution, on a
 * pixel page (page_ not 0) and a print page (page_ 0). Attach copies the setup, stacks the rows,
 * creates the child controls, and then sets the reference size, resolution and unit before it
 * fills in the values and shows the page. The children report to HandleControlMessage, which tells
 * them apart by control id. Key and press callbacks on the fields move the focus, and a field's
 * value is taken when it loses the focus.
 */
#include "ui/controls/CKV4XYMeasure.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCFPath.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "platform/Clock.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/detail/StringParts.h"
#include "ui/data/CKV3SizePreset.h"

namespace {

// The key codes OnFieldKey handles itself; other keys go on to the edit.
constexpr uint32_t kTab = 9;
constexpr uint32_t kXYMeasureEnter = 13;
constexpr uint32_t kXYMeasureEscape = 27;
constexpr uint32_t kProportionsLabel = 3000000320u;
constexpr uint32_t kScreenFace = 3000000321u;
constexpr uint32_t kImageFace = 3000000322u;
constexpr uint32_t kRangeWidthCaption = 3000000702u;
constexpr uint32_t kRangeHeightCaption = 3000000703u;
constexpr uint32_t kRangeJoin = 3000000704u;
constexpr uint32_t kXYMeasureLightGrey = 0xFFE9E9E9u;
constexpr uint32_t kXYMeasureWhite = 0xFFFFFFFFu;
// The animated page switch gives up after this, whatever the clock did.
constexpr uint32_t kSlideLimitMs = 1500;

}  // namespace

CKV4XYMeasure::CKV4XYMeasure() : CKV3Control(ControlKind::kXYMeasure) {}

CKV4XYMeasure::~CKV4XYMeasure() {
  for (CKV2Control* child : children_) delete child;
  (void)children_.RemoveAll();
  ClearPresets();
  delete basePresets_;
  delete pending_;
}

void CKV4XYMeasure::ClearPresets() {
  // The list is emptied after its presets are deleted, so no dangling pointers stay behind and a
  // second call is harmless.
  for (CKV3SizePreset* preset : presets_) delete preset;
  (void)presets_.RemoveAll();
}

CWidget* CKV4XYMeasure::Part(uint32_t id) const {
  CWidget* widget = GetWidget();
  return widget != nullptr ? widget->FindChildById(id) : nullptr;
}

// Finds just the controls that were attached and added, so null also means that a part was left
// out; callers rely on this for the image button and the tabs.
CKV2Control* CKV4XYMeasure::FindField(uint32_t controlId) const {
  for (CKV2Control* child : children_) {
    if (child->GetControlId() == controlId) return child;
  }
  return nullptr;
}

CTxEdWidget* CKV4XYMeasure::FieldEdit(uint32_t fieldId) const {
  // The cast of a null control gives null, so a missing field and a control of another kind end
  // the same way.
  auto* edit = dynamic_cast<CKV3TextEdit*>(FindField(fieldId));
  return edit != nullptr ? edit->Field() : nullptr;
}

// Takes the control over whatever happens: on failure it is already deleted, so a caller must
// neither use it nor delete it again. A control whose own Attach failed has not come this far and
// is deleted by the caller.
gCStatus CKV4XYMeasure::AddChild(CKV2Control* control) {
  const gCStatus status = children_.Add(control);
  if (status != kStatusOk) delete control;
  return status;
}

void CKV4XYMeasure::AddRowShading(CWidget* row, bool secondStopWhite) {
  if (row == nullptr) return;
  auto* shading = new CWidgetEffectGradient();
  if (shading == nullptr) return;
  shading->Gradient().SetStopColour(0, secondStopWhite ? kXYMeasureLightGrey : kXYMeasureWhite);
  shading->Gradient().SetStopColour(1, secondStopWhite ? kXYMeasureWhite : kXYMeasureLightGrey);
  if (secondStopWhite) (void)shading->SetOpacity(200, 0);
  // As the widget may hold the effect in spite of a failed status, it is asked before the effect
  // is deleted.
  if (row->SetEffect(shading, 0, 0) != kStatusOk && row->GetEffect(0) != shading) delete shading;
}

gCStatus CKV4XYMeasure::Attach(uint32_t) {
  return Attach(static_cast<CKV4XYMeasureSetup*>(nullptr));
}

void CKV4XYMeasure::AttachButton(uint32_t id, uint32_t face) {
  CWidget* widget = Part(id);
  if (widget == nullptr) return;
  auto* button = new CKV3PushButton();
  if (button == nullptr) return;
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(id);
  if (button->Attach(face) != kStatusOk) {
    delete button;
    return;
  }
  (void)AddChild(button);
}

// edge is the bottom of the last row placed. It moves on when this row is shown and stays as it
// was when the row is missing or hidden, so the next row closes up.
void CKV4XYMeasure::AttachPresetsRow(int32_t& edge) {
  CWidget* row = Part(kPresetsRow);
  if (row == nullptr) return;
  if (setup_.sizeMode == 0) {
    row->SetVisible(0, 0);
    return;
  }
  (void)row->SetY(edge + 1, 0);
  edge = row->GetContentBounds().bottom;
  AddRowShading(row, false);
  AttachButton(kPresetsButton, kButtonFace);
  // The toggle gets what the buttons leave: a row of 300 with a button of 80 and a reserved part
  // of 20 keeps back 30 + 80 + 25 = 135, leaving 165. The width has to be set before the toggle's
  // Attach and SetLabel, which fit the label against it.
  int32_t reserved = 30;
  if (CWidget* presets = row->FindChildById(kPresetsButton)) reserved += presets->GetWidth();
  if (CWidget* kept = row->FindChildById(kPresetsReserved)) reserved += kept->GetWidth() + 5;
  // Set before the early returns below, so the setting holds even when the toggle is hidden or
  // missing.
  keepProportions_ = setup_.proportionsOn;
  CWidget* toggleWidget = Part(kToggle);
  if (toggleWidget == nullptr) return;
  if (setup_.proportionsToggle == 0) {
    toggleWidget->SetVisible(0, 0);
    return;
  }
  (void)toggleWidget->SetWidth(row->GetWidth() - reserved, 0);
  auto* toggle = new CKV4ToggleControl();
  if (toggle == nullptr) return;
  toggle->SetWidget(toggleWidget);
  toggle->SetOwner(this);
  toggle->SetControlId(kToggle);
  if (toggle->Attach(0) != kStatusOk) {
    delete toggle;
    return;
  }
  // AddChild has deleted the toggle if it failed, so there is nothing to clean up here.
  if (AddChild(toggle) != kStatusOk) return;
  (void)toggle->SetLabel(StringPart(kProportionsLabel, 0), 0, 1);
  (void)toggle->SetChecked(keepProportions_, 0);
}

// Writes the allowed ranges beside the fields when sizeMode is 0, the mode in which the setup
// gives limits to show.
void CKV4XYMeasure::PlaceRangeTexts() {
  CWidget* row = Part(kPixelTop);
  if (setup_.sizeMode != 0 || row == nullptr) return;
  // The texts centre between the percentage holder and the row's end: without the holder there
  // is nothing to centre against, so they stay as the tree placed them.
  CWidget* anchor = row->FindChildById(kPercentWidthHolder);
  const struct {
    uint32_t id;
    int32_t minimum;
    int32_t maximum;
  } texts[] = {{kWidthRange, setup_.minWidth, setup_.maxWidth},
               {kHeightRange, setup_.minHeight, setup_.maxHeight}};
  for (const auto& t : texts) {
    auto* text = dynamic_cast<CTxWidget*>(row->FindChildById(t.id));
    if (text == nullptr) continue;
    text->SetVisible(1, 0);
    gCString shown = gCString::FromInt(t.minimum);
    shown = shown.Concat(StringPart(kRangeJoin, 0)).Concat(gCString::FromInt(t.maximum));
    (void)text->SetText(shown, 1, 1);
    if (anchor == nullptr) continue;
    // Read after the text is set, since the width of the text counts. With the holder ending at
    // 200, a row of 400 and a text of 60, x is 200 + 100 - 30 = 270, so the text is centred on
    // 300.
    const int32_t e = anchor->GetContentBounds().right;
    (void)text->SetX(e + (row->GetWidth() - e) / 2 - text->GetWidth() / 2, 0);
  }
}

gCStatus CKV4XYMeasure::AttachFields() {
  // Relies on the field ids being consecutive from kWidthPixels to kPixelResolution. Each id in
  // that range needs a widget: the first one missing ends the loop and makes Attach fail. Fields
  // already added stay in children_ and go with the control.
  for (uint32_t id = kWidthPixels; id <= kPixelResolution; ++id) {
    auto* field = new CKV3TextEdit();
    if (field == nullptr) return kStatusCreateFailed;
    CWidget* widget = Part(id);
    if (widget == nullptr) {
      delete field;
      return kStatusResourceNotFound;
    }
    field->SetWidget(widget);
    field->SetOwner(this);
    field->SetControlId(id);
    (void)field->Attach(0);
    if (CTxEdWidget* edit = field->Field()) {
      edit->SetKeyDownCallback(OnFieldKey, this);
      edit->SetLeftDownCallback(OnFieldLeftDown, this);
      edit->SetEventMask(widget_event::kLeftButton | widget_event::kKeys, 1);
      edit->SetTakesFocus(0);
      (void)edit->SetJustification(2, 1, 1);
      edit->SetNumeric(1, id == kWidthLength || id == kHeightLength ? 1 : 0);
    }
    if (AddChild(field) != kStatusOk) return kStatusCreateFailed;
  }
  return kStatusOk;
}

gCStatus CKV4XYMeasure::Attach(const CKV4XYMeasureSetup* setup) {
  // Without a setup the values already in setup_ are used.
  if (setup != nullptr) setup_ = *setup;
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusResourceNotFound;
  widget->SetMessageCallback(OnWidgetMessage, this);
  // The focus-lost broadcast comes down from the root: every container above must pass it.
  widget->SetEventMask(widget_event::kBroadcast, 1);
  // Each row present is placed at edge + 1 and moves edge to its own bottom, so missing rows leave
  // no hole, and the last edge becomes the control's height. The tab row gives its bottom less 1:
  // ending at 30 it gives 29, so the next row starts at 30; if that row ends at 55, the one after
  // starts at 56.
  int32_t edge = 0;
  if (CWidget* tabs = Part(kTabsRow)) {
    edge = tabs->GetContentBounds().bottom - 1;
    if (CWidget* tabWidget = tabs->FindChildById(kTabWidget)) {
      auto* control = new CKV4TabControl();
      if (control != nullptr) {
        control->SetWidget(tabWidget);
        control->SetOwner(this);
        control->SetControlId(kTabWidget);
        CKV4TabControlData data;
        data.textListId = setup_.sizeMode != 0 ? kSizeTabs : kRangeTabs;
        if (control->Attach(&data) != kStatusOk) {
          delete control;
        } else if (AddChild(control) == kStatusOk) {
          // Tab numbers run against page numbers: tab 0 belongs to page 1 (pixels) and tab 1 to
          // page 0 (print).
          float tab = page_ == 0 ? 1.0f : 0.0f;
          (void)control->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&tab),
                                       1);
        }
      }
    }
  }
  AttachPresetsRow(edge);
  if (CWidget* row = Part(kRowBelow)) {
    (void)row->SetY(edge + 1, 0);
    edge = row->GetContentBounds().bottom;
  }
  if (CWidget* row = Part(kShadedRow)) {
    (void)row->SetY(edge + 1, 0);
    AddRowShading(row, true);
    edge = row->GetContentBounds().bottom;
  }
  (void)widget->SetHeight(edge, 0);
  const struct {
    const gCString& given;
    uint32_t rangeText;
    uint32_t id;
  } captions[] = {{setup_.widthCaption, kRangeWidthCaption, kWidthCaption},
                  {setup_.heightCaption, kRangeHeightCaption, kHeightCaption}};
  for (const auto& c : captions) {
    gCString text = c.given;
    // A caption from the setup wins; the range captions step in when sizeMode is 0. If the text is
    // still empty, the caption in the widget tree stays.
    if (text.IsEmpty() && setup_.sizeMode == 0) text = StringPart(c.rangeText, 0);
    if (text.IsEmpty()) continue;
    for (const uint32_t rowId : {kPixelTop, kPrintTop}) {
      CWidget* row = Part(rowId);
      auto* caption = row != nullptr ? dynamic_cast<CTxWidget*>(row->FindChildById(c.id)) : nullptr;
      if (caption != nullptr) (void)caption->SetText(text, 1, 1);
    }
  }
  AttachButton(kUnitButton, kButtonFace);
  for (const auto& [id, face] :
       {std::pair{kScreenButton, kScreenFace}, std::pair{kImageButton, kImageFace}}) {
    CWidget* button = Part(id);
    if (button == nullptr) continue;
    if (setup_.sizeMode == 0) button->SetVisible(0, 0);
    // A hidden button gets no control, so FindField returns null for it, and the update of the
    // image button below is skipped with it.
    if (button->IsVisible() != 0) AttachButton(id, face);
  }
  if (FindField(kImageButton) != nullptr) UpdateImageButton(0);
  PlaceRangeTexts();
  // A failure here returns before the size, resolution and page are set, unlike the parts above,
  // which are merely left out.
  const gCStatus fields = AttachFields();
  if (fields != kStatusOk) return fields;
  // The percentage fields were created all the same and are just hidden; NextField leaves them out
  // of the Tab order by the same setting. When sizeMode is 0 the holders stay, as the range texts
  // are placed against one of them.
  if (setup_.percentFields == 0) {
    for (const uint32_t id :
         {kWidthPercent, kHeightPercent, kPrintWidthPercent, kPrintHeightPercent}) {
      if (CWidget* w = Part(id)) w->SetVisible(0, 0);
    }
    if (setup_.sizeMode != 0) {
      for (const uint32_t rowId : {kPixelTop, kPrintTop}) {
        CWidget* row = Part(rowId);
        if (row == nullptr) continue;
        for (const uint32_t id : {kPercentWidthHolder, kPercentHeightHolder}) {
          if (CWidget* w = row->FindChildById(id)) w->SetVisible(0, 0);
        }
      }
    }
  }
  // The print field stays in the layout, fully transparent and inactive, while the pixel field is
  // hidden outright.
  if (setup_.resolutionEditable == 0) {
    if (CWidget* print = Part(kPrintResolution)) {
      print->SetPropagateOpacity(0, 0);
      print->SetOpacity(0, 0);
      print->SetActive(0);
    }
    if (CWidget* pixel = Part(kPixelResolution)) pixel->SetVisible(0, 0);
    resolutionReadOnly_ = 1;
  }
  reference_ = {setup_.width, setup_.height};
  pixels_ = {0, 0};
  percent_ = {0, 0};
  float resolution = setup_.resolution;
  // A resolution of -1 asks the engine for the painting's own; if no info comes back, the present
  // resolution_ stays. The result is held to 10 to 6000, so 0 becomes 10 and 7200 becomes 6000,
  // while an infinite value or one that is not a number becomes 72.
  if (resolution == -1.0f) {
    CProjectInfo* info = nullptr;
    (void)ForwardToEngineNoFlag(kEnginePaintingInfo, 0, reinterpret_cast<uintptr_t>(&info));
    resolution = info != nullptr ? info->resolution : resolution_;
  }
  // A damaged painting or setup may give 0, which would divide every length.
  resolution_ = std::isfinite(resolution) ? std::clamp(resolution, 10.0f, 6000.0f) : 72.0f;
  // A unit outside 0 to 3 keeps the present one.
  if (setup_.unit != -1 && setup_.unit >= 0 && setup_.unit <= 3) {
    unit_ = static_cast<uint32_t>(setup_.unit);
  }
  int32_t size[2] = {reference_.x, reference_.y};
  (void)UpdateValues(1, size, 0);
  // SetMode does nothing for the page already shown, so page_ is first turned to the other one.
  // With page_ at 1 it becomes 0, and SetMode(1) then really shows and hides the parts, without
  // the slide.
  const uint32_t page = page_;
  page_ = page_ != 0 ? 0 : 1;
  (void)SetMode(page, 1, 0);
  return kStatusOk;
}

gCStatus CKV4XYMeasure::SetMode(uint32_t page, uint32_t atOnce, uint32_t redraw) {
  CWidget* widget = GetWidget();
  if (page == page_) {
    if (redraw != 0 && widget != nullptr) widget->Update();
    return kStatusOk;
  }
  CWidget* inTop = Part(page != 0 ? kPixelTop : kPrintTop);
  CWidget* inBottom = Part(page != 0 ? kPixelBottom : kPrintBottom);
  CWidget* outTop = Part(page != 0 ? kPrintTop : kPixelTop);
  CWidget* outBottom = Part(page != 0 ? kPrintBottom : kPixelBottom);
  // The four parts are checked before anything changes, so a failure leaves the old page and its
  // tab as they were.
  if (inTop == nullptr || inBottom == nullptr || outTop == nullptr || outBottom == nullptr) {
    return kStatusResourceNotFound;
  }
  // The tab strip is brought in line here, as the switch may come from code and not from a press
  // on a tab.
  if (CKV2Control* tabs = FindField(kTabWidget)) {
    float tab = page == 0 ? 1.0f : 0.0f;
    (void)tabs->HandleMessage(control_msg::kValue, 0, reinterpret_cast<uintptr_t>(&tab), 1);
  }
  inTop->SetVisible(1, 0);
  if (atOnce != 0) {
    outTop->SetVisible(0, 0);
    inBottom->SetVisible(1, 0);
    outBottom->SetVisible(0, 0);
    if (redraw != 0 && widget != nullptr) widget->Update();
  } else {
    SlidePages(inTop, outTop, inBottom, outBottom);
  }
  page_ = page;
  return kStatusOk;
}

// The top parts slide sideways and the bottom parts vertically, the incoming part following the
// outgoing one without a gap. With an outgoing width of 300, an incoming top at x 120 puts the
// outgoing one at -180.
void CKV4XYMeasure::SlidePages(CWidget* inTop, CWidget* outTop, CWidget* inBottom,
                               CWidget* outBottom) {
  outTop->SetVisible(1, 0);
  inBottom->SetVisible(1, 0);
  outBottom->SetVisible(1, 0);
  const int32_t outWidth = outTop->GetWidth();
  const int32_t outHeight = outBottom->GetHeight();
  (void)inTop->SetX(outWidth, 0);
  (void)inBottom->SetY(outHeight, 0);
  // Both tracks run from the outgoing part's size down to 0 in the same time, so testing one of
  // them is enough to end the loop.
  CTimeTrack across(static_cast<float>(outWidth), 0.0f, static_cast<float>(kSlideMs), 0.0f, 0, 1);
  CTimeTrack down(static_cast<float>(outHeight), 0.0f, static_cast<float>(kSlideMs), 0.0f, 0, 1);
  const uint32_t start = plat::MilliClock();
  CLifeToken alive(&Life());
  CAppBase* app = GetApp();
  while (across.running != 0 && plat::MilliClock() - start <= kSlideLimitMs) {
    // The application has to keep ticking from in here, because this loop holds the caller until
    // the slide is over.
    if (app != nullptr) (void)app->TickOnce();
    // A tick may run a command that deletes the pane and this control with it.
    if (!alive.Alive()) return;
    const int32_t x = RoundToInt32(static_cast<double>(across.GetCurrentValue()));
    (void)inTop->SetX(x, 0);
    (void)outTop->SetX(x - outWidth, 0);
    // Of the four moves in a step just the last asks for a redraw, so the step is shown as a
    // whole.
    const int32_t y = RoundToInt32(static_cast<double>(down.GetCurrentValue()));
    (void)inBottom->SetY(y, 0);
    (void)outBottom->SetY(y - outHeight, 1);
    // With no application to tick, one step is enough. The lines after the loop set the exact end
    // places, which also settles a slide cut short by the time limit.
    if (app == nullptr) break;
  }
  (void)inTop->SetX(0, 0);
  (void)outTop->SetX(-outWidth, 0);
  (void)inBottom->SetY(0, 0);
  (void)outBottom->SetY(-outHeight, 1);
}

gCStatus CKV4XYMeasure::SetEnabled(uint32_t enabled, uint32_t, uint32_t redraw) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return kStatusOk;
  // Acts on the containing widget alone; the child controls are not told.
  widget->SetActive(enabled);
  widget->SetOpacity(enabled != 0 ? 255 : 128, redraw);
  return kStatusOk;
}

gCStatus CKV4XYMeasure::SetColour(const uint32_t* colour) {
  if (colour == nullptr) return kStatusOk;
  for (CKV2Control* child : children_) {
    const uint32_t copy = *colour;
    (void)child->SetColour(&copy);
  }
  return kStatusOk;
}

int64_t CKV4XYMeasure::HandleControlMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  // For a popup command a is a number and not an object, so the pointer is merely formed here and
  // is looked into just by the cases that carry a sender.
  auto* sender = reinterpret_cast<gCCmdTarget*>(a);
  switch (id) {
    case control_msg::kValueChanged: {
      auto* control = dynamic_cast<CKV2Control*>(sender);
      if (control == nullptr || b == 0) return 0;
      const float value = *reinterpret_cast<const float*>(b);
      // A value of 0 is the first tab and asks for page 1. The user's switch slides, while the one
      // in Attach is immediate.
      if (control->GetControlId() == kTabWidget) {
        (void)SetMode(value == 0.0f ? 1 : 0, 0, 1);
      } else if (control->GetControlId() == kToggle) {
        // Just stores the choice; no size is recalculated at this moment.
        keepProportions_ = value == 1.0f ? 1 : 0;
      }
      return 0;
    }
    case control_msg::kClick:
      (void)OnButtonClicked(dynamic_cast<CKV2Control*>(sender));
      return 0;
    case control_msg::kPopupCommand:
      (void)OnPopupCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
      return 0;
    case kEngineImageLoaded:
    case kEngineImageCleared:
      // The image button follows whether an image is loaded, unless the setup takes the size from
      // the owner. If the button was left out there is nothing to switch.
      if (setup_.sizeFromOwner == 0) {
        if (CKV2Control* button = FindField(kImageButton)) {
          (void)button->SetEnabled(id == kEngineImageLoaded ? 1 : 0, 1, 1);
        }
      }
      return 0;
    case kPromptAnswer:
      OnPromptAnswer(a, b);
      return 0;
    case kDialogClosed:
      OnQuestionAnswer(a, b);
      return 0;
    default:
      return 0;
  }
}

// ---- Keyboard focus ----

gCStatus CKV4XYMeasure::OnFieldLeftDown(void* context, CWidget* widget, CWidget*& handledBy,
                                        IPoint point) {
  auto* edit = dynamic_cast<CTxEdWidget*>(widget);
  if (edit == nullptr) return widget->OnLeftButtonDown(handledBy, point);
  (void)context;
  // The first press takes the focus and selects the whole text, so that typing replaces the value.
  // Once the field has the focus, presses get the edit's own handling.
  if (edit->HasFocus() != 0) return edit->OnLeftButtonDown(handledBy, point);
  handledBy = widget;
  edit->TakeFocus(0);
  (void)edit->SelectAll(1);
  return kStatusOk;
}

gCStatus CKV4XYMeasure::OnFieldKey(void* context, CWidget* widget, CWidget*& handledBy,
                                   uint32_t key) {
  auto* self = static_cast<CKV4XYMeasure*>(context);
  if (key != kTab && key != kXYMeasureEnter && key != kXYMeasureEscape)
    return widget->OnKeyDown(handledBy, key);
  handledBy = widget;
  if (key == kTab) {
    // The callback sits on the inner edit; its parent is the widget that carries the field id
    // NextField works with.
    CWidget* field = widget->GetParent();
    if (field == nullptr) return kStatusOk;
    CAppBase* app = GetApp();
    // Shift turns the direction round; without an application the move is forward.
    const uint32_t forward = app != nullptr && app->IsShiftDown() != 0 ? 0 : 1;
    // Without a next field the focus stays where it is, and the key still counts as handled.
    if (CTxEdWidget* next = self->NextField(field->GetId(), forward)) {
      next->TakeFocus(0);
      (void)next->SelectAll(1);
    }
    return kStatusOk;
  }
  // The field loses the focus, and with it its value is taken; Escape alike, by design.
  if (CWidget* own = self->GetWidget()) own->TakeFocus(0);
  return kStatusOk;
}

void CKV4XYMeasure::FocusFirstField() {
  if (CTxEdWidget* edit = FieldEdit(kWidthPixels)) {
    edit->TakeFocus(0);
    (void)edit->SelectAll(1);
  }
}

CTxEdWidget* CKV4XYMeasure::NextField(uint32_t fieldId, uint32_t forward) const {
  // p and r say whether the percentage and resolution fields take part in the Tab order; the
  // resolution needs both a sizeMode other than 0 and an editable setting.
  const bool p = setup_.percentFields != 0;
  const bool r = setup_.sizeMode != 0 && setup_.resolutionEditable != 0;
  uint32_t next = 0;
  // The fields form two closed rings, one for each page, and going back is the exact reverse of
  // going forward. The full pixel ring is width, height, width percentage, height percentage,
  // resolution and width again. With p and r both off, width and height simply alternate. A change
  // to one case needs its counterpart in the other direction changed too.
  switch (fieldId) {
    case kWidthPixels:
      next = forward != 0 ? kHeightPixels
                          : (r ? kPixelResolution : (p ? kHeightPercent : kHeightPixels));
      break;
    case kHeightPixels:
      next =
          forward != 0 ? (p ? kWidthPercent : (r ? kPixelResolution : kWidthPixels)) : kWidthPixels;
      break;
    case kWidthPercent:
      next = forward != 0 ? kHeightPercent : kHeightPixels;
      break;
    case kHeightPercent:
      next = forward != 0 ? (r ? kPixelResolution : kWidthPixels) : kWidthPercent;
      break;
    case kPixelResolution:
      next = forward != 0 ? kWidthPixels : (p ? kHeightPercent : kHeightPixels);
      break;
    // The print ring starts here and has the same order with its own fields, so Tab does not lead
    // onto the page that is not shown.
    case kPrintResolution:
      next = forward != 0 ? kWidthLength : (p ? kPrintHeightPercent : kHeightLength);
      break;
    case kWidthLength:
      next = forward != 0 ? kHeightLength
                          : (r ? kPrintResolution : (p ? kPrintHeightPercent : kHeightLength));
      break;
    case kHeightLength:
      next = forward != 0 ? (p ? kPrintWidthPercent : (r ? kPrintResolution : kWidthLength))
                          : kWidthLength;
      break;
    case kPrintWidthPercent:
      next = forward != 0 ? kPrintHeightPercent : kHeightLength;
      break;
    case kPrintHeightPercent:
      next = forward != 0 ? (r ? kPrintResolution : kWidthLength) : kPrintWidthPercent;
      break;
    default:
      return nullptr;
  }
  // Still null when the chosen field was not created, so callers have to test the result.
  return FieldEdit(next);
}
