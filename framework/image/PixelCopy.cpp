/*
 * Moves pixels between images and locked navigators: plain copies, depth conversion, run-length
 * decoding, cyclic shifts and tiling. Conversions take one row function from RowConverter per pair
 * of pixel sizes, so the depth is decided once and not per pixel. ConvertImage is the whole-image
 * path: it decompresses the target, hands a compressed source to DecodeRunLengthToNav and a raw
 * one to CopyNavPixels, then compresses the target again. Copies within one image depend on row
 * order, because source and target rows may be the same memory. Decoding moves the reading cursor
 * kept inside the source's plane, so two decodes of one image must not overlap in time.
 */
#include "framework/image/PixelCopy.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"

namespace {

// Goes through memcpy because a byte pointer into a row promises no alignment for T, and a cast
// pointer would also break the aliasing rules.
template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Callers name T explicitly: the argument's promoted type would otherwise decide how many bytes
// are written.
template <typename T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Channel sums of the colour channels; 32-bit pixels are bytes B, G, R, A in memory.
inline uint32_t Sum32(uint32_t s) { return (s & 255u) + ((s >> 8) & 255u) + ((s >> 16) & 255u); }
// Alpha, the top 16 bits, is left out. The largest sum is 3 * 65535 = 196605, well inside 32 bits.
inline uint32_t Sum64(uint64_t s) {
  return static_cast<uint32_t>((s & 0xFFFFu) + ((s >> 16) & 0xFFFFu) + ((s >> 32) & 0xFFFFu));
}
// Alpha is set to opaque. g must be at most 255, or it would spill into the next channel; 0x80
// gives 0xFF808080.
inline uint32_t Grey32(uint32_t g) { return 0xFF000000u | g << 16 | g << 8 | g; }
inline uint64_t Grey64(uint64_t g) { return UINT64_C(0xFFFF) << 48 | g << 32 | g << 16 | g; }

// Row converters for every pair the rule covers: tight loops with no per-pixel dispatch.
using RowFn = void (*)(uint8_t*, const uint8_t*, int32_t);

template <uint32_t Bytes>
void CopyRow(uint8_t* t, const uint8_t* s, int32_t n) {
  // memmove lets both rows overlap, and n is widened first so that the byte count is not computed
  // in 32 bits.
  std::memmove(t, s, static_cast<size_t>(n) * Bytes);
}

void Row8To16(uint8_t* t, const uint8_t* s, int32_t n) {
  // Multiplying by 257 repeats the byte in both halves (0x12 becomes 0x1212), so 255 reaches
  // exactly 65535.
  for (int32_t i = 0; i < n; ++i) Store<uint16_t>(t + 2 * i, static_cast<uint16_t>(s[i] * 257u));
}
void Row8To32(uint8_t* t, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) Store<uint32_t>(t + 4 * i, Grey32(s[i]));
}
void Row8To64(uint8_t* t, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) Store<uint64_t>(t + 8 * i, Grey64(s[i] * 257u));
}
void Row16To8(uint8_t* t, const uint8_t* s, int32_t n) {
  // Undoes the factor 257 exactly for widened bytes and rounds down otherwise: 4660 / 257 gives
  // 18.
  for (int32_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>(Load<uint16_t>(s + 2 * i) / 257u);
}
void Row16To32(uint8_t* t, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    Store<uint32_t>(t + 4 * i, Grey32(Load<uint16_t>(s + 2 * i) / 257u));
}
void Row16To64(uint8_t* t, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) Store<uint64_t>(t + 8 * i, Grey64(Load<uint16_t>(s + 2 * i)));
}
void Row32To8(uint8_t* t, const uint8_t* s, int32_t n) {
  // Plain mean of the three colour channels, rounded down; alpha is lost.
  for (int32_t i = 0; i < n; ++i) t[i] = static_cast<uint8_t>(Sum32(Load<uint32_t>(s + 4 * i)) / 3);
}
void Row32To16(uint8_t* t, const uint8_t* s, int32_t n) {
  // Multiplies before dividing to keep the fraction of the mean: a sum of 100 gives 25700 / 3 =
  // 8566, while 33 * 257 would give 8481. The maximum, 765 * 257 / 3, is 65535 and just fits.
  for (int32_t i = 0; i < n; ++i)
    Store<uint16_t>(t + 2 * i, static_cast<uint16_t>(Sum32(Load<uint32_t>(s + 4 * i)) * 257u / 3));
}
void Row32To64(uint8_t* t, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t p = Load<uint32_t>(s + 4 * i);
    uint64_t out = 0;
    // Widens each channel in its own place, alpha included, so transparency survives here, unlike
    // in the grey conversions.
    for (int c = 0; c < 4; ++c)
      out |= static_cast<uint64_t>(((p >> (8 * c)) & 255u) * 257u) << (16 * c);
    Store<uint64_t>(t + 8 * i, out);
  }
}
void Row64To8(uint8_t* t, const uint8_t* s, int32_t n) {
  // Dividing by 768 is the mean of three and the drop to 8 bits in one step; the maximum 196605 /
  // 768 gives 255.
  for (int32_t i = 0; i < n; ++i)
    t[i] = static_cast<uint8_t>(Sum64(Load<uint64_t>(s + 8 * i)) / 768);
}
void Row64To16(uint8_t* t, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    Store<uint16_t>(t + 2 * i, static_cast<uint16_t>(Sum64(Load<uint64_t>(s + 8 * i)) / 3));
}
void Row64To32(uint8_t* t, const uint8_t* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    const uint64_t p = Load<uint64_t>(s + 8 * i);
    uint32_t out = 0;
    // Keeps the high byte of each 16-bit channel, without rounding. This returns exactly the bytes
    // that Row32To64 widened.
    for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>((p >> (16 * c + 8)) & 255u) << (8 * c);
    Store<uint32_t>(t + 4 * i, out);
  }
}

// Maps bytes per pixel to a place in the converter table; 3 has none and gives -1.
int DepthIndex(uint32_t bytes) {
  switch (bytes) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 4:
      return 2;
    case 8:
      return 3;
    default:
      return -1;
  }
}

// Null for a pair the rule does not cover (anything with 24-bit pixels but 24 to 24).
RowFn RowConverter(uint32_t targetBytes, uint32_t sourceBytes) {
  if (targetBytes == 3 && sourceBytes == 3) return CopyRow<3>;
  static constexpr RowFn kTable[4][4] = {
      // to 8, 16, 32, 64 (columns) from 8, 16, 32, 64 (rows)
      {CopyRow<1>, Row8To16, Row8To32, Row8To64},
      {Row16To8, CopyRow<2>, Row16To32, Row16To64},
      {Row32To8, Row32To16, CopyRow<4>, Row32To64},
      {Row64To8, Row64To16, Row64To32, CopyRow<8>},
  };
  const int from = DepthIndex(sourceBytes);
  const int to = DepthIndex(targetBytes);
  if (from < 0 || to < 0) return nullptr;
  return kTable[from][to];
}

// The common precondition of the navigator functions: a null or unlocked navigator has no rows to
// touch.
bool Usable(const CImNavBase* nav) { return nav && nav->IsLocked(); }

bool SameSize(const CImNavBase* a, const CImNavBase* b) {
  return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
}

// Bytes of pixels in one row of the navigator's rectangle, not the distance between rows.
size_t RowLength(const CImNavBase* nav) {
  return static_cast<size_t>(nav->GetWidth()) * nav->GetBytesPerPixel();
}

// Navigators over image pixels (0, 0) to (w, h), whatever drawing origin the image has now.
IRect ImageRect(const CImageBase* image, int32_t width, int32_t height) {
  return RectOffsetBack(IRect{0, 0, width, height}, image->GetOrigin());
}

}  // namespace

// Returns false and leaves the target alone when the pair has no converter; a count of zero or
// less succeeds without work. Rows must not overlap when the pixels grow: going from 8 to 32 bits
// in place, the first write would destroy source pixels 1 to 3 before they are read.
bool ConvertRow(uint8_t* target, uint32_t targetBytes, const uint8_t* source, uint32_t sourceBytes,
                int32_t count) {
  const RowFn fn = RowConverter(targetBytes, sourceBytes);
  if (!fn) return false;
  if (count > 0) fn(target, source, count);
  return true;
}

// Looks up the converter on each call, so loops over a row are better served by ConvertRow.
bool ConvertPixel(uint8_t* target, uint32_t targetBytes, const uint8_t* source,
                  uint32_t sourceBytes) {
  return ConvertRow(target, targetBytes, source, sourceBytes, 1);
}

// Copies bytes from the top row down. The length comes from the target's depth and the source's
// depth is not compared, so the caller must ensure they match. Within one image this order suits a
// target above its source; a lower target needs the bottom-up path of CopyNavPixels.
gCStatus CopyNavRows(CImNavBase* target, CImNavBase* source) {
  if (!Usable(target) || !Usable(source)) return kStatusBadParameter;
  if (target->GetImage()->IsCompressed()) return kStatusBadParameter;
  // Tested before the sizes are compared, so an empty target succeeds whatever the source
  // measures.
  if (target->GetWidth() == 0 || target->GetHeight() == 0) return kStatusOk;
  if (!SameSize(target, source)) return kStatusBadParameter;
  const size_t length = RowLength(target);
  for (int32_t y = 0; y < target->GetHeight(); ++y)
    std::memmove(target->RowBytes(y), source->RowBytes(y), length);
  return kStatusOk;
}

// Chooses between a plain copy, a converting copy and an overlap-aware move inside one image.
// Sizes must match unless the target is empty.
gCStatus CopyNavPixels(CImNavBase* target, CImNavBase* source) {
  if (!Usable(target) || !Usable(source)) return kStatusBadParameter;
  if (target->GetWidth() == 0 || target->GetHeight() == 0) return kStatusOk;
  const bool sameDepth = target->GetBytesPerPixel() == source->GetBytesPerPixel();
  const bool sameImage = target->GetImage() == source->GetImage();
  // Top-down is right here: separate images share no rows, and a target above its source
  // overwrites only rows that have already been read.
  if (sameDepth && (!sameImage || target->GetRect().top < source->GetRect().top))
    return CopyNavRows(target, source);
  if (!SameSize(target, source)) return kStatusBadParameter;
  const int32_t height = target->GetHeight();
  if (!sameDepth) {
    const RowFn fn = RowConverter(target->GetBytesPerPixel(), source->GetBytesPerPixel());
    // A pair without a converter, such as 24 to 32 bits, leaves the target unchanged and still
    // answers kStatusOk.
    if (!fn) return kStatusOk;
    for (int32_t y = 0; y < height; ++y)
      fn(target->RowBytes(y), source->RowBytes(y), target->GetWidth());
    return kStatusOk;
  }
  // One image, the target on the source's row or lower: rows move from the bottom up when it is
  // lower, and each row's own move is overlap-safe.
  const size_t length = RowLength(target);
  // With source top 0, target top 2 and height 3, rows go 2 to 4, 1 to 3, 0 to 2. From the top
  // down, row 2 would be overwritten before it was read.
  if (target->GetRect().top > source->GetRect().top) {
    for (int32_t y = height - 1; y >= 0; --y)
      std::memmove(target->RowBytes(y), source->RowBytes(y), length);
  } else {
    for (int32_t y = 0; y < height; ++y)
      std::memmove(target->RowBytes(y), source->RowBytes(y), length);
  }
  return kStatusOk;
}

namespace {

// Decodes the top left part that both sizes share and leaves the rest of the target as it was.
// sourceBytes must equal the size of the plane's unit, since it selects the converter that reads
// the decoded row.
template <typename Plane>
gCStatus DecodePlaneToNav(CImNavBase* target, const Plane& plane, uint32_t sourceBytes) {
  const int32_t width = std::min(target->GetWidth(), plane.GetWidth());
  const int32_t height = std::min(target->GetHeight(), plane.GetHeight());
  const uint32_t targetBytes = target->GetBytesPerPixel();
  const RowFn fn = RowConverter(targetBytes, sourceBytes);
  if (!fn || width <= 0) return kStatusOk;
  using Unit = std::remove_cv_t<std::remove_pointer_t<decltype(plane.GetData())>>;
  Unit* scratch = nullptr;
  // With equal depths the units are decoded straight into the target row; otherwise one scratch
  // row holds them for the converter.
  if (targetBytes != sourceBytes) {
    scratch = static_cast<Unit*>(gCAlloc(static_cast<uint64_t>(width) * sizeof(Unit)));
    if (!scratch) return kStatusNoMemory;
  }
  for (int32_t y = 0; y < height; ++y) {
    Unit* row = scratch ? scratch : reinterpret_cast<Unit*>(target->RowBytes(y));
    // Seeks for every row because a target narrower than the plane stops reading before the row
    // ends, which leaves the cursor short of the next row.
    plane.SeekPixel(0, y);
    for (int32_t x = 0; x < width; ++x) row[x] = plane.ReadNext();
    if (scratch) fn(target->RowBytes(y), reinterpret_cast<const uint8_t*>(scratch), width);
  }
  gCFree(scratch);
  return kStatusOk;
}

}  // namespace

// The concrete image class decides the unit: 4 bytes for CImage, 1 for CImage8. A source that is
// not compressed or has no run-length copy ends in kStatusBadParameter, though an empty target has
// already returned kStatusOk.
gCStatus DecodeRunLengthToNav(CImNavBase* target, const CImageBase* source) {
  if (!Usable(target) || !source || !source->IsAllocated()) return kStatusBadParameter;
  if (target->GetWidth() == 0 || target->GetHeight() == 0) return kStatusOk;
  if (const auto* image = dynamic_cast<const CImage*>(source)) {
    if (image->GetRunLengthCopy() && image->IsCompressed())
      return DecodePlaneToNav(target, *image->GetRunLengthCopy(), 4);
  } else if (const auto* image8 = dynamic_cast<const CImage8*>(source)) {
    if (image8->GetRunLengthCopy() && image8->IsCompressed())
      return DecodePlaneToNav(target, *image8->GetRunLengthCopy(), 1);
  }
  return kStatusBadParameter;
}

// Converts the area both images share, from pixel (0, 0); target pixels beyond it keep their
// values. Missing, unallocated or empty images count as nothing to do and give kStatusOk.
gCStatus ConvertImage(CImageBase* target, const CImageBase* source) {
  if (!target || !source || !target->IsAllocated() || !source->IsAllocated()) return kStatusOk;
  if (target->GetWidth() == 0 || target->GetHeight() == 0 || source->GetWidth() == 0 ||
      source->GetHeight() == 0)
    return kStatusOk;
  const bool wasCompressed = target->IsCompressed();
  if (wasCompressed) {
    const gCStatus status = target->Decompress();
    if (status != 0) return status;
  }
  const int32_t width = std::min(target->GetWidth(), source->GetWidth());
  const int32_t height = std::min(target->GetHeight(), source->GetHeight());
  gCStatus status = kStatusOk;
  {
    const IRect targetRect = ImageRect(target, width, height);
    // The navigators live in this inner block so that they are destroyed before the target is
    // compressed again.
    CImNavBase targetNav(target, &targetRect);
    if (!targetNav.IsLocked()) {
      status = kStatusNoMemory;
    } else if (source->IsCompressed()) {
      status = DecodeRunLengthToNav(&targetNav, source);
    } else {
      // Reading locks the source too; nothing of it is written.
      CImageBase* readable = const_cast<CImageBase*>(source);
      const IRect sourceRect = ImageRect(source, width, height);
      CImNavBase sourceNav(readable, &sourceRect);
      status = sourceNav.IsLocked() ? CopyNavPixels(&targetNav, &sourceNav) : kStatusNoMemory;
    }
  }
  // Runs even after a failed copy, so the target gets its compressed state back; the copy's error
  // takes precedence over one from compressing.
  if (wasCompressed) {
    const gCStatus again = target->Compress();
    if (status == 0) status = again;
  }
  return status;
}

namespace {

// Writes `row` rotated right by l bytes into `out` (distinct rows): its last l bytes first.
inline void RotateInto(uint8_t* out, const uint8_t* row, size_t l, size_t r) {
  // With l two pixels and r three, ABCDE becomes DEABC. l may be 0, which copies the row
  // unchanged.
  std::memcpy(out, row + r, l);
  std::memcpy(out + l, row, r);
}

// Non-negative remainder, safe for every 32-bit value.
inline int64_t Modulo(int64_t v, int64_t m) {
  // The % operator takes the sign of the dividend: -1 % 10 is -1, which becomes 9.
  const int64_t r = v % m;
  return r < 0 ? r + m : r;
}

}  // namespace

// Shifts the rectangle cyclically in place: pixel (x, y) ends at x + offset.x and y + offset.y,
// wrapped at the edges. Offsets may be negative or larger than the rectangle.
gCStatus RollNav(CImNavBase* nav, const IPoint& offset) {
  if (!Usable(nav)) return kStatusBadParameter;
  const int32_t width = nav->GetWidth();
  const int32_t height = nav->GetHeight();
  // Nothing to shift by: a modulus of zero would be undefined.
  if (width <= 0 || height <= 0) return kStatusBadParameter;
  const int64_t dx = Modulo(offset.x, width);
  // The negated offset gives the row to read from: height 5 and offset 2 give k = 3, so row 0
  // takes row 3. Widening first keeps the negation of the smallest 32-bit value defined.
  const int64_t k = Modulo(-static_cast<int64_t>(offset.y), height);
  if (k == 0 && dx == 0) return kStatusOk;
  const size_t bytes = nav->GetBytesPerPixel();
  const size_t l = static_cast<size_t>(dx) * bytes;
  const size_t r = static_cast<size_t>(width - dx) * bytes;

  if (k == 0) {
    // Rows stay put; each turns in place around the smaller of its two parts.
    const bool keepFront = dx > width / 2;
    // For width 10 and dx 7, the front 3 pixels are set aside and 7 are moved. dx is not 0 here,
    // so the scratch is never empty.
    uint8_t* scratch = static_cast<uint8_t*>(gCAlloc(keepFront ? r : l));
    if (!scratch) return kStatusNoMemory;
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = nav->RowBytes(y);
      if (keepFront) {
        std::memcpy(scratch, row, r);
        // The part set aside must be saved before this move, which overwrites its place; memmove
        // is needed because the moved part can overlap itself.
        std::memmove(row, row + r, l);
        std::memcpy(row + l, scratch, r);
      } else {
        std::memcpy(scratch, row + r, l);
        std::memmove(row + l, row, r);
        std::memcpy(row, scratch, l);
      }
    }
    gCFree(scratch);
    return kStatusOk;
  }

  // Rows follow the cycles of the row shift: row i takes row i + k, so only one row is ever
  // held aside, plus a mark for each start row below k.
  uint8_t* saved = static_cast<uint8_t*>(gCAlloc(l + r));
  // Marks below k are enough: stepping by k must wrap past the height to close a cycle, and each
  // wrap lands on a row below k.
  uint8_t* marks = static_cast<uint8_t*>(gCAlloc(static_cast<uint64_t>(k)));
  if (!saved || !marks) {
    gCFree(saved);
    gCFree(marks);
    return kStatusNoMemory;
  }
  std::memset(marks, 0, static_cast<size_t>(k));
  // Each pass completes one cycle. For height 6 and k = 4, start 0 fills rows 0, 4, 2 and start 1
  // fills 1, 5, 3; starts 2 and 3 are then already marked.
  for (int64_t start = 0; start < k; ++start) {
    if (marks[start]) continue;
    marks[start] = 1;
    // The first step overwrites the start row, yet the last row of the cycle still needs its old
    // pixels.
    std::memcpy(saved, nav->RowBytes(static_cast<int32_t>(start)), l + r);
    int64_t row = start;
    for (;;) {
      const int64_t from = (row + k) % height;
      uint8_t* out = nav->RowBytes(static_cast<int32_t>(row));
      if (from == start) {
        RotateInto(out, saved, l, r);
        break;
      }
      // Row `from` still holds its old pixels, as it is written only in the next step. k lies
      // between 1 and height - 1, so the two rows differ, as memcpy requires.
      RotateInto(out, nav->RowBytes(static_cast<int32_t>(from)), l, r);
      if (from < k) marks[from] = 1;
      row = from;
    }
  }
  gCFree(saved);
  gCFree(marks);
  return kStatusOk;
}

// Fills the target with repeats of the source, converting between 8 and 32 bits where needed.
// `alignment` only sets which pattern pixel falls on the target's top left corner; other depths
// leave the target unchanged with kStatusOk.
gCStatus TileNav(CImNavBase* target, CImNavBase* source, uint32_t alignment) {
  if (!Usable(target) || !Usable(source)) return kStatusBadParameter;
  const int32_t bigW = target->GetWidth();
  const int32_t bigH = target->GetHeight();
  if (bigW == 0 || bigH == 0) return kStatusOk;
  const int32_t w = source->GetWidth();
  const int32_t h = source->GetHeight();
  // An empty pattern has nothing to repeat (and no modulus to take).
  if (w <= 0 || h <= 0 || alignment > 4) return kStatusBadParameter;
  const uint32_t tb = target->GetBytesPerPixel();
  const uint32_t sb = source->GetBytesPerPixel();
  if ((tb != 1 && tb != 4) || (sb != 1 && sb != 4)) return kStatusOk;
  const int32_t restW = bigW % w;
  const int32_t restH = bigH % h;
  int32_t sx0 = 0;
  int32_t sy0 = 0;
  // The remainders are smaller than the pattern, so each start stays within 0 to w - 1 or 0 to h -
  // 1. For a target width of 10 and w = 4, restW is 2 and case 1 starts at column 1.
  switch (alignment) {
    case 1:
      sx0 = w - restW - 1;
      break;
    case 2:
      sy0 = h - restH - 1;
      break;
    case 3:
      sx0 = w - restW - 1;
      sy0 = h - restH - 1;
      break;
    case 4:
      sx0 = w - restW / 2 - 1;
      sy0 = h - restH / 2 - 1;
      break;
    default:
      break;
  }
  // Never null here, since both depths were limited to 1 or 4 bytes above.
  const RowFn fn = RowConverter(tb, sb);
  for (int32_t y = 0; y < bigH; ++y) {
    const uint8_t* from =
        source->RowBytes(static_cast<int32_t>((sy0 + static_cast<int64_t>(y)) % h));
    uint8_t* out = target->RowBytes(y);
    int32_t x = 0;
    int32_t sx = sx0;
    // Whole stretches of the pattern row at a time.
    while (x < bigW) {
      // The first run ends at the pattern's edge and later ones start at column 0: width 10, w = 4
      // and start 1 give runs of 3, 4 and 3. sx stays below w, so each run advances x and the loop
      // ends.
      const int32_t run = std::min(w - sx, bigW - x);
      fn(out + static_cast<size_t>(x) * tb, from + static_cast<size_t>(sx) * sb, run);
      x += run;
      sx = 0;
    }
  }
  return kStatusOk;
}

// An image that does not lock gives kStatusNoMemory here, whereas TileNav answers
// kStatusBadParameter for an unlocked navigator.
gCStatus TileImage(CImageBase* target, CImageBase* source, uint32_t alignment) {
  CImNavBase sourceNav(source, nullptr);
  if (!sourceNav.IsLocked()) return kStatusNoMemory;
  CImNavBase targetNav(target, nullptr);
  if (!targetNav.IsLocked()) return kStatusNoMemory;
  return TileNav(&targetNav, &sourceNav, alignment);
}
