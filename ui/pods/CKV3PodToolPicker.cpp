/*
 * Puts up a pop-up with tool buttons, a drag handle and a preview area whose label shows the
 * tool's size in percent. BuildContents hooks controls onto the widgets under the root and sets
 * them from the engine's current tool; afterwards OnWidgetEvent takes in both the controls'
 * messages and notices about tool and size. A click on a tool button only issues a command, and
 * the pressed mark moves when kToolChanged arrives. Sizes travel as fractions, 1.0 being 100 %,
 * and -1.0 stands for "ask the engine". Controls and canvas refer to the pane's widgets, so they
 * must go before the contents are released.
 */
#include "ui/pods/CKV3PodToolPicker.h"

#include <memory>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodFrameImage.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodPopupParts.h"

namespace {

// The command does triple duty: it is sent on a click, kept in the widget's user data to tell the
// buttons apart, and used as the button's text id.
struct ToolButton {
  uint32_t widget;
  uint32_t command;
  uint32_t icon;
};
// In widget order. Chalk (0xB2DFA078), Rotate (0xB2DFA081) and Scale (0xB2DFA082) have no
// button: the picker offers the tools that paint or edit directly.
constexpr ToolButton kButtons[] = {
    {109261u, 0xB2DFA06Fu, 109240u}, {109262u, 0xB2DFA07Eu, 109241u},
    {109263u, 0xB2DFA071u, 109242u}, {109264u, 0xB2DFA072u, 109243u},
    {109265u, 0xB2DFA07Fu, 109244u}, {109266u, 0xB2DFA070u, 109245u},
    {109267u, 0xB2DFA073u, 109246u}, {109268u, 0xB2DFA076u, 109247u},
    {109269u, 0xB2DFA07Du, 109248u}, {109270u, 0xB2DFA07Bu, 109249u},
    {109271u, 0xB2DFA075u, 109250u}, {109272u, 0xB2DFA085u, 109251u},
    {109273u, 0xB2DFA079u, 109252u}, {109274u, 0xB2DFA077u, 109253u},
    {109275u, 0xB2DFA074u, 109254u}, {109276u, 0xB2DFA083u, 109255u},
    {109277u, 0xB2DFA080u, 109256u}, {109278u, 0xB2DFA084u, 109257u},
    {109279u, 0xB2DFA07Cu, 109258u}, {109280u, 0xB2DFA07Au, 109259u},
};
// Compared with the result of ToolIdToCommand, and also refused as a button's command on a click.
constexpr uint32_t kNoToolCommand = 0xFFFFFFFFu;

}  // namespace

// The answer is 64 bits wide so that -1 stays apart from the commands: 0xB2DFA06F has its top bit
// set and would itself be negative as an int32_t.
int64_t CKV3PodToolPicker::CommandForButton(uint32_t widgetId) {
  for (const ToolButton& b : kButtons)
    if (b.widget == widgetId) return b.command;
  return -1;
}

// Takes the command, not the widget id: 0xB2DFA07E gives icon 109241, while a command without a
// button, such as 0xB2DFA078, gives -1.
int64_t CKV3PodToolPicker::IconForCommand(uint32_t command) {
  for (const ToolButton& b : kButtons)
    if (b.command == command) return b.icon;
  return -1;
}

CKV3PodToolPicker::CKV3PodToolPicker() {
  paneId = pod_id::kToolPickerPane;
  panelStateId = pod_id::kToolPickerState;
  titleBar = 0;
  fixed = 1;
}

// Same order as the kPanesClosing case. When that has already run, canvas_ is null and the control
// list has been emptied, so nothing is deleted twice.
CKV3PodToolPicker::~CKV3PodToolPicker() {
  EndEventDrag();
  delete canvas_;
  canvas_ = nullptr;
  DeleteControls();
}

// Both the destructor and kPanesClosing come through here, so the list has to be emptied too, or
// the second pass would delete stale pointers.
void CKV3PodToolPicker::DeleteControls() {
  // The controls first: the pane's body deletes the widgets they hook.
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
}

// The tool buttons share the id kToolButton, so asking for that id yields just the first of them;
// FindToolButton tells them apart by command.
CKV2Control* CKV3PodToolPicker::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control != nullptr && control->GetControlId() == id) return control;
  return nullptr;
}

CKV2Control* CKV3PodToolPicker::FindToolButton(uint32_t command) const {
  for (CKV2Control* control : controls_) {
    if (control->GetControlId() != kToolButton || control->GetWidget() == nullptr) continue;
    if (control->GetWidget()->GetUserData(kCommandKey) == command) return control;
  }
  return nullptr;
}

gCStatus CKV3PodToolPicker::DrawFrameImage() {
  if (GetFrameWidget() == nullptr) return kStatusOk;
  PutPodFrameImage(GetFrameWidget(), CImage::Get(kFrameImage, nullptr, nullptr));
  (void)OnFrameImageDrawn();
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

// Widgets missing from the resource are skipped rather than treated as errors, so later code has
// to cope with a null preview_, canvas_ or sizeLabel_. Without a root nothing is built and the
// result is still kStatusOk.
gCStatus CKV3PodToolPicker::BuildContents(uint64_t) {
  CWidget* root = GetRootWidget();
  if (root == nullptr) return kStatusOk;
  if (GetFrameWidget() != nullptr) {
    std::unique_ptr<CImage> frame(CImage::CreateFromResource(kFrameImage, nullptr, nullptr));
    if (frame) {
      PutPodFrameImage(GetFrameWidget(), frame.get());
      if (CXFormWidget* transform = GetTransformWidget()) transform->Invalidate(0);
    }
  }
  const auto addButton = [this](CWidget* widget, uint32_t id, uint32_t toolTip) {
    if (widget == nullptr) return;
    auto* button = new CKV2Button();
    if (button == nullptr) return;
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(id);
    button->SetTextID(toolTip);
    // Only a button that made it into controls_ is freed by DeleteControls, so one that fails to
    // attach or to be added must be deleted on the spot.
    if (button->Attach(0) != kStatusOk || controls_.Add(button) != kStatusOk) delete button;
  };
  preview_ = root->FindChildById(kPreview);
  addButton(preview_, kPreview, kSizePromptText);
  // A canvas left from an earlier build goes first; overwriting the pointer would leak it.
  delete canvas_;
  canvas_ = nullptr;
  if (preview_ != nullptr) {
    canvas_ = new CProxyCanvas();
    if (canvas_ != nullptr &&
        (canvas_->Init() != kStatusOk || canvas_->AttachView(preview_) != 0)) {
      // Without a preview the area keeps only its button.
      preview_->SetDrawCallback(nullptr, nullptr);
      // The draw callback is cleared before the canvas is deleted, so that the preview widget
      // keeps no callback into a dead object.
      delete canvas_;
      canvas_ = nullptr;
    }
  }
  sizeLabel_ = dynamic_cast<CTxWidget*>(root->FindChildById(kSizeLabel));
  addButton(root->FindChildById(kHandle), kHandle, pod_id::kHandleToolTip);
  for (const ToolButton& entry : kButtons) {
    CWidget* widget = root->FindChildById(entry.widget);
    if (widget == nullptr) continue;
    (void)widget->SetUserData(kCommandKey, entry.command);
    // Ownership moves in two steps: the icon passes to the effect once SetTexture succeeds, and
    // the effect to the widget once SetEffectFront succeeds. Whatever has not been handed on is
    // deleted here.
    if (CImage* icon = CImage::CreateFromResource(entry.icon, nullptr, nullptr)) {
      auto* effect = new CWidgetEffectTexture();
      if (effect == nullptr || effect->SetTexture(icon, 0) != kStatusOk) {
        delete icon;
        delete effect;
      } else {
        effect->SetBlendMode(0);
        // On failure only the effect is deleted: it already holds the icon, and deleting that as
        // well would free it twice.
        if (widget->SetEffectFront(effect, 0, 0) != kStatusOk) delete effect;
      }
    }
    auto* button = new CKV3PushButton();
    if (button == nullptr) continue;
    button->SetBuildSkin(0);
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(kToolButton);
    button->SetTextID(entry.command);
    if (button->Attach(0) != kStatusOk || controls_.Add(button) != kStatusOk) delete button;
  }
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  // Stays at all ones if the engine writes nothing. MarkCurrentTool then sees -1 and asks once
  // more.
  uint32_t tool = 0xFFFFFFFFu;
  (void)ForwardToEngineNoFlag(pod_msg::kCurrentToolId, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&tool));
  // The canvas has to learn the tool before RepaintPreview below, or it would paint the preview
  // for the tool it knew before.
  if (canvas_ != nullptr)
    (void)canvas_->HandleMessage(pod_msg::kToolChanged, reinterpret_cast<uintptr_t>(this), tool, 1);
  (void)MarkCurrentTool(static_cast<int32_t>(tool), 0);
  (void)UpdateSizeLabel(-1.0f);
  // A hidden pane is not painted here; OnOpening paints without this check.
  if (GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0) RepaintPreview(0);
  return kStatusOk;
}

void CKV3PodToolPicker::RepaintPreview(uint32_t update) {
  if (canvas_ != nullptr && canvas_->GetViewWidget() != nullptr)
    (void)canvas_->PaintPreview(update);
}

// The tool and its size may have changed while the pane was closed, so the canvas, the mark and
// the label are all set afresh from the engine. The arguments play no part, which lets
// RefreshContents pass zeros.
gCStatus CKV3PodToolPicker::OnOpening(uint32_t, uint32_t, uint64_t) {
  uint32_t tool = 0xFFFFFFFFu;
  (void)ForwardToEngineNoFlag(pod_msg::kCurrentToolId, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&tool));
  if (canvas_ != nullptr)
    (void)canvas_->HandleMessage(pod_msg::kToolChanged, reinterpret_cast<uintptr_t>(this), tool, 1);
  (void)MarkCurrentTool(static_cast<int32_t>(tool), 0);
  (void)UpdateSizeLabel(-1.0f);
  RepaintPreview(0);
  return 0;
}

gCStatus CKV3PodToolPicker::RefreshContents() {
  (void)OnOpening(0, 0, 0);
  return kStatusOk;
}

// A toolId of -1 means the engine's current tool. A tool whose command has no button, such as
// 0xB2DFA078, matches none and leaves all tool buttons unpressed.
gCStatus CKV3PodToolPicker::MarkCurrentTool(int32_t toolId, uint32_t redraw) {
  uint32_t tool = static_cast<uint32_t>(toolId);
  if (toolId == -1) {
    tool = 0xFFFFFFFFu;
    (void)ForwardToEngineNoFlag(pod_msg::kCurrentToolId, reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&tool));
  }
  const uint32_t command = ToolIdToCommand(tool);
  // Without a command for the tool the present marks stay as they are, instead of being cleared.
  if (command == kNoToolCommand) return kStatusOk;
  for (CKV2Control* control : controls_) {
    if (control->GetControlId() != kToolButton || control->GetWidget() == nullptr) continue;
    if (control->GetWidget()->GetUserData(kCommandKey) == command)
      (void)control->SetPressed(1, 1, 0);
    else
      (void)control->ClearPressed();
  }
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

// Starts from 1, so a tool counts as having a size unless the engine writes 0.
bool CKV3PodToolPicker::ToolHasSize() {
  uint32_t has = 1;
  (void)ForwardToEngineNoFlag(pod_msg::kToolSizeVisible, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&has));
  return has != 0;
}

// The record names the wanted property and receives its value. The value stays 0.0 if the engine
// writes none, so callers must check status before using the result.
float CKV3PodToolPicker::ReadSize(gCStatus& status) {
  ToolPropertyRecord record{kToolSizeProperty, 0.0f};
  const int64_t answer = ForwardToEngineNoFlag(
      pod_msg::kToolSize, reinterpret_cast<uintptr_t>(this), reinterpret_cast<uintptr_t>(&record));
  status = static_cast<gCStatus>(static_cast<uint32_t>(answer));
  return record.value;
}

// A size of exactly -1.0 makes it read the engine's value; other values are shown as given. If
// that read fails, the label is already visible but keeps its old text, and the failure code is
// returned.
gCStatus CKV3PodToolPicker::UpdateSizeLabel(float size) {
  if (sizeLabel_ == nullptr) return kStatusOk;
  if (!ToolHasSize()) {
    sizeLabel_->SetVisible(0, 0);
    return kStatusOk;
  }
  sizeLabel_->SetVisible(1, 0);
  if (size == -1.0f) {
    gCStatus status = kStatusOk;
    size = ReadSize(status);
    if (status != kStatusOk) return status;
  }
  // Rounded to whole percent with a floor of 1: 0.256 becomes 25.6, then 26.1, and shows 26%;
  // 0.003 becomes 0.3, then 0.8, is cut to 0 and shows 1%.
  const float percent = size * 100.0f;
  int32_t shown = percent >= 0.0f ? static_cast<int32_t>(percent + 0.5f) : 0;
  if (!(percent < 2.0e9f)) shown = 0;  // not a number or past any size: the floor below
  if (shown < 1) shown = 1;
  const gCString text = gCString::FromInt(shown).Concat(gCString(u"%"));
  (void)sizeLabel_->SetText(text, 1, 1);  // a failed render keeps the old text
  return kStatusOk;
}

// Three steps in order: the engine takes the size as a property record, the pod manager gets it as
// a bare float, and kToolSizeShown follows. If the engine refuses the size, the other two are not
// sent. The messages carry addresses of locals, valid only during the calls.
gCStatus CKV3PodToolPicker::SendSize(float size) {
  ToolPropertyRecord record{kToolSizeProperty, size};
  const auto self = reinterpret_cast<uintptr_t>(this);
  const int64_t sent =
      ForwardToEngine(pod_msg::kToolProperty, self, reinterpret_cast<uintptr_t>(&record));
  if (sent != 0) return static_cast<gCStatus>(static_cast<uint32_t>(sent));
  // The flag of 1 matters: OnWidgetEvent ignores a kToolSize whose flag is 0.
  if (CKV3PodManager* pods = PodManagerOf(*this))
    (void)pods->HandleMessage(pod_msg::kToolSize, self, reinterpret_cast<uintptr_t>(&size), 1);
  const int64_t shown = ForwardToEngine(pod_msg::kToolSizeShown, self, 0);
  return static_cast<gCStatus>(static_cast<uint32_t>(shown));
}

// Text that is no number changes nothing and is not an error. Numbers are whole percent held to 0
// .. 500, so "750" is sent as 5.0 and "45" as 0.45.
gCStatus CKV3PodToolPicker::TakeTypedSize(const gCString& text) {
  if (!text.IsNumber()) return kStatusOk;
  int32_t percent = text.ToInt();
  percent = percent < 0 ? 0 : (percent > 500 ? 500 : percent);
  return SendSize(static_cast<float>(percent) / 100.0f);
}

// Offers the size as whole percent, the unit TakeTypedSize reads, rounded half away from zero:
// 0.125 is 12.5 and appears as 13.
void CKV3PodToolPicker::OpenSizePrompt(float size) {
  if (preview_ == nullptr) return;
  // The centre is worked out in the preview's own coordinates and must be converted to the
  // window's before the prompt uses it.
  IPoint centre{preview_->GetWidth() / 2, preview_->GetHeight() / 2};
  preview_->LocalToWindow(centre);
  const float percent = size * 100.0f;
  const int32_t shown = static_cast<int32_t>(percent >= 0.0f ? percent + 0.5f : percent - 0.5f);
  CKV3StringPromptSetup prompt(kSizePromptText, centre, gCString::FromInt(shown), -1, gCString(),
                               -1);
  (void)GetUiHost()->HandleCommand(0xB2DFA199u, &prompt, this);  // "CID_ShowStringPrompt"
}

// Tints with a saturation below 0.2 are swapped for a fixed grey: 0x808080 has saturation 0 and is
// replaced, 0xFF0000 has 1 and is kept. RgbToHsl returns lightness before saturation, hence the
// order h, l, s.
uint32_t CKV3PodToolPicker::ToolButtonTint(uint32_t tint) {
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(tint >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(tint >> 8 & 0xFFu) / 255.0f,
           static_cast<float>(tint & 0xFFu) / 255.0f, h, l, s);
  return s >= 0.2f ? tint : kGreyTintButtons;
}

// Three treatments: the handle's widget is coloured directly instead of through its control, the
// tool buttons get the tint from ToolButtonTint, and the remaining controls get the colour
// unchanged.
gCStatus CKV3PodToolPicker::SetColour(uint32_t colour, uint32_t redraw) {
  const uint32_t buttons = ToolButtonTint(colour);
  for (CKV2Control* control : controls_) {
    const uint32_t id = control->GetControlId();
    if (id == kHandle) {
      if (auto* handle = dynamic_cast<CCoWidget*>(control->GetWidget()))
        (void)handle->SetColour(colour, 0);
      continue;
    }
    (void)control->SetColour(id == kToolButton ? &buttons : &colour);
  }
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

gCStatus CKV3PodToolPicker::RelayoutPods() { return RelayoutPodGroup(*this, pod_id::kLeftGroup); }

gCStatus CKV3PodToolPicker::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceAtPointer(*this, layout, areaMode, 1, -1);  // its lower left corner there
}

// Returns 2 for handled, 0 for not handled, or the failure code of the preview drag. Without a
// palette window a press on the handle is left unhandled; a click there closes the pane instead.
int64_t CKV3PodToolPicker::OnControlPressed(CKV2Control* control, IPoint) {
  const uint32_t id = control->GetControlId();
  if (id == kHandle) {
    if (GetPaletteWindow() == nullptr) return 0;
    // The drag starts from the pointer position the application reports, not from the point that
    // came with the message.
    IPoint pointer{};
    if (CAppBase* app = GetApp()) app->GetPointerPosition(pointer);
    CWidget* handledBy = nullptr;
    (void)HandleDragAndScale(this, GetFrameWidget(), handledBy, pointer);
    return 2;
  }
  if (id == kPreview) {
    const gCStatus status = DragSizeOnPreview();
    return status != kStatusOk ? static_cast<int64_t>(status) : 2;
  }
  return 0;
}

// The event is used without a null check, so callers must supply one; OnWidgetEvent drops drag
// messages whose b is 0.
int64_t CKV3PodToolPicker::OnControlDragged(CKV2Control* control, const ControlDragEvent* event) {
  const uint32_t id = control->GetControlId();
  if (id == kHandle) {
    if (GetPaletteWindow() == nullptr) return 0;
    CWidget* handledBy = nullptr;
    (void)HandleDragEvent(this, GetFrameWidget(), handledBy, event->point, event->phase);
    return 2;
  }
  if (id == kPreview) {
    const gCStatus status = DragSizeEvent(*event);
    return status != kStatusOk ? static_cast<int64_t>(status) : 2;
  }
  return 0;
}

int64_t CKV3PodToolPicker::OnControlClicked(CKV2Control* control, IPoint) {
  const uint32_t id = control->GetControlId();
  // Closes only when there is no palette window; with one, the handle serves for dragging and a
  // click on it does nothing.
  if (id == kHandle && GetPaletteWindow() == nullptr) {
    (void)Close(0, 1, 0);
    return 0;
  }
  if (id == kToolButton && control->GetWidget() != nullptr) {
    // User data is 64 bits wide, so all ones is refused in both widths: the cast below would
    // otherwise turn the 64-bit form into command 0xFFFFFFFF.
    const uint64_t command = control->GetWidget()->GetUserData(kCommandKey);
    if (command != kNoToolCommand && command != 0xFFFFFFFFFFFFFFFFull)
      (void)GetUiHost()->HandleCommand(static_cast<uint32_t>(command), nullptr, nullptr);
  }
  return 0;
}

int64_t CKV3PodToolPicker::OnControlRightClicked(CKV2Control* control, IPoint) {
  if (control->GetControlId() == kHandle) ShowPodHandleMenu(*this);
  return 0;
}

// What a and b hold depends on the id: for control messages a is the sending control and b points
// to an IPoint or a ControlDragEvent, while for kToolChanged b is the tool id itself.
int64_t CKV3PodToolPicker::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  // The label is brought up to date even while the pane is hidden; the preview is painted only
  // when visible.
  const auto refresh = [&](float size) {
    (void)UpdateSizeLabel(size);
    if (GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0)
      RepaintPreview(1);
  };
  switch (id) {
    case control_msg::kPress:
    case control_msg::kClick:
    case control_msg::kRightClick:
    case control_msg::kDragPhase: {
      // The sender must be one of this pane's own controls, compared by address, because the ids
      // alone do not show which pane a control belongs to.
      auto* control = dynamic_cast<CKV2Control*>(reinterpret_cast<gCCmdTarget*>(a));
      bool ours = false;
      for (CKV2Control* own : controls_) ours = ours || own == control;
      if (control == nullptr || !ours) return 0;
      if (id == control_msg::kDragPhase)
        return b != 0 ? OnControlDragged(control, reinterpret_cast<const ControlDragEvent*>(
                                                      static_cast<uintptr_t>(b)))
                      : 0;
      const IPoint point =
          b != 0 ? *reinterpret_cast<const IPoint*>(static_cast<uintptr_t>(b)) : IPoint{};
      if (id == control_msg::kPress) return OnControlPressed(control, point);
      if (id == control_msg::kClick) return OnControlClicked(control, point);
      return OnControlRightClicked(control, point);
    }
    // These notices are not read for a size, so the label fetches the current one from the engine.
    case 0xFF000023u:
    case 0xFF000024u:
    case pod_msg::kToolSizeShown:
    case 0xFF0010C1u:
      if (flag != 0) refresh(-1.0f);
      return 0;
    // Here b is read as a pointer to a float, whereas ReadSize sends the same id with a
    // ToolPropertyRecord. A null pointer falls back to asking the engine.
    case pod_msg::kToolSize:
      // A set carries the bare size, as the engine passes it on to the tool.
      if (flag != 0) {
        const auto* size = reinterpret_cast<const float*>(static_cast<uintptr_t>(b));
        refresh(size != nullptr ? *size : -1.0f);
      }
      return 0;
    case pod_msg::kToolSettingsRestored:
      if (flag != 0 && a != 0) refresh(-1.0f);
      return 0;
    // The canvas is told first, so that the repaint already shows the new tool. Unlike the size
    // notices, this one is acted on whatever the flag.
    case pod_msg::kToolChanged:
      if (canvas_ != nullptr) (void)canvas_->HandleMessage(id, a, b, flag);
      (void)UpdateSizeLabel(-1.0f);
      if (GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0)
        RepaintPreview(0);
      (void)MarkCurrentTool(static_cast<int32_t>(b), 1);
      return 0;
    // Here b points to the typed text, and the result is the status of sending the size, not the 2
    // that marks a control message as handled.
    case 0xFF00105Fu:
      if (b == 0) return 0;
      return TakeTypedSize(*reinterpret_cast<const gCString*>(static_cast<uintptr_t>(b)));
    // An open drag ends first, then canvas and controls go while their widgets still exist, and
    // ReleaseContents comes last. The cached widget pointers are cleared so that later messages
    // find null and skip the label and the prompt.
    case pod_msg::kPanesClosing:
      EndEventDrag();
      delete canvas_;
      canvas_ = nullptr;
      DeleteControls();
      preview_ = nullptr;
      sizeLabel_ = nullptr;
      ReleaseContents();
      return 0;
    default:
      return CKV3Pane::OnWidgetEvent(id, a, b, flag);
  }
}
