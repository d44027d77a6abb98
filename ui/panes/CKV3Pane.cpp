/*
 * Builds, shows, resizes and tears down a pane: a transform widget holding a frame and a widget
 * tree loaded from resources. Create runs the OnCreating hook, builds the structure, puts it into
 * the caller's parent or a palette window of its own, and only then calls BuildContents. Later
 * messages enter at HandleMessage, where the derived pane's OnWidgetEvent has first say. Saved
 * scale, position and rotation come from the panel state manager, with defaults when there is no
 * state. ReleaseContents undoes the building, for the destructor as well as for a failed creation.
 */
#include "ui/panes/CKV3Pane.h"

#include <cmath>
#include <new>

#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTransitionWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/PaneRegistry.h"

namespace {

// May be null, so each caller here tests the result first.
CKV3PanelStateManager* PanelStates() { return GetUiDataManagers().GetPanelStates(); }

gCString PaneAppText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// The trees' resources seldom set the heartbeat flag on the widgets between a control and the
// pane: each widget that hooks the heartbeat (a button's hover and fade) opens the way to it.
void OpenHeartbeatPaths(CWidget* widget) {
  // Also covers a null child met in the recursion below.
  if (widget == nullptr) return;
  if ((widget->GetEventMask() & widget_event::kHeartbeat) != 0)
    widget->SetEventMask(widget_event::kHeartbeat, 1);
  for (int32_t i = 0; i < widget->GetChildCount(); ++i) OpenHeartbeatPaths(widget->GetChild(i));
}

}  // namespace

// Registered for the whole life of the object, even before Create has built anything.
CKV3Pane::CKV3Pane() { RegisterLivePane(this); }

CKV3Pane::~CKV3Pane() {
  // The derived part is already destroyed here, so virtual calls made during the release reach
  // this class's own versions. The pane leaves the live list only afterwards.
  ReleaseContents();
  (void)customData_.RemoveAll();
  UnregisterLivePane(this);
  // The panel states may outlive the UI host that would tell them.
  if (CKV3PanelStateManager* states = PanelStates()) states->ForgetPane(this);
}

// Each pointer is cleared as its object goes, so a second call finds nothing to delete twice. It
// copes with a half-built pane: tree, transform and window are each tested.
void CKV3Pane::ReleaseContents() {
  // The control works on a widget inside the frame, so it goes before the transform takes that
  // widget away.
  delete closeButtonControl_;
  closeButtonControl_ = nullptr;
  EndTransition();
  DeleteSpentTransition();
  if (widgetTree_ != nullptr) {
    // Taken out of its parent first; otherwise the transform would be left with a deleted child.
    if (widgetTree_->GetParent() != nullptr) (void)widgetTree_->DetachFromParent(0);
    delete widgetTree_;
    widgetTree_ = nullptr;
  }
  if (transform_ != nullptr) {
    // Modal entries and mouse capture refer to the transform by pointer, so they are dropped while
    // it still exists.
    PopModalEntriesTo(transform_);
    ForgetCapturedWidget(transform_);
    if (window_ != nullptr) {
      // The window's backdrop holds the transform widget and deletes it with itself.
      CPaletteWindow* window = window_;
      // Cleared before Destroy, so that code running during the destruction finds no window on
      // this pane.
      window_ = nullptr;
      window->Destroy();
    } else {
      // Without a window the transform sits in the caller's parent or nowhere. The parent must let
      // go of it before it is deleted here.
      if (transform_->GetParent() != nullptr) (void)transform_->DetachFromParent(0);
      delete transform_;
    }
    transform_ = nullptr;
    // The frame is the transform's child and has gone with it; only the pointer is left to clear.
    frame_ = nullptr;
    fadeStep_ = nullptr;  // an attachment of the transform widget
  } else if (window_ != nullptr) {
    CPaletteWindow* window = window_;
    window_ = nullptr;
    window->Destroy();
  }
  GiveBackModal();
  EndSuspendedState();
}

CWindowBase* CKV3Pane::GetPaneWindow() { return window_; }

uint32_t CKV3Pane::OnBroadcast(uint32_t, uint64_t, uint64_t) { return 0; }

// Returns null when none of the three kinds can be made from the id. The caller owns the result
// until a parent accepts it.
CWidget* CKV3Pane::LoadWidget(uint32_t id) {
  // A tree's root is a plain widget, a colour widget or an image widget, by what it shows.
  if (CWidget* widget = CWidget::Create(id, nullptr, nullptr)) return widget;
  if (CWidget* widget = CCoWidget::Create(id, nullptr, nullptr)) return widget;
  return CImWidget::Create(id, nullptr, nullptr);
}

CImWidget* CKV3Pane::LoadFrameWidget() { return CImWidget::Create(kPaneFrameId, nullptr, nullptr); }

// Ids 0 and 0xFFFFFFFF both mean that the pane has no saved state. Callers must then fall back on
// their defaults.
CKV3PanelState* CKV3Pane::GetPanelState() const {
  if (panelStateId == 0 || panelStateId == 0xFFFFFFFFu) return nullptr;
  CKV3PanelStateManager* states = PanelStates();
  return states != nullptr ? states->GetPanelState(panelStateId) : nullptr;
}

// A nonzero status from an override stops Create before anything is built, and Create reports it
// as kStatusPaneNotCreated.
gCStatus CKV3Pane::OnCreating(uint64_t) { return 0; }
// Runs when tree, frame and transform are in place, so an override can look up its widgets. Create
// hands a nonzero status back unchanged.
gCStatus CKV3Pane::BuildContents(uint64_t) { return 0; }
gCStatus CKV3Pane::OnResized(int32_t, int32_t) { return 0; }
gCStatus CKV3Pane::GetSizeLimits(WidgetLayout&, uint32_t&) { return 0; }
// 0 lets HandleMessage go on with its own handling; any other value ends the message there and
// becomes its result.
int64_t CKV3Pane::OnWidgetEvent(uint32_t, uint64_t, uint64_t, int32_t) { return 0; }
gCStatus CKV3Pane::OnFrameMouseDown(CWidget*, IPoint) { return 0; }
gCStatus CKV3Pane::OnOpening(uint32_t, uint32_t, uint64_t) { return 0; }
gCStatus CKV3Pane::OnCleanup(uint32_t, uint32_t, uint64_t) { return 0; }
gCStatus CKV3Pane::OnButton(uint64_t) { return 0; }
gCStatus CKV3Pane::OnAttached(gCCmdTarget*, CWidget*) { return 0; }
gCStatus CKV3Pane::OnSavePlacement(CKV3PanelState*) { return 0; }
gCStatus CKV3Pane::OnPointMessage(const IPoint&, uint32_t) { return 0; }
int64_t CKV3Pane::OnMenuCommand(uint32_t, uint32_t) { return 0; }
gCStatus CKV3Pane::SetColour(uint32_t, uint32_t) { return 0; }

gCStatus CKV3Pane::CreateStructure() {
  if (paneId == 0xFFFFFFFFu) return kStatusPaneNotCreated;
  widgetTree_ = LoadWidget(paneId);
  if (widgetTree_ == nullptr) return kStatusPaneNotCreated;
  bool haveFrameRect = false;
  IRect frameRect{};
  if (contentPlaceholderId != 0xFFFFFFFFu) {
    // The placeholder only marks where the frame goes: its bounds are taken, then it is hidden and
    // made inactive.
    if (CWidget* marker = widgetTree_->FindChildById(contentPlaceholderId)) {
      frameRect = marker->GetContentBounds();
      haveFrameRect = true;
      marker->SetVisible(0, 0);
      marker->SetActive(0);
    }
  }
  // Deletes all three separately, so it may run only while none of them is the child of another.
  // Members not yet made are null, which delete accepts.
  auto fail = [this]() {
    delete frame_;
    frame_ = nullptr;
    delete widgetTree_;
    widgetTree_ = nullptr;
    delete transform_;
    transform_ = nullptr;
    return kStatusPaneNotCreated;
  };
  transform_ = new CXFormWidget();
  if (transform_ == nullptr) return fail();
  transform_->SetEventMask(0xFFFFFFFFu, 0);
  if (transform_->ResizeToFit(widgetTree_->GetWidth(), widgetTree_->GetHeight(), 0) != 0)
    return fail();
  if (shadow != 0) {
    auto* effect = new CWidgetEffectShadow();
    if (effect != nullptr) {
      (void)effect->SetOpacity(110, 0);
      effect->SetRadius(3.0f);
      (void)effect->SetOffset({2, 2}, 0);
      // A nonzero status means that the transform did not take the effect, so it is still ours to
      // delete.
      if (transform_->SetEffectBehind(effect, 0, 0) != 0) delete effect;
    }
  }
  frame_ = LoadFrameWidget();
  if (frame_ == nullptr) return fail();
  frame_->SetVisible(1, 0);
  WidgetLayout* layout = frame_->GetLayout();
  if (!haveFrameRect) {
    // Kept at the pane's size by SetSize: a layout relative to the transform widget's
    // container would follow the container's own resizing order.
    frameCoversPane_ = true;
    layout->width = static_cast<float>(widgetTree_->GetWidth());
    layout->height = static_cast<float>(widgetTree_->GetHeight());
    layout->relativeWidth = layout->relativeHeight = 0;
    layout->insetWidth = layout->insetHeight = 0;
    (void)frame_->SetSize(widgetTree_->GetWidth(), widgetTree_->GetHeight(), 0);
  } else {
    const int32_t w = frameRect.right - frameRect.left, h = frameRect.bottom - frameRect.top;
    // A placeholder without area, say 0 by 40, hides the frame but keeps it, since the title bar
    // and the mouse callback still hang on it.
    if (w == 0 || h == 0) frame_->SetVisible(0, 0);
    (void)frame_->SetSize(w, h, 0);
  }
  layout->x = static_cast<float>(haveFrameRect ? frameRect.left : 0);
  layout->y = static_cast<float>(haveFrameRect ? frameRect.top : 0);
  (void)frame_->SetPosition(haveFrameRect ? frameRect.left : 0, haveFrameRect ? frameRect.top : 0,
                            0);
  frame_->SetLeftDownCallback(&CKV3Pane::HandleDragAndScale, this);
  if (titleBar != 0) {
    if (CWidget* bar = LoadWidget(kPaneTitleBarId)) {
      // The frame owns the bar once this returns 0; until then it must be deleted here.
      if (frame_->AddChild(bar, 0) != 0) {
        delete bar;
      } else {
        if (titleBarMenu != 0) bar->SetRightDownCallback(&CKV3Pane::OnTitleRightDown, this);
        bar->SetLeftDownCallback(&CKV3Pane::OnTitleLeftDown, this);
        if (CWidget* close = bar->FindChildById(kPaneCloseButtonId)) {
          // Only a modeless pane that asks for a close button gets a working one. With modal 1 and
          // closeButton 1 the else branch runs and removes the widget from the bar.
          if (modal == 0 && closeButton != 0) {
            auto* button = new CKV2Button();
            if (button != nullptr) {
              button->SetWidget(close);
              button->SetOwner(this);
              button->SetControlId(kPaneCloseButtonId);
              if (button->Attach(0) != 0) {
                delete button;
              } else {
                // HandleMessage compares a click's sender with this pointer to recognise the close
                // button.
                closeButtonControl_ = button;
              }
            }
          } else if (CWidget* parent = close->GetParent()) {
            (void)parent->DeleteChild(close, 0);
          }
        }
      }
    }
    if (titleTextId != 0xFFFFFFFFu) (void)SetTitle(PaneAppText(titleTextId), 0);
  }
  // If this fails the frame has no parent yet, so fail may delete it directly. That changes after
  // the call succeeds, as the next failure shows.
  if (transform_->AddChild(frame_, 0) != 0) return fail();
  if (transform_->AddChild(widgetTree_, 0) != 0) {
    // The frame is the transform widget's now and goes with it.
    frame_ = nullptr;
    return fail();
  }
  (void)transform_->ResizeToFit(widgetTree_->GetWidth(), widgetTree_->GetHeight(), 0);
  // A tree read from the resources takes its size only once it has a parent: the frame that
  // covers it follows now, or a pane that never resizes would stand without its background.
  if (frameCoversPane_ && (frame_->GetWidth() != widgetTree_->GetWidth() ||
                           frame_->GetHeight() != widgetTree_->GetHeight())) {
    // The layout is changed together with the size, so that a later layout pass does not bring
    // back the old measurements.
    layout->width = static_cast<float>(widgetTree_->GetWidth());
    layout->height = static_cast<float>(widgetTree_->GetHeight());
    (void)frame_->SetSize(widgetTree_->GetWidth(), widgetTree_->GetHeight(), 0);
  }
  // A saved scale wins over defaultScale, which Create has by then taken from the panel state
  // manager if its value was finite.
  const CKV3PanelState* state = GetPanelState();
  (void)transform_->SetScale(state != nullptr ? state->scale : defaultScale, 0, 1, 0);
  return 0;
}

// With a parent the pane lives inside that widget; with null it gets a palette window. Returns 0
// on success.
gCStatus CKV3Pane::Create(gCCmdTarget* owner, CWidget* parent, uint64_t creationParameter) {
  owner_ = owner;
  if (CKV3PanelStateManager* states = PanelStates()) {
    // Values that are no numbers come from damaged settings: the defaults stay.
    if (std::isfinite(states->GetPanelScale())) defaultScale = states->GetPanelScale();
    if (std::isfinite(states->GetPanelRotation())) defaultRotation = states->GetPanelRotation();
  }
  // Looked up before OnCreating, so panelStateId must be set before Create for the saved rotation
  // to be used.
  CKV3PanelState* state = GetPanelState();
  if (OnCreating(creationParameter) != 0) return kStatusPaneNotCreated;
  // Skipped when a transform already exists, for instance one that an OnCreating override has
  // built.
  if (transform_ == nullptr) {
    const gCStatus status = CreateStructure();
    if (status != 0) return status;
  }
  if (parent != nullptr) {
    if (transform_->GetParent() == nullptr && parent->AddChild(transform_, 0) != 0) {
      ReleaseContents();
      return kStatusPaneNotCreated;
    }
  } else {
    const gCStatus status = CreateWindow(nullptr);
    if (status != 0) return status;
    // Only a pane in its own window is turned; one inside a parent keeps its rotation.
    // HandleMessage applies the same rule.
    const float rotation = state != nullptr ? state->rotation : defaultRotation;
    if (rotation != 0.0f && window_ != nullptr) (void)transform_->SetRotation(rotation, 1, 0, 0);
  }
  if (fadeStep_ == nullptr) {
    fadeStep_ = new CTimeStep(1.0f, 1.0f, 2.5f, 0.01f, 1);
    // Here 0 means failure, the reverse of the status calls around it: the step was not attached
    // and must be deleted.
    if (fadeStep_ != nullptr && transform_->SetAttachment(0, fadeStep_) == 0) {
      delete fadeStep_;
      fadeStep_ = nullptr;
    }
  }
  // The callback holds a bare pointer to this pane, which is why DestroySelf clears it.
  transform_->SetHeartbeatCallback(&CKV3Pane::OnFadeTick, this);
  const gCStatus built = BuildContents(creationParameter);
  if (built != 0) return built;
  // The transform's own fade hooks the heartbeat too: the way opens up to whoever holds it.
  OpenHeartbeatPaths(transform_);
  if (window_ != nullptr || transform_->GetParent() != nullptr) ApplyDefaultPlacement(0);
  return 0;
}

// Does nothing and returns 0 if there is already a window, no transform, or a transform that sits
// in a parent.
gCStatus CKV3Pane::CreateWindow(const IPoint* size) {
  if (window_ != nullptr || transform_ == nullptr || transform_->GetParent() != nullptr) return 0;
  auto* window = new CPaletteWindow();
  if (window == nullptr) {
    ReleaseContents();
    return kStatusPaneNotCreated;
  }
  // A null size gives a 10 by 10 window to start with; a size of 300 by 200 gives the rectangle 0,
  // 0, 300, 200.
  IRect rect{0, 0, size != nullptr ? size->x : 10, size != nullptr ? size->y : 10};
  // The window deletes itself when it cannot be made.
  if (window->CreatePaletteWindow(rect, 0) == 0) return kStatusCreateFailed;
  // The saved position is used only when localPosition is 0.
  if (const CKV3PanelState* state = GetPanelState(); state != nullptr && state->localPosition == 0)
    (void)window->SetPosition(state->x, state->y, 0);
  auto* root = dynamic_cast<CWidget*>(window->GetRootWidget());
  // The pane's own frame and tree give the window its look; around them, and before the pane
  // opens, the window is see-through rather than the backdrop's default colour.
  if (auto* backdrop = dynamic_cast<CBackdrop*>(root)) backdrop->SetBackgroundColour(0x00000000u);
  // window_ is still unset here, so ReleaseContents deletes the transform itself instead of
  // expecting the window to do it.
  if (root == nullptr || root->AddChild(transform_, 0) != 0) {
    window->Destroy();
    ReleaseContents();
    return kStatusPaneNotCreated;
  }
  // Set only once the window holds the transform, because from now on ReleaseContents leaves the
  // transform's deletion to the window.
  window_ = window;
  (void)transform_->SetWindowMode(1, 0);
  (void)transform_->ApplyPlacement(0);
  (void)window_->Show(1);
  return 0;
}

gCStatus CKV3Pane::SetTitle(const gCString& text, uint32_t update) {
  if (frame_ == nullptr) return 0;
  // Trailing full stops are cut, so a menu-style text such as "New..." becomes "New". A text of
  // nothing but stops ends up empty.
  std::u16string title(text.Text());
  while (!title.empty() && title.back() == u'.') title.pop_back();
  if (auto* label = dynamic_cast<CTxWidget*>(frame_->FindChildById(kPaneTitleTextId))) {
    (void)label->SetText(gCString(title.c_str()), 1, 0);
    label->SetVisible(1, update);
  }
  return 0;
}

gCStatus CKV3Pane::DrawFrameImage() {
  if (frame_ == nullptr) return 0;
  // The source image is only read here and is not deleted; the frame gets a new image stretched to
  // its own size.
  CImage* source =
      CImage::Get(popup != 0 ? kPanePopupFrameImage : kPaneFrameImage, nullptr, nullptr);
  if (source != nullptr && frame_->GetWidth() > 0 && frame_->GetHeight() > 0) {
    auto* image = new CImage(frame_->GetWidth(), frame_->GetHeight());
    if (image != nullptr && image->IsAllocated() &&
        ResampleImageNineSlice(image, source, false) == 0 && frame_->SetImage(image, 0, 0) == 0) {
      image = nullptr;  // the frame's now
    }
    // Null after success, so this frees the image only when allocating, resampling or handing it
    // over failed.
    delete image;
  }
  (void)OnFrameImageDrawn();
  if (transform_ != nullptr) (void)transform_->ApplyPlacement(0);
  return 0;
}

// Sizes the tree, the covering frame and the transform, then redraws the frame's image to match. A
// frame placed by a placeholder keeps its size. OnResized is not called here; Resize does that.
gCStatus CKV3Pane::SetSize(int32_t width, int32_t height) {
  if (widgetTree_ == nullptr) return 0;
  (void)widgetTree_->SetSize(width, height, 0);
  // A frame that covers the whole pane grows with it.
  if (frame_ != nullptr && frameCoversPane_) {
    frame_->GetLayout()->width = static_cast<float>(width);
    frame_->GetLayout()->height = static_cast<float>(height);
    (void)frame_->SetSize(width, height, 0);
  }
  if (transform_ != nullptr) (void)transform_->ResizeAboutAnchor(width, height, 0);
  return DrawFrameImage();
}

gCStatus CKV3Pane::SetWidth(int32_t width) {
  return widgetTree_ != nullptr ? SetSize(width, widgetTree_->GetHeight()) : kStatusOk;
}

gCStatus CKV3Pane::SetHeight(int32_t height) {
  return widgetTree_ != nullptr ? SetSize(widgetTree_->GetWidth(), height) : kStatusOk;
}

gCStatus CKV3Pane::Resize(int32_t width, int32_t height, uint32_t update) {
  if (widgetTree_ == nullptr) return 0;
  // An unchanged size ends here, so OnResized and the redraw happen only on a real change.
  if (widgetTree_->GetWidth() == width && widgetTree_->GetHeight() == height) return 0;
  (void)SetSize(width, height);
  (void)OnResized(width, height);
  widgetTree_->Update();
  if (transform_ != nullptr) (void)transform_->RedrawContent(update);
  return 0;
}

int64_t CKV3Pane::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const int64_t r = OnWidgetEvent(id, a, b, flag);
  if (r != 0) return r;
  switch (id) {
    case kMsgPanePoint:
      if (b != 0) (void)OnPointMessage(*reinterpret_cast<const IPoint*>(b), 0);
      break;
    case kMsgWindowDragEnded:
      if (window_ != nullptr && ParamIsObject(a, window_)) {
        // Brings the pane back to full opacity after the drag. window_ is tested again afterwards,
        // before the new placement is saved.
        FadeTo(1.0f, -1, 0);
        if (window_ != nullptr) (void)SavePlacement();
      }
      break;
    case kMsgPaneSaveHideData:
      if (CWindowBase* main = GetMainWindow())
        (void)SaveHideData(dynamic_cast<CWidget*>(main->GetRootWidget()));
      break;
    case kMsgControlClick: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      // The null test matters: a pane without a close button has a null control, which a null
      // sender would otherwise match.
      if (control != nullptr && control == closeButtonControl_) {
        if (CKV3PanelStateManager* states = PanelStates()) states->ForgetPaneOnDrag(this);
        (void)Close(1, 1, 0);
      }
      break;
    }
    case kMsgPaneCapture:
      if (popup != 0 && transform_ != nullptr) (void)CBackdrop::PushCapture(transform_);
      break;
    case kMsgPaneColour:
      if (flag != 0 && b != 0) (void)SetColour(*reinterpret_cast<const uint32_t*>(b), 1);
      break;
    case kMsgPaneMenuCommand:
      // The one case whose own result is returned; the others fall through to 0.
      return OnTitleMenuCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    case kMsgPanelScale:
      if (scalable != 0 && b != 0 && transform_ != nullptr) {
        const float value = *reinterpret_cast<const float*>(b);
        // NaN would pass through std::clamp unchanged, so values that are not finite are dropped
        // first. Then 0.1 becomes 0.25 and 500 becomes 200.
        if (std::isfinite(value)) {
          (void)transform_->SetScale(std::clamp(value, 0.25f, 200.0f), 1, 1, 1);
          (void)KeepOnScreen(1);
        }
      }
      break;
    case kMsgPanelRotation:
      if (rotatable != 0 && b != 0 && window_ != nullptr && transform_ != nullptr) {
        // Limited to 0 through 1, so 1.5 is applied as 1.
        const float value = *reinterpret_cast<const float*>(b);
        if (std::isfinite(value))
          (void)transform_->SetRotation(std::clamp(value, 0.0f, 1.0f), 1, 1, 1);
      }
      break;
    default:
      break;
  }
  return 0;
}

// The owner is told first, while the pane is still whole. The heartbeat callback is removed before
// the host releases the pane, so no tick can reach it through the old pointer.
gCStatus CKV3Pane::DestroySelf() {
  if (owner_ != nullptr)
    (void)owner_->HandleMessage(kMsgPaneDestroyed, reinterpret_cast<uint64_t>(this), paneId, 1);
  if (transform_ != nullptr) transform_->SetHeartbeatCallback(nullptr, nullptr);
  return GetUiHost()->ReleasePane(this);
}

// Shades the given widget or, when that is null, a new white one that takes its place from layout.
// Returns null if a new one is wanted without a layout, or if the parent refuses the widget.
// Without a parent, a new widget belongs to the caller.
CWidget* CKV3Pane::AddShadedBackdrop(const WidgetLayout* layout, CWidget* parent, uint32_t flip,
                                     CWidget* widget) {
  bool made = false;
  if (widget == nullptr) {
    if (layout == nullptr) return nullptr;
    auto* shaded = new CCoWidget();
    if (shaded == nullptr) return nullptr;
    *shaded->GetLayout() = *layout;
    shaded->SetVisible(1, 0);
    shaded->SetOpaqueBlit(1);
    const uint32_t white = 0xFFFFFFFFu;
    (void)shaded->SetColour(white, 0);
    shaded->SetEventMask(0x55, 0);
    shaded->Name() = gCString(u"VI3P_Shaded");
    widget = shaded;
    made = true;
  }
  auto* gradient = new CWidgetEffectGradient();
  if (gradient != nullptr) {
    const uint32_t light = 0xFFFFFFFFu, dark = 0xFFE9E9E9u;
    // With flip 0 stop 0 is white and stop 1 grey; any other value swaps them.
    gradient->Gradient().SetStopColour(0, flip != 0 ? dark : light);
    gradient->Gradient().SetStopColour(1, flip != 0 ? light : dark);
    if (widget->SetEffect(gradient, 0, 0) != 0) delete gradient;
  }
  // A widget that already has a parent stays where it is. After a refusal only a widget made here
  // is deleted; the caller's own is left alone.
  if (parent != nullptr && widget->GetParent() == nullptr && parent->AddChild(widget, 0) != 0) {
    if (made) delete widget;
    return nullptr;
  }
  return widget;
}

// Enter (13) and Escape (27) both close the pane in the same way. For other keys handledBy is set
// to null and nothing else happens.
gCStatus CKV3Pane::OnEnterEscapeKey(void* context, CWidget* widget, CWidget*& handledBy,
                                    uint32_t key) {
  if (key != 13 && key != 27) {
    handledBy = nullptr;
    return 0;
  }
  handledBy = widget;
  // The context must have been registered as a CKV3Pane pointer, because the cast from void*
  // cannot adjust or check the type.
  return static_cast<CKV3Pane*>(context)->Close(1, 1, 0);
}

const CKV4DialogCustomData* CKV3Pane::FindCommandParam(uint32_t key) const {
  // The leading :: picks the free function; without it the name would find this one-argument
  // member and the call would not compile.
  return ::FindCommandParam(customData_, key);
}

// True only for Enter or Escape arriving as a key repeat: a first press of 13 gives false, holding
// it gives true, and key 65 gives false either way. Without an application object the answer is
// false.
bool IsHeldAnswerKey(uint32_t key) {
  const CAppBase* app = GetApp();
  return (key == 13 || key == 27) && app != nullptr && app->GetLastKeyRepeated() != 0;
}
