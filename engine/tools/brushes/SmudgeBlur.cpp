/*
 * Softens the paint in a disc around the brush head by mixing each cell towards a blurred copy of
 * its surroundings. BlurSegment clips a box around the head, saves it for undo and splits its
 * cells into four scratch planes in row bands; it then blurs the planes whole and merges them back
 * in row bands. The split also gathers flags that decide what needs blurring and tell the merge
 * which values to take from the planes. Split, blur and merge must each finish before the next
 * begins, because they share the planes and the flags.
 */
#include <algorithm>
#include <mutex>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/brushes/SmudgeScratch.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/SmudgeCells.h"
#include "framework/image/ops/Blur.h"

namespace {

// A channel premultiplied by its alpha in 16 bits: close to c a 257 / 255.
uint32_t Premultiplied(uint32_t c, uint32_t a) { return (c * a * 0x10202u) >> 16; }

// The plane grown to w x h when smaller, else cleared.
gCStatus PreparePlane(CImageBase* plane, int32_t w, int32_t h) {
  if (plane->GetWidth() < w || plane->GetHeight() < h) return plane->Resize(w, h);
  // The split skips cells that do not exist and leaves their places alone, so values from an
  // earlier dab must be wiped here.
  plane->Clear();
  return kStatusOk;
}

}  // namespace

// The planes and the stamp found here may still hold an earlier dab's work. Callers treat null as
// out of memory.
SmudgeScratchImages* CSmudgeNew::Scratch() {
  return static_cast<SmudgeScratchImages*>(
      GetToolEngineHost()->SharedScratch(toolId_, &SmudgeScratchImages::Make));
}

// Blurs one dab at the current head. With no target or canvas, or a box wholly off the canvas, it
// returns kStatusOk and dirty stays empty. Once undo and protection are ready, dirty is the whole
// clipped box, even if a later step fails or finds no paint.
gCStatus CSmudgeNew::BlurSegment(StrokeTarget* target, IRect* dirty) {
  *dirty = {0, 0, 0, 0};
  if (!target || !target->cells || !target->cells->GetMap() || !canvas_) return kStatusOk;
  const float r = GetSizeForSample(currentState_.head) / 2.0f;
  const FPoint head{currentState_.head.pen.x, currentState_.head.pen.y};
  const IRect bounds = target->cells->GetMap()->GetBounds();
  const int32_t width = std::min(canvas_->GetWidth(), bounds.right);
  const int32_t height = std::min(canvas_->GetHeight(), bounds.bottom);
  IRect box = BoxAround(head, r);
  box = {std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, width),
         std::min(box.bottom, height)};
  if (box.left >= box.right || box.top >= box.bottom) return kStatusOk;
  gCStatus status = canvas_->UndoSaveTilesInRect(target->layer, box);
  if (status != kStatusOk) return status;
  status = PrepareProtection(target, box);
  if (status != kStatusOk) return status;
  *dirty = box;

  SmudgeScratchImages* scratch = Scratch();
  if (!scratch) return kStatusNoMemory;
  const int32_t w = box.right - box.left, h = box.bottom - box.top;
  for (CImageBase* plane :
       {static_cast<CImageBase*>(&scratch->planeA), static_cast<CImageBase*>(&scratch->planeB),
        static_cast<CImageBase*>(&scratch->planeC), static_cast<CImageBase*>(&scratch->planeD)}) {
    status = PreparePlane(plane, w, h);
    if (status != kStatusOk) return status;
  }
  const IRect planeRect{0, 0, w, h};
  // A plane may be larger than this box, so each is opened on its w by h corner.
  CImNav a(&scratch->planeA, &planeRect), b(&scratch->planeB, &planeRect);
  CImNav c(&scratch->planeC, &planeRect);
  CImNav16 d(&scratch->planeD, &planeRect);
  if (!a.IsLocked() || !b.IsLocked() || !c.IsLocked() || !d.IsLocked()) return kStatusNoMemory;

  BlurPlaneFlags flags;
  const float s = (previousStrength_ + strength_) / 2.0f;
  const float radius = SmudgeBlurRadius(s, smudgeSize_, workingBlurAmount_);
  BlurBandJob model;
  model.target = target;
  model.box = box;
  model.plane = planeRect;
  model.flags = &flags;
  // Plane a packs alpha above red, b green above blue, c amount above surface, 16 bits each; d
  // holds metallic alone.
  model.planes[0] = &a;
  model.planes[1] = &b;
  model.planes[2] = &c;
  model.metallic = &d;
  model.position = head;
  model.radius = r;
  // The bands write through pointers to flags and navigators in this stack frame, so they must be
  // done before it goes on.
  status = RunBands(&blurJobs_, model, h, 4, &BlurSplitJob);
  if (status != kStatusOk || flags.anyPaint == 0) return status;

  // When every cell is opaque, alpha is 65535 throughout and only the red half of plane a needs
  // blurring.
  uint32_t done =
      flags.anyTranslucent != 0 ? BlurPixels32Pair(&a, radius) : BlurPixels32(&a, radius, 0);
  if (done != 0) done = BlurPixels32Pair(&b, radius);
  // A value shared by all the cells needs no blur. The last argument of BlurPixels32 picks the
  // half: 1 for amount in the upper bits, 0 for surface in the lower.
  if (done != 0 && flags.amountVaries != 0 && flags.surfaceVaries != 0)
    done = BlurPixels32Pair(&c, radius);
  else if (done != 0 && flags.amountVaries != 0)
    done = BlurPixels32(&c, radius, 1);
  else if (done != 0 && flags.surfaceVaries != 0)
    done = BlurPixels32(&c, radius, 0);
  if (done != 0 && flags.metallicVaries != 0) done = BlurPixels16(&d, radius);
  // A blur that failed leaves the planes half done: nothing is merged from them.
  if (done == 0) return kStatusNoMemory;
  return RunBands(&blurJobs_, model, h, 4, &BlurMergeJob);
}

// The job list named here must be the one BlurSegment hands to RunBands together with this entry.
uint32_t CSmudgeNew::BlurSplitJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::blurJobs_, &CSmudgeNew::BlurSplitBand>(tool, job);
}

uint32_t CSmudgeNew::BlurMergeJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::blurJobs_, &CSmudgeNew::BlurMergeBand>(tool, job);
}

// Fills the planes for one band of rows. What it finds stays in a local until the end, so the lock
// is taken once per band and not for every cell.
void CSmudgeNew::BlurSplitBand(const BlurBandJob& job) {
  BlurPlaneFlags found;
  smudge::CellRun cells(job.target->cells->GetMap());
  const int32_t columns = job.box.right - job.box.left;
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    uint32_t* rowA = job.planes[0]->Row(y);
    uint32_t* rowB = job.planes[1]->Row(y);
    uint32_t* rowC = job.planes[2]->Row(y);
    uint16_t* rowD = job.metallic->Row(y);
    for (int32_t x = 0; x < columns; ++x) {
      const PaintCell* cell = cells.At(job.box.left + x, job.box.top + y, false);
      if (!cell) {
        found.anyTranslucent = 1;
        continue;
      }
      const uint32_t alpha = cell->colour >> 24;
      if (alpha < 255) found.anyTranslucent = 1;
      if (alpha > 0) found.anyPaint = 1;
      const uint32_t red = (cell->colour >> 16) & 255u, green = (cell->colour >> 8) & 255u;
      const uint32_t blue = cell->colour & 255u, surface = cell->surface & kPaintSurfaceMask;
      // Multiplying by 257 stretches 8 bits to 16, so 255 becomes 65535. Colours are premultiplied
      // so that clear cells add no tint to the blur.
      rowA[x] = (alpha * 257u) << 16 | Premultiplied(red, alpha);
      rowB[x] = Premultiplied(green, alpha) << 16 | Premultiplied(blue, alpha);
      rowC[x] = uint32_t{cell->amount} << 16 | surface * 257u;
      rowD[x] = static_cast<uint16_t>(cell->metallic * 257u);
      auto track = [](uint32_t* first, uint32_t* varies, uint32_t value) {
        // All bits set means no value seen yet; the narrower cell values cannot reach it.
        if (*first == 0xFFFFFFFFu)
          *first = value;
        else if (*first != value)
          *varies = 1;
      };
      track(&found.firstAmount, &found.amountVaries, cell->amount);
      track(&found.firstSurface, &found.surfaceVaries, surface);
      track(&found.firstMetallic, &found.metallicVaries, cell->metallic);
    }
  }
  std::lock_guard<std::mutex> lock(toolLock_);
  BlurPlaneFlags& all = *job.flags;
  all.anyTranslucent |= found.anyTranslucent;
  all.anyPaint |= found.anyPaint;
  all.amountVaries |= found.amountVaries;
  all.surfaceVaries |= found.surfaceVaries;
  all.metallicVaries |= found.metallicVaries;
  // Two bands can each be uniform and still differ: amount 10 in one and 20 in the other sets
  // varies here. A band that met no cells is passed over.
  auto merge = [](uint32_t* first, uint32_t* varies, uint32_t band) {
    if (band == 0xFFFFFFFFu) return;
    if (*first == 0xFFFFFFFFu)
      *first = band;
    else if (*first != band)
      *varies = 1;
  };
  merge(&all.firstAmount, &all.amountVaries, found.firstAmount);
  merge(&all.firstSurface, &all.surfaceVaries, found.firstSurface);
  merge(&all.firstMetallic, &all.metallicVaries, found.firstMetallic);
}

// Rebuilds each cell from the planes and mixes it in with a weight that depends on its distance
// from the head. Distances use the unclipped head, so a dab cut by the canvas edge keeps its true
// centre.
void CSmudgeNew::BlurMergeBand(const BlurBandJob& job) {
  const BlurPlaneFlags& flags = *job.flags;
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  const bool locked = job.target->layer && job.target->layer->GetLocked() != 0;
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;
  const float* falloff = GaussianFalloffTable();
  const bool real = GetRealBlending() != 0;
  smudge::CellRun cells(job.target->cells->GetMap());
  const int32_t columns = job.box.right - job.box.left;
  WrittenSpans spans(this);
  for (int32_t y = job.firstRow; y < job.endRow; ++y) {
    const int32_t cy = job.box.top + y;
    const uint32_t* rowA = job.planes[0]->Row(y);
    const uint32_t* rowB = job.planes[1]->Row(y);
    const uint32_t* rowC = job.planes[2]->Row(y);
    const uint16_t* rowD = job.metallic->Row(y);
    const float dy = (static_cast<float>(cy) - job.position.y) / job.radius;
    for (int32_t x = 0; x < columns; ++x) {
      const int32_t cx = job.box.left + x;
      // The cell is made if absent, since the blur can carry paint into places that had none.
      PaintCell* cell = cells.At(cx, cy, true);
      if (!cell) continue;  // a tile that could not be made stays as it was
      const float dx = (static_cast<float>(cx) - job.position.x) / job.radius;
      const float q = dx * dx + dy * dy;
      // Negated so that a NaN, as 0 / 0 gives for a radius of 0, is turned away too.
      if (!(q < 1.0f)) continue;
      if (mask && smudge::MaskAllowed(smudge::MaskAt(mask, cx, cy)) == 0) continue;
      // The table is read by squared distance, which spares a square root: q = 0.2 reads entry
      // 2000.
      const float w = falloff[paint::Round(q * 9999.0f)];
      if (w == 0.0f) continue;
      const uint32_t a16 = rowA[x] >> 16;
      PaintCell p{};  // where the blurred alpha is 0 the blur thins the paint away
      if (a16 == 0) {
        if ((cell->colour >> 24) == 0) continue;
      } else {
        uint32_t red = (rowA[x] & 0xFFFFu), green = rowB[x] >> 16, blue = rowB[x] & 0xFFFFu;
        uint32_t colour = 0;
        if (flags.anyTranslucent == 0) {
          colour = (a16 >> 8) << 24 | (red >> 8) << 16 | (green >> 8) << 8 | blue >> 8;
        } else {
          // Divides the alpha out again. Colour 200 at alpha 128 is stored as 25800 beside 32896,
          // and 25800 * 256 / 32896 gives 200. The cap keeps a rounding excess out of the
          // neighbouring byte.
          auto un = [a16](uint32_t v) { return std::min<uint32_t>(255u, (v << 8) / a16); };
          colour = (a16 >> 8) << 24 | un(red) << 16 | un(green) << 8 | un(blue);
        }
        p.colour = colour;
        // A uniform value is taken from the flags, so absent cells, which are 0 in the plane, do
        // not dilute it.
        p.amount =
            static_cast<uint16_t>(flags.amountVaries != 0 ? rowC[x] >> 16 : flags.firstAmount);
        // The planes hold the surface value only; blurring wet paint does not dry it.
        p.surface = static_cast<uint8_t>(
            (flags.surfaceVaries != 0 ? (rowC[x] >> 8) & 0xFEu : flags.firstSurface) |
            (cell->surface & kPaintCellWet));
        p.metallic =
            static_cast<uint8_t>(flags.metallicVaries != 0 ? rowD[x] >> 8 : flags.firstMetallic);
      }
      if (MixAlphaInto(cell, p, w, real, locked, paper)) spans.Column(cx);
    }
    spans.EndRow(cy);
  }
}
