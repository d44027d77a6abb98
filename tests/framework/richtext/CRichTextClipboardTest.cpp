/*
 * Checks how CRichText copies to and pastes from the clipboard. Each test fills the fixture's
 * memory clipboard, either directly or through CopyToClipboard, then looks at the stored items or
 * at the text and per-character looks of a document after pasting. Between them the tests cover
 * the choice of format, the clean-up of plain text, RTF from other programs, and what stays
 * unchanged on failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "framework/richtext/CRichText.h"
#include "platform/Clipboard.h"

using rtftest::Looks;
using rtftest::Text;

namespace {

// Compared with the format number that CopyToClipboard offers, so registering this name must give
// the same number on both sides.
const uint32_t kRtf = plat::RegisterClipboardFormat("Rich Text Format");

// Every test gets a clipboard of its own in memory.
class CRichTextClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::SetActiveClipboard(&clipboard_); }
  // The active clipboard is a member of the fixture, so it has to be detached before the fixture
  // is destroyed.
  void TearDown() override { plat::SetActiveClipboard(nullptr); }

  void Offer(uint32_t format, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(clipboard_.Set({plat::ClipboardItem{format, bytes}}));
  }
  // Lays text out as UTF-16 with the low byte first and a two-byte zero at the end: the euro sign,
  // 20AC, becomes AC 20.
  static std::vector<uint8_t> Units(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t unit : text) {
      bytes.push_back(static_cast<uint8_t>(unit));
      bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
  }

  plat::MemoryClipboard clipboard_;
};

// Six characters with a plain run from 0 and a bold run from 2. No later run ends the bold one, so
// c, the euro sign, d and e are all bold.
CRichText BoldMiddle() {
  CRichText doc;
  EXPECT_EQ(doc.AppendText(gCString(u"abc\u20acde")), 0u);
  RichTextStyle plain;
  RichTextStyle bold;
  bold.bold = 1;
  bold.start = 2;
  EXPECT_EQ(doc.AddStyle(plain), 0u);
  EXPECT_EQ(doc.AddStyle(bold), 0u);
  return doc;
}

TEST_F(CRichTextClipboardTest, CopyOffersRtfAndUtf16AndPasteTakesTheRtf) {
  const CRichText doc = BoldMiddle();
  // Both ends of the range are included: 1 to 3 is b, c and the euro sign.
  ASSERT_EQ(doc.CopyToClipboard(1, 3), 0u);
  const auto& items = clipboard_.Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].format, kRtf);
  const std::string rtf(items[0].bytes.begin(), items[0].bytes.end());
  EXPECT_EQ(rtf, rtftest::Write(doc, 1, 3));
  EXPECT_EQ(rtf.back(), '\0');
  EXPECT_EQ(items[1].format, plat::kClipboardText);
  EXPECT_EQ(items[1].bytes, Units(u"bc\u20ac"));
  EXPECT_TRUE(CRichText::CanPaste());

  CRichText target;
  ASSERT_EQ(target.AppendText(gCString(u"XY")), 0u);
  ASSERT_EQ(target.PasteFromClipboard(1), 0u);
  EXPECT_EQ(Text(target), u"Xbc\u20acY");
  // Index 1 is the plain b, 2 and 3 are the bold characters and 4 is the old Y, which must not
  // pick up the pasted bold.
  const auto looks = Looks(target);
  EXPECT_EQ(looks[1].bold, 0);
  EXPECT_EQ(looks[2].bold, 1);
  EXPECT_EQ(looks[3].bold, 1);
  EXPECT_EQ(looks[4].bold, 0);
}

TEST_F(CRichTextClipboardTest, AClipboardThatCannotBeTakenIsLeftAsItWas) {
  Offer(plat::kClipboardText, Units(u"kept"));
  // Makes copying and pasting fail alike, so it is set only after the text to be kept has been
  // stored.
  clipboard_.failing = true;
  const CRichText doc = BoldMiddle();
  EXPECT_EQ(doc.CopyToClipboard(0, 2), kStatusCreateFailed);
  CRichText target;
  EXPECT_EQ(target.PasteFromClipboard(0), kStatusCreateFailed);
  EXPECT_EQ(Text(target), u"");
  clipboard_.failing = false;
  ASSERT_EQ(clipboard_.Items().size(), 1u);
  EXPECT_EQ(clipboard_.Items()[0].bytes, Units(u"kept"));

  // An empty range does not touch the clipboard at all.
  EXPECT_EQ(CRichText().CopyToClipboard(0, 5), 0u);
  EXPECT_EQ(clipboard_.Items()[0].bytes, Units(u"kept"));
}

TEST_F(CRichTextClipboardTest, OnlyAnImageOnOfferGivesNothingToPaste) {
  Offer(plat::kClipboardBitmap, {1, 2, 3});
  EXPECT_FALSE(CRichText::CanPaste());
  CRichText doc = BoldMiddle();
  // Nothing usable gives a status of its own rather than 0, and the document keeps its text and
  // both runs.
  EXPECT_EQ(doc.PasteFromClipboard(0), kStatusHandled);
  EXPECT_EQ(Text(doc), u"abc\u20acde");
  EXPECT_EQ(doc.StyleCount(), 2);
}

TEST_F(CRichTextClipboardTest, RtfIsPreferredToText) {
  const std::string rtf = "{\\rtf1 {\\i rich}}";
  // Plain text is listed first on purpose: RTF has to win by its format, not by its place in the
  // list.
  ASSERT_TRUE(
      clipboard_.Set({plat::ClipboardItem{plat::kClipboardText, Units(u"plain")},
                      plat::ClipboardItem{kRtf, std::vector<uint8_t>(rtf.begin(), rtf.end())}}));
  CRichText doc;
  ASSERT_EQ(doc.PasteFromClipboard(0), 0u);
  EXPECT_EQ(Text(doc), u"rich");
  EXPECT_EQ(Looks(doc)[0].italic, 1);

  // Damaged RTF fails and inserts nothing.
  Offer(kRtf, {'{', '\\', 'r', 't', 'f', '1', ' ', 'x'});
  // The group is never closed, so the reader runs off the end. The text is still the one from the
  // paste before.
  EXPECT_EQ(doc.PasteFromClipboard(0), kStatusPastEnd);
  EXPECT_EQ(Text(doc), u"rich");
}

// What a word processor offers: its apostrophes, underline words, raw 8-bit letters and
// sizes without \\fs come in as it meant them.
TEST_F(CRichTextClipboardTest, RtfFromAWordProcessorPastesAsItsWriterMeantIt) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}"
      "\\pard\\plain Word\\rquote s \\ul caf\xe9\\ul0  ok\\par}";
  Offer(kRtf, std::vector<uint8_t>(rtf.begin(), rtf.end()));
  CRichText doc;
  ASSERT_EQ(doc.AppendText(gCString(u"[]")), 0u);
  ASSERT_EQ(doc.PasteFromClipboard(1), 0u);
  EXPECT_EQ(Text(doc), u"[Word\u2019s caf\u00e9 ok\n]");
  const auto looks = Looks(doc);
  // Underlining covers indices 8 to 11, the four letters after the first space, and stops before
  // the space at 12.
  EXPECT_EQ(looks[8].underline, 1);
  EXPECT_EQ(looks[11].underline, 1);
  EXPECT_EQ(looks[12].underline, 0);
  // RTF's default is 24 half-points, which is 12 points.
  EXPECT_EQ(looks[1].size, 12.0f);
}

TEST_F(CRichTextClipboardTest, PastedTextEndsLinesWithCrAndIsTrimmed) {
  struct Case {
    uint32_t format;
    std::vector<uint8_t> bytes;
    std::u16string inserted;
  };
  // CR LF becomes one CR, while a lone LF between words stays. Blanks and line breaks are trimmed
  // at both ends, which may leave nothing. The 8-bit text is read as code page 1252, where 80 is
  // the euro sign, and its closing zero is optional.
  const Case cases[] = {
      {plat::kClipboardText, Units(u"a\r\nb\n\r"), u"a\rb"},
      {plat::kClipboardText, Units(u" \t\r\nx\n\ny\r\r\n\n "), u"x\n\ny"},
      {plat::kClipboardText, Units(u"\n\r\n"), u""},
      {plat::kClipboardText8, {'c', 'a', 'f', 0xE9, ' ', 0x80, 0}, u"caf\u00e9 \u20ac"},
      {plat::kClipboardText8, {'n', 'o', ' ', 'z', 'e', 'r', 'o'}, u"no zero"},
  };
  for (const Case& c : cases) {
    Offer(c.format, c.bytes);
    CRichText doc;
    // The brackets mark both edges of the insertion, so a blank left untrimmed would show.
    ASSERT_EQ(doc.AppendText(gCString(u"[]")), 0u);
    ASSERT_EQ(doc.PasteFromClipboard(1), 0u);
    EXPECT_EQ(Text(doc), u"[" + c.inserted + u"]");
  }
}

}  // namespace
