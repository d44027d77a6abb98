/*
 * Builds and runs a pane made of a content widget framed by a handle and, where wanted, a resize
 * grip and a modal OK/Cancel bar. BuildContents loads the parts, lets the derived pane add its
 * controls through CreateControls, and then stacks everything by height. OnWidgetEvent offers
 * messages to the virtual hooks first and applies the pane's own behaviour only when a hook
 * returns 0. Dragging the handle and the grip runs in held-press loops whose state lives on the
 * caller's stack. controls_ owns the controls, while content_ and handle_ point into the widget
 * tree and are cleared before it is released.
 */
#include "ui/panes/CKV3ControlPane.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/panes/PaneRegistry.h"

namespace {

gCString ControlPaneAppText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// A text that is empty or starts with a percent sign counts as absent. The length is tested first,
// so the first character is read only when there is one.
bool Missing(const gCString& text) { return text.GetLength() == 0 || text.Text()[0] == u'%'; }

// Null counts as 0, so optional parts can be added up without tests.
int32_t HeightOf(const CWidget* w) { return w != nullptr ? w->GetHeight() : 0; }

// The handle's wait for the pointer to leave a 6-pixel box around the press.
struct HandleWait {
  IPoint start;
  bool moved = false;
};

// Returning true keeps the wait going. A distance of exactly 6 is still inside: from x = 100 the
// pointer may reach 106, and 107 ends the wait. Either axis is enough.
bool StepHandleWait(void* context) {
  auto* wait = static_cast<HandleWait*>(context);
  IPoint now{};
  GetApp()->GetPointerPosition(now);
  if (std::abs(now.x - wait->start.x) > 6 || std::abs(now.y - wait->start.y) > 6) {
    wait->moved = true;
    return false;
  }
  return true;
}

struct GripResize {
  CKV3ControlPane* pane;
  CWidget* content;
  IPoint start;
  IPoint last;
  int32_t startHeight;
  // Height of the handle, grip and bar together, added to the content's height to get the pane's.
  int32_t extra;
  bool started = false;
};

}  // namespace

CKV3ControlPane::CKV3ControlPane() {
  paneId = kControlPaneFrameId;
  titleBarMenu = 0;
}

CKV3ControlPane::~CKV3ControlPane() { DeleteControls(); }

void CKV3ControlPane::DeleteControls() {
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
}

// The hooks' defaults. For the event hooks 0 means not handled, which lets the pane's own
// behaviour follow; for CreateControls it means success.
gCStatus CKV3ControlPane::CreateControls(uint64_t) { return 0; }
int64_t CKV3ControlPane::OnPaneMessage(uint32_t, uint64_t, uint64_t, int32_t) { return 0; }
gCStatus CKV3ControlPane::OnKeyDown(CWidget*, CWidget*&, uint32_t) { return 0; }
int64_t CKV3ControlPane::OnControlPressed(CKV2Control*, uint64_t) { return 0; }
int64_t CKV3ControlPane::OnControlChanged(CKV2Control*, uint64_t) { return 0; }
int64_t CKV3ControlPane::OnControlRightClick(CKV2Control*, uint64_t) { return 0; }
int64_t CKV3ControlPane::OnControlDrag(CKV2Control*, const ControlDragEvent*) { return 0; }
CKV2Control* CKV3ControlPane::FindControlMore(uint32_t) { return nullptr; }
gCStatus CKV3ControlPane::ApplyValueToControls(uint32_t) { return 0; }
int64_t CKV3ControlPane::OnPopupCommand(uint32_t, uint32_t) { return 0; }
// Ignores the id, so OK and Cancel close alike unless a derived pane overrides this to tell them
// apart.
gCStatus CKV3ControlPane::Dismiss(uint32_t) { return Close(0, 1, 0); }

// The pane's own list is searched first, so a control that only FindControlMore knows is reached
// when no listed control has the same id.
CKV2Control* CKV3ControlPane::FindControl(uint32_t id) {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == id) return control;
  return FindControlMore(id);
}

// Takes ownership either way: the control is deleted when it cannot be stored, so after a failure
// the caller must not touch it.
gCStatus CKV3ControlPane::AddControl(CKV2Control* control) {
  if (control == nullptr) return kStatusBadParameter;
  const gCStatus status = controls_.Add(control);
  if (status != 0) delete control;
  return status;
}

// Returns 0 only when the button is in controls_, which allows BuildContents to use FindControl's
// result for the grip without a test.
gCStatus CKV3ControlPane::AttachButton(CWidget* widget, uint32_t id) {
  if (widget == nullptr) return kStatusBadParameter;
  auto* button = new CKV2Button();
  if (button == nullptr) return kStatusNoMemory;
  button->SetWidget(widget);
  button->SetOwner(this);
  button->SetControlId(id);
  if (button->Attach(0) != 0) {
    delete button;  // a control that cannot be set up is left out
    return kStatusFailure;
  }
  return AddControl(button);
}

CWidget* CKV3ControlPane::Grip() const {
  CWidget* tree = const_cast<CKV3ControlPane*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(kControlPaneGripId) : nullptr;
}

CWidget* CKV3ControlPane::Bar() const {
  CWidget* tree = const_cast<CKV3ControlPane*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(kControlPaneBarId) : nullptr;
}

// Returns 24 when a required part is missing. Content, handle and CreateControls are required; the
// grip, bar, title and close button are optional.
gCStatus CKV3ControlPane::BuildContents(uint64_t creationParameter) {
  // All ones means that the pane has no content, which is a success with nothing built.
  if (contentId == 0xFFFFFFFFu) return 0;
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 24;
  // The height stored by OnSavePlacement. It is applied below only to a resizable pane, and a
  // negative value leaves the content at its loaded height.
  if (const CKV3PanelState* state = GetPanelState()) savedContentHeight = state->height;
  content_ = LoadWidget(contentId);
  if (content_ == nullptr) return 24;
  // The frame takes on the content's id. paneId follows it, and the title lookup below depends on
  // that.
  tree->SetId(contentId);
  paneId = contentId;
  // A widget the tree did not accept is still owned here, so it is deleted. The grip and the bar
  // below are treated the same way.
  if (tree->InsertChild(content_, 1, 0) != 0) {
    delete content_;
    content_ = nullptr;
    return 24;
  }
  // Presses reach a widget only through ancestors that take them: the frame's resource knows
  // nothing of the content's controls.
  tree->SetEventMask(content_->GetEventMask(), 1);
  (void)SetWidth(content_->GetWidth());
  if (resizable != 0) {
    if (savedContentHeight >= 0) (void)content_->SetHeight(savedContentHeight, 0);
    if (CWidget* grip = LoadWidget(kControlPaneGripId)) {
      if (tree->AddChild(grip, 0) != 0) {
        delete grip;
      } else if (AttachButton(grip, kControlPaneGripId) == 0) {
        FindControl(kControlPaneGripId)->SetLabel(ControlPaneAppText(3000000280u));
      }
    }
  }
  if (modal != 0) {
    CWidget* bar = LoadWidget(iconBar != 0 ? kControlPaneIconBarId : kControlPaneBarId);
    if (bar != nullptr) {
      // Both kinds of bar get one id, so Bar() finds whichever was loaded.
      bar->SetId(kControlPaneBarId);
      if (resizable != 0 && AddShadedBackdrop(nullptr, nullptr, 0, bar) != nullptr) {
        bar->SetOpacity(255, 0);
        bar->SetOpaqueBlit(1);
      }
      if (tree->AddChild(bar, 0) != 0) {
        delete bar;
        bar = nullptr;
      }
    }
    if (bar != nullptr) {
      if (CWidget* grip = Grip()) bar->GetLayout()->y = static_cast<float>(grip->GetHeight());
      // The widget ids depend on the kind of bar, but the control ids do not, so OnWidgetEvent has
      // just one OK and one Cancel to recognise.
      const uint32_t buttons[2] = {iconBar != 0 ? kControlPaneIconOkId : kControlPaneOkId,
                                   iconBar != 0 ? kControlPaneIconCancelId : kControlPaneCancelId};
      const uint32_t ids[2] = {kControlPaneOkId, kControlPaneCancelId};
      for (int i = 0; i < 2; ++i) {
        CWidget* widget = bar->FindChildById(buttons[i]);
        if (widget == nullptr) continue;
        auto* button = new CKV3PushButton();
        if (button == nullptr) continue;
        button->SetWidget(widget);
        button->SetOwner(this);
        button->SetControlId(ids[i]);
        // The caption is the text of the id; the icon bar's buttons show images instead.
        if (button->Attach(iconBar != 0 ? 0u : (i == 0 ? 3000000015u : 3000000014u)) != 0) {
          delete button;
          continue;
        }
        (void)AddControl(button);
      }
    }
    if (CWidget* t = GetTransformWidget())
      t->SetKeyDownCallback(&CKV3ControlPane::OnModalKeyDown, this);
  }
  handle_ = tree->FindChildById(kControlPaneHandleId);
  if (handle_ == nullptr) return 24;
  (void)AttachButton(handle_, kControlPaneHandleId);
  // Title: the text of the pane's own id, else of its title text id, else none.
  if (CWidget* t = GetTransformWidget()) {
    if (auto* title = dynamic_cast<CTxWidget*>(t->FindChildById(kPaneTitleTextId))) {
      gCString text = ControlPaneAppText(paneId);
      if (Missing(text) && titleTextId != 0xFFFFFFFFu) text = ControlPaneAppText(titleTextId);
      if (Missing(text)) {
        title->SetVisible(0, 0);
      } else {
        (void)title->SetText(text, 1, 0);
        title->SetVisible(1, 0);
      }
      titleWidth_ = title->GetWidth();
      // The offset is a number kept as text. A text of -3 moves the title by -3 vertically; an
      // absent text or 0 leaves it in place.
      const gCString offsetText = ControlPaneAppText(kControlPaneTitleOffsetText);
      if (!Missing(offsetText)) {
        const int32_t offset = offsetText.ToInt();
        if (offset != 0) (void)title->MoveBy(0, offset, 0);
      }
    }
  }
  if (CWidget* close = handle_->FindChildById(kControlPaneCloseId)) {
    // A modal pane is left through its bar or the keyboard, so its close button is hidden.
    if (modal != 0) {
      close->SetVisible(0, 0);
    } else {
      (void)AttachButton(close, kControlPaneCloseId);
    }
  }
  // Runs once the frame's parts are in the tree, so the hook can find them, and before the height
  // is fitted, so size changes it makes are counted.
  const gCStatus created = CreateControls(creationParameter);
  // A result of 2 is a success that skips the remaining steps: showing the handle, fitting the
  // height and colouring.
  if (created == 2) return 0;
  if (created != 0) return 24;
  if (showHandle != 0) handle_->SetVisible(1, 0);
  (void)FitHeightToContent(0);
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  return 0;
}

// Stacks the handle, content, grip and bar from top to bottom, placing each at the height reached
// so far. With heights 20, 300, 8 and 40 the content goes to 20, the grip to 320 and the bar to
// 328, and the pane becomes 368 high.
gCStatus CKV3ControlPane::FitHeightToContent(uint32_t redraw) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr || content_ == nullptr) return 0;
  int32_t height = 0;
  if (handle_ != nullptr && showHandle != 0) {
    height = handle_->GetHeight();
    (void)content_->SetY(height, 0);
  }
  // Hidden or inactive content takes no room, so the grip and bar move up to the handle.
  if (content_->IsVisible() != 0 && content_->IsActive() != 0) height += content_->GetHeight();
  if (CWidget* grip = Grip()) {
    (void)grip->SetY(height, 0);
    height += grip->GetHeight();
  }
  if (CWidget* bar = Bar()) {
    (void)bar->SetY(height, 0);
    height += bar->GetHeight();
  }
  (void)Resize(tree->GetWidth(), height, 0);
  if (redraw != 0) tree->Update();
  return 0;
}

// The derived pane sees the key first. If it returns 2 the key is finished, another nonzero status
// is passed on, and 0 lets Enter and Escape dismiss the pane.
gCStatus CKV3ControlPane::OnModalKeyDown(void* context, CWidget* widget, CWidget*& handledBy,
                                         uint32_t key) {
  auto* pane = static_cast<CKV3ControlPane*>(context);
  // Set before the hook runs, so the hook can still name another widget.
  handledBy = widget;
  const gCStatus asked = pane->OnKeyDown(widget, handledBy, key);
  if (asked == 2) return 0;
  if (asked != 0) return asked;
  if (IsHeldAnswerKey(key)) return 0;
  if (key == 13) return pane->Dismiss(kControlPaneOkId);
  if (key == 27) return pane->Dismiss(0);
  return 0;
}

// Lets the text field have the key first, through its earlier callback or its own handler. Enter
// and Escape dismiss the pane only if that returned 0 and the key is not one IsHeldAnswerKey
// accepts; otherwise the field's result stands.
gCStatus CKV3ControlPane::OnModalFieldKey(void* context, CWidget* widget, CWidget*& handledBy,
                                          uint32_t key) {
  const auto* chain = static_cast<const FieldKeyChain*>(context);
  CKV3ControlPane* pane = chain->pane;
  const gCStatus own = chain->next != nullptr
                           ? chain->next(chain->nextContext, widget, handledBy, key)
                           : widget->OnKeyDown(handledBy, key);
  if (own != 0 || (key != 13 && key != 27) || IsHeldAnswerKey(key)) return own;
  handledBy = widget;
  return pane->Dismiss(key == 13 ? kControlPaneOkId : 0);
}

gCStatus CKV3ControlPane::Open(uint32_t animate, uint32_t update, uint64_t openParameter,
                               gCCmdTarget* owner) {
  const gCStatus opened = CKV3Pane::Open(animate, update, openParameter, owner);
  // Chained after the base class has opened the pane, so text fields created during opening are
  // included. The test of open covers a pane that is already closed again.
  if (opened == 0 && modal != 0 && open != 0) ChainModalFieldKeys();
  return opened;
}

// Walks the whole widget tree with an explicit stack and puts OnModalFieldKey in front of each
// text field's key callback.
void CKV3ControlPane::ChainModalFieldKeys() {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return;
  std::vector<CWidget*> stack{tree};
  while (!stack.empty()) {
    CWidget* widget = stack.back();
    stack.pop_back();
    for (int32_t i = 0; i < widget->GetChildCount(); ++i) stack.push_back(widget->GetChild(i));
    if (dynamic_cast<CTxEdWidget*>(widget) == nullptr) continue;
    const WidgetEventCallback& own = widget->CallbackPair(WidgetCallbackKind::kKeyDown);
    // A field chained at an earlier opening is left alone. Otherwise its next callback would be
    // this same function, and the chain would grow with each opening.
    if (own.function == reinterpret_cast<WidgetCallbackFunction>(&OnModalFieldKey)) continue;
    auto chain = std::make_unique<FieldKeyChain>();
    chain->pane = this;
    chain->next = reinterpret_cast<WidgetKeyCallback>(own.function);
    chain->nextContext = own.context;
    widget->SetKeyDownCallback(&OnModalFieldKey, chain.get());
    // The widget holds only a raw pointer to the chain, and fieldKeys_ keeps it alive. The chains
    // sit on the heap, so growth of the list does not move them.
    fieldKeys_.push_back(std::move(chain));
  }
}

// Tells a click from a drag. Returns 0 if the button is released inside the box and 2 once the
// pane has been dragged.
int64_t CKV3ControlPane::DragHandleAfterThreshold() {
  CAppBase* app = GetApp();
  if (app == nullptr || handle_ == nullptr) return 0;
  HandleWait wait;
  app->GetPointerPosition(wait.start);
  HeldPress press;
  press.widget = handle_;
  press.entry = HeldPressEntry::kCapture;
  press.step = &StepHandleWait;
  press.context = &wait;
  const HeldPressEnd end = RunHeldPress(press);
  if (end != HeldPressEnd::kStopped || !wait.moved) return 0;  // a release first is a click
  // The drag starts from the original press point, not from where the pointer left the box, so the
  // distance already covered is counted.
  CWidget* handledBy = nullptr;
  (void)HandleDragAndScale(this, GetFrameWidget(), handledBy, wait.start);
  return 2;
}

namespace {

// Runs repeatedly while the grip is held. It always returns true, so it never ends the loop
// itself.
bool StepGripResize(void* context) {
  auto* r = static_cast<GripResize*>(context);
  IPoint now{};
  GetApp()->GetPointerPosition(now);
  const float dx = static_cast<float>(now.x - r->start.x);
  const float dy = static_cast<float>(now.y - r->start.y);
  if (!r->started) {
    // Nothing happens until the pointer is more than 4 away: offsets of 2 and 3 give about 3.6 and
    // wait, 3 and 3 give about 4.24 and start. Once started, smaller distances count too.
    if (std::sqrt(dx * dx + dy * dy) <= 4.0f) return true;
    r->started = true;
  }
  // A resting pointer causes no layout or redraw.
  if (now == r->last) return true;
  r->last = now;
  CXFormWidget* t = r->pane->GetTransformWidget();
  const float turns = t != nullptr ? t->GetRotation() : 0.0f;
  // Without a positive scale 1 is used, which also keeps the division below from dividing by zero.
  const float scale = t != nullptr && t->GetScale() > 0.0f ? t->GetScale() : 1.0f;
  // The rotation is in turns. The pointer's movement is projected onto the pane's own vertical
  // axis and divided by its scale. Unrotated at scale 2, moving down 30 adds 15; at a quarter turn
  // and scale 1 the result is -dx, so moving left 30 adds 30.
  const float a = -2.0f * std::numbers::pi_v<float> * turns;
  const int32_t d =
      static_cast<int32_t>(std::lround((std::sin(a) * dx + std::cos(a) * dy) / scale));
  // Computed from the height at the press, not the current one, so rounding does not add up during
  // the drag.
  const int32_t height = r->startHeight + d;
  // A height below the minimum is skipped rather than clamped, so the content keeps the last
  // height that was accepted.
  if (height != r->content->GetHeight() && height >= r->pane->minimumContentHeight) {
    (void)r->content->SetHeight(height, 0);
    (void)r->pane->OnContentResized();
    (void)r->pane->SetSize(r->pane->GetRootWidget()->GetWidth(), height + r->extra);
    r->pane->GetRootWidget()->Update();
  }
  return true;
}

}  // namespace

int64_t CKV3ControlPane::ResizeWithGrip() {
  CWidget* grip = Grip();
  CAppBase* app = GetApp();
  if (resizable == 0 || grip == nullptr || content_ == nullptr || app == nullptr) return 0;
  GripResize r{this,
               content_,
               {},
               {},
               content_->GetHeight(),
               HeightOf(handle_) + HeightOf(grip) + HeightOf(Bar())};
  app->GetPointerPosition(r.start);
  r.last = r.start;
  HeldPress press;
  press.widget = grip;
  press.entry = HeldPressEntry::kModal;
  press.step = &StepGripResize;
  press.context = &r;
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return 0;  // the pane may be gone
  (void)SavePlacement();
  // A press that never passed the threshold returns 0, as if the grip had not been dragged.
  return r.started ? 2 : 0;
}

// OnPaneMessage may settle a message before anything else: 2 ends it with a result of 0, 3 ends it
// with 2, and other nonzero values are returned as they are. Only 0 goes on to the handling below.
int64_t CKV3ControlPane::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const int64_t r = OnPaneMessage(id, a, b, flag);
  if (r == 2) return 0;
  if (r == 3) return 2;
  if (r != 0) return r;
  // Only these four come from a control, as a; every other message's a is the sender's own.
  const bool fromControl = id == control_msg::kPress || id == control_msg::kClick ||
                           id == control_msg::kRightClick || id == control_msg::kDragPhase;
  auto* control = fromControl ? reinterpret_cast<CKV2Control*>(a) : nullptr;
  const uint32_t controlId = control != nullptr ? control->GetControlId() : 0;
  switch (id) {
    case control_msg::kPress: {
      if (const int64_t own = OnControlPressed(control, b); own != 0) return own;
      if (controlId == kControlPaneHandleId) return DragHandleAfterThreshold();
      if (controlId == kControlPaneGripId) return ResizeWithGrip();
      return 0;
    }
    case control_msg::kClick: {
      if (const int64_t own = OnControlChanged(control, b); own != 0) return own;
      if (controlId == kControlPaneCloseId) {
        (void)Close(1, 1, 0);
      } else if (controlId == kControlPaneOkId || controlId == kControlPaneCancelId) {
        (void)Dismiss(controlId);
      }
      return 0;
    }
    case control_msg::kRightClick:
      // A nonzero result from the hook suppresses the title menu.
      if (OnControlRightClick(control, b) == 0 && controlId == kControlPaneHandleId) {
        if (PaneMenuShower shower = GetPaneMenuShower()) {
          const uint32_t reset = 3000000391u;
          CXFormWidget* t = GetTransformWidget();
          // Exact comparison is intended: the reset entry is put in the list only while scale and
          // rotation both equal their defaults.
          const bool atDefault =
              t != nullptr && t->GetScale() == defaultScale && t->GetRotation() == defaultRotation;
          shower(kPaneTitleMenu, atDefault ? &reset : nullptr, atDefault ? 1 : 0, this);
        }
      }
      return 0;
    case control_msg::kDragPhase: {
      const auto* event = reinterpret_cast<const ControlDragEvent*>(b);
      if (const int64_t own = OnControlDrag(control, event); own != 0) return own;
      if (event == nullptr) return 0;
      // Drag events for the handle are handled phase by phase, while the grip hands over to its
      // own loop, which runs until the press ends.
      if (controlId == kControlPaneHandleId) {
        CWidget* handledBy = nullptr;
        (void)HandleDragEvent(this, GetFrameWidget(), handledBy, event->point, event->phase);
        return 2;
      }
      if (controlId == kControlPaneGripId) return ResizeWithGrip();
      return 0;
    }
    case kMsgPaneShutDown:
      // Released as destruction would; destruction then finds nothing left.
      DeleteControls();
      // Both point into the tree that ReleaseContents gives up. Once null, FitHeightToContent,
      // OnSavePlacement and the drag code return without touching it.
      content_ = nullptr;
      handle_ = nullptr;
      ReleaseContents();
      return 0;
    case kMsgPaneMenuCommand: {
      const int64_t own = OnPopupCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
      // The hook's 2 means handled and is reported as 0.
      return own == 2 ? 0 : own;
    }
    default:
      return 0;
  }
}

// Only panes that show their handle are touched, so OnLeavePopup does not reveal a handle that was
// meant to stay hidden. The height is not fitted again.
gCStatus CKV3ControlPane::OnEnterPopup() {
  if (showHandle != 0 && handle_ != nullptr) handle_->SetVisible(0, 0);
  return 0;
}

gCStatus CKV3ControlPane::OnLeavePopup() {
  if (showHandle != 0 && handle_ != nullptr) handle_->SetVisible(1, 0);
  return 0;
}

gCStatus CKV3ControlPane::SetColour(uint32_t colour, uint32_t redraw) {
  CWidget* tree = GetRootWidget();
  if (tree != nullptr)
    if (auto* tint = dynamic_cast<CCoWidget*>(tree->FindChildById(kControlPaneColourId)))
      (void)tint->SetColour(colour, 0);
  // The controls are coloured before the hook runs, so a derived pane can adjust them afterwards.
  // The single update at the end covers all of it.
  for (CKV2Control* control : controls_) (void)control->SetColour(&colour);
  (void)ApplyValueToControls(colour);
  if (redraw != 0 && tree != nullptr) tree->Update();
  return 0;
}

// BuildContents reads this height back as savedContentHeight. After a shut-down content_ is null
// and the stored value stays as it was.
gCStatus CKV3ControlPane::OnSavePlacement(CKV3PanelState* state) {
  if (state != nullptr && content_ != nullptr) state->height = content_->GetHeight();
  return 0;
}
