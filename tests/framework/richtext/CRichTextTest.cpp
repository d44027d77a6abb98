/*
 * Checks the in-memory document by itself: its text buffer and its lists of style runs, paragraph
 * records and fonts, with no RTF read or written. The helpers build records with a few fields set;
 * the tests put them into a document and read them back by index or by text position. A run or
 * paragraph holds from its start until the next one begins, so much here turns on starts: which
 * may repeat, which are refused and which are merged away. Some tests also make allocations fail
 * and then check that the document is unchanged or empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "framework/richtext/CRichText.h"
#include "support/ScopedAllocFailure.h"

using rtftest::Text;

namespace {

// Fields without a parameter, such as the size, keep the type's defaults, so two runs built with
// the same flags and font differ in their start alone and count as equal when merged.
RichTextStyle StyleAt(int32_t start, uint8_t bold = 0, uint8_t italic = 0, uint32_t font = 0) {
  RichTextStyle run;
  run.start = start;
  run.bold = bold;
  run.italic = italic;
  run.font = font;
  return run;
}

RichTextParagraph Para(int32_t start, uint32_t alignment) {
  RichTextParagraph record;
  record.start = start;
  record.alignment = alignment;
  return record;
}

// The check inside is EXPECT_EQ because gtest's fatal ASSERT macros can only be used in a function
// that returns void.
RichTextFontEntry FontEntry(uint32_t id, const char16_t* face) {
  RichTextFontEntry entry;
  entry.id = id;
  EXPECT_EQ(kStatusOk, entry.face.Assign(face));
  return entry;
}

// GetStyle adds a default run to an empty list, but the loop is bounded by StyleCount, so an empty
// document gives an empty vector and stays empty.
std::vector<int32_t> StyleStarts(CRichText& doc) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < doc.StyleCount(); ++i) out.push_back(doc.GetStyle(i)->start);
  return out;
}

TEST(CRichTextTest, NewDocumentIsEmptyWithArialAsDefaultFace) {
  CRichText doc;
  EXPECT_EQ(doc.StyleCount(), 0);
  EXPECT_EQ(doc.ParagraphCount(), 0);
  EXPECT_EQ(doc.FontCount(), 0);
  EXPECT_EQ(doc.GetTextLength(), 0);
  EXPECT_EQ(Text(doc), u"");
  EXPECT_EQ(std::u16string(doc.GetDefaultFace().Text()), u"Arial");
}

TEST(CRichTextTest, EmptyListsGetTheirDefaultElementOnFirstAccess) {
  CRichText doc;
  RichTextStyle* style = doc.GetStyle(5);
  EXPECT_EQ(style, nullptr);  // the default run exists now, but index 5 does not
  ASSERT_EQ(doc.StyleCount(), 1);
  // A negative index is answered with a run, not with null; as the list holds one run, this is the
  // default one.
  style = doc.GetStyle(-3);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->size, 16.0f);
  EXPECT_EQ(style->colour, 0xFF000000u);
  EXPECT_EQ(style->bold + style->italic + style->underline, 0);

  // A second document is needed because the first already has its run: here the search itself has
  // to add the default run and then answer its index.
  CRichText doc2;
  EXPECT_EQ(doc2.FindStyleRun(42), 0);
  EXPECT_EQ(doc2.StyleCount(), 1);

  RichTextFontEntry* font = doc.GetFont(0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(std::u16string(font->face.Text()), u"Arial");
  EXPECT_EQ(font->family, 0u);
  EXPECT_EQ(font->charset, 0u);
  EXPECT_EQ(doc.GetFont(1), nullptr);
  EXPECT_EQ(doc.GetFontRecord(0xFFFFFFFFu), nullptr);

  ASSERT_NE(doc.GetParagraph(0), nullptr);
  EXPECT_EQ(doc.GetParagraph(0)->start, 0);
  EXPECT_EQ(doc.GetParagraph(1), nullptr);
}

TEST(CRichTextTest, FindAnswersTheRunInForceOrMinusOneBeforeTheFirst) {
  CRichText doc;
  ASSERT_EQ(doc.AddStyle(StyleAt(3)), 0u);
  for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(doc.FindStyleRun(p), -1) << p;
  for (int32_t p = 3; p < 9; ++p) EXPECT_EQ(doc.FindStyleRun(p), 0) << p;

  CRichText many;
  // The starts are 2, 12, 22 and so on up to 82, which leaves positions 0 and 1 before the first
  // run.
  for (int32_t i = 0; i < 9; ++i) ASSERT_EQ(many.AddStyle(StyleAt(i * 10 + 2)), 0u);
  EXPECT_EQ(many.FindStyleRun(0), -1);
  for (int32_t p = 2; p < 120; ++p) {
    // Position 11 gives (11 - 2) / 10 = 0 and position 12 gives 1. From 82 on the last run holds
    // to the end, where the division alone would go on to 9 at position 92.
    const int32_t expected = p >= 82 ? 8 : (p - 2) / 10;
    EXPECT_EQ(many.FindStyleRun(p), expected) << p;
  }

  // Unlike FindStyleRun, the paragraph search on an empty list answers -1 and adds no default
  // record.
  EXPECT_EQ(many.FindParagraph(0), -1);
  EXPECT_EQ(many.ParagraphCount(), 0);  // nothing is created
  ASSERT_EQ(many.AddParagraph(Para(0, 0)), 0u);
  ASSERT_EQ(many.AddParagraph(Para(7, 1)), 0u);
  EXPECT_EQ(many.FindParagraph(6), 0);
  EXPECT_EQ(many.FindParagraph(7), 1);
}

TEST(CRichTextTest, AppendWithMergeReplacesSameStartAndSkipsEqualRuns) {
  CRichText doc;
  ASSERT_EQ(doc.AppendStyleRun(StyleAt(0, 1), 1), 0u);
  ASSERT_EQ(doc.AppendStyleRun(StyleAt(4, 1), 1), 0u);  // equal attributes: nothing added
  EXPECT_EQ(doc.StyleCount(), 1);
  // The whole run is replaced, not combined with the old one: bold was set before and must be gone
  // afterwards.
  ASSERT_EQ(doc.AppendStyleRun(StyleAt(0, 0, 1), 1), 0u);  // same start: replaces
  ASSERT_EQ(doc.StyleCount(), 1);
  EXPECT_EQ(doc.GetStyle(0)->italic, 1);
  EXPECT_EQ(doc.GetStyle(0)->bold, 0);
  // This run matches the last one in both start and attributes, so only the merge flag of 0
  // explains the second entry.
  ASSERT_EQ(doc.AppendStyleRun(StyleAt(0, 0, 1), 0), 0u);  // without merge always appends
  EXPECT_EQ(doc.StyleCount(), 2);

  ASSERT_EQ(doc.AppendParagraph(Para(0, 1), 1), 0u);
  ASSERT_EQ(doc.AppendParagraph(Para(5, 1), 1), 0u);
  EXPECT_EQ(doc.ParagraphCount(), 1);
  // Alignment 2 differs from the 1 in force, so a record is added at 5; the next call has the same
  // start and replaces it, leaving two records.
  ASSERT_EQ(doc.AppendParagraph(Para(5, 2), 1), 0u);
  ASSERT_EQ(doc.AppendParagraph(Para(5, 0), 1), 0u);
  ASSERT_EQ(doc.ParagraphCount(), 2);
  EXPECT_EQ(doc.GetParagraph(1)->alignment, 0u);
}

// A start must lie strictly between those of its neighbours at the given index, and a refused call
// must leave the list as it was.
TEST(CRichTextTest, OrderedInsertionRefusesStartsOutOfOrder) {
  CRichText doc;
  ASSERT_EQ(doc.AddStyle(StyleAt(0)), 0u);
  ASSERT_EQ(doc.AddStyle(StyleAt(10)), 0u);
  EXPECT_EQ(doc.InsertStyleAt(StyleAt(0), 1), kStatusBadParameter);   // equals the previous start
  EXPECT_EQ(doc.InsertStyleAt(StyleAt(10), 1), kStatusBadParameter);  // equals the next start
  EXPECT_EQ(doc.InsertStyleAt(StyleAt(5), 3), kStatusBadParameter);   // past the end
  EXPECT_EQ(doc.InsertStyleAt(StyleAt(5), 1), 0u);
  // Index 3 equals the count by now, so this is an insertion at the end, which is allowed; only
  // the previous start, 10, limits it.
  EXPECT_EQ(doc.InsertStyleAt(StyleAt(12), 3), 0u);
  EXPECT_EQ(StyleStarts(doc), (std::vector<int32_t>{0, 5, 10, 12}));

  EXPECT_EQ(doc.InsertParagraphAt(Para(0, 1), 0), 0u);
  EXPECT_EQ(doc.InsertParagraphAt(Para(0, 1), 1), kStatusBadParameter);
  EXPECT_EQ(doc.ParagraphCount(), 1);
}

TEST(CRichTextTest, NormaliseDropsEqualNeighboursAndEarlierRunsSharingAStart) {
  CRichText doc;
  // AddStyle takes starts as they come, even repeated ones, which is how the test gets a list that
  // needs normalising.
  ASSERT_EQ(doc.AddStyle(StyleAt(0, 1)), 0u);
  ASSERT_EQ(doc.AddStyle(StyleAt(5, 1)), 0u);
  ASSERT_EQ(doc.AddStyle(StyleAt(5, 0, 1)), 0u);
  EXPECT_EQ(doc.Normalise(), 0u);
  ASSERT_EQ(doc.StyleCount(), 2);
  EXPECT_EQ(doc.GetStyle(0)->bold, 1);
  EXPECT_EQ(doc.GetStyle(1)->start, 5);
  EXPECT_EQ(doc.GetStyle(1)->italic, 1);

  // A run that replaces its predecessor is not compared with the one before that.
  CRichText chain;
  // The bold run at 3 takes the place of the italic one at 3 and stays, although it now equals the
  // bold run at 0. The second bold run at 3 adds nothing, and the one at 8 equals its neighbour
  // and is dropped, which leaves starts 0 and 3.
  ASSERT_EQ(chain.AddStyle(StyleAt(0, 1)), 0u);
  ASSERT_EQ(chain.AddStyle(StyleAt(3, 0, 1)), 0u);
  ASSERT_EQ(chain.AddStyle(StyleAt(3, 1)), 0u);
  ASSERT_EQ(chain.AddStyle(StyleAt(3, 1)), 0u);
  ASSERT_EQ(chain.AddStyle(StyleAt(8, 1)), 0u);
  EXPECT_EQ(kStatusOk, chain.Normalise());
  EXPECT_EQ(StyleStarts(chain), (std::vector<int32_t>{0, 3}));

  // NaN does not compare equal to itself, so these two runs must both survive; a comparison of
  // their bytes would merge them.
  RichTextStyle nan = StyleAt(0);
  nan.size = std::nanf("");
  CRichText nans;
  ASSERT_EQ(nans.AddStyle(nan), 0u);
  nan.start = 4;
  ASSERT_EQ(nans.AddStyle(nan), 0u);
  EXPECT_EQ(kStatusOk, nans.Normalise());
  EXPECT_EQ(nans.StyleCount(), 2);  // a NaN size is never equal

  // The record at 4 repeats alignment 1 and goes; of the two at 9 the later one wins, so alignment
  // 0 remains there.
  ASSERT_EQ(doc.AddParagraph(Para(0, 1)), 0u);
  ASSERT_EQ(doc.AddParagraph(Para(4, 1)), 0u);
  ASSERT_EQ(doc.AddParagraph(Para(9, 2)), 0u);
  ASSERT_EQ(doc.AddParagraph(Para(9, 0)), 0u);
  EXPECT_EQ(kStatusOk, doc.Normalise());
  ASSERT_EQ(doc.ParagraphCount(), 2);
  EXPECT_EQ(doc.GetParagraph(1)->start, 9);
  EXPECT_EQ(doc.GetParagraph(1)->alignment, 0u);
}

TEST(CRichTextTest, ScaleFontSizesClampsTheResult) {
  struct Case {
    float size, factor, expected;
  };
  // The limits are 0.01 and 2000: 16 x 1000 is cut to 2000, and 10 x -1 is raised to 0.01. A NaN
  // product must also end at the lower limit, since a NaN left in the run would fail the
  // comparison below.
  const Case cases[] = {
      {16, 0, 0.01f}, {16, 1000, 2000}, {16, 2, 32}, {10, -1, 0.01f}, {10, std::nanf(""), 0.01f}};
  for (const Case& c : cases) {
    CRichText doc;
    RichTextStyle run;
    run.size = c.size;
    ASSERT_EQ(doc.AddStyle(run), 0u);
    EXPECT_EQ(doc.ScaleFontSizes(c.factor), 0u);
    EXPECT_EQ(doc.GetStyle(0)->size, c.expected) << c.size << " x " << c.factor;
  }
}

TEST(CRichTextTest, RemovingUnusedFontsRenumbersTheRest) {
  CRichText doc;
  ASSERT_EQ(doc.AddFont(FontEntry(0, u"Serif")), 0u);
  ASSERT_EQ(doc.AddFont(FontEntry(1, u"Sans")), 0u);
  // Both runs name id 1, so Serif is unused. Sans moves to position 0 and takes 0 as its id, and
  // the runs have to follow it.
  ASSERT_EQ(doc.AddStyle(StyleAt(0, 0, 0, 1)), 0u);
  ASSERT_EQ(doc.AddStyle(StyleAt(3, 1, 0, 1)), 0u);
  EXPECT_EQ(doc.RemoveUnusedFonts(), 0u);
  ASSERT_EQ(doc.FontCount(), 1);
  EXPECT_EQ(doc.GetFont(0)->id, 0u);
  EXPECT_EQ(std::u16string(doc.GetFont(0)->face.Text()), u"Sans");
  EXPECT_EQ(doc.GetStyle(0)->font, 0u);
  EXPECT_EQ(doc.GetStyle(1)->font, 0u);

  // Ids far from their positions; a run naming a missing id falls back to 0.
  CRichText ids;
  // B, with id 9, is used by no run and goes. The others keep their table order, not the order of
  // use: A becomes 0 and C becomes 1, so the run naming 40 now names 1 and the run naming 70 names
  // 0.
  ASSERT_EQ(ids.AddFont(FontEntry(70, u"A")), 0u);
  ASSERT_EQ(ids.AddFont(FontEntry(9, u"B")), 0u);
  ASSERT_EQ(ids.AddFont(FontEntry(40, u"C")), 0u);
  ASSERT_EQ(ids.AddStyle(StyleAt(0, 0, 0, 40)), 0u);
  ASSERT_EQ(ids.AddStyle(StyleAt(1, 0, 0, 70)), 0u);
  EXPECT_EQ(ids.RemoveUnusedFonts(), 0u);
  ASSERT_EQ(ids.FontCount(), 2);
  EXPECT_EQ(std::u16string(ids.GetFont(0)->face.Text()), u"A");
  EXPECT_EQ(std::u16string(ids.GetFont(1)->face.Text()), u"C");
  EXPECT_EQ(ids.GetStyle(0)->font, 1u);
  EXPECT_EQ(ids.GetStyle(1)->font, 0u);
  ASSERT_EQ(ids.AddStyle(StyleAt(2, 0, 0, 555)), 0u);
  EXPECT_EQ(ids.RenumberFonts(), 0u);
  EXPECT_EQ(ids.GetStyle(2)->font, 0u);

  // Renumbering an empty table gives it the default entry first.
  CRichText empty;
  // Removal leaves an empty table empty; it is RenumberFonts that adds an entry.
  EXPECT_EQ(empty.RemoveUnusedFonts(), 0u);
  EXPECT_EQ(empty.FontCount(), 0);
  EXPECT_EQ(empty.RenumberFonts(), 0u);
  ASSERT_EQ(empty.FontCount(), 1);
  EXPECT_EQ(std::u16string(empty.GetFont(0)->face.Text()), u"Arial");
}

TEST(CRichTextTest, RemovingUnusedFontsWithoutMemoryChangesNothing) {
  CRichText doc;
  // Ids 5 and 6 differ from the positions 0 and 1, so a renumbering that had begun before the
  // failure would show in the run's font.
  ASSERT_EQ(doc.AddFont(FontEntry(5, u"A")), 0u);
  ASSERT_EQ(doc.AddFont(FontEntry(6, u"B")), 0u);
  ASSERT_EQ(doc.AddStyle(StyleAt(0, 0, 0, 6)), 0u);
  {
    // The inner block ends the forced failure before the document is inspected.
    ScopedAllocFailure fail(1);
    EXPECT_EQ(doc.RemoveUnusedFonts(), kStatusNoMemory);
  }
  ASSERT_EQ(doc.FontCount(), 2);
  EXPECT_EQ(doc.GetStyle(0)->font, 6u);
}

TEST(CRichTextTest, CodeUnitsGrowTheTextInStepsOfSixteen) {
  CRichText doc;
  ASSERT_EQ(doc.AppendCodeUnit(u'a'), 0u);
  EXPECT_EQ(doc.GetString().GetCapacity(), 16);
  for (int i = 0; i < 14; ++i) ASSERT_EQ(doc.AppendCodeUnit(u'b'), 0u);
  EXPECT_EQ(doc.GetTextLength(), 15);
  EXPECT_EQ(doc.GetString().GetCapacity(), 16);  // 15 units and the zero
  ASSERT_EQ(doc.AppendCodeUnit(u'b'), 0u);
  EXPECT_EQ(doc.GetString().GetCapacity(), 32);  // length + 2 passed 16
  EXPECT_EQ(doc.GetText()[16], u'\0');

  // With 16 units in place, 15 more make 31, and the terminating zero fills the capacity of 32.
  // The next unit therefore has to allocate, which is where the failure must strike.
  const int64_t capacity = doc.GetString().GetCapacity();
  for (int i = 0; i < 15; ++i) ASSERT_EQ(doc.AppendCodeUnit(u'c'), 0u);
  ASSERT_EQ(doc.GetTextLength(), 31);
  ASSERT_EQ(doc.GetString().GetCapacity(), capacity);
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(doc.AppendCodeUnit(u'x'), kStatusNoMemory);
  }
  EXPECT_EQ(doc.GetTextLength(), 31);
  EXPECT_EQ(doc.GetString().GetCapacity(), capacity);
  EXPECT_EQ(Text(doc).back(), u'c');
}

TEST(CRichTextTest, AppendTextLeavesRunsAlone) {
  CRichText doc;
  // The run is added before there is any text, so its start must neither move nor be joined by new
  // runs as text arrives.
  ASSERT_EQ(doc.AddStyle(StyleAt(2, 1)), 0u);
  gCString hello(u"hello");
  ASSERT_EQ(doc.AppendText(hello), 0u);
  ASSERT_EQ(doc.AppendText(gCString(u" you")), 0u);
  EXPECT_EQ(Text(doc), u"hello you");
  ASSERT_EQ(doc.StyleCount(), 1);
  EXPECT_EQ(doc.GetStyle(0)->start, 2);
}

TEST(CRichTextTest, CopiesAreDeepAndClearKeepsTheDefaultFace) {
  CRichText doc;
  ASSERT_EQ(doc.AppendText(gCString(u"abc")), 0u);
  ASSERT_EQ(doc.AddStyle(StyleAt(0, 1)), 0u);
  ASSERT_EQ(doc.AddParagraph(Para(0, 2)), 0u);
  ASSERT_EQ(doc.AddFont(FontEntry(0, u"Mono")), 0u);
  RichTextAuxRecord aux;
  aux.words[2] = 77;
  ASSERT_EQ(doc.AuxRecords().Add(aux), 0u);
  doc.SettingsWord(3) = 9;
  doc.ExtraValue() = 4;

  CRichText copy(doc);
  // The source is changed after the copy is made; a shared face buffer or run list would show the
  // change in the copy.
  EXPECT_EQ(kStatusOk, doc.GetFont(0)->face.Assign(u"Changed"));
  doc.GetStyle(0)->bold = 0;
  EXPECT_EQ(Text(copy), u"abc");
  EXPECT_EQ(copy.GetStyle(0)->bold, 1);
  EXPECT_EQ(copy.GetParagraph(0)->alignment, 2u);
  EXPECT_EQ(std::u16string(copy.GetFont(0)->face.Text()), u"Mono");
  ASSERT_EQ(copy.AuxRecords().Count(), 1);
  EXPECT_EQ(copy.AuxRecords()[0].words[2], 77u);
  EXPECT_EQ(copy.SettingsWord(3), 9u);
  EXPECT_EQ(copy.ExtraValue(), 4u);

  CRichText assigned;
  // The target has text of its own first, to show that assignment replaces it and does not append.
  ASSERT_EQ(assigned.AppendText(gCString(u"old")), 0u);
  assigned = copy;
  EXPECT_EQ(Text(assigned), u"abc");

  copy.Clear();
  EXPECT_EQ(copy.StyleCount() + copy.ParagraphCount() + copy.FontCount(), 0);
  EXPECT_EQ(copy.AuxRecords().Count(), 0);
  EXPECT_EQ(copy.SettingsWord(3), 0u);
  EXPECT_EQ(copy.ExtraValue(), 0u);
  EXPECT_EQ(copy.GetTextLength(), 0);
  EXPECT_EQ(std::u16string(copy.GetDefaultFace().Text()), u"Arial");
}

TEST(CRichTextTest, AssignWithoutMemoryLeavesTheTargetEmpty) {
  CRichText doc;
  ASSERT_EQ(doc.AppendText(gCString(u"some text")), 0u);
  ASSERT_EQ(doc.AddFont(FontEntry(0, u"Mono")), 0u);
  ASSERT_EQ(doc.AddStyle(StyleAt(0, 1)), 0u);
  // Each round lets a later allocation fail, so the copy is stopped at a different step, until one
  // round has enough memory and ends the loop. The target is constructed before the failure is set
  // up, so building it is not affected.
  for (uint64_t nth = 1; nth < 8; ++nth) {
    CRichText target;
    ScopedAllocFailure fail(nth);
    const gCStatus status = target.Assign(doc);
    if (status == 0) break;
    EXPECT_EQ(status, kStatusNoMemory);
    // None of these counts can be negative, so a sum of 0 means that all three are 0.
    EXPECT_EQ(target.GetTextLength() + target.StyleCount() + target.FontCount(), 0) << nth;
  }
}

}  // namespace
