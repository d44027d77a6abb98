#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class CImNav;
class CImNav8;

// A plane is coded only when the coded size is below this many units (0.8 of the raw size,
// rounded half away from zero in single precision).
int64_t RunLengthCodeLimit(int32_t width, int32_t height);

// What both kinds of plane share: the size, the coded flag and the reading cursor over units
// of 32 bits (CRLE) or 8 bits (CRLE8). The cursor is reading state, not content: reading a
// const plane moves it, so two readers of one plane must not interleave (each thread takes its
// own plane over the data).
template <typename Unit>
class CRunLengthPlane : public CMemBlockT<Unit> {
 public:
  // 0 <= x < width, 0 <= y < height; outside it the cursor stays where it was.
  void SeekPixel(int32_t x, int32_t y) const;
  Unit ReadNext() const;
  // Row y's width units into `out`, a packet at a time (what SeekPixel(0, y) and width reads
  // give, without a call per pixel); the cursor is left alone. A row whose packets end short
  // (units not of a coder) has the rest 0.
  void DecodeRow(int32_t y, Unit* out) const;

  int32_t GetWidth() const { return width_; }
  int32_t GetHeight() const { return height_; }
  bool IsCoded() const { return coded_ != 0; }
  bool IsInLiteral() const { return cursor_.inLiteral != 0; }
  uint32_t GetRemaining() const { return cursor_.remaining; }
  // Offset of the cursor in units from the start of the data.
  uint64_t GetCursorOffset() const { return static_cast<uint64_t>(cursor_.at - this->GetData()); }

  struct Cursor {
    const Unit* at = nullptr;
    uint32_t inLiteral = 0;
    uint32_t remaining = 0;
  };
  // For readers that walk several rows at once and park the cursor of each.
  Cursor GetCursor() const { return cursor_; }
  void SetCursor(const Cursor& cursor) const { cursor_ = cursor; }

 protected:
  CRunLengthPlane() = default;
  // A view of another plane's units, shape and coding with a cursor of its own; the units stay
  // the other plane's.
  CRunLengthPlane(const CRunLengthPlane& other, bool /*view*/)
      : CMemBlockT<Unit>(const_cast<Unit*>(other.GetData()), other.GetSize()),
        width_(other.width_),
        height_(other.height_),
        coded_(other.coded_) {}

  // Keeps `raw` rows (width units each, copied by `copyRow`(y, out)) when the measured size m
  // would not save enough, else a block of m units coded by `code`. kStatusNoMemory without
  // memory.
  template <typename CopyRow, typename Code>
  gCStatus Store(int32_t width, int32_t height, uint64_t m, CopyRow&& copyRow, Code&& code);
  void SetShape(int32_t width, int32_t height) {
    width_ = width;
    height_ = height;
  }
  void SetCoded(bool coded) { coded_ = coded ? 1 : 0; }
  // After a failed coding: no data, no shape, so that no reader walks stale units.
  void Discard();

 private:
  // Offset in units of row y's first packet.
  uint64_t RowStart(int32_t y) const;

  int32_t width_ = 0;
  int32_t height_ = 0;
  uint32_t coded_ = 0;
  mutable Cursor cursor_;
};

extern template class CRunLengthPlane<uint32_t>;
extern template class CRunLengthPlane<uint8_t>;

// A plane of 32-bit pixels kept either raw or run-length coded, readable from any column of
// any row.
class CRLE : public CRunLengthPlane<uint32_t> {
 public:
  CRLE() = default;

 protected:
  CRLE(const CRLE& other, bool view) : CRunLengthPlane(other, view) {}

 public:
  // kStatusNoMemory when the image does not lock or memory runs out; kStatusBadParameter when
  // the measured block was short.
  gCStatus Encode(CImageBase* image);
  gCStatus EncodeNav(const CImNav& nav);
  // Codes into the block as it is: kStatusBadParameter when the packets and the one unit after them
  // (where the reader looks for a next header) do not fit.
  gCStatus EncodeRows(const CImNav& nav);

  static uint64_t MeasureNav(const CImNav& nav);
  static uint64_t MeasureImage(CImageBase* image);
};

// Reads another plane's runs through a cursor of its own, so that several readers (a hit test
// beside a draw, one per thread) can walk one plane at once. It owns nothing: the plane must
// outlive it and stay unchanged while it reads, and it can never be resized or coded into.
class CRLEWrapper final : public CRLE {
 public:
  explicit CRLEWrapper(const CRLE& plane) : CRLE(plane, true) {}
  ~CRLEWrapper() override { Forget(); }
  uint32_t SetSize(uint64_t count, uint32_t zeroFill) override;
};

// The same for one byte a pixel: an 8-bit image, or the alpha or green byte of a 32-bit one.
// Counts stay within 1 to 126.
class CRLE8 : public CRunLengthPlane<uint8_t> {
 public:
  CRLE8() = default;

  // `alpha` picks the alpha byte of each pixel, otherwise the green byte.
  gCStatus Encode(CImageBase* image, bool alpha);
  gCStatus EncodeNav(const CImNav& nav, bool alpha);
  gCStatus EncodeRows(const CImNav& nav, bool alpha);
  gCStatus EncodeImage8(CImageBase* image);
  gCStatus EncodeNav8(const CImNav8& nav);
  gCStatus EncodeRows8(const CImNav8& nav);
  // A raw plane of width x height bytes for the caller to fill.
  gCStatus Allocate(int32_t width, int32_t height);

  static uint64_t MeasureNav(const CImNav& nav, bool alpha);
  static uint64_t MeasureNav8(const CImNav8& nav);
  static uint64_t MeasureImage(CImageBase* image);
};

// Bilinear reading of two rows A and B of a plane, stepping both by one pixel as the column
// grows instead of seeking again. Column -1 and the last column repeat their edge pixel.
template <typename Plane>
class CRunLengthRowPair {
 public:
  using Unit =
      std::remove_cv_t<std::remove_pointer_t<decltype(std::declval<const Plane&>().GetData())>>;

  explicit CRunLengthRowPair(const Plane* plane) : plane_(plane) {}

  void SetRows(int32_t x, int32_t rowA, int32_t rowB);

 protected:
  // Brings the four pixels to column x; false for a plane without pixels.
  bool MoveTo(int32_t x);
  Unit p00_ = 0, p10_ = 0, p01_ = 0, p11_ = 0;

 private:
  using Cursor = typename Plane::Cursor;
  void ReadRow(int32_t x, int32_t row, Cursor& saved, Unit& here, Unit& next);
  Unit Step(Cursor& saved);

  const Plane* plane_;
  Cursor cursorA_;
  Cursor cursorB_;
  int32_t column_ = 0;
  int32_t rowA_ = 0;
  int32_t rowB_ = 0;
};

extern template class CRunLengthRowPair<CRLE>;
extern template class CRunLengthRowPair<CRLE8>;

class CRLERowPair : public CRunLengthRowPair<CRLE> {
 public:
  using CRunLengthRowPair::CRunLengthRowPair;
  // fx and fy are 8-bit fractions; every channel is interpolated, alpha included.
  void Sample(uint32_t* out, int32_t x, uint32_t fx, uint32_t fy);
};

class CRLE8RowPair : public CRunLengthRowPair<CRLE8> {
 public:
  using CRunLengthRowPair::CRunLengthRowPair;
  uint8_t Sample(int32_t x, uint32_t fx, uint32_t fy);
};
