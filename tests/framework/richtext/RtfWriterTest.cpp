/*
 * Writes small documents built in memory as RTF and compares the bytes with their exact expected
 * spelling, from the font and colour tables through character escapes and run changes to paragraph
 * words. StyleFrom and OursFrom make the runs, Doc or the test puts them into a document, and Body
 * cuts the output down to what follows the generator line, so that a case spells out no more than
 * its own text adds. The later tests turn to ranges, to spellings that cross a buffer send and to
 * a write that runs out of memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RtfTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"
#include "framework/richtext/RtfWriter.h"
#include "support/ScopedAllocFailure.h"

using rtftest::Write;

namespace {

// The font table follows these bytes directly, so tests find it at kHeadStart.size(). A colour
// table, where there is one, stands between the font table and kBodyStart.
const std::string kHeadStart = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033\\deflangfe1033";
const std::string kBodyStart =
    "\r\n{\\*\\generator QLMBogwit 1.0.0.0000;}\\viewkind0\\uc1\\pard\\nowidctlpar";
// The output ends with a NUL byte that counts towards its length. It is added on its own because a
// string built from a plain literal stops at the first NUL.
const std::string kEnd = std::string("}\r\n") + '\0';

// A run of RTF's default look (12 pt), which needs no control word.
RichTextStyle StyleFrom(int32_t start) {
  RichTextStyle run = RtfDefaultCharacter();
  run.start = start;
  return run;
}

// A run of a new document's default look (16 pt).
RichTextStyle OursFrom(int32_t start) {
  // A style left as constructed is 16 pt. RTF counts sizes in half points, so the writer has to
  // spell it as \fs32.
  RichTextStyle run;
  run.start = start;
  return run;
}

RichTextFontEntry Font(uint32_t id, const char16_t* face, uint32_t family = 0) {
  RichTextFontEntry entry;
  entry.id = id;
  entry.family = family;
  // EXPECT rather than ASSERT, here and in Doc: a fatal assertion returns without a value and does
  // not compile in a function that returns one.
  EXPECT_EQ(entry.face.Assign(face), 0u);
  return entry;
}

// A document of one text, one Arial font, and the runs given.
CRichText Doc(const std::u16string& text, std::initializer_list<RichTextStyle> runs) {
  CRichText doc;
  EXPECT_EQ(doc.AppendText(gCString(text.c_str())), 0u);
  EXPECT_EQ(doc.AddFont(Font(0, u"Arial")), 0u);
  for (const RichTextStyle& run : runs) EXPECT_EQ(doc.AddStyle(run), 0u);
  return doc;
}

// What lies between the generator line and the closing brace.
std::string Body(const std::string& rtf) {
  // Answers "?" when the generator line is missing or the output is too short, so that broken
  // output cannot pass for an empty body. The length check also keeps the unsigned subtraction
  // below from wrapping. The tail is cut off by its length and not compared; the whole-output test
  // is what checks the bytes of kEnd.
  const size_t at = rtf.find(kBodyStart);
  if (at == std::string::npos || rtf.size() < at + kBodyStart.size() + kEnd.size()) return "?";
  const size_t from = at + kBodyStart.size();
  return rtf.substr(from, rtf.size() - kEnd.size() - from);
}

// The 12 pt run needs no \\fs: readers start at 12 pt.
TEST(RtfWriterTest, TheTwoLetterExampleGivesExactlyItsBytes) {
  RichTextStyle run = StyleFrom(0);
  run.bold = 1;
  run.size = 12.0f;
  // The colour is alpha, red, green, blue from the top byte down, so this is opaque red. It
  // becomes \cf1 because the lone semicolon that opens the colour table stands for entry 0.
  run.colour = 0xFFFF0000u;
  const CRichText doc = Doc(u"Hi", {run});
  const std::string expected = kHeadStart + "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}" +
                               "{\\colortbl;\\red255\\green0\\blue0;}" + kBodyStart +
                               "\\b\\cf1 Hi" + kEnd;
  // Starts at a value no success gives, so the 0 checked below must have been stored by the
  // writer.
  gCStatus status = 99;
  EXPECT_EQ(Write(doc, 0, 0xFFFFFF, &status), expected);
  EXPECT_EQ(status, 0u);
}

TEST(RtfWriterTest, BodiesOfCharactersAndRuns) {
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<RichTextStyle> runs;
    std::string body;
  };
  // The run starts on the blank of "a b". One blank ends the control word \b and is swallowed by
  // readers, the second is the text's own, hence two blanks in the expected body.
  RichTextStyle bold = StyleFrom(1);
  bold.bold = 1;
  RichTextStyle size1225 = StyleFrom(0);
  // Sizes are rounded to whole half points: 12.25 * 2 = 24.5 gives 25, while 12.24 * 2 = 24.48
  // gives 24. The second is still written although it equals the default's 24, because the run's
  // size itself differs from 12.
  size1225.size = 12.25f;
  RichTextStyle size1224 = StyleFrom(0);
  size1224.size = 12.24f;
  RichTextStyle nan = StyleFrom(0);
  nan.size = std::nanf("");
  RichTextStyle custom = StyleFrom(0);
  custom.custom[1] = 200;
  custom.underline = 1;
  custom.italic = 1;
  RichTextStyle plainAgain = StyleFrom(1);
  RichTextStyle font2 = StyleFrom(0);
  font2.font = 2;
  const Case cases[] = {
      {"one default character", u"a", {StyleFrom(0)}, " a"},
      {"backslash then a letter", u"\\a", {StyleFrom(0)}, "\\\\a"},
      {"braces", u"{x}", {StyleFrom(0)}, "\\{x\\}"},
      {"e acute in hex", u"\u00e9", {StyleFrom(0)}, "\\'e9"},
      {"u umlaut spelled out", u"\u00fc", {StyleFrom(0)}, "\\u252?"},
      {"euro spelled out", u"\u20ac", {StyleFrom(0)}, "\\u8364?"},
      {"C1 units spelled out", u"\u0080\u009f\u00a0", {StyleFrom(0)}, "\\u128?\\u159?\\'a0"},
      {"a high unit then a letter", u"\uffffz", {StyleFrom(0)}, "\\u-1?z"},
      // RTF's \uN is a signed 16-bit number: from 0x8000 a unit is written as unit - 65536.
      {"units around the sign",
       u"\u7fff\u8000\uac00\ufff0",
       {StyleFrom(0)},
       "\\u32767?\\u-32768?\\u-21504?\\u-16?"},
      {"a surrogate pair", u"\U0001F600", {StyleFrom(0)}, "\\u-10179?\\u-8704?"},
      {"CR", u"a\rb", {StyleFrom(0)}, " a\\par\r\nb"},
      {"LF", u"a\nb", {StyleFrom(0)}, " a\\par\r\nb"},
      {"CR LF gives two", u"a\r\nb", {StyleFrom(0)}, " a\\par\r\n\\par\r\nb"},
      {"a blank after a word", u"a b", {StyleFrom(0), bold}, " a\\b  b"},
      {"NUL writes nothing", std::u16string(u"a\0b", 3), {StyleFrom(0)}, " ab"},
      {"size 12.25 rounds up", u"x", {size1225}, "\\fs25 x"},
      {"size 12.24 rounds down", u"x", {size1224}, "\\fs24 x"},
      {"a NaN size saturates", u"x", {nan}, "\\fs0 x"},
      {"custom bytes and flags in order",
       u"xy",
       {custom, plainAgain},
       "\\i\\ul\\chcustb200 x\\i0\\ulnone\\chcustb0 y"},
      // Our 16 pt default is written, and a first word or number is kept apart from the
      // control word before it.
      {"one default character of ours", u"x", {OursFrom(0)}, "\\fs32 x"},
      {"a first word of ours", u"Hello world", {OursFrom(0)}, "\\fs32 Hello world"},
      {"a leading number", u"42 apples", {StyleFrom(0)}, " 42 apples"},
      {"ours between RTF's",
       u"abc",
       {StyleFrom(0), OursFrom(1), StyleFrom(2)},
       " a\\fs32 b\\fs24 c"},
      {"font by number", u"x", {font2}, "\\f2 x"},
  };
  // The text goes in with its length because one case holds a NUL, at which a terminated string
  // would end. No font is added, so the last case also shows that \f2 is written without a
  // matching table entry.
  for (const Case& c : cases) {
    CRichText doc;
    ASSERT_EQ(doc.AppendUnits(c.text.data(), static_cast<int64_t>(c.text.size())), 0u);
    for (const RichTextStyle& run : c.runs) ASSERT_EQ(doc.AddStyle(run), 0u);
    EXPECT_EQ(Body(Write(doc)), c.body) << c.name;
  }
}

TEST(RtfWriterTest, ColourTableSharesEntriesThatDifferOnlyInAlpha) {
  RichTextStyle green = StyleFrom(0);
  green.colour = 0xFF00FF00u;
  RichTextStyle faded = StyleFrom(1);
  faded.colour = 0x8000FF00u;
  faded.bold = 1;
  RichTextStyle blue = StyleFrom(2);
  blue.colour = 0xFF0000FFu;
  const std::string rtf = Write(Doc(u"abc", {green, faded, blue}));
  EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green255\\blue0;\\red0\\green0\\blue255;}"),
            std::string::npos);
  // Green and faded have the same low 24 bits and so share entry 1. The faded run still repeats
  // \cf1, since its full colour value differs from the one before.
  EXPECT_EQ(Body(rtf), "\\cf1 a\\b\\cf1 b\\b0\\cf2 c");

  // Runs that keep the default colour need neither a table nor a \cf word, even when something
  // else about them changes.
  RichTextStyle boldBlack = StyleFrom(1);
  boldBlack.bold = 1;
  const std::string plain = Write(Doc(u"ab", {StyleFrom(0), boldBlack}));
  EXPECT_EQ(plain.find("colortbl"), std::string::npos);
  EXPECT_EQ(plain.find("\\cf"), std::string::npos);
}

TEST(RtfWriterTest, FontTableBreaksAfterEveryEighthEntryAndEscapesFaces) {
  CRichText doc;
  ASSERT_EQ(doc.AppendText(gCString(u"x")), 0u);
  const char16_t* faces[] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H", u"I"};
  // The remainder walks through the six family words, so entries 6, 7 and 8 start again at fnil,
  // fswiss and froman.
  for (uint32_t i = 0; i < 9; ++i) ASSERT_EQ(doc.AddFont(Font(i, faces[i], i % 6)), 0u);
  const std::string rtf = Write(doc);
  const std::string table =
      "{\\fonttbl{\\f0\\fnil\\fcharset0 A;}{\\f1\\fswiss\\fcharset0 B;}"
      "{\\f2\\froman\\fcharset0 C;}{\\f3\\fmodern\\fcharset0 D;}"
      "{\\f4\\fscript\\fcharset0 E;}{\\f5\\fdecor\\fcharset0 F;}"
      "{\\f6\\fnil\\fcharset0 G;}{\\f7\\fswiss\\fcharset0 H;}\r\n"
      "{\\f8\\froman\\fcharset0 I;}}";
  EXPECT_EQ(rtf.substr(kHeadStart.size(), table.size()), table);

  CRichText odd;
  ASSERT_EQ(odd.AppendText(gCString(u"x")), 0u);
  // A bare semicolon would end the font's entry and a bare brace its group, so inside a face name
  // both are written in hex, as is the backslash. The last letter, U+0416, is spelled as a number:
  // 0x416 = 1046.
  ASSERT_EQ(odd.AddFont(Font(0, u"Bad}Face\\;Caf\u00e9\u0416")), 0u);
  const std::string escaped =
      "{\\fonttbl{\\f0\\fnil\\fcharset0 Bad\\'7dFace\\'5c\\'3bCaf\\'e9\\u1046?;}}";
  EXPECT_EQ(Write(odd).substr(kHeadStart.size(), escaped.size()), escaped);
}

TEST(RtfWriterTest, ParagraphWordsFollowTheBreakThatOpensTheirParagraph) {
  CRichText doc;
  ASSERT_EQ(doc.AppendText(gCString(u"a\nb\rc")), 0u);
  ASSERT_EQ(doc.AddStyle(StyleFrom(0)), 0u);
  RichTextParagraph centred;
  centred.alignment = 1;
  RichTextParagraph justified;
  justified.alignment = 3;
  // Unit 1 is the first line break and unit 3 the second. Each of these records starts on the
  // break itself, yet its words must come after \par, because they describe the paragraph that the
  // break opens.
  justified.start = 1;
  RichTextParagraph right;
  right.alignment = 2;
  right.start = 3;
  for (const RichTextParagraph& record : {centred, justified, right})
    ASSERT_EQ(doc.AddParagraph(record), 0u);
  EXPECT_EQ(Body(Write(doc)),
            "\\uc1\\pard\\ltrpar\\qc a\\par\r\n\\uc1\\pard\\ltrpar\\qj b"
            "\\par\r\n\\uc1\\pard\\ltrpar\\qr c");
  // A range that starts on the break writes the words before it.
  EXPECT_EQ(Body(Write(doc, 1, 2)), "\\uc1\\pard\\ltrpar\\qj\\par\r\nb");
}

// The longest spellings land at every offset of the output buffer's send.
TEST(RtfWriterTest, LongSpellingsCrossEveryOffsetOfABufferSend) {
  for (size_t lead = 0; lead < 10; ++lead) {
    SCOPED_TRACE(lead);
    const std::u16string text = std::u16string(lead, u'x') + std::u16string(300, u'\u8000');
    const CRichText doc = Doc(text, {StyleFrom(0)});
    std::string body = lead > 0 ? " " + std::string(lead, 'x') : "";
    for (int i = 0; i < 300; ++i) body += "\\u-32768?";
    const std::string rtf = Write(doc);
    EXPECT_EQ(Body(rtf), body);
    CRichText back;
    // Parsing the output back must turn -32768 into 0x8000 again and drop the fallback characters,
    // so a spelling damaged between two sends would show in the text too.
    ASSERT_EQ(rtftest::Parse(rtf, back), 0u);
    EXPECT_EQ(rtftest::Text(back), text);
  }
}

TEST(RtfWriterTest, RangesAreClampedAndEmptyOnesWriteNothing) {
  const CRichText doc = Doc(u"abc", {StyleFrom(0)});
  // Both ends of a range are inclusive. Here 99 is brought down to 2, the last unit, and below
  // both -5 and -1 are brought up to 0, which leaves the first letter.
  EXPECT_EQ(Body(Write(doc, 1, 99)), " bc");
  EXPECT_EQ(Body(Write(doc, -5, -1)), " a");
  gCStatus status = 99;
  // An end before the start is an empty range: not even the header is written, and the status is
  // still success. An empty document behaves the same.
  EXPECT_EQ(Write(doc, 2, 1, &status), "");
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(Write(CRichText(), 0, 5, &status), "");
  EXPECT_EQ(status, 0u);
}

TEST(RtfWriterTest, OutputGoesOutInBlocksAndAFailedWriteIsReturned) {
  std::u16string text(5000, u'z');
  CRichText doc;
  ASSERT_EQ(doc.AppendUnits(text.data(), static_cast<int64_t>(text.size())), 0u);
  const std::string rtf = Write(doc);
  // Without runs the text has our default look, which a reader does not start from.
  EXPECT_EQ(Body(rtf), "\\fs32 " + std::string(5000, 'z'));

  // Without memory (for the colour list, or for the stream to grow) the writer stops with 5.
  gCMemFile stream;
  CRTFParser parser;
  gCStatus status = 0;
  {
    // The block ends the forced failures before the status is checked, so the test framework can
    // allocate again.
    ScopedAllocFailure failing(1, true);
    status = WriteRichTextAsRtf(&parser, &stream, &doc, 0, 0xFFFFFF);
  }
  EXPECT_EQ(status, kStatusNoMemory);
}

}  // namespace
