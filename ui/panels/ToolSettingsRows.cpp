// The tool settings panel's rows: one shaded row per property of the current tool, each with the
// control its type asks for, rebuilt whole whenever the tool or its property list changes.
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolProperty.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/controls/CKV3FontSize.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3StickerSheetListControl.h"
#include "ui/controls/CKV3TypeControl.h"
#include "ui/controls/CKV4GradientControl.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panels/CKV3ToolSettingsPane.h"
#include "ui/panels/ToolSettingsIds.h"
#include "ui/panes/CKV4FontPicker.h"

namespace {

namespace tsr = tool_settings_ids;

uint64_t RowsArg(const void* p) { return reinterpret_cast<uint64_t>(p); }

// Marks a widget as a row's shaded backdrop. RowOf() and RebuildControls() recognise a row by this
// name, so it has to equal the name the backdrop carries.
const char16_t kShadedName[] = u"VI3P_Shaded";

// How one property type's row is laid out: the template, its width in the row (the row's width
// less `inset`), whether it is centred across and down, and the space the row adds around it.
struct RowShape {
  uint32_t templateId;
  int32_t inset;
  bool centreX;
  bool centreY;
  // Added to the template's height: a control 30 high with 20 here makes a row of 50, and a
  // control centred down starts at 10.
  int32_t extraHeight;
  // Whether the engine is asked for the property's value as soon as the row is built. Actions have
  // none to show, and gradient and pattern rows are filled by RefreshFillControls().
  bool firstValue;
};

// Expects the type from EffectiveType(), not the property's own. False means the type has no row
// and `shape` is untouched.
bool ShapeOf(uint32_t type, RowShape* shape) {
  switch (type) {
    case kPropertyReal:
    case kPropertySlider:
      *shape = {tsr::kSliderRow, 15, true, true, 20, true};
      return true;
    case kPropertyFlag:
      *shape = {tsr::kToggleRow, 0, false, false, 0, true};
      return true;
    case kPropertyAction:
      *shape = {tsr::kButtonRow, 20, true, true, 20, false};
      return true;
    case kPropertyChoice:
      *shape = {tsr::kChoiceRow, 10, true, true, 20, true};
      return true;
    // The popup list, which EffectiveType() also answers for a long strip of choices.
    case 7:
      *shape = {tsr::kPopupRow, 20, true, true, 20, true};
      return true;
    case kPropertyFontSize:
      *shape = {tsr::kFontSizeRow, 0, true, true, 0, true};
      return true;
    case kPropertyStickerSheet:
      *shape = {tsr::kSheetRow, 20, true, true, 20, true};
      return true;
    case kPropertyGradient:
      *shape = {tsr::kGradientRow, 0, true, true, 20, false};
      return true;
    case kPropertyPattern:
      *shape = {tsr::kPatternRow, 2, true, false, 0, false};
      return true;
    case kPropertyImageChoice:
      *shape = {tsr::kTabRow, 0, true, true, 0, true};
      return true;
    // Uses the button template like an action, but has a value to show from the start.
    case kPropertyFont:
      *shape = {tsr::kButtonRow, 20, true, true, 20, true};
      return true;
    default:
      return false;
  }
}

// A strip of seven or more choices no longer fits a row: it becomes a popup list.
uint32_t EffectiveType(const CToolProperty& property) {
  if (property.valueType != kPropertyChoice && property.valueType != kPropertyImageChoice)
    return property.valueType;
  // The first list alone decides: six entries stay a strip, seven become a popup. When the list
  // cannot be found the property keeps its own type.
  const CTextList* list = CTextList::Get(property.firstListId, nullptr, nullptr, nullptr);
  return list != nullptr && list->Count() >= 7 ? 7u : property.valueType;
}

// The control of a type, attached to its template; null when it cannot be made.
CKV2Control* MakeRowControl(uint32_t type, const CToolProperty& property, CWidget* widget,
                            gCCmdTarget* owner, uint32_t controlId) {
  CKV2Control* control = nullptr;
  switch (type) {
    case kPropertyReal:
    case kPropertySlider:
      control = new CKV4Slider();
      break;
    case kPropertyFlag:
      control = new CKV4ToggleControl();
      break;
    case kPropertyAction:
      control = new CKV3PushButton();
      break;
    case kPropertyChoice:
      control = new CKV3TypeControl();
      break;
    case 7:
      control = new CKV3PopupListControl();
      break;
    case kPropertyFontSize:
      control = new CKV3FontSize();
      break;
    case kPropertyStickerSheet:
      control = new CKV3StickerSheetListControl();
      break;
    case kPropertyGradient:
      control = new CKV4GradientControl();
      break;
    case kPropertyPattern:
      control = new CKV4PatternPicker();
      break;
    case kPropertyImageChoice:
      control = new CKV4TabControl();
      break;
    case kPropertyFont:
      control = new CKV4FontButton();
      break;
    default:
      return nullptr;
  }
  if (control == nullptr) return nullptr;
  // Attach() is given neither widget, owner nor id, so the control must hold them before it is
  // called.
  control->SetWidget(widget);
  control->SetOwner(owner);
  control->SetControlId(controlId);
  gCStatus attached = kStatusOk;
  switch (type) {
    case kPropertyReal:
    case kPropertySlider: {
      // The scale property gets a range of 0.2 to 4.0 and a units text of its own; every other
      // slider runs from 0 to 1.
      const bool scale = property.propertyId == tsr::kPropScale;
      CKV4SliderCreator record(CKV4SliderCreator::kNoText, scale ? 0u : 1u, scale ? 0u : 1u,
                               scale ? 0.2f : 0.0f, scale ? 4.0f : 1.0f);
      if (scale) record.unitsText = gCString(u"_");
      // The property's id is also the id of its label in the string table.
      GetAppString(&record.label, property.propertyId, 0);
      attached = static_cast<CKV4Slider*>(control)->Attach(&record);
      break;
    }
    case kPropertyChoice: {
      CKV3TypeControlData data;
      data.textListId = property.firstListId;
      data.imageListId = property.secondListId;
      attached = static_cast<CKV3TypeControl*>(control)->Attach(&data);
      break;
    }
    case kPropertyImageChoice: {
      CKV4TabControlData data;
      data.textListId = property.firstListId;
      data.imageListId = property.secondListId;
      attached = static_cast<CKV4TabControl*>(control)->Attach(&data);
      break;
    }
    case kPropertyPattern: {
      // No menu: the tool offers its own choices when the press reaches it as 0xFF001044.
      CKV4PatternPickerData data;
      data.hasMenu = 0;
      data.backgroundOrder = 1;
      attached = static_cast<CKV4PatternPicker*>(control)->Attach(&data);
      break;
    }
    case 7:
      // A popup takes the list id directly and gets no image list, even when it stands in for an
      // image choice.
      attached = control->Attach(property.firstListId);
      break;
    default:
      attached = control->Attach(0);
      break;
  }
  if (attached != kStatusOk) {
    // Just the control is deleted here; its widget already belongs to the row, which the caller
    // removes.
    delete control;
    return nullptr;
  }
  return control;
}

}  // namespace

// Stops or resumes the content backdrop's updating while rows change. Each hold needs its release
// on every way out, failures included. Without a backdrop it does nothing.
void CKV3ToolSettingsPane::HoldUpdates(bool hold) {
  CWidget* content = GetContentWidget();
  if (auto* backdrop =
          content != nullptr ? dynamic_cast<CBackdrop*>(content->GetBackdrop()) : nullptr)
    backdrop->SuspendUpdate(hold ? 1 : 0);
}

// Finds the widget to move or delete for a control: the shaded backdrop around it, or the
// control's own widget when its parent is not one. Null when the control has no widget or the
// widget has no parent.
CWidget* CKV3ToolSettingsPane::RowOf(CKV2Control* control) {
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  if (widget == nullptr || widget->GetParent() == nullptr) return nullptr;
  CWidget* parent = widget->GetParent();
  return parent->Name() == gCString(kShadedName) ? parent : widget;
}

// Deletes the row and the control but leaves a null in the slot, so the other indexes do not move.
// Loops over properties_ therefore test for null, and RebuildControls() drops the empty slots
// afterwards.
gCStatus CKV3ToolSettingsPane::RemoveControlAt(int32_t index) {
  if (index < 0 || index >= properties_.Count()) return kStatusBadParameter;
  CKV2Control* control = properties_.GetAtChecked(index);
  if (control == nullptr) return kStatusBadParameter;
  // The row is found through the control's widget, so this must come before the control is
  // deleted.
  if (CWidget* row = RowOf(control)) {
    if (CWidget* parent = row->GetParent()) (void)parent->DeleteChild(row, 0);
  }
  delete control;
  properties_[index] = nullptr;
  return kStatusOk;
}

// Builds one row under the content widget: the shaded backdrop first, then the template's widget
// inside it, then the control, which joins properties_. Answers the inner widget, whose parent is
// the row, or null with the half-built row removed. Placing the row down the panel is left to
// RebuildControls().
CWidget* CKV3ToolSettingsPane::BuildPropertyControl(CToolProperty* property) {
  CWidget* content = GetContentWidget();
  if (property == nullptr || content == nullptr) return nullptr;
  // From here on the effective type counts: a choice of seven entries is shaped, tagged and built
  // as a popup.
  const uint32_t type = EffectiveType(*property);
  RowShape shape{};
  if (!ShapeOf(type, &shape)) return nullptr;
  WidgetLayout layout{};
  layout.width = static_cast<float>(content->GetWidth() - 2);
  layout.height = 1.0f;
  layout.centreX = 1;
  CWidget* row = AddShadedBackdrop(&layout, content, 0, nullptr);
  if (row == nullptr) return nullptr;
  HoldUpdates(true);
  // Undoes a partly built row and releases the hold. `loose` is for a widget that has not been
  // added to the row; once added it goes with the row, and deleting it here as well would free it
  // twice.
  const auto fail = [&](CKV2Control* control, CWidget* loose) -> CWidget* {
    delete control;
    delete loose;
    (void)content->DeleteChild(row, 0);
    HoldUpdates(false);
    return nullptr;
  };
  (void)row->UpdateLayout(0);
  (void)row->SetUserData(0, type);
  CWidget* widget = LoadWidget(shape.templateId);
  if (widget == nullptr) return fail(nullptr, nullptr);
  const int32_t rowWidth = row->GetWidth();
  // In a row 300 wide an inset of 20 gives a control 280 wide, and centring puts it at x 10.
  const int32_t width = rowWidth - shape.inset;
  // A loaded tree is not laid out yet: its size is still only in its layout.
  const auto height = static_cast<int32_t>(widget->GetLayout()->height);
  (void)widget->SetSize(width, height, 0);
  (void)widget->SetPosition(shape.centreX ? (rowWidth - width) / 2 : 0,
                            shape.centreY ? shape.extraHeight / 2 : 0, 0);
  if (type == kPropertyAction || type == kPropertyStickerSheet || type == kPropertyPattern ||
      type == kPropertyFont) {
    widget->SetId(property->propertyId);
  }
  (void)widget->SetUserData(0, type);
  if (row->AddChild(widget, 0) != kStatusOk) return fail(nullptr, widget);
  (void)row->SetHeight(height + shape.extraHeight, 0);
  // An id of 0xFFFFFFFF means the property has none of its own, so the control answers to its
  // widget's id.
  const uint32_t controlId =
      property->propertyId == 0xFFFFFFFFu ? widget->GetId() : property->propertyId;
  CKV2Control* control = MakeRowControl(type, *property, widget, this, controlId);
  if (control == nullptr) return fail(nullptr, nullptr);
  // Once added, the control belongs to properties_; until then a failure has to delete it here.
  if (properties_.Add(control) != kStatusOk) return fail(control, nullptr);
  if (shape.firstValue) {
    // The engine looks the property up by the id in this record and writes the value beside it.
    // Any answer but 0 leaves the control as attached.
    ToolPropertyValue value{property->propertyId, 0.0f};
    if (ForwardToEngineNoFlag(tsr::kMsgProperty, RowsArg(this), RowsArg(&value)) == 0)
      (void)control->HandleMessage(control_msg::kValue, 0, RowsArg(&value.value), 1);
  }
  HoldUpdates(false);
  return widget;
}

// Joins the sliders in a ring, in the order of properties_. With three, slider 0 has 2 before it
// and 1 after it, and slider 2 leads back to 0. Has to run again whenever a slider is added or
// deleted, since the links are bare pointers.
void CKV3ToolSettingsPane::LinkSliders() {
  gCArray<CKV4Slider*> sliders;
  for (int32_t i = 0; i < properties_.Count(); ++i) {
    CKV2Control* control = properties_.GetAtChecked(i);
    if (control != nullptr && control->GetKind() == ControlKind::kSlider)
      (void)sliders.Add(static_cast<CKV4Slider*>(control));
  }
  const int32_t n = sliders.Count();
  if (n < 2) return;
  for (int32_t i = 0; i < n; ++i) {
    // Adding n before taking 1 keeps the index from going negative: for i = 0 and n = 3 it is 2.
    sliders.GetAtChecked(i)->SetPreviousSlider(sliders.GetAtChecked((i + n - 1) % n));
    sliders.GetAtChecked(i)->SetNextSlider(sliders.GetAtChecked((i + 1) % n));
  }
}

// Asks the engine for the tool and its properties, clears the old rows, builds and stacks the new
// ones, then tints them and fits the panel's height. Without content there is nothing to rebuild,
// and that counts as success.
gCStatus CKV3ToolSettingsPane::RebuildControls(uint32_t redraw) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusOk;
  uint32_t tool = 0;
  (void)ForwardToEngineNoFlag(tsr::kMsgCurrentToolId, RowsArg(this), RowsArg(&tool));
  // The records in this list belong to this function: size properties are deleted early, the
  // others after the rows are built.
  gCArray<CToolProperty*> list;
  (void)ForwardToEngineNoFlag(tsr::kMsgPropertyList, RowsArg(this), RowsArg(&list));
  for (int32_t i = properties_.Count() - 1; i >= 0; --i) (void)RemoveControlAt(i);
  (void)properties_.RemoveAll();
  // Runs backwards because RemoveAt() moves the later entries down.
  for (int32_t i = list.Count() - 1; i >= 0; --i) {
    CToolProperty* property = list.GetAtChecked(i);
    if (property == nullptr || property->valueType == kPropertySize) {
      delete property;
      list.RemoveAt(i);
    }
  }
  CWidget* notice = content->FindChildById(tsr::kNotice);
  // With no properties left the notice takes the place of the rows, and the content ends `margin`
  // below it.
  if (list.Count() == 0) {
    if (notice != nullptr) {
      notice->SetVisible(1, 0);
      (void)content->SetHeight(notice->GetContentBounds().bottom + margin, 0);
    }
  } else {
    if (notice != nullptr) notice->SetVisible(0, 0);
    // Rows start one below the header: a header 40 high puts the first row at 41, and if that row
    // is 50 high the next goes to 91.
    int32_t y = header_ != nullptr ? header_->GetHeight() + 1 : 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
      CWidget* widget = BuildPropertyControl(list.GetAtChecked(i));
      if (widget != nullptr) {
        CWidget* parent = widget->GetParent();
        if (parent != nullptr && parent->Name() == gCString(kShadedName)) {
          (void)parent->SetY(y, 0);
          y += parent->GetHeight();
        }
      }
      // Leaves 20 of space at the bottom, even when the last property got no row.
      if (i == list.Count() - 1) y += 20;
    }
    (void)content->SetHeight(y, 0);
    LinkSliders();
  }
  // The controls were given ids, texts and values, not these records, so the records can go.
  for (int32_t i = 0; i < list.Count(); ++i) delete list.GetAtChecked(i);
  (void)list.RemoveAll();
  // New controls have not been given the interface tint yet.
  if (UiHost* host = GetUiHost()) (void)ApplyValueToControls(host->GetInterfaceTint());
  // Gradient and pattern rows took no value when built, so the fill tool's are filled here. No
  // redraw is asked for, as the final fitting gets `redraw`.
  if (tool == tsr::kFillTool) RefreshFillControls(0);
  return FitHeightToContent(redraw);
}

// Takes the control out of properties_ without deleting it or its row, and the caller then owns
// it. RebuildControls() deletes just what the array holds, so a control taken out survives a
// rebuild.
CKV2Control* CKV3ToolSettingsPane::TakePropertyControl(uint32_t controlId) {
  for (int32_t i = 0; i < properties_.Count(); ++i) {
    CKV2Control* control = properties_.GetAtChecked(i);
    if (control != nullptr && control->GetControlId() == controlId) {
      properties_.RemoveAt(i);
      return control;
    }
  }
  return nullptr;
}

// Rebuilds the rows but spares the control of one property. That control is taken out first, the
// rebuild makes a twin for the same property, and the kept one then replaces the twin at its
// place. An id of 0 means nothing is to be kept.
gCStatus CKV3ToolSettingsPane::RebuildKeepingControl(uint32_t propertyId) {
  if (propertyId == 0) return RebuildControls(1);
  HoldUpdates(true);
  CKV2Control* kept = TakePropertyControl(propertyId);
  (void)RebuildControls(0);
  if (kept == nullptr) {
    HoldUpdates(false);
    return kStatusOk;
  }
  int32_t y = 0;
  for (int32_t i = 0; i < properties_.Count(); ++i) {
    CKV2Control* twin = properties_.GetAtChecked(i);
    if (twin == nullptr || twin->GetControlId() != propertyId) continue;
    if (CWidget* row = RowOf(twin)) {
      // The twin's position is read before its row is deleted, for the kept row to take over.
      y = row->GetPosition().y;
      if (CWidget* parent = row->GetParent()) (void)parent->DeleteChild(row, 0);
    }
    delete twin;
    properties_.RemoveAt(i);
    break;
  }
  // When the array cannot take the control back nobody owns it, so its row and the control are
  // both deleted here.
  if (properties_.Add(kept) != kStatusOk) {
    if (CWidget* row = RowOf(kept))
      if (CWidget* parent = row->GetParent()) (void)parent->DeleteChild(row, 0);
    delete kept;
    HoldUpdates(false);
    return kStatusNoMemory;
  }
  if (CWidget* row = RowOf(kept)) (void)row->SetY(y, 0);
  // The rebuild linked the neighbours to the twin, which is gone by now; linking again puts the
  // kept slider into the ring.
  LinkSliders();
  HoldUpdates(false);
  return FitHeightToContent(1);
}

// Passes a changed value to each control that answers to the property, then redraws. A null value
// just redraws.
void CKV3ToolSettingsPane::OnToolPropertyChanged(const ToolPropertyValue* value) {
  if (value != nullptr) {
    // The message carries a bare address, so controls get this copy and cannot write into the
    // caller's record.
    float shown = value->value;
    for (int32_t i = 0; i < properties_.Count(); ++i) {
      CKV2Control* control = properties_.GetAtChecked(i);
      if (control != nullptr && control->GetControlId() == value->propertyId)
        (void)control->HandleMessage(control_msg::kValue, 0, RowsArg(&shown), 1);
    }
  }
  if (CWidget* root = GetRootWidget()) root->Update();
}
