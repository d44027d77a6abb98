// The resamplers that read a compressed source straight from its run-length copy, and the
// nearest-neighbour family, which shares their column walk.
#include <algorithm>
#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/ops/Resample.h"
#include "framework/image/ops/detail/ResampleSteps.h"

using namespace resample;

namespace {

// The run-length copy of a compressed 32- or 8-bit image; both null for anything else.
struct Plane {
  const CRLE* plane32 = nullptr;
  const CRLE8* plane8 = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// A null or uncompressed image, or one without a run-length copy, gives a Plane with both pointers
// null and no size, which PrepareRunLength turns into kStatusBadParameter.
Plane PlaneOf(const CImageBase* image) {
  Plane p;
  if (!image || !image->IsCompressed()) return p;
  if (const auto* i32 = dynamic_cast<const CImage*>(image)) {
    p.plane32 = i32->GetRunLengthCopy();
  } else if (const auto* i8 = dynamic_cast<const CImage8*>(image)) {
    p.plane8 = i8->GetRunLengthCopy();
  }
  if (p.plane32 || p.plane8) {
    p.width = image->GetWidth();
    p.height = image->GetHeight();
  }
  return p;
}

// Target writes: a 32-bit navigator takes the pixel, any other one byte a pixel.
inline void Put32(uint8_t* row, int32_t x, bool target32, uint32_t pixel) {
  if (target32) {
    reinterpret_cast<uint32_t*>(row)[x] = pixel;
  } else {
    // The mean covers the colours only; the pixel's alpha is dropped.
    row[x] = static_cast<uint8_t>(Mean3(pixel));
  }
}
inline void Put8(uint8_t* row, int32_t x, bool target32, uint32_t value) {
  if (target32) {
    reinterpret_cast<uint32_t*>(row)[x] = Grey(value);
  } else {
    row[x] = static_cast<uint8_t>(value);
  }
}

// A run-length reader's plane and the steps from it to the target, after the shared checks:
// `done` when the call is already settled with `status`.
struct PlaneCall {
  Plane plane;
  Axis ax, ay;
  // Starts settled, so every path through PrepareRunLength that does not reach the end of its
  // checks stops the caller.
  bool done = true;
  gCStatus status = kStatusOk;
};

// The order of the checks decides the answer: an unusable target or missing plane is refused
// first, then an empty target succeeds, and only then is the source size tested. An empty target
// therefore gives kStatusOk even for a source that is too large.
PlaneCall PrepareRunLength(CImNavBase* target, const CImageBase* source) {
  PlaneCall call;
  call.plane = PlaneOf(source);
  const Plane& p = call.plane;
  if (!Usable(target) || (!p.plane32 && !p.plane8)) {
    call.status = kStatusBadParameter;
  } else if (!Empty(target)) {
    if (SourceOutOfRange(p.width, p.height)) {
      call.status = kStatusBadParameter;
    } else {
      call.ax = AxisFor(p.width, target->GetWidth());
      call.ay = AxisFor(p.height, target->GetHeight());
      call.done = false;
    }
  }
  return call;
}

// Per target row: one forward sweep over each source row of the box, adding every pixel into
// the totals of the target column whose box holds it.
gCStatus BoxPlane(CImNavBase* target, const Plane& plane, const Axis& ax, const Axis& ay) {
  const int32_t width = target->GetWidth();
  const int channels = plane.plane32 ? 4 : 1;
  // 64-bit totals, four per column for 32-bit sources and one for 8-bit ones. The extra element
  // keeps the request above zero bytes.
  const uint64_t bytes = (static_cast<uint64_t>(width) * channels + 1) * sizeof(uint64_t);
  uint64_t* sums = static_cast<uint64_t*>(gCAlloc(bytes));
  if (!sums) return kStatusNoMemory;
  const bool t32 = Is32(target);
  // Pixels from here on lie in no box, so they are never read. This limit also keeps the column
  // walk below from running past the last target column.
  const int32_t end = BoxStart(ax, width);
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t y0 = BoxStart(ay, j), y1 = BoxStart(ay, j + 1);
    // The totals belong to one target row and must start again from zero.
    std::fill_n(sums, static_cast<size_t>(width) * channels, 0u);
    for (int32_t y = y0; y < y1 && end > 0; ++y) {
      int32_t i = 0;
      int32_t boxEnd = BoxStart(ax, 1);
      if (plane.plane32) {
        // The read position is kept by the run-length copy itself, so nothing else may seek or
        // read it during the sweep.
        plane.plane32->SeekPixel(0, y);
      } else {
        plane.plane8->SeekPixel(0, y);
      }
      // Advancing to the right box takes a loop because boxes can be empty. With a step of 0.5 the
      // boxes start at 0, 0, 1, 1, 2: pixel 0 passes over column 0, whose box ends at 0, and is
      // added to column 1.
      for (int32_t x = 0; x < end; ++x) {
        while (x >= boxEnd) boxEnd = BoxStart(ax, ++i + 1);
        if (plane.plane32) {
          const uint32_t p = plane.plane32->ReadNext();
          uint64_t* s = sums + 4 * static_cast<ptrdiff_t>(i);
          for (int c = 0; c < 4; ++c) s[c] += (p >> (8 * c)) & 255u;
        } else {
          sums[i] += plane.plane8->ReadNext();
        }
      }
    }
    uint8_t* out = target->RowBytes(j);
    for (int32_t i = 0; i < width; ++i) {
      const uint64_t n = static_cast<uint64_t>(BoxStart(ax, i + 1) - BoxStart(ax, i)) *
                         static_cast<uint64_t>(y1 - y0);
      // An empty box leaves its target pixel as it was.
      if (n == 0) continue;
      if (plane.plane32) {
        const uint64_t* s = sums + 4 * static_cast<ptrdiff_t>(i);
        if (t32) {
          uint32_t p = 0;
          for (int c = 0; c < 4; ++c) p |= static_cast<uint32_t>(s[c] / n) << (8 * c);
          reinterpret_cast<uint32_t*>(out)[i] = p;
        } else {
          // One division over three channels and n pixels, the same rounding as BoxPlain, so both
          // sources give the same grey.
          out[i] = static_cast<uint8_t>((s[0] + s[1] + s[2]) / (3 * n));
        }
      } else {
        Put8(out, i, t32, static_cast<uint32_t>(sums[i] / n));
      }
    }
  }
  // Nothing returns between the allocation and this point; an early return added above would have
  // to free the totals too.
  gCFree(sums);
  return kStatusOk;
}

// Reads a row of a plane from column 0 forward, only as far as the columns asked for.
class ForwardReader {
 public:
  explicit ForwardReader(const Plane& plane) : plane_(plane) {}
  // Has to be called before the first At of a row, and again to go back to an earlier column.
  void Start(int32_t y) {
    if (plane_.plane32) {
      plane_.plane32->SeekPixel(0, y);
    } else {
      plane_.plane8->SeekPixel(0, y);
    }
    next_ = 0;
  }
  // Columns must not decrease between calls.
  uint32_t At(int32_t x) {
    // next_ counts the pixels read so far. After column 1 it is 2, so asking for column 3 reads
    // pixels 2 and 3 and keeps the latter; asking for 3 again reads nothing and returns the kept
    // value.
    while (next_ <= x) {
      value_ = plane_.plane32 ? plane_.plane32->ReadNext() : plane_.plane8->ReadNext();
      ++next_;
    }
    return value_;
  }

 private:
  // A reference, so the Plane must outlive the reader.
  const Plane& plane_;
  int32_t next_ = 0;
  uint32_t value_ = 0;
};

// Source column of target column i: floor(i step / 65536), without a half-pixel offset.
inline int32_t NearestColumn(const Axis& a, int32_t i) { return BoxStart(a, i); }

}  // namespace

// Averages whatever the steps are, as BoxNav does for navigators.
gCStatus BoxRunLengthToNav(CImNavBase* target, const CImageBase* source) {
  const PlaneCall call = PrepareRunLength(target, source);
  if (call.done) return call.status;
  return BoxPlane(target, call.plane, call.ax, call.ay);
}

gCStatus ResampleRunLengthToNav(CImNavBase* target, const CImageBase* source, bool box) {
  const PlaneCall call = PrepareRunLength(target, source);
  if (call.done) return call.status;
  const Plane& plane = call.plane;
  const Axis& ax = call.ax;
  const Axis& ay = call.ay;
  // The same threshold as in ResampleImage, so a compressed source gets the same filter as an
  // uncompressed one.
  if (box && ax.step >= kHalfStep && ay.step >= kHalfStep) return BoxPlane(target, plane, ax, ay);
  const bool t32 = Is32(target);
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t py = Position(ay, j);
    const int32_t iy = Whole(py);
    const uint32_t fy = Fraction(py);
    uint8_t* out = target->RowBytes(j);
    if (plane.plane32) {
      CRLERowPair pair(plane.plane32);
      // Rows iy and iy + 1 go in as computed, without the RowPairFor step that BilinearPlain uses
      // to settle its two rows.
      pair.SetRows(-1, iy, iy + 1);
      for (int32_t i = 0; i < target->GetWidth(); ++i) {
        const int32_t px = Position(ax, i);
        uint32_t p = 0;
        pair.Sample(&p, Whole(px), Fraction(px), fy);
        Put32(out, i, t32, p);
      }
    } else {
      CRLE8RowPair pair(plane.plane8);
      pair.SetRows(-1, iy, iy + 1);
      for (int32_t i = 0; i < target->GetWidth(); ++i) {
        const int32_t px = Position(ax, i);
        Put8(out, i, t32, pair.Sample(Whole(px), Fraction(px), fy));
      }
    }
  }
  return kStatusOk;
}

gCStatus NearestRunLengthToNav(CImNavBase* target, const CImageBase* source) {
  const PlaneCall call = PrepareRunLength(target, source);
  if (call.done) return call.status;
  const Plane& plane = call.plane;
  const Axis& ax = call.ax;
  const Axis& ay = call.ay;
  const bool t32 = Is32(target);
  // Just the pixels of a row, whatever the distance between rows in memory.
  const size_t rowBytes = static_cast<size_t>(target->GetWidth()) * (t32 ? 4 : 1);
  ForwardReader reader(plane);
  // Matches no source row, so the first target row is always decoded and the copy from row j - 1
  // never happens at j = 0.
  int32_t previous = -1;
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t sy = NearestColumn(ay, j);
    uint8_t* out = target->RowBytes(j);
    // A source row met again gives the same target row.
    if (sy == previous) {
      // Copying saves decoding the runs again: at a vertical step of 0.5 the source rows go 0, 0,
      // 1, 1, and target rows 1 and 3 are copies.
      std::memcpy(out, target->RowBytes(j - 1), rowBytes);
      continue;
    }
    previous = sy;
    reader.Start(sy);
    for (int32_t i = 0; i < target->GetWidth(); ++i) {
      // Source columns never decrease as i grows, which is what At requires. When shrinking, the
      // skipped pixels are still decoded on the way.
      const uint32_t v = reader.At(NearestColumn(ax, i));
      if (plane.plane32) {
        Put32(out, i, t32, v);
      } else {
        Put8(out, i, t32, v);
      }
    }
  }
  return kStatusOk;
}

gCStatus NearestNav(CImNavBase* target, CImNavBase* source) {
  bool done = false;
  const gCStatus status = PrepareNavs(target, source, done);
  if (done) return status;
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  const Axis ax = AxisFor(w, target->GetWidth());
  const Axis ay = AxisFor(h, target->GetHeight());
  const bool t32 = Is32(target), s32 = Is32(source);
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const uint8_t* row = source->RowBytes(NearestColumn(ay, j));
    uint8_t* out = target->RowBytes(j);
    // Reset for every target row, because the value kept in v comes from that row's source row.
    int32_t column = -1;
    uint32_t v = 0;
    for (int32_t i = 0; i < target->GetWidth(); ++i) {
      const int32_t sx = NearestColumn(ax, i);
      // When enlarging, neighbouring target pixels share a source column and reuse v; at a step of
      // 0.5 every second read is saved.
      if (sx != column) {
        column = sx;
        v = s32 ? reinterpret_cast<const uint32_t*>(row)[sx] : row[sx];
      }
      if (s32) {
        Put32(out, i, t32, v);
      } else {
        Put8(out, i, t32, v);
      }
    }
  }
  return kStatusOk;
}

// Uses the same ResampleImages frame as CopyImage, with the nearest-neighbour routine for each
// kind of source.
gCStatus NearestImage(CImageBase* target, CImageBase* source) {
  return ResampleImages(
      target, source, [&](CImNavBase* nav) { return NearestRunLengthToNav(nav, source); },
      [](CImNavBase* nav, CImNavBase* from) { return NearestNav(nav, from); });
}
