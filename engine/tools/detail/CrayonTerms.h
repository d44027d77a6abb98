#pragma once
// What a crayon cell's dab takes from the stroke besides the cell itself: the alpha it lays
// (from the sampled paint, the coverage, the grain between the stroke's grain range and the
// pressure) and the share of the cell's paint it scrapes down. The one-cell form is the
// reference; the eight-lane form gives the same bits for a run's cells.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/PaintNotation.h"

// The terms that hold for a whole quad: the pressures at its two ends, the grain ranges there
// and the sample contrast.
struct CrayonQuad {
  float pPrev = 0.0f, pNow = 0.0f, contrast = 0.0f;
  int32_t before[2] = {0, 0}, now[2] = {0, 0};
};

struct CrayonTerm {
  int32_t alpha;  // the colour's alpha laid, 0 for none
  float scrape;   // the share of the cell's amount taken down, 0 to 1
};

// s: the sampled strength, u: the place along, heldAlpha: the sampled paint's alpha.
inline CrayonTerm CrayonCellTerm(const CrayonQuad& q, uint32_t heldAlpha, int32_t coverage, float s,
                                 float u, int32_t grain) {
  const int32_t a =
      paint::Round(static_cast<float>(heldAlpha) * static_cast<float>(coverage) * s) >> 8;
  const int32_t su = paint::Round(u * 256.0f);
  const int32_t glo = paint::Lerp8(q.before[0], q.now[0], su);
  const int32_t ghi = paint::Lerp8(q.before[1], q.now[1], su);
  const int32_t g = grain < glo ? glo : (grain > ghi ? ghi : grain);
  const float pl = q.pPrev + (q.pNow - q.pPrev) * u;
  const float pp = pl * pl;
  const float th = ghi == glo ? -0.05f
                              : pp / 3.0f + 0.4f -
                                    static_cast<float>(g - glo + 3) / static_cast<float>(ghi - glo);
  const float sc = std::fmin(pp * 0.8f * s, 1.0f);
  const float f = (1.0f - q.contrast) * 0.2f + pp * 0.2f;
  const float depth = std::fmax(f - (th - sc), 0.0f);
  // No pressure at the top contrast leaves f at 0: nothing is laid rather than 0 / 0.
  const int32_t alpha = f > 0.0f ? paint::Round(std::fmin(static_cast<float>(a) * pp * depth / f,
                                                          q.contrast * 25.0f + 230.0f))
                                 : 0;
  return {alpha, sc};
}

// CrayonCellTerm of the run's first cells eight at a time where the processor has AVX2
// (64-bit build): held, s, uv (u at even places), grain and coverage a cell each. Returns how
// many it wrote (a multiple of eight), stopping at a group whose grain range or place along
// leaves its 32-bit lanes; the rest are the caller's, a cell at a time.
int32_t CrayonTermsWide(const CrayonQuad& q, const PaintCell* held, const float* s, const float* uv,
                        const int32_t* grain, const int32_t* coverage, int32_t n, int32_t* alpha,
                        float* scrape);

// The cell's paint scraped down by the share sc: what the colour's mix leaves untouched, so it
// may come before or after it.
inline void CrayonScrapeOne(PaintCell* cell, float sc) {
  const int32_t scraped = paint::Round(static_cast<float>(cell->amount) * sc);
  cell->amount = static_cast<uint16_t>(cell->amount - std::min<int32_t>(scraped, cell->amount));
}

// CrayonScrapeOne of the run's first cells eight at a time where the processor has AVX2 (64-bit
// build); returns how many it scraped (a multiple of eight), the rest being the caller's.
int32_t CrayonScrapeWide(PaintCell* cells, const float* scrape, int32_t n);

// The crayon's colour laid into the run's first cells eight at a time where the processor has
// AVX2 (64-bit build), for the lanes whose mix is the opaque cell's YCbCr blend: a cell of full
// alpha, a laid alpha of 1 to 254 and another red, green or blue. Such a cell ends as
// MixColourIntoPaintCell with the held paint's colour at that alpha, its surface and metallic,
// then its wet bit cleared, leaves it; `done` says which they were. Returns how many cells it
// looked at (a multiple of eight); every other cell is the caller's. Not for mixing by hue.
int32_t CrayonDepositsWide(PaintCell* cells, const PaintCell* held, const int32_t* alpha, int32_t n,
                           bool* done);
