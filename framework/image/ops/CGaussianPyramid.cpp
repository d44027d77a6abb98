#include "framework/image/ops/CGaussianPyramid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- Reduction of one image into the next level ----

// The rolling window: five horizontally filtered rows of 16-bit values, `units` each (one value
// a column for 8-bit images, four for 32-bit ones: blue, green, red, alpha as in the pixel).
struct Window {
  uint16_t* rows[5];
  // Whether each row holds a column whose filtered alpha is 0.
  bool clear[5];
};

struct Weights {
  int32_t second, first, centre;
};

struct Reduction {
  const CImNavBase* from;
  CImNavBase* to;
  int32_t x0, x1;  // destination columns
  Weights horizontal, vertical;
  bool wide;      // 32-bit pixels
  bool standard;  // the kernel of a = 0.5, which the vector forms assume
};

inline uint32_t GaussianPyramidChannel(uint32_t p, int c) { return (p >> (8 * c)) & 255u; }

// Replaces the colour of every entry whose alpha is exactly 0 with the mean colour of those
// whose alpha exceeds 7, each weighted by alpha / 8 (when there are any). `alpha` and
// `colour[i][0..2]` are the entries' values.
void FillClearColours(const uint32_t alpha[5], uint32_t colour[5][3]) {
  uint64_t total = 0, sum[3] = {0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    if (alpha[i] <= 7) continue;
    const uint64_t w = alpha[i] / 8;
    total += w;
    for (int c = 0; c < 3; ++c) sum[c] += colour[i][c] * w;
  }
  if (total == 0) return;
  for (int i = 0; i < 5; ++i)
    if (alpha[i] == 0)
      for (int c = 0; c < 3; ++c) colour[i][c] = static_cast<uint32_t>(sum[c] / total);
}

// Horizontal filter of one source row into `out` for destination columns x0 .. x1 - 1.
void FilterRow8(const Reduction& r, const uint8_t* s, uint16_t* out) {
  const int32_t w = r.from->GetWidth();
  const Weights& k = r.horizontal;
  auto at = [&](int64_t c) -> uint32_t { return c >= 0 && c < w ? s[c] : 0u; };
  for (int32_t x = r.x0; x < r.x1; ++x) {
    const int64_t c = 2 * static_cast<int64_t>(x);
    out[x] = static_cast<uint16_t>(k.second * (at(c - 2) + at(c + 2)) +
                                   k.first * (at(c - 1) + at(c + 1)) + k.centre * at(c));
  }
}

// The taps of destination column x: left of the row they repeat column 0; on the right a
// missing 2x + 1 repeats 2x - 1 and a missing 2x + 2 repeats 2x.
inline int64_t Tap(int64_t x, int t, int32_t w) {
  const int64_t c = 2 * x + t;
  if (c < 0) return 0;
  if (c >= w) return t == 1 ? std::max<int64_t>(2 * x - 1, 0) : 2 * x;
  return c;
}

void FilterColumn32(const Reduction& r, const uint32_t* s, int32_t x, uint16_t* out) {
  const int32_t w = r.from->GetWidth();
  uint32_t alpha[5], colour[5][3];
  int zeros = 0;
  for (int t = 0; t < 5; ++t) {
    const uint32_t p = s[Tap(x, t - 2, w)];
    alpha[t] = p >> 24;
    for (int c = 0; c < 3; ++c) colour[t][c] = GaussianPyramidChannel(p, c);
    zeros += alpha[t] == 0;
  }
  uint16_t* o = out + 4 * static_cast<ptrdiff_t>(x);
  if (zeros == 5) {
    o[0] = o[1] = o[2] = o[3] = 0;
    return;
  }
  if (zeros > 0) FillClearColours(alpha, colour);
  const Weights& k = r.horizontal;
  for (int c = 0; c < 4; ++c) {
    auto v = [&](int t) { return c == 3 ? alpha[t] : colour[t][c]; };
    o[c] =
        static_cast<uint16_t>(k.second * (v(0) + v(4)) + k.first * (v(1) + v(3)) + k.centre * v(2));
  }
}

// Fills `out` for columns x0 .. x1 - 1; returns whether some filtered alpha is 0.
bool FilterRow32(const Reduction& r, const uint32_t* s, uint16_t* out) {
  const int32_t w = r.from->GetWidth();
  int32_t x = r.x0;
#if defined(__SSE2__)
  // Spans without a transparent pixel take the plain kernel on pairs of inner columns.
  bool opaque = r.standard;
  const int64_t last = std::min<int64_t>(2 * static_cast<int64_t>(r.x1) + 2, w);
  for (int64_t i = std::max<int64_t>(2 * static_cast<int64_t>(x) - 2, 0); opaque && i < last; ++i)
    opaque = s[i] >= 0x01000000u;
  if (opaque) {
    // Inner columns have all five taps in the row: 1 <= x and 2x + 2 <= w - 1.
    const int32_t inner0 = std::max(x, 1);
    const int32_t inner1 = w >= 3 ? std::min(r.x1, (w - 3) / 2 + 1) : x;
    for (; x < inner0 && x < r.x1; ++x) FilterColumn32(r, s, x, out);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 1 < inner1; x += 2) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * x - 1));
      const __m128i next = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + 2 * x + 3));
      const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
      const __m128i left = _mm_unpacklo_epi64(lo, hi);
      const __m128i centre = _mm_unpackhi_epi64(lo, hi);
      const __m128i right = _mm_unpacklo_epi64(hi, _mm_unpacklo_epi8(next, zero));
      // 64 (left + right) + 129 centre, below 65536 in every lane.
      const __m128i sum = _mm_add_epi16(_mm_slli_epi16(_mm_add_epi16(left, right), 6),
                                        _mm_add_epi16(_mm_slli_epi16(centre, 7), centre));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * static_cast<ptrdiff_t>(x)), sum);
    }
    for (; x < r.x1; ++x) FilterColumn32(r, s, x, out);
    return false;
  }
#endif
  bool clear = false;
  for (; x < r.x1; ++x) {
    FilterColumn32(r, s, x, out);
    clear = clear || out[4 * static_cast<ptrdiff_t>(x) + 3] == 0;
  }
  return clear;
}

void CombineColumn32(const Reduction& r, const Window& win, int32_t x, uint32_t* out) {
  uint32_t alpha[5], colour[5][3];
  int zeros = 0;
  for (int t = 0; t < 5; ++t) {
    const uint16_t* v = win.rows[t] + 4 * static_cast<ptrdiff_t>(x);
    alpha[t] = v[3];
    for (int c = 0; c < 3; ++c) colour[t][c] = v[c];
    zeros += alpha[t] == 0;
  }
  if (zeros == 5) {
    out[x] = 0;
    return;
  }
  if (zeros > 0) FillClearColours(alpha, colour);
  const Weights& k = r.vertical;
  uint32_t p = 0;
  for (int c = 0; c < 4; ++c) {
    auto v = [&](int t) -> uint64_t { return c == 3 ? alpha[t] : colour[t][c]; };
    const uint64_t sum = k.second * (v(0) + v(4)) + k.first * (v(1) + v(3)) + k.centre * v(2);
    p |= static_cast<uint32_t>(sum / 65536) << (8 * c);
  }
  out[x] = p;
}

void CombineRow32(const Reduction& r, const Window& win, uint32_t* out) {
  int32_t x = r.x0;
#if defined(__SSE2__)
  if (r.standard && !win.clear[0] && !win.clear[1] && !win.clear[2] && !win.clear[3] &&
      !win.clear[4]) {
    // (64 (R1 + R3) + 128 R2) / 65536 = floor((floor((R1 + R3) / 2) + R2) / 512), in lanes.
    for (; x + 1 < r.x1; x += 2) {
      auto load = [&](int t) {
        return _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(win.rows[t] + 4 * static_cast<ptrdiff_t>(x)));
      };
      const __m128i a = load(1), b = load(3), c = load(2);
      const __m128i q = _mm_add_epi16(_mm_and_si128(a, b), _mm_srli_epi16(_mm_xor_si128(a, b), 1));
      const __m128i m = _mm_add_epi16(_mm_and_si128(q, c), _mm_srli_epi16(_mm_xor_si128(q, c), 1));
      const __m128i bytes = _mm_srli_epi16(m, 8);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(bytes, bytes));
    }
  }
#endif
  for (; x < r.x1; ++x) CombineColumn32(r, win, x, out);
}

void CombineRow8(const Reduction& r, const Window& win, uint8_t* out) {
  const Weights& k = r.vertical;
  for (int32_t x = r.x0; x < r.x1; ++x) {
    auto v = [&](int t) -> uint64_t { return win.rows[t][x]; };
    out[x] = static_cast<uint8_t>(
        (k.second * (v(0) + v(4)) + k.first * (v(1) + v(3)) + k.centre * v(2)) / 65536);
  }
}

// Destination rows y0 .. y1 - 1, each from source rows 2y - 2 .. 2y + 2 (clamped), every
// source row filtered once into the slot (row mod 5) of the window.
void ReduceRows(const Reduction& r, int32_t y0, int32_t y1, uint16_t* scratch, size_t units) {
  const int32_t h = r.from->GetHeight();
  Window win;
  for (int t = 0; t < 5; ++t) {
    win.rows[t] = scratch + static_cast<size_t>(t) * units;
    win.clear[t] = false;
  }
  auto slot = [](int64_t row) { return static_cast<int>(((row % 5) + 5) % 5); };
  auto filter = [&](int64_t row) {
    const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(row, 0, h - 1));
    const int s = slot(row);
    if (r.wide) {
      win.clear[s] =
          FilterRow32(r, reinterpret_cast<const uint32_t*>(r.from->RowBytes(y)), win.rows[s]);
    } else {
      FilterRow8(r, r.from->RowBytes(y), win.rows[s]);
    }
  };
  for (int32_t y = y0; y < y1; ++y) {
    const int64_t top = 2 * static_cast<int64_t>(y) - 2;
    if (y == y0) {
      for (int t = 0; t < 5; ++t) filter(top + t);
    } else {
      filter(top + 3);
      filter(top + 4);
    }
    // The window's slots in row order.
    Window ordered;
    for (int t = 0; t < 5; ++t) {
      ordered.rows[t] = win.rows[slot(top + t)];
      ordered.clear[t] = win.clear[slot(top + t)];
    }
    if (r.wide) {
      CombineRow32(r, ordered, reinterpret_cast<uint32_t*>(r.to->RowBytes(y)));
    } else {
      CombineRow8(r, ordered, r.to->RowBytes(y));
    }
  }
}

// Units of a window row for a destination of `width` columns.
size_t WindowUnits(int32_t width, bool wide) { return static_cast<size_t>(width) * (wide ? 4 : 1); }

// Bands of destination rows on the worker pool, each with a window of its own.
struct Band {
  const Reduction* r;
  int32_t y0, y1;
  uint16_t* scratch;
  size_t units;
};

uint32_t RunBand(void* object, uint64_t) {
  const Band& b = *static_cast<const Band*>(object);
  ReduceRows(*b.r, b.y0, b.y1, b.scratch, b.units);
  return 0;
}

// Levels this small are reduced on the calling thread.
constexpr int64_t kMinBandedPixels = 65536;

// False when the bands' windows cannot be had; nothing is written then.
bool ReduceBanded(const Reduction& r, int32_t y0, int32_t y1, size_t units) {
  const uint32_t bands = std::min<uint32_t>(WorkerJob::BandCount(), WorkerJob::kMaxBands);
  const int32_t rows = y1 - y0;
  if (bands < 2 || rows < static_cast<int32_t>(2 * bands) ||
      static_cast<int64_t>(rows) * (r.x1 - r.x0) < kMinBandedPixels)
    return false;
  const uint64_t windowUnits = 5 * static_cast<uint64_t>(units);
  auto* scratch = static_cast<uint16_t*>(gCAlloc(windowUnits * bands * sizeof(uint16_t)));
  if (!scratch) return false;
  Band band[WorkerJob::kMaxBands];
  const int32_t per = (rows + static_cast<int32_t>(bands) - 1) / static_cast<int32_t>(bands);
  WorkerJob group;
  group.Init();
  for (uint32_t i = 0; i < bands; ++i) {
    band[i] = {&r, y0 + static_cast<int32_t>(i) * per,
               std::min(y1, y0 + static_cast<int32_t>(i + 1) * per), scratch + i * windowUnits,
               units};
    if (band[i].y0 >= band[i].y1) continue;
    if (group.Queue(&RunBand, &band[i], 0) != 0) RunBand(&band[i], 0);
  }
  group.Wait();
  group.Destroy();
  gCFree(scratch);
  return true;
}

CImageBase* MakeImage(uint32_t bits, int32_t width, int32_t height) {
  CImageBase* image = nullptr;
  switch (bits) {
    case 8:
      image = new CImage8(width, height);
      break;
    case 16:
      image = new CImage16(width, height);
      break;
    case 32:
      image = new CImage(width, height);
      break;
    default:
      return nullptr;
  }
  return image;
}

bool HasPixels(const CImageBase* image) {
  return image && image->IsAllocated() && image->GetPixels() != nullptr;
}

IRect Clip(const IRect& r, int32_t width, int32_t height) {
  return {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width),
          std::min(r.bottom, height)};
}
bool IsEmptyArea(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Destination columns (or rows) a changed source span [first, end) reaches through the
// five-tap filter: those x with |c - 2x| <= 2 for some changed c.
inline void Reach(int32_t first, int32_t end, int32_t size, int32_t& from, int32_t& to) {
  from = std::max((first + 1) / 2 - 1, 0);
  to = std::min((end + 1) / 2 + 1, size);
}

}  // namespace

CGaussianPyramid::CGaussianPyramid() {
  const float c = 0.25f - a_ / 2.0f;
  horizontal_.second = RoundHalfAway(c * 257.0f);
  horizontal_.first = 64;
  horizontal_.centre = 129 - 2 * horizontal_.second;
  vertical8_.second = RoundHalfAway(c * (c + 1.0f) * 256.0f);
  vertical8_.first = RoundHalfAway((c + 1.0f) * 64.0f);
  vertical8_.centre = (128 - vertical8_.first) * 2 - vertical8_.second;
  vertical32_.second = RoundHalfAway(c * 256.0f);
  vertical32_.first = 64;
  vertical32_.centre = (64 - vertical32_.second) * 2;
}

CGaussianPyramid::~CGaussianPyramid() { Clear(); }

void CGaussianPyramid::Clear() {
  for (int32_t i = 0; i < kMaxLevels; ++i) {
    delete levels_[i];
    levels_[i] = nullptr;
    delete second_[i];
    second_[i] = nullptr;
  }
  delete scratch_;
  scratch_ = nullptr;
  levelCount_ = secondCount_ = 0;
  sourceWidth_ = sourceHeight_ = 0;
}

gCStatus CGaussianPyramid::MakeScratch(const CImageBase* source) {
  const int32_t width = source->GetWidth() + 1;
  if (scratch_ && (scratch_->GetWidth() != width || scratch_->GetHeight() != 5 ||
                   scratch_->GetBitsPerPixel() != source->GetBitsPerPixel())) {
    delete scratch_;
    scratch_ = nullptr;
  }
  if (!scratch_) {
    scratch_ = MakeImage(source->GetBitsPerPixel(), width, 5);
    if (!HasPixels(scratch_)) return kStatusNoMemory;
  }
  return kStatusOk;
}

gCStatus CGaussianPyramid::Reduce(CImageBase* from, CImageBase* to, const IRect& rect,
                                  IRect* updated) {
  *updated = IRect{};
  if (!from || !to || !scratch_ || from->GetBitsPerPixel() != to->GetBitsPerPixel() ||
      scratch_->GetBitsPerPixel() != from->GetBitsPerPixel())
    return kStatusBadParameter;
  CImNavBase source(from, nullptr), target(to, nullptr), window(scratch_, nullptr);
  if (!source.IsLocked() || !target.IsLocked() || !window.IsLocked()) return kStatusNoMemory;
  const uint32_t bits = from->GetBitsPerPixel();
  Reduction r;
  r.from = &source;
  r.to = &target;
  r.wide = bits == 32;
  r.horizontal = {horizontal_.second, horizontal_.first, horizontal_.centre};
  const Kernel& v = r.wide ? vertical32_ : vertical8_;
  r.vertical = {v.second, v.first, v.centre};
  r.standard = horizontal_.second == 0 && horizontal_.first == 64 && horizontal_.centre == 129 &&
               v.second == 0 && v.first == 64 && v.centre == 128;
  int32_t y0, y1;
  Reach(rect.left, rect.right, target.GetWidth(), r.x0, r.x1);
  Reach(rect.top, rect.bottom, target.GetHeight(), y0, y1);
  *updated = IRect{r.x0, y0, r.x1, y1};
  // Only 8- and 32-bit levels are filtered.
  if (bits != 8 && bits != 32) return kStatusOk;
  if (r.x0 >= r.x1 || y0 >= y1) return kStatusOk;
  const size_t units = WindowUnits(target.GetWidth(), r.wide);
  if (ReduceBanded(r, y0, y1, units)) return kStatusOk;
  // The scratch image holds the five rows of 16-bit values: (width + 1) pixels of the source's
  // depth a row leave room for them all.
  ReduceRows(r, y0, y1, reinterpret_cast<uint16_t*>(window.GetFirst()), units);
  return kStatusOk;
}

gCStatus CGaussianPyramid::Build(CImageBase* source) {
  Clear();
  if (!source) return kStatusOk;
  if (!HasPixels(source)) return kStatusDamaged;
  int32_t w = source->GetWidth(), h = source->GetHeight();
  sourceWidth_ = w;
  sourceHeight_ = h;
  if (w < 1 || h < 1) return kStatusDamaged;
  if (w < 2 && h < 2) return kStatusOk;
  const uint32_t bits = source->GetBitsPerPixel();
  while (levelCount_ < kMaxLevels) {
    w = (w + 1) / 2;
    h = (h + 1) / 2;
    levels_[levelCount_] = MakeImage(bits, w, h);
    if (!HasPixels(levels_[levelCount_])) return kStatusNoMemory;
    ++levelCount_;
    if (w < 2 || h < 2) break;
  }
  if (MakeScratch(source) != 0) return kStatusNoMemory;
  IRect whole{0, 0, source->GetWidth(), source->GetHeight()};
  CImageBase* from = source;
  for (int32_t i = 0; i < levelCount_; ++i) {
    IRect updated;
    const gCStatus status = Reduce(from, levels_[i], whole, &updated);
    if (status != 0) return status;
    from = levels_[i];
    whole = IRect{0, 0, from->GetWidth(), from->GetHeight()};
  }
  delete scratch_;
  scratch_ = nullptr;
  return kStatusOk;
}

gCStatus CGaussianPyramid::UpdateRect(CImageBase* source, IRect* rect) {
  if (!source) return kStatusOk;
  if (!HasPixels(source)) return kStatusDamaged;
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  if (w < 1 || h < 1) return kStatusDamaged;
  if (w < 2 && h < 2) return kStatusOk;
  IRect local = rect ? *rect : IRect{0, 0, w, h};
  local = Clip(local, w, h);
  if (rect) *rect = local;
  if (IsEmptyArea(local)) return kStatusOk;
  // Levels made for another size would be written past their ends: build them afresh.
  if (w != sourceWidth_ || h != sourceHeight_ || levelCount_ == 0) return Build(source);
  if (MakeScratch(source) != 0) return kStatusNoMemory;
  CImageBase* from = source;
  for (int32_t i = 0; i < levelCount_; ++i) {
    IRect updated;
    const gCStatus status = Reduce(from, levels_[i], local, &updated);
    if (status != 0) return status;
    local = updated;
    if (rect) *rect = local;
    if (IsEmptyArea(local)) break;
    from = levels_[i];
  }
  return kStatusOk;
}

CImageBase* CGaussianPyramid::GetLevel(int32_t index) const {
  return index >= 0 && index < levelCount_ ? levels_[index] : nullptr;
}

int32_t CGaussianPyramid::LevelIndexForScale(float scale) const {
  if (std::isnan(scale) || scale < 0.0f) return -1;
  const float ratio = std::log(1.0f / scale) / std::log(2.0f);
  // A scale of 0, or one whose inverse is past the reals, is below every level.
  if (!std::isfinite(ratio)) return ratio > 0.0f ? levelCount_ - 1 : -1;
  const int32_t index = SaturateToInt32(ratio) - 1;
  return std::min(levelCount_ - 1, index);
}

CImageBase* CGaussianPyramid::GetLevelForScale(float scale) const {
  return GetLevel(LevelIndexForScale(scale));
}
