// Where a pane stands: its saved placement, the default placement, keeping a palette window on
// screen, floating a pane into a window of its own and docking it back, and the hide records.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/MonitorQueries.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/PaneRegistry.h"
#include "ui/panes/PaneRoom.h"

namespace {

int32_t RoundToPixel(float v) { return static_cast<int32_t>(std::lround(v)); }

// Panes opened one after another at one default place step down and right from each other.
constexpr int32_t kCascadeStep = 32;
constexpr int32_t kCascadeTries = 12;
constexpr int32_t kSameSpot = 6;

bool SameSpot(IPoint a, IPoint b) {
  return std::abs(a.x - b.x) <= kSameSpot && std::abs(a.y - b.y) <= kSameSpot;
}

// Whether a pane of `size` at `at` would lie on another: the same corner or the same centre.
bool Piles(IPoint at, IPoint size, const std::vector<IRect>& others) {
  const IPoint centre{at.x + size.x / 2, at.y + size.y / 2};
  return std::any_of(others.begin(), others.end(), [&](const IRect& o) {
    return SameSpot(at, {o.left, o.top}) ||
           SameSpot(centre, {(o.left + o.right) / 2, (o.top + o.bottom) / 2});
  });
}

// The windows of the other panes on screen.
std::vector<IRect> OtherPaneWindows(const CKV3Pane* self) {
  std::vector<IRect> out;
  for (int32_t i = 0; i < LivePaneCount(); ++i) {
    CKV3Pane* pane = LivePaneAt(i);
    if (pane == self || pane == nullptr || pane->GetPaletteWindow() == nullptr) continue;
    CXFormWidget* transform = pane->GetTransformWidget();
    if (transform == nullptr || transform->IsVisible() == 0) continue;
    out.push_back(pane->WindowRect());
  }
  return out;
}

// Palette windows place themselves only where the display lets a client place windows.
bool CanPlaceWindows() {
  const plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr || backend->CanPlaceWindows()) return true;
  NoteWindowPlacementUnavailable();
  return false;
}

}  // namespace

gCStatus CKV3Pane::SavePlacement() {
  if (popup != 0 || panelStateId == 0 || transform_ == nullptr) return 0;
  CKV3PanelState* state = GetPanelState();
  if (state == nullptr) return 0;
  const bool docked = dockHost_ != nullptr;
  if (!docked) {
    state->useDefaultPlacement = 0;
    state->rotation = transform_->GetRotation();
  }
  state->scale = transform_->GetScale();
  state->savedScale = transform_->GetScale();
  state->visible = transform_->IsVisible();
  state->localPosition = 1;
  const FPoint centre = transform_->GetCentre();
  IPoint at{RoundToPixel(centre.x), RoundToPixel(centre.y)};
  if (window_ != nullptr) {
    // In window mode the centre is kept from the widget's own corner in the window.
    IPoint origin{};
    window_->ClientToScreen(origin);  // gives the client area's screen origin
    // A move the display has not made yet is where the window stands.
    if (moveAsked_ && origin == movedFrom_) {
      origin = movedTo_;
    } else {
      moveAsked_ = false;
    }
    at = PointAdd(PointAdd(at, transform_->GetPosition()), origin);
    state->x = at.x;
    state->y = at.y;
    state->localPosition = 0;
  } else if (!docked) {
    state->x = at.x;
    state->y = at.y;
  }
  return OnSavePlacement(state);
}

void CKV3Pane::ApplyDefaultPlacement(uint32_t update) {
  if (transform_ == nullptr) return;
  placementPending_ = true;
  ownPlace_ = false;
  WidgetLayout layout{};
  uint32_t area = 4;
  const CKV3PanelState* state = GetPanelState();
  if (state != nullptr && state->useDefaultPlacement == 0 &&
      (window_ != nullptr) == (state->localPosition == 0)) {
    layout.x = static_cast<float>(state->x);
    layout.y = static_cast<float>(state->y);
    area = 0;
    if (window_ == nullptr) {
      // A position inside the parent: the centre as saved, relative to the parent.
      (void)transform_->SetCentre({layout.x, layout.y}, 1, update);
      return;
    }
  } else if (GetSizeLimits(layout, area) != 2) {
    layout.centreX = 1;
    layout.centreY = 1;
  }
  if (window_ != nullptr && !CanPlaceWindows()) return;
  (void)transform_->SetPlacement(layout, area, 0);
  (void)transform_->ApplyPlacement(update);
}

IRect CKV3Pane::WindowRect() const {
  IRect r{};
  if (window_ == nullptr) return r;
  window_->GetClientRect(r);
  // Where it was asked to go while the display still answers where it stood.
  if (moveAsked_ && IPoint{r.left, r.top} == movedFrom_) {
    r = {movedTo_.x, movedTo_.y, movedTo_.x + (r.right - r.left), movedTo_.y + (r.bottom - r.top)};
  }
  // At the size the transform widget last asked for: the display may still answer the size
  // the window had before (at first 10 x 10).
  const IRect asked = transform_ != nullptr ? transform_->GetRequestedWindowBounds() : IRect{};
  if (asked.right > asked.left && asked.bottom > asked.top) {
    r.right = r.left + (asked.right - asked.left);
    r.bottom = r.top + (asked.bottom - asked.top);
  }
  return r;
}

void CKV3Pane::MoveWindowKeepingSize(const IRect& r, IPoint to, uint32_t update) {
  // A move made at the backend's stale size would undo the pane's own resize.
  auto* system = dynamic_cast<CWinWindow*>(window_);
  plat::Backend* backend = plat::ActiveBackend();
  auto* root = dynamic_cast<CBackdrop*>(window_->GetRootWidget());
  IRect now;
  window_->GetClientRect(now);
  movedFrom_ = {now.left, now.top};
  movedTo_ = to;
  moveAsked_ = movedFrom_ != movedTo_;
  // A pane that placed its window itself (the floating colour picker, under the press that
  // opened it and still holds it) is moved as it moved itself: sent at its whole size in one
  // step, the picker lost the press it opened on.
  if (ownPlace_ || system == nullptr || system->GetHandle() == 0 || backend == nullptr) {
    (void)window_->SetPosition(to.x, to.y, update);
    return;
  }
  (void)backend->SetClientRect(system->GetHandle(),
                               plat::Rect{to.x, to.y, r.right - r.left, r.bottom - r.top},
                               root != nullptr && root->GetFrameFlag() != 0);
  if (update != 0) backend->InvalidateWindow(system->GetHandle());
}

gCStatus CKV3Pane::KeepOnScreen(uint32_t update) {
  if (window_ == nullptr || transform_ == nullptr || !CanPlaceWindows()) return 0;
  IRect bounds;
  GetMonitorWorkArea(bounds, window_->GetHandle());
  // The whole window: it reaches out around the pane as far as the pane's shadow does.
  const IRect r = WindowRect();
  if (r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
      r.bottom <= bounds.bottom)
    return 0;
  int32_t left = r.left, top = r.top;
  if (r.bottom > bounds.bottom) top -= r.bottom - bounds.bottom;
  if (r.right > bounds.right) left -= r.right - bounds.right;
  MoveWindowKeepingSize(r, {std::max(left, bounds.left), std::max(top, bounds.top)}, update);
  return 0;
}

gCStatus CKV3Pane::KeepClear(uint32_t update) {
  placementPending_ = false;
  // A pane inside the main window is placed by its parent's rules alone.
  if (window_ == nullptr || transform_ == nullptr || !CanPlaceWindows()) return 0;
  CWindowBase* main = GetMainWindow();
  auto* root = main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
  std::vector<PaneClearArea> areas;
  IRect inner{};
  if (root != nullptr) {
    if (PaneClearAreaSource source = GetPaneClearAreaSource()) source(areas);
    main->GetClientRect(inner);
    IPoint origin{0, 0};
    main->ClientToScreen(origin);
    for (PaneClearArea& a : areas)
      a.area = {a.area.left + origin.x, a.area.top + origin.y, a.area.right + origin.x,
                a.area.bottom + origin.y};
  }
  IRect screen;
  GetMonitorWorkArea(screen, window_->GetHandle());
  const IRect r = WindowRect();
  const IPoint size{r.right - r.left, r.bottom - r.top};
  const std::vector<IRect> others = OtherPaneWindows(this);
  for (const IRect& other : others) areas.push_back({other, false, true});
  IRect wanted = r;
  IPoint at = ChoosePanePlace(wanted, screen, inner, areas);
  for (int32_t i = 0; i < kCascadeTries && Piles(at, size, others); ++i) {
    wanted = {wanted.left + kCascadeStep, wanted.top + kCascadeStep, wanted.right + kCascadeStep,
              wanted.bottom + kCascadeStep};
    at = ChoosePanePlace(wanted, screen, inner, areas);
  }
  if (at != IPoint{r.left, r.top}) MoveWindowKeepingSize(r, at, update);
  return 0;
}

void CKV3Pane::KeepInPlace(uint32_t update) {
  // A pop-up stands where it was asked to, beside what it pops up from.
  if (placementPending_ && popup == 0) {
    (void)KeepClear(update);
  } else {
    (void)KeepOnScreen(update);
  }
}

gCStatus CKV3Pane::DetachToWindow() {
  if (window_ != nullptr || transform_ == nullptr) return 0;
  // These panes capture the backdrop's own image: they stay inside it on every backend.
  if (embedded != 0) return 0;
  CWidget* oldParent = transform_->GetParent();
  CKV3PanelState* state = GetPanelState();
  if (transform_->DetachFromParent(1) != 0) return 0;
  if (state != nullptr) {
    (void)transform_->SetRotation(state->rotation, 1, 0, 0);
    (void)transform_->SetScale(state->scale, 1, 0, 0);
  }
  (void)transform_->SetPivot({0.5f, 0.5f});
  (void)transform_->SetCentre({static_cast<float>(transform_->GetWidth() / 2),
                               static_cast<float>(transform_->GetHeight() / 2)},
                              0, 0);
  const IPoint size{transform_->GetWidth(), transform_->GetHeight()};
  if (CreateWindow(&size) != 0 || window_ == nullptr) {
    // Back where it was: a pane never ends up nowhere.
    if (transform_ != nullptr && transform_->GetParent() == nullptr && oldParent != nullptr)
      (void)oldParent->AddChild(transform_, 1);
    return 0;
  }
  (void)DrawFrameImage();
  (void)transform_->RedrawContent(0);
  ApplyDefaultPlacement(0);
  (void)OnDetached();
  if (dockHost_ != nullptr)
    (void)dockHost_->HandleMessage(kMsgPaneUndocked, reinterpret_cast<uint64_t>(this), 0, 1);
  (void)transform_->ApplyPlacement(1);
  (void)window_->Show(1);
  if (oldParent != nullptr) oldParent->Update();
  dockHost_ = nullptr;
  (void)SavePlacement();
  return 0;
}

gCStatus CKV3Pane::AttachToOwner(gCCmdTarget* host, CWidget* parent, uint32_t redraw) {
  if (window_ == nullptr || host == nullptr || parent == nullptr || transform_ == nullptr ||
      transform_->GetParent() == parent)
    return 0;
  parent->SetEventMask(0x200, 0);
  auto* backdrop = dynamic_cast<CBackdrop*>(parent->GetBackdrop());
  if (backdrop != nullptr) backdrop->SuspendUpdate(1);
  // The window's backdrop deletes what it holds: the transform widget leaves it first, and is
  // marked as no window root only once it has.
  if (transform_->MoveToParent(parent, 0) == 0) {
    (void)transform_->SetWindowMode(0, 0);
    (void)transform_->SetRotation(0.0f, 1, 1, 0);
    CPaletteWindow* window = window_;
    window_ = nullptr;
    window->Destroy();
    (void)OnAttached(host, parent);
    if (host->HandleMessage(kMsgPaneDocked, reinterpret_cast<uint64_t>(this), 0, 1) == 0) {
      dockHost_ = host;
      FadeTo(1.0f, 1, 0);
      fadeState_ = -1;  // nothing to finish: the pane stays shown in its new parent
      if (redraw != 0) parent->Update();
      (void)SavePlacement();
    }
  }
  if (backdrop != nullptr) backdrop->SuspendUpdate(0);
  return 0;
}

gCStatus CKV3Pane::SaveHideData(CWidget* root) {
  if (root == nullptr || transform_ == nullptr || transform_->IsVisible() == 0 || modal != 0)
    return 0;
  IRect r;
  if (window_ != nullptr) {
    window_->GetClientRect(r);
    IPoint origin{0, 0};
    window_->ClientToScreen(origin);
    r = {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
    // The window's client frame, then the main window's.
    IPoint mainOrigin{0, 0};
    if (CWindowBase* main = GetMainWindow()) main->ClientToScreen(mainOrigin);
    r = {r.left + origin.x - mainOrigin.x, r.top + origin.y - mainOrigin.y,
         r.right + origin.x - mainOrigin.x, r.bottom + origin.y - mainOrigin.y};
    root->WindowToLocalRect(r);
  } else {
    CWidget* parent = transform_->GetParent();
    if (parent == nullptr) return 0;
    r = transform_->GetContentBounds();
    if (parent != root) {
      parent->LocalToWindowRect(r);
      root->WindowToLocalRect(r);
    }
  }
  auto* record = new CKV3PanelHideData();
  if (record == nullptr) return 0;
  record->pane = this;
  record->area = r;
  (void)GetUiHost()->AddHideData(record);
  return 0;
}
