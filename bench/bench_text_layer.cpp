// A text layer's two pixel loops against pixman's bilinear affine composite with the same
// matrix: rendering a 40-line text block into the layer's cells at rotation 0 and 0.07 turn
// (two line images sampled per cell, 8-byte cells written) beside compositing the same line
// images as one ARGB image; and drawing a full selection over a 1920 x 1080 view beside the
// same pixman call into the view.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "FontBenchSupport.h"
#include "PixmanPeer.h"
#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {

// The project, the layer and the size the engine host reports all use these, and must agree.
constexpr int32_t kCanvasW = 2000;
constexpr int32_t kCanvasH = 1200;

// The least engine host the text layer can be run with: fixed answers, an empty tool list and no
// selection, with only the canvas and its size being real. GetColour leaves the caller's value as
// it was.
class BenchEngine final : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue*) override {}
  float GetMetallicValue() override { return 0.0f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 0.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint* size) override {
    *size = {kCanvasW, kCanvasH};
    return true;
  }
  CCanvas* GetDocumentCanvas() override { return canvas; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
  // Borrowed, not owned; TextBenchWorld sets it before it installs the host.
  CCanvas* canvas = nullptr;
};

// A canvas with its view and a text layer of 40 lines of DejaVu text.
struct TextBenchWorld {
  // The order matters: the canvas is set up and given its view, then the host that hands it out is
  // installed, and only then does the layer get its size and text.
  TextBenchWorld() : fonts({KOLVANE_DEJAVU_SANS}) {
    (void)root.SetSize(1920, 1080, 0);
    (void)view.SetSize(1920, 1080, 0);
    (void)root.AddChild(&view, 0);
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = kCanvasW;
    painting.height = kCanvasH;
    (void)canvas.SetUp(&painting);
    (void)canvas.AttachView(&view);
    engine.canvas = &canvas;
    SetLayerEngineHost(&engine);
    (void)layer.SetSize(kCanvasW, kCanvasH);
    std::u16string text;
    for (int i = 0; i < 40; ++i) {
      // The break goes before each line but the first, so 40 lines have 39 breaks and no empty
      // line follows the last.
      if (i) text += u'\n';
      text += u"Wet paint mixes and smears on the grain of the paper; line " +
              std::u16string(1, char16_t(u'A' + i % 26)) +
              u" keeps on going to the edge, and on past it to the far side of the sheet.";
    }
    CRichText doc;
    (void)doc.AppendText(gCString(text.c_str()));
    // The document is completed with its one style and one font before SetDocument hands it to the
    // editor.
    RichTextStyle run;
    run.size = 22.0f;
    (void)doc.AddStyle(run);
    RichTextFontEntry face;
    face.face = gCString(u"DejaVu Sans");
    (void)doc.AddFont(face);
    (void)layer.Editor().SetDocument(doc, 0);
  }
  // The installed host and the root's child are both members of this object, so they are detached
  // here, before the members are destroyed.
  ~TextBenchWorld() {
    SetLayerEngineHost(nullptr);
    (void)root.RemoveChild(&view, 0);
  }
  // The line images stacked into one premultiplied ARGB image of the frame's size.
  std::vector<uint32_t> FrameImage() const {
    const IPoint size = layer.FrameSize();
    std::vector<uint32_t> out(size_t(size.x) * size_t(size.y), 0u);
    // Editor() cannot be called on a const layer; the cast is for reading the lines only.
    auto& editor = const_cast<CTextLayer&>(layer).Editor();
    for (uint32_t i = 0; i < editor.GetLineCount(); ++i) {
      const RichTextLine& line = editor.GetLine(int32_t(i));
      CImNav nav(line.textImage);
      // Rows and columns are cut at the frame's size, so a line image that reaches past the frame
      // cannot write outside the vector.
      for (int32_t y = 0; y < int32_t(line.height) && int32_t(line.top) + y < size.y; ++y)
        for (int32_t x = 0; x < std::min(nav.GetWidth(), size.x); ++x) {
          const uint32_t p = nav.Row(y)[x], a = p >> 24;
          uint32_t q = a << 24;
          // Each colour byte is multiplied by alpha, as pixman expects: 0x80FF0000 has a = 128,
          // its red becomes 255 * 128 / 255 = 128, and the result is 0x80800000.
          for (int s = 0; s < 24; s += 8) q |= ((p >> s & 0xFF) * a / 255) << s;
          // Pixels are stored, not blended: where two line images overlap, the later line replaces
          // the earlier one, even with its clear pixels.
          out[size_t(int32_t(line.top) + y) * size_t(size.x) + size_t(x)] = q;
        }
    }
    return out;
  }

  // The fonts come first so that they are there before anything uses them and are destroyed last;
  // the layer, declared last, goes first.
  FontBenchWorld fonts;
  CBackdrop root;
  CWidget view;
  CCanvas canvas;
  BenchEngine engine;
  CTextLayer layer;
};

void BM_RenderIntoCells(benchmark::State& state) {
  TextBenchWorld world;
  // Benchmark arguments are whole numbers, so the turn is given in hundredths: 7 means 0.07. It is
  // set before the frame's area is read below.
  world.layer.Editor().rotation = float(state.range(0)) / 100.0f;
  const IRect area = RoundFRect(world.layer.FrameArea());
  for (auto _ : state) {
    // The tiles stay, emptied: a text is rendered again over the cells it already has.
    state.PauseTiming();
    CPaintCellMap& map = world.layer.Cells();
    // Only the cells are zeroed, the rest of each tile being left alone; a null tile is passed
    // over.
    for (int32_t i = 0; i < map.GetTileCount(); ++i)
      if (auto* tile = map.GetTile(i, 1))
        std::memset(static_cast<void*>(tile->cells), 0, sizeof(tile->cells));
    state.ResumeTiming();
    // A new copy for every pass, so that each one starts from the same area whatever the call does
    // to its rectangle.
    IRect rect = area;
    (void)world.layer.RenderIntoCells(rect, 0, 0);
    benchmark::DoNotOptimize(rect);
  }
  const IPoint size = world.layer.FrameSize();
  state.counters["frame_w"] = size.x;
  state.counters["frame_h"] = size.y;
  // An item is one cell of the area, whether or not text covers it.
  state.SetItemsProcessed(int64_t(state.iterations()) * (area.right - area.left) *
                          (area.bottom - area.top));
}
BENCHMARK(BM_RenderIntoCells)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_PixmanPeerOfRender(benchmark::State& state) {
  TextBenchWorld world;
  const double turns = double(state.range(0)) / 100.0;
  const IRect area = RoundFRect(world.layer.FrameArea());
  const IPoint size = world.layer.FrameSize();
  // Built once, before the loop: stacking and premultiplying the lines is not part of the peer's
  // time.
  std::vector<uint32_t> src = world.FrameImage();
  const int w = area.right - area.left, h = area.bottom - area.top;
  std::vector<uint32_t> dst(size_t(w) * size_t(h), 0u);
  // Pixman uses the memory of src and dst in place, so both vectors must live until the images are
  // released.
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, size.x, size.y, src.data(), size.x * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, dst.data(), w * 4);
  const FPoint c = world.layer.FrameCentre();
  // Hundredths of a turn become radians here, 7 giving about 0.44. The frame's centre is taken
  // relative to the area's corner, because the target's first pixel stands for that corner.
  SetPixmanTurnAndScale(s, 6.283185307179586 * turns, 1.0, size.x * 0.5, size.y * 0.5,
                        c.x - area.left, c.y - area.top);
  for (auto _ : state) {
    // SRC replaces the target instead of blending with it, so nothing has to be cleared between
    // passes.
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  state.SetItemsProcessed(int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_PixmanPeerOfRender)->Arg(0)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_DrawSelection(benchmark::State& state) {
  TextBenchWorld world;
  world.layer.Editor().rotation = 0.07f;
  // Editing is switched on and everything selected once, before the loop, so that only the drawing
  // is timed.
  world.layer.Editor().editing = 1;
  (void)world.layer.Editor().SelectAll(0);
  CImage viewImage(1920, 1080);
  const IRect all{0, 0, 1920, 1080};
  for (auto _ : state) {
    // The view image is not cleared between passes: each one draws over what the last one left.
    world.layer.DrawOnCanvas(world.canvas, all, viewImage);
    benchmark::DoNotOptimize(viewImage.GetPixels());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920 * 1080);
}
BENCHMARK(BM_DrawSelection)->Unit(benchmark::kMillisecond);

void BM_PixmanPeerOfDrawSelection(benchmark::State& state) {
  TextBenchWorld world;
  const IPoint size = world.layer.FrameSize();
  // Opaque white under the difference operator inverts what it covers: the target's 0x80 becomes
  // 255 - 128 = 127, and the next pass turns it back to 128. Every pass therefore does the same
  // work without a reset.
  std::vector<uint32_t> src(size_t(size.x) * size_t(size.y), 0xFFFFFFFFu);
  std::vector<uint32_t> dst(size_t(1920) * 1080, 0xFF808080u);
  pixman_image_t* s =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, size.x, size.y, src.data(), size.x * 4);
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, 1920, 1080, dst.data(), 1920 * 4);
  FPoint centre{float(size.x / 2), float(size.y / 2)};
  // The point is converted in place, from the text's coordinates to the view's, so this has to
  // come before the matrix is set.
  world.layer.TextToViewF(centre);
  SetPixmanTurnAndScale(s, 6.283185307179586 * 0.07, 1.0, size.x * 0.5, size.y * 0.5, centre.x,
                        centre.y);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_DIFFERENCE, s, nullptr, d, 0, 0, 0, 0, 0, 0, 1920, 1080);
    benchmark::DoNotOptimize(dst.data());
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
  // The whole view is counted, as in BM_DrawSelection, so the two rates can be compared.
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920 * 1080);
}
BENCHMARK(BM_PixmanPeerOfDrawSelection)->Unit(benchmark::kMillisecond);

}  // namespace
