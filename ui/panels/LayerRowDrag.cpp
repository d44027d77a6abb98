// Reordering the painting by dragging a layer row by its thumbnail: a floating copy follows the
// pointer, a marker shows where it lands, the list scrolls itself at the edges, and one move
// command goes out at the drop. A press that stays within 4 pixels selects the layer.
#include <algorithm>
#include <cstdlib>

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/FractalNoise.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "platform/Clock.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/PanelIds.h"

namespace {

namespace lrd = layer_pane_ids;

// Sent by DragLayerRow at the very start of a press, before the row is looked up and before it is
// known whether a drag will follow.
constexpr uint32_t kMsgRowPress = 0xFF001138u;
// The distance is compared with <=, so a move of 4 pixels is still a click and the fifth starts
// the drag. Only vertical movement counts.
constexpr int32_t kRowDragStart = 4;
// Compared with >, so on a millisecond clock at least 20 ms pass between two scroll steps, however
// often the step function is called.
constexpr uint32_t kScrollStepMs = 19;

uint64_t RowDragPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

// One step of the pair of multiply-with-carry generators that pick the drag's decoration.
uint32_t StepRowDragRandom(uint32_t& low, uint32_t& high) {
  // The low 16 bits are multiplied and the high 16 bits are added back as the carry. The added
  // constant keeps a zero state from sticking: from 0 the next value is 0x343FD.
  low = 0x343FDu + 36969u * (low & 0xFFFFu) + (low >> 16);
  high = 0x9E3779B9u + 18000u * (high & 0xFFFFu) + (high >> 16);
  return high ^ low;
}

// y of a widget's top in the viewport.
int32_t TopInViewport(const CWidget* widget, const CWidget* viewport) {
  // Adds up the tops along the parent chain and stops before the viewport, whose own top is not
  // counted. A thumbnail at 6 in a row at 120 in a list scrolled to -40 gives 86. If the viewport
  // is not an ancestor, the sum runs to the root.
  int32_t y = 0;
  for (const CWidget* w = widget; w != nullptr && w != viewport; w = w->GetParent())
    y += w->GetContentBounds().top;
  return y;
}

}  // namespace

// The state of one drag, shared by the function that waits for the release and the step function.
// It lives on the stack of DragLayerRow or DragGroupRow, so nothing may keep a pointer to it after
// they return.
struct LayerRowDragState {
  CKV3LayerPane* pane;
  CWidget* row;
  CImWidget* thumb;
  CWidget* decoration;
  IPoint press;
  int32_t index;
  int32_t count;
  // The pointer's screen y at the press. Only the difference from it is used, so the viewport's
  // place on the screen never has to be known.
  int32_t screenY0;
  int32_t viewportY0;  // the pointer's y in the viewport at the press
  // Where the start distance is measured from.
  int32_t y0;
  // The y of the previous step; the floating image is moved only when this changes.
  int32_t lastY;
  bool started;
  CImWidget* image;
  CWidget* marker;
  // State of the random pair, seeded by DragLayerRow alone; a group's drag never reads it.
  uint32_t low, high;
  // Pixels per scroll step, from 4 up to 40.
  int32_t speed;
  int32_t steps;
  uint32_t lastStep;
  // A group's drag: its begin and end marker, and the row pressed.
  bool group;
  // The begin marker has the higher index of the two, so the group covers groupEnd to groupBegin
  // inclusive.
  int32_t groupBegin;
  int32_t groupEnd;
};

// Adds the pointer's travel on the screen to the y stored at the press. With 86 stored and the
// pointer gone from 500 to 530, the answer is 116.
int32_t CKV3LayerPane::PointerInViewport(const LayerRowDragState& d) const {
  IPoint now{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(now);
  return d.viewportY0 + (now.y - d.screenY0);
}

// Runs repeatedly during the held press for both kinds of drag. It waits for the start distance,
// then moves the image, scrolls the list and updates the marker. It returns false only when the
// floating image or marker could not be set up, or the group's end was not found.
bool CKV3LayerPane::StepRowDrag(void* context) {
  auto* d = static_cast<LayerRowDragState*>(context);
  CKV3LayerPane* self = d->pane;
  // A single layer has nowhere to go, so its drag never starts and the release is handled as a
  // plain press.
  if (d->count < 2) return true;
  const int32_t y = self->PointerInViewport(*d);
  if (!d->started) {
    if (std::abs(y - d->y0) <= kRowDragStart) return true;
    if (!(d->group ? self->StartGroupDrag(*d, y) : self->StartRowDrag(*d, y))) return false;
    d->y0 = y;
    d->lastY = y;
  }
  // q is the wanted top of the image. For a layer, y includes the grab point inside the thumbnail,
  // which is taken off again. For a group, viewportY0 began as the row's top, so y already is the
  // image's top.
  const int32_t q = d->group ? y : y - d->press.y;
  if (y != d->lastY) (void)d->image->SetY(q, 0);
  d->lastY = y;
  const int32_t viewHeight = self->viewport_->GetHeight();
  // The list's top moves between minY and 0. A list of 500 in a viewport of 300 gives -200, where
  // its last row meets the viewport's bottom.
  const int32_t minY = viewHeight - self->list_->GetHeight();
  const bool taller = self->list_->GetHeight() > viewHeight;
  // Scrolling depends on the image's edges passing the viewport's, not on the pointer, and goes on
  // while the pointer rests there.
  const bool up = taller && q < 0;
  const bool down = taller && q + d->image->GetHeight() > viewHeight;
  if (up || down) {
    const uint32_t now = plat::MilliClock();
    // The unsigned difference stays right when the millisecond counter wraps.
    if (now - d->lastStep > kScrollStepMs) {
      d->lastStep = now;
      const int32_t at = self->list_->GetContentBounds().top;
      int32_t next = up ? at + d->speed : at - d->speed;
      if (up && next >= 1) next = 0;
      if (down && next < minY) next = minY;
      // At either end of the list nothing moves, and the step count and speed stop growing too.
      if (next != at) {
        (void)self->list_->SetY(next, 0);
        if (self->scrollBar_ != nullptr) self->scrollBar_->UpdateRange();
      }
      // Every fifth step adds 2 pixels, so the speed goes from 4 to 6 after five steps and reaches
      // 40 after ninety.
      if (++d->steps % 5 == 0) d->speed = std::min(d->speed + 2, 40);
    }
  } else {
    // Leaving the edge resets the acceleration, so the next scroll starts slowly again.
    d->speed = 4;
    d->steps = 0;
  }
  // Passing 0 and 0 for a single layer means that no range is excluded and the marker is always
  // shown. It is updated even when the pointer rests, because the list may have scrolled beneath
  // it.
  self->UpdateDropMarker(d->marker, d->image, self->list_, d->group ? d->groupBegin : 0,
                         d->group ? d->groupEnd : 0);
  if (self->GetContentWidget() != nullptr) self->GetContentWidget()->Update();
  return true;
}

// Builds the floating copy and the marker, and changes the row itself only after both are
// attached. On failure everything made here is removed, d stays as it was and the row looks
// untouched. On success the viewport holds the image and the list holds the marker, so both are
// later removed through their parents.
bool CKV3LayerPane::StartRowDrag(LayerRowDragState& d, int32_t y) {
  auto* image = new CImWidget();
  CImage* copy = image != nullptr ? new CImage(d.thumb->GetWidth(), d.thumb->GetHeight()) : nullptr;
  if (image == nullptr || copy == nullptr || !copy->IsAllocated()) {
    delete copy;
    delete image;
    return false;
  }
  if (CImage* source = d.thumb->GetImage()) (void)CopyImage(copy, source, false);
  (void)image->SetSize(d.thumb->GetWidth(), d.thumb->GetHeight(), 0);
  // A nonzero status means the widget did not take the image, so it is freed here. The drag then
  // goes on without a picture.
  if (image->SetImage(copy, 0, 0) != 0) delete copy;
  image->SetSipr(1);
  image->SetVisible(1, 0);
  (void)image->SetPosition(d.thumb->GetContentBounds().left, y - d.press.y, 0);
  // The lifted thumbnail casts a shadow; without one it is still dragged.
  if (auto* cast = new CWidgetEffectShadow()) {
    (void)cast->SetOpacity(170, 0);
    cast->SetRadius(5.0f);
    (void)cast->SetOffset({2, 2}, 0);
    if (image->SetEffectBehind(cast, 0, 0) != 0) delete cast;
  }
  CWidget* marker = LoadWidget(lrd::kDropMarker);
  // A marker that was not added still belongs to this function. Deleting a null marker is
  // harmless, so one branch serves both failures.
  if (marker == nullptr || list_->AddChild(marker, 0) != 0) {
    delete marker;
    delete image;
    return false;
  }
  // The marker is already a child of the list here, so it has to be removed through the list and
  // not deleted directly.
  if (viewport_->AddChild(image, 0) != 0) {
    (void)list_->DeleteChild(marker, 0);
    delete image;
    return false;
  }
  // The strip is made transparent and the thumbnail hidden while its copy floats; the restore step
  // in DragLayerRow undoes both.
  if (CWidget* strip = d.row->FindChildById(lrd::kStrip)) strip->SetOpacity(0, 0);
  // Shows the decoration when the low four bits equal 10, which is one value in sixteen.
  d.decoration->SetVisible((StepRowDragRandom(d.low, d.high) & 0xFu) == 10u ? 1 : 0, 0);
  d.thumb->SetVisible(0, 0);
  marker->SetVisible(1, 0);
  d.image = image;
  d.marker = marker;
  d.started = true;
  return true;
}

// Places the marker on the boundary where a drop would land, using the same DropIndexAt call as
// the drop itself so that both agree. The image is placed in the viewport and the marker in the
// list, hence the list's top is subtracted.
void CKV3LayerPane::UpdateDropMarker(CWidget* marker, const CWidget* image, CWidget* list,
                                     int32_t a, int32_t b) {
  if (marker == nullptr || image == nullptr || list == nullptr) return;
  int32_t count = 0;
  (void)ForwardToEngineNoFlag(kMsgLayerCount, RowDragPtr(this), RowDragPtr(&count));
  const int32_t centre = (image->GetContentBounds().top + image->GetContentBounds().bottom) / 2;
  CWidget* row = nullptr;
  const int32_t t = DropIndexAt(centre - list->GetContentBounds().top, image, &row);
  // With a range a to b the marker hides while t lies inside it. For a group from 7 down to 3 it
  // is hidden for t from 3 to 7 and shown at 2 or 8.
  marker->SetVisible(a == b || t > a || t < b ? 1 : 0, 0);
  int32_t line = 0;
  // t equal to the count means above the topmost layer, and the line stays at 0, the top of the
  // list. Higher indices are higher in the list, so t equal to the row's own index means its lower
  // edge, otherwise its upper edge.
  if (t < count) {
    if (row == nullptr) return;
    const auto rowIndex = static_cast<int32_t>(static_cast<uint32_t>(row->GetUserData(2)));
    line = t == rowIndex ? row->GetContentBounds().bottom : row->GetContentBounds().top;
  }
  // Centres the marker on the line: a marker 6 high for a line at 120 goes to 117.
  const int32_t y = line - marker->GetHeight() / 2;
  if (marker->GetContentBounds().top != y) (void)marker->SetY(y, 0);
}

// Handles a press on a layer's thumbnail from start to finish: it fills the drag state, waits in
// RunHeldPress while StepRowDrag does the moving, then selects, moves or restores.
gCStatus CKV3LayerPane::DragLayerRow(CWidget* thumbWidget, IPoint press) {
  const auto index = static_cast<int32_t>(static_cast<uint32_t>(thumbWidget->GetUserData(2)));
  uint32_t one = 1;
  (void)ForwardToEngine(kMsgRowPress, RowDragPtr(this), RowDragPtr(&one));
  // The widget passed in serves only for its index. Row and thumbnail are looked up after the
  // press message has gone out, and the drag uses those.
  CWidget* row = FindRow(index);
  auto* thumb =
      row != nullptr ? dynamic_cast<CImWidget*>(row->FindChildById(lrd::kThumbnail)) : nullptr;
  CWidget* decoration = row != nullptr ? row->FindChildById(lrd::kDecoration) : nullptr;
  if (thumb == nullptr || viewport_ == nullptr || list_ == nullptr || decoration == nullptr)
    return kStatusOk;
  int32_t count = 0;
  if (ForwardToEngineNoFlag(kMsgLayerCount, RowDragPtr(this), RowDragPtr(&count)) != 0)
    return kStatusOk;
  CAppBase* app = GetApp();
  if (app == nullptr) return kStatusOk;
  LayerRowDragState d{};
  d.pane = this;
  d.row = row;
  d.thumb = thumb;
  d.decoration = decoration;
  d.press = press;
  d.index = index;
  d.count = count;
  IPoint screen{};
  app->GetPointerPosition(screen);
  d.screenY0 = screen.y;
  // The press point is relative to the thumbnail, so adding the thumbnail's top gives the
  // pointer's y in the viewport.
  d.viewportY0 = TopInViewport(thumb, viewport_) + press.y;
  d.y0 = d.viewportY0;
  d.lastY = d.y0;
  uint16_t seed[2] = {0, 0};
  SeedRandomPair(seed);
  d.low = seed[0];
  d.high = seed[1];
  d.speed = 4;
  d.lastStep = plat::MilliClock();
  HeldPress hold;
  hold.widget = thumb;
  hold.step = &CKV3LayerPane::StepRowDrag;
  hold.context = &d;
  const HeldPressEnd end = RunHeldPress(hold);
  // On these two results the function leaves at once and touches neither the row nor the floating
  // image.
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return kStatusOk;
  if (!d.started) {
    (void)SendCommand(lrd::kCmdSelect, CommandParameter::Value(index), this);
    if (GetContentWidget() != nullptr) GetContentWidget()->Update();
    return kStatusOk;
  }
  // The drop position needs the image's bounds, so it is worked out before the image is deleted.
  const int32_t centre = (d.image->GetContentBounds().top + d.image->GetContentBounds().bottom) / 2;
  const int32_t t = DropIndexAt(centre - list_->GetContentBounds().top, d.image, nullptr);
  (void)viewport_->DeleteChild(d.image, 0);
  (void)list_->DeleteChild(d.marker, 0);
  const auto restore = [&]() {
    if (CWidget* strip = row->FindChildById(lrd::kStrip)) strip->SetOpacity(255, 0);
    thumb->SetVisible(1, 0);
    decoration->SetVisible(0, 0);
    if (GetContentWidget() != nullptr) GetContentWidget()->Update();
  };
  // The gaps directly below and above the layer both mean its present place: for layer 3 these are
  // 3 and 4. No command is sent for them.
  if (t == index || t == index + 1) {
    restore();
    return kStatusOk;
  }
  // t counts gaps with the layer still in place. Taking the layer out lowers the gaps above it by
  // one: moving 2 to gap 5 ends at index 4, while moving 5 to gap 2 ends at 2.
  const int32_t destination = index < t ? t - 1 : t;
  // A nonzero start value makes a missing UI host take the same restoring path as a refused move.
  uint32_t status = 24u;
  {
    // The painting and the panel show the new order together, never one layer at a time.
    BackdropUpdateHold mainHold(MainRoot());
    BackdropUpdateHold thumbHold(thumb);
    if (GetUiHost() != nullptr)
      status = SendCommand(lrd::kCmdMove,
                           CommandParameter::LayerTwoOp(index, static_cast<uint32_t>(destination)),
                           this);
  }
  if (status != 0) {
    restore();
    return kStatusOk;
  }
  (void)SendCommand(lrd::kCmdSelect, CommandParameter::Value(destination), this);
  (void)RebuildRows(0, 0);
  ScrollToLayer(destination, 0, 0);
  UpdatePaneAndMainWindow();
  return kStatusOk;
}

gCStatus CKV3LayerPane::OnThumbnailPressed(void* pane, CWidget* widget, CWidget*& handledBy,
                                           IPoint point) {
  handledBy = widget;
  return static_cast<CKV3LayerPane*>(pane)->DragLayerRow(widget, point);
}

namespace {

struct ListRightDrag {
  CWidget* list;
  CWidget* viewport;
  CKV3ScrollBar* bar;
  int32_t startY;
  int32_t pointerY0;
};

// Moves the list by the pointer's travel since the press. In a viewport of 300, a list of 500 that
// began at -50 and is dragged up by 200 would reach -250 and is held at -200.
bool StepListRightDrag(void* context) {
  auto* d = static_cast<ListRightDrag*>(context);
  IPoint now{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(now);
  const int32_t lowest = d->viewport->GetHeight() - d->list->GetHeight();
  const int32_t y = std::clamp(d->startY + (now.y - d->pointerY0), lowest, 0);
  if (y != d->list->GetContentBounds().top) {
    (void)d->list->SetY(y, 0);
    if (d->bar != nullptr) d->bar->UpdateRange();
    d->viewport->Invalidate(1);
  }
  return true;
}

}  // namespace

// Scrolls the list by dragging with the secondary button. A list that fits its viewport is left
// alone and handledBy stays unset; the same check keeps the lower limit below 0, as std::clamp
// needs.
gCStatus CKV3LayerPane::OnListRightDrag(void* pane, CWidget*, CWidget*& handledBy, IPoint) {
  auto* self = static_cast<CKV3LayerPane*>(pane);
  CWidget* list = self->list_;
  CWidget* viewport = self->viewport_;
  CAppBase* app = GetApp();
  if (list == nullptr || viewport == nullptr || app == nullptr ||
      list->GetHeight() <= viewport->GetHeight())
    return kStatusOk;
  handledBy = list;
  IPoint at{};
  app->GetPointerPosition(at);
  ListRightDrag d{list, viewport, self->scrollBar_, list->GetContentBounds().top, at.y};
  HeldPress hold;
  hold.widget = list;
  hold.step = &StepListRightDrag;
  hold.context = &d;
  hold.secondary = true;
  (void)RunHeldPress(hold);
  return kStatusOk;
}

gCStatus CKV3LayerPane::OnThumbnailRightClick(void* pane, CWidget* thumb, CWidget*& handledBy,
                                              IPoint) {
  auto* self = static_cast<CKV3LayerPane*>(pane);
  handledBy = thumb;
  HeldPress hold;
  hold.widget = thumb;
  hold.secondary = true;
  // There is no step function here; the call only waits for the button to come up, and the menu
  // opens on the release.
  if (RunHeldPress(hold) != HeldPressEnd::kReleased) return kStatusOk;
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  thumb->WindowToLocal(at);
  // Letting go outside the thumbnail cancels the menu.
  if (at.x < 0 || at.y < 0 || at.x >= thumb->GetWidth() || at.y >= thumb->GetHeight())
    return kStatusOk;
  const auto index = static_cast<int32_t>(static_cast<uint32_t>(thumb->GetUserData(2)));
  (void)self->ShowLayerMenu(lrd::kMenuRow, index, thumb);
  return kStatusOk;
}

// The group's counterpart of StartRowDrag: it finds the group's extent first, then attaches a
// loaded image and a marker. The group's row is not changed.
bool CKV3LayerPane::StartGroupDrag(LayerRowDragState& d, int32_t y) {
  // The group's end: the lowest index below its begin whose record closes this group.
  int32_t end = -1;
  // The walk does not stop at the first match, so the lowest matching index wins. A failed query
  // gives up before any widget exists.
  for (int32_t i = d.groupBegin - 1; i >= 0; --i) {
    LayerInfoRecord info;
    if (!AskInfo(i, info)) return false;
    if (info.type == 3 && info.header == d.groupBegin) end = i;
  }
  if (end < 0) return false;
  d.groupEnd = end;
  auto* image = dynamic_cast<CImWidget*>(LoadWidget(lrd::kGroupDragImage));
  CWidget* marker = image != nullptr ? LoadWidget(lrd::kDropMarker) : nullptr;
  if (image == nullptr || marker == nullptr) {
    delete marker;
    delete image;
    return false;
  }
  image->SetSipr(1);
  image->SetVisible(1, 0);
  (void)image->SetY(y, 0);
  auto* from = dynamic_cast<CTxWidget*>(d.row->FindChildById(lrd::kGroupName));
  auto* to = dynamic_cast<CTxWidget*>(image->FindChildById(lrd::kGroupName));
  // The floating image shows the group's name, copied from the row; without either text widget the
  // drag still works.
  if (from != nullptr && to != nullptr) {
    gCString name;
    from->GetText(name);
    (void)to->SetText(name, 1, 0);
  }
  if (list_->AddChild(marker, 0) != 0) {
    delete marker;
    delete image;
    return false;
  }
  marker->SetVisible(1, 0);
  if (viewport_->AddChild(image, 0) != 0) {
    (void)list_->DeleteChild(marker, 0);
    delete image;
    return false;
  }
  d.image = image;
  d.marker = marker;
  d.started = true;
  return true;
}

// Returns 0 when no drag started and 2 when one ran or the press ended with kGone or kQuit. The
// control's id is the index of the group's begin marker.
int64_t CKV3LayerPane::DragGroupRow(CKV2Control* control) {
  CWidget* row = control->GetWidget();
  CAppBase* app = GetApp();
  int32_t count = 0;
  if (row == nullptr || viewport_ == nullptr || list_ == nullptr || app == nullptr ||
      ForwardToEngineNoFlag(kMsgLayerCount, RowDragPtr(this), RowDragPtr(&count)) != 0)
    return 0;
  // The thumbnail, decoration, press point and index stay zero, since the group's path through
  // StepRowDrag does not read them.
  LayerRowDragState d{};
  d.pane = this;
  d.row = row;
  d.count = count;
  d.group = true;
  d.groupBegin = static_cast<int32_t>(control->GetControlId());
  d.speed = 4;
  IPoint screen{};
  app->GetPointerPosition(screen);
  d.screenY0 = screen.y;
  // Takes the row's top without the press point, so the image keeps its distance from the pointer.
  d.viewportY0 = TopInViewport(row, viewport_);
  d.y0 = d.viewportY0;
  d.lastY = d.y0;
  d.lastStep = plat::MilliClock();
  HeldPress hold;
  hold.widget = row;
  hold.owner = &control->Life();
  hold.step = &CKV3LayerPane::StepRowDrag;
  hold.context = &d;
  const HeldPressEnd end = RunHeldPress(hold);
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return 2;
  if (!d.started) return 0;
  BackdropUpdateHold mainHold(MainRoot());
  // Example for g = 7 and e = 3, a group of five: dropped at t = 1 the begin marker goes to 1 + 4
  // = 5 and the group fills 1 to 5; dropped at t = 10 it goes to 9 and fills 5 to 9.
  const int32_t g = d.groupBegin;
  const int32_t e = d.groupEnd;
  const int32_t centre = (d.image->GetContentBounds().top + d.image->GetContentBounds().bottom) / 2;
  int32_t t = DropIndexAt(centre - list_->GetContentBounds().top, d.image, nullptr);
  // A group never lands inside itself.
  if (t >= e && t <= g) t = g;
  (void)viewport_->DeleteChild(d.image, 0);
  (void)list_->DeleteChild(d.marker, 0);
  // A drop inside the group was turned into g above, so it ends here as well, with no command
  // sent.
  if (t == g || t == g + 1) {
    mainHold.Release();
    if (GetContentWidget() != nullptr) GetContentWidget()->Update();
    return 2;
  }
  // Moving down, the group keeps its size below the drop point.
  const int32_t destination = t < g ? t + (g - e) : t - 1;
  uint32_t status = 24u;
  {
    BackdropUpdateHold rowHold(row);
    if (GetUiHost() != nullptr)
      status = SendCommand(
          lrd::kCmdMove, CommandParameter::LayerTwoOp(g, static_cast<uint32_t>(destination)), this);
  }
  mainHold.Release();
  if (status == 0) {
    (void)RebuildRows(0, 0);
    ScrollToLayer(destination, 0, 1);
  } else {
    // After a refused move the row is shown and redrawn, and the list is not rebuilt.
    row->SetVisible(1, 0);
    row->Invalidate(0);
  }
  UpdatePaneAndMainWindow();
  return 2;
}
