#pragma once
#include <cstdint>
#include <functional>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

// Each coordinate times `scale`, rounded half away from zero: a canvas rectangle in view units.
void ScalePoint(const IRect& in, IRect* out, float scale);

// The preview region: the preview's size centred on the work rectangle, moved back inside the
// canvas (left before right, top before bottom) and clipped to it.
IRect PlacePreviewRegion(IPoint previewSize, const IRect& work, IPoint canvas);

// The canvas fitted into the preview rectangle, keeping its aspect and centred. A canvas or a
// preview without area gives an empty rectangle: no thumbnail and no navigation.
IRect FitThumbnail(IPoint canvas, const IRect& preview);

// The region moved so that its centre is the pointer's place on the thumbnail, kept inside the
// canvas; the region has the preview's size, at most the canvas's. `thumb` is the thumbnail's
// rectangle in the widget; an empty one leaves `region` as it is.
IRect RegionAtPointer(FPoint pointer, const IRect& thumb, IPoint canvas, IPoint previewSize,
                      const IRect& region);

// The region's rectangle on the thumbnail (left and top one further out), moved by the
// thumbnail's place in the widget.
IRect RegionOnThumbnail(const IRect& region, IPoint thumbSize, IPoint canvas, IPoint thumbOrigin);

// The background canvas preview: after 200 ms without a change, one 200 x 200 tile a heartbeat,
// more than 4 ms apart, over the tiles the view shows inside the work rectangle.
class BackgroundPreview {
 public:
  enum State : uint32_t { kWaiting = 0, kDrawing = 1, kIdle = 2 };
  static constexpr uint32_t kTileSide = 200;
  static constexpr uint64_t kQuietMs = 200;
  static constexpr uint64_t kTileGapMs = 4;

  // The view of one tile: its canvas rectangle taken to the view's units.
  using ToView = std::function<IRect(const IRect& canvasRect)>;
  // Computes and shows one tile; 0 restarts the timer.
  using ApplyTile = std::function<gCStatus(const IRect& tile)>;

  State GetState() const { return state_; }
  // A change of a setting: wait for quiet again, then start over from the first tile.
  void Restart(uint64_t now);
  void Stop() { state_ = kIdle; }
  // One heartbeat; answers whether a tile was computed.
  bool Heartbeat(uint64_t now, IPoint canvas, const IRect& work, const IRect& visible,
                 const ToView& toView, const ApplyTile& apply);

 private:
  State state_ = kIdle;
  uint64_t timer_ = 0;
  int32_t column_ = 0;
  int32_t row_ = 0;
};
