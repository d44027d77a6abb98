// The text-and-image widget: forwarding to its label, the list step, and loading its blocks
// (the label's chunks, then picture, image list and text list), in DejaVu Sans.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TxEdTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/textwidgets/CTxImWidget.h"
#include "framework/widgets/PackedResources.h"

namespace txedtest {
namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

// Copies the bit pattern with memcpy, since ChunkBytes takes floats here as 32-bit words through
// U32. A plain cast would convert the value instead: 11.5f would become 11 and its fraction would
// be lost.
uint32_t F32Bits(float v) {
  uint32_t w = 0;
  std::memcpy(&w, &v, sizeof w);
  return w;
}

// Counts the layouts the widget runs itself.
class CountingTxIm : public CTxImWidget {
 public:
  // Counts first, then runs the real layout, so a counted widget still behaves like a plain one.
  // Setters reach this through the virtual call, which is how a test sees whether a setter laid
  // the widget out.
  gCStatus UpdateLayout(uint32_t redraw) override {
    ++layouts;
    return CTxImWidget::UpdateLayout(redraw);
  }
  int layouts = 0;
};

// Adds a filled string table and a block loader to the edit world. The resource set belongs to the
// fixture, so blocks added by one load remain for the next one in the same test unless the test
// clears them.
class TxImWorld : public EditWorld {
 protected:
  // The app's string table holds 77: "zero|one|two".
  void LoadStrings() {
    gCMemFile records;
    // The bars split the string into parts counted from 0, so id 77 with part 1 gives "one" and
    // part 2 gives "two". The tex+ rows and the text list below depend on this order.
    ASSERT_EQ(WriteStringRecord(&records, 77, gCString(), gCString(u"zero|one|two")), 0u);
    // Writing leaves the position behind the record, so the file must go back to its start before
    // the table reads it.
    ASSERT_EQ(records.Rewind(), 0u);
    ASSERT_EQ(GetApp()->GetStringTable().Load(&records, 1), 0u);
    // Text lists name their entries through the installed set's table.
    resources_.UseStrings(&GetApp()->GetStringTable());
  }
  // A widget loaded from a 'tiwg' block of these bytes; null when the load failed.
  std::unique_ptr<CTxImWidget> LoadTxIm(const std::vector<unsigned char>& block) {
    // The block goes in under the fixed name "w". Tests that load several times clear the blocks
    // first, so that the name can only mean the newest one.
    resources_.AddBlock(kTxImWidgetTypeTag, 9, u"w", block);
    resources_.Install();
    auto widget = std::make_unique<CTxImWidget>();
    // Any status but 0 counts as failure and destroys the half-loaded widget on return. The caller
    // then has only the reports to tell what went wrong; a test that needs the status calls
    // LoadByName itself.
    if (widget->LoadByName(gCString(u"w"), nullptr, nullptr) != 0) return nullptr;
    return widget;
  }
};

TEST_F(TxImWorld, TheLabelIsTheOnlyChildCentred) {
  CTxImWidget widget;
  EXPECT_EQ(widget.GetTypeTag(), kTxImWidgetTypeTag);
  ASSERT_EQ(widget.GetChildCount(), 1);
  EXPECT_EQ(widget.GetChild(0), &widget.Label());
  // These starting values matter to the load tests further down: centring and fit begin at 1, so a
  // 0 seen there after a load shows that a chunk cleared them.
  EXPECT_EQ(widget.Label().GetLayout()->centreX, 1u);
  EXPECT_EQ(widget.Label().GetLayout()->centreY, 1u);
  EXPECT_EQ(widget.GetFit(), 1u);
  EXPECT_EQ(widget.Label().IsVisible(), 1u);
  CWidget other;
  // The widget turns the child away yet still answers 0, so the status does not tell a caller that
  // nothing was added. Only the child count and the missing parent show it.
  EXPECT_EQ(widget.AddChild(&other, 0), 0u);
  EXPECT_EQ(widget.GetChildCount(), 1);
  EXPECT_EQ(other.GetParent(), nullptr);
}

TEST_F(TxImWorld, ForwardsToTheLabel) {
  auto* widget = new CTxImWidget();
  widget->SetVisible(1, 0);
  ASSERT_EQ(root_->AddChild(widget, 0), 0u);
  // The widget gets a fixed width of 120 before it has text, so the label's position can be worked
  // out below from the label's own width.
  ASSERT_EQ(widget->SetSize(120, 30, 0), 0u);
  ASSERT_EQ(widget->SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
  ASSERT_EQ(widget->SetPixelSize(14, 0, 0), 0u);
  ASSERT_EQ(widget->SetText(gCString(u"Oil"), 1, 0), 0u);
  gCString text;
  EXPECT_EQ(widget->GetText(text), gCString(u"Oil"));
  EXPECT_EQ(widget->GetTextObject(), widget->Label().GetTextObject());
  EXPECT_EQ(widget->GetPixelSize(), 14);
  EXPECT_EQ(widget->GetFontName(), gCString(u"DejaVu Sans"));
  // The label sizes itself to its text and sits in the middle.
  CTxWidget& label = widget->Label();
  // A loose lower bound: it shows that the label grew to hold the word without tying the test to
  // exact glyph widths.
  EXPECT_GT(label.GetWidth(), 10);
  // Half of the space left over, rounded up. A label 31 wide leaves 89, and (89 + 1) / 2 puts it
  // at 45; one 30 wide leaves 90, and 91 / 2 also gives 45.
  EXPECT_EQ(label.GetPosition().x, (120 - label.GetWidth() + 1) / 2);
  ASSERT_EQ(widget->SetJustification(2, 0, 0), 0u);
  EXPECT_EQ(widget->GetJustification(), 2);
  ASSERT_EQ(widget->SetStyle(1, 0, 1, 0, 0), 0u);
  EXPECT_EQ(label.GetBold() + label.GetItalic() + label.GetUnderline(), 2u);
  ASSERT_EQ(widget->SetAdvanceScale(1.5f, 0, 0), 0u);
  // Exact comparison works for 1.5, 1.25 and 0.5 because binary floats hold all three without
  // rounding.
  EXPECT_EQ(widget->GetAdvanceScale(), 1.5f);
  ASSERT_EQ(widget->SetLineSpacing(1.25f, 0, 0), 0u);
  EXPECT_EQ(widget->GetLineSpacing(), 1.25f);
  ASSERT_EQ(widget->SetWidthScale(0.5f, 0, 0), 0u);
  EXPECT_EQ(widget->GetWidthScale(), 0.5f);
  // The colour is the label's.
  ASSERT_EQ(widget->SetColour(0xFF102030u, 0), 0u);
  uint32_t colour = 0;
  EXPECT_EQ(widget->GetColour(colour), 0xFF102030u);
  // Reading the label's renderer as well shows that the colour reached what draws the text, and is
  // not just a value the widget remembers.
  EXPECT_EQ(label.GetTextRenderer().colour, 0xFF102030u);
}

TEST_F(TxImWorld, StrictSettersFailBeforeAnyLayout) {
  CountingTxIm widget;
  // No list: the label refuses, and the widget lays nothing out.
  EXPECT_EQ(widget.SetTextFromList(0, 1, 1), kStatusBadParameter);
  // The count stays at 0 even though both trailing arguments were 1: the label's error is returned
  // before the widget gets to its own layout.
  EXPECT_EQ(widget.layouts, 0);
  ASSERT_EQ(widget.SetText(gCString(u"x"), 1, 0), 0u);
  // One successful setter call runs exactly one layout, so the count can be followed from call to
  // call: 0, then 1, then 2 after the bold setter.
  EXPECT_EQ(widget.layouts, 1);
  // A loose setter's relayout runs whatever the label answered.
  ASSERT_EQ(widget.SetBold(1, 1, 0), 0u);
  EXPECT_EQ(widget.layouts, 2);
}

// Covers no list, a list of one and a list of two. Stepping needs somewhere else to go, so the
// first two are refused as bad parameters.
TEST_F(TxImWorld, NextListEntryNeedsTwoEntries) {
  CTxImWidget widget;
  EXPECT_EQ(widget.NextListEntry(0, 0), kStatusBadParameter);
  auto* one = new CTextList();
  ASSERT_EQ(one->AddEntry(gCString(u"only"), 0), 0u);
  ASSERT_EQ(widget.SetTextList(one), 0u);
  ASSERT_EQ(widget.SetText(gCString(u"kept"), 0, 0), 0u);
  EXPECT_EQ(widget.NextListEntry(1, 0), kStatusBadParameter);
  gCString text;
  // A refused step must leave the text alone. The text was set after the list, so "only" appearing
  // here would mean that the step had gone through.
  EXPECT_EQ(widget.GetText(text), gCString(u"kept"));

  CTxImWidget fresh;
  auto* two = new CTextList();
  ASSERT_EQ(two->AddEntry(gCString(u"a"), 0), 0u);
  ASSERT_EQ(two->AddEntry(gCString(u"b"), 0), 0u);
  ASSERT_EQ(fresh.SetTextList(two), 0u);
  // The label has no mask yet: it gets a small one first.
  ASSERT_EQ(fresh.Label().GetImage(), nullptr);
  ASSERT_EQ(fresh.NextListEntry(0, 0), 0u);
  EXPECT_NE(fresh.Label().GetImage(), nullptr);
  // The first step lands on the second entry, although "a" was never shown: the list position
  // starts at entry 0. The next step runs past the end and wraps round to "a".
  EXPECT_EQ(fresh.GetText(text), gCString(u"b"));
  ASSERT_EQ(fresh.NextListEntry(0, 0), 0u);
  EXPECT_EQ(fresh.GetText(text), gCString(u"a"));
}

// Each row is a complete block with the outcome expected from it. A row that loads must report
// nothing and give the stated text; a row that fails must give its report exactly once.
TEST_F(TxImWorld, ChunkTable) {
  // Needed before the rows run, because the tex+ row that loads looks up string 77.
  LoadStrings();
  const uint32_t nan = 0x7FC00000u;
  struct Case {
    std::vector<unsigned char> block;
    bool loads;
    // Zero means that the row does not check the size; it is not an expected size of 0.
    int32_t pixelSize;
    std::u16string text;
    std::u16string report;
  };
  // Sizes round to the nearest whole pixel, so 11.5 gives 12 and 11.4 gives 11, while 1e30 is held
  // at the largest int32. A U16 where a U32 is due makes the read run short, and the report names
  // the field that was cut off. The last three rows skip the ChunkBytes framing to break the
  // block's leading size or its data.
  const Case cases[] = {
      {ChunkBytes().Tag("fsiz").U32(F32Bits(11.5f)).Block(), true, 12, u"", u""},
      {ChunkBytes().Tag("fsiz").U32(F32Bits(11.4f)).Block(), true, 11, u"", u""},
      {ChunkBytes().Tag("fsiz").U32(F32Bits(1e30f)).Block(), true,
       std::numeric_limits<int32_t>::max(), u"", u""},
      {ChunkBytes().Tag("fsiz").U32(nan).Block(), false, 0, u"", u"TxWidget fsiz."},
      {ChunkBytes().Tag("fpsz").U32(nan).Block(), false, 0, u"", u"TxWidget fpsz."},
      {ChunkBytes().Tag("tex+").U32(77).U32(1).Block(), true, 0, u"one", u""},
      {ChunkBytes().Tag("tex+").U16(1).Block(), false, 0, u"", u"TxWidget tex+ - ID."},
      {ChunkBytes().Tag("tex+").U32(77).U16(1).Block(), false, 0, u"", u"TxWidget tex+ - Entry."},
      {ChunkBytes().Tag("text").Text(u"Wet").Block(), true, 0, u"Wet", u""},
      {ChunkBytes().Tag("fbld").U16(1).Block(), false, 0, u"", u"TxWidget fbld."},
      {ChunkBytes().Tag("txcl").U32(1).Block(), false, 0, u"", u"Unrecognised chunk in widget."},
      // Tags of the image widget and of every widget go on to their readers.
      {ChunkBytes().Tag("opct").U32(9).Tag("imlx").U32(2).Tag("text").Text(u"on").Block(), true, 0,
       u"on", u""},
      {{0, 0, 0, 0}, false, 0, u"", u"Error rewinding widget data block."},
      {{9, 0, 0, 0, 1}, false, 0, u"", u"Error reading widget data block."},
      {{1, 0}, false, 0, u"", u"Error reading widget data block size."},
  };
  for (const Case& c : cases) {
    // Rows that load all have an empty report, so the block size is added to help tell them apart
    // in a failure message.
    SCOPED_TRACE(std::string(c.report.begin(), c.report.end()) + " " +
                 std::to_string(c.block.size()));
    PackedResources::ClearReports();
    resources_.Blocks().clear();
    std::unique_ptr<CTxImWidget> widget = LoadTxIm(c.block);
    EXPECT_EQ(widget != nullptr, c.loads);
    if (widget == nullptr) {
      // Kept in one vector so that begin and end below belong to the same sequence. Counting,
      // rather than just finding the report, also catches one made twice.
      const std::vector<std::u16string> reports = PackedResources::Reports();
      EXPECT_EQ(std::count(reports.begin(), reports.end(), c.report), 1);
      continue;
    }
    EXPECT_TRUE(PackedResources::Reports().empty());
    if (c.pixelSize != 0) {
      EXPECT_EQ(widget->GetPixelSize(), c.pixelSize);
    }
    gCString text;
    EXPECT_EQ(std::u16string(widget->GetText(text).Text()), c.text);
  }
}

// A flag chunk is compared with 1, not tested for being nonzero: a value of 2 clears the flag just
// as 0 does.
TEST_F(TxImWorld, FlagsSetOnlyWithOne) {
  struct Case {
    uint32_t value;
    uint32_t set;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 0}, Case{0, 0}}) {
    resources_.Blocks().clear();
    std::unique_ptr<CTxImWidget> widget = LoadTxIm(ChunkBytes()
                                                       .Tag("fbld")
                                                       .U32(1)
                                                       .Tag("fbld")
                                                       .U32(c.value)
                                                       .Tag("fita")
                                                       .U32(c.value)
                                                       .Tag("fudl")
                                                       .U32(c.value)
                                                       .Tag("txsz")
                                                       .U32(c.value)
                                                       .Block());
    ASSERT_NE(widget, nullptr);
    // The second bold chunk clears the first unless it holds exactly 1.
    EXPECT_EQ(widget->Label().GetBold(), c.set) << c.value;
    EXPECT_EQ(widget->Label().GetItalic(), c.set);
    EXPECT_EQ(widget->Label().GetUnderline(), c.set);
    // Fit starts at 1 in a new widget, so the 0 expected for values 2 and 0 shows that the chunk
    // was read and switched it off.
    EXPECT_EQ(widget->GetFit(), c.set);
  }
}

TEST_F(TxImWorld, JustificationWordPlacesTheLabel) {
  struct Case {
    const char16_t* word;
    uint32_t centred;
  };
  // "middle" stands for a word that the loader does not treat as centring. It ends up like "left",
  // with the label's starting centreX of 1 cleared, so an unknown word does not keep the default.
  for (const Case& c : {Case{u"centre", 1}, Case{u"left", 0}, Case{u"middle", 0}}) {
    resources_.Blocks().clear();
    std::unique_ptr<CTxImWidget> widget =
        LoadTxIm(ChunkBytes().Tag("xpos").U32(F32Bits(7.0f)).Tag("fjst").Text(c.word).Block());
    ASSERT_NE(widget, nullptr);
    const WidgetLayout* layout = widget->Label().GetLayout();
    EXPECT_EQ(layout->centreX, c.centred) << std::u16string(c.word).size();
    // Only the label moves: the widget's own position chunk is its own.
    EXPECT_EQ(layout->x, 0.0f);
    // The word affects the horizontal placement only; vertical centring keeps its starting value
    // in every case.
    EXPECT_EQ(layout->centreY, 1u);
  }
}

TEST_F(TxImWorld, PictureFirstThenTheTextList) {
  LoadStrings();
  // The picture is 40 by 18 and the list's frame 6 by 4, so the widget's size alone tells which of
  // the two it took.
  resources_.AddBlock(kImageTypeTag, 50, u"field", PngPayload(0xFF336699u, 40, 18));
  resources_.AddBlock(kImageTypeTag, 51, u"f0", PngPayload(0xFF000010u, 6, 4));
  resources_.AddBlock(kImageListTypeTag, 53, u"frames",
                      ChunkBytes().U32(1).U32(1).Text(u"f0").bytes);
  // Version-3 lists name their texts by string id and part.
  resources_.AddBlock(kResourceTextList, 60, u"words",
                      ChunkBytes().U32(0).U32(2).U32(77).U32(2).U32(77).U32(0).bytes);
  std::unique_ptr<CTxImWidget> widget = LoadTxIm(ChunkBytes()
                                                     .Tag("imag")
                                                     .Text(u"field")
                                                     .Tag("imls")
                                                     .Text(u"frames")
                                                     .Tag("stim")
                                                     .U32(1)
                                                     .Tag("txls")
                                                     .Text(u"words")
                                                     .Tag("txlx")
                                                     .U32(1)
                                                     .Block());
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(PackedResources::Reports().empty());
  // The picture wins over the list and sizes the widget.
  ASSERT_NE(widget->GetImage(), nullptr);
  EXPECT_EQ(widget->GetImageList(), nullptr);
  EXPECT_EQ(widget->GetWidth(), 40);
  EXPECT_EQ(widget->GetHeight(), 18);
  gCString text;
  // The list holds part 2 and then part 0 of string 77, that is "two" and "zero". Index 1 from the
  // txlx chunk therefore picks "zero", and the step after it wraps to entry 0, "two".
  EXPECT_EQ(widget->GetText(text), gCString(u"zero"));
  ASSERT_EQ(widget->NextListEntry(0, 0), 0u);
  EXPECT_EQ(widget->GetText(text), gCString(u"two"));

  // Without a picture the list shows its frame; a text list that is missing leaves the text.
  resources_.Blocks().clear();
  resources_.AddBlock(kImageTypeTag, 51, u"f0", PngPayload(0xFF000010u, 6, 4));
  resources_.AddBlock(kImageListTypeTag, 53, u"frames",
                      ChunkBytes().U32(1).U32(1).Text(u"f0").bytes);
  // The first load was checked for silence; clearing here means that the report expected below can
  // only come from the second load.
  PackedResources::ClearReports();
  widget = LoadTxIm(ChunkBytes()
                        .Tag("imls")
                        .Text(u"frames")
                        .Tag("stim")
                        .U32(1)
                        .Tag("text")
                        .Text(u"kept")
                        .Tag("txls")
                        .Text(u"gone")
                        .Block());
  // A missing text list is reported but does not end the load, unlike the missing picture or image
  // list in the next test.
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(PackedResources::Reported(u"TxImWidget text list failed."));
  EXPECT_NE(widget->GetImageList(), nullptr);
  EXPECT_EQ(widget->GetWidth(), 6);
  EXPECT_EQ(widget->GetText(text), gCString(u"kept"));
}

TEST_F(TxImWorld, PictureFailuresEndTheLoad) {
  struct Case {
    std::vector<unsigned char> block;
    std::u16string report;
    gCStatus status;
  };
  // The first two rows lack the same picture, but an imsh chunk of 1 changes which report is made.
  // In the last row the list itself loads, and index 4 lies outside its single frame, so the
  // status is a bad parameter and not a failed resource read.
  const Case cases[] = {
      {ChunkBytes().Tag("imag").Text(u"none").Block(), u"TxImWidget image load failed!",
       kStatusResourceRead},
      {ChunkBytes().Tag("imag").Text(u"none").Tag("imsh").U32(1).Block(), u"ImWidget image load.",
       kStatusResourceRead},
      {ChunkBytes().Tag("imls").Text(u"none").Block(), u"TxImWidget image list load failed!",
       kStatusResourceRead},
      {ChunkBytes().Tag("imls").Text(u"frames").Tag("imlx").U32(4).Block(),
       u"TxImWidget change image idx failed.", kStatusBadParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report.begin(), c.report.end()));
    PackedResources::ClearReports();
    resources_.Blocks().clear();
    // The frame and its list are put back for every row, so the index row fails on its index and
    // not on a missing list.
    resources_.AddBlock(kImageTypeTag, 51, u"f0", PngPayload(0xFF000010u, 6, 4));
    resources_.AddBlock(kImageListTypeTag, 53, u"frames",
                        ChunkBytes().U32(1).U32(1).Text(u"f0").bytes);
    resources_.AddBlock(kTxImWidgetTypeTag, 9, u"w", c.block);
    resources_.Install();
    CTxImWidget widget;
    // Loads directly and not through LoadTxIm, which would reduce the status to a null pointer.
    EXPECT_EQ(widget.LoadByName(gCString(u"w"), nullptr, nullptr), c.status);
    EXPECT_TRUE(PackedResources::Reported(c.report));
  }
}

}  // namespace
}  // namespace txedtest
