#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "RichTextTestSupport.h"
#include "framework/fonts/CRichTextRenderer.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImage.h"
#include "support/ImageFixtures.h"

namespace {

using fixtures::Make32;
using fixtures::Read32;

class RichLayoutTest : public FontWorld {
 protected:
  // The ends of the successive lines of the document wrapped at `width` pixels.
  std::vector<int32_t> LineEnds(const CRichText& doc, int32_t width) {
    std::vector<int32_t> ends;
    RichTextWalk walk;
    const int32_t last = static_cast<int32_t>(doc.GetTextLength()) - 1;
    for (int32_t start = 0; start <= last && ends.size() < 100;) {
      int32_t lineEnd = last;
      RichTextLineMetrics metrics;
      EXPECT_EQ(renderer_.MeasureLine(width, doc, start, &lineEnd, walk, &metrics), 0u);
      ends.push_back(lineEnd);
      start = lineEnd + 1;
    }
    return ends;
  }

  // Caret positions of the line from `start` with `slots` entries.
  std::vector<int32_t> Carets(const CRichText& doc, int32_t start, int32_t slots,
                              int32_t offset = 0, int32_t available = 400,
                              int32_t* height = nullptr) {
    gCArray<int32_t> positions;
    for (int32_t i = 0; i < slots; ++i) EXPECT_EQ(positions.Add(-1), 0u);
    RichTextWalk walk;
    int32_t lineHeight = 0;
    EXPECT_EQ(
        renderer_.GetCaretPositions(doc, start, &positions, offset, available, &lineHeight, &walk),
        0u);
    if (height) *height = lineHeight;
    return std::vector<int32_t>(positions.begin(), positions.end());
  }

  // The advance of one DejaVu Sans Mono character at 16 pixels.
  int32_t MonoAdvance() {
    const std::vector<int32_t> p = Carets(MonoDoc(u"mm"), 0, 3);
    return p[1] - p[0];
  }

  CRichTextRenderer renderer_;
};

TEST_F(RichLayoutTest, MonospacedLinesBreakWhereTheCharactersRunOut) {
  const int32_t a = MonoAdvance();
  ASSERT_GT(a, 4);
  struct Case {
    const char16_t* text;
    int32_t widthInCharacters;
    std::vector<int32_t> ends;
  };
  const Case cases[] = {
      // A word longer than the width breaks at the last character that fits.
      {u"abcdefgh", 5, {4, 7}},
      // The blank stays on the first line, as the break.
      {u"one two", 5, {3, 6}},
      {u"abc def", 3, {3, 6}},
      // After the hyphen.
      {u"ab-cd", 4, {2, 4}},
      // An exact fit ends no line, nor does the line break that does not fit behind it.
      {u"abcd", 4, {3}},
      {u"abcd\nef", 4, {4, 6}},
      // Not even one character fits: each line still takes one.
      {u"abc", 0, {0, 1, 2}},
      // A pair of surrogates is not split (U+1D400 is one character of two units).
      {u"ab\U0001D400", 2, {1, 3}},
      // Line breaks end lines wherever they stand.
      {u"a\rb\n\nc", 40, {1, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    const int32_t width = c.widthInCharacters ? c.widthInCharacters * a : a - 1;
    EXPECT_EQ(LineEnds(MonoDoc(c.text), width), c.ends);
  }
}

TEST_F(RichLayoutTest, FitRunKeepsTheCountWhenEverythingFits) {
  const int32_t a = MonoAdvance();
  const CRichText doc = MonoDoc(u"abcd\n");
  RichTextRunFont font;
  ASSERT_EQ(renderer_.CreateRunFont(&doc.StyleRuns()[0], doc, &font), 0u);
  struct Case {
    int32_t count;
    int32_t widthInCharacters;
    int32_t count2;
    bool ended;
    int32_t breakIndex;
    int32_t widthCharacters;
  };
  const Case cases[] = {
      {4, 4, 4, false, -1, 4},  // exact fit
      {5, 4, 5, true, 4, 4},    // the line feed alone does not fit: it counts as fitting
      {4, 10, 4, false, -1, 4},
      {4, 2, 2, true, 1, 2},  // no break character: the two that fit
  };
  for (const Case& c : cases) {
    int32_t count = c.count;
    int32_t breakIndex = -1;
    bool ended = true;
    const RichTextExtent extent = renderer_.FitRun(
        font, float(PixelsToTwips(c.widthInCharacters * a)), doc, 0, &count, &breakIndex, &ended);
    EXPECT_EQ(count, c.count2);
    EXPECT_EQ(ended, c.ended);
    EXPECT_EQ(breakIndex, c.breakIndex);
    EXPECT_EQ(extent.width, float(PixelsToTwips(c.widthCharacters * a)));
  }
  // A stretch that starts with the line break ends the line there and measures nothing.
  int32_t count = 1;
  int32_t breakIndex = -1;
  bool ended = false;
  const RichTextExtent extent =
      renderer_.FitRun(font, 1000.0f, doc, 4, &count, &breakIndex, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(breakIndex, 4);
  EXPECT_EQ(extent.width, 0.0f);
}

TEST_F(RichLayoutTest, SegmentsEndAtRunsRecordsLineBreaksAndTheBound) {
  const CRichText doc =
      MakeDoc(u"abcdef\nghij", {u"DejaVu Sans"}, {{0}, {3, 0, 20.0f}}, {{0, 0}, {6, 1}});
  RichTextWalk walk;
  EXPECT_EQ(CRichTextRenderer::NextSegmentEnd(doc, 0, 100, &walk), 2);
  EXPECT_EQ(walk.runIndex, 0);
  EXPECT_EQ(CRichTextRenderer::NextSegmentEnd(doc, 3, 100, &walk), 5);  // before the record
  EXPECT_EQ(walk.runIndex, 1);
  EXPECT_EQ(walk.run, &doc.StyleRuns()[1]);
  EXPECT_EQ(CRichTextRenderer::NextSegmentEnd(doc, 6, 100, &walk), 6);  // the LF, inclusive
  EXPECT_EQ(walk.paragraphIndex, 1);
  EXPECT_EQ(walk.paragraph->alignment, 1u);
  EXPECT_EQ(CRichTextRenderer::NextSegmentEnd(doc, 7, 8, &walk), 8);  // the bound
  EXPECT_EQ(CRichTextRenderer::NextSegmentEnd(doc, 9, 3, &walk), 9);  // never before it
  // Without runs or records the defaults stand.
  const CRichText bare = MakeDoc(u"ab", {}, {});
  RichTextWalk none;
  EXPECT_EQ(CRichTextRenderer::NextSegmentEnd(bare, 0, 1, &none), 1);
  EXPECT_EQ(none.run, nullptr);
  EXPECT_EQ(none.paragraph, nullptr);
}

TEST_F(RichLayoutTest, LineWidthCarriesAQuarterOfTheTallestFontsHeight) {
  const int32_t a = MonoAdvance();
  const CRichText doc = MakeDoc(u"abcXYZ", {u"DejaVu Sans Mono"}, {{0}, {3, 0, 32.0f}});
  const int32_t wide = Carets(MakeDoc(u"XY", {u"DejaVu Sans Mono"}, {{0, 0, 32.0f}}), 0, 3)[1];
  int32_t lineEnd = 5;
  RichTextWalk walk;
  RichTextLineMetrics metrics;
  ASSERT_EQ(renderer_.MeasureLine(400, doc, 0, &lineEnd, walk, &metrics), 0u);
  EXPECT_EQ(lineEnd, 5);
  // DejaVu's hhea ascent and descent at 32 px: 30 and -8 (16 px: 15 and -4).
  EXPECT_EQ(metrics.height, 38.0f * 15);
  EXPECT_EQ(metrics.ascent, 30.0f * 15);
  EXPECT_EQ(metrics.width, float((3 * a + 3 * wide) * 15) + metrics.height * 0.25f);
  EXPECT_EQ(walk.runIndex, 0);  // measuring leaves the walk where the line starts
  // A start past the text measures nothing.
  RichTextLineMetrics none;
  int32_t end = 100;
  ASSERT_EQ(renderer_.MeasureLine(400, doc, 6, &end, walk, &none), 0u);
  EXPECT_EQ(none.width, 0.0f);
  EXPECT_EQ(none.height, 0.0f);
}

TEST_F(RichLayoutTest, MeasureTextCountsTheLinesAndTheLineAfterAFinalBreak) {
  IPoint one, two, empty{5, 5};
  ASSERT_EQ(renderer_.MeasureText(MonoDoc(u"abc"), 400, &one), 0u);
  ASSERT_EQ(renderer_.MeasureText(MonoDoc(u"abc\n"), 400, &two), 0u);
  ASSERT_EQ(renderer_.MeasureText(MonoDoc(u""), 400, &empty), 0u);
  const int32_t a = MonoAdvance();
  EXPECT_EQ(one.y, 19);
  EXPECT_EQ(two.y, 2 * one.y);
  // The widest line: its characters, a quarter of its height (rounded in twips), and one.
  EXPECT_EQ(one.x, TwipsToPixels(std::round(3 * a * 15 + 19 * 15 * 0.25)) + 1);
  EXPECT_EQ(two.x, one.x);
  EXPECT_EQ(empty, (IPoint{0, 0}));
  IPoint wrapped;
  ASSERT_EQ(renderer_.MeasureText(MonoDoc(u"abcdefgh"), 5 * a, &wrapped), 0u);
  EXPECT_EQ(wrapped.y, 2 * 19);
}

TEST_F(RichLayoutTest, CaretPositionsFollowTheAlignment) {
  const int32_t a = MonoAdvance();
  struct Case {
    uint32_t alignment;
    int32_t left;
  };
  const Case cases[] = {{0, 10}, {3, 10}, {1, 10 + (200 - 3 * a - 10) / 2}, {2, 200 - 3 * a}};
  for (const Case& c : cases) {
    const CRichText doc = MakeDoc(u"abc", {u"DejaVu Sans Mono"}, {{0}}, {{0, c.alignment}});
    int32_t height = 0;
    EXPECT_EQ(Carets(doc, 0, 4, 10, 200, &height),
              (std::vector<int32_t>{c.left, c.left + a, c.left + 2 * a, c.left + 3 * a}));
    EXPECT_EQ(height, 19);
  }
}

TEST_F(RichLayoutTest, CaretPositionsOfALineEndingWithABreakEndBeforeIt) {
  const int32_t a = MonoAdvance();
  for (const char16_t* text : {u"ab\ncd", u"ab\rcd"}) {
    const CRichText doc = MakeDoc(text, {u"DejaVu Sans Mono"}, {{0}}, {{0, 2}});
    // The break's left edge is the visible end, so the right-aligned line ends at 100.
    EXPECT_EQ(Carets(doc, 0, 3, 0, 100), (std::vector<int32_t>{100 - 2 * a, 100 - a, 100}));
    // The text's last line has one slot more, its end.
    EXPECT_EQ(Carets(doc, 3, 3, 0, 100), (std::vector<int32_t>{100 - 2 * a, 100 - a, 100}));
  }
}

TEST_F(RichLayoutTest, EqualCaretPositionsAreSpreadToTheNext) {
  // A pair of surrogates holds one glyph (here the missing-glyph box); the caret between its
  // units goes half way across it.
  const CRichText pair = MakeDoc(u"a\U0001F58Cb", {u"DejaVu Sans"}, {{0}});
  const std::vector<int32_t> p = Carets(pair, 0, 5);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_LT(p[1], p[2]);
  EXPECT_LT(p[2], p[3]);
  EXPECT_LE(std::abs(2 * p[2] - p[1] - p[3]), 1);
  // Two combining accents take no room of their own: they share the gap before the end.
  const CRichText marks = MakeDoc(u"e\u0301\u0301x", {u"DejaVu Sans"}, {{0}});
  const std::vector<int32_t> m = Carets(marks, 0, 5);
  ASSERT_EQ(m.size(), 5u);
  for (size_t i = 1; i < 4; ++i) EXPECT_LT(m[i], m[i + 1]);
  EXPECT_LE(std::abs((m[2] - m[1]) - (m[4] - m[3])), 1);
}

TEST_F(RichLayoutTest, KernedPairsAreCloserThanTheirAdvances) {
  const CRichText doc = MakeDoc(u"AV", {u"DejaVu Sans"}, {{0, 0, 32.0f}});
  const std::vector<int32_t> carets = Carets(doc, 0, 3);
  RichTextRunFont font;
  ASSERT_EQ(renderer_.CreateRunFont(&doc.StyleRuns()[0], doc, &font), 0u);
  int32_t count = 2;
  int32_t breakIndex = -1;
  bool ended = false;
  const RichTextExtent unkerned =
      renderer_.FitRun(font, 1.0e6f, doc, 0, &count, &breakIndex, &ended);
  EXPECT_LT(carets[2], TwipsToPixels(unkerned.width));
  EXPECT_LT(carets[1], TwipsToPixels(unkerned.width) / 2 + 1);
}

TEST_F(RichLayoutTest, AnEmptyLineIsAsHighAsItsFont) {
  int32_t height = 0;
  EXPECT_EQ(Carets(MonoDoc(u""), 0, 1, 7, 100, &height), (std::vector<int32_t>{7}));
  EXPECT_EQ(height, 19);
}

TEST_F(RichLayoutTest, RunFontsHintAsTheGaspTableSays) {
  struct Case {
    float size;
    int32_t em;
    uint32_t quality;
  };
  // DejaVu's table: up to 8 px (behaviour 2) keeps normal hinting, above (3) asks for light;
  // sizes over 16 are not looked up. The em goes through twentieths and whole twips.
  const Case cases[] = {{8.0f, 8, 4},    {12.0f, 12, 5},    {12.5f, 12, 5}, {16.0f, 16, 5},
                        {16.5f, 16, 4},  {16.7f, 17, 4},    {40.0f, 40, 4}, {0.5f, 1, 4},
                        {-12.0f, 12, 4}, {1.0e9f, 65535, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const CRichText doc = MakeDoc(u"a", {u"DejaVu Sans"}, {{0, 0, c.size}});
    RichTextRunFont font;
    ASSERT_EQ(renderer_.CreateRunFont(&doc.StyleRuns()[0], doc, &font), 0u);
    EXPECT_EQ(font.em, c.em);
    EXPECT_EQ(font.quality, c.quality);
  }
  // A NaN size measures as the smallest em, unhinted by the table.
  const CRichText doc =
      MakeDoc(u"a", {u"DejaVu Sans"}, {{0, 0, std::numeric_limits<float>::quiet_NaN()}});
  RichTextRunFont font;
  ASSERT_EQ(renderer_.CreateRunFont(&doc.StyleRuns()[0], doc, &font), 0u);
  EXPECT_EQ(font.em, 1);
  EXPECT_EQ(font.quality, 4u);
}

std::string StyleOf(const RichTextRunFont& font) {
  return font.font && font.font->GetFace() ? font.font->GetFace()->style_name : "";
}
std::string FamilyOf(const RichTextRunFont& font) {
  return font.font && font.font->GetFace() ? font.font->GetFace()->family_name : "";
}

TEST_F(RichLayoutTest, RunFontsTakeBoldFilesAndSynthesiseWhatTheFileLacks) {
  struct Case {
    const char16_t* face;
    uint8_t bold, italic;
    const char* family;
    const char* style;
    bool embolden, oblique;
  };
  const Case cases[] = {
      {u"DejaVu Sans", 0, 0, "DejaVu Sans", "Book", false, false},
      {u"DejaVu Sans", 1, 0, "DejaVu Sans", "Bold", false, false},
      {u"DejaVu Sans", 0, 1, "DejaVu Sans", "Book", false, true},
      {u"DejaVu Sans", 1, 1, "DejaVu Sans", "Bold", false, true},
      // The fixture has no bold monospaced file.
      {u"DejaVu Sans Mono", 1, 0, "DejaVu Sans Mono", "Book", true, false},
      {u"DejaVu Serif", 0, 0, "DejaVu Serif", "Book", false, false},
  };
  for (const Case& c : cases) {
    const CRichText doc = MakeDoc(u"a", {c.face}, {{0, 0, 16.0f, c.bold, c.italic}});
    RichTextRunFont font;
    ASSERT_EQ(renderer_.CreateRunFont(&doc.StyleRuns()[0], doc, &font), 0u);
    EXPECT_EQ(FamilyOf(font), c.family);
    EXPECT_EQ(StyleOf(font), c.style);
    EXPECT_EQ(font.embolden, c.embolden);
    EXPECT_EQ(font.oblique, c.oblique);
  }
}

TEST_F(RichLayoutTest, MissingFacesResolveToTheConfigurationsFallback) {
  RichTextRunFont calibri, empty, missing, unknown, defaultFace;
  const CRichText named = MakeDoc(u"a", {u"Calibri"}, {{0}});
  const CRichText blank = MakeDoc(u"a", {u""}, {{0}});
  const CRichText noEntry = MakeDoc(u"a", {u"DejaVu Serif"}, {{0, 7}});
  const CRichText other = MakeDoc(u"a", {u"No Such Face 123"}, {{0}});
  const CRichText bare = MakeDoc(u"a", {}, {});
  ASSERT_EQ(renderer_.CreateRunFont(&named.StyleRuns()[0], named, &calibri), 0u);
  ASSERT_EQ(renderer_.CreateRunFont(&blank.StyleRuns()[0], blank, &empty), 0u);
  ASSERT_EQ(renderer_.CreateRunFont(&noEntry.StyleRuns()[0], noEntry, &missing), 0u);
  ASSERT_EQ(renderer_.CreateRunFont(&other.StyleRuns()[0], other, &unknown), 0u);
  // No table and no run: the document's default face ("Arial") in the default style.
  ASSERT_EQ(renderer_.CreateRunFont(nullptr, bare, &defaultFace), 0u);
  ASSERT_NE(calibri.font, nullptr);
  EXPECT_EQ(FamilyOf(calibri).rfind("DejaVu", 0), 0u);
  EXPECT_EQ(empty.font, calibri.font);
  EXPECT_EQ(unknown.font, calibri.font);
  EXPECT_EQ(defaultFace.font, calibri.font);
  // The entry's family (swiss) is not behind a missing entry.
  EXPECT_EQ(missing.font, calibri.font);
  EXPECT_EQ(defaultFace.em, 16);
}

TEST_F(RichLayoutTest, EachFileOpensOnceAndEachQuestionIsAskedOnce) {
  const CRichText doc =
      MakeDoc(u"abcdefghij", {u"DejaVu Sans", u"DejaVu Sans Mono"},
              {{0, 0, 10.0f}, {2, 0, 30.0f}, {4, 1, 12.0f}, {6, 0, 20.0f, 1}, {8, 1, 14.0f, 0, 1}});
  const uint32_t before = Source().StyledQueries();
  for (int pass = 0; pass < 3; ++pass) {
    IPoint size;
    ASSERT_EQ(renderer_.MeasureText(doc, 400, &size), 0u);
  }
  // Sans, Sans bold, Mono, Mono italic; the files: Sans, Sans Bold, Mono.
  EXPECT_EQ(Source().StyledQueries() - before, 4u);
  EXPECT_EQ(renderer_.OpenFontFileCount(), 3);
}

TEST_F(RichLayoutTest, MoreSizesThanAreKeptMeasureAlike) {
  // 150 sizes in two faces: the kept sizes start over on the way, and nothing measures apart.
  std::u16string text;
  std::vector<RunSpec> runs;
  for (int32_t i = 0; i < 300; ++i) {
    runs.push_back(
        RunSpec{static_cast<int32_t>(text.size()), uint32_t(i % 2), 8.0f + float(i / 2)});
    text += u"ab ";
  }
  const CRichText doc = MakeDoc(text, {u"DejaVu Sans", u"DejaVu Serif"}, runs);
  IPoint first, again, fresh;
  ASSERT_EQ(renderer_.MeasureText(doc, 500, &first), 0u);
  ASSERT_EQ(renderer_.MeasureText(doc, 500, &again), 0u);
  CRichTextRenderer other;
  ASSERT_EQ(other.MeasureText(doc, 500, &fresh), 0u);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first, fresh);
  EXPECT_GT(first.y, 1000);
}

TEST_F(RichLayoutTest, WithoutAnyFontTheMeasuresFail) {
  gCArray<gCString> none;
  std::unique_ptr<SystemFontSource> empty(SystemFontSource::CreateFromFiles(none));
  ASSERT_TRUE(empty);
  SetSystemFontSource(empty.get());
  IPoint size{3, 3};
  EXPECT_NE(renderer_.MeasureText(MonoDoc(u"abc"), 400, &size), 0u);
  // Drawing passes over what it cannot set and still answers 0.
  CImage target(40, 20);
  const std::vector<uint32_t> before = Read32(&target);
  EXPECT_EQ(renderer_.DrawDocument(MonoDoc(u"abc"), &target, nullptr), 0u);
  EXPECT_EQ(Read32(&target), before);
  SetSystemFontSource(&Source());
}

// One pixel of scratch (grey g: coverage 255 - g) over one target pixel.
struct Blend {
  uint32_t scratch;
  uint32_t target;
  uint32_t colour;
  uint32_t expected;
};

uint32_t CompositeOne(uint32_t scratchPixel, uint32_t targetPixel, uint32_t colour,
                      CImage* secondary = nullptr, uint32_t secondaryColour = 0) {
  auto scratch = Make32(1, 1, {scratchPixel});
  auto target = Make32(1, 1, {targetPixel});
  CRichTextRenderer::CompositeCoverage(IRect{0, 0, 1, 1}, scratch.get(), target.get(), secondary,
                                       colour, secondaryColour);
  return Read32(target.get())[0];
}

TEST(RichCoverage, BlendsByTheCoverageOfTheScratch) {
  const Blend cases[] = {
      {0xFF000000u, 0xFF123456u, 0xFFAA5500u, 0xFFAA5500u},  // full coverage: the colour
      {0xFF000000u, 0x00000000u, 0xFFAA5500u, 0xFFAA5500u},
      {0xFFFFFFFFu, 0xFF123456u, 0xFFAA5500u, 0xFF123456u},  // white: nothing
      {0xFFFFFFFFu, 0x40123456u, 0xFFAA5500u, 0x40123456u},
      {0xFF7F7F7Fu, 0x00000000u, 0xFFAA5500u, 0x80AA5500u},  // transparent, coverage 128
      {0xFF7F7F7Fu, 0x33AA5500u, 0xFFAA5500u, 0x9AAA5500u},  // same colour: alpha only
      // Coverage is the mean of the three channels.
      {0xFF00FF7Fu, 0x00000000u, 0xFF0000FFu, 0x800000FFu},
  };
  for (const Blend& c : cases) {
    EXPECT_EQ(CompositeOne(c.scratch, c.target, c.colour), c.expected)
        << std::hex << c.scratch << " over " << c.target;
  }
}

TEST(RichCoverage, PartialCoverageIsWithinOneLevelOfSourceOver) {
  const uint32_t colour = 0xFF1E90C8u;
  for (uint32_t alpha : {1u, 64u, 128u, 200u, 254u, 255u}) {
    for (uint32_t a : {1u, 50u, 128u, 201u, 254u}) {
      const uint32_t grey = 255 - a;
      const uint32_t target = alpha << 24 | 0xC83C14u;
      const uint32_t out = CompositeOne(0xFF000000u | grey * 0x010101u, target, colour);
      const double s = a / 255.0, da = alpha / 255.0;
      const double ra = s + da * (1 - s);
      EXPECT_NEAR(double(out >> 24), ra * 255, 1.0) << alpha << " " << a;
      for (int shift = 0; shift <= 16; shift += 8) {
        const double c = (colour >> shift) & 0xFF, d = (target >> shift) & 0xFF;
        const double expected = (c * s + d * da * (1 - s)) / ra;
        EXPECT_NEAR(double((out >> shift) & 0xFF), expected, 1.0) << alpha << " " << a;
      }
    }
  }
}

TEST(RichCoverage, TheSecondaryImageTakesTheCustomColour) {
  struct Case {
    uint32_t scratch;
    uint32_t before;
    uint32_t secondaryColour;
    uint32_t after;
  };
  const Case cases[] = {
      // Full coverage gives the custom colour exactly, downwards too.
      {0xFF000000u, 0x00000000u, 0x80402010u, 0x80402010u},
      {0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 0x00000000u},
      // Each of the four channels moves by (difference x t) >> 8, t = 127 at coverage 127.
      {0xFF808080u, 0x00000000u, 0xFF804020u, 0x7E3F1F0Fu},
      // Same colour: only alpha moves, rounded.
      {0xFF808080u, 0x00804020u, 0xFF804020u, 0x7F804020u},
      {0xFFFFFFFFu, 0x12345678u, 0xFF000000u, 0x12345678u},
  };
  for (const Case& c : cases) {
    auto secondary = Make32(1, 1, {c.before});
    (void)CompositeOne(c.scratch, 0xFFFFFFFFu, 0xFF000000u, secondary.get(), c.secondaryColour);
    EXPECT_EQ(Read32(secondary.get())[0], c.after) << std::hex << c.before;
  }
  // A secondary image of another size is left alone.
  auto scratch = Make32(1, 1, {0xFF000000u});
  auto target = Make32(1, 1, {0u});
  auto other = Make32(2, 1, {1u, 2u});
  CRichTextRenderer::CompositeCoverage(IRect{0, 0, 1, 1}, scratch.get(), target.get(), other.get(),
                                       0xFFFFFFFFu, 0xFF00FF00u);
  EXPECT_EQ(Read32(other.get()), (std::vector<uint32_t>{1u, 2u}));
}

TEST(RichCoverage, ClippedRectanglesKeepTheScratchInPlace) {
  // Black, grey, white: coverage 255, 128, 0.
  auto scratch =
      Make32(3, 2, {0xFF000000u, 0xFF7F7F7Fu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFF000000u});
  auto target = Make32(2, 1, {0u, 0u});
  CRichTextRenderer::CompositeCoverage(IRect{-1, 0, 2, 2}, scratch.get(), target.get(), nullptr,
                                       0xFF0000FFu, 0);
  EXPECT_EQ(Read32(target.get()), (std::vector<uint32_t>{0x800000FFu, 0u}));
  CRichTextRenderer::CompositeCoverage(IRect{5, 5, 8, 7}, scratch.get(), target.get(), nullptr,
                                       0xFF0000FFu, 0);
  CRichTextRenderer::CompositeCoverage(IRect{0, -1, 3, 1}, scratch.get(), target.get(), nullptr,
                                       0xFF00FF00u, 0);
  EXPECT_EQ(Read32(target.get()), (std::vector<uint32_t>{0xFF00FF00u, 0xFF00FF00u}));
}

}  // namespace
