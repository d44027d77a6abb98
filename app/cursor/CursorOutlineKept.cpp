// The lit band of the outline last drawn, kept so that each repaint of it only styles pixels.
#include <algorithm>
#include <cstring>

#include "app/cursor/detail/OutlineKept.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"

namespace {

// Stores an outline's pixels with their light sums in five parallel columns, plus an index of
// where each row starts. Make empties the store, draws the shape over the whole image, receives
// the pixels through Add as batches are flushed, builds the row index and records the shape last.
// Holds tells whether the store still matches a shape and its lights; Paint then styles the part
// under a clip. AskedAgain keeps its own record of the last request, which Forget leaves alone.
bool SameLight(const CKV3Renderer::Light& a, const CKV3Renderer::Light& b) {
  const auto same = [](const FVector3& p, const FVector3& q) {
    return p.x == q.x && p.y == q.y && p.z == q.z;
  };
  return a.colour == b.colour && same(a.halfVector, b.halfVector) &&
         same(a.direction, b.direction) && a.exponentInt == b.exponentInt &&
         a.strengthInt == b.strengthInt && a.exponent == b.exponent && a.strength == b.strength;
}

bool SameShape(const OutlineKeptShape& a, const OutlineKeptShape& b) {
  if (a.kind != b.kind || a.width != b.width || a.height != b.height) return false;
  for (int i = 0; i < 6; ++i)
    if (a.values[i] != b.values[i]) return false;
  return true;
}

}  // namespace

// Lights are compared by position, so the same lights in another order count as a change.
bool OutlineKept::SameLights(const CKV3Renderer& lights) const {
  const gCArray<CKV3Renderer::Light>& now = lights.GetLights();
  if (now.Count() != lights_.Count()) return false;
  for (int32_t i = 0; i < now.Count(); ++i)
    if (!SameLight(now[i], lights_[i])) return false;
  return true;
}

// Kind 0 marks an empty store. After Forget or a failed Make nothing matches, not even a shape
// whose own kind is 0.
bool OutlineKept::Holds(const OutlineKeptShape& shape, const CKV3Renderer& lights) const {
  return shape_.kind != 0 && SameShape(shape, shape_) && SameLights(lights);
}

OutlineKept::~OutlineKept() {
  gCFree(block_);
  gCFree(rows_);
}

// True only when the same shape comes back in a different frame from its first request. A shape
// first asked for in frame 7 gives false, again in frame 7 false, in frame 8 true; another shape
// starts over.
bool OutlineKept::AskedAgain(const OutlineKeptShape& shape, uint32_t frame) {
  if (asked_.kind != 0 && SameShape(shape, asked_)) return frame != askedFrame_;
  asked_ = shape;
  askedFrame_ = frame;
  return false;
}

// The buffers and their capacities stay, so the next Make can fill them without allocating.
void OutlineKept::Forget() {
  shape_ = OutlineKeptShape{};
  count_ = 0;
  rowCount_ = 0;
  (void)lights_.RemoveAll();
  failed_ = false;
}

bool OutlineKept::Grow(int32_t capacity) {
  const uint64_t n = static_cast<uint64_t>(capacity);
  // One block holds all five columns at 28 bytes a pixel. The 64-bit columns come first, which
  // keeps them aligned for any capacity: for 1024 pixels diffuse starts at byte 0, spec at 8192,
  // xs at 16384, ys at 20480 and coverage at 24576.
  void* block = gCAlloc(n * (2 * sizeof(int64_t) + 3 * sizeof(int32_t)));
  if (block == nullptr) return false;
  auto* wide = static_cast<int64_t*>(block);
  auto* narrow = reinterpret_cast<int32_t*>(wide + 2 * n);
  int32_t* columns[3] = {narrow, narrow + n, narrow + 2 * n};
  const auto move = [this](void* to, const void* from, size_t size) {
    // An empty store has nothing to carry over, and memcpy may not be given a null source even for
    // a size of zero.
    if (count_ > 0) std::memcpy(to, from, size * static_cast<size_t>(count_));
  };
  move(wide, diffuse_, sizeof(int64_t));
  move(wide + n, spec_, sizeof(int64_t));
  move(columns[0], xs_, sizeof(int32_t));
  move(columns[1], ys_, sizeof(int32_t));
  move(columns[2], coverage_, sizeof(int32_t));
  // Freed only after the copies, since the old column pointers lead into this block.
  gCFree(block_);
  block_ = block;
  diffuse_ = wide;
  spec_ = wide + n;
  xs_ = columns[0];
  ys_ = columns[1];
  coverage_ = columns[2];
  capacity_ = capacity;
  return true;
}

void OutlineKept::Add(const int32_t* xs, const int32_t* ys, const int32_t* coverage,
                      const int64_t* diffuse, const int64_t* spec, int32_t n) {
  if (failed_ || n <= 0) return;
  // Compared by subtraction, because count_ + n could overflow.
  if (count_ > capacity_ - n) {
    // Doubling keeps reallocations rare: 1024 stored and 64 more ask for 2048. Past a quarter of
    // INT32_MAX the store refuses to grow.
    const int32_t want = count_ <= INT32_MAX / 4 ? std::max(count_ * 2, count_ + n) : -1;
    if (want < 0 || !Grow(std::max(want, 1024))) {
      // Stays set until Forget, so later batches are dropped too and Make discards the whole band
      // instead of keeping one with a hole.
      failed_ = true;
      return;
    }
  }
  const auto copy = [this, n](auto* to, const auto* from) {
    std::memcpy(to + count_, from, sizeof(*from) * static_cast<size_t>(n));
  };
  copy(xs_, xs);
  copy(ys_, ys);
  copy(coverage_, coverage);
  copy(diffuse_, diffuse);
  copy(spec_, spec);
  count_ += n;
}

bool OutlineKept::Make(const OutlineKeptShape& shape, const OutlinePaint& paint,
                       void (*draw)(OutlinePaint& paint, const void* context),
                       const void* context) {
  Forget();
  const CKV3Renderer& lights = OutlineLights(paint);
  // Room is reserved up front, and on failure the store is left empty.
  if (lights_.Reserve(lights.GetLights().Count()) != kStatusOk) return false;
  for (const CKV3Renderer::Light& light : lights.GetLights()) (void)lights_.Add(light);
  // The band over the whole image, whichever clip asked first.
  OutlinePaint whole;
  whole.image = paint.image;
  whole.area = IRect{0, 0, shape.width, shape.height};
  whole.renderer = paint.renderer;
  whole.lightMap = paint.lightMap;
  // With keeping set, FlushOutlinePixels hands its lit batch to Add and leaves the image
  // untouched.
  whole.keeping = this;
  draw(whole, context);
  // The last batch may still be waiting, so it must be flushed before count_ is read.
  FlushOutlinePixels(whole);
  const int32_t n = count_;
  // The drawings go row by row from the top: each row's pixels follow one another.
  bool ordered = true;
  // The order is strict, so a pixel visited twice is refused as well. Paint needs each row
  // contiguous and sorted by x.
  for (int32_t i = 1; i < n && ordered; ++i)
    ordered = ys_[i] > ys_[i - 1] || (ys_[i] == ys_[i - 1] && xs_[i] > xs_[i - 1]);
  if (failed_ || !ordered) {
    Forget();
    return false;
  }
  top_ = n > 0 ? ys_[0] : 0;
  const int32_t rows = n > 0 ? ys_[n - 1] - top_ + 1 : 0;
  if (rows + 1 > rowCapacity_) {
    auto* grown = static_cast<int32_t*>(gCAlloc(sizeof(int32_t) * static_cast<uint64_t>(rows + 1)));
    if (grown == nullptr) {
      Forget();
      return false;
    }
    // The old index is not copied, as every entry is written again below.
    gCFree(rows_);
    rows_ = grown;
    rowCapacity_ = rows + 1;
  }
  // Entry r is the first pixel at or below row top_ + r, with one extra entry as the end. Rows 5,
  // 5, 7 give top_ 5 and entries 0, 2, 2, 3; the equal pair marks row 6 as empty.
  int32_t i = 0;
  for (int32_t r = 0; r <= rows; ++r) {
    while (i < n && ys_[i] < top_ + r) ++i;
    rows_[r] = i;
  }
  rowCount_ = rows + 1;
  // Set last, so that Holds cannot match a band that was only partly built.
  shape_ = shape;
  return true;
}

void OutlineKept::Paint(OutlinePaint& paint) const {
  if (paint.image == nullptr || rowCount_ < 2 || count_ == 0) return;
  const IRect& clip = paint.area;
  const int32_t first = std::max(clip.top, top_);
  // The clip's bottom is exclusive, and so is the row after the band's last.
  const int32_t last = std::min(clip.bottom, top_ + rowCount_ - 1);
  // Each row's pixels under the clip lie side by side in the store. Where whole rows are under
  // it the runs join and are styled where they lie; short runs of rows the clip cuts are
  // gathered into one batch first, so the style still takes eight at a time.
  constexpr int32_t kBatch = OutlinePaint::kBatch;
  int32_t xs[kBatch], ys[kBatch], coverage[kBatch];
  int64_t diffuse[kBatch], spec[kBatch];
  int32_t gathered = 0;
  const auto flush = [&]() {
    StyleLitOutlinePixels(*paint.image, xs, ys, coverage, diffuse, spec, gathered);
    gathered = 0;
  };
  const auto style = [&](int32_t from, int32_t to) {
    // A long run may be styled ahead of pixels gathered earlier: no pixel occurs twice, so the
    // order does not show.
    if (to - from >= kBatch) {
      StyleLitOutlinePixels(*paint.image, xs_ + from, ys_ + from, coverage_ + from, diffuse_ + from,
                            spec_ + from, to - from);
      return;
    }
    for (int32_t i = from; i < to; ++i) {
      if (gathered == kBatch) flush();
      xs[gathered] = xs_[i];
      ys[gathered] = ys_[i];
      coverage[gathered] = coverage_[i];
      diffuse[gathered] = diffuse_[i];
      spec[gathered] = spec_[i];
      ++gathered;
    }
  };
  int32_t from = 0, to = 0;
  for (int32_t y = first; y < last; ++y) {
    int32_t lo = rows_[y - top_], hi = rows_[y - top_ + 1];
    while (lo < hi && xs_[lo] < clip.left) ++lo;
    while (hi > lo && xs_[hi - 1] >= clip.right) --hi;
    if (lo == hi) continue;
    // A row that starts where the last run ended extends it: uncut rows 0 to 2 and 2 to 4 become
    // one run 0 to 4. Otherwise the finished run is styled and a new one begins.
    if (lo != to) {
      style(from, to);
      from = lo;
    }
    to = hi;
  }
  // The loop styles a run only when the next one breaks from it, so the last is still open here.
  style(from, to);
  flush();
}
