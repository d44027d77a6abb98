// Small paintings written by our writer, damaged in the test where needed, that the file's
// readers once got wrong.
#include <gtest/gtest.h>

#include <cstring>

#include "PaintingFileFakes.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "framework/image/CImage.h"
#include "support/RecordEdits.h"

namespace ptgtest {
namespace mends {

// Reads into the engine's own info and canvas, so the test can look at both afterwards. The memory
// file lives only for this call.
gCStatus ReadInto(FakeDocumentEngine& engine, const Bytes& bytes) {
  gCMemFile file;
  MemoryOf(bytes, &file);
  return ReadProjectIntoCanvas(engine, &file, static_cast<int64_t>(bytes.size()), gCString(u"M"),
                               &engine.info, &engine.canvas);
}

void Layers(FakeDocumentEngine& engine, std::vector<std::u16string> names) {
  CLayerManager& layers = engine.canvas.GetLayerManager();
  // Adds paint layers at the top until there is one for each name, then names them from the bottom
  // up. Layers beyond the list keep their names. A failing ASSERT here leaves only this helper,
  // not the test that called it.
  while (layers.GetLayerCount() < static_cast<int32_t>(names.size()))
    ASSERT_EQ(layers.AddLayer(0, 0, kLayerPaint, layers.GetLayerCount(), 0), kStatusOk);
  for (size_t i = 0; i < names.size(); ++i)
    ASSERT_EQ(layers.GetLayer(static_cast<int32_t>(i))->SetName(gCString(names[i].c_str())),
              kStatusOk);
}

// A missing layer yields a text no test uses as a name, so the comparison fails readably instead
// of reading through a null pointer.
std::u16string Name(FakeDocumentEngine& engine, int32_t i) {
  CLayerBase* layer = engine.canvas.GetLayerManager().GetLayer(i);
  return layer ? std::u16string(layer->GetName().Text()) : u"<none>";
}

// Top-level records only, in file order. As layers are saved from the bottom up, entry 1 of the
// paint layer records belongs to layer 1.
std::vector<Record> OfTag(const Bytes& file, uint32_t tag) {
  std::vector<Record> out;
  for (const Record& r : Records(file))
    if (r.tag == tag) out.push_back(r);
  return out;
}

// Replaces a sub-record of `outer` whole and keeps the outer size right.
void ReplaceInside(Bytes& file, const Record& outer, const Record& inner, const Bytes& with) {
  // Both records must come from Records or Inside on the file as it is now. Afterwards the offsets
  // of whatever followed the inner record are stale, and so is outer.size.
  const auto from = file.begin() + static_cast<std::ptrdiff_t>(inner.at);
  file.erase(from, from + 12 + inner.size);
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(inner.at), with.begin(), with.end());
  // For example, an outer size of 100 with an inner payload of 20 and a replacement of 18 bytes
  // becomes 100 - 32 + 18 = 86.
  const int64_t size = outer.size - (12 + inner.size) + static_cast<int64_t>(with.size());
  // The outer header lies before the edited bytes, so its offset still holds; the 4 skips its tag.
  std::memcpy(&file[outer.at + 4], &size, 8);
}

// The text is stored as bare 16-bit units without a terminator, so the record's size alone marks
// its end. "Abc" gives 12 + 6 = 18 bytes.
Bytes NameRecord(const std::u16string& units) {
  Bytes b(12 + units.size() * 2);
  const uint32_t tag = kLayerNameTag;
  const int64_t size = static_cast<int64_t>(units.size() * 2);
  std::memcpy(&b[0], &tag, 4);
  std::memcpy(&b[4], &size, 8);
  // With no text the vector has just 12 bytes, and &b[12] would index past its end.
  if (!units.empty()) std::memcpy(&b[12], units.data(), units.size() * 2);
  return b;
}

TEST(PaintingFileMends, EmptyHeaderNameOpens) {
  FakeDocumentEngine source;
  source.info.name = gCString();
  const Bytes file = Save(source, kProjectContentScrap);
  // A size different from the source's, so 120 x 90 afterwards can only have come from the file.
  FakeDocumentEngine target(200, 200);
  ASSERT_EQ(ReadInto(target, file), kStatusOk);
  EXPECT_EQ(target.newPaintings, 1);
  EXPECT_EQ(target.canvas.GetWidth(), 120);
  EXPECT_EQ(target.canvas.GetHeight(), 90);
}

TEST(PaintingFileMends, UnreadableLayerKeepsTheOthersInTheirPlaces) {
  FakeDocumentEngine source;
  Layers(source, {u"Bottom", u"Middle", u"Top"});
  Bytes file = Save(source, kContentHeader | kContentLayers);
  const std::vector<Record> layers = OfTag(file, kPaintLayerRecordTag);
  ASSERT_EQ(layers.size(), 3u);
  // The 12 skips the layer record's header and the 4 the tag of the first record inside it. The
  // layer record's own size stays correct, so the reader can still step over the damage to the
  // third layer.
  const int64_t huge = 0x7FFFFFFF;
  std::memcpy(&file[layers[1].at + 12 + 4], &huge, 8);  // its surface record runs out of it
  FakeDocumentEngine target;
  ASSERT_EQ(ReadInto(target, file), kStatusOk);
  ASSERT_EQ(target.canvas.GetLayerManager().GetLayerCount(), 3);
  EXPECT_EQ(Name(target, 0), u"Bottom");
  EXPECT_EQ(Name(target, 2), u"Top");
  // What the damaged layer is called is left open; the point is that the layer above has not
  // slipped down into its place.
  EXPECT_NE(Name(target, 1), u"Top");
  EXPECT_EQ(target.reports.size(), 1u);
}

TEST(PaintingFileMends, ScrapSaveKeepsLayerZerosPaperImage) {
  FakeDocumentEngine source;
  CImage8 grain(16, 8);
  uint8_t* first = nullptr;
  ASSERT_EQ(grain.LockAll(&first), kStatusOk);
  // The highest value is 127 * 2 = 254, so the 128 pixels all differ and none wraps.
  for (int32_t i = 0; i < 16 * 8; ++i) first[i] = static_cast<uint8_t>(i * 2);
  ASSERT_EQ(grain.UnlockAll(), kStatusOk);
  auto* layer = dynamic_cast<CLayer*>(source.canvas.GetLayerManager().GetLayer(0));
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->SetPaperImage(&grain), kStatusOk);
  const Bytes file = Save(source, kProjectContentScrap);
  FakeDocumentEngine target;
  ASSERT_EQ(ReadInto(target, file), kStatusOk);
  auto* read = dynamic_cast<CLayer*>(target.canvas.GetLayerManager().GetLayer(0));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->GetPaperImage(), nullptr);
  EXPECT_EQ(read->GetPaperImage()->GetWidth(), 16);
  EXPECT_EQ(read->GetPaperImage()->GetHeight(), 8);
}

TEST(PaintingFileMends, ByteOrderMarkInANameChangesNothingAfterIt) {
  FakeDocumentEngine source;
  // U+FFFE is a byte order mark with its bytes swapped, so a text reader could change byte order
  // on meeting it. The mark sits mid-name, and the next layer's name and the grid size would show
  // a reader that lost its way.
  Layers(source, {u"Paper", u"A\uFFFEB", u"Plain"});
  source.canvas.GetGridSettings().cellSize = 37;
  const Bytes file = Save(source, kContentHeader | kContentLayers | kContentResolution);
  FakeDocumentEngine target;
  ASSERT_EQ(ReadInto(target, file), kStatusOk);
  EXPECT_EQ(Name(target, 1), u"A\uFFFEB");
  EXPECT_EQ(Name(target, 2), u"Plain");
  EXPECT_EQ(target.canvas.GetGridSettings().cellSize, 37);
}

TEST(PaintingFileMends, NameRecordsEndAtTheirRecord) {
  struct Case {
    std::u16string units;
    std::u16string expected;
  };
  // The first case has text that ends exactly with its record, the second a record of size 0.
  // Neither may draw characters from the record that follows.
  for (const Case& c : {Case{u"Abc", u"Abc"}, Case{u"", u""}}) {
    FakeDocumentEngine source;
    Layers(source, {u"Zero", u"Named"});
    // Half opacity differs from a layer's usual 1.0, so finding it after the read shows that the
    // records after the shortened name were still understood.
    source.canvas.GetLayerManager().GetLayer(1)->SetOpacity(0.5f);
    Bytes file = Save(source, kContentHeader | kContentLayers);
    // Entry 1 is the container of the layer called Named. Its first record is expected to be the
    // name, which the ASSERT confirms before it is replaced.
    const Record container = OfTag(file, kLayerPaintContainerTag)[1];
    const Record name = Inside(file, container)[0];
    ASSERT_EQ(name.tag, kLayerNameTag);
    ReplaceInside(file, container, name, NameRecord(c.units));
    FakeDocumentEngine target;
    ASSERT_EQ(ReadInto(target, file), kStatusOk);
    EXPECT_EQ(Name(target, 1), c.expected);
    EXPECT_EQ(target.canvas.GetLayerManager().GetLayer(1)->GetOpacity(), 0.5f);
    EXPECT_TRUE(target.reports.empty());
  }
}

TEST(PaintingFileMends, CreatorLineWithATrailingBlankOpens) {
  FakeDocumentEngine source;
  Bytes file = Save(source, kContentHeader);
  // The creator line starts at byte 31 and its text is 9 characters long, so byte 40 is the
  // carriage return. The blank goes in front of it and moves everything after by one byte.
  const size_t lineEnd = 31 + 9;  // after "Kolvane 2"
  ASSERT_EQ(file[lineEnd], '\r');
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(lineEnd), ' ');
  FakeDocumentEngine target;
  EXPECT_EQ(ReadInto(target, file), kStatusOk);
  EXPECT_EQ(target.newPaintings, 1);
}

TEST(PaintingFileMends, ContentOffsetSurvivesTheOpen) {
  FakeDocumentEngine source;
  Bytes file = Save(source, kContentHeader | kContentLayers);
  const Record layer = OfTag(file, kPaintLayerRecordTag)[0];
  // Tells a file that has no offset record, where nothing was patched, from a reader that ignores
  // the record.
  bool patched = false;
  for (const Record& r : Inside(file, layer))
    if (r.tag == kLayerContentOffsetTag) {
      const float offset[2] = {5.0f, -3.0f};
      // The two floats overwrite the payload in place, so no size in the file needs to change.
      std::memcpy(&file[r.at + 12], offset, 8);
      patched = true;
    }
  ASSERT_TRUE(patched);
  FakeDocumentEngine target;
  ASSERT_EQ(ReadInto(target, file), kStatusOk);
  const FPoint read = target.canvas.GetLayerManager().GetLayer(0)->GetContentOffset();
  EXPECT_EQ(read.x, 5.0f);
  EXPECT_EQ(read.y, -3.0f);
}

// What a layer's records set, besides its cells.
struct Kept {
  std::u16string name;
  float opacity;
  uint32_t visible, blend, lockAll;
  int32_t paperWidth;
  bool empty;
  // Compares all the fields, so two lists of layers can be checked with one EXPECT_EQ. The
  // opacities used, 1.0 and 0.5, are exact in binary and can be compared directly.
  bool operator==(const Kept&) const = default;
};
std::vector<Kept> KeptBy(FakeDocumentEngine& engine) {
  std::vector<Kept> out;
  CLayerManager& layers = engine.canvas.GetLayerManager();
  for (int32_t i = 0; i < layers.GetLayerCount(); ++i) {
    CLayerBase* layer = layers.GetLayer(i);
    auto* paint = dynamic_cast<CLayer*>(layer);
    // A layer of another kind and a paint layer without a paper image both end up with a paper
    // width of 0.
    const CImage8* paper = paint ? paint->GetPaperImage() : nullptr;
    out.push_back({std::u16string(layer->GetName().Text()), layer->GetOpacity(),
                   layer->GetVisible(), layer->GetBlendMode(), layer->GetLockAll(),
                   paper ? paper->GetWidth() : 0, layer->IsEmpty()});
  }
  return out;
}

// Two painted layers with names and settings, the upper one on a paper of its own.
void PaintedLayers(FakeDocumentEngine& source) {
  Layers(source, {u"Ground", u"Wash"});
  CLayerManager& layers = source.canvas.GetLayerManager();
  for (int32_t i = 0; i < 2; ++i) {
    auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(i));
    ASSERT_NE(layer, nullptr);
    CPaintCellMap::CPaintCellTile* tile = layer->Cells().GetTile(0, 0);
    ASSERT_NE(tile, nullptr);
    // Paints every third cell from 0 to 117, so painted and bare cells alternate within the tile.
    for (int32_t k = 0; k < 40; ++k) tile->cells[k * 3] = {0xFF406080u, 120, 4, 2};
  }
  CLayerBase* wash = layers.GetLayer(1);
  wash->SetOpacity(0.5f);
  wash->SetBlendMode(7);
  wash->SetLockAll(1);
  CImage8 grain(16, 8);
  uint8_t* first = nullptr;
  ASSERT_EQ(grain.LockAll(&first), kStatusOk);
  // The values wrap at 256, for example pixel 86 gives 258 and is stored as 2.
  for (int32_t i = 0; i < 16 * 8; ++i) first[i] = static_cast<uint8_t>(i * 3);
  ASSERT_EQ(grain.UnlockAll(), kStatusOk);
  // The lock is lifted while the paper is set and then put back, so the layer is saved both locked
  // and with its paper.
  wash->SetLockAll(0);
  ASSERT_EQ(dynamic_cast<CLayer*>(wash)->SetPaperImage(&grain), kStatusOk);
  wash->SetLockAll(1);
}

// A paint layer whose plane count is 0 or below has no paint; its name, properties and paper
// are read, kept and saved again, and no record counts as lost.
TEST(PaintingFileMends, PaintLayersWithoutPlanesKeepNamePropertiesAndPaper) {
  FakeDocumentEngine source;
  PaintedLayers(source);
  Bytes file = Save(source, kContentHeader | kContentLayers);
  const std::vector<Record> layers = OfTag(file, kPaintLayerRecordTag);
  ASSERT_EQ(layers.size(), 2u);
  // The later one first: the earlier one keeps its place.
  ASSERT_TRUE(testsupport::SetCountDropFollowing(file, layers[1].at, kLayerPlaneCountTag, -5, 5));
  ASSERT_TRUE(testsupport::SetCountDropFollowing(file, layers[0].at, kLayerPlaneCountTag, 0, 5));
  FakeDocumentEngine target;
  ASSERT_EQ(ReadInto(target, file), kStatusOk);
  EXPECT_TRUE(target.reports.empty());
  // Both layers come back empty because their planes were dropped, while Wash keeps its opacity,
  // blend mode, lock and 16-pixel paper.
  const std::vector<Kept> expected = {{u"Ground", 1.0f, 1, 0, 0, 0, true},
                                      {u"Wash", 0.5f, 1, 7, 1, 16, true}};
  EXPECT_EQ(KeptBy(target), expected);
  // Saved and read again: the same.
  const Bytes again = Save(target, kContentHeader | kContentLayers);
  FakeDocumentEngine second;
  ASSERT_EQ(ReadInto(second, again), kStatusOk);
  EXPECT_TRUE(second.reports.empty());
  EXPECT_EQ(KeptBy(second), expected);
}

// A layer's property container nested 20000 deep, each level ending apart from the one inside
// it, reads as the flat file does and saves the same bytes.
TEST(PaintingFileMends, PropertiesNested20000DeepReadAsTheFlatFile) {
  FakeDocumentEngine source;
  PaintedLayers(source);
  // Hidden is not the usual state, so the check further down can tell a property that was read
  // from one left at its default.
  source.canvas.GetLayerManager().GetLayer(1)->SetVisible(0);
  const Bytes flat = Save(source, kContentHeader | kContentLayers);
  const Record container = OfTag(flat, kLayerPaintContainerTag)[1];
  const auto begin = flat.begin() + static_cast<std::ptrdiff_t>(container.at);
  // The slice covers the container's 12-byte header and its payload. The container is a top-level
  // record, so no enclosing size has to be corrected when the longer one takes its place.
  const Bytes nestedContainer = testsupport::NestRecord(Bytes(begin, begin + 12 + container.size),
                                                        20000, kLayerNamePaddingTag);
  Bytes nested(flat.begin(), begin);
  nested.insert(nested.end(), nestedContainer.begin(), nestedContainer.end());
  nested.insert(nested.end(), begin + 12 + container.size, flat.end());
  FakeDocumentEngine fromFlat, fromNested;
  ASSERT_EQ(ReadInto(fromFlat, flat), kStatusOk);
  ASSERT_EQ(ReadInto(fromNested, nested), kStatusOk);
  EXPECT_TRUE(fromNested.reports.empty());
  // Checked against written-out values as well as against the flat file, since two reads that both
  // lost the properties would still equal each other.
  EXPECT_EQ(KeptBy(fromNested)[1], (Kept{u"Wash", 0.5f, 0, 7, 1, 16, false}));
  EXPECT_EQ(KeptBy(fromNested), KeptBy(fromFlat));
  // The saved bytes also cover the painted cells, of which Kept only notes whether there are any.
  EXPECT_EQ(Save(fromNested, kContentHeader | kContentLayers),
            Save(fromFlat, kContentHeader | kContentLayers));
}

}  // namespace mends
}  // namespace ptgtest
