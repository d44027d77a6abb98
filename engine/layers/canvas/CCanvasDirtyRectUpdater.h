#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImNav;
class CImage;
class CRegion;
class CWidget;
struct BlendContext;

// Turns the canvas's display image into the pixels of its view widget (desk, drop shadow,
// canvas, tracing image, grid, then the document overlays) and decides which parts of the view
// are repainted after a change. The canvas embeds one; it knows the canvas from AttachView on.
class CCanvasDirtyRectUpdater : public gCCmdTarget {
 public:
  // One band of a repaint, run as a worker job.
  struct BandJob {
    CImage* viewImage = nullptr;
    IRect band;
    CCanvasDirtyRectUpdater* updater = nullptr;
  };

  CCanvasDirtyRectUpdater() = default;
  ~CCanvasDirtyRectUpdater() override = default;
  CCanvasDirtyRectUpdater(const CCanvasDirtyRectUpdater&) = delete;
  CCanvasDirtyRectUpdater& operator=(const CCanvasDirtyRectUpdater&) = delete;

  // Hands the message to the canvas's grid; always 0, so it goes on.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;

  void SetCanvas(CCanvas* canvas) { canvas_ = canvas; }
  CCanvas* GetCanvas() const { return canvas_; }

  // ---- Drawing ----
  // The view widget's drawing callback: rect in view-widget coordinates, viewImage the image
  // being painted (its origin maps the widget's frame onto its pixels). 24 without a canvas, 8
  // for a view image of another size than the live view, 5 when the band jobs cannot grow.
  gCStatus RenderDirty(const IRect& rect, CImage* viewImage);
  static gCStatus DrawCallback(void* context, CWidget* widget, const IRect& clip, CImage* target,
                               uint32_t opacity, BlendContext& blend);
  // The bands a repaint of rect is split into, at most kMaxBandJobs: with threading on, two
  // workers or more and a rectangle of 80 x 80 or more, min(2n + 1, 8) bands of at least 20
  // rows. 0 when the rectangle is rendered in one piece on the calling thread.
  static constexpr int32_t kMaxBandJobs = 8;
  static int32_t SplitBands(const IRect& rect, uint32_t threading, int32_t workers,
                            IRect bands[kMaxBandJobs]);
  // Desk, shadow, canvas, tracing image and grid of one band; always 0.
  gCStatus RenderBand(const IRect& rect, CImage* viewImage);
  static uint32_t RenderBandJob(void* job, uint64_t argument);
  void RenderBandPlain(const IRect& rect, CImage* viewImage);
  void RenderBandRotated(const IRect& rect, CImage* viewImage);

  // ---- The drop shadow ----
  // Rebuilds the fall-off tables when the rebuild flag is set.
  void UpdateShadow();
  // The shadow and outer rectangles from the canvas's view rectangle and rotation.
  void UpdateShadowRect();
  // Every change of zoom, rotation, size or shadow width sets it.
  void SetShadowRebuild() { shadowRebuild_ = 1; }
  uint32_t GetShadowRebuild() const { return shadowRebuild_; }
  uint32_t GetShadowColour() const { return shadowColour_; }
  float GetShadowWidth() const { return shadowWidth_; }
  void SetShadowWidth(float width) {
    shadowWidth_ = width;
    shadowRebuild_ = 1;
  }
  IPoint GetShadowOffset() const { return shadowOffset_; }
  const IRect& GetShadowRect() const { return shadowRect_; }
  const IRect& GetOuterRect() const { return outerRect_; }
  // One weight a column of the shadow rectangle (65536 full) and one a row (alpha x 257 full).
  const CMemBlockT<uint32_t>& GetHorizontalFalloff() const { return horizontal_; }
  const CMemBlockT<uint32_t>& GetVerticalFalloff() const { return vertical_; }

  // ---- Invalidation ----
  // A rectangle of zoomed canvas units (relative to the canvas's top-left) to the enclosing
  // view-widget rectangle; (0, 0, 0, 0) when it lies outside the canvas.
  IRect CanvasRectToViewRect(const IRect& in) const;
  void InvalidateCanvasRect(const IRect& rect, uint32_t update);
  // The area a view rectangle covers once the canvas rotation is applied: slices that cover
  // it (outer) or that lie inside it.
  gCStatus BuildRegion(const IRect& rect, CRegion& region, uint32_t outer) const;
  void InvalidateRegion(const IRect& rect);
  void InvalidateAll(uint32_t update);
  // Called before a view change (to repaint the old area) and after it.
  void OnViewChanged(uint32_t update);
  // A pan: the canvas's top-left moves to newTopLeft and the pixels that stay visible move
  // with it.
  void ScrollView(IPoint newTopLeft);

 private:
  // The desk colour and texture of the view's backdrops.
  struct Desk {
    uint32_t colour = 0xFF000000u;
    CImage* texture = nullptr;
  };
  Desk DeskOf() const;
  // A band with the display image already taken; what the band jobs run.
  void DrawBand(const IRect& rect, CImage* viewImage);
  // While the live renderer holds a transform, the display image holds the view itself.
  bool IsLive() const;
  void InvalidateView(const IRect& rect) const;
  // One desk rectangle with its part of the shadow; false when it cannot be locked.
  bool FillDesk(const IRect& rect, CImage* viewImage, const Desk& desk) const;
  // The fall-off tables match the shadow rectangle (a failed rebuild leaves them stale).
  bool ShadowTablesReady() const;

  CCanvas* canvas_ = nullptr;
  CImage* displayImage_ = nullptr;
  uint32_t shadowColour_ = 0x60000000u;
  float shadowWidth_ = 4.0f;
  IPoint shadowOffset_{2, 2};
  IRect shadowRect_;
  IRect outerRect_;
  CMemBlockT<uint32_t> horizontal_;
  CMemBlockT<uint32_t> vertical_;
  uint32_t shadowRebuild_ = 1;
  gCArray<BandJob> bandJobs_;
};
