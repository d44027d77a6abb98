// The live view of a layer transform: view pixels composited from the layers at the canvas
// point under them, the transformed layer read where the transform will put it.
#include "engine/layers/render/CDynamicRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/OpacityWeight.h"
#include "engine/layers/detail/RenderPaper.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CDistortion.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

// Converts to 16.16 in 64 bits, rounding to nearest, so 0.5 becomes 32768. Values past about 4e18
// are clamped to keep the cast defined, and NaN fails the first comparison and takes the negative
// limit.
int64_t Fixed16(double v) {
  const double f = std::round(v * 65536.0);
  if (!(f > -4.0e18)) return -4000000000000000000;
  return f < 4.0e18 ? static_cast<int64_t>(f) : 4000000000000000000;
}

// The view's affine map to canvas points, inverted from the canvas's own canvas-to-view map so
// that zoom, rotation and flips agree with it exactly; stepped in 64-bit 16.16.
struct ViewToCanvasSteps {
  int64_t x0 = 0, y0 = 0, colX = 0, colY = 0, rowX = 0, rowY = 0;
};

// Reads the forward map by sending the origin and the two unit points through CanvasToView, then
// inverts the 2x2 part. At zoom 2 with no pan, ia is 0.5, so colX is 32768 and x0 is 16384: view
// pixels 0 and 1 sit at 0.25 and 0.75 in cell 0, pixel 2 at 1.25 in cell 1.
ViewToCanvasSteps StepsOf(const CCanvas& canvas, const IRect& rect) {
  const FPoint o = canvas.CanvasToView(FPoint{0.0f, 0.0f});
  const FPoint ex = canvas.CanvasToView(FPoint{1.0f, 0.0f});
  const FPoint ey = canvas.CanvasToView(FPoint{0.0f, 1.0f});
  const double a = double{ex.x} - o.x, b = double{ey.x} - o.x;
  const double c = double{ex.y} - o.y, d = double{ey.y} - o.y;
  const double det = a * d - b * c;
  ViewToCanvasSteps s;
  // A collapsed map, or one holding NaN, has no inverse. The zero steps avoid the division and
  // make every pixel of the rectangle look at cell (0, 0).
  if (!(std::fabs(det) > 1e-12)) return s;
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  // The centre of the rectangle's first pixel.
  const double vx = rect.left + 0.5 - o.x, vy = rect.top + 0.5 - o.y;
  s.x0 = Fixed16(ia * vx + ib * vy);
  s.y0 = Fixed16(ic * vx + id * vy);
  s.colX = Fixed16(ia);
  s.colY = Fixed16(ic);
  s.rowX = Fixed16(ib);
  s.rowY = Fixed16(id);
  return s;
}

struct RectJob {
  CDynamicRenderer* renderer = nullptr;
  CImage* image = nullptr;
  CCanvas* canvas = nullptr;
  IRect rect;
  // Passed through RenderRect to CompositeGroupPixel, so jobs that run at the same time must carry
  // different numbers.
  int32_t band = 0;
  int32_t firstLayer = -1;
  int32_t lastLayer = -1;
};

uint32_t RenderRectJob(void* object, uint64_t) {
  auto* job = static_cast<RectJob*>(object);
  job->renderer->RenderRect(job->image, job->canvas, job->rect, job->band, job->firstLayer,
                            job->lastLayer);
  return 0;
}

// Renders one rectangle directly or in bands on the worker pool.
void RenderInBands(CDynamicRenderer* renderer, CImage* image, CCanvas* canvas, const IRect& rect,
                   int32_t firstLayer, int32_t lastLayer) {
  const int32_t h = rect.bottom - rect.top;
  const auto bands = static_cast<int32_t>(WorkerJob::BandCount());
  // With fewer than two bands the divisor below would be zero or negative, and under 8 rows there
  // is too little to split. Both cases run here as band 0.
  if (bands < 2 || h < 8) {
    renderer->RenderRect(image, canvas, rect, 0, firstLayer, lastLayer);
    return;
  }
  RectJob jobs[WorkerJob::kMaxBands];
  // Rounding up past h / (bands - 1) guarantees that the bands cover the whole height before n
  // reaches its limit. For h = 100 and 5 bands, per is 26 and four jobs take 26, 26, 26 and 22
  // rows.
  const int32_t per = std::max(h / (bands - 1) + 1, 8);
  WorkerJob group;
  group.Init();
  int32_t n = 0;
  for (int32_t top = rect.top; n < bands && top < rect.bottom; ++n, top += per) {
    RectJob& job = jobs[n];
    job = {renderer, image,
           canvas,   {rect.left, top, rect.right, std::min(top + per, rect.bottom)},
           n,        firstLayer,
           lastLayer};
    // A refused job runs here; its pixels are the same either way.
    if (group.Queue(RenderRectJob, &job, 0) != kStatusOk) (void)RenderRectJob(&job, 0);
  }
  // The jobs live in this stack frame and the workers hold pointers to them, so the function must
  // not return before all of them have finished.
  group.Wait();
  group.Destroy();
}

}  // namespace

CDynamicRenderer::~CDynamicRenderer() {
  delete distortion_;
  delete background_;
}

// The first-layer index goes back to -1 together with the image, as it only has meaning for the
// image it was set with. The next RenderRegionToImage then builds a new background.
void CDynamicRenderer::DropBackground() {
  delete background_;
  background_ = nullptr;
  backgroundFirst_ = -1;
}

// Sets every member that RenderRect reads (layer index, selection mode, distortion, background)
// before any band starts, because the bands read them from worker threads without locking. Only
// then are the region's rectangles drawn, one after another.
gCStatus CDynamicRenderer::RenderRegionToImage(CImage* image, CCanvas* canvas,
                                               const CRegion& region, int32_t layerIndexIn,
                                               uint32_t wholeLayerIn, int32_t lastLayer) {
  if (!image || !canvas) return kStatusBadParameter;
  int32_t w = image->GetWidth(), h = image->GetHeight();
  if (CWidget* view = canvas->GetViewWidget()) {
    w = view->GetWidth();
    h = view->GetHeight();
  }
  // The image is resized only in the branch that has no background, so dropping the cache on any
  // size mismatch is also what brings a wrongly sized image to the view's size.
  if (background_ && (background_->GetWidth() != image->GetWidth() ||
                      background_->GetHeight() != image->GetHeight() ||
                      background_->GetWidth() != w || background_->GetHeight() != h))
    DropBackground();
  layerIndex = layerIndexIn;
  wholeLayer = wholeLayerIn;

  // Rebuilt on each call, since the corners, flips and source rectangle are public fields that may
  // have changed since the last frame.
  delete distortion_;
  distortion_ = nullptr;
  if (distortionKind == 1 || distortionKind == 2) {
    FRect rect = sourceRect;
    // The quad keeps its corners and the source is mirrored instead: a rectangle from 0 to 100 is
    // handed over as 100 to 0.
    if (flipX) std::swap(rect.left, rect.right);
    if (flipY) std::swap(rect.top, rect.bottom);
    if (distortionKind == 1)
      distortion_ = new (std::nothrow) CDistortion::CBilinear(corners, rect);
    else
      distortion_ = new (std::nothrow) CDistortion::CPerspective(corners, rect);
    if (!distortion_) return kStatusCreateFailed;
  }
  gCStatus status = kStatusOk;
  const IRect bounds{0, 0, w, h};
  if (!background_) {
    if (image->GetWidth() != w || image->GetHeight() != h) {
      if ((status = image->Resize(w, h)) != kStatusOk) return status;
    }
    auto* background = new CImage(w, h);
    if (!background || (w > 0 && h > 0 && !background->IsAllocated())) {
      delete background;
      return kStatusCreateFailed;
    }
    CLayerManager& layers = canvas->GetLayerManager();
    int32_t k = -1;
    // The background must end at a layer whose groupBeginIndex is -1, so that no group is split
    // between the cached part and the live part. If layer 5 is transformed, 4 and 3 have a group
    // index and 2 has -1, k is 2 and layers from 3 up are composited on every frame. With nothing
    // found, k stays -1 and the background holds only paper and checkerboard.
    for (int32_t i = std::min(layerIndexIn - 1, lastLayer); i >= 0; --i) {
      const CLayerBase* layer = layers.GetLayer(i);
      if (layer && layer->groupBeginIndex == -1) {
        k = i;
        break;
      }
    }
    background_ = background;
    backgroundFirst_ = -1;
    // First layer -1 makes RenderRect start from the paper and not open background_, which is the
    // very image being written here. The true first layer is set only after this pass.
    RenderInBands(this, background_, canvas, bounds, -1, k);
    backgroundFirst_ = k + 1;
    const bool wholeRegion = region.Count() == 1 && *region.begin() == bounds;
    // The loop below draws only the region's rectangles, so the rest of the image is filled from
    // the new background first. A region that is exactly the whole view would overwrite the copy,
    // so it is skipped.
    if (!wholeRegion) {
      CImNav to(image), from(background_);
      if (!to.IsLocked() || !from.IsLocked()) return kStatusNoMemory;
      for (int32_t y = 0; y < h; ++y) std::copy_n(from.Row(y), w, to.Row(y));
    }
  }
  const int32_t first = background_ ? backgroundFirst_ : -1;
  for (const IRect& r : region) {
    const IRect clipped{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, w),
                        std::min(r.bottom, h)};
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) continue;
    RenderInBands(this, image, canvas, clipped, first, lastLayer);
  }
  return kStatusOk;
}

// Runs at the same time on several bands of one image, so it writes only its own rectangle and
// keeps its plans and buffers local. Both image navigators are opened on that rectangle, so the
// same row and column in each name the same view pixel, counted from the rectangle's corner. It
// chooses between a fast path that lays whole rows per layer and a path that takes each pixel
// through all layers.
void CDynamicRenderer::RenderRect(CImage* image, CCanvas* canvas, const IRect& rect, int32_t band,
                                  int32_t firstLayer, int32_t lastLayer) {
  CImNav nav(image, &rect);
  if (!nav.IsLocked() || !canvas) return;
  const int32_t W = canvas->GetWidth(), H = canvas->GetHeight();
  CLayerManager& layers = canvas->GetLayerManager();
  const int32_t count = layers.GetLayerCount();
  CLayerBase* const* list = layers.GetLayerArray().Data();
  lastLayer = std::min(lastLayer, count - 1);
  const ViewToCanvasSteps v = StepsOf(*canvas, rect);
  const RenderPaper paper(layers, W, H, false);
  std::unique_ptr<CImNav> background;
  if (firstLayer >= 0 && background_) background = std::make_unique<CImNav>(background_, &rect);

  // The transformed layers: the layer itself, or a group's members from its end marker up.
  int32_t liveFirst = layerIndex, liveLast = layerIndex;
  if (layerIndex == -1) {  // every layer moves together, about the canvas centre
    liveFirst = 0;
    liveLast = count - 1;
  }
  if (layerIndex >= 0 && layerIndex < count && list[layerIndex]) {
    const int32_t type = list[layerIndex]->GetType();
    // A group is stored with its end marker at the lower index. An end marker at 2 whose
    // groupBeginIndex is 5 makes layers 2 to 5 live; given the begin marker, the same range is
    // found from the other side.
    if (type == kLayerGroupEnd) liveLast = list[layerIndex]->groupBeginIndex;
    if (IsGroupBeginMarker(type)) {
      liveLast = layerIndex;
      liveFirst = layers.FindGroupEnd(layerIndex);
    }
  }
  // The test for -1 matters on a canvas with one layer: the range is then a single index, yet the
  // turn must still be about the canvas centre.
  const bool singleLayer = liveFirst == liveLast && layerIndex != -1;
  CellTransform t;
  t.angle = angle;
  t.scaleX = scaleX;
  t.scaleY = scaleY;
  t.offsetX = offsetX;
  t.offsetY = offsetY;
  t.flipX = flipX;
  t.flipY = flipY;
  // Without a usable scale and angle no steps are computed, and the layer is drawn in place unless
  // a distortion supplies its position.
  const bool affineOk = std::isfinite(scaleX) && std::isfinite(scaleY) && scaleX != 0.0f &&
                        scaleY != 0.0f && std::isfinite(angle);
  std::unique_ptr<CImNav16> mask;
  const bool partial = !wholeLayer && canvas->GetSelectionOn() && canvas->GetSelectionMask();
  if (partial) mask = std::make_unique<CImNav16>(canvas->GetSelectionMask());
  const GammaTables* gamma = &GetGammaTables();

  // Per layer taking part: its blend and, for transformed ones, its steps.
  struct LayerPlan {
    PaintBlendPass pass;
    PaintBlendFunction blend = nullptr;
    bool live = false;
    CellTransformSteps steps;
    IPoint shift;  // the layer's offset in the canvas, for a distortion
  };
  std::vector<LayerPlan> plans(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = std::max(firstLayer, 0); i <= lastLayer; ++i) {
    CLayerBase* layer = list[i];
    if (!layer) continue;
    LayerPlan& plan = plans[static_cast<size_t>(i)];
    plan.pass.gamma = gamma;
    plan.blend = GetPaintBlendFunction(layer->GetBlendMode(), 2, &plan.pass);
    // Markers and layers with a position lock or full lock stay where they are, even inside a
    // group that moves.
    if (IsPaintTypeLayer(layer->GetType()) && i >= liveFirst && i <= liveLast &&
        !layer->GetPositionLocked() && !layer->GetLockAll()) {
      plan.live = affineOk || distortion_;
      const IPoint size = layer->GetSize();
      // Centres the layer in the canvas: 600 cells in a canvas of 1000 give a shift of 200, and
      // 1400 cells give -200.
      plan.shift = {(W - size.x) / 2, (H - size.y) / 2};
      // A group turns about the canvas centre, a single layer about its own.
      const IPoint dst = singleLayer ? size : IPoint{W, H};
      if (affineOk) plan.steps = AffineCellSteps(t, dst, size, {0, 0}, false);
      // Group steps count from the canvas origin, so the layer's shift is taken off the start once
      // here. A single layer has it taken off each cell position in liveColour instead; doing both
      // would move the layer twice.
      if (!singleLayer) {
        plan.steps.startX -= int64_t{plan.shift.x} << 16;
        plan.steps.startY -= int64_t{plan.shift.y} << 16;
      }
    }
  }

  // The colour a transformed layer shows at canvas cell (cx, cy), before its opacity.
  const auto liveColour = [&](CLayerBase* layer, const LayerPlan& plan, int32_t cx,
                              int32_t cy) -> uint32_t {
    int64_t qx, qy;
    if (distortion_) {
      // As the committed transform reads a cell: from the mean of its four corners mapped
      // into the layer, and nothing where a corner falls outside the quad or the layer.
      double sx = 0.0, sy = 0.0;
      bool inside = true;
      // Bit 0 of the counter picks the right edge and bit 1 the lower edge, giving (0,0), (1,0),
      // (0,1) and (1,1).
      for (int corner = 0; corner < 4 && inside; ++corner) {
        const FPoint q = distortion_->MapToSquare(
            {static_cast<float>(cx + (corner & 1)), static_cast<float>(cy + (corner >> 1))});
        const double x = double{q.x} - plan.shift.x, y = double{q.y} - plan.shift.y;
        // An x above 1000000 counts as outside the quad. NaN fails these comparisons too, so it
        // also ends up as nothing.
        inside = q.x <= 1000000.0f && x >= 0.0 && y >= 0.0 && x < layer->GetWidth() &&
                 y < layer->GetHeight();
        sx += x;
        sy += y;
      }
      if (!inside) {
        // Far beyond the layer's corner: samples nothing.
        qx = int64_t{layer->GetWidth() + 100} << 16;
        qy = int64_t{layer->GetHeight() + 100} << 16;
      } else {
        // The half turns a cell centre into a cell index. With an identity map, cell 10 has corner
        // x values 10, 11, 10 and 11; their mean is 10.5, and the sample lands exactly on 10.
        qx = Fixed16(sx / 4.0 - 0.5);
        qy = Fixed16(sy / 4.0 - 0.5);
      }
    } else {
      const int64_t dx = singleLayer ? cx - plan.shift.x : cx;
      const int64_t dy = singleLayer ? cy - plan.shift.y : cy;
      qx = plan.steps.startX + dx * plan.steps.colX + dy * plan.steps.rowX;
      qy = plan.steps.startY + dx * plan.steps.colY + dy * plan.steps.rowY;
    }
    CPaintCellMap& map = static_cast<CLayer*>(layer)->Cells();
    uint32_t colour = 0;
    // Accepts positions from just above -2 cells to just below width + 1, and the same for height.
    // The check must come before the casts to 32 bits below: it keeps 16.16 positions in range for
    // layers up to 32767 cells on a side.
    const bool inReach = qx > -(int64_t{1} << 17) && qy > -(int64_t{1} << 17) &&
                         qx < (int64_t{layer->GetWidth() + 1} << 16) &&
                         qy < (int64_t{layer->GetHeight() + 1} << 16);
    if (partial && mask && mask->IsLocked()) {
      // The part outside the selection stays; the selected part moves.
      const uint32_t h =
          cx < mask->GetWidth() && cy < mask->GetHeight() ? mask->Row(cy)[cx] >> 8 : 0u;
      const PaintCell* own =
          cx < layer->GetWidth() && cy < layer->GetHeight() ? map.PeekCell(cx, cy) : nullptr;
      // The mask is high outside the selection. A sample of 0 gives h = 0, so nothing stays, and
      // vq = 255, so the moved cell gets weight 256. What stays is weighed by the mask at this
      // cell, what moves by the mask at the cell it came from.
      uint32_t base = own && h != 0 ? ScaleAlpha(own->colour, h + 1) : 0u;
      // The selected part is taken from the nearest cell, not through SampleColour: a position of
      // 10.5 rounds to 11.
      const int64_t nx = (qx + 0x8000) >> 16, ny = (qy + 0x8000) >> 16;
      uint32_t vq = 0;
      if (nx >= 0 && ny >= 0 && nx < mask->GetWidth() && ny < mask->GetHeight())
        vq = 255u - (mask->Row(static_cast<int32_t>(ny))[nx] >> 8);
      if (nx >= 0 && ny >= 0 && nx < layer->GetWidth() && ny < layer->GetHeight()) {
        if (const PaintCell* moved =
                map.PeekCell(static_cast<int32_t>(nx), static_cast<int32_t>(ny)))
          base = ColourOver(base, ScaleAlpha(moved->colour, vq + 1));
      }
      colour = base;
    } else if (inReach) {
      colour = map.SampleColour(static_cast<int32_t>(qx), static_cast<int32_t>(qy));
    }
    return colour;
  };
  // The first pixel of a canvas cell: the checkerboard under the paper, or the background.
  const auto firstPixel = [&](int32_t cx, int32_t cy, int32_t py, int32_t px) -> uint32_t {
    // The alpha is forced to full, so layers are always laid on an opaque pixel. The background
    // was started the same way and can stand in for it.
    if (firstLayer < 0)
      return ColourOver(CheckerSquare(cx, cy, W, H), paper.PixelAt(cx, cy)) | 0xFF000000u;
    return background ? background->Row(py)[px] : 0u;
  };

  // Without groups or dissolving layers a layer is laid a row at a time through the blend
  // spans: no pixel depends on another, only on the layers under it.
  bool byRows = true;
  // Group markers need a target and multiplier for each pixel, and dissolve needs a seed for each
  // cell; the spans offer neither. Layers that would be skipped when drawing do not force the slow
  // path.
  for (int32_t i = std::max(firstLayer, 0); i <= lastLayer; ++i) {
    const CLayerBase* layer = list[i];
    if (!layer || !layer->effectiveVisible || !(layer->effectiveOpacity != 0.0f)) continue;
    if (!IsPaintTypeLayer(layer->GetType()) || layer->GetBlendMode() == kLayerBlendDissolve)
      byRows = false;
  }
  if (byRows) {
    const auto n = static_cast<size_t>(nav.GetWidth());
    std::vector<uint32_t> pixels(n), src(n);
    std::vector<IPoint> cells(n);
    std::vector<uint8_t> inside(n);
    for (int32_t py = 0; py < nav.GetHeight(); ++py) {
      uint32_t* out = nav.Row(py);
      // Each row starts from a fresh product, so rounding does not build up from row to row. Along
      // a row the error is at most half a unit per step, about 0.03 cell after 4000 pixels.
      int64_t cx16 = v.x0 + py * v.rowX, cy16 = v.y0 + py * v.rowY;
      for (size_t px = 0; px < n; ++px, cx16 += v.colX, cy16 += v.colY) {
        // The shift rounds down, so -0.25 becomes cell -1 and is rejected instead of landing in
        // cell 0. The bounds are tested in 64 bits, before narrowing.
        const int64_t cxl = cx16 >> 16, cyl = cy16 >> 16;
        inside[px] = !(cxl < 0 || cyl < 0 || cxl >= W || cyl >= H);
        // Off the canvas, the background's pixel is copied, or the image is left untouched without
        // one. The cells entry keeps an old value here, so each later use must test inside first.
        if (!inside[px]) {
          if (background) out[px] = background->Row(py)[px];
          pixels[px] = 0;
          continue;
        }
        cells[px] = {static_cast<int32_t>(cxl), static_cast<int32_t>(cyl)};
        pixels[px] = firstPixel(cells[px].x, cells[px].y, py, static_cast<int32_t>(px));
      }
      for (int32_t i = std::max(firstLayer, 0); i <= lastLayer; ++i) {
        CLayerBase* layer = list[i];
        if (!layer || !layer->effectiveVisible || !(layer->effectiveOpacity != 0.0f)) continue;
        const LayerPlan& plan = plans[static_cast<size_t>(i)];
        auto* paint = static_cast<CLayer*>(layer);
        // No group takes part in this path, so the multiplier is the 1.0 that the pixel path
        // starts with.
        const uint32_t o = OpacityWeight(layer->GetOpacity(), 1.0f);
        if (!plan.live) {
          // As CompositeCellOntoPixel lays it.
          if (o == 0 || !layer->GetVisible()) continue;
          const int32_t lw = layer->GetWidth(), lh = layer->GetHeight();
          for (size_t px = 0; px < n; ++px) {
            const IPoint c = cells[px];
            const PaintCell* cell =
                inside[px] && c.x < lw && c.y < lh ? paint->Cells().PeekCell(c.x, c.y) : nullptr;
            src[px] = ScaleAlpha(cell ? cell->colour : 0u, o);
            if (!inside[px]) src[px] = 0;
          }
        } else {
          for (size_t px = 0; px < n; ++px)
            src[px] =
                inside[px] ? ScaleAlpha(liveColour(layer, plan, cells[px].x, cells[px].y), o) : 0u;
        }
        // A transparent source leaves its pixel be, as the pixel path skips it.
        PaintBlendSpan(layer->GetBlendMode(), pixels.data(), src.data(), static_cast<int32_t>(n),
                       plan.pass);
      }
      // Pixels off the canvas already have their value in the image, and the zeros kept for them
      // here must not overwrite it.
      for (size_t px = 0; px < n; ++px)
        if (inside[px]) out[px] = pixels[px];
    }
    return;
  }

  for (int32_t py = 0; py < nav.GetHeight(); ++py) {
    uint32_t* out = nav.Row(py);
    int64_t cx16 = v.x0 + py * v.rowX, cy16 = v.y0 + py * v.rowY;
    for (int32_t px = 0; px < nav.GetWidth(); ++px, cx16 += v.colX, cy16 += v.colY) {
      const int64_t cxl = cx16 >> 16, cyl = cy16 >> 16;
      if (cxl < 0 || cyl < 0 || cxl >= W || cyl >= H) {
        if (background) out[px] = background->Row(py)[px];
        continue;
      }
      const auto cx = static_cast<int32_t>(cxl), cy = static_cast<int32_t>(cyl);
      uint32_t pixel = firstPixel(cx, cy, py, px);
      uint32_t* target = &pixel;
      // Target and multiplier start afresh for each pixel and are handed on through the stack from
      // the lowest layer up, group markers included.
      float multiplier = 1.0f;
      for (int32_t i = std::max(firstLayer, 0); i <= lastLayer; ++i) {
        CLayerBase* layer = list[i];
        if (!layer || !layer->effectiveVisible || !(layer->effectiveOpacity != 0.0f)) continue;
        LayerPlan& plan = plans[static_cast<size_t>(i)];
        // The seed depends only on the cell and the layer, wrapping in 32 bits, so the pattern
        // stays the same across frames, bands and zoom. For layer 0 with width 100, cell (5, 2)
        // gives 205.
        if (layer->GetBlendMode() == kLayerBlendDissolve)
          plan.pass.dissolveSeed =
              static_cast<uint32_t>(layer->GetWidth()) * static_cast<uint32_t>(cy) +
              static_cast<uint32_t>(i) * 0x9E3779B9u + static_cast<uint32_t>(cx);
        const int32_t type = layer->GetType();
        if (!IsPaintTypeLayer(type)) {
          CLayerBase::CompositeGroupPixel(layer, band, list, count, target, multiplier, plan.blend,
                                          &plan.pass);
          continue;
        }
        auto* paint = static_cast<CLayer*>(layer);
        if (!plan.live) {
          paint->CompositeCellOntoPixel(cx, cy, target, multiplier, plan.blend, &plan.pass);
          continue;
        }
        const uint32_t colour = liveColour(layer, plan, cx, cy);
        // liveColour leaves the layer's opacity out, so it is applied here along with the
        // multiplier.
        const uint32_t o = OpacityWeight(layer->GetOpacity(), multiplier);
        const uint32_t src = ScaleAlpha(colour, o);
        if ((src >> 24) != 0) plan.blend(target, target, &src, &plan.pass);
      }
      out[px] = pixel;
    }
  }
}

void CDynamicRenderer::ResetLiveTransform() {
  angle = 0.0f;
  scaleX = 1.0f;
  scaleY = 1.0f;
  offsetX = 0.0f;
  offsetY = 0.0f;
  flipX = 0;
  flipY = 0;
  // A conversion asked for one transform must not carry over to the next.
  convertFlag = 0;
  distortionKind = 0;
  for (FPoint& corner : corners) corner = FPoint{};
  sourceRect = FRect{};
  // -1 would mean that every layer moves, so the idle state needs a value that matches no layer
  // and is not -1.
  layerIndex = -2;  // no live transform
  wholeLayer = 0;
  delete distortion_;
  distortion_ = nullptr;
  // RenderRegionToImage checks the cache by size only, not by layer, so a background kept here
  // could be reused for a transform of another layer.
  DropBackground();
}
