/*
 * Turns messages from the engine and UI into changes of the stencils. One dispatcher reads two
 * untyped arguments, whose meaning depends on the message, and passes work on to the list and map
 * code. Property requests follow a fixed path: note the old extents, announce the coming change,
 * apply it, rebuild the maps over old and new extents, then record the result. Queries write their
 * answer into the structure the caller passed in, not into the return value.
 */
#include <algorithm>
#include <cmath>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "framework/widgets/CBackdrop.h"

namespace {

// Compares pointers without reading through them, so a pointer that is no longer listed can be
// tested before it is used.
bool InList(const gCArray<CFrisketWidget*>& list, const CFrisketWidget* stencil) {
  for (const CFrisketWidget* s : list)
    if (s == stencil) return true;
  return false;
}

}  // namespace

// Takes the bounds in both coordinate systems, because the stencil map needs canvas coordinates
// and the ruler map the widget's.
CKV3FrisketManager::Extents CKV3FrisketManager::ExtentsOf(CFrisketWidget* stencil) {
  Extents e;
  stencil->GetCanvasBounds(e.canvas);
  e.widget = WidgetRectOf(stencil);
  return e;
}

// The caller must take the before extents ahead of its change; without them the coverage at the
// old place would stay in the maps. Which maps are rebuilt depends on the mode the stencil has
// now.
gCStatus CKV3FrisketManager::RebuildOverExtents(CFrisketWidget* stencil, const Extents& before) {
  const Extents after = ExtentsOf(stencil);
  const uint32_t mode = stencil->GetMode();
  gCStatus status = kStatusOk;
  if (mode == 1 || mode == 2) status = UpdateRulerMap(before.widget, after.widget);
  if (status == kStatusOk && (mode == 0 || mode == 1))
    status = UpdateStencilMap(before.canvas, after.canvas);
  return status;
}

void CKV3FrisketManager::NoteChange(CFrisketWidget* stencil) { RecordFrisketXForm(stencil); }

// Flag 0 reads a property into the pair, any other value sets it. A set with a null stencil
// applies to the whole list, while a stencil that isn't listed is ignored. Returns the first map
// failure, though later stencils are still changed.
int64_t CKV3FrisketManager::HandleSetRequest(uint32_t id, FrisketPair* pair, int32_t flag) {
  if (!pair) return 0;
  CFrisketWidget* named = pair->stencil;
  if (named && !InList(active_, named)) return 0;
  if (flag == 0) {
    // A get names one stencil; a null one answers nothing.
    if (!named) return 0;
    switch (id) {
      case kMsgFrisketMode:
        pair->value = named->GetMode();
        break;
      case kMsgFrisketMirrorH:
        pair->value = named->GetMirrorH();
        break;
      case kMsgFrisketMirrorV:
        pair->value = named->GetMirrorV();
        break;
      case kMsgFrisketInvert:
        pair->value = named->GetInverted();
        break;
      case kMsgFrisketRotation:
        pair->number = named->GetRotation();
        break;
      case kMsgFrisketScale:
        pair->number = named->GetScale();
        break;
      case kMsgFrisketAspect:
        pair->number = named->GetAspect();
        break;
      default:
        return 0;
    }
    return 0;
  }
  // Rotation, scale, aspect and their reset name one stencil.
  const bool oneOnly = id == kMsgFrisketRotation || id == kMsgFrisketScale ||
                       id == kMsgFrisketAspect || id == kMsgFrisketScaleReset;
  if (oneOnly && !named) return 0;
  const bool askFirst = id == kMsgFrisketMode || id == kMsgFrisketInvert;
  // Mode and invert announce the change up front, even if a mode turns out to be unchanged; the
  // other requests wait until a value really differs.
  if (askFirst) ForwardToEngine(kMsgFrisketBeforeChange, named);
  bool noticeSent = askFirst;
  gCStatus first = kStatusOk;
  // Sends the announcement at most once per request, before the first real change. For a request
  // on all stencils it names none, so that one announcement stands for the whole set.
  auto notice = [&](CFrisketWidget* s) {
    if (!noticeSent) ForwardToEngine(kMsgFrisketBeforeChange, named ? s : nullptr);
    noticeSent = true;
  };
  for (int32_t i = 0; i < active_.Count(); ++i) {
    CFrisketWidget* s = active_[i];
    if (named && s != named) continue;
    // Must be taken before the switch alters the stencil, as the rebuild needs the place it
    // leaves.
    const Extents before = ExtentsOf(s);
    bool changed = false;
    switch (id) {
      case kMsgFrisketMode:
        if (s->GetMode() != pair->value) {
          s->SetMode(pair->value);
          (void)s->UpdatePlacement(0);
          IRect bounds;
          s->GetCanvasBounds(bounds);
          // The old mode's maps and the new one's: both are rebuilt where it lies.
          gCStatus status = UpdateStencilMap(before.canvas, bounds);
          if (status == kStatusOk) status = UpdateRulerMap(before.widget, WidgetRectOf(s));
          if (first == kStatusOk) first = status;
          changed = true;
        }
        break;
      case kMsgFrisketMirrorH:
      case kMsgFrisketMirrorV: {
        // Reduced to 0 or 1 so that a request for 5 on a stencil already mirrored counts as no
        // change.
        const uint32_t on = pair->value ? 1 : 0;
        const uint32_t now = id == kMsgFrisketMirrorH ? s->GetMirrorH() : s->GetMirrorV();
        if (now != on) {
          notice(s);
          (void)(id == kMsgFrisketMirrorH ? s->SetMirrorH(on) : s->SetMirrorV(on));
          const gCStatus status = RebuildOverExtents(s, before);
          if (first == kStatusOk) first = status;
          changed = true;
        }
        break;
      }
      case kMsgFrisketInvert:
        // Inverting leaves the extents alone but alters the coverage inside them, so the image is
        // redrawn first and the maps refreshed over the same place.
        s->SetInverted(pair->value);
        s->MarkDirty();
        s->Invalidate(0);
        (void)s->UpdatePlacement(1);
        if (const gCStatus status = RefreshMaps(s); first == kStatusOk) first = status;
        changed = true;
        break;
      case kMsgFrisketRotation: {
        // Infinity minus its own whole part is NaN, which would slip through the range tests below
        // and be stored.
        if (!std::isfinite(pair->number)) return kStatusBadParameter;
        // Keeps only the fraction of a turn, in the range from 0 up to but not including 1: 1.25
        // becomes 0.25, and -0.25 becomes 0.75.
        float r = pair->number - std::trunc(pair->number);
        if (r < 0) r += 1.0f;
        // A tiny negative such as -1e-9 rounds to exactly 1.0 when 1 is added, which is the same
        // angle as 0.
        if (r >= 1.0f) r = 0.0f;
        if (r != s->GetRotation()) {
          notice(s);
          (void)s->SetRotation(r, 1, 1);
          changed = true;
        }
        break;
      }
      case kMsgFrisketScale: {
        if (!std::isfinite(pair->number)) return kStatusBadParameter;
        // Compared after clamping, so asking for 500 on a stencil already at 100 sends no
        // announcement and records nothing.
        const float v = std::clamp(pair->number, 0.005f, 100.0f);
        if (v != s->GetScale()) {
          notice(s);
          (void)s->SetScale(v, 1, 1);
          changed = true;
        }
        break;
      }
      case kMsgFrisketAspect: {
        if (!std::isfinite(pair->number)) return kStatusBadParameter;
        const float v = std::clamp(pair->number, 0.1f, 10.0f);
        if (v != s->GetAspect()) {
          notice(s);
          s->SetAspect(v);
          // A new aspect changes the image itself, so it is marked for redraw before the placement
          // is updated.
          s->MarkDirty();
          (void)s->UpdatePlacement(1);
          changed = true;
        }
        break;
      }
      case kMsgFrisketScaleReset:
        // Either value being off its default is enough; a stencil with both at 1 is left alone and
        // not recorded.
        if (s->GetScale() != 1.0f || s->GetAspect() != 1.0f) {
          notice(s);
          s->SetAspect(1.0f);
          s->MarkDirty();
          (void)s->SetScale(1.0f, 1, 1);
          changed = true;
        }
        break;
      default:
        return 0;
    }
    if (!changed) continue;
    // These requests change the stencil's extents without touching the maps inside the switch; the
    // other cases have already rebuilt theirs.
    if (oneOnly) {
      const gCStatus status = RebuildOverExtents(s, before);
      if (first == kStatusOk) first = status;
    }
    NoteChange(s);
  }
  UpdateCanvasView();
  return first;
}

// Must run while the canvas still has its old size, since that is read here as the base for the
// ratios. Sizes of zero or less are turned away because they would be divided by.
void CKV3FrisketManager::OnCanvasResized(const CanvasResizeRequest& request) {
  if (!canvas_ || canvas_->GetWidth() <= 0 || canvas_->GetHeight() <= 0) return;
  CBackdrop* backdrop = container_ ? dynamic_cast<CBackdrop*>(container_->GetBackdrop()) : nullptr;
  if (backdrop) backdrop->SuspendUpdate(1);
  const float oldW = static_cast<float>(canvas_->GetWidth());
  const float oldH = static_cast<float>(canvas_->GetHeight());
  const float sx = static_cast<float>(request.width) / oldW;
  const float sy = static_cast<float>(request.height) / oldH;
  for (CFrisketWidget* s : active_) {
    const FPoint l = s->GetLocation();
    if (request.mode == 0) {
      // Locations are measured from the canvas centre, which moves by half the growth.
      s->SetLocation({l.x - ((static_cast<float>(request.width) - oldW) / 2.0f -
                             static_cast<float>(request.offset.x)),
                      l.y - ((static_cast<float>(request.height) - oldH) / 2.0f -
                             static_cast<float>(request.offset.y))});
    } else {
      (void)s->SetScale(s->GetScale() * sx, 0, 0);
      const FPoint pin = s->GetPinOffset();
      s->SetPinOffset({pin.x * sx, pin.y * sx});
      // The stencil's scale is a single factor, taken from the width, and the pin offset follows
      // it on both axes. The location uses each axis's own ratio, so it keeps its relative place
      // on the canvas.
      s->SetLocation({l.x * sx, l.y * sy});
    }
    s->MarkDirty();
  }
  // Drawing is held back until all stencils have moved, so no half-moved set is shown.
  if (backdrop) backdrop->SuspendUpdate(0);
}

// The second argument serves as a pointer for some messages and as a plain number for others, so
// param may be used only in the cases that treat it as a pointer. Unknown messages return 0.
int64_t CKV3FrisketManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  void* param = reinterpret_cast<void*>(b);
  switch (id) {
    case kMsgFrisketNewPainting:
      CFrisketWidget::ResetIdCounter();
      return 0;
    case kMsgFrisketCanvas:
      // The canvas may be null; the map and view code tests for that before using it.
      canvas_ = static_cast<CCanvas*>(param);
      return 0;
    case kMsgFrisketWindowResized:
      return RebuildFromScratch();
    case kMsgFrisketCursorQuery:
    case kMsgFrisketResolution:
    case kMsgFrisketUnits:
      for (CFrisketWidget* stencil : active_) (void)stencil->HandleMessage(id, a, b, flag);
      return 0;
    case kMsgFrisketSettlePaint:
    case kMsgFrisketSettlePaintLayers:
      return ApplyStencilMask();
    case kMsgFrisketAddKind: {
      const auto kind = static_cast<int32_t>(b);
      IPoint random{-1, -1};
      (void)AddFrisket(nullptr, kind, kind != 0 ? 1u : 0u, random, gCString());
      return 0;
    }
    case kMsgFrisketShowHideAll:
      return ShowHideAll(static_cast<uint32_t>(b));
    case kMsgFrisketMode:
    case kMsgFrisketMirrorH:
    case kMsgFrisketMirrorV:
    case kMsgFrisketInvert:
    case kMsgFrisketRotation:
    case kMsgFrisketScale:
    case kMsgFrisketAspect:
    case kMsgFrisketScaleReset:
      return HandleSetRequest(id, static_cast<FrisketPair*>(param), flag);
    case kMsgFrisketRemove: {
      auto* stencil = static_cast<CFrisketWidget*>(param);
      // Read now because the removal deletes the stencil, yet the UI is told its id afterwards.
      // Removing all reports id 0.
      const uint32_t removedId = stencil ? stencil->GetId() : 0;
      // One stencil is saved alone: the journal brings all of them back only into an empty
      // list, so a record of all would not undo the removal of one among others.
      if (active_.Count() > 0)
        (void)ForwardToEngine(kMsgFrisketBeforeRemove,
                              IndexOfFrisket(stencil) >= 0 ? stencil : nullptr);
      RemoveAll(1, stencil);
      UpdateCanvasView();
      ForwardToUI(kMsgFrisketRemoved, reinterpret_cast<uint64_t>(this), removedId);
      return 0;
    }
    case kMsgFrisketCanvasResized:
      if (param) OnCanvasResized(*static_cast<const CanvasResizeRequest*>(param));
      return 0;
    case kMsgFrisketRemoveAllSilently:
      RemoveAll(0, nullptr);
      return 0;
    case kMsgFrisketFromLayer:
      if (!param) return 0;
      return AddFrisketFromLayer(*static_cast<FrisketLayerRequest*>(param));
    case kMsgFrisketCount:
      if (param) *static_cast<uint32_t*>(param) = static_cast<uint32_t>(active_.Count());
      return 0;
    case kMsgFrisketAt:
      if (param) {
        auto* lookup = static_cast<FrisketLookup*>(param);
        lookup->stencil = active_.GetAtChecked(lookup->index);
      }
      return 0;
    case kMsgFrisketById:
      if (param) {
        // The lookup's index field carries the stencil's id in this message, not a list position.
        auto* lookup = static_cast<FrisketLookup*>(param);
        lookup->stencil = GetFrisket(static_cast<uint32_t>(lookup->index));
      }
      return 0;
    case kMsgFrisketRefreshMaps: {
      auto* stencil = static_cast<CFrisketWidget*>(param);
      // A stencil that isn't listed is skipped with success; null refreshes all and stops at the
      // first failure.
      if (stencil) return InList(active_, stencil) ? RefreshMaps(stencil) : kStatusOk;
      for (CFrisketWidget* s : active_)
        if (const gCStatus status = RefreshMaps(s); status != kStatusOk) return status;
      return 0;
    }
    case kMsgFrisketLoadRecords: {
      // The stream travels in the first argument and the length of the records in the second, so a
      // length of 0 is taken as nothing to load.
      auto* stream = reinterpret_cast<gCStream*>(a);
      if (!stream || !param) return 0;
      return LoadFrisketFromRecords(stream, static_cast<int64_t>(b));
    }
    case kMsgFrisketPinReset: {
      auto* stencil = static_cast<CFrisketWidget*>(param);
      if (!stencil || !InList(active_, stencil)) return 0;
      // A pin already at its origin changes nothing, so no change is announced or recorded, but
      // its fade restarts either way.
      if (stencil->GetPinOffset() != FPoint{0.0f, 0.0f}) {
        ForwardToEngine(kMsgFrisketBeforeChange, stencil);
        stencil->SetPinOffset({0.0f, 0.0f});
        (void)stencil->UpdatePlacement(1);
        NoteChange(stencil);
      }
      stencil->RestartPinFade();
      return 0;
    }
    case kMsgFrisketQuarterTurn:
      for (CFrisketWidget* stencil : active_) (void)stencil->RotateQuarterTurn(b == 0 ? 1 : 0);
      return 0;
    case kMsgFrisketHalfTurn:
      for (CFrisketWidget* stencil : active_) (void)stencil->RotateHalfTurn();
      return 0;
    case kMsgFrisketWriteSettings:
      if (library_ && b != 0)
        (void)GetStencilUiHost()->SaveLibrary(library_, reinterpret_cast<gCStream*>(b));
      return 0;
    case kMsgFrisketLibraryChoice:
      return OnLibraryMenuChoice(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    default:
      return 0;
  }
}
