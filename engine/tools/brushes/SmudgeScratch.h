#pragma once
// The smudge's scratch images, one set for a tool and its symmetry copies.
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/image/CImage.h"

struct SmudgeScratchImages final : ToolSharedScratch {
  // Blur planes: A alpha and red, B green and blue, C amount and surface (16 bits each), D the
  // metallic value.
  CImage planeA;
  CImage planeB;
  CImage planeC;
  CImage16 planeD;
  // The 50 x 50 blob stamp and the blob shape and softness it was built for.
  CImage16 stamp;
  float stampShape = -1.0f;
  float stampSoftness = -1.0f;

  static ToolSharedScratch* Make() { return new (std::nothrow) SmudgeScratchImages(); }
  // Back to 1 x 1 after a stroke, so an idle tool holds no large planes.
  void Shrink() {
    for (CImageBase* image : {static_cast<CImageBase*>(&planeA), static_cast<CImageBase*>(&planeB),
                              static_cast<CImageBase*>(&planeC), static_cast<CImageBase*>(&planeD),
                              static_cast<CImageBase*>(&stamp)})
      (void)image->Resize(1, 1);  // a smaller block: a failure keeps the old one, still usable
    stampShape = stampSoftness = -1.0f;
  }
};
