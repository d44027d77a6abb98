/*
 * Turns a list of colour stops into a 4096-entry table and answers colour lookups from it. Changes
 * to the stops, mode or curve only set dirty_, and the next Table or GetColour call renders again.
 * Render walks the stops in array order and hands each gap to RenderSegment, which fills it entry
 * by entry through Blend. The mode decides how an entry is packed, so rendering and lookup must
 * use the same one. Stops arrive by two stream formats: ReadFromStream replaces them all, while
 * Read merges points into the present ones.
 */
#include "framework/image/ops/CGradient.h"

#include <cmath>
#include <utility>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/image/ResourceBlockHost.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kValueWhite = 0xFF00FFFFu;  // alpha 255, value 65535
constexpr uint32_t kRecordVersion = 1;
constexpr int32_t kLast = kGradientTableSize - 1;

uint32_t GradientChannel(uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

// A colour stop as a value-gradient entry: its alpha, and the mean of red, green and blue
// widened to 16 bits.
uint32_t ValueEntry(uint32_t colour) {
  // The division drops the fraction, and 257 spreads 0 to 255 over the whole of 0 to 65535: white
  // gives 255 x 257 = 65535, pure red 85 x 257 = 21845.
  const uint32_t mean =
      (GradientChannel(colour, 16) + GradientChannel(colour, 8) + GradientChannel(colour, 0)) / 3;
  return (colour & 0xFF000000u) | (mean * 257u);
}

// A stop's table index: position x 4095, rounded half away from zero, inside the table.
int32_t TableIndexOf(float position) {
  if (!(position > 0.0f)) return 0;  // also for a position that is not a number
  if (position >= 1.0f) return kLast;
  // Position 0.5 gives floor(2047.5 + 0.5) = 2048.
  return static_cast<int32_t>(std::floor(position * 4095.0f + 0.5f));
}

// Moves each channel of p towards c by w/256; when only the alpha differs, with rounding.
uint32_t MoveColour(uint32_t p, uint32_t c, uint32_t w) {
  // Both branches step by the absolute difference, so going up and going down move by equal
  // amounts. A weight of 256 lands exactly on c, here by (255 x 256 + 127) >> 8 = 255 for a full
  // alpha change; a larger weight could pass it, so callers must stay within 0 to 256.
  if ((p & 0xFFFFFFu) == (c & 0xFFFFFFu)) {
    const uint32_t pa = p >> 24, ca = c >> 24;
    const uint32_t step = ((ca > pa ? ca - pa : pa - ca) * w + 127) >> 8;
    const uint32_t a = ca > pa ? pa + step : pa - step;
    return (a << 24) | (p & 0xFFFFFFu);
  }
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t a = GradientChannel(p, shift), b = GradientChannel(c, shift);
    const uint32_t step = ((b > a ? b - a : a - b) * w) >> 8;
    out |= (b > a ? a + step : a - step) << shift;
  }
  return out;
}

// Stretches a fraction of 0 to 255 into a weight of 0 to 256, so that the last step reaches the
// target colour in full: values below 128 stay as they are and those from 128 to 255 grow by one
// (127 gives 127, 128 gives 129, 255 gives 256). An input of 256 would give 258, which is too much
// for MoveColour.
uint32_t WeightOf(uint32_t t8) { return static_cast<uint32_t>((uint64_t{t8} * 8454401u) >> 23); }

// Catmull-Rom through four values at t, rounded half away from zero, clamped to [0, max].
uint32_t Spline(float p0, float p1, float p2, float p3, float t, uint32_t max) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  // The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape its slope. Values
  // 0, 0, 255, 255 at t = 0.5 give 127.5, rounded to 128.
  const float v =
      0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
              (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
  const float r = v >= 0.0f ? std::floor(v + 0.5f) : std::ceil(v - 0.5f);
  // The curve can overshoot its inner points, hence the clamp at both ends. The negated test also
  // turns a result that is not a number into 0.
  if (!(r > 0.0f)) return 0;
  return r >= static_cast<float>(max) ? max : static_cast<uint32_t>(r);
}

}  // namespace

CGradient::CGradient(uint32_t startColour, uint32_t endColour)
    : gCResourceObject(kGradientTypeTag) {
  (void)stops_.Add(
      {startColour, 0.0f});  // constructors have no status; an empty gradient draws nothing
  (void)stops_.Add({endColour, 1.0f});
}

CGradient* CGradient::CreateFromResourceByName(const gCString& name, gCStream* file,
                                               ResourceIndex* index) {
  // The two starting stops matter to the load: AddStop puts points at 0 and 1 in their place and
  // needs a later stop to insert the others before.
  auto* gradient = new CGradient(kOpaqueBlack, kOpaqueWhite);
  if (!gradient) return nullptr;
  if (gradient->LoadByName(name, file, index) != 0) {
    delete gradient;
    return nullptr;
  }
  return gradient;
}

gCStatus CGradient::Load(const gCString* name, uint32_t id, gCStream* file, ResourceIndex* index) {
  ResourceBlockSource source;
  const gCStatus status =
      LocateResourceBlock(this, kGradientTypeTag, name, id, file, index, &source);
  if (status != 0) return status;
  return Read(source.file);
}

gCStatus CGradient::LoadByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return Load(&name, 0, file, index);
}

gCStatus CGradient::LoadById(uint32_t id, gCStream* file, ResourceIndex* index) {
  return Load(nullptr, id, file, index);
}

gCStatus CGradient::ReadFromStream(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  uint32_t tag = 0, version = 0, mode = 0;
  int32_t curve = 0, count = 0;
  gCStatus status = stream->ReadUInt32(&tag);
  if (status != 0) return status;
  if (tag != GetTypeTag()) return kStatusBadParameter;
  if ((status = stream->ReadUInt32(&version)) != 0) return status;
  if (version != kRecordVersion) return kStatusBadParameter;
  if ((status = stream->ReadUInt32(&mode)) != 0 || (status = stream->ReadInt32(&curve)) != 0 ||
      (status = stream->ReadInt32(&count)) != 0)
    return status;
  // Eight bytes a stop: a count the stream cannot hold is damage, not a size to allocate.
  const int64_t length = stream->GetLength(), at = stream->Tell();
  // The count is widened before the product, so 536870912 stops count as 4294967296 bytes instead
  // of wrapping to 0.
  if (count < 0 || at < 0 || static_cast<int64_t>(count) * 8 > length - at)
    return kStatusInvalidFile;
  // Stops collect in a local array and move into the gradient only after the last one is read, so
  // an early return leaves the old stops, mode and curve untouched.
  gCArray<GradientStop> stops;
  for (int32_t i = 0; i < count; ++i) {
    GradientStop stop;
    // Position comes before colour here, as Write stores them; the points taken by Read have the
    // colour first.
    if ((status = stream->ReadFloat(&stop.position)) != 0 ||
        (status = stream->ReadUInt32(&stop.colour)) != 0)
      return status;
    if (stops.Add(stop) != 0) return kStatusNoMemory;
  }
  stops_ = std::move(stops);
  mode_ = mode;
  curve_ = curve;
  dirty_ = 1;
  return 0;
}

gCStatus CGradient::Write(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = stream->WriteUInt32(GetTypeTag());
  if (status == 0) status = stream->WriteUInt32(kRecordVersion);
  if (status == 0) status = stream->WriteUInt32(mode_);
  if (status == 0) status = stream->WriteInt32(curve_);
  if (status == 0) status = stream->WriteInt32(stops_.Count());
  // After a failure the loop still runs but writes nothing more, and the first error is what the
  // caller gets.
  for (const GradientStop& stop : stops_) {
    if (status == 0) status = stream->WriteFloat(stop.position);
    if (status == 0) status = stream->WriteUInt32(stop.colour);
  }
  return status;
}

gCStatus CGradient::Read(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  // The report carries kStatusResourceRead whatever went wrong, while the caller receives the
  // status passed in.
  auto fail = [](gCStatus status, const char16_t* detail) {
    ReportError(kStatusResourceRead, gCString(detail));
    return status;
  };
  int32_t count = 0;
  gCStatus status = stream->ReadInt32(&count);
  if (status != 0) return fail(status, u"Error reading number of gradient items.");
  // Points go in one at a time, so those added before a failure stay in the gradient. A count of 0
  // or less adds none.
  for (int32_t i = 0; i < count; ++i) {
    int32_t colour = 0;
    float position = 0;
    if ((status = stream->ReadInt32(&colour)) != 0)
      return fail(status, u"Error reading gradient point colour.");
    if ((status = stream->ReadFloat(&position)) != 0)
      return fail(status, u"Error reading gradient position.");
    if (AddStop(static_cast<uint32_t>(colour), position) < 0)
      return fail(kStatusResourceRead, u"Error adding gradient point.");
  }
  return 0;
}

int32_t CGradient::AddStop(uint32_t colour, float position) {
  dirty_ = 1;
  const int32_t n = stops_.Count();
  const GradientStop stop{colour, position};
  if (n == 0) return stops_.Add(stop) == 0 ? 0 : -1;
  // The end positions are tested before the search, so they replace a stop by its place in the
  // array, whatever position that stop had. With a single stop, both ends replace that one.
  if (position == 0.0f) {
    stops_[0] = stop;
    return 0;
  }
  if (position >= 1.0f && position < 2.0f) {
    stops_[n - 1] = stop;
    return n - 1;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (stops_[i].position == position) {
      stops_[i] = stop;
      return i;
    }
  }
  // Inserting before the first greater position keeps ascending stops ascending: 0.25 among 0, 0.5
  // and 1 goes in at index 1.
  for (int32_t i = 0; i < n; ++i) {
    if (stops_[i].position > position) return stops_.InsertAt(i, stop) == 0 ? i : -1;
  }
  return -1;
}

void CGradient::SetStopColour(int32_t index, uint32_t colour) {
  if (stops_.Count() == 0) return;
  stops_[index].colour = colour;  // the array clamps the index
  dirty_ = 1;
}

const GradientStop* CGradient::GetStop(int32_t index) const {
  if (stops_.Count() == 0) return nullptr;
  // This points into the array itself, so don't keep it across a change of the stops.
  return &stops_[index];
}

// The position is not compared with its neighbours. Render follows array order, so a stop placed
// after one with a greater position sends the ramp back, and the next segment overwrites entries
// already made.
gCStatus CGradient::InsertStop(int32_t index, const GradientStop& stop) {
  dirty_ = 1;
  return stops_.InsertAt(index, stop);
}

// Gives the entry k steps into a segment that runs from colours[1] to colours[2]; the outer two
// serve only the spline. It needs 0 <= k < length, which RenderSegment ensures: a length of 0
// would divide by zero.
uint32_t CGradient::Blend(int32_t k, int32_t length, const uint32_t colours[4]) const {
  const uint32_t p = colours[1], c = colours[2];
  const bool value = mode_ != 0;
  if (curve_ == static_cast<int32_t>(GradientCurve::kSpline)) {
    float t = static_cast<float>(k) / static_cast<float>(length);
    if (t > 1.0f) t = 1.0f;
    auto spline = [&](int shift, uint32_t mask, uint32_t max) {
      auto at = [&](int i) { return static_cast<float>((colours[i] >> shift) & mask); };
      return Spline(at(0), at(1), at(2), at(3), t, max);
    };
    if (value) return (spline(24, 0xFF, 255) << 24) | spline(0, 0xFFFF, 65535);
    return (spline(24, 0xFF, 255) << 24) | (spline(16, 0xFF, 255) << 16) |
           (spline(8, 0xFF, 255) << 8) | spline(0, 0xFF, 255);
  }
  const bool smooth = curve_ == static_cast<int32_t>(GradientCurve::kSmooth);
  if (value) {
    const uint64_t u =
        (uint64_t{65536} * static_cast<uint64_t>(k) / static_cast<uint64_t>(length)) & 0xFFFFu;
    // Smoothing is 3t² - 2t³ in 16-bit fixed point, written as 2t²(1.5 - t), with 98304 standing
    // for 1.5. A quarter of the way, u = 16384 becomes 4096 x 81920 >> 15 = 10240, or 0.15625 of
    // 65536.
    const auto u2 = static_cast<uint32_t>(smooth ? (((u * u) >> 16) * (98304 - u)) >> 15 : u);
    const uint32_t pt = p & 0xFF000000u, ct = c & 0xFF000000u;
    const uint32_t low = ((((c - p) * u2) >> 16) + p) & 0xFFFFu;
    const uint32_t high = ((((ct - pt) >> 16) * u2) & 0xFF000000u) + pt;
    return low | high;
  }
  const uint64_t t8 = uint64_t{256} * static_cast<uint64_t>(k) / static_cast<uint64_t>(length);
  uint32_t w;
  if (smooth) {
    // The same smoothing, with the 8-bit fraction first widened by 257 so that 255 becomes 65535.
    // A fraction of 64 gives 40, and 255 stays 255, which WeightOf turns into the full 256.
    const uint64_t s = t8 * 257;
    w = WeightOf(static_cast<uint32_t>((((s * s) >> 16) * (98304 - s)) >> 23));
  } else {
    w = WeightOf(static_cast<uint32_t>(t8));
  }
  return MoveColour(p, c, w);
}

void CGradient::RenderSegment(int32_t start, int32_t end, const uint32_t colours[4]) {
  // Curves other than the three leave the table as it was between stops.
  if (curve_ < -1 || curve_ > 1 || end <= start) return;
  // The entry at end is left out, since the next segment or the close of Render writes it. Two
  // stops on one index make an empty segment, which gives a hard edge between their colours.
  for (int32_t k = 0; k < end - start; ++k) table_[start + k] = Blend(k, end - start, colours);
}

void CGradient::Render() {
  dirty_ = 0;
  table_[kGradientTableSize] = 0;
  const int32_t n = stops_.Count();
  if (n == 0) {
    for (uint32_t& entry : table_) entry = 0;
    return;
  }
  const bool value = mode_ != 0;
  auto entryOf = [&](uint32_t colour) { return value ? ValueEntry(colour) : colour; };
  // Before the first stop the ramp starts from opaque black, with 0 before that.
  uint32_t colours[4] = {0, entryOf(kOpaqueBlack), 0, 0};
  int32_t previousEnd = 0;
  for (int32_t i = 0; i < n; ++i) {
    // colours is a window sliding along the stops: the one before the segment, its two ends and
    // the one after, with the last stop standing in for its missing successor. Entries are
    // converted before blending, so a value gradient blends grey values and not colours.
    const int32_t end = TableIndexOf(stops_[i].position);
    colours[2] = entryOf(stops_[i].colour);
    colours[3] = entryOf(stops_[i + 1 < n ? i + 1 : i].colour);
    RenderSegment(previousEnd, end, colours);
    colours[0] = colours[1];
    colours[1] = colours[2];
    previousEnd = end;
  }
  // Segments stop short of their end, so a last stop at position 1 has its own entry written here.
  if (previousEnd >= kLast) {
    table_[kLast] = colours[1];
    return;
  }
  // After the last stop the ramp runs on to opaque white, which the last entry holds.
  const uint32_t white = value ? kValueWhite : kOpaqueWhite;
  colours[2] = colours[3] = white;
  RenderSegment(previousEnd, kLast, colours);
  if (curve_ >= -1 && curve_ <= 1) table_[kLast] = white;
}

const uint32_t* CGradient::Table() {
  if (dirty_) Render();
  return table_;
}

void CGradient::GetColour(uint32_t* colour, int32_t position, int32_t range) {
  if (dirty_) Render();
  if (!colour) return;
  if (range < 1) {
    *colour = table_[0];
    return;
  }
  // Clamping comes before the cast to unsigned below, where a negative position would become a
  // huge one.
  if (position < 0) position = 0;
  if (position > range) position = range;
  // Below 2048 neighbouring positions lie more than two entries apart, so the nearest lower entry
  // is taken without blending. Position 128 of 255 reads entry 2056; position equal to range works
  // out at 4096 and is held to 4095.
  if (range < 2048) {
    const int64_t index = int64_t{kGradientTableSize} * position / range;
    *colour = table_[index < kLast ? index : kLast];
    return;
  }
  // An index with 8 fraction bits, since 1048320 is 4095 x 256. Position 1000 of 4096 gives
  // 255937: entry 999 and fraction 193.
  const uint64_t p = static_cast<uint64_t>(position) * 1048320u / static_cast<uint64_t>(range);
  const uint32_t i = static_cast<uint32_t>(p >> 8);
  const auto f = static_cast<uint32_t>(p & 0xFF);
  if (i >= static_cast<uint32_t>(kLast)) {
    *colour = table_[kLast];
    return;
  }
  const uint32_t e0 = table_[i], e1 = table_[i + 1];
  if (mode_ == 0) {
    *colour = MoveColour(e0, e1, WeightOf(f));
    return;
  }
  const uint32_t a0 = e0 & 0xFF000000u, a1 = e1 & 0xFF000000u;
  *colour =
      (((((a1 - a0) >> 8) * f) & 0xFF000000u) + a0) | (((((e1 - e0) * f) >> 8) + e0) & 0xFFFFu);
}
