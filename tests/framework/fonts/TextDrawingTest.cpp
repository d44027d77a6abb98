/*
 * Draws text through CTextRenderer and checks the pixels against stored golden images, against a
 * second drawing that must match, or against numbers worked out by hand. Each test sets fields on
 * the fixture's shared renderer, draws into an image and reads the pixels back as plain vectors.
 * Blocks, single strings and plain text runs each have their own entry point, and the tests cover
 * how these differ in wrapping, sizing the image and blending. The glyph cache and the text gamma
 * live outside the renderer, so a test that changes the gamma has to drop cached glyphs before it
 * compares, and the teardown resets the gamma.
 */
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FontGoldenSet.h"
#include "FontTestSupport.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/GlyphCache.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImage.h"
#include "support/GoldenImage.h"
#include "support/ImageFixtures.h"

namespace {

using fixtures::Read32;
using fixtures::Read8;

// Columns of a mask that hold any ink.
std::vector<bool> InkedColumns(CImage8& image) {
  std::vector<bool> out(static_cast<size_t>(image.GetWidth()), false);
  const std::vector<uint8_t> pixels = Read8(&image);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Pixels come row by row, so the remainder by the width is the column: in a mask 200 wide,
    // pixel 405 is column 5 of row 2.
    if (pixels[i]) out[i % out.size()] = true;
  }
  return out;
}

bool AnyInk(CImageBase& image) {
  for (uint8_t v : Read8(&image)) {
    if (v) return true;
  }
  return false;
}

class DrawingTest : public RendererWorld {
 protected:
  void TearDown() override {
    // The gamma is set by a free function and would outlast this test's renderer, so it goes back
    // to 1 before the base fixture is torn down.
    SetTextGamma(1.0f);
    RendererWorld::TearDown();
  }
  std::string Golden(const std::string& name) { return GoldenSet(Face()) + "/" + name + ".png"; }
};

const char kParagraph[] =
    "Wet paint lives in cells that mix and smear; oil, watercolour and pencil lay it on a "
    "paper grain under canvas light.";

TEST_F(DrawingTest, GoldenJustifications) {
  const char* names[] = {"justify-left", "justify-right", "justify-centre", "justify-full"};
  for (uint32_t j = 0; j < 4; ++j) {
    // The value of justification is also the index into the names: 0 left, 1 right, 2 centre, 3
    // full.
    renderer_.justification = j;
    CImage8 mask(240, 70);
    ASSERT_EQ(renderer_.DrawTextBlock(
                  Text("Three lines of text,\r\nset in a block\nof a fixed size"), &mask, 0),
              0u);
    EXPECT_TRUE(golden::MatchesGolden(mask, Golden(names[j])));
  }
}

TEST_F(DrawingTest, GoldenWrappedParagraphsFitTheirHeight) {
  const char* names[] = {"wrapped-left", "wrapped-full"};
  for (uint32_t j : {0u, 3u}) {
    renderer_.wordWrap = 1;
    renderer_.justification = j;
    // The image starts one row high. With wrapping on, fitting keeps the width of 200 as the
    // wrapping width and changes only the height, which must agree with what GetHeight measures
    // for that width.
    CImage8 mask(200, 1);
    ASSERT_EQ(renderer_.DrawTextBlock(Text(kParagraph), &mask, 1), 0u);
    EXPECT_EQ(mask.GetWidth(), 200);
    EXPECT_EQ(mask.GetHeight(), renderer_.GetHeight(Text(kParagraph), 200));
    EXPECT_TRUE(golden::MatchesGolden(mask, Golden(names[j == 0 ? 0 : 1])));
  }
}

TEST_F(DrawingTest, GoldenUnderlinedAndLightColour) {
  renderer_.underline = 1;
  renderer_.pixelSize = 18;
  CImage8 mask(1, 1);
  ASSERT_EQ(renderer_.DrawTextBlock(Text("Underlined, with gaps"), &mask, 1), 0u);
  EXPECT_TRUE(golden::MatchesGolden(mask, Golden("underlined")));

  // Light text takes the inverse gamma curve; the cache is filled through it too.
  renderer_.underline = 0;
  SetTextGamma(1.8f);
  renderer_.lightColour = 1;
  CImage8 light(1, 1);
  ASSERT_EQ(renderer_.DrawTextBlock(Text("Light on dark"), &light, 1), 0u);
  EXPECT_TRUE(golden::MatchesGolden(light, Golden("light-colour")));
  // The cached glyphs of this face went through the light curve. They are dropped so that the dark
  // drawing renders its own; reusing them could make both masks equal.
  GlyphCache::Drop(Face());
  renderer_.lightColour = 0;
  CImage8 dark(1, 1);
  ASSERT_EQ(renderer_.DrawTextBlock(Text("Light on dark"), &dark, 1), 0u);
  EXPECT_NE(Read8(&light), Read8(&dark));
}

TEST_F(DrawingTest, GoldenBlendOverColour) {
  CImage image(180, 30);
  std::vector<uint32_t> backdrop;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 180; ++x) {
      // Red runs from 0 at the left to 179 * 255 / 179 = 255 at the right, green from 0 at the top
      // to 29 * 8 = 232 at the bottom, so a blending error shows against many different backdrops.
      backdrop.push_back(0xFF000000u | uint32_t(x * 255 / 179) << 16 | uint32_t(y * 8) << 8 | 0x40);
    }
  }
  auto filled = fixtures::Make32(180, 30, backdrop);
  renderer_.colour = 0xC0FFFFF0u;
  renderer_.pixelSize = 20;
  const float at[2] = {6.0f, 2.0f};
  ASSERT_EQ(renderer_.DrawString(Text("Blended over"), filled.get(), at, 0), 0u);
  EXPECT_TRUE(golden::MatchesGolden(*filled, Golden("blend-over-colour")));
}

TEST_F(DrawingTest, BlendOneMovesTheColourByTheScaledAlpha) {
  renderer_.pixelSize = 40;
  // The mask records the coverage of each pixel. The same letter at the same place is then drawn
  // on white, so the two images can be compared index by index.
  CImage8 mask(60, 60);
  const float at[2] = {4.0f, 4.0f};
  ASSERT_EQ(renderer_.DrawString(Text("l"), &mask, at, 0), 0u);
  auto white = fixtures::Make32(60, 60, std::vector<uint32_t>(3600, 0xFFFFFFFFu));
  // Black at half alpha. For one channel, -255 × 129 is -32895, adding 127 gives -32768, and the
  // shift by 8 makes that -128, which takes 255 down to 127, or 0x7F.
  renderer_.colour = 0x80000000u;
  ASSERT_EQ(renderer_.DrawString(Text("l"), white.get(), at, 0), 0u);
  const std::vector<uint8_t> coverage = Read8(&mask);
  const std::vector<uint32_t> pixels = Read32(white.get());
  int full = 0;
  for (size_t i = 0; i < coverage.size(); ++i) {
    // Only full and zero coverage have an exact expected value here; partly covered edge pixels
    // are passed over.
    if (coverage[i] == 255) {
      // a = 0x80, w = 129: 255 + ((0 - 255) × 129 + 127) >> 8 = 127.
      EXPECT_EQ(pixels[i], 0xFF7F7F7Fu) << i;
      ++full;
    } else if (coverage[i] == 0) {
      EXPECT_EQ(pixels[i], 0xFFFFFFFFu) << i;
    }
  }
  // Guards against an empty pass: without enough fully covered pixels the loop would have checked
  // little.
  EXPECT_GT(full, 20);
}

// DrawTextInto fills in behind what is already there, unlike DrawString above, which blends over
// an opaque backdrop.
TEST_F(DrawingTest, BlendZeroKeepsOpaquePixelsAndCoversThinOnes) {
  // Thin above row 26, opaque below; the glyphs sit across both.
  const size_t thin = 40 * 26;
  std::vector<uint32_t> backdrop(40 * 34, 0xFF00FF00u);
  for (size_t i = 0; i < thin; ++i) backdrop[i] = 0x4000FF00u;
  auto image = fixtures::Make32(40, 34, backdrop);
  renderer_.colour = 0xFF102030u;
  renderer_.pixelSize = 20;
  ASSERT_EQ(renderer_.DrawTextInto(Text("Hm"), image.get()), 0u);
  const std::vector<uint32_t> pixels = Read32(image.get());
  int covered = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i >= thin) {
      EXPECT_EQ(pixels[i], 0xFF00FF00u) << "an opaque pixel keeps its colour, " << i;
    } else if (pixels[i] != 0x4000FF00u) {
      // A thin pixel that was touched takes the text's colour outright, and its alpha can only
      // have grown from 0x40.
      EXPECT_EQ(pixels[i] & 0x00FFFFFFu, 0x102030u);
      EXPECT_GT(pixels[i] >> 24, 0x40u);
      ++covered;
    }
  }
  EXPECT_GT(covered, 10);
}

TEST_F(DrawingTest, CachedDrawingRepeatsItselfAndMatchesTheMeasuredEdges) {
  const gCString text = Text("Kolvane, wet paint");
  // One edge for each unit plus one for the end of the text, so edges.back() is the full measured
  // width.
  std::vector<int32_t> edges(static_cast<size_t>(text.GetLength()) + 1);
  ASSERT_EQ(renderer_.GetPositions(text, edges.data(), 0), 0u);
  CImage8 first(200, 24), second(200, 24);
  ASSERT_EQ(renderer_.DrawTextInto(text, &first), 0u);
  ASSERT_NE(GlyphCache::Of(Face()), nullptr);
  // The first drawing must have left its glyphs in the cache; otherwise the second would not test
  // drawing from it.
  EXPECT_NE(GlyphCache::Of(Face())->Entry('K').image, nullptr);
  ASSERT_EQ(renderer_.DrawTextInto(text, &second), 0u);
  EXPECT_EQ(Read8(&first), Read8(&second));
  const std::vector<bool> ink = InkedColumns(first);
  int32_t last = -1;
  for (size_t x = 0; x < ink.size(); ++x) {
    if (ink[x]) last = static_cast<int32_t>(x);
  }
  // The last inked column must lie one to three pixels before the final edge: for an edge at 120,
  // that is 117, 118 or 119.
  EXPECT_GT(last, edges.back() - 4);
  EXPECT_LT(last, edges.back());
}

TEST_F(DrawingTest, AMissingCharacterIsDrawnAsABoxWithItsMeasuredAdvance) {
  for (uint32_t pixels : {13u, 48u}) {  // the cache in use, then off
    renderer_.pixelSize = pixels;
    ASSERT_EQ(FT_Get_Char_Index(Face(), 0xE000), 0u) << "the fixture font lacks U+E000";
    const std::u16string text = u"i\uE000i";
    // Three units give four edges: the box spans edges[1] to edges[2], and the second 'i' starts
    // at edges[2].
    std::vector<int32_t> edges(4);
    ASSERT_EQ(renderer_.GetPositions(Text16(text), edges.data(), 0), 0u);
    CImage8 withBox(200, 70), tail(200, 70);
    ASSERT_EQ(renderer_.DrawTextInto(Text16(text), &withBox), 0u);
    // The second 'i' is where the edges put it: drawn alone at that edge, it covers the same.
    renderer_.xOffset = float(edges[2] - 1);
    ASSERT_EQ(renderer_.DrawTextInto(Text16(u"i"), &tail), 0u);
    renderer_.xOffset = 0.0f;
    const std::vector<bool> a = InkedColumns(withBox), b = InkedColumns(tail);
    int boxColumns = 0;
    for (int32_t x = edges[1]; x < edges[2] - 1; ++x) boxColumns += a[static_cast<size_t>(x)];
    EXPECT_GT(boxColumns, 2) << pixels;
    // The comparison begins past the edge because only one of the two images holds the first 'i'
    // and the box to the left of it.
    for (size_t x = static_cast<size_t>(edges[2]) + 1; x < a.size(); ++x) {
      EXPECT_EQ(a[x], b[x]) << pixels << " px, column " << x;
    }
  }
}

TEST_F(DrawingTest, ControlCharactersKeepTheirAdvanceWithoutABox) {
  CImage8 tabbed(120, 30), plain(120, 30);
  ASSERT_EQ(renderer_.DrawTextInto(Text("a\tb"), &tabbed), 0u);
  std::vector<int32_t> edges(4);
  ASSERT_EQ(renderer_.GetPositions(Text("a\tb"), edges.data(), 0), 0u);
  EXPECT_GT(edges[2] - edges[1], 2);
  const std::vector<bool> ink = InkedColumns(tabbed);
  // The tab is unit 1, so its advance runs from edges[1] to edges[2]. The columns at both ends are
  // left out, as ink of the neighbouring letters may reach them.
  for (int32_t x = edges[1] + 1; x < edges[2] - 1; ++x) {
    EXPECT_FALSE(ink[static_cast<size_t>(x)]) << x;
  }
}

TEST_F(DrawingTest, UnderlinesAreClippedToTheImage) {
  renderer_.underline = 1;
  // Both ways of placing rows are run, since each must clip the underline for itself.
  for (uint32_t fractional : {0u, 1u}) {
    renderer_.fractionalVertical = fractional;
    // The underline falls below these few rows, and left of the image for a negative x.
    CImage8 shallow(60, 8);
    ASSERT_EQ(renderer_.DrawTextInto(Text("under"), &shallow), 0u);
    EXPECT_TRUE(AnyInk(shallow));
    renderer_.xOffset = -30.0f;
    CImage wide(40, 16);
    ASSERT_EQ(renderer_.DrawTextInto(Text("under under"), &wide), 0u);
    // The offset returns to 0 so that the next glyph and its underline start at the left edge,
    // where the row search looks.
    renderer_.xOffset = 0.0f;
    CImage8 roomy(60, 40);
    ASSERT_EQ(renderer_.DrawTextInto(Text("u"), &roomy), 0u);
    // A full row of ink under the glyph: the underline.
    const std::vector<uint8_t> pixels = Read8(&roomy);
    bool row = false;
    for (int32_t y = 0; y < 40 && !row; ++y) {
      int inked = 0;
      // The first six columns of a row must all be inked, and the search stops at the first such
      // row.
      for (int32_t x = 0; x < 6; ++x) inked += pixels[static_cast<size_t>(y * 60 + x)] != 0;
      row = inked == 6;
    }
    EXPECT_TRUE(row) << fractional;
  }
}

TEST_F(DrawingTest, BlocksSkipLinesAboveAndDrawTheFirstIntoShortImages) {
  FT_Face face = Face();
  (void)face;
  const float step = renderer_.lineHeight;
  // Moves two whole lines above the image and the third one row above it. With a step of 16 the
  // offset is -33, and the third line starts at -33 + 32 = -1, the offset used for the lone line
  // below.
  renderer_.yOffset = -2.0f * step - 1.0f;
  CImage8 skipped(100, 40);
  ASSERT_EQ(renderer_.DrawTextBlock(Text("first\nsecond\nthird"), &skipped, 0), 0u);
  renderer_.yOffset = -1.0f;
  CImage8 alone(100, 40);
  ASSERT_EQ(renderer_.DrawTextBlock(Text("third"), &alone, 0), 0u);
  EXPECT_EQ(Read8(&skipped), Read8(&alone));

  renderer_.yOffset = 0.0f;
  // Makes sure that 12 rows are fewer than one line needs; a line that does not fit is still drawn
  // when it is the first.
  ASSERT_GT(step, 12.0f);
  CImage8 shortImage(100, 12);
  ASSERT_EQ(renderer_.DrawTextBlock(Text("Tall"), &shortImage, 0), 0u);
  EXPECT_TRUE(AnyInk(shortImage));
}

TEST_F(DrawingTest, FittingSizesTheImageToTheText) {
  FT_Face face = Face();
  CImage8 mask(5, 5);
  // Fitting replaces the 5 by 5 size. The blank line in the middle counts towards the height and
  // the blank ones at the end do not, which leaves three lines: a line height of 16 gives 17.5 * 3
  // = 52.5, rounded to 53.
  ASSERT_EQ(renderer_.DrawTextBlock(Text("one\n\nthe longest line\n\n"), &mask, 1), 0u);
  EXPECT_EQ(mask.GetWidth(), renderer_.MeasureText(face, u"the longest line", 0));
  EXPECT_EQ(mask.GetHeight(),
            static_cast<int32_t>(std::floor((renderer_.lineHeight + 1.5) * 3 + 0.5)));
  EXPECT_TRUE(AnyInk(mask));
  // The mask still holds the ink of the drawing above, so an empty result shows that empty text
  // wipes it.
  ASSERT_EQ(renderer_.DrawTextBlock(Text(""), &mask, 1), 0u);
  EXPECT_FALSE(AnyInk(mask)) << "empty text clears";
}

TEST_F(DrawingTest, WrappingEndsWhenNothingFitsWhateverTheLineStep) {
  renderer_.wordWrap = 1;
  // With a step of zero, below zero or NaN, the position never moves past the bottom of the image,
  // so a loop that waited for that alone would not end. No word fits in one pixel of width either.
  for (float spacing : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    renderer_.lineSpacing = spacing;
    CImage8 narrow(1, 30);
    EXPECT_EQ(renderer_.DrawTextBlock(Text("no room here"), &narrow, 0), 0u);
    EXPECT_EQ(renderer_.DrawTextInto(Text("no room here"), &narrow), 0u);
  }
}

TEST_F(DrawingTest, StringsAndOddImages) {
  const float at[2] = {2.0f, 2.0f};
  CImage8 mask(80, 30);
  renderer_.wordWrap = 1;
  // While wrapping is on, DrawString reports success but leaves the image alone.
  EXPECT_EQ(renderer_.DrawString(Text("wrapped"), &mask, at, 0), 0u);
  EXPECT_FALSE(AnyInk(mask)) << "no strings while wrapping";
  renderer_.wordWrap = 0;
  EXPECT_EQ(renderer_.DrawString(Text("drawn"), &mask, at, 0), 0u);
  EXPECT_TRUE(AnyInk(mask));

  // A 16-bit image is accepted and stays blank, with no error.
  CImage16 deep(40, 20);
  EXPECT_EQ(renderer_.DrawString(Text("deep"), &deep, at, 0), 0u);
  for (uint16_t v : fixtures::Read16(&deep)) ASSERT_EQ(v, 0);
  CImage8 never;
  // An image that was never given a size is an error for DrawText, while a null image passed to
  // DrawTextBlock is quietly accepted.
  EXPECT_EQ(renderer_.DrawText(Face(), u"none", &never, 0, 0, 0, 0, 0), kStatusNoMemory);
  EXPECT_EQ(renderer_.DrawTextBlock(Text("x"), nullptr, 1), 0u);

  // Positions far off the image draw nothing and end.
  for (float x : {-1e12f, 1e12f, std::numeric_limits<float>::infinity()}) {
    // Neither 1e12 nor infinity fits an int32_t, so such positions must be ruled out before they
    // are turned into pixel columns or rows. Each value is tried as x and then as y.
    CImage8 far(40, 20);
    EXPECT_EQ(renderer_.DrawText(Face(), u"far away", &far, x, 0.0f, 0, 0, 0), 0u);
    EXPECT_FALSE(AnyInk(far));
    EXPECT_EQ(renderer_.DrawText(Face(), u"far away", &far, 0.0f, x, 0, 0, 0), 0u);
    EXPECT_FALSE(AnyInk(far));
  }
}

TEST_F(DrawingTest, CountLimitsTheUnitsDrawn) {
  CImage8 all(120, 30), two(120, 30), only(120, 30);
  // A count of 0 draws the whole string, 2 draws "ab", and a negative count such as -5 also means
  // the whole string.
  ASSERT_EQ(renderer_.DrawText(Face(), u"abcdef", &all, 0, 0, 0, 0, 0), 0u);
  ASSERT_EQ(renderer_.DrawText(Face(), u"abcdef", &two, 0, 0, 2, 0, 0), 0u);
  ASSERT_EQ(renderer_.DrawText(Face(), u"ab", &only, 0, 0, -5, 0, 0), 0u);
  EXPECT_EQ(Read8(&two), Read8(&only));
  EXPECT_NE(Read8(&all), Read8(&two));
}

}  // namespace
