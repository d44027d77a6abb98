// Effect records as widget data blocks carry them, read into the effect classes.
#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PackedResources.h"
#include "WidgetTestSupport.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/WidgetEffectReader.h"
#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGlow.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "support/ScopedAllocFailure.h"

namespace fxrecords {
namespace {

using widgettest::Add;
using widgettest::ChunkBytes;
using widgettest::PackedResources;
using widgettest::Text;

// Record words are raw 32-bit values, so a float travels as its bit pattern: F(1.0f) gives
// 0x3F800000. A numeric cast would store 1 instead and could not carry a NaN or an infinity.
uint32_t F(float v) { return std::bit_cast<uint32_t>(v); }

// One record's words and the text of the field each word belongs to.
struct Record {
  uint32_t tag;
  // The two lists run in parallel, one text for each word. The truncation test relies on this when
  // it looks up the expected report as texts[cut / 4], so a field added to one list must be added
  // to the other at the same place.
  std::vector<uint32_t> words;
  std::vector<std::u16string> texts;
};

// Shadow and glow records share one layout of eight words; kind picks the tag and starts each
// report text. A kind other than u"Shadow" gives the glow tag. The offsets (-3, 4) and the opacity
// 200 are fixed here, and the tests compare against those numbers.
Record Shadow(uint32_t index, uint32_t colour, float radius, uint32_t clip, uint32_t list,
              const std::u16string& kind = u"Shadow") {
  return {kind == u"Shadow" ? WidgetTag("shad") : WidgetTag("glow"),
          {index, colour, F(radius), static_cast<uint32_t>(-3), 4, 200, clip, list},
          {kind + u" layer.", kind + u" colour.", kind + u" Radius.", kind + u" XOff.",
           kind + u" YOff.", kind + u" Opacity.", kind + u" Clip to Widget.", kind + u" Overlay."}};
}

// The radius is word 2, and a later test overwrites it by that position. The colour has a zero top
// byte, so a test can tell the effect's own alpha from the record's.
Record Cutout(uint32_t index, uint32_t list) {
  return {WidgetTag("ctot"),
          {index, 0x00102030u, F(2.0f), 2, 1, 180, list},
          {u"Cutout layer.", u"Cutout colour.", u"Cutout Radius.", u"Cutout XOff.", u"Cutout YOff.",
           u"Cutout Opacity.", u"Cutout Overlay."}};
}

// Colours and active values both run top, left, right, bottom. The vector must hold at least four
// values, since it is indexed without a check. The four colours all differ, so two edges swapped
// by the reader would show.
Record Border(uint32_t index, uint32_t list, std::vector<uint32_t> active, uint32_t style) {
  return {WidgetTag("brde"),
          {index, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF000000u, active[0], active[1],
           active[2], active[3], style, F(1.5f), 255, list},
          {u"Border layer.", u"Border top colour.", u"Border left colour.", u"Border right colour.",
           u"Border bottom colour.", u"Border top edge active.", u"Border left edge active.",
           u"Border right edge active.", u"Border bottom edge active.", u"Border edge style.",
           u"Border Width.", u"Border Opacity.", u"Border Overlay."}};
}

// The point count is word 6, and three colour and location pairs follow it in words 7 to 12. Other
// tests patch words 5 and 6 by position, so a field inserted before them would make those tests
// change the wrong value.
Record Gradient(uint32_t index, uint32_t list, float angle = 0.25f) {
  return {WidgetTag("grdf"),
          {index, F(angle), 5, 1, F(0.25f), F(0.75f), 3, 0xFF112233u, F(0.0f), 0xFF445566u, F(0.5f),
           0xFF778899u, F(1.0f), 128, list},
          {u"Gradient layer.", u"Gradient Effect angle.", u"Gradient Effect blend.",
           u"Gradient Effect type.", u"Gradient Effect centre x.", u"Gradient Effect centre y.",
           u"Gradient Effect Num Points.", u"Gradient Effect Point colour.",
           u"Gradient Effect Point loc.", u"Gradient Effect Point colour.",
           u"Gradient Effect Point loc.", u"Gradient Effect Point colour.",
           u"Gradient Effect Point loc.", u"Gradient Opacity.", u"Gradient Overlay."}};
}

// A memory stream holding the first `bytes` bytes of the record.
std::unique_ptr<gCMemFile> Stream(const Record& record, size_t bytes) {
  // The byte count must not exceed four times the number of words, because that many bytes are
  // read out of the chunk. Writing leaves the position at the end of the data, so the rewind is
  // what lets the reader start at the first field.
  ChunkBytes chunk;
  for (uint32_t word : record.words) chunk.U32(word);
  auto file = std::make_unique<gCMemFile>();
  EXPECT_EQ(file->WriteBytes(chunk.bytes.data(), bytes), 0u);
  EXPECT_EQ(file->Rewind(), 0u);
  return file;
}

std::unique_ptr<gCMemFile> Stream(const Record& record) {
  return Stream(record, record.words.size() * 4);
}

// Tests that count reports build a new fixture for each case, so every count starts from a bare
// widget and no reports. The message boxes live outside the fixture, which is why it clears them
// both on the way in and on the way out.
struct Fixture {
  Fixture() : tree(200, 200) {
    HeadlessMessageBoxes().Clear();
    widget = Add<CWidget>(&tree.root, 10, 10, 40, 30);
  }
  ~Fixture() { HeadlessMessageBoxes().Clear(); }
  // The stream lives only for this call, so the effect cannot go on reading from it later. The
  // result is null when the record is refused; otherwise the widget holds the effect and the tests
  // do not delete it.
  CWidgetEffectBase* Read(const Record& record) {
    auto stream = Stream(record);
    return ReadWidgetEffects(record.tag, widget, stream.get());
  }
  widgettest::Tree tree;
  CWidget* widget;
};

TEST(EffectRecords, ListSelectorsPickTheList) {
  struct Case {
    uint32_t list;
    // The getter of the list the effect should land in, called below with 1 to match the index in
    // the record.
    CWidgetEffectBase* (CWidget::*get)(uint32_t) const;
    uint32_t number;
  };
  // The record's selector and GetList number the lists differently: selector 1 is the front list,
  // which GetList calls 2, and selector 2 is the content list, which GetList calls 1. The
  // out-of-range selector 7 also ends in the content list.
  const Case cases[] = {{0, &CWidget::GetEffectBehind, 0},
                        {1, &CWidget::GetEffectFront, 2},
                        {2, &CWidget::GetEffect, 1},
                        {7, &CWidget::GetEffect, 1}};
  for (const Case& c : cases) {
    Fixture f;
    CWidgetEffectBase* effect = f.Read(Shadow(1, 0, 3.0f, 0, c.list));
    ASSERT_NE(effect, nullptr) << c.list;
    EXPECT_EQ((f.widget->*c.get)(1), effect) << c.list;
    EXPECT_EQ(effect->GetList(), c.number) << c.list;
    EXPECT_EQ(effect->GetOwner(), f.widget);
    EXPECT_EQ(effect->GetOpacity(), 200u);
    // Attached and rebuilt: its extent reaches into the widget's outer bounds.
    EXPECT_FALSE(RectIsEmpty(effect->GetBounds()));
    // The record's x offset of -3 and radius of 3 carry the shadow past the widget's left edge, so
    // the left bound is the one that has to move.
    EXPECT_LT(f.widget->GetOuterBounds().left, f.widget->GetContentBounds().left);
    EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  }
}

TEST(EffectRecords, AnIndexTakenReplacesAndDeletesTheEffectThere) {
  Fixture f;
  int deleted = 0;
  // Front slot 2 is filled directly first; the record below names the same slot with index 2 and
  // list 1. A count of 0 afterwards would mean the old effect was dropped without being deleted.
  ASSERT_EQ(f.widget->SetEffectFront(new widgettest::MarginEffect({1, 1, 1, 1}, 0, &deleted), 2, 0),
            0u);
  CWidgetEffectBase* effect = f.Read(Shadow(2, 0, 1.0f, 0, 1));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(f.widget->GetEffectFront(2), effect);
}

TEST(EffectRecords, RecordFieldsReachTheEffects) {
  Fixture f;
  // A static_cast of null stays null, so the check after it still catches a refused record. Clip
  // value 1 sets clip to widget, and the bounds then equal the 40 by 30 widget in its own frame,
  // although radius 3 and offset (-3, 4) would reach past it.
  auto* shadow = static_cast<CWidgetEffectShadow*>(f.Read(Shadow(0, 0x12FF0000u, 3.0f, 1, 0)));
  ASSERT_NE(shadow, nullptr);
  // The colour's top byte is ignored: the effect keeps its own alpha.
  EXPECT_EQ(shadow->GetColour(), 0xFFFF0000u);
  EXPECT_EQ(shadow->GetRadius(), 3.0f);
  EXPECT_EQ(shadow->GetOffset().x, -3);
  EXPECT_EQ(shadow->GetOffset().y, 4);
  EXPECT_EQ(shadow->GetClipToWidget(), 1u);
  EXPECT_EQ(Text(shadow->GetBounds()), "0,0,40,30");

  auto* glow = static_cast<CWidgetEffectGlow*>(f.Read(Shadow(1, 0x00345678u, 2.0f, 2, 0, u"Glow")));
  ASSERT_NE(glow, nullptr);
  // The effect answers with its own type tag, which differs from the tag of the record that made
  // it. Clip value 2 sets outside only and leaves clip to widget at 0.
  EXPECT_EQ(glow->GetTypeTag(), WidgetTag("glfx"));
  EXPECT_EQ(glow->GetColour(), 0xFF345678u);
  EXPECT_EQ(glow->GetOutsideOnly(), 1u);
  EXPECT_EQ(glow->GetClipToWidget(), 0u);
  // Clip values past 2 leave the flags alone.
  auto* kept = static_cast<CWidgetEffectShadow*>(f.Read(Shadow(2, 0, 2.0f, 9, 0)));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetClipToWidget() + kept->GetOutsideOnly(), 0u);

  auto* cutout = static_cast<CWidgetEffectCutout*>(f.Read(Cutout(3, 0)));
  ASSERT_NE(cutout, nullptr);
  EXPECT_EQ(cutout->GetColour(), 0xFF102030u);
  EXPECT_EQ(cutout->GetOffset().x, 2);
  EXPECT_EQ(cutout->GetOpacity(), 180u);
  // Strength at column 0 of row 10 shows that the cutout was also rebuilt for the widget, not just
  // given its fields.
  EXPECT_GT(cutout->StrengthAt(0, 10), 0u);

  // Active fields 1, 0, 2, 1: only the top and bottom edges take the style.
  auto* border = static_cast<CWidgetEffectBorder*>(f.Read(Border(0, 1, {1, 0, 2, 1}, 2)));
  ASSERT_NE(border, nullptr);
  // Style 2 gives 0xCCCCCCCC. The right edge has the active value 2 and still stays solid, like
  // the left edge with 0: only the value 1 turns an edge on, not any non-zero value.
  EXPECT_EQ(border->GetEdgePattern(border_edge::kTop), 0xCCCCCCCCu);
  EXPECT_EQ(border->GetEdgePattern(border_edge::kBottom), 0xCCCCCCCCu);
  EXPECT_EQ(border->GetEdgePattern(border_edge::kLeft), 0xFFFFFFFFu);
  EXPECT_EQ(border->GetEdgePattern(border_edge::kRight), 0xFFFFFFFFu);
  // The colours reach all four edges, including the two that are not active.
  EXPECT_EQ(border->GetEdgeColour(border_edge::kTop), 0xFF0000FFu);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kLeft), 0xFF00FF00u);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kRight), 0xFFFF0000u);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kBottom), 0xFF000000u);
  EXPECT_EQ(border->GetWidth(), 1.5f);
  // Style 5 lies past the known styles and gives the same solid pattern as style 0. Style 2 is
  // left out because the border above covers it.
  const uint32_t patterns[][2] = {
      {0, 0xFFFFFFFFu}, {1, 0x55555555u}, {3, 0xF0F0F0F0u}, {4, 0xFCCCFCCCu}, {5, 0xFFFFFFFFu}};
  for (const auto& [style, pattern] : patterns) {
    // Each pass reads into front slot 1 and so replaces and deletes the border of the pass before;
    // a pointer to it must not be kept. The active values are reversed from the first border, so
    // here the left edge takes the style and the top stays solid.
    auto* b = static_cast<CWidgetEffectBorder*>(f.Read(Border(1, 1, {0, 1, 1, 0}, style)));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetEdgePattern(border_edge::kLeft), pattern) << style;
    EXPECT_EQ(b->GetEdgePattern(border_edge::kTop), 0xFFFFFFFFu) << style;
  }

  auto* gradient = static_cast<CWidgetEffectGradient*>(f.Read(Gradient(2, 2)));
  ASSERT_NE(gradient, nullptr);
  EXPECT_EQ(gradient->GetAngle(), 0.25f);
  EXPECT_EQ(gradient->GetBlendMode(), 5);
  EXPECT_EQ(gradient->GetType(), 1);
  EXPECT_EQ(gradient->GetCentreX(), 0.25f);
  EXPECT_EQ(gradient->GetCentreY(), 0.75f);
  EXPECT_EQ(gradient->GetOpacity(), 128u);
  // Points at 0 and 1 replace the two stops' colours; the one between is inserted.
  ASSERT_EQ(gradient->Gradient().StopCount(), 3);
  EXPECT_EQ(gradient->Gradient().GetStop(0)->colour, 0xFF112233u);
  EXPECT_EQ(gradient->Gradient().GetStop(1)->colour, 0xFF445566u);
  EXPECT_EQ(gradient->Gradient().GetStop(2)->colour, 0xFF778899u);
  // Slots are counted per list: this is slot 2 of the content list, while the shadow with clip
  // value 9 sits in slot 2 of the behind list, and neither replaces the other.
  EXPECT_EQ(f.widget->GetEffect(2), gradient);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
}

TEST(EffectRecords, EveryTruncationGivesOneReportAndNoEffect) {
  const Record records[] = {Shadow(1, 0, 2.0f, 0, 0), Shadow(1, 0, 2.0f, 0, 1, u"Glow"),
                            Cutout(2, 2), Border(3, 1, {1, 1, 1, 1}, 1), Gradient(0, 0)};
  for (const Record& record : records) {
    // The cut falls at each byte, not just between fields. With cut 9 a shadow keeps its index,
    // its colour and one byte of the radius, and 9 / 4 = 2 picks the radius text. The full length
    // is left out because that record would be accepted.
    for (size_t cut = 0; cut < record.words.size() * 4; ++cut) {
      Fixture f;
      auto stream = Stream(record, cut);
      EXPECT_EQ(ReadWidgetEffects(record.tag, f.widget, stream.get()), nullptr) << cut;
      const auto reports = PackedResources::Reports();
      // Reading stops at the first field that is cut short, so the fields after it add no reports.
      // The assertion ends the test on a wrong count, because reports[0] is read next.
      ASSERT_EQ(reports.size(), 1u) << cut;
      EXPECT_TRUE(reports[0] == record.texts[cut / 4]) << cut;
      EXPECT_FALSE(f.widget->HasEffects()) << cut;
      // Equal bounds show that no half-read effect left its margin on the widget.
      EXPECT_EQ(Text(f.widget->GetOuterBounds()), Text(f.widget->GetContentBounds()));
    }
  }
}

TEST(EffectRecords, ValuesTheEffectsCannotTakeAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Word 6 is the point count. -1 is refused at the count itself. 0x10000000 is positive, so the
  // failure is reported further on: the eight words left in the record make only four colour and
  // location pairs, and the report names a point's colour.
  Record badCount = Gradient(0, 0);
  badCount.words[6] = static_cast<uint32_t>(-1);
  Record hugeCount = Gradient(0, 0);
  hugeCount.words[6] = 0x10000000u;
  Record nanCentre = Gradient(0, 0);
  nanCentre.words[5] = F(nan);
  Record cutoutRadius = Cutout(0, 0);
  cutoutRadius.words[2] = F(-inf);
  struct Case {
    const char* name;
    Record record;
    std::u16string report;
  };
  // Slots run from 0 to 3, so index 4 is the first one refused. A failed attach is reported in the
  // same words for every kind tried here, which is why the border case also expects the text that
  // begins with Shadow.
  const Case cases[] = {
      {"NaN radius", Shadow(0, 0, nan, 0, 0), u"Shadow Radius."},
      {"infinite radius", Shadow(0, 0, inf, 0, 0, u"Glow"), u"Glow Radius."},
      {"infinite cutout radius", cutoutRadius, u"Cutout Radius."},
      {"NaN angle", Gradient(0, 0, nan), u"Gradient Effect angle."},
      {"NaN centre", nanCentre, u"Gradient Effect centre y."},
      {"negative point count", badCount, u"Gradient Effect Num Points."},
      {"more points than bytes", hugeCount, u"Gradient Effect Point colour."},
      {"index past the four slots", Shadow(4, 0, 1.0f, 0, 1), u"Shadow add to parent failed."},
      {"a border index past them", Border(9, 0, {1, 1, 1, 1}, 0), u"Shadow add to parent failed."},
      // Finite, but its extent passes the image limit: the rebuild fails while attaching.
      {"a radius too large to build", Shadow(0, 0, 3.0e38f, 0, 0), u"Shadow add to parent failed."},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.Read(c.record), nullptr) << c.name;
    const auto reports = PackedResources::Reports();
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_TRUE(reports[0] == c.report) << c.name;
    // For the oversized radius this checks more than a refusal: the attach had begun when the
    // rebuild failed, and the widget must still end up without the effect.
    EXPECT_FALSE(f.widget->HasEffects()) << c.name;
    EXPECT_EQ(Text(f.widget->GetOuterBounds()), Text(f.widget->GetContentBounds())) << c.name;
  }
}

TEST(EffectRecords, TagsWithoutAStreamOrAWidget) {
  Fixture f;
  // Without a stream there are no fields to read, so the effect goes to slot 0 of the behind list.
  CWidgetEffectBase* texture = ReadWidgetEffects(WidgetTag("txtr"), f.widget, nullptr);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetTypeTag(), WidgetTag("txtr"));
  EXPECT_EQ(f.widget->GetEffectBehind(0), texture);
  // A texture record has no fields: a stream is not read.
  auto stream = Stream(Cutout(3, 1));
  // The stream holds a cutout record, so a reader that took any field from it would move the
  // position away from 0.
  ASSERT_NE(ReadWidgetEffects(WidgetTag("txtr"), f.widget, stream.get()), nullptr);
  EXPECT_EQ(stream->Tell(), 0);
  // Without a widget the caller owns the effect.
  std::unique_ptr<CWidgetEffectBase> loose(ReadWidgetEffects(WidgetTag("brde"), nullptr, nullptr));
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->GetOwner(), nullptr);
  // This has to come before the next call, whose unknown tag adds a report of its own.
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  EXPECT_EQ(ReadWidgetEffects(WidgetTag("lsfx"), f.widget, nullptr), nullptr);
  EXPECT_TRUE(PackedResources::Reported(u"Unrecognised type in widget constructor."));
}

TEST(EffectRecords, AnEffectThatCannotBeMadeIsReportedByItsKind) {
  const std::pair<const char*, std::u16string> kinds[] = {
      {"grdf", u"Widget gradient effect."}, {"brde", u"Widget border effect."},
      {"ctot", u"Widget cutout effect."},   {"glow", u"Widget Glow effect."},
      {"shad", u"Widget shadow effect."},   {"txtr", u"Widget texture effect."}};
  for (const auto& [tag, text] : kinds) {
    Fixture f;
    // Packs the four characters with the first in the top byte, so shad becomes 0x73686164.
    const uint32_t code = static_cast<uint32_t>(tag[0]) << 24 |
                          static_cast<uint32_t>(tag[1]) << 16 | static_cast<uint32_t>(tag[2]) << 8 |
                          static_cast<uint32_t>(tag[3]);
    {
      // Only the effect's own allocation fails; the report is made after it.
      ScopedAllocFailure fail(1);
      // The fixture and the tag are ready before the failure is armed, so the allocation that
      // fails belongs to the reader.
      EXPECT_EQ(ReadWidgetEffects(code, f.widget, nullptr), nullptr) << tag;
    }
    // The reports are collected after the scope has closed, so allocations made here are not
    // subject to the failure.
    const auto reports = PackedResources::Reports();
    ASSERT_EQ(reports.size(), 1u) << tag;
    EXPECT_TRUE(reports[0] == text) << tag;
    EXPECT_FALSE(f.widget->HasEffects()) << tag;
  }
}

TEST(EffectRecords, ColouredWidgetsLoadTheirEffectsFromTheirBlocks) {
  PackedResources resources;
  resources.AddTree(R"({"kind":"cowg","id":1,"name":"co","chunks":[
    {"tag":"xsiz","f32":60},{"tag":"ysiz","f32":40},
    {"tag":"shad","effect":{"index":2,"colour":"0x00FF0000","radius":2,"xOffset":1,"yOffset":1,
                            "opacity":255,"clip":0,"list":1}},
    {"tag":"shad","effect":{"index":2,"colour":"0x0000FF00","radius":1,"xOffset":0,"yOffset":0,
                            "opacity":9,"clip":0,"list":1}},
    {"tag":"brde","effect":{"index":0,"topColour":1,"leftColour":2,"rightColour":3,"bottomColour":4,
                            "topActive":1,"leftActive":0,"rightActive":2,"bottomActive":1,
                            "edgeStyle":3,"width":1,"opacity":255,"list":7}}]})");
  // The resources must be installed before the widget is created, since it is looked up in them by
  // name.
  resources.Install();
  std::unique_ptr<CCoWidget> co(CCoWidget::CreateByName(gCString(u"co"), nullptr, nullptr));
  ASSERT_NE(co, nullptr);
  // The second shadow took the place of the first.
  auto* shadow = static_cast<CWidgetEffectShadow*>(co->GetEffectFront(2));
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->GetColour(), 0xFF00FF00u);
  EXPECT_EQ(shadow->GetOpacity(), 9u);
  auto* border = static_cast<CWidgetEffectBorder*>(co->GetEffect(0));
  ASSERT_NE(border, nullptr);
  // Blocks follow the same rules as records read directly: the active value 1 lets style 3 reach
  // the top edge, the value 2 leaves the right edge solid, and list 7 put the border in the
  // content list.
  EXPECT_EQ(border->GetEdgePattern(border_edge::kTop), 0xF0F0F0F0u);
  EXPECT_EQ(border->GetEdgePattern(border_edge::kRight), 0xFFFFFFFFu);
  EXPECT_TRUE(PackedResources::Reports().empty());
}

}  // namespace
}  // namespace fxrecords
