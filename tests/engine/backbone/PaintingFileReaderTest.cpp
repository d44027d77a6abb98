/*
 * Exercises opening painting files, from a full round trip to cut, foreign, older and rearranged
 * ones. Most tests save a source engine to bytes, edit or recombine its records with the helpers,
 * and read the result into a second engine whose starting state differs, so what changed must have
 * come from the file. A file with a header record starts a new painting; one without it is read
 * into the painting already open, which several tests use to watch layers being filled in place.
 * Problems inside records are expected as reports on the engine, while the returned status is kept
 * for failures that end the read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PaintingFileFakes.h"
#include "engine/backbone/document/ProjectFileReader.h"

namespace ptgtest {
namespace {

// The size passed is the number of bytes given, so a shortened file is offered as if it were
// whole. Info and canvas are the engine's own.
gCStatus Read(FakeDocumentEngine& engine, const Bytes& bytes, const char16_t* name = u"P") {
  gCMemFile file;
  MemoryOf(bytes, &file);
  return ReadProjectIntoCanvas(engine, &file, static_cast<int64_t>(bytes.size()), gCString(name),
                               &engine.info, &engine.canvas);
}

// Takes header and payload together, ready to be appended to another file. The record must lie
// wholly inside the file.
Bytes RecordBytes(const Bytes& file, const Record& r) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(r.at),
               file.begin() + static_cast<std::ptrdiff_t>(r.at + 12 + static_cast<size_t>(r.size)));
}

// The header lines and the version of a file.
Bytes Prefix(const Bytes& file) {
  // The first record's offset marks the end of the prefix; a file without records is returned
  // whole.
  const std::vector<Record> records = Records(file);
  const size_t end = records.empty() ? file.size() : records[0].at;
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
}

void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes Int32Record(uint32_t tag, int32_t v) {
  gCMemFile m;
  EXPECT_EQ(WriteChunkInt32(&m, tag, v), kStatusOk);
  return Bytes(m.GetData(), m.GetData() + m.GetSize());
}

// The number added is a single digit, so this works for up to ten layers. Layers already there are
// renamed, and those from count upwards are left alone.
void NameLayers(FakeDocumentEngine& engine, int32_t count, const char16_t* stem) {
  CLayerManager& layers = engine.canvas.GetLayerManager();
  while (layers.GetLayerCount() < count)
    ASSERT_EQ(layers.AddLayer(0, 0, kLayerPaint, layers.GetLayerCount(), 0), kStatusOk);
  for (int32_t i = 0; i < count; ++i) {
    std::u16string name = stem;
    name += static_cast<char16_t>(u'0' + i);
    ASSERT_EQ(layers.GetLayer(i)->SetName(gCString(name.c_str())), kStatusOk);
  }
}

std::u16string NameOf(FakeDocumentEngine& engine, int32_t i) {
  CLayerBase* layer = engine.canvas.GetLayerManager().GetLayer(i);
  return layer ? std::u16string(layer->GetName().Text()) : u"<none>";
}

void Paint(FakeDocumentEngine& engine, int32_t index, uint32_t colour) {
  auto* layer = dynamic_cast<CLayer*>(engine.canvas.GetLayerManager().GetLayer(index));
  ASSERT_NE(layer, nullptr);
  CPaintCellMap::CPaintCellTile* tile = layer->Cells().GetTile(0, 0);
  ASSERT_NE(tile, nullptr);
  // Every third cell from 0 to 117 is filled, so painted and bare cells alternate in the first
  // tile.
  for (int32_t i = 0; i < 40; ++i) tile->cells[i * 3] = {colour, 300, 6, 9};
}

TEST(PaintingFileReader, SaveOpenSaveGivesTheSameBytes) {
  FakeDocumentEngine first;
  first.info.name = gCString(u"Round");
  NameLayers(first, 3, u"Layer ");
  Paint(first, 1, 0xFF336699);
  // The settings from here on are moved off the fake engine's defaults, so that equal bytes at the
  // end cannot come from values that were never read.
  first.colours.metallic = 0.25f;
  first.realBlending = 1;
  first.units = 2;
  first.current = first.FindTool(4902);
  first.canvas.GetLayerManager().SetCurrentIndex(2);
  const Bytes saved = Save(first, kProjectContentAll);

  FakeDocumentEngine second;
  ASSERT_EQ(Read(second, saved, u"Round"), kStatusOk);
  EXPECT_TRUE(second.reports.empty());
  EXPECT_EQ(second.canvas.GetLayerManager().GetLayerCount(), 3);
  EXPECT_EQ(second.colours.metallic, 0.25f);
  EXPECT_EQ(second.units, 2u);
  EXPECT_EQ(second.current, second.FindTool(4902));
  // Comparing whole files also covers values the checks above do not name, such as the painted
  // cells and the current layer.
  EXPECT_EQ(Save(second, kProjectContentAll), saved);
}

TEST(PaintingFileReader, LoadScaleHoldsUntilTheHeaderRecord) {
  FakeDocumentEngine source;
  source.stencils = 1;
  Bytes file = Save(source, kContentStencils);
  const Bytes stencil = RecordBytes(file, Records(file)[0]);
  const Bytes withHeader = Save(source, kContentHeader);
  // The file is now stencil, header, stencil: the same record once on each side of the header.
  Append(file, RecordBytes(withHeader, Records(withHeader)[0]));
  Append(file, stencil);

  FakeDocumentEngine target;
  CProjectInfo info;
  // Starting from 0, so the 120 found at the end must have been read from the header record.
  info.width = 0;
  info.height = 0;
  gCMemFile stream;
  MemoryOf(file, &stream);
  ASSERT_EQ(LoadProjectIntoCanvas(target, &stream, static_cast<int64_t>(file.size()), 2.0f, &info,
                                  &target.canvas),
            kStatusOk);
  ASSERT_EQ(target.reads.size(), 2u);
  // The scale of 2 passed in applies to the first stencil. The header record puts it back to 1 for
  // the second, and it stays there after the read.
  EXPECT_EQ(target.reads[0].loadScale, 2.0f);
  EXPECT_EQ(target.reads[1].loadScale, 1.0f);
  EXPECT_EQ(GetProjectReadState().loadScale, 1.0f);
  EXPECT_EQ(info.width, 120u);
}

// A header of a size no canvas holds ends reading quietly, before anything is read; every size a
// painting can have opens, a cropped one below 50 pixels too.
TEST(PaintingFileReader, HeaderOutsideTheSizesEndsReadingQuietly) {
  const struct {
    uint32_t width, height;
    bool opens;
  } cases[] = {{40, 60, true}, {5, 5, true},   {1, 32000, true},
               {0, 60, false}, {60, 0, false}, {32001, 60, false}};
  for (const auto& c : cases) {
    FakeDocumentEngine source;
    // Only the info is changed, not the source's canvas, so sizes a canvas would refuse can still
    // be written into the header.
    source.info.width = c.width;
    source.info.height = c.height;
    source.colours.metallic = 0.75f;
    const Bytes file = Save(source, kContentHeader | kContentColours);
    FakeDocumentEngine target;
    EXPECT_EQ(Read(target, file), kStatusOk) << c.width << " x " << c.height;
    EXPECT_EQ(target.newPaintings, c.opens ? 1 : 0) << c.width << " x " << c.height;
    // The colours tell whether reading went past the header: 0.75 when it did, and the target's
    // initial 0 when it stopped there.
    EXPECT_EQ(target.colours.metallic, c.opens ? 0.75f : 0.0f) << c.width << " x " << c.height;
    if (c.opens) {
      EXPECT_EQ(target.info.width, c.width);
      EXPECT_EQ(target.info.height, c.height);
    }
    EXPECT_TRUE(target.reports.empty());
  }
}

TEST(PaintingFileReader, RasterCopyMarkSkipsOneLayerRecord) {
  FakeDocumentEngine source;
  NameLayers(source, 2, u"S");
  const Bytes layers = Save(source, kContentLayers);
  const std::vector<Record> r = Records(layers);  // 3086 3302 3086 3302 308B
  ASSERT_EQ(r.size(), 5u);
  Bytes file = Prefix(layers);
  Append(file, RecordBytes(layers, r[0]));
  Append(file, RecordBytes(layers, r[1]));
  // The mark makes the layer record after it be passed over, so the count stays at one even though
  // the file holds two.
  Append(file, Int32Record(0xFF003480, 1));
  Append(file, RecordBytes(layers, r[2]));
  // This repeats the first layer's container instead of the second's, so the name stays S0 if it
  // is applied to the layer read before.
  Append(file, RecordBytes(layers, r[1]));
  FakeDocumentEngine target;
  NameLayers(target, 1, u"T");
  ASSERT_EQ(Read(target, file), kStatusOk);
  EXPECT_EQ(target.canvas.GetLayerManager().GetLayerCount(), 1);
  EXPECT_EQ(NameOf(target, 0), u"S0");
}

TEST(PaintingFileReader, ThreeLayersFillFiveInPlace) {
  FakeDocumentEngine source;
  NameLayers(source, 3, u"A");
  const Bytes file = Save(source, kContentLayers);
  // Without a header no new painting is started, so the five layers stay. The three from the file
  // overwrite the lowest ones, and B3 and B4 keep their names.
  FakeDocumentEngine target;
  NameLayers(target, 5, u"B");
  ASSERT_EQ(Read(target, file), kStatusOk);
  ASSERT_EQ(target.canvas.GetLayerManager().GetLayerCount(), 5);
  const std::u16string expected[] = {u"A0", u"A1", u"A2", u"B3", u"B4"};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(NameOf(target, i), expected[i]) << i;
}

TEST(PaintingFileReader, SmallLayerIsReportedOnceAndReadingGoesOn) {
  // The target is 120 x 90, and with no header in the file nothing makes the sizes agree. Both
  // layers are therefore wrong, yet a single report is expected.
  FakeDocumentEngine source(60, 60);
  NameLayers(source, 2, u"A");
  Paint(source, 0, 0xFF0000FF);
  Paint(source, 1, 0xFF00FF00);
  source.canvas.GetLayerManager().SetCurrentIndex(1);
  const Bytes file = Save(source, kContentLayers);
  FakeDocumentEngine target;
  NameLayers(target, 2, u"B");
  ASSERT_EQ(Read(target, file), kStatusOk);
  ASSERT_EQ(target.reports.size(), 1u);
  EXPECT_EQ(target.reports[0], kStatusReadWrite);
  EXPECT_EQ(target.canvas.GetLayerManager().GetCurrentIndex(), 1);
  EXPECT_EQ(target.canvas.GetLayerManager().GetLayerCount(), 2);
}

TEST(PaintingFileReader, PresetChoiceNeedsThreeParts) {
  FakeDocumentEngine source(120, 90, false);
  source.presets = {{7, gCString(u"Cat"), gCString(u"Item")}};
  Bytes file = Save(source, kContentTools);
  gCMemFile two;
  // Has a number and a category but no item. The text is 7 units long, stored in 14 bytes, and
  // must add no second choice next to the complete one from the save.
  const std::u16string text = u"7|Cat\r\n";
  ASSERT_EQ(WriteChunkHeader(&two, 0xFF004582, static_cast<int64_t>(text.size() * 2)), kStatusOk);
  ASSERT_EQ(two.WriteBytes(text.data(), text.size() * 2), kStatusOk);
  Append(file, Bytes(two.GetData(), two.GetData() + two.GetSize()));
  FakeDocumentEngine target(120, 90, false);
  ASSERT_EQ(Read(target, file), kStatusOk);
  ASSERT_EQ(target.selected.size(), 1u);
  EXPECT_EQ(target.selected[0].collectionId, 7);
  EXPECT_TRUE(target.selected[0].category == gCString(u"Cat"));
  EXPECT_TRUE(target.selected[0].item == gCString(u"Item"));
}

TEST(PaintingFileReader, TruncationAtAndInsideEveryRecord) {
  FakeDocumentEngine source;
  NameLayers(source, 2, u"L");
  Paint(source, 0, 0xFF102030);
  source.references = 1;
  source.stencils = 1;
  const Bytes file = Save(source, kProjectContentAll);
  for (const Record& r : Records(file)) {
    // Three cuts for each record: at its start, within the size field of its header, and halfway
    // through its payload. A record at 100 with a size of 8 is cut at 100, 105 and 116.
    for (size_t cut : {r.at, r.at + 5, r.at + 12 + static_cast<size_t>(r.size) / 2}) {
      if (cut >= file.size()) continue;
      const Bytes shorter(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
      FakeDocumentEngine target;
      EXPECT_EQ(Read(target, shorter), kStatusOk) << cut;
      // A file that ends exactly where a record would start is merely shorter and gives no report.
      // Any other cut leaves a broken record, which is reported once.
      const bool inside = cut != r.at;
      EXPECT_EQ(target.reports.size(), inside ? 1u : 0u) << std::hex << r.tag << " at " << cut;
      // The read state is shared, not part of the engine, so it is checked right after the read it
      // describes.
      EXPECT_EQ(GetProjectReadState().truncated, inside ? 1u : 0u);
    }
  }
}

TEST(PaintingFileReader, FailingNewPaintingLeavesTheOpenPaintingAlone) {
  FakeDocumentEngine source;
  NameLayers(source, 3, u"New");
  source.colours.metallic = 0.5f;
  const Bytes file = Save(source, kProjectContentAll);
  FakeDocumentEngine target;
  NameLayers(target, 2, u"Old");
  // The refusal's status comes back from the read unchanged, and neither the layers nor the
  // colours of the file may have been applied by then.
  target.failNewPainting = kStatusNoMemory;
  EXPECT_EQ(Read(target, file), kStatusNoMemory);
  EXPECT_EQ(target.canvas.GetLayerManager().GetLayerCount(), 2);
  EXPECT_EQ(NameOf(target, 0), u"Old0");
  EXPECT_EQ(target.colours.metallic, 0.0f);
}

TEST(PaintingFileReader, ForeignHeaderLinesAreRefused) {
  FakeDocumentEngine source;
  Bytes file = Save(source, kContentHeader);
  Bytes other = file;
  other[31] = 'X';  // the creator line's first letter
  FakeDocumentEngine target;
  EXPECT_EQ(Read(target, other), kStatusInvalidFile);
  other = file;
  other[0] = 'q';
  EXPECT_EQ(Read(target, other), kStatusInvalidFile);
  // An empty file has no lines to compare and gives a different status from one whose lines are
  // wrong.
  EXPECT_EQ(Read(target, Bytes()), kStatusFailure);
  // The one target served all three reads, so this covers each of them.
  EXPECT_EQ(target.newPaintings, 0);
}

// An older file's layers carried the paper as values: layer 0's become the canvas paper, a
// later layer's a paint layer of that paper below it.
TEST(PaintingFileReader, OlderPaperValuesBecomeCanvasPaperAndPaperLayers) {
  FakeDocumentEngine source;
  NameLayers(source, 2, u"Old");
  Bytes file = Prefix(Save(source, kContentHeader));
  const uint32_t older = 0x00020000;
  // The version is the last 4 bytes of the prefix. Overwriting it makes the reader treat the
  // layers appended below as coming from an older file.
  std::memcpy(&file[file.size() - 4], &older, 4);
  const Bytes header = Save(source, kContentHeader);
  Append(file,
         Bytes(header.begin() + static_cast<std::ptrdiff_t>(Records(header)[0].at), header.end()));
  for (int32_t i = 0; i < 2; ++i) {
    gCMemFile layer;
    ASSERT_EQ(source.canvas.GetLayerManager().GetLayer(i)->WriteFile(&layer, 1, nullptr, nullptr),
              kStatusOk);
    Append(file, Bytes(layer.GetData(), layer.GetData() + layer.GetSize()));
  }
  FakeDocumentEngine target;
  ASSERT_EQ(Read(target, file), kStatusOk);
  CLayerManager& layers = target.canvas.GetLayerManager();
  // Two layers were written, and the third is the paper of the upper one, placed between them at
  // index 1.
  ASSERT_EQ(layers.GetLayerCount(), 3);
  EXPECT_EQ(NameOf(target, 0), u"Old0");
  EXPECT_EQ(NameOf(target, 2), u"Old1");
  auto* paper = dynamic_cast<CLayer*>(layers.GetLayer(1));
  ASSERT_NE(paper, nullptr);
  // The top byte is the alpha, so the paper layer has to be fully opaque at that point.
  EXPECT_EQ(paper->Cells().SampleColour(5, 5) >> 24, 0xFFu);
  // Setting the alpha bits changes nothing only if they were all set already, so this checks that
  // the canvas paper is opaque, whatever its colour.
  EXPECT_EQ(layers.GetPaperColour() | 0xFF000000u, layers.GetPaperColour());
}

TEST(PaintingFileReader, ColoursSaveTheSameAfterAnOpen) {
  for (uint32_t packed : {0xFF650053u, 0xFF010203u, 0xFFFE7F01u, 0xFFC6FF00u}) {
    FakeDocumentEngine first(120, 90, false);
    SetColourFromPacked(&first.colours.first, packed);
    // The second colour is the inverse with the alpha kept full: 0xFF650053 gives 0xFF9AFFAC. It
    // differs from the first, so swapping the two would change the saved bytes.
    SetColourFromPacked(&first.colours.second, ~packed | 0xFF000000u);
    const Bytes saved = Save(first, kContentColours);
    FakeDocumentEngine second(120, 90, false);
    ASSERT_EQ(Read(second, saved), kStatusOk);
    EXPECT_EQ(PackColour(second.colours.first), packed);
    // The packed value alone could hide small drift in the stored form, so the whole colour record
    // has to come out the same.
    EXPECT_EQ(Save(second, kContentColours), saved) << std::hex << packed;
  }
}

TEST(PaintingFileReader, FileWithoutHeaderKeepsThePaintingsSize) {
  FakeDocumentEngine source;
  const Bytes file = Save(source, kContentColours | kContentResolution);
  FakeDocumentEngine target(300, 200);
  ASSERT_EQ(Read(target, file), kStatusOk);
  EXPECT_EQ(target.info.width, 300u);
  EXPECT_EQ(target.info.height, 200u);
  // Saved again, it opens again.
  FakeDocumentEngine again;
  // This save does include a header, taken from the info that was kept, so a canvas of 120 x 90
  // grows to 300 wide.
  ASSERT_EQ(Read(again, Save(target, kProjectContentAll)), kStatusOk);
  EXPECT_EQ(again.canvas.GetWidth(), 300);
}

}  // namespace
}  // namespace ptgtest
