/*
 * Builds pseudo-random documents, writes them as RTF and reads them back, expecting the same
 * characters, looks and fonts. RandomDocument fills the font table first, then the text, then runs
 * and paragraph records that point into them. The test compares the two documents through Looks,
 * then writes and reads the result once more to see that the bytes no longer change.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "framework/richtext/CRichText.h"

namespace {

// A document with every attribute the writer keeps: faces with characters that RTF escapes,
// colours, sizes in halves, custom bytes, flags, alignments at line breaks, and text holding
// braces, backslashes, breaks and units up to 0xFFFF.
CRichText RandomDocument(uint32_t seed) {
  std::mt19937 random(seed);
  // The remainder gives 0 to n - 1, and unlike a library distribution it gives the same numbers
  // from a seed on any standard library.
  auto pick = [&random](uint32_t n) { return static_cast<uint32_t>(random() % n); };
  CRichText doc;
  const char16_t* faceParts[] = {u"Arial",  u" ",      u"}",      u"{", u"\\", u";",
                                 u"\u00e9", u"\u0416", u"\u0085", u"?", u"9",  u"\t"};
  const uint32_t fontCount = 1 + pick(10);
  for (uint32_t i = 0; i < fontCount; ++i) {
    RichTextFontEntry entry;
    entry.id = i;
    entry.family = pick(6);
    std::u16string face;
    for (uint32_t k = pick(5); k > 0; --k) face += faceParts[pick(12)];
    EXPECT_EQ(entry.face.Assign(face.c_str()), 0u);
    EXPECT_EQ(doc.AddFont(entry), 0u);
  }
  std::u16string text;
  const uint32_t length = 1 + pick(300);
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t kind = pick(10);
    char16_t unit = 0;
    if (kind < 4) unit = static_cast<char16_t>(u'a' + pick(26));
    if (kind == 4) unit = u"\\{} ?;0"[pick(7)];
    if (kind == 5) unit = pick(2) ? u'\r' : u'\n';
    if (kind == 6) unit = static_cast<char16_t>(0x80 + pick(0x80));
    // Starts at 1, so no zero unit gets in; unpaired surrogates can, and must come back as they
    // are.
    if (kind >= 7) unit = static_cast<char16_t>(1 + pick(0xFFFF));
    text += unit;
  }
  EXPECT_EQ(doc.AppendUnits(text.data(), static_cast<int64_t>(text.size())), 0u);
  int32_t start = 0;
  while (start < static_cast<int32_t>(length)) {
    RichTextStyle run;
    run.start = start;
    run.bold = static_cast<uint8_t>(pick(2));
    run.italic = static_cast<uint8_t>(pick(2));
    run.underline = static_cast<uint8_t>(pick(2));
    run.font = pick(fontCount);
    // \fs holds half points, so only multiples of 0.5, here 0.5 to 200, can come back exactly.
    run.size = 0.5f * static_cast<float>(1 + pick(400));
    run.colour = 0xFF000000u | (pick(4) == 0 ? 0 : (static_cast<uint32_t>(random()) & 0xFFFFFFu));
    for (uint8_t& byte : run.custom) byte = pick(3) == 0 ? static_cast<uint8_t>(pick(256)) : 0;
    // The reset also wipes start, so it is set again before the run is added.
    if (pick(5) == 0) run = RichTextStyle(), run.start = start;
    EXPECT_EQ(doc.AddStyle(run), 0u);
    start += 1 + static_cast<int32_t>(pick(12));
  }
  RichTextParagraph first;
  first.alignment = pick(4);
  EXPECT_EQ(doc.AddParagraph(first), 0u);
  for (int32_t i = 1; i < static_cast<int32_t>(length); ++i) {
    // Later records sit only at line breaks, about half of them, because RTF sets alignment for a
    // paragraph and the reader starts its record at the break.
    if ((text[i] != u'\r' && text[i] != u'\n') || pick(2) == 0) continue;
    RichTextParagraph record;
    record.start = i;
    record.alignment = pick(4);
    EXPECT_EQ(doc.AddParagraph(record), 0u);
  }
  EXPECT_EQ(doc.Normalise(), 0u);
  return doc;
}

TEST(RtfRoundTripTest, RandomDocumentsReadBackCharacterByCharacter) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    const CRichText doc = RandomDocument(seed);
    const std::string rtf = rtftest::Write(doc);
    CRichText back;
    ASSERT_EQ(rtftest::Parse(rtf, back), 0u) << "seed " << seed;
    auto expected = rtftest::Looks(doc);
    for (auto& look : expected) {
      // The reader gives a line feed for a paragraph end, so a carriage return does not come back
      // as itself.
      if (look.unit == u'\r') look.unit = u'\n';
    }
    const auto got = rtftest::Looks(back);
    ASSERT_EQ(got.size(), expected.size()) << "seed " << seed;
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(got[i] == expected[i])
          << "seed " << seed << " at " << i << ": unit " << int(got[i].unit) << " vs "
          << int(expected[i].unit) << ", alignment " << got[i].alignment << " vs "
          << expected[i].alignment;
    }
    // Every face comes back whole, with its family.
    ASSERT_EQ(back.FontCount(), doc.FontCount()) << "seed " << seed;
    for (int32_t i = 0; i < doc.FontCount(); ++i) {
      EXPECT_TRUE(back.FontTable()[i].face == doc.FontTable()[i].face) << "seed " << seed;
      EXPECT_EQ(back.FontTable()[i].family, doc.FontTable()[i].family);
    }
    // What was read writes and reads back to the very same bytes.
    const std::string again = rtftest::Write(back);
    CRichText third;
    ASSERT_EQ(rtftest::Parse(again, third), 0u);
    // The comparison starts from the document read back, not from the first output, since the
    // first reading may change the document, as with carriage returns.
    EXPECT_EQ(rtftest::Write(third), again) << "seed " << seed;
  }
}

}  // namespace
