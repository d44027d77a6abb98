// Saving and opening a 4096 x 4096 painting of four paint layers (strokes over a grain), the
// save complete with its previews and the fsync of the atomic write. The peer in the same run:
// libpng at level 3, the program's PNG setting, encoding and decoding the four layers' colours
// as 4096 x 4096 RGBA images. Counters give the painting file's bytes against the PNGs'.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"

namespace {

constexpr int32_t kSide = 4096;
constexpr int32_t kLayers = 4;

// The engine as far as the file needs it: a canvas, colours, no tools or owners.
class BenchEngine final : public PaintingDocumentEngine {
 public:
  BenchEngine() {
    (void)canvas.Init();  // a fresh canvas always initialises
    info.width = kSide;
    info.height = kSide;
    if (canvas.SetUp(&info) != 0) std::abort();
  }
  CCanvas* GetCanvas() override { return &canvas; }
  CProjectInfo* GetProjectInfo() override { return &info; }
  ColourState* GetColourState() override { return &colours; }
  int64_t EngineMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == kMsgNewPainting) return canvas.SetUp(reinterpret_cast<CProjectInfo*>(b));
    if ((id == ptgmsg::kUnits || id == ptgmsg::kRealBlending) && flag == 0)
      *reinterpret_cast<uint32_t*>(b) = 0;
    return 0;
  }
  int64_t UIMessage(uint32_t, uint64_t, uint64_t, int32_t) override { return 0; }
  gCString GetText(uint32_t) override { return {}; }
  void ReportError(gCStatus, const gCString&) override { std::abort(); }
  int32_t GetToolCount() override { return 0; }
  CToolBase* GetTool(int32_t) override { return nullptr; }
  CToolBase* GetCurrentTool() override { return nullptr; }
  CToolBase* FindTool(int32_t) override { return nullptr; }

  CCanvas canvas;
  CProjectInfo info;
  ColourState colours;
};

uint32_t Noise(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// Diagonal strokes of soft colour with a grain in the paint's height.
void PaintStrokes(CLayer* layer, int32_t index) {
  CPaintCellMap& cells = layer->Cells();
  uint32_t seed = 977u * static_cast<uint32_t>(index + 1);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t stroke = 0; stroke < 6; ++stroke) {
      const int32_t centre = (y + stroke * 700 + index * 333) % kSide;
      const int32_t from = std::max(centre - 120, 0);
      const int32_t to = std::min(centre + 120, kSide);
      for (int32_t x = from; x < to; ++x) {
        CPaintCellMap::CPaintCellTile* tile = cells.GetTile(cells.TileIndexOf(x, y), 0);
        if (!tile) std::abort();
        const uint32_t g = Noise(seed) & 15;
        const uint32_t r = (static_cast<uint32_t>(x) / 16 + 40 * stroke) & 0xFF;
        const uint32_t gr = (static_cast<uint32_t>(y) / 16 + 60 * index) & 0xFF;
        const uint32_t b = (120 + g * 4) & 0xFF;
        tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] = {
            0xFF000000u | (r << 16) | (gr << 8) | b, static_cast<uint16_t>(200 + g * 8), 6,
            static_cast<uint8_t>(g)};
      }
    }
  }
}

struct Fixture {
  BenchEngine engine;
  std::vector<std::vector<uint8_t>> rgba;  // the four layers' colours, RGBA rows
  std::string folder;

  Fixture() {
    InstallImageCodecs();
    if (EnumerateImageCodecs() != 0) std::abort();
    CLayerManager& layers = engine.canvas.GetLayerManager();
    while (layers.GetLayerCount() < kLayers)
      if (layers.AddLayer(0, 0, kLayerPaint, layers.GetLayerCount(), 0) != 0) std::abort();
    for (int32_t i = 0; i < kLayers; ++i) {
      auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(i));
      if (!layer) std::abort();
      PaintStrokes(layer, i);
      std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
      for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
          const uint32_t c = layer->Cells().SampleColour(x, y);
          uint8_t* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
          p[0] = static_cast<uint8_t>(c >> 16);
          p[1] = static_cast<uint8_t>(c >> 8);
          p[2] = static_cast<uint8_t>(c);
          p[3] = static_cast<uint8_t>(c >> 24);
        }
      rgba.push_back(std::move(pixels));
    }
    // The display image the previews are made of: the top layer's colours.
    uint8_t* first = nullptr;
    if (engine.canvas.GetDisplayImage()->LockAll(&first) != 0 || !first) std::abort();
    const std::vector<uint8_t>& top = rgba.back();
    for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i) {
      const uint8_t* p = &top[i * 4];
      const uint32_t v = (0xFFu << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
      std::memcpy(first + i * 4, &v, 4);
    }
    char name[] = "/tmp/kv-bench-ptg-XXXXXX";
    folder = ::mkdtemp(name);
  }
  ~Fixture() { (void)std::system(("rm -rf '" + folder + "'").c_str()); }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

gCString PaintingPath() {
  gCString path;
  (void)path.AssignUtf8((Shared().folder + "/bench.ptg").c_str());  // short ASCII text
  return path;
}

void BM_PaintingSave(benchmark::State& state) {
  Fixture& f = Shared();
  int64_t bytes = 0;
  for (auto _ : state) {
    const gCStatus status = SaveFileAtomically(PaintingPath(), [&](gCStream& out) {
      const gCStatus s =
          SaveProjectFile(f.engine, &f.engine.canvas, &f.engine.info, &out, kProjectContentAll);
      bytes = out.Tell();
      return s;
    });
    if (status != 0) state.SkipWithError("save");
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PaintingSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintingOpen(benchmark::State& state) {
  Fixture& f = Shared();
  if (SaveFileAtomically(PaintingPath(), [&](gCStream& out) {
        return SaveProjectFile(f.engine, &f.engine.canvas, &f.engine.info, &out,
                               kProjectContentAll);
      }) != 0)
    std::abort();
  for (auto _ : state) {
    BenchEngine target;
    gCFile file;
    const gCFRef ref(PaintingPath());
    if (file.Open(&ref, FileAccessMode::kRead) != 0 ||
        ReadProjectIntoCanvas(target, &file, file.GetLength(), gCString(u"B"), &target.info,
                              &target.canvas) != 0 ||
        target.canvas.GetLayerManager().GetLayerCount() != kLayers)
      state.SkipWithError("open");
  }
}
BENCHMARK(BM_PaintingOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> EncodePeer(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, WriteToVector, nullptr);
  png_set_compression_level(png, 3);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < kSide; ++y)
    png_write_row(png, const_cast<png_bytep>(&pixels[static_cast<size_t>(y) * kSide * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

void BM_PeerPngEncodeFour(benchmark::State& state) {
  Fixture& f = Shared();
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& layer : f.rgba) bytes += static_cast<int64_t>(EncodePeer(layer).size());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PeerPngEncodeFour)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeerPngDecodeFour(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<std::vector<uint8_t>> files;
  for (const auto& layer : f.rgba) files.push_back(EncodePeer(layer));
  std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
  for (auto _ : state) {
    for (const auto& file : files) {
      png_image image;
      std::memset(&image, 0, sizeof image);
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) std::abort();
      image.format = PNG_FORMAT_RGBA;
      if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) std::abort();
      benchmark::DoNotOptimize(pixels.data());
    }
  }
}
BENCHMARK(BM_PeerPngDecodeFour)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
