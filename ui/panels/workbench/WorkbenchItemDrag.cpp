// The workbench's item presses: a press on an object or swatch item that moves more than 4
// pixels before the release drags the item to a new place in the workbench order or the pinned
// swatches, with a ghost under the pointer and a marker where it would land; the tray handle
// changes the tray's length.
#include <algorithm>
#include <cstdlib>

#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/DropMarker.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// Gives the pointer in the coordinates of `in`, or as the app reports it, unconverted, when `in`
// is null. With no app the point starts from 0, 0.
IPoint ItemDragPointer(const CWidget* in) {
  IPoint p{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(p);
  if (in != nullptr) in->WindowToLocal(p);
  return p;
}

struct ItemPressDetect {
  IPoint start{};
  bool moved = false;
};

// Runs while the button is held; returning false ends the hold with kStopped, which PressItem
// reads as a drag. Either axis alone is enough and the test is strict: with a threshold of 4, a
// press at 100, 100 is still a click at 104, 104 and becomes a drag at 105, 100.
bool StepItemPress(void* context) {
  auto* d = static_cast<ItemPressDetect*>(context);
  const IPoint p = ItemDragPointer(nullptr);
  if (std::abs(p.x - d->start.x) > wbi::kItemDragThreshold ||
      std::abs(p.y - d->start.y) > wbi::kItemDragThreshold) {
    d->moved = true;
    return false;
  }
  return true;
}

// Takes ownership of the widget: the region holds it on success, and it is deleted here on
// failure, so the caller never frees it. Null goes in and comes out, which lets a failed Create be
// passed straight in.
template <typename W>
W* AddToRegion(CWidget* region, W* widget) {
  if (widget == nullptr) return nullptr;
  if (region->InsertChild(widget, 0, 0) == kStatusOk) return widget;
  delete widget;
  return nullptr;
}

// Accepts null, so a ghost or marker that could not be made needs no check at the end of a drag.
void RemoveFromRegion(CWidget* widget) {
  if (widget != nullptr && widget->GetParent() != nullptr)
    (void)widget->GetParent()->DeleteChild(widget, 0);
}

// Moves and shows a ghost or marker; true when it moved.
bool ShowAt(CWidget* widget, IPoint at) {
  if (widget == nullptr) return false;
  const bool moved = widget->GetPosition().x != at.x || widget->GetPosition().y != at.y;
  if (moved) (void)widget->SetPosition(at.x, at.y, 0);
  if (widget->IsVisible() == 0) widget->SetVisible(1, 0);
  return moved;
}

// The ghost's place: centred on the pointer.
IPoint Centred(const CWidget* ghost, IPoint pointer) {
  return ghost != nullptr
             ? IPoint{pointer.x - ghost->GetWidth() / 2, pointer.y - ghost->GetHeight() / 2}
             : pointer;
}

// A marker placed at (along, across) of `from`, in the coordinates of `to`.
IPoint MarkerPlace(const CWidget* from, const CWidget* to, bool horizontal, int32_t along,
                   int32_t across) {
  // Along and across swap for a vertical bar: along 100, across 25 becomes the point 25, 100. The
  // conversion goes through window coordinates because `from` can scroll while `to`, which holds
  // the marker, stays put.
  IPoint at = horizontal ? IPoint{along, across} : IPoint{across, along};
  from->LocalToWindow(at);
  to->WindowToLocal(at);
  return at;
}

// State of one object drag, kept on DragObjectItem's stack for as long as RunHeldPress runs.
// DragObjectItem fills in the geometry once; StepObjectDrag then writes only last, target and
// computed. The cell is in pixels, while along counts the items in a line and across the lines in
// the area.
struct ObjectItemDrag {
  CKV4Workbench* workbench = nullptr;
  CWidget* region = nullptr;
  CWidget* area = nullptr;
  CWidget* ghost = nullptr;
  CWidget* marker = nullptr;
  bool horizontal = true;
  int32_t cell = 1;
  int32_t count = 0;
  int32_t along = 1;
  int32_t across = 1;
  int32_t from = -1;
  int32_t target = -1;
  bool computed = false;
  IPoint last{-100000, -100000};
};

bool StepObjectDrag(void* context) {
  auto* d = static_cast<ObjectItemDrag*>(context);
  const IPoint inArea = ItemDragPointer(d->area);
  // The position is compared in the area's coordinates, so a scroll counts as movement even under
  // a still pointer. When a page turn below shifts the area, the next step sees a new position and
  // can turn another page; once the area stops shifting, the steps go idle.
  if (inArea.x == d->last.x && inArea.y == d->last.y) return true;
  d->last = inArea;
  // Beyond the region's edges across the bar: a page back or forward.
  const IPoint inRegion = ItemDragPointer(d->region);
  const int32_t regionAcross = d->horizontal ? d->region->GetHeight() : d->region->GetWidth();
  const int32_t regionAlong = d->horizontal ? d->region->GetWidth() : d->region->GetHeight();
  const int32_t acrossInRegion = d->horizontal ? inRegion.y : inRegion.x;
  if (acrossInRegion <= 0)
    d->workbench->ScrollItems(0);
  else if (acrossInRegion >= regionAcross)
    d->workbench->ScrollItems(1);
  const IPoint p = ItemDragPointer(d->area);  // the area may have scrolled
  const int32_t c = d->cell;
  // A pointer past either end of the bar counts as being at that end, so the place below cannot go
  // negative.
  const int32_t along = std::clamp(d->horizontal ? p.x : p.y, 0, regionAlong);
  const int32_t across = d->horizontal ? p.y : p.x;
  const int32_t line = std::min({std::max(across / c, 0), d->across, d->count});
  int32_t place = along / c;
  // Past the first half of a cell (and 4 pixels) the item goes after it.
  if (along - place * c > c / 2 + 4) ++place;
  place = std::max(0, std::min(place, d->count - line * d->along));
  int32_t t = line * d->along + place;
  // The gap is counted with the dragged item still in its place. Taking it out moves the later
  // items down by one, so for an item at 1 the gaps 1 and 2 both mean staying at 1, and gap 4
  // means index 3.
  if (t > d->from) --t;
  d->target = std::max(line * d->along - 1, std::min(t, d->count));
  d->computed = true;
  bool moved = ShowAt(d->ghost, Centred(d->ghost, inRegion));
  if (d->marker != nullptr) {
    const int32_t markAlong = d->horizontal ? d->marker->GetWidth() : d->marker->GetHeight();
    const int32_t markAcross = d->horizontal ? d->marker->GetHeight() : d->marker->GetWidth();
    // ShowAt stands to the left of the `||` on purpose: the other way round, a ghost that had
    // moved would short-circuit the expression and the marker would not be placed.
    moved =
        ShowAt(d->marker, MarkerPlace(d->area, d->region, d->horizontal, place * c - markAlong / 2,
                                      line * c + c / 2 - markAcross / 2)) ||
        moved;
  }
  if (moved) d->region->Update();
  return true;
}

// The swatch counterpart of ObjectItemDrag. It has no computed flag, because a target still at -1
// already means that no place was chosen. The pitch is an item's width plus the gap, and the limit
// is the pixel length of a full line.
struct SwatchItemDrag {
  CKV4Workbench* workbench = nullptr;
  CWidget* tray = nullptr;
  CWidget* content = nullptr;
  CWidget* ghost = nullptr;
  CWidget* marker = nullptr;
  bool horizontal = true;
  int32_t pitch = 1;
  int32_t along = 1;
  int32_t limit = 0;
  int32_t from = -1;
  int32_t target = -1;
  IPoint last{-100000, -100000};
};

// The swatch widgets in the tray's content.
int32_t SwatchWidgetsIn(const CWidget* content) {
  int32_t n = 0;
  for (int32_t i = 0; i < content->GetChildCount(); ++i)
    if (content->GetChild(i)->GetId() == wbi::kSwatchItem) ++n;
  return n;
}

bool StepSwatchDrag(void* context) {
  auto* d = static_cast<SwatchItemDrag*>(context);
  const IPoint q0 = ItemDragPointer(d->content);
  if (q0.x == d->last.x && q0.y == d->last.y) return true;
  d->last = q0;
  const IPoint inTray = ItemDragPointer(d->tray);
  const int32_t trayAcross = d->horizontal ? d->tray->GetHeight() : d->tray->GetWidth();
  const int32_t acrossInTray = d->horizontal ? inTray.y : inTray.x;
  // An edge itself counts as outside, so the tray scrolls as soon as the pointer reaches it.
  if (acrossInTray <= 0)
    d->workbench->ScrollTray(0, 0, nullptr);
  else if (acrossInTray >= trayAcross)
    d->workbench->ScrollTray(1, 0, nullptr);
  const IPoint q = ItemDragPointer(d->content);  // the content may have scrolled
  const int32_t p = d->pitch;
  const int32_t along = std::clamp(d->horizontal ? q.x : q.y, 0, d->limit);
  const int32_t contentAcross = d->horizontal ? d->content->GetHeight() : d->content->GetWidth();
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow: a content 20 pixels across with a pitch of 24 would otherwise give -1.
  const int32_t line =
      std::clamp((d->horizontal ? q.y : q.x) / p, 0, std::max(0, contentAcross / p - 1));
  const int32_t count = SwatchWidgetsIn(d->content);
  int32_t place = along / p;
  // Unlike the object items there are no extra pixels here: with a pitch of 24, an offset of 12
  // stays before the item and 13 goes after it.
  if (along % p > p / 2) ++place;
  place = std::max(0, std::min(place, count - line * d->along));
  int32_t t = line * d->along + place;
  // As with objects, the index drops by one beyond the item's old place, since the item itself
  // leaves a gap there.
  if (t > d->from) --t;
  d->target = std::max(line * d->along - 1, std::min(t, count));
  bool moved = ShowAt(d->ghost, Centred(d->ghost, inTray));
  if (d->marker != nullptr) {
    const int32_t markAlong = d->horizontal ? d->marker->GetWidth() : d->marker->GetHeight();
    // Evaluated before `moved` for the same reason as in StepObjectDrag: the marker must be placed
    // even when the ghost has already moved.
    moved = ShowAt(d->marker,
                   MarkerPlace(d->content, d->tray, d->horizontal,
                               std::min(place, d->along) * p - markAlong / 2 + 2, line * p + 5)) ||
            moved;
  }
  if (moved) d->tray->Update();
  return true;
}

}  // namespace

// Runs the whole drag before it returns: RunHeldPress blocks while StepSwatchDrag updates d, and
// the pinned order is changed only afterwards. With fewer than two swatch items there is no order
// to change. A null widget is looked up by the swatch id.
int64_t CKV4Workbench::DragSwatchItem(uint32_t swatchId, CWidget* widget) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
  CWidget* tray = GetSwatchTray(0);
  CWidget* content = tray != nullptr ? tray->FindChildById(wbi::kTrayContent) : nullptr;
  if (swatchItems_.Count() < 2 || toolbox == nullptr || swatches == nullptr || content == nullptr)
    return 0;
  SwatchItemDrag d;
  const gCArray<uint32_t>& pinned = toolbox->PinnedSwatches();
  // The start index comes from the toolbox's pinned list, not from the tray's items, since
  // MovePinned works on that list. A swatch that is not pinned cannot be dragged.
  for (int32_t i = 0; i < pinned.Count(); ++i)
    if (pinned[i] == swatchId) d.from = i;
  if (d.from < 0) return 0;
  if (widget == nullptr) {
    CKV2Control* item = FindSwatchItem(swatchId);
    widget = item != nullptr ? item->GetWidget() : nullptr;
  }
  if (widget == nullptr || swatchItems_[0] == nullptr || swatchItems_[0]->GetWidget() == nullptr)
    return 0;
  d.workbench = this;
  d.tray = tray;
  d.content = content;
  d.horizontal = IsHorizontal();
  d.pitch = swatchItems_[0]->GetWidget()->GetWidth() + wbi::kTrayGap;
  const int32_t contentAlong = d.horizontal ? content->GetWidth() : content->GetHeight();
  // At least one item per line, so the line arithmetic still works in a very narrow tray, and no
  // more than there are items: 150 pixels at a pitch of 24 hold 6, but with 4 items the value is
  // 4.
  d.along = std::max(1, std::min(swatchItems_.Count(), contentAlong / d.pitch));
  d.limit = d.pitch * d.along;
  // The ghost: a chip of the swatch's colour; the drag goes on without it.
  if (const CKV3SwatchInfo* record = swatches->GetSwatchInfo(swatchId)) {
    CRoRectWidget* ghost = CRoRectWidget::Create(wbi::kSwatchGhost, nullptr, nullptr);
    // The top byte is forced to FF, whatever the record's colour holds there.
    if (ghost != nullptr) (void)ghost->SetFillColour(0xFF000000u | record->colour, 1, 0);
    d.ghost = AddToRegion(tray, ghost);
    // Hidden until ShowAt first places it, so it does not appear at 0, 0 before the pointer moves.
    // It sits in the tray, not in the content, and so stays out of SwatchWidgetsIn's count.
    if (d.ghost != nullptr) d.ghost->SetVisible(0, 0);
  }
  d.marker =
      AddToRegion(tray, MakeDropMarker(d.horizontal ? wbi::kMarkerAlong : wbi::kMarkerAcross));
  // Starting from the current position makes the first step idle, so a release without further
  // movement leaves the target at -1.
  d.last = ItemDragPointer(content);
  widget->SetOpacity(40, 1);
  // The item's widget may be destroyed while RunHeldPress runs, so its opacity is restored only if
  // the watch still finds it alive.
  CWidgetWatch dragged(widget);
  HeldPress hold;
  hold.widget = tray;
  hold.step = &StepSwatchDrag;
  hold.context = &d;
  (void)RunHeldPress(hold);
  if (dragged.Alive()) widget->SetOpacity(255, 0);
  RemoveFromRegion(d.ghost);
  RemoveFromRegion(d.marker);
  // A target of -1 or out of range moves nothing.
  (void)toolbox->MovePinned(swatchId, d.target);
  SyncSwatchItems(1, 1);
  return 0;
}

// Tells a click from a drag: returns 0 when the press ended as a click or could not be followed,
// and 2 once a drag has run, whether or not it changed the order. On the click path neither the
// control nor its widget is touched after the hold.
int64_t CKV4Workbench::PressItem(CKV2Control* control) {
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  if (widget == nullptr) return 0;
  ItemPressDetect detect;
  detect.start = ItemDragPointer(nullptr);
  HeldPress hold;
  hold.widget = widget;
  hold.owner = &control->Life();
  hold.step = &StepItemPress;
  hold.context = &detect;
  if (RunHeldPress(hold) != HeldPressEnd::kStopped || !detect.moved) return 0;  // a click
  const auto id = static_cast<uint32_t>(widget->GetUserData(0));
  // Anything that is not an object item is taken to be a swatch item, so only these two kinds of
  // control should be sent here.
  if (control->GetControlId() == wbi::kObjectItem)
    (void)DragObjectItem(id, widget);
  else
    (void)DragSwatchItem(id, widget);
  return 2;
}

int64_t CKV4Workbench::DragObjectItem(uint32_t objectId, CWidget* widget) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  CKV4ToolboxObject* object = toolbox != nullptr ? toolbox->FindObject(objectId) : nullptr;
  CWidget* area = ItemArea();
  if (object == nullptr || area == nullptr || itemRegion_ == nullptr) return 0;
  if (widget == nullptr) {
    CKV2Control* item = FindObjectItem(objectId);
    widget = item != nullptr ? item->GetWidget() : nullptr;
  }
  if (widget == nullptr) return 0;
  ObjectItemDrag d;
  d.workbench = this;
  d.region = itemRegion_;
  d.area = area;
  d.horizontal = IsHorizontal();
  d.count = objectItems_.Count();
  // Matched by widget, not by object id. If no item has this widget, from stays -1.
  for (int32_t i = 0; i < objectItems_.Count(); ++i)
    if (objectItems_[i] != nullptr && objectItems_[i]->GetWidget() == widget) d.from = i;
  // The ghost: a copy of the item with the object's thumbnail; the drag goes on without it.
  d.ghost = AddToRegion(itemRegion_, CWidget::Create(wbi::kObjectItem, nullptr, nullptr));
  if (d.ghost != nullptr) {
    d.ghost->SetVisible(0, 0);
    if (auto* thumbnail = dynamic_cast<CImWidget*>(d.ghost->FindChildById(wbi::kThumbnail))) {
      const IRect box{0, 0, 50, 50};
      (void)object->PrepareThumbnail(thumbnail, &box);
      (void)object->DrawThumbnail(thumbnail, 0);
    }
  }
  d.marker = AddToRegion(itemRegion_,
                         MakeDropMarker(d.horizontal ? wbi::kMarkerAlong : wbi::kMarkerAcross));
  // At least 1, because the steps divide by it.
  d.cell = std::max(1, widget->GetWidth());
  const int32_t areaAlong = d.horizontal ? area->GetWidth() : area->GetHeight();
  const int32_t areaAcross = d.horizontal ? area->GetHeight() : area->GetWidth();
  // An area 320 long with cells of 50 holds 6 items in a line; with only 4 items the value is 4.
  d.along = std::max(1, std::min(d.count, areaAlong / d.cell));
  d.across = areaAcross / d.cell;
  // A target counts only once the pointer moves after the drag began.
  d.last = ItemDragPointer(area);
  widget->SetOpacity(40, 1);
  CWidgetWatch dragged(widget);
  HeldPress hold;
  hold.widget = itemRegion_;
  hold.step = &StepObjectDrag;
  hold.context = &d;
  (void)RunHeldPress(hold);  // the order changes only at the release
  // The item's look is restored and the ghost and marker are removed before the order changes,
  // because the rebuild that follows may delete item widgets.
  if (dragged.Alive()) widget->SetOpacity(255, 0);
  RemoveFromRegion(d.ghost);
  RemoveFromRegion(d.marker);
  // The object may have gone during a tick.
  object = toolbox->FindObject(objectId);
  if (object != nullptr && d.computed && d.target != object->GetWorkbenchPosition())
    (void)toolbox->MovePinnedObject(object, d.target);  // its notice rebuilds the items
  itemRegion_->Update();
  return 0;
}

// Follows the handle until the release, adding each pointer movement to a running length: from
// 200, a move from 500 to 530 gives 230. The direction is read once at the start and holds for the
// whole drag.
int64_t CKV4Workbench::TrackTrayHandle(CKV2Control* control) {
  CWidget* tray = GetSwatchTray(0);
  if (control == nullptr || tray == nullptr) return 0;
  struct TrayTrack {
    CKV4Workbench* workbench;
    bool horizontal;
    int32_t length;
    int32_t last;
  } track{this, IsHorizontal(), IsHorizontal() ? tray->GetWidth() : tray->GetHeight(), 0};
  const IPoint p0 = ItemDragPointer(nullptr);
  track.last = track.horizontal ? p0.x : p0.y;
  HeldPress hold;
  hold.widget = control->GetWidget();
  hold.owner = &control->Life();
  hold.context = &track;
  hold.step = [](void* context) {
    auto* t = static_cast<TrayTrack*>(context);
    const IPoint p = ItemDragPointer(nullptr);
    const int32_t along = t->horizontal ? p.x : p.y;
    if (along == t->last) return true;
    // The length follows the pointer even where the applied length is held at a bound.
    t->length += along - t->last;
    t->last = along;
    // The running length can go below zero when the pointer is dragged far back. The size stored
    // is unsigned, so -10 is saved as 0 and does not wrap to a huge number.
    if (CKV4Toolbox* toolbox = CKV4Toolbox::Get())
      toolbox->SetWorkbenchSize(static_cast<uint32_t>(std::max(t->length, 0)));
    (void)t->workbench->SetTrayLength(t->length, 1, 0);  // 2: held at a bound
    return true;
  };
  (void)RunHeldPress(hold);
  return 0;
}
