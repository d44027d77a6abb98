#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/CTimeStep.h"

class CCanvas;
class CImage;
class CWidget;

// The spotlight over the canvas view: a dark translucent ring around a circle of the painting
// that draws the eye to it and fades away when dismissed. Scripts place, resize and dismiss it
// and the user can drag one out. The transform overlay owns one: it draws it with its other
// overlays, advances the fade on its heartbeat and runs the drag. Main thread only.
class CCanvasHighlightOverlayManager : public gCCmdTarget {
 public:
  // How long a dismissed highlight takes to fade out, and its ticks.
  static constexpr float kFadeOutMilliseconds = 500.0f;
  static constexpr float kFadeOutTick = 20.0f;

  CCanvasHighlightOverlayManager();
  ~CCanvasHighlightOverlayManager() override = default;
  CCanvasHighlightOverlayManager(const CCanvasHighlightOverlayManager&) = delete;
  CCanvasHighlightOverlayManager& operator=(const CCanvasHighlightOverlayManager&) = delete;

  // Shows the circle at centre (canvas units) with the given radius at the dim level, or hides
  // it with a size of 0; the old ring and the new one are marked for repainting. With update the
  // view repaints now. 0 (nothing done) without a canvas.
  gCStatus SetHighlight(const FPoint& centre, float size, uint32_t colour, int32_t update);
  // Fades a visible highlight out; a fade-out already under way runs on untouched.
  gCStatus StartAnimation();
  // The owner's periodic tick: the ring repaints when the fade moved.
  void UpdateFade();
  // Lays the ring over rect (view-widget coordinates) of the view image; 5 when the image
  // cannot be locked.
  gCStatus Draw(const IRect& rect, CImage* image);
  // Marks the view area of the ring around centre (canvas units) with radius size for
  // repainting; with update the view repaints now.
  gCStatus InvalidateRing(const FPoint& centre, float size, int32_t update);
  // The drag that places a highlight, from a press at point (edit widget coordinates) until the
  // primary button goes up; the first failing step ends it with its status.
  gCStatus EditInteractive(const IPoint& point);
  // One step of that drag: phase 0 the press, 1 a move. Without Shift the circle grows from the
  // press point; Shift, once pressed, moves the circle for the rest of the drag.
  gCStatus EditStep(const IPoint& point, int32_t phase);

  // Drawn only while it has a canvas, is enabled, its fade is not 0 and its size above 0.
  bool IsVisible() const;

  CCanvas* GetCanvas() const { return canvas_; }
  void SetCanvas(CCanvas* canvas) { canvas_ = canvas; }
  CWidget* GetEditWidget() const { return editWidget_; }
  void SetEditWidget(CWidget* widget) { editWidget_ = widget; }
  uint32_t GetEditing() const { return editing_; }
  void SetEditing(uint32_t editing) { editing_ = editing; }
  uint32_t GetEnabled() const { return enabled_; }
  void SetEnabled(uint32_t enabled) { enabled_ = enabled; }
  float GetDimLevel() const { return dimLevel_; }
  FPoint GetLastCentre() const { return lastCentre_; }
  FPoint GetCentre() const { return centre_; }
  float GetLastSize() const { return lastSize_; }
  float GetSize() const { return size_; }
  const CTimeStep& GetFade() const { return fade_; }
  float GetFadeValue() const { return fadeValue_; }
  uint32_t GetColour() const { return colour_; }
  float GetRingWidth() const { return ringWidth_; }

 private:
  // The canvas point under a point of the edit widget.
  FPoint EditPointToCanvas(const IPoint& point) const;

  CCanvas* canvas_ = nullptr;
  CWidget* editWidget_ = nullptr;
  float dimLevel_ = 0.2f;
  FPoint lastCentre_{0.0f, 0.0f};
  FPoint centre_{400.0f, 400.0f};
  float lastSize_ = 0.0f;
  float size_ = 0.0f;
  CTimeStep fade_;
  float fadeValue_ = 0.0f;
  uint32_t enabled_ = 1;
  uint32_t colour_ = 0xFF000000u;
  float ringWidth_ = 200.0f;
  uint32_t editing_ = 0;
  // Kept between the steps of one drag.
  FPoint pressPoint_{0.0f, 0.0f};
  uint32_t shiftHeld_ = 0;
};
