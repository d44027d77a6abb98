/*
 * Writes layers to bytes, reads them back and checks both the byte layout and what a reader makes
 * of damaged or shortened records. Most tests start from one richly filled layer, write it once,
 * then patch the bytes at places found by walking the records. A record is a 4-byte tag, an 8-byte
 * size and then the payload, so the size stands at payload - 8 and the tag at payload - 12. The
 * last tests move a layer's cells out to a page file and back, including just after a read. The
 * image codecs must be installed before a paper image can be stored, which a global environment
 * does ahead of the tests.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LayerTestSupport.h"
#include "engine/cells/PageFileHost.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "support/RecordEdits.h"

namespace {

// Paper images are stored as PNG through the program's codecs, which the application installs.
class ImageCodecsEnvironment : public ::testing::Environment {
 public:
  // Runs once before the first test. The codecs are installed first because the enumeration after
  // it builds on what was installed.
  void SetUp() override {
    InstallImageCodecs();
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }
};
::testing::Environment* const kCodecs =
    ::testing::AddGlobalTestEnvironment(new ImageCodecsEnvironment);

// A layer with some of everything a stored layer carries.
void MakeRichLayer(CLayer* layer) {
  // Nearly every setting gets an unusual value, so one that was lost on the way shows up. Several
  // tests compare against these numbers directly, such as the cell at 20, 20 and the opacity 0.75,
  // so a change here has to be made there too.
  ASSERT_EQ(layer->SetSize(300, 200), kStatusOk);
  PaintRect(layer, {10, 10, 140, 60}, PaintCell{0xFF336699u, 400, 0x41, 12});
  // A single cell far from the block, with another surface value, so the planes hold more than one
  // even area.
  PaintRect(layer, {150, 100, 151, 101}, PaintCell{0x40FFFFFFu, 3, 0x80, 0});
  CImage8 grain(16, 8);
  {
    CImNav8 nav(&grain);
    // The largest value is 15 x 13 + 7 x 7 = 244, so nothing wraps in the cast and the grain stays
    // an even slope.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 16; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 13 + y * 7);
  }
  ASSERT_EQ(layer->SetPaperImage(&grain), kStatusOk);
  layer->SetPaperDepth(-0.3f);
  layer->SetPaperScale(0.625f);
  layer->SetPaperOffset({3.5f, -7.0f});
  layer->SetOpacity(0.75f);
  layer->SetBlendMode(7);
  layer->SetBumpBlend(1);
  layer->SetAuxFlag(1);
  layer->SetPositionLocked(1);
  ASSERT_EQ(layer->SetName(gCString(u"Wash")), kStatusOk);
}

// The flag chooses between the two forms of stream. A write that fails is reported, yet the bytes
// written so far are still returned, so later checks may fail as well.
std::vector<uint8_t> WriteFileBytes(CLayer& layer, bool file, CImage16* mask = nullptr) {
  LayerStream stream(file);
  EXPECT_EQ(layer.WriteFile(stream.Get(), 0, mask, nullptr), kStatusOk);
  return stream.Bytes();
}

// The whole byte vector is given as the limit for reading. Without a context the layer is read
// with no file version, layer index or load scale.
gCStatus ReadBack(const std::vector<uint8_t>& bytes, CLayer* layer,
                  const LayerReadContext* context = nullptr) {
  BytesStream stream(bytes);
  return layer->ReadRecords(stream.Get(), static_cast<int64_t>(bytes.size()), nullptr, context);
}

// The records inside the first layer record, and the records after it.
std::vector<RecordSpan> Inside(const std::vector<uint8_t>& bytes) {
  // Skips the 12-byte header of the first record and stops at the end of its payload; the size is
  // read from offset 4, right after the tag.
  return RecordsIn(bytes, 12, 12 + static_cast<size_t>(I64At(bytes, 4)));
}
std::vector<uint32_t> Tags(const std::vector<RecordSpan>& records) {
  std::vector<uint32_t> tags;
  for (const RecordSpan& r : records) tags.push_back(r.tag);
  return tags;
}
// Returns the first record with the tag, or null when there is none. The pointer leads into the
// vector passed in, so that vector must outlive it and must not be a temporary.
const RecordSpan* Find(const std::vector<RecordSpan>& records, uint32_t tag) {
  for (const RecordSpan& r : records)
    if (r.tag == tag) return &r;
  return nullptr;
}
float F32At(const std::vector<uint8_t>& b, size_t at) {
  // The bits are read as an integer and copied into the float, which gives exactly the stored
  // value, even one that is not a number.
  const uint32_t bits = U32At(b, at);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Comparing a second write with the first also covers fields that have no check of their own:
// anything the reader drops or alters changes the bytes.
TEST(PaintLayerRecords, WriteReadWriteIsByteIdentical) {
  for (bool file : {true, false}) {
    CLayer layer;
    MakeRichLayer(&layer);
    const std::vector<uint8_t> first = WriteFileBytes(layer, file);
    CLayer back;
    ASSERT_EQ(ReadBack(first, &back), kStatusOk);
    EXPECT_EQ(back.GetPaperDepth(), -0.3f);
    EXPECT_EQ(back.GetPaperOffset(), (FPoint{3.5f, -7.0f}));
    EXPECT_EQ(back.GetPaperOffsetRead(), 1u);
    EXPECT_EQ(back.GetBlendMode(), 7u);
    EXPECT_TRUE(back.GetName() == u"Wash");
    ASSERT_NE(back.GetPaperImage(), nullptr);
    EXPECT_EQ(back.GetPaperImage()->GetWidth(), 16);
    EXPECT_EQ(back.GetWidth(), 300);
    EXPECT_EQ(back.GetContentOffset(), (FPoint{0.0f, 0.0f}));
    EXPECT_EQ(WriteFileBytes(back, file), first) << "file " << file;

    // The settings form carries no cells. The restored layer gets its opacity and paper scale back
    // and stays empty.
    gCMemFile settings;
    ASSERT_EQ(layer.Write(&settings), kStatusOk);
    CLayer restored;
    ASSERT_EQ(ReadBack(BytesOf(settings), &restored), kStatusOk);
    EXPECT_EQ(restored.GetOpacity(), 0.75f);
    EXPECT_EQ(restored.GetPaperScale(), 0.625f);
    EXPECT_TRUE(restored.IsEmpty());
  }
}

TEST(PaintLayerRecords, LayoutOfTheLayerRecord) {
  CLayer layer;
  MakeRichLayer(&layer);
  const std::vector<uint8_t> bytes = WriteFileBytes(layer, false);
  EXPECT_EQ(U32At(bytes, 0), kPaintLayerRecordTag);
  const std::vector<RecordSpan> inside = Inside(bytes);
  // The order matters as well as the set. The reader expects the planes directly after their
  // count, and the record for a negative depth stands last.
  const std::vector<uint32_t> expected = {
      kLayerSurfaceTag,       kLayerPaperImageTag,   kLayerPlaneCountTag, kLayerPlaneTag,
      kLayerPlaneTag,         kLayerPlaneTag,        kLayerPlaneTag,      kLayerPlaneTag,
      kLayerContentOffsetTag, kLayerNegativeDepthTag};
  EXPECT_EQ(Tags(inside), expected);
  // The surface record: depth written as its absolute value, the sign apart.
  const RecordSpan& surface = inside[0];
  EXPECT_EQ(surface.size, 56);
  EXPECT_EQ(U32At(bytes, surface.payload), 0u);
  // The depth -0.3 stands twice in this record, at 8 and at 40, both times as 0.3. The negative
  // depth record at the end holds 1 for the sign.
  EXPECT_EQ(F32At(bytes, surface.payload + 8), 0.3f);
  EXPECT_EQ(F32At(bytes, surface.payload + 24), 0.75f);
  EXPECT_EQ(U32At(bytes, surface.payload + 36), 0u);
  EXPECT_EQ(F32At(bytes, surface.payload + 40), 0.3f);
  EXPECT_EQ(F32At(bytes, surface.payload + 44), 0.625f);
  EXPECT_EQ(U32At(bytes, Find(inside, kLayerPlaneCountTag)->payload), 5u);
  EXPECT_EQ(U32At(bytes, Find(inside, kLayerNegativeDepthTag)->payload), 1u);
  // After the layer record, its properties.
  const size_t after = 12 + static_cast<size_t>(I64At(bytes, 4));
  EXPECT_EQ(U32At(bytes, after), kLayerPaintContainerTag);
  // The properties record must end exactly at the last byte, so nothing follows it.
  EXPECT_EQ(static_cast<size_t>(after + 12 + I64At(bytes, after + 4)), bytes.size());
}

TEST(PaintLayerRecords, AMaskWritesItsBoxAndItsCentre) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(400, 300), kStatusOk);
  PaintRect(&layer, {0, 0, 400, 300}, PaintCell{0xFF804020u, 0, 0, 0});
  CImage16 mask(400, 300);
  {
    CImNav16 nav(&mask);
    nav.Fill(0xFFFF);
    const IRect square{100, 50, 110, 60};
    // In this mask 0 marks the selected cells and 0xFFFF the rest, so the fill of 0 cuts a
    // selected square of 10 x 10 out of an unselected layer.
    CImNav16 selected(&mask, &square);
    selected.Fill(0x0000);
  }
  const std::vector<uint8_t> bytes = WriteFileBytes(layer, false, &mask);
  const std::vector<RecordSpan> inside = Inside(bytes);
  const RecordSpan* centre = Find(inside, kLayerContentOffsetTag);
  ASSERT_NE(centre, nullptr);
  // The stored offset is the box's centre minus the layer's centre: 105 - 200 = -95 across and 55
  // - 150 = -95 down.
  EXPECT_EQ(F32At(bytes, centre->payload), -95.0f);
  EXPECT_EQ(F32At(bytes, centre->payload + 4), -95.0f);
  CLayer back;
  ASSERT_EQ(ReadBack(bytes, &back), kStatusOk);
  EXPECT_EQ(back.GetWidth(), 10);
  EXPECT_EQ(back.GetContentOffset(), (FPoint{-95.0f, -95.0f}));

  // A mask that selects nothing is not used: the whole layer is written.
  {
    CImNav16 nav(&mask);
    nav.Fill(0xFFFF);
  }
  CLayer whole;
  ASSERT_EQ(ReadBack(WriteFileBytes(layer, false, &mask), &whole), kStatusOk);
  EXPECT_EQ(whole.GetWidth(), 400);
}

TEST(PaintLayerRecords, ALayerWithoutPaintWritesOnlyItsCentre) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(64, 32), kStatusOk);
  // A tile that holds only empty cells is dropped before writing.
  PaintRect(&layer, {0, 0, 4, 4}, PaintCell{0xFF000000u, 0, 0, 0});
  // Painting first and blanking after leaves storage behind that holds only empty cells, which a
  // layer never painted on would not have.
  PaintRect(&layer, {0, 0, 4, 4}, PaintCell{});
  const std::vector<uint8_t> bytes = WriteFileBytes(layer, true);
  const std::vector<RecordSpan> inside = Inside(bytes);
  // With nothing to store, even the plane count is left out. There is no paper and the depth is
  // positive, so those records are missing too.
  EXPECT_EQ(Tags(inside), (std::vector<uint32_t>{kLayerSurfaceTag, kLayerContentOffsetTag}));
  EXPECT_EQ(F32At(bytes, inside[1].payload), 0.0f);
  EXPECT_EQ(F32At(bytes, inside[1].payload + 4), 0.0f);
}

TEST(PaintLayerRecords, SettingsFormHasOneLengthForEveryName) {
  std::vector<size_t> lengths;
  // One name is short and the other long, so a length that depended on the name would show as a
  // difference between the two sizes.
  for (int n : {3, 200}) {
    CLayer layer;
    ASSERT_EQ(layer.SetName(gCString(std::u16string(static_cast<size_t>(n), u'n').c_str())),
              kStatusOk);
    gCMemFile memory;
    ASSERT_EQ(layer.Write(&memory), kStatusOk);
    const std::vector<uint8_t> bytes = BytesOf(memory);
    lengths.push_back(bytes.size());
    EXPECT_EQ(
        Tags(RecordsIn(bytes, 0, bytes.size())),
        (std::vector<uint32_t>{kLayerSurfaceTag, kLayerPaperImageIdTag, kLayerPaintContainerTag}));
  }
  EXPECT_EQ(lengths[0], lengths[1]);
  // Three records, each with its 12-byte header: 56 bytes of surface, 8 of paper id and 690 of
  // properties, 790 in all.
  EXPECT_EQ(lengths[0], 12u + 56u + 12u + 8u + 12u + 690u);
}

TEST(PaintLayerRecords, SettingsRecordsFindThePaperByIdOnly) {
  CLayer layer;
  MakeRichLayer(&layer);
  gCMemFile memory;
  ASSERT_EQ(layer.Write(&memory), kStatusOk);
  const std::vector<uint8_t> bytes = BytesOf(memory);
  // The id is the payload of the second record: 12 + 56 bytes of surface record, then 12 bytes of
  // header, so it starts at byte 80.
  EXPECT_EQ(static_cast<uint64_t>(I64At(bytes, 12 + 56 + 12)), layer.GetPaperImageId());
  // The live image is 5 wide and the layer's own grain 16, so the width tells which of the two the
  // reader took.
  CImage8 live(5, 5);
  RecordingTarget engine;
  ScopedTargets targets(nullptr, &engine);
  engine.knownId = layer.GetPaperImageId();
  engine.knownImage = &live;
  CLayer found;
  ASSERT_EQ(ReadBack(bytes, &found), kStatusOk);
  ASSERT_NE(found.GetPaperImage(), nullptr);
  EXPECT_EQ(found.GetPaperImage()->GetWidth(), 5);
  // An id the engine no longer knows leaves the paper alone.
  engine.knownId = layer.GetPaperImageId() + 1000;
  CLayer lost;
  ASSERT_EQ(ReadBack(bytes, &lost), kStatusOk);
  EXPECT_EQ(lost.GetPaperImage(), nullptr);
}

TEST(PaintLayerRecords, RasterCopyOfTextAndStickerLayers) {
  CLayer paint;
  ASSERT_EQ(paint.SetSize(20, 20), kStatusOk);
  gCMemFile none;
  // A paint layer needs no raster copy, so the call succeeds and writes nothing.
  ASSERT_EQ(paint.WriteRasterCopy(&none, 0, nullptr), kStatusOk);
  EXPECT_EQ(none.GetSize(), 0);

  CLayer text;
  text.SetType(kLayerText);
  ASSERT_EQ(text.SetSize(20, 20), kStatusOk);
  text.SetPaperDepth(-0.5f);
  gCMemFile memory;
  ASSERT_EQ(text.WriteRasterCopy(&memory, 0, nullptr), kStatusOk);
  const std::vector<uint8_t> bytes = BytesOf(memory);
  const std::vector<RecordSpan> top = RecordsIn(bytes, 0, bytes.size());
  EXPECT_EQ(Tags(top), (std::vector<uint32_t>{kLayerRasterCopyTag, kPaintLayerRecordTag,
                                              kLayerTypedContainerTag}));
  const std::vector<RecordSpan> inside =
      RecordsIn(bytes, top[1].payload, top[1].payload + static_cast<size_t>(top[1].size));
  // The five planes are written although this layer has no paint, unlike in WriteFile, which
  // leaves them out for an empty paint layer. The negative depth adds the last record.
  EXPECT_EQ(Tags(inside),
            (std::vector<uint32_t>{kLayerSurfaceTag, kLayerPlaneCountTag, kLayerPlaneTag,
                                   kLayerPlaneTag, kLayerPlaneTag, kLayerPlaneTag, kLayerPlaneTag,
                                   kLayerContentOffsetTag, kLayerNegativeDepthTag}));
  // Read back as a paint layer it is a blank layer of the same size.
  CLayer back;
  // Cuts off the raster copy record in front. The second record starts 12 bytes before its
  // payload, and what remains reads like a layer written directly.
  std::vector<uint8_t> copy(bytes.begin() + static_cast<long>(top[1].payload) - 12, bytes.end());
  ASSERT_EQ(ReadBack(copy, &back), kStatusOk);
  EXPECT_EQ(back.GetWidth(), 20);
  // The type stays paint even though a typed properties record follows the cells.
  EXPECT_EQ(back.GetType(), kLayerPaint);
  EXPECT_EQ(back.GetPaperDepth(), -0.5f);
}

// Surface records written by hand: 40 bytes, and the values a damaged file may hold.
std::vector<uint8_t> SurfaceRecord(float opacity, int64_t length, float depth, float scale) {
  std::vector<uint8_t> p;
  // The seventh of these floats is the opacity, which puts it at byte 24, where the layout test
  // reads it.
  for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, opacity, 0.0f})
    AppendU32(p, std::bit_cast<uint32_t>(v));
  AppendU32(p, 1);
  AppendU32(p, 0);
  AppendU32(p, std::bit_cast<uint32_t>(depth));
  AppendU32(p, std::bit_cast<uint32_t>(scale));
  AppendU32(p, std::bit_cast<uint32_t>(2.0f));
  AppendU32(p, std::bit_cast<uint32_t>(4.0f));
  p.resize(static_cast<size_t>(length));
  std::vector<uint8_t> record;
  AppendRecord(record, kPaintLayerRecordTag, {});
  std::vector<uint8_t> inner;
  AppendRecord(inner, kLayerSurfaceTag, p);
  record.insert(record.end(), inner.begin(), inner.end());
  // The outer record was added empty because its size is not known until the inner one is built.
  // The size at offset 4 is patched here; if left at 0 the reader would see an empty layer.
  PutI64(record, 4, static_cast<int64_t>(inner.size()));
  return record;
}

TEST(PaintLayerRecords, ShortAndDamagedSurfaceRecords) {
  FakeLayerEngine engine;
  engine.canvas = {100, 60};
  ScopedLayerEngine scope(&engine);
  // 40 bytes: the paper keeps its defaults, and its offset is centred on the canvas.
  CLayer layer;
  CImage8 grain(64, 32);
  // The grain has to be in place before the read, because centring the offset needs its width and
  // height.
  ASSERT_EQ(layer.SetPaperImage(&grain), kStatusOk);
  ASSERT_EQ(ReadBack(SurfaceRecord(0.5f, 40, 0.9f, 0.9f), &layer), kStatusOk);
  EXPECT_EQ(layer.GetOpacity(), 0.5f);
  // The bytes passed in held 0.9 for depth and scale, but they were cut off, so 0.5 shows that the
  // defaults were kept.
  EXPECT_EQ(layer.GetPaperDepth(), 0.5f);
  EXPECT_EQ(layer.GetPaperScale(), 0.5f);
  EXPECT_EQ(layer.GetPaperOffsetRead(), 0u);
  // round((64 - 100) / 2) mod 64 = -18 + 64; round((32 - 60) / 2) mod 32 = -14 + 32.
  EXPECT_EQ(layer.GetPaperOffset(), (FPoint{46.0f, 18.0f}));
  // 48 bytes: depth and scale but no offset.
  CLayer partial;
  ASSERT_EQ(ReadBack(SurfaceRecord(1.0f, 48, 0.9f, 0.25f), &partial), kStatusOk);
  EXPECT_EQ(partial.GetPaperDepth(), 0.9f);
  EXPECT_EQ(partial.GetPaperScale(), 0.25f);
  EXPECT_EQ(partial.GetPaperOffsetRead(), 0u);
  // Values that are not numbers take the defaults, so round(opacity x 256) sees a number.
  CLayer nan;
  ASSERT_EQ(ReadBack(SurfaceRecord(NAN, 56, NAN, INFINITY), &nan), kStatusOk);
  EXPECT_EQ(nan.GetOpacity(), 1.0f);
  EXPECT_EQ(nan.GetPaperDepth(), 0.5f);
  EXPECT_EQ(nan.GetPaperScale(), 0.5f);
  // The offset in the same record is sound and is taken as stored; only the bad values fall back.
  EXPECT_EQ(nan.GetPaperOffset(), (FPoint{2.0f, 4.0f}));
  CLayer clamped;
  ASSERT_EQ(ReadBack(SurfaceRecord(3.0f, 56, 0.5f, 0.5f), &clamped), kStatusOk);
  EXPECT_EQ(clamped.GetOpacity(), 1.0f);
  // A painting loaded at 0.7 of its size scales the grain and its offset with it.
  LayerReadContext context;
  context.loadScale = 0.7f;
  CLayer scaled;
  ASSERT_EQ(ReadBack(SurfaceRecord(1.0f, 56, 0.5f, 0.75f), &scaled, &context), kStatusOk);
  // A slider of 0.75 stands for a factor of 2.25, and 2.25 x 0.7 = 1.575. The offsets 2 and 4
  // become 1.4 and 2.8 in the same way.
  EXPECT_NEAR(SliderToScale(scaled.GetPaperScale()), 2.25f * 0.7f, 1e-5f);
  EXPECT_NEAR(scaled.GetPaperOffset().x, 1.4f, 1e-6f);
  EXPECT_NEAR(scaled.GetPaperOffset().y, 2.8f, 1e-6f);
}

TEST(PaintLayerRecords, LayerZeroSkipsOnlyTheCanvasPaperOfNewPaintingFiles) {
  CLayer layer;
  MakeRichLayer(&layer);
  // A record that does not carry the canvas paper holds the layer's own paper as 0xFF003088.
  const std::vector<uint8_t> own = WriteFileBytes(layer, false);
  // One that carries it holds the canvas's grain there: made here by retagging the layer's own.
  LayerStream stream(false);
  ASSERT_EQ(layer.WriteFile(stream.Get(), 1, nullptr, nullptr), kStatusOk);
  std::vector<uint8_t> carried = stream.Bytes();
  bool retagged = false;
  // Looks at each byte position and not only at record starts, so the first four bytes equal to
  // the tag are the ones changed. The assertion after the loop stops the test if none were found.
  for (size_t i = 0; i + 4 <= carried.size(); ++i) {
    uint32_t tag = 0;
    std::memcpy(&tag, &carried[i], 4);
    if (tag != kLayerOwnPaperImageTag) continue;
    const uint32_t grain = kLayerPaperImageTag;
    std::memcpy(&carried[i], &grain, 4);
    retagged = true;
    break;
  }
  ASSERT_TRUE(retagged);
  const struct {
    const std::vector<uint8_t>* bytes;
    uint32_t version;
    int32_t index;
    bool paper;
  } cases[] = {{&own, 0x30000, 0, true},     {&own, 0x30000, 1, true},
               {&own, 0x20000, 0, true},     {&carried, 0x30000, 0, false},
               {&carried, 0x30000, 1, true}, {&carried, 0x20000, 0, true}};
  // Both byte vectors now hold a paper record with the same tag, so the tag alone cannot decide.
  // The paper is skipped only when the record carries the canvas paper, the version is 0x30000 and
  // the index is 0; changing any one of the three keeps it.
  for (const auto& c : cases) {
    LayerReadContext context;
    context.fileVersion = c.version;
    context.layerIndex = c.index;
    CLayer back;
    ASSERT_EQ(ReadBack(*c.bytes, &back, &context), kStatusOk);
    EXPECT_EQ(back.GetPaperImage() != nullptr, c.paper)
        << (c.bytes == &own) << " " << c.version << " " << c.index;
  }
}

// Damage made to a good layer's bytes, and what reading it answers.
TEST(PaintLayerRecords, DamagedRecordsAreRefusedAndKeepWhatWasRead) {
  CLayer layer;
  MakeRichLayer(&layer);
  const std::vector<uint8_t> good = WriteFileBytes(layer, false);
  const std::vector<RecordSpan> inside = Inside(good);
  const RecordSpan surface = inside[0];
  // Copies of the spans are kept, so the cases below can use them freely. Find is followed without
  // a null check, which holds because the rich layer has planes.
  const RecordSpan count = *Find(inside, kLayerPlaneCountTag);
  // The order is surface, paper, plane count and then the five planes, so the planes are entries 3
  // to 7.
  const RecordSpan firstPlane = inside[3];
  const RecordSpan lastPlane = inside[7];
  const int64_t layerSize = I64At(good, 4);
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    gCStatus status;
  } cases[] = {
      {"record past its container",
       [&](std::vector<uint8_t>& b) { PutI64(b, lastPlane.payload - 8, layerSize); },
       kStatusInvalidFile},
      {"short surface record",
       [&](std::vector<uint8_t>& b) {
         // The surface claims 36 bytes; the rest of its payload is then read as records.
         PutI64(b, surface.payload - 8, 36);
         PutU32(b, surface.payload + 36, 0xFF00ABCD);
         PutI64(b, surface.payload + 40, 56 - 36 - 12);
       },
       kStatusReadWrite},
      {"count 9", [&](std::vector<uint8_t>& b) { PutU32(b, count.payload, 9); }, kStatusReadWrite},
      {"foreign record among the planes",
       [&](std::vector<uint8_t>& b) { PutU32(b, inside[5].payload - 12, kLayerContentOffsetTag); },
       kStatusReadWrite},
      {"plane past its record",
       [&](std::vector<uint8_t>& b) {
         PutI64(b, firstPlane.payload - 8, static_cast<int64_t>(b.size()));
       },
       kStatusInvalidFile},
      {"plane cut short", [&](std::vector<uint8_t>& b) { PutI64(b, firstPlane.payload - 8, 20); },
       kStatusReadWrite},
  };
  for (const auto& c : cases) {
    // Each case damages a fresh copy, so the damages do not add up.
    std::vector<uint8_t> bytes = good;
    c.damage(bytes);
    CLayer back;
    EXPECT_EQ(ReadBack(bytes, &back), c.status) << c.what;
    // The surface record, read first, stays.
    if (std::string(c.what) != "short surface record") {
      EXPECT_EQ(back.GetOpacity(), 0.75f) << c.what;
    }
  }
  // A foreign record where the wet plane stands: the colour and amount planes before it stay.
  std::vector<uint8_t> bytes = good;
  PutU32(bytes, inside[5].payload - 12, kLayerContentOffsetTag);
  CLayer back;
  EXPECT_EQ(ReadBack(bytes, &back), kStatusReadWrite);
  const PaintCell* cell = back.Cells().PeekCell(20, 20);
  ASSERT_NE(cell, nullptr);
  // Colour and amount are back, while surface and metallic are still 0 because their planes come
  // after the refused record.
  EXPECT_EQ(*cell, (PaintCell{0xFF336699u, 400, 0, 0}));
}

// A plane count of 0 or below reads as no planes: the layer has no paint and keeps everything
// else its records hold, and it is written and read again the same.
TEST(PaintLayerRecords, ALayerWithoutPlanesKeepsItsNameSettingsAndPaper) {
  CLayer layer;
  MakeRichLayer(&layer);
  const std::vector<uint8_t> good = WriteFileBytes(layer, false);
  const struct {
    const char* what;
    int32_t count;
    bool planesKept;  // the plane records stay after the count, read as records of no meaning
  } cases[] = {
      {"count 0", 0, false},
      {"count -3", -3, false},
      {"lowest count", INT32_MIN, false},
      {"count 0 before five planes", 0, true},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    // The last argument is the number of records to drop after the count: all five planes, or none
    // when they are to stay as leftovers.
    ASSERT_TRUE(testsupport::SetCountDropFollowing(bytes, 0, kLayerPlaneCountTag, c.count,
                                                   c.planesKept ? 0 : 5));
    EXPECT_EQ(Inside(bytes).size(), Inside(good).size() - (c.planesKept ? 0u : 5u));
    CLayer back;
    ASSERT_EQ(ReadBack(bytes, &back), kStatusOk) << c.what;
    CLayer again;
    // The layer read from the damaged bytes is written and read once more, to show that what was
    // kept is complete enough to be stored again.
    ASSERT_EQ(ReadBack(WriteFileBytes(back, false), &again), kStatusOk) << c.what;
    for (CLayer* read : {&back, &again}) {
      EXPECT_TRUE(read->IsEmpty()) << c.what;
      EXPECT_TRUE(read->GetName() == u"Wash") << c.what;
      EXPECT_EQ(read->GetOpacity(), 0.75f) << c.what;
      EXPECT_EQ(read->GetBlendMode(), 7u) << c.what;
      EXPECT_EQ(read->GetBumpBlend(), 1u) << c.what;
      EXPECT_EQ(read->GetAuxFlag(), 1u) << c.what;
      EXPECT_EQ(read->GetPositionLocked(), 1u) << c.what;
      EXPECT_EQ(read->GetPaperDepth(), -0.3f) << c.what;
      EXPECT_EQ(read->GetPaperScale(), 0.625f) << c.what;
      EXPECT_EQ(read->GetPaperOffset().x, 3.5f) << c.what;
      EXPECT_EQ(read->GetPaperOffset().y, -7.0f) << c.what;
      ASSERT_NE(read->GetPaperImage(), nullptr) << c.what;
      EXPECT_EQ(read->GetPaperImage()->GetWidth(), 16) << c.what;
      EXPECT_EQ(read->GetPaperImage()->GetHeight(), 8) << c.what;
    }
  }
}

// The reader has to go on from the end that a record's size gives and not from where decoding
// stopped. The two differ only when a plane has bytes to spare, so some are added here.
TEST(PaintLayerRecords, TheNextPlaneStartsAtTheEndOfTheRecordBefore) {
  CLayer layer;
  MakeRichLayer(&layer);
  const std::vector<uint8_t> good = WriteFileBytes(layer, false);
  const std::vector<RecordSpan> inside = Inside(good);
  const RecordSpan firstPlane = inside[3];
  // Four spare bytes after the first plane, inside its record (and the layer record).
  std::vector<uint8_t> padded = good;
  const size_t planeEnd = firstPlane.payload + static_cast<size_t>(firstPlane.size);
  padded.insert(padded.begin() + static_cast<long>(planeEnd), {0xEE, 0xEE, 0xEE, 0xEE});
  // Both sizes must grow by the 4 bytes, the plane's and the layer's. With only one patched, the
  // records would no longer fit inside each other and the read would fail for that reason.
  PutI64(padded, firstPlane.payload - 8, firstPlane.size + 4);
  PutI64(padded, 4, I64At(good, 4) + 4);
  CLayer back;
  ASSERT_EQ(ReadBack(padded, &back), kStatusOk);
  CLayer plain;
  ASSERT_EQ(ReadBack(good, &plain), kStatusOk);
  // Both layers are written again and compared, so every plane after the padded one must have been
  // read from the right place.
  EXPECT_EQ(WriteFileBytes(back, false), WriteFileBytes(plain, false));
}

// Names every page file after one path, so the test can spoil it.
class OnePageFile : public PageFileHost {
 public:
  explicit OnePageFile(std::string path) : path_(std::move(path)) {}
  // Each call gives the same path, so only one layer at a time can have its cells paged out
  // through this host.
  gCStatus NewPageFileName(gCFRef* out) override {
    gCString text;
    if (text.AssignUtf8(path_.c_str()) != kStatusOk) return kStatusNoMemory;
    return out->SetPath(text);
  }

 private:
  std::string path_;
};

TEST(PaintLayerRecords, APageFileThatCannotBeReadFailsTheSave) {
  ScopedTempFolder folder;
  const std::string path = folder.Path() + "/page.bin";
  OnePageFile host(path);
  SetPageFileHost(&host);
  {
    CLayer layer;
    MakeRichLayer(&layer);
    ASSERT_EQ(layer.PageOut(), kStatusOk);
    // Ten bytes are far too few for the cells that were paged out, so reading them back must fail.
    std::filesystem::resize_file(path, 10);
    gCMemFile memory;
    const gCStatus status = layer.WriteFile(&memory, 0, nullptr, nullptr);
    // The save has to report the failure and not write the layer as if it had no paint. The layer
    // stays paged out.
    EXPECT_NE(status, kStatusOk);
    EXPECT_FALSE(layer.IsResident());
  }
  SetPageFileHost(nullptr);
}

}  // namespace

namespace perf57test {

// A shown layer that a painting file has just filled keeps its cells through the one page-out
// that ends the read; a hidden one, and one read by undo or the clipboard (no layer index),
// pages out at once; any paging in between ends the exception.
TEST(PaintLayerPaging, APaintingReadKeepsAShownLayerThroughOnePageOut) {
  const struct {
    const char* name;
    uint32_t visible;
    int32_t layerIndex;
    bool pageInFirst;
    bool residentAfterOne;
  } cases[] = {
      {"shown, painting", 1, 2, false, true},
      {"hidden, painting", 0, 2, false, false},
      {"shown, undo or clipboard", 1, -1, false, false},
      {"shown, paged in first", 1, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLayer source;
    MakeRichLayer(&source);
    // Visibility is stored with the layer, so setting it on the source decides how the layer that
    // is read back starts.
    source.SetVisible(c.visible);
    const std::vector<uint8_t> bytes = WriteFileBytes(source, true);
    CLayer back;
    LayerReadContext context;
    context.layerIndex = c.layerIndex;
    ASSERT_EQ(ReadBack(bytes, &back, &context), kStatusOk);
    EXPECT_TRUE(back.IsResident());
    if (c.pageInFirst) {
      // The cells are already in memory, so this call has nothing to load; it still counts as
      // paging and uses up the exception.
      ASSERT_EQ(back.PageIn(), kStatusOk);
    }
    // The first page-out succeeds whether or not it releases the cells, so only IsResident tells
    // the two apart.
    ASSERT_EQ(back.PageOut(), kStatusOk);
    EXPECT_EQ(back.IsResident(), c.residentAfterOne);
    // The exception holds for one call, so from the second page-out on the cells are gone in each
    // case.
    ASSERT_EQ(back.PageOut(), kStatusOk);
    EXPECT_FALSE(back.IsResident());
    ASSERT_EQ(back.PageIn(), kStatusOk);
    const PaintCell* cell = back.Cells().PeekCell(20, 20);
    ASSERT_NE(cell, nullptr);
    // The cell must come back with all four values, which shows that the skipped page-out did not
    // keep the later one from storing the cells.
    EXPECT_EQ(*cell, (PaintCell{0xFF336699u, 400, 0x41, 12}));
  }
}

}  // namespace perf57test
