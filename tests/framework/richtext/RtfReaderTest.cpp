/*
 * Feeds RTF source to CRTFParser and checks the status, the text, and the runs, paragraph records
 * and fonts left in a CRichText. Parse wraps 8-bit strings in a rewound memory stream, while the
 * 16-bit tests write the units themselves and call the parser directly. Other tests compare those
 * two paths on pseudo-random input, insert into an existing document, make allocations fail, and
 * look up the keyword table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "RtfTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/richtext/CRTFParser.h"
#include "framework/richtext/CRichText.h"
#include "framework/richtext/detail/RtfKeywords.h"
#include "support/ScopedAllocFailure.h"

using rtftest::Parse;
using rtftest::Text;

namespace {

const RichTextStyle& RunAt(const CRichText& doc, int32_t i) { return doc.StyleRuns()[i]; }

TEST(RtfReaderTest, EdgeCases) {
  // A failing status still comes with text: what was read before the failure stays in the
  // document. A row whose status and text say enough has a null check.
  struct Case {
    const char* rtf;
    gCStatus status;
    std::u16string text;
    std::function<void(const CRichText&)> check;
  };
  const Case cases[] = {
      {"{\\rtf1 a{\\b b}c}", 0, u"abc",
       [](const CRichText& d) {
         // The closing brace brings back the style from before the group, so c opens a third run
         // at 2 although nothing in the source turns bold off.
         ASSERT_EQ(d.StyleCount(), 3);
         EXPECT_EQ(RunAt(d, 0).start, 0);
         EXPECT_EQ(RunAt(d, 0).bold, 0);
         EXPECT_EQ(RunAt(d, 1).start, 1);
         EXPECT_EQ(RunAt(d, 1).bold, 1);
         EXPECT_EQ(RunAt(d, 2).start, 2);
         EXPECT_EQ(RunAt(d, 2).bold, 0);
       }},
      {"{\\rtf1 \\ul0 a\\ulnone b\\b c\\b0 d}", 0, u"abcd",
       [](const CRichText& d) {
         const auto looks = rtftest::Looks(d);
         EXPECT_EQ(looks[0].underline, 0);
         EXPECT_EQ(looks[1].underline, 0);
         EXPECT_EQ(looks[2].bold, 1);
         EXPECT_EQ(looks[3].bold, 0);
       }},
      {"{\\rtf1 \\fs25 a\\fs b}", 0, u"ab",
       [](const CRichText& d) {
         // \fs counts half points, so 25 gives 12.5; without a number it stands for 24, which
         // gives 12.
         EXPECT_EQ(rtftest::Looks(d)[0].size, 12.5f);
         EXPECT_EQ(rtftest::Looks(d)[1].size, 12.0f);
       }},
      // Sizes are held to what the renderer can draw.
      {"{\\rtf1 \\fs99999999 a\\fs-4 b\\fs0 c}", 0, u"abc",
       [](const CRichText& d) {
         EXPECT_EQ(rtftest::Looks(d)[0].size, 2000.0f);
         EXPECT_EQ(rtftest::Looks(d)[1].size, 0.01f);
         EXPECT_EQ(rtftest::Looks(d)[2].size, 0.01f);
       }},
      {"{\\rtf1 \\u8364?}", 0, u"\u20ac", nullptr},
      {"{\\rtf1 \\uc0\\u8364?}", 0, u"\u20ac?", nullptr},
      {"{\\rtf1 \\u-3913?}", 0, u"\uf0b7", nullptr},
      // Units from 0x8000 as RTF's signed number or as the unit itself.
      {"{\\rtf1 \\u55357?\\u56832?\\u-10179?\\u-8704?\\u-32768?\\u32768?}", 0,
       u"\U0001F600\U0001F600\u8000\u8000", nullptr},
      {"{\\rtf1 \\uc2\\u8364??x}", 0, u"\u20acx", nullptr},
      // What other programs write: the \'80 is what \u replaces, not "'80" text.
      {"{\\rtf1 \\u8364\\'80 and \\u228\\'e4!}", 0, u"\u20ac and \u00e4!", nullptr},
      // A control word counts as one replaced character; a brace ends the replacement.
      {"{\\rtf1 \\uc2\\u8364\\b x}", 0, u"\u20ac", nullptr},
      {"{\\rtf1 {\\uc3\\u8364}z}", 0, u"\u20acz", nullptr},
      {"{\\rtf1 \\fi-360\\li720\\ri-5 a\\par}", 0, u"a\n",
       [](const CRichText& d) {
         ASSERT_GE(d.ParagraphCount(), 1);
         EXPECT_EQ(d.ParagraphRecords()[0].firstIndent, -360);
         EXPECT_EQ(d.ParagraphRecords()[0].leftIndent, 720);
         EXPECT_EQ(d.ParagraphRecords()[0].rightIndent, -5);
       }},
      {"{\\rtf1{\\colortbl;\\red1\\green2\\blue3;\\red4\\green5\\blue6;}\\cf2 a\\cf5 b\\cf0 c}", 0,
       u"abc",
       [](const CRichText& d) {
         const auto looks = rtftest::Looks(d);
         // Entry 0 is the empty one before the first semicolon, so \cf2 is red 4, green 5, blue 6,
         // packed below an opaque 0xFF byte as 0xFF040506.
         EXPECT_EQ(looks[0].colour, 0xFF040506u);
         EXPECT_EQ(looks[1].colour, 0xFF040506u);  // no entry 5: unchanged
         EXPECT_EQ(looks[2].colour, 0xFF000000u);  // the empty first entry is black
       }},
      {"{\\rtf1{\\fonttbl{\\f1\\fswiss\\fcharset0 Calibri;}}\\f1 x}", 0, u"x",
       [](const CRichText& d) {
         ASSERT_EQ(d.FontCount(), 1);
         // The source's \f1 becomes id 0, its place in the table, and the run's font below holds
         // that id, not the 1 of the source.
         EXPECT_EQ(d.FontTable()[0].id, 0u);
         EXPECT_EQ(d.FontTable()[0].family, 1u);
         EXPECT_EQ(d.FontTable()[0].charset, 0u);
         EXPECT_EQ(std::u16string(d.FontTable()[0].face.Text()), u"Calibri");
         EXPECT_EQ(RunAt(d, 0).font, 0u);
       }},
      // Old-style tables without a group per entry.
      {"{\\rtf1{\\fonttbl\\f3\\froman Times;\\f4\\fmodern Mono;}\\f4 x}", 0, u"x",
       [](const CRichText& d) {
         ASSERT_EQ(d.FontCount(), 2);
         EXPECT_EQ(d.FontTable()[1].family, 3u);
         EXPECT_EQ(rtftest::Looks(d)[0].face, u"Mono");
       }},
      {"{\\rtf1 \\'e9\\'80}", 0, u"\u00e9\u20ac", nullptr},
      {"{\\rtf1 \\ansicpg932 \\'82\\'a0}", 0, u"\u3042", nullptr},
      {"{\\rtf1 \\ansicpg1251 \\'c6}", 0, u"\u0416", nullptr},
      // A code page the system does not know reads as 1252.
      {"{\\rtf1 \\ansicpg777 \\'e9}", 0, u"\u00e9", nullptr},
      {"{\\rtf1 a}}", 0, u"a", nullptr},
      {"}", kStatusInvalidFile, u"", nullptr},
      {"{\\rtf1 {{a", kStatusPastEnd, u"a", nullptr},
      {"{\\rtf1 \\'zz}", kStatusInvalidFile, u"", nullptr},
      {"{\\rtf1 a\\par", kStatusInvalidFile, u"a", nullptr},
      {"{\\rtf1 {\\*\\unknown text}x}", 0, u"x", nullptr},
      {"{\\rtf1 {\\unknown text}}", 0, u"text", nullptr},
      {"{\\rtf1 {\\info{\\author me}}{\\*\\generator g;}x}", 0, u"x", nullptr},
      {"{\\rtf1 a} trailing text", 0, u"a", nullptr},
      {"{\\rtf1 \\tab\\ldblquote q\\rdblquote\\{\\}\\\\}", 0, u"\t\u201cq\u201d{}\\", nullptr},
      {"{\\rtf1 a\\\nb\\\rc}", 0, u"a\nb\nc", nullptr},
      {"{\\rtf1 {\\pict\\bin4 }{}\\}x}", 0, u"x", nullptr},
      {"{\\rtf1 \\chcusta1\\chcustd511 x}", 0, u"x",
       [](const CRichText& d) {
         EXPECT_EQ(rtftest::Looks(d)[0].custom[0], 1);
         EXPECT_EQ(rtftest::Looks(d)[0].custom[3], 255);
       }},
      {"{\\rtf1 \\b\\i\\ul x\\plain y}", 0, u"xy",
       [](const CRichText& d) {
         const auto looks = rtftest::Looks(d);
         EXPECT_EQ(looks[0].bold + looks[0].italic + looks[0].underline, 3);
         EXPECT_EQ(looks[1].bold + looks[1].italic + looks[1].underline, 0);
       }},
      // Longer words are read whole and unknown; parameters saturate.
      {"{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghij123 x\\li99999999999 y\\par}", 0, u"xy\n",
       [](const CRichText& d) { EXPECT_EQ(d.ParagraphRecords()[0].leftIndent, INT32_MAX); }},
      {"{\\rtf1 \\li-99999999999 y\\par}", 0, u"y\n",
       [](const CRichText& d) { EXPECT_EQ(d.ParagraphRecords()[0].leftIndent, INT32_MIN); }},
      // Parameters of every length, ending at any byte that is no digit.
      {"{\\rtf1 \\fs7 a\\fs23x\\fs100:\\fs1234/\\fs99999\\'e9\\fs-3999999;\\fs007\\u42}", 0,
       u"ax:/\u00e9;*",
       [](const CRichText& d) {
         // Halved, 7, 23, 100, 1234 and 007 give 3.5, 11.5, 50, 617 and 3.5, while 99999 and
         // -3999999 meet the limits. The space after \fs7 is swallowed; x, : and / stay in the
         // text.
         const auto looks = rtftest::Looks(d);
         const float sizes[] = {3.5f, 11.5f, 50.0f, 617.0f, 2000.0f, 0.01f, 3.5f};
         for (int i = 0; i < 7; ++i) EXPECT_EQ(looks[static_cast<size_t>(i)].size, sizes[i]) << i;
       }},
      // A word ends at any byte that is no letter, those beside the letters' codes included.
      {"{\\rtf1 \\b@\\i[\\ul`\\b0{\\B\xe9}\\ulnone\x7f}", 0, u"@[`\u00e9\u007f",
       [](const CRichText& d) {
         // @ and [ sit just outside A to Z, and ` and { just outside a to z. \B is not \b: after
         // \b0 the 0xE9 character has italic and underline only, which makes 2.
         const auto looks = rtftest::Looks(d);
         EXPECT_EQ(looks[0].bold + looks[0].italic + looks[0].underline, 1);
         EXPECT_EQ(looks[2].bold + looks[2].italic + looks[2].underline, 3);
         EXPECT_EQ(looks[3].bold + looks[3].italic + looks[3].underline, 2);
         EXPECT_EQ(looks[4].underline, 0);
       }},
      {"plain", 0, u"plain",
       [](const CRichText& d) {
         EXPECT_EQ(d.StyleCount(), 1);
         EXPECT_EQ(d.ParagraphCount(), 1);
         EXPECT_EQ(d.FontCount(), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    CRichText doc;
    // Each row gets a new document, and these expectations do not stop the loop, so one failing
    // row does not hide the next.
    EXPECT_EQ(Parse(c.rtf, doc), c.status);
    EXPECT_EQ(Text(doc), c.text);
    if (c.check) c.check(doc);
  }
}

TEST(RtfReaderTest, ParagraphWordsGoToTheParagraphTheyOpen) {
  CRichText doc;
  // \par ends one paragraph and \pard then resets the formatting of the next: \qj replaces \qc for
  // b, and c, with no alignment word, falls back to 0.
  ASSERT_EQ(
      Parse("{\\rtf1 \\qc a\\par\r\n\\uc1\\pard\\ltrpar\\qj b\\par\r\n\\uc1\\pard\\ltrpar c}", doc),
      0u);
  ASSERT_EQ(Text(doc), u"a\nb\nc");
  const auto looks = rtftest::Looks(doc);
  // The line break at index 1 already has b's alignment 3, and the one at index 3 has c's 0: a
  // paragraph record starts at the break that opens it, not at the character after.
  const uint32_t expected[] = {1, 3, 3, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(looks[i].alignment, expected[i]) << i;
  // A group's paragraph formatting is recorded for the paragraph being read, not the last one.
  CRichText grouped;
  ASSERT_EQ(Parse("{\\rtf1 \\qr A\\par{\\qc B}}", grouped), 0u);
  const auto groupedLooks = rtftest::Looks(grouped);
  EXPECT_EQ(groupedLooks[0].alignment, 2u);
  EXPECT_EQ(groupedLooks[2].alignment, 1u);
}

TEST(RtfReaderTest, CharsetsDecodeTheTextOfTheirOwnFont) {
  // Font 0 is Western, font 1 Shift-JIS: each \'hh pair is read in the code page of the font
  // in force, whatever entry came last in the table.
  CRichText doc;
  ASSERT_EQ(Parse("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                  "{\\f1\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 Gothic;}}"
                  "\\f0 caf\\'e9 \\f1\\'82\\'a0\\'93\\'fa\\f0\\'e9}",
                  doc),
            0u);
  // Under font 1 the bytes 82 a0 join into one character and 93 fa into another; after the return
  // to \f0 the byte e9 is a Western letter again.
  EXPECT_EQ(Text(doc), u"caf\u00e9 \u3042\u65e5\u00e9");
  ASSERT_EQ(doc.FontCount(), 2);
  // A face name is decoded with its own entry's charset, so here four escapes give two characters.
  EXPECT_EQ(std::u16string(doc.FontTable()[1].face.Text()), u"\uff2d\uff33 Gothic");
  EXPECT_EQ(doc.FontTable()[1].charset, 128u);
  // Cyrillic and Greek fonts beside each other.
  CRichText mixed;
  ASSERT_EQ(Parse("{\\rtf1{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset161 B;}}"
                  "\\f0\\'c6\\f1\\'c6}",
                  mixed),
            0u);
  EXPECT_EQ(Text(mixed), u"\u0416\u0396");
}

TEST(RtfReaderTest, AFaceHoldingAClosingBraceKeepsTheTable) {
  CRichText doc;
  // The escaped brace must not close the entry's group, and \'3b is a semicolon that belongs to
  // the name; only the bare one ends it. Were either taken as syntax, the face would be cut short.
  ASSERT_EQ(Parse("{\\rtf1{\\fonttbl{\\f0\\fnil Odd\\}Face\\'3b1;}}\\f0 text}", doc), 0u);
  EXPECT_EQ(Text(doc), u"text");
  ASSERT_EQ(doc.FontCount(), 1);
  EXPECT_EQ(std::u16string(doc.FontTable()[0].face.Text()), u"Odd}Face;1");
}

TEST(RtfReaderTest, NestingIsBoundedAndEveryStateIsFreed) {
  // 2000 open groups are refused and 1000 are accepted, so the depth limit lies somewhere from
  // 1000 up to 1999; its exact value is not fixed here.
  std::string deep(2000, '{');
  deep += "x";
  deep += std::string(2000, '}');
  CRichText doc;
  EXPECT_EQ(Parse(deep, doc), kStatusInvalidFile);

  std::string fine = std::string(1000, '{') + "x" + std::string(1000, '}');
  CRichText ok;
  EXPECT_EQ(Parse(fine, ok), 0u);
  EXPECT_EQ(Text(ok), u"x");

  // Left open: every state is popped (the leak checker sees none left) and 13 says why.
  CRichText open;
  EXPECT_EQ(Parse(std::string(1000, '{') + "y", open), kStatusPastEnd);
  EXPECT_EQ(Text(open), u"y");
}

TEST(RtfReaderTest, SixteenBitStreamsAndALengthLimit) {
  const std::u16string rtf = u"{\\rtf1 a\\u1046?\u0416b}tail";
  gCMemFile stream;
  for (char16_t unit : rtf) ASSERT_EQ(stream.WriteUInt16(unit), 0u);
  ASSERT_EQ(stream.Rewind(), 0u);
  CRTFParser parser;
  CRichText doc;
  // SetTextMode8 is not called, so the stream is read as 16-bit units; a limit of 0 reads without
  // one.
  ASSERT_EQ(parser.Parse(&stream, &doc, 0), 0u);
  EXPECT_EQ(Text(doc), u"a\u0416\u0416b");

  // Only the first bytes: the group is left open.
  ASSERT_EQ(stream.Rewind(), 0u);
  // The limit counts bytes: 16 bytes are the eight units of {\rtf1 a. The same document is used
  // again, and its earlier text is gone.
  EXPECT_EQ(parser.Parse(&stream, &doc, 16), kStatusPastEnd);
  EXPECT_EQ(Text(doc), u"a");
}

// The reader takes 8-bit text and its common words in stretches straight from its buffer; a
// UTF-16 stream goes through the same steps a character at a time. ASCII documents of every
// kind of piece, at every offset from the buffer's end, read the same both ways.
TEST(RtfReaderTest, EightBitStretchesReadAsCharacterByCharacter) {
  // The pieces, split at "|".
  const std::string pieceList =
      "\\u|\\u-|\\uc0|\\uc2|\\'e9|\\'4|{|}|\\par\r\n|\\fs|\\f|\\cf|\\b|\\b0|\\i|\\ul|\\ulnone|"
      "\\plain|\\pard|\\qc|\\fi-|\\*|\\*\\x|\\bin| |?|\\\\|\\{|\\}|\\~|\r|\n|\\\n|;|\\tab|"
      "\\fonttbl|\\colortbl;|\\red|\\pgnucltr|\\abcdefghijklmnop|\\chcustd|0|12|-|1234567|"
      "12345678|123456789012|\\sect";
  std::vector<std::string> pieces;
  for (size_t at = 0, bar = 0; bar != std::string::npos; at = bar + 1) {
    bar = pieceList.find('|', at);
    pieces.push_back(pieceList.substr(at, bar == std::string::npos ? bar : bar - at));
  }
  // A fixed start value makes the rounds repeatable. It must not be zero, as the shifts and
  // exclusive ors would then give zero for ever.
  uint32_t random = 2463534242u;
  const auto next = [&random](uint32_t n) {
    random ^= random << 13;
    random ^= random >> 17;
    random ^= random << 5;
    return random % n;
  };
  for (int round = 0; round < 400; ++round) {
    // Padding moves every piece across the 1024-byte buffer's end in one round or another.
    std::string rtf = "{\\rtf1 " + std::string(next(1100), 'p');
    for (uint32_t count = next(300), i = 0; i < count; ++i) {
      if (next(3) == 0) {
        rtf += std::string(next(40), static_cast<char>('a' + next(26)));  // plain text
      } else {
        rtf += pieces[next(static_cast<uint32_t>(pieces.size()))];
      }
    }
    if (next(4) != 0) rtf += "}";
    CRichText eight;
    const gCStatus eightStatus = Parse(rtf, eight);
    gCMemFile wide;
    for (char byte : rtf) ASSERT_EQ(wide.WriteUInt16(static_cast<uint8_t>(byte)), 0u);
    ASSERT_EQ(wide.Rewind(), 0u);
    CRichText sixteen;
    CRTFParser parser;
    // The status need not be 0, since random pieces can make invalid RTF. Both readings must fail
    // alike, and the text, runs, paragraphs and fonts read up to then must agree too.
    ASSERT_EQ(parser.Parse(&wide, &sixteen, 0), eightStatus) << rtf;
    ASSERT_EQ(Text(eight), Text(sixteen)) << rtf;
    ASSERT_EQ(eight.StyleCount(), sixteen.StyleCount()) << rtf;
    for (int32_t i = 0; i < eight.StyleCount(); ++i) {
      ASSERT_TRUE(RunAt(eight, i).SameAttributes(RunAt(sixteen, i))) << rtf;
      ASSERT_EQ(RunAt(eight, i).start, RunAt(sixteen, i).start) << rtf;
    }
    ASSERT_EQ(eight.ParagraphCount(), sixteen.ParagraphCount()) << rtf;
    for (int32_t i = 0; i < eight.ParagraphCount(); ++i) {
      ASSERT_TRUE(eight.ParagraphRecords()[i].SameAttributes(sixteen.ParagraphRecords()[i]));
      ASSERT_EQ(eight.ParagraphRecords()[i].start, sixteen.ParagraphRecords()[i].start) << rtf;
    }
    ASSERT_EQ(eight.FontCount(), sixteen.FontCount()) << rtf;
    for (int32_t i = 0; i < eight.FontCount(); ++i) {
      EXPECT_TRUE(eight.FontTable()[i].face == sixteen.FontTable()[i].face) << rtf;
    }
  }
}

// Stretches of plain text of every length up to two looks at sixteen bytes, each ended by
// every kind of byte that ends one, read whole.
TEST(RtfReaderTest, PlainStretchesOfEveryLength) {
  const std::pair<const char*, std::u16string> enders[] = {
      {"\\b0 ", u""},          {"\\{", u"{"}, {"\\}", u"}"}, {"\\\\", u"\\"},  {"\\'e9", u"\u00e9"},
      {"\\u1046?", u"\u0416"}, {"\r\n", u""}, {"{}", u""},   {"\\par ", u"\n"}};
  for (int32_t length = 0; length <= 40; ++length) {
    for (const auto& [ender, read] : enders) {
      const std::string plain(static_cast<size_t>(length), 'x');
      const std::u16string wide(static_cast<size_t>(length), u'x');
      CRichText doc;
      // The second stretch proves that reading goes on at the right byte after the ender. With
      // length 2 and \{ the source xx\{xxy must give xx{xxy.
      ASSERT_EQ(Parse("{\\rtf1 \\b " + plain + ender + plain + "y}", doc), 0u) << ender;
      EXPECT_EQ(Text(doc), wide + read + wide + u"y") << length << ender;
    }
  }
}

TEST(RtfReaderTest, LongInputCrossesManyBuffers) {
  std::string rtf = "{\\rtf1 ";
  std::u16string expected;
  for (int i = 0; i < 3000; ++i) {
    // One round is 22 bytes, 66000 in all, so words and escapes fall at many different places
    // against the 1024-byte buffer. The last space is text, since a hex escape swallows no space
    // after it.
    rtf += "\\b word\\b0\\u1046?\\'e9 ";
    expected += u"word\u0416\u00e9 ";
  }
  rtf += "}";
  CRichText doc;
  ASSERT_EQ(Parse(rtf, doc), 0u);
  EXPECT_EQ(Text(doc), expected);
  EXPECT_GT(doc.StyleCount(), 5000);
}

TEST(RtfReaderTest, ParseIntoInsertsOnlyAfterASuccessfulParse) {
  CRichText doc;
  ASSERT_EQ(doc.AppendText(gCString(u"AB")), 0u);
  ASSERT_EQ(doc.AddStyle(RichTextStyle()), 0u);
  // The document is shared by the rows, so the failing ones come first and must leave AB as it was
  // for the last.
  for (const auto& [rtf, status, text] :
       {std::tuple<std::string, gCStatus, std::u16string>{"{\\rtf1 {\\b x}", kStatusPastEnd, u"AB"},
        {"{\\rtf1 \\'q1}", kStatusInvalidFile, u"AB"},
        {"{\\rtf1 \\b xy}", 0, u"AxyB"}}) {
    gCMemFile stream;
    ASSERT_EQ(stream.WriteBytes(rtf.data(), rtf.size()), 0u);
    ASSERT_EQ(stream.Rewind(), 0u);
    stream.SetTextMode8(1);
    CRTFParser parser;
    // The last argument is the position for the insertion: 1 puts xy between A and B.
    EXPECT_EQ(parser.ParseInto(&stream, &doc, 0, 1), status) << rtf;
    EXPECT_EQ(Text(doc), text) << rtf;
  }
  const auto looks = rtftest::Looks(doc);
  EXPECT_EQ(looks[0].bold, 0);
  EXPECT_EQ(looks[1].bold, 1);
  EXPECT_EQ(looks[2].bold, 1);
  EXPECT_EQ(looks[3].bold, 0);
}

TEST(RtfReaderTest, RunningOutOfMemoryFailsWithoutLeaks) {
  std::string rtf = "{\\rtf1{\\fonttbl{\\f0 A;}}{\\colortbl;\\red9;}";
  for (int i = 0; i < 200; ++i) rtf += "{\\b\\cf1 some text }";
  rtf += "}";
  for (uint64_t nth = 1;; ++nth) {
    CRichText doc;
    gCStatus status = 0;
    uint64_t attempts = 0;
    {
      // The failing scope closes before the expectations, so that the test framework's own
      // allocations are not hit.
      ScopedAllocFailure failing(nth, true);
      status = Parse(rtf, doc);
      attempts = failing.Attempts();
    }
    // Fewer attempts than nth means that no failure happened, so the parse must succeed and the
    // loop is done. The bound of 3 catches a count that sees no allocations, which would end the
    // loop at nth 1 with nothing tested.
    if (attempts < nth) {
      EXPECT_EQ(status, 0u);
      EXPECT_GT(nth, 3u);
      break;
    }
    EXPECT_NE(status, 0u) << nth;
  }
}

TEST(RtfReaderTest, EveryKeywordIsFoundByItsOwnWordAndNoOther) {
  size_t count = 0;
  // count is raised before each further row is fetched, so it equals the number of rows when null
  // ends the loop. Comparing addresses also catches a word listed twice, since the lookup gives
  // one row for both.
  for (const RtfKeyword* row = RtfKeywordRow(0); row; row = RtfKeywordRow(++count)) {
    EXPECT_EQ(FindRtfKeyword(row->word), row) << row->word;
  }
  EXPECT_EQ(count, 142u);
  // Near misses: the empty word, words one letter short or long, another case, a word with its
  // number, and words of the right length with a wrong last letter.
  for (const char* word : {"", "pa", "parr", "B", "fonttb", "u1", "stylesheex", "ulthdashdx"}) {
    EXPECT_EQ(FindRtfKeyword(word), nullptr) << word;
  }
}

}  // namespace
