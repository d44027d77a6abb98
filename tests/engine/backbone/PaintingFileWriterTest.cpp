/*
 * Checks the exact bytes the project writer produces, by saving from a fake document engine and
 * reading the result back. Each test sets the fake's fields, calls Save with the content bits it
 * wants, and splits the bytes into records with Records or Tags. A record is a 4-byte tag, an
 * 8-byte size and then the payload, which is why payloads are read at `at + 12`. Tag lists are
 * compared whole, so the order of the records counts as well as their presence.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PaintingFileFakes.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace ptgtest {
namespace {

void PutU32(Bytes& b, uint32_t v) {
  // Lowest byte first: 0x00030000 goes out as 00 00 03 00.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutText(Bytes& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

TEST(PaintingFileWriter, HeaderLinesVersionAndHeaderRecordAreExact) {
  FakeDocumentEngine engine;
  engine.info.name = gCString(u"Ab");
  const Bytes file = Save(engine, kContentHeader);
  Bytes expected;
  PutText(expected, "Qelmar Studios Project file. \r\nKolvane 2\r\n");
  PutU32(expected, 0x00030000);
  PutU32(expected, 0xFF003002);
  PutU32(expected, 14);  // "Ab", a NUL unit, width and height
  // The size is 64 bits wide, so this is its upper half. The lower half is 14: three 2-byte units
  // and two 4-byte numbers.
  PutU32(expected, 0);
  for (uint8_t unit : {'A', 'b', '\0'}) {
    expected.push_back(unit);
    expected.push_back(0);
  }
  PutU32(expected, 120);
  PutU32(expected, 90);
  EXPECT_EQ(file, expected);
}

TEST(PaintingFileWriter, EmptyNameStillEndsInANulUnit) {
  FakeDocumentEngine engine;
  const Bytes file = Save(engine, kContentHeader);
  const std::vector<Record> records = Records(file);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].size, 10);  // one NUL unit, width, height
  EXPECT_EQ(file[records[0].at + 12], 0);
  EXPECT_EQ(file[records[0].at + 13], 0);
}

TEST(PaintingFileWriter, EachContentBitWritesItsRecordsAlone) {
  struct Case {
    uint32_t bit;
    std::vector<uint32_t> tags;
  };
  // The tools bit repeats 0xFF003082 once for each of the fake's three tools and ends with the
  // preset choice.
  const std::vector<Case> cases = {
      {kContentTools, {0xFF003082, 0xFF003082, 0xFF003082, 0xFF003004, 0xFF004582}},
      {kContentStickers, {0xFF003B80}},
      {kContentColours, {0xFF003003, 0xFF00308E, 0xFF004000, 0xFF004240, 0xFF004241}},
      {kContentView, {0xFF003083, 0xFF003084, 0xFF003085}},
      {kContentLayerStructure, {0xFF003E00}},
      {kContentResolution, {0xFF003101, 0xFF003400, 0xFF004300, 0xFF004680}},
      {kContentLayers, {0xFF003086, 0xFF003302, 0xFF00308B}},
      {kContentTracing,
       {0xFF00300F, 0xFF003010, 0xFF003012, 0xFF003090, 0xFF003091, 0xFF003092, 0xFF003093,
        0xFF004581}},
      {kContentReferences, {0xFF003500, 0xFF003580}},
      {kContentStencils, {0xFF003800}},
      {kContentRendererClip, {0xFF003600}},
      {kContentToolbox, {0xFF004580}},
      {kContentHeader, {0xFF003002}},
  };
  for (const Case& c : cases) {
    FakeDocumentEngine engine;
    // Content that exists only when the document has some is filled in for every case, so a bit
    // that also wrote another bit's records would show.
    engine.current = engine.FindTool(4901);
    engine.references = 2;
    engine.stencils = 1;
    engine.toolbox = true;
    engine.presets = {{7, gCString(u"Cat"), gCString(u"Item")}};
    EXPECT_EQ(Tags(Save(engine, c.bit)), c.tags) << std::hex << c.bit;
  }
}

TEST(PaintingFileWriter, ScrapCanvasContentWritesOnlyHeaderStructureAndLayers) {
  FakeDocumentEngine engine;
  // Script state and a reference are set so that their records would appear if the scrap content
  // let them through.
  engine.scriptState = 1;
  engine.references = 1;
  // The fake starts with one layer, so there are now two: the pair 0xFF003086, 0xFF003302 comes
  // twice, before a single 0xFF00308B.
  ASSERT_EQ(engine.canvas.GetLayerManager().AddLayer(0, 0, kLayerPaint, 1, 0), kStatusOk);
  const std::vector<uint32_t> expected = {0xFF003002, 0xFF003E00, 0xFF003086, 0xFF003302,
                                          0xFF003086, 0xFF003302, 0xFF00308B};
  EXPECT_EQ(Tags(Save(engine, kProjectContentScrap)), expected);
}

TEST(PaintingFileWriter, CompleteSaveAddsPreviewsAndScriptMarker) {
  FakeDocumentEngine engine;
  engine.scriptState = 2;
  const std::vector<uint32_t> tags = Tags(Save(engine, kProjectContentAll));
  ASSERT_GE(tags.size(), 4u);
  EXPECT_EQ(tags[0], 0xFF003002u);
  EXPECT_EQ(tags[1], 0xFF003081u);
  EXPECT_EQ(tags[2], 0xFF003B00u);
  EXPECT_EQ(tags[3], 0xFF004285u);
  engine.scriptState = 0;
  const std::vector<uint32_t> without = Tags(Save(engine, kProjectContentAll));
  EXPECT_EQ(std::count(without.begin(), without.end(), 0xFF004285u), 0);
}

TEST(PaintingFileWriter, ThumbnailFitsTwoHundredSquare) {
  struct Case {
    int32_t w, h, tw, th;
  };
  // The longer side is brought down to 200 and the other follows, rounded: 100 * 200 / 300 = 66.7
  // gives 67. 150 x 120 already fits and is not enlarged.
  for (const Case& c :
       {Case{300, 100, 200, 67}, Case{150, 120, 150, 120}, Case{90, 400, 45, 200}}) {
    FakeDocumentEngine engine(c.w, c.h, false);
    const Bytes file = Save(engine, kProjectContentAll);
    // Without this flag a file with no preview record would pass, because the checks sit inside
    // the loop.
    bool found = false;
    for (const Record& r : Records(file)) {
      if (r.tag != 0xFF003081u) continue;
      found = true;
      CMemBlock block;
      ASSERT_NE(block.SetSize(static_cast<uint64_t>(r.size), 0), 0u);
      std::memcpy(block.GetData(), &file[r.at + 12], static_cast<size_t>(r.size));
      CImage image;
      ASSERT_EQ(LoadImageFromMemory(&block, &image), kStatusOk);
      EXPECT_EQ(image.GetWidth(), c.tw);
      EXPECT_EQ(image.GetHeight(), c.th);
    }
    EXPECT_TRUE(found) << c.w << " x " << c.h;
  }
}

int32_t CurrentLayerWritten(const Bytes& file) {
  for (const Record& r : Records(file))
    if (r.tag == 0xFF00308Bu) {
      int32_t v = 0;
      std::memcpy(&v, &file[r.at + 12], 4);
      return v;
    }
  // No test expects this value, so a missing record fails the comparison.
  return -99;
}

TEST(PaintingFileWriter, CurrentLayerIsClampedIntoTheList) {
  FakeDocumentEngine engine;
  CLayerManager& layers = engine.canvas.GetLayerManager();
  ASSERT_EQ(layers.AddLayer(0, 0, kLayerPaint, 1, 0), kStatusOk);
  ASSERT_EQ(layers.AddLayer(0, 0, kLayerPaint, 2, 0), kStatusOk);
  const int32_t count = layers.GetLayerCount();
  // Below the list and, further down, one past its end. With three layers index 3 is written as 2,
  // and the save corrects the manager's own index too.
  layers.SetCurrentIndex(-1);
  EXPECT_EQ(CurrentLayerWritten(Save(engine, kContentLayers)), 0);
  EXPECT_EQ(layers.GetCurrentIndex(), 0);
  layers.SetCurrentIndex(count);
  EXPECT_EQ(CurrentLayerWritten(Save(engine, kContentLayers)), count - 1);
  EXPECT_EQ(layers.GetCurrentIndex(), count - 1);
}

TEST(PaintingFileWriter, PresetChoiceNeedsCategoryAndItem) {
  FakeDocumentEngine engine(120, 90, false);
  // The first entry lacks an item and the second a category, so only the third is written. Its
  // negative id must keep its sign in the text.
  engine.presets = {{4900, gCString(u"Oils"), gCString()},
                    {4901, gCString(), gCString(u"Soft")},
                    {-3, gCString(u"Pens"), gCString(u"Fine")}};
  const Bytes file = Save(engine, kContentTools);
  const std::vector<Record> records = Records(file);
  ASSERT_EQ(records.size(), 1u);
  // "-3|Pens|Fine", CR, LF and, written into memory, a NUL unit.
  const std::u16string text = u"-3|Pens|Fine\r\n";
  // 12 characters, CR, LF and the NUL make 15 units, or 30 bytes.
  ASSERT_EQ(records[0].size, static_cast<int64_t>((text.size() + 1) * 2));
  EXPECT_EQ(std::memcmp(&file[records[0].at + 12], text.data(), text.size() * 2), 0);
}

TEST(PaintingFileWriter, ToolRecordsBeginWithTheToolId) {
  FakeDocumentEngine engine;
  const Bytes file = Save(engine, kContentTools);
  std::vector<uint32_t> ids;
  for (const Record& r : Records(file))
    if (r.tag == 0xFF003082u) {
      uint32_t id = 0;
      std::memcpy(&id, &file[r.at + 12], 4);
      ids.push_back(id);
    }
  EXPECT_EQ(ids, (std::vector<uint32_t>{4900, 4901, 4902}));
}

}  // namespace
}  // namespace ptgtest
