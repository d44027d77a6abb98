// The toolbox panel's drags: a press on a cell that moves more than 4 pixels before the release
// becomes a drag with the cell's picture under the pointer and a marker where it would land;
// the content scrolls, faster the longer the pointer stays above or below it; the release moves
// the object in its holder or the swatch in the local list.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "platform/Clock.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/panels/DropMarker.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxDropIndex.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace {

namespace tpd = toolbox_panel_ids;

// The swatch panel's drag chip: the same look for the same swatch.
constexpr uint32_t kToolboxSwatchChip = 119058u;

struct ToolboxPressDetect {
  IPoint start{};
  bool moved = false;
};

// What one drag needs between steps. It lives on the stack of DragItem or DragSwatch for as long
// as RunHeldPress runs. The pointers own nothing: the image and the marker belong to the body once
// they are added.
struct ToolboxDragState {
  CKV4ToolboxPanel* panel = nullptr;
  CWidget* section = nullptr;
  CWidget* grid = nullptr;
  CWidget* body = nullptr;
  CWidget* image = nullptr;
  CImWidget* marker = nullptr;
  int32_t start = -1;
  int32_t target = -1;
  bool names = true;
  int32_t cell = 1;  // the grid layout's cell size, fixed for the drag
  // A position far from any real one, so that the first step counts as a move and places the
  // image.
  IPoint last{-100000, -100000};
  ToolboxAutoscroll scroll;
  IPoint screenAtPress{};
  IPoint rootAtPress{};
  bool swatch = false;
};

IPoint ToolboxPointer() {
  IPoint p{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(p);
  return p;
}

// Takes the point by value, so one root position can be converted into several widgets' frames.
IPoint RootIn(CWidget* widget, IPoint p) {
  widget->RootToLocal(p);
  return p;
}

// Settles who owns the widget: the body on success, otherwise it is deleted here. A null result is
// allowed, and the drag then runs without that picture or marker.
template <typename W>
W* AddOrDrop(CWidget* body, W* widget) {
  if (widget == nullptr) return nullptr;
  if (body->AddChild(widget, 0) == kStatusOk) return widget;
  delete widget;
  return nullptr;
}

}  // namespace

// Returning false ends the held press, and `moved` records that the distance ended it. Each axis
// is tested alone: with a threshold of 4, a move of 4 by 4 is still a press and one of 5 by 0 is a
// drag.
bool CKV4ToolboxPanel::StepDetect(void* context) {
  auto* d = static_cast<ToolboxPressDetect*>(context);
  const IPoint p = ToolboxPointer();
  if (std::abs(p.x - d->start.x) > tpd::kDragThreshold ||
      std::abs(p.y - d->start.y) > tpd::kDragThreshold) {
    d->moved = true;
    return false;
  }
  return true;
}

// Runs the press in two stages: the first waits for enough movement, the second is the drag
// itself. Both run inside this call, so 2 is returned only once the drag is over; a press released
// without moving far enough returns 0.
int64_t CKV4ToolboxPanel::OnControlPressed(CKV2Control* control, uint64_t data) {
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  if (id == tpd::kMenuButton) return ShowPanelMenu(control) == kStatusOk ? 2 : 0;
  if (id != tpd::kItemCell && id != tpd::kSwatchCell) return 0;
  CWidget* cell = control->GetWidget();
  if (cell == nullptr) return 0;
  ToolboxPressDetect detect;
  detect.start = ToolboxPointer();
  HeldPress hold;
  hold.widget = cell;
  hold.owner = &control->Life();
  hold.step = &CKV4ToolboxPanel::StepDetect;
  hold.context = &detect;
  if (RunHeldPress(hold) != HeldPressEnd::kStopped || !detect.moved) return 0;
  // The same press is kept in two frames: the pointer on the screen, and the point given in
  // `data`, converted from the cell to the root. Without `data` the cell's top left stands in for
  // it.
  pressScreen_ = detect.start;
  pressRoot_ = data != 0 ? *reinterpret_cast<const IPoint*>(data) : IPoint{};
  cell->LocalToRoot(pressRoot_);
  const auto what = static_cast<uint32_t>(cell->GetUserData(0));
  if (id == tpd::kItemCell)
    (void)DragItem(what, cell);
  else
    (void)DragSwatch(what, cell);
  return 2;
}

// One step of either kind of drag: scrolls if the pointer is above or below the list, works out
// the drop, then places the marker and the picture. It returns false, ending the drag, once the
// content or viewport is gone.
bool CKV4ToolboxPanel::StepItemDrag(void* context) {
  auto* d = static_cast<ToolboxDragState*>(context);
  CKV4ToolboxPanel* panel = d->panel;
  if (panel->content_ == nullptr || panel->viewport_ == nullptr) return false;
  // The pointer moves on the screen; the drag follows it from where the press met the cell.
  const IPoint screen = ToolboxPointer();
  // A press at screen (500, 300) and root (80, 120) with the pointer now at (510, 330) gives root
  // (90, 150).
  const IPoint root{d->rootAtPress.x + screen.x - d->screenAtPress.x,
                    d->rootAtPress.y + screen.y - d->screenAtPress.y};
  const IPoint inContent = RootIn(panel->content_, root);
  // Compared in the content's frame, so content that scrolls under a still pointer counts as a
  // move as well and lets the scrolling go on.
  if (inContent.x == d->last.x && inContent.y == d->last.y) return true;
  d->last = inContent;
  const IPoint inView = RootIn(panel->viewport_, root);
  const bool outside = inView.y < 1 || inView.y >= panel->viewport_->GetHeight();
  const int32_t pixels = d->scroll.Step(plat::MilliClock(), outside);
  if (pixels > 0 && panel->scrollBar_ != nullptr) panel->scrollBar_->ScrollBy(inView.y < 1, pixels);
  bool moved = false;
  // Converted after the scroll, so the drop is judged by where the section lies now. Outside the
  // section the target and the marker keep their last values.
  const IPoint inSection = RootIn(d->section, root);
  if (d->grid != nullptr && inSection.x >= 0 && inSection.y >= 0 &&
      inSection.x < d->section->GetWidth() && inSection.y < d->section->GetHeight()) {
    const IPoint inGrid = RootIn(d->grid, root);
    const int32_t markerW = d->marker != nullptr ? d->marker->GetWidth() : 0;
    const int32_t markerH = d->marker != nullptr ? d->marker->GetHeight() : 0;
    ToolboxDrop drop;
    // Items are counted by the grid's children, but swatches by swatches_, because their grid can
    // also hold the new-swatch cell.
    if (!d->swatch)
      drop = ToolboxItemDrop(inGrid, d->grid->GetHeight(), d->grid->GetChildCount(), d->start,
                             markerH);
    else if (d->names)
      drop =
          ToolboxSwatchListDrop(inGrid, d->grid->GetHeight(),
                                static_cast<int32_t>(panel->swatches_.Count()), d->start, markerH);
    else
      drop =
          ToolboxSwatchGridDrop(inGrid, d->cell, d->section->GetHeight(),
                                static_cast<int32_t>(panel->swatches_.Count()), d->start, markerW);
    d->target = drop.target;
    if (d->marker != nullptr && d->body != nullptr) {
      // The drop gives the marker's place in the grid, while the marker is a child of the body, so
      // the point goes through the root. It is moved only when its place or visibility changes.
      IPoint at = drop.marker;
      d->grid->LocalToRoot(at);
      d->body->RootToLocal(at);
      if (at.x != d->marker->GetPosition().x || at.y != d->marker->GetPosition().y ||
          d->marker->IsVisible() == 0) {
        (void)d->marker->SetPosition(at.x, at.y, 0);
        d->marker->SetVisible(1, 0);
        moved = true;
      }
    }
  }
  if (d->image != nullptr && d->body != nullptr) {
    IPoint at = root;
    d->body->RootToLocal(at);
    (void)d->image->SetPosition(at.x - d->image->GetWidth() / 2, at.y - d->image->GetHeight() / 2,
                                0);
    d->image->SetVisible(1, 0);
    moved = true;
  }
  // The marker and the picture were changed without a redraw, so one update shows both.
  if (moved && d->body != nullptr) d->body->Update();
  return true;
}

// The `swatch` flag in the state picks the drop rule, so both kinds share one step.
bool CKV4ToolboxPanel::StepSwatchDrag(void* context) { return StepItemDrag(context); }

gCStatus CKV4ToolboxPanel::DragItem(uint32_t objectId, CWidget* cell) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  CKV4ToolboxObject* object = toolbox != nullptr ? toolbox->FindObject(objectId) : nullptr;
  CKV4ToolboxObjectHolder* holder =
      object != nullptr ? toolbox->GetHolder(object->GetKind(), false) : nullptr;
  CWidget* body = BodyWidget();
  if (holder == nullptr || cell == nullptr || body == nullptr) return kStatusOk;
  ToolboxDragState d;
  d.panel = this;
  // The object's place in its holder is the start that the drop rule needs to work out the target;
  // an object not found there is not dragged.
  for (int32_t i = 0; i < holder->Objects().Count(); ++i)
    if (holder->Objects()[i] == object) d.start = i;
  d.section = GetSection(object->GetKind(), false);
  if (d.start < 0 || d.section == nullptr) return kStatusOk;
  d.grid = d.section->FindChildById(tpd::kSectionGrid);
  d.body = body;
  d.screenAtPress = pressScreen_;
  d.rootAtPress = pressRoot_;
  if (CImWidget* image =
          AddOrDrop(body, CImWidget::Create(tpd::kItemDragImage, nullptr, nullptr))) {
    // Hidden until the first step has put it under the pointer, so it does not flash at its
    // initial place.
    image->SetVisible(0, 0);
    if (ReadyThumbnailImage(image)) (void)object->DrawThumbnail(image, 0);
    d.image = image;
  }
  d.marker = AddOrDrop(body, MakeDropMarker(tpd::kListMarker));
  cell->SetOpacity(40, 1);
  // Starts the scroll's clock now; left at 0, the first step outside the list would already speed
  // it up.
  d.scroll.timer = plat::MilliClock();
  HeldPress hold;
  hold.widget = cell;
  hold.step = &CKV4ToolboxPanel::StepItemDrag;
  hold.context = &d;
  const HeldPressEnd end = RunHeldPress(hold);
  // On a quit it returns before using the cell, the body or the holder again.
  if (end == HeldPressEnd::kQuit) return kStatusOk;
  // The cell may have gone with a rebuild during the drag: only a live one is restored.
  if (FindItemCell(objectId) == cell) cell->SetOpacity(255, 0);
  if (CWidget* now = BodyWidget(); now == body) {
    if (d.image != nullptr) (void)body->DeleteChild(d.image, 0);
    if (d.marker != nullptr) (void)body->DeleteChild(d.marker, 0);
  }
  CKV4ToolboxObjectHolder* still = CKV4Toolbox::Get() != nullptr
                                       ? CKV4Toolbox::Get()->GetHolder(object->GetKind(), false)
                                       : nullptr;
  // The object moves only if its holder and cell are the ones the drag began with. A successful
  // move lays the section out in the new order; otherwise the body is just updated, which clears
  // the drag's picture and marker.
  if (still == holder && FindItemCell(objectId) == cell &&
      holder->MoveObject(objectId, d.target) == kStatusOk)
    (void)LayoutSection(object->GetKind(), nullptr, 1);
  else if (CWidget* now = BodyWidget())
    now->Update();
  return kStatusOk;
}

gCStatus CKV4ToolboxPanel::DragSwatch(uint32_t swatchId, CWidget* cell) {
  CKV3SwatchManager* manager = Swatches();
  CWidget* body = BodyWidget();
  if (manager == nullptr || cell == nullptr || body == nullptr) return kStatusOk;
  ToolboxDragState d;
  d.panel = this;
  d.swatch = true;
  const CKV3SwatchInfo* record = manager->GetSwatchInfo(swatchId);
  // Only swatches of list 1 can be dragged; the second lookup also fills in the start place.
  if (record == nullptr || record->list != 1 ||
      manager->FindSwatchInfo(swatchId, &d.start) == nullptr)
    return kStatusOk;
  d.section = GetSection(tbx::kKindSwatches, false);
  if (d.section == nullptr) return kStatusOk;
  d.grid = d.section->FindChildById(tpd::kSectionGrid);
  d.body = body;
  // The layout and cell size are taken once, so the drop rule and the marker chosen below stay
  // matched throughout the drag.
  d.names = NamesShown();
  d.cell = ToolboxSwatchGridCell(d.section->GetWidth());
  d.screenAtPress = pressScreen_;
  d.rootAtPress = pressRoot_;
  // The chip is painted opaque whatever the record's top byte holds: 0x00112233 becomes
  // 0xFF112233.
  if (CMaskWidget* image =
          AddOrDrop(body, CMaskWidget::Create(kToolboxSwatchChip, nullptr, nullptr))) {
    (void)image->SetColour(0xFF000000u | (record->colour & 0xFFFFFFu), 0);
    image->SetVisible(0, 0);
    d.image = image;
  }
  d.marker = AddOrDrop(body, MakeDropMarker(d.names ? tpd::kListMarker : tpd::kGridMarker));
  cell->SetOpacity(40, 1);
  d.scroll.timer = plat::MilliClock();
  HeldPress hold;
  hold.widget = cell;
  hold.step = &CKV4ToolboxPanel::StepSwatchDrag;
  hold.context = &d;
  const HeldPressEnd end = RunHeldPress(hold);
  if (end == HeldPressEnd::kQuit) return kStatusOk;
  // The cell is looked up again by id, as the section may have been rebuilt during the drag; only
  // the same cell gets its opacity back.
  CKV2Button* live = FindSwatchControl(swatchId);
  if (live != nullptr && live->GetWidget() == cell) cell->SetOpacity(255, 0);
  if (CWidget* now = BodyWidget(); now == body) {
    if (d.image != nullptr) (void)body->DeleteChild(d.image, 0);
    if (d.marker != nullptr) (void)body->DeleteChild(d.marker, 0);
  }
  // The manager's notice rebuilds the section after a move.
  if (Swatches() != manager || manager->MoveSwatchInfo(swatchId, d.target, 1) == kStatusHandled)
    if (CWidget* now = BodyWidget()) now->Update();
  return kStatusOk;
}
