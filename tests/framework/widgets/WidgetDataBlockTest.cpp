/*
 * Tests how a plain widget reads its packed data block: which field each chunk sets, how repeated
 * chunks combine, how children are ordered and how broken blocks fail. A test packs a block under
 * a name, installs the resources and then loads a widget by that name, so the install has to come
 * before the load. JSON trees go through the packer, while raw chunk bytes carry the malformed
 * cases. Chunks take effect in block order, and a failure keeps what the earlier ones set.
 */
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PackedResources.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/WidgetDataBlock.h"

namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

// Pastes the name and chunks into the JSON unescaped, so callers supply chunk objects already
// separated by commas and names that need no escaping.
std::string Tree(const std::string& name, const std::string& chunks, const char* kind = "wdgt",
                 int id = 1) {
  return std::string("{\"kind\":\"") + kind + "\",\"id\":" + std::to_string(id) + ",\"name\":\"" +
         name + "\",\"chunks\":[" + chunks + "]}";
}

// Hands the widget back even when loading fails, which lets the malformed-block test see what was
// applied before the failure. The status pointer is written without a check, so it must not be
// null.
std::unique_ptr<CWidget> Load(const char16_t* name, gCStatus* status) {
  auto widget = std::make_unique<CWidget>();
  *status = widget->LoadByName(gCString(name), nullptr, nullptr);
  return widget;
}

TEST(WidgetDataBlock, ChunksApplyAsTheirTableSays) {
  struct Case {
    const char* what;
    std::string chunks;
    std::function<void(CWidget&)> check;
  };
  // The event mask starts at 0x80, as the ignored-chunks case shows, so 'kydn' gives 0x80 | 0x01 =
  // 0x81. User data is packed as index|type|value text: "2|real|0.5" stores the bits of 0.5f,
  // 0x3F000000, in slot 2, and "x7|int|-2" stores -2 as a 32-bit two's complement word,
  // 0xFFFFFFFE, in slot 7.
  const Case cases[] = {
      {"a cleared heartbeat bit leaves the key bit",
       R"({"tag":"kydn","u32":1},{"tag":"hrtb","u32":0})",
       [](CWidget& w) { EXPECT_EQ(w.GetEventMask(), 0x81u); }},
      {"flags take only 1 as on",
       R"({"tag":"vsbl","u32":1},{"tag":"actv","u32":2},{"tag":"focs","u32":0})",
       [](CWidget& w) {
         EXPECT_EQ(w.IsVisible(), 1u);
         EXPECT_EQ(w.IsActive(), 0u);
         EXPECT_EQ(w.GetTakesFocus(), 0u);
       }},
      {"inset wins over a later relative size", R"({"tag":"xszr","u32":2},{"tag":"xszr","u32":1})",
       [](CWidget& w) {
         // Mode 1 after mode 2 adds the relative flag without clearing inset, so both end up set.
         EXPECT_EQ(w.GetLayout()->insetWidth, 1u);
         EXPECT_EQ(w.GetLayout()->relativeWidth, 1u);
       }},
      {"size mode 3 clears both",
       R"({"tag":"yszr","u32":2},{"tag":"yszr","u32":1},{"tag":"yszr","u32":3})",
       [](CWidget& w) {
         EXPECT_EQ(w.GetLayout()->insetHeight, 0u);
         EXPECT_EQ(w.GetLayout()->relativeHeight, 0u);
       }},
      {"a real user-data word keeps the float's bits", R"({"tag":"usrd","text":"2|real|0.5"})",
       [](CWidget& w) { EXPECT_EQ(w.GetUserData(2), 0x3F000000u); }},
      {"a hexadecimal index and an int", R"({"tag":"usrd","text":"x7|int|-2"})",
       [](CWidget& w) { EXPECT_EQ(w.GetUserData(7), 0xFFFFFFFEu); }},
      {"layout words",
       R"({"tag":"xpos","f32":1.5},{"tag":"ypos","f32":-2},{"tag":"xsiz","f32":0.25},)"
       R"({"tag":"ysiz","f32":30},{"tag":"xpsr","u32":1},{"tag":"ypsd","u32":1},)"
       R"({"tag":"xgrd","u32":1},{"tag":"ycnt","u32":1})",
       [](CWidget& w) {
         const WidgetLayout& l = *w.GetLayout();
         EXPECT_EQ(l.x, 1.5f);
         EXPECT_EQ(l.y, -2.0f);
         EXPECT_EQ(l.width, 0.25f);
         EXPECT_EQ(l.height, 30.0f);
         EXPECT_EQ(l.relativeX, 1u);
         EXPECT_EQ(l.yFromBottom, 1u);
         EXPECT_EQ(l.growLeft, 1u);
         EXPECT_EQ(l.centreY, 1u);
         // A stray 1 in any of the four flags this block does not mention would make the sum
         // non-zero.
         EXPECT_EQ(l.relativeY + l.xFromRight + l.growUp + l.centreX, 0u);
       }},
      {"opacity is held to 255, the threshold is kept",
       R"({"tag":"opac","u32":300},{"tag":"opct","u32":77})",
       [](CWidget& w) {
         EXPECT_EQ(w.GetOpacity(), 255u);
         EXPECT_EQ(w.GetClickThreshold(), 77u);
       }},
      {"an own id stands for the block's", R"({"tag":"wdid","u32":151163})",
       [](CWidget& w) { EXPECT_EQ(w.GetId(), 151163u); }},
      {"ignored chunks change nothing", R"({"tag":"autt","u32":5},{"tag":"ttrt","u32":1})",
       [](CWidget& w) { EXPECT_EQ(w.GetEventMask(), 0x80u); }},
      {"event chunks",
       R"({"tag":"timr","u32":1},{"tag":"msmv","u32":1},{"tag":"lbup","u32":1},)"
       R"({"tag":"mbdn","u32":1},{"tag":"rbup","u32":1},{"tag":"mswh","u32":1})",
       [](CWidget& w) {
         // Six chunks switch on one bit each beside the starting 0x80, giving 0x1FA; bits 0x01 and
         // 0x04 stay clear.
         EXPECT_EQ(w.GetEventMask(), 0x80u | 0x2 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackedResources resources;
    resources.AddTree(Tree("w", c.chunks));
    resources.Install();
    gCStatus status;
    auto widget = Load(u"w", &status);
    // A fatal assertion returns from the whole test, so the cases after a failed load do not run.
    ASSERT_EQ(status, 0u);
    EXPECT_TRUE(PackedResources::Reports().empty());
    c.check(*widget);
  }
}

// Each axis's size mode touches only its own flag: 0 drops relative, 1 sets it, 2 sets inset,
// any other value drops both. The horizontal and vertical chunks are read alike.
TEST(WidgetDataBlock, SizeModesTouchOnlyTheirOwnFlag) {
  struct Case {
    std::vector<uint32_t> modes;
    uint32_t relative, inset;
  };
  // {1, 2, 0} traces as relative on, inset on, relative off, which leaves 0 and 1. In {2, 7, 1}
  // the 7 wipes the inset flag before the last 1 sets relative, leaving 1 and 0.
  const Case cases[] = {
      {{1}, 1, 0},    {{2}, 0, 1},       {{1, 2}, 1, 1},    {{2, 0}, 0, 1},    {{1, 0}, 0, 0},
      {{2, 1}, 1, 1}, {{1, 2, 0}, 0, 1}, {{1, 2, 4}, 0, 0}, {{2, 7, 1}, 1, 0},
  };
  for (const char* axis : {"xszr", "yszr"}) {
    const bool across = axis[0] == 'x';
    for (const Case& c : cases) {
      std::string chunks;
      for (const uint32_t mode : c.modes) {
        if (!chunks.empty()) chunks += ",";
        chunks += std::string(R"({"tag":")") + axis + R"(","u32":)" + std::to_string(mode) + "}";
      }
      SCOPED_TRACE(chunks);
      PackedResources resources;
      resources.AddTree(Tree("w", chunks));
      resources.Install();
      gCStatus status;
      auto widget = Load(u"w", &status);
      ASSERT_EQ(status, 0u);
      const WidgetLayout& l = *widget->GetLayout();
      EXPECT_EQ(across ? l.relativeWidth : l.relativeHeight, c.relative);
      EXPECT_EQ(across ? l.insetWidth : l.insetHeight, c.inset);
      // The other axis stays as it was.
      EXPECT_EQ(across ? l.relativeHeight + l.insetHeight : l.relativeWidth + l.insetWidth, 0u);
    }
  }
}

// The block lists A, B, C, yet index 0 is C: each later entry ends up at a lower index than those
// before it. The last check shows that an entry's own id, 2 for A, travels with it.
TEST(WidgetDataBlock, HierarchyListsChildrenFrontLast) {
  PackedResources resources;
  resources.AddTree(
      Tree("top", R"({"tag":"hier","children":[)"
                  R"({"kind":"wdgt","id":2,"name":"A","chunks":[{"tag":"vsbl","u32":1}]},)"
                  R"({"kind":"wdgt","id":3,"name":"B","chunks":[{"tag":"vsbl","u32":1}]},)"
                  R"({"kind":"wdgt","id":4,"name":"C","chunks":[{"tag":"vsbl","u32":1}]}]})"));
  resources.Install();
  gCStatus status;
  auto top = Load(u"top", &status);
  ASSERT_EQ(status, 0u);
  ASSERT_EQ(top->GetChildCount(), 3);
  EXPECT_TRUE(top->GetChild(0)->Name() == u"C");
  EXPECT_TRUE(top->GetChild(1)->Name() == u"B");
  EXPECT_TRUE(top->GetChild(2)->Name() == u"A");
  EXPECT_EQ(top->GetChild(2)->GetId(), 2u);
}

// Blocks the packer refuses to make, and what the reader does with them.
TEST(WidgetDataBlock, MalformedBlocksFailWithTheirReport) {
  struct Case {
    const char* what;
    ChunkBytes chunks;
    gCStatus status;
    std::u16string report;
    bool visibleAfter;
  };
  // A read that runs out of bytes gives 16, a refused tag or value gives 6, and user data without
  // a bar gives 1. 'opac' with two bytes of its four fails with 16, yet the 'vsbl' before it stays
  // applied, so the widget is visible. A tag that ends the block with no payload is dropped with
  // status 0 and no report.
  const Case cases[] = {
      {"an unknown last chunk fails after the others applied",
       ChunkBytes().Tag("vsbl").U32(1).Tag("zzzz").U32(0), 6, u"Unrecognised chunk in widget.",
       true},
      {"an empty block has no first tag", ChunkBytes(), 16,
       u"Error reading widget data chunk type.", false},
      {"a tag alone at the end is not applied", ChunkBytes().Tag("vsbl"), 0, u"", false},
      {"user-data index 8", ChunkBytes().Tag("usrd").Text(u"8|int|1"), 6,
       u"Widget usrd index too high.", false},
      {"user-data type float", ChunkBytes().Tag("usrd").Text(u"3|float|1"), 6, u"Widget usrd.",
       false},
      {"user data without a bar", ChunkBytes().Tag("usrd").Text(u"3"), 1, u"Widget usrd.", false},
      {"a payload cut short", ChunkBytes().Tag("vsbl").U32(1).Tag("opac").U16(7), 16,
       u"Widget opac.", true},
      {"a hierarchy entry without its kind", ChunkBytes().Tag("hier").U32(1).Text(u"A"), 16,
       u"Widget hierarchy type.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackedResources resources;
    resources.AddBlock(kWidgetTypeTag, 1, u"w", c.chunks.Block());
    resources.Install();
    gCStatus status;
    auto widget = Load(u"w", &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(widget->IsVisible(), c.visibleAfter ? 1u : 0u);
    if (!c.report.empty()) {
      EXPECT_TRUE(PackedResources::Reported(c.report));
      // Failures with status 6 or 1 must also leave the general parsing report; for 16 it is not
      // required.
      EXPECT_TRUE(PackedResources::Reported(u"Error parsing widget data chunk type.") ||
                  c.status == 16u);
    } else {
      EXPECT_TRUE(PackedResources::Reports().empty());
    }
  }
}

// Unlike index 8, which fails with 6, index -1 loads with status 0 and its value is dropped. The
// loop checks slots 0 to 7, since 8 is already refused as too high.
TEST(WidgetDataBlock, NegativeUserDataIndexStoresNothing) {
  PackedResources resources;
  resources.AddBlock(kWidgetTypeTag, 1, u"w", ChunkBytes().Tag("usrd").Text(u"-1|int|5").Block());
  resources.Install();
  gCStatus status;
  auto widget = Load(u"w", &status);
  EXPECT_EQ(status, 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(widget->GetUserData(i), 0u);
}

}  // namespace
