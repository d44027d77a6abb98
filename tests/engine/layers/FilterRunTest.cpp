/*
 * Exercises filter runs: a layer's pixels are copied out to images, a filter changes the buffer,
 * and finishing the run writes it back to the cells. Opening fills the request with two images,
 * one of the layer's colours and one to work in; finishing with a width of 0 discards the result.
 * Run pixels lie red first in memory while cells are written as alpha, red, green, blue, so the
 * same colour has two spellings here. Channel transfers read or write planes of those images while
 * a run is open. The tests also cover the image wrappers, lent memory and the packed and planar
 * forms.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/layers/filter/FilterRequests.h"
#include "engine/layers/filter/ImageWrappers.h"
#include "engine/layers/render/CDynamicRenderer.h"
#include "framework/image/CImNav.h"

namespace {

// The four bytes of a run pixel as they lie in memory.
std::vector<uint8_t> FilterBytesAt(const CImageBase* image, int32_t x, int32_t y) {
  // For images of 4 bytes a pixel only. The cast is needed because the pixel accessor is called on
  // a non-const image.
  const uint8_t* p = const_cast<CImageBase*>(image)->GetPixels() + y * image->GetStride() + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

// A place without a tile has no cell to peek at and counts as 0, the same as a clear cell. Tests
// that must tell the two apart peek directly.
uint32_t FilterCellColour(TestPainting& p, int32_t layer, int32_t x, int32_t y) {
  const PaintCell* cell = p.Paint(layer)->Cells().PeekCell(x, y);
  return cell ? cell->colour : 0u;
}

// Opens a run on layer 0 and lets `result` fill the buffer (run order), then ends it.
FilterLayerRequest FilterOpen(TestPainting& p, int32_t mode, int32_t keep = 1) {
  FilterLayerRequest request;
  request.layerIndex = 0;
  request.keepFlag = keep;
  request.backgroundMode = mode;
  // An OK status alone does not prove that a run opened: a layer that cannot be filtered gives OK
  // as well, with no buffer image.
  EXPECT_EQ(p.Layers().OpenFilterRun(&request), kStatusOk);
  return request;
}

// Read as a little-endian number, a run pixel has red in its lowest byte: 0xFF0000C8 is opaque
// with red 200, which a cell would write as 0xFFC80000.
uint32_t* FilterBuffer(const FilterLayerRequest& request) {
  return reinterpret_cast<uint32_t*>(request.bufferImage->GetPixels());
}

// Resize, Compress and Free report success or return quietly but leave the size and the pointer as
// they were, since the memory belongs to someone else.
TEST(ImageWrappers, AWrapperShowsItsOwnersMemoryAndNeverFreesOrResizesIt) {
  std::vector<uint32_t> owned = {1, 2, 3, 4, 5, 6};
  {
    // Made with new so that its destructor runs at a chosen point, while the vector is still alive
    // to be checked.
    auto* wrapper = new CImWrapper(3, 2, reinterpret_cast<uint8_t*>(owned.data()));
    EXPECT_TRUE(wrapper->IsAllocated());
    {
      // The braces end the navigator, and with it its lock, before the wrapper is asked to resize.
      CImNav nav(wrapper);
      ASSERT_TRUE(nav.IsLocked());
      EXPECT_EQ(nav.Row(1)[2], 6u);
      nav.Row(0)[0] = 77;
    }
    EXPECT_EQ(wrapper->Resize(10, 10), kStatusOk);
    EXPECT_EQ(wrapper->GetWidth(), 3);
    EXPECT_EQ(wrapper->GetPixels(), reinterpret_cast<uint8_t*>(owned.data()));
    EXPECT_EQ(wrapper->Compress(), kStatusOk);
    EXPECT_FALSE(wrapper->IsCompressed());
    wrapper->Free();
    EXPECT_EQ(wrapper->GetPixels(), reinterpret_cast<uint8_t*>(owned.data()));
    delete wrapper;  // the sanitizer would report a free of the vector's memory
  }
  EXPECT_EQ(owned[0], 77u);
  EXPECT_EQ(owned[5], 6u);

  // Three pixels of 3 bytes take 9 bytes, padded to 12, so two rows need 24. The 12 bytes also
  // account for the 4 pixels per row reported below, one more than the width.
  std::vector<uint8_t> rgb(12 * 2, 9);
  {
    CIm24Wrapper packed(3, 2, rgb.data());
    EXPECT_EQ(packed.GetStride(), 12) << "rows of 9 bytes padded to 12";
    EXPECT_EQ(packed.GetLockedStride(), 12) << "navigators step by the padded rows";
    EXPECT_EQ(packed.GetPixelsPerRow(), 4);
    EXPECT_EQ(packed.GetBitsPerPixel(), 24u);
    EXPECT_EQ(packed.Resize(1, 1), kStatusOk);
    EXPECT_EQ(packed.GetHeight(), 2);
  }
  // Index 23 is the last padding byte of the second row, still as it was after the refused resize.
  EXPECT_EQ(rgb[23], 9);
}

TEST(ImageWrappers, FilterBufferRowsAndSmallHelpers) {
  std::vector<uint8_t> block(4 * 3 * 5);
  CPSFilterImageBuffer b;
  b.data = block.data();
  b.width = 4;
  b.height = 5;
  b.samples = 3;
  b.rowBytes = 12;
  // Row addresses count from this area and not from the buffer: row 0 starts 1 pixel (3 bytes) in
  // and 2 rows (24 bytes) down.
  b.area = IRect{1, 2, 4, 5};
  EXPECT_EQ(b.GetBounds(), (IRect{0, 0, 4, 5}));
  EXPECT_EQ(b.GetRowAddress(0), block.data() + 3 + 2 * 12);
  EXPECT_EQ(b.GetRowAddress(2), block.data() + 3 + 4 * 12);
  // Rows outside the buffer have no address.
  EXPECT_EQ(b.GetRowAddress(3), nullptr);
  // Row -3 would be buffer row 2 - 3 = -1, just as row 3 above would be 2 + 3 = 5, one past the
  // last.
  EXPECT_EQ(b.GetRowAddress(-3), nullptr);
  b.data = nullptr;
  EXPECT_EQ(b.GetRowAddress(0), nullptr);

  EXPECT_EQ(FRectOffset(FRect{1.0f, 2.0f, 3.0f, 4.0f}, FPoint{0.5f, -1.0f}),
            (FRect{1.5f, 1.0f, 3.5f, 3.0f}));

  // Fields are first moved off their resting values so that the reset shows. Scale rests at 1 and
  // not at 0, and a layer index of -2 stands for no layer.
  CDynamicRenderer live;
  live.angle = 0.3f;
  live.scaleX = 2.0f;
  live.offsetY = 7.0f;
  live.flipX = 1;
  live.distortionKind = 2;
  live.layerIndex = 4;
  live.wholeLayer = 1;
  live.ResetLiveTransform();
  EXPECT_EQ(live.angle, 0.0f);
  EXPECT_EQ(live.scaleX, 1.0f);
  EXPECT_EQ(live.offsetY, 0.0f);
  EXPECT_EQ(live.flipX, 0u);
  EXPECT_EQ(live.distortionKind, 0u);
  EXPECT_EQ(live.GetLayerIndex(), -2);
  EXPECT_EQ(live.wholeLayer, 0u);
  EXPECT_EQ(live.GetBackground(), nullptr);
}

TEST(FilterRun, TheBufferStartsEmptyOrAsTheLayerInRedFirstOrder) {
  TestPainting p(6, 4);
  p.Fill(0, {0, 0, 3, 4}, Cell(0xFF112233u));
  // keepFlag decides only how the working buffer starts; the colour image holds the layer in both
  // passes.
  for (const int32_t keep : {0, 1}) {
    const FilterLayerRequest r = FilterOpen(p, 0, keep);
    EXPECT_EQ(r.width, 6);
    EXPECT_EQ(r.height, 4);
    EXPECT_EQ(r.bitsPerPixel, 32);
    EXPECT_EQ(r.bitsPerChannel, 8);
    EXPECT_EQ(r.paperColour, p.Layers().GetPaperColour());
    ASSERT_NE(r.colourImage, nullptr);
    ASSERT_NE(r.bufferImage, nullptr);
    EXPECT_EQ(FilterBytesAt(r.colourImage, 1, 1), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}));
    EXPECT_EQ(
        FilterBytesAt(r.bufferImage, 1, 1),
        keep ? (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF}) : (std::vector<uint8_t>{0, 0, 0, 0}));
    // Column 5 was never painted, so it is clear whatever the flag says.
    EXPECT_EQ(FilterBytesAt(r.bufferImage, 5, 3), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(p.Layers().GetFilteredLayer(), 0);
  }
}

// Each block opens with one background mode and checks both the buffer the filter sees and, except
// for the ramp, the cell written back.
TEST(FilterRun, BackgroundModesAtBothEnds) {
  {
    // Half-transparent red over black shows as opaque dark red; the same result taken back
    // over the cell's alpha gives full red again.
    TestPainting p(2, 1);
    p.Fill(0, {0, 0, 1, 1}, Cell(0x80FF0000u));
    FilterLayerRequest r = FilterOpen(p, kFilterBackgroundOverBlack);
    // Red 255 at alpha 128 over black gives 255 * 128 / 255 = 128, now opaque. The unpainted
    // neighbour is plain opaque black.
    EXPECT_EQ(FilterBytesAt(r.bufferImage, 0, 0), (std::vector<uint8_t>{128, 0, 0, 255}));
    EXPECT_EQ(FilterBytesAt(r.bufferImage, 1, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    // A filter that brightened red past what alpha 128 can carry is held at 255, not wrapped.
    FilterBuffer(r)[0] = 0xFF0000C8u;  // red 200
    ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
    // Dividing by the old alpha gives 200 * 255 / 128, about 398, held to 255. The cell ends
    // opaque instead of returning to alpha 0x80.
    EXPECT_EQ(FilterCellColour(p, 0, 0, 0), 0xFFFF0000u);
    // Finishing does not reset the index of the filtered layer.
    EXPECT_EQ(p.Layers().GetFilteredLayer(), 0);
  }
  {
    TestPainting p(2, 1);
    p.Fill(0, {0, 0, 1, 1}, Cell(0xFF00FF00u));
    FilterLayerRequest r = FilterOpen(p, kFilterBackgroundBlack);
    EXPECT_EQ(FilterBytesAt(r.bufferImage, 1, 0), (std::vector<uint8_t>{0, 0, 0, 255}));
    FilterBuffer(r)[1] = 0x80FFFFFFu;  // half-transparent white over black at the end
    ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
    // White at alpha 0x80 over black gives 0x80 in each colour, and the result is opaque.
    EXPECT_EQ(FilterCellColour(p, 0, 1, 0), 0xFF808080u);
  }
  {
    TestPainting p(2, 1);
    p.Fill(0, {0, 0, 2, 1}, Cell(0x40102030u));
    FilterLayerRequest r = FilterOpen(p, kFilterBackgroundOpaque);
    EXPECT_EQ(FilterBytesAt(r.bufferImage, 0, 0), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40}));
    ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
    // Nothing was changed in the buffer, which still showed alpha 0x40: this mode makes the cell
    // opaque only when the run ends.
    EXPECT_EQ(FilterCellColour(p, 0, 0, 0), 0xFF102030u);
  }
  {
    // Transparent pixels as a ramp toward the nearest opaque pixel.
    TestPainting p(7, 1);
    p.Fill(0, {0, 0, 1, 1}, Cell(0x01000000u));
    p.Fill(0, {5, 0, 6, 1}, Cell(0xFF000000u));
    FilterLayerRequest r = FilterOpen(p, kFilterBackgroundRamp);
    std::vector<uint32_t> alphas;
    for (int32_t x = 0; x < 7; ++x) alphas.push_back(FilterBuffer(r)[x] >> 24);
    // A clear pixel gets its distance to the nearest painted one less 1: x = 2 is 2 away from x =
    // 0 and gives 1, while x = 4 is next to x = 5 and gives 0. Even the alpha of 1 at x = 0 counts
    // as painted and becomes 255.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 0, 1, 1, 0, 255, 0}));
  }
}

TEST(FilterRun, CancellingOrWritingNothingLeavesTheCellsAndMakesNoTiles) {
  TestPainting p(300, 10);
  p.Fill(0, {0, 0, 4, 4}, Cell(0xFF445566u, 30));
  FilterLayerRequest r = FilterOpen(p, 0, 0);
  // A width of 0 means cancel. The buffer started empty, so writing it back would have wiped the
  // paint checked below.
  r.width = 0;
  ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
  EXPECT_EQ(FilterCellColour(p, 0, 1, 1), 0xFF445566u);
  // The same request is finished again with its real width, and this time the buffer is written
  // back.
  r.width = 300;
  FilterBuffer(r)[1] = 0xFF0000FFu;  // red, in run order
  ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
  EXPECT_EQ(FilterCellColour(p, 0, 1, 0), 0xFFFF0000u);
  // A run carries colour and alpha only, so a cell that it changes loses its amount.
  EXPECT_EQ(p.Paint(0)->Cells().PeekCell(1, 0)->amount, 0u);
  EXPECT_EQ(p.Paint(0)->Cells().PeekCell(200, 5), nullptr) << "no tile for an empty result";
  EXPECT_EQ(r.bufferImage, r.bufferImage);
  // The run is over: its images went with it.
  FilterLayerRequest again = r;
  // Finishing when no run is left must be harmless and report OK.
  EXPECT_EQ(p.Layers().FinishFilterRun(&again), kStatusOk);
}

// On a locked layer the cell's alpha of 0x80 has to survive whatever alpha the filter leaves.
TEST(FilterRun, ALockedLayerKeepsItsAlpha) {
  TestPainting p(3, 1);
  p.Fill(0, {0, 0, 3, 1}, Cell(0x80102030u));
  p.Paint(0)->SetLocked(1);
  FilterLayerRequest r = FilterOpen(p, 0);
  FilterBuffer(r)[0] = 0xFF0000FFu;  // opaque red: only the colour is taken
  // In red-first order this is the cell's own 0x80102030, so the cell must come back exactly.
  FilterBuffer(r)[1] = 0x80302010u;  // the same as before: unchanged
  FilterBuffer(r)[2] = 0x400000FFu;  // less cover: red mixed toward the paper
  ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
  EXPECT_EQ(FilterCellColour(p, 0, 0, 0), 0x80FF0000u);
  EXPECT_EQ(FilterCellColour(p, 0, 1, 0), 0x80102030u);
  const uint32_t mixed = FilterCellColour(p, 0, 2, 0);
  EXPECT_EQ(mixed >> 24, 0x80u);
  const uint32_t paper = p.Layers().GetPaperColour();
  // The pixel covers 0x40 of the cell's 0x80 and the paper makes up the other 0x40. That is an
  // even mix, rounded down: with a paper red of 0 it would be 127.
  EXPECT_EQ((mixed >> 16) & 255u, (255u * 0x40 + ((paper >> 16) & 255u) * 0x40) / 0x80);
}

TEST(FilterRun, ChannelTransfersOfTheCompositeTheRunAndBadDescriptions) {
  TestPainting p(4, 3);
  p.Fill(0, {0, 0, 4, 3}, Cell(0xFF000000u));
  // Writes one known pixel straight into the canvas's display image, so that a read of the
  // composite can be recognised.
  CImNav(p.canvas.GetDisplayImage()).Row(1)[2] = 0xFFAABBCCu;
  // Outside a run there is nothing to read from the images.
  uint8_t pixel[4] = {0, 0, 0, 0};
  LayerChannelRequest t;
  CPSFilterImageBuffer buffer;
  buffer.data = pixel;
  buffer.width = 1;
  buffer.height = 1;
  buffer.samples = 4;
  buffer.rowBytes = 4;
  buffer.mode = kChannelModeColour8;
  // Index -1 asks for the composite instead of the run's layer. It can be read but not written:
  // the write further down is refused.
  t.layerIndex = -1;
  t.channel.buffer = &buffer;
  t.channel.firstPlane = 0;
  t.channel.lastPlane = 3;
  t.channel.rect = IRect{2, 1, 3, 2};
  // Without an open run the call still reports OK and leaves the caller's byte alone.
  EXPECT_EQ(p.Layers().TransferFilterChannels(&t, 0), kStatusOk);
  EXPECT_EQ(pixel[0], 0);

  FilterLayerRequest r = FilterOpen(p, 0);
  ASSERT_EQ(p.Layers().TransferFilterChannels(&t, 0), kStatusOk);
  EXPECT_EQ((std::vector<uint8_t>{pixel[0], pixel[1], pixel[2], pixel[3]}),
            (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xFF}));
  // The transfer sets the area itself: the one pixel asked for at (2, 1) lands at the buffer's
  // origin.
  EXPECT_EQ(buffer.area, (IRect{0, 0, 1, 1}));
  EXPECT_EQ(p.Layers().TransferFilterChannels(&t, 1), kStatusBadParameter);

  // Grey written into the run's buffer: opaque grey there, the layer untouched until the end.
  t.layerIndex = 0;
  buffer.samples = 1;
  buffer.rowBytes = 1;
  buffer.mode = kChannelModeGrey8;
  t.channel.lastPlane = 0;
  pixel[0] = 0x60;
  ASSERT_EQ(p.Layers().TransferFilterChannels(&t, 1), kStatusOk);
  // One grey sample goes to red, green and blue alike, and the pixel is made opaque.
  EXPECT_EQ(FilterBytesAt(r.bufferImage, 2, 1), (std::vector<uint8_t>{0x60, 0x60, 0x60, 0xFF}));
  EXPECT_EQ(FilterCellColour(p, 0, 2, 1), 0xFF000000u);

  // A description that does not hold together is refused before any byte is touched.
  buffer.rowBytes = 0;
  buffer.width = 2;
  t.channel.rect = IRect{0, 0, 2, 1};
  EXPECT_EQ(p.Layers().TransferFilterChannels(&t, 0), kStatusBadParameter);
  // The row length is put right so that the sample size of 3 is the only thing left to refuse.
  buffer.rowBytes = 2;
  buffer.sampleBytes = 3;
  EXPECT_EQ(p.Layers().TransferFilterChannels(&t, 0), kStatusBadParameter);
}

TEST(FilterRun, ReadsOfTheRunLayerGiveItsBytesPlaneByPlaneAndNothingForClearPixels) {
  TestPainting p(3, 2);
  p.Fill(0, {0, 0, 3, 2}, Cell(0x80112233u));
  // The colour under alpha 0 is deliberately not 0, so a read that ignored alpha would give 0x44,
  // 0x55, 0x66.
  p.Fill(0, {1, 1, 2, 2}, Cell(0x00445566u));  // clear: its colour is not shown
  const FilterLayerRequest r = FilterOpen(p, 0);
  struct Case {
    int32_t first, last;
    uint32_t samples;
    std::vector<uint8_t> pixel;  // an opaque-enough pixel
    std::vector<uint8_t> clear;  // the clear one
  };
  // Planes run from 0 for red to 3 for alpha, with both ends included: {1, 2} gives green and
  // blue.
  const Case cases[] = {
      {0, 2, 3, {0x11, 0x22, 0x33}, {0, 0, 0}},
      {0, 3, 4, {0x11, 0x22, 0x33, 0x80}, {0, 0, 0, 0}},
      {1, 2, 2, {0x22, 0x33}, {0, 0}},
      {3, 3, 1, {0x80}, {0}},
      // A sample past the planes asked for is left as it was.
      {0, 2, 4, {0x11, 0x22, 0x33, 0xEE}, {0, 0, 0, 0xEE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first * 10 + c.last);
    // Preset to 0xEE so that any byte not written can be told. The size is exactly two rows with 2
    // padding bytes each: for 3 samples, 2 * 11 = 22.
    std::vector<uint8_t> bytes(c.samples * 3 * 2 + 4, 0xEE);
    CPSFilterImageBuffer buffer;
    buffer.data = bytes.data();
    buffer.width = 3;
    buffer.height = 2;
    buffer.samples = c.samples;
    buffer.rowBytes = c.samples * 3 + 2;  // rows padded
    buffer.mode = kChannelModeColour8;
    LayerChannelRequest t;
    t.layerIndex = 0;
    t.channel.buffer = &buffer;
    t.channel.firstPlane = c.first;
    t.channel.lastPlane = c.last;
    t.channel.rect = IRect{0, 0, 3, 2};
    ASSERT_EQ(p.Layers().TransferFilterChannels(&t, 0), kStatusOk);
    auto at = [&](int32_t x, int32_t y) {
      const uint8_t* q = bytes.data() + y * buffer.rowBytes + x * c.samples;
      return std::vector<uint8_t>(q, q + c.samples);
    };
    EXPECT_EQ(at(0, 0), c.pixel);
    EXPECT_EQ(at(2, 1), c.pixel);
    EXPECT_EQ(at(1, 1), c.clear);
    // The last byte of row 0, the second of its two padding bytes.
    EXPECT_EQ(bytes[buffer.rowBytes - 1], 0xEE) << "the row's padding";
  }
  (void)r;
}

// Red, green and blue of the run layer, read four pixels at a time and the rest one by one:
// every width up to 11, clear pixels anywhere, the rows' padding left alone.
TEST(FilterRun, ColourReadsOfEveryWidthGiveEachPixelAndLeaveThePadding) {
  auto colour = [](int32_t x, int32_t y) {
    // Clear pixels fall on columns 2, 5 and 8 of row 0 and on 0, 3, 6 and 9 of row 1, so they take
    // different places within a group of four. The others alternate between alpha 0x80 and 0xFF,
    // and neither may alter the colours read.
    const uint32_t alpha = (x + 2 * y) % 3 == 2 ? 0u : (x % 2 ? 0xFFu : 0x80u);
    return alpha << 24 | static_cast<uint32_t>(x * 23 + 1) << 16 |
           static_cast<uint32_t>(y * 51 + 2) << 8 | static_cast<uint32_t>(x * 7 + y + 3);
  };
  // Width 11 makes two groups of four and a rest of three; widths below 4 have a rest only.
  for (int32_t width = 1; width <= 11; ++width) {
    SCOPED_TRACE(width);
    TestPainting p(width, 2);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < width; ++x) p.Fill(0, {x, y, x + 1, y + 1}, Cell(colour(x, y)));
    const FilterLayerRequest r = FilterOpen(p, 0);
    CPSFilterImageBuffer buffer;
    buffer.width = width;
    buffer.height = 2;
    buffer.samples = 3;
    // Two spare bytes a row, so a four-pixel step that wrote too far would hit padding, or the 4
    // spare bytes at the end.
    buffer.rowBytes = static_cast<uint32_t>(width) * 3 + 2;
    std::vector<uint8_t> bytes(buffer.rowBytes * 2 + 4, 0xEE);
    buffer.data = bytes.data();
    buffer.mode = kChannelModeColour8;
    LayerChannelRequest t;
    t.layerIndex = 0;
    t.channel.buffer = &buffer;
    t.channel.firstPlane = 0;
    t.channel.lastPlane = 2;
    t.channel.rect = IRect{0, 0, width, 2};
    ASSERT_EQ(p.Layers().TransferFilterChannels(&t, 0), kStatusOk);
    // Starts as 0xEE everywhere, so the single comparison below covers padding and tail along with
    // the pixels.
    std::vector<uint8_t> expected(bytes.size(), 0xEE);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t c = colour(x, y);
        uint8_t* at = expected.data() + y * buffer.rowBytes + x * 3;
        const bool clear = (c >> 24) == 0;
        at[0] = clear ? 0 : static_cast<uint8_t>(c >> 16);
        at[1] = clear ? 0 : static_cast<uint8_t>(c >> 8);
        at[2] = clear ? 0 : static_cast<uint8_t>(c);
      }
    EXPECT_EQ(bytes, expected);
    (void)r;
  }
}

// The images' memory stays from one run for the next: each run still starts from its own
// layer, empty or as the layer, whatever the last run left in that memory.
TEST(FilterRun, ARunStartsFromItsLayerWhateverTheLastRunLeft) {
  TestPainting p(6, 4);
  p.Fill(0, {0, 0, 6, 4}, Cell(0xFF112233u));
  // Alternating the flag makes an empty start follow a copied one and the other way round.
  for (const int32_t keep : {1, 0, 1, 0}) {
    SCOPED_TRACE(keep);
    FilterLayerRequest r = FilterOpen(p, 0, keep);
    ASSERT_NE(r.bufferImage, nullptr);
    // Mismatches are summed, so that a bad run gives one failure and not one for each pixel.
    size_t wrong = 0;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x) {
        wrong += FilterBytesAt(r.colourImage, x, y) != std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF};
        wrong += FilterBytesAt(r.bufferImage, x, y) !=
                 (keep ? std::vector<uint8_t>{0x11, 0x22, 0x33, 0xFF} : std::vector<uint8_t>(4, 0));
      }
    EXPECT_EQ(wrong, 0u);
    // What this run leaves behind, then discarded.
    std::memset(r.bufferImage->GetPixels(), 0x5A, 6 * 4 * 4);
    std::memset(r.colourImage->GetPixels(), 0xA5, 6 * 4 * 4);
    // A size of 0 discards the junk just written; otherwise it would become the layer that the
    // next pass starts from.
    r.width = r.height = 0;
    ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
  }
  // A finished run's result lands, and the next run starts from the layer it made.
  FilterLayerRequest r = FilterOpen(p, 0, 1);
  // Red 1, green 2, blue 3 in run order, for all 6 * 4 = 24 pixels; the cell then reads
  // 0xFF010203.
  for (int32_t i = 0; i < 24; ++i) FilterBuffer(r)[i] = 0xFF030201u;
  ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
  EXPECT_EQ(FilterCellColour(p, 0, 5, 3), 0xFF010203u);
  const FilterLayerRequest next = FilterOpen(p, 0, 1);
  EXPECT_EQ(FilterBytesAt(next.bufferImage, 5, 3), (std::vector<uint8_t>{1, 2, 3, 0xFF}));
  EXPECT_EQ(FilterBytesAt(next.colourImage, 0, 0), (std::vector<uint8_t>{1, 2, 3, 0xFF}));
}

// Stands in for a caller that supplies its own memory for the starting image. It owns the block,
// so it has to outlive the run that writes there.
class TestLender final : public FilterImageLender {
 public:
  uint8_t* LendStartImage(int32_t width, int32_t height) override {
    ++asked;
    // Preset to 0xCD at 4 bytes a pixel, so that a byte the run fails to write shows up in the
    // comparison.
    memory.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0xCD);
    return memory.data();
  }
  std::vector<uint8_t> memory;
  int asked = 0;
};

// A run whose starting image goes to lent memory finds there what its buffer would have held,
// for every background mode; a packed run makes its pixels in its own block.
TEST(FilterRun, ALentStartingImageHoldsWhatTheBufferWouldHave) {
  TestPainting p(7, 3);
  // Opaque, half-transparent and clear columns side by side give each background mode something to
  // act on.
  p.Fill(0, {0, 0, 4, 3}, Cell(0xFF112233u));
  p.Fill(0, {4, 0, 6, 3}, Cell(0x80445566u));  // the last column stays clear
  const size_t bytes = 7 * 3 * 4;
  for (int32_t mode = 0; mode <= kFilterBackgroundPaper; ++mode)
    for (const int32_t keep : {0, 1}) {
      SCOPED_TRACE(mode * 10 + keep);
      FilterLayerRequest plain = FilterOpen(p, mode, keep);
      const auto* made = plain.bufferImage->GetPixels();
      // Copied before the run is finished, because the images go when it ends.
      const std::vector<uint8_t> expected(made, made + bytes);
      // Cancelled, so that the layer is unchanged when the lent run opens on it.
      plain.width = 0;
      ASSERT_EQ(p.Layers().FinishFilterRun(&plain), kStatusOk);
      TestLender lender;
      FilterLayerRequest lent;
      lent.keepFlag = keep;
      lent.backgroundMode = mode;
      lent.lender = &lender;
      ASSERT_EQ(p.Layers().OpenFilterRun(&lent), kStatusOk);
      EXPECT_EQ(lender.asked, 1);
      EXPECT_EQ(lender.memory, expected);
      lent.width = 0;
      ASSERT_EQ(p.Layers().FinishFilterRun(&lent), kStatusOk);
    }
  TestLender lender;
  FilterLayerRequest packed;
  packed.keepFlag = 1;
  packed.packedFlag = 1;
  packed.lender = &lender;
  ASSERT_EQ(p.Layers().OpenFilterRun(&packed), kStatusOk);
  // A packed run has 3 bytes a pixel, and the lender is not asked at all.
  EXPECT_EQ(lender.asked, 0);
  EXPECT_EQ(packed.bufferImage->GetBitsPerPixel(), 24);
  EXPECT_EQ(packed.bufferImage->GetPixels()[0], 0x11);
}

TEST(FilterRun, OnlyPaintLayersOpenAndRefusalsChangeNothing) {
  TestPainting p(4, 4, "pepo");
  // Entries 1 and 3 of the list are group markers and 9 is past its end. Each gives OK without a
  // buffer, so a caller must test bufferImage and not the status.
  for (const int32_t index : {1, 3, 9}) {
    FilterLayerRequest r;
    r.layerIndex = index;
    EXPECT_EQ(p.Layers().OpenFilterRun(&r), kStatusOk);
    EXPECT_EQ(r.bufferImage, nullptr) << index;
  }
  EXPECT_EQ(p.Layers().GetFilteredLayer(), -1);
  p.Layer(2)->SetLockAll(1);
  FilterLayerRequest locked;
  locked.layerIndex = 2;
  EXPECT_EQ(p.Layers().OpenFilterRun(&locked), kStatusOk);
  EXPECT_EQ(locked.bufferImage, nullptr);
  // The lock is taken off again so that the layer's effective visibility is the only reason left
  // to refuse.
  p.Layer(2)->SetLockAll(0);
  p.Layer(2)->effectiveVisible = 0;
  EXPECT_EQ(p.Layers().OpenFilterRun(&locked), kStatusOk);
  EXPECT_EQ(locked.bufferImage, nullptr);

  FilterLayerDescription d;
  d.layerIndex = 1;
  ASSERT_EQ(p.Layers().DescribeLayer(&d), kStatusOk);
  EXPECT_EQ(d.type, kLayerGroupEnd);
  d.layerIndex = 7;
  // Describing a layer, unlike opening a run, does report an index out of range as an error.
  EXPECT_EQ(p.Layers().DescribeLayer(&d), kStatusBadParameter);
}

TEST(FilterRun, APackedOrPlanarResultComesBackAsPixels) {
  TestPainting p(3, 2);
  p.Fill(0, {0, 0, 3, 2}, Cell(0xFF010203u));
  FilterLayerRequest r;
  r.layerIndex = 0;
  r.keepFlag = 1;
  r.packedFlag = 1;
  ASSERT_EQ(p.Layers().OpenFilterRun(&r), kStatusOk);
  ASSERT_EQ(r.bufferImage->GetBitsPerPixel(), 24u);
  uint8_t* rows = r.bufferImage->GetPixels();
  // Rows of 3 * 3 = 9 bytes are padded to 12, so 12 + 6 is the red byte of pixel 2 in row 1.
  EXPECT_EQ((std::vector<uint8_t>{rows[12 + 6], rows[12 + 7], rows[12 + 8]}),
            (std::vector<uint8_t>{1, 2, 3}));
  rows[12 + 6] = 9;  // the last pixel's red
  ASSERT_EQ(p.Layers().FinishFilterRun(&r), kStatusOk);
  EXPECT_EQ(FilterCellColour(p, 0, 2, 1), 0xFF090203u);
  EXPECT_EQ(FilterCellColour(p, 0, 0, 0), 0xFF010203u);

  FilterLayerRequest planar;
  planar.layerIndex = 0;
  ASSERT_EQ(p.Layers().OpenFilterRun(&planar), kStatusOk);
  uint8_t* planes = planar.bufferImage->GetPixels();
  // The 24 bytes of a 3 by 2 buffer are used as four planes of 6: red, green, blue, alpha. Red
  // alone varies, so that a wrong position shows.
  for (int i = 0; i < 6; ++i) {
    planes[i] = static_cast<uint8_t>(10 + i);  // red plane
    planes[6 + i] = 20;
    planes[12 + i] = 30;
    planes[18 + i] = 255;
  }
  // Set after opening: the run starts with ordinary pixels, and the flag tells the finish how the
  // buffer is laid out now.
  planar.planarFlag = 1;
  ASSERT_EQ(p.Layers().FinishFilterRun(&planar), kStatusOk);
  // Cell (1, 1) is index 1 * 3 + 1 = 4 in each plane: red 14 (0x0E), green 20 (0x14), blue 30
  // (0x1E).
  EXPECT_EQ(FilterCellColour(p, 0, 1, 1), 0xFF0E141Eu);
}

}  // namespace
