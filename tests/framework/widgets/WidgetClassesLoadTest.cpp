// The mask, rounded-rectangle, frame and shadow widgets built by the factory from packed data
// blocks, and their chunk failures.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PackedResources.h"
#include "WidgetTestSupport.h"
#include "framework/widgets/WidgetFactory.h"
#include "framework/widgets/classes/CFrameWidget.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CRoRectWidget.h"
#include "framework/widgets/classes/CShadWidget.h"

namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

// Four children hang under one top widget through its 'hier' chunk, one for each kind tested.
// Hexadecimal words are quoted because JSON has no hexadecimal numbers. Among the corner chunks, 0
// and 2 square their corners and 1 keeps its corner round.
const char kClassTree[] = R"({"kind":"wdgt","id":1,"name":"top","chunks":[{"tag":"hier","children":[
  {"kind":"mkwg","id":2,"name":"mask","chunks":[{"tag":"colr","u32":"0x80FF0000"},{"tag":"opct","u32":9}]},
  {"kind":"rrwg","id":3,"name":"round","chunks":[{"tag":"rrad","f32":6.5},{"tag":"rbwd","f32":1.5},
    {"tag":"rtbh","f32":12},{"tag":"rbcl","u32":"0xFF102030"},{"tag":"rctl","i32":0},
    {"tag":"rcbr","i32":2},{"tag":"rctr","i32":1},{"tag":"colr","u32":"0xFFEEEEEE"}]},
  {"kind":"fmwg","id":4,"name":"frame","chunks":[{"tag":"frcl","u32":"0xFF00FF00"}]},
  {"kind":"shwg","id":5,"name":"shadow","chunks":[{"tag":"swst","i32":1},{"tag":"swsb","i32":2},
    {"tag":"swsr","i32":1},{"tag":"swrd","f32":2.5}]}]}]})";

TEST(WidgetClassesLoad, FactoryBuildsEachKindWithItsChunks) {
  PackedResources resources;
  resources.AddTree(kClassTree);
  resources.Install();
  std::unique_ptr<CWidget> top(CWidget::CreateByName(gCString(u"top"), nullptr, nullptr));
  ASSERT_NE(top, nullptr);
  // dynamic_cast gives null for a child built as another class and passes a null lookup through,
  // so the one check below covers both before the pointers are used.
  auto* mask = dynamic_cast<CMaskWidget*>(top->FindChildByName(gCString(u"mask")));
  auto* round = dynamic_cast<CRoRectWidget*>(top->FindChildByName(gCString(u"round")));
  auto* frame = dynamic_cast<CFrameWidget*>(top->FindChildByName(gCString(u"frame")));
  auto* shadow = dynamic_cast<CShadWidget*>(top->FindChildByName(gCString(u"shadow")));
  ASSERT_TRUE(mask && round && frame && shadow);
  uint32_t colour = 0;
  EXPECT_EQ(mask->GetColour(colour), 0x80FF0000u);
  EXPECT_EQ(mask->GetClickThreshold(), 9u);
  EXPECT_EQ(round->GetRadius(), 6.5f);
  EXPECT_EQ(round->GetBorderWidth(), 1.5f);
  EXPECT_EQ(round->GetTopBandHeight(), 12.0f);
  EXPECT_EQ(round->GetBorderColour(colour), 0xFF102030u);
  // Top-left squared, bottom-right squared by a value other than 1, top-right kept.
  EXPECT_EQ(round->GetCorners(), 2u | 4u);
  EXPECT_EQ(round->GetColour(colour), 0xFFEEEEEEu);
  EXPECT_EQ(frame->GetFrameColour(colour), 0xFF00FF00u);
  // 'swsb' 2 clears the bottom bit: only 1 sets a side.
  EXPECT_EQ(shadow->GetSides(), CShadWidget::kTop | CShadWidget::kRight);
  EXPECT_EQ(shadow->GetRadius(), 2.5f);
  EXPECT_TRUE(PackedResources::Reports().empty());
  for (WidgetTypeTag tag :
       {WidgetTag("mkwg"), WidgetTag("rrwg"), WidgetTag("fmwg"), WidgetTag("shwg")}) {
    ASSERT_NE(FindWidgetKind(tag), nullptr);
    EXPECT_NE(FindWidgetKind(tag)->chunks, nullptr);
  }
}

// Each block holds one bad chunk, and that is enough for construction to return null instead of a
// half-built widget. The report tells the failures apart: a payload that runs out names the class
// and the chunk, while a complete payload holding NaN, or a tag the class does not read, gives the
// general parsing report.
TEST(WidgetClassesLoad, ShortAndRefusedChunksStopTheBlock) {
  struct Case {
    const char* kind;
    std::vector<unsigned char> block;
    std::u16string report;
  };
  // All exponent bits set with a non-zero fraction make an IEEE single-precision NaN, so the
  // four-byte read succeeds and the value itself is refused.
  const uint32_t nan = 0x7FC00000u;
  const Case cases[] = {
      {"rrwg", ChunkBytes().Tag("rrad").U16(1).Block(), u"RoRectWidget rrad."},
      {"shwg", ChunkBytes().Tag("swst").U16(1).Block(), u"ShadWidget swst."},
      {"mkwg", ChunkBytes().Tag("imlx").U16(1).Block(), u"MaskWidget imlx."},
      {"fmwg", ChunkBytes().Tag("frcl").U16(0x1234).Block(), u"FrameWidget frcl."},
      {"rrwg", ChunkBytes().Tag("rbwd").U32(nan).Block(), u"Error parsing widget data chunk type."},
      {"shwg", ChunkBytes().Tag("swrd").U32(nan).Block(), u"Error parsing widget data chunk type."},
      // The rounded rectangle reads no image chunks.
      {"rrwg", ChunkBytes().Tag("imag").Text(u"x").Block(),
       u"Error parsing widget data chunk type."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + std::string(" ") + std::to_string(c.block.size()));
    PackedResources resources;
    uint32_t kind = 0;
    // Packs the four letters with the first in the highest byte: "rrwg" becomes 0x72727767. The
    // cast to uint8_t keeps a char from being sign-extended over the bytes already packed.
    for (int i = 0; i < 4; ++i) kind = kind << 8 | static_cast<uint8_t>(c.kind[i]);
    resources.AddBlock(kind, 1, u"w", c.block);
    resources.Install();
    EXPECT_EQ(ConstructWidget(gCString(u"w"), kind, nullptr, nullptr), nullptr);
    EXPECT_TRUE(PackedResources::Reported(c.report));
  }
}

// Reads the chunk straight into a widget, because the block route above returns null on failure
// and leaves nothing to inspect.
TEST(WidgetClassesLoad, AShortFrameColourIsKeptAsRead) {
  CFrameWidget frame;
  gCMemFile block;
  ASSERT_EQ(block.WriteUInt16(0x1234), 0u);
  // Puts the read position back at the start, so the read begins on the two written bytes and runs
  // out partway through the colour.
  ASSERT_EQ(block.Rewind(), 0u);
  CWidget::CWidgetDataHolder holder;
  EXPECT_NE(frame.ReadDataChunk(WidgetTag("frcl"), block, holder), 0u);
  uint32_t colour = 1;
  // The default is replaced by what the failed read left: nothing.
  EXPECT_EQ(frame.GetFrameColour(colour), 0u);
  // Reports are reached through the class and not an object, and this test makes no
  // PackedResources, so it drops the failure's report itself.
  PackedResources::ClearReports();
}

}  // namespace
