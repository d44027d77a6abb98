#pragma once
#include <cstdint>
#include <memory>

#include "engine/cells/PaintCell.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/PointRect.h"

class CCanvas;
class CImNav;
class CanvasCloneSource;

// The clone brush's source seen from the painting, a row at a time: its cells under columns
// x0 .. x1 of a painting row, shifted by the brush's offset. Two rows are kept, alternating,
// so the row above is still at hand.
class CloneRows {
 public:
  CloneRows();
  ~CloneRows();
  CloneRows(const CloneRows&) = delete;
  CloneRows& operator=(const CloneRows&) = delete;

  // Reads the current tool of `painting` as a clone brush, growing the band's clone rows.
  // kStatusCreateFailed when an image source cannot be locked, kStatusNoMemory without rows.
  gCStatus Prepare(CKV3Renderer& renderer, CKV3Renderer::BandScratch& scratch, CCanvas* painting,
                   int32_t x0, int32_t x1, int32_t band);
  bool Active() const { return active_; }
  // Destination minus source.
  IPoint Offset() const { return offset_; }
  // The source under painting row r into its slot; a layer's page-in failure.
  gCStatus Fetch(int32_t r);
  // Row r's cells, index 0 at column x0.
  const PaintCell* Row(int32_t r) const { return cells_ + (r & 1) * stride_; }

  // Only the source, with the caller's three working rows of at least `count` cells each
  // (for a composed canvas): what the stroke application reads through.
  gCStatus Bind(CKV3Renderer& renderer, CanvasCloneSource* source, CCanvas* painting, int32_t band,
                uint32_t* work, int64_t count);
  // `count` source cells of source row y from source column x: outside the source empty.
  gCStatus ReadSource(int32_t x, int32_t y, int32_t count, PaintCell* out);

 private:
  CKV3Renderer* renderer_ = nullptr;
  CanvasCloneSource* source_ = nullptr;
  CCanvas* canvas_ = nullptr;
  std::unique_ptr<CImNav> image_;
  IPoint offset_;
  int32_t skipLayer_ = -1;
  int32_t x0_ = 0, x1_ = -1, band_ = 0;
  bool active_ = false;
  PaintCell* cells_ = nullptr;
  int64_t stride_ = 0;
  uint32_t* work_[3] = {nullptr, nullptr, nullptr};
};
