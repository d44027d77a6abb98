/*
 * Saves small paintings as PSD and checks the result, either field by field through Parse or by
 * opening the bytes again in a second PsdEngine through Import. Build stacks layers on the
 * engine's first one, Export turns the painting into bytes, and the round trip shows which
 * properties survive. The saver can put a paper record under the painting, so indices of records
 * and reopened layers are often one higher than the engine's own. The later tests make a save fail
 * through a full stream, failing allocations or an oversized painting, and check the status and
 * that the screen or target is unchanged.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "PsdPaintingTestSupport.h"
#include "engine/backbone/document/PaintingSave.h"
#include "support/ScopedAllocFailure.h"

namespace psd58test {
namespace exporting {

// Packs four characters into one number with the first in the top byte, the order a PSD key is
// read in: "norm" gives 0x6E6F726D. The step through uint8_t keeps a character above 0x7F from
// being sign-extended over the others. A three-letter key needs its trailing space, as in "mul ",
// or the last byte would be 0.
uint32_t Key(const char* four) {
  return static_cast<uint32_t>(static_cast<uint8_t>(four[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(four[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(four[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(four[3]));
}

// A painting of 64 x 50: the first layer painted opaque, the layers above as `types` says
// (paint 'p', open group 'o', end marker 'e', text 't'), bottom first.
void Build(PsdEngine& engine, const std::string& types) {
  CLayerManager& layers = engine.Layers();
  FillCells(engine.Paint(0), IRect{0, 0, 64, 50}, 0xFF204060u);
  for (size_t i = 0; i < types.size(); ++i) {
    const int32_t type = types[i] == 'o'   ? kLayerGroupOpen
                         : types[i] == 'e' ? kLayerGroupEnd
                         : types[i] == 't' ? kLayerText
                                           : kLayerPaint;
    // Adding at GetLayerCount() puts each new layer on top, so types[i] ends up at index i + 1. A
    // failed ASSERT leaves Build but not the calling test, which then goes on with fewer layers.
    ASSERT_EQ(layers.AddLayer(0, 0, type, layers.GetLayerCount(), 0), kStatusOk);
  }
}

using PsdExport = PsdPaintingTest;

TEST_F(PsdExport, LayersGoOutWithTheirPropertiesAndComeBack) {
  PsdEngine engine(64, 50);
  // A group (end marker 1 to open marker 5) around three paint layers, three above it.
  Build(engine, "epppoppp");
  ASSERT_EQ(engine.Layers().GetLayerCount(), 9);
  const std::string longName(300, 'A');
  struct Setting {
    uint32_t mode;
    float opacity;
    uint32_t visible;
    std::string name;
  };
  // Entry 1 is the end marker and entry 5 the open group, in step with the types given to Build.
  // Modes 7 and 25 share a key, as do 8 and 23, so both of each pair are tried.
  const Setting settings[9] = {{0, 1.0f, 1, "Ground"},   {0, 1.0f, 1, "End"},
                               {7, 0.5f, 1, "Multiply"}, {8, 1.0f, 0, "Screen"},
                               {2, 0.2f, 1, "Light"},    {26, 1.0f, 1, "Folder"},
                               {25, 1.0f, 1, longName},  {23, 0.75f, 1, "Ü mit Umlaut"},
                               {0, 1.0f, 1, "Top"}};
  for (int32_t i = 0; i < 9; ++i) {
    CLayerBase* layer = engine.Layer(i);
    layer->SetBlendMode(settings[i].mode);
    layer->SetOpacity(settings[i].opacity);
    layer->SetVisible(settings[i].visible);
    ASSERT_EQ(layer->SetName(Text(settings[i].name)), kStatusOk);
  }
  // Covers x and y from 10 to 19 with a half transparent red. The layer is index 3 once reopened,
  // where (15, 15) must show this colour and (5, 5) must be clear.
  FillCells(engine.Paint(2), IRect{10, 10, 20, 20}, 0x80FF0000u);
  const ByteVector bytes = Export(engine);
  ASSERT_GT(bytes.size(), 26u);

  // The records as the image library reads them: the paper first.
  const ParsedLayers parsed = Parse(bytes);
  ASSERT_EQ(parsed.records.size(), 10u);
  EXPECT_TRUE(parsed.records[0]->name == gCString(u"Paper"));
  EXPECT_EQ(parsed.records[0]->opacity, 255);
  const char* keys[9] = {"norm", "norm", "mul ", "scrn", "lite", "pass", "mul ", "scrn", "norm"};
  for (int32_t i = 0; i < 9; ++i) {
    const gCPsdIO::CLayerRecord& record = *parsed.records[static_cast<size_t>(i) + 1];
    EXPECT_EQ(record.blendKey, Key(keys[i])) << i;
    // The value 2 marks a hidden layer, so a visible one has 8 and a hidden one 8 + 2 = 10.
    EXPECT_EQ(record.flags, settings[i].visible ? 8 : 10) << i;
    EXPECT_TRUE(record.name == Text(settings[i].name)) << i;
    // Opacity goes to the nearest byte and is not cut off: 0.5 * 255 = 127.5 gives 128, and 0.75 *
    // 255 = 191.25 gives 191.
    EXPECT_EQ(record.opacity, static_cast<uint8_t>(std::lround(settings[i].opacity * 255))) << i;
    EXPECT_EQ(record.channels.Count(), 4) << i;
    EXPECT_EQ(record.bounds, (IRect{0, 0, 64, 50})) << i;
  }
  // Section type 3 is the group's end and 1 its open folder. Behind the paper, layers 1 and 5 are
  // records 2 and 6.
  EXPECT_EQ(parsed.records[2]->sectionType, 3u);
  EXPECT_EQ(parsed.records[6]->sectionType, 1u);
  // The 8-bit name stops at 255 bytes; the Unicode block keeps all 300.
  ByteVector cut = {0xFF};
  // The pattern is a length byte of 255, the 255 letters and the start of the Unicode block
  // straight after them. The name field takes 1 + 255 = 256 bytes, a multiple of four, so no
  // padding comes between.
  cut.insert(cut.end(), 255, 'A');
  for (const char c : std::string("8BIMluni")) cut.push_back(static_cast<uint8_t>(c));
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), cut.begin(), cut.end()), bytes.end());

  // Opened again.
  PsdEngine reopened;
  ASSERT_EQ(Import(reopened, bytes), kStatusOk);
  ASSERT_EQ(reopened.Layers().GetLayerCount(), 10);
  // Where two modes share a key, one of them comes back for both: 7 goes out as "mul " and returns
  // as 25, 8 goes out as "scrn" and returns as 23. A comparison with settings[i].mode would fail
  // for these two layers.
  const uint32_t modes[9] = {0, 0, 25, 23, 2, 26, 25, 23, 0};
  for (int32_t i = 0; i < 9; ++i) {
    CLayerBase* layer = reopened.Layer(i + 1);
    EXPECT_EQ(layer->GetBlendMode(), modes[i]) << i;
    EXPECT_EQ(layer->GetVisible(), settings[i].visible) << i;
    EXPECT_EQ(layer->GetType(), engine.Layer(i)->GetType()) << i;
    EXPECT_TRUE(layer->GetName() == Text(settings[i].name)) << i;
  }
  EXPECT_EQ(CellAt(reopened.Paint(1), 63, 49).colour, 0xFF204060u);
  EXPECT_EQ(CellAt(reopened.Paint(3), 15, 15).colour, 0x80FF0000u);
  EXPECT_EQ(CellAt(reopened.Paint(3), 5, 5).colour >> 24, 0u);
}

// Hidden layers add nothing to the rendered picture, so their colour can come back only if the
// save takes each layer's pixels apart from its visibility. The first layer is hidden as well, and
// the paper makes the third one in the reopened painting.
TEST_F(PsdExport, HiddenLayersGoWithTheirPixelsAtTheBottomToo) {
  // Paint with thickness takes the renderer's way; flat paint is copied.
  for (const uint16_t amount : {0, 300}) {
    PsdEngine engine(64, 50);
    Build(engine, "p");
    for (int32_t i = 0; i < 2; ++i) {
      const PaintCell cell{0xFF4080C0u, amount, 0, 0};
      CPaintCellNav nav(&engine.Paint(i)->Cells(), nullptr);
      nav.Fill(&cell);
      engine.Layer(i)->SetVisible(0);
    }
    engine.Layers().UpdateGroups();
    PsdEngine reopened;
    ASSERT_EQ(Import(reopened, Export(engine)), kStatusOk);
    ASSERT_EQ(reopened.Layers().GetLayerCount(), 3) << amount;
    for (int32_t i = 1; i < 3; ++i) {
      EXPECT_EQ(reopened.Layer(i)->GetVisible(), 0u) << amount << " " << i;
      EXPECT_EQ(CellAt(reopened.Paint(i), 30, 30).colour, 0xFF4080C0u) << amount << " " << i;
    }
  }
}

TEST_F(PsdExport, PaperLayerOnlyWhileItShowsUnderAFirstLayerThatIsNoGroup) {
  struct Case {
    const char* what;
    float paperOpacity;
    bool groupFirst;
    bool paper;
  };
  const Case cases[] = {{"paper at 0.4", 0.4f, false, true},
                        {"paper at 0", 0.0f, false, false},
                        {"group begin first", 1.0f, true, false}};
  for (const Case& c : cases) {
    PsdEngine engine(64, 50);
    engine.Layers().SetPaperOpacity(c.paperOpacity);
    if (c.groupFirst) {
      // Inserting at 0 puts the group under the engine's first layer, which gives two layers and
      // two records. The paper opacity is 1 here, so it is the group alone that keeps the paper
      // out.
      ASSERT_EQ(engine.Layers().InsertLayer(0, kLayerGroupOpen), kStatusOk);
    }
    const ParsedLayers parsed = Parse(Export(engine));
    const int32_t layers = engine.Layers().GetLayerCount();
    ASSERT_EQ(parsed.records.size(), static_cast<size_t>(layers + (c.paper ? 1 : 0))) << c.what;
    const bool named = parsed.records[0]->name == gCString(u"Paper");
    EXPECT_EQ(named, c.paper) << c.what;
    if (c.paper) {
      // 0.4 * 255 = 102.
      EXPECT_EQ(parsed.records[0]->opacity, 102) << c.what;
    }
  }
}

// Walks the channel data after the records: each length field must hold the bytes its
// channel took, packed or raw, and together they must end at the layer information's end.
TEST_F(PsdExport, ChannelLengthsAreTheBytesWritten) {
  PsdEngine engine(64, 50);
  Build(engine, "pe");
  // Noise packs worse than raw; the flat layer packs well.
  CLayer* noisy = engine.Paint(1);
  for (int32_t y = 0; y < 50; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      // The unsigned products wrap, so the noise is the same in each run. Setting the top byte
      // keeps alpha at 255, which leaves the noise to the colour planes while the alpha plane
      // still packs.
      const uint32_t v = static_cast<uint32_t>(x * 2654435761u ^ y * 40503u);
      FillCells(noisy, IRect{x, y, x + 1, y + 1}, v | 0xFF000000u);
    }
  const ByteVector bytes = Export(engine);
  const ParsedLayers parsed = Parse(bytes);
  // Stands on the two-byte compression code of the next channel. It moves on by the length in the
  // record, so one wrong length would put the walk out of step for the channels after it.
  uint64_t at = parsed.channelsAt;
  int packed = 0, raw = 0;
  for (const auto& record : parsed.records)
    for (const PsdChannelInfo& channel : record->channels) {
      ASSERT_LE(at + 2, bytes.size());
      const uint32_t code = static_cast<uint32_t>(bytes[at] << 8 | bytes[at + 1]);
      uint64_t taken = 2;
      // Code 1 means packed: 50 two-byte row sizes come first, then the rows, so each row adds 2
      // for its table entry and the size found there. Rows that pack to 2 bytes each make a plane
      // of 2 + 100 + 100 = 202. Otherwise the plane is raw, with 2 + 64 * 50 = 3202 bytes.
      if (code == 1) {
        ++packed;
        for (int32_t row = 0; row < 50; ++row)
          taken +=
              2 + static_cast<uint64_t>(bytes[at + 2 + 2 * row] << 8 | bytes[at + 3 + 2 * row]);
      } else {
        ++raw;
        taken += 64 * 50;
      }
      EXPECT_EQ(channel.length, taken);
      at += channel.length;
    }
  EXPECT_EQ(at, parsed.infoEnd);
  // If either count were 0, one of the two branches above would have gone untested.
  EXPECT_GT(packed, 0);
  EXPECT_GT(raw, 0);
  // A group marker has no pixels: every plane is one packed run of 0 a row, whatever the
  // layer rendered before it left in the display image.
  for (const PsdChannelInfo& channel : parsed.records.back()->channels)
    EXPECT_EQ(channel.length, 2u + 50 * 2 + 50 * 2);
}

// An engine that answers the resolution query with its own value.
class ResolutionEngine : public PsdEngine {
 public:
  explicit ResolutionEngine(float dpi) : PsdEngine(32, 24), dpi_(dpi) {}
  int64_t EngineMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // The query passes the address of a float as an integer in b, and the value is written there.
    // The message then goes on to PsdEngine in any case, so the return value is the base's.
    if (id == ptgmsg::kResolution && flag == 0 && b != 0) *reinterpret_cast<float*>(b) = dpi_;
    return PsdEngine::EngineMessage(id, a, b, flag);
  }

 private:
  float dpi_;
};

// The data of image resource `id`, found by walking the file's resource blocks.
ByteVector ResourceData(const ByteVector& bytes, uint16_t id) {
  // The file header takes 26 bytes. Colour mode data and image resources follow, each behind a
  // four-byte length that does not count itself, hence the 4 added at each step.
  size_t at = 26;
  at += 4 + BigEndian32(bytes, at);  // colour mode data
  const size_t end = at + 4 + BigEndian32(bytes, at);
  at += 4;
  // A block needs at least 12 bytes: 4 for the signature, 2 for the id, 2 for an empty name and 4
  // for the size. The walk stops where that no longer fits in the section.
  while (at + 12 <= end) {
    const uint16_t found = static_cast<uint16_t>(bytes[at + 4] << 8 | bytes[at + 5]);
    size_t name = 1 + bytes[at + 6];
    // The length byte counts towards the even padding: an empty name takes 1 + 1 = 2 bytes, a
    // three-letter one 1 + 3 = 4 with nothing added. After an empty name the size is at offset 8
    // of the block and the data at offset 12.
    name += name & 1;
    const size_t sizeAt = at + 6 + name;
    const uint32_t size = BigEndian32(bytes, sizeAt);
    if (found == id)
      return ByteVector(bytes.begin() + static_cast<ptrdiff_t>(sizeAt + 4),
                        bytes.begin() + static_cast<ptrdiff_t>(sizeAt + 4 + size));
    // Data of odd size is followed by a pad byte that its size field leaves out. With an empty
    // name and 16 bytes of data, the next block starts 28 bytes on.
    at = sizeAt + 4 + size + (size & 1);
  }
  return {};
}

// The resolution block holds the painting's resolution in 16.16 both ways, per inch, with the
// size unit 5; a painting the engine gives no resolution for is saved at 75.
TEST_F(PsdExport, TheResolutionBlockDefaultsTo75) {
  struct Case {
    const char* what;
    float answer;  // 0: the engine does not answer
    uint32_t fixed;
  };
  // The whole part of a 16.16 number sits in the upper 16 bits: 72.5 becomes 72 << 16 plus half of
  // 65536, which is 0x8000.
  const Case cases[] = {
      {"no answer", 0.0f, 75u << 16},
      {"300", 300.0f, 300u << 16},
      {"72.5", 72.5f, (72u << 16) | 0x8000u},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), 75u << 16},
      {"below zero", -10.0f, 75u << 16},
  };
  for (const Case& c : cases) {
    std::unique_ptr<PsdEngine> engine;
    // Not-a-number compares unequal to 0, so that case and -10 go to ResolutionEngine. They check
    // the fallback for an answer that cannot be used, where the first case checks it for no
    // answer.
    if (c.answer == 0.0f)
      engine = std::make_unique<PsdEngine>(32, 24);
    else
      engine = std::make_unique<ResolutionEngine>(c.answer);
    FillCells(engine->Paint(0), IRect{0, 0, 32, 24}, 0xFF204060u);
    const ByteVector bytes = Export(*engine);
    const ByteVector info = ResourceData(bytes, 1005);
    ASSERT_EQ(info.size(), 16u) << c.what;
    EXPECT_EQ(BigEndian32(info, 0), c.fixed) << c.what;
    EXPECT_EQ(BigEndian32(info, 8), c.fixed) << c.what;
    // Per inch (1), shown as unit 5, both ways.
    const ByteVector units{info[4],  info[5],  info[6],  info[7],
                           info[12], info[13], info[14], info[15]};
    EXPECT_EQ(units, (ByteVector{0, 1, 0, 5, 0, 1, 0, 5})) << c.what;
  }
}

TEST_F(PsdExport, MergedImageIsTheRenderedPaintingWithoutAlpha) {
  PsdEngine engine(64, 50);
  Build(engine, "p");
  FillCells(engine.Paint(1), IRect{0, 0, 32, 50}, 0xFF00FF00u);
  const ByteVector bytes = Export(engine);
  const ParsedLayers parsed = Parse(bytes);
  EXPECT_EQ(parsed.headerChannels, 3);
  // The merged image ends the file: 2 bytes of compression code and three planes of 64 * 50 = 3200
  // bytes, 9602 in all.
  ASSERT_EQ(bytes.size(), parsed.mergedAt + 2 + 3 * 64 * 50);
  EXPECT_EQ(bytes[parsed.mergedAt], 0);
  EXPECT_EQ(bytes[parsed.mergedAt + 1], 0);
  // The planes lie one after the other, so offset 40 in a plane is x = 40 in the first row, to the
  // right of the green half that ends at x = 31.
  const uint64_t red = parsed.mergedAt + 2;
  const uint64_t green = red + 64 * 50;
  EXPECT_EQ(bytes[green + 0], 0xFF);  // the green half
  EXPECT_EQ(bytes[red + 40], 0x20);   // the first layer's colour beside it
  EXPECT_EQ(bytes[green + 40], 0x40);
}

TEST_F(PsdExport, TextLayerCarriesItsTypeDataAndAnchor) {
  PsdEngine engine(64, 50);
  Build(engine, "tt");
  ASSERT_EQ(engine.Layer(1)->GetType(), kLayerText);
  auto frame = std::make_unique<TextLayerFrame>();
  MakeText(frame->text, u"Title", 1);
  frame->location = FPoint{4.0f, 6.0f};
  frame->frameWidth = 40.0f;
  frame->frameHeight = 10.0f;
  frame->rotation = 0.25f;
  // Worked out before the frame moves into engine.frames, since the pointer is empty afterwards.
  // The expected value comes from PsdTextAnchor itself, so this test shows that the anchor
  // survives the trip, while PsdTextAnchorTest checks its arithmetic.
  const FPoint anchor = PsdTextAnchor(*frame, IPoint{64, 50});
  engine.frames[engine.Layer(1)] = std::move(frame);
  auto empty = std::make_unique<TextLayerFrame>();
  engine.frames[engine.Layer(2)] = std::move(empty);
  FillCells(engine.Paint(2), IRect{0, 0, 8, 8}, 0xFF0000FFu);

  PsdEngine reopened;
  ASSERT_EQ(Import(reopened, Export(engine)), kStatusOk);
  ASSERT_EQ(reopened.Layers().GetLayerCount(), 4);
  CLayerBase* text = reopened.Layer(2);
  ASSERT_EQ(text->GetType(), kLayerText);
  ASSERT_EQ(reopened.received.count(text), 1u);
  EXPECT_EQ(reopened.received[text].text.substr(0, 5), u"Title");
  EXPECT_NEAR(reopened.received[text].x, anchor.x, 1e-3);
  EXPECT_NEAR(reopened.received[text].y, anchor.y, 1e-3);
  EXPECT_NEAR(reopened.received[text].rotation, 0.25f, 1e-6);
  // An empty text goes as its pixels.
  EXPECT_EQ(reopened.Layer(3)->GetType(), kLayerPaint);
  EXPECT_EQ(CellAt(reopened.Paint(3), 2, 2).colour, 0xFF0000FFu);
}

// The location runs from the layer's centre to the frame's centre: (32 + 4, 25 + 6) = (36, 31).
// Going half of 40 x 10 left and up gives (16, 26). Rotation counts in whole turns, so 0.25 is a
// quarter; the turned corner (-5, 20) from (36, 31) gives (31, 51).
TEST(PsdTextAnchorTest, AlignmentOffsetAndTurn) {
  struct Case {
    uint32_t alignment;
    float offset;
    float rotation;
    FPoint expected;
  };
  // Frame 40 x 10 at (4, 6) on a layer of 64 x 50: the centre adds (32, 25).
  const Case cases[] = {
      {0, 0.0f, 0.0f, {16.0f, 26.0f}},   // its top-left corner
      {1, 0.0f, 0.0f, {36.0f, 26.0f}},   // the top middle
      {2, 0.0f, 0.0f, {56.0f, 26.0f}},   // the top right
      {0, 3.0f, 0.0f, {16.0f, 29.0f}},   // lowered by the offset
      {0, 0.0f, 0.25f, {31.0f, 51.0f}},  // (-20, -5) turned a quarter back: (-5, 20)
  };
  for (const Case& c : cases) {
    TextLayerFrame frame;
    MakeText(frame.text, u"x", c.alignment);
    frame.location = FPoint{4.0f, 6.0f};
    frame.frameWidth = 40.0f;
    frame.frameHeight = 10.0f;
    frame.verticalOffset = c.offset;
    frame.rotation = c.rotation;
    const FPoint anchor = PsdTextAnchor(frame, IPoint{64, 50});
    EXPECT_NEAR(anchor.x, c.expected.x, 1e-4) << c.alignment << " " << c.rotation;
    EXPECT_NEAR(anchor.y, c.expected.y, 1e-4) << c.alignment << " " << c.rotation;
  }
}

// Copies GetWidth() pixels from each row into a vector of its own, so the result stays as it is
// when a later render changes the image. The failure tests compare two such copies.
std::vector<uint32_t> Pixels(CImage* image) {
  std::vector<uint32_t> out;
  CImNav nav(image);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    out.insert(out.end(), nav.Row(y), nav.Row(y) + nav.GetWidth());
  return out;
}

TEST_F(PsdExport, FailureInsideTheChannelsLeavesTheScreenAsItWas) {
  PsdEngine engine(64, 50);
  Build(engine, "pp");
  FillCells(engine.Paint(1), IRect{0, 0, 30, 30}, 0xFFFF0000u);
  FillCells(engine.Paint(2), IRect{20, 20, 60, 40}, 0x800000FFu);
  ASSERT_EQ(engine.canvas.RenderAll(kRenderAllLayers, 0, 1), kStatusOk);
  const std::vector<uint32_t> screen = Pixels(engine.canvas.GetDisplayImage());
  const ByteVector whole = Export(engine);
  const ParsedLayers parsed = Parse(whole);
  // Half-way through the second layer's channels, and in the merged image.
  const uint64_t second = parsed.channelsAt + parsed.records[0]->channels[0].length * 4 +
                          parsed.records[1]->channels[0].length * 2;
  // The value second takes a record's first plane length for its other planes too: four for the
  // paper and two for the next record, so the stream ends with that record half written. The other
  // limit falls in the last merged plane, as 100 is less than its 3200 bytes.
  for (const uint64_t limit : {second, static_cast<uint64_t>(whole.size() - 100)}) {
    testsupport::LimitedStream out(limit, kStatusReadWrite);
    EXPECT_EQ(SavePaintingAsPsd(engine, &out, &engine.canvas), kStatusReadWrite) << limit;
    EXPECT_TRUE(Pixels(engine.canvas.GetDisplayImage()) == screen) << limit;
    // The opacities are checked besides the pixels, because a changed one could go unnoticed in
    // the display image until the next render.
    EXPECT_EQ(engine.Layer(0)->GetOpacity(), 1.0f);
    EXPECT_EQ(engine.Layers().GetPaperOpacity(), 1.0f);
  }
}

TEST_F(PsdExport, MemoryRunningOutAnywhereEndsTheSaveWithFive) {
  PsdEngine engine(64, 50);
  Build(engine, "pt");
  auto frame = std::make_unique<TextLayerFrame>();
  MakeText(frame->text, u"Words");
  engine.frames[engine.Layer(2)] = std::move(frame);
  ASSERT_EQ(engine.canvas.RenderAll(kRenderAllLayers, 0, 1), kStatusOk);
  const std::vector<uint32_t> screen = Pixels(engine.canvas.GetDisplayImage());
  const ByteVector whole = Export(engine);
  // Each allocation the save makes fails once in turn, until a save needs none of them.
  uint64_t nth = 1;
  for (; nth < 2000; ++nth) {
    gCMemFile out;
    gCStatus status = kStatusOk;
    {
      // The scope closes before the checks below, which allocate memory themselves and must not
      // meet the failure.
      ScopedAllocFailure failure(nth);
      status = SavePaintingAsPsd(engine, &out, &engine.canvas);
    }
    // A success ends the loop, and its output must equal the save made with no failure. An
    // allocation failure passed over in silence would show here as different bytes.
    if (status == kStatusOk) {
      EXPECT_TRUE(psdtest::Contents(out) == whole) << nth;
      break;
    }
    EXPECT_EQ(status, kStatusNoMemory) << nth;
    EXPECT_TRUE(Pixels(engine.canvas.GetDisplayImage()) == screen) << nth;
    EXPECT_EQ(engine.Layer(0)->GetOpacity(), 1.0f) << nth;
  }
  // Staying under 2000 shows that the loop ended with a success, and going past 5 shows that the
  // failures did reach the save's own allocations.
  EXPECT_LT(nth, 2000u);
  EXPECT_GT(nth, 5u);
}

TEST_F(PsdExport, PaintingsTheFileCannotHoldAreRefusedBeforeWriting) {
  struct Case {
    const char* what;
    int32_t width, height;
    int32_t markers;
  };
  // 32767 records with the paper; a side over 30000; 110 layers of 4 x 10^7 bytes each.
  const Case cases[] = {{"32768 layers", 50, 50, 32767},
                        {"30001 wide", 30001, 50, 0},
                        {"section past 4 GiB", 10000, 1000, 110}};
  // The engine's first layer and 32767 markers make 32768 layers, one more than a signed 16-bit
  // count can hold. In the last case 110 * 4 * 10^7 = 4.4 * 10^9 is above 2^32 = 4294967296.
  // Markers pack to far less, so the unpacked size has to decide.
  for (const Case& c : cases) {
    PsdEngine engine(c.width, c.height);
    {
      const uint32_t busy = DocumentBusyFlag;
      DocumentBusyFlag = 1;  // the group pass runs once, not for every marker
      for (int32_t i = 0; i < c.markers; ++i)
        ASSERT_EQ(engine.Layers().InsertLayer(1, kLayerGroupEnd), kStatusOk);
      DocumentBusyFlag = busy;
    }
    gCMemFile out;
    EXPECT_EQ(SavePaintingAsPsd(engine, &out, &engine.canvas), kStatusNotWritten) << c.what;
    EXPECT_EQ(out.GetSize(), 0) << c.what;
  }
}

TEST_F(PsdExport, SaveToAPsdPathKeepsTheTargetWhenRefusedAndThePaintingAsItWas) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char name[] = "/tmp/kv-psd-save-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string folder = name;
  const std::string target = folder + "/p.psd";
  // The temporary stream closes at the end of this statement, so the three bytes are in the file
  // before the save meets it.
  std::ofstream(target, std::ios::binary) << "OLD";
  CProjectInfo request;
  request.file = gCFRef(Text(target));
  request.name = gCString(u"New");
  {
    PsdEngine wide(30001, 50);
    // A target emptied before the size was checked would no longer read "OLD" below.
    EXPECT_EQ(SavePainting(wide, &request), kStatusNotWritten);
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "OLD");
  }
  PsdEngine engine(64, 50);
  engine.info.name = gCString(u"Before");
  engine.info.file = gCFRef(Text(folder + "/before.ptg"));
  // A finished PSD save answers kStatusHandled and not kStatusOk. The painting keeps its own name
  // and path and still counts as modified, so the PSD is a copy beside the painting's file and the
  // name "New" is not taken over.
  EXPECT_EQ(SavePainting(engine, &request), kStatusHandled);
  EXPECT_TRUE(engine.info.name == gCString(u"Before"));
  gCString path;
  engine.info.GetPathText(&path);
  EXPECT_TRUE(path == Text(folder + "/before.ptg"));
  EXPECT_EQ(engine.modified, 1u);
  std::ifstream in(target, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  PsdEngine reopened;
  ASSERT_EQ(Import(reopened, ByteVector(bytes.begin(), bytes.end())), kStatusOk);
  EXPECT_EQ(reopened.Layers().GetLayerCount(), 2);  // the paper and the layer
  EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0);
}

}  // namespace exporting
}  // namespace psd58test
