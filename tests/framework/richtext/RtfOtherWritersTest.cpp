// RTF in the shapes that word processors, converters and code highlighters write, read into the
// text and looks they mean; and what our writer gives such readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "framework/richtext/CRichText.h"

using rtftest::Parse;
using rtftest::Text;

namespace {

// What characters first .. last must look like; a field left at its "any" value is not checked.
struct Span {
  // Positions count UTF-16 units of the text read back, line feeds included, and the last one
  // belongs to the span. In "A\nB" the B is at 2.
  int32_t first = 0;
  int32_t last = 0;
  int bold = -1;
  int italic = -1;
  int underline = -1;
  float size = -1.0f;
  // Zero can stand for "any" because the colours expected here have 0xFF in their top byte, so
  // even black is 0xFF000000 and is still checked.
  uint32_t colour = 0;
  // The cases pair 0 with \pard alone, 1 with \qc, 2 with \qr and 3 with \qj or \qd.
  int alignment = -1;
  // Null leaves the face unchecked, whereas an empty string would be compared and demand an empty
  // name.
  const char16_t* face = nullptr;
};

// Compares only the fields a span sets, so each case can state just what its RTF is about. Spans
// may overlap, and characters outside every span are not looked at.
void ExpectSpans(const CRichText& doc, const std::vector<Span>& spans) {
  const auto looks = rtftest::Looks(doc);
  for (const Span& span : spans) {
    for (int32_t i = span.first; i <= span.last; ++i) {
      SCOPED_TRACE(testing::Message() << "character " << i);
      // Guards the indexing below when the text came out shorter than expected. A failure leaves
      // this function only, so the calling test goes on to its next case.
      ASSERT_LT(static_cast<size_t>(i), looks.size());
      const rtftest::CharLook& look = looks[static_cast<size_t>(i)];
      if (span.bold >= 0) {
        EXPECT_EQ(look.bold, span.bold);
      }
      if (span.italic >= 0) {
        EXPECT_EQ(look.italic, span.italic);
      }
      if (span.underline >= 0) {
        EXPECT_EQ(look.underline, span.underline);
      }
      if (span.size >= 0) {
        EXPECT_EQ(look.size, span.size);
      }
      if (span.colour != 0) {
        EXPECT_EQ(look.colour, span.colour);
      }
      if (span.alignment >= 0) {
        // The look's alignment is unsigned; the cast is reached only for values of 0 or more, so
        // -1 never turns into a large number.
        EXPECT_EQ(look.alignment, static_cast<uint32_t>(span.alignment));
      }
      if (span.face) {
        EXPECT_EQ(look.face, std::u16string(span.face));
      }
    }
  }
}

// One input with what must come of it. An empty list of spans means that the text alone is
// checked.
struct ReaderCase {
  const char* name;
  std::string rtf;
  std::u16string text;
  std::vector<Span> spans;
};

// Feeds whole documents to the reader and checks text and looks apart. Line breaks differ by
// keyword: \par, \row, \sect and \page give a line feed, \line gives a carriage return, and \cell
// gives a tab like \tab itself. Sizes are in half points, so \fs32 is expected as 16, and text
// without \fs or after \plain is expected at 12.
TEST(RtfOtherWritersTest, TextAndLooksAsTheirWritersMeantThem) {
  const ReaderCase cases[] = {
      {"a word processor's document",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\froman\\fprq2"
       "\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fprq2\\fcharset0 Arial;}}\r\n"
       "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green112\\blue192;}\r\n"
       "{\\stylesheet{ Normal;}{\\s1 heading 1;}}\r\n"
       "{\\*\\generator Writer 10.0;}{\\info{\\title Notes}}\\viewkind4\\uc1 \r\n"
       "\\pard\\sa200\\sl276\\slmult1\\qc\\b\\f1\\fs32 Title\\par\r\n"
       "\\pard\\sa200\\sl276\\slmult1\\qj\\b0\\f0\\fs22 Body \\cf1 red\\cf0  text.\\par\r\n"
       "\\pard\\qr\\i Right\\i0\\par\r\n"
       "\\pard\\sa200\\plain Last}\r\n",
       u"Title\nBody red text.\nRight\nLast",
       {{.first = 0, .last = 4, .bold = 1, .size = 16.0f, .alignment = 1, .face = u"Arial"},
        {.first = 5, .last = 19, .alignment = 3},
        {.first = 6,
         .last = 10,
         .bold = 0,
         .size = 11.0f,
         .colour = 0xFF000000u,
         .face = u"Times New Roman"},
        {.first = 11, .last = 13, .colour = 0xFFFF0000u},
        {.first = 14, .last = 19, .colour = 0xFF000000u},
        {.first = 20, .last = 25, .alignment = 2},
        {.first = 21, .last = 25, .italic = 1},
        {.first = 26, .last = 30, .alignment = 0},
        {.first = 27,
         .last = 30,
         .bold = 0,
         .italic = 0,
         .size = 12.0f,
         .face = u"Times New Roman"}}},
      {"paragraphs each in a group of their own",
       "{\\rtf1{\\pard\\qc A\\par}{\\pard\\qr B\\par}{\\pard\\qj C}}",
       u"A\nB\nC",
       {{.first = 0, .last = 0, .alignment = 1},
        {.first = 1, .last = 2, .alignment = 2},
        {.first = 3, .last = 4, .alignment = 3}}},
      {"a converter's \\uN runs and their fallbacks",
       "{\\rtf1\\ansi\\ansicpg1252\\uc1 Caf\\u233?, \\u8220?quoted\\u8221?, \\u8364\\'80 5 and "
       "{\\u233}x \\uc2\\u8212\\'97\\'97 end \\uc0\\u8230 .}",
       u"Caf\u00e9, \u201cquoted\u201d, \u20ac 5 and \u00e9x \u2014 end \u2026.",
       {{.first = 0, .last = 0, .size = 12.0f}}},
      {"a code highlighter's colour runs",
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0 Mono;}}{\\colortbl;\\red0\\green0"
       "\\blue255;\\red163\\green21\\blue21;}\\f0\\fs20 \\cf1 int\\cf0  x = \\cf2 \"a\\'e9\"\\cf0 ;"
       "\\line\\tab\\cf1 return\\cf0  x;\\par}",
       u"int x = \"a\u00e9\";\r\treturn x;\n",
       {{.first = 0, .last = 2, .size = 10.0f, .colour = 0xFF0000FFu, .face = u"Mono"},
        {.first = 3, .last = 7, .colour = 0xFF000000u},
        {.first = 8, .last = 11, .colour = 0xFFA31515u},
        {.first = 12, .last = 14, .colour = 0xFF000000u},
        {.first = 15, .last = 20, .colour = 0xFF0000FFu},
        {.first = 21, .last = 24, .colour = 0xFF000000u}}},
      {"raw 8-bit text in the code page of its font",
       "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}"
       "{\\f2\\fcharset238 Arial CE;}{\\f3\\fcharset128 Mincho \x96\xbe\x92\xa9;}}"
       "\\f0 \xe9\x80 \\f1 \xc6\xe8 \\f2 \xb9 \\f3 \x82\xa0\\'93\\'fa\\f0 \xe9}",
       u"\u00e9\u20ac \u0416\u0438 \u0105 \u3042\u65e5\u00e9",
       {{.first = 3, .last = 5, .face = u"Arial Cyr"},
        {.first = 8, .last = 9, .face = u"Mincho \u660e\u671d"}}},
      {"raw bytes under the document's code page",
       "{\\rtf1\\ansi\\ansicpg1251 \xc6\\'e8}",
       u"\u0416\u0438",
       {}},
      {"raw bytes without a code page are 1252",
       "{\\rtf1 \x80\xe9\x9f}",
       u"\u20ac\u00e9\u0178",
       {}},
      {"characters by keyword",
       "{\\rtf1 a\\line b\\tab c\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote"
       "\\emspace\\enspace\\~\\_\\-d\\cell e\\row f\\sect g\\page h}",
       u"a\rb\tc\u2014\u2013\u2022\u2018\u2019\u201c\u201d\u2003\u2002\u00a0\u2011\u00add\te\nf"
       u"\ng\nh",
       {}},
      {"an apostrophe by keyword", "{\\rtf1 Word\\rquote s}", u"Word\u2019s", {}},
      {"distributed text is justified",
       "{\\rtf1\\qd x\\par\\pard y}",
       u"x\ny",
       {{.first = 0, .last = 0, .alignment = 3}, {.first = 1, .last = 2, .alignment = 0}}},
      {"underline words",
       "{\\rtf1 \\ul a\\ul0 b\\uld c\\ulnone d\\ulw e\\ulc2 f\\uldb g\\ul0 h\\ulwave i\\ulnone j}",
       u"abcdefghij",
       {{.first = 0, .last = 0, .underline = 1},
        {.first = 1, .last = 1, .underline = 0},
        {.first = 2, .last = 2, .underline = 1},
        {.first = 3, .last = 3, .underline = 0},
        {.first = 4, .last = 6, .underline = 1},
        {.first = 7, .last = 7, .underline = 0},
        {.first = 8, .last = 8, .underline = 1},
        {.first = 9, .last = 9, .underline = 0}}},
      {"the size without \\fs and after \\plain",
       "{\\rtf1 a\\fs40 b\\plain c{\\fs18 d}e}",
       u"abcde",
       {{.first = 0, .last = 0, .size = 12.0f},
        {.first = 1, .last = 1, .size = 20.0f},
        {.first = 2, .last = 2, .size = 12.0f},
        {.first = 3, .last = 3, .size = 9.0f},
        {.first = 4, .last = 4, .size = 12.0f}}},
      {"a semicolon in hex belongs to the face",
       "{\\rtf1{\\fonttbl{\\f0\\fnil A\\'3bB;}{\\f1\\fnil C;}}\\f1 x}",
       u"x",
       {{.first = 0, .last = 0, .face = u"C"}}},
      // Code highlighters put all of their text in character-style groups.
      {"a character style's group keeps its text", "{\\rtf1\\ansi a{\\*\\cs15 b}c}", u"abc", {}},
      {"a character style's group keeps its own look",
       "{\\rtf1\\ansi{\\stylesheet{\\*\\cs15 \\additive\\cf1 Keyword;}}{\\colortbl;\\red0\\green0"
       "\\blue255;}{\\*\\cs15\\cf1 int}{\\*\\cs16 \\b  x}}",
       u"int x",
       {{.first = 0, .last = 2, .bold = 0, .colour = 0xFF0000FFu},
        {.first = 3, .last = 4, .bold = 1, .colour = 0xFF000000u}}},
      {"text before any \\f takes the \\deff font, and \\plain returns to it",
       "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 Alpha;}{\\f1 Beta;}}x\\f0 y\\plain z{\\f0 w}v}",
       u"xyzwv",
       {{.first = 0, .last = 0, .face = u"Beta"},
        {.first = 1, .last = 1, .face = u"Alpha"},
        {.first = 2, .last = 2, .face = u"Beta"},
        {.first = 3, .last = 3, .face = u"Alpha"},
        {.first = 4, .last = 4, .face = u"Beta"}}},
      {"a \\deff naming no entry leaves font 0",
       "{\\rtf1\\deff7{\\fonttbl{\\f1 Beta;}{\\f0 Alpha;}}x}",
       u"x",
       {{.first = 0, .last = 0, .face = u"Alpha"}}},
      {"the \\deff font's charset decodes the text before any \\f",
       "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}"
       "\\'c6\xe8\\f0 \\'c6}",
       u"\u0416\u0438\u00c6",
       {{.first = 0, .last = 1, .face = u"Arial Cyr"}}},
      {"Mac text in hex",
       "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0 Times;}}\\f0 \\'d1 \\'a5 \\'a1}",
       u"\u2014 \u2022 \u00b0",
       {{.first = 0, .last = 4, .face = u"Times"}}},
      {"Mac text in raw bytes, in faces, and beside a font of its own charset",
       "{\\rtf1\\mac{\\fonttbl{\\f0 Caf\\'8e;}{\\f1\\fcharset204 Cyr;}}\\f0 \xd1\x8e\\'db\\'c6"
       "\\f1 \\'c6\\f0 \xf0\\'80\\'ff}",
       u"\u2014\u00e9\u20ac\u2206\u0416\uf8ff\u00c4\u02c7",
       {{.first = 0, .last = 3, .face = u"Caf\u00e9"}, {.first = 4, .last = 4, .face = u"Cyr"}}},
      {"code page 437",
       "{\\rtf1\\pc \\'80\\'82\xb0\\'c9\\'e0\\'9e\\'ff}",
       u"\u00c7\u00e9\u2591\u2554\u03b1\u20a7\u00a0",
       {}},
      {"code page 850",
       "{\\rtf1\\pca \\'80\\'9b\xd5\\'b5\\'cf\\'9e\\'f2}",
       u"\u00c7\u00f8\u0131\u00c1\u00a4\u00d7\u2017",
       {}},
      {"a later \\ansicpg takes over from \\mac",
       "{\\rtf1\\mac\\ansicpg1252 \\'d1}",
       u"\u00d1",
       {}},
      {"spaces, joiners and direction marks",
       "{\\rtf1 a\\qmspace b\\zwj c\\zwnj d\\ltrmark e\\rtlmark f}",
       u"a\u2005b\u200dc\u200cd\u200ee\u200ff",
       {}},
  };
  // Every case starts from a new document, so no fonts or runs carry over. The checks do not stop
  // the loop, and the trace names the case that failed.
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRichText doc;
    EXPECT_EQ(Parse(c.rtf, doc), 0u);
    EXPECT_EQ(Text(doc), c.text);
    ExpectSpans(doc, c.spans);
  }
}

// Documents whose RTF other readers used to misread: each reads back with every character's
// look, and the bytes show what those readers need.
TEST(RtfOtherWritersTest, OurWriterSaysWhatOtherReadersNeed) {
  // Describes a document to build and pieces that its written form must contain. The last size
  // holds to the end of the text, so a single entry covers all of it.
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<float> sizes;          // one run each, a character apart
    std::vector<uint32_t> alignments;  // one record at 0 and at each line feed, in order
    const char16_t* face;
    std::vector<std::string> inRtf;
  };
  const Case cases[] = {
      {"a first run of our default look",
       u"Hello world",
       {16.0f},
       {},
       u"Arial",
       {"\\fs32 Hello world"}},
      {"a leading number", u"42", {12.0f}, {}, u"Arial", {"\\nowidctlpar 42}"}},
      {"one character", u"x", {16.0f}, {}, u"Arial", {"\\fs32 x}"}},
      {"mixed sizes",
       u"abcde",
       {16.0f, 12.0f, 12.5f, 9.0f, 16.0f},
       {},
       u"Arial",
       {"\\fs32 a\\fs24 b\\fs25 c\\fs18 d\\fs32 e"}},
      {"all four alignments",
       u"l\nc\nr\nj",
       {12.0f},
       {0, 1, 2, 3},
       u"Arial",
       {"l\\par\r\n\\uc1\\pard\\ltrpar\\qc c", "\\qr r", "\\qj j"}},
      {"justified first",
       u"j\nl",
       {12.0f},
       {3, 0},
       u"Arial",
       {"\\qj j\\par\r\n\\uc1\\pard\\ltrpar l"}},
      {"a face with braces", u"x", {12.0f}, {}, u"A{b}\\c", {"A\\'7bb\\'7d\\'5cc;"}},
      {"characters outside 1252",
       u"\u0416\u65e5\u0080\u00e9\u20ac",
       {12.0f},
       {},
       u"Arial",
       {"\\ansicpg1252", "\\u1046?\\u26085?\\u128?\\'e9\\u8364?"}},
  };
  // Each round builds the document by hand, looks for the expected pieces in its RTF, and then
  // reads that RTF back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CRichText doc;
    // The length is passed along, so the text does not depend on a terminating zero.
    ASSERT_EQ(doc.AppendUnits(c.text.data(), static_cast<int64_t>(c.text.size())), 0u);
    RichTextFontEntry font;
    ASSERT_EQ(font.face.Assign(c.face), 0u);
    ASSERT_EQ(doc.AddFont(font), 0u);
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      RichTextStyle run;
      run.start = static_cast<int32_t>(i);
      run.size = c.sizes[i];
      ASSERT_EQ(doc.AddStyle(run), 0u);
    }
    // A paragraph's record starts at the line feed before it, not at its first letter. For
    // "l\nc\nr\nj" the starts are 0, 1, 3 and 5, which go with alignments 0, 1, 2 and 3.
    std::vector<int32_t> starts = {0};
    for (size_t i = 0; i < c.text.size(); ++i) {
      if (c.text[i] == u'\n') starts.push_back(static_cast<int32_t>(i));
    }
    // A case must not list more alignments than its line feeds plus one, or starts would be read
    // past its end. With an empty list the document gets no paragraph records.
    for (size_t k = 0; k < c.alignments.size(); ++k) {
      RichTextParagraph paragraph;
      paragraph.alignment = c.alignments[k];
      paragraph.start = starts[k];
      ASSERT_EQ(doc.AddParagraph(paragraph), 0u);
    }
    const std::string rtf = rtftest::Write(doc);
    // The pieces are searched for anywhere and in no particular order, and the message shows the
    // whole RTF when one is not found.
    for (const std::string& piece : c.inRtf) {
      EXPECT_NE(rtf.find(piece), std::string::npos) << piece << " in " << rtf;
    }
    CRichText back;
    ASSERT_EQ(Parse(rtf, back), 0u);
    const auto looks = rtftest::Looks(back);
    const auto expected = rtftest::Looks(doc);
    // This has to be fatal: the loop below indexes both vectors with the same position.
    ASSERT_EQ(looks.size(), expected.size());
    for (size_t i = 0; i < looks.size(); ++i) {
      EXPECT_TRUE(looks[i] == expected[i]) << "character " << i;
    }
  }
}

// The face names of a written font table, as they stand in the bytes.
std::vector<std::string> WrittenFaces(const std::string& rtf) {
  std::vector<std::string> faces;
  // If there is no font table, both searches give npos, the loop does not run and the result is
  // empty.
  const size_t table = rtf.find("{\\fonttbl");
  // The two braces that close the last entry and the table mark its end. Braces inside a face are
  // written as \'7b and \'7d, so they cannot be taken for it.
  const size_t end = rtf.find("}}", table);
  // When no further entry is found, find returns npos, the largest size_t, which is not below end.
  // Entries with a charset other than 0 are passed over, so they would be missing from the count
  // that the test compares.
  for (size_t at = rtf.find("\\fcharset0 ", table); at < end; at = rtf.find("\\fcharset0 ", at)) {
    // Skips the 11 characters of "\fcharset0 " to reach the name; the next search then starts
    // beyond this match and the loop moves on.
    at += 11;
    // A semicolon belonging to the face is written as \'3b, so the first ";}" is the end of the
    // entry.
    const size_t close = rtf.find(";}", at);
    faces.push_back(rtf.substr(at, close - at));
  }
  return faces;
}

// A backslash in a face starts a control word or a \'hh, never a control symbol.
bool HoldsAControlSymbol(const std::string& face) {
  // For example, "A\{b" is reported because a brace follows the backslash, while "A\'7bb" is not.
  for (size_t i = 0; i < face.size(); ++i) {
    if (face[i] != '\\') continue;
    // A backslash at the very end has nothing after it to judge and counts as a symbol; returning
    // here also keeps the next read inside the string.
    if (i + 1 == face.size()) return true;
    const char next = face[i + 1];
    const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
    if (!letter && next != '\'') return true;
    // The character after the backslash has been judged, and as a letter or an apostrophe it
    // cannot start another escape.
    ++i;
  }
  return false;
}

// Checks the writer's bytes and the round trip for the shared fixtures. Where a look ends, each
// changed property is expected to be set back by its own word, such as \b0, \cf0 or \fs24, and not
// by one general reset.
TEST(RtfOtherWritersTest, ReturnsToTheDefaultLookAndFacesAreSpelledForEveryReader) {
  // The body's words where each fixture changes its look.
  const std::vector<std::vector<std::string>> words = {
      {"\\b bold\\b0\\cf1  world\\cf0 !"},
      {"\\f1\\fs40\\b\\i\\ul\\chcustc7\\cf1 x\\f0\\fs24\\b0\\i0\\ulnone\\chcustc0\\cf0 y"
       "\\f1\\fs40\\b\\i\\ul\\chcustc7\\cf1 z}"},
      {"Brace\\'7bd\\'7d Face;", "Back\\'5cslash\\'3b\\'7d\\'7b;", " a\\f1 b\\f2 c}"},
  };
  const std::vector<rtftest::WriterFixture> fixtures = rtftest::WriterFixtures();
  // Rows of words belong to fixtures by position, so a new fixture needs its own row in the same
  // place. Stopping here keeps words[k] within range.
  ASSERT_EQ(fixtures.size(), words.size());
  for (size_t k = 0; k < fixtures.size(); ++k) {
    const rtftest::WriterFixture& fixture = fixtures[k];
    SCOPED_TRACE(fixture.name);
    const CRichText doc = rtftest::DocOfPieces(fixture.pieces, fixture.faces);
    const std::string rtf = rtftest::Write(doc);
    // By the cases above, \plain also returns to the \deff font and to size 12, so it would undo
    // more than the properties that change.
    EXPECT_EQ(rtf.find("\\plain"), std::string::npos) << rtf;
    for (const std::string& piece : words[k]) {
      EXPECT_NE(rtf.find(piece), std::string::npos) << piece << " in " << rtf;
    }
    const std::vector<std::string> faces = WrittenFaces(rtf);
    // As the helper collects \fcharset0 entries alone, equal counts also show that every face was
    // written with that charset.
    EXPECT_EQ(faces.size(), fixture.faces.size());
    for (const std::string& face : faces) EXPECT_FALSE(HoldsAControlSymbol(face)) << face;
    // Finding the right words does not prove that they stand in the right places, so the RTF is
    // read back and compared character by character.
    CRichText back;
    ASSERT_EQ(Parse(rtf, back), 0u);
    const auto looks = rtftest::Looks(back);
    const auto expected = rtftest::Looks(doc);
    ASSERT_EQ(looks.size(), expected.size());
    for (size_t i = 0; i < looks.size(); ++i) {
      EXPECT_TRUE(looks[i] == expected[i]) << "character " << i;
    }
  }
}

}  // namespace
