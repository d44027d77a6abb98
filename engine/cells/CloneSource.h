#pragma once
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

// The clone brush as the end of its stroke sees it: where the paint comes from and one row of
// it at a time. The brush implements it (the canvas's row compositor fills canvas rows); the
// cells only ask, so they need nothing above them.
class CCloneSource {
 public:
  virtual ~CCloneSource() = default;

  // The tool's id; only the clone brush's has its stroke applied from a source.
  virtual uint32_t GetToolId() const = 0;
  // 0 an image, 1 or 2 a canvas; anything else means there is no source to clone from.
  virtual int32_t GetSourceKind() const = 0;
  // Destination minus source, in cells.
  virtual IPoint GetCloneOffset() const = 0;
  // `count` cells of source row y from column x. Cells outside the source are empty; an image
  // gives its pixels as colours with the other bytes 0; a canvas its composite, or its current
  // layer's cells when the brush samples that layer only. A failure ends the application.
  virtual gCStatus ReadSourceRow(int32_t x, int32_t y, int32_t count, PaintCell* cells) = 0;
};

inline constexpr uint32_t kCloneBrushToolId = 4923;
