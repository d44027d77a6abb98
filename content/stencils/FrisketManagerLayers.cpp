// Stencils made from a layer's coverage, and the journal's stencils brought back by id.
#include <memory>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// The coverage is rendered with this margin, so a soft edge keeps its fall-off inside the mask.
constexpr int32_t kLayerCoverageMargin = 30;

// Expects a layer that is not null; its caller tests that first in the same condition.
bool MakesFrisket(const CLayerBase* layer) {
  const int32_t type = layer->GetType();
  return type == kLayerPaint || type == kLayerText || type == kLayerSticker;
}

// Turns coverage into its opposite in place, 255 becoming 0 and 0 becoming 255.
void InvertBytes(CImage8& image) {
  CImNav8 nav(&image);
  if (!nav.IsLocked()) return;
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    uint8_t* row = nav.Row(y);
    for (int32_t x = 0; x < image.GetWidth(); ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
  }
}

}  // namespace

// Makes a stencil from the layer's alpha and returns both through the request, whose pointers are
// cleared first so that a failure leaves nothing stale. Once there is a view, the two closing
// messages go out on failure as well as on success.
gCStatus CKV3FrisketManager::AddFrisketFromLayer(FrisketLayerRequest& request) {
  request.image = nullptr;
  request.stencil = nullptr;
  if (!HasView()) return kStatusBadParameter;
  gCStatus status = kStatusOk;
  CLayerBase* base = canvas_->GetLayer(request.layerIndex);
  auto* layer = dynamic_cast<CLayer*>(base);
  if (!layer || request.layerIndex < 0 || !MakesFrisket(base)) status = kStatusBadParameter;
  IPoint topLeft;
  CImage8* image =
      status == kStatusOk ? layer->CreateAlphaMask(kLayerCoverageMargin, &topLeft) : nullptr;
  if (image) {
    InvertBytes(*image);
    request.image = image;
    const FPoint size{static_cast<float>(image->GetWidth()),
                      static_cast<float>(image->GetHeight())};
    // MakeFrisket takes the image over, deleting it when the stencil cannot be made.
    CFrisketWidget* stencil = MakeFrisket(image, 0, 0, &status);
    // The image is already deleted at this point, so the caller must not be handed its pointer.
    if (!stencil) request.image = nullptr;
    if (stencil) {
      // Distance of the mask's centre from the canvas centre, less half a pixel. With a canvas
      // 1000 wide and a mask 200 wide starting at 300, x is 300 - 400 - 0.5 = -100.5.
      const FPoint location{static_cast<float>(topLeft.x) -
                                (static_cast<float>(canvas_->GetWidth()) - size.x) / 2.0f - 0.5f,
                            static_cast<float>(topLeft.y) -
                                (static_cast<float>(canvas_->GetHeight()) - size.y) / 2.0f - 0.5f};
      status = InsertFrisket(stencil, 1.0f, 0.0f, location);
      if (status != kStatusOk) {
        DiscardFrisket(stencil);
        request.image = nullptr;
      } else {
        if (request.tellEngine) {
          // Sent after insertion has succeeded, because it carries the address from the stencil's
          // GetIdSlot and a discarded stencil would leave that dangling.
          gCCmdTarget::ForwardToEngine(
              kMsgFrisketFromLayerMade, reinterpret_cast<uint64_t>(stencil->GetIdSlot()),
              static_cast<uint64_t>(static_cast<uint32_t>(request.layerIndex)));
        }
        request.stencil = stencil;
      }
    }
  }
  gCCmdTarget::ForwardToEngine(kMsgFrisketModified, 0, 0);
  ForwardToUI(kMsgFrisketFromLayerDone, reinterpret_cast<uint64_t>(this), 0);
  return status;
}

gCStatus CKV3FrisketManager::RestoreFrisketState(uint32_t id, gCStream* stream, int64_t length) {
  CFrisketWidget* stencil = GetFrisket(id);
  if (!stencil || !stream) return kStatusBadParameter;
  // Taken before Read overwrites the placement, so that the maps can be updated for the area the
  // stencil leaves as well as the one it now takes.
  const Extents before = ExtentsOf(stencil);
  // A failed read does not stop the work: visibility, placement and maps are still brought into
  // line with whatever the stencil now holds, and the read's status takes precedence in the
  // result.
  const gCStatus read = stencil->Read(*stream, length);
  // The record says whether it was shown; the field keeps its meaning for a later load.
  const uint32_t visible = stencil->GetVisibleOnLoad() ? 1 : 0;
  stencil->SetVisibleOnLoad(1);
  stencil->SetVisible(visible, 0);
  if (stencil->GetPinWidget()) stencil->GetPinWidget()->SetVisible(visible, 0);
  gCStatus status = stencil->UpdatePlacement(1);
  // Its mode may have changed with the record: both maps follow it.
  const Extents after = ExtentsOf(stencil);
  if (status == kStatusOk) status = UpdateRulerMap(before.widget, after.widget);
  if (status == kStatusOk) status = UpdateStencilMap(before.canvas, after.canvas);
  UpdateCanvasView();
  return read != kStatusOk ? read : status;
}

// Loads the stencil from its records and gives it back the id by which the journal knows it.
gCStatus CKV3FrisketManager::RecreateFrisket(gCStream* stream, int64_t length, uint32_t id) {
  if (!stream) return kStatusBadParameter;
  const int32_t before = active_.Count();
  const gCStatus status = LoadFrisketFromRecords(stream, length);
  // The index relies on loading to append to active_. The id is set when exactly one stencil was
  // added; with none or several it would be unclear which one it belongs to.
  if (status == kStatusOk && active_.Count() == before + 1) active_[before]->SetId(id);
  UpdateCanvasView();
  return status;
}

gCStatus CKV3FrisketManager::RecreateFrisketFromLayer(uint32_t layerIndex, uint32_t id) {
  FrisketLayerRequest request;
  request.layerIndex = static_cast<int32_t>(layerIndex);
  const gCStatus status = AddFrisketFromLayer(request);
  // Tests the stencil rather than the status, because a layer that yields no mask image gives
  // kStatusOk without a stencil.
  if (request.stencil) request.stencil->SetId(id);
  return status;
}

gCStatus CKV3FrisketManager::RemoveFrisketById(uint32_t id) {
  CFrisketWidget* stencil = GetFrisket(id);
  if (!stencil) return kStatusBadParameter;
  // The pointer must not be used after this; the view is redrawn once the stencil is gone.
  DiscardFrisket(stencil);
  UpdateCanvasView();
  return kStatusOk;
}
