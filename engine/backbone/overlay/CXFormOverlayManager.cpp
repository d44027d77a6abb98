/*
 * Runs one interactive transform at a time over the canvas for a client that supplies a record, a
 * target and a callback. BeginTransform stores these and switches to the move tool; edits change
 * record_ and pass through UpdateClient, which snaps, notifies the client and refreshes the
 * outline. Apply and Cancel tell the client the outcome, then EndTransform lets go and restores
 * the earlier tool. A client may end or replace the transform from inside its callback, so methods
 * compare target_ again after notifying it. HandleMessage links all this to tool changes, scripts
 * and commands.
 */
#include "engine/backbone/overlay/CXFormOverlayManager.h"

#include <cmath>

#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/detail/MessageParam.h"
#include "engine/backbone/detail/OverlayWidgets.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "platform/Backend.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kMsgTransformShown = 0xFF001140;  // to the engine: b 1 while a transform runs
constexpr uint32_t kMsgTransformBegan = 0xFF00113D;  // to the UI
constexpr uint32_t kMsgAccentColour = 0xFF001122;    // b: u32 0xRRGGBB
constexpr uint32_t kMsgCursorQuery = 0xFF00105C;     // b: u32 cursor code
constexpr uint32_t kMsgMenuChoice = 0xFF001126;      // a: the menu's list id, b: the item
constexpr uint32_t kMsgSetShown = 0xFF001137;
constexpr uint32_t kMsgIsActive = 0xFF001139;  // get: b u32
constexpr uint32_t kMsgRefresh = 0xFF00118E;
constexpr uint32_t kMsgApplyByScript = 0xFF001167;
constexpr uint32_t kMsgShortcutCommand = 0xFF001141;  // b: the command id

// Messages that end a transform under way: applied with a non-zero b, cancelled with 0.
constexpr uint32_t kEndingMessages[] = {0xFF001001, 0xFF001005, 0xFF00100F, 0xFF001022, 0xFF001028,
                                        0xFF00102A, 0xFF00102B, 0xFF00102C, 0xFF001138};

// The view commands a shortcut may run while the overlay holds the keys: the canvas zoom,
// resets and lighting, the canvas mover and the symmetry control.
constexpr uint32_t kShortcutCommands[] = {0xB2DFA08F, 0xB2DFA090, 0xB2DFA091,
                                          0xB2DFA092, 0xB2DFA093, 0xB2DFA094,
                                          0xB2DFA095, 0xB2DFA0BC, 0xB2DFA1CE};

template <size_t N>
bool OneOf(uint32_t id, const uint32_t (&ids)[N]) {
  for (uint32_t one : ids)
    if (one == id) return true;
  return false;
}

// Rounds first and clamps afterwards: 0.8 gives 204, while 1.2 gives 306 and is held at 255.
uint32_t Channel(float v) {
  const int32_t c = RoundHalfAway(v * 255.0f);
  return static_cast<uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
}

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Values that are not finite pass
// through unchanged.
float RoundAwayF(float v) { return std::isfinite(v) ? std::round(v) : v; }

// A scale that a client hands over: 0 or a huge value would divide by zero or overflow later.
float HeldScale(float s) { return std::fmin(std::fmax(s, 0.01f), 50.0f); }

// The corners are checked only when the free-corner flag is set. BeginTransform refuses a record
// that fails here before it changes any state.
bool FiniteRecord(const CXFormParams& r) {
  const float values[] = {r.bounds.left,   r.bounds.top,    r.bounds.right, r.bounds.bottom,
                          r.pivotOffset.x, r.pivotOffset.y, r.scaleX,       r.scaleY,
                          r.rotation,      r.offset.x,      r.offset.y};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  if ((r.flags & kXFormFreeCorners) != 0)
    for (const FPoint& c : r.corners)
      if (!std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  return true;
}

}  // namespace

CXFormOverlayManager::CXFormOverlayManager() = default;

CXFormOverlayManager::~CXFormOverlayManager() {
  if (CWidget* widget = GetWidget()) {
    // The widget outlives the engine in the backdrop: nothing may call back into freed state.
    widget->SetDrawCallback(nullptr, nullptr);
    widget->SetKeyDownCallback(nullptr, nullptr);
    widget->SetRightDownCallback(nullptr, nullptr);
    widget->SetLeftDownCallback(nullptr, nullptr);
    widget->SetWheelCallback(nullptr, nullptr);
    widget->SetHeartbeatCallback(nullptr, nullptr);
    widget->SetHoverCallback(nullptr, nullptr);
  }
  // Runs after the callbacks are cleared, so no draw can reach a deleted image.
  ReleaseImages();
}

// The address is taken through the base class, so the value sent with messages is the same one
// HandleMessage compares the sender against.
uint64_t CXFormOverlayManager::Self() const {
  return reinterpret_cast<uintptr_t>(static_cast<const gCCmdTarget*>(this));
}

// The widget may be destroyed before this object, and widget_ is then stale. Use this method
// instead of the field; it gives null once the watch reports the widget gone.
CWidget* CXFormOverlayManager::GetWidget() const {
  return widgetWatch_ && widgetWatch_->Alive() ? widget_ : nullptr;
}

void CXFormOverlayManager::ReleaseImages() {
  // Images that are in the pool are not deleted here. One image may serve both places, so the edge
  // is compared with the corner to avoid deleting it twice.
  if (cornerImage_ != nullptr && cornerImage_->GetPooled() == 0) delete cornerImage_;
  if (edgeImage_ != nullptr && edgeImage_ != cornerImage_ && edgeImage_->GetPooled() == 0)
    delete edgeImage_;
  cornerImage_ = nullptr;
  edgeImage_ = nullptr;
}

void CXFormOverlayManager::AttachBackdrop(CWidget* widget) {
  // The pointer and its watch are replaced together, since GetWidget relies on both. Null
  // detaches: the watch is dropped and no callbacks are set.
  widget_ = widget;
  widgetWatch_ = widget != nullptr ? std::make_unique<CWidgetWatch>(widget) : nullptr;
  highlight_.SetEditWidget(widget);
  if (widget == nullptr) return;
  // 256 is the threshold while no transform is shown. BeginTransform and SetShown lower it to 0,
  // and EndTransform and hiding bring it back.
  widget->SetClickThreshold(256);
  widget->SetDrawCallback(&CXFormOverlayManager::DrawOverlay, this);
  widget->SetKeyDownCallback(&CXFormOverlayManager::OnKeyDown, this);
  widget->SetRightDownCallback(&CXFormOverlayManager::OnRightButtonDown, this);
  widget->SetLeftDownCallback(&CXFormOverlayManager::OnLeftButtonDown, this);
  widget->SetWheelCallback(&CXFormOverlayManager::OnWheel, this);
  widget->SetHeartbeatCallback(&CXFormOverlayManager::OnHeartbeat, this);
  widget->SetHoverCallback(&CXFormOverlayManager::OnGesture, this);
}

void CXFormOverlayManager::SetHandleImages(CImage* cornerImage, CImage* edgeImage) {
  // The outline is refreshed before the swap, while the old images are still held, and again once
  // the new ones are in place.
  UpdateOutline(0);
  // An old image given again stays; one image in both places is deleted once.
  auto release = [&](CImage* old) {
    if (old != nullptr && old != cornerImage && old != edgeImage && old->GetPooled() == 0)
      delete old;
  };
  release(cornerImage_);
  if (edgeImage_ != cornerImage_) release(edgeImage_);
  cornerImage_ = cornerImage;
  edgeImage_ = edgeImage;
  UpdateOutline(1);
}

void CXFormOverlayManager::TakeAccentColour(uint32_t accent) {
  const float r = static_cast<float>((accent >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((accent >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(accent & 0xFF) / 255.0f;
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(r, g, b, h, l, s);
  uint32_t rgb = 0xCCCCCCu;
  // A grey accent has no hue, so the outline becomes 0xCCCCCC. Any other keeps hue and saturation
  // at a lightness of 0.8: pure red 0xFF0000 becomes 0xFF9999. 0xCC is 204, the same 0.8 of 255.
  if (s != 0.0f) {
    float nr = 0.0f, ng = 0.0f, nb = 0.0f;
    HslToRgb(h, 0.8f, s, nr, ng, nb);
    rgb = Channel(nr) << 16 | Channel(ng) << 8 | Channel(nb);
  }
  // Only the low 24 bits change; the top byte of colour_ is kept.
  colour_ = (colour_ & 0xFF000000u) | rgb;
}

FPoint CXFormOverlayManager::CanvasToWidget(FPoint point) const {
  return CanvasToOverWidget(canvas_, GetWidget(), point);
}

FPoint CXFormOverlayManager::WidgetToCanvas(FPoint point) const {
  // Without a canvas there is nothing to convert to, and the point comes back unchanged.
  if (canvas_ == nullptr) return point;
  IPoint origin{0, 0};
  if (CWidget* widget = GetWidget()) widget->LocalToRoot(origin);
  // Local coordinates are moved to the root widget's first, because the canvas converts from view
  // coordinates and not from this widget's own.
  point.x += static_cast<float>(origin.x);
  point.y += static_cast<float>(origin.y);
  canvas_->ViewToCanvas(&point);
  return point;
}

gCStatus CXFormOverlayManager::NotifyClient(void* target, uint64_t context, CXFormParams* record,
                                            int32_t phase) {
  // Copied first, so the call below uses the callback that was checked even if the field changes
  // meanwhile.
  Callback callback = callback_;
  if (callback == nullptr || target == nullptr) return kStatusOk;
  // The outer value is saved and put back instead of being cleared, so a nested notification does
  // not lift the guard of the one around it. HandleMessage ignores ending messages while it is
  // set.
  const uint32_t outer = inCallback_;
  inCallback_ = 1;
  // The first notification marks the old outline for redrawing and sets live_; the end of a drag
  // clears it and brings the outline back. BeginTransform and SetShown reset it after or before
  // their own notices.
  if (live_ != 0) {
    if (phase == kXFormPhaseDragEnd) {
      live_ = 0;
      UpdateOutline(1);
    }
  } else {
    if (Ready() && target_ != nullptr && outlineValid_ != 0) InvalidateOutline();
    live_ = 1;
  }
  const gCStatus status = callback(target, context, record, phase);
  inCallback_ = outer;
  return status;
}

gCStatus CXFormOverlayManager::BeginTransform(const CXFormParams& record, Callback callback,
                                              void* target, uint64_t context) {
  if (callback == nullptr || target == nullptr) return kStatusBadParameter;
  // A record that cannot be drawn or divided by is no transform at all.
  if (!FiniteRecord(record)) return kStatusBadParameter;
  // Seeded with the outline's own colour: an interface that does not answer keeps its tint.
  uint32_t accent = colour_ & 0xFFFFFFu;
  (void)ForwardToUINoFlag(kMsgAccentColour, Self(),
                          reinterpret_cast<uintptr_t>(&accent));  // answered in place
  TakeAccentColour(accent);
  // An earlier transform is ended while its own target, callback and record are still stored, so
  // its client gets the end notice before the fields are overwritten.
  if (target_ != nullptr) EndTransform(target_, 0);
  context_ = context;
  target_ = target;
  callback_ = callback;
  uint32_t tool = 0;
  (void)ForwardToEngineNoFlag(engine_msg::kCurrentToolId, Self(),
                              reinterpret_cast<uintptr_t>(&tool));
  // Kept for EndTransform to restore. It stays 0 if nobody answers the query, and then no tool is
  // selected at the end.
  previousTool_ = tool;
  if (tool != static_cast<uint32_t>(kToolMove))
    (void)ForwardToEngine(engine_msg::kSelectTool, Self(), kToolMove);  // the answer is the tool's
  CXFormParams start = record;
  start.scaleX = HeldScale(start.scaleX);
  start.scaleY = HeldScale(start.scaleY);
  const FRect& b = start.bounds;
  const FPoint q[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  // Corners run top left, top right, bottom right, bottom left. Bounds from (0, 0) to (100, 50)
  // with an offset of (10, 5) give (10, 5), (110, 5), (110, 55) and (10, 55). Corners supplied by
  // the client are replaced.
  for (int k = 0; k < 4; ++k) start.corners[k] = FPointAdd(q[k], start.offset);
  (void)ForwardToEngine(kMsgTransformShown, Self(),
                        (start.flags & kXFormQuiet) != 0 ? 0u : 1u);  // a notice
  // The copy that Cancel hands back, taken after the scales were limited and the corners filled
  // in.
  startRecord_ = start;
  record_ = start;
  if (CWidget* widget = GetWidget()) widget->SetClickThreshold(0);
  (void)NotifyClient(target_, context_, &record_, kXFormPhaseBegin);  // the begin has no answer
  if (target_ != target) return kStatusOk;  // the owner moved on from inside its callback
  alpha_ = 255;
  if (CWidget* widget = GetWidget()) widget->TakeFocus(1);
  // The begin notice set live_, so it is cleared again before the outline is first shown.
  live_ = 0;
  (void)ForwardToUI(kMsgTransformBegan, Self(), 0);  // a notice
  UpdateOutline(1);
  CAppBase* app = GetApp();
  if (app != nullptr && (record_.flags & kXFormMove) != 0) {
    CTabletManager* tablet = app->GetTabletManager();
    // If the button or pen is already down, the press that began the transform carries on as a
    // move, without a second press. This call returns only when that move is over.
    if (app->IsPrimaryDown() != 0 || (tablet != nullptr && tablet->IsPenDown() != 0)) HeldMove();
  }
  return kStatusOk;
}

void CXFormOverlayManager::EndTransform(void* target, uint32_t update) {
  // Without a widget the object is let go all the same: its owner commits at phase 1.
  if (target_ == nullptr) return;
  // Done while target_ is still set, because UpdateOutline does nothing once the overlay is
  // inactive.
  UpdateOutline(0);
  alpha_ = 0;
  if (target == target_) {
    void* ending = target_;
    (void)NotifyClient(ending, context_, &record_, kXFormPhaseEnd);  // ending has no answer
    // The client may have begun another transform from its callback; that one must not be cleared.
    if (target_ == ending) target_ = nullptr;
  }
  if (CWidget* widget = GetWidget()) {
    if (CWidget* backdrop = widget->GetBackdrop()) backdrop->TakeFocus(1);
    widget->SetClickThreshold(256);
    if (update != 0) widget->Update();
  }
  outlineValid_ = 0;
  // If the move tool was already current there is no tool to switch back to, so only the notice is
  // sent. Any other remembered tool is selected again.
  if (previousTool_ == static_cast<uint32_t>(kToolMove)) {
    (void)ForwardToEngine(kMsgTransformShown, Self(), 1);  // a notice
  } else if (previousTool_ != 0) {
    (void)ForwardToEngine(engine_msg::kSelectTool, Self(), previousTool_);  // the tool's answer
  }
  previousTool_ = 0;
}

void CXFormOverlayManager::EndTransformOf(CLayerBase* layer) {
  if (layer == nullptr || target_ != static_cast<void*>(layer)) return;
  // The object is being freed: its owner is not called back into it, the overlay lets go.
  callback_ = nullptr;
  // With the callback gone NotifyClient returns at once, so this restores focus, threshold and
  // tool without touching the layer.
  EndTransform(target_, 1);
  target_ = nullptr;
}

void CXFormOverlayManager::Apply() {
  void* target = target_;
  if (target == nullptr) return;
  (void)NotifyClient(target, context_, &record_, kXFormPhaseApply);  // the owner commits itself
  // Skipped when the client ended or replaced the transform while committing.
  if (target_ == target) EndTransform(target, 1);
}

void CXFormOverlayManager::Cancel() {
  void* target = target_;
  if (target == nullptr) return;
  (void)NotifyClient(target, context_, &startRecord_, kXFormPhaseCancel);  // the owner reverts
  if (target_ != target) return;
  // The outline is marked at its present place before the starting record takes over; after that
  // its position could no longer be computed from record_.
  UpdateOutline(0);
  record_ = startRecord_;
  EndTransform(target, 1);
}

// Hides or shows the overlay without ending the transform: target, callback and record stay.
// alpha_ serves as the state, 0 for hidden and 255 for shown, so repeating a request sends no
// second notice.
void CXFormOverlayManager::SetShown(uint32_t shown, uint32_t update) {
  CWidget* widget = GetWidget();
  if (canvas_ == nullptr || widget == nullptr) return;
  if (shown == 0) {
    if (alpha_ != 0) {
      widget->SetClickThreshold(256);
      UpdateOutline(0);
      alpha_ = 0;
      outlineValid_ = 0;
      if (target_ != nullptr && callback_ != nullptr)
        (void)NotifyClient(target_, context_, &record_, kXFormPhaseShown);  // a notice
    }
  } else if (target_ != nullptr && callback_ != nullptr && alpha_ == 0) {
    GetEngineHost()->ClosePopupPanel();
    alpha_ = 255;
    widget->SetClickThreshold(0);
    live_ = 0;
    UpdateOutline(0);
    (void)NotifyClient(target_, context_, &record_, kXFormPhaseShown);  // a notice
  }
  if (update != 0) widget->Update();
}

void CXFormOverlayManager::UpdateClient(bool gridSnap) {
  // Whole-pixel rounding comes before grid snapping, so the grid has the last word: an offset of
  // 12.5 becomes 13 and may then move on to a grid line.
  if (GetSnapOffset() == 1) {
    record_.offset.x = RoundAwayF(record_.offset.x);
    record_.offset.y = RoundAwayF(record_.offset.y);
  }
  if (gridSnap && canvas_ != nullptr && canvas_->GetGridSettings().snap != 0) {
    FPoint corners[4];
    XFormCanvasCorners(record_, corners);
    FPoint best{0.0f, 0.0f};
    bool first = true;
    for (const FPoint& corner : corners) {
      FPoint snapped = corner;
      SnapPointToGrid(canvas_->GetGridSettings(), &snapped);
      const FPoint move = FPointSubtract(snapped, corner);
      // The smallest shift wins on each axis separately, so x and y may come from different
      // corners. Corner shifts in x of 3, -2, 3 and -2 give -2.
      if (first || std::fabs(move.x) < std::fabs(best.x)) best.x = move.x;
      if (first || std::fabs(move.y) < std::fabs(best.y)) best.y = move.y;
      first = false;
    }
    if (std::isfinite(best.x) && std::isfinite(best.y)) {
      // Free corners are positions of their own, so all four move by the same amount. Otherwise
      // the shared offset carries the shift.
      if ((record_.flags & kXFormFreeCorners) != 0) {
        for (FPoint& corner : record_.corners) corner = FPointAdd(corner, best);
      } else {
        record_.offset = FPointAdd(record_.offset, best);
      }
    }
  }
  // The old place is marked first, because UpdateOutline overwrites the remembered corners with
  // the new ones.
  InvalidateOutline();
  UpdateOutline(0);
  const CXFormParams before = record_;
  (void)NotifyClient(target_, context_, &record_, kXFormPhaseChanged);  // a notice
  // The client may adjust the record in its callback, so the outline is laid out again if anything
  // changed.
  if (!SameRecord(before, record_)) {
    InvalidateOutline();
    UpdateOutline(0);
  }
  if (CWidget* widget = GetWidget()) widget->Update();
  lastUpdateMicros_ = plat::MicroClock();
}

void CXFormOverlayManager::UpdateOutline(uint32_t update) {
  CWidget* widget = GetWidget();
  if (canvas_ == nullptr || widget == nullptr || !IsActive()) return;
  FPoint corners[4];
  XFormCanvasCorners(record_, corners);
  for (int k = 0; k < 4; ++k) viewCorners_[k] = CanvasToWidget(corners[k]);
  InvalidateArea(viewCorners_);
  // Remembered so that InvalidateOutline can clear this outline after record_ has moved on.
  // outlineValid_ tells whether these corners hold anything.
  for (int k = 0; k < 4; ++k) previousViewCorners_[k] = viewCorners_[k];
  outlineValid_ = 1;
  if (update != 0) widget->Update();
}

void CXFormOverlayManager::InvalidateOutline() {
  if (outlineValid_ != 0) InvalidateArea(previousViewCorners_);
}

int64_t CXFormOverlayManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  const bool active = IsActive();
  // Messages may end or refresh the transform only with a non-zero flag, while it is active, and
  // not from inside a client callback.
  const bool mayEnd = flag != 0 && active && inCallback_ == 0;
  if (id == engine_msg::kSelectTool) {
    // Choosing another tool applies the transform. The overlay's own tool changes carry Self() as
    // sender and are let through, otherwise starting or ending would apply itself.
    if (active && b != static_cast<uint64_t>(kToolMove) && a != Self()) {
      // The tool the user chose stays current: the end brings back no other.
      previousTool_ = 0;
      Apply();
    }
  } else if (OneOf(id, kEndingMessages)) {
    if (mayEnd) {
      if (b != 0)
        Apply();
      else
        Cancel();
    }
  } else if (id == kMsgApplyByScript) {
    if (mayEnd) Apply();
  } else if (id == kMsgRefresh) {
    if (mayEnd) {
      // The old outline is marked before the client is asked to refresh, since the record may come
      // back changed.
      InvalidateOutline();
      (void)NotifyClient(target_, context_, &record_, kXFormPhaseRefresh);  // a notice
      UpdateOutline(1);
    }
  } else if (id == engine_msg::kCanvasChanged) {
    canvas_ = Param<CCanvas>(b);
    highlight_.SetCanvas(canvas_);
  } else if (id == kMsgCursorQuery) {
    if (b != 0 && Ready()) {
      // The answer is 0 when no transform is active, and is written into the caller's variable.
      uint32_t code = 0;
      CAppBase* app = GetApp();
      if (active && app != nullptr) {
        IPoint p;
        app->GetPointerPosition(p);
        GetWidget()->WindowToLocal(p);
        code = GetCursorAt({static_cast<float>(p.x), static_cast<float>(p.y)});
      }
      *Param<uint32_t>(b) = code;
    }
  } else if (id == kMsgAccentColour) {
    if (flag != 0 && b != 0) {
      TakeAccentColour(*Param<uint32_t>(b));
      UpdateOutline(1);
    }
  } else if (id == kMsgMenuChoice) {
    if (a == kXFormMenuListId) return OnMenuCommand(a, static_cast<uint32_t>(b));
  } else if (id == kMsgSetShown) {
    SetShown(b != 0 ? 1 : 0, 0);
  } else if (id == kMsgIsActive) {
    if (b != 0) *Param<uint32_t>(b) = active ? 1 : 0;
  } else if (id == engine_msg::kSnapMovesToCells) {
    return EngineTransformOverlay::HandleMessage(id, a, b, flag);
  } else if (id == kMsgShortcutCommand) {
    // Only the listed view commands are passed on; other ids are dropped here.
    if (OneOf(static_cast<uint32_t>(b), kShortcutCommands))
      (void)GetEngineHost()->HandleCommand(static_cast<uint32_t>(b), 0, Self());  // shown there
  }
  return 0;
}

void CXFormOverlayManager::HeldMove() {
  CAppBase* app = GetApp();
  CWidget* widget = GetWidget();
  if (app == nullptr || widget == nullptr || canvas_ == nullptr) return;
  void* target = target_;
  // Created before the loop so that it can tell this press from a release that came earlier.
  const ReleaseWatch release;
  // Measured from where the button went down: on a busy machine the press is handled after the
  // pointer has moved on, and a move from the pointer by then comes up short by that much.
  IPoint pointer;
  if (!release.PressedAt(pointer)) app->GetPointerPosition(pointer);
  const FPoint window{static_cast<float>(pointer.x), static_cast<float>(pointer.y)};
  const FPoint p0 = canvas_->ViewToCanvas(window);
  if (!std::isfinite(p0.x) || !std::isfinite(p0.y)) return;
  // Each step adds the whole distance from the press to this starting offset. Snapping changes
  // record_.offset, and adding small steps to that would build up error.
  const FPoint kept = record_.offset;
  CWidget* backdrop = widget->GetBackdrop();
  // A full stack leaves the move without its capture; the loop still follows the button.
  if (backdrop != nullptr) (void)static_cast<CBackdrop*>(backdrop)->PushModalWidget(widget);
  bool moving = false;
  FPoint last = p0;
  const auto follow = [&](IPoint at) {
    const FPoint p =
        canvas_->ViewToCanvas(FPoint{static_cast<float>(at.x), static_cast<float>(at.y)});
    if ((p.x != last.x || p.y != last.y) && std::isfinite(p.x) && std::isfinite(p.y)) {
      last = p;
      FPoint m = FPointSubtract(p, p0);
      // The drag starts after 5 view pixels: at zoom 2 that is 2.5 canvas units. Once started,
      // smaller distances count too, so the object can be moved back to its origin.
      if (!moving && std::hypot(m.x, m.y) * canvas_->GetZoom() >= 5.0f) {
        moving = true;
        (void)NotifyClient(target_, context_, &record_, kXFormPhaseDragBegin);  // a notice
      }
      if (moving && LoopGoesOn(target)) {
        // Shift keeps the larger axis: (8, 3) becomes (8, 0). On a tie the horizontal part stays.
        if (app->IsShiftDown() != 0) {
          if (std::fabs(m.x) < std::fabs(m.y))
            m.x = 0.0f;
          else
            m.y = 0.0f;
        }
        record_.offset = FPointAdd(kept, m);
        UpdateClient();
      }
    }
  };
  // A loop that pumps messages itself, so any handler may run within it, even one that ends the
  // transform. Hence the target is checked again every round.
  while (app->IsPrimaryDown() != 0 && LoopGoesOn(target)) {
    app->GetPointerPosition(pointer);
    follow(pointer);
    if (app->PumpMessages() != kStatusOk) break;
  }
  // The pointer may have travelled on between the release and this point, so the last step uses
  // the recorded release position when there is one.
  if (app->IsPrimaryDown() == 0 && LoopGoesOn(target) && release.ReleasedAt(pointer))
    follow(pointer);
  // Sent only if a drag really began and the same transform is still running, so begin and end
  // notices stay paired.
  if (moving && target_ == target)
    (void)NotifyClient(target_, context_, &record_, kXFormPhaseDragEnd);  // a notice
  RemoveFromModalStack(widget);
}

CXFormOverlayManager::ReleaseWatch::ReleaseWatch() {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  // True only if a backend exists and has no release position to give at this moment. Otherwise
  // both position queries fail, and HeldMove falls back to the current pointer.
  held_ = backend != nullptr && !backend->PrimaryReleasePosition(x, y);
}

bool CXFormOverlayManager::ReleaseWatch::PressedAt(IPoint& at) const {
  return Read(&plat::Backend::PrimaryPressPosition, at);
}

bool CXFormOverlayManager::ReleaseWatch::ReleasedAt(IPoint& at) const {
  return Read(&plat::Backend::PrimaryReleasePosition, at);
}

bool CXFormOverlayManager::ReleaseWatch::Read(bool (plat::Backend::*place)(int&, int&) const,
                                              IPoint& at) const {
  int x = 0, y = 0;
  plat::Backend* backend = plat::ActiveBackend();
  // On failure `at` is left alone, so a caller's earlier position survives.
  if (!held_ || backend == nullptr || !(backend->*place)(x, y)) return false;
  at = IPoint{x, y};
  return true;
}

bool CXFormOverlayManager::LoopGoesOn(void* target) const {
  CAppBase* app = GetApp();
  CWidget* widget = GetWidget();
  // Requires the same target and the widget still on the modal stack, so ending the transform,
  // starting another, or taking the widget off the stack stops the move.
  return app != nullptr && app->IsQuitting() == 0 && target != nullptr && target_ == target &&
         IsActive() && widget != nullptr && OnModalStack(widget);
}
