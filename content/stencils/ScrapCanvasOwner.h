#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CWidget;

// What a scrap canvas needs of the pane that shows it. The pane lives in the floating-pane
// folder above this one, so the canvas reaches it only through this interface; the scrap pane
// implements it and sets itself as owner right after making the canvas.
class ScrapCanvasOwner {
 public:
  virtual ~ScrapCanvasOwner() = default;
  // The widget that shows the canvas's picture; null while the pane has none, and a press is
  // then swallowed.
  virtual CWidget* GetPictureFrame() = 0;
  // Redraws a rectangle of the picture (canvas pixels, exclusive); `update` redraws at once.
  virtual void RefreshImageRect(const IRect& rect, int32_t update) = 0;
  // The pane's own object, passed with the change notice after a stroke or a journal step.
  virtual uint64_t NoticeParam() = 0;
};
