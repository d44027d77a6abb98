/*
 * Sprays paint as a soft mist plus random droplets. Each step averages pressure and tilt between
 * two head samples, derives radius, aim and strength, saves the touched tiles for undo, lays the
 * mist row by row and then scatters droplets. The mist may be split into bands on worker threads;
 * droplets run on the calling thread once the bands are done. Both read lookup tables shared
 * through the engine host and rebuilt when hardness, spatter or the tool differs from the last
 * build, so ApplyModifiers must have set the working values before a step.
 */
#include "engine/tools/brushes/AirBrush.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/tools/base/BlendModeProperty.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/base/ToolMessages.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/SinCosTable.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/PenState.h"

namespace {

constexpr double kSprayTwoPi = 6.283185307179586;
// About 200. Profile entries are indexed by squared distance, so this is the distance whose square
// reaches entry 39999.
const float kProfileK = std::sqrt(39999.0f);

// SetModifierAmount changes only entries that are already listed, so properties without a default
// response are listed with 0 instead of being left out.
constexpr ToolModifier kSprayPressure[] = {
    {kPropWeight, 1.0f}, {kPropSize, 0.0f}, {kPropSprayHardness, 0.0f}, {kPropSpraySpatter, 0.0f}};
constexpr ToolModifier kSprayWheel[] = {
    {kPropWeight, 0.0f}, {kPropSize, 0.0f}, {kPropSprayHardness, 0.0f}, {kPropSpraySpatter, 1.0f}};
constexpr ToolModifier kSprayTilt[] = {{kPropSprayTiltLimit, 1.0f}};

}  // namespace

// The key is the airbrush's id whichever tool asks, so tools built on this code share one set of
// tables; builtBy records which tool filled the profile last. The result may be null, and users
// check for it.
SprayTables* GetSprayTables() {
  return static_cast<SprayTables*>(
      GetToolEngineHost()->SharedScratch(kToolAirBrush, &SprayTables::Make));
}

CAirBrushNew::CAirBrushNew() {
  toolId_ = kToolAirBrush;
  tables_ = GetSprayTables();
  // Every new copy forces a full rebuild: a zero floor kept with tables that look current
  // would lift the whole rim of every later mist.
  if (tables_) tables_->Reset();
}

CAirBrushNew::~CAirBrushNew() = default;

CToolBase* CAirBrushNew::Make() { return new CAirBrushNew(); }

// The spray settings are cleared even when the base reset fails, but the modifier lists are
// installed only after it succeeds.
gCStatus CAirBrushNew::ResetToDefaults() {
  gCStatus status = CToolBase::ResetToDefaults();
  fadeDistance_ = tiltLimit_ = hardness_ = spatter_ = 0.0f;
  if (status == kStatusOk) status = InstallModifiers();
  noBuildUp_ = 0;
  return status;
}

// The counts must match the arrays above. A failure stops here, and lists already replaced stay
// replaced.
gCStatus CAirBrushNew::InstallModifiers() {
  gCStatus status = SetModifierList(kModifiersPressure, kSprayPressure, 4);
  if (status == kStatusOk) status = SetModifierList(kModifiersWheel, kSprayWheel, 4);
  if (status == kStatusOk) status = SetModifierList(kModifiersTilt, kSprayTilt, 1);
  return status;
}

void CAirBrushNew::ApplyModifiers() {
  const float p = currentState_.head.pen.pressure;
  workingHardness_ =
      ModulateSpray(hardness_, GetModifierAmount(kModifiersPressure, kPropSprayHardness), p);
  workingSpatter_ =
      ModulateSpray(spatter_, GetModifierAmount(kModifiersPressure, kPropSpraySpatter), p);
  // Below 1/255 spatter counts as none, which lets StepSegment skip the droplet pass.
  if (workingSpatter_ < 0.003921569f) workingSpatter_ = 0.0f;
}

// With fade on, the size shrinks linearly with stroke length: fade 0.235 and size 0.5 give a reach
// of 0.25 * 0.5 * 4000 = 500, so at length 250 the factor is 0.5. Past the reach the result is 0
// and nothing is sprayed.
float CAirBrushNew::GetSizeForSample(const StrokeSample& sample) {
  float f = 1.0f;
  if (fadeDistance_ > 0.001f) {
    // A stored size of 0 would divide 0 by 0 at the stroke's start: nothing to spray.
    if (!(size_ > 0.0f)) return 0.0f;
    const float q =
        std::clamp(strokeLength_ / ((fadeDistance_ + 0.015f) * size_ * 4000.0f), 0.0f, 1.0f);
    f = 1.0f - q;
    if (f == 0.0f) return 0.0f;
  }
  f = ModulateSpray(f, GetModifierAmount(kModifiersPressure, kPropSize), sample.pen.pressure);
  const float lo = GetMinSize();
  const float size = lo + (GetMaxSize() - lo) * f * size_;
  // Kept before the floor of 3 is applied, because StepSegment uses the real size to lighten thin
  // sprays.
  lastSize_ = size;
  return std::max(size, 3.0f);
}

// Hardness pulls the spacing towards 1 and spatter undoes that pull. Size 64 gives 5 when soft;
// hardness 0.5 without spatter gives 5 - 4 * 0.5 = 3.
float CAirBrushNew::GetDabSpacing(float size) {
  const float s0 = size * 0.0625f + 1.0f;
  return s0 + (1.0f - s0) * workingHardness_ * (1.0f - workingSpatter_);
}

// A positive amount scales the tilt, a negative one inverts it and squeezes it into 0.3 to 1, and
// 0 gives a constant 1. With m = -1, a tilt of 0.5 becomes 0.5 * 0.7 + 0.3 = 0.65. The limit then
// caps the result, down to 0.375 at full limit.
float CAirBrushNew::ShapeTilt(float t) {
  const float m = GetModifierAmount(kModifiersTilt, kPropSprayTiltLimit);
  if (m > kNoModifier) {
    t = m * t + (m > 0.0f ? 0.0f : 1.0f);
    if (m < 0.0f) t = t * 0.7f + 0.3f;
  }
  return std::min(t, 1.0f - tiltLimit_ / 1.6f);
}

float CAirBrushNew::GetTilt(const StrokeSample& sample) { return ShapeTilt(sample.pen.tilt); }

// Without a modifier, or with amount 0, v passes unchanged. For v = 0.8 and x = 0.5, an amount of
// 0.5 gives 0.2, while -0.5 gives 0.8 * 0.75 = 0.6.
float ModulateSpray(float v, float m, float x) {
  if (m <= kNoModifier) return v;
  return m > 0.0f ? x * m * v : v * (1.0f + x * m);
}

bool SprayRunsInline(int32_t rows) {
  return WorkerJob::Threading() == 0 || WorkerJob::WorkerCount() < 2 || rows < 12;
}

// Takes the smallest of three caps: two bands per worker plus one (at most 8), one band per
// kMistBandCells cells, and one per four rows. With 4 workers, 20 rows never give more than 5
// bands. The cell product is formed in 64 bits so that a large rect cannot overflow it.
int32_t MistBandCount(int32_t rows, int32_t columns) {
  if (WorkerJob::Threading() == 0 || WorkerJob::WorkerCount() < 2) return 1;
  const int64_t most = std::min(2 * WorkerJob::WorkerCount() + 1, 8);
  const int64_t worth = int64_t{rows} * columns / kMistBandCells;
  return static_cast<int32_t>(std::max<int64_t>(std::min({most, worth, int64_t{rows} / 4}), 1));
}

// Cuts the job's rows into bands, queues all but the first and runs that one itself. The job must
// have rows, since band 0 is run regardless. With bands at 0 the count comes from the workers, of
// which there must be at least one because the share divides by n - 1.
gCStatus RunSprayBands(gCArray<SprayJob>* jobs, SprayJob job, WorkerJob::ObjectFunction band,
                       void* tool, int32_t bands) {
  const int32_t rows = job.endRow - job.firstRow;
  const int32_t n = bands > 0 ? std::min(bands, 8) : std::min(2 * WorkerJob::WorkerCount() + 1, 8);
  if (jobs->Reserve(n) != kStatusOk) return kStatusNoMemory;
  jobs->RemoveAt(0, jobs->Count());  // keeps the room
  const int32_t first = job.firstRow;
  // Rounds up with a minimum of 4 rows: 50 rows in 4 bands give 13, 13, 13 and 11, while 10 rows
  // give 4, 4 and 2, and the loop ends before an empty fourth.
  const int32_t per = bands > 0 ? std::max((rows + n - 1) / n, 4) : std::max(rows / (n - 1) + 1, 4);
  for (int32_t k = 0; k < n && k * per < rows; ++k) {
    job.firstRow = first + k * per;
    job.endRow = first + std::min((k + 1) * per, rows);
    (void)jobs->Add(job);  // within the reserved room
  }
  WorkerJob group;
  group.Init();
  for (int32_t k = 1; k < jobs->Count(); ++k) {
    if (group.Queue(band, tool, static_cast<uint64_t>(k)) != kStatusOk)
      (void)band(tool, static_cast<uint64_t>(k));  // a refused band runs here
  }
  // The caller sprays too rather than waiting idle.
  (void)band(tool, 0);  // band functions answer nothing worth keeping
  // The bands read the job list and the stroke target by reference, so neither may change or go
  // away before this returns.
  group.Wait();
  group.Destroy();
  return kStatusOk;
}

// Works in turns and converts to radians at the end. A normal of (0, 1) at a low tilt, unrotated,
// gives a = 0.75 and so 0.75 of a turn. The result is brought into one positive turn.
float SprayHeadAngle(FPoint n, float tilt, uint32_t alternate, double rotation) {
  double a = std::atan2(-static_cast<double>(n.x), static_cast<double>(n.y)) / kSprayTwoPi + 0.75;
  if (a > 1.0) a -= 1.0;
  // Upright, the spray lies across the head.
  if (tilt > 0.95f) a += alternate != 0 ? 0.75 : 0.25;
  // fmod keeps the sign of its argument, so a negative angle still needs a full turn added.
  double angle = std::fmod((1.5 - a - rotation) * kSprayTwoPi, kSprayTwoPi);
  if (angle < 0.0) angle += kSprayTwoPi;
  return static_cast<float>(angle);
}

// Near upright the azimuth is replaced by the travel direction, turned half way round when
// alternate is set. The angle is not wrapped, as StepSegment only takes its sine and cosine.
double SprayAim(float tilt, float azimuth, const float* direction, uint32_t alternate) {
  double a = azimuth;
  if (static_cast<double>(tilt) > 0.95) {
    a = std::atan2(static_cast<double>(direction[1]), static_cast<double>(direction[0])) /
            kSprayTwoPi +
        (alternate != 0 ? 0.5 : 0.0);
  }
  return (1.5 - a) * kSprayTwoPi;
}

// Box around a rotated rectangle whose across axis is (c, -s) and along axis (s, c). With s = 0
// and c = 1 it spans head.x - r to head.x + r and head.y + back to head.y + front.
void SprayFootprint(FPoint head, float r, float back, float front, float s, float c,
                    double bounds[4]) {
  const float across[2] = {-r, r};
  const float along[2] = {back, front};
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (float ac : across) {
    for (float al : along) {
      const double x = static_cast<double>(head.x) + ac * c + al * s;
      const double y = static_cast<double>(head.y) + al * c - ac * s;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  bounds[0] = x0, bounds[1] = y0, bounds[2] = x1, bounds[3] = y1;
}

// Tilt stretches the back and shortens the front: t = 1 gives r both ways, t = 0.5 gives about
// 1.41r behind and 0.63r ahead. t must be above 0 for the square root's division. After clipping
// the rect can be empty or inverted, so callers compare its edges before using it.
IRect SprayStepRect(StrokeTarget* target, ToolCanvas* canvas, FPoint head, float r, float t,
                    float s, float c, int32_t grow) {
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  if (!map) return {0, 0, 0, 0};
  const float reach = (t * t / (1.0f - (1.0f - t * t) * 0.7654321f)) * 0.9f + 0.1f;
  double box[4];
  SprayFootprint(head, r, -r / std::sqrt(t), reach * r, s, c, box);
  IRect rect{RoundToInt32(box[0]) - grow, RoundToInt32(box[1]) - grow, RoundToInt32(box[2]) + grow,
             RoundToInt32(box[3]) + grow};
  const IRect bounds = map->GetBounds();
  const int32_t width = canvas ? canvas->GetWidth() : bounds.right;
  const int32_t height = canvas ? canvas->GetHeight() : bounds.bottom;
  rect.left = std::max(rect.left, 0), rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, width), rect.bottom = std::min(rect.bottom, height);
  return rect;
}

float CAirBrushNew::GetHeadAngle() {
  return SprayHeadAngle(GetCrossAxis(), currentState_.head.pen.tilt, alternate_,
                        canvas_ ? canvas_->GetRotation() : 0.0);
}

// Takes 28 bits of the generator as a fraction. The highest values round up to exactly 1.0 as
// floats, so callers must cope with both 0 and 1. Each call advances random_, whose state stroke
// records keep, so adding or removing a draw changes where later droplets fall.
float CAirBrushNew::Draw() {
  const uint32_t v = random_.Next();
  return static_cast<float>(((v << 16) ^ v) & 0x0FFFFFFFu) * (1.0f / 268435456.0f);
}

// Hardness decides the droplet stamps and the accept table; spatter and the tool id decide the
// mist profile. Each part is rebuilt only when its own key has changed.
void CAirBrushNew::PrepareSprayTables() {
  // The engine may have changed since this copy was made.
  tables_ = GetSprayTables();
  SprayTables* tables = tables_;
  if (!tables) return;
  const float h = workingHardness_, s = workingSpatter_;
  const bool hardChanged = h != tables->builtHardness;
  if (!hardChanged && s == tables->builtSpatter && tables->builtBy == toolId_) return;
  // A droplet set that cannot be rebuilt leaves the stroke with mist only.
  if (hardChanged) (void)BuildSprayStamps(tables);
  if (s != tables->builtSpatter || tables->builtBy != toolId_) {
    // Full spatter has no mist, and the formula below would divide by zero there.
    if (s == 1.0f) {
      std::fill(std::begin(tables->profile), std::end(tables->profile), 0.0f);
      tables->floor = 0.0f;
    } else {
      float lowest = 1000.0f;
      // Spatter 0 gives a pull of 0 and leaves the Gaussian as it is. Spatter 0.5 gives 2, so g =
      // 0.5 becomes 0.5 / 2 * 0.6 = 0.15.
      const float pull = 1.0f / (0.5f - 0.5f * s) - 2.0f;
      for (int32_t i = 0; i < kSprayProfileSize; ++i) {
        const float x = std::sqrt(static_cast<float>(i)) * 3.5f / kProfileK;
        const float g = static_cast<float>(std::exp(-static_cast<double>(x) * x / 2.0));
        const float p = g / (pull * (1.0f - g) + 1.0f) * (1.0f - 0.8f * s);
        tables->profile[i] = p;
        lowest = std::min(lowest, p);
      }
      tables->floor = lowest;
    }
    // PrepareHardenedProfile notes this number with its own table, tying that table to one
    // particular profile.
    ++tables->generation;
  }
  if (hardChanged) {
    // Droplets are always accepted up to c, then along a Gaussian tail that reaches 3.5 deviations
    // at kProfileK. Hardness 0.5 puts c near 80 of 200.
    const float c = 0.8f * h * kProfileK;
    const float spread = 3.5f / ((1.0f - 0.8f * h) * kProfileK);
    for (int32_t j = 0; j < kSprayAcceptSize; ++j) {
      const float fj = static_cast<float>(j);
      const float e = spread * (fj - c);
      tables->accept[j] =
          fj <= c ? 1.0f : static_cast<float>(std::exp(-0.5 * static_cast<double>(e) * e));
    }
  }
  // The keys are written last, after the comparisons above have used the old ones.
  tables->builtHardness = h;
  tables->builtSpatter = s;
  tables->builtBy = toolId_;
}

// Filling the table costs kSprayProfileSize curve evaluations, so pixels are counted over
// successive steps until they add up to that many. Until then SprayMist passes no hardened table
// to the row code.
void CAirBrushNew::PrepareHardenedProfile(int64_t pixels) {
  SprayTables* tables = tables_;
  if (!tables || !(workingHardness_ > 0.0f) || !(workingSpatter_ < 1.0f) ||
      tables->HardenedFor(workingHardness_))
    return;
  hardenPending_ += pixels;
  if (hardenPending_ < kSprayProfileSize) return;
  hardenPending_ = 0;
  const MistHardness curve(workingHardness_);
  for (int32_t d = 0; d < kSprayProfileSize; ++d)
    tables->hardened[d] = curve.Apply(tables->profile[d] - tables->floor);
  tables->hardenedGeneration = tables->generation;
  tables->hardenedFor = workingHardness_;
}

// Each stamp is a central blob with 3 to 6 smaller ones around it, summed, scaled to its own peak
// and then sharpened by hardness.
gCStatus CAirBrushNew::BuildSprayStamps(SprayTables* tables) {
  const float* gauss = GaussianFalloffTable();
  const float side = static_cast<float>(kSprayDropletSide);
  for (CImage16& image : tables->droplets) {
    const gCStatus resized = image.Resize(kSprayDropletSide, kSprayDropletSide);
    if (resized != kStatusOk) return resized;
    CImNav16 nav(&image);
    if (!nav.IsLocked()) return kStatusNoMemory;
    nav.Fill(0);
    const int32_t n = RoundToInt32(static_cast<double>(Draw()) * 3.0 + 4.0);
    for (int32_t i = 0; i < n; ++i) {
      float cx = 8.5f, cy = 8.5f, r;
      if (i == 0) {
        r = (Draw() * 0.2f + 0.8f) * side * 0.35f;
      } else {
        // Satellites sit at even angles around the centre, each shifted by up to 1/n radian.
        const float angle = Draw() / static_cast<float>(n) + static_cast<float>(kSprayTwoPi) /
                                                                 static_cast<float>(n) *
                                                                 static_cast<float>(i);
        r = Draw() * side / 6.0f + 4.0f;
        cx = (Draw() * 0.4f + 0.6f) * (9.0f - r) * std::sin(angle) + 8.5f;
        cy = (Draw() * 0.4f + 0.6f) * (9.0f - r) * std::cos(angle) + 8.5f;
      }
      const int32_t y0 = std::max(0, static_cast<int32_t>(cy - r - 1.0f));
      const int32_t y1 = std::min(static_cast<int32_t>(cy + r + 2.0f), kSprayDropletSide);
      const int32_t x0 = std::max(0, static_cast<int32_t>(cx - r - 1.0f));
      const int32_t x1 = std::min(static_cast<int32_t>(cx + r + 2.0f), kSprayDropletSide);
      for (int32_t y = y0; y < y1; ++y) {
        uint16_t* row = nav.Row(y);
        for (int32_t x = x0; x < x1; ++x) {
          const float dx = (cx - static_cast<float>(x)) / r, dy = (cy - static_cast<float>(y)) / r;
          const float q = dx * dx + dy * dy;
          // Keeps the table index within 0 to 9999 and leaves everything outside the blob's circle
          // untouched.
          if (!(q < 1.0f)) continue;
          const int64_t add = RoundToInt64(gauss[RoundToInt32(q * 9999.0)] * 20000.0);
          row[x] = static_cast<uint16_t>(std::min<int64_t>(row[x] + add, 65535));
        }
      }
    }
    uint32_t top = 0;
    for (int32_t y = 0; y < kSprayDropletSide; ++y)
      for (int32_t x = 0; x < kSprayDropletSide; ++x) top = std::max<uint32_t>(top, nav.Row(y)[x]);
    // An empty stamp has no peak to divide by.
    if (top == 0) continue;
    // Contrast curve around one half. Hardness 0 gives b = 0.5 and changes nothing; hardness 1
    // gives b = 0.25, which moves 0.25 to 0.125 and 0.75 to 0.875.
    const float b = 0.5f - workingHardness_ * 0.25f;
    for (int32_t y = 0; y < kSprayDropletSide; ++y) {
      uint16_t* row = nav.Row(y);
      for (int32_t x = 0; x < kSprayDropletSide; ++x) {
        if (row[x] == 0) continue;
        const float v = static_cast<float>(row[x]) / static_cast<float>(top);
        const float g = (1.0f - 2.0f * v) * (1.0f / b - 2.0f);
        const float out = v < 0.5f ? v / (g + 1.0f) : (g - v) / (g - 1.0f);
        row[x] = static_cast<uint16_t>(std::clamp<int64_t>(RoundToInt64(out * 65535.0), 0, 65535));
      }
    }
  }
  return kStatusOk;
}

// Lays no paint. Setting both centres to the head keeps the first step from measuring its distance
// from the previous stroke.
gCStatus CAirBrushNew::StepSegmentStart(StrokeTarget*, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  const FPoint head{currentState_.head.pen.x, currentState_.head.pen.y};
  previousHeadCentre_ = headCentre_ = head;
  return kStatusOk;
}

gCStatus CAirBrushNew::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  return StepSegment(target, dirty);
}

gCStatus CAirBrushNew::StepSegment(StrokeTarget* target, IRect* dirty) {
  if (dirty) *dirty = {0, 0, 0, 0};
  PrepareSprayTables();
  const StrokeSample& h = currentState_.head;
  const StrokeSample& hp = previousState_.head;
  headCentre_ = {h.pen.x, h.pen.y};
  centreStep_ = StampDistance(headCentre_, previousHeadCentre_);
  segmentPhase_ = kPhaseMiddle;

  const float p = std::max(0.0f, (h.pen.pressure + hp.pen.pressure) * 0.5f);
  const float t0 = (h.pen.tilt + hp.pen.tilt) * 0.5f;
  StrokeSample held = h;
  // Only the size uses the clamped pressure; the strength below uses p without an upper limit and
  // caps its own result.
  held.pen.pressure = std::clamp(p, 0.0f, 1.0f);
  const float r = GetSizeForSample(held) * 0.5f;
  // The flip must come before the aim is worked out, so that an upright spray changes sides on
  // this very step.
  if (h.corner != 0) alternate_ ^= 1u;

  const double theta = SprayAim(t0, h.pen.azimuth, currentState_.direction, alternate_);
  const float s = static_cast<float>(std::sin(theta)), c = static_cast<float>(std::cos(theta));

  const float g = GetModifierAmount(kModifiersPressure, kPropWeight);
  float f = 1.0f;
  if (g == 0.0f)
    f = ApplyCurveBias(1.0f);
  else if (g > kNoModifier)
    f = g * p + (g > 0.0f ? 0.0f : 1.0f);
  // The square makes light pressure fall off faster: f = 0.5 gives 16500. From about f = 0.9965
  // the amount is at its cap.
  float amount = std::min(f * f * 66000.0f, 65535.0f);
  // Thin sprays get lighter instead of thinner.
  if (lastSize_ < 3.0f) amount = amount * lastSize_ / 3.0f;
  // The floor keeps the tilt above 0 for the division in SprayStepRect.
  const float t = std::max(ShapeTilt(t0), kSprayTiltFloor);

  // The clone brush gets a margin of 4 pixels, the same amount by which SprayMist widens its dirty
  // rows. A radius of 0, from a faded stroke, gives an empty rect.
  const IRect rect = r > 0.0f ? SprayStepRect(target, canvas_, {h.pen.x, h.pen.y}, r, t, s, c,
                                              toolId_ == kToolCloneBrush ? 4 : 0)
                              : IRect{0, 0, 0, 0};

  gCStatus paged = kStatusOk;
  if (rect.left < rect.right && rect.top < rect.bottom) {
    if (canvas_) {
      // Coverage that undo could not take back is not laid.
      const gCStatus saved = canvas_->UndoSaveTilesInRect(target->layer, rect);
      if (saved != kStatusOk) return saved;
    }
    if (dirty) *dirty = rect;
    const int32_t rows = rect.bottom - rect.top;
    // Only read by the bands.
    PrepareHardenedProfile(int64_t{rows} * (rect.right - rect.left));
    const SprayJob job{target, rect, 0, rows, r, s, c, t, amount};
    const int32_t bands = MistBandCount(rows, rect.right - rect.left);
    if (bands <= 1) {
      SprayMist(job);
    } else {
      const gCStatus banded = RunSprayBands(&sprayJobs_, job, &RunSprayJob, this, bands);
      if (banded != kStatusOk) return banded;
    }
    // Droplets wait until every band has finished: they draw from random_ and change coverage
    // cells on this thread alone.
    if (workingSpatter_ > 0.0f) {
      // A partly masked droplet keeps the layer's tile before it lands, which a paged-out
      // map cannot give: its cells are held in memory meanwhile, and paged out again after.
      CPaintCellMap* map = target->cells->GetMap();
      paged = map->HoldResident();
      if (paged == kStatusOk) SprayDroplets(target, rect, r, s, c, t, amount);
      map->ReleaseResident();
    }
  }
  // Added after the size was taken, so the fade uses the length up to the previous step. A step
  // that sprayed nothing still counts.
  strokeLength_ += centreStep_;
  previousHeadCentre_ = headCentre_;
  // Droplets that could not land for want of the layer's cells: the page-in's status.
  if (paged != kStatusOk) return paged;
  return 2;
}

// Bands share the tool but each has its own job entry, picked by index, with its own range of
// rows.
uint32_t CAirBrushNew::RunSprayJob(void* tool, uint64_t job) {
  auto* self = static_cast<CAirBrushNew*>(tool);
  self->SprayMist(self->sprayJobs_[static_cast<int32_t>(job)]);
  return 0;
}

// Runs on several threads at once, so it only reads the tool's fields and the shared tables; dirty
// rects are reported under toolLock_.
void CAirBrushNew::SprayMist(const SprayJob& job) {
  if (!(workingSpatter_ < 1.0f) || !tables_) return;
  MistRowContext m;
  m.map = job.target->cells->GetMap();
  m.mask = StampMask(*job.target);
  m.target = job.target;
  m.lock = &toolLock_;
  m.profile = tables_->profile;
  m.floor = tables_->floor;
  m.hardness = workingHardness_;
  m.hardened = workingHardness_ > 0.0f && tables_->HardenedFor(workingHardness_) ? tables_->hardened
                                                                                 : nullptr;
  // Scales pixels so that one radius becomes kProfileK, the distance at which the profile has
  // fallen to 3.5 deviations.
  m.k = kProfileK / job.radius;
  m.tilt = job.tilt, m.sine = job.sine, m.cosine = job.cosine;
  m.headX = currentState_.head.pen.x, m.headY = currentState_.head.pen.y;
  m.amount = job.amount;
  const bool clone = toolId_ == kToolCloneBrush;
  m.widenAll = clone && (workingHardness_ > 0.9f || (size_ < 0.2f && workingHardness_ > 0.5f));
  // The changed rows reach the canvas a batch at a time: one lock for many rows, so bands do
  // not queue on it row by row.
  struct Changed {
    int32_t y, left, right;
  };
  Changed changed[64];
  int32_t pending = 0;
  auto flush = [&] {
    if (pending == 0) return;
    std::lock_guard<std::mutex> guard(toolLock_);
    for (int32_t i = 0; i < pending; ++i)
      AddDirtyRect({changed[i].left, changed[i].y, changed[i].right, changed[i].y});
    pending = 0;
  };
  for (int32_t row = job.firstRow; row < job.endRow; ++row) {
    const int32_t py = job.rect.top + row;
    int32_t xlo = 0x7FFFFFFF, xhi = -1;
    // Rows below the mask's last row take the same path as an unmasked stroke.
    if (m.mask && py < m.mask->GetHeight())
      MistRowReference(m, py, job.rect.left, job.rect.right, &xlo, &xhi);
    else
      MistRowFast(m, py, job.rect.left, job.rect.right, &xlo, &xhi);
    // xhi stays at -1 when nothing in the row changed, so no dirty rect is reported for it.
    if (xhi < 0) continue;
    if (clone) {
      xlo = std::max(xlo - 4, job.rect.left);
      // The bounds are inclusive while the rect's right edge is exclusive, hence the 1.
      xhi = std::min(xhi + 4, job.rect.right - 1);
    }
    changed[pending++] = {py, xlo, xhi};
    if (pending == static_cast<int32_t>(std::size(changed))) flush();
  }
  // Hands over the last, partly filled batch.
  flush();
}

// Scatters stamps over the disc and keeps each by chance, according to its place in the tilted
// spray. A kept droplet is laid with a random rotation.
void CAirBrushNew::SprayDroplets(StrokeTarget* target, const IRect& rect, float r, float s, float c,
                                 float t, float amount) {
  if (!tables_) return;
  CPaintCellMap* map = target->cells->GetMap();
  const CImNav16* mask = StampMask(*target);
  const float d = SprayDropletRadius(r);
  const float scale = amount / 65535.0f;
  // As many tries as droplet areas fit in the spray's disc: r = 40 and d = 4 give 100.
  const int64_t attempts = RoundToInt64(static_cast<double>(r * 3.14159265f * r) /
                                        static_cast<double>(d * 3.14159265f * d));
  const int32_t width = canvas_ ? canvas_->GetWidth() : map->GetBounds().right;
  const int32_t height = canvas_ ? canvas_->GetHeight() : map->GetBounds().bottom;
  const SinCosTable& table = SinCosTable::Get();
  auto lookup = [&](float angle, float* sine, float* cosine) {
    // Turns the angle into a fractional table position, a full turn being about 7999 entries. The
    // clamp below leaves room for entry i + 1.
    const float pos = angle * 63992.0f / 50.265484f;
    const int32_t i = std::clamp(static_cast<int32_t>(pos), 0, SinCosTable::kEntries - 2);
    const float frac = pos - static_cast<float>(i);
    const SinCosTable::Pair& lo = table.Entry(i);
    const SinCosTable::Pair& hi = table.Entry(i + 1);
    *sine = lo.sine + (hi.sine - lo.sine) * frac;
    *cosine = lo.cosine + (hi.cosine - lo.cosine) * frac;
  };
  const float hx = currentState_.head.pen.x, hy = currentState_.head.pen.y;
  for (int64_t attempt = 0; attempt < attempts; ++attempt) {
    // Rounds to 0 through 7, the two end stamps coming up half as often as the others.
    CImage16& image = tables_->droplets[RoundToInt32(static_cast<double>(Draw()) * 7.0)];
    CImNav16 nav(&image);
    if (!nav.IsLocked()) return;
    // The square root spreads droplets evenly over the area instead of crowding them at the
    // centre, and r - d keeps each whole droplet inside the radius.
    const float rho = std::sqrt(Draw()) * (r - d);
    const float phi = Draw() * static_cast<float>(kSprayTwoPi);
    float sn, cs;
    lookup(phi, &sn, &cs);
    const float cx = hx + sn * rho, cy = hy + cs * rho;
    // The offset is turned into the spray's own axes and scaled so that the radius becomes 199;
    // 39601 is its square.
    const float u = -(cs * rho * c + sn * rho * s) * 199.0f / r;
    const float v = (sn * rho * c - cs * rho * s) * 199.0f / r;
    const float e = (u * u * t + v * v) / 39601.0f;
    // Tilt skews the falloff along the spray. Upright, t = 1 makes w exactly 0.5, the correction
    // below vanishes and j is 199 * sqrt(e): a point half way out reads entry 100 or so.
    const float w = std::max(0.0f, (0.5f - u / 398.0f) * t * t + u / 398.0f);
    const double inner = 39601.0 * e / ((1.0 / (1.0 - w) - 2.0) * (1.0 - e) + 1.0);
    const int32_t j =
        std::clamp(RoundToInt32(std::sqrt(std::max(0.0, inner))), 0, kSprayAcceptSize - 1);
    if (!(Draw() <= tables_->accept[j])) continue;
    const int32_t rr = RoundToInt32(d + 1.0);
    const int32_t ccx = RoundToInt32(cx), ccy = RoundToInt32(cy);
    const IRect box{std::max(ccx - rr, 0), std::max(ccy - rr, 0), std::min(ccx + rr, width),
                    std::min(ccy + rr, height)};
    // Only tiles inside rect were saved for undo, so a droplet reaching beyond it is dropped
    // whole. The box is clipped to the canvas first, which lets droplets at the canvas edge stay.
    if (box.left >= box.right || box.top >= box.bottom || box.left < rect.left ||
        box.top < rect.top || box.right > rect.right || box.bottom > rect.bottom)
      continue;
    const float psi = Draw() * static_cast<float>(kSprayTwoPi);
    float s2, c2;
    lookup(psi, &s2, &c2);
    // Half the stamp's side in 16.16 fixed point: a rotated offset of 0 samples the stamp's centre
    // and 1 its far edge.
    const float sc = static_cast<float>(nav.GetHeight() - 1) * 0.5f * 65536.0f;
    for (int32_t py = box.top; py < box.bottom; ++py) {
      const uint16_t* maskRow = mask && py < mask->GetHeight() ? mask->Row(py) : nullptr;
      int32_t xlo = 0x7FFFFFFF, xhi = -1;
      for (int32_t px = box.left; px < box.right; ++px) {
        const float fx = (static_cast<float>(px) - cx) / d, fy = (static_cast<float>(py) - cy) / d;
        if (!(fx * fx + fy * fy < 1.0f)) continue;
        uint32_t value = nav.SampleBilinear(RoundToInt32(fx * sc * c2 - fy * sc * s2 + sc),
                                            RoundToInt32(fx * sc * s2 + fy * sc * c2 + sc));
        if (value == 0) continue;
        if (maskRow && px < mask->GetWidth()) {
          const uint32_t weight = StampMaskWeight(maskRow[px]);
          if (weight == 0) continue;
          if (weight != 255) KeepBeforePaintTile(*target, map->TileIndexOf(px, py), toolLock_);
        }
        // At full hardness droplets lose their soft edge: each sample is either nothing or full.
        if (workingHardness_ == 1.0f) value = value < 0x8000u ? 0u : 0x10000u;
        const int64_t a =
            std::min<int64_t>(RoundToInt64(static_cast<double>(value) * scale), 0x10000);
        if (a <= 0) continue;
        uint16_t* transit = TransitRow(map, px, py, true);
        if (!transit) continue;
        const int64_t old = *transit;
        // Covers a share of what is still open, so coverage approaches 65535 without passing it:
        // old 0 with a = 0x8000 gives 32767, a second pass 49151. The product needs more than 32
        // signed bits.
        const int64_t next = std::min<int64_t>(old + (((65535 - old) * a) >> 16), 65535);
        if (next != old) {
          *transit = static_cast<uint16_t>(next);
          xlo = std::min(xlo, px), xhi = std::max(xhi, px);
        }
      }
      // No lock is taken here because the bands have already finished.
      if (xhi >= 0) AddDirtyRect({xlo, py, xhi, py});
    }
  }
}

// ReadOwnSettings depends on this order, and new fields belong at the end so that older blocks
// still read. Size and weight are absent because the common block carries them.
gCStatus CAirBrushNew::WriteOwnSettings(gCStream* stream) {
  gCStatus status = stream->WriteFloat(tiltLimit_);
  if (status == kStatusOk) status = stream->WriteFloat(fadeDistance_);
  if (status == kStatusOk) status = stream->WriteUInt32(noBuildUp_ != 0 ? 1u : 0u);
  if (status == kStatusOk) status = stream->WriteInt32(static_cast<int32_t>(strokeBlendMode_));
  if (status == kStatusOk) status = stream->WriteFloat(strokeOpacity_);
  if (status == kStatusOk) status = stream->WriteFloat(hardness_);
  if (status == kStatusOk) status = stream->WriteFloat(spatter_);
  return status;
}

// Fields come in groups, each tested once at its start: 12 bytes hold the first three, 20 add
// blend mode and opacity, 28 add hardness and spatter. ReadSettings seeks past the block
// afterwards, so leftover bytes do no harm.
gCStatus CAirBrushNew::ReadOwnSettings(gCStream* stream, uint32_t length) {
  const int64_t start = stream->Tell();
  // Older, shorter blocks leave the later fields as they are.
  auto bytesLeft = [&] { return stream->Tell() - start < static_cast<int64_t>(length); };
  auto readUnit = [&](float* field) {
    float value = 0.0f;
    const gCStatus status = stream->ReadFloat(&value);
    // The field changes only after a successful read, so a failed one keeps the old setting.
    if (status == kStatusOk) *field = ClampSetting(value, 0.0f, 1.0f);
    return status;
  };
  gCStatus status = readUnit(&tiltLimit_);
  if (status == kStatusOk) status = readUnit(&fadeDistance_);
  if (status == kStatusOk) {
    uint32_t flag = 0;
    status = stream->ReadUInt32(&flag);
    if (status == kStatusOk) noBuildUp_ = flag != 0 ? 1u : 0u;
  }
  if (status == kStatusOk && bytesLeft()) {
    int32_t mode = 0;
    status = stream->ReadInt32(&mode);
    if (status == kStatusOk)
      strokeBlendMode_ = mode >= 0 && mode < static_cast<int32_t>(kStrokeBlendModeCount)
                             ? static_cast<uint32_t>(mode)
                             : 0u;
    if (status == kStatusOk) status = readUnit(&strokeOpacity_);
  }
  if (status == kStatusOk && bytesLeft()) {
    status = readUnit(&hardness_);
    if (status == kStatusOk) status = readUnit(&spatter_);
  }
  return status;
}

// The types matter beyond the panel: SetPropertyChecked limits sliders to 0 to 1 on the strength
// of this list, and HasProperty answers from it.
gCStatus CAirBrushNew::GetPropertyList(gCArray<CToolProperty*>* list) {
  const CToolProperty rows[] = {{kPropStrokeBlendMode, kPropertyChoice, kBlendModeChoices,
                                 kBlendModeListId, kBlendModeIconListId},
                                {kPropWeight, kPropertySlider},
                                {kPropSprayTiltLimit, kPropertySlider},
                                {kPropSprayFade, kPropertySlider},
                                {kPropStrokeOpacity, kPropertySlider},
                                {kPropSprayHardness, kPropertySlider},
                                {kPropSpraySpatter, kPropertySlider},
                                {kPropSprayBuildUp, kPropertyFlag},
                                {kPropSize, kPropertySize}};
  return AppendToolProperties(list, rows, static_cast<int32_t>(std::size(rows)));
}

// Stores sliders as given; SetPropertyChecked and ApplyLivePenValue have already limited them.
// Unknown ids are ignored and still answer kStatusOk.
gCStatus CAirBrushNew::SetProperty(uint32_t id, float value) {
  switch (id) {
    case kPropStrokeBlendMode:
      // A position that names no mode leaves the mode as it was.
      (void)BlendModeFromListPosition(value, &strokeBlendMode_);
      break;
    case kPropWeight:
      SetWeight(value);
      break;
    case kPropSprayTiltLimit:
      tiltLimit_ = value;
      break;
    case kPropSprayFade:
      fadeDistance_ = value;
      break;
    case kPropStrokeOpacity:
      strokeOpacity_ = value;
      break;
    case kPropSprayHardness:
      hardness_ = value;
      break;
    case kPropSpraySpatter:
      spatter_ = value;
      break;
    case kPropSprayBuildUp:
      // The field holds the opposite of the property, and only exactly 1 turns build-up on.
      // GetProperty inverts it back.
      noBuildUp_ = value != 1.0f ? 1u : 0u;
      break;
    case kPropSize:
      SetSize(value);
      break;
    default:
      break;
  }
  return kStatusOk;
}

float CAirBrushNew::GetProperty(uint32_t id) {
  switch (id) {
    case kPropStrokeBlendMode:
      // Panels and scripts see the position in the list, while the field and the settings record
      // hold the mode itself.
      return BlendModeListPosition(strokeBlendMode_);
    case kPropWeight:
      return GetWeight();
    case kPropSprayTiltLimit:
      return tiltLimit_;
    case kPropSprayFade:
      return fadeDistance_;
    case kPropStrokeOpacity:
      return strokeOpacity_;
    case kPropSprayHardness:
      return hardness_;
    case kPropSpraySpatter:
      return spatter_;
    case kPropSprayBuildUp:
      return noBuildUp_ == 0 ? 1.0f : 0.0f;
    case kPropSize:
      return size_;
    default:
      return 0.0f;
  }
}
