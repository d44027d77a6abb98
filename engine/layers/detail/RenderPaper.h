#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/CMemBlockT.h"
#include "framework/image/CImNav.h"

class CLayerManager;

// The paper under a render: its colour, the tiled canvas image over it, the bare paper's
// surface word and the tiled grain, set up once per call and read per pixel. Positions are
// taken in 64 bits and wrapped to the images, so canvases far from the images' origin sample
// the same pixels as near ones.
class RenderPaper {
 public:
  // `paperFlag` draws the paper at full opacity. `canvasWidth` and `canvasHeight` place the
  // tiled images. The images stay locked until the object goes.
  RenderPaper(const CLayerManager& layers, int32_t canvasWidth, int32_t canvasHeight,
              bool paperFlag);
  RenderPaper(const RenderPaper&) = delete;
  RenderPaper& operator=(const RenderPaper&) = delete;

  // 0..255: the paper's alpha.
  uint32_t Alpha() const { return pa_; }
  // Bits 16-23 the shine, bits 0-7 the reflection, both scaled by the paper's alpha.
  uint32_t BareSurface() const { return bareSurface_; }
  // The paper colour, or the canvas image over it, with the paper's alpha.
  uint32_t PixelAt(int32_t x, int32_t y) const;
  // PixelAt for columns x0 .. x1 of row y into row[x0 .. x1].
  void FillRow(uint32_t* row, int32_t x0, int32_t x1, int32_t y) const;
  // Whether FillRow gives every pixel of every row one colour, and *colour that colour.
  bool Flat(uint32_t* colour) const;
  bool HasGrain() const { return grain_ && grain_->IsLocked() && grainDepth_ != 0; }
  // The grain height at (x, y): the tiled grain times the depth (inverted when negative).
  int32_t GrainAt(int32_t x, int32_t y) const;
  // The grain heights as the paper lays them, WeightedGrain(GrainAt(x, y), weight), for
  // columns x0 .. x1 of row y into out[x0 .. x1]. At whole grain pixels a step it remembers
  // each grain row it weighs, so one object serves one thread at a time. `lift` is added to
  // every height (as 32-bit words wrap): paint heights even over the row, laid in the same pass.
  void GrainRow(int32_t* out, int32_t x0, int32_t x1, int32_t y, uint32_t weight,
                int32_t lift = 0) const;
  // The fewest columns after which every grain row repeats; 0 without grain, or where that is
  // more than `most`.
  int32_t GrainPeriod(int32_t most) const;

 private:
  uint32_t CanvasImagePixel(int32_t x, int32_t y) const;
  // Grain row iy weighed by `weight` at whole grain pixels a step, where it is kept; *ready
  // tells whether it was worked out before. Null where the grain is too large to keep or the
  // room cannot be had.
  int32_t* WeighedGrainRow(int32_t iy, uint32_t weight, bool* ready) const;

  uint32_t colour_ = 0;
  uint32_t pa_ = 255;
  uint32_t bareSurface_ = 0;
  std::unique_ptr<CImNav> image_;
  bool imageDirect_ = false;
  int64_t imageStep_ = 65536;
  int64_t imageOriginX_ = 0;
  int64_t imageOriginY_ = 0;
  uint32_t imageOpacity_ = 256;
  std::unique_ptr<CImNav8> grain_;
  int64_t grainStep_ = 65536;
  int64_t grainOriginX_ = 0;
  int64_t grainOriginY_ = 0;
  int32_t grainDepth_ = 0;
  mutable CMemBlockT<int32_t> weighedRows_;
  mutable CMemBlockT<uint8_t> weighedReady_;  // per grain row: worked out at weighedWeight_
  mutable uint32_t weighedWeight_ = 0;
};

// A grain height moved from 0 toward v by weight / 256 (0..255), rounded half away from zero.
inline int32_t WeightedGrain(int32_t v, uint32_t weight) {
  const int64_t d = v;
  return static_cast<int32_t>(d >= 0 ? (d * weight + 127) / 256 : -((-d * weight + 127) / 256));
}

// The transparency checkerboard's square at canvas pixel (x, y): squares of 8 counted from the
// canvas centre.
inline uint32_t CheckerSquare(int32_t x, int32_t y, int32_t width, int32_t height) {
  return (((y + height / 2) ^ (x + width / 2)) & 8) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
}

// The surface word's two bytes (bits 16-23 and 0-7) moved toward another's by w / 256,
// truncating.
inline uint32_t MoveSurfaceWord(uint32_t word, uint32_t target, uint32_t w) {
  const auto step = [w](int32_t p, int32_t q) {
    return p + ((q - p) * static_cast<int32_t>(w)) / 256;
  };
  const int32_t s =
      step(static_cast<int32_t>((word >> 16) & 255u), static_cast<int32_t>((target >> 16) & 255u));
  const int32_t m = step(static_cast<int32_t>(word & 255u), static_cast<int32_t>(target & 255u));
  return static_cast<uint32_t>(s) << 16 | static_cast<uint32_t>(m);
}
