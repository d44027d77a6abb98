#pragma once
// The tracing image laid over view pixels, given everything a band's drawing reads. The row
// forms are what the manager draws with; the per-pixel forms walk every pixel on its own and
// are kept as the measure the row forms must equal byte for byte.
#include <cstdint>

#include "engine/backbone/detail/TracingMapping.h"
#include "engine/layers/canvas/TurnedViewWalk.h"
#include "framework/core/PointRect.h"

class CImNav;

namespace tracingdraw {

// An unturned band: `width` x `rows` pixels whose first pixel shows image position
// (ax.start, ay.start), stepping by ax.step along a row and ay.step down (TracingBandAxis).
struct UnturnedBand {
  TracingAxis ax;
  TracingAxis ay;
  bool wrap = false;
  int32_t width = 0;
  int32_t rows = 0;
};

// A turned band: view pixels `rect` walked back onto a W x H canvas, the image mapped onto
// the canvas by `mapping` (MapTracingToCanvas).
struct TurnedBand {
  TracingMapping mapping;
  TurnedViewWalk walk;
  int32_t W = 0;
  int32_t H = 0;
  IRect rect{};
};

void DrawUnturnedPerPixel(const TracingPixels& image, uint32_t strength, const UnturnedBand& band,
                          const CImNav& target);
void DrawUnturnedRows(const TracingPixels& image, uint32_t strength, const UnturnedBand& band,
                      const CImNav& target);
void DrawTurnedPerPixel(const TracingPixels& image, uint32_t strength, const TurnedBand& band,
                        const CImNav& target);
void DrawTurnedRows(const TracingPixels& image, uint32_t strength, const TurnedBand& band,
                    const CImNav& target);

}  // namespace tracingdraw
