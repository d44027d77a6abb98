/*
 * Holds a placed sticker's state together with the image drawn from it, tests points against that
 * image, and picks the renderer that lights stickers. Setting the state copies the whole block of
 * fields and draws at once; the hit test then reads the resulting image and bounds. An installed
 * renderer is only borrowed and wins over the fallback, which is built on first use.
 */
#include "content/stickers/stickers/PlacedSticker.h"

#include "engine/layers/render/CKV3Renderer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"

namespace {

const CKV3Renderer* gInstalledRenderer = nullptr;

// The library's own renderer: the standard lights, no light map.
const CKV3Renderer& OwnRenderer() {
  // The lambda runs on the first call only, and the renderer it makes is not deleted, so
  // references handed out stay valid until the process ends.
  static CKV3Renderer* own = [] {
    auto* renderer = new CKV3Renderer();
    if (renderer) (void)renderer->InstallDefaultLights();  // without lights stickers draw unlit
    return renderer;
  }();
  if (own) return *own;
  static const CKV3Renderer unlit;
  return unlit;
}

}  // namespace

void SetStickerRenderer(const CKV3Renderer* renderer) { gInstalledRenderer = renderer; }

const CKV3Renderer& GetStickerRenderer() {
  return gInstalledRenderer ? *gInstalledRenderer : OwnRenderer();
}

PlacedSticker::~PlacedSticker() {
  delete image;
  for (gCArray<StickerJob>& array : jobs) (void)array.Free();  // freeing cannot fail
}

gCStatus PlacedSticker::SetState(const PlacedStickerState& state, uint32_t compress) {
  static_cast<PlacedStickerState&>(*this) = state;
  return DrawStickerImage(this, compress);
}

bool PlacedSticker::HitTest(const IPoint& point) const {
  if (!image || point.x < bounds.left || point.y < bounds.top || point.x >= bounds.right ||
      point.y >= bounds.bottom)
    return false;
  const int32_t x = point.x - bounds.left, y = point.y - bounds.top;
  if (x >= image->GetWidth() || y >= image->GetHeight()) return false;
  uint32_t pixel = 0;
  if (image->IsCompressed()) {
    const CRLE* plane = image->GetRunLengthCopy();
    if (!plane) return false;
    // A cursor of its own: a hit test never disturbs another reader of the plane.
    CRLEWrapper runs(*plane);
    runs.SeekPixel(x, y);
    pixel = runs.ReadNext();
  } else {
    CImNav nav(image);
    if (!nav.IsLocked()) return false;
    pixel = nav.Row(y)[x];
  }
  // Alpha is the top byte, so one unsigned comparison tests it whatever the colour: 0x11000000
  // hits, 0x10FFFFFF does not.
  return pixel > 0x10FFFFFFu;
}
