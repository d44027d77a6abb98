#include <cmath>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"

namespace {

// The slider of a grain or canvas image scaled by f, never below the slider's own floor.
float RescaledSlider(float slider, float f) {
  float s = SliderToScale(slider) * f;
  if (!(s > 0.5f)) s = 0.5f;
  return ScaleToSlider(s);
}

// What a reshape has made and not yet handed over: dropped unless taken.
struct BuiltCells {
  gCArray<CPaintCellMap*> maps;
  CLayer* scratch = nullptr;
  ~BuiltCells() {
    for (CPaintCellMap* map : maps) delete map;
    delete scratch;
  }
};

}  // namespace

gCStatus CLayerManager::SizeScratchLayer(int32_t width, int32_t height) {
  if (scratch_ && scratch_->GetWidth() == width && scratch_->GetHeight() == height) {
    scratch_->Cells().FreeTiles();
    return kStatusOk;
  }
  delete scratch_;
  scratch_ = new CLayer();
  if (!scratch_) return kStatusNoMemory;
  return scratch_->SetSize(width, height);
}

// Every layer's new cells, and the scratch layer at the new size, are made before any layer
// changes: a failure (memory, a page file) drops them and leaves the painting as it was, where
// changing layer by layer would leave a painting half resized on a canvas of the new size.
gCStatus CLayerManager::ReshapeLayers(int32_t kind, const CellResizeRequest* request,
                                      uint32_t direction) {
  LayerReshape reshape;
  reshape.kind = static_cast<LayerReshape::Kind>(kind);
  if (request) reshape.request = *request;
  reshape.clockwise = direction;
  const int32_t count = layers_.Count();
  int32_t width = reshape.request.width;
  int32_t height = reshape.request.height;
  if (kind != LayerReshape::kReshapeResize) {
    width = CanvasWidth();
    height = CanvasHeight();
  }
  if (width < 0 || height < 0) return kStatusBadParameter;
  BuiltCells built;
  gCStatus status = built.maps.Reserve(count);
  for (int32_t i = 0; i < count && status == 0; ++i) {
    CPaintCellMap* map = nullptr;
    if (auto* paint = dynamic_cast<CLayer*>(layers_.GetAtChecked(i)))
      status = paint->BuildReshape(reshape, &map);
    if (status == 0) status = built.maps.Add(map);  // reserved: cannot fail
  }
  if (status != 0) return status;
  if (!scratch_ || scratch_->GetWidth() != width || scratch_->GetHeight() != height) {
    built.scratch = new CLayer();
    if (!built.scratch) return kStatusNoMemory;
    if ((status = built.scratch->SetSize(width, height)) != 0) return status;
  }
  // A built map goes over only when resident: the paged ones come in now, all of them, so that
  // a failure still finds every layer as it was.
  for (CPaintCellMap* map : built.maps) {
    if (map && !map->IsResident() && (status = map->PageIn()) != 0) return status;
  }
  gCStatus result = kStatusOk;
  for (int32_t i = 0; i < count; ++i) {
    CLayerBase* layer = layers_.GetAtChecked(i);
    CPaintCellMap* map = built.maps.Data()[i];
    built.maps.Data()[i] = nullptr;
    if (!layer) {
      delete map;
      continue;
    }
    if (auto* paint = dynamic_cast<CLayer*>(layer)) {
      status = paint->TakeReshape(reshape, map);
    } else if (kind == LayerReshape::kReshapeResize) {
      status = layer->Resize(reshape.request);
    } else {
      status = kind == LayerReshape::kReshapeQuarterTurn ? layer->Rotate90(direction)
                                                         : layer->Rotate180();
    }
    if (status != 0 && result == 0) result = status;
  }
  if (built.scratch) {
    delete scratch_;
    scratch_ = built.scratch;
    built.scratch = nullptr;
  } else {
    scratch_->Cells().FreeTiles();
  }
  return result;
}

gCStatus CLayerManager::ResizeLayers(const CellResizeRequest* request, const IPoint* oldSize) {
  if (!request || !oldSize) return kStatusBadParameter;
  const gCStatus status = ReshapeLayers(LayerReshape::kReshapeResize, request, 0);
  if (status != 0) return status;
  for (CLayerBase* layer : layers_) {
    if (layer) layer->AdjustPaperForResize(*request, *oldSize);
  }
  const float dx = static_cast<float>(oldSize->x - request->width) * 0.5f;
  const float dy = static_cast<float>(oldSize->y - request->height) * 0.5f;
  if (request->mode == 0) {
    const float ox = dx + static_cast<float>(request->offset.x);
    const float oy = dy + static_cast<float>(request->offset.y);
    paperOffset_.x += ox;
    paperOffset_.y += oy;
    canvasImage_.offsetX += ox;
    canvasImage_.offsetY += oy;
    return kStatusOk;
  }
  paperOffset_.x += dx;
  paperOffset_.y += dy;
  canvasImage_.offsetX += dx;
  canvasImage_.offsetY += dy;
  // A painting that had no size has no scale to carry over.
  if (oldSize->x <= 0 || oldSize->y <= 0) return kStatusOk;
  const float f = (static_cast<float>(request->width) / static_cast<float>(oldSize->x) +
                   static_cast<float>(request->height) / static_cast<float>(oldSize->y)) *
                  0.5f;
  paperScale_ = RescaledSlider(paperScale_, f);
  canvasImage_.scaleSlider = RescaledSlider(canvasImage_.scaleSlider, f);
  return kStatusOk;
}

gCStatus CLayerManager::RotateLayersQuarter(uint32_t direction) {
  return ReshapeLayers(LayerReshape::kReshapeQuarterTurn, nullptr, direction);
}

gCStatus CLayerManager::RotateLayersHalf() {
  return ReshapeLayers(LayerReshape::kReshapeHalfTurn, nullptr, 0);
}
