/*
 * Turns a point into a 16-bit noise value with the generator that GetNoiseGenerator picks by type,
 * and blends values with the function GetNoiseCombineFunction picks by mode. Many generators share
 * a few engines: value and fractal noise, gradient noise, and searches of the nine cells around a
 * sample, placed by a lattice hash. gSeed and gGradients are program-wide, so a seed change alters
 * each generator that hashes. FillNoiseGradientTable has to run before the gradient-based
 * generators; with an empty table GradientAt is constant.
 */
#include "framework/image/ops/NoiseGenerators.h"

#include <cmath>

#include "framework/core/FractalNoise.h"
#include "framework/image/RealToInt.h"

// Integer parts wrap modulo 2^32 exactly as written: the values are part of what scripts and
// widgets draw. Real parts run in double precision; the single-precision inputs multiply by
// the small constants exactly, so both builds agree.

namespace {

constexpr uint32_t kGolden = 0x9E3779B9u;

// The hashes here read only word 0; word 1 is just passed on to the value and fractal noise calls.
uint32_t gSeed[2] = {0, 0};
// Gradient vectors of length about 32767, zero until FillNoiseGradientTable runs.
int32_t gGradients[4096][2] = {};

uint32_t ColumnHash(uint32_t i) {
  return (gSeed[0] + kGolden + i * 214013u) * (i + kGolden) * 0xD5B132B9u;
}
uint32_t RowHash(uint32_t j) { return (j * 214013u + kGolden) * (j + kGolden); }
// Only the column hash takes the seed, and swapping i and j generally gives another value; the
// cell searches use this to draw a point's x and y from one cell.
uint32_t LatticeHash(uint32_t i, uint32_t j) {
  const uint32_t a = ColumnHash(i);
  return (RowHash(j) * a) ^ a;
}
uint32_t LatticeHash(int32_t i, int32_t j) {
  return LatticeHash(static_cast<uint32_t>(i), static_cast<uint32_t>(j));
}
// The low bits of a product depend only on the low bits of its factors, so the high half is mixed
// in before bits are taken.
uint32_t Fold(uint32_t h) { return (h >> 16) ^ h; }
uint32_t Bits16(uint32_t h) { return Fold(h) & 0xFFFFu; }
// 0 to 8191, a position within a cell 8192 units wide.
uint32_t Bits13(uint32_t h) { return (Fold(h) >> 3) & 0x1FFFu; }
double Unit(uint32_t h) { return static_cast<double>(((h << 16) ^ h) & 0x0FFFFFFFu) / 268435456.0; }
// The curve 3t^2 - 2t^3 on 16 bits: 32768 stays 32768. t must stay below 65536, whose square wraps
// to 0.
uint32_t Smooth(uint32_t t) { return ((t * t >> 16) * (0x18000u - t) * 2u) >> 16; }

int32_t Round(double v) { return RoundToInt32(v); }
uint32_t RoundU(double v) { return static_cast<uint32_t>(RoundToInt32(v)); }
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
int32_t Add(int32_t a, uint32_t b) { return Wrap(static_cast<uint32_t>(a) + b); }

uint32_t ValueAt(int32_t u, int32_t v) { return ValueNoise2D(gSeed, u, v); }
uint32_t FractalAt(int32_t u, int32_t v) { return FractalNoise(gSeed, u, v, NoiseBasis::kValue); }
uint32_t MappedFractalAt(int32_t u, int32_t v) { return FractalNoiseMapped(gSeed, u, v); }

uint16_t Low16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFFu); }

// a + (b - a) x f >> 16 with a wrapped 32-bit product and a shift towards minus infinity.
uint32_t Lerp16(uint32_t a, uint32_t b, uint32_t f) {
  // The wrapped product can lose its sign, but the low 16 bits of the result stay right, so
  // GradientAt masks each one: from 0 to 65535 at f 65535 the sum is -2, which masks to 65534.
  return a + static_cast<uint32_t>(Wrap((b - a) * f) >> 16);
}

// ---- Gradient noise ----

uint32_t GradientCorner(int32_t i, int32_t j, int32_t fx, int32_t fy) {
  const uint32_t h = LatticeHash(i, j);
  const int32_t* g = gGradients[Fold(h) & 0xFFFu];
  const int64_t dot = int64_t{g[0]} * fx + int64_t{g[1]} * fy;
  // The bias puts a zero dot product at the middle of the 16-bit range.
  return static_cast<uint32_t>(static_cast<int32_t>(dot >> 15) + 32767);
}

uint32_t GradientAt(double x, double y) {
  const int32_t X = Round(204.0 * x), Y = Round(204.0 * y);
  // A cell is 32768 units, about 160 in x. The shift floors and the mask matches it, so negative
  // points also get an offset of 0 to 32767: x = 200 gives X = 40800, i = 1 and fx = 8032.
  const int32_t i = X >> 15, j = Y >> 15;
  const int32_t fx = X & 0x7FFF, fy = Y & 0x7FFF;
  const uint32_t n00 = GradientCorner(i, j, fx, fy);
  const uint32_t n10 = GradientCorner(Add(i, 1), j, fx - 32767, fy);
  const uint32_t n01 = GradientCorner(i, Add(j, 1), fx, fy - 32767);
  const uint32_t n11 = GradientCorner(Add(i, 1), Add(j, 1), fx - 32767, fy - 32767);
  const uint32_t sx = Smooth(static_cast<uint32_t>(2 * fx));
  const uint32_t sy = Smooth(static_cast<uint32_t>(2 * fy));
  const uint32_t p = Lerp16(n00, n10, sx) & 0xFFFFu;
  const uint32_t q = Lerp16(n01, n11, sx) & 0xFFFFu;
  return Lerp16(p, q, sy) & 0xFFFFu;
}

uint32_t GradientOctaves(double x, double y) {
  // The weights add up to 31, so the sum shifted right by 5 peaks at 63487 rather than 65535.
  return 16 * GradientAt(x, y) + 8 * GradientAt(2 * x, 2 * y) + 4 * GradientAt(4 * x, 4 * y) +
         2 * GradientAt(8 * x, 8 * y) + GradientAt(16 * x, 16 * y);
}

uint32_t EggCrate(double x, double y) {
  return RoundU((std::sin(0.02 * x) * std::cos(0.02 * y) + 1.0) * 32767.0);
}

// ---- Warped value noise ----

void Warp(double x, double y, double f, uint32_t* w1, uint32_t* w2) {
  const uint32_t na = ValueAt(Round((x + y + 30000.0) * f), Round((y + 30000.0 - x) * f));
  const uint32_t nb = ValueAt(Round((y + 30000.5 - x) * f), Round((x + y + 30000.5) * f));
  const uint32_t k1 = (gSeed[0] + 0x9E3ABDB6u) * 393694058u;
  const uint32_t k2 = (gSeed[0] + kGolden) * 1103501489u;
  const uint32_t base = Bits16(k2);
  // Both outputs slide between two ends drawn from the seed. range may be negative and wrap, which
  // the mask to 16 bits undoes.
  const uint32_t range = ((k1 >> 16) ^ (k1 & 0xFFFFu)) - base;
  *w1 = (base + ((Smooth(na) * range) >> 16)) & 0xFFFFu;
  *w2 = (base + ((Smooth(nb) * range) >> 16)) & 0xFFFFu;
}

// ---- Cells ----

struct CellGrid {
  int32_t cx, cy;  // the sample's cell
  int32_t fx, fy;  // its offset from the cell's far corner, -8192 to 0
};

CellGrid GridAt(double sx, double sy) {
  CellGrid g;
  g.cx = FloorStarToInt32(sx);
  g.cy = FloorStarToInt32(sy);
  // Points beyond the integer range have no meaningful fraction: keep it in its range.
  auto fraction = [](double s, int32_t cell) {
    // Counted back from the far corner: s = 2.25 in cell 2 gives -0.75 * 8192 = -6144.
    const int32_t f = Round((s - cell - 1.0) * 8192.0);
    return f < -8192 ? -8192 : (f > 0 ? 0 : f);
  };
  g.fx = fraction(sx, g.cx);
  g.fy = fraction(sy, g.cy);
  return g;
}

struct CellDistances {
  // The start values lie above what the search can find for the two nearest points, so both are
  // replaced.
  int64_t f1 = 0x1FFFFFFF;      // smallest squared distance
  int64_t second = 0x1FFFFFFF;  // second smallest
  uint32_t nearestI = 0, nearestJ = 0;
  int64_t G2() const { return second - f1; }
};

CellDistances Cells(double c, float x, float y) {
  const CellGrid g = GridAt(c * x, c * y);
  CellDistances d;
  for (int32_t b = -1; b <= 1; ++b) {
    for (int32_t a = -1; a <= 1; ++a) {
      const uint32_t I = static_cast<uint32_t>(g.cx) + 33u + static_cast<uint32_t>(a);
      const uint32_t J = static_cast<uint32_t>(g.cy) + 77u + static_cast<uint32_t>(b);
      // The hash places the point back from its cell's far corner, as g.fx places the sample, so
      // in the middle cell the sum is the sample minus the point: 2000 - 6144 = -4144.
      const int64_t dx = int64_t{Bits13(LatticeHash(I, J))} + g.fx - 8192 * a;
      const int64_t dy = int64_t{Bits13(LatticeHash(J, I))} + g.fy - 8192 * b;
      const int64_t dd = dx * dx + dy * dy;
      // On a tie the first point found stays nearest and second equals f1.
      if (dd < d.f1) {
        d.second = d.f1;
        d.f1 = dd;
        d.nearestI = I;
        d.nearestJ = J;
      } else if (dd < d.second) {
        d.second = dd;
      }
    }
  }
  return d;
}

// 65535 at a cell's point, falling with the squared distance shifted down; 0 far away.
uint32_t CellularFalloff(float x, float y, int shift) {
  // Shift 10 reaches 0 at 8192 units, one cell width; shift 9 does so at about 5793.
  const int64_t e = Cells(0.01, x, y).f1 >> shift;
  return e > 65535 ? 0u : static_cast<uint32_t>(65535 - e);
}

// Visits the points of the nine cells around a sample, several points a cell. The visitor gets
// the cell (I', J'), the point's index k and its offsets dx, dy; `count` tells how many points
// a cell has.
template <typename Count, typename Visit>
void VisitPoints(double sx, double sy, Count count, Visit visit) {
  const CellGrid g = GridAt(sx, sy);
  // The order of the visits is part of the result, because NoiseBumps and NoiseFilledPoints fold
  // their sums in a way that depends on it.
  for (int32_t a = -1; a <= 1; ++a) {
    for (int32_t b = -1; b <= 1; ++b) {
      const uint32_t I = static_cast<uint32_t>(g.cx) + 33u + static_cast<uint32_t>(a);
      const uint32_t J = static_cast<uint32_t>(g.cy) + 77u + static_cast<uint32_t>(b);
      const uint32_t n = count(I, J);
      // Each k hashes a shifted cell for its position; k = 0 gives the point that Cells finds.
      for (uint32_t k = 0; k < n; ++k) {
        const int64_t dx =
            int64_t{Bits13(LatticeHash(I + 123u * k, J + 137u * k))} + g.fx - 8192 * a;
        const int64_t dy =
            int64_t{Bits13(LatticeHash(J + 173u * k, I + 31u * k))} + g.fy - 8192 * b;
        visit(I, J, k, dx, dy, dx * dx + dy * dy);
      }
    }
  }
}

uint32_t CellValue(uint32_t I, uint32_t J) { return ValueAt(Wrap(28672u * I), Wrap(28672u * J)); }

// ---- Escape-time cells ----

double Escape(double px, double py, double r, double k) {
  // A cheap turn: (c, s) runs along half a diamond, not a circle, so r sets the direction and also
  // some scale. r = 0.5 is a quarter turn, r = 0.75 gives (0.5, 0.5).
  const double c = 2.0 * r - 1.0;
  const double s = 1.0 - std::fabs(c);
  const double u = py * c - s * px;
  const double v = (s * py + px * c) * k;
  double re = v, im = u;
  // One step of z = z^2 + i.
  auto step = [&] {
    const double nre = re * re - im * im;
    im = 2.0 * re * im + 1.0;
    re = nre;
  };
  // Escape is tested only every fourth step, and six steps run after the last test.
  for (int round = 0; round < 4; ++round) {
    if (re * re + im * im > 4.0) return 0.0;
    for (int i = 0; i < 4; ++i) step();
  }
  step();
  step();
  const double m = re * re + im * im;
  // Also keeps the double logarithm below away from m at or under 1, where it is undefined.
  if (m <= 2.0) return 1.0;
  const double e = 1.0 - std::log(std::log(m)) * 0.35621;
  if (!(e > 0.0)) return 0.0;  // also when m overflowed
  return e < 1.0 ? e : 1.0;
}

uint32_t EscapeCells(float x, float y, bool zoomed) {
  const double sx = 0.001 * x + 0.5, sy = 0.001 * y + 0.5;
  const int32_t cx = TruncToInt32(sx), cy = TruncToInt32(sy);
  const double lx = (sx - cx) - 0.5, ly = (sy - cy) - 0.5;
  static constexpr int32_t kDiagonal[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
  static constexpr int32_t kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  // Figures sit only on odd cells: an odd cell checks its own and its four diagonal neighbours, an
  // even one the four at its sides, which are odd as well.
  const bool odd = ((static_cast<uint32_t>(cx) + static_cast<uint32_t>(cy)) & 1u) != 0;
  const int32_t(*candidates)[2] = odd ? kDiagonal : kSides;
  const int n = odd ? 5 : 4;
  double best = 0.0;
  for (int c = 0; c < n; ++c) {
    const int32_t a = candidates[c][0], b = candidates[c][1];
    const double r =
        Unit(LatticeHash(Add(cx, static_cast<uint32_t>(a)), Add(cy, static_cast<uint32_t>(b))));
    const double k = zoomed ? 4.0 + 4.0 * Unit(LatticeHash(Add(cx, static_cast<uint32_t>(a)),
                                                           Add(cy, static_cast<uint32_t>(b) + 7u)))
                            : 1.0;
    // The hashes belong to the figure's cell, so the neighbours that see it agree on its turn and
    // zoom; lx - a measures from its centre.
    const double e = Escape(lx - a, ly - b, r, k);
    if (e > best) best = e;
  }
  return RoundU(65535.0 * best);
}

// ---- Spirals ----

uint32_t SpiralCells(float x, float y, bool logarithmic) {
  const double sx = x / 230.5, sy = y / 230.5;
  const int32_t cx = FloorStarToInt32(sx), cy = FloorStarToInt32(sy);
  const double lx = sx - cx - 0.5, ly = sy - cy - 0.5;
  const uint32_t h = Bits16(LatticeHash(cx, cy));
  double alpha = std::atan2(ly, lx) * 0.15915494 + 0.5;
  if ((h & 3u) == 3u) alpha = 1.0 - alpha;
  const double r2 = lx * lx + ly * ly;
  const double f = logarithmic ? std::log(r2) * h : 5.0 * std::sqrt(r2) * h;
  // Keeping 16 bits lets the angle close without a seam: a full turn adds 65536, which is 0 here.
  const uint32_t w = RoundU(f + 65536.0 * alpha) & 0xFFFFu;
  return (h & 1u) ? w : 65535u - w;
}

// Largest minus second largest of three.
uint32_t RidgeGap(uint32_t a, uint32_t b, uint32_t c) {
  // The gap is 0 where the two largest tie, which makes the ridges; 5, 9, 7 gives 2.
  uint32_t hi = a, mid = b;
  if (mid > hi) {
    hi = b;
    mid = a;
  }
  if (c > hi) {
    mid = hi;
    hi = c;
  } else if (c > mid) {
    mid = c;
  }
  return hi - mid;
}

}  // namespace

uint16_t NoiseChecker(float x, float y) {
  const int32_t a = FloorStarToInt32(x / 200.0), b = FloorStarToInt32(y / 200.0);
  return ((a ^ b) & 1) ? 65535 : 0;
}

uint16_t NoiseEggCrate(float x, float y) { return Low16(EggCrate(x, y)); }

uint16_t NoiseValue(float x, float y) {
  return Low16(ValueAt(Round(1024.0 * x), Round(1024.0 * y)));
}

uint16_t NoiseFractal(float x, float y) {
  return Low16(FractalAt(Round(5024.0 * x), Round(5024.0 * y)));
}

uint16_t NoiseFractalRidged(float x, float y) {
  // Folds the fractal about its middle: 32768 gives 0, while 20000 wraps and inverts to 25535.
  const uint32_t t = 2u * FractalAt(Round(5024.0 * x), Round(5024.0 * y)) - 65536u;
  return Low16(t <= 65536u ? t : ~t);
}

uint16_t NoiseFractalMapped(float x, float y) {
  return Low16(MappedFractalAt(Round(5024.0 * x), Round(5024.0 * y)));
}

uint16_t NoiseWarpedValue(float x, float y) {
  uint32_t w1, w2;
  Warp(x, y, 502.0, &w1, &w2);
  return Low16(ValueAt(Add(Round(524.0 * x), 3u * w1), Add(Round(524.0 * y), 3u * w2)));
}

uint16_t NoiseWarpedValueCoarse(float x, float y) {
  uint32_t w1, w2;
  Warp(x, y, 102.0, &w1, &w2);
  return Low16(ValueAt(Wrap(30u * w1), Wrap(30u * w2)));
}

uint16_t NoiseCellular(float x, float y) { return Low16(CellularFalloff(x, y, 10)); }

uint16_t NoiseCellularSharp(float x, float y) { return Low16(CellularFalloff(x, y, 9)); }

uint16_t NoiseCellularSmooth(float x, float y) {
  const int32_t d = Round(7.0 * std::sqrt(static_cast<double>(Cells(0.01, x, y).f1)));
  return Low16(d > 65535 ? 65535u : Smooth(static_cast<uint32_t>(d)));
}

uint16_t NoiseDiscs(float x, float y) {
  const uint32_t X = RoundU(480.0 * x), Y = RoundU(480.0 * y);
  const int64_t dx = int64_t{X & 0xFFFFu} - 32767, dy = int64_t{Y & 0xFFFFu} - 32767;
  if (dx * dx + dy * dy >= 0x3FFFFFFF) return 0;
  return Low16(Bits16(LatticeHash(X >> 16, Y >> 16)));
}

uint16_t NoiseGradient(float x, float y) { return Low16(GradientAt(x, y)); }

uint16_t NoiseGradientFractal(float x, float y) { return Low16(GradientOctaves(x, y) >> 5); }

uint16_t NoiseGradientTurbulence(float x, float y) {
  // The sum shifted by 4 runs up to 126974; taking off 65535 and inverting negatives folds it
  // about the middle into 16 bits.
  const uint32_t t = (GradientOctaves(x, y) >> 4) - 65535u;
  return Low16(t <= 65536u ? t : ~t);
}

uint16_t NoiseMarble(float x, float y) {
  const double fractal = GradientOctaves(x, y) >> 5;
  return Low16(RoundU(32767.0 * std::cos(fractal / 2550.0 + x / 20.0) + 32767.0));
}

uint16_t NoiseGradientWarped(float x, float y) {
  // The noise picks the point at which it is read again, within 0 to 1310 by 0 to 1149.
  return Low16(GradientAt(GradientAt(x, y) / 50.0, GradientAt(2.0 * y, 2.0 * x) / 57.0));
}

uint16_t NoiseSpiralCells(float x, float y) { return Low16(SpiralCells(x, y, false)); }

uint16_t NoiseLogSpiralCells(float x, float y) { return Low16(SpiralCells(x, y, true)); }

uint16_t NoiseRidgeNet(float x, float y) {
  const double X = x, Y = y;
  const uint32_t d = RidgeGap(GradientAt(X, Y + 100000.0), GradientAt(X + Y, Y + 100000.0 - X),
                              GradientAt(2.0 * (Y + 100000.0), 2.0 * X));
  // Brightest on the ridges, and 0 from a gap of 21845 on.
  return Low16(3 * d >= 65536 ? 0u : 65535u - 3 * d);
}

uint16_t NoiseRidgeNetWarped(float x, float y) {
  const double X = x, Y = y;
  const uint32_t a = EggCrate(GradientAt(X, Y) / 50.0, GradientAt(Y, X) / 57.0) & 0xFFFFu;
  const uint32_t b = EggCrate(GradientAt(X + Y, Y + 100000.0 - X) / 50.0,
                              GradientAt(Y + 100000.0 - X, X + Y) / 57.0) &
                     0xFFFFu;
  const uint32_t c = GradientAt(2.0 * (Y + 100000.0), 2.0 * X);
  return Low16(65535u - RidgeGap(a, b, c));
}

uint16_t NoisePlanks(float x, float y) {
  const uint32_t X = RoundU(104.0 * x), Y = RoundU(104.0 * y);
  uint32_t p = (ValueAt(Wrap(X), Wrap(Y)) + 8u * Y) & 0xFFFFFu;
  // p >> 17 is the row, 0 to 7, so base is the first of eight hash slots for that row.
  const uint32_t base = 8u * (p >> 17);
  const uint32_t t = gSeed[0] + kGolden;
  auto e = [&](uint32_t i) {
    const uint32_t g = (t + 214013u * i) * (i + kGolden);
    return (g * 0xB5DA80E9u) ^ (g * 0xD5B132B9u);
  };
  const uint32_t i1 = ((X & 0xFFFFFu) >> 14) + base;
  const uint32_t a = Fold(e(i1)) & 7u;
  const uint32_t i2 = a + 32u + base;
  // Adds 1 to 4 modulo 8, so b differs from a and hi is above lo.
  const uint32_t b = (a + 1u + (Fold(e(i2)) & 3u)) & 7u;
  const uint32_t lo = a < b ? a : b, hi = a < b ? b : a;
  const uint32_t edge = (base + lo) << 14;
  const uint32_t half = ((hi - lo) >> 1) << 15;
  const uint32_t f = X & 0x3FFFu;
  const uint32_t f2 = (f * f) >> 14;
  const uint32_t f3 = (f2 * f) >> 13;
  // The same cubic as Smooth on 14 bits, rising or falling with a bit of X; at f = 8192 both give
  // edge + 8192.
  const uint32_t limit = (X & 0x8000u) ? edge + 3u * f2 - f3 : edge + 16384u + f3 - 3u * f2;
  // Mirrors p within the strip of width half above limit; below limit the subtraction wraps high
  // and p is left alone.
  if (p - limit < half) p = half + 2u * limit - p;
  uint32_t v = p & 0x7FFFu;
  if (v > 16383u) v = 32767u - v;
  return Low16(Smooth(2u * v));
}

uint16_t NoiseCellularWide(float x, float y) {
  // f1 stays below 2^27, so the shift by 11 keeps it within the 16 bits Smooth needs.
  return Low16(Smooth(static_cast<uint32_t>(Cells(0.005, x, y).f1 >> 11)));
}

uint16_t NoiseVoronoiFlat(float x, float y) {
  const CellDistances d = Cells(0.005, x, y);
  return Low16(Bits16(LatticeHash(d.nearestI, d.nearestJ)));
}

uint16_t NoiseJuliaCellsZoomed(float x, float y) { return Low16(EscapeCells(x, y, true)); }

uint16_t NoiseJuliaCells(float x, float y) { return Low16(EscapeCells(x, y, false)); }

uint16_t NoiseWoven(float x, float y) {
  const uint32_t a = ValueAt(Round(4096.0 * x), Round(205.0 * y));
  const uint32_t b = ValueAt(Round(4096.0 * y), Round(205.0 * x));
  return Low16((a * b) >> 16);
}

uint16_t NoiseRings(float x, float y) {
  const double X = x, Y = y;
  return Low16(RoundU(32767.0 * std::cos(std::sqrt((X * X + Y * Y) / 2000.0)) + 32767.0));
}

uint16_t NoiseStripes(float x, float) {
  return Low16(RoundU(32767.0 * std::sin(x / 50.0) + 32767.0));
}

uint16_t NoisePillows(float x, float y) {
  uint32_t X = static_cast<uint32_t>(TruncToInt32(256.0 * x));
  const uint32_t Y = static_cast<uint32_t>(TruncToInt32(512.0 * y));
  // Every second row is shifted by about half a pillow, like bricks.
  if ((Y & 0x1FFFFu) >= 0x10000u) X += 32767u;
  auto fold = [](uint32_t u) {
    // 0 at the middle, 65534 or 65535 at the edges.
    const int32_t a = static_cast<int32_t>(2 * u) - 65535;
    return u < 32768u ? ~a : a;
  };
  const int32_t a = fold(X & 0xFFFFu), b = fold(Y & 0xFFFFu);
  return Low16(~Smooth(static_cast<uint32_t>(a > b ? a : b)));
}

uint16_t NoiseCellEdges(float x, float y) {
  // G2 is 0 where two points are equally near, so the borders between cells come out dark.
  const int32_t v = TruncToInt32(6.0 * std::sqrt(static_cast<double>(Cells(0.005, x, y).G2())));
  return Low16(v > 65535 ? 65535u : static_cast<uint32_t>(v));
}

uint16_t NoiseCellEdgesSmooth(float x, float y) {
  const int64_t g = Cells(0.005, x, y).G2() >> 10;
  return Low16(Smooth(static_cast<uint32_t>(g > 65535 ? 65535 : g)));
}

uint16_t NoiseSoftDiscs(float x, float y) {
  uint32_t sum = 0;
  VisitPoints(
      0.005 * x, 0.005 * y,
      [](uint32_t I, uint32_t J) {
        const uint32_t n = CellValue(I, J) >> 13;
        return n >= 4 ? n + 1 : 0u;
      },
      [&](uint32_t, uint32_t, uint32_t, int64_t, int64_t, int64_t d2) {
        // One cell width is the limit because points further off may lie outside the nine cells
        // visited.
        if (d2 < (int64_t{1} << 26)) {
          // Each bump falls from 5632 at its point to 0 at that limit.
          sum += RoundU(
              2816.0 * std::cos(3.141592653589793 * std::sqrt(static_cast<double>(d2)) / 8192.0) +
              2816.0);
        }
      });
  return Low16(sum > 65535u ? 65535u : sum);
}

uint16_t NoiseBumps(float x, float y) {
  int64_t sum = 0;
  VisitPoints(
      0.005 * x, 0.005 * y,
      [](uint32_t I, uint32_t J) {
        const uint32_t n = CellValue(I, J) >> 14;
        return n < 3 ? n + 1 : 0u;
      },
      [&](uint32_t, uint32_t, uint32_t, int64_t, int64_t, int64_t d2) {
        if (d2 < (int64_t{1} << 26)) {
          const int64_t e = Round(65535.0 * std::exp(-static_cast<double>(d2) / 8000000.0));
          // The absolute difference keeps sum within 0 to 65535 and makes overlapping bumps cut
          // into each other.
          sum = sum > e ? sum - e : e - sum;
        }
      });
  return Low16(static_cast<uint32_t>(sum));
}

uint16_t NoiseFilledPoints(float x, float y) {
  int64_t sum = 0;
  const int32_t ox = Round(9024.0 * x), oy = Round(8023.0 * y);
  VisitPoints(
      0.005 * x, 0.003 * y,
      [](uint32_t I, uint32_t J) {
        const uint32_t n = CellValue(I, J) >> 13;
        return n < 4 ? n + 1 : 0u;
      },
      [&](uint32_t, uint32_t, uint32_t k, int64_t dx, int64_t dy, int64_t d2) {
        if (d2 < (int64_t{1} << 26)) {
          uint32_t q =
              FractalAt(Add(ox, static_cast<uint32_t>(dx)), Add(oy, static_cast<uint32_t>(dy))) >>
              1;
          if (k & 1u) q >>= 1;
          const int64_t v = (int64_t{q} * (65535 - (d2 >> 10))) >> 16;
          sum = sum > v ? sum - v : v - sum;
        }
      });
  return Low16(static_cast<uint32_t>(sum));
}

namespace {

// Types 35 and 36 share their point count: up to three points in a cell.
uint32_t RingCount(uint32_t I, uint32_t J) {
  // Values 0 to 2 of 16 give one to three points; the other 13 give none.
  const uint32_t n = (Fold(LatticeHash(28672u * I, 28672u * J)) >> 12) & 15u;
  return n < 3 ? n + 1 : 0u;
}

}  // namespace

uint16_t NoiseBubbleRings(float x, float y) {
  uint32_t sum = 0;
  VisitPoints(0.005 * x, 0.005 * y, RingCount,
              [&](uint32_t I, uint32_t J, uint32_t k, int64_t, int64_t, int64_t d2) {
                // 4096 to 8191, under one cell width, and the same for the points of a cell.
                const int64_t r = int64_t{(Fold(LatticeHash(I, J)) >> 4) & 0xFFFu} + 4096;
                if (d2 >= r * r) return;
                const uint32_t t =
                    RoundU(65536.0 * static_cast<double>(d2) / static_cast<double>(r * r));
                // 0 at the point and at the rim, and at most 8192, when t is 32768.
                uint32_t ring = ((65536u - t) * t) >> 17;
                if (k & 1u) ring >>= 1;
                // Adds a share of what is left up to 65535, so the sum cannot pass it.
                sum += ((65535u - sum) * ring) >> 16;
              });
  return Low16(sum);
}

uint16_t NoiseRipples(float x, float y) {
  uint32_t sum = 0;
  VisitPoints(0.005 * x, 0.005 * y, RingCount,
              [&](uint32_t I, uint32_t J, uint32_t, int64_t, int64_t, int64_t d2) {
                const int64_t r = int64_t{Bits13(LatticeHash(I, J))} + 4096;
                if (d2 >= r * r) return;
                const double d = std::sqrt(static_cast<double>(d2));
                // 134213632 is 32767 * 4096, so the wave's height is 32767 at the smallest radius
                // and less at larger ones.
                const int64_t w = Round(std::sin((static_cast<double>(r) - d) / 256.0) *
                                        134213632.0 / static_cast<double>(r));
                const int64_t t =
                    Round(65536.0 * static_cast<double>(d2) / static_cast<double>(r * r));
                // At t = 0 the square is 2^32 and f wraps to 0, which changes nothing because a is
                // 0 there too.
                const int64_t f = static_cast<uint32_t>((65536 - t) * (65536 - t)) >> 16;
                const int64_t a = (t * w) >> 16;
                // Negative terms wrap in the unsigned sum; the 32767 added on return puts a sum of
                // 0 at mid-range.
                sum += static_cast<uint32_t>((((f * a) >> 16) * f) >> 15);
              });
  return Low16(sum + 32767u);
}

uint16_t NoiseFadingDiscs(float x, float y) {
  const uint32_t X = RoundU(480.0 * x), Y = RoundU(480.0 * y);
  const int64_t dx = int64_t{X & 0xFFFFu} - 32767, dy = int64_t{Y & 0xFFFFu} - 32767;
  const int64_t d2 = dx * dx + dy * dy;
  if (d2 >= 0x40000000) return 0;
  return Low16(
      static_cast<uint32_t>(((65536 - (d2 >> 14)) * Bits16(LatticeHash(X >> 16, Y >> 16))) >> 16));
}

NoiseGenerator GetNoiseGenerator(uint32_t type) {
  // The index is the type number, so reordering entries changes what a type draws: 4 is
  // NoiseFractalRidged.
  static constexpr NoiseGenerator kGenerators[kNoiseTypeCount] = {
      NoiseChecker,
      NoiseEggCrate,
      NoiseValue,
      NoiseFractal,
      NoiseFractalRidged,
      NoiseFractalMapped,
      NoiseWarpedValue,
      NoiseWarpedValueCoarse,
      NoiseCellular,
      NoiseCellularSharp,
      NoiseCellularSmooth,
      NoiseDiscs,
      NoiseGradient,
      NoiseGradientFractal,
      NoiseGradientTurbulence,
      NoiseMarble,
      NoiseGradientWarped,
      NoiseSpiralCells,
      NoiseLogSpiralCells,
      NoiseRidgeNet,
      NoiseRidgeNetWarped,
      NoisePlanks,
      NoiseCellularWide,
      NoiseVoronoiFlat,
      NoiseJuliaCellsZoomed,
      NoiseJuliaCells,
      NoiseWoven,
      NoiseRings,
      NoiseStripes,
      NoisePillows,
      NoiseCellEdges,
      NoiseCellEdgesSmooth,
      NoiseSoftDiscs,
      NoiseBumps,
      NoiseFilledPoints,
      NoiseBubbleRings,
      NoiseRipples,
      NoiseFadingDiscs,
  };
  return type < kNoiseTypeCount ? kGenerators[type] : nullptr;
}

// ---- Combining ----

void NoiseCombineMix(uint16_t* d, uint32_t v, uint32_t w) {
  *d = Low16(((65536u - w) * *d + v * w) >> 16);
}
// w is the new value's share out of 65536: 0 keeps *d and 65536 takes the capped sum. The two
// weighted shares together stay below 2^32.
void NoiseCombineAdd(uint16_t* d, uint32_t v, uint32_t w) {
  const uint32_t sum = *d + v > 65535u ? 65535u : *d + v;
  *d = Low16(((65536u - w) * *d + sum * w) >> 16);
}
void NoiseCombineSubtract(uint16_t* d, uint32_t v, uint32_t w) {
  const uint32_t kept = (65536u - w) * *d;
  *d = Low16((v < *d ? kept + (*d - v) * w : kept) >> 16);
}
void NoiseCombineMultiply(uint16_t* d, uint32_t v, uint32_t w) {
  *d = Low16((((*d * v) >> 16) * w + (65536u - w) * *d) >> 16);
}
void NoiseCombineDifference(uint16_t* d, uint32_t v, uint32_t w) {
  const uint32_t diff = v > *d ? v - *d : *d - v;
  *d = Low16(((65536u - w) * *d + diff * w) >> 16);
}
void NoiseCombineInverseDifference(uint16_t* d, uint32_t v, uint32_t w) {
  const uint32_t diff = v > *d ? v - *d : *d - v;
  *d = Low16(((65536u - w) * *d + (65535u - diff) * w) >> 16);
}
void NoiseCombineAverage(uint16_t* d, uint32_t v, uint32_t w) {
  *d = Low16((((65536u - w) * *d) >> 16) + ((((*d + v) >> 1) * w) >> 16));
}
void NoiseCombineLighten(uint16_t* d, uint32_t v, uint32_t w) {
  *d = Low16(((65536u - w) * *d + (v > *d ? v : *d) * w) >> 16);
}
void NoiseCombineDarken(uint16_t* d, uint32_t v, uint32_t w) {
  *d = Low16(((65536u - w) * *d + (v < *d ? v : *d) * w) >> 16);
}
void NoiseCombineOverlay(uint16_t* d, uint32_t v, uint32_t w) {
  // Multiplies in the dark half and screens in the bright half, each at double strength: *d 16384
  // with v 65535 gives 32767.
  const uint32_t t = *d > 32767u ? 65535u - (((65535u - v) * (65535u - *d)) >> 15) : (*d * v) >> 15;
  *d = Low16(((65536u - w) * *d + t * w) >> 16);
}
void NoiseCombineSet(uint16_t* d, uint32_t v, uint32_t) { *d = Low16(v); }

NoiseCombineFunction GetNoiseCombineFunction(uint32_t mode) {
  static constexpr NoiseCombineFunction kCombine[10] = {
      NoiseCombineMix,      NoiseCombineAdd,        NoiseCombineSubtract,
      NoiseCombineMultiply, NoiseCombineDifference, NoiseCombineInverseDifference,
      NoiseCombineAverage,  NoiseCombineLighten,    NoiseCombineDarken,
      NoiseCombineOverlay,
  };
  if (mode < 10) return kCombine[mode];
  // Modes 10 and 11 have no function, and 12 and above replace the value.
  return mode >= 12 ? NoiseCombineSet : nullptr;
}

// ---- Shared state ----

const uint32_t* NoiseSeedWords() { return gSeed; }

void AdvanceNoiseSeed() {
  // Each word becomes its low half times a factor, plus its high half and a constant; from 0, 0
  // the first step gives 214013 and kGolden.
  gSeed[0] = (gSeed[0] >> 16) + 214013u + (gSeed[0] & 0xFFFFu) * 36969u;
  gSeed[1] = (gSeed[1] >> 16) + kGolden + (gSeed[1] & 0xFFFFu) * 18000u;
}

void SetNoiseSeedWords(uint32_t s0, uint32_t s1) {
  gSeed[0] = s0;
  gSeed[1] = s1;
}

void FillNoiseGradientTable() {
  // Fixed start values, independent of gSeed, so every fill gives the same table.
  uint32_t x = 10000, y = 0;
  for (auto& entry : gGradients) {
    x = (x >> 16) + 214013u + (x & 0xFFFFu) * 36969u;
    y = (y >> 16) + 2654435769u + (y & 0xFFFFu) * 18000u;
    // 28 mixed bits are scaled by about 2^-28 to a share of a full turn.
    const uint32_t r = x ^ y;
    // The angle in single precision, as the table has always been made.
    const float theta =
        static_cast<float>(((r << 16) ^ r) & 0x0FFFFFFFu) * 3.7252903e-9f * 6.2831855f;
    entry[0] = Round(32767.0 * std::sin(static_cast<double>(theta)));
    entry[1] = Round(32767.0 * std::cos(static_cast<double>(theta)));
  }
}

// A filled entry is about 32767 long, so its parts are not both 0 and entry 0 is enough to tell.
bool IsNoiseGradientTableFilled() { return gGradients[0][0] != 0 || gGradients[0][1] != 0; }

void GetNoiseGradientEntry(uint32_t k, int32_t* gx, int32_t* gy) {
  *gx = gGradients[k & 0xFFFu][0];
  *gy = gGradients[k & 0xFFFu][1];
}
