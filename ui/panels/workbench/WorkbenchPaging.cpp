// Collapsing the bar and paging its object items: the slide of the frame, the item pages laid
// across the bar and the animated scroll between them.
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// A loop that waits on the clock must not outlive a quitting program.
bool WorkbenchTick() {
  CAppBase* app = GetApp();
  if (app == nullptr) return false;
  (void)app->TickOnce();  // a failed tick is the application's to report
  // False stops the slide and scroll loops early; both callers then set their target position, so
  // nothing is left half-way.
  return app->IsQuitting() == 0;
}

// The layout field that moves a widget across the bar: y for a horizontal bar, x for a vertical
// one. It is a reference into the layout, so a write needs UpdateLayout to follow.
float& CrossField(CWidget* widget, bool horizontal) {
  WidgetLayout* l = widget->GetLayout();
  return horizontal ? l->y : l->x;
}

}  // namespace

void CKV4Workbench::SetPageButton(CKV2Control* control, bool enabled) {
  if (control == nullptr) return;
  (void)control->SetEnabled(enabled ? 1 : 0, 1, 1);  // the control redraws its widget
  if (CWidget* widget = control->GetWidget()) widget->SetOpacity(enabled ? 120 : 50, 0);
}

// Slides the frame and returns when the slide is over, with collapsed_ changed last. Without a
// docked side or a frame there is nothing to slide, and just the state is recorded.
void CKV4Workbench::SetCollapsed(uint32_t collapsed) {
  collapsed = collapsed != 0 ? 1 : 0;
  if (collapsed_ == collapsed) return;
  CWidget* frame = root_ != nullptr ? root_->FindChildById(wbi::kFrame) : nullptr;
  if (GetSide() == 0 || frame == nullptr) {
    collapsed_ = collapsed;
    return;
  }
  const bool horizontal = IsHorizontal();
  const float target = collapsed != 0 ? -static_cast<float>(wbi::kFrameThickness) : 0.0f;
  // Docked anew while collapsed, the root carries the offset: it goes to the frame, which then
  // slides back in like any other.
  if (collapsed == 0 && CrossField(root_, horizontal) != 0.0f) {
    // Moving the offset keeps the bar where it is: a root at -T with its frame at 0 becomes a root
    // at 0 with its frame at -T, and the slide can start from there.
    CrossField(frame, horizontal) = CrossField(root_, horizontal);
    CrossField(root_, horizontal) = 0.0f;
    (void)root_->UpdateLayout(0);
    (void)frame->UpdateLayout(0);
  }
  CTimeStep step(CrossField(frame, horizontal), target, wbi::kCollapsePeriodMs, 1.0f, 1);
  step.SetEaseMode(static_cast<uint32_t>(EaseMode::kLinear));
  while (step.IsRunning() != 0 && WorkbenchTick()) {
    CrossField(frame, horizontal) = step.Update();
    (void)frame->UpdateLayout(1);
  }
  // Sets the exact end position, also when the loop stopped early because the program is quitting.
  CrossField(frame, horizontal) = target;
  if (!horizontal) {
    if (CWidget* backdrop = root_->GetBackdrop()) {
      IRect bounds{0, 0, frame->GetWidth(), frame->GetHeight()};
      frame->LocalToRootRect(bounds);
      backdrop->InvalidateRect(bounds, 0);
    }
  }
  (void)frame->UpdateLayout(1);
  collapsed_ = collapsed;
}

// Lays items along the bar from start and wraps them into pages stacked across it; 0 lays out all
// of them. Each item's page is kept in its user data, which a later partial layout relies on.
void CKV4Workbench::LayoutItems(int32_t start, uint32_t redraw) {
  if (!IsShown()) redraw = 0;
  if (itemRegion_ == nullptr) return;
  if (start >= objectItems_.Count()) {
    if (redraw != 0) itemRegion_->Update();
    return;
  }
  CWidget* area = ItemArea();
  if (area == nullptr) return;
  const bool horizontal = IsHorizontal();
  CWidget* tray = itemRegion_->FindChildById(wbi::kTray);
  const int32_t trayLength =
      tray == nullptr ? 0 : (horizontal ? tray->GetWidth() : tray->GetHeight());
  const int32_t pageSize = horizontal ? itemRegion_->GetHeight() : itemRegion_->GetWidth();
  // The tray takes the beginning of the region: with 300 of length and a tray of 60, the items get
  // 240 starting at 60.
  const int32_t usable =
      (horizontal ? itemRegion_->GetWidth() : itemRegion_->GetHeight()) - trayLength;
  if (horizontal) {
    (void)area->SetWidth(usable, 0);
    (void)area->SetX(trayLength, 0);
  } else {
    (void)area->SetHeight(usable, 0);
    (void)area->SetY(trayLength, 0);
  }
  int32_t first = 0, position = 0, page = 0;
  if (start > 0) {
    // Layout resumes one item before start, using the end and page of the item before that. For
    // start 5 it begins at index 4 - 0-based 4 being start - 1 - and reads index 3; for start 1 it
    // begins at 1 and reads 0. Items ahead of that point must already be laid out.
    first = start == 1 ? 1 : start - 1;
    CWidget* previous =
        objectItems_[first - 1] != nullptr ? objectItems_[first - 1]->GetWidget() : nullptr;
    if (previous == nullptr) return;
    position =
        horizontal ? previous->GetContentBounds().right : previous->GetContentBounds().bottom;
    page = static_cast<int32_t>(previous->GetUserData(1));
  }
  for (int32_t i = first; i < objectItems_.Count(); ++i) {
    CWidget* item = objectItems_[i] != nullptr ? objectItems_[i]->GetWidget() : nullptr;
    if (item == nullptr) continue;
    // Room is tested with pageSize as the item's length. With 100 usable and pages of 40, items 40
    // long land at 0 and 40; the third would need 120, so it opens page 1 at 0.
    if (usable < position + pageSize) {
      position = 0;
      ++page;
    }
    (void)item->SetUserData(1, static_cast<uint64_t>(page));
    if (horizontal) {
      (void)item->SetPosition(position, page * pageSize, 0);
      position += item->GetWidth();
    } else {
      (void)item->SetPosition(page * pageSize, position, 0);
      position += item->GetHeight();
    }
  }
  if (horizontal)
    (void)area->SetHeight((page + 1) * pageSize, 0);
  else
    (void)area->SetWidth((page + 1) * pageSize, 0);
  itemPages_ = page + 1;
  if (itemPageBack_ != nullptr && itemPageBack_->GetWidget() != nullptr) {
    if (CWidget* parent = itemPageBack_->GetWidget()->GetParent()) {
      parent->SetOpacity(itemPages_ > 1 ? 255 : 120, 0);
      parent->SetActive(itemPages_ > 1 ? 1 : 0);
    }
  }
  // Fewer items can mean fewer pages: when page 2 was shown and the last is now 1, page 1 is
  // shown, and with pages of 40 the area then sits at -40.
  if (itemPage_ > page) itemPage_ = page;
  if (horizontal)
    (void)area->SetY(-(itemPage_ * pageSize), 0);
  else
    (void)area->SetX(-(itemPage_ * pageSize), 0);
  UpdateItemPageButtons(redraw);
}

// Scrolls the widget across the bar and returns once it has arrived. The widget is pushed as modal
// for that time, and popped only if the push succeeded.
void CKV4Workbench::AnimateAcross(CWidget* widget, int32_t target) {
  const bool horizontal = IsHorizontal();
  const int32_t from =
      horizontal ? widget->GetContentBounds().top : widget->GetContentBounds().left;
  auto* backdrop = dynamic_cast<CBackdrop*>(root_ != nullptr ? root_->GetBackdrop() : nullptr);
  const bool pushed =
      backdrop != nullptr && backdrop->PushModalWidgetKeepHeartbeat(widget) == kStatusOk;
  if (from != target) {
    CTimeTrack track(static_cast<float>(from), static_cast<float>(target), wbi::kScrollMs, 1.0f, 0,
                     1);
    CTimer limit;
    limit.Start();
    int32_t shown = from;
    // Ends when the track finishes, the time limit passes or the program quits, whichever comes
    // first.
    while (track.running != 0 &&
           static_cast<float>(limit.ElapsedMilliseconds()) < wbi::kScrollLimitMs &&
           WorkbenchTick()) {
      const float value = track.GetCurrentValue();
      // Rounds halves away from zero, since a bare cast would cut toward zero and page offsets are
      // negative: -12.6 gives -13, not -12. Frames that round to the pixel already shown are
      // skipped.
      const auto rounded = static_cast<int32_t>(value < 0.0f ? value - 0.5f : value + 0.5f);
      if (rounded == shown) continue;
      shown = rounded;
      if (horizontal)
        (void)widget->SetY(shown, 1);
      else
        (void)widget->SetX(shown, 1);
    }
  }
  if (horizontal)
    (void)widget->SetY(target, 1);
  else
    (void)widget->SetX(target, 1);
  if (pushed) backdrop->PopModalWidget();
}

// Direction 0 goes a page back and any other value a page forward; at the first or last page
// nothing happens.
void CKV4Workbench::ScrollItems(uint32_t direction) {
  if (direction == 0 ? itemPage_ <= 0 : itemPage_ >= itemPages_ - 1) return;
  CWidget* area = ItemArea();
  if (area == nullptr || itemPages_ <= 0) return;
  const int32_t target = itemPage_ + (direction == 0 ? -1 : 1);
  // LayoutItems makes the area itemPages_ pages deep, so dividing gives one page's size: 120 over
  // 3 pages is 40, and page 2 sits at -80. The check above keeps the divisor positive.
  const int32_t across = IsHorizontal() ? area->GetHeight() : area->GetWidth();
  AnimateAcross(area, -((across / itemPages_) * target));
  itemPage_ = target;
  UpdateItemPageButtons(1);
}

void CKV4Workbench::UpdateItemPageButtons(uint32_t redraw) {
  const bool onePage = itemPages_ <= 1;
  SetPageButton(itemPageBack_, !onePage && itemPage_ > 0);
  SetPageButton(itemPageForward_, !onePage && itemPage_ < itemPages_ - 1);
  if (redraw != 0 && root_ != nullptr) root_->Update();
}

gCStatus CKV4Workbench::OnItemAreaWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint,
                                        IPoint wheel) {
  handledBy = widget;
  auto* workbench = static_cast<CKV4Workbench*>(context);
  // A negative wheel step goes forward, any other goes back.
  if (workbench != nullptr) workbench->ScrollItems(wheel.y < 0 ? 1 : 0);
  return kStatusOk;
}
