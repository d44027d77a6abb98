// The drawing grid: its messages and clamps, snapping, the lines drawn into a view band and the
// grid record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "LayerTestSupport.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/canvas/GridCanvasView.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/GoldenImage.h"
#include "support/ImageFixtures.h"

namespace {

// A canvas view with the plain mapping of an unflipped view: view = canvas x zoom + corner.
class FakeGridCanvas final : public GridCanvasView {
 public:
  // The view rect stays empty until a test sets it, so by default view and canvas points differ
  // only by the zoom, with the corner at (0, 0).
  FakeGridCanvas(int32_t w, int32_t h) : width(w), height(h) {}
  // No CCanvas stands behind this view; the grid has to work from the sizes, zoom and mapping that
  // the fake reports.
  CCanvas* GetGridCanvas() override { return nullptr; }
  int32_t GetCanvasWidth() const override { return width; }
  int32_t GetCanvasHeight() const override { return height; }
  uint32_t GetCanvasKind() const override { return kind; }
  float GetZoom() const override { return zoom; }
  float GetRotation() const override { return rotation; }
  IRect GetViewRect() const override { return view; }
  IPoint ViewToRoot(IPoint p) const override { return p; }
  FPoint CanvasToView(FPoint p) const override {
    return {p.x * zoom + static_cast<float>(view.left), p.y * zoom + static_cast<float>(view.top)};
  }
  // Undoes CanvasToView while the zoom is not 0; at 0 the float division gives infinity or NaN.
  // Neither mapping applies the rotation, so a test that sets it would get unrotated points.
  FPoint ViewToCanvas(FPoint p) const override {
    return {(p.x - static_cast<float>(view.left)) / zoom,
            (p.y - static_cast<float>(view.top)) / zoom};
  }
  void RepaintView() override { ++repaints; }
  void UpdateView() override { ++updates; }

  int32_t width, height;
  uint32_t kind = 0;
  float zoom = 1.0f;
  float rotation = 0.0f;
  IRect view{};
  int repaints = 0, updates = 0;
};

// Counts the dirty notices and keeps the last rect. It is installed by address, so a test must
// uninstall it before the local object goes away.
class CountingReferences final : public CanvasReferenceNotices {
 public:
  gCStatus NotifyCanvasDirty(CCanvas*, const IRect& rect, uint32_t) override {
    last = rect;
    ++dirty;
    return kStatusOk;
  }
  gCStatus NotifyCanvasChanged(CCanvas*) override { return kStatusOk; }
  IRect last{};
  int dirty = 0;
};

// A message carries its value's address as a 64-bit integer. Passing through uintptr_t widens a
// shorter pointer with zeros.
uint64_t Ptr(void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Sends the same message twice: a last argument of 1 stores the value, 0 reads it back into out.
// The result is therefore what the grid kept after clamping, not what was given.
int32_t SetWord(CanvasGridSettings& grid, uint32_t id, int32_t value) {
  EXPECT_EQ(grid.HandleMessage(id, 0, Ptr(&value), 1), 0);
  int32_t out = 0;
  EXPECT_EQ(grid.HandleMessage(id, 0, Ptr(&out), 0), 0);
  return out;
}

// The expected counts fit one division per 20 pixels, halves rounded up, held to 4..200: 410 / 20
// = 20.5 gives 21, 90 / 20 = 4.5 gives 5, 60 / 20 = 3 gives 4 and 5000 / 20 = 250 gives 200.
TEST(CanvasGrid, AttachingSettlesDivisionsOncePerCanvasSize) {
  const struct {
    int32_t w, h, x, y;
  } cases[] = {{1920, 1080, 96, 54}, {60, 40, 4, 4}, {5000, 5000, 200, 200}, {410, 90, 21, 5}};
  for (const auto& c : cases) {
    FakeGridCanvas canvas(c.w, c.h);
    CanvasGridSettings grid;
    grid.SetCanvas(&canvas);
    EXPECT_EQ(grid.divisions, (IPoint{c.x, c.y})) << c.w << " x " << c.h;
    // Settled divisions stay when the grid moves to another canvas.
    FakeGridCanvas other(2000, 2000);
    // By the same rule 2000 pixels would settle to 100, a count none of the cases expects, so a
    // second settling could not go unnoticed.
    grid.SetCanvas(&other);
    EXPECT_EQ(grid.divisions, (IPoint{c.x, c.y}));
  }
  CanvasGridSettings free;
  free.SetCanvas(nullptr);
  EXPECT_EQ(free.divisions, (IPoint{16, 16}));
}

TEST(CanvasGrid, MessagesClampWhatTheyStore) {
  CanvasGridSettings grid;
  const struct {
    uint32_t id;
    int32_t given, stored;
  } cases[] = {{kMsgGridCellSize, 300, 200},
               {kMsgGridCellSize, 199, 199},
               {kMsgGridCellSize, 2, 4},
               {kMsgGridCellSize, 5, 5},
               {kMsgGridMode, 7, 2},
               {kMsgGridMode, -1, 0},
               {kMsgGridMode, 1, 1},
               {kMsgGridVisible, 1, 1},
               {kMsgGridCentred, 1, 1},
               {kMsgGridSnap, 1, 1},
               {kMsgGridColour, 0x20102030, 0x20102030}};
  // One grid serves all the cases, so their order matters: the last cell size stored is 5 and snap
  // ends at 1, and the null-value checks at the end of the test start from both.
  for (const auto& c : cases)
    EXPECT_EQ(SetWord(grid, c.id, c.given), c.stored)
        << std::hex << c.id << std::dec << " " << c.given;

  // Each axis is clamped by itself: 2 rises to 4 while 900 falls to 200.
  int32_t pair[2] = {2, 900};
  EXPECT_EQ(grid.HandleMessage(kMsgGridDivisions, 0, Ptr(pair), 1), 0);
  EXPECT_EQ(grid.divisions, (IPoint{4, 200}));

  // Opacity is clamped when set, so the alpha byte never overflows; NaN gives the default.
  const struct {
    // NaN needs its own case because every ordered comparison with it is false, so a plain clamp
    // to 0..1 would let it through.
    float given, stored;
  } opacities[] = {
      {3.0f, 1.0f}, {-1.0f, 0.0f}, {0.5f, 0.5f}, {std::numeric_limits<float>::quiet_NaN(), 0.75f}};
  for (const auto& o : opacities) {
    float v = o.given;
    EXPECT_EQ(grid.HandleMessage(kMsgGridOpacity, 0, Ptr(&v), 1), 0);
    EXPECT_EQ(grid.opacity, o.stored) << o.given;
  }

  // A null value changes nothing; a new painting turns snapping off whatever it carries.
  EXPECT_EQ(grid.HandleMessage(kMsgGridCellSize, 0, 0, 1), 0);
  EXPECT_EQ(grid.cellSize, 5);
  EXPECT_EQ(grid.HandleMessage(kMsgGridSnapOff, 0, 0, 1), 0);
  // Snap was 1 after the table, so the 0 shows that this message acts although its value is null.
  EXPECT_EQ(grid.snap, 0u);
}

TEST(CanvasGrid, ChangesRedrawTheViewAndTellTheReferenceViews) {
  FakeGridCanvas canvas(300, 200);
  CountingReferences refs;
  // The pointer is global and refers to a local, hence the reset to null at the end of the test.
  // It is installed before the canvas is attached, so the count of 1 after the first change also
  // shows that attaching sends no notice.
  SetCanvasReferenceNotices(&refs);
  CanvasGridSettings grid;
  grid.SetCanvas(&canvas);

  // Hidden: the reference views and the view hear of it, nothing is repainted.
  (void)SetWord(grid, kMsgGridCellSize, 20);
  EXPECT_EQ(refs.dirty, 1);
  EXPECT_EQ(refs.last, (IRect{0, 0, 300, 200}));
  EXPECT_EQ(canvas.repaints, 0);
  EXPECT_EQ(canvas.updates, 1);
  (void)SetWord(grid, kMsgGridVisible, 1);
  EXPECT_EQ(canvas.repaints, 1);
  // Switched off: the old lines are repainted away.
  (void)SetWord(grid, kMsgGridVisible, 0);
  // The grid is already hidden once the new value is stored, so the decision to repaint has to
  // take the earlier visibility into account as well.
  EXPECT_EQ(canvas.repaints, 2);
  // Snap changes nothing on the screen.
  (void)SetWord(grid, kMsgGridSnap, 1);
  // The three updates are the cell size, showing and hiding. The read-back inside SetWord adds
  // none.
  EXPECT_EQ(canvas.updates, 3);
  // A preview canvas tells no reference view.
  canvas.kind = 1;
  (void)SetWord(grid, kMsgGridCentred, 1);
  EXPECT_EQ(refs.dirty, 3);
  SetCanvasReferenceNotices(nullptr);
}

TEST(CanvasGrid, SnappingRoundsToTheNearestLine) {
  FakeGridCanvas canvas(101, 101);
  CanvasGridSettings grid;
  grid.SetCanvas(&canvas);
  // With cells of 10, 14.9 goes down to 10 and 15.1 up to 20. Exact halves go away from zero: -5.0
  // is -0.5 cells, which rounds to -1 and gives -10, where rounding halves upwards would give 0.
  const struct {
    uint32_t snap, centred;
    FPoint in, out;
  } cases[] = {{1, 0, {14.9f, 15.1f}, {10.0f, 20.0f}},
               // Centred on 101 pixels: lines through 50, so 54 goes to 50.
               {1, 1, {54.0f, 56.0f}, {50.0f, 60.0f}},
               {1, 0, {-4.9f, -5.0f}, {0.0f, -10.0f}},
               {0, 0, {14.9f, 15.1f}, {14.9f, 15.1f}}};
  for (const auto& c : cases) {
    grid.snap = c.snap;
    grid.centred = c.centred;
    FPoint p = c.in;
    SnapPointToGrid(grid, &p);
    EXPECT_EQ(p, c.out) << c.in.x << ", " << c.in.y;
  }
  // By divisions: 101 / 4 = 25.25 per cell, snapped to whole pixels.
  grid.snap = 1;
  grid.centred = 0;
  grid.mode = 1;
  // Set after SetCanvas, which has already settled 101 / 20 to 5 divisions on each axis.
  grid.divisions = {4, 4};
  FPoint p{30.0f, 40.0f};
  SnapPointToGrid(grid, &p);
  EXPECT_EQ(p, (FPoint{25.0f, 51.0f}));
}

std::unique_ptr<CImage> GreyBand(int32_t w, int32_t h) {
  auto image = std::make_unique<CImage>(w, h);
  CImNav nav(image.get());
  const uint32_t grey = 0xFFE0E0E0;
  nav.Fill(&grey);
  return image;
}

std::string GridGolden(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

TEST(CanvasGridDraw, BandsAtZoomOneAndAQuarter) {
  const struct {
    const char* name;
    float zoom;
    uint32_t centred;
  } cases[] = {{"grid_zoom1", 1.0f, 0}, {"grid_zoom025_centred", 0.25f, 1}};
  for (const auto& c : cases) {
    FakeGridCanvas canvas(400, 400);
    canvas.zoom = c.zoom;
    // The corner (3, 2) is off the multiples of 10, so a grid that ignored the view's corner would
    // not match the golden image. At zoom 0.25 the view is 100 pixels each way.
    canvas.view = {3, 2, 3 + static_cast<int32_t>(400 * c.zoom),
                   2 + static_cast<int32_t>(400 * c.zoom)};
    CanvasGridSettings grid;
    grid.SetCanvas(&canvas);
    grid.visible = 1;
    grid.centred = c.centred;
    grid.colour = 0xFF2040C0;
    auto image = GreyBand(96, 64);
    CImNav nav(image.get());
    EXPECT_EQ(grid.Draw(IRect{0, 0, 96, 64}, nav), kStatusOk);
    // The nav is still in scope here, so it is released by hand before the comparison reads the
    // image.
    nav.Release();
    EXPECT_TRUE(golden::MatchesGolden(*image, GridGolden(c.name))) << c.name;
  }
}

TEST(CanvasGridDraw, LinesWeighAndStepAsTheCellAsks) {
  FakeGridCanvas canvas(400, 400);
  CanvasGridSettings grid;
  grid.SetCanvas(&canvas);
  grid.visible = 1;
  grid.opacity = 1.0f;
  grid.colour = 0xFF000000;
  auto image = GreyBand(120, 1);
  {
    CImNav nav(image.get(), nullptr);
    EXPECT_EQ(grid.Draw(IRect{0, 0, 120, 1}, nav), kStatusOk);
  }
  // Row 0 lies on the origin: the whole row gets the major weight 200, crossings twice.
  const std::vector<uint32_t> px = fixtures::Read<uint32_t>(image.get());
  EXPECT_NE(px[1], 0xFFE0E0E0u);
  EXPECT_EQ(px[1] >> 24, 0xFFu) << "the pixel keeps its alpha";
  EXPECT_LT(px[0] & 0xFF, px[1] & 0xFF) << "a crossing is drawn twice";
  EXPECT_EQ(px[10], px[20]);
  EXPECT_LT(px[100] & 0xFF, px[110] & 0xFF);

  // Zoom 0.25: cells of 2.5 view pixels, a line every 12.5.
  canvas.zoom = 0.25f;
  auto quarter = GreyBand(40, 2);
  {
    CImNav nav(quarter.get(), nullptr);
    EXPECT_EQ(grid.Draw(IRect{0, 0, 40, 2}, nav), kStatusOk);
  }
  const std::vector<uint32_t> q = fixtures::Read<uint32_t>(quarter.get());
  // Lines at 0, 12.5, 25 and 37.5 land in columns 0, 12, 25 and 37, the fraction dropped. The
  // second row is read, since the horizontal line through the origin covers the first.
  for (int32_t x = 0; x < 40; ++x) {
    const bool line = x == 0 || x == 12 || x == 25 || x == 37;
    EXPECT_EQ(q[40 + x] != 0xFFE0E0E0u, line) << x;
  }
  // A cell below 0.001 view pixels, or a zoom that is not a number, is refused.
  CImNav nav(quarter.get(), nullptr);
  // The smallest zoom makes a cell of 10 x 0.00001 = 0.0001 view pixels. NaN fails every ordered
  // comparison, so asking only whether the cell is too small would miss it.
  for (float zoom : {0.00001f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    canvas.zoom = zoom;
    EXPECT_EQ(grid.Draw(IRect{0, 0, 40, 2}, nav), kStatusInvalidObject) << zoom;
  }
  // The zoom is still NaN from the loop, so kStatusOk here means that zero opacity returns before
  // the cell size is judged.
  grid.opacity = 0.0f;
  EXPECT_EQ(grid.Draw(IRect{0, 0, 40, 2}, nav), kStatusOk);
}

TEST(CanvasGridDraw, FreeLinesScaleToTheTarget) {
  // No canvas is attached: DrawGridLines takes the canvas size, zoom and offset as arguments.
  CanvasGridSettings grid;
  grid.opacity = 1.0f;
  grid.colour = 0xFF000000;
  grid.cellSize = 10;
  auto image = GreyBand(50, 50);
  // A 100-pixel canvas on a 50-pixel picture: a line every 10 canvas, 5 picture pixels.
  DrawGridLines(grid, image.get(), FPoint{100.0f, 100.0f}, IRect{0, 0, 50, 50}, 1.0f, FPoint{},
                nullptr);
  const std::vector<uint32_t> px = fixtures::Read<uint32_t>(image.get());
  // Row 27 lies between horizontal lines; the vertical line at 5 touches columns 4 and 5.
  EXPECT_NE(px[27 * 50 + 5] & 0xFF, 0xE0u);
  EXPECT_EQ(px[27 * 50 + 7], 0xFFE0E0E0u);
  // Nothing for a canvas of no size, or a zoom of 0, which no line step could span.
  auto untouched = GreyBand(8, 8);
  DrawGridLines(grid, untouched.get(), FPoint{0.0f, 0.0f}, IRect{0, 0, 8, 8}, 1.0f, FPoint{},
                nullptr);
  DrawGridLines(grid, untouched.get(), FPoint{8.0f, 8.0f}, IRect{0, 0, 8, 8}, 0.0f, FPoint{},
                nullptr);
  for (uint32_t p : fixtures::Read<uint32_t>(untouched.get())) EXPECT_EQ(p, 0xFFE0E0E0u);
}

TEST(CanvasGridRecord, RoundTripsAllNineFields) {
  CanvasGridSettings grid;
  grid.visible = 1;
  grid.cellSize = 37;
  grid.opacity = 0.5f;
  grid.colour = 0x11223344;
  grid.snap = 1;
  grid.centred = 1;
  grid.mode = 2;
  grid.divisions = {12, 180};
  grid.sizes = {4.5f, 199.0f};
  gCMemFile memory;
  ASSERT_EQ(WriteGridSettings(grid, &memory), kStatusOk);
  const std::vector<uint8_t> bytes = BytesOf(memory);
  // A 12-byte container header, then nine fields with 12-byte headers of their own: 108 bytes,
  // plus seven 4-byte words and two 8-byte pairs, 44 bytes, make 152.
  ASSERT_EQ(bytes.size(), 12u + 152u);
  EXPECT_EQ(U32At(bytes, 0), kGridRecordTag);
  EXPECT_EQ(I64At(bytes, 4), 152);

  // Writing leaves the position at the end and the reader starts from the current position, so the
  // stream is rewound first.
  ASSERT_EQ(memory.Seek(0), kStatusOk);
  CanvasGridSettings back;
  ASSERT_EQ(ReadGridSettings(&back, &memory), kStatusOk);
  EXPECT_EQ(memory.Tell(), 164);
  EXPECT_EQ(back.visible, 1u);
  EXPECT_EQ(back.cellSize, 37);
  EXPECT_EQ(back.opacity, 0.5f);
  EXPECT_EQ(back.colour, 0xFF223344u) << "alpha forced";
  EXPECT_EQ(back.snap, 1u);
  EXPECT_EQ(back.centred, 1u);
  EXPECT_EQ(back.mode, 2u);
  EXPECT_EQ(back.divisions, (IPoint{12, 180}));
  EXPECT_EQ(back.sizes, (FPoint{4.5f, 199.0f}));
}

// A container with the given fields: tag, i64 size, payload bytes.
std::vector<uint8_t> GridRecordOf(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& f,
                                  int64_t forcedSize = -1) {
  std::vector<uint8_t> body;
  // Appends the low n bytes of v, lowest byte first.
  auto put = [](std::vector<uint8_t>& out, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (const auto& [tag, payload] : f) {
    put(body, tag, 4);
    put(body, payload.size(), 8);
    body.insert(body.end(), payload.begin(), payload.end());
  }
  std::vector<uint8_t> out;
  put(out, kGridRecordTag, 4);
  // A negative forcedSize means the true body size, which leaves out the 12-byte header; any other
  // value is written as given, to forge a wrong one.
  put(out, static_cast<uint64_t>(forcedSize >= 0 ? forcedSize : static_cast<int64_t>(body.size())),
      8);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> Word(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

gCStatus ReadBytes(const std::vector<uint8_t>& bytes, CanvasGridSettings* grid, int64_t* end) {
  gCMemFile memory;
  EXPECT_EQ(memory.WriteBytes(bytes.data(), bytes.size()), kStatusOk);
  EXPECT_EQ(memory.Seek(0), kStatusOk);
  // The end position is reported whatever the status, so tests can check where a failed read
  // leaves the stream.
  gCStatus st = ReadGridSettings(grid, &memory);
  *end = memory.Tell();
  return st;
}

TEST(CanvasGridRecord, DamagedRecordsGiveReadWriteAndKeepWhatWasRead) {
  const uint32_t nan = 0x7FC00000;
  int64_t end = 0;
  {
    // Unknown fields are skipped; clamps and NaN defaults apply.
    CanvasGridSettings grid;
    // The unknown field has an odd length of 3, so the later fields are found only if the reader
    // steps by the stated size. The last word reads as -1 when signed and clamps to mode 0; taken
    // as unsigned it would clamp to 2.
    const auto bytes = GridRecordOf({{0xFF0046FF, {1, 2, 3}},
                                     {0xFF004682, Word(1000)},
                                     {0xFF004683, Word(nan)},
                                     {0xFF004687, Word(0xFFFFFFFF)}});
    EXPECT_EQ(ReadBytes(bytes, &grid, &end), kStatusOk);
    EXPECT_EQ(end, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(grid.cellSize, 200);
    EXPECT_EQ(grid.opacity, 0.75f);
    EXPECT_EQ(grid.mode, 0u);
  }
  {
    // A container of 19 bytes, or longer than the stream.
    CanvasGridSettings grid;
    // The body holds 12 + 4 = 16 bytes, so a claim of 19 already runs past the end. The size is
    // refused before any field is applied, which is why visible stays 0.
    auto bytes = GridRecordOf({{0xFF004681, Word(1)}}, 19);
    EXPECT_EQ(ReadBytes(bytes, &grid, &end), kStatusReadWrite);
    EXPECT_EQ(grid.visible, 0u);
    bytes = GridRecordOf({{0xFF004681, Word(1)}}, 400);
    EXPECT_EQ(ReadBytes(bytes, &grid, &end), kStatusReadWrite);
  }
  {
    // A field longer than the rest, or of negative size: fields before it stay applied and the
    // reader ends past the container.
    for (int64_t badSize : {int64_t{500}, int64_t{-12}}) {
      CanvasGridSettings grid;
      auto bytes = GridRecordOf({{0xFF004681, Word(1)}, {0xFF004682, Word(50)}});
      // The second field starts after the container header and the first field of 12 + 4 bytes, at
      // 28; its size follows the 4-byte tag, at 32.
      const size_t second = 12 + 16;
      for (int i = 0; i < 8; ++i)
        bytes[second + 4 + i] = static_cast<uint8_t>(static_cast<uint64_t>(badSize) >> (8 * i));
      // A size of -12 cancels the field's own header: a reader that stepped by it would come back
      // to the same field for ever.
      EXPECT_EQ(ReadBytes(bytes, &grid, &end), kStatusReadWrite) << badSize;
      EXPECT_EQ(grid.visible, 1u);
      EXPECT_EQ(grid.cellSize, 10);
      // The position is the container's end, 12 + 32 = 44, not the spot where the bad field was
      // met, so a caller can go on with what follows the record.
      EXPECT_EQ(end, static_cast<int64_t>(bytes.size()));
    }
  }
}

}  // namespace
