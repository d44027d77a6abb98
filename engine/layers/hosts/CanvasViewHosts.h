#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CBackdrop;
class CCanvas;
class CCanvasHighlightOverlayManager;
class CImNav;
class CImage;
class CLayerBase;
class CWidget;

// What the canvas asks of the services that sit above the layers: the tracing image, the
// on-canvas transform overlay, the symmetry guides, the reference views and the overlays drawn
// over the view. Each is installed by the code that owns it; until then the defaults answer as
// a program without that service (no tracing image, no overlay, no guides, no reference views,
// nothing drawn over the view), so the canvas works on its own and in tests.

// The tracing image. Installed by the tracing manager of the engine.
class CanvasTracingHost {
 public:
  virtual ~CanvasTracingHost() = default;
  // Offered every canvas message after the canvas; non-zero answers it.
  virtual int64_t OfferMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) = 0;
  // Offered a stroke's press point first (canvas units); non-zero ends the press with it.
  virtual gCStatus PickColour(const FPoint& point) = 0;
  virtual bool HasTracingImage() = 0;
  // Draw the tracing image into a band of the view image, rect in canvas-view coordinates;
  // the second for a rotated view. Called only while HasTracingImage.
  virtual void DrawOverlay(const IRect& rect, const CImNav& navigator) = 0;
  virtual void DrawOverlayTransformed(const IRect& rect, const CImNav& navigator) = 0;
};

// The transform overlay, which owns the canvas highlight. Installed by the engine's overlay.
class CanvasTransformOverlayHost {
 public:
  virtual ~CanvasTransformOverlayHost() = default;
  // The widget that shows the handles; null without one.
  virtual CWidget* GetOverlayWidget() = 0;
  // The highlight the overlay owns; null without one.
  virtual CCanvasHighlightOverlayManager* GetHighlight() = 0;
  // Lays the overlay's state on its handles again after the view moved.
  virtual void ReapplyTransform() = 0;
  // Ends a transform under way (a new painting replaces what it works on).
  virtual void EndTransform() = 0;
};

// The symmetry guides drawn over the view; switched off while the view is dragged.
class CanvasSymmetryGuidesHost {
 public:
  virtual ~CanvasSymmetryGuidesHost() = default;
  virtual bool AreGuidesShown() = 0;
  virtual void ShowGuides(bool shown) = 0;
  // The guide lines marked for repainting over the view; an empty rect means all of them.
  virtual void InvalidateGuides(const IRect& rect) = 0;
};

// The reference views, which mirror the document canvas. Each call stops at the first view
// that answers non-zero and returns that answer.
class CanvasReferenceNotices {
 public:
  virtual ~CanvasReferenceNotices() = default;
  virtual gCStatus NotifyCanvasDirty(CCanvas* canvas, const IRect& rect, uint32_t update) = 0;
  // The canvas was replaced or resized.
  virtual gCStatus NotifyCanvasChanged(CCanvas* canvas) = 0;
};

// The overlays drawn over the document canvas's view after its bands, in this order: the frame
// of a current text layer, the selection outline, the selection tool's unfinished polyline
// (only while that tool gathers one and the pen is up: the host decides) and the cursor.
// Installed by the interface, the selection and the text layer code.
class CanvasViewOverlayHost {
 public:
  virtual ~CanvasViewOverlayHost() = default;
  virtual void DrawTextLayerFrame(CLayerBase* layer, CCanvas* canvas, const IRect& rect,
                                  CImage* viewImage) = 0;
  // backdrop: the one that holds the view widget.
  virtual void DrawSelectionOutline(CCanvas* canvas, CBackdrop* backdrop, const IRect& rect,
                                    CImage* viewImage) = 0;
  virtual void DrawSelectionPolyline(const IRect& rect, CImage* viewImage) = 0;
  virtual void DrawCursor(const IRect& rect, CImage* viewImage) = 0;
};

// Main thread only. Null puts the default back; the getters never answer null.
CanvasTracingHost* DefaultCanvasTracingHost();
void SetCanvasTracingHost(CanvasTracingHost* host);
CanvasTracingHost* GetCanvasTracingHost();

CanvasTransformOverlayHost* DefaultCanvasTransformOverlayHost();
void SetCanvasTransformOverlayHost(CanvasTransformOverlayHost* host);
CanvasTransformOverlayHost* GetCanvasTransformOverlayHost();

CanvasSymmetryGuidesHost* DefaultCanvasSymmetryGuidesHost();
void SetCanvasSymmetryGuidesHost(CanvasSymmetryGuidesHost* host);
CanvasSymmetryGuidesHost* GetCanvasSymmetryGuidesHost();

CanvasReferenceNotices* DefaultCanvasReferenceNotices();
void SetCanvasReferenceNotices(CanvasReferenceNotices* host);
CanvasReferenceNotices* GetCanvasReferenceNotices();

CanvasViewOverlayHost* DefaultCanvasViewOverlayHost();
void SetCanvasViewOverlayHost(CanvasViewOverlayHost* host);
CanvasViewOverlayHost* GetCanvasViewOverlayHost();
