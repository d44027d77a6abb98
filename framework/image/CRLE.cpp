#include "framework/image/CRLE.h"

#include <algorithm>
#include <cstring>

#include "framework/core/PointRect.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

int64_t RunLengthCodeLimit(int32_t width, int32_t height) {
  const float units = static_cast<float>(static_cast<int64_t>(width) * height);
  return RoundHalfAway(0.8f * units);
}

namespace {

constexpr uint32_t kLiteral32 = 0x80000000u;
constexpr uint8_t kLiteral8 = 0x80u;
constexpr uint32_t kMaxCount8 = 126;
constexpr uint32_t kMaxCount32 = 0x7FFFFFFFu;
// Planes this narrow or short are never worth coding.
constexpr int32_t kMinCodedSide = 9;

// Fully transparent pixels are all alike, whatever colour they carry.
inline bool SamePixel(uint32_t a, uint32_t b) {
  return a == b || (a < 0x1000000u && b < 0x1000000u);
}

// One row as the coders see it: a unit per column and the equality that joins runs.
struct Row32 {
  const uint32_t* row;
  uint32_t At(int32_t x) const { return row[x]; }
  static bool Same(uint32_t a, uint32_t b) { return SamePixel(a, b); }
};

struct RowByte {
  const uint8_t* row;
  uint32_t At(int32_t x) const { return row[x]; }
  static bool Same(uint32_t a, uint32_t b) { return a == b; }
};

// One byte of each pixel of a 32-bit row.
struct RowChannel {
  const uint32_t* row;
  int shift;
  uint32_t At(int32_t x) const { return (row[x] >> shift) & 255u; }
  static bool Same(uint32_t a, uint32_t b) { return a == b; }
};

// Splits a row into packets exactly as the coders write them. `emit`(run, x, n) returns false
// to stop the walk early; the walk then returns false too.
template <typename Row, typename Emit>
bool WalkRow(const Row& row, int32_t width, uint32_t maxCount, Emit&& emit) {
  int32_t x = 0;
  while (x < width) {
    if (x == width - 1) {
      if (!emit(false, x, 1u)) return false;
      ++x;
      continue;
    }
    const uint32_t first = row.At(x);
    uint32_t n = 1;
    while (x + static_cast<int64_t>(n) < width && n < maxCount && Row::Same(row.At(x + n), first))
      ++n;
    if (n >= 2) {
      if (!emit(true, x, n)) return false;
      x += static_cast<int32_t>(n);
      continue;
    }
    // A literal ends on the first pixel of a following equal pair, or at the row's end.
    uint32_t length = 1;
    while (x + static_cast<int64_t>(length) - 1 < width - 1 && length < maxCount &&
           !Row::Same(row.At(x + length - 1), row.At(x + length)))
      ++length;
    if (!emit(false, x, length)) return false;
    x += static_cast<int32_t>(length);
  }
  return true;
}

// The coded size in units, or width x height when coding would not pay (or the plane is too
// small to try). The walk gives up as soon as the size cannot stay below the raw size.
template <typename MakeRow>
uint64_t MeasureRows(int32_t width, int32_t height, uint32_t maxCount, uint64_t tableUnits,
                     MakeRow&& makeRow) {
  const int64_t n = static_cast<int64_t>(width) * height;
  if (width < kMinCodedSide || height < kMinCodedSide) return static_cast<uint64_t>(n);
  int64_t size = static_cast<int64_t>(tableUnits);
  if (size >= n) return static_cast<uint64_t>(n);
  for (int32_t y = 0; y < height; ++y) {
    if (size >= n - 4) return static_cast<uint64_t>(n);
    const bool whole = WalkRow(makeRow(y), width, maxCount, [&](bool run, int32_t, uint32_t len) {
      if (run) {
        if (size >= n - 2) return false;
        size += 2;
      } else {
        if (size >= n - static_cast<int64_t>(len) - 2) return false;
        size += 1 + static_cast<int64_t>(len);
      }
      return true;
    });
    if (!whole) return static_cast<uint64_t>(n);
  }
  return static_cast<uint64_t>(size < n - 10 ? size + 1 : n);
}

inline void PutLittle32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetLittle32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes the row table and the packets of every row into `data` (capacity units);
// kStatusBadParameter when a packet would not fit.
template <typename Unit, typename MakeRow>
gCStatus WriteRows(Unit* data, uint64_t capacity, int32_t width, int32_t height, uint32_t maxCount,
                   MakeRow&& makeRow) {
  constexpr bool kBytes = sizeof(Unit) == 1;
  const uint64_t tableUnits = kBytes ? 4u * static_cast<uint64_t>(height) : height;
  if (tableUnits > capacity) return kStatusBadParameter;
  uint64_t pos = tableUnits;
  for (int32_t y = 0; y < height; ++y) {
    if constexpr (kBytes) {
      PutLittle32(data + 4 * static_cast<uint64_t>(y), static_cast<uint32_t>(pos));
    } else {
      data[y] = static_cast<Unit>(pos);
    }
    const auto row = makeRow(y);
    const bool fitted = WalkRow(row, width, maxCount, [&](bool run, int32_t x, uint32_t n) {
      const uint64_t need = run ? 2u : 1u + n;
      if (capacity - pos < need) return false;
      if (run) {
        data[pos++] = static_cast<Unit>(n);
        data[pos++] = static_cast<Unit>(row.At(x));
      } else {
        data[pos++] = static_cast<Unit>(n | (kBytes ? kLiteral8 : kLiteral32));
        for (uint32_t i = 0; i < n; ++i) data[pos++] = static_cast<Unit>(row.At(x + i));
      }
      return true;
    });
    if (!fitted) return kStatusBadParameter;
  }
  // The reader looks one unit past the last packet for a header: that unit must be there.
  if (pos >= capacity) return kStatusBadParameter;
  return kStatusOk;
}

// Packet header fields of either unit size.
inline void ReadHeader(uint32_t header, bool bytes, uint32_t& literal, uint32_t& count) {
  if (bytes) {
    literal = (header & kLiteral8) ? 1u : 0u;
    count = header & 0x7Fu;
  } else {
    literal = (header & kLiteral32) ? 1u : 0u;
    count = header & 0x7FFFFFFFu;
  }
}

// Puts a cursor on pixel x of a coded row whose first packet is at `p`.
template <typename Unit, typename Cursor>
void SeekCoded(const Unit* p, int32_t width, int32_t x, Cursor& cursor) {
  constexpr bool kBytes = sizeof(Unit) == 1;
  int64_t acc = 0;
  while (acc < width) {
    uint32_t literal = 0;
    uint32_t n = 0;
    ReadHeader(*p, kBytes, literal, n);
    if (n == 0) return;  // not a packet of ours: leave the cursor alone
    if (acc + n >= static_cast<int64_t>(x) + 1) {
      const uint32_t into = static_cast<uint32_t>(x - acc);
      cursor.remaining = n - into;
      cursor.inLiteral = literal;
      cursor.at = literal ? p + 1 + into : p + 1;
      return;
    }
    acc += n;
    p += literal ? n + 1 : 2;
  }
}

template <typename Unit, typename Cursor>
Unit ReadCoded(Cursor& cursor) {
  constexpr bool kBytes = sizeof(Unit) == 1;
  const Unit value = *cursor.at;
  --cursor.remaining;
  if (cursor.inLiteral) ++cursor.at;
  if (cursor.remaining == 0) {
    // The next header follows the literal's last pixel or the run's value.
    const Unit* header = cursor.inLiteral ? cursor.at : cursor.at + 1;
    ReadHeader(*header, kBytes, cursor.inLiteral, cursor.remaining);
    cursor.at = header + 1;
  }
  return value;
}

}  // namespace

// ---- What both planes share ----

template <typename Unit>
uint64_t CRunLengthPlane<Unit>::RowStart(int32_t y) const {
  if constexpr (sizeof(Unit) == 1) {
    return GetLittle32(this->GetData() + 4 * static_cast<uint64_t>(y));
  } else {
    return this->GetData()[y];
  }
}

template <typename Unit>
void CRunLengthPlane<Unit>::SeekPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !this->GetData()) return;
  if (!coded_) {
    cursor_.at = this->GetData() + static_cast<uint64_t>(width_) * static_cast<uint64_t>(y) +
                 static_cast<uint64_t>(x);
    return;
  }
  SeekCoded(this->GetData() + RowStart(y), width_, x, cursor_);
}

template <typename Unit>
Unit CRunLengthPlane<Unit>::ReadNext() const {
  if (!cursor_.at) return 0;
  if (!coded_) return *cursor_.at++;
  return ReadCoded<Unit>(cursor_);
}

template <typename Unit>
void CRunLengthPlane<Unit>::DecodeRow(int32_t y, Unit* out) const {
  if (y < 0 || y >= height_ || width_ <= 0 || !this->GetData()) return;
  // The plane's units are in memory, so a row and its offset fit a size_t.
  const auto width = static_cast<size_t>(width_);
  if (!coded_) {
    std::memcpy(out, this->GetData() + width * static_cast<size_t>(y), width * sizeof(Unit));
    return;
  }
  const Unit* p = this->GetData() + RowStart(y);
  const Unit* end = this->GetData() + this->GetSize();
  size_t x = 0;
  while (x < width && p < end) {
    uint32_t literal = 0;
    uint32_t count = 0;
    ReadHeader(*p, sizeof(Unit) == 1, literal, count);
    if (count == 0) break;
    const size_t n = std::min<size_t>(count, width - x);
    const size_t units = literal ? 1 + static_cast<size_t>(count) : 2;
    if (static_cast<size_t>(end - p) < (literal ? 1 + n : 2)) break;
    if (literal) {
      std::memcpy(out + x, p + 1, n * sizeof(Unit));
    } else {
      std::fill(out + x, out + x + n, p[1]);
    }
    x += n;
    // A packet reaching past the row's end ends it; the next row has packets of its own.
    if (x == width || static_cast<size_t>(end - p) < units) break;
    p += units;
  }
  if (x < width) std::fill(out + x, out + width, Unit{0});
}

template <typename Unit>
void CRunLengthPlane<Unit>::Discard() {
  this->SetSize(0, 1);
  width_ = height_ = 0;
  coded_ = 0;
  cursor_ = Cursor{};
}

template <typename Unit>
template <typename CopyRow, typename Code>
gCStatus CRunLengthPlane<Unit>::Store(int32_t width, int32_t height, uint64_t m, CopyRow&& copyRow,
                                      Code&& code) {
  // Whatever the plane held goes: its units no longer match the new shape.
  coded_ = 0;
  SetShape(width, height);
  if (static_cast<int64_t>(m) >= RunLengthCodeLimit(width, height)) {
    const uint64_t w = static_cast<uint64_t>(width);
    if (!this->SetSize(w * static_cast<uint64_t>(height), 1)) {
      Discard();
      return kStatusNoMemory;
    }
    for (int32_t y = 0; y < height; ++y) copyRow(y, this->GetData() + static_cast<uint64_t>(y) * w);
    return kStatusOk;
  }
  if (!this->SetSize(m, 1)) {
    Discard();
    return kStatusNoMemory;
  }
  const gCStatus status = code();
  if (status != 0) Discard();
  return status;
}

template class CRunLengthPlane<uint32_t>;
template class CRunLengthPlane<uint8_t>;

// ---- CRLE ----

// The units are another plane's: any resize (a coding into the wrapper among them) is refused
// and leaves them as they are.
uint32_t CRLEWrapper::SetSize(uint64_t /*count*/, uint32_t /*zeroFill*/) { return 0; }

gCStatus CRLE::Encode(CImageBase* image) {
  CImNav nav(image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  return EncodeNav(nav);
}

gCStatus CRLE::EncodeNav(const CImNav& nav) {
  return Store(
      nav.GetWidth(), nav.GetHeight(), MeasureNav(nav),
      [&](int32_t y, uint32_t* out) {
        std::memcpy(out, nav.Row(y), static_cast<size_t>(nav.GetWidth()) * 4);
      },
      [&] { return EncodeRows(nav); });
}

gCStatus CRLE::EncodeRows(const CImNav& nav) {
  SetShape(nav.GetWidth(), nav.GetHeight());
  const gCStatus status = WriteRows(GetData(), GetSize(), nav.GetWidth(), nav.GetHeight(),
                                    kMaxCount32, [&](int32_t y) { return Row32{nav.Row(y)}; });
  if (status != 0) {
    Discard();
    return status;
  }
  SetCoded(true);
  return kStatusOk;
}

uint64_t CRLE::MeasureNav(const CImNav& nav) {
  return MeasureRows(nav.GetWidth(), nav.GetHeight(), kMaxCount32,
                     static_cast<uint64_t>(nav.GetHeight()),
                     [&](int32_t y) { return Row32{nav.Row(y)}; });
}

namespace {

// Without a lock the measure is the raw size, so nothing gets coded.
uint64_t RawUnits(const CImageBase* image) {
  if (!image) return 0;
  return static_cast<uint64_t>(std::max(image->GetWidth(), 0)) *
         static_cast<uint64_t>(std::max(image->GetHeight(), 0));
}

int ChannelShift(bool alpha) { return alpha ? 24 : 8; }

}  // namespace

uint64_t CRLE::MeasureImage(CImageBase* image) {
  CImNav nav(image);
  return nav.IsLocked() ? MeasureNav(nav) : RawUnits(image);
}

// ---- CRLE8 ----

gCStatus CRLE8::Encode(CImageBase* image, bool alpha) {
  CImNav nav(image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  return EncodeNav(nav, alpha);
}

gCStatus CRLE8::EncodeNav(const CImNav& nav, bool alpha) {
  const int shift = ChannelShift(alpha);
  return Store(
      nav.GetWidth(), nav.GetHeight(), MeasureNav(nav, alpha),
      [&](int32_t y, uint8_t* out) {
        const uint32_t* row = nav.Row(y);
        for (int32_t x = 0; x < nav.GetWidth(); ++x) out[x] = static_cast<uint8_t>(row[x] >> shift);
      },
      [&] { return EncodeRows(nav, alpha); });
}

gCStatus CRLE8::EncodeRows(const CImNav& nav, bool alpha) {
  SetShape(nav.GetWidth(), nav.GetHeight());
  const int shift = ChannelShift(alpha);
  const gCStatus status =
      WriteRows(GetData(), GetSize(), nav.GetWidth(), nav.GetHeight(), kMaxCount8, [&](int32_t y) {
        return RowChannel{nav.Row(y), shift};
      });
  if (status != 0) {
    Discard();
    return status;
  }
  SetCoded(true);
  return kStatusOk;
}

gCStatus CRLE8::EncodeImage8(CImageBase* image) {
  CImNav8 nav(image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  return EncodeNav8(nav);
}

gCStatus CRLE8::EncodeNav8(const CImNav8& nav) {
  return Store(
      nav.GetWidth(), nav.GetHeight(), MeasureNav8(nav),
      [&](int32_t y, uint8_t* out) {
        std::memcpy(out, nav.Row(y), static_cast<size_t>(nav.GetWidth()));
      },
      [&] { return EncodeRows8(nav); });
}

gCStatus CRLE8::EncodeRows8(const CImNav8& nav) {
  SetShape(nav.GetWidth(), nav.GetHeight());
  const gCStatus status = WriteRows(GetData(), GetSize(), nav.GetWidth(), nav.GetHeight(),
                                    kMaxCount8, [&](int32_t y) { return RowByte{nav.Row(y)}; });
  if (status != 0) {
    Discard();
    return status;
  }
  SetCoded(true);
  return kStatusOk;
}

gCStatus CRLE8::Allocate(int32_t width, int32_t height) {
  if (width < 0 || height < 0) {
    Discard();
    return kStatusBadParameter;
  }
  SetCoded(false);
  if (!SetSize(static_cast<uint64_t>(width) * static_cast<uint64_t>(height), 1)) {
    Discard();
    return kStatusNoMemory;
  }
  SetShape(width, height);
  return kStatusOk;
}

uint64_t CRLE8::MeasureNav(const CImNav& nav, bool alpha) {
  const int shift = ChannelShift(alpha);
  return MeasureRows(nav.GetWidth(), nav.GetHeight(), kMaxCount8,
                     4u * static_cast<uint64_t>(nav.GetHeight()), [&](int32_t y) {
                       return RowChannel{nav.Row(y), shift};
                     });
}

uint64_t CRLE8::MeasureNav8(const CImNav8& nav) {
  return MeasureRows(nav.GetWidth(), nav.GetHeight(), kMaxCount8,
                     4u * static_cast<uint64_t>(nav.GetHeight()),
                     [&](int32_t y) { return RowByte{nav.Row(y)}; });
}

uint64_t CRLE8::MeasureImage(CImageBase* image) {
  CImNav8 nav(image);
  return nav.IsLocked() ? MeasureNav8(nav) : RawUnits(image);
}

// ---- Row pairs ----

template <typename Plane>
void CRunLengthRowPair<Plane>::ReadRow(int32_t x, int32_t row, Cursor& saved, Unit& here,
                                       Unit& next) {
  const int32_t width = plane_->GetWidth();
  plane_->SeekPixel(std::clamp(x, 0, width - 1), std::clamp(row, 0, plane_->GetHeight() - 1));
  here = plane_->ReadNext();
  // The column right of the last one is the last one again; nothing lies beyond a raw row.
  next = (x >= 0 && x < width - 1) ? plane_->ReadNext() : here;
  saved = plane_->GetCursor();
}

template <typename Plane>
typename CRunLengthRowPair<Plane>::Unit CRunLengthRowPair<Plane>::Step(Cursor& saved) {
  plane_->SetCursor(saved);
  const Unit value = plane_->ReadNext();
  saved = plane_->GetCursor();
  return value;
}

template <typename Plane>
void CRunLengthRowPair<Plane>::SetRows(int32_t x, int32_t rowA, int32_t rowB) {
  if (!plane_ || plane_->GetWidth() <= 0 || plane_->GetHeight() <= 0) return;
  ReadRow(x, rowA, cursorA_, p00_, p10_);
  ReadRow(x, rowB, cursorB_, p01_, p11_);
  column_ = x;
  rowA_ = rowA;
  rowB_ = rowB;
}

template <typename Plane>
bool CRunLengthRowPair<Plane>::MoveTo(int32_t x) {
  if (!plane_ || plane_->GetWidth() <= 0 || plane_->GetHeight() <= 0) return false;
  if (static_cast<int64_t>(x) == static_cast<int64_t>(column_) + 1) {
    p00_ = p10_;
    p01_ = p11_;
    if (x < plane_->GetWidth() - 1) {
      p10_ = Step(cursorA_);
      p11_ = Step(cursorB_);
    }
    column_ = x;
  } else if (x != column_) {
    SetRows(x, rowA_, rowB_);
  }
  return true;
}

template class CRunLengthRowPair<CRLE>;
template class CRunLengthRowPair<CRLE8>;

void CRLERowPair::Sample(uint32_t* out, int32_t x, uint32_t fx, uint32_t fy) {
  *out = 0;
  if (!MoveTo(x)) return;
  for (int shift = 0; shift < 32; shift += 8) {
    auto c = [shift](uint32_t v) { return (v >> shift) & 255u; };
    const uint32_t top = LerpChannel(c(p00_), c(p10_), fx);
    const uint32_t bottom = LerpChannel(c(p01_), c(p11_), fx);
    *out |= LerpChannel(top, bottom, fy) << shift;
  }
}

uint8_t CRLE8RowPair::Sample(int32_t x, uint32_t fx, uint32_t fy) {
  if (!MoveTo(x)) return 0;
  return static_cast<uint8_t>(
      LerpChannel(LerpChannel(p00_, p10_, fx), LerpChannel(p01_, p11_, fx), fy));
}
