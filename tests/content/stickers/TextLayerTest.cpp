// The text layer: frame geometry, relayout, stored forms, rendering into cells, editing keys,
// the snapshot, locks and the style messages, on a real canvas with DejaVu text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TextLayerTestSupport.h"
#include "engine/backbone/document/PsdPaintingExport.h"
#include "engine/backbone/document/TextLayerFileHost.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/RtfWriter.h"

namespace texttest {
namespace {

using richtexttest::Doc;
using richtexttest::Plain;

// The key code travels in the third argument of HandleMessage and the last one is 1. In these
// tests the layer answers 2 when it took the key and 0 when it is not being edited.
constexpr uint32_t kTextKeyMessage = 0xFF0010DE;

// Adds to the shared world what the checks read back: single cells, the text, key presses and RTF
// sizes. The tests compare the layer's results with numbers or with slow models worked out here,
// so the models must stay independent of the renderer's own walk.
class TextLayerTest : public TextLayerWorld {
 protected:
  // Reads one cell by its layer position. A place without a tile reads as a zeroed cell, so
  // callers can compare empty areas without asking first whether a tile was made.
  static PaintCell CellAt(CTextLayer& layer, int32_t x, int32_t y) {
    CPaintCellMap& map = layer.Cells();
    CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(x, y), 1);
    if (!tile) return PaintCell{};
    // The masks keep the place inside the tile and need a side that is a power of two. With a side
    // of 128, the cell (130, 5) is column 2 of row 5 in its tile, index 5 * 128 + 2 = 642.
    return tile->cells[(y & (kPaintTileSide - 1)) * kPaintTileSide + (x & (kPaintTileSide - 1))];
  }
  static std::u16string TextOf(CTextLayer& layer) {
    return std::u16string(layer.Editor().GetTextBuffer());
  }
  int64_t Key(CTextLayer& layer, uint32_t code) {
    return layer.HandleMessage(kTextKeyMessage, 0, code, 1);
  }
  // Measures by really writing the document to memory. A failed write fails the test but does not
  // stop it, so the size returned then is whatever had been written.
  static int64_t RtfSize(const CRichText& doc) {
    gCMemFile out;
    CRTFParser parser;
    EXPECT_EQ(WriteRichTextAsRtf(&parser, &out, &doc, 0, int32_t(doc.GetTextLength() - 1)), 0u);
    return int64_t(out.GetSize());
  }
  // A plain text whose RTF form is exactly `bytes` long.
  static CRichText TextOfRtfSize(int64_t bytes) {
    // The one-letter text gives the fixed cost of the RTF form plus one byte. If that were 200
    // bytes, a form of 9987 would need 9987 - 200 + 1 = 9788 letters. The wanted size must not be
    // smaller than this base, or the count turns negative and becomes huge as a size_t.
    const int64_t base = RtfSize(Plain(u"a"));
    std::u16string text(size_t(bytes - base + 1), u'a');
    CRichText doc = Plain(text);
    // Guards the assumption that one more letter costs exactly one more byte, on which the exact
    // sizes around the journal limit rest.
    EXPECT_EQ(RtfSize(doc), bytes);
    return doc;
  }
};

// ---- Geometry ----

TEST_F(TextLayerTest, ViewAndTextPointsMapBothWaysAtTurnsAndZoom) {
  const CRichText doc = Plain(u"Frame");
  struct Case {
    float rotation, zoom;
  } cases[] = {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.1f, 1.0f}, {0.1f, 2.0f}};
  // Rotations are fractions of a full turn, so 0.25 is a quarter turn. The last two cases differ
  // in zoom alone: the canvas points must come out the same, while the round trip through view
  // points has to undo the zoom.
  for (const Case& c : cases) {
    P().canvas.SetZoom(c.zoom);
    CTextLayer* layer = AddText(&doc);
    ASSERT_NE(layer, nullptr);
    layer->Editor().rotation = c.rotation;
    layer->Editor().location = {10.0f, -5.0f};
    const IPoint size = layer->FrameSize();
    ASSERT_GT(size.x, 0);
    // The frame's centre (integer halves) lies at the layer centre plus the location.
    FPoint centre{float(size.x / 2), float(size.y / 2)};
    const FPoint onCanvas = layer->TextToCanvas(centre);
    // The layer is 200 by 120, so its centre is (100, 60). With the location (10, -5) the frame's
    // centre lands on (110, 55) whatever the turn, because the frame turns about that point.
    EXPECT_NEAR(onCanvas.x, 110.0f, 1e-3f) << c.rotation;
    EXPECT_NEAR(onCanvas.y, 55.0f, 1e-3f) << c.rotation;
    // The top-left corner sits half a frame away, turned by -2 pi rotation.
    const FPoint corner = layer->TextToCanvas({0.0f, 0.0f});
    const double t = -6.283185307179586 * c.rotation;
    // These halves are whole numbers: a width of 45 gives 22, not 22.5. At a quarter turn the
    // cosine is 0 and the sine -1, so the top-left corner moves to x = 110 - height / 2 and y = 55
    // + width / 2, to the lower left on a canvas whose y grows downwards.
    const double hx = -(size.x / 2), hy = -(size.y / 2);
    EXPECT_NEAR(corner.x, 110.0 + std::cos(t) * hx - std::sin(t) * hy, 1e-3) << c.rotation;
    EXPECT_NEAR(corner.y, 55.0 + std::sin(t) * hx + std::cos(t) * hy, 1e-3) << c.rotation;
    // The points are the two opposite corners and one inside. The tolerance is wider than above,
    // since the value passes through two float mappings.
    for (FPoint p : {FPoint{0, 0}, FPoint{3, 7}, FPoint{float(size.x), float(size.y)}}) {
      FPoint q = p;
      layer->TextToViewF(q);
      layer->ViewToTextF(q);
      EXPECT_NEAR(q.x, p.x, 1e-2f);
      EXPECT_NEAR(q.y, p.y, 1e-2f);
    }
    P().Layers().DeleteLayer(P().Layers().IndexOf(layer));
  }
}

// This layer is built on its own and not through AddText, so it has no width or height to centre
// in. The centre then comes from the 200 by 120 canvas, as (100, 60).
TEST_F(TextLayerTest, ALayerOfNoSizeCentresItsFrameOnTheCanvas) {
  const CRichText doc = Plain(u"Mid");
  CTextLayer layer;
  ASSERT_EQ(layer.Editor().SetDocument(doc, 0), kStatusOk);
  const FPoint c = layer.FrameCentre();
  EXPECT_EQ(c.x, 100.0f);
  EXPECT_EQ(c.y, 60.0f);
}

// The margin is inclusive: 12 pixels outside an edge still hits and 13 does not, on all four
// sides. The right and bottom cases count from the full frame size, so a hit there reaches size +
// 12.
TEST_F(TextLayerTest, HitTestFrameTakesTwelvePixelsAround) {
  const CRichText doc = Plain(u"Hit");
  CTextLayer* layer = AddText(&doc);
  const IPoint size = layer->FrameSize();
  IPoint topLeft{0, 0};
  layer->TextToView(topLeft);
  struct Case {
    int32_t dx, dy;
    bool hit;
  } cases[] = {{-12, 0, true},         {-13, 0, false},        {0, -12, true},
               {0, -13, false},        {size.x + 12, 0, true}, {size.x + 13, 0, false},
               {5, size.y + 12, true}, {5, size.y + 13, false}};
  for (const Case& c : cases)
    EXPECT_EQ(layer->HitTestFrame({topLeft.x + c.dx, topLeft.y + c.dy}), c.hit)
        << c.dx << "," << c.dy;
  // A layer without text refuses the point, even though it lies on the other layer's frame corner.
  CTextLayer empty;
  EXPECT_FALSE(empty.HitTestFrame(topLeft));
}

TEST_F(TextLayerTest, RelayoutKeepsTheAlignedEdgeAndTheTopWhenTextIsAdded) {
  // alignment, which edge stays: 0 left, 1 centre, 2 right (3 as 0, 4 as 2).
  for (uint32_t alignment : {0u, 1u, 2u, 3u, 4u}) {
    const CRichText doc = Doc(u"Wide", {{0, 16.0f}}, {{0, alignment}});
    CTextLayer* layer = AddText(&doc);
    layer->Editor().rotation = 0.1f;
    // Size and area are taken before the insertion, because Relayout is handed the old frame and
    // has to move the new one to fit it.
    const IPoint size = layer->FrameSize();
    const FRect area = layer->FrameArea();
    auto anchor = [&](IPoint s) {
      const float x = alignment == 1                       ? float(s.x) * 0.5f
                      : (alignment == 2 || alignment == 4) ? float(s.x)
                                                           : 0.0f;
      return layer->TextToCanvas({x, 0.0f});
    };
    const float before = layer->Editor().GetFirstBaseline();
    layer->lastBaseline = before;
    // The anchor before, computed with exact halves as the relayout moves the centre.
    const FPoint c0 = layer->FrameCentre();
    const double t = -6.283185307179586 * 0.1;
    // The offset from the frame's centre to the point that has to stay, before turning: nothing
    // for centred text, half the width to the right or left otherwise. Together with minus half
    // the height it names a point on the top edge.
    const float ax = alignment == 1                       ? 0.0f
                     : (alignment == 2 || alignment == 4) ? float(size.x) * 0.5f
                                                          : -float(size.x) * 0.5f;
    const FPoint a0{float(c0.x + std::cos(t) * ax - std::sin(t) * (-size.y * 0.5)),
                    float(c0.y + std::sin(t) * ax + std::cos(t) * (-size.y * 0.5))};
    // Index 4 is the end of "Wide", so the text grows to "Wider and wider" and the frame gets
    // wider.
    ASSERT_EQ(layer->Editor().SetCaretIndex(4, 0), kStatusOk);
    const gCString more(u"r and wider");
    ASSERT_EQ(layer->Editor().InsertText(&more, 0), kStatusOk);
    const IPoint grown = layer->FrameSize();
    ASSERT_GT(grown.x, size.x);
    // The frame is placed by its centre, so growth alone would push both edges outwards. For
    // left-aligned text that grows by 60 at the same height, the centre has to move 30 along the
    // turned baseline: at 0.1 turn that is about (24.3, -17.6) on the canvas.
    ASSERT_EQ(layer->Relayout(size, area, 0), kStatusOk);
    const FPoint c1 = layer->FrameCentre();
    const float bx = alignment == 1                       ? 0.0f
                     : (alignment == 2 || alignment == 4) ? float(grown.x) * 0.5f
                                                          : -float(grown.x) * 0.5f;
    const FPoint a1{float(c1.x + std::cos(t) * bx - std::sin(t) * (-grown.y * 0.5)),
                    float(c1.y + std::sin(t) * bx + std::cos(t) * (-grown.y * 0.5))};
    // The kept point is worked out again from the new size and the new centre. Only its place is
    // compared, since centre and location are meant to change.
    EXPECT_NEAR(a1.x, a0.x, 1e-3f) << alignment;
    EXPECT_NEAR(a1.y, a0.y, 1e-3f) << alignment;
    (void)anchor;
    P().Layers().DeleteLayer(P().Layers().IndexOf(layer));
  }
}

// ---- Layer operations ----

TEST_F(TextLayerTest, TurnsKeepTheRotationInATurnAndMoveTheLocation) {
  const CRichText doc = Plain(u"Turn");
  CTextLayer* layer = AddText(&doc);
  layer->Editor().rotation = 0.75f;
  layer->Editor().location = {10.0f, 0.0f};
  // Half a turn adds 0.5: 0.75 + 0.5 = 1.25, kept within one turn as 0.25. The location is
  // measured from the layer's centre, so turning it by a half flips its sign.
  ASSERT_EQ(layer->Rotate180(), kStatusOk);
  EXPECT_FLOAT_EQ(layer->Editor().rotation, 0.25f);
  EXPECT_FLOAT_EQ(layer->Editor().location.x, -10.0f);
  // This call adds another quarter, 0.25 + 0.25 = 0.5, and swaps the layer's 200 by 120 to 120 by
  // 200.
  ASSERT_EQ(layer->Rotate90(0), kStatusOk);
  EXPECT_FLOAT_EQ(layer->Editor().rotation, 0.5f);
  EXPECT_EQ(layer->GetWidth(), 120);
  EXPECT_EQ(layer->GetHeight(), 200);
  // R(-pi/2) (-10, 0) = (0, 10).
  EXPECT_NEAR(layer->Editor().location.x, 0.0f, 1e-4f);
  EXPECT_NEAR(layer->Editor().location.y, 10.0f, 1e-4f);
}

TEST_F(TextLayerTest, TransformsFlipScaleAndRefuseWhenPositionLocked) {
  const CRichText doc = Plain(u"Flip", 20.0f);
  struct Case {
    CellTransform t;
    float rotation;
    FPoint location;
    float size;
  };
  std::vector<Case> cases;
  {
    CellTransform t;
    t.flipY = 1;
    cases.push_back({t, 0.9f, {4.0f, -6.0f}, 20.0f});
  }
  {
    CellTransform t;
    t.flipX = 1;
    cases.push_back({t, 0.9f, {-4.0f, 6.0f}, 20.0f});
  }
  {
    CellTransform t;
    t.flipX = t.flipY = 1;
    t.angle = 0.25f;
    // Both flips leave the angle as it is: 0.1 + 0.25, then negated twice.
    cases.push_back({t, 0.35f, {0, 0}, 20.0f});
  }
  {
    CellTransform t;
    t.scaleX = 2.0f;
    t.scaleY = 3.0f;
    t.offsetX = 1.0f;
    // The location scales by both factors before the offset is added: 4 * 2 + 1 = 9 and 6 * 3 =
    // 18. The font has a single size and follows x alone, 20 * 2 = 40.
    cases.push_back({t, 0.1f, {9.0f, 18.0f}, 40.0f});
  }
  for (const Case& c : cases) {
    CTextLayer* layer = AddText(&doc);
    layer->Editor().rotation = 0.1f;
    layer->Editor().location = {4.0f, 6.0f};
    ASSERT_EQ(layer->Transform(c.t, {200, 120}, 0), kStatusOk);
    EXPECT_NEAR(layer->Editor().rotation, c.rotation, 1e-5f);
    // The location is compared only where the transform does not turn, so the (0, 0) in the case
    // with both flips is never looked at.
    if (c.t.angle == 0.0f) {
      EXPECT_NEAR(layer->Editor().location.x, c.location.x, 1e-4f);
      EXPECT_NEAR(layer->Editor().location.y, c.location.y, 1e-4f);
    }
    EXPECT_FLOAT_EQ(layer->Editor().GetFontSize(), c.size);
    P().Layers().DeleteLayer(P().Layers().IndexOf(layer));
  }
  CTextLayer* locked = AddText(&doc);
  locked->SetPositionLocked(1);
  // Counted as a difference, because the notices of the whole test add up in the same list. A
  // refused transform has to leave the location alone and give exactly one notice.
  const size_t notices = P().ui.Count(kMsgLayerLocked);
  CellTransform t;
  t.offsetX = 5.0f;
  (void)locked->Transform(t, {200, 120}, 0);
  EXPECT_EQ(locked->Editor().location.x, 0.0f);
  EXPECT_EQ(P().ui.Count(kMsgLayerLocked), notices + 1);
}

TEST_F(TextLayerTest, ResizeScalesOrMovesTheFrame) {
  const CRichText doc = Plain(u"Size", 20.0f);
  CTextLayer* layer = AddText(&doc);
  layer->Editor().location = {10.0f, 10.0f};
  // Going from 200 by 120 to 400 by 360 gives the factors 2 and 3, so the location (10, 10)
  // becomes (20, 30).
  CellResizeRequest scaled;
  scaled.width = 400;
  scaled.height = 360;
  scaled.mode = 1;
  ASSERT_EQ(layer->Resize(scaled), kStatusOk);
  EXPECT_FLOAT_EQ(layer->Editor().location.x, 20.0f);
  EXPECT_FLOAT_EQ(layer->Editor().location.y, 30.0f);
  EXPECT_FLOAT_EQ(layer->Editor().GetFontSize(), 40.0f);  // by x only
  // The mode is left at its default here, which moves the frame instead of scaling it. The
  // location counts from the layer's centre, so it has to be corrected when the centre shifts. The
  // start is the 400 by 360 left by the first resize.
  CellResizeRequest moved;
  moved.width = 300;
  moved.height = 360;
  moved.offset = {7, -3};
  ASSERT_EQ(layer->Resize(moved), kStatusOk);
  // + offset + old half (200, 180) - new half (150, 180).
  EXPECT_FLOAT_EQ(layer->Editor().location.x, 20.0f + 7.0f + 50.0f);
  EXPECT_FLOAT_EQ(layer->Editor().location.y, 30.0f - 3.0f);
}

// ---- Stored forms ----

TEST_F(TextLayerTest, PaintingFormRoundTripsTextFrameAndTurn) {
  const CRichText doc = Doc(u"Stored text", {{0, 18.0f, 1}});
  CTextLayer* layer = AddText(&doc);
  // The location and turn are exact in binary floating point, so the values read back can be
  // compared for equality rather than nearness.
  layer->Editor().location = {12.5f, -7.25f};
  layer->Editor().rotation = 0.125f;
  gCMemFile file;
  ASSERT_EQ(layer->WriteFile(&file, 0, nullptr, nullptr), kStatusOk);
  CTextLayer* copy = AddText();
  // Writing leaves the stream at its end, so it has to be rewound before the copy reads.
  ASSERT_EQ(file.Seek(0), kStatusOk);
  ASSERT_EQ(copy->ReadRecords(&file, int64_t(file.GetSize()), nullptr), kStatusOk);
  EXPECT_EQ(TextOf(*copy), u"Stored text");
  EXPECT_EQ(copy->Editor().location, (FPoint{12.5f, -7.25f}));
  EXPECT_EQ(copy->Editor().rotation, 0.125f);
  EXPECT_EQ(copy->Editor().GetBold(), 1u);
  EXPECT_FLOAT_EQ(copy->Editor().GetFontSize(), 18.0f);
}

TEST_F(TextLayerTest, JournalFormHoldsLongTextsAndKeepsTheLayoutBelowTheLimit) {
  // The sizes lie one below the limit, on it and well beyond it. At 9987 one byte of padding
  // follows to reach 9988; from there on the padding record is still written, but empty.
  for (int64_t n : {int64_t(9987), int64_t(9988), int64_t(12000)}) {
    const CRichText doc = TextOfRtfSize(n);
    CTextLayer* layer = AddText(&doc);
    gCMemFile file;
    ASSERT_EQ(layer->Write(&file), kStatusOk);
    const uint8_t* bytes = file.GetData();
    uint32_t tag = 0;
    int64_t size = 0;
    // A record is a 4-byte tag, an 8-byte size and the body. The padding record therefore starts
    // at 12 + n, for 9987 at byte 9999, and its size lies 4 bytes further on. Copying with memcpy
    // avoids reading a number at an unaligned address.
    std::memcpy(&tag, bytes, 4);
    std::memcpy(&size, bytes + 4, 8);
    EXPECT_EQ(tag, kTextRtfTag);
    EXPECT_EQ(size, n);
    std::memcpy(&tag, bytes + 12 + n, 4);
    std::memcpy(&size, bytes + 16 + n, 8);
    EXPECT_EQ(tag, kTextPaddingTag);
    EXPECT_EQ(size, n == 9987 ? 1 : 0) << n;
    // Reading the form back into another text restores this one, whatever its length.
    const CRichText other = Plain(u"edited");
    CTextLayer* target = AddText(&other);
    ASSERT_EQ(file.Seek(0), kStatusOk);
    ASSERT_EQ(target->ReadRecords(&file, int64_t(file.GetSize()), nullptr), kStatusOk) << n;
    // Comparing lengths is enough to tell the texts apart: the written text is one letter repeated
    // thousands of times, and the target began with six letters.
    EXPECT_EQ(TextOf(*target).size(), TextOf(*layer).size()) << n;
  }
}

TEST_F(TextLayerTest, ABadTextRecordLeavesTheStreamsTextModeAsItWas) {
  gCMemFile file;
  // The open groups never close, so the parser has to fail. The terminating zero is kept out of
  // the record by the - 1 in the sizes.
  const char bad[] = "{\\rtf1 {{{ never closed";
  ASSERT_EQ(WriteChunkHeader(&file, kTextRtfTag, int64_t(sizeof(bad) - 1)), kStatusOk);
  ASSERT_EQ(file.WriteBytes(bad, sizeof(bad) - 1), kStatusOk);
  ASSERT_EQ(file.WriteString(gCString(u"Layer name"), 0), kStatusOk);
  CTextLayer* layer = AddText();
  ASSERT_EQ(file.Seek(0), kStatusOk);
  // The stream starts in 16-bit text mode, and the failing read has to leave it so on its error
  // path too. Otherwise the name that follows would be read as 8-bit text.
  file.SetTextMode8(0);
  // The length given covers the 12-byte record header and the body, and stops before the layer
  // name.
  EXPECT_NE(layer->ReadRecords(&file, 12 + int64_t(sizeof(bad) - 1), nullptr), kStatusOk);
  EXPECT_EQ(file.IsTextMode8(), 0u);
  // The UTF-16 text after the record reads as it was written.
  ASSERT_EQ(file.Seek(uint64_t(12 + sizeof(bad) - 1)), kStatusOk);
  gCString name;
  ASSERT_EQ(file.ReadString(&name), kStatusOk);
  EXPECT_EQ(name, gCString(u"Layer name"));
}

// An empty text record is a text layer with nothing in it: what the layer held goes, text,
// place, turn and cells alike, and the read succeeds.
TEST_F(TextLayerTest, AnEmptyTextRecordClearsTheLayer) {
  const CRichText doc = Plain(u"Held text");
  CTextLayer* layer = AddText(&doc);
  layer->Editor().location = {30.0f, 40.0f};
  layer->Editor().rotation = 0.5f;
  // The tiles must be there beforehand, or finding none after the read would prove nothing.
  ASSERT_NE(layer->Cells().GetTile(0, 0), nullptr);
  ASSERT_NE(layer->Cells().GetTile(0, 1), nullptr);
  gCMemFile file;
  // A header with size 0 and no body: these 12 bytes are the whole record.
  ASSERT_EQ(WriteChunkHeader(&file, kTextRtfTag, 0), kStatusOk);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  EXPECT_EQ(layer->ReadRecords(&file, 12, nullptr), kStatusOk);
  EXPECT_EQ(TextOf(*layer), u"");
  EXPECT_TRUE(layer->Editor().IsEmptyText());
  EXPECT_EQ(layer->Editor().location.x, 0.0f);
  EXPECT_EQ(layer->Editor().location.y, 0.0f);
  EXPECT_EQ(layer->Editor().rotation, 0.0f);
  EXPECT_EQ(layer->Cells().GetTile(0, 1), nullptr);
}

TEST_F(TextLayerTest, LoadScaleAndNonFiniteValuesAsRead) {
  const CRichText doc = Plain(u"Scaled", 20.0f);
  CTextLayer* layer = AddText(&doc);
  // The non-finite values go through a whole write and read. Each is replaced by 0 by itself: the
  // y beside the NaN survives and is still scaled, 8 * 0.5 = 4.
  layer->Editor().location = {std::numeric_limits<float>::quiet_NaN(), 8.0f};
  layer->Editor().rotation = std::numeric_limits<float>::infinity();
  gCMemFile file;
  ASSERT_EQ(layer->WriteFile(&file, 0, nullptr, nullptr), kStatusOk);
  CTextLayer* copy = AddText();
  LayerReadContext context;
  // The load scale applies to the font size as well as the location, so 20 becomes 10.
  context.loadScale = 0.5f;
  ASSERT_EQ(file.Seek(0), kStatusOk);
  ASSERT_EQ(copy->ReadRecords(&file, int64_t(file.GetSize()), nullptr, &context), kStatusOk);
  EXPECT_EQ(copy->Editor().location.x, 0.0f);
  EXPECT_EQ(copy->Editor().location.y, 4.0f);
  EXPECT_EQ(copy->Editor().rotation, 0.0f);
  EXPECT_FLOAT_EQ(copy->Editor().GetFontSize(), 10.0f);
}

TEST_F(TextLayerTest, LayeredImageFilesKeepTheTextAndWhereItStands) {
  // Each alignment anchors the type data at another corner; reading it back puts the frame
  // where it was.
  for (uint32_t alignment : {0u, 1u, 2u}) {
    const CRichText doc = Doc(u"Typed text", {{0, 20.0f}}, {{0, alignment}});
    CTextLayer* layer = AddText(&doc);
    layer->Editor().location = {7.0f, -3.0f};
    layer->Editor().rotation = 0.1f;
    TextLayerFrame frame;
    ASSERT_EQ(GetTextLayerFileHost()->GetFrame(layer, &frame), kStatusOk);
    PsdTextLayerData data;
    ASSERT_EQ(data.text.Assign(frame.text), kStatusOk);
    // The anchor turns the frame's place into the point that the image file stores. SetFromPsd has
    // to undo exactly this, using the same alignment and layer size, or the text would shift with
    // every save and load.
    const FPoint anchor = PsdTextAnchor(frame, layer->GetSize());
    data.x = anchor.x;
    data.y = anchor.y;
    data.rotation = frame.rotation;
    CTextLayer* read = AddText();
    ASSERT_EQ(GetTextLayerFileHost()->SetFromPsd(read, data), kStatusOk);
    EXPECT_EQ(TextOf(*read), u"Typed text");
    EXPECT_NEAR(read->Editor().location.x, 7.0f, 1e-3f) << alignment;
    EXPECT_NEAR(read->Editor().location.y, -3.0f, 1e-3f) << alignment;
    EXPECT_FLOAT_EQ(read->Editor().rotation, 0.1f);
    // The file's pixels stay until the first edit.
    EXPECT_NE(read->importedImage, nullptr);
    // Starting to edit and typing one letter makes the imported pixels out of date, so the image
    // has to be gone after the key. Otherwise the layer would go on showing the old text.
    ASSERT_EQ(read->SetEditing(1), kStatusOk);
    EXPECT_EQ(Key(*read, u'!'), 2);
    EXPECT_EQ(read->importedImage, nullptr);
  }
  CTextLayer* empty = AddText();
  TextLayerFrame frame;
  // An empty layer answers kStatusHandled rather than kStatusOk, which tells the caller that there
  // is no text to store and that the frame is not filled in.
  EXPECT_EQ(GetTextLayerFileHost()->GetFrame(empty, &frame), kStatusHandled);
  EXPECT_EQ(empty->SetFromImport(nullptr, nullptr), kStatusBadParameter);
}

// ---- Rendering ----

TEST_F(TextLayerTest, UnturnedTextCellsAreTheLineImagePixelsWithTheExtrasBytes) {
  const CRichText doc = Plain(u"Hi", 24.0f);
  CTextLayer* layer = AddText(&doc);
  const uint32_t metallic = 200;
  // The custom byte goes to the selected letters, so the whole text is selected first. The value
  // comes back as the low byte of the line's extras.
  ASSERT_EQ(layer->Editor().SelectAll(0), kStatusOk);
  ASSERT_EQ(layer->Editor().SetCustomByte(0, uint8_t(metallic), 0), kStatusOk);
  // With the layer centre at (100, 60), a frame 45 wide would start at 77.5. The half pixel added
  // to the location below moves it to 78, so cells and line pixels fall on each other and can be
  // compared exactly.
  const IPoint size = layer->FrameSize();
  // Whole frame sizes keep the origin on whole pixels.
  layer->Editor().location = {float(size.x % 2) * 0.5f, float(size.y % 2) * 0.5f};
  IRect all{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(all, 0, 0), kStatusOk);
  // RenderIntoCells also answers through the rectangle: it goes in as the area asked for and comes
  // back as the area whose cells changed.
  ASSERT_LT(all.left, all.right);
  const FPoint c = layer->FrameCentre();
  const int32_t left = int32_t(c.x - float(size.x) * 0.5f);
  const int32_t top = int32_t(c.y - float(size.y) * 0.5f);
  const RichTextLine& line = layer->Editor().GetLine(0);
  CImNav colour(line.textImage);
  CImNav extras(line.secondaryImage);
  int32_t painted = 0;
  for (int32_t y = 0; y < int32_t(line.height); ++y)
    for (int32_t x = 0; x < colour.GetWidth(); ++x) {
      const PaintCell cell = CellAt(*layer, left + x, top + y);
      ASSERT_EQ(cell.colour, colour.Row(y)[x]) << x << "," << y;
      // The low byte of the extras is the metallic value, and the next byte is the surface without
      // its lowest bit. An extras word of 0xB5C8 gives metallic 200 and surface 0xB4.
      const uint32_t e = extras.Row(y)[x];
      EXPECT_EQ(cell.metallic, e & 0xFF);
      EXPECT_EQ(cell.surface, (e >> 8) & 0xFE);
      EXPECT_EQ(cell.amount, 0);
      // The extras are laid down with the glyph's coverage: full where the glyph is solid.
      if ((cell.colour >> 24) == 255) {
        ++painted;
        EXPECT_EQ(cell.metallic, metallic);
      }
    }
  // Makes sure that the loop met solid glyph pixels, since the metallic check above runs for those
  // alone.
  EXPECT_GT(painted, 20);
  // Rendering again changes nothing and reports an inverted rectangle.
  IRect again{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(again, 0, 0), kStatusOk);
  EXPECT_GT(again.left, again.right);
  // A last row of -1 stands for no dirty rows. Not even the rows of the first render may be left
  // after one that changed nothing.
  EXPECT_EQ(P().canvas.GetDirtyRows().lastRow, -1);
}

TEST_F(TextLayerTest, EmptyAreasMakeNoTilesAndAnEmptyTextClearsItsCells) {
  const CRichText doc = Plain(u"Sparse");
  CTextLayer* layer = AddText(&doc);
  layer->Editor().location = {-60.0f, -40.0f};  // in the first tile only
  IRect all{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(all, 0, 0), kStatusOk);
  // The text's centre now lies at (40, 20), inside the first tile. The neighbouring tile, which
  // begins at column 128, would hold nothing but empty cells and must not be made.
  EXPECT_NE(layer->Cells().GetTile(layer->Cells().TileIndexOf(10, 10), 1), nullptr);
  EXPECT_EQ(layer->Cells().GetTile(layer->Cells().TileIndexOf(150, 10), 1), nullptr);
  // The dirty spans cover only the changed cells' rows.
  const CanvasDirtyRows& dirty = P().canvas.GetDirtyRows();
  // The last dirty row is inclusive while the rectangle's bottom is exclusive, hence the - 1.
  EXPECT_EQ(dirty.firstRow, all.top);
  EXPECT_EQ(dirty.lastRow, all.bottom - 1);
  // With no text left there is nothing to draw, yet the render still has to visit the cells that
  // the old text painted and clear them. The scan covers the first tile, the one that held the
  // text.
  ASSERT_EQ(layer->Editor().SetDocument(CRichText(), 0), kStatusOk);
  IRect cleared{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(cleared, 0, 0), kStatusOk);
  for (int32_t y = 0; y < 120; y += 3)
    for (int32_t x = 0; x < 128; x += 3) ASSERT_EQ(CellAt(*layer, x, y).colour, 0u);
}

TEST_F(TextLayerTest, ATurnedTextMatchesAModelOfTheWalk) {
  const CRichText doc = Plain(u"Tw", 20.0f);
  CTextLayer* layer = AddText(&doc);
  layer->Editor().rotation = 0.1f;
  IRect all{0, 0, 200, 120};
  ASSERT_EQ(layer->RenderIntoCells(all, 0, 0), kStatusOk);
  // The model: each cell's text-local point, sampled bilinearly from the single line.
  const IPoint size = layer->FrameSize();
  const RichTextLine& line = layer->Editor().GetLine(0);
  CImNav colour(line.textImage);
  // The model goes from cell to text, so it turns by plus the angle, where TextToCanvas turns by
  // minus the angle.
  const double phi = 6.283185307179586 * 0.1, s = std::sin(phi), c = std::cos(phi);
  // Steps are 16.16 fixed point. At 0.1 turn the cosine 0.80902 becomes 53020 and the sine 0.58779
  // becomes 38521.
  auto fx16 = [](double v) { return int32_t(RoundHalfAway(float(v * 65536.0))); };
  const FPoint centre = layer->FrameCentre();
  // The text point under the layer's corner (0, 0), rounded to a whole pixel before the walk.
  // Without this rounding the fractions would differ from the renderer's and the edges would not
  // match.
  const double ox = std::round(size.x * 0.5 - (centre.x * c - centre.y * s));
  const double oy = std::round(size.y * 0.5 - (centre.y * c + centre.x * s));
  int32_t checked = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const int32_t U = fx16(ox) + y * fx16(-s) + x * fx16(c);
      const int32_t V = fx16(oy) + y * fx16(c) + x * fx16(s);
      const int32_t X = U >> 16, Y = V >> 16;
      // Points on or beyond the border of the line are left out, because one of their four samples
      // could lie outside the image.
      if (X < 1 || Y < 1 || X + 1 >= colour.GetWidth() || Y + 1 >= int32_t(line.height)) continue;
      const uint32_t a00 = colour.Row(Y)[X] >> 24, a10 = colour.Row(Y)[X + 1] >> 24;
      const uint32_t a01 = colour.Row(Y + 1)[X] >> 24, a11 = colour.Row(Y + 1)[X + 1] >> 24;
      // Only the upper 8 bits of the fraction weigh the samples: U = 0x00058000 is pixel 5 with a
      // weight of 128 / 256 = 0.5 for its right neighbour.
      const double wx = ((U >> 8) & 0xFF) / 256.0, wy = ((V >> 8) & 0xFF) / 256.0;
      const double alpha =
          (a00 * (1 - wx) + a10 * wx) * (1 - wy) + (a01 * (1 - wx) + a11 * wx) * wy;
      EXPECT_NEAR(double(CellAt(*layer, x, y).colour >> 24), alpha, 3.0) << x << "," << y;
      ++checked;
    }
  // Most cells fall outside the small text, so this proves that enough of them were really
  // compared.
  EXPECT_GT(checked, 200);
}

// The cells of a turned text as the plain walk gives them: each cell's 16.16 point from the
// rectangle's origin, its two sample rows searched among the lines, four samples blended.
std::vector<PaintCell> PlainTurnedCells(CTextLayer& layer, const IRect& r) {
  const IPoint size = layer.FrameSize();
  const double phi = 6.283185307179586 * double(layer.Editor().rotation);
  const double s = std::sin(phi), c = std::cos(phi);
  // Unsigned here, unlike the model above, so that the sums for far-off cells wrap around instead
  // of overflowing a signed number.
  auto fx16 = [](double v) { return uint32_t(RoundHalfAway(float(v * 65536.0))); };
  const FPoint centre = layer.FrameCentre();
  // The start point is rounded relative to the rectangle's own corner. The same text walked from
  // another corner can get other fractions, so callers must pass the rectangle after clipping, as
  // the renderer uses it.
  const double dx = double(centre.x) - r.left, dy = double(centre.y) - r.top;
  const uint32_t OX = fx16(std::round(size.x * 0.5 - (dx * c - dy * s)));
  const uint32_t OY = fx16(std::round(size.y * 0.5 - (dy * c + dx * s)));
  struct Row {
    const uint32_t* colour = nullptr;
    const uint32_t* extras = nullptr;
    int32_t width = 0;
  };
  // Held through pointers so that the reference to the colour image stays valid when the vector
  // grows for the extras image, and kept until the end because the rows read through them.
  std::vector<std::unique_ptr<CImNav>> navs;
  std::vector<std::pair<int32_t, Row>> rows;  // every text row with its pixels
  for (int32_t i = 0; i < int32_t(layer.Editor().GetLineCount()); ++i) {
    const RichTextLine& line = layer.Editor().GetLine(i);
    navs.push_back(std::make_unique<CImNav>(line.textImage));
    CImNav& colour = *navs.back();
    navs.push_back(std::make_unique<CImNav>(line.secondaryImage));
    CImNav& extras = *navs.back();
    // The smallest of the three heights, so that no row is read past the end of either image.
    const int32_t h = std::min({int32_t(line.height), colour.GetHeight(), extras.GetHeight()});
    for (int32_t y = 0; y < h; ++y)
      rows.push_back(
          {int32_t(line.top) + y,
           {colour.Row(y), extras.Row(y), std::min(colour.GetWidth(), extras.GetWidth())}});
  }
  // A plain search through all rows, slow but simple. A row that no line holds comes back with
  // width 0, so its samples stay transparent.
  auto rowAt = [&](int32_t y) {
    for (const auto& [at, row] : rows)
      if (at == y) return row;
    return Row{};
  };
  std::vector<PaintCell> out;
  for (int32_t j = 0; j < r.bottom - r.top; ++j)
    for (int32_t i = 0; i < r.right - r.left; ++i) {
      const int32_t U = int32_t(OX + uint32_t(j) * fx16(-s) + uint32_t(i) * fx16(c));
      const int32_t V = int32_t(OY + uint32_t(j) * fx16(c) + uint32_t(i) * fx16(s));
      // The shift rounds down for negative points as well. Just left of the text X is -1, whose
      // right neighbour, column 0, still gives its share to the soft edge.
      const int32_t X = U >> 16, Y = V >> 16;
      // The two rows are searched separately, since the lower one can belong to the next line of
      // text or to none.
      const Row a = rowAt(Y), b = rowAt(Y + 1);
      uint32_t p[4] = {0, 0, 0, 0}, e[4] = {0, 0, 0, 0};
      auto take = [&](const Row& row, int32_t x, int k) {
        if (x >= 0 && x < row.width) p[k] = row.colour[x], e[k] = row.extras[x];
      };
      take(a, X, 0);
      take(a, X + 1, 1);
      take(b, X, 2);
      take(b, X + 1, 3);
      // The model trusts BlendTextSamples for the mixing, so it checks which samples and fractions
      // are picked. The TextLayerBlend tests check the mixing itself.
      out.push_back(BlendTextSamples(p, e, (uint32_t(U) >> 8) & 0xFF, (uint32_t(V) >> 8) & 0xFF));
    }
  return out;
}

TEST_F(TextLayerTest, TurnedCellsEqualThePlainWalkWithTheFrameClippedAtEveryEdge) {
  // Three lines far larger than the 200 x 120 layer: every edge of the layer cuts the text,
  // so rows start and end inside it, and the strips cross the tile column at 128.
  const CRichText doc =
      Plain(u"Wet paint mixes and smears\nsmears on the grain of\nthe paper sheet", 44.0f);
  CTextLayer* layer = AddText(&doc);
  ASSERT_EQ(layer->Editor().SelectAll(0), kStatusOk);
  ASSERT_EQ(layer->Editor().SetCustomByte(0, 180, 0), kStatusOk);
  ASSERT_GE(layer->Editor().GetLineCount(), 3u);
  // More than twice the layer's width, so the text reaches past the layer's edges at the turns
  // tried.
  ASSERT_GT(layer->FrameSize().x, 400);
  struct Case {
    float rotation;
    // The rendered rectangle is the asked one cut to the 200 by 120 layer, written out by hand:
    // (-5, 7, 131, 300) leaves (0, 7, 131, 120).
    IRect asked, rendered;
  };
  // One after another over the same cells: each render rewrites what the last one left.
  const Case cases[] = {
      {0.07f, {-40, -40, 260, 180}, {0, 0, 200, 120}},
      {0.93f, {37, 21, 163, 97}, {37, 21, 163, 97}},
      {0.43f, {90, 50, 400, 400}, {90, 50, 200, 120}},
      {0.25f, {0, 0, 200, 120}, {0, 0, 200, 120}},
      {0.6f, {-5, 7, 131, 300}, {0, 7, 131, 120}},
  };
  for (const Case& k : cases) {
    layer->Editor().rotation = k.rotation;
    // A copy, because the render changes the rectangle that it is given.
    IRect r = k.asked;
    ASSERT_EQ(layer->RenderIntoCells(r, 0, 0), kStatusOk) << k.rotation;
    const std::vector<PaintCell> model = PlainTurnedCells(*layer, k.rendered);
    int32_t painted = 0;
    size_t n = 0;
    for (int32_t y = k.rendered.top; y < k.rendered.bottom; ++y)
      for (int32_t x = k.rendered.left; x < k.rendered.right; ++x, ++n) {
        const PaintCell got = CellAt(*layer, x, y);
        const PaintCell& want = model[n];
        // Whole cells are compared, the extras as well as the colour, and exactly: a fraction one
        // step off somewhere along a row would show.
        ASSERT_EQ(got, want) << k.rotation << " " << x << "," << y;
        painted += (got.colour >> 24) == 255;
      }
    EXPECT_GT(painted, 500) << k.rotation;
  }
}

TEST_F(TextLayerTest, TurnedCellsOfManyThinLinesEqualThePlainWalkFromTheClippedEdge) {
  // Sixteen short lines: a clipped row starts inside the text many lines from where the row
  // above ended, and its first cells must still sample their own lines.
  std::u16string text;
  for (int i = 0; i < 16; ++i) text += (i ? u"\n" : u"") + std::u16string(u"MWMWMWMWMWMWMWMWMWMW");
  const CRichText doc = Plain(text, 11.0f);
  CTextLayer* layer = AddText(&doc);
  // Confirms that no line was wrapped or joined, so the rows really cross many thin lines.
  ASSERT_EQ(layer->Editor().GetLineCount(), 16u);
  // The last two move the text off to one corner: the cells it left, whole tile rows away
  // from the text now, must be cleared.
  const std::pair<float, FPoint> placings[] = {{0.2f, {0, 0}},    {0.8f, {0, 0}},
                                               {0.45f, {0, 0}},   {0.03f, {0, 0}},
                                               {0.1f, {110, 70}}, {0.9f, {-120, -75}}};
  for (const auto& [rotation, location] : placings) {
    layer->Editor().rotation = rotation;
    layer->Editor().location = location;
    IRect r{-100, -100, 300, 220};
    ASSERT_EQ(layer->RenderIntoCells(r, 0, 0), kStatusOk);
    const IRect all{0, 0, 200, 120};
    // The asked rectangle reaches 100 cells past every side, and clipping brings it back to the
    // whole layer, so the model starts at (0, 0).
    const std::vector<PaintCell> model = PlainTurnedCells(*layer, all);
    int32_t painted = 0;
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 200; ++x) {
        const PaintCell got = CellAt(*layer, x, y);
        // Cells away from the text are compared too. The model has them empty, so paint left over
        // from the placing before would fail here.
        ASSERT_EQ(got, model[size_t(y) * 200 + size_t(x)]) << rotation << " " << x << "," << y;
        painted += (got.colour >> 24) != 0;
      }
    // The last two placings push most of the text off the layer, so a much lower count is asked of
    // them.
    EXPECT_GT(painted, location.x == 0 ? 500 : 20) << rotation;
  }
}

// What the cell interpolation makes of four text samples, each a colour and an extras word.
PaintCell InterpolatedTextSamples(const uint32_t p[4], const uint32_t e[4], uint32_t fx,
                                  uint32_t fy) {
  PaintCell c[4] = {};
  for (int k = 0; k < 4; ++k) {
    c[k].colour = p[k];
    // Unpacks the extras the same way as the cells hold them: the second byte without its lowest
    // bit is the surface, the low byte the metallic value.
    c[k].surface = uint8_t((e[k] >> 8) & 0xFE);
    c[k].metallic = uint8_t(e[k] & 0xFF);
  }
  PaintCell out{};
  SamplePaintCellsBilinear(&out, c[0], c[1], c[2], c[3], fx, fy);
  return out;
}

TEST(TextLayerBlend, ShortcutsGiveWhatTheInterpolationGives) {
  // Samples from a fixed scramble: the shortcuts (all empty, whole fractions, all alike) and the
  // full blend must agree for every fraction pair.
  uint32_t seed = 12345;
  // Unsigned arithmetic wraps, so the sequence is the same in every run and a failing index can be
  // repeated.
  auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 4000; ++i) {
    uint32_t p[4], e[4];
    // Kind 0 has four empty samples, 1 four unrelated ones and 2 four equal ones. Kind 3 empties
    // two corners, 0 and 2 or 1 and 3: the generator's lowest bit flips with each call, and three
    // calls are made for each corner.
    const int kind = i % 4;
    for (int k = 0; k < 4; ++k) {
      p[k] = kind == 0 ? 0u : next();
      e[k] = kind == 0 ? 0u : next() & 0xFFFFu;
      if (kind == 2 && k > 0) p[k] = p[0], e[k] = e[0];
      if (kind == 3 && (next() & 1)) p[k] = 0, e[k] = 0;
    }
    // Zero fractions are forced at different intervals, so one axis alone is whole in some rounds
    // and both are at multiples of 35.
    const uint32_t fx = (i % 7 == 0) ? 0u : next() & 0xFF, fy = (i % 5 == 0) ? 0u : next() & 0xFF;
    const PaintCell expected = InterpolatedTextSamples(p, e, fx, fy);
    const PaintCell got = BlendTextSamples(p, e, fx, fy);
    ASSERT_EQ(got, expected) << i;
  }
}

TEST(TextLayerBlend, GlyphEdgesOfOneColourGiveWhatTheInterpolationGives) {
  // A glyph's edge: alphas that differ (some none), the painted corners of one colour, any
  // extras; and the same with one corner's colour apart, which must take the full blend.
  uint32_t seed = 98765;
  auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
  const uint32_t colours[] = {0x000000u, 0xFFFFFFu, 0x123456u, 0xFF0000u, 0x00FF7Fu};
  for (int i = 0; i < 6000; ++i) {
    const uint32_t rgb = colours[i % 5];
    uint32_t p[4], e[4];
    for (int k = 0; k < 4; ++k) {
      // The higher bits are taken because the low bits of this generator repeat in short cycles.
      // About a third of the corners become fully transparent.
      const uint32_t a = (next() >> 7) % 3 == 0 ? 0u : (next() >> 9) & 0xFF;
      // Some transparent corners carry a stray colour instead of the glyph's, so the shortcut and
      // the interpolation have to agree on what such a colour counts for.
      p[k] = a << 24 | ((a == 0 && (next() & 1)) ? (next() & 0xFFFFFFu) : rgb);
      e[k] = (i & 1) ? (next() >> 5) & 0xFFFFu : 0xB400u | 180u;
    }
    // One round in seven gives a corner a colour one step away. For 0xFFFFFF the mask wraps the
    // sum to 0, which is still a different colour.
    if (i % 7 == 3) p[next() % 4] = 0x80000000u | ((rgb + 1) & 0xFFFFFFu);
    // 255 is the largest fraction, where an error in rounding or in the weights would show most.
    const uint32_t fx = (i % 11 == 0) ? 255u : (next() >> 3) & 0xFF;
    const uint32_t fy = (i % 13 == 0) ? 255u : (next() >> 3) & 0xFF;
    const PaintCell expected = InterpolatedTextSamples(p, e, fx, fy);
    ASSERT_EQ(BlendTextSamples(p, e, fx, fy), expected) << i;
  }
}

// ---- Editing ----

TEST_F(TextLayerTest, EditingRecordsTheLayerOnceAndKeysTypeIntoTheText) {
  const CRichText doc = Plain(u"ab");
  CTextLayer* layer = AddText(&doc);
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  // Starting to edit has to announce itself once before any key arrives, since this message is
  // what lets the state before the edit be recorded.
  EXPECT_EQ(P().engine.Count(kMsgTextEditingBegan), 1u);
  ASSERT_EQ(layer->Editor().SetCaretIndex(2, 0), kStatusOk);
  EXPECT_EQ(Key(*layer, u'c'), 2);
  EXPECT_EQ(TextOf(*layer), u"abc");
  // Escape puts back the text of the start and ends editing.
  EXPECT_EQ(Key(*layer, 27), 2);
  EXPECT_EQ(TextOf(*layer), u"ab");
  EXPECT_EQ(layer->Editor().editing, 0u);
  // Once editing has ended the layer leaves the key unanswered with 0, so that it can go
  // elsewhere.
  EXPECT_EQ(Key(*layer, u'x'), 0);  // not editing: no key
}

TEST_F(TextLayerTest, CtrlZSwapsWithTheSnapshotAndTwiceReturns) {
  const CRichText doc = Plain(u"one");
  CTextLayer* layer = AddText(&doc);
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  ASSERT_EQ(layer->Editor().SetCaretIndex(3, 0), kStatusOk);
  EXPECT_EQ(Key(*layer, u'!'), 2);
  App().control = true;
  // Undo here is an exchange with a single snapshot, not a list of steps. The first press brings
  // back "one" and keeps "one!" as the new snapshot, so the second press returns it.
  EXPECT_EQ(Key(*layer, u'z'), 2);
  EXPECT_EQ(TextOf(*layer), u"one");
  // 26 is the character code that Ctrl+Z produces, and it has to act like the letter z with
  // Control held.
  EXPECT_EQ(Key(*layer, 26), 2);
  EXPECT_EQ(TextOf(*layer), u"one!");
  // Ctrl+Enter ends editing.
  EXPECT_EQ(Key(*layer, 13), 2);
  App().control = false;
  EXPECT_EQ(layer->Editor().editing, 0u);
  EXPECT_EQ(TextOf(*layer), u"one!");
}

TEST_F(TextLayerTest, KeysFollowTheControlHeldWithThemNotSince) {
  const CRichText doc = Plain(u"one");
  struct Case {
    const char* name;
    uint32_t key;
    // The first flag is the Control state that came with the key, the second the state at the
    // moment of handling. Each case sets them to opposite values, so reading the wrong one gives a
    // different text or editing state.
    bool control, controlNow;
    int64_t answer;
    std::u16string text;
    uint32_t editing;
  };
  const Case cases[] = {
      {"control with enter, let go since", 13, true, false, 2, u"one!", 0},
      {"enter, control pressed since", 13, false, true, 2, u"one!\r", 1},
      {"control with z, let go since", u'z', true, false, 2, u"one", 1},
      {"z, control pressed since", u'z', false, true, 2, u"one!z", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextLayer* layer = AddText(&doc);
    ASSERT_EQ(layer->SetEditing(1), kStatusOk);
    ASSERT_EQ(layer->Editor().SetCaretIndex(3, 0), kStatusOk);
    ASSERT_EQ(Key(*layer, u'!'), 2);
    App().control = c.control;
    App().controlNow = c.controlNow;
    EXPECT_EQ(Key(*layer, c.key), c.answer);
    App().control = false;
    // Takes the override away again, so the next round types its first key with an ordinary
    // Control state.
    App().controlNow = std::nullopt;
    EXPECT_EQ(TextOf(*layer), c.text);
    EXPECT_EQ(layer->Editor().editing, c.editing);
  }
}

TEST_F(TextLayerTest, ContentLockedLayersRefuseEditsAndStyles) {
  const CRichText doc = Plain(u"locked");
  CTextLayer* layer = AddText(&doc);
  ASSERT_EQ(layer->SetEditing(1), kStatusOk);
  // The lock is set after editing has begun, so the refusals come from the edits themselves and
  // not from a refused start.
  layer->SetPaintLocked(1);
  const size_t before = P().ui.Count(kMsgLayerLocked);
  (void)Key(*layer, u'x');
  uint32_t bold = 1;
  (void)layer->HandleMessage(CTextTool::kMsgStyleBold, 0, reinterpret_cast<uint64_t>(&bold), 1);
  (void)layer->PasteText();
  EXPECT_EQ(TextOf(*layer), u"locked");
  EXPECT_EQ(layer->Editor().GetStyleFlag(1), 0u);
  // The key, the bold message and the paste each give one notice, hence 3.
  EXPECT_EQ(P().ui.Count(kMsgLayerLocked), before + 3);
}

TEST_F(TextLayerTest, StyleMessagesSetTheWholeTextWhenNotEditing) {
  // The second run starts at index 2 in the second font, so selecting the whole text finds no
  // single font.
  const CRichText doc = Doc(u"abcd", {{0, 16.0f}, {2, 16.0f, 0, 0, 0, 0xFF000000u, 1}}, {},
                            {u"DejaVu Sans", u"DejaVu Serif"});
  CTextLayer* layer = AddText(&doc);
  auto get = [&](uint32_t id, auto* value) {
    (void)layer->HandleMessage(id, 0, reinterpret_cast<uint64_t>(value), 0);
  };
  auto set = [&](uint32_t id, auto* value) {
    (void)layer->HandleMessage(id, 0, reinterpret_cast<uint64_t>(value), 1);
  };
  ASSERT_EQ(layer->Editor().SelectAll(0), kStatusOk);
  FontFaceEntry face;
  // Filled beforehand, so that an empty name shows that the query cleared it. Mixed fonts answer
  // with an empty name and style -1.
  face.name = gCString(u"x");
  get(CTextTool::kMsgStyleFont, &face);
  EXPECT_TRUE(face.name.IsEmpty());
  EXPECT_EQ(face.style, -1);
  // With the selection gone and no editing, the messages that follow have to reach all the
  // letters, not just those at the caret. The whole text is selected again below to read the
  // values back.
  ASSERT_EQ(layer->Editor().CollapseSelection(0), kStatusOk);
  uint32_t on = 1;
  set(CTextTool::kMsgStyleBold, &on);
  set(CTextTool::kMsgStyleItalic, &on);
  set(CTextTool::kMsgStyleUnderline, &on);
  float size = 30.0f;
  set(CTextTool::kMsgStyleSize, &size);
  uint32_t colour = 0xFF3366CCu;
  set(CTextTool::kMsgStyleColour, &colour);
  float metal = 0.5f;
  set(CTextTool::kMsgStyleMetallic, &metal);
  ASSERT_EQ(layer->Editor().SelectAll(0), kStatusOk);
  uint32_t flag = 0;
  for (uint32_t id :
       {CTextTool::kMsgStyleBold, CTextTool::kMsgStyleItalic, CTextTool::kMsgStyleUnderline}) {
    get(id, &flag);
    EXPECT_EQ(flag, 1u) << std::hex << id;
  }
  float gotSize = 0.0f;
  get(CTextTool::kMsgStyleSize, &gotSize);
  EXPECT_FLOAT_EQ(gotSize, 30.0f);
  uint32_t gotColour = 0;
  get(CTextTool::kMsgStyleColour, &gotColour);
  EXPECT_EQ(gotColour, colour);
  float gotMetal = 0.0f;
  get(CTextTool::kMsgStyleMetallic, &gotMetal);
  // The metallic value is stored in a byte: 0.5 * 255 = 127.5 is rounded to 128, and it reads back
  // as 128 / 255, about 0.502.
  EXPECT_FLOAT_EQ(gotMetal, 128.0f / 255.0f);
}

TEST_F(TextLayerTest, AlignmentChangeKeepsTheAlignedPoint) {
  const CRichText doc = Plain(u"Aligned text");
  CTextLayer* layer = AddText(&doc);
  const float w = float(layer->FrameSize().x);
  uint32_t right = 2;
  (void)layer->HandleMessage(CTextTool::kMsgStyleAlignment, 0, reinterpret_cast<uint64_t>(&right),
                             1);
  EXPECT_EQ(layer->Editor().FirstAlignment(), 2u);
  // The point where the left edge stood becomes the right edge, so the frame moves left by its
  // whole width: a text 90 wide goes from 0 to -90.
  EXPECT_NEAR(layer->Editor().location.x, -w, 1e-3f);
}

}  // namespace
}  // namespace texttest
