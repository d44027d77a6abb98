#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/CImage.h"

namespace {

// The canvas image a paper without its own starts with: none, at scale 1, opaque.
CanvasImageRecord* BuiltInCanvasImageRecord() {
  static CanvasImageRecord record;
  record = CanvasImageRecord{};
  return &record;
}

// A new paint layer of the painting's size; null with the status when it cannot be made.
CLayer* NewSizedLayer(int32_t width, int32_t height, gCStatus* status) {
  auto* layer = new CLayer();
  if (!layer) {
    *status = kStatusNoMemory;
    return nullptr;
  }
  *status = layer->SetSize(width, height);
  if (*status != 0) {
    delete layer;
    return nullptr;
  }
  return layer;
}

}  // namespace

// The new first layer and scratch layer are made before the old stack goes: a painting that
// cannot be set up keeps the one it had, never an empty list.
gCStatus CLayerManager::SetUpNewPainting(CProjectInfo* painting) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  if (!painting) return kStatusBadParameter;
  PaperSettings* paper = painting->paper ? painting->paper : DefaultPaperSettings();
  if (!paper->canvasImage) paper->canvasImage = BuiltInCanvasImageRecord();
  if (painting->width > INT32_MAX || painting->height > INT32_MAX) return kStatusBadParameter;
  const auto width = static_cast<int32_t>(painting->width);
  const auto height = static_cast<int32_t>(painting->height);
  gCStatus status = layers_.Reserve(1);
  if (status != 0) return status;
  CLayer* first = NewSizedLayer(width, height, &status);
  if (!first) return status;
  CLayer* scratch = NewSizedLayer(width, height, &status);
  if (!scratch) {
    delete first;
    return status;
  }
  if (namingFlag_) (void)first->SetName(AppString(kStringFirstLayer));  // unnamed at worst
  first->SetType(kLayerPaint);

  for (CLayerBase* layer : layers_) DestroyLayer(layer);
  layers_.RemoveAt(0, layers_.Count());
  // Pooled objects go with the pool: nothing may point at them afterwards.
  if (paperImage_ && paperImage_->GetPooled()) paperImage_ = nullptr;
  if (canvasImage_.image && canvasImage_.image->GetPooled()) canvasImage_.image = nullptr;
  pool_.RemoveAll();
  (void)AccessCanvasImage(paper->canvasImage, 1, 1);  // always kStatusOk
  (void)layers_.Add(first);                           // the slot is reserved: cannot fail
  current_ = 0;
  delete scratch_;
  scratch_ = scratch;

  TakePaperValues(*paper);
  paperColour_ = paper->colour | 0xFF000000u;
  if (paper->grainImage) {
    SetDefaultPaperImage(paper->grainImage);
  } else if (CImage8* grain = CImage8::CreateFromResource(kBuiltInGrainImageId, nullptr, nullptr)) {
    SetDefaultPaperImage(grain);
    delete grain;
  }
  first->SetPaperDepth(paperDepth_);
  first->SetPaperScale(paperScale_);
  // The thumbnail is the panel's; a stale one is redrawn on the next change.
  (void)first->RefreshThumbnail(LayerSizeOf(*first));
  first->SetFresh(1);
  return kStatusOk;
}
