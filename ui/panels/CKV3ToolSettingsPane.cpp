/*
 * Carries edits from the property controls to the current tool and brings the engine's notices
 * back to the controls. A changed value or a click usually leaves through WriteProperty as an id
 * and a value, the id being the control's own. Notices that change the set of properties lead to a
 * rebuild of the rows. Several notices are ignored while the pane is hidden, because OnOpening
 * refreshes the header and the rows again. The controls in properties_ belong to the pane, while
 * their widgets belong to the widget tree.
 */
#include "ui/panels/CKV3ToolSettingsPane.h"

#include "engine/backbone/uihost/ShadowEditRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/CToolProperty.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/SidePanelPlacement.h"
#include "ui/panels/ToolSettingsIds.h"

namespace {

namespace tsp = tool_settings_ids;

uint64_t SettingsPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

}  // namespace

CKV3ToolSettingsPane::CKV3ToolSettingsPane() {
  contentId = tsp::kPane;
  panelStateId = tsp::kStateTag;
}

CKV3ToolSettingsPane::~CKV3ToolSettingsPane() {
  // The rows went with the widget tree at the shut-down; only the controls are ours.
  for (int32_t i = 0; i < properties_.Count(); ++i) delete properties_.GetAtChecked(i);
  (void)properties_.RemoveAll();
}

gCStatus CKV3ToolSettingsPane::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceSidePanelAtPointer(layout, areaMode);
}

// A layout without the header still gets its property rows. Each failure up here drops one piece
// of the header, and the status returned is that of the rebuild alone.
gCStatus CKV3ToolSettingsPane::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  header_ = content != nullptr ? content->FindChildById(tsp::kHeader) : nullptr;
  if (header_ != nullptr) {
    (void)AddShadedBackdrop(nullptr, nullptr, 1, header_);
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(header_);
      button->SetOwner(this);
      button->SetControlId(tsp::kHeader);
      // AddControl runs only after a successful Attach. If either fails, the button has not been
      // taken over and has to be deleted here.
      if (button->Attach(0) != 0 || AddControl(button) != 0) delete button;
    }
    if (auto* icon = dynamic_cast<CImWidget*>(header_->FindChildById(tsp::kHeaderIcon))) {
      // The frame picture is resampled into a new image of the icon's exact size, so the resource
      // itself stays unchanged. An icon without area gets no image.
      CImage* frame = CImage::Get(tsp::kHeaderFrame, nullptr, nullptr);
      auto* image = frame != nullptr && icon->GetWidth() > 0 && icon->GetHeight() > 0
                        ? new CImage(icon->GetWidth(), icon->GetHeight())
                        : nullptr;
      // The order counts: the pixels must exist before the resampling writes to them, and SetImage
      // comes last, so that after any failure the image is still ours to delete.
      if (image != nullptr &&
          (!image->IsAllocated() || ResampleImageNineSlice(image, frame, false) != kStatusOk ||
           icon->SetImage(image, 0, 0) != kStatusOk)) {
        delete image;
      }
      (void)icon->Refresh(0);
    }
  }
  return RebuildControls(0);
}

// Tool changes are not followed while the pane is hidden, so each opening looks up the preset name
// and rebuilds the rows.
gCStatus CKV3ToolSettingsPane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  UpdateHeader(nullptr, 0, 1);
  return RebuildControls(0);
}

gCStatus CKV3ToolSettingsPane::OnFadeFinished() {
  const gCStatus base = CKV3ControlPane::OnFadeFinished();
  if (base != 0) return base;
  // The id stays 0 if nothing answers, and a failed query skips the refresh without changing the
  // result.
  uint32_t tool = 0;
  if (ForwardToEngineNoFlag(tsp::kMsgCurrentToolId, SettingsPtr(this), SettingsPtr(&tool)) == 0 &&
      tool == tsp::kFillTool) {
    RefreshFillControls(1);
  }
  return base;
}

gCStatus CKV3ToolSettingsPane::RefreshContents() { return RebuildControls(0); }

int64_t CKV3ToolSettingsPane::WriteProperty(uint32_t id, float value) {
  // The record lives on this stack frame, so its address is good only during the call. Callers get
  // 0 only when both messages returned 0.
  ToolPropertyValue record{id, value};
  const int64_t written =
      ForwardToEngine(tsp::kMsgProperty, SettingsPtr(this), SettingsPtr(&record));
  if (written != 0) return written;
  return ForwardToEngine(tsp::kMsgStrokeFinished, SettingsPtr(this), 0);
}

// The meaning of a and b depends on the id: b may be a pointer to a float or a record, or a plain
// number. An edit that was passed on to the engine answers 3.
int64_t CKV3ToolSettingsPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  CWidget* root = GetRootWidget();
  // Closing hides the transform widget that holds the whole pane.
  const CWidget* window = GetTransformWidget();
  const bool shown = window != nullptr && window->IsVisible() != 0;
  switch (id) {
    case tsp::kMsgToolSelected:
      if (shown) {
        UpdateHeader(nullptr, 0, 1);
        (void)RebuildControls(1);
      }
      return 0;
    case control_msg::kValueChanged: {
      const auto* sender = reinterpret_cast<const CKV2Control*>(a);
      if (sender == nullptr || b == 0) return 0;
      // The control's id doubles as the property id, so no lookup is needed. The redraw below is
      // reached only after a successful write.
      const int64_t result = WriteProperty(sender->GetControlId(), *reinterpret_cast<float*>(b));
      if (result != 0) return result;
      if (root != nullptr) root->Update();
      return 3;
    }
    case tsp::kMsgPatternFirst:
    case tsp::kMsgPatternFirst + 1:
    case tsp::kMsgPatternFirst + 2:
    case tsp::kMsgPatternLast: {
      // The tool tells the picker's actions apart by the message number it is handed.
      const auto* sender = reinterpret_cast<const CKV2Control*>(a);
      if (sender == nullptr) return 0;
      // Going through int32_t keeps the number exact: a message number such as 0xFF001056 becomes
      // -16773034, which a float can hold, while its unsigned value would be rounded to a multiple
      // of 256.
      ToolPropertyValue record{sender->GetControlId(),
                               static_cast<float>(static_cast<int32_t>(id))};
      const int64_t result =
          ForwardToEngine(tsp::kMsgProperty, SettingsPtr(this), SettingsPtr(&record));
      return result != 0 ? result : 3;
    }
    case tsp::kMsgProperty:
      // The pane sends this same message with itself as the sender, so its own writes are not
      // applied to the controls a second time.
      if (ParamIsObject(a, this) || b == 0) return 0;
      OnToolPropertyChanged(reinterpret_cast<const ToolPropertyValue*>(b));
      return 0;
    case tsp::kMsgListChanged:
    case tsp::kMsgSettingsRestored:
      if (shown) (void)RebuildControls(1);
      return 0;
    case tsp::kMsgListAltered:
      // Here b is the property id itself, not a pointer.
      return RebuildKeepingControl(static_cast<uint32_t>(b));
    case tsp::kMsgSheetsChanged: {
      uint32_t tool = 0;
      if (ForwardToEngineNoFlag(tsp::kMsgCurrentToolId, SettingsPtr(this), SettingsPtr(&tool)) ==
              0 &&
          tool == tsp::kSprayTool) {
        (void)RebuildControls(1);
      }
      return 0;
    }
    case tsp::kMsgPresetApplied: {
      // Tools send the same message, as themselves, when the user changes a setting: only a
      // preset's own notice names a preset.
      auto* preset = dynamic_cast<CKV3ToolPreset*>(reinterpret_cast<gCCmdTarget*>(a));
      if (shown && preset != nullptr) UpdateHeader(preset, 1, 0);
      return 0;
    }
    case tsp::kMsgShadowEdited:
      if (b == 0) return 0;
      (void)ForwardToEngine(tsp::kMsgShadow, SettingsPtr(this), b);
      return 3;
    case tsp::kMsgColourChanged:
    case tsp::kMsgGradientChanged:
    case tsp::kMsgPatternChanged:
      RefreshFillControls(1);
      return 0;
    case tsp::kMsgPaintingOpened:
      if (shown) UpdateHeader(nullptr, 1, 1);
      return 0;
    default:
      return 0;
  }
}

int64_t CKV3ToolSettingsPane::OnControlPressed(CKV2Control* control, uint64_t) {
  // The null test on the widget also covers a missing header: without it, a control with no widget
  // would match a null header_.
  if (control == nullptr || control->GetWidget() == nullptr || control->GetWidget() != header_)
    return 0;
  if (CKV3PresetManager* presets = GetUiDataManagers().GetPresets()) (void)presets->ShowToolMenu();
  return 2;
}

int64_t CKV3ToolSettingsPane::OnControlRightClick(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != tsp::kHeader) return 0;
  if (CKV3PresetManager* presets = GetUiDataManagers().GetPresets()) (void)presets->ShowToolMenu();
  return 2;
}

int64_t CKV3ToolSettingsPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  UiHost* host = GetUiHost();
  switch (const uint32_t id = control->GetControlId()) {
    case tsp::kClickShadow: {
      CToolBase* tool = nullptr;
      (void)ForwardToEngineNoFlag(tsp::kMsgCurrentTool, SettingsPtr(this), SettingsPtr(&tool));
      if (tool == nullptr) return 2;
      // Both this record and the setup that points to it are locals, so the pointer is good only
      // until HandleCommand returns.
      shadow_edit::ShadowSettings settings;  // the defaults, for a tool that answers none
      (void)tool->HandleMessage(tsp::kMsgShadow, SettingsPtr(this), SettingsPtr(&settings), 0);
      CKV3ShadowEditSetup setup;
      setup.value = 0;
      setup.shadow = &settings;
      if (host != nullptr) (void)host->HandleCommand(tsp::kCmdShadowEdit, &setup, this);
      return 2;
    }
    case tsp::kClickSprayVariants:
      if (host != nullptr) (void)host->HandleCommand(tsp::kCmdSprayVariants, nullptr, this);
      return 2;
    case tsp::kClickFont:
      if (host != nullptr) (void)host->HandleCommand(tsp::kCmdFontPicker, nullptr, this);
      return 0;
    // These ids are not properties. Without their own cases they would reach the default below and
    // be written to the tool.
    case kControlPaneHandleId:
    case kControlPaneCloseId:
    case tsp::kHeader:
      return 0;
    case tsp::kClickReset:
      if (host != nullptr) (void)host->HandleCommand(tsp::kCmdResetTool, nullptr, this);
      return 2;
    // Any other id is taken as a property id, and the click is written as the value 1.
    default: {
      const int64_t result = WriteProperty(id, 1.0f);
      return result != 0 ? result : 2;
    }
  }
}

gCStatus CKV3ToolSettingsPane::ApplyValueToControls(uint32_t colour) {
  for (int32_t i = 0; i < properties_.Count(); ++i)
    if (CKV2Control* control = properties_.GetAtChecked(i))
      (void)control->HandleMessage(tsp::kMsgTint, 0, SettingsPtr(&colour), 1);
  return kStatusOk;
}
