// Small paintings written by our writer, damaged in the test where needed, that the file's
// readers once got wrong.
#include <gtest/gtest.h>

#include <cstring>

#include "PaintingFileFakes.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "framework/image/CImage.h"

namespace ptgtest {
namespace mends {

gCStatus ReadInto(FakeDocumentEngine& engine, const Bytes& bytes) {
  gCMemFile file;
  MemoryOf(bytes, &file);
  return ReadProjectIntoCanvas(engine, &file, static_cast<int64_t>(bytes.size()), gCString(u"M"),
                               &engine.info, &engine.canvas);
}

void Layers(FakeDocumentEngine& engine, std::vector<std::u16string> names) {
  CLayerManager& layers = engine.canvas.GetLayerManager();
  while (layers.GetLayerCount() < static_cast<int32_t>(names.size()))
    ASSERT_EQ(layers.AddLayer(0, 0, kLayerPaint, layers.GetLayerCount(), 0), kStatusOk);
  for (size_t i = 0; i < names.size(); ++i)
    ASSERT_EQ(layers.GetLayer(static_cast<int32_t>(i))->SetName(gCString(names[i].c_str())),
              kStatusOk);
}

std::u16string Name(FakeDocumentEngine& engine, int32_t i) {
  CLayerBase* layer = engine.canvas.GetLayerManager().GetLayer(i);
  return layer ? std::u16string(layer->GetName().Text()) : u"<none>";
}

std::vector<Record> OfTag(const Bytes& file, uint32_t tag) {
  std::vector<Record> out;
  for (const Record& r : Records(file))
    if (r.tag == tag) out.push_back(r);
  return out;
}

// Replaces a sub-record of `outer` whole and keeps the outer size right.
void ReplaceInside(Bytes& file, const Record& outer, const Record& inner, const Bytes& with) {
  const auto from = file.begin() + static_cast<std::ptrdiff_t>(inner.at);
  file.erase(from, from + 12 + inner.size);
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(inner.at), with.begin(), with.end());
  const int64_t size = outer.size - (12 + inner.size) + static_cast<int64_t>(with.size());
  std::memcpy(&file[outer.at + 4], &size, 8);
}

Bytes NameRecord(const std::u16string& units) {
  Bytes b(12 + units.size() * 2);
  const uint32_t tag = kLayerNameTag;
  const int64_t size = static_cast<int64_t>(units.size() * 2);
  std::memcpy(&b[0], &tag, 4);
  std::memcpy(&b[4], &size, 8);
  if (!units.empty()) std::memcpy(&b[12], units.data(), units.size() * 2);
  return b;
}

TEST(PaintingFileMends, EmptyHeaderNameOpens) {
  FakeDocumentEngine source;
  source.info.name = gCString();
  const Bytes file = Save(source, kProjectContentScrap);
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
  const int64_t huge = 0x7FFFFFFF;
  std::memcpy(&file[layers[1].at + 12 + 4], &huge, 8);  // its surface record runs out of it
  FakeDocumentEngine target;
  ASSERT_EQ(ReadInto(target, file), kStatusOk);
  ASSERT_EQ(target.canvas.GetLayerManager().GetLayerCount(), 3);
  EXPECT_EQ(Name(target, 0), u"Bottom");
  EXPECT_EQ(Name(target, 2), u"Top");
  EXPECT_NE(Name(target, 1), u"Top");
  EXPECT_EQ(target.reports.size(), 1u);
}

TEST(PaintingFileMends, ScrapSaveKeepsLayerZerosPaperImage) {
  FakeDocumentEngine source;
  CImage8 grain(16, 8);
  uint8_t* first = nullptr;
  ASSERT_EQ(grain.LockAll(&first), kStatusOk);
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
  for (const Case& c : {Case{u"Abc", u"Abc"}, Case{u"", u""}}) {
    FakeDocumentEngine source;
    Layers(source, {u"Zero", u"Named"});
    source.canvas.GetLayerManager().GetLayer(1)->SetOpacity(0.5f);
    Bytes file = Save(source, kContentHeader | kContentLayers);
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
  bool patched = false;
  for (const Record& r : Inside(file, layer))
    if (r.tag == kLayerContentOffsetTag) {
      const float offset[2] = {5.0f, -3.0f};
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

}  // namespace mends
}  // namespace ptgtest
