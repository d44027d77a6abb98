/*
 * Shows its children scaled, rotated and moved as one surface. The children live in container_,
 * and most child calls are forwarded there. centre_, scale_ and rotation_ define the mapping
 * between container and local coordinates, while pivotOffset_ is the vector from the centre to the
 * point that scaling or turning can hold still. Scale and rotation changes are announced to a
 * listener that may refuse them, then stored, then applied or left for a later call. In window
 * mode the widget also shows, hides and moves the window of its backdrop parent.
 */
#include "framework/widgets/xform/CXFormWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/shell/CWinWindow.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/detail/XFormMaths.h"
#include "platform/Backend.h"

using namespace xform_detail;

CXFormWidget::CXFormWidget() : CImWidget(kXFormWidgetTypeTag), container_(this) {
  uint32_t colour = 0x00FFFFFFu;
  (void)SetColour(colour, 0);  // a plain store
  SetEventMask(0xFFFFFFFFu, 0);
}

CXFormWidget::~CXFormWidget() {
  // The children go with the container after this body: nothing they do may reach back here.
  container_.ForgetOwner();
}

// ---- Transform ----

FPoint CXFormWidget::Translation() const {
  // Outside window mode centre_ is in the same frame as GetPosition, so the position is taken off:
  // position (10, 20) and centre (60, 70) give (50, 50). In window mode centre_ is already local.
  if (windowMode_ != 0) return centre_;
  return FPointSubtract(centre_, ToFloat(GetPosition()));
}

FPoint CXFormWidget::Rotate(FPoint v, float turns) const {
  // Angles are in turns, not radians or degrees: 0.25 takes (10, 0) to (0, 10), which is clockwise
  // with y pointing down.
  const double a = static_cast<double>(turns) * 6.283185307179586;
  const double c = std::cos(a), s = std::sin(a);
  return {static_cast<float>(v.x * c - v.y * s), static_cast<float>(v.x * s + v.y * c)};
}

// Scaling and turning happen about the container's middle, so that is subtracted first. With a 200
// x 100 container, scale 0.5, rotation 0.25 and translation (50, 50), the point (200, 50) becomes
// (100, 0), (50, 0), (0, 50) and finally (50, 100).
FPoint CXFormWidget::ContainerToLocal(FPoint p) const {
  const FPoint half{static_cast<float>(container_.GetWidth()) * 0.5f,
                    static_cast<float>(container_.GetHeight()) * 0.5f};
  const FPoint d = FPointScale(FPointSubtract(p, half), scale_);
  return FPointAdd(Rotate(d, rotation_), Translation());
}

// Undoes ContainerToLocal step by step in reverse, so the two must be changed together. The
// division needs a scale other than zero; SetScale and ResizeToFit store only positive ones.
FPoint CXFormWidget::LocalToContainer(FPoint q) const {
  const FPoint half{static_cast<float>(container_.GetWidth()) * 0.5f,
                    static_cast<float>(container_.GetHeight()) * 0.5f};
  const FPoint d = Rotate(FPointSubtract(q, Translation()), -rotation_);
  return FPointAdd(FPointDivideScalar(d, scale_), half);
}

// The order follows the untransformed rectangle, clockwise from its top left. After a turn, out[0]
// need not be the topmost or leftmost point.
void CXFormWidget::TransformRectCorners(const FRect& r, FPoint out[4]) const {
  out[0] = ContainerToLocal({r.left, r.top});
  out[1] = ContainerToLocal({r.right, r.top});
  out[2] = ContainerToLocal({r.right, r.bottom});
  out[3] = ContainerToLocal({r.left, r.bottom});
}

FRect CXFormWidget::TransformRectBounds(const FRect& r) const {
  FPoint c[4];
  TransformRectCorners(r, c);
  // Starting from a real corner, not from zeros, keeps the origin out of the bounds. All four
  // corners count, since a turn can make any of them the extreme one.
  FRect out{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const FPoint& p : c) {
    out.left = std::min(out.left, p.x);
    out.top = std::min(out.top, p.y);
    out.right = std::max(out.right, p.x);
    out.bottom = std::max(out.bottom, p.y);
  }
  return out;
}

// ---- Setters ----

gCStatus CXFormWidget::Announce(uint32_t message, float value) {
  // The listener gets a copy: what it writes there never reaches the widget.
  float announced = value;
  // The listener receives this widget and the address of a local float, which is valid only during
  // the call.
  const int64_t answer =
      ForwardToUI(message, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)),
                  static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&announced)));
  if (answer == 0) return kStatusOk;
  // The low 32 bits of the answer become the status. An answer such as 0x100000000 has none set
  // there and would read as success, so it is turned into kStatusFailure.
  const auto code = static_cast<uint32_t>(answer);
  return code != 0 ? gCStatus(code) : kStatusFailure;
}

gCStatus CXFormWidget::Commit(uint32_t message, float value, float& field, FPoint centre,
                              FPoint offset) {
  // Nothing is stored until the listener accepts, so during the call it still sees the old values
  // and a refusal changes nothing. field is a reference to scale_ or rotation_, which is why
  // callers work out centre and offset beforehand.
  const gCStatus answer = Announce(message, value);
  if (answer != 0) return answer;
  centre_ = centre;
  pivotOffset_ = offset;
  field = value;
  redraw_ = 1;
  return kStatusOk;
}

gCStatus CXFormWidget::Finish(uint32_t apply, uint32_t update) {
  // ApplyTransform takes over the update request. With apply at 0 the new values are stored but
  // not applied, so a caller can change several of them and apply once at the end.
  if (apply != 0) return ApplyTransform(update);
  if (update != 0) Update();
  return kStatusOk;
}

gCStatus CXFormWidget::SetScale(float scale, uint32_t aboutPivot, uint32_t apply, uint32_t update) {
  if (!Finite(scale)) return kStatusBadParameter;
  const int32_t side = std::max(container_.GetWidth(), container_.GetHeight());
  // The larger side of the content never shrinks below 20 pixels.
  const float least = side > 0 ? 20.0f / static_cast<float>(side) : 0.001f;
  // A scale that is too small, zero or negative is raised to the limit and not refused: content of
  // 400 x 100 gives 20 / 400 = 0.05.
  if (scale < least) scale = least;
  // Compared after the limit, so an unchanged scale is not announced; Finish still runs.
  if (scale != scale_) {
    FPoint centre = centre_, offset = pivotOffset_;
    if (aboutPivot != 0) {
      // The pivot is held still and the centre moves around it. With centre (100, 100), offset
      // (10, 0) and scale going from 1 to 1.32, the pivot is (110, 100), the offset 13.2 and the
      // centre 96.8. That is rounded to 97 and the offset becomes 13, so the sum is still 110.
      const FPoint pivot = FPointAdd(centre_, pivotOffset_);
      offset = FPointScale(pivotOffset_, scale / scale_);
      centre = FPointSubtract(pivot, offset);
      const FPoint whole = ToFloat(RoundPoint(centre));
      // The pivot stays where it was: what rounding takes from the centre goes to the offset.
      offset = FPointAdd(offset, FPointSubtract(centre, whole));
      centre = whole;
    }
    const gCStatus answer = Commit(kXFormScaleMessage, scale, scale_, centre, offset);
    if (answer != 0) return answer;
  }
  return Finish(apply, update);
}

gCStatus CXFormWidget::SetRotation(float turns, uint32_t aboutPivot, uint32_t apply,
                                   uint32_t update) {
  if (!Finite(turns)) return kStatusBadParameter;
  const float rotation = ReduceTurns(turns);
  if (rotation != rotation_) {
    FPoint centre = centre_, offset = pivotOffset_;
    if (aboutPivot != 0) {
      const FPoint pivot = FPointAdd(centre_, pivotOffset_);
      // The stored offset already includes the current rotation, so only the difference is
      // applied. With centre (100, 100) and offset (10, 0), going from 0 to 0.25 gives offset (0,
      // 10) and centre (110, 90).
      const float delta = rotation - rotation_;
      offset = Rotate(pivotOffset_, delta);
      centre = FPointSubtract(pivot, offset);
    }
    const gCStatus answer = Commit(kXFormRotationMessage, rotation, rotation_, centre, offset);
    if (answer != 0) return answer;
  }
  return Finish(apply, update);
}

gCStatus CXFormWidget::SetPivot(FPoint unit) {
  if (!Finite(unit)) return kStatusBadParameter;
  const FPoint size{static_cast<float>(container_.GetWidth()),
                    static_cast<float>(container_.GetHeight())};
  // The unit point is a fraction of the container, with (0.5, 0.5) as its middle and a zero
  // offset. For 200 x 100, scale 0.5 and rotation 0.25, the point (1, 0.5) gives (100, 0), then
  // (50, 0), then (0, 50). Nothing moves on screen; the offset matters to later changes about the
  // pivot.
  const FPoint offset = Rotate(
      FPointScale(FPointMultiply(FPointSubtract(unit, {0.5f, 0.5f}), size), scale_), rotation_);
  // A finite point can still overflow when multiplied by size and scale, so the result is tested
  // as well.
  if (!Finite(offset)) return kStatusBadParameter;
  pivotOffset_ = offset;
  return kStatusOk;
}

gCStatus CXFormWidget::SetCentre(FPoint centre, uint32_t apply, uint32_t update) {
  if (!Finite(centre)) return kStatusBadParameter;
  // The pivot is kept as an offset from the centre, so it moves along. No listener is asked,
  // unlike for scale and rotation.
  centre_ = centre;
  return Finish(apply, update);
}

gCStatus CXFormWidget::MoveCentreBy(FPoint delta, uint32_t apply, uint32_t update) {
  const FPoint centre = FPointAdd(centre_, delta);
  // The sum is tested too, because two finite values can add up to infinity.
  if (!Finite(delta) || !Finite(centre)) return kStatusBadParameter;
  centre_ = centre;
  return Finish(apply, update);
}

gCStatus CXFormWidget::SetWindowMode(uint32_t flag, uint32_t update) {
  // Any nonzero flag becomes 1, so passing 2 while the mode is on does not count as a change.
  const uint32_t mode = flag != 0 ? 1 : 0;
  if (mode != windowMode_) {
    windowMode_ = mode;
    redraw_ = 1;
    // Translation reads centre_ differently in each mode, so the transform is applied at once.
    return ApplyTransform(update);
  }
  if (update != 0) Update();
  return kStatusOk;
}

void CXFormWidget::SetGestureParts(uint32_t pan, uint32_t scale, uint32_t rotate) {
  panGesture_ = pan;
  scaleGesture_ = scale;
  rotateGesture_ = rotate;
}

// ---- Size of the container ----

gCStatus CXFormWidget::ResizeAboutAnchor(int32_t width, int32_t height, uint32_t update) {
  const int32_t oldWidth = container_.GetWidth(), oldHeight = container_.GetHeight();
  // Without an old area there is no anchor point to hold, so the content is fitted afresh.
  if (oldWidth <= 0 || oldHeight <= 0) return ResizeToFit(width, height, update);
  if (width == oldWidth && height == oldHeight) {
    if (update != 0) Update();
    return kStatusOk;
  }
  // The subtraction is done in 64 bits, as the difference of two 32-bit sizes can overflow.
  const FPoint d{static_cast<float>(int64_t{width} - oldWidth),
                 static_cast<float>(int64_t{height} - oldHeight)};
  const gCStatus status = container_.SetSize(width, height, 0);
  if (status != 0) return status;
  // Keeps the anchor point where it was: with the default anchor the top edge stays.
  const FPoint move = FPointMultiply(FPointScale(d, scale_), FPointSubtract({0.5f, 0.5f}, anchor_));
  // With anchor (0.5, 0), scale 1, no rotation and a height going from 100 to 140, the centre
  // moves down by 40 x 0.5 = 20. The half height also grows by 20, so the top edge stays.
  centre_ = FPointAdd(centre_, Rotate(move, rotation_));
  if (update != 0) Update();
  const gCStatus applied = ApplyTransform(0);
  if (applied != 0) return applied;
  if (update != 0) Update();
  return kStatusOk;
}

gCStatus CXFormWidget::ResizeToFit(int32_t width, int32_t height, uint32_t update) {
  // The current size does nothing here but the optional update: scale, rotation and centre are not
  // reset.
  if (width != container_.GetWidth() || height != container_.GetHeight()) {
    const IPoint middle =
        windowMode_ != 0 ? IPoint{GetWidth() / 2, GetHeight() / 2} : RectCenter(GetContentBounds());
    // Only the width is fitted: a widget 300 wide with content 600 wide gets scale 0.5, whatever
    // the new height. Without a usable area the scale is 1, which also avoids a division by zero.
    const bool hasArea = GetWidth() > 0 && GetHeight() > 0 && width > 0;
    const float scale = hasArea ? static_cast<float>(GetWidth()) / static_cast<float>(width) : 1.0f;
    // Both announcements come before anything is stored, so that a refusal of either leaves
    // the widget as it was.
    gCStatus answer = Announce(kXFormScaleMessage, scale);
    if (answer != 0) return answer;
    // While the rotation 0 is announced the stored one holds the marker -1.0e23, for listeners
    // that tell a fitting from a turn; it is there for the announcement only.
    const float previous = rotation_;
    rotation_ = -1.0e23f;
    answer = Announce(kXFormRotationMessage, 0.0f);
    rotation_ = previous;
    if (answer != 0) return answer;
    // The size is set before the transform fields because it can fail; centre, scale and rotation
    // are then still the old ones.
    const gCStatus status = container_.SetSize(width, height, 0);
    if (status != 0) return status;
    centre_ = ToFloat(middle);
    scale_ = scale;
    rotation_ = 0.0f;
    redraw_ = 1;
    const gCStatus applied = ApplyTransform(update);
    if (applied != 0) return applied;
  }
  if (update != 0) Update();
  return kStatusOk;
}

// ---- Window mode ----

CBackdrop* CXFormWidget::WindowBackdrop() const {
  CWidget* parent = GetParent();
  // Null unless window mode is on and the direct parent is a backdrop, so callers can use the
  // result as the test for both.
  if (windowMode_ == 0 || parent == nullptr || parent->GetTypeTag() != kBackdropTypeTag) {
    return nullptr;
  }
  return dynamic_cast<CBackdrop*>(parent);
}

CWindowBase* CXFormWidget::BackdropWindow() const {
  CBackdrop* backdrop = WindowBackdrop();
  return backdrop != nullptr ? backdrop->GetWindowLink() : nullptr;
}

void CXFormWidget::MoveWindowTo(const IRect& bounds, uint32_t redraw) {
  CBackdrop* backdrop = WindowBackdrop();
  CWindowBase* window = backdrop != nullptr ? backdrop->GetWindowLink() : nullptr;
  if (window == nullptr) return;
  // WrapSub stands in for a plain minus because signed overflow on extreme bounds would be
  // undefined.
  const int32_t width = WrapSub(bounds.right, bounds.left);
  const int32_t height = WrapSub(bounds.bottom, bounds.top);
  // Recorded before the branch below, so it holds the last request whichever way the window is
  // moved, even if the system refuses it.
  requestedWindowBounds_ = bounds;
  auto* system = dynamic_cast<CWinWindow*>(window);
  plat::Backend* backend = plat::ActiveBackend();
  if (system == nullptr || system->GetHandle() == 0 || backend == nullptr) {
    // A window that is not the system's only knows its own placement.
    (void)window->SetBounds(bounds.left, bounds.top, width, height, redraw);  // as below
    return;
  }
  // Anywhere on the screen, other monitors included, as the pane was placed. A window the
  // system will not place or size stays as it is: nothing more can be done here.
  (void)backend->SetClientRect(system->GetHandle(),
                               plat::Rect{bounds.left, bounds.top, width, height},
                               backdrop->GetFrameFlag() != 0);
  if (redraw != 0) backend->InvalidateWindow(system->GetHandle());
}

void CXFormWidget::SetVisible(uint32_t visible, uint32_t redraw) {
  // The state is read before and after the base call, so the window is shown or hidden only when
  // visibility really changed.
  const uint32_t was = IsVisible();
  CImWidget::SetVisible(visible, redraw);
  if (windowMode_ == 0 || was == IsVisible()) return;
  if (CWindowBase* window = BackdropWindow()) {
    (void)window->Show(IsVisible());  // showing a window has no failure to pass on
  }
}

void CXFormWidget::Update() {
  // A failed redraw keeps its rectangles pending for the next update.
  (void)RenderContent();
  CImWidget::Update();
  // Outside window mode the pending bounds are left alone, not dropped.
  if (windowMode_ == 0 || RectIsEmpty(pendingWindowBounds_)) return;
  if (CWindowBase* window = BackdropWindow()) {
    IRect client;
    window->GetClientRect(client);
    // The move comes after the content is rendered and is skipped when the client area already
    // matches.
    if (client != pendingWindowBounds_) MoveWindowTo(pendingWindowBounds_, 1);
  }
  // Cleared even when no window was found, so each request is tried once.
  pendingWindowBounds_ = IRect{};
}

gCStatus CXFormWidget::RedrawContent(uint32_t redraw) {
  const gCStatus status = RenderContent();
  // Unlike Update, this passes a failed render on to the caller and skips the refresh.
  if (status != 0) return status;
  return Refresh(redraw);
}

// ---- Children: they live in the container ----

gCStatus CXFormWidget::AddChild(CWidget* child, uint32_t redraw) {
  // Children go into the container so that the transform applies to them; added to this widget
  // directly they would bypass it.
  return container_.AddChild(child, redraw);
}

CWidget* CXFormWidget::FindChildByName(const gCString& name) {
  // The base search runs first, so a match there hides one of the same name in the container.
  if (CWidget* own = CImWidget::FindChildByName(name)) return own;
  return container_.FindChildByName(name);
}

CWidget* CXFormWidget::FindChildById(uint32_t id) {
  if (CWidget* own = CImWidget::FindChildById(id)) return own;
  return container_.FindChildById(id);
}

uint32_t CXFormWidget::IndexOfChild(const CWidget* child) const {
  return container_.IndexOfChild(child);
}

// The container is asked because its SetFocusChild records the container itself as this widget's
// focus child.
CWidget* CXFormWidget::GetFocusChild() const { return container_.GetFocusChild(); }
void CXFormWidget::TakeFocus(uint32_t notify) { container_.TakeFocus(notify); }
void CXFormWidget::SetFocus(uint32_t notify) { container_.SetFocus(notify); }
int32_t CXFormWidget::GetChildCount() const { return container_.GetChildCount(); }
CWidget* CXFormWidget::GetChild(int32_t index) const { return container_.GetChild(index); }

// The index is the container's, the same numbering that GetChild and IndexOfChild use.
gCStatus CXFormWidget::DeleteChildAt(int32_t index, uint32_t update) {
  return container_.DeleteChildAt(index, update);
}

gCStatus CXFormWidget::DeleteChild(CWidget* child, uint32_t update) {
  (void)update;  // the container always updates when a child goes
  return container_.DeleteChild(child, 1);
}

gCStatus CXFormWidget::DeleteChildByName(const gCString& name, uint32_t update) {
  return container_.DeleteChildByName(name, update);
}

gCStatus CXFormWidget::DeleteChildById(uint32_t id, uint32_t update) {
  return container_.DeleteChildById(id, update);
}

gCStatus CXFormWidget::DeleteAllChildren(uint32_t update) {
  return container_.DeleteAllChildren(update);
}

gCStatus CXFormWidget::RemoveChildAt(int32_t index, uint32_t update) {
  return container_.RemoveChildAt(index, update);
}

gCStatus CXFormWidget::RemoveChild(CWidget* child, uint32_t update) {
  return container_.RemoveChild(child, update);
}

uint32_t CXFormWidget::CountWidgets() const { return container_.CountWidgets(); }

uint32_t CXFormWidget::BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) {
  // The widget's own answer (its children are in the container), then the container's.
  const uint32_t own = CImWidget::BroadcastMessage(message, param, value);
  // The first nonzero answer ends the broadcast, so the container then does not see the message.
  if (own != 0) return own;
  return container_.BroadcastMessage(message, param, value);
}
