/*
 * Checks that text with one unloadable glyph is still measured and drawn. The fixture damages the
 * glyph for b in a copy of DejaVu Sans, wraps the font in an in-memory resource file and makes
 * that the system file the renderer loads from. The test then expects "abc" to give the same
 * widths and pixels as "ac".
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/ResourcePayloads.h"
#include "framework/image/CImage.h"
#include "framework/shell/ResourceTestSupport.h"
#include "support/ImageFixtures.h"

namespace {

// Reads n bytes, at most four, with the highest first: 01 02 gives 0x0102. The range must lie
// inside b, as nothing is checked here.
uint32_t BigEndian(const Bytes& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[at + static_cast<size_t>(i)];
  return v;
}

// The offset of a TrueType table, 0 when absent.
size_t TableOffset(const Bytes& font, const char* tag) {
  const uint32_t tables = BigEndian(font, 4, 2);
  for (uint32_t i = 0; i < tables; ++i) {
    // The table directory follows a 12-byte header in records of 16 bytes: tag, checksum, offset,
    // length. Record 2 starts at 12 + 32 = 44.
    const size_t record = 12 + 16 * size_t{i};
    if (std::string(font.begin() + static_cast<ptrdiff_t>(record),
                    font.begin() + static_cast<ptrdiff_t>(record) + 4) == tag) {
      return BigEndian(font, record + 8, 4);
    }
  }
  return 0;
}

// DejaVu Sans with one glyph's outline damaged (a contour count no glyph can hold), so FreeType
// refuses to load that glyph while every other one loads.
Bytes FontWithBrokenGlyph(uint32_t glyph) {
  Bytes font = ReadFileBytes(DejaVu("DejaVuSans.ttf"));
  const size_t head = TableOffset(font, "head"), loca = TableOffset(font, "loca"),
               glyf = TableOffset(font, "glyf");
  EXPECT_TRUE(head && loca && glyf);
  // Tells how loca stores offsets: 1 means four bytes each, otherwise two bytes holding half the
  // offset, hence the doubling below.
  const bool longOffsets = BigEndian(font, head + 50, 2) == 1;
  const size_t at = glyf + (longOffsets ? BigEndian(font, loca + 4 * size_t{glyph}, 4)
                                        : 2 * BigEndian(font, loca + 2 * size_t{glyph}, 2));
  // A glyph record opens with its contour count, which becomes 0x7FFF, or 32767.
  font[at] = 0x7F;
  font[at + 1] = 0xFF;
  return font;
}

class BrokenGlyphTest : public FontWorld {
 protected:
  void SetUp() override {
    FontWorld::SetUp();
    FT_Face intact = nullptr;
    const std::string path = DejaVu("DejaVuSans.ttf");
    ASSERT_EQ(FT_New_Face(GetFontLibrary(), path.c_str(), 0, &intact), 0);
    const uint32_t b = FT_Get_Char_Index(intact, 'b');
    FT_Done_Face(intact);
    const Bytes font = FontWithBrokenGlyph(b);
    gCMemFile payload;
    ASSERT_EQ(WriteFontPayload(&payload, font.data(), font.size()), 0u);
    file_ = MemoryStream(
        BuildResourceFile(3, {{kResourceFont, 1, u"Broken Sans", StreamBytes(payload)}}));
    // Starts from the current set so that its other entries stay. It takes a plain pointer, so
    // file_ has to keep the stream alive.
    AppResourceSet set = GetAppResources();
    set.systemFile = file_.get();
    set.systemIndex = nullptr;
    SetAppResources(&set);
    renderer_.SetFontName(Text("Broken Sans"));
    FT_Face face = nullptr;
    ASSERT_EQ(renderer_.LoadFace(&face), 0u);
    // Without this the test could pass on an intact glyph.
    ASSERT_NE(FT_Load_Glyph(face, b, FT_LOAD_DEFAULT), 0) << "the glyph must fail to load";
  }

  std::unique_ptr<gCMemFile> file_;
  CTextRenderer renderer_;
};

TEST_F(BrokenGlyphTest, AGlyphThatCannotLoadKeepsItsEdgeWithNoWidth) {
  for (uint32_t pixels : {13u, 48u}) {  // the cache in use, then off
    renderer_.pixelSize = pixels;
    // Three units give four edges, the last being the end of the text. The -1 exposes entries
    // never written.
    std::vector<int32_t> broken(4, -1), plain(3, -1);
    ASSERT_EQ(renderer_.GetPositions(Text("abc"), broken.data(), 0), 0u);
    ASSERT_EQ(renderer_.GetPositions(Text("ac"), plain.data(), 0), 0u);
    // Every unit has its entry; the broken one adds nothing.
    EXPECT_EQ(broken, (std::vector<int32_t>{0, plain[1], plain[1], plain[2]})) << pixels;
    EXPECT_EQ(renderer_.Measure(Text("abc")), renderer_.Measure(Text("ac")));

    CImage8 withBroken(200, 70), without(200, 70);
    ASSERT_EQ(renderer_.DrawTextInto(Text("abc"), &withBroken), 0u);
    ASSERT_EQ(renderer_.DrawTextInto(Text("ac"), &without), 0u);
    EXPECT_EQ(fixtures::Read8(&withBroken), fixtures::Read8(&without)) << pixels;
  }
}

}  // namespace
