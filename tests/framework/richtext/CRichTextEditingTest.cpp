/*
 * Tests editing of CRichText: formatting a range, inserting, deleting, aligning paragraphs and
 * merging font tables. The fixed cases check where style runs and paragraph records start, and use
 * Looks, which gives one look per character, to check the result however the runs are cut. A
 * random test then makes the same edits to a document and to a simple model and compares the two
 * after every step. The last test makes allocations fail in the middle of an insertion. Ranges
 * include both their ends throughout.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "framework/richtext/CRichText.h"
#include "framework/richtext/RichTextFontLookup.h"
#include "support/ScopedAllocFailure.h"

using rtftest::CharLook;
using rtftest::Looks;
using rtftest::Text;

namespace {

// A run stores only where it starts. It reaches to the start of the next run, or to the end of the
// text.
RichTextStyle RunFrom(int32_t start, uint8_t bold = 0) {
  RichTextStyle run;
  run.start = start;
  run.bold = bold;
  return run;
}

// Adds the text first and then the runs as listed, so callers give them in ascending order from 0.
// No fonts or paragraph records are added, and tests that need them do so themselves.
CRichText EditedDoc(const char16_t* text, std::initializer_list<RichTextStyle> runs) {
  CRichText doc;
  EXPECT_EQ(doc.AppendText(gCString(text)), 0u);
  for (const RichTextStyle& run : runs) EXPECT_EQ(doc.AddStyle(run), 0u);
  return doc;
}

// Shows exactly how the text is cut into runs, which Looks hides: two equal runs side by side look
// the same as one.
std::vector<int32_t> RunStarts(const CRichText& doc) {
  std::vector<int32_t> out;
  for (const RichTextStyle& run : doc.StyleRuns()) out.push_back(run.start);
  return out;
}

std::vector<int32_t> RecordStarts(const CRichText& doc) {
  std::vector<int32_t> out;
  for (const RichTextParagraph& record : doc.ParagraphRecords()) out.push_back(record.start);
  return out;
}

TEST(CRichTextEditingTest, RangeFormattingSplitsRunsAndKeepsWhatFollows) {
  CRichText doc = EditedDoc(u"0123456789", {RunFrom(0, 1)});
  // Italic on 0 to 4 cuts the single bold run at 5. The first part is bold and italic, and the
  // second brings back plain bold for the rest.
  ASSERT_EQ(doc.SetStyleFlag(2, 1, 0, 4), 0u);
  ASSERT_EQ(RunStarts(doc), (std::vector<int32_t>{0, 5}));
  EXPECT_EQ(doc.StyleRuns()[0].bold + doc.StyleRuns()[0].italic, 2);
  EXPECT_EQ(doc.StyleRuns()[1].bold, 1);
  EXPECT_EQ(doc.StyleRuns()[1].italic, 0);

  // Ending exactly where the next run begins adds no run after the range.
  CRichText two = EditedDoc(u"abcdef", {RunFrom(0), RunFrom(3, 1)});
  ASSERT_EQ(two.SetColour(0xFF123456u, 1, 2), 0u);
  EXPECT_EQ(RunStarts(two), (std::vector<int32_t>{0, 1, 3}));

  // which 0: on 1 removes all three flags, on 0 sets them.
  CRichText flags = EditedDoc(u"abc", {RunFrom(0)});
  ASSERT_EQ(flags.SetStyleFlag(0, 0, 0, 2), 0u);
  EXPECT_EQ(
      flags.StyleRuns()[0].bold + flags.StyleRuns()[0].italic + flags.StyleRuns()[0].underline, 3);
  ASSERT_EQ(flags.SetStyleFlag(0, 1, 0, 2), 0u);
  EXPECT_EQ(
      flags.StyleRuns()[0].bold + flags.StyleRuns()[0].italic + flags.StyleRuns()[0].underline, 0);
  // An unknown flag number is accepted and changes nothing.
  ASSERT_EQ(flags.SetStyleFlag(7, 1, 0, 2), 0u);
  EXPECT_EQ(flags.StyleRuns()[0].bold, 0);
  // Formatting refuses a range whose end lies before its start, unlike DeleteRange, which takes
  // the ends in either order.
  EXPECT_EQ(flags.SetStyleFlag(1, 1, 2, 1), kStatusBadParameter);
}

TEST(CRichTextEditingTest, SettingAFaceAddsOneEntryOnce) {
  CRichText doc = EditedDoc(u"abcd", {RunFrom(0)});
  // The document had no font table. Characters outside the range still need the default face, so
  // the table gets two entries, with Times second.
  ASSERT_EQ(doc.SetFontFace(gCString(u"Times"), 1, 2), 0u);
  ASSERT_EQ(doc.FontCount(), 2);
  EXPECT_EQ(std::u16string(doc.FontTable()[1].face.Text()), u"Times");
  ASSERT_EQ(doc.SetFontFace(gCString(u"Times"), 0, 3), 0u);
  // The whole text is in Times now, so Arial is no longer used.
  ASSERT_EQ(doc.FontCount(), 1);
  // The face change had cut the text into three runs. Now that they are alike again they are
  // joined into one.
  EXPECT_EQ(RunStarts(doc), (std::vector<int32_t>{0}));
  EXPECT_EQ(Looks(doc)[0].face, u"Times");
  ASSERT_EQ(doc.SetCustomByte(6, 77, 0, 0), 0u);  // 6 mod 4: byte c
  EXPECT_EQ(Looks(doc)[0].custom[2], 77);
  ASSERT_EQ(doc.SetSize(30.5f, 3, 3), 0u);
  EXPECT_EQ(Looks(doc)[3].size, 30.5f);
  // The neighbour keeps the default size, so a range of one character changes just that one.
  EXPECT_EQ(Looks(doc)[2].size, 16.0f);
}

TEST(CRichTextEditingTest, InsertedTextTakesTheRunBeforeIt) {
  CRichText bold = EditedDoc(u"ab", {RunFrom(0, 1)});
  // Nothing comes before position 0, so the text takes the first run's style and that run still
  // starts at 0.
  ASSERT_EQ(bold.InsertText(gCString(u"xy"), 0), 0u);
  EXPECT_EQ(RunStarts(bold), (std::vector<int32_t>{0}));
  EXPECT_EQ(Text(bold), u"xyab");

  CRichText two = EditedDoc(u"abcd", {RunFrom(0, 1), RunFrom(2)});
  // Position 2 is exactly where the plain run starts. The new text joins the bold run before it,
  // and the plain run moves from 2 to 4.
  ASSERT_EQ(two.InsertText(gCString(u"XY"), 2), 0u);
  EXPECT_EQ(Text(two), u"abXYcd");
  EXPECT_EQ(Looks(two)[2].bold, 1);
  EXPECT_EQ(Looks(two)[4].bold, 0);
  // A position past the end counts as the end.
  ASSERT_EQ(two.InsertChar(u'!', 99), 0u);
  EXPECT_EQ(Text(two), u"abXYcd!");
  EXPECT_EQ(two.InsertText(gCString(), 1), 0u);
}

TEST(CRichTextEditingTest, DeletingKeepsOrderAndClearsOnlyForTheWholeText) {
  // Runs at 2 and 3 lie inside; the one at 4 carries on past the range.
  CRichText doc =
      EditedDoc(u"abcdefgh", {RunFrom(0), RunFrom(2, 1), RunFrom(3), RunFrom(4, 1), RunFrom(7)});
  // Of the eight letters a, g and h remain. The bold run from 4 also covered g, so it now starts
  // at 1, and the run from 7 moves to 2. The runs from 2 and 3 have no text left and vanish.
  ASSERT_EQ(doc.DeleteRange(5, 1), 0u);  // b .. f, in either order
  EXPECT_EQ(Text(doc), u"agh");
  EXPECT_EQ(RunStarts(doc), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Looks(doc)[1].bold, 1);
  EXPECT_EQ(Looks(doc)[2].bold, 0);
  // Ending right before the next run: the runs inside go.
  CRichText ends = EditedDoc(u"abcdefgh", {RunFrom(0), RunFrom(2, 1), RunFrom(4), RunFrom(6, 1)});
  // The bold run from 6 starts right after the range, so it moves to 1 unchanged and no run is
  // made for the rest of the one from 4.
  ASSERT_EQ(ends.DeleteRange(1, 5), 0u);
  EXPECT_EQ(RunStarts(ends), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Looks(ends)[1].bold, 1);

  CRichText keep = EditedDoc(u"abc", {RunFrom(0), RunFrom(1, 1)});
  ASSERT_EQ(keep.AddFont(RichTextFontEntry()), 0u);
  RichTextParagraph centred;
  centred.alignment = 1;
  ASSERT_EQ(keep.AddParagraph(centred), 0u);
  // Deleting part of the text keeps the font and paragraph tables, even where a run disappears.
  ASSERT_EQ(keep.DeleteRange(1, 2), 0u);
  EXPECT_EQ(Text(keep), u"a");
  EXPECT_EQ(keep.FontCount(), 1);
  EXPECT_EQ(keep.ParagraphCount(), 1);
  // The ends are cut to the text, so -4 to 40 means all of it. Deleting everything also empties
  // the font, paragraph and style tables.
  ASSERT_EQ(keep.DeleteRange(-4, 40), 0u);
  EXPECT_EQ(Text(keep), u"");
  EXPECT_EQ(keep.FontCount(), 0);
  EXPECT_EQ(keep.ParagraphCount(), 0);
  EXPECT_EQ(keep.StyleCount(), 0);
  EXPECT_EQ(keep.DeleteRange(0, 0), 0u);
}

TEST(CRichTextEditingTest, ParagraphRecordsFollowTheirLineBreaks) {
  CRichText doc = EditedDoc(u"one\ntwo\nthree", {RunFrom(0)});
  // A paragraph's record starts at the line break that opens it. Index 5 lies in the stretch from
  // 3 to 6, so one record goes to 3 and a second at 7 restores the default. The first paragraph
  // needs no record.
  ASSERT_EQ(doc.SetParagraphAlignment(2, 5, 5), 0u);  // "\ntwo"
  EXPECT_EQ(RecordStarts(doc), (std::vector<int32_t>{3, 7}));
  EXPECT_EQ(Looks(doc)[8].alignment, 0u);
  // Text put in before the records moves both by its length of 3.
  ASSERT_EQ(doc.InsertText(gCString(u"123"), 1), 0u);
  EXPECT_EQ(RecordStarts(doc), (std::vector<int32_t>{6, 10}));
  EXPECT_EQ(Looks(doc)[7].alignment, 2u);
  // Deleting the line break that opened "two" joins it to the first paragraph.
  ASSERT_EQ(doc.DeleteRange(6, 6), 0u);
  EXPECT_EQ(Text(doc), u"o123netwo\nthree");
  // The record at 6 went with its line break, and the one at 10 moved down by one. The letters of
  // "two" now take the first paragraph's alignment.
  EXPECT_EQ(RecordStarts(doc), (std::vector<int32_t>{9}));
  EXPECT_EQ(Looks(doc)[7].alignment, 0u);
}

TEST(CRichTextEditingTest, CarriageReturnsEndParagraphsToo) {
  CRichText doc = EditedDoc(u"typed\rline\rthird", {RunFrom(0)});
  ASSERT_EQ(doc.SetParagraphAlignment(1, 7, 7), 0u);
  const auto looks = Looks(doc);
  for (size_t i = 0; i < looks.size(); ++i) {
    // The paragraph runs from the CR at 5 up to the character before the CR at 10.
    const uint32_t expected = (i >= 5 && i <= 9) ? 1u : 0u;
    EXPECT_EQ(looks[i].alignment, expected) << i;
  }
  CRichText empty;
  // An empty document accepts the range 0 to 0 and keeps the alignment in a record, ready for the
  // first text.
  ASSERT_EQ(empty.SetParagraphAlignment(3, 0, 0), 0u);
  ASSERT_EQ(empty.ParagraphCount(), 1);
  EXPECT_EQ(empty.ParagraphRecords()[0].alignment, 3u);
}

TEST(CRichTextEditingTest, InsertingADocumentMapsItsFonts) {
  CRichText doc = EditedDoc(u"ab", {RunFrom(0)});
  RichTextFontEntry arial;
  ASSERT_EQ(arial.face.Assign(u"Arial"), 0u);
  ASSERT_EQ(doc.AddFont(arial), 0u);
  CRichText other = EditedDoc(u"XY", {RunFrom(0), RunFrom(1)});
  // A run names a font by its id and not by its place in the table: 7 matches the second entry
  // added below.
  other.GetStyle(1)->font = 7;
  ASSERT_EQ(other.AddFont(arial), 0u);
  RichTextFontEntry mono;
  mono.id = 7;
  mono.family = 3;
  ASSERT_EQ(mono.face.Assign(u"Mono"), 0u);
  ASSERT_EQ(other.AddFont(mono), 0u);
  ASSERT_EQ(doc.InsertRichText(other, 1), 0u);
  EXPECT_EQ(Text(doc), u"aXYb");
  // Arial is in both documents and is shared, so only Mono is added and the runs are pointed at
  // the merged table.
  ASSERT_EQ(doc.FontCount(), 2);
  const auto looks = Looks(doc);
  EXPECT_EQ(looks[1].face, u"Arial");
  EXPECT_EQ(looks[2].face, u"Mono");
  EXPECT_EQ(looks[3].face, u"Arial");
}

// Knows two families: 0 is Arial, also found with a style suffix in its name, and 1 is DejaVu
// Sans, found under a hyphenated spelling. Anything else gives -1.
class FakeFamilies final : public IRichTextFontLookup {
 public:
  int32_t FindFamily(const gCString& face, uint32_t& bold, uint32_t& italic) const override {
    // Cleared first, so the caller gets defined values on every return.
    bold = italic = 0;
    if (face == u"Arial") return 0;
    if (face == u"Arial Bold Italic") {
      bold = italic = 1;
      return 0;
    }
    if (face == u"DejaVu-Sans") return 1;
    return -1;
  }
  gCString GetFamilyName(int32_t index) const override {
    return gCString(index == 0 ? u"Arial" : u"DejaVu Sans");
  }
};

TEST(CRichTextEditingTest, ResolvingFacesAgainstTheInstalledFamilies) {
  CRichText doc = EditedDoc(u"abcd", {RunFrom(0), RunFrom(1), RunFrom(2), RunFrom(3)});
  const char16_t* faces[] = {u"Arial Bold Italic", u"DejaVu-Sans", u"Nowhere", u"Arial"};
  // Each character has its own run and each run its own font, so index i below shows what became
  // of faces[i].
  for (uint32_t i = 0; i < 4; ++i) {
    RichTextFontEntry entry;
    entry.id = i;
    ASSERT_EQ(entry.face.Assign(faces[i]), 0u);
    ASSERT_EQ(doc.AddFont(entry), 0u);
    doc.GetStyle(static_cast<int32_t>(i))->font = i;
  }
  // Without a lookup the call succeeds and leaves the faces as they are.
  ASSERT_EQ(doc.ResolveFonts(nullptr), 0u);
  EXPECT_EQ(Looks(doc)[2].face, u"Nowhere");
  FakeFamilies families;
  ASSERT_EQ(doc.ResolveFonts(&families), 0u);
  const auto looks = Looks(doc);
  // The suffix leaves the name and becomes flags on the run, and the hyphenated face takes the
  // name the family reports.
  EXPECT_EQ(looks[0].face, u"Arial");
  EXPECT_EQ(looks[0].bold + looks[0].italic, 2);
  EXPECT_EQ(looks[1].face, u"DejaVu Sans");
  EXPECT_EQ(looks[2].face, u"Arial");  // the default face
  // The first and last characters now share a face, but the flags stay with the run whose face
  // name carried them.
  EXPECT_EQ(looks[3].bold, 0);
}

// ---- Random edits against a model of one style and one alignment per character ----

struct Model {
  // One full look per character. There are no runs or records to keep in order, which makes the
  // expected result of an edit easy to work out.
  std::vector<CharLook> chars;
  CharLook head;  // what text typed into the empty document looks like

  Model() { head.face = u"Arial"; }
  // An empty document has no characters, so the index is ignored and head stands in.
  CharLook At(size_t i) const { return chars.empty() ? head : chars[i]; }

  // In an empty document the change goes to head, so text typed later takes it on.
  template <typename F>
  void Format(int32_t first, int32_t last, F change) {
    if (chars.empty()) {
      change(head);
      return;
    }
    for (int32_t i = first; i <= last; ++i) change(chars[static_cast<size_t>(i)]);
  }

  static bool Break(char16_t c) { return c == 10 || c == 13; }

  void Align(uint32_t alignment, int32_t first, int32_t last) {
    if (chars.empty()) {
      head.alignment = alignment;
      return;
    }
    const int32_t n = static_cast<int32_t>(chars.size());
    // Walks back to the line break that opens the paragraph, or to 0. That break belongs to the
    // paragraph and is aligned with it.
    int32_t p = first;
    while (p > 0 && !Break(chars[p].unit)) --p;
    int32_t q = last;
    if (q < n - 1) {
      // Starting past p matters when the range is just the opening break. In "one\ntwo\nthree",
      // aligning 3 to 3 searches from 4, stops at 7 and aligns 3 to 6. A search from 3 would stop
      // at once and align nothing.
      int32_t j = std::max(q, p + 1);
      while (j < n && !Break(chars[j].unit)) ++j;
      // The paragraph ends before the next break, unless that break is the very last character,
      // which is then included. With no further break it reaches the end of the text.
      q = (j < n - 1) ? j - 1 : n - 1;
    }
    for (int32_t i = p; i <= q; ++i) chars[i].alignment = alignment;
  }

  void Insert(const std::u16string& text, int32_t pos) {
    // New text copies the whole look of the character before it, alignment included, even when it
    // is a line break. At position 0 it copies the first character, or head if there is none.
    CharLook look = pos > 0 ? chars[pos - 1] : At(0);
    std::vector<CharLook> added;
    for (char16_t unit : text) {
      look.unit = unit;
      added.push_back(look);
    }
    chars.insert(chars.begin() + pos, added.begin(), added.end());
  }

  // The end of the stretch of equal alignment that holds index i (exclusive).
  int32_t StretchEnd(int32_t i) const {
    // Goes by equal alignment alone, so neighbouring paragraphs aligned alike form one stretch.
    int32_t e = i + 1;
    while (e < static_cast<int32_t>(chars.size()) && chars[e].alignment == chars[i].alignment) ++e;
    return e;
  }
  int32_t StretchStart(int32_t i) const {
    while (i > 0 && chars[i - 1].alignment == chars[i].alignment) --i;
    return i;
  }

  void Delete(int32_t first, int32_t last) {
    const int32_t n = static_cast<int32_t>(chars.size());
    // Deleting everything also forgets the formatting: head returns to the defaults, as the
    // document's tables are emptied.
    if (first == 0 && last == n - 1) {
      chars.clear();
      head = CharLook();
      head.face = u"Arial";
      return;
    }
    if (last + 1 < n) {
      const int32_t s = StretchStart(last + 1);
      // True when the alignment of the text after the range began inside the range, so what set it
      // is being deleted. A stretch that begins at 0 keeps its alignment.
      if (s >= first && s <= last && s > 0) {
        const uint32_t joined = chars[first > 0 ? first - 1 : 0].alignment;
        // With the break at 3 deleted from "one\ntwo\nthree", the stretch started at 3, so 4 to 6
        // take the alignment of index 2. This happens before the erase because the indices refer
        // to the old text.
        const int32_t e = StretchEnd(last + 1);
        for (int32_t i = last + 1; i < e; ++i) chars[i].alignment = joined;
      }
    }
    chars.erase(chars.begin() + first, chars.begin() + last + 1);
  }

  void InsertDocument(const std::vector<CharLook>& other, int32_t pos) {
    const int32_t n = static_cast<int32_t>(chars.size());
    // Only an insertion in the middle of a stretch affects what follows. At a change of alignment,
    // or at either end of the text, the later characters keep their own.
    if (!other.empty() && pos > 0 && pos < n && chars[pos].alignment == chars[pos - 1].alignment) {
      // The rest of this paragraph now follows the inserted document's last record.
      const int32_t e = StretchEnd(pos);
      for (int32_t i = pos; i < e; ++i) chars[i].alignment = other.back().alignment;
    }
    chars.insert(chars.begin() + pos, other.begin(), other.end());
  }
};

// Checks the stored form, which Looks cannot show. Starts must rise strictly, so no run or record
// is empty or doubled, and styles must begin at 0. Records need not, as text before the first one
// has the default alignment.
void ExpectInvariants(const CRichText& doc) {
  const auto& runs = doc.StyleRuns();
  for (int32_t i = 1; i < runs.Count(); ++i) ASSERT_LT(runs[i - 1].start, runs[i].start);
  if (runs.Count() > 0) {
    ASSERT_EQ(runs[0].start, 0);
  }
  const auto& records = doc.ParagraphRecords();
  for (int32_t i = 1; i < records.Count(); ++i) ASSERT_LT(records[i - 1].start, records[i].start);
  const auto& fonts = doc.FontTable();
  // Font ids equal their table index, so the check on run.font below is enough to show that each
  // run points at an entry.
  for (int32_t i = 0; i < fonts.Count(); ++i) ASSERT_EQ(fonts[i].id, static_cast<uint32_t>(i));
  for (const RichTextStyle& run : runs) {
    if (fonts.Count() > 0) {
      ASSERT_LT(run.font, static_cast<uint32_t>(fonts.Count()));
    }
  }
}

TEST(CRichTextEditingTest, RandomEditsMatchAModelOfOneLookPerCharacter) {
  // Fourteen characters, the number pick draws from below, so the closing zero is never chosen.
  // Braces and the backslash have a meaning in RTF and must survive the round trip when a range is
  // copied.
  const char16_t alphabet[] = u"abcxyz \r\n\u00e9\u20ac{}\\";
  const char16_t* faces[] = {u"Arial", u"Times", u"Mono", u"Caf\u00e9 Sans"};
  const uint32_t colours[] = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF123456u};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    // The generator's sequence is fixed by the C++ standard, and pick takes a plain remainder
    // instead of a library distribution. The seed and step in a failure message therefore replay
    // the same edits anywhere.
    std::mt19937 random(seed);
    auto pick = [&random](int32_t n) {
      return static_cast<int32_t>(random() % static_cast<uint32_t>(n));
    };
    CRichText doc;
    // Gives the empty document its first paragraph record. The same call follows each deletion of
    // the whole text.
    ASSERT_EQ(doc.SetParagraphAlignment(0, 0, 0), 0u);
    Model model;
    for (int step = 0; step < 150; ++step) {
      const int32_t n = static_cast<int32_t>(model.chars.size());
      const int32_t first = n > 0 ? pick(n) : 0;
      // Ranges are one to six characters long, cut at the end of the text. On an empty document
      // both ends are 0.
      const int32_t last = n > 0 ? std::min(n - 1, first + pick(6)) : 0;
      const int32_t op = pick(10);
      std::string what;
      if (op == 0) {
        const uint32_t which = static_cast<uint32_t>(pick(4));
        const uint32_t on = static_cast<uint32_t>(pick(2));
        what = "flag";
        ASSERT_EQ(doc.SetStyleFlag(which, on, first, last), 0u);
        model.Format(first, last, [&](CharLook& c) {
          const uint8_t v = static_cast<uint8_t>(on);
          // Flag 0 works the other way round: on 1 clears all three flags and on 0 sets them.
          if (which == 0) c.bold = c.italic = c.underline = static_cast<uint8_t>(1 - v);
          if (which == 1) c.bold = v;
          if (which == 2) c.italic = v;
          if (which == 3) c.underline = v;
        });
      } else if (op == 1) {
        const uint32_t colour = colours[pick(4)];
        what = "colour";
        ASSERT_EQ(doc.SetColour(colour, first, last), 0u);
        model.Format(first, last, [&](CharLook& c) { c.colour = colour; });
      } else if (op == 2) {
        // Sizes go from 4 to 33.5 in steps of a half. RTF counts in half-points, so they come back
        // exactly when a range is copied.
        const float size = 0.5f * static_cast<float>(8 + pick(60));
        what = "size";
        ASSERT_EQ(doc.SetSize(size, first, last), 0u);
        model.Format(first, last, [&](CharLook& c) { c.size = size; });
      } else if (op == 3) {
        // Goes up to 7 although there are four bytes, so the wrap-around is tested as well.
        const uint32_t index = static_cast<uint32_t>(pick(8));
        const uint8_t value = static_cast<uint8_t>(pick(256));
        what = "custom";
        ASSERT_EQ(doc.SetCustomByte(index, value, first, last), 0u);
        model.Format(first, last, [&](CharLook& c) { c.custom[index % 4] = value; });
      } else if (op == 4) {
        const char16_t* face = faces[pick(4)];
        what = "face";
        ASSERT_EQ(doc.SetFontFace(gCString(face), first, last), 0u);
        model.Format(first, last, [&](CharLook& c) { c.face = face; });
      } else if (op == 5) {
        const uint32_t alignment = static_cast<uint32_t>(pick(4));
        what = "align";
        ASSERT_EQ(doc.SetParagraphAlignment(alignment, first, last), 0u);
        model.Align(alignment, first, last);
      } else if (op == 6 || op == 7) {
        std::u16string text;
        const int32_t length = op == 7 ? 1 : 1 + pick(5);
        for (int32_t i = 0; i < length; ++i) text += alphabet[pick(14)];
        // One more than the length, so that appending at the end is drawn too.
        const int32_t pos = pick(n + 1);
        what = "insert";
        if (op == 7) {
          ASSERT_EQ(doc.InsertChar(text[0], pos), 0u);
        } else {
          ASSERT_EQ(doc.InsertText(gCString(text.c_str()), pos), 0u);
        }
        model.Insert(text, pos);
      } else if (op == 8 && n > 0) {
        what = "delete";
        const bool reversed = pick(2) == 1;
        ASSERT_EQ(reversed ? doc.DeleteRange(last, first) : doc.DeleteRange(first, last), 0u);
        model.Delete(first, last);
        if (model.chars.empty()) {
          // Whole-text deletion clears the document; the widget starts it afresh.
          ASSERT_EQ(doc.SetParagraphAlignment(0, 0, 0), 0u);
        }
      } else if (op == 9 && n > 0) {
        // Copy a range through RTF and paste it back somewhere: the copy keeps every
        // character's style (a CR comes back as LF).
        what = "insert document";
        CRichText copy;
        ASSERT_EQ(rtftest::Parse(rtftest::Write(doc, first, last), copy), 0u);
        const auto copied = Looks(copy);
        ASSERT_EQ(copied.size(), static_cast<size_t>(last - first + 1));
        for (size_t i = 0; i < copied.size(); ++i) {
          CharLook expected = model.chars[static_cast<size_t>(first) + i];
          if (expected.unit == 13) expected.unit = 10;
          // Alignment is taken from the copy because a range may start or end inside a paragraph.
          // The rest of the look must match the model.
          expected.alignment = copied[i].alignment;
          ASSERT_TRUE(copied[i] == expected) << "seed " << seed << " step " << step << " at " << i;
        }
        const int32_t pos = pick(n + 1);
        ASSERT_EQ(doc.InsertRichText(copy, pos), 0u);
        // The model gets the looks of the copy itself, with its line feeds and alignments, as that
        // is what was inserted.
        model.InsertDocument(copied, pos);
      }
      // Runs even when the step did nothing, as deleting and copying do on an empty text.
      ExpectInvariants(doc);
      const auto looks = Looks(doc);
      // The lengths must match before the loop indexes both lists.
      ASSERT_EQ(looks.size(), model.chars.size())
          << "seed " << seed << " step " << step << " " << what;
      for (size_t i = 0; i < looks.size(); ++i) {
        ASSERT_TRUE(looks[i] == model.chars[i])
            << "seed " << seed << " step " << step << " (" << what << ") at " << i << " of "
            << looks.size() << ": unit " << int(looks[i].unit) << " align " << looks[i].alignment
            << " vs " << model.chars[i].alignment << " bold " << int(looks[i].bold) << " vs "
            << int(model.chars[i].bold);
      }
    }
  }
}

TEST(CRichTextEditingTest, AFailedDocumentInsertionLeavesTheRunsAlone) {
  CRichText doc = EditedDoc(u"abcd", {RunFrom(0), RunFrom(2, 1)});
  CRichText other = EditedDoc(u"XY", {RunFrom(0, 1)});
  // Each round starts from a fresh copy and moves the failure one allocation further on.
  for (uint64_t nth = 1; nth < 12; ++nth) {
    CRichText copy(doc);
    gCStatus status = 0;
    {
      // The inner block ends the failures before the checks below, which allocate strings and
      // vectors of their own.
      ScopedAllocFailure failing(nth);
      status = copy.InsertRichText(other, 1);
    }
    if (status == 0) continue;
    // Either nothing happened, or the insertion is whole and only the tidying failed.
    EXPECT_EQ(status, kStatusNoMemory);
    if (Text(copy) == u"abcd") {
      // With the text unchanged, the run that a split at position 1 would have added must not be
      // there.
      EXPECT_EQ(RunStarts(copy), (std::vector<int32_t>{0, 2}));
    } else {
      EXPECT_EQ(Text(copy), u"aXYbcd");
      // X is bold from the inserted document, b is plain as before, and d at index 5 is still in
      // the bold run that began at c.
      EXPECT_EQ(Looks(copy)[1].bold, 1);
      EXPECT_EQ(Looks(copy)[3].bold, 0);
      EXPECT_EQ(Looks(copy)[5].bold, 1);
    }
  }
}

}  // namespace
