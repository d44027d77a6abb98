// The swatch tray: its length along the bar within its bounds, its parts turned to the bar's
// axis, the swatch grid two rows at a time and the scroll between rows.
#include "framework/image/gCImageList.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// Clears the whole layout first, so inset flags from a former axis do not linger. The caller
// applies it with UpdateLayout.
void SetPixelLayout(CWidget* widget, float x, float y, float width, float height) {
  WidgetLayout* l = widget->GetLayout();
  *l = WidgetLayout{};
  l->x = x;
  l->y = y;
  l->width = width;
  l->height = height;
}

// The handle shows the frame of the axis, sized to it.
void OrientHandle(CWidget* handle, int32_t frame) {
  auto* image = dynamic_cast<CImWidget*>(handle);
  gCImageList* list = image != nullptr ? image->GetImageList() : nullptr;
  if (list == nullptr || list->Count() == 0) return;
  if (frame >= list->Count()) frame = 0;
  list->SetCurrentIndex(frame);
  const CImage* picture = list->Images()[frame];
  if (picture != nullptr) (void)handle->SetSize(picture->GetWidth(), picture->GetHeight(), 0);
  (void)image->ShowFrame(frame, 0, 0);  // the frame exists: checked above
  (void)image->Refresh(0);
}

CWidget* FirstBuiltTrayChild(CWidget* parent) {
  const int32_t count = parent != nullptr ? parent->GetChildCount() : 0;
  return count > 0 ? parent->GetChild(count - 1) : nullptr;
}

}  // namespace

// Mode 1 bounds the tray by what the item area leaves free, other modes by the region less the
// frame: in mode 1 a region of 800 with an area of 500 caps a request of 400 at 300, if the floor
// is no higher. Without a region just the floor applies.
int32_t CKV4Workbench::ClampTrayLength(int32_t length, uint32_t mode) const {
  if (itemRegion_ == nullptr) return length < wbi::kMinTrayLength ? wbi::kMinTrayLength : length;
  const bool horizontal = IsHorizontal();
  const int32_t parentLength = horizontal ? itemRegion_->GetWidth() : itemRegion_->GetHeight();
  int32_t bound = parentLength - wbi::kFrameThickness;
  if (mode == 1) {
    const CWidget* area = ItemArea();
    bound =
        parentLength - (area == nullptr ? 0 : (horizontal ? area->GetWidth() : area->GetHeight()));
  }
  int32_t value = length > bound ? bound : length;
  if (value < wbi::kMinTrayLength) value = wbi::kMinTrayLength;  // the floor wins over the bound
  return value;
}

// Returns kStatusHandled when there is no tray or the clamped length is unchanged, so dragging
// past a bound costs no layout.
gCStatus CKV4Workbench::SetTrayLength(int32_t length, uint32_t redraw, uint32_t mode) {
  if (GetSwatchTray(0) == nullptr) return kStatusHandled;
  const int32_t value = ClampTrayLength(length, mode);
  if (value == trayLength_) return kStatusHandled;
  trayLength_ = value;
  if (CKV4Toolbox* toolbox = CKV4Toolbox::Get())
    toolbox->SetWorkbenchSize(static_cast<uint32_t>(value));
  // The order matters: orienting turns trayLength_ into the size of the tray and its content, the
  // grid wraps by that size, and the bar then places the result. The redraw is left to the last
  // step.
  OrientSwatchTray(GetSide());
  LayoutSwatchTray(0);
  LayoutItems(0, redraw);
  return kStatusOk;
}

void CKV4Workbench::OrientSwatchTray(uint32_t side) {
  CWidget* tray = GetSwatchTray(0);
  if (tray == nullptr || trayPageBack_ == nullptr || trayPageForward_ == nullptr) return;
  CWidget* handle = tray->FindChildById(wbi::kTrayHandle);
  if (handle == nullptr) return;
  const bool horizontal = wbi::IsHorizontalSide(side);
  const auto length = static_cast<float>(trayLength_);
  const auto thick = static_cast<float>(wbi::kFrameThickness);
  // Saved because SetPixelLayout wipes the layout they are read from.
  const float trayX = tray->GetLayout()->x, trayY = tray->GetLayout()->y;
  SetPixelLayout(tray, trayX, trayY, horizontal ? length : thick, horizontal ? thick : length);
  (void)tray->UpdateLayout(0);
  if (horizontal) {
    // Frame 0 is the horizontal handle and frame 1 the vertical one; the horizontal case is
    // skipped when it already shows.
    if (auto* image = dynamic_cast<CImWidget*>(handle); image != nullptr && image->GetFrame() != 0)
      OrientHandle(handle, 0);
  } else {
    OrientHandle(handle, 1);
  }
  (void)handle->SetPosition(0, 0, 0);
  CWidget* icon = tray->FindChildById(wbi::kTrayIcon);
  if (icon != nullptr && pageImages_ != nullptr && pageImages_->Count() > 0) {
    const int32_t index = horizontal || pageImages_->Count() < 2 ? 0 : 1;
    if (horizontal)
      (void)icon->SetSize(23, 50, 0);
    else
      (void)icon->SetSize(50, 23, 0);
    if (auto* image = dynamic_cast<CImWidget*>(icon))
      (void)image->SetImage(pageImages_->Images()[index], 0, 0);  // pooled frames
    if (horizontal)
      (void)icon->SetPosition(handle->GetWidth() + 5, 5, 0);
    else
      (void)icon->SetPosition(5, handle->GetHeight() + 5, 0);
  }
  // The page buttons sit on the icon's plate, one over the other (side by side on the sides).
  CKV2Control* pages[2] = {trayPageBack_, trayPageForward_};
  // The two buttons fill the plate between them: 23 x 25 at y 0 and 25, or 25 x 23 at x 0 and 25
  // on a vertical bar.
  for (int32_t i = 0; i < 2; ++i) {
    CWidget* button = pages[i]->GetWidget();
    if (button == nullptr) continue;
    if (horizontal) {
      (void)button->SetSize(23, 25, 0);
      (void)button->SetPosition(0, 25 * i, 0);
    } else {
      (void)button->SetSize(25, 23, 0);
      (void)button->SetPosition(25 * i, 0, 0);
    }
    if (auto* arrow = dynamic_cast<CImWidget*>(FirstBuiltTrayChild(button))) {
      (void)arrow->ShowFrame((horizontal ? 2 : 0) + i, 0, 0);  // a short list keeps its frame
      (void)arrow->Refresh(0);
    }
  }
  if (CWidget* content = tray->FindChildById(wbi::kTrayContent)) {
    const int32_t iconWidth = icon != nullptr ? icon->GetWidth() : 0;
    const int32_t iconHeight = icon != nullptr ? icon->GetHeight() : 0;
    // Points at the live layout, so the position and size across the bar are copied out before the
    // reset; LayoutSwatchTray set that size from the rows.
    WidgetLayout* l = content->GetLayout();
    const float across = horizontal ? l->y : l->x;
    const float acrossSize = horizontal ? l->height : l->width;
    *l = WidgetLayout{};
    if (horizontal) {
      // The content starts past the handle and the icon: with a handle 10 wide, 10 + 23 + 5 gives
      // x 38, and the width takes the same 38 with insetWidth set.
      l->x = static_cast<float>(iconWidth + handle->GetWidth() + 5);
      l->y = across;
      l->width = l->x;
      l->insetWidth = 1;
      l->height = acrossSize;
    } else {
      l->y = static_cast<float>(iconHeight + handle->GetHeight() + 5);
      l->x = across;
      l->height = l->y;
      l->insetHeight = 1;
      l->width = acrossSize;
    }
    (void)content->UpdateLayout(1);
  }
}

// Places the chips in rows along the bar, then derives the row count that paging depends on. The
// first chip's size is used for the whole grid, so chips must share one size.
void CKV4Workbench::LayoutSwatchTray(uint32_t redraw) {
  CWidget* tray = GetSwatchTray(0);
  if (tray == nullptr) return;
  CWidget* content = tray->FindChildById(wbi::kTrayContent);
  if (content == nullptr || tray->FindChildById(wbi::kTrayIcon) == nullptr ||
      tray->FindChildById(wbi::kTrayHandle) == nullptr)
    return;
  const bool horizontal = IsHorizontal();
  const CWidget* first = swatchItems_.Count() > 0 && swatchItems_[0] != nullptr
                             ? swatchItems_[0]->GetWidget()
                             : nullptr;
  const int32_t w = first != nullptr ? first->GetWidth() : 0;
  const int32_t h = first != nullptr ? first->GetHeight() : 0;
  int32_t x = wbi::kTrayGap, y = wbi::kTrayGap, wraps = 0;
  for (int32_t i = 0; i < swatchItems_.Count(); ++i) {
    CWidget* item = swatchItems_[i] != nullptr ? swatchItems_[i]->GetWidget() : nullptr;
    if (item != nullptr) (void)item->SetPosition(x, y, 0);
    // Stops before stepping past the last chip, which would otherwise count a row with nothing in
    // it when the last one is full.
    if (i == swatchItems_.Count() - 1) break;
    if (horizontal) {
      x += wbi::kTrayGap + w;
      // With a gap of 5, chips of 20 and a content width of 80, x runs 5, 30, 55; the next, 80, is
      // over 60 and starts a new row.
      if (x > content->GetWidth() - w) {
        ++wraps;
        x = wbi::kTrayGap;
        y += wbi::kTrayGap + h;
      }
    } else {
      y += wbi::kTrayGap + h;
      if (y > content->GetHeight() - h) {
        ++wraps;
        y = wbi::kTrayGap;
        x += wbi::kTrayGap + w;
      }
    }
  }
  WidgetLayout* l = content->GetLayout();
  if (horizontal)
    l->height = static_cast<float>(y + h + wbi::kTrayGap);
  else
    l->width = static_cast<float>(x + w + wbi::kTrayGap);
  (void)content->UpdateLayout(0);
  // Slot 3 of the tray holds the rows and slot 4 the page; an empty tray still counts one row.
  const int32_t rows = wraps + 1;
  (void)tray->SetUserData(3, static_cast<uint64_t>(rows));
  const auto page = static_cast<int32_t>(tray->GetUserData(4));
  // Two rows show at once, so with two or fewer there is nothing to page and the content returns
  // to 0.
  if (rows <= 2 && page != 0) {
    const int32_t to = 0;
    ScrollTray(1, 1, &to);
  } else if (rows > 2 && page > rows - 2) {
    const int32_t to = rows - 3;
    ScrollTray(1, 1, &to);
  }
  // Needed even without a scroll, as the row count may have changed.
  UpdateTrayPageButtons(0);
  if (redraw != 0) tray->Update();
}

// A given page wins over the direction and is taken unchecked, so the caller must keep it in
// range. Otherwise 0 steps back and other values step forward, stopping at either end.
void CKV4Workbench::ScrollTray(uint32_t direction, uint32_t immediate, const int32_t* page) {
  CWidget* tray = GetSwatchTray(0);
  CWidget* content = tray != nullptr ? tray->FindChildById(wbi::kTrayContent) : nullptr;
  if (content == nullptr || trayPageBack_ == nullptr || trayPageForward_ == nullptr) return;
  auto rows = static_cast<int32_t>(tray->GetUserData(3));
  // The count is a divisor below, so it must not be 0 even if no layout has stored one yet.
  if (rows < 1) rows = 1;
  const auto current = static_cast<int32_t>(tray->GetUserData(4));
  int32_t target = 0;
  if (page != nullptr) {
    target = *page;
  } else if (direction == 0) {
    if (current <= 0) return;
    target = current - 1;
  } else {
    // The last page is the one that shows the last two rows, rows - 2: five rows have pages 0 to
    // 3.
    if (current >= rows - 2) return;
    target = current + 1;
  }
  const bool horizontal = IsHorizontal();
  const int32_t across = horizontal ? content->GetHeight() : content->GetWidth();
  // A height of 130 with five rows gives 26 a row, so page 2 lies at 52 and the content moves to
  // -52.
  const int32_t offset = (across / rows) * target;
  if (immediate != 0) {
    if (horizontal)
      (void)content->SetY(-offset, 0);
    else
      (void)content->SetX(-offset, 0);
  } else {
    AnimateAcross(content, -offset);
  }
  (void)tray->SetUserData(4, static_cast<uint64_t>(target));
  UpdateTrayPageButtons(1);
}

// Reads the row count and page from the tray's slots, so it must run after they are written. Below
// three rows the plate holding the buttons is dimmed and made inactive.
void CKV4Workbench::UpdateTrayPageButtons(uint32_t redraw) {
  CWidget* tray = GetSwatchTray(0);
  if (tray == nullptr) return;
  const auto rows = static_cast<int32_t>(tray->GetUserData(3));
  const auto page = static_cast<int32_t>(tray->GetUserData(4));
  if (trayPageBack_ != nullptr && trayPageBack_->GetWidget() != nullptr) {
    if (CWidget* parent = trayPageBack_->GetWidget()->GetParent()) {
      parent->SetActive(rows < 3 ? 0 : 1);
      parent->SetOpacity(rows < 3 ? 120 : 255, 0);
    }
  }
  SetPageButton(trayPageBack_, page > 0 && rows > 1);
  SetPageButton(trayPageForward_, rows > 1 && page < rows - 2);
  if (redraw != 0 && root_ != nullptr) root_->Update();
}

gCStatus CKV4Workbench::OnTrayWheel(void* context, CWidget* widget, CWidget*& handledBy, IPoint,
                                    IPoint wheel) {
  handledBy = widget;
  auto* workbench = static_cast<CKV4Workbench*>(context);
  // A negative wheel step moves forward. The event counts as handled even at either end, where
  // ScrollTray does nothing.
  if (workbench != nullptr) workbench->ScrollTray(wheel.y < 0 ? 1 : 0, 0, nullptr);
  return kStatusOk;
}

// The tray is looked up by its id on demand and not kept in a member, so RemoveSwatchTray leaves
// no stale pointer to it.
CWidget* CKV4Workbench::GetSwatchTray(uint32_t create) {
  CWidget* tray = itemRegion_ != nullptr ? itemRegion_->FindChildById(wbi::kTray) : nullptr;
  if (tray == nullptr && create != 0) tray = CreateSwatchTray();
  return tray;
}

CWidget* CKV4Workbench::CreateSwatchTray() {
  if (itemRegion_ == nullptr) return nullptr;
  if (CWidget* tray = itemRegion_->FindChildById(wbi::kTray)) return tray;
  CWidget* tray = CWidget::Create(wbi::kTray, nullptr, nullptr);
  if (tray == nullptr) return nullptr;
  // A stored length is anybody's (a settings file, a painting): it passes the bounds before a
  // widget and its images are sized by it.
  trayLength_ = ClampTrayLength(trayLength_, 0);
  if (IsHorizontal())
    (void)tray->SetWidth(trayLength_, 0);
  else
    (void)tray->SetHeight(trayLength_, 0);
  (void)tray->SetUserData(0, ~uint64_t{0});
  (void)tray->SetUserData(4, 0);
  // Inserted before the orienting and layout below, since those find the tray through the region.
  // If the insertion fails, the tray has no parent and is deleted by hand.
  if (itemRegion_->InsertChild(tray, 0, 0) != kStatusOk) {
    delete tray;
    return nullptr;
  }
  tray->SetEventMask(0x100, 0);
  tray->SetWheelCallback(&CKV4Workbench::OnTrayWheel, this);
  const uint32_t from[2] = {wbi::kItemPageBack, wbi::kItemPageForward};
  const uint32_t to[2] = {wbi::kTrayPageBack, wbi::kTrayPageForward};
  CKV2Control** slots[2] = {&trayPageBack_, &trayPageForward_};
  for (int32_t i = 0; i < 2; ++i) {
    CWidget* button = tray->FindChildById(from[i]);
    if (button == nullptr) continue;
    // Renamed before MakeButton, so the control is made from a widget that already carries its
    // tray id.
    button->SetId(to[i]);
    delete *slots[i];
    *slots[i] = MakeButton(button);
  }
  if (trayHandle_ == nullptr) trayHandle_ = MakeButton(tray->FindChildById(wbi::kTrayHandle));
  OrientSwatchTray(GetSide());
  LayoutItems(0, 0);
  return tray;
}

// The pointers are nulled, which makes a second call harmless and stops the methods that test
// them.
void CKV4Workbench::DeleteTrayControls() {
  delete trayPageBack_;
  delete trayPageForward_;
  delete trayHandle_;
  trayPageBack_ = trayPageForward_ = trayHandle_ = nullptr;
}

void CKV4Workbench::RemoveSwatchTray() {
  // Item controls point at chips inside the tray, so it stays until the list is empty.
  if (swatchItems_.Count() > 0) return;
  // The controls go before their widgets.
  DeleteTrayControls();
  if (CWidget* tray = GetSwatchTray(0)) (void)itemRegion_->DeleteChild(tray, 0);
}
