/*
 * Scatters paint by taking blobs from random places in the dab and mixing them in elsewhere in it,
 * through a rotated stamp that gives each blob its outline and softness. ScatterSegment stores the
 * head, radii and strength in members that the later steps read, then picks a path by blob size.
 * Small blobs are moved cell by cell in one pass; large ones are copied to blobCells_ and then
 * deposited, both in row bands. Either way undo, protection and the stamp must be ready first, and
 * blobs are moved one after another, so a later one can pick up paint an earlier one left.
 */
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintMixing.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/tools/base/ToolMath.h"
#include "engine/tools/brushes/Smudge.h"
#include "engine/tools/brushes/SmudgeScratch.h"
#include "engine/tools/detail/PaintNotation.h"
#include "engine/tools/detail/SmudgeCells.h"
#include "framework/core/SinCosTable.h"

namespace {

constexpr float kSmudgeScatterPi = 3.14159265358979f;
constexpr int32_t kStampSide = 50;
// Blobs this many cells across or more are lifted into tiles and moved in row bands.
constexpr int32_t kBandedBlobSide = 40;

// A generator output as a fraction in [0, 1).
float Fraction(uint32_t v) {
  // Folds the low 16 bits into the high ones, keeps 28 bits and divides by 2 to the power 28.
  return static_cast<float>(((v << 16) ^ v) & 0x0FFFFFFFu) * (1.0f / 268435456.0f);
}

// Theta 0 points along +y, as the sine goes to x. Callers draw rho evenly, which packs points
// closer near the centre than an even spread over the area would.
FPoint Around(const FPoint& centre, float rho, float theta) {
  float s = 0.0f, c = 0.0f;
  SinCosTable::Get().Lookup(theta, s, c);
  return {centre.x + rho * s, centre.y + rho * c};
}

// The source box around S and the destination box of the same size around D, cut alike at the
// canvas's sides so that they stay aligned cell for cell; false when nothing is left.
bool BlobBoxes(const FPoint& s, const FPoint& d, float b, int32_t width, int32_t height,
               IRect* source, IRect* destination) {
  // The extra cell on each side leaves room for rounding. The destination reuses the width and
  // height of the rounded source, so both boxes have the same size.
  IRect from{paint::Round(s.x - b - 1.0f), paint::Round(s.y - b - 1.0f),
             paint::Round(s.x + b + 1.0f), paint::Round(s.y + b + 1.0f)};
  const int32_t w = from.right - from.left, h = from.bottom - from.top;
  IRect to{paint::Round(d.x) - (w >> 1), paint::Round(d.y) - (h >> 1), 0, 0};
  to.right = to.left + w;
  to.bottom = to.top + h;
  // Each side loses the larger of the two overhangs. If the source starts at -3 and the
  // destination at 5, both lose 3 columns and start at 0 and 8.
  const int32_t left = std::max({0, -from.left, -to.left});
  const int32_t top = std::max({0, -from.top, -to.top});
  const int32_t right = std::max({0, from.right - width, to.right - width});
  const int32_t bottom = std::max({0, from.bottom - height, to.bottom - height});
  from = {from.left + left, from.top + top, from.right - right, from.bottom - bottom};
  to = {to.left + left, to.top + top, to.right - right, to.bottom - bottom};
  *source = from;
  *destination = to;
  return from.left < from.right && from.top < from.bottom;
}

// The rim itself counts as outside, so a radius of 0 holds no cell.
bool InDisc(int32_t x, int32_t y, const FPoint& centre, float r) {
  const float dx = static_cast<float>(x) - centre.x, dy = static_cast<float>(y) - centre.y;
  return dx * dx + dy * dy < r * r;
}

}  // namespace

// Draws the stamp that ScatterWeight samples, unless the scratch images already hold one of this
// shape and softness. The shape runs from a disc at 0 through a triangle at 0.5 to a lopsided form
// with three lobes at 1.
gCStatus CSmudgeNew::BuildBlobStamp() {
  SmudgeScratchImages* scratch = Scratch();
  if (!scratch) return kStatusNoMemory;
  CImage16& stamp = scratch->stamp;
  if (stamp.GetWidth() == kStampSide && stamp.GetHeight() == kStampSide &&
      scratch->stampShape == workingBlobShape_ && scratch->stampSoftness == workingBlobSoftness_)
    return kStatusOk;
  scratch->stampShape = workingBlobShape_;
  scratch->stampSoftness = workingBlobSoftness_;
  gCStatus status = stamp.Resize(kStampSide, kStampSide);
  if (status != kStatusOk) return status;
  CImNav16 nav(&stamp);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const float* falloff = GaussianFalloffTable();
  const float h = workingBlobShape_, g = workingBlobSoftness_;
  for (int32_t j = 0; j < kStampSide; ++j) {
    uint16_t* row = nav.Row(j);
    for (int32_t i = 0; i < kStampSide; ++i) {
      row[i] = 0;
      // Maps 0 to 49 onto -1 to 1, so the outline can reach the stamp's sides.
      const float u = static_cast<float>(i) / 49.0f * 2.0f - 1.0f;
      const float v = static_cast<float>(j) / 49.0f * 2.0f - 1.0f;
      float q = u * u + v * v;
      if (q >= 1.0f) continue;
      if (h != 0.0f) {
        const float third = 2.0f * kSmudgeScatterPi / 3.0f;
        // The outline repeats three times around, so the angle is folded into one third of a turn.
        // The offset a then runs from -pi/3 to pi/3, with 0 at the middle of a triangle's edge.
        float phi = std::fmod(ToolAtan2(v, u), third);
        if (phi < 0.0f) phi += third;
        const float a = kSmudgeScatterPi / 3.0f - phi;
        float sine = 0.0f, cosine = 1.0f;
        SinCosTable::Get().Lookup(a < 0.0f ? a + 2.0f * kSmudgeScatterPi : a, sine, cosine);
        // The cosine stays between 0.5 and 1 here, so rt goes from 0.5 at the middle of an edge to
        // 1 at a corner.
        const float rt = 0.5f / cosine;  // the triangle's edge in this direction
        float rr = 0.0f;
        if (h <= 0.5f) {
          // Blends from the disc's radius of 1 to the triangle: shape 0.25 where rt is 0.5 gives
          // 0.75.
          rr = (rt - 1.0f) * 2.0f * h + 1.0f;
        } else {
          // Across the third, t goes from about -0.67 to 1. It is not symmetric in a, which is
          // what makes the lobes lean to one side.
          const float t = (a / (kSmudgeScatterPi / 3.0f) + 0.2f) / 1.2f;
          rr = (h - 0.5f) * 2.0f * (t * t - rt) + rt;
        }
        // Puts the outline at q = 1 in every direction, so the softness below follows it. Where rr
        // shrinks towards 0, q grows past 1 and the point is left out.
        q /= rr * rr;
        if (!(q < 1.0f)) continue;
      }
      // Weight is full up to 1 - g and fades from there: with g = 0.5, q = 0.6 becomes 0.2 and
      // reads entry 2000. At g = 0 the test cannot pass, so nothing is divided by 0.
      q = q > 1.0f - g ? (q - (1.0f - g)) / g : 0.0f;
      const int32_t k = std::clamp(paint::Round(q * 9999.0f), 0, kGaussianFalloffSize - 1);
      row[i] = static_cast<uint16_t>(paint::Round(falloff[k] * 65535.0f));
    }
  }
  return kStatusOk;
}

// Goes part of the way from s to aim, at least a fifth. A travel setting of 0.5 gives a share of
// 0.6, so a blob at 10 aimed at 60 lands at 40.
FPoint CSmudgeNew::BlobLanding(const FPoint& s, const FPoint& aim) const {
  const float travel = 0.2f + 0.8f * workingBlobTravel_;
  return {s.x + (aim.x - s.x) * travel, s.y + (aim.y - s.y) * travel};
}

void CSmudgeNew::FreeBlobTiles() { (void)blobCells_.SetSize(0, 0); }  // freeing cannot fail

// Runs one scatter dab. On both paths dirty is set before any cell changes and covers the whole
// dab, cut to the canvas. A missing target or canvas returns 2, just as a finished dab does.
gCStatus CSmudgeNew::ScatterSegment(StrokeTarget* target, IRect* dirty) {
  *dirty = {0, 0, 0, 0};
  if (!target || !target->cells || !target->cells->GetMap() || !canvas_) return 2;
  const float size = GetSizeForSample(currentState_.head);
  const float r = size / 2.0f;
  const FPoint head{currentState_.head.pen.x, currentState_.head.pen.y};
  const IRect rect = BoxAround(head, r + 1.0f);
  // Size 100 with blob size 0.5 gives about 19.2, a box of 41 cells and the banded path; size 60
  // gives 11.5 and a box of 26, moved directly. The floor of 2 also keeps b * b from being 0 where
  // the counts divide by it.
  const float b = std::max(2.0f, size * workingBlobSize_ / 3.0f + size / 40.0f);
  scatterHead_ = head;
  scatterRadius_ = r;
  blobRadius_ = b;
  scatterStrength_ = (previousStrength_ + strength_) / 2.0f;
  const IRect bounds = target->cells->GetMap()->GetBounds();
  *dirty = {std::max(rect.left, 0), std::max(rect.top, 0),
            std::min({rect.right, canvas_->GetWidth(), bounds.right}),
            std::min({rect.bottom, canvas_->GetHeight(), bounds.bottom})};
  // The path follows the blob's size alone, so every machine and worker count paints the same
  // scatter; the bands run inline where workers are few.
  if (paint::Round(2.0f * b + 3.0f) < kBandedBlobSide) return ScatterBlobsDirect(target, rect);

  gCStatus status = canvas_->UndoSaveTilesInRect(target->layer, rect);
  if (status == kStatusOk) status = PrepareProtection(target, rect);
  if (status == kStatusOk) status = BuildBlobStamp();
  if (status != kStatusOk) return status;
  // Grows with the dab's area over the blob's, up to threefold as the shape nears 1. With r = 50
  // and b = 19.2 this is 8 blobs at shape 0 and 21 at shape 1.
  const int32_t count = paint::Round((2.0f * workingBlobShape_ + 1.0f) * r * r / (b * b)) + 1;
  status = ScatterBlobs(target, count);
  if (status != kStatusOk) return status;
  return 2;
}

// Lifts and deposits the blobs in turn, each in its own square tile of blobCells_. Blobs that
// hardly move or fall off the canvas are skipped and their tiles go unused.
gCStatus CSmudgeNew::ScatterBlobs(StrokeTarget* target, int32_t count) {
  SmudgeScratchImages* scratch = Scratch();
  if (!scratch) return kStatusNoMemory;
  const int32_t side = paint::Round(2.0f * blobRadius_ + 3.0f);
  const uint64_t cells = static_cast<uint64_t>(side) * static_cast<uint64_t>(side);
  // An array of the right size is kept with its old cells, so the pick-up has to clear what it
  // does not fill.
  if (blobCells_.GetSize() != cells * static_cast<uint64_t>(count) &&
      blobCells_.SetSize(cells * static_cast<uint64_t>(count), 1) == 0)
    return kStatusNoMemory;
  CImNav16 stamp(&scratch->stamp);
  if (!stamp.IsLocked()) return kStatusNoMemory;
  const int32_t width = std::min(canvas_->GetWidth(), target->cells->GetMap()->GetBounds().right);
  const int32_t height =
      std::min(canvas_->GetHeight(), target->cells->GetMap()->GetBounds().bottom);
  const float reach = scatterRadius_ - blobRadius_;
  for (int32_t i = 0; i < count; ++i) {
    float u[5];
    {
      // All five numbers are drawn before any test can skip the blob, so each blob uses up the
      // same run of the generator.
      std::lock_guard<std::mutex> lock(toolLock_);
      for (float& x : u) x = Fraction(random_.Next());
    }
    const FPoint s = Around(scatterHead_, u[0] * reach, u[1] * 2.0f * kSmudgeScatterPi);
    const FPoint aim = Around(scatterHead_, u[2] * reach, u[3] * 2.0f * kSmudgeScatterPi);
    const FPoint d = BlobLanding(s, aim);
    if (std::fabs(d.x - s.x) < 2.0f && std::fabs(d.y - s.y) < 2.0f) continue;
    ScatterBandJob model;
    if (!BlobBoxes(s, d, blobRadius_, width, height, &model.source, &model.destination)) continue;
    model.target = target;
    model.sourceCentre = s;
    model.landing = d;
    SinCosTable::Get().Lookup(u[4] * 2.0f * kSmudgeScatterPi, model.sine, model.cosine);
    model.blob = blobCells_.GetData() + static_cast<size_t>(cells) * static_cast<size_t>(i);
    model.side = side;
    model.stamp = &stamp;
    const int32_t rows = model.source.bottom - model.source.top;
    // The two boxes may overlap, so every row must be picked up before any is deposited; otherwise
    // one band could write over cells another has yet to read.
    gCStatus status = RunBands(&scatterJobs_, model, rows, 12, &ScatterPickUpJob);
    if (status == kStatusOk) status = RunBands(&scatterJobs_, model, rows, 12, &ScatterDepositJob);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

uint32_t CSmudgeNew::ScatterPickUpJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::scatterJobs_, &CSmudgeNew::ScatterPickUpBand>(tool, job);
}

uint32_t CSmudgeNew::ScatterDepositJob(void* tool, uint64_t job) {
  return BandThunk<&CSmudgeNew::scatterJobs_, &CSmudgeNew::ScatterDepositBand>(tool, job);
}

// Copies the source disc into the blob's tile. Rows are side cells apart even when the box is
// narrower, and both loops stop at side so that they stay inside the tile. Cells outside the
// discs, blocked by the mask or absent are left empty.
void CSmudgeNew::ScatterPickUpBand(const ScatterBandJob& job) {
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  smudge::CellRun cells(job.target->cells->GetMap());
  const int32_t columns = std::min(job.source.right - job.source.left, job.side);
  for (int32_t y = job.firstRow; y < job.endRow && y < job.side; ++y) {
    PaintCell* blob = job.blob + static_cast<size_t>(y) * static_cast<size_t>(job.side);
    const int32_t sy = job.source.top + y;
    for (int32_t x = 0; x < columns; ++x) {
      const int32_t sx = job.source.left + x;
      // Left over from an earlier blob, a cell would land where this blob never reached.
      blob[x] = PaintCell{};
      if (!InDisc(sx, sy, scatterHead_, scatterRadius_) ||
          !InDisc(sx, sy, job.sourceCentre, blobRadius_))
        continue;
      if (mask && smudge::MaskBlocks(smudge::MaskAt(mask, sx, sy))) continue;
      const PaintCell* cell = cells.At(sx, sy, false);
      if (cell) blob[x] = *cell;
    }
  }
}

// Column x and row y of the tile belong at the same offsets in the destination box, which holds
// because BlobBoxes cuts both boxes alike.
void CSmudgeNew::ScatterDepositBand(const ScatterBandJob& job) {
  const CImNav16* mask = smudge::ProtectionMask(*job.target);
  const bool locked = job.target->layer && job.target->layer->GetLocked() != 0;
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;
  smudge::CellRun cells(job.target->cells->GetMap());
  const int32_t columns = std::min(job.destination.right - job.destination.left, job.side);
  WrittenSpans spans(this);
  for (int32_t y = job.firstRow; y < job.endRow && y < job.side; ++y) {
    const int32_t cy = job.destination.top + y;
    const PaintCell* blob = job.blob + static_cast<size_t>(y) * static_cast<size_t>(job.side);
    for (int32_t x = 0; x < columns; ++x) {
      const int32_t cx = job.destination.left + x;
      // Weight and mask are tested before the lookup, which can make a tile, so places the blob
      // does not touch get none.
      const float w = ScatterWeight(job, cx, cy);
      if (!(w > 0.0f)) continue;
      if (mask && smudge::MaskAllowed(smudge::MaskAt(mask, cx, cy)) == 0) continue;
      PaintCell* cell = cells.At(cx, cy, true);
      if (!cell) continue;  // a tile that could not be made stays as it was
      if (MixInto(cell, blob[x], w, &MixPaintCells, locked, paper)) spans.Column(cx);
    }
    spans.EndRow(cy);
  }
}

// Gives 0 outside the dab or the landing disc, else the stamp value times the squared strength and
// the fade at the dab's rim. Both paths must fill in the job's landing, stamp, sine and cosine.
float CSmudgeNew::ScatterWeight(const ScatterBandJob& job, int32_t x, int32_t y) const {
  if (!InDisc(x, y, scatterHead_, scatterRadius_) || !InDisc(x, y, job.landing, blobRadius_))
    return 0.0f;
  const float u = (static_cast<float>(x) - job.landing.x) / blobRadius_;
  const float v = (static_cast<float>(y) - job.landing.y) / blobRadius_;
  // Stamp positions are fixed point with 16 fraction bits. The half width is 24.5 * 65536, so -1
  // falls on column 0 and 1 on column 49.
  const float c = static_cast<float>(job.stamp->GetWidth() - 1) / 2.0f * 65536.0f;
  const int32_t sx = paint::Round((u * job.cosine - v * job.sine) * c + c);
  const int32_t sy = paint::Round((u * job.sine + v * job.cosine) * c + c);
  const uint32_t m = job.stamp->SampleBilinear(sx, sy);
  if (m == 0) return 0.0f;
  const float dx = static_cast<float>(x) - scatterHead_.x,
              dy = static_cast<float>(y) - scatterHead_.y;
  const float q = (dx * dx + dy * dy) / (scatterRadius_ * scatterRadius_);
  // The fade starts at e: with softness 0.4, e is 0.6 and q = 0.8 gives t = 0.5. At softness 0 the
  // disc test keeps q below e, so the division is not reached.
  const float e = 1.0f - workingEdgeSoftness_;
  const float t = q > e ? (q - e) / workingEdgeSoftness_ : 0.0f;
  const int32_t k = std::clamp(paint::Round(t * 9999.0f), 0, kGaussianFalloffSize - 1);
  // A full stamp value of 65535 at strength 1 gives about 0.31 before the fade, and strength 0.5 a
  // quarter of that, about 0.08.
  const float w = static_cast<float>(m) * scatterStrength_ * scatterStrength_ / 209715.2f *
                  GaussianFalloffTable()[k];
  return w < 1.0f ? w : 1.0f;
}

// The path for small blobs, without lifted tiles. Its random sequence differs from the banded one:
// the angle is drawn only for blobs that pass the tests.
gCStatus CSmudgeNew::ScatterBlobsDirect(StrokeTarget* target, const IRect& rect) {
  scatterStrength_ = paint::Clamp01(scatterStrength_);
  gCStatus status = canvas_->UndoSaveTilesInRect(target->layer, rect);
  if (status == kStatusOk) status = PrepareProtection(target, rect);
  if (status == kStatusOk) status = BuildBlobStamp();
  if (status != kStatusOk) return status;
  SmudgeScratchImages* scratch = Scratch();
  if (!scratch) return kStatusNoMemory;
  CImNav16 stamp(&scratch->stamp);
  if (!stamp.IsLocked()) return kStatusNoMemory;
  const int32_t width = std::min(canvas_->GetWidth(), target->cells->GetMap()->GetBounds().right);
  const int32_t height =
      std::min(canvas_->GetHeight(), target->cells->GetMap()->GetBounds().bottom);
  const float r = scatterRadius_, b = blobRadius_, reach = r - b;
  const int32_t count = paint::Round((2.0f * workingBlobShape_ + 1.0f) * r * r / (b * b));
  for (int32_t i = 0; i < count; ++i) {
    float u[4];
    for (float& x : u) x = Fraction(random_.Next());
    const FPoint s = Around(scatterHead_, u[0] * reach, u[1] * 2.0f * kSmudgeScatterPi);
    const FPoint aim = Around(scatterHead_, u[2] * reach, u[3] * 2.0f * kSmudgeScatterPi);
    const FPoint d = BlobLanding(s, aim);
    if (std::fabs(d.x - s.x) < 2.0f && std::fabs(d.y - s.y) < 2.0f) continue;
    // Only the fields that ScatterWeight and MoveBlobDirect read are filled in; the source centre
    // is passed on its own.
    ScatterBandJob job;
    if (!BlobBoxes(s, d, b, width, height, &job.source, &job.destination)) continue;
    job.landing = d;
    job.stamp = &stamp;
    SinCosTable::Get().Lookup(Fraction(random_.Next()) * 2.0f * kSmudgeScatterPi, job.sine,
                              job.cosine);
    MoveBlobDirect(target, job, s);
  }
  return 2;
}

// Reads each source cell and mixes it straight into its destination. The landing disc and the
// stamp alone bound what is taken; no disc around s is tested.
void CSmudgeNew::MoveBlobDirect(StrokeTarget* target, const ScatterBandJob& job, const FPoint& s) {
  const CImNav16* mask = smudge::ProtectionMask(*target);
  const bool locked = target->layer && target->layer->GetLocked() != 0;
  const uint32_t paper = canvas_ ? canvas_->GetPaperColour() : 0xFFFFFFFFu;
  smudge::CellRun cells(target->cells->GetMap());
  WrittenSpans spans(this);
  const FPoint d = job.landing;
  const int32_t w = job.source.right - job.source.left;
  const int32_t h = job.source.bottom - job.source.top;
  // Overlapping boxes: walk away from the source so every cell is read before it is
  // overwritten, down the rows and across the columns alike.
  const bool upward = s.y < d.y;
  // Column order matters when both boxes share rows: a blob moving right writes over source
  // columns further right, so those are read first.
  const bool leftward = d.x > s.x;
  for (int32_t n = 0; n < h; ++n) {
    // For a landing 5 rows below the source, row y writes over source row y + 5, so the last row
    // goes first.
    const int32_t y = upward ? h - 1 - n : n;
    const int32_t cy = job.destination.top + y, sy = job.source.top + y;
    for (int32_t m = 0; m < w; ++m) {
      const int32_t x = leftward ? w - 1 - m : m;
      const int32_t cx = job.destination.left + x, sx = job.source.left + x;
      const float weight = ScatterWeight(job, cx, cy);
      if (!(weight > 0.0f)) continue;
      if (mask && (smudge::MaskBlocks(smudge::MaskAt(mask, sx, sy)) ||
                   smudge::MaskAllowed(smudge::MaskAt(mask, cx, cy)) == 0))
        continue;
      const PaintCell* from = cells.At(sx, sy, false);
      // An absent source counts as empty paint and is still mixed in, so a blob can carry bare
      // canvas as well.
      const PaintCell source = from ? *from : PaintCell{};
      PaintCell* cell = cells.At(cx, cy, true);
      if (!cell) continue;
      if (MixInto(cell, source, weight, &MixPaintCells, locked, paper)) spans.Column(cx);
    }
    spans.EndRow(cy);
  }
}
