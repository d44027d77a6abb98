/*
 * Draws styled text into images in memory and checks the pixels, either against stored golden
 * pictures or against a second drawing that has to come out the same. The fixture's helpers
 * measure a line before drawing it, because the draw call takes the baseline that measuring
 * yields. A walk through the style runs and paragraph records goes along with these calls and has
 * to stand at the start of the line being handled. Tests that expect text to be skipped also check
 * that their reference has ink, since two blank images would compare equal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FontGoldenSet.h"
#include "FontTestSupport.h"
#include "RichTextTestSupport.h"
#include "framework/fonts/CRichTextRenderer.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/GoldenImage.h"
#include "support/ImageFixtures.h"
#include "support/ScopedAllocFailure.h"

namespace {

using fixtures::Read32;

// Opaque and off-white, unlike the text colours used here, so a pixel that differs from it has
// been drawn on.
constexpr uint32_t kPaper = 0xFFF4F0E8u;

// ThreeRuns() holds offsets into this text: 13 is the b of "bold" and 28 the s of "slanted".
// Changing the words means moving those offsets too.
const char16_t kThreeRuns[] = u"Plain words, bold words and slanted underlined words.";

// Plain black, bold dark red, italic and underlined blue, each with its own custom bytes.
CRichText ThreeRuns() {
  // The third custom value has alpha 0x80 where the others have 0xFF, so the custom image's golden
  // covers a translucent value as well.
  return MakeDoc(kThreeRuns, {u"DejaVu Sans"},
                 {{0, 0, 16.0f, 0, 0, 0, 0xFF000000u, 0xFF102030u},
                  {13, 0, 16.0f, 1, 0, 0, 0xFF9A1B1Bu, 0xFF405060u},
                  {28, 0, 16.0f, 0, 1, 1, 0xFF1B3F9Au, 0x80A0B0C0u}});
}

std::unique_ptr<CImage> Filled(int32_t width, int32_t height, uint32_t pixel) {
  auto image = std::make_unique<CImage>(width, height);
  CImNav nav(image.get());
  nav.Fill(&pixel);
  return image;
}

// A result of 0 means the image is still one flat colour, which is how the tests show that nothing
// was drawn.
int64_t Differing(CImageBase& image, uint32_t background) {
  int64_t n = 0;
  for (uint32_t p : Read32(&image)) n += p != background;
  return n;
}

// Googletest builds a new fixture for each test, so fonts and scratch kept by one test's renderer_
// never carry over into the next.
class RichDrawingTest : public FontWorld {
 protected:
  // The golden folder is chosen from an open face, so a one-letter document is used to make the
  // renderer open DejaVu Sans. EXPECT stands here because ASSERT returns without a value, which a
  // method returning a string does not allow.
  std::string Golden(const std::string& name) {
    const CRichText doc = MakeDoc(u"a", {u"DejaVu Sans"}, {{0}});
    RichTextRunFont font;
    EXPECT_EQ(renderer_.CreateRunFont(&doc.StyleRuns()[0], doc, &font), 0u);
    return GoldenSet(font.font->GetFace()) + "/" + name + ".png";
  }

  // One line from first to last with its baseline at the line's ascent.
  void DrawOneLine(const CRichText& doc, CImageBase* target, CImageBase* secondary = nullptr) {
    // Line ends are inclusive indices, hence the length less one.
    const int32_t last = static_cast<int32_t>(doc.GetTextLength()) - 1;
    int32_t lineEnd = last;
    RichTextWalk walk;
    RichTextLineMetrics metrics;
    // The drawing below runs to last, not to the lineEnd that comes back, so the width has to be
    // large enough that the text does not wrap.
    ASSERT_EQ(renderer_.MeasureLine(100000, doc, 0, &lineEnd, walk, &metrics), 0u);
    RichTextWalk drawing;
    EXPECT_EQ(renderer_.DrawLine(doc, target, 0, last, &drawing, metrics.ascent, secondary), 0u);
  }

  // A line drawn alone on paper.
  std::unique_ptr<CImage> Drawn(const CRichText& doc, int32_t width, int32_t height) {
    auto image = Filled(width, height, kPaper);
    DrawOneLine(doc, image.get());
    return image;
  }

  // The lines of the document as the rich-text widget lays them out: each measured, placed by
  // its caret positions (which align it) and drawn through a target origin.
  void DrawParagraphs(const CRichText& doc, CImage* target) {
    const int32_t last = static_cast<int32_t>(doc.GetTextLength()) - 1;
    RichTextWalk walk;
    int32_t top = 0;
    // There is no step in the loop head: start moves to lineEnd + 1 in the body. It ends because a
    // measured line takes at least one character, even when none fits.
    for (int32_t start = 0; start <= last;) {
      int32_t lineEnd = last;
      RichTextLineMetrics metrics;
      // Measuring leaves walk at the start of the line, so the same walk can serve the caret copy
      // and then the drawing.
      ASSERT_EQ(renderer_.MeasureLine(target->GetWidth(), doc, start, &lineEnd, walk, &metrics),
                0u);
      const char16_t end = doc.GetText()[lineEnd];
      // A last line without a final break needs one more caret slot, for the end of the text. In
      // "ab\ncd" the first line has three slots for its three units, and the second has three for
      // two units and the end.
      const bool lastLine = lineEnd == last && end != u'\n' && end != u'\r';
      gCArray<int32_t> positions;
      for (int32_t i = start; i <= lineEnd + (lastLine ? 1 : 0); ++i) {
        ASSERT_EQ(positions.Add(0), 0u);
      }
      // GetCaretPositions gets a copy, because DrawLine still needs the walk at the start of this
      // line.
      RichTextWalk caretWalk = walk;
      int32_t height = 0;
      ASSERT_EQ(renderer_.GetCaretPositions(doc, start, &positions, 0, target->GetWidth(), &height,
                                            &caretWalk),
                0u);
      // The first caret holds the alignment's offset. Characters taking 200 of 260 pixels start at
      // 30 when centred and at 60 when right-aligned, and DrawLine itself is told nothing of this.
      target->SetOrigin(IPoint{positions[0], top});
      EXPECT_EQ(renderer_.DrawLine(doc, target, start, lineEnd, &walk, metrics.ascent, nullptr),
                0u);
      top += height;
      start = lineEnd + 1;
    }
    // The origin stays set on the image after the last line, so it goes back to the corner before
    // the caller compares pixels.
    target->SetOrigin(IPoint{0, 0});
  }

  CRichTextRenderer renderer_;
};

TEST_F(RichDrawingTest, GoldenLineOfThreeRunsWithItsCustomColours) {
  auto target = Filled(470, 30, kPaper);
  target->SetOrigin(IPoint{6, 4});
  // The custom image has the target's size, since a secondary image of another size is left alone.
  auto custom = Filled(470, 30, 0xFFFFFFFFu);
  DrawOneLine(ThreeRuns(), target.get(), custom.get());
  target->SetOrigin(IPoint{0, 0});
  EXPECT_TRUE(golden::MatchesGolden(*target, Golden("rich-line")));
  EXPECT_TRUE(golden::MatchesGolden(*custom, Golden("rich-line-custom")));
}

TEST_F(RichDrawingTest, GoldenDocumentWrapsMixedRunsAtTheImageWidth) {
  // Run and paragraph offsets count the line feed at 44. The second paragraph record starts on
  // that line feed, while the style for "Oil" starts after it, at 45. The last run's colour has
  // alpha 0xC0, so the paper shows through its letters.
  const CRichText doc = MakeDoc(
      u"Wet paint lives in cells that mix and smear.\nOil, Watercolour and Pencil "
      u"lay it on a paper grain under canvas light.",
      {u"DejaVu Sans", u"DejaVu Serif", u"DejaVu Sans Mono"},
      {{0, 0, 16.0f},
       {10, 1, 24.0f, 0, 0, 0, 0xFF7A3B10u},
       {16, 0, 16.0f},
       {45, 2, 12.0f, 0, 0, 0, 0xFF205020u},
       {50, 0, 20.0f, 1, 1, 0, 0xFF1B3F9Au},
       {62, 0, 10.0f},
       {82, 1, 30.0f, 0, 1, 1, 0xC0000000u}},
      {{0, 0}, {44, 0}});
  // DrawDocument is given no width, so the 240 pixels of this image decide where the lines wrap.
  auto target = Filled(240, 190, kPaper);
  EXPECT_EQ(renderer_.DrawDocument(doc, target.get(), nullptr), 0u);
  EXPECT_TRUE(golden::MatchesGolden(*target, Golden("rich-document")));
}

TEST_F(RichDrawingTest, GoldenCentredAndRightAlignedParagraphs) {
  // Alignment 1 is centred and 2 is right-aligned. The second record starts at 46, the line feed,
  // and the red run at 47, the first letter after it.
  const CRichText doc = MakeDoc(
      u"A centred paragraph that wraps over two lines.\nAnd a right-aligned one that "
      u"wraps as well.",
      {u"DejaVu Sans"}, {{0, 0, 16.0f}, {47, 0, 16.0f, 0, 1, 0, 0xFF9A1B1Bu}}, {{0, 1}, {46, 2}});
  auto target = Filled(260, 100, kPaper);
  DrawParagraphs(doc, target.get());
  EXPECT_TRUE(golden::MatchesGolden(*target, Golden("rich-aligned")));
}

TEST_F(RichDrawingTest, RunsBelowOnePixelAreNeitherDrawnNorMoveThePen) {
  const CRichText with = MakeDoc(u"aXXb", {u"DejaVu Sans"}, {{0}, {1, 0, 0.5f}, {3}});
  const CRichText without = MakeDoc(u"ab", {u"DejaVu Sans"}, {{0}});
  auto a = Drawn(with, 80, 24);
  auto b = Drawn(without, 80, 24);
  // Guards the comparison below: without ink in the reference, two untouched papers would pass as
  // equal.
  EXPECT_GT(Differing(*b, kPaper), 20);
  EXPECT_EQ(Read32(a.get()), Read32(b.get()));
}

TEST_F(RichDrawingTest, ASegmentWhoseScratchWouldReachThirtyThousandPixelsIsSkipped) {
  // Fifteen W at 2000 pixels fit the target, but with the overhang room their scratch would be
  // over 30000 pixels wide: they are passed over and "ab" starts at the line's left.
  const CRichText with =
      MakeDoc(u"WWWWWWWWWWWWWWWab", {u"DejaVu Sans"}, {{0, 0, 2000.0f}, {15, 0, 16.0f}});
  const CRichText without = MakeDoc(u"ab", {u"DejaVu Sans"}, {{0}});
  auto a = Filled(31000, 24, kPaper);
  auto b = Filled(31000, 24, kPaper);
  RichTextWalk walk;
  // Baselines are in twips, 15 to a pixel, so this one lies at row 18. It is given by hand because
  // the measured ascent of a line with 2000-pixel letters would put "ab" far below these 24 rows.
  EXPECT_EQ(renderer_.DrawLine(with, a.get(), 0, 16, &walk, 18.0f * 15, nullptr), 0u);
  RichTextWalk other;
  EXPECT_EQ(renderer_.DrawLine(without, b.get(), 0, 1, &other, 18.0f * 15, nullptr), 0u);
  EXPECT_GT(Differing(*b, kPaper), 20);
  EXPECT_EQ(Read32(a.get()), Read32(b.get()));
}

TEST_F(RichDrawingTest, DocumentSkipsImplausibleSizesLikeALine) {
  const float sizes[] = {0.0f,
                         0.5f,
                         -20.0f,
                         1.0e9f,
                         -1.0e9f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  for (float size : sizes) {
    SCOPED_TRACE(size);
    // Blanks in place of the odd line's letters lay out alike and draw nothing.
    const std::vector<RunSpec> runs = {{0}, {3, 0, size}, {5}};
    // The odd size covers just indices 3 and 4. The run from 5 begins on the second line feed, so
    // that break has the default style again.
    const CRichText doc = MakeDoc(u"ab\ncd\nef", {u"DejaVu Sans"}, runs);
    const CRichText blank = MakeDoc(u"ab\n  \nef", {u"DejaVu Sans"}, runs);
    auto a = Filled(120, 80, kPaper);
    auto b = Filled(120, 80, kPaper);
    EXPECT_EQ(renderer_.DrawDocument(doc, a.get(), nullptr), 0u);
    EXPECT_EQ(renderer_.DrawDocument(blank, b.get(), nullptr), 0u);
    EXPECT_GT(Differing(*b, kPaper), 20);
    EXPECT_EQ(Read32(a.get()), Read32(b.get()));
  }
}

TEST_F(RichDrawingTest, CharactersAfterAMissingGlyphAreDrawn) {
  // U+0378 is unassigned: the face draws its missing-glyph box and goes on.
  const CRichText box = MakeDoc(u"\u0378", {u"DejaVu Sans"}, {{0}});
  const CRichText boxAndLetter = MakeDoc(u"\u0378b", {u"DejaVu Sans"}, {{0}});
  auto a = Drawn(box, 60, 24);
  auto b = Drawn(boxAndLetter, 60, 24);
  EXPECT_GT(Differing(*a, kPaper), 10);
  // The first check proves that the box has ink. This one asks for more than ten further pixels,
  // which the b has to supply.
  EXPECT_GT(Differing(*b, kPaper), Differing(*a, kPaper) + 10);
}

TEST_F(RichDrawingTest, TheSecondaryImageIsClearedOnlyWhenItMatchesTheTarget) {
  const CRichText doc =
      MakeDoc(u"ab", {u"DejaVu Sans"}, {{0, 0, 16.0f, 0, 0, 0, 0xFF000000u, 0xFF00FF00u}});
  auto target = Filled(40, 24, kPaper);
  auto same = Filled(40, 24, 0x12345678u);
  // One column wider than the target, which is enough for the sizes not to match.
  auto other = Filled(41, 24, 0x12345678u);
  EXPECT_EQ(renderer_.DrawDocument(doc, target.get(), same.get()), 0u);
  const std::vector<uint32_t> pixels = Read32(same.get());
  // No pixel keeps the old fill, so the whole image was cleared and not just the part under the
  // letters.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x12345678u), 0);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0u), 100);
  EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0xFF00FF00u), 5);
  EXPECT_EQ(renderer_.DrawDocument(doc, target.get(), other.get()), 0u);
  EXPECT_EQ(Differing(*other, 0x12345678u), 0);
}

TEST_F(RichDrawingTest, UnusableTargetsAndPositionsDrawNothing) {
  const CRichText doc = ThreeRuns();
  CImage8 grey(40, 20);
  RichTextWalk walk;
  // A target that cannot be drawn on is no error: the status is 0, as for a drawing that succeeds.
  EXPECT_EQ(renderer_.DrawLine(doc, &grey, 0, 5, &walk, 200.0f, nullptr), 0u);
  EXPECT_EQ(renderer_.DrawDocument(doc, &grey, nullptr), 0u);
  CImage empty;
  EXPECT_EQ(renderer_.DrawDocument(doc, &empty, nullptr), 0u);
  auto target = Filled(40, 20, kPaper);
  // Baselines far away or not a number put the glyphs nowhere on the target.
  for (float baseline : {std::numeric_limits<float>::quiet_NaN(), 1.0e30f, -1.0e30f}) {
    RichTextWalk w;
    EXPECT_EQ(renderer_.DrawLine(doc, target.get(), 0, 5, &w, baseline, nullptr), 0u);
  }
  EXPECT_EQ(Differing(*target, kPaper), 0);
  // An empty text draws nothing.
  EXPECT_EQ(renderer_.DrawDocument(MakeDoc(u"", {}, {}), target.get(), nullptr), 0u);
  EXPECT_EQ(Differing(*target, kPaper), 0);
}

TEST_F(RichDrawingTest, ANavigatorsRectangleTakesTheLineAsAnImageOfItsSize) {
  const CRichText doc = ThreeRuns();
  // The line alone, in an image of the rectangle's size.
  auto alone = Filled(200, 24, kPaper);
  auto aloneCustom = Filled(200, 24, 0xFFFFFFFFu);
  RichTextWalk walk;
  // Index 30 is the third letter of "slanted", so the line reaches into each of the three runs.
  EXPECT_EQ(renderer_.DrawLine(doc, alone.get(), 0, 30, &walk, 18.0f * 15, aloneCustom.get()), 0u);
  // The same line into the rectangle (30, 10) - (230, 34) of a larger image.
  const uint32_t outside = 0xFF336699u;
  auto big = Filled(260, 50, outside);
  auto bigCustom = Filled(260, 50, 0xFFFFFFFFu);
  const IRect rect{30, 10, 230, 34};
  {
    CImNav paper(big.get(), &rect);
    paper.Fill(&kPaper);
    CImNav nav(big.get(), &rect);
    RichTextWalk other;
    // The secondary image has the size of the whole image behind the navigator, 260 by 50, not
    // that of the rectangle. Its custom colours are expected at the same place, inside the
    // rectangle.
    EXPECT_EQ(renderer_.DrawLine(doc, &nav, 0, 30, &other, 18.0f * 15, bigCustom.get()), 0u);
  }
  const std::vector<uint32_t> line = Read32(alone.get());
  const std::vector<uint32_t> custom = Read32(aloneCustom.get());
  const std::vector<uint32_t> pixels = Read32(big.get());
  const std::vector<uint32_t> customPixels = Read32(bigCustom.get());
  int64_t mismatches = 0;
  for (int32_t y = 0; y < 50; ++y) {
    for (int32_t x = 0; x < 260; ++x) {
      const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
      const size_t at = size_t(y) * 260 + size_t(x);
      // Pixel (31, 11) of the large image is number 2891 and matches number 201 of the small one.
      // Outside the rectangle this index can wrap to a huge value, but it is used only when inside
      // is true.
      const size_t from = size_t(y - rect.top) * 200 + size_t(x - rect.left);
      mismatches += pixels[at] != (inside ? line[from] : outside);
      mismatches += customPixels[at] != (inside ? custom[from] : 0xFFFFFFFFu);
    }
  }
  EXPECT_GT(Differing(*alone, kPaper), 50);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(RichDrawingTest, AScratchThatCannotBeMadeSkipsItsSegmentAlone) {
  // Sixty letters on a line 2000 rows high need a scratch of their own; the bold ones after
  // them take the renderer's kept scratch. Whichever allocation fails, each pixel is either the
  // full drawing's or the paper, and when the first scratch fails the second run is drawn.
  const std::u16string text = std::u16string(60, u'a') + u" bbbb";
  const CRichText doc =
      MakeDoc(text, {u"DejaVu Sans"}, {{0}, {61, 0, 16.0f, 1, 0, 0, 0xFF9A1B1Bu}});
  const int32_t last = static_cast<int32_t>(text.size()) - 1;
  const auto draw = [&](CRichTextRenderer& renderer, uint64_t failing, uint64_t* attempts) {
    IPoint size;
    // Fonts and glyph advances are set up before the failures begin.
    EXPECT_EQ(renderer.MeasureText(doc, 2000, &size), 0u);
    auto image = Filled(800, 2000, kPaper);
    ScopedAllocFailure fail(failing);
    RichTextWalk walk;
    EXPECT_EQ(renderer.DrawLine(doc, image.get(), 0, last, &walk, 15.0f * 15, nullptr), 0u);
    if (attempts) *attempts = fail.Attempts();
    return Read32(image.get());
  };
  uint64_t attempts = 0;
  CRichTextRenderer counted;
  // The limit lies far beyond the allocations made, so none fails here. This run yields both the
  // full picture and the number of attempts to go through.
  const std::vector<uint32_t> expected = draw(counted, 1000000, &attempts);
  ASSERT_GE(attempts, 2u);
  bool secondAlone = false;
  for (uint64_t nth = 1; nth <= attempts; ++nth) {
    SCOPED_TRACE(nth);
    // A new renderer for each round, because a scratch kept from an earlier one would change which
    // allocations are made.
    CRichTextRenderer fresh;
    const std::vector<uint32_t> pixels = draw(fresh, nth, nullptr);
    int64_t strays = 0, drawn = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      // A stray is a pixel that is neither paper nor what the full drawing has there, such as
      // half-blended text.
      strays += pixels[i] != expected[i] && pixels[i] != kPaper;
      drawn += pixels[i] == expected[i] && expected[i] != kPaper;
    }
    EXPECT_EQ(strays, 0);
    // Some ink arrived but the picture is not complete: one segment was passed over and another
    // was still drawn. One such round is enough.
    secondAlone = secondAlone || (drawn > 0 && pixels != expected);
  }
  EXPECT_TRUE(secondAlone);
}

}  // namespace
