// Paint cells moved in bulk: the five stored planes of a painted 4096 x 4096 layer written and
// read, beside zlib level 1 packing and unpacking the same cells; a 2048 x 2048 layer turned by
// 0.1 and scaled by 0.8, beside pixman's bilinear affine transform of a 32-bit image that size.
#include <benchmark/benchmark.h>
#include <zlib.h>
#if __has_include(<pixman.h>)
#include "PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/TransformCells.h"
#include "framework/core/gCMemFile.h"

namespace {

constexpr int32_t kLayerSide = 4096;
constexpr int32_t kTurnSide = 2048;

// Paint as a layer holds it: bare canvas, flat washes and strokes of drifting colour.
void PaintLayer(CPaintCellMap* map) {
  CPaintCellNav nav(map, nullptr);
  std::mt19937 rng(5);
  const int32_t w = nav.GetWidth(), h = nav.GetHeight();
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0, n = 0; x < w; x += n) {
      PaintCell* run = nav.Span(x, y, &n, true);
      for (int32_t i = 0; i < n; ++i) {
        const int32_t cx = x + i;
        const int32_t band = ((cx / 97) + (y / 61)) % 5;
        if (band == 0) {
          run[i] = PaintCell{};
        } else if (band < 3) {
          run[i] = PaintCell{0xFF000000u | static_cast<uint32_t>(band) * 0x304050u, 400, 0x40, 0};
        } else {
          const auto shade = static_cast<uint32_t>((cx + y) >> 3) & 255u;
          run[i] = PaintCell{
              0xFF000000u | shade << 16 | (255 - shade) << 8 | (static_cast<uint32_t>(rng()) & 3u),
              static_cast<uint16_t>(600 + (shade & 15)), 0x61, 20};
        }
      }
    }
  }
}

CPaintCellMap& Layer() {
  static CPaintCellMap map(kLayerSide, kLayerSide);
  static bool painted = (PaintLayer(&map), true);
  (void)painted;
  return map;
}

// The layer's five planes as the layer writer stores them.
gCStatus WritePlanes(CPaintCellMap* map, gCMemFile* out) {
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    uint32_t compressed = 0;
    (void)map->EstimatePlaneSize(nullptr, plane, &compressed);
    const gCStatus status = map->WritePlane(out, nullptr, plane, compressed ? 0u : 1u);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

constexpr int64_t kLayerBytes = int64_t{kLayerSide} * kLayerSide * 8;

// The payload sizes of the five planes, as the records around them give them.
std::vector<uint64_t> PlaneSizes(CPaintCellMap* map) {
  std::vector<uint64_t> sizes;
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    uint32_t compressed = 0;
    sizes.push_back(static_cast<uint64_t>(map->EstimatePlaneSize(nullptr, plane, &compressed)));
  }
  return sizes;
}

// A memory stream over a block already the planes' size, so that no growth is timed.
struct PlaneStore {
  explicit PlaneStore(const std::vector<uint64_t>& sizes) {
    uint64_t total = 0;
    for (uint64_t s : sizes) total += s;
    ok = block.SetSize(total, 0) != 0;
  }
  CMemBlock block;
  bool ok = false;
};

void BM_PlanesWrite(benchmark::State& state) {
  CPaintCellMap& map = Layer();
  PlaneStore store(PlaneSizes(&map));
  if (!store.ok) state.SkipWithError("no memory");
  gCMemFile out(&store.block);
  for (auto _ : state) {
    if (out.Rewind() != kStatusOk || WritePlanes(&map, &out) != kStatusOk)
      state.SkipWithError("write failed");
    benchmark::DoNotOptimize(out.GetData());
  }
  state.counters["stored MB"] = static_cast<double>(store.block.GetSize()) / 1e6;
  state.SetBytesProcessed(state.iterations() * kLayerBytes);
}
BENCHMARK(BM_PlanesWrite)->Unit(benchmark::kMillisecond);

void BM_PlanesRead(benchmark::State& state) {
  const std::vector<uint64_t> sizes = PlaneSizes(&Layer());
  PlaneStore store(sizes);
  gCMemFile stored(&store.block);
  if (!store.ok || WritePlanes(&Layer(), &stored) != kStatusOk) state.SkipWithError("failed");
  // Read into the same map each time, as the peer unpacks into the same buffer: what is timed
  // is the decoding, not the kernel handing out fresh pages.
  // The first read, untimed, makes the map's tiles.
  CPaintCellMap map;
  CPaintCellMap::PlaneRecord records[kCellPlaneCount];
  for (uint64_t plane = 0, at = 0; plane < kCellPlaneCount; at += sizes[plane++])
    records[plane] = {at, sizes[plane]};
  auto readAll = [&] {
    if (map.ReadPlanes(&stored, records, kCellPlaneCount) != kStatusOk)
      state.SkipWithError("read failed");
  };
  readAll();
  for (auto _ : state) {
    readAll();
    benchmark::DoNotOptimize(map.GetTile(0, 1));
  }
  state.SetBytesProcessed(state.iterations() * kLayerBytes);
}
BENCHMARK(BM_PlanesRead)->Unit(benchmark::kMillisecond);

// The same cells as one block of bytes, for the peer.
std::vector<uint8_t>& LayerBytes() {
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out(static_cast<size_t>(kLayerBytes));
    CPaintCellNav nav(&Layer(), nullptr);
    for (int32_t y = 0; y < kLayerSide; ++y)
      for (int32_t x = 0, n = 0; x < kLayerSide; x += n) {
        const PaintCell* run = nav.Span(x, y, &n, false);
        if (run)
          std::memcpy(out.data() + (static_cast<size_t>(y) * kLayerSide + x) * 8, run,
                      static_cast<size_t>(n) * 8);
      }
    return out;
  }();
  return bytes;
}

void BM_ZlibLevel1PackPeer(benchmark::State& state) {
  const std::vector<uint8_t>& in = LayerBytes();
  std::vector<uint8_t> out(compressBound(in.size()));
  for (auto _ : state) {
    uLongf size = out.size();
    if (compress2(out.data(), &size, in.data(), in.size(), 1) != Z_OK)
      state.SkipWithError("zlib failed");
    state.counters["stored MB"] = static_cast<double>(size) / 1e6;
  }
  state.SetBytesProcessed(state.iterations() * kLayerBytes);
}
BENCHMARK(BM_ZlibLevel1PackPeer)->Unit(benchmark::kMillisecond);

void BM_ZlibLevel1UnpackPeer(benchmark::State& state) {
  const std::vector<uint8_t>& in = LayerBytes();
  std::vector<uint8_t> packed(compressBound(in.size()));
  uLongf packedSize = packed.size();
  if (compress2(packed.data(), &packedSize, in.data(), in.size(), 1) != Z_OK)
    state.SkipWithError("zlib failed");
  std::vector<uint8_t> out(in.size());
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(out.data(), &size, packed.data(), packedSize) != Z_OK)
      state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kLayerBytes);
}
BENCHMARK(BM_ZlibLevel1UnpackPeer)->Unit(benchmark::kMillisecond);

constexpr float kTurn = 0.1f;
constexpr float kScale = 0.8f;

void BM_TransformCells(benchmark::State& state) {
  CPaintCellMap source(kTurnSide, kTurnSide), target(kTurnSide, kTurnSide);
  PaintLayer(&source);
  CellTransform t;
  t.angle = kTurn;
  t.scaleX = t.scaleY = kScale;
  for (auto _ : state) {
    CPaintCellNav dst(&target, nullptr), src(&source, nullptr);
    if (TransformCells(&dst, &src, t, nullptr) != kStatusOk) state.SkipWithError("failed");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kTurnSide} * kTurnSide);
}
BENCHMARK(BM_TransformCells)->Unit(benchmark::kMillisecond);

#if KOLVANE_HAVE_PIXMAN
void BM_PixmanBilinearAffinePeer(benchmark::State& state) {
  const size_t pixels = size_t{kTurnSide} * kTurnSide;
  std::vector<uint32_t> src(pixels), dst(pixels);
  std::mt19937 rng(3);
  for (uint32_t& p : src) p = rng() | 0xFF000000u;
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kTurnSide, kTurnSide, src.data(), kTurnSide * 4);
  pixman_image_t* d =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kTurnSide, kTurnSide, dst.data(), kTurnSide * 4);
  // Destination to source: about the centre, turned back and scaled by the inverse.
  const double c = kTurnSide / 2.0;
  SetPixmanTurnAndScale(s, kTurn * 6.283185307179586, kScale, c, c, c, c);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kTurnSide, kTurnSide);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}
BENCHMARK(BM_PixmanBilinearAffinePeer)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
