// The sample sheets the build wrote into the program's sticker library, read back as the
// program reads them: the library's file test, the summary and the full reader, against the
// art they were written from. One golden shows the three stored previews.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "StickerTestSupport.h"
#include "content/stickers/detail/StickerDrawing.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/codecs/ImageFiles.h"
#include "support/GoldenImage.h"

namespace samplesheets {
namespace {

struct SampleSheet {
  const char* name;
  uint32_t dropShadow;
  std::vector<int32_t> slots;
};

const SampleSheet kSheets[] = {
    {"Leaves", 1, {4, 5, 6}},
    {"Stars", 1, {4, 5, 6, 7}},
    {"Drops", 0, {4, 5, 6}},
};
constexpr int32_t kStickers = 6;
constexpr int32_t kCell = 64;

gCFRef Ref(const std::string& path) {
  gCString text;
  EXPECT_EQ(text.AssignUtf8(path.c_str()), 0u);
  return gCFRef(text);
}

// In the folder the library scans: the colon path of the packed string 233 under the program
// folder, which holds the Resources folder.
std::string SheetPath(const char* name) {
  gCString text;
  GetAppString(&text, 233, 0);
  const gCByteString bytes = text.ToUtf8();
  std::string folder(bytes.CStr(), bytes.Size());
  std::replace(folder.begin(), folder.end(), ':', '/');
  return std::string(testpaths::kBuiltResources) + "/../" + folder + "Samples/" + name + ".stk";
}

std::string ArtPath(const char* sheet, int32_t index, int32_t slot) {
  return std::string(testpaths::kResourceSources) + "/stickers/" + sheet + "/" +
         std::to_string(index) + "_" + std::to_string(slot) + ".png";
}

// The whole sheet, as the library loads one on first use.
void ReadSample(const char* name, CStickerSheet* sheet) {
  const gCFRef ref = Ref(SheetPath(name));
  gCFile file;
  ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "sheet not written";
  ASSERT_EQ(sheet->Read(&file), 0u);
  (void)file.Close();  // read only
}

// The id line of the sheet's source, as 16 bytes.
std::vector<uint8_t> SourceId(const char* sheet) {
  std::ifstream in(std::string(testpaths::kResourceSources) + "/stickers/" + sheet + ".sheet");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("id ", 0) != 0 || line.size() != 35) continue;
    std::vector<uint8_t> id;
    for (size_t i = 0; i < 16; ++i)
      id.push_back(uint8_t(std::stoi(line.substr(3 + 2 * i, 2), nullptr, 16)));
    return id;
  }
  return {};
}

// The packed string table, so the header line is the program's own.
class PackedStrings {
 public:
  PackedStrings() {
    InstallImageCodecs();
    (void)EnumerateImageCodecs();  // the tables were filled by an earlier test when this fails
    const gCFRef ref = Ref(std::string(testpaths::kBuiltResources) + "/system.bsf");
    gCFile file;
    EXPECT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "packed strings missing";
    EXPECT_EQ(strings_.Load(&file, 1), 0u);
    (void)file.Close();  // read only
    AppResourceSet set;
    set.strings = &strings_;
    SetAppResources(&set);
  }
  ~PackedStrings() { SetAppResources(nullptr); }

 private:
  gCStringTable strings_;
};

class SampleSheets : public ::testing::Test {
 protected:
  PackedStrings strings_;
};

TEST_F(SampleSheets, EveryFileReadsBackWithTheStickersItWasWrittenFrom) {
  std::vector<std::vector<uint8_t>> ids;
  for (const SampleSheet& want : kSheets) {
    SCOPED_TRACE(want.name);
    const gCFRef ref = Ref(SheetPath(want.name));
    gCFile file;
    ASSERT_EQ(file.OpenExisting(&ref, FileAccessMode::kRead), 0u) << "sheet not written";
    EXPECT_TRUE(IsStickerSheetFile(&file));
    EXPECT_EQ(IsStickerSheetStream(&file), 1u);

    // The library lists the file by its summary first.
    ASSERT_EQ(file.Seek(0), 0u);
    StickerSheetSummary summary;
    ASSERT_EQ(CStickerSheet::ReadSummary(&file, &summary), 0u);
    std::unique_ptr<CImage> summaryImage(summary.sheetImage);
    EXPECT_EQ(summary.sheetSize.x, 3 * kCell);
    EXPECT_EQ(summary.sheetSize.y, 2 * kCell);
    ASSERT_NE(summaryImage, nullptr);
    EXPECT_EQ(summaryImage->GetWidth(), 3 * kCell);

    ASSERT_EQ(file.Seek(0), 0u);
    CStickerSheet sheet;
    ASSERT_EQ(sheet.Read(&file), 0u);
    (void)file.Close();  // read only
    const std::vector<uint8_t> id(sheet.GetId(), sheet.GetId() + 16);
    EXPECT_EQ(id, SourceId(want.name)) << "the id is the source's, the same on every build";
    EXPECT_EQ(std::memcmp(summary.id, sheet.GetId(), 16), 0);
    ids.push_back(id);
    EXPECT_EQ(sheet.GetName(),
              gCString(std::u16string(want.name, want.name + std::strlen(want.name)).c_str()));
    EXPECT_EQ(sheet.GetDropShadow(), want.dropShadow);
    EXPECT_EQ(sheet.GetGrid().x, 3);
    EXPECT_EQ(sheet.GetGrid().y, 2);
    EXPECT_EQ(sheet.GetStickerSize().x, kCell);
    EXPECT_EQ(sheet.GetStickerSize().y, kCell);
    ASSERT_NE(sheet.GetSheetImage(), nullptr);
    EXPECT_EQ(sticktest::Pixels(sheet.GetSheetImage()), sticktest::Pixels(summaryImage.get()));
    ASSERT_EQ(sheet.GetStickerCount(), kStickers);

    for (int32_t i = 0; i < kStickers; ++i) {
      SCOPED_TRACE(i);
      CSticker* sticker = sheet.GetSticker(i);
      ASSERT_NE(sticker, nullptr);
      EXPECT_TRUE(sticker->HasImage());
      EXPECT_NEAR(sticker->GetSheetPosition().x, ((i % 3) + 0.5f) / 3.0f, 1e-5f);
      EXPECT_NEAR(sticker->GetSheetPosition().y, ((i / 3) + 0.5f) / 2.0f, 1e-5f);
      for (int32_t slot = 0; slot < CSticker::kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        CImageBase* image = sticker->GetImage(slot);
        const bool written =
            std::find(want.slots.begin(), want.slots.end(), slot) != want.slots.end();
        ASSERT_EQ(image != nullptr, written);
        if (!written) continue;
        EXPECT_EQ(image->GetBitsPerPixel(), slot == 4 ? 32u : 8u);
        // Slot for slot the art itself: the writer kept every pixel.
        std::unique_ptr<CImageBase> art(slot == 4 ? static_cast<CImageBase*>(new CImage())
                                                  : static_cast<CImageBase*>(new CImage8()));
        ASSERT_EQ(LoadImageFromFile(Ref(ArtPath(want.name, i, slot)), art.get()), 0u);
        if (slot == 4)
          EXPECT_EQ(sticktest::Pixels(image), sticktest::Pixels(art.get()));
        else
          EXPECT_EQ(sticktest::Pixels8(image), sticktest::Pixels8(art.get()));
      }
    }
  }
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_NE(ids[1], ids[2]);
  EXPECT_NE(ids[0], ids[2]);
}

// What the art promises the drawing: soft edges and see-through drops, full metal on the
// first stars and none on the painted ones.
TEST_F(SampleSheets, TheArtCarriesAlphaShineAndMetal) {
  struct Case {
    const char* sheet;
    int32_t index;
    int32_t slot;
    bool hasFull;     // some pixel at 255
    bool hasPartial;  // some pixel strictly between 0 and 255
  };
  const Case cases[] = {
      {"Drops", 0, 4, true, true},    // alpha: a clear rim over a see-through body
      {"Leaves", 2, 4, true, true},   // alpha: opaque with soft edges
      {"Stars", 0, 7, true, true},    // gold: full metal, falling off over the soft edge
      {"Stars", 3, 7, false, false},  // red paint: no metal at all
      {"Drops", 1, 6, true, true},    // shine peaking at the glare
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sheet) + " " + std::to_string(c.index) + "/" +
                 std::to_string(c.slot));
    CStickerSheet sheet;
    ASSERT_NO_FATAL_FAILURE(ReadSample(c.sheet, &sheet));
    ASSERT_NE(sheet.GetSticker(c.index), nullptr);
    CImageBase* image = sheet.GetSticker(c.index)->GetImage(c.slot);
    ASSERT_NE(image, nullptr);
    std::vector<uint32_t> values;
    if (c.slot == 4) {
      for (uint32_t p : sticktest::Pixels(image)) values.push_back(p >> 24);
    } else {
      for (uint8_t v : sticktest::Pixels8(image)) values.push_back(v);
    }
    const bool full = std::find(values.begin(), values.end(), 255u) != values.end();
    const bool partial =
        std::any_of(values.begin(), values.end(), [](uint32_t v) { return v > 0 && v < 255; });
    EXPECT_EQ(full, c.hasFull);
    EXPECT_EQ(partial, c.hasPartial);
    EXPECT_NE(values.front(), 255u) << "a sticker's corner is clear";
  }
}

// The three stored previews one under another, over checks so that their transparency shows.
TEST_F(SampleSheets, StoredPreviewsMatchTheGolden) {
  const int32_t width = 3 * kCell, height = 2 * kCell;
  CImage picture(width, 3 * height);
  CImNav to(&picture);
  int32_t top = 0;
  for (const SampleSheet& want : kSheets) {
    CStickerSheet sheet;
    ASSERT_NO_FATAL_FAILURE(ReadSample(want.name, &sheet));
    ASSERT_NE(sheet.GetSheetImage(), nullptr);
    CImNav from(sheet.GetSheetImage());
    ASSERT_EQ(from.GetWidth(), width);
    ASSERT_EQ(from.GetHeight(), height);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t check = ((x / 8 + y / 8) & 1) ? 0xFFB0B0B0u : 0xFF707070u;
        to.Row(top + y)[x] = stickerdraw::Over(check, from.Row(y)[x]);
      }
    top += height;
  }
  EXPECT_TRUE(
      golden::MatchesGolden(picture, std::string(testpaths::kGoldenDir) + "/sample_sheets.png"));
}

}  // namespace
}  // namespace samplesheets
