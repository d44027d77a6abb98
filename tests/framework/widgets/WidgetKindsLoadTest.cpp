/*
 * Loads widgets by name from packed resource blocks and checks the objects, statuses and reports
 * that come out. Each test fills a PackedResources with blocks and JSON-described trees, calls
 * Install, and only then creates or loads a widget. The coloured widget tests follow colour and
 * effect records into the effect lists. The image tests share a fixture that packs encoded
 * pictures and a frame list, which the trees refer to by name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PackedResources.h"
#include "WidgetTestSupport.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidgetEffectBase.h"
#include "framework/widgets/WidgetFactory.h"
#include "support/ImageFileFixtures.h"

namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

// The effect records pair an index with a list value, and the lookups in the first test depend on
// those pairs. Glow and gradient both use index 0 but name different lists, so they must not
// displace each other. The opct chunk has to stay last, because it shows whether the reader is
// still in step after the records.
const char kColoured[] = R"({"kind":"cowg","id":1,"name":"co","chunks":[
  {"tag":"colr","u32":"0x80112233"},{"tag":"vsbl","u32":1},
  {"tag":"shad","effect":{"index":2,"colour":"0x00FF0000","radius":3.5,"xOffset":-2,"yOffset":4,
                          "opacity":200,"clip":1,"list":1}},
  {"tag":"glow","effect":{"index":0,"colour":1,"radius":1,"xOffset":0,"yOffset":0,"opacity":9,
                          "clip":0,"list":0}},
  {"tag":"ctot","effect":{"index":1,"colour":2,"radius":2,"xOffset":1,"yOffset":1,"opacity":7,
                          "list":7}},
  {"tag":"brde","effect":{"index":3,"topColour":1,"leftColour":2,"rightColour":3,"bottomColour":4,
                          "topActive":1,"leftActive":0,"rightActive":2,"bottomActive":1,
                          "edgeStyle":2,"width":1.5,"opacity":255,"list":1}},
  {"tag":"grdf","effect":{"index":0,"angle":0.25,"blend":3,"type":1,"centreX":0.5,"centreY":0.25,
                          "points":[{"colour":"0xFF000000","location":0},
                                    {"colour":"0xFFFFFFFF","location":1}],
                          "opacity":128,"list":2}},
  {"tag":"opct","u32":5}]})";

TEST(WidgetKindsLoad, ColouredWidgetReadsItsColourAndEffectRecords) {
  PackedResources resources;
  resources.AddTree(kColoured);
  resources.Install();
  std::unique_ptr<CCoWidget> co(CCoWidget::CreateByName(gCString(u"co"), nullptr, nullptr));
  ASSERT_NE(co, nullptr);
  uint32_t colour = 0;
  EXPECT_EQ(co->GetColour(colour), 0x80112233u);
  // The chunk after the records was read in step: every record was consumed whole.
  EXPECT_EQ(co->GetClickThreshold(), 5u);
  // List 1 is read back through GetEffectFront and list 0 through GetEffectBehind, each at the
  // record's own index. The values 2 and 7 both end up where GetEffect looks: the gradient at 0
  // and the ctot record at 1.
  ASSERT_NE(co->GetEffectFront(2), nullptr);
  EXPECT_EQ(co->GetEffectFront(2)->GetTypeTag(), WidgetTag("shfx"));
  EXPECT_EQ(co->GetEffectBehind(0)->GetTypeTag(), WidgetTag("glfx"));
  EXPECT_EQ(co->GetEffect(1)->GetTypeTag(), WidgetTag("ctfx"));
  EXPECT_EQ(co->GetEffectFront(3)->GetTypeTag(), WidgetTag("bdfx"));
  EXPECT_EQ(co->GetEffect(0)->GetTypeTag(), WidgetTag("grfx"));
  // A load that succeeds must also stay silent, so a record that is accepted with a complaint
  // still fails the test.
  EXPECT_TRUE(PackedResources::Reports().empty());
}

TEST(WidgetKindsLoad, AFailedEffectRecordFailsTheColouredWidget) {
  PackedResources resources;
  // A shadow whose index no list has: the record is refused and so is the widget.
  resources.AddTree(R"({"kind":"cowg","id":1,"name":"co","chunks":[
    {"tag":"shad","effect":{"index":4,"colour":0,"radius":1,"xOffset":0,"yOffset":0,
                            "opacity":9,"clip":0,"list":0}}]})");
  resources.Install();
  // CreateByName gives only a null pointer on failure, so the reports have to show the cause. They
  // cover the failure at each level: the effect not added, the shadow chunk, then the chunk
  // parsing of the widget.
  EXPECT_EQ(CCoWidget::CreateByName(gCString(u"co"), nullptr, nullptr), nullptr);
  EXPECT_TRUE(PackedResources::Reported(u"Shadow add to parent failed."));
  EXPECT_TRUE(PackedResources::Reported(u"Widget shadow effect failed."));
  EXPECT_TRUE(PackedResources::Reported(u"Error parsing widget data chunk type."));
}

class ImageWidgetLoad : public ::testing::Test {
 protected:
  // ImagePayload encodes to PNG, so the codecs are started once before the first test of the suite
  // runs.
  static void SetUpTestSuite() { widgettest::StartImageCodecs(); }
  // Builds the payload of an image block: a picture of one colour encoded as PNG, with its byte
  // count in front.
  static std::vector<unsigned char> ImagePayload(uint32_t colour, int32_t w, int32_t h) {
    CImage image(w, h);
    auto* p = reinterpret_cast<uint32_t*>(image.GetPixels());
    // Writes the pixels as one run of w * h values, 84 for the 12 by 7 logo, which relies on rows
    // without padding between them.
    for (int32_t i = 0; i < w * h; ++i) p[i] = colour;
    const imagefiles::Bytes png = imagefiles::Encode(image, u"PNG");
    ChunkBytes out;
    out.U32(static_cast<uint32_t>(png.size()));
    out.bytes.insert(out.bytes.end(), png.begin(), png.end());
    return out.bytes;
  }
  // The three pictures differ in size so that a widget's width tells which one it took. The list
  // names f0 and then f1, making frame 1 the picture 5 wide. Blocks are found by these names, so
  // renaming one means changing the trees too.
  void AddArt(PackedResources& r) {
    r.AddBlock(kImageTypeTag, 50, u"logo", ImagePayload(0xFF00FF00u, 12, 7));
    r.AddBlock(kImageTypeTag, 51, u"f0", ImagePayload(0xFF000010u, 4, 4));
    r.AddBlock(kImageTypeTag, 52, u"f1", ImagePayload(0xFF000020u, 5, 3));
    r.AddBlock(kImageListTypeTag, 53, u"frames",
               ChunkBytes().U32(1).U32(2).Text(u"f0").Text(u"f1").bytes);
  }
};

// Covers a private image, two widgets sharing one pooled image, and a widget showing a frame of a
// list, all loaded as children of one plain widget.
TEST_F(ImageWidgetLoad, LoadsImagesListsAndTheSharedPool) {
  PackedResources resources;
  AddArt(resources);
  resources.AddTree(R"({"kind":"wdgt","id":1,"name":"top","chunks":[{"tag":"hier","children":[
    {"kind":"imwg","id":2,"name":"private","chunks":[{"tag":"imag","text":"logo"},{"tag":"stim","i32":1}]},
    {"kind":"imwg","id":3,"name":"shared1","chunks":[{"tag":"imag","text":"logo"},{"tag":"imsh","i32":1},{"tag":"imcm","i32":1}]},
    {"kind":"imwg","id":4,"name":"shared2","chunks":[{"tag":"imag","text":"logo"},{"tag":"imsh","i32":1}]},
    {"kind":"imwg","id":5,"name":"framed","chunks":[{"tag":"imls","text":"frames"},{"tag":"imlx","i32":1},{"tag":"stim","i32":1}]},
    {"kind":"cowg","id":6,"name":"plain","chunks":[{"tag":"colr","u32":7}]}]}]})");
  resources.Install();
  std::unique_ptr<CWidget> top(CWidget::CreateByName(gCString(u"top"), nullptr, nullptr));
  ASSERT_NE(top, nullptr);
  auto* own = dynamic_cast<CImWidget*>(top->FindChildByName(gCString(u"private")));
  auto* shared1 = dynamic_cast<CImWidget*>(top->FindChildByName(gCString(u"shared1")));
  auto* shared2 = dynamic_cast<CImWidget*>(top->FindChildByName(gCString(u"shared2")));
  auto* framed = dynamic_cast<CImWidget*>(top->FindChildByName(gCString(u"framed")));
  ASSERT_TRUE(own && shared1 && shared2 && framed);
  // The record gives no size, so 12 by 7 can only have come from the logo picture.
  EXPECT_EQ(own->GetWidth(), 12);
  EXPECT_EQ(own->GetHeight(), 7);
  EXPECT_EQ(own->GetImage()->GetPooled(), 0u);
  // Both records name the logo and set imsh, so they must hold the same object, and the pool
  // counts one entry for the two. The private widget names the same logo without imsh and stays
  // out of the pool.
  EXPECT_EQ(shared1->GetImage(), shared2->GetImage());
  EXPECT_EQ(shared1->GetImage()->GetPooled(), 1u);
  EXPECT_EQ(resources.Pools()[1].Count(), 1);
  // The imlx value 1 selects f1, hence the width 5 rather than the 4 of f0.
  EXPECT_EQ(framed->GetFrame(), 1);
  EXPECT_EQ(framed->GetWidth(), 5);
  EXPECT_NE(dynamic_cast<CCoWidget*>(top->FindChildByName(gCString(u"plain"))), nullptr);
}

TEST_F(ImageWidgetLoad, MissingImagesFailWithTheirReports) {
  struct Case {
    const char* chunks;
    gCStatus status;
    std::u16string report;
  };
  // The first two rows differ only in imsh, yet each path has its own report text. The last row
  // finds its list but asks for index 2 when only 0 and 1 exist, so it gets status 6 instead of
  // 23.
  const Case cases[] = {
      {R"({"tag":"imag","text":"none"})", 23, u"ImWidget image load failed!"},
      {R"({"tag":"imag","text":"none"},{"tag":"imsh","i32":1})", 23, u"ImWidget image load."},
      {R"({"tag":"imls","text":"none"})", 23, u"ImWidget image list load failed!"},
      {R"({"tag":"imls","text":"frames"},{"tag":"imlx","i32":2})", 6,
       u"ImWidget change image idx failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chunks);
    PackedResources resources;
    AddArt(resources);
    resources.AddTree(std::string(R"({"kind":"imwg","id":1,"name":"w","chunks":[)") + c.chunks +
                      "]}");
    resources.Install();
    // LoadByName on an existing widget returns the status itself, which CreateByName would reduce
    // to a null pointer.
    CImWidget widget;
    EXPECT_EQ(widget.LoadByName(gCString(u"w"), nullptr, nullptr), c.status);
    EXPECT_TRUE(PackedResources::Reported(c.report));
  }
}

}  // namespace
