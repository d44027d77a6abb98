// The build's reader of the sample sheets' sources: a good source makes a sheet ready to write,
// and each kind of bad line stops the build with the file and line named.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "StickerTestSupport.h"
#include "framework/core/gCFPath.h"
#include "framework/image/codecs/ImageFiles.h"
#include "tools/stickersheets/SheetSource.h"

namespace sheetsource {
namespace {

// The codec setup happens in the constructor of strings_, which runs before SetUp, so the PNG
// writer is ready when the art is saved there.
class SheetSourceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    // Tests within one process use the same folder in turn, each removing it in TearDown.
    folder_ = ::testing::TempDir() + "kv_sheetsource_" + std::to_string(getpid()) + "/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder_ + "'").c_str()), 0);
    // The art through our own PNG writer: a colour disc and a relief dome.
    std::unique_ptr<CImage> disc(sticktest::Disc(40, 0x3080D0));
    // Disc and Dome return images made with new, so the smart pointers free them when SetUp ends.
    // The dome has 8 bits per pixel, the depth expected of slot 5 after loading.
    std::unique_ptr<CImage8> dome(sticktest::Dome(40));
    ASSERT_EQ(SaveImageToFile(Ref(folder_ + "disc.png"), disc.get(), gCString(u"PNG"),
                              DefaultImageSaveParams),
              0u);
    ASSERT_EQ(SaveImageToFile(Ref(folder_ + "dome.png"), dome.get(), gCString(u"PNG"),
                              DefaultImageSaveParams),
              0u);
  }
  void TearDown() override { (void)std::system(("rm -rf '" + folder_ + "'").c_str()); }

  // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns void.
  static gCFRef Ref(const std::string& path) {
    gCString text;
    EXPECT_EQ(text.AssignUtf8(path.c_str()), 0u);
    return gCFRef(text);
  }
  // Each call overwrites the same test.sheet, the name the expected messages contain. The
  // temporary stream closes at the end of its statement, so the text is on disk before the path is
  // returned.
  std::string Source(const std::string& text) {
    const std::string path = folder_ + "test.sheet";
    std::ofstream(path) << text;
    return path;
  }

  sticktest::StickerStrings strings_;
  std::string folder_;
};

// The numbers fit the art: 80 x 40 in a 2 x 1 grid gives cells of 40 x 40, the side of both
// images. Positions are fractions of the sheet, so 0.25 and 0.75 of 80 put the centres at x = 20
// and x = 60. Only sticker 0 has relief.
constexpr char kGood[] =
    "# a comment\n"
    "name Blue Dots\n"
    "id 00112233445566778899aabbccddeeff\n"
    "shadow 0\n"
    "grid 2 1\n"
    "size 80 40\n"
    "sticker 0 0.25 0.5\n"
    "slot 4 disc.png\n"
    "slot 5 dome.png\n"
    "sticker 1 0.75 0.5\n"
    "slot 4 disc.png\n";

TEST_F(SheetSourceFiles, AGoodSourceMakesASheetWithItsPreview) {
  CStickerSheet sheet;
  std::string error;
  ASSERT_TRUE(ReadSheetSource(Source(kGood), &sheet, &error)) << error;
  EXPECT_EQ(sheet.GetName(), gCString(u"Blue Dots"));
  const uint8_t id[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(std::vector<uint8_t>(sheet.GetId(), sheet.GetId() + 16),
            std::vector<uint8_t>(id, id + 16));
  EXPECT_EQ(sheet.GetDropShadow(), 0u);
  EXPECT_EQ(sheet.GetGrid().x, 2);
  EXPECT_EQ(sheet.GetSheetSize().x, 80);
  EXPECT_EQ(sheet.GetSheetSize().y, 40);
  ASSERT_EQ(sheet.GetStickerCount(), 2);
  EXPECT_EQ(sheet.GetSticker(0)->GetSheetPosition().x, 0.25f);
  EXPECT_EQ(sheet.GetSticker(1)->GetSheetPosition().x, 0.75f);
  ASSERT_NE(sheet.GetSticker(0)->GetImage(5), nullptr);
  EXPECT_EQ(sheet.GetSticker(0)->GetImage(5)->GetBitsPerPixel(), 8u);
  EXPECT_EQ(sheet.GetSticker(1)->GetImage(5), nullptr);
  ASSERT_NE(sheet.GetSheetImage(), nullptr);
  EXPECT_EQ(sheet.GetSheetImage()->GetWidth(), 80);
  // The preview holds both discs: opaque at each sticker's centre, clear between them.
  const std::vector<uint32_t> preview = sticktest::Pixels(sheet.GetSheetImage());
  // Row 20 of a preview 80 wide starts at 20 * 80, and the top byte of a pixel is its alpha. Pixel
  // 0 is the corner of the left cell, about 27.6 pixels from a disc centre whose radius is 19.
  EXPECT_EQ(preview[20 * 80 + 20] >> 24, 255u);
  EXPECT_EQ(preview[20 * 80 + 60] >> 24, 255u);
  EXPECT_EQ(preview[0] >> 24, 0u);
}

TEST_F(SheetSourceFiles, BadSourcesNameTheirFault) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // found in the error
  };
  const std::string head = "name N\nid 00112233445566778899aabbccddeeff\nsize 40 40\n";
  // Refused values sit close to the limits: 51 for a grid of at most 50, slot 8 after the last
  // slot 7, and an id of the full 32 characters whose last one is no hex digit. The last three
  // cases each leave out one required part.
  const Case cases[] = {
      {"unknown key", head + "colour red\n", "test.sheet:4: cannot read \"colour red\""},
      {"short id", "id 0011\n", "test.sheet:1: cannot read"},
      {"id with a non-hex digit", "id 00112233445566778899aabbccddeefg\n", ":1: cannot read"},
      {"grid of 0", head + "grid 0 2\n", ":4: cannot read"},
      {"grid over 50", head + "grid 51 1\n", ":4: cannot read"},
      {"shadow of 2", head + "shadow 2\n", ":4: cannot read"},
      {"position outside the sheet", head + "sticker 0 1.5 0.5\n", ":4: cannot read"},
      {"slot before any sticker", head + "slot 4 disc.png\n", ":4: cannot read"},
      {"slot outside 0..7", head + "sticker 0 0.5 0.5\nslot 8 disc.png\n", "slot 8"},
      {"missing art", head + "sticker 0 0.5 0.5\nslot 4 gone.png\n", "gone.png: cannot be loaded"},
      {"no id", "name N\nsize 40 40\nsticker 0 0.5 0.5\nslot 4 disc.png\n", "needs an id"},
      {"no size", "id 00112233445566778899aabbccddeeff\nsticker 0 0.5 0.5\nslot 4 disc.png\n",
       "needs an id, a size"},
      {"no stickers", head, "and stickers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new sheet and error for each case, so a message left by an earlier one cannot satisfy the
    // search.
    CStickerSheet sheet;
    std::string error;
    EXPECT_FALSE(ReadSheetSource(Source(c.text), &sheet, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  CStickerSheet sheet;
  std::string error;
  EXPECT_FALSE(ReadSheetSource(folder_ + "none.sheet", &sheet, &error));
  EXPECT_NE(error.find("none.sheet: cannot be opened"), std::string::npos) << error;
}

}  // namespace
}  // namespace sheetsource
