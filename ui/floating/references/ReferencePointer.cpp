// The reference pane's pointer handling: hit zones, the card's drags, sampling and the clone
// source, the handle, the right button and the strip's pan and zoom buttons. Every drag waits
// in the one held-press loop, which takes off what it put on however the press ends.
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/ReferenceGeometry.h"

namespace {

// One full turn in radians; OnManipulation multiplies a gesture's rotation by it, so that value
// counts in turns.
constexpr float kRefTurn = 6.28318530717958647692f;

IPoint ScreenPointer() {
  IPoint p;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(p);
  return p;
}

bool AltDown() {
  CAppBase* app = GetApp();
  return app != nullptr && app->IsAltDown() != 0;
}

// The pointer in `widget`'s own coordinates.
FPoint PointerIn(const CWidget* widget) {
  IPoint p = ScreenPointer();
  widget->WindowToLocal(p);
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// Maps the whole local rectangle to the window and takes its middle in integers, so edges at 10
// and 25 give 17.
IPoint WindowCentre(const CWidget* widget) {
  IRect r{0, 0, widget->GetWidth(), widget->GetHeight()};
  widget->LocalToWindowRect(r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Passes the address of a local through the message's integer argument for the receiver to fill;
// the result stays -1 if nothing writes to it.
int32_t CurrentToolId(gCCmdTarget* pane) {
  int32_t tool = -1;
  (void)pane->ForwardToEngineNoFlag(reference_messages::kToolId, 0,
                                    reinterpret_cast<uint64_t>(&tool));
  return tool;
}

// What one drag of the card keeps between the loop's steps.
struct CardDrag {
  CKV2Reference* pane = nullptr;
  int32_t zone = -1;
  IPoint last{};
  IPoint start{};
  IPoint centre{};
  // Card size at the press. Each step scales this and not the current size, so rounding does not
  // build up during the drag.
  FPoint startCard{};
  // Vector from the centre to the press point, set for the even zones 0 to 6 that resize.
  FPoint d0{};
  float r0 = 0.0f;
  // Pointer angle at the press, set for the odd zones 1 to 7 that rotate; r0 is the pane's
  // rotation at that moment.
  float a0 = 0.0f;
  bool moved = false;
};

void HoldStripOut(CKV2Reference* pane) {
  if (CTimeStep* step = pane->GetStripStep()) step->SetNow(400.0f);
}

// Works out size or rotation from the values stored at the press, so the outcome depends on where
// the pointer is now and not on its path. It always returns true, which leaves ending the press to
// the loop.
bool CardDragStep(void* context) {
  auto* d = static_cast<CardDrag*>(context);
  CKV2Reference* pane = d->pane;
  const IPoint p = ScreenPointer();
  // Comes before the unmoved-pointer return, so the strip's time step is set again at each poll
  // even while the pointer rests.
  if (d->zone != 8) HoldStripOut(pane);
  if (p == d->last) return true;
  switch (d->zone) {
    case 0:
    case 2:
    case 4:
    case 6: {
      const FPoint d1{d->d0.x + static_cast<float>(p.x - d->start.x),
                      d->d0.y + static_cast<float>(p.y - d->start.y)};
      const float len0 = std::hypot(d->d0.x, d->d0.y);
      // The size factor is the ratio of distances from the centre. With d0 (30, 40) and a pointer
      // move of (30, 40), the lengths are 50 and 100, so f is 2 and a 200 by 100 card asks for 400
      // by 200 before limiting. A press exactly on the centre keeps factor 1 and avoids dividing
      // by zero.
      const float f = len0 > 0.0f ? std::hypot(d1.x, d1.y) / len0 : 1.0f;
      const IPoint card =
          refgeom::LimitCardSizeReal({d->startCard.x * f, d->startCard.y * f}, d->startCard);
      (void)pane->ResizeCard(card);
      (void)pane->UpdateLayout(1);
      break;
    }
    case 1:
    case 3:
    case 5:
    case 7: {
      // Must take centre minus pointer, as DragCard does for a0, or the difference is no longer
      // the turn made. With the centre at (100, 100), a press at (0, 100) gives 0 and a pointer at
      // (100, 0) gives a quarter turn, which is added to r0.
      const float a =
          std::atan2(static_cast<float>(d->centre.y - p.y), static_cast<float>(d->centre.x - p.x));
      pane->SetRotation(d->r0 + a - d->a0);
      (void)pane->UpdateLayout(1);
      break;
    }
    default:
      break;
  }
  d->moved = true;
  d->last = p;
  return true;
}

// One touch gesture runs at a time in the whole program: its start is kept once.
struct GestureStart {
  float rotation = 0.0f;
  IRect window{};
  FPoint card{};
  // Unlike the other fields this is overwritten during the gesture with the last translation
  // applied, so that an unchanged translation does not move the window again.
  FPoint translation{};
};
GestureStart gGestureStart;

}  // namespace

// ---- Zones and cursors ----

IRect CKV2Reference::CardArea() const {
  // Joins the card and strip rectangles in the card's coordinates, which needs both positions to
  // share one parent space. A card at (50, 20) sized 300 by 200 and a strip at (10, 30) sized 40
  // by 100 give left -40, top 0, right 300, bottom 200, so the origin may be negative.
  if (card_ == nullptr || strip_ == nullptr) return {};
  const IPoint c = card_->GetPosition();
  const IPoint s = strip_->GetPosition();
  IRect r{0, 0, card_->GetWidth(), card_->GetHeight()};
  const IRect strip{s.x - c.x, s.y - c.y, s.x - c.x + strip_->GetWidth(),
                    s.y - c.y + strip_->GetHeight()};
  r.left = std::min(r.left, strip.left);
  r.top = std::min(r.top, strip.top);
  r.right = std::max(r.right, strip.right);
  r.bottom = std::max(r.bottom, strip.bottom);
  return r;
}

// Gives -1 while a widget is missing. The picture point is written for zone 8 alone, so a caller
// must not read it for another zone.
int32_t CKV2Reference::HitZone(FPoint cardPoint, FPoint* picturePoint) const {
  if (imageWidget_ == nullptr || card_ == nullptr || strip_ == nullptr) return -1;
  const int32_t zone = refgeom::HitZone(cardPoint, CardArea(), card_->GetHeight());
  if (zone == 8 && picturePoint != nullptr) *picturePoint = MapFramePointToImage(cardPoint);
  return zone;
}

// Returns -2 for a widget that is neither card nor strip, and -1 when a press would sample.
// Otherwise it is the zone's cursor, or the current tool's id when there is no picture or no zone.
int32_t CKV2Reference::CursorFor(CWidget* widget) const {
  if (widget == nullptr || (widget != card_ && widget != strip_)) return -2;
  auto* self = const_cast<CKV2Reference*>(this);
  const int32_t tool = CurrentToolId(self);
  if (AltDown() || tool == kSamplerToolId) return -1;
  if (imageWidget_ == nullptr) return tool;
  // Measured against the card even when the strip is under the pointer, because HitZone expects
  // card coordinates.
  const int32_t zone = HitZone(PointerIn(card_), nullptr);
  return zone < 0 ? tool : refgeom::ZoneCursor(zone);
}

// ---- The card's left button ----

gCStatus CKV2Reference::OnFramePressed(void* context, CWidget* widget, CWidget*& handledBy,
                                       IPoint point) {
  auto* pane = static_cast<CKV2Reference*>(context);
  handledBy = widget;
  if (UiHost* host = GetUiHost()) host->UpdateCursor();
  if (CAppBase* app = GetApp()) (void)app->TickOnce();
  if (pane->card_ == nullptr) return 0;
  // A press on the strip is a press on the card at the same place.
  FPoint at{static_cast<float>(point.x), static_cast<float>(point.y)};
  // With the card at x 50 and the strip at x 10, a strip press at x 5 becomes -35, which lies
  // inside the area CardArea describes.
  if (widget == pane->strip_) {
    at.x += static_cast<float>(pane->strip_->GetPosition().x - pane->card_->GetPosition().x);
    at.y += static_cast<float>(pane->strip_->GetPosition().y - pane->card_->GetPosition().y);
  }
  const int32_t tool = CurrentToolId(pane);
  // Sampling comes before the zones, under the same test as in CursorFor, so cursor and press
  // agree. The card is passed even for a strip press, since SampleAt maps points from the widget
  // it is given.
  if (AltDown() || tool == kSamplerToolId) return pane->SampleAt(pane->card_);
  CWidget* handle = pane->GetHandle();
  if (pane->GetTransformWidget() == nullptr || handle == nullptr) return 0;
  const int32_t zone = pane->imageWidget_ != nullptr ? pane->HitZone(at, nullptr) : -1;
  (void)pane->DragCard(zone, ScreenPointer());
  return 0;
}

// Needs a handle and a card, both used here without a test; OnFramePressed checks them first. It
// hides the handle, runs the one drag the zone calls for, then redraws, announces the view change,
// shows the handle and records the result.
gCStatus CKV2Reference::DragCard(int32_t zone, IPoint start) {
  CWidget* handle = GetHandle();
  CXFormWidget* transform = GetTransformWidget();
  handle->SetVisible(0, 1);
  CardDrag drag;
  drag.pane = this;
  drag.zone = zone;
  drag.last = start;
  drag.start = start;
  drag.r0 = rotation_;
  drag.startCard = {static_cast<float>(card_->GetWidth()), static_cast<float>(card_->GetHeight())};
  HeldPress press;
  press.widget = card_;
  press.owner = nullptr;
  press.step = CardDragStep;
  press.context = &drag;
  // Stays released when no held-press loop runs, so window drags and zone -1 also reach the
  // closing steps below.
  HeldPressEnd end = HeldPressEnd::kReleased;
  if (zone == 0 || zone == 2 || zone == 4 || zone == 6) {
    drag.centre = WindowCentre(transform);
    drag.d0 = {static_cast<float>(start.x - drag.centre.x),
               static_cast<float>(start.y - drag.centre.y)};
    end = RunHeldPress(press);
  } else if (zone == 1 || zone == 3 || zone == 5 || zone == 7) {
    drag.centre = WindowCentre(card_);
    drag.a0 = std::atan2(static_cast<float>(drag.centre.y - start.y),
                         static_cast<float>(drag.centre.x - start.x));
    end = RunHeldPress(press);
  } else if (zone == 8) {
    // Takes the clamped offset as the starting pan, so movement does not begin from a stored value
    // outside the limits. This happens before the modifier keys are looked at, so a plain window
    // drag does it too.
    pan_ = GetClampedOffset();
    CAppBase* app = GetApp();
    // Modifiers are read once at the press, so changing keys midway does not switch modes. Shift
    // pans, also when control is held with it; control alone zooms.
    const bool shift = app != nullptr && app->IsShiftDown() != 0;
    const bool control = app != nullptr && app->IsControlDown() != 0;
    if (!shift && !control) {
      gCCmdTarget* out = nullptr;
      if (GetPaletteWindow() != nullptr) (void)CPaletteWindow::TrackDrag(card_, out);
    } else {
      struct PanZoom {
        CKV2Reference* pane;
        IPoint last;
        bool shift;
      } state{this, start, shift};
      press.step = [](void* c) -> bool {
        auto* s = static_cast<PanZoom*>(c);
        const IPoint p = ScreenPointer();
        if (p == s->last) return true;
        // The step is previous minus current position: moving from x 100 to 105 passes -5.
        const FPoint d{static_cast<float>(s->last.x - p.x), static_cast<float>(s->last.y - p.y)};
        if (s->shift) {
          s->pane->PanBy(d);
        } else {
          s->pane->ZoomBy(d);
        }
        s->pane->RedrawShown();
        s->last = p;
        return true;
      };
      press.context = &state;
      end = RunHeldPress(press);
    }
  } else if (zone == 9) {
    if (GetPaletteWindow() != nullptr) {
      HoldStripOut(this);
      CTimeStep* step = GetStripStep();
      // Detached while the window moves, so the strip's heartbeat cannot pull it in.
      if (step != nullptr) (void)strip_->SetAttachment(0, nullptr);
      gCCmdTarget* out = nullptr;
      (void)CPaletteWindow::TrackDrag(strip_, out);
      // Puts back the step fetched before the move; without this the strip would stay detached
      // from it.
      if (step != nullptr) (void)strip_->SetAttachment(0, step);
    }
  }
  // After kGone the widgets and the pane are left untouched, so nothing is redrawn, announced or
  // recorded.
  if (end == HeldPressEnd::kGone) return kStatusOk;
  if (transform != nullptr) (void)transform->RedrawContent(1);
  (void)ForwardToEngine(reference_messages::kViewChanged, reinterpret_cast<uint64_t>(this), 0);
  if (CWidget* h = GetHandle()) h->SetVisible(1, 1);
  RecordTransform();
  return kStatusOk;
}

// ---- Sampling and the clone source ----

gCStatus CKV2Reference::SampleAt(CWidget* widget) {
  // Holds the picture's pixels through one CImNav for the whole press, samples once at the press
  // itself and then at each poll. The clone tool sends no colour: it only tracks the point, and
  // its source is set after release.
  if (image_ == nullptr || widget == nullptr) return kStatusOk;
  if (CAppBase* app = GetApp())
    if (CTabletManager* tablet = app->GetTabletManager()) tablet->SetWaitForPacket(1);
  CImNav picture(image_);
  if (!picture.IsLocked()) return kStatusNoMemory;
  struct Sampling {
    CKV2Reference* pane;
    CWidget* card;
    const CImNav* picture;
    int32_t tool;
    // Starts far from real pointer positions so that the first sample is not mistaken for an
    // unmoved pointer.
    FPoint last{-1.0e9f, -1.0e9f};
  } state{this, widget, &picture, CurrentToolId(this)};
  // Captures nothing, so that it can serve as the loop's step; what it needs comes through the
  // context pointer. The state and the picture lock must therefore outlive RunHeldPress.
  auto sample = [](void* c) -> bool {
    auto* s = static_cast<Sampling*>(c);
    const FPoint p = PointerIn(s->card);
    if (UiHost* host = GetUiHost()) host->UpdateCursor();
    if (p == s->last) return true;
    // Stored before the clone tool's return, because the source point is taken from it once the
    // press ends.
    s->last = p;
    if (s->tool == kCloneToolId) return true;
    const FPoint q = s->pane->MapFramePointToImage(p);
    const int32_t x = refgeom::RoundHalfAway(q.x);
    const int32_t y = refgeom::RoundHalfAway(q.y);
    // The pointer may leave the picture during the press; such points are skipped and sampling
    // resumes when it comes back.
    if (x < 0 || y < 0 || x >= s->picture->GetWidth() || y >= s->picture->GetHeight()) return true;
    const uint32_t pixel = s->picture->Row(y)[x];
    // A fully transparent pixel sends nothing, so the colour sent earlier stands.
    if ((pixel >> 24) == 0) return true;
    // Alpha is in the top byte, followed by the three colours: 0xFF804020 gives about 1.0 style
    // fractions of 0.50, 0.25 and 0.13. The array lives on the stack, so the receiver has to read
    // it during the call.
    float rgb[3] = {static_cast<float>((pixel >> 16) & 0xFFu) / 255.0f,
                    static_cast<float>((pixel >> 8) & 0xFFu) / 255.0f,
                    static_cast<float>(pixel & 0xFFu) / 255.0f};
    (void)s->pane->ForwardToEngine(reference_messages::kSetColour,
                                   reinterpret_cast<uint64_t>(s->pane),
                                   reinterpret_cast<uint64_t>(rgb));
    return true;
  };
  (void)sample(&state);
  HeldPress press;
  press.widget = widget;
  press.step = sample;
  press.context = &state;
  if (RunHeldPress(press) == HeldPressEnd::kGone) return kStatusOk;
  // The tool id is the one from the press, but Alt must still be down at release, otherwise the
  // source stays as it was.
  if (state.tool == kCloneToolId && AltDown()) {
    CToolBase* tool = nullptr;
    (void)ForwardToEngineNoFlag(reference_messages::kCurrentTool, 0,
                                reinterpret_cast<uint64_t>(&tool));
    if (auto* clone = dynamic_cast<CCloneBrush*>(tool)) {
      const FPoint q = MapFramePointToImage(state.last);
      (void)clone->SetSource(this, {refgeom::RoundHalfAway(q.x), refgeom::RoundHalfAway(q.y)});
    }
  }
  return kStatusOk;
}

// ---- The handle and the right button ----

gCStatus CKV2Reference::OnHandlePressed(void* context, CWidget* widget, CWidget*& handledBy,
                                        IPoint) {
  auto* pane = static_cast<CKV2Reference*>(context);
  handledBy = widget;
  // Hidden for the length of the window drag and shown again before the new placement is recorded.
  widget->SetVisible(0, 1);
  if (pane->GetPaletteWindow() != nullptr) {
    gCCmdTarget* out = nullptr;
    (void)CPaletteWindow::TrackDrag(widget, out);
  }
  widget->SetVisible(1, 1);
  pane->RecordTransform();
  return 0;
}

gCStatus CKV2Reference::OnFrameRightPressed(void* context, CWidget* widget, CWidget*& handledBy,
                                            IPoint) {
  auto* pane = static_cast<CKV2Reference*>(context);
  handledBy = widget;
  CAppBase* app = GetApp();
  // While the pen is down a right press does nothing beyond being marked as handled.
  if (app != nullptr)
    if (CTabletManager* tablet = app->GetTabletManager())
      if (tablet->IsPenDown() != 0) return 0;
  CXFormWidget* transform = pane->GetTransformWidget();
  CWidget* handle = pane->GetHandle();
  if (transform == nullptr || handle == nullptr) return 0;
  // A middle press skips the loop below, so moves stays false and the menu opens at once.
  const bool middle = app != nullptr && app->IsMiddleDown() != 0 && app->IsSecondaryDown() == 0;
  transform->BringToFront(1);
  struct RightPress {
    IPoint start;
    bool moves = false;
  } state{ScreenPointer()};
  if (!middle) {
    HeldPress press;
    press.widget = widget;
    press.secondary = true;
    press.context = &state;
    press.step = [](void* c) -> bool {
      auto* s = static_cast<RightPress*>(c);
      const IPoint p = ScreenPointer();
      // More than 6 on either axis turns the press into a window drag: (7, 0) drags, while (6, 6)
      // still opens the menu on release. Returning false ends this loop so that TrackDrag can take
      // over.
      if (std::abs(p.x - s->start.x) > 6 || std::abs(p.y - s->start.y) > 6) {
        s->moves = true;
        return false;
      }
      return true;
    };
    if (RunHeldPress(press) == HeldPressEnd::kGone) return 0;
    if (state.moves && pane->GetPaletteWindow() != nullptr) {
      gCCmdTarget* out = nullptr;
      (void)CPaletteWindow::TrackDrag(widget, out);
    }
  }
  handle->SetVisible(1, 1);
  // A press that moved never opens the menu, even when there was no palette window to drag.
  if (state.moves) {
    pane->RecordTransform();
  } else {
    (void)pane->ShowPopupMenu();
  }
  return 0;
}

// ---- The strip's pan and zoom buttons ----

gCStatus CKV2Reference::TrackPanZoomControl(CWidget* button) {
  // Tracks a press on one of the strip's buttons, hiding the handle and the button's parent
  // meanwhile. The pan button's id selects panning; any other button zooms.
  if (button == nullptr) return kStatusOk;
  const bool pan = button->GetId() == reference_ids::kPanButton;
  CWidget* handle = GetHandle();
  CWidget* contents = button->GetParent();
  if (handle != nullptr) handle->SetVisible(0, 1);
  if (contents != nullptr) contents->SetVisible(0, 1);
  if (pan) pan_ = GetClampedOffset();
  struct Track {
    CKV2Reference* pane;
    IPoint last;
    bool pan;
    gCStatus status = kStatusOk;
  } state{this, ScreenPointer(), pan};
  HeldPress press;
  press.widget = button;
  press.context = &state;
  press.step = [](void* c) -> bool {
    auto* s = static_cast<Track*>(c);
    const IPoint p = ScreenPointer();
    if (p == s->last) return true;
    const FPoint d{static_cast<float>(s->last.x - p.x), static_cast<float>(s->last.y - p.y)};
    if (s->pan) {
      s->pane->PanBy(d);
    } else {
      s->pane->ZoomBy(d);
    }
    CImWidget* image = s->pane->GetImageWidget();
    if (image != nullptr && image->GetImage() != nullptr) {
      // Redraws into the widget's own image before invalidating it. A failure ends the loop, and
      // the status is returned only after the hidden widgets are shown again.
      s->status = s->pane->DrawWholeImage(image->GetImage(), s->pane->GetImage());
      if (s->status != kStatusOk) return false;
      image->Invalidate(1);
    }
    s->last = p;
    return true;
  };
  if (RunHeldPress(press) == HeldPressEnd::kGone) return kStatusOk;
  if (handle != nullptr) handle->SetVisible(1, 1);
  (void)ForwardToEngine(reference_messages::kViewChanged, reinterpret_cast<uint64_t>(this), 0);
  if (contents != nullptr) contents->SetVisible(1, 1);
  RecordTransform();
  return state.status;
}

// ---- Touch ----

gCStatus CKV2Reference::OnManipulation(void* context, CWidget* widget, CWidget*& handledBy, IPoint,
                                       const GestureRecord* gesture, uint32_t phase) {
  // Phase 0 stores the starting state and changes no geometry. Later phases compute from that
  // state, and phase 2 applies its own values before closing the gesture.
  auto* pane = static_cast<CKV2Reference*>(context);
  if (gesture == nullptr) return 0;
  handledBy = widget;
  CXFormWidget* transform = pane->GetTransformWidget();
  CWidget* handle = pane->GetHandle();
  if (transform == nullptr || handle == nullptr || pane->card_ == nullptr) return 0;
  CPaletteWindow* window = pane->GetPaletteWindow();
  if (phase == 0) {
    (void)CBackdrop::PushCapture(pane->card_);
    transform->BringToFront(1);
    handle->SetVisible(0, 1);
    gGestureStart.rotation = pane->rotation_;
    gGestureStart.window = {};
    if (window != nullptr) window->GetWindowRect(gGestureStart.window);
    gGestureStart.card = {static_cast<float>(pane->card_->GetWidth()),
                          static_cast<float>(pane->card_->GetHeight())};
    gGestureStart.translation = {gesture->dx, gesture->dy};
    return 0;
  }
  // fmod keeps the sign of its first argument, so a negative remainder gets one turn added. A
  // start of 1 radian and a gesture of a quarter turn give about -0.57, stored as about 5.71.
  float r = std::fmod(gGestureStart.rotation - gesture->rotation * kRefTurn, kRefTurn);
  if (r < 0.0f) r += kRefTurn;
  pane->rotation_ = r;
  const IPoint card = refgeom::LimitGestureCardSize(
      {gGestureStart.card.x * gesture->scale, gGestureStart.card.y * gesture->scale},
      gGestureStart.card);
  (void)pane->ResizeCard(card);
  (void)pane->UpdateLayout(1);
  const FPoint moved{gesture->dx, gesture->dy};
  // The window is placed by its centre because resizing the card may have changed its size. A
  // start from 100 to 300 has centre 200; a translation of 30 makes it 230, and a present width of
  // 240 puts the left edge at 110.
  if (window != nullptr && moved != gGestureStart.translation) {
    IRect now;
    window->GetWindowRect(now);
    const int32_t w = now.right - now.left;
    const int32_t h = now.bottom - now.top;
    const int32_t cx = (gGestureStart.window.left + gGestureStart.window.right) / 2 +
                       refgeom::RoundHalfAway(moved.x);
    const int32_t cy = (gGestureStart.window.top + gGestureStart.window.bottom) / 2 +
                       refgeom::RoundHalfAway(moved.y);
    (void)window->SetPosition(cx - w / 2, cy - h / 2, 0);
    window->BringToTop();
    gGestureStart.translation = moved;
  }
  if (phase == 2) {
    (void)pane->ForwardToEngine(reference_messages::kViewChanged, reinterpret_cast<uint64_t>(pane),
                                0);
    handle->SetVisible(1, 1);
    // Ends the capture pushed in phase 0, so a gesture that starts must reach phase 2.
    CBackdrop::PopCaptureTo(0);
    pane->RecordTransform();
  }
  return 0;
}
