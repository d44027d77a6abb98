// Single-line edits built by the widget factory from blocks the resource packer makes: the
// text colour chunk, the text list the edit lets go, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "TxEdTestSupport.h"
#include "framework/shell/ResourceIndex.h"

namespace txedtest {
namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

using EditLoad = EditWorld;

TEST_F(EditLoad, TheFactoryBuildsAnEditFromItsBlock) {
  resources_.AddBlock(kImageTypeTag, 50, u"field", PngPayload(0xFFFFFFFFu, 100, 20));
  resources_.AddBlock(kResourceTextList, 60, u"words",
                      ChunkBytes().U32(0).U32(2).U32(77).U32(2).U32(77).U32(0).bytes);
  resources_.AddTree(R"({"kind":"tewg","id":4,"name":"edit","chunks":[
    {"tag":"imag","text":"field"},{"tag":"stim","i32":1},{"tag":"font","text":"DejaVu Sans"},
    {"tag":"fsiz","f32":14},{"tag":"txcl","u32":"0xFF203040"},{"tag":"text","text":"12"},
    {"tag":"txls","text":"words"},{"tag":"txlx","i32":1},{"tag":"vsbl","u32":1}]})");
  resources_.AddTree(R"({"kind":"tewg","id":5,"name":"plain","chunks":[
    {"tag":"imag","text":"field"},{"tag":"colr","u32":"0xFFFF0000"},{"tag":"text","text":"x"}]})");
  resources_.Install();
  CWidget* made = ConstructWidget(gCString(u"edit"), kTxEdWidgetTypeTag, root_, nullptr);
  auto* edit = dynamic_cast<CTxEdWidget*>(made);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetParent(), root_);
  EXPECT_TRUE(PackedResources::Reports().empty());
  EXPECT_EQ(edit->GetWidth(), 100);
  EXPECT_EQ(edit->GetHeight(), 20);
  EXPECT_EQ(edit->GetPixelSize(), 14);
  // The list gives no text to an edit.
  EXPECT_EQ(TextOf(edit), std::u16string(u"12"));
  uint32_t colour = 0;
  EXPECT_EQ(edit->GetColour(colour), 0xFF203040u);
  // An edit keeps its own placement of the label and takes every event.
  EXPECT_EQ(edit->Label().GetLayout()->centreX, 0u);
  EXPECT_EQ(edit->GetEventMask(), 0xFFFFFFFFu);
  EXPECT_EQ(edit->GetTakesFocus(), 1u);

  // Without the chunk the text is black.
  auto* plain = dynamic_cast<CTxEdWidget*>(
      ConstructWidget(gCString(u"plain"), kTxEdWidgetTypeTag, root_, nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetColour(colour), 0xFF000000u);
}

TEST_F(EditLoad, FailuresLeaveNothingBehind) {
  struct Case {
    std::vector<unsigned char> block;
    std::u16string report;
  };
  const Case cases[] = {
      {ChunkBytes().Tag("txcl").U16(1).Block(), u"TxEdWidget txcl."},
      // A size that is not a number ends the load after the text was set.
      {ChunkBytes().Tag("text").Text(u"x").Tag("fsiz").U32(0x7FC00000u).Block(), u"TxWidget fsiz."},
      {ChunkBytes().Tag("imag").Text(u"none").Block(), u"TxImWidget image load failed!"},
      {{0xFF, 0xFF, 0xFF, 0x7F, 1, 2}, u"Error reading widget data block."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.report.begin(), c.report.end()));
    PackedResources::ClearReports();
    resources_.Blocks().clear();
    resources_.AddBlock(kTxEdWidgetTypeTag, 1, u"bad", c.block);
    resources_.Install();
    EXPECT_EQ(ConstructWidget(gCString(u"bad"), kTxEdWidgetTypeTag, root_, nullptr), nullptr);
    EXPECT_EQ(root_->GetChildCount(), 0);
    EXPECT_TRUE(PackedResources::Reported(c.report));
    EXPECT_TRUE(PackedResources::Reported(u"Widget Constructor txedwidget create failed."));
  }
}

TEST_F(EditLoad, ThePackerKnowsTheEditsChunks) {
  std::vector<ManifestBlock> blocks;
  std::string error;
  EXPECT_TRUE(ParseWidgetSource("edit", R"({"kind":"tewg","id":1,"name":"e","chunks":[
    {"tag":"txcl","u32":1},{"tag":"fjst","text":"left"},{"tag":"tex+","effect":{"id":1,"entry":0}},
    {"tag":"imls","text":"l"},{"tag":"opct","u32":1}]})",
                                &blocks, &error))
      << error;
  // The label's word-wrap chunk is the label's alone.
  EXPECT_FALSE(ParseWidgetSource("edit", R"({"kind":"tewg","id":2,"name":"f","chunks":[
    {"tag":"txwr","i32":1}]})",
                                 &blocks, &error));
}

}  // namespace
}  // namespace txedtest
