// Paint cells: paging a fully painted 4096 x 4096 layer beside write() and read() of the same
// bytes in the same folder; filling tiles beside calloc and memset; a read walk beside memcpy;
// paint mixing beside an 8-bit lerp; blend spans over a full-HD frame beside pixman.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#if __has_include(<pixman.h>)
#include "bench/PixmanPeer.h"
#define KOLVANE_HAVE_PIXMAN 1
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/cells/GammaTables.h"
#include "engine/cells/PageFileHost.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/PaintMixing.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/gCFPath.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr uint64_t kLayerBytes = static_cast<uint64_t>(kSide) * kSide * 8;

void PaintEverything(CPaintCellMap* map) {
  CPaintCellNav nav(map, nullptr);
  std::mt19937 rng(1);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
      PaintCell* run = nav.Span(x, y, &n, true);
      for (int32_t i = 0; i < n; ++i)
        run[i] = PaintCell{static_cast<uint32_t>(rng()) | 0x01000000u, 40, 0x81, 7};
    }
}

// The folder page files go to, for the peers to write beside them.
std::string PageFolder() {
  gCFRef name;
  if (NewPageFileName(&name) != kStatusOk) return ".";
  gCString text;
  name.GetPath(&text);
  std::string path = text.ToUtf8().CStr();
  return path.substr(0, path.rfind('/'));
}

// The steady state, as the peers are measured: the first page-out of a process frees tiles that
// the C library mapped one by one (it stops doing so at the first such free, which a program
// passes at start-up), and the first write of a file lands on pages the system has not handed
// out for a while. One cycle before the timing; freeing the tiles and giving their memory back
// stay timed.
void PageCycle(benchmark::State& state, CPaintCellMap* map) {
  if (map->PageOut() != kStatusOk || map->PageIn() != kStatusOk)
    state.SkipWithError("paging failed");
}

void BM_PageOut(benchmark::State& state) {
  CPaintCellMap map(kSide, kSide);
  PaintEverything(&map);
  PageCycle(state, &map);
  for (auto _ : state) {
    if (map.PageOut() != kStatusOk) state.SkipWithError("page out failed");
    state.PauseTiming();
    if (map.PageIn() != kStatusOk) state.SkipWithError("page in failed");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

void BM_PageIn(benchmark::State& state) {
  CPaintCellMap map(kSide, kSide);
  PaintEverything(&map);
  PageCycle(state, &map);
  for (auto _ : state) {
    state.PauseTiming();
    if (map.PageOut() != kStatusOk) state.SkipWithError("page out failed");
    state.ResumeTiming();
    if (map.PageIn() != kStatusOk) state.SkipWithError("page in failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

// The peers: the same bytes written to a new file in the page folder and read back into new
// memory, one system call each.
bool WritePeerFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  const bool whole =
      fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (fd >= 0) ::close(fd);
  return whole;
}

void BM_WriteFilePeer(benchmark::State& state) {
  std::vector<uint8_t> bytes(kLayerBytes, 0x5A);
  const std::string path = PageFolder() + "/bench-peer.tmp";
  // The steady state, as paging out is measured: a first write of this size waits for the
  // system to find the memory for its cache, which here took over a second once, and a run of
  // one slow iteration then stood for the peer.
  if (!WritePeerFile(path, bytes)) state.SkipWithError("write failed");
  ::unlink(path.c_str());
  for (auto _ : state) {
    if (!WritePeerFile(path, bytes)) state.SkipWithError("write failed");
    state.PauseTiming();
    ::unlink(path.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

void BM_ReadFilePeer(benchmark::State& state) {
  const std::string path = PageFolder() + "/bench-peer.tmp";
  {
    std::vector<uint8_t> bytes(kLayerBytes, 0x5A);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      state.SkipWithError("write failed");
    ::close(fd);
  }
  for (auto _ : state) {
    auto* memory = static_cast<uint8_t*>(std::malloc(kLayerBytes));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, memory, kLayerBytes) != static_cast<ssize_t>(kLayerBytes))
      state.SkipWithError("read failed");
    ::close(fd);
    benchmark::DoNotOptimize(memory);
    std::free(memory);
  }
  ::unlink(path.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

// 1024 tiles made by a fill of the whole layer.
void BM_FillMakingTiles(benchmark::State& state) {
  CPaintCellMap map(kSide, kSide);
  const PaintCell paint{0xFF336699u, 40, 0x80, 0};
  for (auto _ : state) {
    {
      CPaintCellNav nav(&map, nullptr);
      nav.Fill(&paint);
    }
    state.PauseTiming();
    map.FreeTiles();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

void BM_CallocMemsetPeer(benchmark::State& state) {
  std::vector<void*> blocks(1024);
  for (auto _ : state) {
    for (void*& block : blocks) {
      block = std::calloc(1, kPaintTileBytes);
      std::memset(block, 0x33, kPaintTileBytes);
    }
    benchmark::DoNotOptimize(blocks.data());
    state.PauseTiming();
    for (void* block : blocks) std::free(block);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

void BM_ReadWalk(benchmark::State& state) {
  CPaintCellMap map(kSide, kSide);
  PaintEverything(&map);
  for (auto _ : state) {
    CPaintCellNav nav(&map, nullptr);
    uint64_t sum = 0;
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n)
        if (const PaintCell* run = nav.Span(x, y, &n, false))
          for (int32_t i = 0; i < n; ++i) sum += PaintCellBits(run[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

void BM_MemcpyPeer(benchmark::State& state) {
  std::vector<uint8_t> from(kLayerBytes, 1), to(kLayerBytes, 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kLayerBytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kLayerBytes));
}

// Mixing: 1M pairs a run. args: path (0 early outs, 1 YCbCr, 2 hue-aware, then the hue-aware
// pairs split by its two ways: 3 near hues only, 4 far hues only).
constexpr size_t kPairs = 1 << 20;

struct Pairs {
  std::vector<uint32_t> a, b;
};

// Whether the hue-aware mix takes its near-hue way: hue sectors 0, 1 or 5 apart.
bool NearHues(uint32_t a, uint32_t b) {
  auto sector = [](uint32_t c) {
    float h, l, s;
    RgbToHsl(static_cast<float>((c >> 16) & 255u) / 255.0f,
             static_cast<float>((c >> 8) & 255u) / 255.0f, static_cast<float>(c & 255u) / 255.0f, h,
             l, s);
    return static_cast<int>(6.0f * h + 0.5f) % 6;
  };
  const int d = std::abs(sector(a) - sector(b));
  return d == 0 || d == 1 || d == 5;
}

const Pairs& MixPairs(int64_t path) {
  static Pairs sets[5];
  Pairs& p = sets[path];
  if (p.a.empty()) {
    std::mt19937 rng(static_cast<uint32_t>(path) + 10);
    while (p.a.size() < kPairs) {
      const size_t i = p.a.size();
      uint32_t a = static_cast<uint32_t>(rng()), b = static_cast<uint32_t>(rng());
      if (path == 0) {
        // Equal colours, transparent or opaque brushes: the paths that leave before any float.
        switch (i % 4) {
          case 0:
            b = (b & 0xFF000000u) | (a & 0x00FFFFFFu);
            break;
          case 1:
            b &= 0x00FFFFFFu;
            break;
          case 2:
            b |= 0xFF000000u;
            break;
          default:
            a &= 0x00FFFFFFu;
            break;
        }
      } else {
        a |= 0x01000000u;
        b = (b & 0x00FFFFFFu) | ((1 + static_cast<uint32_t>(rng()) % 254) << 24);
        if (path >= 3 && NearHues(a, b) != (path == 3)) continue;
      }
      p.a.push_back(a);
      p.b.push_back(b);
    }
  }
  return p;
}

void BM_MixPaintColours(benchmark::State& state) {
  const Pairs& p = MixPairs(state.range(0));
  SetRealBlending(state.range(0) >= 2 ? 1 : 0);
  for (auto _ : state) {
    uint32_t acc = 0;
    for (size_t i = 0; i < kPairs; ++i) acc ^= MixPaintColours(p.a[i], p.b[i]);
    benchmark::DoNotOptimize(acc);
  }
  SetRealBlending(0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPairs));
}

// The same pairs with each mix's first colour held back by the mix before it (an and with zero
// the compiler cannot see through), so no two mixes overlap: the time of a mix's chain of
// dependent steps. Beside BM_MixPaintColours, it shows how much of that chain the overlap of
// neighbouring mixes hides, and so whether a change must shorten the chain or cut instructions.
void BM_MixPaintColoursChained(benchmark::State& state) {
  const Pairs& p = MixPairs(state.range(0));
  SetRealBlending(state.range(0) >= 2 ? 1 : 0);
  for (auto _ : state) {
    uint32_t acc = 0;
    for (size_t i = 0; i < kPairs; ++i) {
      uint32_t held = acc;
#if defined(__x86_64__) || defined(__i386__)
      asm("andl $0, %0" : "+r"(held));
#else
      held = 0;
#endif
      acc ^= MixPaintColours(p.a[i] ^ held, p.b[i]);
    }
    benchmark::DoNotOptimize(acc);
  }
  SetRealBlending(0);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPairs));
}

void BM_Lerp8Peer(benchmark::State& state) {
  const Pairs& p = MixPairs(1);
  for (auto _ : state) {
    uint32_t acc = 0;
    for (size_t i = 0; i < kPairs; ++i) {
      const uint32_t a = p.a[i], b = p.b[i], w = b >> 24;
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t x = (a >> shift) & 255u, y = (b >> shift) & 255u;
        out |= ((x * (255u - w) + y * w + 127u) / 255u) << shift;
      }
      acc ^= out;
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPairs));
}

// The brushes' per-cell arithmetic over 1M random cell pairs: half the destinations opaque, as
// under wet paint, the rest and the sources at every alpha. args: 0 a colour laid on a cell, 1 a
// cell over a cell, 2 the byte mix, 3 the coverage mix, 4 a brush colour deposited (both mixes
// with real blending off, the start-up state).
struct CellPairs {
  std::vector<PaintCell> dst, src;
  std::vector<float> weights;
};

const CellPairs& RandomCellPairs() {
  static const CellPairs pairs = [] {
    CellPairs p;
    std::mt19937 rng(7);
    for (size_t i = 0; i < kPairs; ++i) {
      auto cell = [&rng] {
        const auto bits = static_cast<uint32_t>(rng());
        return PaintCell{static_cast<uint32_t>(rng()), static_cast<uint16_t>(bits),
                         static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
      };
      PaintCell d = cell(), s = cell();
      if (i % 2 == 0) d.colour |= 0xFF000000u;
      p.dst.push_back(d);
      p.src.push_back(s);
      p.weights.push_back(static_cast<float>(rng() % 1001) / 1000.0f);
    }
    return p;
  }();
  return pairs;
}

void BM_CellArithmetic(benchmark::State& state) {
  const CellPairs& p = RandomCellPairs();
  std::vector<PaintCell> cells(p.dst);
  const int64_t op = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(p.dst.begin(), p.dst.end(), cells.begin());
    state.ResumeTiming();
    for (size_t i = 0; i < kPairs; ++i) {
      const PaintCell& s = p.src[i];
      switch (op) {
        case 0:
          CompositeColourOntoPaintCell(&cells[i], s.colour, s.surface, s.metallic);
          break;
        case 1:
          CompositePaintCellOver(&cells[i], s);
          break;
        case 2:
          MixPaintCellsByte(&cells[i], s, s.metallic);
          break;
        case 3:
          MixPaintCellsWithAlpha(&cells[i], s, p.weights[i]);
          break;
        default:
          MixColourIntoPaintCell(&cells[i], s.colour, s.surface & 0xFEu, s.metallic);
          break;
      }
    }
    benchmark::DoNotOptimize(cells.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPairs));
}

// A brush colour deposited on 1M cells, through the plain entry or a prepared colour. args:
// cells (0 the random pairs above, 1 runs as a brush lays them: 32 cells of one colour, one run in
// four of the colour beneath, three cells in four wholly laid and the rest at one of two alphas of
// the run, on opaque wet paint of one colour per 256 cells with one cell in eight another), entry
// (0 plain, 1 prepared).
const CellPairs& DepositRuns() {
  static const CellPairs pairs = [] {
    CellPairs p;
    std::mt19937 rng(11);
    uint32_t under = 0, colour = 0, alphas[2] = {};
    for (size_t i = 0; i < kPairs; ++i) {
      if (i % 256 == 0) under = static_cast<uint32_t>(rng()) | 0xFF000000u;
      if (i % 32 == 0) {
        // One run in four lays paint the brush picked up from the cells it lands on.
        colour =
            (i / 32) % 4 == 3 ? under & 0x00FFFFFFu : static_cast<uint32_t>(rng()) & 0x00FFFFFFu;
        alphas[0] = 1 + static_cast<uint32_t>(rng()) % 254;
        alphas[1] = 1 + static_cast<uint32_t>(rng()) % 254;
      }
      const auto bits = static_cast<uint32_t>(rng());
      const uint32_t d = bits % 8 == 0 ? static_cast<uint32_t>(rng()) | 0xFF000000u : under;
      const uint32_t alpha = bits % 4 != 0 ? 255u : alphas[(bits >> 2) & 1u];
      p.dst.push_back(PaintCell{d, static_cast<uint16_t>(bits), static_cast<uint8_t>(bits >> 8),
                                static_cast<uint8_t>(bits >> 16)});
      p.src.push_back(PaintCell{colour | alpha << 24, 0, static_cast<uint8_t>(bits >> 20),
                                static_cast<uint8_t>(bits >> 24)});
    }
    return p;
  }();
  return pairs;
}

void BM_CellDeposit(benchmark::State& state) {
  const CellPairs& p = state.range(0) == 0 ? RandomCellPairs() : DepositRuns();
  std::vector<PaintCell> cells(p.dst);
  const bool prepared = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(p.dst.begin(), p.dst.end(), cells.begin());
    state.ResumeTiming();
    if (prepared) {
      PreparedPaintColour colour{};
      for (size_t i = 0; i < kPairs; ++i) {
        const PaintCell& s = p.src[i];
        MixColourIntoPaintCell(&cells[i], &colour, s.colour, s.surface & 0xFEu, s.metallic);
      }
    } else {
      for (size_t i = 0; i < kPairs; ++i) {
        const PaintCell& s = p.src[i];
        MixColourIntoPaintCell(&cells[i], s.colour, s.surface & 0xFEu, s.metallic);
      }
    }
    benchmark::DoNotOptimize(cells.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPairs));
}

// Blend spans over a full-HD frame: the source has every alpha, the destination is opaque.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kPixels = static_cast<size_t>(kWidth) * kHeight;

struct Frame {
  std::vector<uint32_t> source, target;
};

const Frame& TestFrame() {
  static const Frame frame = [] {
    Frame f;
    std::mt19937 rng(1);
    for (size_t i = 0; i < kPixels; ++i) {
      const uint32_t x = static_cast<uint32_t>(i % kWidth), y = static_cast<uint32_t>(i / kWidth);
      f.source.push_back(((x + y) & 255u) << 24 | (static_cast<uint32_t>(rng()) & 0x00FFFFFFu));
      f.target.push_back(0xFF000000u | (static_cast<uint32_t>(rng()) & 0x00FFFFFFu));
    }
    return f;
  }();
  return frame;
}

// args: layer blend mode.
void BM_PaintBlendSpan(benchmark::State& state) {
  const Frame& f = TestFrame();
  std::vector<uint32_t> dst(f.target);
  PaintBlendPass pass;
  pass.gamma = &GetGammaTables();
  (void)GetPaintBlendFunction(0, 2, &pass);  // over, as the renderers composite
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(dst.data(), f.target.data(), kPixels * 4);
    state.ResumeTiming();
    for (int y = 0; y < kHeight; ++y)
      PaintBlendSpan(static_cast<uint32_t>(state.range(0)),
                     dst.data() + static_cast<size_t>(y) * kWidth,
                     f.source.data() + static_cast<size_t>(y) * kWidth, kWidth, pass);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

#ifdef KOLVANE_HAVE_PIXMAN
uint32_t Premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  auto c = [a](uint32_t v) { return (v * a + 127) / 255; };
  return a << 24 | c((p >> 16) & 255u) << 16 | c((p >> 8) & 255u) << 8 | c(p & 255u);
}

// args: pixman operator.
void BM_PixmanPeer(benchmark::State& state) {
  const Frame& f = TestFrame();
  std::vector<uint32_t> src(kPixels);
  for (size_t i = 0; i < kPixels; ++i) src[i] = Premultiply(f.source[i]);
  std::vector<uint32_t> dst(f.target);
  RunPixmanComposite(state, static_cast<pixman_op_t>(state.range(0)), src.data(), dst.data(),
                     f.target.data(), kWidth, kHeight);
}
#endif

}  // namespace

BENCHMARK(BM_PageOut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteFilePeer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PageIn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFilePeer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillMakingTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallocMemsetPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixPaintColours)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixPaintColoursChained)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lerp8Peer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellArithmetic)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CellDeposit)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);
// Normal (over), then separable modes: darken, lighten, multiply, screen, overlay, hard light,
// soft light, difference, exclusion, colour dodge, colour burn.
BENCHMARK(BM_PaintBlendSpan)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(7)
    ->Arg(8)
    ->Arg(10)
    ->Arg(11)
    ->Arg(12)
    ->Arg(13)
    ->Arg(14)
    ->Arg(15)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond);
#ifdef KOLVANE_HAVE_PIXMAN
BENCHMARK(BM_PixmanPeer)
    ->Arg(PIXMAN_OP_OVER)
    ->Arg(PIXMAN_OP_DARKEN)
    ->Arg(PIXMAN_OP_LIGHTEN)
    ->Arg(PIXMAN_OP_MULTIPLY)
    ->Arg(PIXMAN_OP_SCREEN)
    ->Arg(PIXMAN_OP_OVERLAY)
    ->Arg(PIXMAN_OP_HARD_LIGHT)
    ->Arg(PIXMAN_OP_SOFT_LIGHT)
    ->Arg(PIXMAN_OP_DIFFERENCE)
    ->Arg(PIXMAN_OP_EXCLUSION)
    ->Arg(PIXMAN_OP_COLOR_DODGE)
    ->Arg(PIXMAN_OP_COLOR_BURN)
    ->Unit(benchmark::kMillisecond);
#endif
