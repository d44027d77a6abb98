/*
 * Paints the transform outline with its handles, marks what they cover for repainting, and runs
 * the right-button menu. Painting and marking share the same corner order, turn tables and angle
 * function, so a change to one has to be made in the other. Edges are dimmed while live_ is set,
 * and the heartbeat clears it once updates have paused. The menu is built by comparing the current
 * record with the one the transform began with, and a chosen item changes the record, which then
 * goes through UpdateClient to the owner.
 */
#include <cmath>

#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/ImageDraw.h"
#include "framework/image/ops/LineDraw.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/InvalidateSegment.h"
#include "platform/Clock.h"

namespace {

constexpr float kXFormOverlayDrawTwoPi = 6.28318530717958647692f;
// About 0.3 seconds without an update before the edges return to full strength.
constexpr uint64_t kLiveMicros = 301000;
constexpr float kEdgeBand = 3.0f;

// The context menu's items: string ids, and their numbers as the menu hands them back.
constexpr uint32_t kStringBase = 3000000000u;
constexpr uint32_t kItemSeparator = kStringBase + 25;
constexpr uint32_t kItemApply = kStringBase + 539;
constexpr uint32_t kItemCancel = kStringBase + 540;
constexpr uint32_t kItemFlipH = kStringBase + 541;
constexpr uint32_t kItemFlipV = kStringBase + 542;
constexpr uint32_t kItemResetAll = kStringBase + 543;
constexpr uint32_t kItemResetPosition = kStringBase + 544;
constexpr uint32_t kItemResetScale = kStringBase + 545;
constexpr uint32_t kItemResetRotation = kStringBase + 546;

// Turns of the handle images against the outline's turn θ, corners then edges.
constexpr float kCornerTurn[4] = {0.5f, 0.75f, 0.0f, 0.25f};
constexpr float kEdgeTurn[4] = {0.75f, 0.0f, 0.25f, 0.5f};

// Turns become radians with the sign reversed. DrawOverlay and InvalidateArea both take their
// angles from here, which keeps the marked boxes on the drawn handles.
float HandleAngle(float theta, float extra) { return -kXFormOverlayDrawTwoPi * (theta + extra); }

// Halfway to 255, every channel.
uint32_t Lighter(uint32_t c) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (c >> shift) & 0xFF;
    out |= (x + (255 - x) / 2) << shift;
  }
  return out;
}

// Alpha halfway to 255, the colour halved.
uint32_t Darker(uint32_t c) {
  const uint32_t a = c >> 24;
  uint32_t out = (a + (255 - a) / 2) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t x = (c >> shift) & 0xFF;
    // Subtracting the half rounds odd values up: 255 gives 128, not 127.
    out |= (x - x / 2) << shift;
  }
  return out;
}

// k is in 256ths, so 256 keeps the alpha and 1 brings it to 0. The colour bits below pass through
// unchanged.
uint32_t ScaleAlpha(uint32_t c, uint32_t k) {
  const uint64_t scaled = static_cast<uint64_t>(c >> 8) * k;
  return (static_cast<uint32_t>(scaled >> 24) & 0xFF) << 24 | (c & 0xFFFFFF);
}

// The box a w x h image covers turned by `radians` about `centre`, one pixel wider all round.
IRect TurnedBox(FPoint centre, const CImage* image, float radians) {
  // A missing image counts as 0 x 0, which leaves a box of one pixel either side of the centre.
  const float w = image != nullptr ? static_cast<float>(image->GetWidth()) : 0.0f;
  const float h = image != nullptr ? static_cast<float>(image->GetHeight()) : 0.0f;
  const float c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
  // Half the extent of the turned rectangle on each axis. A 40 x 20 image at a quarter turn gives
  // ex 11 and ey 21, the extra pixel included.
  const float ex = (w * c + h * s) * 0.5f + 1.0f, ey = (w * s + h * c) * 0.5f + 1.0f;
  return {RoundHalfAway(centre.x - ex), RoundHalfAway(centre.y - ey), RoundHalfAway(centre.x + ex),
          RoundHalfAway(centre.y + ey)};
}

FPoint Midpoint(const FPoint& a, const FPoint& b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

bool XFormOverlayDrawSamePoint(const FPoint& a, const FPoint& b) {
  return a.x == b.x && a.y == b.y;
}

}  // namespace

// The added 1 makes a strength of 255 a factor of 256/256, so full strength loses nothing to
// rounding.
void CXFormOverlayManager::EdgeColours(uint32_t colour, uint32_t strength, uint32_t* lighter,
                                       uint32_t* darker) {
  *lighter = ScaleAlpha(Lighter(colour), strength + 1);
  *darker = ScaleAlpha(Darker(colour), strength + 1);
}

void CXFormOverlayManager::DrawEdge(CImage* image, const IRect& clip, FPoint from, FPoint to) {
  uint32_t lighter = 0, darker = 0;
  // A third of the strength while live. With an alpha_ of 255 and a colour alpha of 128, both dash
  // colours have alpha 191 at rest; live, the strength is 85 and the alpha 191 * 86 / 256 = 64.
  EdgeColours(colour_, live_ != 0 ? alpha_ / 3 : alpha_, &lighter, &darker);
  // A segment that misses the clip answers 2: nothing to draw there.
  (void)DrawDashedLine(lighter, darker, from, to, clip, image);
}

gCStatus CXFormOverlayManager::DrawOverlay(void* context, CWidget*, const IRect& clip,
                                           CImage* image, uint32_t, BlendContext&) {
  auto* self = static_cast<CXFormOverlayManager*>(context);
  if (self == nullptr || image == nullptr) return kStatusOk;
  if (self->Ready() && self->IsActive()) {
    const FPoint* c = self->viewCorners_;
    // Edge k runs from corner k to the next, the last one closing back to corner 0. The edges go
    // first so that the handles lie over the lines.
    for (int k = 0; k < 4; ++k) self->DrawEdge(image, clip, c[k], c[(k + 1) % 4]);
    const float theta = self->HandleTurns();
    // A handle that cannot be drawn leaves the outline as it is.
    if (self->cornerImage_ != nullptr)
      for (int k = 0; k < 4; ++k)
        (void)DrawImageRotated(image, self->cornerImage_, HandleAngle(theta, kCornerTurn[k]), c[k],
                               clip, true);
    // Edge handles need the flag as well as the image, and sit at the middle of each edge.
    if (self->edgeImage_ != nullptr && (self->record_.flags & kXFormEdges) != 0)
      for (int k = 0; k < 4; ++k)
        (void)DrawImageRotated(image, self->edgeImage_, HandleAngle(theta, kEdgeTurn[k]),
                               Midpoint(c[k], c[(k + 1) % 4]), clip, true);
  }
  // The ring is drawn whether or not a transform runs; its failure leaves the outline drawn.
  (void)self->highlight_.Draw(clip, image);
  return kStatusOk;
}

// Marks the band along each edge and the turned box of each handle. The corners are passed in
// rather than read from viewCorners_, so an outline other than the current one can be marked too.
void CXFormOverlayManager::InvalidateArea(const FPoint corners[4]) {
  CWidget* widget = GetWidget();
  if (widget == nullptr) return;
  const float theta = HandleTurns();
  for (int k = 0; k < 4; ++k) {
    const FPoint& a = corners[k];
    const FPoint& b = corners[(k + 1) % 4];
    InvalidateSegment(a, b, kEdgeBand, widget, 0);
    widget->InvalidateRect(TurnedBox(a, cornerImage_, HandleAngle(theta, kCornerTurn[k])), 0);
    // The kXFormEdges flag is not asked here: without it the marked area is merely larger than
    // what is drawn.
    if (edgeImage_ != nullptr)
      widget->InvalidateRect(
          TurnedBox(Midpoint(a, b), edgeImage_, HandleAngle(theta, kEdgeTurn[k])), 0);
  }
}

gCStatus CXFormOverlayManager::OnHeartbeat(void* context, CWidget*) {
  auto* self = static_cast<CXFormOverlayManager*>(context);
  if (self == nullptr) return kStatusOk;
  // Runs before the activity test, because the highlight can be shown without a transform.
  self->highlight_.UpdateFade();
  if (self->live_ != 0 && self->IsActive() &&
      plat::MicroClock() - self->lastUpdateMicros_ >= kLiveMicros) {
    // Cleared before the outline is updated, since DrawEdge reads live_ to choose the strength.
    self->live_ = 0;
    self->UpdateOutline(1);
  }
  return kStatusOk;
}

gCStatus CXFormOverlayManager::OnRightButtonDown(void* context, CWidget* widget,
                                                 CWidget*& handledBy, IPoint point) {
  auto* self = static_cast<CXFormOverlayManager*>(context);
  if (self == nullptr) return kStatusOk;
  if (self->HighlightTakes(widget, handledBy)) return kStatusOk;
  if (!self->IsActive() || !self->Ready()) return kStatusOk;
  // Taken from here on, whether the press ends the transform or opens the menu.
  handledBy = widget;
  if (self->HitTestPart({static_cast<float>(point.x), static_cast<float>(point.y)}) ==
      kXFormPartNone) {
    // A press away from the outline ends the transform without going through Apply or Cancel.
    self->EndTransform(self->target_, 1);
    // Asked for only now, as ending the transform calls the owner and the widget may be gone
    // afterwards.
    CWidget* own = self->GetWidget();
    // Only the overlay's own modal state is popped; another widget on top stays.
    if (own != nullptr && TopModalWidget() == own) {
      if (auto* backdrop = static_cast<CBackdrop*>(own->GetBackdrop())) backdrop->PopModalWidget();
    }
    return kStatusOk;
  }
  self->ShowMenu(point);
  return kStatusOk;
}

// The point is in widget pixels and is not used: the menu opens at the application's pointer
// position.
void CXFormOverlayManager::ShowMenu(IPoint) {
  CTextList* list = CTextList::Get(kXFormMenuListId, nullptr, nullptr, nullptr);
  if (list == nullptr) {
    // Without the resource the menu still shows, from a list of the overlay's own.
    if (!ownMenuList_) ownMenuList_ = std::make_unique<CTextList>();
    list = ownMenuList_.get();
  }
  (void)list->Clear();  // always kStatusOk
  EngineMenuRequest request;
  request.list = list;
  request.menuId = kXFormMenuListId;
  request.owner = this;
  CAppBase* app = GetApp();
  if (app != nullptr) app->GetPointerPosition(request.at);
  // Stays false after the first failure, and the short circuits then skip further additions.
  bool complete = true;
  auto add = [&](uint32_t id) {
    gCString text;
    if (app != nullptr) app->GetStringTable().GetWholeString(&text, id);
    complete = complete && list->AddEntry(text, id) == kStatusOk;
  };
  auto mark = [&](gCArray<uint32_t>& marks, uint32_t id) {
    complete = complete && marks.Add(id) == kStatusOk;
  };
  const CXFormParams& start = startRecord_;
  // What the menu offers follows the flags the transform began with, not those of the edited
  // record.
  const uint32_t flags = start.flags;
  // count takes in the flips and the single resets, disabled only those resets whose values still
  // equal the starting ones.
  int32_t count = 0, disabled = 0;
  add(kItemApply);
  add(kItemCancel);
  if ((flags & kXFormFlip) != 0) {
    add(kItemSeparator);
    add(kItemFlipH);
    if (record_.flipH != 0) mark(request.checked, kItemFlipH);
    add(kItemFlipV);
    if (record_.flipV != 0) mark(request.checked, kItemFlipV);
    count += 2;
  }
  if ((flags & (kXFormMove | kXFormRotate | kXFormScale)) != 0) add(kItemSeparator);
  auto reset = [&](uint32_t item, bool untouched) {
    add(item);
    ++count;
    if (untouched) {
      ++disabled;
      mark(request.disabled, item);
    }
  };
  if ((flags & kXFormMove) != 0)
    reset(kItemResetPosition, XFormOverlayDrawSamePoint(record_.offset, start.offset));
  if ((flags & kXFormScale) != 0)
    reset(kItemResetScale, record_.scaleX == start.scaleX && record_.scaleY == start.scaleY);
  if ((flags & kXFormRotate) != 0) reset(kItemResetRotation, record_.rotation == start.rotation);
  // Resetting everything is offered beside at least two other changes, and enabled when at least
  // two of them are. With move, scale and rotate allowed and only the rotation changed, count is 3
  // and disabled 2, so the item is disabled: the rotation's own reset does the same.
  if (count > 1) {
    add(kItemSeparator);
    add(kItemResetAll);
    if (count - disabled < 2) mark(request.disabled, kItemResetAll);
  }
  // A menu short of memory would offer the wrong items: none is shown.
  if (!complete) return;
  // The interface reports its own failure to show it.
  (void)GetEngineHost()->ShowListMenu(request);
}

int64_t CXFormOverlayManager::OnMenuCommand(uint64_t, uint32_t item) {
  const CXFormParams& start = startRecord_;
  // Assumed for the items that edit the record. Apply and Cancel end the transform themselves, and
  // unknown items change nothing, so these clear it.
  bool changed = true;
  switch (item) {
    case kItemApply:
      Apply();
      changed = false;
      break;
    case kItemCancel:
      Cancel();
      changed = false;
      break;
    case kItemFlipH:
      record_.flipH = record_.flipH != 0 ? 0 : 1;
      break;
    case kItemFlipV:
      record_.flipV = record_.flipV != 0 ? 0 : 1;
      break;
    case kItemResetAll:
      // Takes back the whole record, with flips and free corners, which the single resets leave
      // alone.
      record_ = start;
      break;
    case kItemResetPosition:
      record_.offset = start.offset;
      break;
    case kItemResetScale:
      record_.scaleX = start.scaleX;
      record_.scaleY = start.scaleY;
      break;
    case kItemResetRotation:
      record_.rotation = start.rotation;
      break;
    default:
      changed = false;
      break;
  }
  // Snapping and the owner's callback happen in here, so the outline drawn below already shows the
  // record as they left it.
  if (changed && IsActive()) UpdateClient();
  // Drawn at full strength at once: the menu's choice is no live drag.
  const uint32_t live = live_;
  live_ = 0;
  UpdateOutline(1);
  // Put back so that the heartbeat still ends a live period that was running.
  live_ = live;
  return 2;
}
