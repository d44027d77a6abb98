/*
 * Lays crayon and chalk strokes into paint cells. ApplyModifiers turns pen pressure into a head
 * profile and a grain contrast, which the pickup and the dabs read, so it has to run before them.
 * PickUpPaint works canvas paint and fresh pigment into the load; LayDabs fixes the quad's seed
 * before the base class lays the cells. DabRow and DabAt are two routes to the same result: sample
 * the load, find a laid alpha and a scrape for the cell, then apply both. A change to the
 * arithmetic of one route has to be made in the other.
 */
#include "engine/tools/brushes/Crayon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/detail/BrushShared.h"
#include "engine/tools/detail/CrayonTerms.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"
#include "framework/core/gCStream.h"

namespace {

constexpr ToolModifier kCrayonPressure[] = {{kPropSize, 0.0f}};
constexpr ToolModifier kCrayonWheel[] = {{kPropSize, 1.0f}, {CCrayonNew::kPropGrainContrast, 0.0f}};

}  // namespace

// The result depends on the three arguments alone, so a cell gets the same number in whatever
// order or band it is laid. At (0, 0) both products vanish, leaving the seed and the seed with its
// halves swapped.
uint32_t ChalkDraw(uint32_t quadSeed, int32_t x, int32_t y) {
  // The place is spread over both words first: neighbouring cells must not draw neighbouring
  // numbers.
  const uint32_t px = static_cast<uint32_t>(x) * 0x9E3779B1u;
  const uint32_t py = static_cast<uint32_t>(y) * 0x85EBCA77u;
  ToolRandom random;
  // Each word also takes the high bits of the other axis's product, so x and y both reach a and b
  // before the single step.
  random.a = quadSeed ^ px ^ (py >> 15);
  random.b = (quadSeed >> 16 | quadSeed << 16) ^ py ^ (px >> 13);
  return random.Next() & 0xFFFFu;
}

CCrayonNew::CCrayonNew() { toolId_ = kToolCrayon; }

CToolBase* CCrayonNew::Make() { return new CCrayonNew(); }

gCStatus CCrayonNew::ResetToDefaults() {
  grainContrast_ = 0.5f;
  chalk_ = 0;
  // No size of zero or more equals -1, so the next ApplyModifiers builds the head afresh.
  headSize_ = -1.0f;
  return CToolBase::ResetToDefaults();
}

// The counts passed here must match the lengths of the two tables. The wheel list is set only
// after the pressure list succeeds, and the first failing status is returned.
gCStatus CCrayonNew::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kCrayonPressure, 1);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kCrayonWheel, 2);
  return status;
}

void CCrayonNew::ApplyModifiers() {
  // The mean of the segment's two ends stands for the whole quad: pressures 0.4 and 0.8 give 0.6.
  const float pm = ClampSetting(
      (currentState_.head.pen.pressure + previousState_.head.pen.pressure) * 0.5f, 0.0f, 1.0f);
  sampleContrast_ =
      grainContrast_ * paint::Factor(*this, kModifiersPressure, kPropGrainContrast, pm);
  const float s = size_ * paint::Factor(*this, kModifiersPressure, kPropSize, pm);
  // The profile depends on the size alone, so an unchanged size keeps the table already built.
  if (s != headSize_) {
    headSize_ = s;
    BuildHead(s);
  }
}

// Fills both columns of the profile from the distance to entry 60. The first column is a parabola,
// 0 at entry 0 and 0.9025 at entry 60, and scales the fresh pigment in the exchange. The second
// falls from 1 at entry 0 to about 0.054 at entry 60 for a size of 1 or more.
void CCrayonNew::BuildHead(float size) {
  // Sizes above 1 share one k, about -0.958; size 0 gives about -0.81. As k stays above -1, the
  // divisor below cannot reach zero.
  const float k = 1.0f / (std::fmin(size, 1.0f) * 0.12f + 0.84f) - 2.0f;
  for (int32_t i = 0; i < kPaintLoadEntries; ++i) {
    const float t = static_cast<float>(i - 60) / 60.0f * 0.95f;
    const float w = 0.9025f - t * t;
    headProfile_[i][0] = w;
    headProfile_[i][1] = 1.0f - 0.95f * w / (k * (1.0f - w) + 1.0f);
  }
}

// Maps the modified size onto the range from GetMinSize to GetMaxSize, with pressure adding up to
// a fifth of the full span. With s at 0.5, pressure 1 gives 2.5 + 72.5 * 0.5 = 38.75 and pressure
// 0 gives 31.5.
float CCrayonNew::GetSizeForSample(const StrokeSample& sample) {
  const float p = sample.pen.pressure;
  const float s = size_ * paint::Factor(*this, kModifiersPressure, kPropSize, p);
  const float low = GetMinSize(), high = GetMaxSize();
  // A quarter circle from 40 at no pressure to 50 at full. The fmax keeps the root's argument from
  // going negative when p exceeds 1.
  const float curve = (1.0f - std::sqrt(std::fmax(1.0f - p * p, 0.0f))) * 10.0f + 40.0f;
  return low + (high - low) * curve * s / 50.0f;
}

// The old load is not wiped: the paint left in each entry is mixed in at a reduced alpha, and its
// metallic and value bytes move 180/256 of the way to the new ones. Amount and reserve start again
// from zero.
void CCrayonNew::ResetPaintLoad() {
  CColourValue value;
  const uint32_t colour = PackColour(*GetPaintColour(&value));
  const uint32_t metal = static_cast<uint32_t>(paint::Round(GetColourValue() * 255.0f));
  // Runs from 230 for metal 0 to 254 for metal 255, so it still fits a byte.
  const uint32_t surface = ((metal * 25u) >> 8) + 230u;
  for (PaintLoadEntry& e : currentState_.load) {
    e.colour = MixPaintColours(colour, paint::ScaleAlpha(e.colour, 180));
    e.metallic = static_cast<uint32_t>(paint::Lerp8(static_cast<int32_t>(e.metallic),
                                                    static_cast<int32_t>(metal), 180)) &
                 0xFFu;
    e.amount = 0;
    e.reserve = 0;
    e.value = static_cast<uint32_t>(
                  paint::Lerp8(static_cast<int32_t>(e.value), static_cast<int32_t>(surface), 180)) &
              0xFFu;
  }
}

// Works one cell's paint and then fresh pigment into one load entry. ExchangeLoad repeats these
// steps for the whole load, so the two must keep the same arithmetic and order. A null pointer or
// an index outside the load does nothing.
void CCrayonNew::ExchangePaint(PaintCell* cell, PaintLoadEntry* entry, int32_t index) {
  if (!cell || !entry || index < 0 || index >= kPaintLoadEntries) return;
  const float p = currentState_.head.pen.pressure;
  const float share = segmentPhase_ == kPhaseStart ? 200.0f : 128.0f;
  // At pressure 0.5 the cell's alpha is scaled by 100 in the start phase and by 64 otherwise.
  const uint32_t f = static_cast<uint32_t>(std::max(paint::Round(share * p), 0));
  const uint32_t under = paint::ScaleAlpha(cell->colour, f);
  // Plain products: the f32 power of the C library is not the same bits on every build.
  int32_t j = paint::Round(p * p * p * p * p * 255.0f * headProfile_[index][0]);
  // The fifth power makes fresh pigment scarce under a light touch: at entry 60, pressure 1 gives
  // 230 and pressure 0.5 gives 7. The floor of 3 still feeds the head's edge, where the profile is
  // 0.
  j = j < 3 ? 3 : (j > 255 ? 255 : j);
  CColourValue value;
  const uint32_t fresh =
      paint::ScaleAlpha(PackColour(*GetPaintColour(&value)), static_cast<uint32_t>(j));
  entry->colour = MixPaintColours(MixPaintColours(entry->colour, under), fresh);
  const uint32_t metal = static_cast<uint32_t>(paint::Round(GetColourValue() * 255.0f));
  // The weight is j + 1 because Lerp8 divides by 256: a j of 255 then makes the whole step.
  entry->metallic = static_cast<uint32_t>(paint::Lerp8(static_cast<int32_t>(entry->metallic),
                                                       static_cast<int32_t>(metal), j + 1)) &
                    0xFFu;
  entry->value =
      static_cast<uint32_t>(paint::Lerp8(static_cast<int32_t>(entry->value), 230, j + 1)) & 0xFFu;
}

// The load is copied to previousState_ before the exchange alters it, and the copy is made even if
// no place can be sampled, in which case both states hold the same load.
void CCrayonNew::PickUpPaint(StrokeTarget* target) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  PaintCell sampled[kPaintLoadEntries];
  bool onCanvas[kPaintLoadEntries];
  if (!SamplePickupPlaces(target, sampled, onCanvas)) return;
  ExchangeLoad(sampled, onCanvas);
}

// ExchangePaint over the whole load: the brush's colour and metal are asked once, not once a
// place, and where the head crosses one band of paint the entries meet the same colours, so a
// mix of the same two is not done again. A small dab's cost was mostly this exchange.
void CCrayonNew::ExchangeLoad(const PaintCell* sampled, const bool* onCanvas) {
  const float p = currentState_.head.pen.pressure;
  const float share = segmentPhase_ == kPhaseStart ? 200.0f : 128.0f;
  const uint32_t f = static_cast<uint32_t>(std::max(paint::Round(share * p), 0));
  const float p5 = p * p * p * p * p * 255.0f;
  CColourValue value;
  const uint32_t colour = PackColour(*GetPaintColour(&value));
  const int32_t metal = paint::Round(GetColourValue() * 255.0f);
  // Remembers the last pair mixed and its result. The known flag is needed because a first pair of
  // two zeros would otherwise match the empty memory.
  struct Mix {
    bool known = false;
    uint32_t a = 0, b = 0, out = 0;
    uint32_t Of(uint32_t x, uint32_t y) {
      if (!known || x != a || y != b) known = true, a = x, b = y, out = MixPaintColours(x, y);
      return out;
    }
  } withCell, withFresh;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if (!onCanvas[k]) continue;
    // Samples are numbered along the pickup and entries along the head; an alternate pass runs the
    // other way, so sample 0 feeds the last entry. The profile goes with the entry, the cell and
    // its flag with the sample.
    const int32_t index = alternate_ != 0 ? kPaintLoadEntries - 1 - k : k;
    PaintLoadEntry* entry = &currentState_.load[index];
    const uint32_t under = paint::ScaleAlpha(sampled[k].colour, f);
    int32_t j = paint::Round(p5 * headProfile_[index][0]);
    j = j < 3 ? 3 : (j > 255 ? 255 : j);
    const uint32_t fresh = paint::ScaleAlpha(colour, static_cast<uint32_t>(j));
    // The two memories are separate since the second mix takes the first one's result; a single
    // one would be overwritten at each step.
    entry->colour = withFresh.Of(withCell.Of(entry->colour, under), fresh);
    entry->metallic =
        static_cast<uint32_t>(paint::Lerp8(static_cast<int32_t>(entry->metallic), metal, j + 1)) &
        0xFFu;
    entry->value =
        static_cast<uint32_t>(paint::Lerp8(static_cast<int32_t>(entry->value), 230, j + 1)) & 0xFFu;
  }
}

gCStatus CCrayonNew::LayDabs(StrokeTarget* target, IRect* dirty) {
  // One draw of the generator per quad, whatever the bands: the cells key theirs to it.
  if (chalk_ != 0) quadSeed_ = random_.Next();
  return CToolBase::LayDabs(target, dirty);
}

void CCrayonNew::Dab(PaintCell* cell, int32_t grain, const float* alongAcross, float width,
                     int32_t coverage) {
  DabAt(cell, 0, 0, grain, alongAcross, width, coverage);
}

// The one-cell form of DabRow. The across position is mirrored on an alternate pass, matching the
// reversed order in which ExchangeLoad fills the entries.
void CCrayonNew::DabAt(PaintCell* cell, int32_t x, int32_t y, int32_t grain,
                       const float* alongAcross, float width, int32_t coverage) {
  const float u = alongAcross[0], v = alongAcross[1];
  PaintCell held{};
  float s = 0.0f;
  SamplePaintLoad(&held, &s, u, alternate_ != 0 ? 1.0f - v : v, width);
  s = brush::ShapeDryStrength(segmentPhase_, u, v, s);
  LayCrayon(cell, x, y, held, CrayonCellTerm(Quad(), held.colour >> 24, coverage, s, u, grain));
}

// A run's paint is sampled for all its cells at once (the place across and the width hold
// for many of them, so the head's window is averaged once), and in a quad's middle, where the
// strength is the sampled one, the cells' terms are found eight at a time: each as the cell
// alone would find it.
void CCrayonNew::DabRow(const DabRun& run) {
  // The arrays below hold kPaintTileSide cells, so a longer run, or one without widths, goes to
  // the base class.
  if (run.width == nullptr || run.count > kPaintTileSide) {
    CToolBase::DabRow(run);
    return;
  }
  const int32_t n = run.count;
  PaintCell held[kPaintTileSide];
  float strength[kPaintTileSide];
  SampleRunLoads(run, held, strength);
  const CrayonQuad q = Quad();
  int32_t alpha[kPaintTileSide];
  float scrape[kPaintTileSide];
  // k is the number of leading cells whose terms are already found; the loop below finishes the
  // rest. Outside the middle phase it is 0, as ShapeDryStrength has to see each cell.
  int32_t k = segmentPhase_ == kPhaseMiddle
                  ? CrayonTermsWide(q, held, strength, run.alongAcross, run.grain, run.coverage, n,
                                    alpha, scrape)
                  : 0;
  for (; k < n; ++k) {
    const float* uv = run.alongAcross + 2 * k;
    const float s = brush::ShapeDryStrength(segmentPhase_, uv[0], uv[1], strength[k]);
    const CrayonTerm t =
        CrayonCellTerm(q, held[k].colour >> 24, run.coverage[k], s, uv[0], run.grain[k]);
    alpha[k] = t.alpha;
    scrape[k] = t.scrape;
  }
  // The scrape first, eight cells at a time: the colour's mix leaves the amount as it is.
  k = CrayonScrapeWide(run.cells, scrape, n);
  for (; k < n; ++k) CrayonScrapeOne(run.cells + k, scrape[k]);
  // Then the colour, eight cells at a time where the mix is the opaque cell's blend.
  bool laid[kPaintTileSide] = {};  // gcc cannot see that only the wide part is read
  // Chalk and real blending need the one-cell path. Within the wide part, laid tells which cells
  // are finished, and a cell it left alone is laid singly below.
  const int32_t wide = chalk_ == 0 && GetRealBlending() == 0
                           ? CrayonDepositsWide(run.cells, held, alpha, n, laid)
                           : 0;
  for (k = 0; k < n; ++k)
    if (alpha[k] > 0 && !(k < wide && laid[k]))
      LayCrayonColour(run.cells + k, run.x + k, run.y, held[k], alpha[k]);
}

CrayonQuad CCrayonNew::Quad() const {
  CrayonQuad q;
  q.pPrev = previousState_.head.pen.pressure;
  q.pNow = currentState_.head.pen.pressure;
  q.contrast = sampleContrast_;
  for (int32_t i = 0; i < 2; ++i) {
    q.before[i] = previousState_.grainRange[i];
    q.now[i] = currentState_.grainRange[i];
  }
  return q;
}

// An alpha of 0 lays no colour, yet the cell is still scraped.
void CCrayonNew::LayCrayon(PaintCell* cell, int32_t x, int32_t y, const PaintCell& held,
                           const CrayonTerm& t) {
  if (t.alpha > 0) LayCrayonColour(cell, x, y, held, t.alpha);
  CrayonScrapeOne(cell, t.scrape);
}

// The alpha goes into the colour's top byte, so it must lie within 0 to 255.
void CCrayonNew::LayCrayonColour(PaintCell* cell, int32_t x, int32_t y, const PaintCell& held,
                                 int32_t alpha) {
  const uint32_t colour = (held.colour & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24;
  if (chalk_ == 0) {
    MixColourIntoPaintCell(cell, colour, held.surface & kPaintSurfaceMask, held.metallic);
  } else {
    // One draw scales both alpha and metallic, so a cell that takes little colour takes little
    // metal too. With alpha 200, r = 32768 gives 100 and r = 65535 gives 199.
    const uint32_t r = ChalkDraw(quadSeed_, x, y);
    CompositeColourOntoPaintCell(cell, colour, (r * static_cast<uint32_t>(alpha)) >> 16,
                                 (uint32_t{held.metallic} * r) >> 16);
  }
  cell->surface = static_cast<uint8_t>(cell->surface & kPaintSurfaceMask);
}

gCStatus CCrayonNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropChalk, kPropertyImageChoice, 2, kChalkImages, 0},
                                {kPropWeight, kPropertySlider},
                                {kPropGrainContrast, kPropertySlider},
                                {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

// An unknown id is ignored and still returns kStatusOk. Any non-zero chalk value is stored as 1.
gCStatus CCrayonNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropChalk:
      chalk_ = value != 0.0f ? 1u : 0u;
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropGrainContrast:
      grainContrast_ = value;
      break;
    case kPropSize:
      SetSize(value);
      break;
    default:
      break;
  }
  return kStatusOk;
}

float CCrayonNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropChalk:
      return chalk_ != 0 ? 1.0f : 0.0f;
    case kPropWeight:
      return GetWeight();
    case kPropGrainContrast:
      return grainContrast_;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}

// Contrast first, then chalk: ReadOwnSettings relies on this order.
gCStatus CCrayonNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(grainContrast_);
  if (status == kStatusOk) status = stream->WriteUInt32(chalk_);
  return status;
}

// The contrast is clamped on the way in. If the chalk read then fails, its status is returned with
// the new contrast already in place.
gCStatus CCrayonNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  float contrast = 0.0f;
  gCStatus status = stream->ReadFloat(&contrast);
  if (status != kStatusOk) return status;
  grainContrast_ = ClampSetting(contrast, 0.0f, 1.0f);
  // Four bytes hold the contrast alone; chalk_ then keeps its present value.
  if (length > 4) {
    uint32_t chalk = 0;
    status = stream->ReadUInt32(&chalk);
    if (status != kStatusOk) return status;
    chalk_ = chalk != 0 ? 1u : 0u;
  }
  return kStatusOk;
}
