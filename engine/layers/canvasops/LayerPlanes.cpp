/*
 * Renders one paint-type layer into four images of its own size: colour, an 8-bit height map,
 * surface and metallic. RenderLayerPlanes checks the request, resizes and locks the images, then
 * walks the cells twice, first for the range of heights and then to write the pixels. With the
 * paper flag set, empty cells show the paper's colour and defaults and PlaneGrain adds its grain
 * to the height; without it the ground is transparent and the defaults are 0. Both walks must use
 * the same height function, or values would fall outside the range.
 */
#include <algorithm>
#include <cmath>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/CMemBlockT.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// The grain under a layer, tiled and scaled: height added per cell in the plane's units.
class PlaneGrain {
 public:
  PlaneGrain(CImage8* image, int32_t floor, float scale, float depth, FPoint origin)
      : nav_(image && image->GetWidth() > 0 && image->GetHeight() > 0 ? new CImNav8(image)
                                                                      : nullptr),
        floor_(floor) {
    // The two curves meet at slider 0.5 with a drawing scale of 1; slider 0 gives 0.5 and slider 1
    // gives 4, so the division below does not meet zero.
    const float s =
        scale < 0.5f ? 2.0f * scale * scale + 0.5f : 4.0f * (scale * scale - 0.25f) + 1.0f;
    // Grain pixels per cell in 16.16 fixed point: a drawing scale of 4 gives 16384, a quarter of a
    // grain pixel.
    step_ = std::llround(65536.0 / static_cast<double>(s));
    strength_ = std::lround(depth * 512.0f);
    originX_ = std::llround(origin.x);
    originY_ = std::llround(origin.y);
  }
  // The destructor deletes nav_, so a copy would delete it a second time.
  PlaneGrain(const PlaneGrain&) = delete;
  PlaneGrain& operator=(const PlaneGrain&) = delete;
  ~PlaneGrain() { delete nav_; }

  bool Usable() const { return nav_ && nav_->IsLocked(); }

  // Bilinear sample of the tiled grain. The 8-bit weights of both axes multiply to a total of
  // 65536, hence the shift by 16 back to 0..255. A grain value equal to floor_ adds nothing, and
  // so does a missing or unlocked image.
  int64_t At(int32_t x, int32_t y) const {
    if (!Usable()) return 0;
    const int64_t u = (static_cast<int64_t>(x) + originX_) * step_;
    const int64_t v = (static_cast<int64_t>(y) + originY_) * step_;
    const int64_t fx = (u >> 8) & 255;
    const int64_t fy = (v >> 8) & 255;
    const int32_t w = nav_->GetWidth();
    const int32_t h = nav_->GetHeight();
    // The remainder keeps the sign of p, so n is added before the second one: position -1 in a
    // tile 64 wide gives 63.
    const auto wrap = [](int64_t p, int32_t n) { return static_cast<int32_t>(((p % n) + n) % n); };
    const int32_t x0 = wrap(u >> 16, w);
    const int32_t x1 = wrap((u >> 16) + 1, w);
    const uint8_t* r0 = nav_->Row(wrap(v >> 16, h));
    const uint8_t* r1 = nav_->Row(wrap((v >> 16) + 1, h));
    const int64_t top = r0[x0] * (256 - fx) + r0[x1] * fx;
    const int64_t bottom = r1[x0] * (256 - fx) + r1[x1] * fx;
    const int64_t g = (top * (256 - fy) + bottom * fy) >> 16;
    return (g - floor_) * strength_;
  }

 private:
  CImNav8* nav_;
  int32_t floor_;
  int64_t step_ = 65536;
  int64_t strength_ = 0;
  int64_t originX_ = 0;
  int64_t originY_ = 0;
};

int32_t SmallestValue(CImage8* image) {
  CImNav8 nav(image);
  if (!nav.IsLocked()) return 0;
  int32_t smallest = 255;
  for (int32_t y = 0; y < nav.GetHeight(); ++y) {
    const uint8_t* row = nav.Row(y);
    for (int32_t x = 0; x < nav.GetWidth(); ++x) smallest = std::min<int32_t>(smallest, row[x]);
  }
  return smallest;
}

// The cell over the paper colour, alphas taken to 16 bits.
uint32_t OverPaper(uint32_t cell, uint32_t paper) {
  const uint32_t as = (cell >> 24) * 257u;
  const uint32_t ad = ((paper >> 24) * 257u) * (65535u - as) / 65535u;
  const uint32_t a = as + ad;
  if (a == 0) return paper & 0x00FFFFFFu;
  uint32_t out = (a / 257u) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint64_t cs = (cell >> shift) & 255u;
    const uint64_t cd = (paper >> shift) & 255u;
    // Colours are not premultiplied, so the weighted sum is divided by the joint alpha. A channel
    // of 200 at alpha 128 over an opaque 100 has weights 32896 and 32639 and gives 150.
    const uint64_t c = (cs * as + cd * ad + a / 2) / a;
    out |= static_cast<uint32_t>(std::min<uint64_t>(c, 255u)) << shift;
  }
  return out;
}

uint8_t MixToward(uint32_t value, uint32_t fallback, uint32_t alpha) {
  // Stretches 255 to 256, so an opaque cell gives exactly its value and alpha 0 exactly the
  // fallback.
  const uint32_t w = alpha + (alpha >> 7);  // 0..256
  return static_cast<uint8_t>((value * w + fallback * (256u - w)) >> 8);
}

}  // namespace

gCStatus CLayerManager::RenderLayerPlanes(LayerPlanesRequest* request) {
  if (!request || !request->colour || !request->height || !request->surface || !request->metallic)
    return kStatusBadParameter;
  const int32_t count = layers_.Count();
  if (count == 0) return kStatusBadParameter;
  const int32_t index = std::clamp(static_cast<int32_t>(request->index), 0, count - 1);
  CLayerBase* base = layers_.GetAtChecked(index);
  auto* layer = base && IsPaintTypeLayer(base->GetType()) ? dynamic_cast<CLayer*>(base) : nullptr;
  if (!layer) return kStatusBadParameter;
  const int32_t w = layer->GetWidth();
  const int32_t h = layer->GetHeight();
  CImageBase* images[] = {request->colour, request->height, request->surface, request->metallic};
  for (CImageBase* image : images) {
    const gCStatus status = image->Resize(w, h);
    if (status != 0) return status;
  }
  CImNav colour(request->colour);
  CImNav8 heights(request->height);
  CImNav8 surfaces(request->surface);
  CImNav8 metallics(request->metallic);
  if (!colour.IsLocked() || !heights.IsLocked() || !surfaces.IsLocked() || !metallics.IsLocked())
    return kStatusNoMemory;
  if (w <= 0 || h <= 0) return kStatusOk;

  const bool paper = request->paperFlag != 0;
  CImage8* grainImage = const_cast<CImage8*>(layer->GetPaperImage());
  int32_t floor = 0;
  if (grainImage) {
    floor = SmallestValue(grainImage);
  } else if (canvas_) {
    grainImage = const_cast<CImage8*>(canvas_->GetFallbackPaper());
  }
  FPoint origin;
  if (grainImage) {
    // Centres the grain on the canvas before scaling: a grain 512 wide under a canvas 1024 wide
    // starts at -256, so at scale 1 canvas column 512 falls on grain column 256.
    origin.x = static_cast<float>(grainImage->GetWidth() - CanvasWidth()) * 0.5f - paperOffset_.x;
    origin.y = static_cast<float>(grainImage->GetHeight() - CanvasHeight()) * 0.5f - paperOffset_.y;
  }
  const PlaneGrain grain(paper ? grainImage : nullptr, floor, layer->GetPaperScale(),
                         layer->GetPaperDepth(), origin);
  // Without paper the ground loses its alpha but keeps its colour, which is what fully transparent
  // pixels then carry.
  const uint32_t ground = paper ? paperColour_ : (paperColour_ & 0x00FFFFFFu);
  const uint32_t surfaceDefault =
      paper ? static_cast<uint32_t>(std::lround(std::clamp(paperShine_, 0.0f, 1.0f) * 255.0f)) : 0u;
  const uint32_t metallicDefault =
      paper ? static_cast<uint32_t>(std::lround(std::clamp(paperReflect_, 0.0f, 1.0f) * 255.0f))
            : 0u;

  const IRect whole{0, 0, w, h};
  CPaintCellNav cells(&layer->Cells(), &whole);
  const auto heightAt = [&](const PaintCell* cell, int32_t x, int32_t y) -> int64_t {
    const int64_t amount = cell ? cell->amount : 0;
    // The factor 255 puts paper heights on the same scale as an opaque cell in the branch below,
    // where thin paint counts for less.
    if (paper) return amount * 255 + grain.At(x, y);
    return cell ? amount * static_cast<int64_t>(cell->colour >> 24) : 0;
  };
  CMemBlockT<const PaintCell*> rowBlock;
  if (rowBlock.SetSize(static_cast<uint64_t>(w), 1) == 0) return kStatusNoMemory;
  const PaintCell** row = rowBlock.GetData();
  const auto readRow = [&](int32_t y) {
    for (int32_t x = 0; x < w;) {
      int32_t run = 0;
      const PaintCell* span = cells.Span(x, y, &run, false);
      // An empty run would never advance x; the rest of the row is taken as one run instead.
      if (run <= 0) run = w - x;
      for (int32_t i = 0; i < run && x + i < w; ++i) row[x + i] = span ? span + i : nullptr;
      x += run;
    }
  };
  // Heights reach 65535 x 255 and more with the grain: the range is taken in 64 bits.
  int64_t smallest = INT64_MAX;
  int64_t largest = INT64_MIN;
  for (int32_t y = 0; y < h; ++y) {
    readRow(y);
    for (int32_t x = 0; x < w; ++x) {
      const int64_t v = heightAt(row[x], x, y);
      smallest = std::min(smallest, v);
      largest = std::max(largest, v);
    }
  }
  // Zero when the layer is perfectly level; the height image is then all 0 and the division is
  // skipped. Otherwise heights from -1000 to 3000 map 1000 to 2000 x 255 / 4000 = 127.
  const int64_t range = largest - smallest;
  for (int32_t y = 0; y < h; ++y) {
    readRow(y);
    uint32_t* out = colour.Row(y);
    uint8_t* hOut = heights.Row(y);
    uint8_t* sOut = surfaces.Row(y);
    uint8_t* mOut = metallics.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const PaintCell* cell = row[x];
      const int64_t v = heightAt(cell, x, y);
      hOut[x] = range > 0
                    ? static_cast<uint8_t>(std::min<int64_t>((v - smallest) * 255 / range, 255))
                    : 0;
      if (!cell) {
        out[x] = ground;
        sOut[x] = static_cast<uint8_t>(surfaceDefault);
        mOut[x] = static_cast<uint8_t>(metallicDefault);
        continue;
      }
      const uint32_t alpha = cell->colour >> 24;
      out[x] = OverPaper(cell->colour, ground);
      sOut[x] = MixToward(cell->surface & 254u, surfaceDefault, alpha);
      mOut[x] = MixToward(cell->metallic, metallicDefault, alpha);
    }
  }
  return kStatusOk;
}
