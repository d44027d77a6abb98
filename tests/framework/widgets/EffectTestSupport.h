#pragma once
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"

namespace effecttest {

// A canvas on which an effect draws in its owner's frame: pixel (x, y) shows local point
// (x - origin.x, y - origin.y).
struct Canvas {
  Canvas(int32_t w, int32_t h, IPoint origin, uint32_t fill = 0xFFFFFFFFu) : image(w, h) {
    CImNav nav(&image);
    nav.Fill(&fill);
    image.SetOrigin(origin);
  }
  uint32_t AtLocal(int32_t x, int32_t y) {
    const IPoint o = image.GetOrigin();
    CImNav nav(&image);
    return nav.Row(y + o.y)[x + o.x];
  }
  // The whole canvas, or a rectangle of the owner's frame.
  gCStatus Draw(CWidgetEffectBase* effect, uint32_t opacity = 255) {
    const IPoint o = image.GetOrigin();
    return effect->Draw({-o.x, -o.y, image.GetWidth() - o.x, image.GetHeight() - o.y}, &image,
                        opacity, blend);
  }
  gCStatus DrawRect(CWidgetEffectBase* effect, const IRect& local, uint32_t opacity = 255) {
    return effect->Draw(local, &image, opacity, blend);
  }
  // Whether any pixel differs from the fill.
  bool Changed(uint32_t fill = 0xFFFFFFFFu) {
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        if (nav.Row(y)[x] != fill) return true;
      }
    }
    return false;
  }
  CImage image;
  BlendContext blend;
};

}  // namespace effecttest
