// A marker of the gradient editor: its binding to a point, its look and place on the bar, and
// its drags, which change the working gradient directly and tick the application meanwhile.
#include <cmath>
#include <cstdint>

#include "framework/shell/CAppBase.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "ui/floating/gradients/CKV4GradientPane.h"
#include "ui/floating/gradients/CKV4GradientPoint.h"
#include "ui/floating/gradients/GradientIds.h"

namespace {

namespace gpi = gradient_ids;

constexpr gCStatus kMarkerBadParameter = 6;

// Colour and alpha points are numbered separately, so an index means something only together with
// its kind. Any kind other than kColour is looked up among the alpha points.
int32_t IndexInList(const CGradientDef& gradient, int32_t kind, uint32_t id) {
  return kind == CKV4GradientPoint::kColour ? gradient.FindColourPointIndex(id)
                                            : gradient.FindAlphaPointIndex(id);
}

int32_t ListCount(CGradientDef& gradient, int32_t kind) {
  return kind == CKV4GradientPoint::kColour ? gradient.ColourPoints().Count()
                                            : gradient.AlphaPoints().Count();
}

// The index must already be within the list of that kind; callers check it against 0 or ListCount
// first.
uint32_t IdAt(CGradientDef& gradient, int32_t kind, int32_t index) {
  return kind == CKV4GradientPoint::kColour ? gradient.ColourPoints()[index].id
                                            : gradient.AlphaPoints()[index].id;
}

// Halves go down to the lower pixel: a widget at 10 with width 21 has its centre at 20.5, which
// gives 20.
int32_t CentreX(const CWidget* widget) {
  const int32_t left = widget->GetPosition().x;
  const int32_t right = left + widget->GetWidth();
  return static_cast<int32_t>(std::floor((static_cast<double>(left) + right) / 2.0));
}

// The widget has to be visible before PositionMidpoint runs, because that method leaves a hidden
// marker where it is. A null marker is accepted, so callers can pass GetLink() unchecked.
void ShowAndPlace(CKV4GradientPoint* midpoint) {
  if (midpoint == nullptr || midpoint->GetWidget() == nullptr) return;
  midpoint->GetWidget()->SetVisible(1, 0);
  (void)midpoint->PositionMidpoint();
}

}  // namespace

// Halves go away from zero, since the cast cuts off the fraction after the shift: 2.5 becomes 3
// and -2.5 becomes -3.
int32_t GradientRound(double value) {
  return static_cast<int32_t>(value > 0.0 ? value + 0.5 : value - 0.5);
}

CKV4GradientPoint::CKV4GradientPoint(CKV4GradientPane* pane, CMaskWidget* widget)
    : pane_(pane), widget_(widget) {}

// A midpoint marker takes its kind from the point marker it is linked to, so without a link it
// counts as unbound.
int32_t CKV4GradientPoint::GetEffectiveKind() const {
  if (kind_ != kMidpoint) return kind_;
  return link_ != nullptr ? link_->GetKind() : kUnbound;
}

// For a midpoint this is the id of the linked point, whose record holds the midpoint value.
uint32_t CKV4GradientPoint::GetOwnerId() const {
  if (kind_ != kMidpoint) return pointId_;
  return link_ != nullptr ? link_->GetPointId() : kNoId;
}

// The index is searched by id on each call rather than stored, so it stays right when points
// change order. It is -1 without a working gradient or for an unbound marker.
int32_t CKV4GradientPoint::GetPointIndex() const {
  CGradientDef* gradient = pane_ != nullptr ? pane_->GetWorkingGradient() : nullptr;
  const int32_t kind = GetEffectiveKind();
  if (gradient == nullptr || kind == kUnbound) return -1;
  return IndexInList(*gradient, kind, GetOwnerId());
}

// The result is in the frame of the marker's parent, the same frame as the marker's own x, so the
// drags can compare the two directly.
IPoint CKV4GradientPoint::PointerOnBar() const {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  if (widget_ != nullptr && widget_->GetParent() != nullptr)
    widget_->GetParent()->WindowToLocal(at);
  return at;
}

gCStatus CKV4GradientPoint::Init(const KVPointHead* point, bool asMidpoint) {
  if (point == nullptr || pane_ == nullptr || widget_ == nullptr) return kMarkerBadParameter;
  // The point's reserved field tells the lists apart: 0 means a colour point, any other value an
  // alpha point.
  const int32_t pointKind = point->reserved == 0 ? kColour : kAlpha;
  if (asMidpoint) {
    kind_ = kMidpoint;
    // A midpoint keeps no id of its own; GetOwnerId reaches the point through link_ instead.
    pointId_ = kNoId;
    widget_->SetLeftDownCallback(&CKV4GradientPoint::OnMidpointMouseDown, this);
  } else {
    kind_ = pointKind;
    pointId_ = point->id;
    widget_->SetLeftDownCallback(&CKV4GradientPoint::OnPointMouseDown, this);
  }
  swatch_ = dynamic_cast<CCoWidget*>(
      widget_->FindChildById(asMidpoint ? gpi::kMidpointSwatch : gpi::kPointSwatch));
  if (swatch_ != nullptr) {
    // A colour swatch sits at the inset from the top, an alpha swatch at the same inset from the
    // bottom. With a marker 40 high, a swatch 10 high and inset 8, y is 8 for colour and 22 for
    // alpha.
    const int32_t inset = asMidpoint ? 11 : 8;
    // Alpha markers are the colour markers' mirror images.
    const int32_t y =
        pointKind == kColour ? inset : widget_->GetHeight() - inset - swatch_->GetHeight();
    (void)swatch_->SetPosition(swatch_->GetPosition().x, y, 0);
  }
  (void)UpdateSwatch(point);
  (void)widget_->ShowFrame(kind_ == kColour ? 1 : 2, 0, 0);
  (void)widget_->SetUserData(0, 0);
  // Midpoints start hidden, so the PositionMarker call below returns without needing a link.
  // ShowAndPlace is what later shows and places one during a drag.
  if (asMidpoint) widget_->SetVisible(0, 0);
  (void)widget_->Refresh(0);
  return PositionMarker(point);
}

// Passing null looks the point up by the marker's id. Midpoints have no swatch colour to follow
// and succeed without doing anything.
gCStatus CKV4GradientPoint::UpdateSwatch(const KVPointHead* point) {
  if (kind_ == kMidpoint) return kStatusOk;
  CGradientDef* gradient = pane_ != nullptr ? pane_->GetWorkingGradient() : nullptr;
  if (swatch_ == nullptr || gradient == nullptr) return kMarkerBadParameter;
  if (point == nullptr) point = gradient->FindPoint(pointId_);
  if (point == nullptr) return kMarkerBadParameter;
  uint32_t packed = 0xFF000000u;
  if (kind_ == kAlpha) {
    // Alpha is shown as an opaque grey: 0.5 gives 127.5, rounded to 128, and so 0xFF808080.
    const auto grey = static_cast<uint32_t>(
        GradientRound(static_cast<const KVAlphaPoint*>(point)->alpha * 255.0) & 0xFF);
    packed |= grey << 16 | grey << 8 | grey;
  } else {
    packed = pane_->PackedPointColour(*static_cast<const KVGradientPoint*>(point));
  }
  (void)swatch_->SetColour(packed, 0);
  swatch_->InvalidateContent(0);
  return kStatusOk;
}

// Null again means the point with the marker's id. Moving a point marker also moves the midpoints
// on both sides, since each is placed from its two neighbours.
gCStatus CKV4GradientPoint::PositionMarker(const KVPointHead* point) {
  if (kind_ == kMidpoint) return PositionMidpoint();
  CGradientDef* gradient = pane_ != nullptr ? pane_->GetWorkingGradient() : nullptr;
  if (gradient == nullptr || widget_ == nullptr) return kMarkerBadParameter;
  if (point == nullptr) point = gradient->FindPoint(pointId_);
  if (point == nullptr) return kMarkerBadParameter;
  CWidget* bar = widget_->GetParent();
  const int32_t barWidth = bar != nullptr ? bar->GetWidth() : 0;
  const int32_t w = widget_->GetWidth();
  // The marker's centre runs from pixel 10 to 11 short of the bar's width. With a bar of 221, a
  // marker of 11 and position 0.25, x is 200 * 0.25 + 10 - 5 = 55, putting the centre on pixel 60.
  const double x = static_cast<double>(barWidth - 21) * point->position + 10.0 - (w - 1) / 2;
  (void)widget_->SetX(GradientRound(x), 0);
  // This marker's link is the midpoint between the previous point and this one; the midpoint on
  // the other side belongs to the next point.
  if (link_ != nullptr) (void)link_->PositionMidpoint();
  if (CKV4GradientPoint* next = GetNextPointControl())
    if (next->GetLink() != nullptr) (void)next->GetLink()->PositionMidpoint();
  return kStatusOk;
}

gCStatus CKV4GradientPoint::PositionMidpoint() {
  if (kind_ != kMidpoint || widget_ == nullptr || widget_->IsVisible() == 0) return kStatusOk;
  CGradientDef* gradient = pane_ != nullptr ? pane_->GetWorkingGradient() : nullptr;
  if (gradient == nullptr || link_ == nullptr || link_->GetWidget() == nullptr)
    return kMarkerBadParameter;
  const int32_t kind = GetEffectiveKind();
  const int32_t index = IndexInList(*gradient, kind, link_->GetPointId());
  // The first point has no predecessor and so no gap to divide; this is a normal case, not an
  // error.
  if (index <= 0) return kStatusOk;
  CKV4GradientPoint* previous = pane_->FindPointControl(IdAt(*gradient, kind, index - 1));
  const KVPointHead* owner = gradient->FindPoint(link_->GetPointId());
  if (previous == nullptr || previous->GetWidget() == nullptr || owner == nullptr)
    return kMarkerBadParameter;
  const int32_t previousRight =
      previous->GetWidget()->GetPosition().x + previous->GetWidget()->GetWidth();
  const int32_t ownerLeft = link_->GetWidget()->GetPosition().x;
  // The gap is measured between the facing edges of the two point markers. With the previous right
  // edge at 60, the owner's left edge at 160, midpoint 0.5 and a width of 10, x is 50 + 60 - 5 =
  // 105.
  const double x = static_cast<double>(ownerLeft - previousRight) * owner->midpoint +
                   previousRight - widget_->GetWidth() / 2;
  (void)widget_->SetX(GradientRound(x), 0);
  return kStatusOk;
}

// Next means next in the gradient's list of the same kind. The last point, a midpoint and an
// unbound marker have none, which gives null.
CKV4GradientPoint* CKV4GradientPoint::GetNextPointControl() {
  if (kind_ == kMidpoint || kind_ == kUnbound) return nullptr;
  CGradientDef* gradient = pane_ != nullptr ? pane_->GetWorkingGradient() : nullptr;
  if (gradient == nullptr) return nullptr;
  const int32_t index = IndexInList(*gradient, kind_, pointId_);
  if (index < 0 || index + 1 >= ListCount(*gradient, kind_)) return nullptr;
  return pane_->FindPointControl(IdAt(*gradient, kind_, index + 1));
}

gCStatus CKV4GradientPoint::OnPointMouseDown(void* context, CWidget* widget, CWidget*& handledBy,
                                             IPoint) {
  handledBy = widget;
  auto* marker = static_cast<CKV4GradientPoint*>(context);
  if (marker != nullptr && marker->pane_ != nullptr) marker->DragPoint();
  return kStatusOk;
}

// A midpoint without a link has no point to write to, so its press is claimed but starts no drag.
gCStatus CKV4GradientPoint::OnMidpointMouseDown(void* context, CWidget* widget, CWidget*& handledBy,
                                                IPoint point) {
  handledBy = widget;
  auto* marker = static_cast<CKV4GradientPoint*>(context);
  if (marker != nullptr && marker->pane_ != nullptr && marker->link_ != nullptr)
    marker->DragMidpoint(point);
  return kStatusOk;
}

namespace {

// State carried between the steps of one point drag. The id is kept beside the marker so that each
// step can check that the pane still pairs them.
struct PointDrag {
  CKV4GradientPane* pane = nullptr;
  CKV4GradientPoint* marker = nullptr;
  int32_t kind = 0;
  uint32_t id = 0;
  int32_t oldIndex = 0;
  int32_t lastX = 0;
  // Number of pixels over which the position goes from 0 to 1; at least 1, because it is a
  // divisor.
  int32_t span = 1;
  uint32_t slider = 0;
};

bool StepPointDrag(void* context) {
  auto& d = *static_cast<PointDrag*>(context);
  CGradientDef* gradient = d.pane->GetWorkingGradient();
  // A tick may have loaded another gradient or removed the point: the drag ends then.
  if (gradient == nullptr || d.pane->FindPointControl(d.id) != d.marker) return false;
  const IPoint at = d.marker->PointerOnBar();
  // Without horizontal movement nothing is written, so a plain click selects the point and leaves
  // its position unchanged.
  if (at.x == d.lastX) return true;
  d.lastX = at.x;
  // The 10 pixels are the left margin that PositionMarker adds. With a span of 200, a pointer at
  // 60 gives 50 / 200 = 0.25, and one at 300 is held at 200 and gives 1.
  int32_t offset = at.x - 10;
  offset = offset < 0 ? 0 : (offset > d.span ? d.span : offset);
  const float position = static_cast<float>(offset) / static_cast<float>(d.span);
  if (gradient->FindPoint(d.id) == nullptr) return false;
  if (d.kind == CKV4GradientPoint::kColour)
    (void)gradient->SetColourPointPosition(d.id, position);
  else
    (void)gradient->SetAlphaPointPosition(d.id, position);
  (void)d.marker->PositionMarker();
  d.pane->SetSliderValue(d.slider, position);
  // Read after the new position is set, since passing a neighbour can change the point's place in
  // the list.
  const int32_t index = d.marker->GetPointIndex();
  if (index != d.oldIndex) {
    // A changed order changes which points are neighbours, so all midpoints of this kind are
    // hidden first and then only those beside the dragged point are shown again.
    for (CKV4GradientPoint* midpoint : d.pane->MidpointMarkers(d.kind))
      if (midpoint->GetWidget() != nullptr) midpoint->GetWidget()->SetVisible(0, 0);
    if (index > 0) ShowAndPlace(d.marker->GetLink());
    if (index >= 0 && index < ListCount(*gradient, d.kind) - 1)
      if (CKV4GradientPoint* next = d.marker->GetNextPointControl()) ShowAndPlace(next->GetLink());
    d.oldIndex = index;
  }
  (void)d.pane->RefreshPreview(1);
  return true;
}

// State of one midpoint drag. The values left and right are x positions of the marker's left edge,
// at which its centre would lie on that of the previous or the owning point.
struct MidpointDrag {
  CKV4GradientPane* pane = nullptr;
  CKV4GradientPoint* marker = nullptr;
  uint32_t ownerId = 0;
  int32_t lastX = 0;
  int32_t grab = 0;
  int32_t left = 0;
  int32_t right = 0;
  int32_t margin = 0;
};

bool StepMidpointDrag(void* context) {
  auto& d = *static_cast<MidpointDrag*>(context);
  CGradientDef* gradient = d.pane->GetWorkingGradient();
  if (gradient == nullptr || d.pane->FindPointControl(d.ownerId) == nullptr) return false;
  const IPoint at = d.marker->PointerOnBar();
  if (at.x == d.lastX) return true;
  d.lastX = at.x;
  // Subtracting the press offset keeps the grabbed spot of the marker under the pointer.
  int32_t x = at.x - d.grab;
  const int32_t low = d.left + d.margin;
  const int32_t high = d.right - d.margin;
  if (x > high) x = high;
  // The low limit is applied last and so wins if the limits cross because the markers are very
  // close or overlap.
  if (x < low) x = low;
  if (x == d.marker->GetWidget()->GetPosition().x) return true;
  (void)d.marker->GetWidget()->SetX(x, 0);
  const int32_t span = d.right - d.left;
  // With left 55, right 255 and margin 10, x stays within 65 to 245, so the value stays within
  // 0.05 and 0.95; x 105 gives 0.25.
  const float m = span != 0 ? static_cast<float>(x - d.left) / static_cast<float>(span) : 0.0f;
  // The point is looked up in every step instead of being kept as a pointer, because the gradient
  // may change between steps.
  KVPointHead* owner = gradient->FindPoint(d.ownerId);
  if (owner == nullptr) return false;
  owner->midpoint = ClampGradientUnit(m);
  d.pane->SetSliderValue(gpi::kMidpointSlider, m);
  (void)d.pane->RefreshPreview(1);
  return true;
}

}  // namespace

// Selects the marker, then runs StepPointDrag under a held press. The drag state lives on this
// stack frame, so the step may use it only until RunHeldPress returns.
void CKV4GradientPoint::DragPoint() {
  if (widget_ == nullptr) return;
  widget_->BringToFront(0);
  (void)pane_->SelectPointControl(this, 1);
  PointDrag d;
  d.pane = pane_;
  d.marker = this;
  d.kind = kind_;
  d.id = pointId_;
  d.oldIndex = GetPointIndex();
  d.lastX = PointerOnBar().x;
  CWidget* bar = widget_->GetParent();
  CWidget* holder = bar != nullptr ? bar->GetParent() : nullptr;
  d.span = (holder != nullptr ? holder->GetWidth() : 0) - 20;
  // A missing or very narrow holder would give zero or less and break the division in
  // StepPointDrag.
  if (d.span <= 0) d.span = 1;
  d.slider = kind_ == kColour ? gpi::kColourPosition : gpi::kAlphaPosition;
  HeldPress hold;
  hold.widget = widget_;
  hold.step = &StepPointDrag;
  hold.context = &d;
  (void)RunHeldPress(hold);
}

void CKV4GradientPoint::DragMidpoint(IPoint press) {
  CGradientDef* gradient = pane_->GetWorkingGradient();
  if (gradient == nullptr || widget_ == nullptr) return;
  const int32_t kind = GetEffectiveKind();
  const int32_t index = GetPointIndex();
  // Besides excluding the first point, this ensures that link_ is set: without a link the kind is
  // unbound and the index -1.
  if (index < 1) return;
  widget_->BringToFront(0);
  (void)pane_->SelectPointControl(this, 1);
  CKV4GradientPoint* previous = pane_->FindPointControl(IdAt(*gradient, kind, index - 1));
  if (previous == nullptr || previous->GetWidget() == nullptr || link_->GetWidget() == nullptr)
    return;
  MidpointDrag d;
  d.pane = pane_;
  d.marker = this;
  d.ownerId = link_->GetPointId();
  const int32_t half = widget_->GetWidth() / 2;
  // Taking half the marker's width from both centres turns them into left-edge positions, so the
  // step can compare them with x directly.
  d.left = CentreX(previous->GetWidget()) - half;
  d.right = CentreX(link_->GetWidget()) - half;
  // Keeps the midpoint 5 percent of the distance away from either neighbour: 200 pixels give a
  // margin of 10.
  d.margin = GradientRound(static_cast<double>(d.right - d.left) * 0.05);
  d.grab = press.x;
  d.lastX = PointerOnBar().x;
  HeldPress hold;
  hold.widget = widget_;
  hold.step = &StepMidpointDrag;
  hold.context = &d;
  (void)RunHeldPress(hold);
}
