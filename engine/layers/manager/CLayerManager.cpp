/*
 * Translates blend modes to and from string ids, creates and frees layers, and exchanges the paper
 * and canvas image settings. An exchange with set 0 copies the manager's values out; any other
 * value stores the record's numbers after a range or finiteness check with a fallback. Images
 * going out are lent, while an incoming canvas image is copied.
 */
#include "engine/layers/manager/CLayerManager.h"

#include <cmath>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/detail/PaperValues.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/manager/LayerContentHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCStringTable.h"

uint32_t DocumentBusyFlag = 0;

namespace {

constexpr uint32_t kBlendNameBase = 3000000169u;
constexpr uint32_t kBlendSequenceCount = 26;
constexpr uint32_t kBlendModeSwappedA = 26;
constexpr uint32_t kBlendModeSwappedB = 27;
constexpr uint32_t kBlendNameSwappedA = 3000000196u;
constexpr uint32_t kBlendNameSwappedB = 3000000195u;
constexpr uint32_t kBumpNameBase = 3000000197u;
constexpr uint32_t kBumpCount = 3;
constexpr int32_t kSmallestReducedSide = 5;

}  // namespace

// Modes 0 to 25 follow the base id in order, so mode 3 gives 3000000172. Modes 26 and 27 use the
// next two ids in swapped order, so plain addition would give each the other's name. A mode above
// 27 gets the name of mode 0.
uint32_t BlendModeToStringId(uint32_t mode) {
  if (mode == kBlendModeSwappedA) return kBlendNameSwappedA;
  if (mode == kBlendModeSwappedB) return kBlendNameSwappedB;
  return kBlendNameBase + (mode < kBlendSequenceCount ? mode : 0);
}

// The swapped pair is tested by itself, as subtracting the base from 3000000195 would give 26
// instead of 27.
int32_t StringIdToBlendMode(uint32_t id) {
  if (id == kBlendNameSwappedA) return static_cast<int32_t>(kBlendModeSwappedA);
  if (id == kBlendNameSwappedB) return static_cast<int32_t>(kBlendModeSwappedB);
  if (id >= kBlendNameBase && id < kBlendNameBase + kBlendSequenceCount)
    return static_cast<int32_t>(id - kBlendNameBase);
  return -1;
}

// A value above 2 takes the name of 0, so it does not survive a round trip through the id.
uint32_t BumpBlendToStringId(uint32_t bump) {
  return kBumpNameBase + (bump < kBumpCount ? bump : 0);
}

int32_t StringIdToBumpBlend(uint32_t id) {
  if (id >= kBumpNameBase && id < kBumpNameBase + kBumpCount)
    return static_cast<int32_t>(id - kBumpNameBase);
  return -1;
}

CLayerManager::CLayerManager() { layers_.SetGrowStep(gcarray_internal::kAutoGrowStep); }

CLayerManager::~CLayerManager() {
  // The array holds bare pointers, so the layers are freed one by one first, through DestroyLayer
  // so that the engine host hears of each.
  for (CLayerBase* layer : layers_) DestroyLayer(layer);
  (void)layers_.RemoveAll();  // always kStatusOk
  delete scratch_;
  DropFilterImages();
  DropPaperImage();
  DropCanvasImage(&canvasImage_);
  delete reducedCanvasImage_;
  pool_.RemoveAll();
}

int32_t CLayerManager::CanvasWidth() const { return canvas_ ? canvas_->GetCanvasWidth() : 0; }
int32_t CLayerManager::CanvasHeight() const { return canvas_ ? canvas_->GetCanvasHeight() : 0; }

int32_t CLayerManager::IndexOf(const CLayerBase* layer) const {
  for (int32_t i = 0; i < layers_.Count(); ++i) {
    if (layers_.Data()[i] == layer) return i;
  }
  return -1;
}

// The order of the tests matters: an empty list first gives -1, which the second test lifts to 0.
// With 3 layers, 7 becomes 2 and -4 becomes 0.
void CLayerManager::ClampCurrent() {
  const int32_t count = layers_.Count();
  if (current_ >= count) current_ = count - 1;
  if (current_ < 0) current_ = 0;
}

CLayerBase* CLayerManager::ClampCurrentLayer() {
  if (layers_.Count() == 0) return nullptr;
  ClampCurrent();
  return layers_.GetAtChecked(current_);
}

// Group markers are plain base objects, and the content host makes text and sticker layers. An
// unknown type gives null, so the result must be tested before use.
CLayerBase* CLayerManager::NewLayerOfType(int32_t type) const {
  switch (type) {
    case kLayerPaint:
      return new CLayer();
    case kLayerGroupOpen:
    case kLayerGroupClosed:
    case kLayerGroupEnd:
      return new CLayerBase();
    case kLayerText:
    case kLayerSticker:
      return GetLayerContentHost()->CreateContentLayer(type);
    default:
      return nullptr;
  }
}

void CLayerManager::DestroyLayer(CLayerBase* layer) {
  if (!layer) return;
  // A transform overlay holding the layer must let go before it is freed.
  GetLayerEngineHost()->EndTransformOf(layer);
  delete layer;
}

gCString CLayerManager::AppString(uint32_t id) {
  gCString text;
  CAppBase* app = GetApp();
  if (!app) return text;
  app->GetString(text, id, 0);
  // Emptying the placeholder text lets callers use one test for a missing entry and a missing
  // application.
  if (text == kMissingStringText) text = gCString();
  return text;
}

void CLayerManager::NoteEditedLines(uint32_t update) {
  CLayerBase* layer = layers_.GetAtChecked(current_);
  // SetCurrentIndex stores an index unchecked, so there may be no layer here.
  if (layer && layer->GetType() == kLayerText)
    GetLayerContentHost()->InvalidateEditedLines(layer, update);
}

void CLayerManager::DropPaperImage() {
  // A pooled image is shared, so only the manager's pointer to it is cleared.
  if (paperImage_ && !paperImage_->GetPooled()) delete paperImage_;
  paperImage_ = nullptr;
}

void CLayerManager::TakePaperValues(const PaperSettings& paper) {
  paperColour_ = paper.colour;
  paperShine_ = UnitOr(paper.shine, kDefaultManagerShine);
  paperReflect_ = UnitOr(paper.reflect, 0.0f);
  paperDepth_ = FiniteOr(paper.depth, kDefaultPaperDepth);
  paperScale_ = FiniteOr(paper.scale, kDefaultPaperScale);
  // The record counts opacity from 0 to 255, the manager from 0 to 1: 128 is kept as about 0.502.
  paperOpacity_ = UnitOr(static_cast<float>(paper.opacity) / 255.0f, 1.0f);
  (void)paperName_.Assign(paper.name);  // the old name stays when memory runs out
}

gCStatus CLayerManager::AccessPaperSettings(PaperSettings* record, int32_t set) {
  if (!record) return kStatusOk;
  if (!set) {
    record->colour = paperColour_;
    // Rounding keeps the exchange stable: 128 / 255 goes back as 128, where cutting off the
    // fraction could give 127.
    record->opacity = static_cast<uint32_t>(std::lround(UnitOr(paperOpacity_, 1.0f) * 255.0f));
    record->scale = paperScale_;
    record->depth = paperDepth_;
    record->shine = paperShine_;
    record->reflect = paperReflect_;
    (void)record->name.Assign(paperName_);  // the record's old name stays when memory runs out
    // The image is lent, not copied, so the pointer must not be used after the manager replaces
    // its paper image.
    record->grainImage = paperImage_;
  } else {
    TakePaperValues(*record);
    // A record without a grain image changes the values and leaves the present paper image in
    // place.
    if (record->grainImage) SetDefaultPaperImage(record->grainImage);
  }
  if (record->canvasImage) return AccessCanvasImage(record->canvasImage, set, 1);
  return kStatusOk;
}

gCStatus CLayerManager::AccessCanvasImage(CanvasImageRecord* record, int32_t set,
                                          int32_t withImage) {
  if (!record) return kStatusOk;
  if (!set) {
    record->image = canvasImage_.image;
    record->scaleSlider = canvasImage_.scaleSlider;
    record->offsetX = canvasImage_.offsetX;
    record->offsetY = canvasImage_.offsetY;
    record->opacity = canvasImage_.opacity;
    return kStatusOk;
  }
  const CanvasImageRecord defaults;
  if (withImage) {
    DropCanvasImage(&canvasImage_);
    // The reduced copy was scaled from the image being dropped, so it goes too.
    delete reducedCanvasImage_;
    reducedCanvasImage_ = nullptr;
  }
  canvasImage_.scaleSlider = FiniteOr(record->scaleSlider, defaults.scaleSlider);
  canvasImage_.offsetX = FiniteOr(record->offsetX, defaults.offsetX);
  canvasImage_.offsetY = FiniteOr(record->offsetY, defaults.offsetY);
  canvasImage_.opacity = UnitOr(record->opacity, defaults.opacity);
  if (!withImage) return kStatusOk;
  // With the old image already dropped, a record without pixels leaves the canvas with no image.
  // Otherwise the manager makes its own copy, and the caller keeps ownership of the record's
  // image.
  if (record->image && record->image->IsAllocated()) {
    auto* copy = new CImage(*record->image);
    // A copy without pixels counts as no image; the numbers stored above stay.
    if (copy && !copy->IsAllocated()) {
      delete copy;
      copy = nullptr;
    }
    canvasImage_.image = copy;
  }
  RebuildReducedCanvasImage();
  return kStatusOk;
}

void CLayerManager::RebuildReducedCanvasImage() {
  delete reducedCanvasImage_;
  reducedCanvasImage_ = nullptr;
  const float factor = SliderToScaleOfRecord(canvasImage_);
  CImage* image = canvasImage_.image;
  // The negated test also turns away a factor that is not a number. Above half size no reduced
  // copy is kept.
  if (!(factor <= 0.5f) || !image || !image->IsAllocated()) return;
  const int32_t w = image->GetWidth();
  const int32_t h = image->GetHeight();
  auto side = [factor](int32_t full) {
    // At factor 0.25 a side of 4000 becomes 1000. At 0.01 a side of 100 gives 1 and is raised to
    // 5. A side of 3 at 0.5 is raised to 5 and then cut back to 3, so the copy never exceeds the
    // full image.
    int64_t s = std::llround(static_cast<double>(full) * factor);
    if (s < kSmallestReducedSide) s = kSmallestReducedSide;
    return static_cast<int32_t>(s < full ? s : full);
  };
  auto* reduced = new CImage(side(w), side(h));
  if (!reduced) return;
  // Without the copy the renderer scales the full image: slower, not wrong.
  if (!reduced->IsAllocated() || ScaleImageBilinear(reduced, image) != 0) {
    delete reduced;
    return;
  }
  reducedCanvasImage_ = reduced;
}
