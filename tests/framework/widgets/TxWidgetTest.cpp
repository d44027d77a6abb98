// The text label: its settings, text lists, quarter-turn rendering and loading from packed
// data blocks, in DejaVu Sans named by its file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "LabelTestSupport.h"
#include "PackedResources.h"
#include "WidgetTestSupport.h"
#include "framework/fonts/CText.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/FontEngine.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/WidgetFactory.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "support/TestPaths.h"

namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

class LabelWorld : public widgettest::LabelFontWorld {
 protected:
  // A label in DejaVu Sans at 16 pixels, not yet given a text.
  static void UseFont(CTxWidget& label) {
    // A failed ASSERT here leaves this helper only, and the calling test goes on, so later checks
    // may fail as a result of a missing font.
    ASSERT_EQ(label.SetFontName(gCString(u"DejaVu Sans"), 0, 0), 0u);
    ASSERT_EQ(label.SetPixelSize(16, 0, 0), 0u);
  }
};

// Copies the mask row by row with no padding, so the value at x, y is found at y * width + x. The
// copy stays valid when a later render changes or replaces the mask.
std::vector<uint8_t> MaskValues(CImage8& mask) {
  std::vector<uint8_t> out;
  CImNav8 nav(&mask);
  EXPECT_TRUE(nav.IsLocked());
  for (int32_t y = 0; y < mask.GetHeight(); ++y) {
    for (int32_t x = 0; x < mask.GetWidth(); ++x) out.push_back(nav.Row(y)[x]);
  }
  return out;
}

uint8_t MaskAt(CImage8& mask, int32_t x, int32_t y) {
  CImNav8 nav(&mask);
  return nav.Row(y)[x];
}

TEST_F(LabelWorld, SettingsAndColourRules) {
  CTxWidget label;
  uint32_t colour = 0;
  EXPECT_EQ(label.GetColour(colour), 0xFF000000u);
  EXPECT_EQ(label.GetSizeToText(), 1u);
  EXPECT_EQ(label.GetTextObject(), nullptr);
  EXPECT_EQ(label.GetTextListIndex(), -1);
  EXPECT_EQ(label.GetFontName(), gCString(u"Helvetica"));
  ASSERT_EQ(label.SetPointSize(11.0f, 0, 0), 0u);
  // Point size and pixel size exclude each other: setting one puts the other back to 0, and the
  // one that is not 0 is in force.
  EXPECT_EQ(label.GetPixelSize(), 0);
  ASSERT_EQ(label.SetPixelSize(9, 0, 0), 0u);
  EXPECT_EQ(label.GetPointSize(), 0.0f);
  EXPECT_EQ(label.GetPixelSize(), 9);
  ASSERT_EQ(label.SetStyle(1, 1, 1, 0, 0), 0u);
  EXPECT_EQ(label.GetBold() + label.GetItalic() + label.GetUnderline(), 3u);
  // The picture operations leave a label's mask alone.
  CImage8 other(3, 3);
  // The call reports success yet stores nothing, and with no render so far the label still has no
  // mask.
  EXPECT_EQ(label.SetImage(&other, 1, 0), 0u);
  EXPECT_EQ(label.GetImage(), nullptr);

  // The light flag follows the colour at each render: an integer mean of at least 127.
  UseFont(label);
  ASSERT_EQ(label.SetText(gCString(u"Aa"), 1, 0), 0u);
  struct Case {
    uint32_t colour;
    uint32_t light;
  };
  // Integer means decide: 127 + 127 + 127 over 3 is 127 and light, while 126 + 127 + 127 = 380
  // over 3 is 126 and dark. Each colour change renders again, which updates the flag.
  for (const Case& c : {Case{0xFF7F7F7Fu, 1}, Case{0xFF7E7F7Fu, 0}, Case{0xFFFFFFFFu, 1}}) {
    ASSERT_EQ(label.SetColour(c.colour, 0), 0u);
    EXPECT_EQ(label.GetTextRenderer().lightColour, c.light) << std::hex << c.colour;
    EXPECT_EQ(label.GetTextRenderer().colour, c.colour);
  }
}

TEST_F(LabelWorld, TextListsChooseAndWrap) {
  CTxWidget label;
  UseFont(label);
  EXPECT_EQ(label.SetTextList(nullptr), kStatusBadParameter);
  EXPECT_EQ(label.ShowNextText(0, 0), kStatusBadParameter);
  EXPECT_EQ(label.SetTextFromList(0, 0, 0), kStatusBadParameter);

  // The label takes the list over and frees it, hence the plain new with no delete in the test.
  auto* one = new CTextList();
  ASSERT_EQ(one->AddEntry(gCString(u"only"), 0), 0u);
  ASSERT_EQ(label.SetTextList(one), 0u);
  // A list of one entry has no next text, so the call is refused and the label is left without a
  // text object.
  EXPECT_EQ(label.ShowNextText(0, 0), kStatusBadParameter);
  EXPECT_EQ(label.GetTextObject(), nullptr);

  auto* three = new CTextList();  // replaces and frees the first
  for (const char16_t* t : {u"zero", u"one", u"two"})
    ASSERT_EQ(three->AddEntry(gCString(t), 0), 0u);
  ASSERT_EQ(label.SetTextList(three), 0u);
  ASSERT_EQ(label.SetTextFromList(2, 0, 0), 0u);
  EXPECT_EQ(label.GetTextListIndex(), 2);
  // From entry 2, the last of three, the next one wraps round to entry 0.
  ASSERT_EQ(label.ShowNextText(0, 0), 0u);
  gCString text;
  label.GetText(text);
  EXPECT_EQ(text, gCString(u"zero"));
  EXPECT_EQ(label.GetTextListIndex(), 0);

  // Index 3 equals the count and is refused, with the text and the current entry left as they
  // were.
  EXPECT_EQ(label.SetTextFromList(3, 0, 0), kStatusBadParameter);
  label.GetText(text);
  EXPECT_EQ(text, gCString(u"zero"));
  // A negative index passes the count test and shows nothing, the entry kept.
  ASSERT_EQ(label.SetTextFromList(-1, 0, 0), 0u);
  label.GetText(text);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(label.GetTextListIndex(), 0);
}

TEST_F(LabelWorld, QuarterTurnsMoveEveryValue) {
  CTxWidget label;
  UseFont(label);
  ASSERT_EQ(label.SetText(gCString(u"Tg"), 0, 0), 0u);
  CImage8* mask = label.GetImage();
  ASSERT_NE(mask, nullptr);
  const int32_t w = mask->GetWidth();
  const int32_t h = mask->GetHeight();
  ASSERT_GT(w, 4);
  ASSERT_GT(h, 4);
  // Unequal sides are needed for the size checks below, or a mask that was never transposed would
  // pass them.
  ASSERT_NE(w, h);
  const std::vector<uint8_t> upright = MaskValues(*mask);
  int32_t inked = 0;
  for (uint8_t v : upright) inked += v > 128 ? 1 : 0;
  // Enough dark pixels must exist, or comparing blank masks would prove nothing about the turn.
  ASSERT_GT(inked, 20);

  struct Case {
    int32_t orientation;
    bool transposed;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}, Case{3, true}}) {
    SCOPED_TRACE(c.orientation);
    ASSERT_EQ(label.SetOrientation(c.orientation, 1, 0), 0u);
    // Fetched again after each turn, since a render may put a new image in place of the old one.
    mask = label.GetImage();
    EXPECT_EQ(mask->GetWidth(), c.transposed ? h : w);
    EXPECT_EQ(mask->GetHeight(), c.transposed ? w : h);
    // Relayout sizes the widget to the turned mask.
    EXPECT_EQ(label.GetWidth(), mask->GetWidth());
    EXPECT_EQ(label.GetHeight(), mask->GetHeight());
    int32_t wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t value = upright[static_cast<size_t>(y * w + x)];
        // Looks up where each upright pixel must have gone. The top left pixel 0, 0 lands at 0, w
        // - 1 for orientation 1, a quarter turn to the left; at w - 1, h - 1 for 2, upside down;
        // and at h - 1, 0 for 3, a quarter turn to the right.
        const uint8_t turned = c.orientation == 1   ? MaskAt(*mask, y, w - 1 - x)
                               : c.orientation == 2 ? MaskAt(*mask, w - 1 - x, h - 1 - y)
                                                    : MaskAt(*mask, h - 1 - y, x);
        // Counted rather than checked one by one, so a wrong turn gives one failure and not one
        // for each pixel.
        wrong += value != turned ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  // An unknown orientation leaves the mask as the last render made it.
  const std::vector<uint8_t> before = MaskValues(*mask);
  const int32_t bw = mask->GetWidth();
  ASSERT_EQ(label.SetOrientation(7, 1, 1), 0u);
  EXPECT_EQ(label.GetImage()->GetWidth(), bw);
  EXPECT_EQ(MaskValues(*label.GetImage()), before);
}

TEST_F(LabelWorld, ALabelWithoutTextShowsTheColoursAlpha) {
  CTxWidget label;
  ASSERT_EQ(label.SetColour(0x80102030u, 0), 0u);
  ASSERT_EQ(label.SetSize(5, 3, 0), 0u);
  ASSERT_EQ(label.PrepareImage(), 0u);
  ASSERT_NE(label.GetImage(), nullptr);
  // The mask holds one byte a pixel, so only the colour's alpha, 0x80, reaches it: 5 * 3 = 15
  // equal values.
  EXPECT_EQ(MaskValues(*label.GetImage()), std::vector<uint8_t>(15, 0x80));
}

// Counts the renders asked for from outside (a size-to-text render lays the widget out again,
// which renders inside it) and the calls made while rendering is suspended.
class CountingLabel : public CTxWidget {
 public:
  gCStatus RenderText(uint32_t relayout, uint32_t redraw) override {
    // Suspension is tested first, so those calls never count as renders. A call at depth 0 with a
    // text object comes from outside; deeper ones come from the relayout inside a render.
    if (IsRenderingSuspended())
      ++suspendedCalls;
    else if (depth_ == 0 && GetTextObject() != nullptr)
      ++renders;
    // Raised around the base call, because the base may call this override again while it lays the
    // widget out.
    ++depth_;
    const gCStatus status = CTxWidget::RenderText(relayout, redraw);
    --depth_;
    return status;
  }
  int renders = 0;
  int suspendedCalls = 0;

 private:
  int depth_ = 0;
};

TEST_F(LabelWorld, LoadingStoresEverySettingThenRenders) {
  resources_.AddTree(R"({"kind":"txwg","id":7,"name":"label","chunks":[
    {"tag":"font","text":"DejaVu Sans"},{"tag":"fsiz","f32":12.5},{"tag":"fbld","i32":1},
    {"tag":"fita","i32":2},{"tag":"fudl","i32":1},{"tag":"fjst","text":"center"},
    {"tag":"txsz","i32":1},{"tag":"txwr","i32":0},{"tag":"colr","u32":"0xFF7F7F7F"},
    {"tag":"text","text":"Label"}]})");
  resources_.Install();
  CountingLabel label;
  ASSERT_EQ(label.LoadByName(gCString(u"label"), nullptr, nullptr), 0u);
  EXPECT_GT(label.suspendedCalls, 0);
  // The settings ask for a render as they are read, but rendering is suspended until loading ends,
  // and then one render serves them all.
  EXPECT_EQ(label.renders, 1);
  EXPECT_FALSE(label.IsRenderingSuspended());
  // The size is rounded to whole pixels, 12.5 to 13, and is stored as a pixel size, which leaves
  // the point size at 0.
  EXPECT_EQ(label.GetPixelSize(), 13);
  EXPECT_EQ(label.GetPointSize(), 0.0f);
  EXPECT_EQ(label.GetBold(), 1u);
  // The stored value was 2, and it does not switch italic on, while the value 1 does so for bold
  // and underline. Word wrap differs: any value but 0 turns it on.
  EXPECT_EQ(label.GetItalic(), 0u);
  EXPECT_EQ(label.GetUnderline(), 1u);
  EXPECT_EQ(label.GetJustification(), 2);
  EXPECT_EQ(label.GetWordWrap(), 0u);
  EXPECT_EQ(label.GetTextRenderer().lightColour, 1u);
  ASSERT_NE(label.GetImage(), nullptr);
  EXPECT_GT(label.GetWidth(), 4);
  // The size-to-text setting was loaded as 1, so the widget took the width of its rendered mask.
  EXPECT_EQ(label.GetWidth(), label.GetImage()->GetWidth());
  EXPECT_TRUE(PackedResources::Reports().empty());
}

TEST_F(LabelWorld, ChunkValuesAndFailures) {
  // Bit patterns of a 32-bit float NaN and of positive infinity, written as words so they reach
  // the block exactly.
  const uint32_t nan = 0x7FC00000u;
  const uint32_t inf = 0x7F800000u;
  // The expected result of loading one block. A pixelSize of 0 means the size is not checked, and
  // report matters only when loading fails.
  struct Case {
    std::vector<unsigned char> block;
    bool loads;
    int32_t pixelSize;
    int32_t justification;
    std::u16string report;
    uint32_t wrap = 0;
  };
  auto f32 = [](float v) {
    uint32_t w = 0;
    static_assert(sizeof w == sizeof v);
    std::memcpy(&w, &v, sizeof w);
    return w;
  };
  // Sizes round to the nearest pixel and stop at the largest 32-bit value. Justification words are
  // matched with their case, and an unknown or empty word gives 0 without failing. A chunk with
  // two bytes where four are needed fails and names its tag; for tex+ the report also tells
  // whether the id or the entry was short.
  const Case cases[] = {
      {ChunkBytes().Tag("fsiz").U32(f32(12.49f)).Block(), true, 12, 0, u""},
      {ChunkBytes().Tag("fsiz").U32(f32(-2.5f)).Block(), true, 0, 0, u""},
      {ChunkBytes().Tag("fsiz").U32(f32(1e30f)).Block(), true, 2147483647, 0, u""},
      {ChunkBytes().Tag("fjst").Text(u"centre").Block(), true, 0, 2, u""},
      {ChunkBytes().Tag("fjst").Text(u"right").Block(), true, 0, 1, u""},
      {ChunkBytes().Tag("fjst").Text(u"Right").Block(), true, 0, 0, u""},
      {ChunkBytes().Tag("fjst").Text(u"").Block(), true, 0, 0, u""},
      {ChunkBytes().Tag("fsiz").U32(nan).Block(), false, 0, 0, u"TxWidget fsiz."},
      {ChunkBytes().Tag("fpsz").U32(inf).Block(), false, 0, 0, u"TxWidget fpsz."},
      {ChunkBytes().Tag("fbld").U16(1).Block(), false, 0, 0, u"TxWidget fbld."},
      {ChunkBytes().Tag("txwr").U16(1).Block(), false, 0, 0, u"TxWidget txwr."},
      {ChunkBytes().Tag("tex+").U16(1).Block(), false, 0, 0, u"TxWidget tex+ - ID."},
      {ChunkBytes().Tag("tex+").U32(1).U16(1).Block(), false, 0, 0, u"TxWidget tex+ - Entry."},
      {ChunkBytes().Tag("txls").Text(u"no such list").Block(), false, 0, 0,
       u"TxWidget text list failed."},
      {{0, 0, 0, 0}, false, 0, 0, u"Error rewinding widget data block."},
      // Any non-zero value wraps; the wrapped text keeps the first mask's width.
      {ChunkBytes().Tag("txwr").U32(5).Tag("text").Text(u"a b").Block(), true, 0, 0, u"", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report.begin(), c.report.end()) + " " +
                 std::to_string(c.block.size()));
    PackedResources::ClearReports();
    // The same type, id and name are used again for each case, so the former block has to go
    // before the new one is added.
    resources_.Blocks().clear();
    resources_.AddBlock(kTxWidgetTypeTag, 1, u"w", c.block);
    resources_.Install();
    CTxWidget* made = CTxWidget::CreateByName(gCString(u"w"), nullptr, nullptr);
    // Takes ownership of the label; a failed load returns null, which the pointer holds without
    // harm.
    std::unique_ptr<CTxWidget> label(made);
    EXPECT_EQ(made != nullptr, c.loads);
    if (made != nullptr) {
      if (c.pixelSize != 0) {
        EXPECT_EQ(made->GetPixelSize(), c.pixelSize);
      }
      EXPECT_EQ(made->GetJustification(), c.justification);
      EXPECT_EQ(made->GetWordWrap(), c.wrap);
    } else {
      EXPECT_TRUE(PackedResources::Reported(c.report));
    }
  }
}

TEST_F(LabelWorld, MissingListFailsTheFactoryWithNothingLeft) {
  // The text chunk loads before the missing list is met, so the failure comes when the label is
  // already partly set up.
  resources_.AddBlock(kTxWidgetTypeTag, 2, u"lbl",
                      ChunkBytes().Tag("text").Text(u"x").Tag("txls").Text(u"gone").Block());
  resources_.Install();
  CWidget top;
  EXPECT_EQ(ConstructWidget(gCString(u"lbl"), kTxWidgetTypeTag, &top, nullptr), nullptr);
  // The failed label must not stay behind as a child of the parent that was passed in.
  EXPECT_EQ(top.GetChildCount(), 0);
  EXPECT_TRUE(PackedResources::Reported(u"TxWidget text list failed."));
  // Both levels report: the label names the chunk that failed, then the factory names the kind it
  // could not create.
  EXPECT_TRUE(PackedResources::Reported(u"Widget Constructor txwidget create failed."));
  ASSERT_NE(FindWidgetKind(kTxWidgetTypeTag), nullptr);
  EXPECT_EQ(FindWidgetKind(kTxWidgetTypeTag)->chunks, &kTxWidgetChunkTable);
}

// An application whose string table holds 77: "one|two|three". The application takes the font
// engine down with it, so the fonts pooled meanwhile go first.
class WithStrings {
 public:
  // The app_ member is built before this body runs, so GetApp already returns the application
  // whose table is filled here.
  explicit WithStrings(PackedResources& resources) : resources_(resources) {
    gCMemFile records;
    EXPECT_EQ(WriteStringRecord(&records, 77, gCString(), gCString(u"one|two|three")), 0u);
    // Writing leaves the file's position at the end, so it is rewound for Load to read the record
    // from its start.
    EXPECT_EQ(records.Rewind(), 0u);
    EXPECT_EQ(GetApp()->GetStringTable().Load(&records, 1), 0u);
  }
  ~WithStrings() {
    // A destructor's body runs before its members are destroyed, so the pools are emptied while
    // app_ and its font engine still exist. The PackedResources passed in must outlive this
    // object.
    for (int32_t i = 0; i < kResourcePoolCount; ++i) resources_.Pools()[i].RemoveAll();
  }

 private:
  PackedResources& resources_;
  widgettest::WithMainWindow app_;
};

TEST_F(LabelWorld, StringReferencesReadTheApplicationsTable) {
  resources_.AddTree(R"({"kind":"txwg","id":3,"name":"ref","chunks":[
    {"tag":"tex+","effect":{"id":77,"entry":1}}]})");
  resources_.AddTree(R"({"kind":"txwg","id":4,"name":"past","chunks":[
    {"tag":"tex+","effect":{"id":77,"entry":3}}]})");
  resources_.Install();
  WithStrings app(resources_);
  struct Case {
    const char16_t* name;
    const char16_t* text;
  };
  for (const Case& c : {Case{u"ref", u"two"}, Case{u"past", kMissingStringText}}) {
    std::unique_ptr<CTxWidget> label(CTxWidget::CreateByName(gCString(c.name), nullptr, nullptr));
    ASSERT_NE(label, nullptr);
    gCString text;
    label->GetText(text);
    EXPECT_EQ(text, gCString(c.text));
  }
}

TEST_F(LabelWorld, ALoadedTextListShowsItsEntry) {
  WithStrings app(resources_);
  gCMemFile payload;
  // Each item names string 77 and, in its last field, one entry of it: 0, 1 and 2 for "one", "two"
  // and "three".
  const TextListItem items[3] = {
      {gCString(), 0, 77, 0}, {gCString(), 0, 77, 1}, {gCString(), 0, 77, 2}};
  ASSERT_EQ(WriteTextListPayload(&payload, 3, 0, items, 3), 0u);
  resources_.AddBlock(
      kResourceTextList, 9, u"words",
      std::vector<unsigned char>(payload.GetData(), payload.GetData() + payload.GetSize()));
  struct Case {
    const char16_t* name;
    uint32_t index;
    bool loads;
  };
  // The list has three entries, so index 3 is the first that is out of range. Here that fails the
  // load, unlike a tex+ entry past the end.
  const Case cases[] = {{u"second", 1, true}, {u"past", 3, false}};
  for (const Case& c : cases) {
    resources_.AddBlock(kTxWidgetTypeTag, 20 + c.index, c.name,
                        ChunkBytes().Tag("txls").Text(u"words").Tag("txlx").U32(c.index).Block());
  }
  // The list's entries are string references, read through the application's table.
  resources_.UseStrings(&GetApp()->GetStringTable());
  // Installed after the blocks and the string table are set, since the list needs that table to
  // turn its references into text.
  resources_.Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    PackedResources::ClearReports();
    std::unique_ptr<CTxWidget> label(CTxWidget::CreateByName(gCString(c.name), nullptr, nullptr));
    ASSERT_EQ(label != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_TRUE(PackedResources::Reported(u"TxWidget text list entry index failed."));
      continue;
    }
    gCString text;
    label->GetText(text);
    EXPECT_EQ(text, gCString(u"two"));
    EXPECT_EQ(label->GetTextListIndex(), 1);
    ASSERT_EQ(label->ShowNextText(0, 0), 0u);
    label->GetText(text);
    // The loaded index is the current entry, so the next text follows on from 1 and shows entry 2.
    EXPECT_EQ(text, gCString(u"three"));
  }
}

}  // namespace
