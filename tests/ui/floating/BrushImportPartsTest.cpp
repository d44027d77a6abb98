// The brush import's reading by version, the preset file names, and the row clicks: brush
// files of versions 1, 2 and 6 made by our brush-file writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StickerCreatorSupport.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "support/PSBrushWriter.h"
#include "ui/floating/stickers/BrushImportParts.h"

namespace {

namespace bw = psbrushwriter;
namespace fs = std::filesystem;

// Width, height and pixel count must agree: SquareTip(6, 200) holds 36 bytes of 200.
bw::Tip SquareTip(int32_t side, uint8_t value) {
  bw::Tip tip;
  tip.width = tip.height = side;
  tip.pixels.assign(static_cast<size_t>(side * side), value);
  return tip;
}

// Writing leaves the position at the end, so the file is rewound for the reader to start at the
// version bytes. The returned pointer is the caller's own file, which must outlive the reading.
gCMemFile* BrushStream(const std::vector<uint8_t>& bytes, gCMemFile& file) {
  EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), 0u);
  EXPECT_EQ(file.Rewind(), 0u);
  return &file;
}

// Copies into a std::string, because the UTF-8 text is a temporary that ends with this statement.
std::string Text(const gCString& text) { return text.ToUtf8().CStr(); }

// The last argument of ReadBrushStream is the stem for brushes without a name. The number behind
// it is the place in the list, so after the named Leaf the next one is Soft002 and not Soft001. A
// version that is refused leaves the list empty.
TEST(BrushImportParts, EachVersionGoesToItsReaderAndOthersAreInvalid) {
  bw::Brush sampled;
  sampled.tip = SquareTip(6, 200);
  bw::Brush named = sampled;
  named.name = u"Leaf";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    gCStatus status;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"version 1", bw::WriteV1(1, {sampled, sampled}), kStatusOk, {"Soft001", "Soft002"}},
      {"version 2 keeps its names",
       bw::WriteV1(2, {named, sampled}),
       kStatusOk,
       {"Leaf", "Soft002"}},
      {"version 6", bw::WriteV6(1, {SquareTip(5, 90)}), kStatusOk, {"Soft001"}},
      {"version 5", {0, 5, 0, 1}, kStatusInvalidFile, {}},
      {"version 0", {0, 0}, kStatusInvalidFile, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCMemFile file;
    PSBrushList brushes;
    EXPECT_EQ(
        brush_import::ReadBrushStream(BrushStream(c.bytes, file), &brushes, gCString(u"Soft")),
        c.status);
    // A wrong count must stop the test here, since the loop below indexes c.names by the brushes
    // that were read.
    ASSERT_EQ(brushes.size(), c.names.size());
    for (size_t i = 0; i < brushes.size(); ++i) EXPECT_EQ(Text(brushes[i].name), c.names[i]);
  }
}

TEST(BrushImportParts, AFileIsReadUnderItsOwnNameAndAMissingOneIsAnEmptyList) {
  stickcreate::ScratchFolder folder("brushes");
  const fs::path path = folder.Path("Pencils.abr");
  bw::Brush sampled;
  sampled.tip = SquareTip(4, 255);
  const std::vector<uint8_t> bytes = bw::WriteV1(1, {sampled});
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // file is made read-only and read.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  PSBrushList brushes;
  ASSERT_EQ(brush_import::ReadBrushFile(gCFRef(stickcreate::Utf8Text(path.string())), &brushes),
            0u);
  ASSERT_EQ(brushes.size(), 1u);
  EXPECT_EQ(Text(brushes[0].name), "Pencils001");
  ASSERT_NE(brushes[0].tip, nullptr);
  EXPECT_EQ(brushes[0].tip->GetWidth(), 4);
  // The list still holds the Pencils brush, so the empty result shows that a missing file clears
  // it and is no error.
  const gCFRef missing(stickcreate::Utf8Text(folder.Path("None.abr").string()));
  EXPECT_EQ(brush_import::ReadBrushFile(missing, &brushes), 0u);
  EXPECT_TRUE(brushes.empty());
}

TEST(BrushImportParts, BrushNamesBecomePresetFilesAndTakenOnesAreNumbered) {
  struct Case {
    const char16_t* name;
    const char* cleaned;
  };
  // Path and wildcard characters, quotes, percent signs and dots are dropped, while spaces stay,
  // even at the ends. A name made up of such characters comes out empty.
  const Case cases[] = {{u"Leaf", "Leaf"},    {u"../../Soft", "Soft"}, {u"a\\b:c/d", "abcd"},
                        {u"\"Big?\"", "Big"}, {u"%Tip|.", "Tip"},      {u" Wide ", " Wide "},
                        {u"<>", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(Text(brush_import::CleanPresetName(gCString(c.name))), c.cleaned);
  stickcreate::ScratchFolder folder("presets");
  gCFolderRef into;
  ASSERT_EQ(into.SetPath(stickcreate::Utf8Text(folder.Root().string() + "/")), 0u);
  const gCString extension(u".kpr");
  std::vector<std::string> made;
  // PickPresetFile goes by the files in the folder, so each round must create the file it was
  // given before asking again; otherwise all three answers would be Leaf.kpr.
  for (int i = 0; i < 3; ++i) {
    gCFPath path;
    ASSERT_EQ(brush_import::PickPresetFile(into, gCString(u"Leaf"), extension, &path), 0u);
    gCString text;
    path.GetPath(&text);
    std::ofstream(Text(text)) << "preset";
    made.push_back(fs::path(Text(text)).filename().string());
  }
  EXPECT_EQ(made, (std::vector<std::string>{"Leaf.kpr", "Leaf 1.kpr", "Leaf 2.kpr"}));
  // Fills the numbers 3 to 499. Together with the three files above, the plain name and 1 to 499
  // are then taken, and the search gives up instead of going on.
  for (int n = 3; n < 500; ++n)
    std::ofstream(folder.Path(("Leaf " + std::to_string(n) + ".kpr").c_str())) << "x";
  gCFPath none;
  EXPECT_EQ(brush_import::PickPresetFile(into, gCString(u"Leaf"), extension, &none),
            kStatusTargetExists);
  // An empty name, which cleaning "<>" produces, is refused before any file is chosen.
  EXPECT_EQ(brush_import::PickPresetFile(into, gCString(), extension, &none), kStatusBadParameter);
}

// These are the rules behind the pane's clicks, tested on a plain vector of flags. Shift keeps
// just the range up to its anchor: with 2 and 9 picked, a click on 7 gives 2 to 7 and drops 9.
TEST(BrushImportParts, ClicksSelectRowsAsTheKeysHeldSay) {
  struct Case {
    const char* what;
    std::vector<int> before;
    int clicked;
    bool ctrl, shift;
    std::vector<int> after;
  };
  const Case cases[] = {
      {"shift: the anchor above wins", {2, 9}, 7, false, true, {2, 3, 4, 5, 6, 7}},
      {"shift: the anchor below when none above", {9}, 7, false, true, {7, 8, 9}},
      {"shift with none selected", {}, 7, false, true, {7}},
      {"ctrl toggles on", {2}, 5, true, false, {2, 5}},
      {"ctrl toggles off", {2, 5}, 5, true, false, {2}},
      {"plain click selects one", {1, 2, 3}, 6, false, false, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<bool> rows(10, false);
    for (int i : c.before) rows[static_cast<size_t>(i)] = true;
    brush_import::ClickRow(&rows, c.clicked, c.ctrl, c.shift);
    std::vector<int> picked;
    // Walks the rows upwards, so the picked indexes come out in the ascending order that the table
    // uses.
    for (int i = 0; i < 10; ++i)
      if (rows[static_cast<size_t>(i)]) picked.push_back(i);
    EXPECT_EQ(picked, c.after);
  }
  std::vector<bool> none;
  brush_import::ClickRow(&none, 0, false, true);  // an empty list is left as it is
  EXPECT_TRUE(none.empty());
}

}  // namespace
