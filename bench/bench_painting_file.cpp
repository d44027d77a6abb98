// Saving and opening a 4096 x 4096 painting of four paint layers, painted with the oil brush and
// the crayon over a grain, as the document does both: the save with its layers paged out and in,
// its previews and the fsync of the atomic write; the open with the shown layers resident at
// its end. The peer in the same run: libpng at level 3, the program's PNG setting, encoding and
// decoding the four layers' colours, taken from the cells, as 4096 x 4096 RGBA images. Counters
// give the painting file's bytes, and each plane's, against the PNGs'.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/ColourState.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/PaintingSave.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/backbone/document/ProjectFileWriter.h"
#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/OilBrush.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/CColourValue.h"
#include "framework/core/FractalNoise.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "platform/WorkerPool.h"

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

// The tools' view of a canvas of the painting's size; nothing is shown or kept for undo.
class PaintingToolCanvas final : public ToolCanvas {
 public:
  PaintingToolCanvas() {
    (void)rows_.rowMinimum.SetSize(kSide, 0);  // a failure leaves the dirty rows unused
    (void)rows_.rowMaximum.SetSize(kSide, 0);
    if (rows_.rowMinimum.GetData() && rows_.rowMaximum.GetData()) {
      std::fill_n(rows_.rowMinimum.GetData(), kSide, 0x7FFFFFFF);
      std::fill_n(rows_.rowMaximum.GetData(), kSide, -1);
    }
  }
  int32_t GetWidth() const override { return kSide; }
  int32_t GetHeight() const override { return kSide; }
  float GetRotation() const override { return 0.0f; }
  CanvasDirtyRows* GetDirtyRows() override { return &rows_; }
  uint32_t GetPaperColour() const override { return 0xFFFFFFFFu; }
  gCStatus UndoSaveTilesInRect(CLayerBase*, const IRect&) override { return kStatusOk; }

 private:
  CanvasDirtyRows rows_;
};

// The head of the oil brush and of the crayon: 2 r across at full pressure for this size.
float SizeFor(const COilPaintNew*, float radius) { return (2.0f * radius - 1.6f) / 94.72f; }
float SizeFor(const CCrayonNew*, float radius) { return (2.0f * radius - 2.5f) / 72.5f; }

// A brush in a colour of our choosing, its head placed along a path at full pressure.
template <typename Brush>
class PaintingBrush final : public Brush {
 public:
  explicit PaintingBrush(float radius) : radius_(radius) {
    (void)this->Initialise();  // the brushes' modifier lists cannot fail to install
    // Sizes past the slider's 10 come as a scale.
    const float size = SizeFor(static_cast<Brush*>(this), radius);
    this->SetScaledSize(std::min(size, 10.0f), std::max(size / 10.0f, 1.0f));
    this->SetUpHead();
  }
  CColourValue* GetPaintColour(CColourValue* colour) override {
    if (colour) colour->SetFromPacked(colour_);
    return colour;
  }
  void Begin(uint32_t colour) {
    colour_ = colour;
    this->ApplyModifiers();
    this->ResetPaintLoad();
    this->strokeLength_ = 0.0f;
    fresh_ = true;
  }
  // The head at `point`, across the travel `direction` (a unit vector).
  void Step(StrokeTarget* target, FPoint point, FPoint direction) {
    this->PreviousState().head = this->CurrentState().head;
    StrokeState& now = this->CurrentState();
    StrokeState& before = this->PreviousState();
    now.corners[0] = point.x + direction.y * radius_,
    now.corners[1] = point.y - direction.x * radius_;
    now.corners[2] = point.x - direction.y * radius_,
    now.corners[3] = point.y + direction.x * radius_;
    if (fresh_)
      for (int32_t i = 0; i < 4; ++i) before.corners[i] = now.corners[i];
    now.head.pen.x = point.x, now.head.pen.y = point.y, now.head.pen.pressure = 1.0f;
    now.direction[0] = before.direction[0] = direction.x;
    now.direction[1] = before.direction[1] = direction.y;
    now.normal[0] = -direction.y, now.normal[1] = direction.x;
    this->segmentPhase_ = fresh_ ? kPhaseStart : kPhaseMiddle;
    this->segmentCount_ = fresh_ ? 0 : 1;
    this->strokeLength_ += radius_ / 2.0f;
    fresh_ = false;
    this->ApplyDab(target);
    IRect dirty;
    (void)this->LayDabs(target,
                        &dirty);  // a dab that finds no tile memory leaves the cells as they are
  }
  float Radius() const { return radius_; }

 private:
  float radius_;
  uint32_t colour_ = 0xFF000000u;
  bool fresh_ = true;
};

// A wavy stroke from `from` along `heading`, `length` long, dabs half a radius apart.
template <typename Brush>
void PaintStroke(PaintingBrush<Brush>& brush, StrokeTarget* target, FPoint from, float heading,
                 float length, float wave, uint32_t colour) {
  brush.Begin(colour);
  const float step = brush.Radius() / 2.0f;
  const FPoint along{std::cos(heading), std::sin(heading)};
  const FPoint across{-along.y, along.x};
  for (float t = 0.0f; t <= length; t += step) {
    const float swing = wave * std::sin(t / 700.0f);
    const float slope = wave / 700.0f * std::cos(t / 700.0f);
    const FPoint at{from.x + along.x * t + across.x * swing,
                    from.y + along.y * t + across.y * swing};
    FPoint d{along.x + across.x * slope, along.y + across.y * slope};
    const float n = std::sqrt(d.x * d.x + d.y * d.y);
    d = {d.x / n, d.y / n};
    brush.Step(target, at, d);
  }
}

// Strokes of several sizes and colours over part of the layer.
template <typename Brush>
void PaintStrokes(StrokeTarget* target, ToolCanvas* canvas, int32_t index, uint32_t (*colour)()) {
  int32_t k = 0;
  for (const float radius : {96.0f, 56.0f, 24.0f}) {
    PaintingBrush<Brush> brush(radius);
    brush.SetCanvas(canvas);
    for (int32_t n = 0; n < 5; ++n, ++k) {
      const float heading = 0.35f * static_cast<float>(index) + 0.9f * static_cast<float>(k);
      const FPoint from{300.0f + 530.0f * static_cast<float>((3 * k + index) % 7),
                        250.0f + 610.0f * static_cast<float>((5 * k + index) % 6)};
      PaintStroke(brush, target, from, heading, 2600.0f, 160.0f, colour());
    }
  }
}

// A painting as the tools lay it over a value-noise grain: layer 0 a ground of broad oil
// strokes edge to edge, the layers above oil strokes, the top one crayon.
void PaintLayer(CLayer* layer, int32_t index) {
  CImage8 grain;
  if (grain.Resize(256, 256) != 0) std::abort();
  CImNav8 paper(&grain);
  if (!paper.IsLocked()) std::abort();
  const uint32_t seed[1] = {7};
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x)
      paper.Row(y)[x] = static_cast<uint8_t>(ValueNoise2D(seed, x << 13, y << 13) >> 8);
  CPaintCellNav cells(&layer->Cells(), nullptr);
  StrokeTarget target;
  target.layer = layer;
  target.cells = &cells;
  target.paper = &paper;
  target.paperStrength = 256;
  PaintingToolCanvas canvas;
  static uint32_t pick = 0;
  auto colour = [] {
    static const uint32_t kPalette[] = {0xFF2E4A7Au, 0xFFB8452Cu, 0xFFE0C060u, 0xFF3F7F4Au,
                                        0xFF8C5A9Eu, 0xFFF0E8D8u, 0xFF1C1C24u, 0xFFD08840u};
    return kPalette[pick++ % 8];
  };
  if (index == 0) {
    PaintingBrush<COilPaintNew> brush(128.0f);
    brush.SetCanvas(&canvas);
    for (float y = 0.0f; y < kSide + 128.0f; y += 200.0f)
      PaintStroke(brush, &target, {-64.0f, y}, 0.0f, kSide + 128.0f, 40.0f, colour());
  } else if (index < kLayers - 1) {
    PaintStrokes<COilPaintNew>(&target, &canvas, index, colour);
  } else {
    PaintStrokes<CCrayonNew>(&target, &canvas, index, colour);
  }
}

// The colour of every cell of a layer, RGBA rows as a PNG holds them; 0 where no tile is.
std::vector<uint8_t> LayerColours(CLayer* layer) {
  std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const PaintCell* cell = layer->Cells().PeekCell(x, y);
      const uint32_t c = cell ? cell->colour : 0u;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * kSide + x) * 4];
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      p[3] = static_cast<uint8_t>(c >> 24);
    }
  return pixels;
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
    // Every processor works for the program, as the application sets it up.
    WorkerJob::SetWorkerCount(static_cast<int32_t>(plat::WorkerPool::ProcessorCount()));
    for (int32_t i = 0; i < kLayers; ++i) {
      auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(i));
      if (!layer || layer->PageIn() != 0) std::abort();
      PaintLayer(layer, i);
      rgba.push_back(LayerColours(layer));
    }
    // The display image the previews are made of: the layers over white paper.
    uint8_t* first = nullptr;
    if (engine.canvas.GetDisplayImage()->LockAll(&first) != 0 || !first) std::abort();
    for (size_t i = 0; i < static_cast<size_t>(kSide) * kSide; ++i) {
      uint32_t r = 255, g = 255, b = 255;
      for (const auto& layer : rgba) {
        const uint8_t* p = &layer[i * 4];
        const uint32_t a = p[3];
        r = (p[0] * a + r * (255 - a)) / 255;
        g = (p[1] * a + g * (255 - a)) / 255;
        b = (p[2] * a + b * (255 - a)) / 255;
      }
      const uint32_t v = 0xFF000000u | (r << 16) | (g << 8) | b;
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

// The bytes each of the five planes takes over the four layers, as the writer would store them.
void CountPlaneBytes(benchmark::State& state) {
  static const char* const kNames[kCellPlaneCount] = {"colour_bytes", "amount_bytes", "wet_bytes",
                                                      "surface_bytes", "metallic_bytes"};
  CLayerManager& layers = Shared().engine.canvas.GetLayerManager();
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    int64_t bytes = 0;
    for (int32_t i = 0; i < layers.GetLayerCount(); ++i)
      if (auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(i))) {
        uint32_t compressed = 0;
        if (layer->PageIn() != 0) std::abort();
        bytes += layer->Cells().EstimatePlaneSize(nullptr, plane, &compressed);
      }
    state.counters[kNames[plane]] = static_cast<double>(bytes);
  }
}

// The whole save as the document does it: every layer paged out, the file written beside the
// target, synced and renamed, the shown layers paged in again.
void BM_PaintingSave(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    CProjectInfo request;
    request.name = gCString(u"B");
    request.file = gCFRef(PaintingPath());
    if (SavePainting(f.engine, &request) != 0) state.SkipWithError("save");
  }
  gCFile file;
  const gCFRef ref(PaintingPath());
  if (file.Open(&ref, FileAccessMode::kRead) != 0) std::abort();
  state.counters["file_bytes"] = static_cast<double>(file.GetLength());
  CountPlaneBytes(state);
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
    // The painting open before is made and dropped outside the time: an open replaces it.
    state.PauseTiming();
    auto target = std::make_unique<BenchEngine>();
    CProjectInfo request;
    request.name = gCString(u"B");
    request.file = gCFRef(PaintingPath());
    state.ResumeTiming();
    // The whole open as the document does it: the read, then the layers shown paged in.
    if (OpenProjectFile(*target, &request) != 0 ||
        target->canvas.GetLayerManager().GetLayerCount() != kLayers)
      state.SkipWithError("open");
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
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
