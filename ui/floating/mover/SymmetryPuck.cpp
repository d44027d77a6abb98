// The symmetry puck's building, its place over the canvas, its type icon and its menu, and their
// motion.
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"
#include "ui/floating/mover/MoverValues.h"

namespace {

namespace pk = puck_ids;

uint64_t PuckPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The button's type icon. The resources hold one mask widget of this id already (the font size
// control's mark), and the packer keeps one block of a kind and id: the puck makes its own.
CMaskWidget* TypeIconOf(CWidget* button) {
  if (auto* icon = dynamic_cast<CMaskWidget*>(button->FindChildById(pk::kIcon))) return icon;
  auto* icon = new CMaskWidget();
  if (icon == nullptr) return nullptr;
  icon->SetId(pk::kIcon);
  (void)icon->SetPosition((button->GetWidth() - 30) / 2, (button->GetHeight() - 30) / 2, 0);
  (void)icon->SetSize(30, 30, 0);
  (void)icon->SetColour(0xFF1E2228u, 0);
  icon->SetActive(0);  // presses and hovering belong to the button
  icon->SetVisible(1, 0);
  if (button->AddChild(icon, 0) != 0) {
    delete icon;
    return nullptr;
  }
  return icon;
}

}  // namespace

CKV4SymmetryPuck::CKV4SymmetryPuck() {
  paneId = pk::kPane;
  // Over the canvas, at the symmetry centre: it never floats in a window of its own.
  embedded = 1;
  titleBar = 0;
  closeButton = 0;
  titleBarMenu = 0;
  shadow = 0;
  destroyWhenClosed = 0;
}

CKV4SymmetryPuck::~CKV4SymmetryPuck() {
  for (CKV2Control* control : controls_) delete control;
  (void)controls_.RemoveAll();
}

CKV2Control* CKV4SymmetryPuck::FindPuckControl() const {
  for (CKV2Control* control : controls_)
    if (control != nullptr && control->GetControlId() == pk::kButton) return control;
  return nullptr;
}

CMaskWidget* CKV4SymmetryPuck::TypeIcon() const {
  CKV2Control* control = FindPuckControl();
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  return widget != nullptr ? dynamic_cast<CMaskWidget*>(widget->FindChildById(pk::kIcon)) : nullptr;
}

gCStatus CKV4SymmetryPuck::BuildContents(uint64_t) {
  // Nothing of a placement made before this tree carries over: the puck's place is the
  // symmetry centre's alone.
  ClearMotion();
  if (CImWidget* frame = GetFrameWidget()) {
    if (CImage* face = CImage::CreateFromResource(pk::kFace, nullptr, nullptr)) {
      if (frame->SetImage(face, 1, 0) != 0) delete face;
    }
  }
  CWidget* root = GetRootWidget();
  CWidget* widget = root != nullptr ? root->FindChildById(pk::kButton) : nullptr;
  if (widget != nullptr) {
    auto* button = new CKV3PushButton();
    if (button != nullptr) {
      button->SetWidget(widget);
      button->SetOwner(this);
      button->SetControlId(pk::kButton);
      if (button->Attach(pk::kButtonSetup) != 0 || controls_.Add(button) != 0) {
        delete button;
      } else if (CMaskWidget* icon = TypeIconOf(widget)) {
        icon->SetOpacity(120, 0);
        if (gCImageList8* list = gCImageList8::GetFromRes(pk::kIconList, nullptr, nullptr)) {
          if (icon->SetImageList(list) != 0) delete list;
        }
        (void)icon->SetSize(30, 30, 0);
      }
    }
  }
  // The glide and the icon's fade step on the heartbeat the tree already takes.
  if (root != nullptr) root->SetHeartbeatCallback(&CKV4SymmetryPuck::OnPuckHeartbeat, this);
  return SetColour(GetUiHost()->GetInterfaceTint(), 0);
}

gCStatus CKV4SymmetryPuck::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_)
    if (control != nullptr) (void)control->SetColour(&colour);
  if (redraw != 0 && GetRootWidget() != nullptr) GetRootWidget()->Update();
  return kStatusOk;
}

gCStatus CKV4SymmetryPuck::OnOpening(uint32_t, uint32_t, uint64_t) {
  for (CKV2Control* control : controls_)
    if (control != nullptr) (void)control->ResetState();
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  (void)UpdateTypeIcon(0, nullptr);
  // On the symmetry's centre, wherever that lies.
  KeepOwnPlace();
  (void)PlacePuck(0, nullptr, nullptr);
  return kStatusOk;
}

gCStatus CKV4SymmetryPuck::PlacePuck(uint32_t animate, const FPoint* centre,
                                     const FPoint* windowPoint) {
  CXFormWidget* transform = GetTransformWidget();
  if (transform == nullptr) return kStatusOk;
  // Points are taken in the backdrop's frame, the puck's parent: the symmetry guides report the
  // centre in their overlay, which covers the backdrop, and the canvas maps into its view.
  FPoint target{};
  if (windowPoint != nullptr) {
    const FPoint now = transform->GetCentre();
    if (RoundAway(now.x) == RoundAway(windowPoint->x) &&
        RoundAway(now.y) == RoundAway(windowPoint->y))
      return kStatusOk;
    target = *windowPoint;
  } else {
    CProjectInfo* painting = nullptr;
    (void)ForwardToEngineNoFlag(pk::kMsgFetchPainting, PuckPtr(this), PuckPtr(&painting));
    if (painting == nullptr) return kStatusOk;
    float normalised[2] = {0.5f, 0.5f};
    if (centre != nullptr) {
      normalised[0] = centre->x;
      normalised[1] = centre->y;
    } else {
      (void)ForwardToEngineNoFlag(pk::kMsgCentre, PuckPtr(this), PuckPtr(normalised));
    }
    target = {normalised[0] * static_cast<float>(painting->width),
              normalised[1] * static_cast<float>(painting->height)};
    (void)ForwardToEngineNoFlag(pk::kMsgCanvasToWindow, PuckPtr(this), PuckPtr(&target));
    CCanvas* canvas = nullptr;
    (void)ForwardToEngineNoFlag(pk::kMsgGetCanvas, PuckPtr(this), PuckPtr(&canvas));
    CWidget* view = canvas != nullptr ? canvas->GetViewWidget() : nullptr;
    CWidget* parent = transform->GetParent();
    if (view != nullptr && parent != nullptr) {
      IPoint p{RoundAway(target.x), RoundAway(target.y)};
      view->LocalToRoot(p);
      parent->RootToLocal(p);
      target = {static_cast<float>(p.x), static_cast<float>(p.y)};
    }
  }
  if (!std::isfinite(target.x) || !std::isfinite(target.y)) return kStatusOk;
  return MovePuckTo(target, animate);
}

gCStatus CKV4SymmetryPuck::UpdateTypeIcon(uint32_t animate, const int32_t* type) {
  CMaskWidget* icon = TypeIcon();
  if (icon == nullptr || icon->GetImageList() == nullptr) return kStatusOk;
  int32_t kind = -1;
  if (type != nullptr) {
    kind = *type;
  } else {
    (void)ForwardToEngineNoFlag(pk::kMsgType, PuckPtr(this), PuckPtr(&kind));
  }
  if (kind < 0 || kind > 4) return kStatusOk;
  const int32_t frame = kind == pk::kRadial ? 0 : 1;
  iconFrame_ = frame;
  return FadeIconTo(icon, frame, animate);
}

void CKV4SymmetryPuck::ShowMenu(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != pk::kButton) return;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return;
  CKV3MenuInfo request;
  request.menuId = pk::kMenu;
  request.anchor = control->GetWidget();
  (void)menus->ShowMenu(&request, this);  // a menu that cannot show is no failure of the puck
}

int64_t CKV4SymmetryPuck::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)flag;
  switch (id) {
    case control_msg::kPress: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control == nullptr || control != FindPuckControl()) return 0;
      // The press as it happened: the button's wait may have ticked before it reached us.
      pressAt_ = b != 0 ? *reinterpret_cast<const IPoint*>(b) : IPoint{};
      if (control->GetWidget() != nullptr) control->GetWidget()->LocalToWindow(pressAt_);
      havePress_ = b != 0;
      const int64_t handled = TrackPuck(control);
      return handled;
    }
    case control_msg::kClick: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control == nullptr || control != FindPuckControl()) return 0;
      ShowMenu(control);
      return 0;
    }
    case kMsgPaneShutDown:
      // The tree goes next: the button's control lets go of its widget first.
      ClearMotion();
      if (CWidget* root = GetRootWidget()) root->SetHeartbeatCallback(nullptr, nullptr);
      for (CKV2Control* c : controls_) delete c;
      (void)controls_.RemoveAll();
      return 0;
    case pk::kMsgType:
      if (b != 0) (void)UpdateTypeIcon(1, reinterpret_cast<const int32_t*>(b));
      return 0;
    case pk::kMsgGuideCentre:
      if (b != 0 && GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0)
        (void)PlacePuck(0, nullptr, reinterpret_cast<const FPoint*>(b));
      return 0;
    default:
      return 0;
  }
}

// ---- Motion: the glide to a new place and the icon's change of frame, stepped by the root
// widget's heartbeat on the clock. ----

namespace {

// The icon's resting opacity.
constexpr uint32_t kPuckIconOpacity = 120;

FPoint PuckWhole(FPoint p) {
  return {static_cast<float>(RoundAway(p.x)), static_cast<float>(RoundAway(p.y))};
}

}  // namespace

void CKV4SymmetryPuck::ClearMotion() {
  gliding_ = false;
  glide_.SetNow(0.0f);
  iconFade_.SetNow(1.0f);
  if (iconPhase_ != 0)
    if (CMaskWidget* icon = TypeIcon()) icon->SetOpacity(kPuckIconOpacity, 0);
  iconPhase_ = 0;
  iconNext_ = -1;
  if (CXFormWidget* transform = GetTransformWidget()) glideTo_ = transform->GetCentre();
}

gCStatus CKV4SymmetryPuck::MovePuckTo(FPoint target, uint32_t animate) {
  CXFormWidget* transform = GetTransformWidget();
  if (transform == nullptr) return kStatusOk;
  target = PuckWhole(target);
  glideTo_ = target;
  const FPoint now = transform->GetCentre();
  // Without a heartbeat to step it (no root) the puck could never arrive: it lands at once.
  if (animate == 0 || GetRootWidget() == nullptr || (now.x == target.x && now.y == target.y)) {
    gliding_ = false;
    glide_.SetNow(0.0f);
    transform->Invalidate(0);
    return transform->SetCentre(target, 1, 1);
  }
  // A glide under way goes on from where the puck stands now, without easing in again: a drag
  // asks for a new place at every move, and each new start from rest would hold the puck back.
  glideFrom_ = now;
  glide_.SetEaseMode(static_cast<uint32_t>(gliding_ ? EaseMode::kLinear : EaseMode::kSmoothstep));
  glide_.SetNow(0.0f);
  glide_.AnimateTo(1.0f);
  gliding_ = true;
  return kStatusOk;
}

gCStatus CKV4SymmetryPuck::StepGlide() {
  CXFormWidget* transform = GetTransformWidget();
  if (!gliding_ || transform == nullptr) return kStatusOk;
  const float t = glide_.Update();
  if (glide_.IsRunning() == 0) gliding_ = false;
  const FPoint at = gliding_ ? PuckWhole({glideFrom_.x + (glideTo_.x - glideFrom_.x) * t,
                                          glideFrom_.y + (glideTo_.y - glideFrom_.y) * t})
                             : glideTo_;
  const FPoint now = transform->GetCentre();
  if (at.x == now.x && at.y == now.y) return kStatusOk;
  transform->Invalidate(0);
  return transform->SetCentre(at, 1, 1);
}

gCStatus CKV4SymmetryPuck::FadeIconTo(CMaskWidget* icon, int32_t frame, uint32_t animate) {
  if (animate == 0 || GetRootWidget() == nullptr) {
    iconPhase_ = 0;
    iconNext_ = -1;
    iconFade_.SetNow(1.0f);
    icon->SetOpacity(kPuckIconOpacity, 0);
    return icon->ShowFrame(frame, 0, 1);
  }
  if (icon->GetFrame() == frame) {
    // Already showing, or coming up in, that frame: it comes (back) up in it.
    if (iconPhase_ == 1) {
      iconPhase_ = 2;
      iconFade_.AnimateTo(1.0f);
    }
    return kStatusOk;
  }
  iconNext_ = frame;
  if (iconPhase_ != 1) {
    // Dims from wherever the icon stands, also from half way up a change before.
    iconPhase_ = 1;
    iconFade_.AnimateTo(0.0f);
  }
  return kStatusOk;
}

gCStatus CKV4SymmetryPuck::StepIconFade() {
  if (iconPhase_ == 0) return kStatusOk;
  CMaskWidget* icon = TypeIcon();
  if (icon == nullptr) {
    iconPhase_ = 0;
    return kStatusOk;
  }
  float v = iconFade_.Update();
  v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  gCStatus status = kStatusOk;
  if (iconFade_.IsRunning() == 0) {
    if (iconPhase_ == 1) {
      status = icon->ShowFrame(iconNext_, 0, 0);
      iconPhase_ = 2;
      iconFade_.AnimateTo(1.0f);
    } else {
      iconPhase_ = 0;
      iconNext_ = -1;
    }
  }
  icon->SetOpacity(static_cast<uint32_t>(RoundAway(v * static_cast<float>(kPuckIconOpacity))), 1);
  return status;
}

gCStatus CKV4SymmetryPuck::OnPuckHeartbeat(void* context, CWidget*) {
  auto* self = static_cast<CKV4SymmetryPuck*>(context);
  if (self == nullptr) return kStatusOk;
  const gCStatus moved = self->StepGlide();
  const gCStatus faded = self->StepIconFade();
  return moved != kStatusOk ? moved : faded;
}
