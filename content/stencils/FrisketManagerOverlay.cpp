// A stencil handed to the engine's transform overlay, which reports each change of the record
// back by the stencil's position in the list.
#include <algorithm>
#include <cmath>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/CWidgetEffectFrisketShadow.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/overlay/CXFormOverlayManager.h"
#include "engine/backbone/overlay/CXFormParams.h"
#include "engine/layers/canvas/CCanvas.h"

namespace {

// These flags go into the record of any stencil handed to the overlay, whatever its kind.
constexpr uint32_t kStencilOverlayFlags = 0xAF;

// The event numbers OnOverlayTransform branches on. The three Change values are treated alike
// there, and a report without a branch of its own still has its record applied.
enum : uint32_t {
  kOverlayBegin = 0,
  kOverlayEnd = 1,
  kOverlayLifted = 2,
  kOverlayChange = 3,
  kOverlayDropped = 4,
  kOverlayChangeMore = 5,
  kOverlayChangeLast = 6,
  kOverlayNext = 8,
  kOverlayPrevious = 9,
  kOverlayRecord = 11,
};

// Target and context are the two values given to BeginTransform: the manager and the stencil's
// position, narrowed back to a signed index here.
gCStatus StencilOverlayCallback(void* target, uint64_t context, CXFormParams* record,
                                int32_t phase) {
  auto* manager = static_cast<CKV3FrisketManager*>(target);
  if (!manager || !record) return kStatusBadParameter;
  return manager->OnOverlayTransform(static_cast<int32_t>(context), *record,
                                     static_cast<uint32_t>(phase));
}

// Null when the first effect behind the stencil is absent or of another type, so callers test it
// before lifting.
CWidgetEffectFrisketShadow* OverlayShadowOf(CFrisketWidget* stencil) {
  return dynamic_cast<CWidgetEffectFrisketShadow*>(stencil->GetEffectBehind(0));
}

// The lower limit SetScale keeps: the longer side at 20 pixels.
float LowestScale(const CFrisketWidget* stencil) {
  // A 400 by 100 image gives 20 / 400 = 0.05; an empty one falls back to 0.001, which avoids
  // dividing by zero.
  const IRect& b = stencil->GetImageBounds();
  const int32_t side = std::max(b.right - b.left, b.bottom - b.top);
  return side > 0 ? 20.0f / static_cast<float>(side) : 0.001f;
}

}  // namespace

CXFormOverlayManager* CKV3FrisketManager::Overlay() const {
  // An overlay set on the manager wins. Otherwise the engine's is looked up on each call and not
  // stored.
  if (overlay_) return overlay_;
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  return engine ? dynamic_cast<CXFormOverlayManager*>(&engine->GetTransformOverlay()) : nullptr;
}

// Fills a record from the stencil's present state and hands it to the overlay. Nothing happens
// when the stencil, the canvas or the overlay is not found.
void CKV3FrisketManager::BeginOverlayTransform(int32_t index) {
  CFrisketWidget* s = active_.GetAtChecked(index);
  CXFormOverlayManager* overlay = Overlay();
  if (!s || !canvas_ || !overlay) return;
  s->StartAppear(1);
  CXFormParams record;
  record.flags = kStencilOverlayFlags;
  float w = 0, h = 0;
  if (s->GetKind() == FrisketKind::kBitmap) {
    const IRect& b = s->GetImageBounds();
    w = static_cast<float>(b.right - b.left);
    h = static_cast<float>(b.bottom - b.top);
  } else if (s->GetKind() == FrisketKind::kRuler) {
    // The ruler is held to at least 10 by 2 on screen, then divided by the same factor so the
    // record keeps unscaled units. Scale 0.5, zoom 1 and length 10 give max(10, 5) / 0.5 = 20.
    const float sz = s->GetScale() * (canvas_->GetZoom() > 0 ? canvas_->GetZoom() : 1.0f);
    w = std::max(10.0f, s->GetRulerLength() * sz) / sz;
    h = std::max(2.0f, 65.0f * sz) / sz;
  }
  // The bounds are centred on the canvas; the stencil's own location travels separately as the
  // offset.
  const float cx = static_cast<float>(canvas_->GetWidth()) / 2.0f;
  const float cy = static_cast<float>(canvas_->GetHeight()) / 2.0f;
  record.bounds = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
  record.pivotOffset = s->GetPinOffset();
  // The aspect is split between the axes by its root, so scaleX / scaleY is the aspect and the
  // product is the scale squared: scale 2 with aspect 4 gives 4 and 1.
  const float root = std::sqrt(s->GetAspect());
  record.scaleX = s->GetScale() * root;
  record.scaleY = s->GetScale() / root;
  record.rotation = s->GetRotation();
  record.offset = s->GetLocation();
  record.flipH = s->GetMirrorH();
  record.flipV = s->GetMirrorV();
  // The overlay reports by position; the id tells a report about another stencil apart.
  overlayId_ = s->GetId();
  (void)overlay->BeginTransform(record, &StencilOverlayCallback, this,
                                static_cast<uint64_t>(static_cast<uint32_t>(index)));
}

gCStatus CKV3FrisketManager::OnOverlayTransform(int32_t index, const CXFormParams& params,
                                                uint32_t event) {
  CFrisketWidget* s = active_.GetAtChecked(index);
  if (!s || s->GetId() != overlayId_) return kStatusBadParameter;
  CWidgetEffectFrisketShadow* shadow = OverlayShadowOf(s);
  s->RestartPinFade();
  if (event == kOverlayNext || event == kOverlayPrevious) {
    const int32_t count = active_.Count();
    // Stepping wraps at both ends: of 3 stencils, next from 2 gives 0, and previous from 0 gives
    // -1, then 2. A single stencil yields its own index, and nothing is begun again.
    int32_t other = event == kOverlayNext ? (index + 1) % count : index - 1;
    if (other < 0) other = count - 1;
    if (other != index) BeginOverlayTransform(other);
    return kStatusOk;
  }
  if (event == kOverlayBegin) {
    // A stencil being placed counts as changed from the start, so no before-change message goes
    // out from here and the end applies the mask even if nothing moved.
    overlayChanged_ = placing_;
    s->GetCanvasBounds(overlayCanvasBefore_);
    overlayWidgetBefore_ = WidgetRectOf(s);
  } else if (event == kOverlayLifted) {
    if (shadow) (void)shadow->SetLifted(1);
    s->SetInteractive(1);
  } else if (event == kOverlayDropped) {
    if (shadow) (void)shadow->SetLifted(0);
    s->SetInteractive(0);
    if (s->GetDrawnQuickly()) {
      s->MarkDirty();
      (void)s->UpdatePlacement(0);
    } else {
      s->Update();
    }
  } else if ((event == kOverlayChange || event == kOverlayChangeMore ||
              event == kOverlayChangeLast) &&
             !overlayChanged_) {
    // Set along with the message so that one transform sends it at most once. It goes out before
    // the record is copied below, while the stencil still holds its old state.
    overlayChanged_ = 1;
    (void)ForwardToEngine(kMsgFrisketBeforeChange, s);
  }
  // What the record holds now.
  bool changed = false;
  // Each field is compared before it is set, so a report equal to the stencil's state skips the
  // placement update.
  if (params.offset != s->GetLocation()) {
    s->SetLocation(params.offset);
    changed = true;
  }
  // Rotation is in turns and is brought between 0 and 1: 1.25 becomes 0.25, and -0.25 becomes
  // 0.75.
  float r = params.rotation - std::trunc(params.rotation);
  if (r < 0) r += 1.0f;
  if (std::isfinite(r) && r != s->GetRotation()) {
    (void)s->SetRotation(r, 0, 0);
    changed = true;
  }
  const float root = std::sqrt(s->GetAspect());
  if (params.scaleX > 0 && params.scaleY > 0 &&
      (s->GetScale() * root != params.scaleX || s->GetScale() / root != params.scaleY)) {
    // This undoes the split made for the record. A ratio beyond the limits keeps scaleX and gives
    // up scaleY: 40 and 1 clamp to aspect 10 and scale 12.65, still 40 across but 4 down.
    const float aspect = std::clamp(params.scaleX / params.scaleY, 0.1f, 10.0f);
    s->SetAspect(aspect);
    (void)s->SetScale(std::max(params.scaleX / std::sqrt(aspect), LowestScale(s)), 0, 0);
    changed = true;
  }
  if (params.pivotOffset != s->GetPinOffset()) {
    s->SetPinOffset(params.pivotOffset);
    changed = true;
  }
  if ((params.flipH ? 1u : 0u) != s->GetMirrorH()) {
    (void)s->SetMirrorH(params.flipH ? 1 : 0);
    changed = true;
  }
  if ((params.flipV ? 1u : 0u) != s->GetMirrorV()) {
    (void)s->SetMirrorV(params.flipV ? 1 : 0);
    changed = true;
  }
  if (changed) {
    s->MarkDirty();
    (void)s->UpdatePlacement(1);
  }
  // Runs after the fields are copied, so the state recorded is the one this report set.
  if (event == kOverlayRecord) RecordFrisketXForm(s);
  if (event != kOverlayEnd) return kStatusOk;
  gCStatus status = kStatusOk;
  if (overlayChanged_) status = ApplyStencilMask();
  IRect canvasNow;
  s->GetCanvasBounds(canvasNow);
  const uint32_t mode = s->GetMode();
  // Mode 0 updates only the stencil map, 2 only the ruler map and 1 both, each with the bounds
  // noted at the beginning and those of now. A failure stops the rest.
  if (status == kStatusOk && mode <= 1) status = UpdateStencilMap(overlayCanvasBefore_, canvasNow);
  if (status == kStatusOk && (mode == 1 || mode == 2))
    status = UpdateRulerMap(overlayWidgetBefore_, WidgetRectOf(s));
  // The id stays: a transform of the same stencil begun again ends this one first, inside
  // BeginOverlayTransform, after the id was noted for the new one.
  return status;
}
