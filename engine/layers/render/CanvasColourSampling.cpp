#include "engine/layers/render/CanvasColourSampling.h"

#include <algorithm>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/image/CImNav.h"

namespace {

// Half the side of the sampled block.
constexpr int32_t kBlockReach = 3;
// How far past its dirty area a lit render reaches: the glow it clears at half resolution is
// widened by three half pixels on each side and rounded out to whole half pixels.
constexpr int32_t kGlowReach = 10;

// The canvas's dirty state over the rows a sample renders, put back when the sample ends, so
// areas waiting to be rendered are neither dropped nor rendered in the sample's mode.
class SavedDirtyState {
 public:
  SavedDirtyState(CanvasDirtyRows& dirty, int32_t firstRow, int32_t lastRow)
      : dirty_(dirty),
        firstRow_(dirty.firstRow),
        lastRow_(dirty.lastRow),
        firstColumn_(dirty.firstColumn),
        lastColumn_(dirty.lastColumn) {
    const auto rows =
        static_cast<int32_t>(std::min(dirty.rowMinimum.GetSize(), dirty.rowMaximum.GetSize()));
    from_ = std::max(firstRow, 0);
    to_ = std::min(lastRow, rows - 1);
    for (int32_t y = from_; y <= to_; ++y) {
      minimum_[y - from_] = dirty.rowMinimum.GetData()[y];
      maximum_[y - from_] = dirty.rowMaximum.GetData()[y];
    }
  }
  ~SavedDirtyState() {
    for (int32_t y = from_; y <= to_; ++y) {
      dirty_.rowMinimum.GetData()[y] = minimum_[y - from_];
      dirty_.rowMaximum.GetData()[y] = maximum_[y - from_];
    }
    dirty_.firstRow = firstRow_;
    dirty_.lastRow = lastRow_;
    dirty_.firstColumn = firstColumn_;
    dirty_.lastColumn = lastColumn_;
  }
  SavedDirtyState(const SavedDirtyState&) = delete;
  SavedDirtyState& operator=(const SavedDirtyState&) = delete;

  // Only `rect` (inclusive columns and rows) dirty over the saved rows.
  bool SetOnly(const IRect& rect) {
    if (to_ - from_ + 1 > kMaxRows || rect.top < from_ || rect.bottom > to_) return false;
    for (int32_t y = from_; y <= to_; ++y) {
      const bool inside = y >= rect.top && y <= rect.bottom;
      dirty_.rowMinimum.GetData()[y] = inside ? rect.left : 0x7FFFFFFF;
      dirty_.rowMaximum.GetData()[y] = inside ? rect.right : -1;
    }
    dirty_.firstRow = rect.top;
    dirty_.lastRow = rect.bottom;
    dirty_.firstColumn = rect.left;
    dirty_.lastColumn = rect.right;
    return true;
  }

  static constexpr int32_t kMaxRows = 2 * (kBlockReach + kGlowReach) + 1;

 private:
  CanvasDirtyRows& dirty_;
  int32_t firstRow_, lastRow_, firstColumn_, lastColumn_;
  int32_t from_ = 0;
  int32_t to_ = -1;
  int32_t minimum_[kMaxRows] = {};
  int32_t maximum_[kMaxRows] = {};
};

// The display pixels a sample may render over, put back afterwards.
class SavedPixels {
 public:
  SavedPixels(CImNav& display, const IRect& rect) : display_(display), rect_(rect) {
    for (int32_t y = rect.top; y < rect.bottom; ++y)
      for (int32_t x = rect.left; x < rect.right; ++x) pixels_[Index(x, y)] = display.Row(y)[x];
  }
  ~SavedPixels() {
    for (int32_t y = rect_.top; y < rect_.bottom; ++y)
      for (int32_t x = rect_.left; x < rect_.right; ++x) display_.Row(y)[x] = pixels_[Index(x, y)];
  }
  SavedPixels(const SavedPixels&) = delete;
  SavedPixels& operator=(const SavedPixels&) = delete;

  static constexpr int32_t kSide = 2 * (kBlockReach + kGlowReach) + 1;

 private:
  size_t Index(int32_t x, int32_t y) const {
    return static_cast<size_t>((y - rect_.top) * kSide + (x - rect_.left));
  }
  CImNav& display_;
  IRect rect_;
  uint32_t pixels_[kSide * kSide] = {};
};

// The renderer's lighting switch for the length of a sample.
class LentLighting {
 public:
  LentLighting(CKV3Renderer* renderer, uint32_t on)
      : renderer_(renderer), saved_(renderer->GetLighting()) {
    renderer->SetLighting(on);
  }
  ~LentLighting() { renderer_->SetLighting(saved_); }
  LentLighting(const LentLighting&) = delete;
  LentLighting& operator=(const LentLighting&) = delete;

 private:
  CKV3Renderer* renderer_;
  uint32_t saved_;
};

PaintCell LayerCell(CLayerBase* layer, int32_t x, int32_t y) {
  PaintCell cell{0, 0, 0, 0};
  if (!layer || !IsPaintTypeLayer(layer->GetType())) return cell;
  auto* paint = static_cast<CLayer*>(layer);
  const bool resident = paint->IsResident();
  {
    const IRect one{x, y, x + 1, y + 1};
    CPaintCellNav nav(&paint->Cells(), &one);
    if (nav.GetStatus() == kStatusOk && nav.GetWidth() == 1 && nav.GetHeight() == 1) {
      nav.MoveTo(0, 0);
      if (const PaintCell* found = nav.Step(false)) cell = *found;
    }
  }
  if (!resident) (void)paint->PageOut();  // a map still in memory is only larger
  return cell;
}

}  // namespace

void SampleCanvasColour(CKV3Renderer* renderer, PaintCell* out, CImage* displayImage,
                        CCanvas* canvas, FPoint point, uint32_t currentLayerOnly,
                        uint32_t withLighting) {
  if (!out) return;
  *out = PaintCell{0, 0, 0, 0};
  if (!renderer || !canvas || !displayImage) return;
  const int32_t w = canvas->GetWidth(), h = canvas->GetHeight();
  if (displayImage->GetWidth() != w || displayImage->GetHeight() != h || w <= 0 || h <= 0) return;
  // A point that is not a number lands at 0, as a negative one does.
  const int32_t x = std::clamp(RoundHalfAway(point.x), 0, w - 1);
  const int32_t y = std::clamp(RoundHalfAway(point.y), 0, h - 1);
  CImNav display(displayImage);
  if (!display.IsLocked()) return;
  CLayerBase* current = canvas->GetCurrentLayer();
  const int32_t currentIndex = canvas->GetLayerManager().GetCurrentIndex();

  if (!withLighting && currentLayerOnly) {
    *out = LayerCell(current, x, y);
    return;
  }
  // A lit render reaches past its block by the glow's margin; the whole reach is put back.
  const int32_t reach = withLighting ? kBlockReach + kGlowReach : kBlockReach;
  const IRect saved{std::max(x - reach, 0), std::max(y - reach, 0), std::min(x + reach + 1, w),
                    std::min(y + reach + 1, h)};
  SavedPixels pixels(display, saved);
  LentLighting lighting(renderer, withLighting ? 1 : 0);
  SavedDirtyState dirty(canvas->GetDirtyRows(), saved.top, saved.bottom - 1);

  if (!withLighting) {
    if (!dirty.SetOnly(IRect{x, y, x, y})) return;
    uint32_t words[2] = {0, 0};
    if (renderer->RenderTiles(displayImage, canvas, 0, 0, -2, words, 0) != kStatusOk) return;
    out->colour = words[0];
    out->metallic = static_cast<uint8_t>(words[1] >> 24);
    return;
  }
  const IRect block{std::max(x - kBlockReach, 0), std::max(y - kBlockReach, 0),
                    std::min(x + kBlockReach, w - 1), std::min(y + kBlockReach, h - 1)};
  if (!dirty.SetOnly(block)) return;
  const int32_t limit = currentLayerOnly ? currentIndex : -2;
  if (renderer->RenderTiles(displayImage, canvas, 0, 0, limit, nullptr, 0) != kStatusOk) return;
  CImNav after(displayImage);
  if (after.IsLocked()) out->colour = after.Row(y)[x];
}

void CKV3ColourSampler::Sample(CCanvas* canvas, const FPoint& point, uint32_t currentLayerOnly,
                               uint32_t withLighting, PaintCell* out) {
  SampleCanvasColour(renderer_, out, canvas ? canvas->GetDisplayImage() : nullptr, canvas, point,
                     currentLayerOnly, withLighting);
}

bool CKV3ColourSampler::LightingOn() { return renderer_ && renderer_->GetLighting() != 0; }
