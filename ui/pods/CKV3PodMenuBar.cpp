/*
 * Runs the menu bar, a strip with a handle, menu titles, a zoom group and command buttons.
 * BuildContents loads the widgets, wraps them in controls and appends these to controls_, whose
 * order is also the order from left to right in FitBar. OnWidgetEvent then takes the engine's
 * notices, which refresh the zoom or the undo and redo buttons, and sends the controls' presses
 * and clicks on to the OnControl methods. Titles open their menu on the press, while the close
 * button and the zoom display act on the click. The controls hook widgets of the pane and have to
 * be deleted before those widgets go.
 */
#include "ui/pods/CKV3PodMenuBar.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/pods/CKV3PodManager.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodPopupParts.h"

namespace {

constexpr uint32_t kHandle = 109147u;
constexpr uint32_t kTitle = 109105u;
constexpr uint32_t kTitleLabel = 109106u;
constexpr uint32_t kZoomGroup = 109110u;
constexpr uint32_t kZoomOut = 109113u;
constexpr uint32_t kZoomDisplay = 109114u;
constexpr uint32_t kZoomIn = 109115u;
constexpr uint32_t kUndoButton = 109120u;
constexpr uint32_t kCloseButton = 109126u;
constexpr uint32_t kCloseMark = 109146u;
constexpr uint32_t kCloseMarkChild = 109112u;
// The titles' values that open the menus 100000 to 100004.
constexpr uint32_t kFirstTitle = 0xB2DFA1F7u;
// The five titles have consecutive values, so a title's distance from kFirstTitle is also its
// menu's distance from kFirstMenu: 0xB2DFA1F9 is 2 further on and opens 100002.
constexpr uint32_t kLastTitle = 0xB2DFA1FBu;
constexpr uint32_t kFirstMenu = 100000u;
// The blend mode goes with the colour: SetColour pairs kTintBlend with the tint itself and
// kGreyBlend with kGrey.
constexpr uint32_t kTintBlend = 27;
constexpr uint32_t kGreyBlend = 5;
constexpr uint32_t kGrey = 0xFFD0D0D0u;
constexpr float kPressedOpacity = 150.0f;
// Titles are this much wider than their text.
constexpr int32_t kTitlePadding = 20;

// A command of 0xFFFFFFFF means that none is set on the button. The close button uses it and is
// served in OnControlClicked.
struct BarButton {
  uint32_t id;
  uint32_t command;
};
// The order here is the order on the bar, as FitBar places controls in the order they were added.
// Undo and redo must keep neighbouring ids, since RefreshUndoRedo reaches redo as kUndoButton + 1.
constexpr BarButton kBarButtons[] = {
    {109120u, pod_cmd::kUndo},
    {109121u, pod_cmd::kRedo},
    {109122u, pod_cmd::kShowCanvasMover},
    {109123u, pod_cmd::kToggleGridPanel},
    {109124u, pod_cmd::kHideWindow},
    {109125u, pod_cmd::kToggleWindowSize},
    {109126u, 0xFFFFFFFFu},
};

bool IsTitle(uint32_t id) { return id >= kFirstTitle && id <= kLastTitle; }

// Whether a tint is too grey or too dark to read: the bar then uses plain grey.
bool IsGreyTint(uint32_t tint) {
  // Alpha is ignored and each channel scaled to 0 to 1. 0xFF3366CC has lightness 0.5 and
  // saturation 0.6 and is kept; 0xFFFFFFFF has saturation 0 and 0xFF400000 a lightness of about
  // 0.13, so both count as grey.
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(tint >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(tint >> 8 & 0xFFu) / 255.0f,
           static_cast<float>(tint & 0xFFu) / 255.0f, h, l, s);
  return s < 0.2f || l < 0.2f;
}

// The handle and the close mark take the tint as their plain colour.
void Colour(CWidget* widget, uint32_t colour) {
  if (auto* coloured = dynamic_cast<CCoWidget*>(widget)) (void)coloured->SetColour(colour, 0);
}

// Does nothing for null or for a widget that is no CCoWidget, so callers can pass on whatever they
// found.
void Tint(CWidget* widget, uint32_t colour, uint32_t blend) {
  auto* coloured = dynamic_cast<CCoWidget*>(widget);
  if (coloured == nullptr) return;
  (void)coloured->SetBlendMode(blend, 0);
  (void)coloured->SetColour(colour, 0);
}

}  // namespace

// The pod manager knows the bar by this pane id, which leads it to the menu pod and the top group.
CKV3PodMenuBar::CKV3PodMenuBar() {
  paneId = pod_id::kMenuBarPane;
  panelStateId = pod_id::kMenuBarState;
  titleBar = 0;
  fixed = 1;
}

CKV3PodMenuBar::~CKV3PodMenuBar() {
  // The controls first: the pane's body deletes the widgets they hook.
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
}

CKV2Control* CKV3PodMenuBar::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control != nullptr && control->GetControlId() == id) return control;
  return nullptr;
}

// The widget is in no tree yet, so the caller has to add it or delete it. On null the callers
// leave the item out and go on with the next.
CWidget* CKV3PodMenuBar::MakeItem(uint32_t id) {
  CWidget* widget = LoadWidget(id);
  if (widget != nullptr) Tint(widget, GetUiHost()->GetInterfaceTint(), kTintBlend);
  return widget;
}

// Wraps a widget that is already in the bar; controls_ then owns the button. On null no button was
// kept, but the widget stays in the tree and is not deleted here. A pressed value of 0 leaves the
// button's own setting.
CKV2Control* CKV3PodMenuBar::AddButton(CWidget* widget, uint32_t controlId, uint32_t command,
                                       float pressed) {
  if (widget == nullptr) return nullptr;
  auto* button = new CKV2Button();
  if (button == nullptr) return nullptr;
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(controlId);
  if (command != 0xFFFFFFFFu) button->SetCommandID(command);
  if (pressed > 0.0f) button->SetHoverValue(pressed);
  if (button->Attach(0) != kStatusOk || controls_.Add(button) != kStatusOk) {
    delete button;
    return nullptr;
  }
  // The titles and buttons are loaded apart from the bar's tree and added under it afterwards:
  // without their presses marked on every ancestor, the pointer's delivery never reaches them.
  widget->SetEventMask(widget->GetEventMask(), 1);
  return button;
}

// Makes one title for each entry of the text list. The entry's value becomes the id of both widget
// and control, and by that id IsTitle later recognises it.
void CKV3PodMenuBar::BuildTitles(CWidget* content) {
  CTextList* list = CTextList::Get(pod_id::kMenuTitles, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  const int32_t offset = CaptionLanguageOffset();
  for (int32_t i = 0; i < list->Count(); ++i) {
    CWidget* title = MakeItem(kTitle);
    if (title == nullptr) continue;
    if (content->AddChild(title, 0) != kStatusOk) {
      delete title;
      continue;
    }
    gCString text;
    list->GetEntryText(&text, i);
    // The first ">" is cut from the shown text, so "File>" reads "File"; a text without one stays
    // as it is.
    const int64_t arrow = text.FindOneOf(gCString(u">"));
    if (arrow >= 0) text.Delete(arrow, 1);
    const uint32_t value = list->GetValue(i);
    // The title's width follows the label's, so the text has to be set first: a label 46 wide
    // gives a title 66 wide. FitBar reads these widths later.
    if (auto* label = dynamic_cast<CTxWidget*>(title->FindChildById(kTitleLabel))) {
      (void)label->SetText(text, 1, 0);  // a failed render leaves the title blank
      (void)title->SetWidth(label->GetWidth() + kTitlePadding, 0);
      // The label moves down or up by the language's caption offset, except for the title "%",
      // which keeps its place.
      if (offset != 0 && !(text == u"%")) (void)label->SetY(label->GetPosition().y + offset, 0);
    }
    // Until here the titles share the id kTitle, as they come from one resource. No command is
    // set, because OnControlPressed opens the menu.
    title->SetId(value);
    (void)AddButton(title, value, 0xFFFFFFFFu, kPressedOpacity);
  }
}

void CKV3PodMenuBar::BuildZoomGroup(CWidget* content) {
  CWidget* group = LoadWidget(kZoomGroup);
  if (group == nullptr) return;
  if (content->AddChild(group, 0) != kStatusOk) {
    delete group;
    return;
  }
  // A plain control, never attached, stands for the whole group in controls_. Without it FitBar
  // would leave no room for the group.
  auto* holder = new CKV2Control();
  if (holder != nullptr) {
    holder->SetWidget(group);
    holder->SetOwner(this);
    holder->SetControlId(kZoomGroup);
    if (controls_.Add(holder) != kStatusOk) delete holder;
  }
  for (uint32_t id : {kZoomOut, kZoomDisplay, kZoomIn}) {
    CWidget* widget = group->FindChildById(id);
    if (widget == nullptr) continue;
    // The display gets no tint and no command; a click on it opens the zoom editor in
    // OnControlClicked.
    if (id == kZoomDisplay) {
      (void)AddButton(widget, id, 0xFFFFFFFFu, 0.0f);
      continue;
    }
    Tint(widget, GetUiHost()->GetInterfaceTint(), kTintBlend);
    (void)AddButton(widget, id, id == kZoomOut ? pod_cmd::kZoomOut : pod_cmd::kZoomIn,
                    kPressedOpacity);
  }
  // The editor belongs to the group's widgets and editor_ merely points at it, so the pointer has
  // to be cleared when they are released. It starts hidden.
  editor_ = dynamic_cast<CTxEdWidget*>(group->FindChildById(109117u));
  if (editor_ != nullptr) {
    editor_->SetKeyDownCallback(OnEditorKey, this);
    editor_->SetMessageCallback(OnEditorMessage, this);
    (void)editor_->SetJustification(2, 0, 0);
    editor_->SetVisible(0, 0);
  }
  (void)RefreshZoom(0, 99999.0f);  // an engine that does not answer leaves the text
}

// The order of the steps matters: handle, titles, zoom group and buttons are added from left to
// right, and FitBar needs the finished title widths. SetColour follows, as it works on the
// controls added before and swaps an unreadable tint for grey. A pane without a root widget stays
// empty and still counts as success.
gCStatus CKV3PodMenuBar::BuildContents(uint64_t) {
  CWidget* content = GetRootWidget();
  if (content == nullptr) return kStatusOk;
  const uint32_t tint = GetUiHost()->GetInterfaceTint();
  if (CWidget* handle = content->FindChildById(kHandle)) {
    Colour(handle, tint);
    if (CKV2Control* button = AddButton(handle, kHandle, 0xFFFFFFFFu, 0.0f))
      button->SetTextID(pod_id::kHandleToolTip);
  }
  BuildTitles(content);
  BuildZoomGroup(content);
  for (const BarButton& item : kBarButtons) {
    CWidget* widget = MakeItem(item.id);
    if (widget == nullptr) continue;
    if (content->AddChild(widget, 0) != kStatusOk) {
      delete widget;
      continue;
    }
    // The cast holds because AddButton makes nothing but CKV2Button, and null stays null.
    auto* button = static_cast<CKV2Button*>(AddButton(widget, item.id, item.command, 0.0f));
    if (button == nullptr || item.id != kCloseButton) continue;
    // From here on the close button is meant. It takes its text from the close command, but the
    // command itself is run by OnControlClicked.
    button->SetTextID(pod_cmd::kCloseApplication);
    button->SetHoverTracking(0);
    if (CWidget* mark = widget->FindChildById(kCloseMark)) {
      Colour(mark, tint);
      (void)mark->DeleteChildById(kCloseMarkChild, 0);
    }
  }
  RefreshUndoRedo(0);
  FitBar();
  (void)SetColour(tint, 0);
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->SetPivot({0.0f, 0.0f});
  return kStatusOk;
}

// Puts the items side by side and makes the bar as wide as their sum, keeping its height. Widths
// of 20, 66 and 70 give the positions 0, 20 and 86 and a bar 156 wide.
void CKV3PodMenuBar::FitBar() {
  CWidget* content = GetRootWidget();
  if (content == nullptr) return;
  int32_t x = 0;
  for (CKV2Control* control : controls_) {
    const uint32_t id = control->GetControlId();
    // These sit inside the zoom group, whose own entry already covers their width. Counting them
    // too would shift them within the group and make the bar too wide.
    if (id == kZoomOut || id == kZoomDisplay || id == kZoomIn) continue;
    CWidget* widget = control->GetWidget();
    if (widget == nullptr) continue;
    (void)widget->SetX(x, 0);
    x += widget->GetWidth();
  }
  (void)Resize(x, content->GetHeight(), 0);
}

void CKV3PodMenuBar::RefreshUndoRedo(uint32_t redraw) {
  for (uint32_t id : {kUndoButton, kUndoButton + 1}) {
    auto* button = dynamic_cast<CKV2Button*>(FindControl(id));
    if (button == nullptr) continue;
    // Starts at 0, so an engine that does not answer leaves the button disabled.
    uint32_t possible = 0;
    (void)ForwardToEngineNoFlag(id == kUndoButton ? pod_msg::kCanUndo : pod_msg::kCanRedo,
                                reinterpret_cast<uintptr_t>(this),
                                reinterpret_cast<uintptr_t>(&possible));
    (void)button->SetEnabled(possible != 0 ? 1 : 0, 0, 0);
    CWidget* icon = button->GetWidget()->FindChildById(id + 20);  // 109140, 109141
    // The icon's opacity shows the state as well: 150 when the step is possible, 48 when it is
    // not.
    if (possible != 0) {
      if (icon != nullptr) icon->SetOpacity(150, 0);
      (void)button->ClearPressed();
    } else {
      if (icon != nullptr) icon->SetOpacity(48, 0);
      (void)button->SetPressed(0, 1, 1);
    }
  }
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
}

// Titles, zoom buttons and the listed buttons take the tint, or kGrey with its own blend when the
// tint is unreadable: white turns into 0xFFD0D0D0. The handle and the close mark get the given
// colour in either case.
gCStatus CKV3PodMenuBar::SetColour(uint32_t colour, uint32_t redraw) {
  const bool grey = IsGreyTint(colour);
  const uint32_t shown = grey ? kGrey : colour;
  const uint32_t blend = grey ? kGreyBlend : kTintBlend;
  for (CKV2Control* control : controls_) {
    const uint32_t id = control->GetControlId();
    // The zoom group's own control and the zoom display match none of these tests and keep their
    // looks.
    const bool tinted = id == kZoomOut || id == kZoomIn || IsTitle(id) ||
                        (id >= 109120u && id <= 109122u) || id == 109124u || id == 109125u;
    if (tinted) Tint(control->GetWidget(), shown, blend);
    if (id == kHandle) Colour(control->GetWidget(), colour);
    if (id == kCloseButton)
      if (CWidget* mark = control->GetWidget()->FindChildById(kCloseMark)) Colour(mark, colour);
  }
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

gCStatus CKV3PodMenuBar::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceAtPointer(*this, layout, areaMode, 1, 1);
}

// The bar belongs to the menu pod, which stands in the top group.
gCStatus CKV3PodMenuBar::RelayoutPods() { return RelayoutPodGroup(*this, pod_id::kTopGroup); }

// The skin is drawn into the frame's existing image, so without one there is nothing to do and the
// call succeeds. The steps after it run even when the skin is missing and then work on the frame
// as it was.
gCStatus CKV3PodMenuBar::DrawFrameImage() {
  CImWidget* frame = GetFrameWidget();
  if (frame == nullptr || frame->GetImage() == nullptr) return kStatusOk;
  if (CImage* skin = CImage::Get(pod_id::kSkin30, nullptr, nullptr))
    (void)ResampleImageNineSlice(frame->GetImage(), skin, false);  // a failure keeps the frame
  (void)OnFrameImageDrawn();
  (void)frame->Refresh(0);
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

void CKV3PodMenuBar::ResetTitles() {
  for (CKV2Control* control : controls_)
    if (IsTitle(control->GetControlId())) (void)control->ResetState();
}

// 2 takes the press over. 0 leaves it to the control, so buttons, the zoom display and a handle
// without a palette window can still be clicked.
int64_t CKV3PodMenuBar::OnControlPressed(CKV2Control* control, IPoint point) {
  const uint32_t id = control->GetControlId();
  if (IsTitle(id)) {
    // Clears a mark that another title may still carry before this one is shown as pressed.
    ResetTitles();
    (void)control->SetPressed(1, 1, 1);
    (void)control->ClearPressed();
    CKV3MenuInfo info;
    info.menuId = kFirstMenu + (id - kFirstTitle);
    info.anchor = control->GetWidget();
    info.placement = pod_id::kMenuPlacement;
    if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus())
      (void)menus->ShowMenu(&info, this);  // the menu manager reports its own failures
    // Runs whether or not a menu could be shown, so that no title stays marked.
    ResetTitles();
    return 2;
  }
  // With a palette window, a press on the handle drags and scales the bar. Without one the press
  // is left alone, and the click that follows closes the bar in OnControlClicked.
  if (id == kHandle && GetPaletteWindow() != nullptr) {
    CWidget* handledBy = nullptr;
    (void)HandleDragAndScale(this, GetFrameWidget(), handledBy, point);
    return 2;
  }
  return 0;
}

int64_t CKV3PodMenuBar::OnControlClicked(CKV2Control* control, IPoint) {
  const uint32_t id = control->GetControlId();
  if (id == kZoomDisplay) {
    (void)OpenZoomEditor();
    return 2;
  }
  if (id == kCloseButton) {
    (void)GetUiHost()->HandleCommand(pod_cmd::kCloseApplication, nullptr, nullptr);
    return 2;
  }
  if (id == kHandle && GetPaletteWindow() == nullptr) {
    (void)Close(0, 1, 0);
    return 2;
  }
  // Undo, redo and the zoom steps end here too: their command is set on the button itself.
  return 0;
}

int64_t CKV3PodMenuBar::OnControlRightClicked(CKV2Control* control, IPoint) {
  if (control->GetControlId() == kHandle) ShowPodHandleMenu(*this);
  return 0;
}

// The messages with a case here are not passed on to CKV3Pane, even when nothing was done for
// them.
int64_t CKV3PodMenuBar::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case pod_msg::kZoom:
      // This message brings the zoom by address; the other refreshes pass 99999.0f in place of a
      // value.
      if (b != 0) (void)RefreshZoom(1, *reinterpret_cast<const float*>(static_cast<uintptr_t>(b)));
      return 0;
    case pod_msg::kNewPainting:
      (void)RefreshZoom(0, 99999.0f);
      return 0;
    case pod_msg::kResized:
      (void)RefreshZoom(1, 99999.0f);
      return 0;
    case pod_msg::kUndoChanged:
      RefreshUndoRedo(1);
      return 0;
    case control_msg::kPress:
    case control_msg::kClick:
    case control_msg::kRightClick: {
      auto* control = dynamic_cast<CKV2Control*>(reinterpret_cast<gCCmdTarget*>(a));
      // A matching id is not enough, since a control elsewhere may carry the same one; it has to
      // be the very object in controls_. Once kPanesClosing has emptied the list, nothing matches
      // any more.
      if (control == nullptr || FindControl(control->GetControlId()) != control) return 0;
      const IPoint point =
          b != 0 ? *reinterpret_cast<const IPoint*>(static_cast<uintptr_t>(b)) : IPoint{};
      if (id == control_msg::kPress) return OnControlPressed(control, point);
      if (id == control_msg::kClick) return OnControlClicked(control, point);
      return OnControlRightClicked(control, point);
    }
    case pod_msg::kPanesClosing:
      // The controls go before the widgets they hook, as in the destructor, which then finds an
      // empty list and deletes nothing twice. editor_ is cleared because its widget goes with the
      // contents.
      for (CKV2Control* control : controls_) delete control;
      (void)controls_.RemoveAll();
      editor_ = nullptr;
      ReleaseContents();
      return 0;
    default:
      return CKV3Pane::OnWidgetEvent(id, a, b, flag);
  }
}
