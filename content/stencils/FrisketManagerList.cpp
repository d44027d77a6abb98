/*
 * Puts stencils into the manager's list, takes them out again, and shows or hides the whole set.
 * The script and saved-record entry points each build a widget and hand it to one shared insertion
 * step, which prepares it, lists it in active_, parents it to the container and rebuilds the
 * coverage maps around it. If that step fails, the entry point discards the widget, not the
 * insertion. Bulk changes of visibility finish by bringing the maps or the backdrop up to date
 * once the stencils are switched.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/CWidgetEffectFrisketShadow.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"

namespace {

constexpr uint32_t kPinResourceId = 100901;

// Refuses infinity as well as NaN; one bad coordinate fails the whole point.
bool Finite(const FPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// Makes a built stencil live. On any failure the caller must still discard it, whether or not it
// had reached active_ or the container by then. A null container_ is no failure: the stencil is
// then listed without a parent or a pin.
gCStatus CKV3FrisketManager::InsertFrisket(CFrisketWidget* stencil, float scale, float rotation,
                                           const FPoint& location) {
  // Paint held back under the present coverage is settled before the new stencil can change that
  // coverage.
  gCStatus status = ApplyStencilMask();
  if (status != kStatusOk) return status;
  // The smallest scale keeps the longer side at 20 pixels, as SetScale's lower limit does.
  (void)stencil->SetScale(scale, 0, 0);
  (void)stencil->SetRotation(rotation, 0, 0);
  stencil->SetLocation(location);
  stencil->SetClickThreshold(10);
  // The loaded flag decides the first visibility and is then set back to 1, because ShowHideAll
  // reuses it to remember which stencils to bring back.
  stencil->SetVisible(stencil->GetVisibleOnLoad(), 0);
  stencil->SetVisibleOnLoad(1);

  auto* shadow = new CWidgetEffectFrisketShadow();
  if (!shadow) return kStatusCreateFailed;
  shadow->SetRestingRadius(1.5f);
  shadow->SetLiftedRadius(4.0f);
  (void)shadow->SetRestingOffset({1, 1});
  (void)shadow->SetLiftedOffset({3, 3});
  (void)shadow->SetOpacity(148, 0);
  if (stencil->SetEffectBehind(shadow, 0, 0) != kStatusOk) {
    // A slot that took the effect before the failure owns it now.
    if (stencil->GetEffectBehind(0) != shadow) delete shadow;
    return kStatusCreateFailed;
  }
  stencil->SetLeftDownCallback(&CKV3FrisketManager::OnFrisketPressed, this);
  stencil->SetHoverCallback(&CKV3FrisketManager::OnFrisketGesture, this);
  stencil->SetRightDownCallback(&CKV3FrisketManager::OnFrisketRightPressed, this);
  stencil->SetTakesFocus(0);
  // The heartbeat fades the pin and the hover takes gestures; the buttons reach the
  // callbacks above only with their own bits.
  stencil->SetEventMask(0x204 | widget_event::kLeftButton | widget_event::kRightButton, 0);

  status = active_.Add(stencil);
  if (status != kStatusOk) return status;
  if (container_) {
    status = container_->AddChild(stencil, 0);
    if (status != kStatusOk) {
      // The stencil was added last, so dropping the final entry undoes exactly that Add.
      active_.RemoveAt(active_.Count() - 1);
      return status;
    }
    // The pin is optional: if it can't be created or parented, insertion still succeeds. The
    // stencil is told of the pin only after the container has taken it, so it never points at the
    // one deleted below.
    if (CImWidget* pin = CImWidget::Create(kPinResourceId, nullptr, nullptr)) {
      pin->SetVisible(stencil->IsVisible(), 0);
      if (container_->AddChild(pin, 0) == kStatusOk) {
        stencil->SetPinWidget(pin);
        pin->SetLeftDownCallback(&CFrisketWidget::DragPin, stencil);
        stencil->RestartPinFade();
      } else {
        delete pin;
      }
    }
  }
  // Placement comes before the maps, which are built from the stencil's bounds and image. The
  // appearance starts last, when nothing further can fail.
  status = stencil->UpdatePlacement(1);
  if (status == kStatusOk) status = RefreshMaps(stencil);
  if (status != kStatusOk) return status;
  stencil->StartAppear(0);
  return kStatusOk;
}

gCStatus CKV3FrisketManager::AddFrisketFromScript(uint32_t id, int32_t kind, uint32_t mode,
                                                  const FPoint& location, float scale,
                                                  float rotation, const FPoint& pinOffset,
                                                  gCStream* imageData) {
  // Image data must come with kind 0 and with no other kind.
  if ((imageData != nullptr) != (kind == 0)) return kStatusBadParameter;
  // A script file is outside input: a value that is no number would become the transform.
  if (!Finite(location) || !Finite(pinOffset) || !std::isfinite(scale) || !std::isfinite(rotation))
    return kStatusBadParameter;
  if (!HasView()) return kStatusBadParameter;
  std::unique_ptr<CImage8> image;
  if (imageData) {
    image.reset(new CImage8());
    if (!image) return kStatusNoMemory;
    const gCStatus status = LoadImageFromStream(imageData, image.get());
    if (status != kStatusOk) return status;
  }
  gCStatus status = kStatusOk;
  // The image leaves this method's ownership here, so no later path frees it, even when no stencil
  // comes back.
  CFrisketWidget* stencil = MakeFrisket(image.release(), kind, mode, &status);
  if (!stencil) return status;
  stencil->SetPinOffset(pinOffset);
  if (kind == static_cast<int32_t>(FrisketKind::kRuler)) {
    // InsertFrisket applies the script's own scale, so the scale this call returns is dropped.
    float unused = 1.0f;
    InitialScaleAndRuler(stencil, kind, &unused, 10, 10000);
  }
  stencil->SetId(id);
  status = InsertFrisket(stencil, scale, rotation, location);
  if (status != kStatusOk) {
    DiscardFrisket(stencil);
    return status;
  }
  // Listeners hear of the stencil only after insertion succeeded, so they are never told of one
  // that gets discarded.
  SendListed(stencil);
  (void)ForwardToEngine(kMsgFrisketAdded, stencil);
  return kStatusOk;
}

// Takes scale, rotation and location from the stencil itself once the records are read, then
// passes them through the same insertion as a scripted stencil. A failed read and a failed
// insertion both end in the discard.
gCStatus CKV3FrisketManager::LoadFrisketFromRecords(gCStream* stream, int64_t length) {
  auto* stencil = new CFrisketWidget();
  if (stencil && !stencil->IsWhole()) {
    delete stencil;
    stencil = nullptr;
  }
  if (!stencil) return kStatusNoMemory;
  stencil->SetManager(this);
  gCStatus status = stencil->Read(*stream, length);
  if (status == kStatusOk)
    status =
        InsertFrisket(stencil, stencil->GetScale(), stencil->GetRotation(), stencil->GetLocation());
  if (status != kStatusOk) DiscardFrisket(stencil);
  return status;
}

// With a stencil given, removes that one alone, and does nothing if it isn't listed; with null,
// empties the list. The modified message goes out only if something was removed.
void CKV3FrisketManager::RemoveAll(uint32_t notify, CFrisketWidget* only) {
  if (only) {
    if (IndexOfFrisket(only) < 0) return;
    DiscardFrisket(only);
    if (notify) gCCmdTarget::ForwardToEngine(kMsgFrisketModified, 0, 0);
    return;
  }
  const bool had = active_.Count() > 0;
  // Working from the end keeps the positions of the remaining entries unchanged.
  while (active_.Count() > 0) {
    CFrisketWidget* last = active_[active_.Count() - 1];
    const int32_t before = active_.Count();
    DiscardFrisket(last);
    // A stencil that did not leave the list on deletion would loop for ever.
    if (active_.Count() == before) active_.RemoveAt(before - 1);
  }
  if (notify && had) gCCmdTarget::ForwardToEngine(kMsgFrisketModified, 0, 0);
}

void CKV3FrisketManager::ShowAll(uint32_t visible) {
  ForwardToEngine(kMsgFrisketBeforeChange, nullptr);
  CBackdrop* backdrop = nullptr;
  if (container_) backdrop = dynamic_cast<CBackdrop*>(container_->GetBackdrop());
  // Redrawing is held off while the stencils switch, so the backdrop is updated once for the whole
  // set.
  if (backdrop) backdrop->SuspendUpdate(1);
  for (CFrisketWidget* stencil : active_) (void)stencil->Show(visible, 0, 0);
  if (backdrop) {
    backdrop->SuspendUpdate(0);
    backdrop->Update();
  }
}

// Param 1 brings back the stencils whose flag is set; any other value hides them all, though only
// 0 tells the UI. Returns the first map failure but still works through the rest.
int64_t CKV3FrisketManager::ShowHideAll(uint32_t param) {
  if (param != 1) {
    if (param == 0) ForwardToUI(kMsgFrisketAllShown, reinterpret_cast<uint64_t>(this), 0);
    for (CFrisketWidget* stencil : active_) {
      // Must be read before the stencil is hidden, since this flag is what the later show goes by.
      stencil->SetVisibleOnLoad(stencil->IsVisible());
      stencil->SetVisible(0, 0);
      if (stencil->GetParent() && stencil->GetPinWidget())
        stencil->GetPinWidget()->SetVisible(0, 0);
    }
  } else {
    for (CFrisketWidget* stencil : active_) {
      (void)stencil->UpdatePlacement(0);
      if (stencil->GetVisibleOnLoad()) stencil->SetVisible(1, 0);
    }
    ForwardToUI(kMsgFrisketAllShown, reinterpret_cast<uint64_t>(this), 1);
  }
  gCStatus first = kStatusOk;
  for (CFrisketWidget* stencil : active_) {
    // Modes 1 and 2 feed the ruler map, modes 0 and 1 the stencil map, so a mode 1 stencil is
    // handled in both loops.
    if (stencil->GetMode() != 1 && stencil->GetMode() != 2) continue;
    const IRect r = WidgetRectOf(stencil);
    const gCStatus status = UpdateRulerMap(r, r);
    if (first == kStatusOk) first = status;
  }
  // Stencils shown or hidden change the paint they hold back too.
  for (CFrisketWidget* stencil : active_) {
    if (stencil->GetMode() > 1) continue;
    IRect r;
    stencil->GetCanvasBounds(r);
    const gCStatus status = UpdateStencilMap(r, r);
    if (first == kStatusOk) first = status;
  }
  UpdateCanvasView();
  return first;
}

void CKV3FrisketManager::UpdateCanvasView() {
  if (canvas_) canvas_->UpdateView();
}
