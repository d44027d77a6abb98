#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/GlyphCache.h"
#include "framework/fonts/gCFont.h"

namespace {

// The renderer's arithmetic written out plainly from FreeType's own answers: advances summed
// per unit (glyph 0 included), widths (round(w × scale) + 96) >> 6, edges snapped to whole
// pixels unless fractional.
struct Model {
  // Borrowed, not released here. The model's answers follow whatever size the face has at the
  // moment of the call.
  FT_Face face;
  double advanceScale = 1.0;
  // In 1/64 pixel, like the advances it is added to: 37 is a little over half a pixel.
  int64_t letterSpacing = 0;
  bool fractional = false;

  // FT_Load_Glyph overwrites the face's single glyph slot, so the advance is read before another
  // glyph is loaded. An unmapped character loads glyph 0 and still contributes that glyph's
  // advance.
  int64_t Advance(char16_t c) const {
    EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_DEFAULT), 0);
    return face->glyph->advance.x;
  }
  // The spacing belongs to a pair. A character without a glyph has index 0, so it loses the
  // spacing on both of its sides.
  int64_t Spacing(char16_t previous, char16_t c) const {
    const bool both = FT_Get_Char_Index(face, previous) && FT_Get_Char_Index(face, c);
    return both ? letterSpacing : 0;
  }
  // 96 is 64 + 32: the 32 rounds to the nearest pixel and the 64 adds one whole pixel. A pen at
  // 640 (10 px) gives 736 >> 6 = 11, and a pen at 0 gives 1.
  int32_t Pixels(int64_t w) const {
    return static_cast<int32_t>((std::llround(double(w) * advanceScale) + 96) >> 6);
  }
  int32_t Width(const std::u16string& line) const {
    int64_t pen = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      if (i > 0) pen += Spacing(line[i - 1], line[i]);
      pen += Advance(line[i]);
    }
    return Pixels(pen);
  }
  // Returns one edge more than there are units; the leading 0 skips Pixels and its extra pixel.
  // Only the copy passed to Pixels is snapped, so rounding does not build up in the pen. Exact
  // halves snap down: 32 + 31 = 63 becomes 0, while 33 + 31 = 64 stays 64.
  std::vector<int32_t> Edges(const std::u16string& text) const {
    std::vector<int32_t> out{0};
    int64_t pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (i > 0) pen += Spacing(text[i - 1], text[i]);
      pen += Advance(text[i]);
      out.push_back(Pixels(fractional ? pen : (pen + 31) & ~int64_t{63}));
    }
    return out;
  }
};

class RendererTest : public RendererWorld {
 protected:
  // The array needs text.size() + 1 slots. The filler -999 makes a slot that was left unwritten
  // show up in the comparison.
  std::vector<int32_t> Positions(const std::u16string& text, int32_t justifyWidth = 0) {
    std::vector<int32_t> out(text.size() + 1, -999);
    EXPECT_EQ(renderer_.GetPositions(Text16(text), out.data(), justifyWidth), 0u);
    return out;
  }
};

TEST_F(RendererTest, WidthsFollowTheAdvancesWithTheirConversions) {
  struct Case {
    uint32_t pixels;
    float points;
    float widthScale;
    float advanceScale;
    int32_t letterSpacing;
    uint32_t fractional;
  };
  // Each row changes one setting from the first. A pixel size of 0 hands the choice of size to the
  // point size.
  const Case cases[] = {{13, 0, 1.0f, 1.0f, 0, 0},    {48, 0, 1.0f, 1.0f, 0, 0},
                        {0, 20.5f, 1.0f, 1.0f, 0, 0}, {13, 0, 1.25f, 1.0f, 0, 0},
                        {13, 0, 1.0f, 1.5f, 0, 0},    {13, 0, 1.0f, 1.0f, 37, 0},
                        {13, 0, 1.0f, 1.0f, 0, 1}};
  // The model adds no kerning, so a text such as AVATAR To also shows that FreeType's kerning
  // stays out while the font has no pairs of its own.
  const std::u16string texts[] = {u"Kolvane", u"AVATAR To", u"caf\u00E9 \u20AC 3.14",
                                  u"wide\u4E16\uE000x", u"a"};
  for (const Case& c : cases) {
    renderer_.pixelSize = c.pixels;
    renderer_.pointSize = c.points;
    renderer_.widthScale = c.widthScale;
    renderer_.advanceScale = c.advanceScale;
    renderer_.letterSpacing = c.letterSpacing;
    renderer_.fractionalAdvances = c.fractional;
    // Built after the settings, because Face() applies them. The width scale is not passed on: it
    // has to be in the face's advances already, whereas the advance scale is applied to the summed
    // pen.
    const Model model{Face(), c.advanceScale, c.letterSpacing, c.fractional != 0};
    for (const std::u16string& text : texts) {
      SCOPED_TRACE(Text16(text).ToUtf8().CStr());
      EXPECT_EQ(renderer_.Measure(Text16(text)), model.Width(text));
      EXPECT_EQ(Positions(text), model.Edges(text));
    }
  }
}

TEST_F(RendererTest, LinesAreTrimmedAndTheWidestCounts) {
  const Model model{Face()};
  const int32_t abc = model.Width(u"abc");
  const int32_t longer = model.Width(u"longer line");
  struct Case {
    std::u16string text;
    int32_t width;
  };
  // Blanks at both ends of a line do not count. The zeros matter too: Model::Width of an empty
  // line would be 1, from the added pixel, but text without visible units must measure 0.
  const Case cases[] = {{u"abc", abc},
                        {u"   abc\t", abc},
                        {u"\tabc \r\n", abc},
                        {u"abc\r\nlonger line\r\n", longer},
                        {u"longer line\nabc", longer},
                        {u"\r\n\r\n", 0},
                        {u"", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(renderer_.Measure(Text16(c.text)), c.width) << Text16(c.text).ToUtf8().CStr();
  }
  // The face-level call takes a pointer and a length: null is accepted with length 0, and with
  // length 3 only "abc" of "abcdef" is measured.
  EXPECT_EQ(renderer_.MeasureText(Face(), nullptr, 0), 0);
  EXPECT_EQ(renderer_.MeasureText(Face(), u"abcdef", 3), abc);
}

TEST_F(RendererTest, TheFontsOwnKerningMovesLaterEdges) {
  FT_Face face = Face();
  ASSERT_TRUE(FT_HAS_KERNING(face));
  const std::vector<int32_t> plain = Positions(u"AVAB");
  ASSERT_EQ(renderer_.font->AddKerning('A', 'V', -410), 0u);  // about -2.6 px at 13 px
  int32_t kern = 0;
  ASSERT_EQ(renderer_.font->GetKerning('A', 'V', &kern), 0u);
  // The scaled value is rounded to whole pixels: -2.6 px becomes -3 px, which is -3 × 64 = -192.
  ASSERT_EQ(kern, -192);
  const std::vector<int32_t> kerned = Positions(u"AVAB");
  // Kerning is added between the two units, so the edge after the first 'A' stays put and the
  // shift starts at the edge after 'V'.
  EXPECT_EQ(kerned[1], plain[1]);
  // 'V','A' and 'A','B' take FreeType's own kerning once the table is in use.
  FT_Vector va{0, 0}, ab{0, 0};
  ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, 'V'), FT_Get_Char_Index(face, 'A'),
                           FT_KERNING_DEFAULT, &va),
            0);
  ASSERT_EQ(FT_Get_Kerning(face, FT_Get_Char_Index(face, 'A'), FT_Get_Char_Index(face, 'B'),
                           FT_KERNING_DEFAULT, &ab),
            0);
  const Model model{face};
  const int64_t pen = model.Advance('A') - 192 + model.Advance('V') + va.x + model.Advance('A') +
                      ab.x + model.Advance('B');
  EXPECT_EQ(kerned[4], model.Pixels((pen + 31) & ~int64_t{63}));
  EXPECT_LT(kerned[2], plain[2]);
}

TEST_F(RendererTest, FullJustificationSpreadsTheRestOverTheBlanks) {
  renderer_.justification = CTextRenderer::kFull;
  // Two blanks, at units 2 and 5, share the rest.
  const std::u16string text = u"ab cd ef";
  const int32_t width = renderer_.Measure(Text16(text));
  renderer_.justification = CTextRenderer::kLeft;
  const std::vector<int32_t> left = Positions(text, 200);
  renderer_.justification = CTextRenderer::kFull;
  const std::vector<int32_t> full = Positions(text, 200);
  // The accumulated share is rounded, not the single one. Were the width 55, the share would be
  // 72.5: edges 2 to 4 move by 73 and edges 5 to 8 by 145, not 146.
  const float share = float(200 - width) / 2.0f;
  for (size_t i = 0; i < full.size(); ++i) {
    // The share is added after the unit before each blank.
    const int blanksAhead = (i >= 2) + (i >= 5);
    EXPECT_EQ(full[i], left[i] + static_cast<int32_t>(std::lround(share * float(blanksAhead))))
        << i;
  }
  EXPECT_EQ(Positions(u"abcdef", 200), Positions(u"abcdef", 0)) << "no blanks, no extra";
  // The offset moves the edges after the units but leaves the leading edge at 0.
  renderer_.xOffset = 3.0f;
  const std::vector<int32_t> moved = Positions(u"abcdef");
  renderer_.xOffset = 0.0f;
  const std::vector<int32_t> still = Positions(u"abcdef");
  EXPECT_EQ(moved[0], 0);
  for (size_t i = 1; i < moved.size(); ++i) EXPECT_EQ(moved[i], still[i] + 3);
}

TEST_F(RendererTest, WordBreaksKeepTheBlankOnTheFirstLine) {
  // edges[k] is the right edge of the first k units, so the limits below can be set to the exact
  // pixel.
  const std::vector<int32_t> edges = Positions(u"hello world");
  struct Case {
    std::u16string text;
    int32_t width;
    int32_t fit;
  };
  // A unit fits while its edge is below width - 2. With edges[11] + 3 the limit is edges[11] + 1
  // and the last unit fits; with edges[3] + 2 the limit equals edges[3], so only two units do. A
  // line end stops the count and is not included in it.
  const Case cases[] = {
      {u"hello world", edges[11] + 3, 11},  // fits: the whole text
      {u"hello world\nnext", edges[11] + 3, 11},
      {u"hello\rworld", 1000, 5},
      // The 'w' reaches the limit (width - 2): the break falls after the blank.
      {u"hello world", edges[7] + 2, 6},
      {u"hello world", edges[6] + 3, 6},
      // One word that overflows: the units that fit.
      {u"helloworld", edges[3] + 2, 2},
      {u"helloworld", edges[1] + 2, 0},
      {u"helloworld", 0, 0},
      {u"", 50, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(renderer_.FindWordBreak(Text16(c.text), c.width), c.fit)
        << Text16(c.text).ToUtf8().CStr() << " at " << c.width;
  }
}

TEST_F(RendererTest, LongTextsBreakAcrossChunksAtBreakCharacters) {
  std::u16string text;
  for (int i = 0; i < 40; ++i) text += u"word-";  // 200 units, a break after each hyphen
  for (int32_t width : {60, 150, 333, 700}) {
    const int32_t n = renderer_.FindWordBreak(Text16(text), width);
    ASSERT_GT(n, 0) << width;
    EXPECT_EQ(n % 5, 0) << "breaks after a hyphen, width " << width;
    EXPECT_LE(renderer_.Measure(Text16(text.substr(0, n))), width);
    // One more word must be too wide. Breaking starts at width - 2 and uses snapped edges while
    // Measure does not snap, hence the slack of 4.
    EXPECT_GT(renderer_.Measure(Text16(text.substr(0, n + 5))), width - 4);
  }
}

TEST_F(RendererTest, HeightsCountWrappedLines) {
  FT_Face face = Face();
  // Read after Face(), because loading the face is what sets the line height.
  const float line = renderer_.lineHeight;
  ASSERT_GT(line, 0.0f);
  const int32_t one = static_cast<int32_t>(std::floor(line + 0.5 + 0.5));
  EXPECT_EQ(renderer_.GetHeight(Text("one\ntwo\nthree"), 100), one) << "no wrap: one line";
  EXPECT_EQ(renderer_.GetHeight(Text(""), 100), one);
  renderer_.wordWrap = 1;
  renderer_.lineSpacing = 1.5f;
  // Wide enough for the longest single word, too narrow for two words together.
  const int32_t narrow = renderer_.Measure(Text("three")) + 6;
  struct Case {
    const char* text;
    int32_t lines;
  };
  // A trailing newline opens another line, so "one\n" counts two.
  const Case cases[] = {{"one", 1}, {"one two three", 3}, {"one\ntwo", 2}, {"one\n", 2}, {"", 1}};
  for (const Case& c : cases) {
    // With a line height of 20, three lines give 20 × 1.5 × 3 + 2 = 92. Empty text ignores the
    // line spacing and keeps the unwrapped height, 21 in that case.
    const int32_t expected =
        static_cast<int32_t>(std::floor(double(line) * 1.5 * c.lines + 1.5 + 0.5));
    EXPECT_EQ(renderer_.MeasureHeight(face, Text(c.text).Text(), narrow),
              c.text[0] ? expected : one)
        << c.text;
  }
  // Where nothing fits, counting ends.
  EXPECT_EQ(renderer_.GetHeight(Text("wide words"), 1),
            static_cast<int32_t>(std::floor(double(line) * 1.5 + 1.5 + 0.5)));
}

TEST_F(RendererTest, RememberedAdvancesChangeNoHeight) {
  // At 48 px the glyph cache is off and a block operation remembers advances for its length;
  // the face-level call remembers nothing. Both must count the same lines.
  renderer_.pixelSize = 48;
  renderer_.wordWrap = 1;
  renderer_.letterSpacing = 5;
  std::string text;
  // 750 units with few distinct letters, so remembered advances are reused often, and blanks and
  // hyphens offer breaks.
  for (int i = 0; i < 30; ++i) text += "smear, glaze-and scumble ";
  FT_Face face = Face();
  for (int32_t width : {90, 300, 777}) {
    EXPECT_EQ(renderer_.GetHeight(Text(text), width),
              renderer_.MeasureHeight(face, Text(text).Text(), width))
        << width;
  }
}

TEST_F(RendererTest, TheLineHeightIsTheLargerOfMetricAndBoxTruncatedUnlessFractional) {
  FT_Face face = Face();
  const double metric = double(face->size->metrics.height) / 64.0;
  // The box is in font units, so it is scaled by pixels per em over units per em.
  const double box =
      double(face->bbox.yMax - face->bbox.yMin) * face->size->metrics.y_ppem / face->units_per_EM;
  const double larger = std::max(metric, box);
  // With a whole number, truncated and untruncated heights would be equal and the test would prove
  // nothing.
  ASSERT_NE(larger, std::trunc(larger)) << "the fixture needs a fractional height";
  EXPECT_EQ(renderer_.lineHeight, static_cast<float>(std::trunc(larger)));
  renderer_.fractionalVertical = 1;
  // Changing the flag alone does not update the height; the face has to be loaded again.
  Face();
  EXPECT_EQ(renderer_.lineHeight, static_cast<float>(larger));
}

TEST_F(RendererTest, StyledFacesAndTheirStandIns) {
  renderer_.bold = 1;
  FT_Face face = Face();
  EXPECT_STREQ(face->style_name, "Bold");
  EXPECT_EQ(Units(renderer_.font->Name()), u"DejaVu Sans Bold");

  // A styled name nobody knows gets the stand-in, pooled under the styled name; the plain name
  // is not asked for.
  renderer_.SetFontName(Text("Nowhere Grotesk"));
  renderer_.italic = 1;
  // Counted before the load, so a second entry under the plain name would show as two.
  const int32_t pooled = FontPool().Count();
  face = Face();
  EXPECT_EQ(Units(renderer_.font->Name()), u"Nowhere Grotesk Bold Italic");
  EXPECT_STREQ(face->family_name, "DejaVu Sans");
  EXPECT_EQ(FontPool().Count(), pooled + 1);
}

TEST_F(RendererTest, AFaceThatCannotBeFoundFailsEveryOperation) {
  // This local source dies with the test body, so the fixture's source is put back below before
  // that happens.
  auto empty = SourceOf({});
  SetSystemFontSource(empty.get());
  renderer_.SetFontName(Text("Nowhere Grotesk"));
  FT_Face face = nullptr;
  EXPECT_EQ(renderer_.LoadFace(&face), kStatusPreference);
  // Failure shows differently by return type: widths and breaks become 0, the height carries the
  // status itself, and the positions are left untouched.
  EXPECT_EQ(renderer_.Measure(Text("abc")), 0);
  EXPECT_EQ(renderer_.GetHeight(Text("abc"), 100), static_cast<int32_t>(kStatusPreference));
  int32_t positions[4] = {7, 7, 7, 7};
  EXPECT_EQ(renderer_.GetPositions(Text("abc"), positions, 0), kStatusPreference);
  EXPECT_EQ(positions[0], 7);
  EXPECT_EQ(renderer_.FindWordBreak(Text("abc"), 100), 0);
  // With the pixel size at 0 the point size counts. Name and source are valid again, so the size
  // alone causes the failure.
  renderer_.pixelSize = 0;
  renderer_.pointSize = std::nanf("");
  renderer_.SetFontName(Text("DejaVu Sans"));
  SetSystemFontSource(&Source());
  EXPECT_EQ(renderer_.LoadFace(&face), kStatusCreateFailed) << "a size that is no number";
}

TEST_F(RendererTest, AssignmentCopiesTheLookButKeepsTheSpacing) {
  CTextRenderer other;
  other.SetFontName(Text("DejaVu Serif"));
  other.pixelSize = 20;
  other.pointSize = 9.0f;
  other.colour = 0x80123456u;
  other.justification = CTextRenderer::kCentre;
  other.bold = other.italic = other.underline = other.wordWrap = 1;
  other.widthScale = 1.5f;
  other.advanceScale = 0.75f;
  other.xOffset = 4.0f;
  other.yOffset = -2.0f;
  other.lineSpacing = 2.0f;
  other.fractionalAdvances = other.fractionalVertical = other.lightColour = 1;
  other.letterSpacing = 99;
  other.lineHeight = 33.0f;
  renderer_ = other;
  EXPECT_EQ(Units(renderer_.faceName), u"DejaVu Serif");
  EXPECT_EQ(renderer_.pixelSize, 20u);
  EXPECT_EQ(renderer_.pointSize, 9.0f);
  EXPECT_EQ(renderer_.colour, 0x80123456u);
  EXPECT_EQ(renderer_.justification, uint32_t{CTextRenderer::kCentre});
  EXPECT_EQ(renderer_.bold + renderer_.italic + renderer_.underline + renderer_.wordWrap, 4u);
  EXPECT_EQ(renderer_.widthScale, 1.5f);
  EXPECT_EQ(renderer_.advanceScale, 0.75f);
  EXPECT_EQ(renderer_.xOffset, 4.0f);
  EXPECT_EQ(renderer_.yOffset, -2.0f);
  // From here the expected values are the target's own defaults, not those set in the source
  // object. The line height is still 0 because this test loads no face.
  EXPECT_EQ(renderer_.lineSpacing, 1.0f);
  EXPECT_EQ(renderer_.fractionalAdvances + renderer_.fractionalVertical, 0u);
  EXPECT_EQ(renderer_.lightColour, 0u);
  EXPECT_EQ(renderer_.letterSpacing, 0);
  EXPECT_EQ(renderer_.lineHeight, 0.0f);
  renderer_.SetFontName(gCString());
  EXPECT_TRUE(renderer_.faceName.IsEmpty());
}

TEST_F(RendererTest, MeasuringFillsTheCacheOnlyForSmallSnappedFaces) {
  FT_Face face = Face();
  EXPECT_EQ(renderer_.Measure(Text("abc")), Model{face}.Width(u"abc"));
  GlyphCache* cache = GlyphCache::Of(face);
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->Entry('a').advance, Model{face}.Advance('a'));
  // -1 marks an advance not yet stored; 'z' was not in the measured text.
  EXPECT_EQ(cache->Entry('z').advance, -1);
  EXPECT_EQ(cache->Entry('a').image, nullptr) << "measuring renders nothing";

  renderer_.pixelSize = 48;  // a box of about 135 by 81 pixels
  face = Face();
  renderer_.Measure(Text("abc"));
  EXPECT_EQ(GlyphCache::Of(face), nullptr);
  // Back to the size that had a cache, so the fractional setting alone must account for its
  // absence.
  renderer_.pixelSize = 13;
  renderer_.fractionalVertical = 1;
  face = Face();
  renderer_.Measure(Text("abc"));
  EXPECT_EQ(GlyphCache::Of(face), nullptr);
}

}  // namespace
