/*
 * Puts an image into the current paint layer by mode: 0 stretches it, 1 fits it inside, 2 fills
 * the layer, 3 centres it at its own size and 4 tiles it. An image of exactly the layer's size is
 * copied straight across, whatever the mode. Otherwise the layer is filled first, and the mode's
 * helper works out a rectangle in layer cells or image pixels for the scaling or copying step.
 * TakePaintTarget has to yield a layer before any of this, and FinishPaintTarget runs once the
 * cells are done.
 */
#include <algorithm>
#include <cmath>

#include "engine/cells/PaintCellNav.h"
#include "engine/cells/ScaledCellCopies.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/detail/PaintTarget.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

constexpr int32_t kPlacedPaintDepth = 60;

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// Mode 1: the whole image inside the layer at one scale, centred.
IRect FitRect(int32_t W, int32_t H, int32_t w, int32_t h) {
  // A 200x100 image in a 100x100 layer gives rw 0.5 and rh 1, so the width decides and the result
  // is {0, 25, 100, 75}.
  const double rw = static_cast<double>(W) / w;
  const double rh = static_cast<double>(H) / h;
  if (rw <= rh) return {0, Round((H - h * rw) / 2), W, Round((H + h * rw) / 2)};
  return {Round((W - w * rh) / 2), 0, Round((W + w * rh) / 2), H};
}

// Mode 2: the part of the image that covers the layer at one scale, centred.
IRect FillSourceRect(int32_t W, int32_t H, int32_t w, int32_t h) {
  // The same 200x100 image in a 100x100 layer now takes its scale from rh, the larger ratio, and
  // the part read is {50, 0, 150, 100}.
  const double rw = static_cast<double>(W) / w;
  const double rh = static_cast<double>(H) / h;
  if (rw <= rh) return {Round((w - W / rh) / 2), 0, Round((w + W / rh) / 2), h};
  return {0, Round((h - H / rw) / 2), w, Round((h + H / rw) / 2)};
}

gCStatus PlaceScaled(CPaintCellNav* cells, CImage* image, const IRect* cellRect,
                     const IRect* imageRect) {
  // Mode 0 passes null for both rectangles, so the whole image goes to the whole layer.
  CImNav source(image, imageRect);
  if (!source.IsLocked()) return kStatusNoMemory;
  if (!cellRect) return ScaleImageToCells(cells, &source);
  CPaintCellNav part(cells->GetMap(), cellRect);
  return ScaleImageToCells(&part, &source);
}

// Mode 3: the image at its own size, centred, cut to the layer.
gCStatus PlaceCentred(CPaintCellNav* cells, CImage* image, int32_t W, int32_t H, int32_t w,
                      int32_t h) {
  // A 300 wide image in a 100 wide layer starts at -100; the target is cut to 0..100 and the
  // source then starts at 150 - 50 = 100.
  const int32_t left = (W >> 1) - (w >> 1);
  const int32_t top = (H >> 1) - (h >> 1);
  const IRect target{std::max(left, 0), std::max(top, 0), std::min(left + w, W),
                     std::min(top + h, H)};
  const int32_t cw = target.right - target.left;
  const int32_t ch = target.bottom - target.top;
  if (cw <= 0 || ch <= 0) return kStatusOk;
  const int32_t sl = (w >> 1) - (cw >> 1);
  const int32_t st = (h >> 1) - (ch >> 1);
  const IRect from{sl, st, sl + cw, st + ch};
  CImNav source(image, &from);
  if (!source.IsLocked()) return kStatusNoMemory;
  CPaintCellNav part(cells->GetMap(), &target);
  part.PutImage(&source);
  return kStatusOk;
}

}  // namespace

gCStatus CLayerManager::PlaceImageInLayer(CImage* image, uint32_t mode, uint32_t paintDepth) {
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  CLayer* paint = nullptr;
  gCStatus status = TakePaintTarget(*this, image, &paint);
  // No layer can mean a refusal or simply nothing to do; the status tells which.
  if (!paint) return status;
  const int32_t W = paint->GetWidth();
  const int32_t H = paint->GetHeight();
  const int32_t w = image->GetWidth();
  const int32_t h = image->GetHeight();
  {
    CPaintCellNav cells(&paint->Cells(), nullptr);
    if (cells.GetStatus() != 0) return cells.GetStatus();
    CImNav whole(image);
    if (!whole.IsLocked()) return kStatusNoMemory;
    (void)ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice; no answer expected
    if (W == w && H == h) {
      cells.PutImage(&whole);
    } else {
      cells.Fill(nullptr);
      // The helpers lock the image again for themselves, so this lock is given up first.
      whole.Release();
      switch (mode) {
        case 0:
          status = PlaceScaled(&cells, image, nullptr, nullptr);
          break;
        case 1: {
          const IRect to = FitRect(W, H, w, h);
          status = PlaceScaled(&cells, image, &to, nullptr);
          break;
        }
        case 2: {
          const IRect from = FillSourceRect(W, H, w, h);
          status = PlaceScaled(&cells, image, nullptr, &from);
          break;
        }
        case 3:
          status = PlaceCentred(&cells, image, W, H, w, h);
          break;
        case 4: {
          CImNav source(image);
          status = source.IsLocked() ? TileImageToCells(&cells, &source) : kStatusNoMemory;
          break;
        }
        default:
          break;
      }
    }
  }
  if (status != 0) return status;
  // The argument is just a switch; the depth applied is the constant.
  if (paintDepth && (status = paint->ApplyPaintDepth(kPlacedPaintDepth)) != 0) return status;
  (void)paint->Cells().FreeEmptyTiles();  // only tells whether paint remains
  return FinishPaintTarget(*this, paint);
}
