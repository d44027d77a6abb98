// The layer adjustments against their own arithmetic: each walk over a 200 x 200 preview tile
// and a 2048 x 2048 commit beside a bare loop over a flat array of the same cells applying the
// same per-cell formulas (its ratio is the walk's own cost), memcpy of the cells (reported, no
// goal), and the blur commit beside the framework passes it is made of.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/cells/PaintCellMap.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"
#include "ui/panes/AdjustBlur.h"
#include "ui/panes/AdjustColour.h"
#include "ui/panes/AdjustNoise.h"

namespace {

// Both take part in unsigned 32-bit products, which wrap modulo 2^32; the peer has to keep that
// width to give the walk's bits.
constexpr uint32_t kG = 0x9E3779B9u, kM = 214013u;

// A cell depends on its coordinates alone, so Fill and Flat hold the same picture in two layouts.
// Alpha is 255 for each cell and each channel is cut to 8 bits: at (60, 2) red is 300 & 255 = 44,
// green 6 and blue 60 ^ 2 = 62.
PaintCell CellAt(int32_t x, int32_t y) {
  PaintCell c{};
  c.colour = 0xFF000000u | (uint32_t(x * 5 & 0xFF) << 16) | (uint32_t(y * 3 & 0xFF) << 8) |
             uint32_t((x ^ y) & 0xFF);
  c.amount = 100;
  return c;
}

void Fill(CPaintCellMap& map, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      CPaintCellMap::CPaintCellTile* t = map.GetTile(map.TileIndexOf(x, y), 0);
      // The high bits of x and y choose the tile and the low bits the cell in it, stored row by
      // row. The whole cell is overwritten, so a map that has already been adjusted can be filled
      // again.
      t->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = CellAt(x, y);
    }
  }
}

// Row-major with stride w and no padding; PeerNoise and PeersAgree index it by the same y * w + x.
std::vector<PaintCell> Flat(int32_t w, int32_t h) {
  std::vector<PaintCell> cells(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) cells[size_t(y) * size_t(w) + size_t(x)] = CellAt(x, y);
  return cells;
}

// The noise formulas as written, plain scalar code.
uint32_t Factor(uint32_t v) { return (v * kM + kG) * (v + kG); }
// The upper half is folded into the lower and the result cut to 16 bits. The scalings in
// PeerOffsets count on this range of 0 to 65535.
uint32_t Hash(uint32_t k, uint32_t fx, uint32_t fy) {
  const uint32_t h = k * fx, u = (fy * h) ^ h ^ k;
  return ((u >> 16) ^ u) & 0xFFFFu;
}
// The offsets come out in the order red, green, blue. They depend only on the settings, amp and
// the cell's own coordinates, so the order in which cells are visited does not change the result.
void PeerOffsets(const NoiseSettings& s, int32_t amp, uint32_t x, uint32_t y, int32_t off[3]) {
  const uint32_t fx = Factor(x), fy = Factor(y), seed = s.seed;
  // Maps 0..65535 to a range centred near zero, about amp / 32 either way. With amp 3200, 65535
  // gives 199 - 100 = 99 and 0 gives -100. The product is taken in 64 bits because a 16-bit value
  // times amp can pass the int32 range.
  auto even = [&](uint32_t v) { return int32_t((int64_t(v) * amp) >> 20) - (amp >> 5); };
  if (s.gaussian) {
    for (int c = 0; c < (s.monochrome ? 1 : 3); ++c) {
      uint32_t sum = 0;
      // Sixteen hashes are summed to approximate a bell curve. The channels start at j = 0, 100
      // and 200, so their keys do not overlap.
      for (uint32_t j = 100u * uint32_t(c); j < 100u * uint32_t(c) + 16; ++j)
        sum += Hash((seed + j * kM + kG) * (j + kG) * 0xD5B132B9u, fx, fy);
      // The sum runs from 0 to 1048560, and 0x7FFFF lies close to its middle. With amp 3200 the
      // extremes are -400 and 399, but sums near the middle are far more common.
      off[c] = int32_t(((int64_t(sum) - 0x7FFFF) * amp) >> 22);
    }
    if (s.monochrome) off[1] = off[2] = off[0];
  } else if (s.monochrome) {
    // Here x goes into the key together with the seed instead of through Factor, so fx is not
    // used. One hash serves all three channels, which shifts the cell's brightness and not its hue
    // until a channel clamps.
    const uint32_t k = (seed + x * kM + kG) * (x + kG) * 0xD5B132B9u, u = (fy * k) ^ k;
    off[0] = off[1] = off[2] = even(((u >> 16) ^ u) & 0xFFFFu);
  } else {
    // The keys depend on the seed alone; each channel steps it by one more kM and has its own
    // multiplier, so the three offsets differ at the same cell.
    off[0] = even(Hash((seed + kG) * 0x41C618B1u, fx, fy));
    off[1] = even(Hash((seed + kM + kG) * 0x17774B6Au, fx, fy));
    off[2] = even(Hash((seed + 2 * kM + kG) * 0xED287E23u, fx, fy));
  }
}
void PeerNoise(std::vector<PaintCell>& cells, int32_t w, int32_t h, const NoiseSettings& s) {
  const int32_t amp = NoiseAmp(s.amount);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      PaintCell& c = cells[size_t(y) * size_t(w) + size_t(x)];
      // Cells with zero alpha are left as they are. CellAt makes only opaque cells and noise keeps
      // the alpha, so in these runs the test costs time but skips nothing.
      if ((c.colour >> 24) == 0) continue;
      int32_t off[3];
      PeerOffsets(s, amp, uint32_t(x), uint32_t(y), off);
      // Clamped before packing, since a value outside 0..255 would spill into the neighbouring
      // channel: 250 + 99 becomes 255, not 349.
      const int32_t r = std::clamp(int32_t((c.colour >> 16) & 0xFF) + off[0], 0, 255);
      const int32_t g = std::clamp(int32_t((c.colour >> 8) & 0xFF) + off[1], 0, 255);
      const int32_t b = std::clamp(int32_t(c.colour & 0xFF) + off[2], 0, 255);
      c.colour = (c.colour & 0xFF000000u) | uint32_t(r << 16 | g << 8 | b);
    }
  }
}
// Calls AdjustColour itself instead of repeating its arithmetic, so what separates this loop from
// the walk is how the cells are reached.
void PeerColour(std::vector<PaintCell>& cells, const ColourAdjustSettings& s) {
  for (PaintCell& c : cells)
    if (!IsEmptyPaintCell(c)) c.colour = AdjustColour(c.colour, s);
}

// The first argument of the noise benchmarks, 0 to 2, is an index into this table, and PeersAgree
// checks each entry.
const NoiseSettings kNoise[3] = {{1.0f, 0, 0, 17}, {1.0f, 0, 1, 17}, {1.0f, 1, 0, 17}};
const ColourAdjustSettings kColour{0.3f, -0.2f, 0.4f, 0.1f, 0, 0, 0};

// The peers give the walk's results on a 16 x 16 tile, or the figures compare other work.
bool PeersAgree() {
  CPaintCellMap map(16, 16);
  for (const NoiseSettings& s : kNoise) {
    // Both sides are made afresh for each setting, because the walk and the peer change their
    // cells in place.
    Fill(map, 16, 16);
    std::vector<PaintCell> flat = Flat(16, 16);
    (void)ApplyNoiseToCells(&map, &map, {0, 0, 16, 16}, s);
    PeerNoise(flat, 16, 16, s);
    // The flat index is split for a side of 16: i = 37 is x = 5, y = 2. Whole cells are compared,
    // not just their colours.
    for (int32_t i = 0; i < 256; ++i)
      if (!(*map.PeekCell(i & 15, i >> 4) == flat[size_t(i)])) return false;
  }
  Fill(map, 16, 16);
  std::vector<PaintCell> flat = Flat(16, 16);
  (void)ApplyColourAdjustToCells(&map, &map, {0, 0, 16, 16}, kColour, nullptr, 0);
  PeerColour(flat, kColour);
  for (int32_t i = 0; i < 256; ++i)
    if (!(*map.PeekCell(i & 15, i >> 4) == flat[size_t(i)])) return false;
  return true;
}

void BM_NoiseWalk(benchmark::State& state) {
  // The check covers the colour adjustment as well as the noise. After SkipWithError the timed
  // loop runs no iterations, so no figure is reported for a peer that differs.
  if (!PeersAgree()) state.SkipWithError("peer differs");
  const int32_t side = int32_t(state.range(1));
  const NoiseSettings& s = kNoise[state.range(0)];
  CPaintCellMap map(side, side);
  Fill(map, side, side);
  // Source and destination are the same map and it is not refilled, so each iteration adds noise
  // to the last one's result. BM_NoisePeer builds up in the same way.
  for (auto _ : state) {
    benchmark::DoNotOptimize(ApplyNoiseToCells(&map, &map, {0, 0, side, side}, s));
  }
  // Items are cells, which lets walk, peer and memcpy be compared per second whatever the side.
  // The count needs 64 bits: at side 2048, 512 iterations already reach 2^31.
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
void BM_NoisePeer(benchmark::State& state) {
  const int32_t side = int32_t(state.range(1));
  std::vector<PaintCell> flat = Flat(side, side);
  for (auto _ : state) {
    PeerNoise(flat, side, side, kNoise[state.range(0)]);
    benchmark::DoNotOptimize(flat.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
void BM_ColourWalk(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  CPaintCellMap map(side, side);
  Fill(map, side, side);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ApplyColourAdjustToCells(&map, &map, {0, 0, side, side}, kColour, nullptr, 0));
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
void BM_ColourPeer(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  std::vector<PaintCell> flat = Flat(side, side);
  for (auto _ : state) {
    PeerColour(flat, kColour);
    benchmark::DoNotOptimize(flat.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
// Copies the same number of cells with no per-cell arithmetic, as a measure of plain memory
// traffic.
void BM_CellMemcpy(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  std::vector<PaintCell> a = Flat(side, side), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(PaintCell));
    benchmark::DoNotOptimize(b.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}

constexpr int32_t kBlurSide = 1024;

// Only the colours of CellAt are written, so the image is opaque throughout.
void MakeRender(CImage& render) {
  (void)render.Create(kBlurSide, kBlurSide);
  CImNav nav(&render);
  for (int32_t y = 0; y < kBlurSide; ++y)
    for (int32_t x = 0; x < kBlurSide; ++x) nav.Row(y)[x] = CellAt(x, y).colour;
}

void BM_BlurCommit(benchmark::State& state) {
  const float r = float(state.range(0));
  CImage render, work;
  MakeRender(render);
  (void)work.Create(kBlurSide, kBlurSide);
  // The maps are only given their size here; the picture to be blurred is in render. All of this
  // is set up outside the timing.
  CPaintCellMap source(kBlurSide, kBlurSide), out(kBlurSide, kBlurSide);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ApplyBlurToCells(&out, &source, &render, &work, {0, 0, kBlurSide, kBlurSide}, {r, 0, 0}));
  }
}
// The framework passes the commit prescribes on the same opaque image: the one-half pass for
// red, then both halves for green and blue, each twice at r / sqrt(2).
void BM_BlurPassesPeer(benchmark::State& state) {
  const float r = float(state.range(0));
  // The squares of successive Gaussian radii add up: for r = 16 each pass uses sqrt(128), about
  // 11.3, and 128 + 128 = 16 * 16. Below 4 a single pass of r itself is made.
  const float k = r >= 4.0f ? std::sqrt(r * r * 0.5f) : r;
  const uint32_t passes = r >= 4.0f ? 2 : 1;
  CImage work;
  MakeRender(work);
  CImNav nav(&work);
  for (auto _ : state) {
    for (uint32_t i = 0; i < passes; ++i) benchmark::DoNotOptimize(BlurPixels32(&nav, k, 0));
    for (uint32_t i = 0; i < passes; ++i) benchmark::DoNotOptimize(BlurPixels32Pair(&nav, k));
  }
}

// One tile of the background preview (reported beside the 4 ms between tiles): the tile and its
// margin blurred in the scratch image, one pass of r.
void BM_BlurPreviewTile(benchmark::State& state) {
  const float r = float(state.range(0));
  CImage render, work;
  MakeRender(render);
  // A 200 x 200 tile well inside the image: even at r = 64 there are 400 pixels before it and 424
  // after it, so a margin of that width is not cut by the edge.
  const IRect tile{400, 400, 600, 600};
  const int32_t side = BlurScratchSide(tile, r);
  (void)work.Create(side, side);
  CPaintCellMap source(kBlurSide, kBlurSide), out(kBlurSide, kBlurSide);
  for (auto _ : state) {
    // The second blur setting is 1 here and 0 in BM_BlurCommit; it selects the preview's single
    // pass.
    benchmark::DoNotOptimize(ApplyBlurToCells(&out, &source, &render, &work, tile, {r, 1, 0}));
  }
}

}  // namespace

BENCHMARK(BM_BlurPreviewTile)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
// Six runs, each noise setting at both the preview and the commit side. The peer below takes the
// same product, so their rows pair up one to one.
BENCHMARK(BM_NoiseWalk)->ArgsProduct({{0, 1, 2}, {200, 2048}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoisePeer)->ArgsProduct({{0, 1, 2}, {200, 2048}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourWalk)->Arg(200)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourPeer)->Arg(200)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellMemcpy)->Arg(200)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurCommit)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurPassesPeer)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
