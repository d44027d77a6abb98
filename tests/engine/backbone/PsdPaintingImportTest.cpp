/*
 * Builds PSD files in memory, imports them into a PsdEngine and checks the status, layers and
 * cells. A test fills psdtest::Layer records, makes the channel data for them, joins both with
 * Layered and turns the File into bytes with Build; FlatGrey serves the files without layers.
 * Channel data has to be made before a layer is copied into Layered, because the record carries
 * the channel lengths. Header faults leave the painting alone, while later ones strike after the
 * new painting has started and leave it in place. The PsdOpen tests take the way through a file on
 * the disk.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "PsdPaintingTestSupport.h"
#include "engine/backbone/document/DocumentMessages.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/layers/project/PaperSettings.h"
#include "support/ScopedAllocFailure.h"

namespace psd58test {
namespace importing {

using psdtest::Build;
using psdtest::Bytes;
using psdtest::File;
using psdtest::LayerRecords;
using psdtest::LayerSection;

// A file of the given size whose merged image is one grey plane of `value`.
File FlatGrey(int32_t width, int32_t height, uint8_t value = 0x40) {
  // Mode 1 is greyscale, which goes with the single plane. There is no layer section, so the
  // painting's pixels have to come from the merged image.
  File f;
  f.width = width;
  f.height = height;
  f.mode = 1;
  f.channels = 1;
  f.planes = {Filled(static_cast<size_t>(width * height), value)};
  return f;
}

// A layered file: the records in file order, each with its channel data.
File Layered(int32_t width, int32_t height, std::vector<psdtest::Layer> layers,
             const std::vector<ByteVector>& data) {
  File f;
  f.width = width;
  f.height = height;
  ByteVector all;
  for (const ByteVector& d : data) all.insert(all.end(), d.begin(), d.end());
  // The channel data of all the records follows them in the same order, so data[i] has to belong
  // to layers[i]. The count is passed apart from the records, which lets another test claim more
  // records than there are.
  f.layerSection = LayerSection(LayerRecords(static_cast<int16_t>(layers.size()), layers), all);
  // The merged image is all 0, so a colour other than black found in a test has come from the
  // layers.
  f.planes = {Filled(static_cast<size_t>(width * height), 0),
              Filled(static_cast<size_t>(width * height), 0),
              Filled(static_cast<size_t>(width * height), 0)};
  return f;
}

// A layer over the rectangle with one opaque colour in red, green and blue (no alpha channel).
ByteVector Opaque(psdtest::Layer& layer, uint8_t r, uint8_t g, uint8_t b,
                  uint16_t compression = 0) {
  // The sample count comes from the bounds, so these must be set before the call. ChannelData
  // enters the channels and their lengths in the layer, which is why the layer is taken by
  // reference and copied into a file only afterwards.
  const auto n = static_cast<size_t>((layer.right - layer.left) * (layer.bottom - layer.top));
  return ChannelData(layer, {{0, Filled(n, r)}, {1, Filled(n, g)}, {2, Filled(n, b)}}, compression);
}

ByteVector SectionBlock(uint32_t type, const char* blend = "norm") {
  // Makes 12 bytes: the section type, a signature and the blend key. The tests below use type 3
  // for the end of a group and type 1 for its open folder.
  Bytes b;
  b.U32(type).Key("8BIM").Key(blend);
  return psdtest::Block("lsct", b.data);
}

// A type layer's block as our writer makes it.
ByteVector TypeBlock(const char16_t* text, float x, float y) {
  // Going through WritePsdTextLayerBlock checks the reader against the writer and not against
  // fixed bytes. The status check is an EXPECT because a fatal ASSERT cannot be used in a function
  // that returns a value.
  gCPsdIO::CLayerRecord record;
  record.textData = new PsdTextLayerData;
  MakeText(record.textData->text, text);
  record.textData->x = x;
  record.textData->y = y;
  gCMemFile block;
  EXPECT_EQ(WritePsdTextLayerBlock(&block, &record), kStatusOk);
  return psdtest::Contents(block);
}

using PsdImport = PsdPaintingTest;

TEST_F(PsdImport, HeaderFaultsAreRefusedBeforeAnythingChanges) {
  struct Case {
    const char* what;
    File file;
    gCStatus expected;
  };
  // A good 60 x 60 file with one field changed.
  auto with = [](auto change) {
    File f = FlatGrey(60, 60);
    change(f);
    return f;
  };
  // A side of 49 is one below 50, which another test opens, and 30001 is one above the largest
  // side. Mode 4 and depth 32 are values the format knows, and they answer with another status
  // than a wrong signature does.
  const Case cases[] = {
      {"49 x 100", FlatGrey(49, 100), kStatusBadParameter},
      {"30001 x 100", FlatGrey(30001, 100), kStatusInvalidFile},
      {"25 channels", with([](File& f) { f.channels = 25; }), kStatusInvalidFile},
      {"mode 4", with([](File& f) { f.mode = 4; }), kStatusNotWritten},
      {"depth 32", with([](File& f) { f.depth = 32; }), kStatusNotWritten},
      {"version 2", with([](File& f) { f.version = 2; }), kStatusInvalidFile},
      {"signature", with([](File& f) { f.signature = "8BPX"; }), kStatusInvalidFile},
  };
  for (const Case& c : cases) {
    PsdEngine engine;
    // Starts as true, so the check below passes only if the call clears it.
    bool started = true;
    EXPECT_EQ(Import(engine, Build(c.file), &started), c.expected) << c.what;
    EXPECT_FALSE(started) << c.what;
    EXPECT_EQ(engine.newPaintings, 0) << c.what;
    // 120 is the size the engine had before the import, so a change made ahead of the header
    // checks would show here.
    EXPECT_EQ(engine.info.width, 120u) << c.what;
    EXPECT_EQ(engine.canvas.GetWidth(), 120) << c.what;
  }
}

TEST_F(PsdImport, OnlyLayerHiddenGivesOneInvisibleOpaqueLayer) {
  psdtest::Layer layer;
  layer.right = 60;
  layer.bottom = 50;
  // The value 2 hides the layer. An opacity byte of 100 would be 100 / 255, about 0.39, yet this
  // only layer must come in at 1.0, and its name without the blanks around it.
  layer.flags = 2;
  layer.opacity = 100;
  layer.name = "  Sketch\t";
  const ByteVector data = Opaque(layer, 10, 20, 30);
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(Layered(60, 50, {layer}, {data}))), kStatusOk);
  ASSERT_EQ(engine.Layers().GetLayerCount(), 1);
  CLayer* paint = engine.Paint(0);
  ASSERT_NE(paint, nullptr);
  EXPECT_EQ(paint->GetType(), kLayerPaint);
  EXPECT_EQ(paint->GetVisible(), 0u);
  EXPECT_EQ(paint->GetOpacity(), 1.0f);
  EXPECT_TRUE(paint->GetName() == gCString(u"Sketch"));
  const PaintCell cell = CellAt(paint, 59, 49);
  // The bytes 10, 20 and 30 are 0x0A, 0x14 and 0x1E, and a layer without an alpha channel counts
  // as opaque. The cell is the one in the far corner, so the data must have been read to its end.
  EXPECT_EQ(cell.colour, 0xFF0A141Eu);
  // Opaque pixels from a file are given a thickness.
  EXPECT_GE(cell.amount, 60);
  EXPECT_EQ(engine.canvas.GetWidth(), 60);
  EXPECT_EQ(engine.info.height, 50u);
}

TEST_F(PsdImport, LayersKeepFileOrderOpacityBlendModesAndGroups) {
  std::vector<psdtest::Layer> layers(5);
  std::vector<ByteVector> data;
  const char* keys[5] = {"norm", "norm", "xyz1", "diff", "pass"};
  for (size_t i = 0; i < layers.size(); ++i) {
    layers[i].right = 60;
    layers[i].bottom = 50;
    layers[i].blend = keys[i];
    layers[i].name = "L" + std::to_string(i);
    // 51 is a fifth of 255, so the bytes 0, 51, 102, 153 and 204 stand for 0, 0.2, 0.4, 0.6 and
    // 0.8. The end marker at the bottom is still expected at 1.0, so its byte 0 is not taken over.
    layers[i].opacity = static_cast<uint8_t>(51 * i);
  }
  layers[0].blocks = SectionBlock(3);          // the group's end, bottom first
  layers[4].blocks = SectionBlock(1, "pass");  // its open folder on top
  layers[0].flags = 2;                         // a hidden end marker keeps its visibility
  for (size_t i = 0; i < layers.size(); ++i) data.push_back(Opaque(layers[i], 1, 2, 3));
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(Layered(60, 50, layers, data))), kStatusOk);
  ASSERT_EQ(engine.Layers().GetLayerCount(), 5);
  const int32_t types[5] = {kLayerGroupEnd, kLayerPaint, kLayerPaint, kLayerPaint, kLayerGroupOpen};
  // The unknown key "xyz1" falls back to 0, the mode of "norm", while "diff" gives 13 and "pass"
  // gives 26.
  const uint32_t modes[5] = {0, 0, 0, 13, 26};
  const float opacities[5] = {1.0f, 0.2f, 0.4f, 0.6f, 0.8f};
  for (int32_t i = 0; i < 5; ++i) {
    CLayerBase* layer = engine.Layer(i);
    EXPECT_EQ(layer->GetType(), types[i]) << i;
    EXPECT_EQ(layer->GetBlendMode(), modes[i]) << i;
    EXPECT_FLOAT_EQ(layer->GetOpacity(), opacities[i]) << i;
    EXPECT_TRUE(layer->GetName() == Text("L" + std::to_string(i))) << i;
  }
  EXPECT_EQ(engine.Layer(0)->GetVisible(), 1u);
  // After the import the top layer is the current one.
  EXPECT_EQ(engine.Layers().GetCurrentIndex(), 4);
  // The channels of each record were taken in turn: the members hold the colour.
  EXPECT_EQ(CellAt(engine.Paint(3), 5, 5).colour, 0xFF010203u);
}

TEST_F(PsdImport, GreySixteenBitFileWithoutLayersTakesTheHighBytes) {
  File f = FlatGrey(50, 60);
  f.depth = 16;
  ByteVector plane;
  // A sample takes two bytes with the high one first, so a row has 100 bytes. A reader that took
  // the low bytes would find 0xFF everywhere, and the two halves of the picture would look the
  // same.
  for (int32_t i = 0; i < 50 * 60; ++i) {
    plane.push_back(static_cast<uint8_t>(i % 50 < 25 ? 0x80 : 0x20));  // high byte
    plane.push_back(0xFF);                                             // low byte, dropped
  }
  for (uint16_t compression : {0, 1}) {
    f.planes = {plane};
    f.compression = compression;
    PsdEngine engine;
    ASSERT_EQ(Import(engine, Build(f)), kStatusOk) << compression;
    ASSERT_EQ(engine.Layers().GetLayerCount(), 1);
    CLayer* paint = engine.Paint(0);
    EXPECT_EQ(CellAt(paint, 0, 0).colour, 0xFF808080u) << compression;
    EXPECT_EQ(CellAt(paint, 49, 59).colour, 0xFF202020u) << compression;
  }
}

TEST_F(PsdImport, PackedAndCodeThreeChannelsLandAtTheClippedBounds) {
  // The layer hangs 10 pixels over the left and top edges; its alpha is 0 in its first column.
  for (uint16_t compression : {1, 3}) {
    psdtest::Layer layer;
    layer.left = -10;
    layer.top = -10;
    layer.right = 30;
    layer.bottom = 20;
    const size_t n = 40 * 30;
    ByteVector alpha = Filled(n, 0xFF);
    // The layer is 40 wide and starts at x = -10, so its column 10 is the first one on the canvas.
    for (size_t y = 0; y < 30; ++y) alpha[y * 40 + 10] = 0;
    ByteVector red(n);
    // Red holds the layer's own column number, so a sideways shift shows in the colour: canvas x =
    // 1 is column 11 = 0x0B, and x = 19 is column 29 = 0x1D.
    for (size_t i = 0; i < n; ++i) red[i] = static_cast<uint8_t>(i % 40);
    const ByteVector data = ChannelData(
        layer, {{-1, alpha}, {0, red}, {1, Filled(n, 7)}, {2, Filled(n, 9)}}, compression);
    PsdEngine engine;
    ASSERT_EQ(Import(engine, Build(Layered(60, 50, {layer}, {data}))), kStatusOk) << compression;
    CLayer* paint = engine.Paint(0);
    EXPECT_EQ(CellAt(paint, 0, 0).colour >> 24, 0u) << compression;
    EXPECT_EQ(CellAt(paint, 1, 0).colour, 0xFF0B0709u) << compression;
    EXPECT_EQ(CellAt(paint, 19, 19).colour, 0xFF1D0709u) << compression;
    // The right and bottom bounds are exclusive, so x = 30 and y = 20 are the first positions
    // outside the layer and must stay clear.
    EXPECT_EQ(CellAt(paint, 30, 5).colour >> 24, 0u) << compression;
    EXPECT_EQ(CellAt(paint, 5, 20).colour >> 24, 0u) << compression;
  }
}

TEST_F(PsdImport, EachChannelIsHeldToItsOwnLength) {
  // The alpha channel claims fewer bytes than its rows need: its rows stop there, and the
  // red, green and blue channels after it are still read from their own starts.
  psdtest::Layer layer;
  layer.right = 60;
  layer.bottom = 50;
  const size_t n = 60 * 50;
  ByteVector data = ChannelData(
      layer, {{-1, Filled(n, 0xFF)}, {0, Filled(n, 4)}, {1, Filled(n, 5)}, {2, Filled(n, 6)}});
  // Cut the alpha channel to 10 rows by dropping its other bytes and its length with them.
  data.erase(data.begin() + 2 + 600, data.begin() + 2 + static_cast<long>(n));
  // The code takes 2 bytes and the 10 rows kept take 10 * 60 = 600, so the record says 602. A
  // reader that went on for the full 3000 bytes would take 2400 from the channels behind and spoil
  // their colours.
  layer.channels[0].second = 2 + 600;
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(Layered(60, 50, {layer}, {data}))), kStatusOk);
  CLayer* paint = engine.Paint(0);
  // Row 9 is the last with alpha data and row 10 the first without, and missing alpha leaves the
  // cell clear.
  EXPECT_EQ(CellAt(paint, 3, 9).colour, 0xFF040506u);
  EXPECT_EQ(CellAt(paint, 3, 10).colour >> 24, 0u);
}

TEST_F(PsdImport, BoundsWiderThan32BitsOpenWithoutTheirPixels) {
  psdtest::Layer wide;
  wide.left = INT32_MIN;
  wide.top = -5;
  wide.right = INT32_MAX;
  wide.bottom = 5;
  // The width, INT32_MAX - INT32_MIN = 4294967295, does not fit a signed 32-bit number. The
  // lengths 12 and 2 add up to the 14 bytes of wideData, and the reader has to step over exactly
  // these to find the channels of the plain layer.
  wide.channels = {{0, 12}, {1, 2}};
  psdtest::Layer plain;
  plain.right = 60;
  plain.bottom = 50;
  const ByteVector plainData = Opaque(plain, 1, 1, 1);
  ByteVector wideData = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1};
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(Layered(60, 50, {wide, plain}, {wideData, plainData}))),
            kStatusOk);
  ASSERT_EQ(engine.Layers().GetLayerCount(), 2);
  EXPECT_TRUE(engine.Paint(0)->Cells().IsEmpty());
  EXPECT_EQ(CellAt(engine.Paint(1), 59, 49).colour, 0xFF010101u);
}

TEST_F(PsdImport, CountBeyondTheRecordsMakesNoLayersForThem) {
  // The count claims 5000 records; one is there, and the next stops the parser at its
  // signature.
  psdtest::Layer one;
  one.channels.clear();
  one.name = "One";
  ByteVector records = LayerRecords(5000, {one});
  Bytes stop;
  // This is the start of a second record, with empty bounds and no channels, and "XXXX" in the
  // place of the "8BIM" signature.
  stop.I32(0).I32(0).I32(0).I32(0).U16(0).Key("XXXX");
  records.insert(records.end(), stop.data.begin(), stop.data.end());
  File f;
  f.width = 60;
  f.height = 50;
  f.layerSection = LayerSection(records);
  f.planes = {Filled(3000, 0), Filled(3000, 0), Filled(3000, 0)};
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(f)), kStatusOk);
  // The import succeeds with the one record it could read. Layers made from the count alone would
  // be 5000.
  ASSERT_EQ(engine.Layers().GetLayerCount(), 1);
  EXPECT_TRUE(engine.Layer(0)->GetName() == gCString(u"One"));
}

TEST_F(PsdImport, ResourcesGiveTheResolutionAndMustBeSigned) {
  Bytes resolution;
  resolution.U32(144u << 16).U16(1).U16(5).U32(144u << 16).U16(1).U16(5);
  Bytes resources;
  // The second U16(0) is an empty name, its length byte and one pad byte, and 32 bits of size
  // follow for the 16 bytes of data. The resolution itself is a 16.16 number, hence 144u << 16.
  resources.Key("8BIM").U16(1005).U16(0).U32(16).Raw(resolution.data);
  File f = FlatGrey(60, 50);
  f.resources = resources.data;
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(f)), kStatusOk);
  EXPECT_EQ(engine.info.resolution, 144.0f);

  Bytes unsigned_;
  // The same block with one letter of the signature changed. Resources are read after the header
  // has been accepted, so this fault ends the import at a point where the new painting already
  // exists.
  unsigned_.Key("8BIX").U16(1005).U16(0).U32(16).Raw(resolution.data);
  f.resources = unsigned_.data;
  PsdEngine second;
  bool started = false;
  EXPECT_EQ(Import(second, Build(f), &started), kStatusInvalidFile);
  // The new painting had started: it stays, empty, at the file's size.
  EXPECT_TRUE(started);
  EXPECT_EQ(second.newPaintings, 1);
  EXPECT_EQ(second.canvas.GetWidth(), 60);
  EXPECT_TRUE(second.Paint(0)->Cells().IsEmpty());
}

TEST_F(PsdImport, TypeLayerBecomesATextLayerWithItsData) {
  psdtest::Layer layer;
  layer.right = 60;
  layer.bottom = 50;
  layer.blocks = TypeBlock(u"Hello", 12.5f, 30.0f);
  const ByteVector data = Opaque(layer, 9, 9, 9);
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(Layered(60, 50, {layer}, {data}))), kStatusOk);
  CLayerBase* text = engine.Layer(0);
  ASSERT_EQ(text->GetType(), kLayerText);
  // The count is checked before the entry is read, because operator[] would add an empty entry for
  // a layer that had received nothing.
  ASSERT_EQ(engine.received.count(text), 1u);
  EXPECT_EQ(engine.received[text].text.substr(0, 5), u"Hello");
  EXPECT_FLOAT_EQ(engine.received[text].x, 12.5f);
  EXPECT_FLOAT_EQ(engine.received[text].y, 30.0f);
  // The pixels come along as its cells.
  EXPECT_EQ(CellAt(engine.Paint(0), 1, 1).colour, 0xFF090909u);
}

TEST_F(PsdImport, TypeLayerWithoutTextCodeOpensAsItsPixels) {
  // With no content host there is nothing to take the type data, so the layer has to open as
  // paint. The host is removed before the import, which is where the layer's type is chosen.
  SetLayerContentHost(nullptr);
  psdtest::Layer layer;
  layer.right = 60;
  layer.bottom = 50;
  layer.blocks = TypeBlock(u"Hi", 0.0f, 0.0f);
  const ByteVector data = Opaque(layer, 9, 9, 9);
  PsdEngine engine;
  ASSERT_EQ(Import(engine, Build(Layered(60, 50, {layer}, {data}))), kStatusOk);
  EXPECT_EQ(engine.Layer(0)->GetType(), kLayerPaint);
  EXPECT_EQ(CellAt(engine.Paint(0), 1, 1).colour, 0xFF090909u);
}

TEST_F(PsdImport, FileCutInsideTheChannelsKeepsWhatWasRead) {
  std::vector<psdtest::Layer> layers(2);
  std::vector<ByteVector> data;
  for (psdtest::Layer& layer : layers) {
    layer.right = 60;
    layer.bottom = 50;
    data.push_back(Opaque(layer, 3, 3, 3));
  }
  ByteVector bytes = Build(Layered(60, 50, layers, data));
  // The channel data ends before the global mask length and the merged image; everything
  // after the first 200 bytes of the second layer's red channel goes.
  const size_t channelsEnd = bytes.size() - (2 + 3 * 60 * 50) - 4;
  // The merged image takes 2 + 3 * 3000 = 9002 bytes and the mask length 4. Each raw channel has
  // 3002 bytes, so going back 3 * 3002 = 9006 from the end of the channels reaches the second
  // layer's data, of which 200 bytes stay, the compression code included.
  bytes.resize(channelsEnd - 3 * (2 + 60 * 50) + 200);
  PsdEngine engine;
  bool started = false;
  EXPECT_EQ(Import(engine, bytes, &started), kStatusReadWrite);
  EXPECT_TRUE(started);
  // Both layers exist because their records had been read in full, and the first keeps its pixels
  // to the last cell.
  ASSERT_EQ(engine.Layers().GetLayerCount(), 2);
  EXPECT_EQ(CellAt(engine.Paint(0), 59, 49).colour, 0xFF030303u);
}

TEST_F(PsdImport, MemoryRunningOutAnywhereEndsTheImportWithFive) {
  std::vector<psdtest::Layer> layers(3);
  std::vector<ByteVector> data;
  for (size_t i = 0; i < layers.size(); ++i) {
    layers[i].right = 60;
    layers[i].bottom = 50;
    layers[i].name = "Layer " + std::to_string(i);
    // Layer 1 is packed and the others raw, and layer 2 gets type data as well, so the failures
    // also reach both ways of reading and the text. Blue is the layer's index, which would show
    // layers that had been mixed up.
    data.push_back(Opaque(layers[i], 5, 6, static_cast<uint8_t>(i), i == 1 ? 1 : 0));
  }
  layers[2].blocks = TypeBlock(u"Type", 1.0f, 2.0f);
  const ByteVector bytes = Build(Layered(60, 50, layers, data));
  // Each allocation the import makes fails once in turn, until an import needs none of them.
  uint64_t nth = 1;
  for (; nth < 5000; ++nth) {
    // Engine and file are made anew in each round, outside the failure's scope, so one failed
    // import cannot affect the next and the setup does not use up the count.
    PsdEngine engine;
    gCMemFile file;
    psdtest::Load(file, bytes);
    gCStatus status = kStatusOk;
    uint64_t attempts = 0;
    bool started = false;
    {
      ScopedAllocFailure failure(nth);
      status = ImportPsdAsPainting(engine, &file, &engine.canvas, &engine.info, &started);
      // Taken while the failure object still exists; the number is needed below to tell whether
      // the failure struck at all.
      attempts = failure.Attempts();
    }
    if (status != kStatusOk) {
      // The canvas answers 24 for a new painting it could not make.
      if (status != kStatusCreateFailed || started) {
        EXPECT_EQ(status, kStatusNoMemory) << nth;
      }
      EXPECT_GE(engine.Layers().GetLayerCount(), 1) << nth;
      continue;
    }
    // Whatever ran out before, an import that succeeds is the whole file.
    ASSERT_EQ(engine.Layers().GetLayerCount(), 3) << nth;
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(engine.Layer(i)->GetName() == Text("Layer " + std::to_string(i))) << nth;
      EXPECT_EQ(CellAt(engine.Paint(i), 7, 7).colour, 0xFF050600u + static_cast<uint32_t>(i))
          << nth;
    }
    EXPECT_EQ(engine.Layer(2)->GetType(), kLayerText) << nth;
    // A good status does not end the loop by itself, since an import may get by without its nth
    // allocation. With fewer than nth attempts none has failed, and each allocation has had its
    // turn.
    if (attempts < nth) break;  // no allocation failed
  }
  EXPECT_LT(nth, 5000u);
}

// Opening through the painting document: files on the disk.
class PsdOpen : public PsdPaintingTest {
 protected:
  void TearDown() override {
    // TearDown also runs when an ASSERT has ended the test early, so the temporary file is removed
    // then too.
    std::remove(path_.c_str());
    PsdPaintingTest::TearDown();
  }
  CProjectInfo Request(const ByteVector& bytes) {
    // Writes the bytes to a new temporary file and returns a request naming it. The descriptor
    // from mkstemp serves only to create the file, and the stream then opens it by name. path_
    // keeps a single name for TearDown, so a test should call this once.
    char name[] = "/tmp/kv-psd-open-XXXXXX";
    const int fd = ::mkstemp(name);
    EXPECT_GE(fd, 0);
    ::close(fd);
    path_ = name;
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    CProjectInfo request;
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path_.c_str()), kStatusOk);
    request.file = gCFRef(text);
    request.name = gCString(u"Picture");
    return request;
  }

 private:
  std::string path_;
};

TEST_F(PsdOpen, OpenedFileLeavesNoPathAndTheDefaultPaperAlone) {
  psdtest::Layer layer;
  layer.right = 60;
  layer.bottom = 50;
  const ByteVector data = Opaque(layer, 1, 2, 3);
  CProjectInfo request = Request(Build(Layered(60, 50, {layer}, {data})));
  PsdEngine engine;
  engine.info.file = gCFRef(gCString(u"/somewhere/old.ptg"));
  // The painting starts with the shared default settings, so setting its paper to 0 through this
  // pointer would change the defaults too. Their opacity is noted before the open and compared
  // afterwards, and their depth must still be other than 0.
  engine.info.paper = DefaultPaperSettings();
  const uint32_t defaultOpacity = DefaultPaperSettings()->opacity;
  // The request travels as an integer made from its address, so it must stay alive during the
  // call.
  EXPECT_EQ(AnswerOpenMessage(engine, ptgmsg::kOpen, 0, reinterpret_cast<uintptr_t>(&request), 1),
            0u);
  EXPECT_TRUE(engine.info.name == gCString(u"Picture"));
  gCString path;
  engine.info.GetPathText(&path);
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(engine.modified, 0u);
  EXPECT_TRUE(engine.reports.empty());
  EXPECT_EQ(engine.Layers().GetPaperOpacity(), 0.0f);
  EXPECT_EQ(engine.Layers().GetPaperDepth(), 0.0f);
  EXPECT_EQ(DefaultPaperSettings()->opacity, defaultOpacity);
  EXPECT_NE(DefaultPaperSettings()->depth, 0.0f);
}

TEST_F(PsdOpen, FailureAfterTheNewPaintingIsReportedOnceWithoutAPath) {
  psdtest::Layer layer;
  layer.right = 60;
  layer.bottom = 50;
  const ByteVector data = Opaque(layer, 1, 2, 3);
  ByteVector bytes = Build(Layered(60, 50, {layer}, {data}));
  // The merged image takes 9002 bytes and the mask length 4, so 96 of the 100 further bytes come
  // off the end of the blue channel.
  bytes.resize(bytes.size() - 3 * 60 * 50 - 2 - 100);  // inside the blue channel
  CProjectInfo request = Request(bytes);
  PsdEngine engine;
  // Cleared first, so that the 1 found below must come from the failed open.
  engine.modified = 0;
  // The message answers 0 here just as it does for a good open, so the failure has to be read from
  // reports.
  EXPECT_EQ(AnswerOpenMessage(engine, ptgmsg::kOpen, 0, reinterpret_cast<uintptr_t>(&request), 1),
            0u);
  ASSERT_EQ(engine.reports.size(), 1u);
  EXPECT_EQ(engine.reports[0], kStatusReadWrite);
  gCString path;
  engine.info.GetPathText(&path);
  EXPECT_TRUE(path.IsEmpty());
  EXPECT_EQ(engine.modified, 1u);
  // The mask keeps red and green, whose channels were complete, with the values 1 and 2. Alpha and
  // blue are left out of the comparison because the data broke off within blue.
  EXPECT_EQ(CellAt(engine.Paint(0), 0, 0).colour & 0x00FFFF00u, 0x00010200u);
}

TEST_F(PsdOpen, HeaderRefusalKeepsThePaintingAsItWas) {
  CProjectInfo request = Request(Build(FlatGrey(49, 100)));
  PsdEngine engine;
  engine.info.name = gCString(u"Mine");
  // A side of 49 is refused while the header is checked, before a painting starts. The status goes
  // back to the caller, and nothing is added to reports.
  EXPECT_EQ(OpenProjectFile(engine, &request), kStatusBadParameter);
  EXPECT_TRUE(engine.info.name == gCString(u"Mine"));
  EXPECT_EQ(engine.newPaintings, 0);
  EXPECT_TRUE(engine.reports.empty());
}

}  // namespace importing
}  // namespace psd58test
