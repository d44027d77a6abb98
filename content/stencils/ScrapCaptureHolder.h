#pragma once
#include "platform/Backend.h"

class CWidget;

// Holds the platform's pointer capture for the window that shows a widget while a stroke runs
// on a pane beside the canvas: a release or a drag that leaves the pane's window still reaches
// it. The capture is given back when the holder goes, and only when it is still this window's.
class ScrapCaptureHolder {
 public:
  explicit ScrapCaptureHolder(CWidget* frame);
  ~ScrapCaptureHolder();
  ScrapCaptureHolder(const ScrapCaptureHolder&) = delete;
  ScrapCaptureHolder& operator=(const ScrapCaptureHolder&) = delete;

  // 0 when the widget stands in no system window or the platform refused.
  plat::WindowId GetWindow() const { return window_; }

 private:
  plat::WindowId window_ = 0;
};
