// The resize dialog's anchor: the thumbnail dragged in its frame, the anchor menu and the
// animation that moves the thumbnail to a menu's place.
#include <algorithm>
#include <cmath>

#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CKV2ResizePane.h"

namespace {

// Where the thumbnail may go: inside the frame while the canvas grows, over the frame's edges
// while it is cropped.
struct Limits {
  int32_t minX, maxX, minY, maxY;
};

// The canvas side picks the range along one axis: 0 to d while it grows or stays the same, d to 0
// while it shrinks. A frame of 200 with a thumbnail of 120 gives d = 80 and a range of 0 to 80;
// cropped, with a thumbnail of 300, d = -100 and the range is -100 to 0. The other axis is passed
// through, so two calls fill one Limits.
Limits LimitsOf(int32_t frame, int32_t thumb, int32_t oldSide, int32_t newSide, bool xAxis,
                Limits l) {
  const int32_t d = frame - thumb;
  const int32_t lo = oldSide <= newSide ? 0 : d;
  const int32_t hi = oldSide <= newSide ? d : 0;
  if (xAxis) {
    // Sorting the ends keeps min at or below max whatever the sign of d, which std::clamp
    // requires.
    l.minX = std::min(lo, hi);
    l.maxX = std::max(lo, hi);
  } else {
    l.minY = std::min(lo, hi);
    l.maxY = std::max(lo, hi);
  }
  return l;
}

// Lives on DragThumbnail's stack while RunHeldPress runs. Both start points stay fixed and only
// last changes.
struct ThumbDrag {
  CImWidget* thumb;
  IPoint pointerStart;
  IPoint thumbStart;
  IPoint last;
  Limits limits;
};

bool StepThumbDrag(void* context) {
  auto* drag = static_cast<ThumbDrag*>(context);
  IPoint now{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(now);
  if (now.x == drag->last.x && now.y == drag->last.y) return true;
  drag->last = now;
  // The offset is taken from the press point, not from the last step, so the thumbnail stays in
  // line with the pointer after an overshoot. From 10 with a limit of 80, a move of 100 gives 80,
  // and coming back to 60 gives 70.
  const int32_t x = std::clamp(drag->thumbStart.x + (now.x - drag->pointerStart.x),
                               drag->limits.minX, drag->limits.maxX);
  const int32_t y = std::clamp(drag->thumbStart.y + (now.y - drag->pointerStart.y),
                               drag->limits.minY, drag->limits.maxY);
  (void)drag->thumb->SetPosition(x, y, 1);
  return true;
}

// Position as a fraction of the free travel, 0 to 1. Position and divisor have opposite signs
// within the limits, hence the fabs: 40 / (120 - 200) and -50 / (300 - 200) both give 0.5. Equal
// sizes leave no travel and would divide by zero.
float AnchorOf(int32_t position, int32_t thumb, int32_t frame) {
  if (thumb == frame) return 0.0f;
  return std::fabs(static_cast<float>(position) / static_cast<float>(thumb - frame));
}

}  // namespace

gCStatus CKV2ResizePane::OnThumbnailDrag(void* pane, CWidget* widget, CWidget*& handledBy, IPoint) {
  handledBy = widget;
  return static_cast<CKV2ResizePane*>(pane)->DragThumbnail();
}

gCStatus CKV2ResizePane::DragThumbnail() {
  CKV4XYMeasure* size = FindSizeControl(controls_);
  if (size == nullptr || frame_ == nullptr || thumbnailWidget_ == nullptr) return kStatusOk;
  const IPoint wanted = size->GetPixelSize();
  const IPoint old = size->GetReferenceSize();
  const int32_t fw = frame_->GetWidth();
  const int32_t fh = frame_->GetHeight();
  const int32_t tw = thumbnailWidget_->GetWidth();
  const int32_t th = thumbnailWidget_->GetHeight();
  ThumbDrag drag{thumbnailWidget_, {}, thumbnailWidget_->GetPosition(), {}, {}};
  drag.limits = LimitsOf(fw, tw, old.x, wanted.x, true, drag.limits);
  drag.limits = LimitsOf(fh, th, old.y, wanted.y, false, drag.limits);
  if (CAppBase* app = GetApp()) app->GetPointerPosition(drag.pointerStart);
  // Starting at the press point makes a press without movement leave the thumbnail where it is.
  drag.last = drag.pointerStart;
  HeldPress press;
  press.widget = thumbnailWidget_;
  press.owner = &Life();
  press.step = &StepThumbDrag;
  press.context = &drag;
  // The pane's life token is the owner of the press, so on kGone no member is touched again.
  if (RunHeldPress(press) == HeldPressEnd::kGone) return kStatusOk;
  // The anchor is read back from where the thumbnail ended, so it reflects the clamped place and
  // not the pointer.
  const IPoint at = thumbnailWidget_->GetPosition();
  anchor_ = {AnchorOf(at.x, tw, fw), AnchorOf(at.y, th, fh)};
  return kStatusOk;
}

gCStatus CKV2ResizePane::OnFrameRightDown(void* pane, CWidget* widget, CWidget*& handledBy,
                                          IPoint) {
  handledBy = widget;
  static_cast<CKV2ResizePane*>(pane)->rightPressed_ = true;
  return kStatusOk;
}

// The frame hears a release only inside itself: a press that slides out of it opens nothing.
gCStatus CKV2ResizePane::OnFrameRightUp(void* pane, CWidget* widget, CWidget*& handledBy, IPoint) {
  auto* self = static_cast<CKV2ResizePane*>(pane);
  if (!self->rightPressed_) return kStatusOk;
  // Cleared before the menu opens, so one press opens at most one menu.
  self->rightPressed_ = false;
  handledBy = widget;
  self->ShowAnchorMenu();
  return kStatusOk;
}

void CKV2ResizePane::ShowAnchorMenu() {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return;
  CKV3MenuInfo request;
  request.menuId = resize_ids::kAnchorMenu;
  request.anchor = Part(resize_ids::kAnchorButton);
  request.placement = request.anchor != nullptr ? 2u : 6u;
  (void)menus->ShowMenu(&request, this);  // reports its own failures
}

// Returns 0 for another menu's command and 2 for the anchor menu's own, even when the item is out
// of range or the widgets are absent.
int64_t CKV2ResizePane::OnMenuCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != resize_ids::kAnchorMenu) return 0;
  if (itemId < resize_ids::kFirstAnchor || itemId > resize_ids::kFirstAnchor + 8 ||
      frame_ == nullptr || thumbnailWidget_ == nullptr)
    return 2;
  // The nine items run row by row: the remainder is the column, the quotient the row. Item 5 is
  // column 2, row 1, so the anchor is (1.0, 0.5).
  const uint32_t n = itemId - resize_ids::kFirstAnchor;
  const int32_t fw = frame_->GetWidth();
  const int32_t fh = frame_->GetHeight();
  const int32_t tw = thumbnailWidget_->GetWidth();
  const int32_t th = thumbnailWidget_->GetHeight();
  // Set before the animation, which may return early; the chosen anchor does not depend on the
  // thumbnail arriving.
  anchor_ = {static_cast<float>(n % 3) * 0.5f, static_cast<float>(n / 3) * 0.5f};
  AnimateThumbnailTo({AnchoredPosition(anchor_.x, fw, tw), AnchoredPosition(anchor_.y, fh, th)});
  return 2;
}

void CKV2ResizePane::AnimateThumbnailTo(IPoint target) {
  if (thumbnailWidget_ == nullptr) return;
  const IPoint from = thumbnailWidget_->GetPosition();
  CTimeTrack tx(static_cast<float>(from.x), static_cast<float>(target.x), 500.0f, 0.0f, 0, 1);
  CTimeTrack ty(static_cast<float>(from.y), static_cast<float>(target.y), 500.0f, 0.0f, 0, 1);
  CTimer all;
  all.Start();
  // TickOnce can run code that destroys the pane, so the token is tested after each tick, before
  // thumbnailWidget_ is used.
  const CLifeToken life(&Life());
  CAppBase* app = GetApp();
  // The tracks take 500 ms; the one second cap ends the loop if they do not finish, and the
  // thumbnail is then put on the target exactly.
  while (app != nullptr && (tx.running != 0 || ty.running != 0) &&
         all.ElapsedMilliseconds() < 1000u) {
    (void)app->TickOnce();
    if (!life.Alive() || app->IsQuitting() != 0) return;
    const int32_t x = static_cast<int32_t>(std::lround(tx.GetCurrentValue()));
    const int32_t y = static_cast<int32_t>(std::lround(ty.GetCurrentValue()));
    (void)thumbnailWidget_->SetPosition(x, y, 1);
  }
  (void)thumbnailWidget_->SetPosition(target.x, target.y, 1);
}
