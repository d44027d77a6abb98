// The clicks of the bar's controls: collapsing and expanding, the panels brought back, the item
// and tray pages, the read-outs' prompts and zoom commands, the colour well and tracing button,
// the panels the bar buttons open, and the items.
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"
#include "ui/panes/CKV3Pane.h"

namespace {

uint64_t ButtonPtr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// With no application object the key counts as up, so a click then takes its plain meaning.
bool ShiftHeld() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsShiftDown() != 0;
}

bool AltHeld() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsAltDown() != 0;
}

// Without a host the command is dropped, and its result is ignored either way.
void RunWorkbenchCommand(uint32_t command, gCCmdTarget* sender) {
  if (UiHost* host = GetUiHost()) (void)host->HandleCommand(command, nullptr, sender);
}

// The panel each bar button opens; 0 for a control without one.
uint32_t PanelOfButton(uint32_t controlId) {
  // The tool menu and the size and zoom read-outs have no entry here and give 0, which both
  // callers take as nothing to open.
  switch (controlId) {
    case wbi::kColourWell:
      return 140250;
    case wbi::kLayerButton:
      return 113001;
    case 150426:
      return 112160;
    case 150427:
      return 150200;
    case 150428:
      return 119001;
    case 150429:
      return 150550;
    case wbi::kTracingButton:
      return 118601;
    case 150431:
      return 124200;
    case 150432:
      return 124100;
    case 150433:
      return 124000;
    case wbi::kLastBarButton:
      return 128000;
    default:
      return 0;
  }
}

void ReportPanelFailure(uint32_t textId) {
  gCString text;
  GetAppString(&text, textId, 0);
  ReportError(kStatusCreateFailed, text);
}

// The engine writes its answer through the second pointer. The value starts at 0, so a question
// that gets no answer reads as no.
bool EngineSays(gCCmdTarget& asker, uint32_t message) {
  int32_t value = 0;
  (void)asker.ForwardToEngineNoFlag(message, ButtonPtr(&asker), ButtonPtr(&value));
  return value != 0;
}

}  // namespace

// Finds the sender by comparing the message's parameter with the controls the workbench holds now,
// so a control that is not in its members or lists gives null and the click is ignored.
CKV2Control* CKV4Workbench::ControlOfMessage(uint64_t a) const {
  const CKV2Control* own[] = {collapseControl_, expandControl_,   itemPageBack_, itemPageForward_,
                              trayPageBack_,    trayPageForward_, trayHandle_};
  for (const CKV2Control* control : own)
    if (control != nullptr && ParamIsObject(a, control)) return const_cast<CKV2Control*>(control);
  for (const gCArray<CKV2Control*>* list : {&barButtons_, &objectItems_, &swatchItems_})
    for (CKV2Control* control : *list)
      if (control != nullptr && ParamIsObject(a, control)) return control;
  return nullptr;
}

// Answers 2 after expanding, collapsing or bringing the panels back, and 0 in the other cases, an
// unknown sender included.
int64_t CKV4Workbench::OnControlClicked(uint64_t a) {
  CKV2Control* control = ControlOfMessage(a);
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  switch (id) {
    case wbi::kExpand:
      SetCollapsed(0);
      return 2;
    case wbi::kCollapse:
      SetCollapsed(1);
      return 2;
    case wbi::kShowPanels:
      // The panel states hide the workbench as the panels come back.
      if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates())
        (void)states->SetPanelsHidden(0);  // always 0
      return 2;
    case wbi::kItemPageBack:
      ScrollItems(0);
      return 0;
    case wbi::kItemPageForward:
      ScrollItems(1);
      return 0;
    case wbi::kTrayPageBack:
      ScrollTray(0, 0, nullptr);
      return 0;
    case wbi::kTrayPageForward:
      ScrollTray(1, 0, nullptr);
      return 0;
    case wbi::kSizeReadout:
      // A tool without a size shows a disabled read-out that takes no typing either.
      if (control->IsEnabled() != 0) ShowTypedPrompt(wbi::kSizeLabel);
      return 0;
    // Shift is tested before Alt, so holding both zooms in. A click with neither key asks for a
    // typed zoom.
    case wbi::kZoomReadout:
      if (ShiftHeld())
        RunWorkbenchCommand(wbi::kCmdZoomIn, this);
      else if (AltHeld())
        RunWorkbenchCommand(wbi::kCmdZoomOut, this);
      else
        ShowTypedPrompt(wbi::kZoomLabel);
      return 0;
    // The engine is asked about auto tracing only when there is a tracing image. With both, the
    // click switches auto tracing instead of opening the colour panel.
    case wbi::kColourWell:
      if (HasTracingImage() && EngineSays(*this, wbi::kMsgAutoTracing))
        RunWorkbenchCommand(wbi::kCmdToggleAutoTrace, this);
      else
        OpenPanelForButton(control);
      return 0;
    // The button's panel opens only once an image is there; until then a click starts loading one.
    case wbi::kTracingButton:
      if (!HasTracingImage())
        RunWorkbenchCommand(wbi::kCmdLoadTracingImage, this);
      else
        OpenPanelForButton(control);
      return 0;
    // The item's widget carries its toolbox object's id in user data slot 0. The object is looked
    // up afresh on each click, so an item whose object is not found does nothing.
    case wbi::kObjectItem: {
      CKV4Toolbox* toolbox = CKV4Toolbox::Get();
      CKV4ToolboxObject* object =
          toolbox != nullptr
              ? toolbox->FindObject(static_cast<uint32_t>(control->GetWidget()->GetUserData(0)))
              : nullptr;
      if (object == nullptr) return 0;
      if (AltHeld())
        (void)object->UnpinFromWorkbench();  // the notice takes the item and `control` away
      else
        (void)object->Activate();
      return 0;
    }
    // Slot 0 of the widget's user data holds the swatch id here. Alt takes the swatch off, and a
    // plain click makes its colour the engine's.
    case wbi::kSwatchItem: {
      const auto swatchId = static_cast<uint32_t>(control->GetWidget()->GetUserData(0));
      if (AltHeld()) {
        // Unpinned, as the swatch menu does: an item taken off alone would come back with the
        // next synchronisation.
        if (CKV4Toolbox* toolbox = CKV4Toolbox::Get()) (void)toolbox->Unpin(swatchId);
        return 0;
      }
      CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
      const CKV3SwatchInfo* record =
          swatches != nullptr ? swatches->GetSwatchInfo(swatchId) : nullptr;
      if (record == nullptr) return 0;
      // The top byte is dropped, leaving red, green and blue: 0xFF804020 becomes 0x804020.
      const uint32_t colour = record->colour & 0xFFFFFFu;
      if (colour == 0xFFFFFFu) return 0;
      // Each byte becomes a float from 0 to 1 in the order red, green, blue: 0x804020 gives about
      // 0.502, 0.251 and 0.125. The array is a local, so the pointer sent is good only during the
      // call.
      float rgb[3] = {static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
                      static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
                      static_cast<float>(colour & 0xFFu) / 255.0f};
      (void)ForwardToEngine(wbi::kMsgSetColour, ButtonPtr(this), ButtonPtr(rgb));
      return 0;
    }
    default:
      if (PanelOfButton(id) != 0) OpenPanelForButton(control);
      return 0;
  }
}

// Shift opens the button's panel as an ordinary pane, and a plain click opens it as a pop-up at
// the bar's inner edge. A null control or one without a panel does nothing.
void CKV4Workbench::OpenPanelForButton(CKV2Control* control) {
  const uint32_t paneId = control != nullptr ? PanelOfButton(control->GetControlId()) : 0;
  UiHost* host = GetUiHost();
  if (paneId == 0 || host == nullptr) return;
  (void)host->HideToolTip();
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  // The cast gives null both when the host has no panel to return and when the panel is not a
  // CKV3Pane, and both are reported as a pane that could not be made.
  auto* pane =
      dynamic_cast<CKV3Pane*>(host->GetPanel(static_cast<PaneId>(paneId), this, 1, nullptr));
  if (pane == nullptr) {
    ReportPanelFailure(wbi::kPaneNotMade);
    return;
  }
  // Asked again after each Close, because closing changes the answer. A pane without a transform
  // widget counts as hidden.
  const auto visible = [pane] {
    return pane->GetTransformWidget() != nullptr && pane->GetTransformWidget()->IsVisible() != 0;
  };
  if (ShiftHeld()) {
    // At once: a pop-up still fading out would count as open and stop the pane opening.
    if (visible() && pane->popup != 0) (void)pane->Close(0, 1, 0);
    // A pane already open in the ordinary way was not closed above, so it stays as it is.
    if (visible()) return;
    if (pane->Open() != kStatusOk) ReportPanelFailure(wbi::kPaneNotOpened);
    return;
  }
  // A visible pane is closed and then opened again below, so a second plain click moves it to this
  // button instead of shutting it.
  if (visible()) (void)pane->Close(0, 1, 0);
  CWidget* widget = control->GetWidget();
  // The middle of the button in its own coordinates, turned into window coordinates by the next
  // call: a 30 by 30 button starts from 15, 15.
  IPoint at{widget->GetWidth() / 2, widget->GetHeight() / 2};
  widget->LocalToWindow(at);
  IPoint corner{0, 0};
  root_->LocalToWindow(corner);
  const uint32_t side = GetSide();
  // Only the coordinate across the bar is replaced, so the pop-up stays level with the button's
  // middle. On a top bar whose corner is at y 0 and whose root is 80 high, y becomes 80; on a
  // bottom bar it becomes the root's upper edge.
  switch (side) {
    case wbi::kSideTop:
      at.y = corner.y + root_->GetHeight();
      break;
    case wbi::kSideBottom:
      at.y = corner.y;
      break;
    case wbi::kSideLeft:
      at.x = corner.x + root_->GetWidth();
      break;
    case wbi::kSideRight:
      at.x = corner.x;
      break;
    default:
      break;
  }
  if (pane->OpenAsPopup(at, side) != kStatusOk) ReportPanelFailure(wbi::kPaneNotOpened);
}
