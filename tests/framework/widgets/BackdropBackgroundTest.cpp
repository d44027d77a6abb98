/*
 * Loads backdrops from packed resource blocks and checks the background they draw: plain colour,
 * repeated tile and gradient, along with the cursors and flags that come in the same block. AddArt
 * supplies a ramp, a tile and an arrow; the fixture's Draw installs them beside a backdrop named
 * bd, then loads, sizes and draws it, and hands it back for pixel reads or a golden comparison.
 * Tests of load results skip Draw and install a PackedResources of their own. The resources have
 * to be installed before LoadByName, and the backdrop made ready before the invalidation that
 * paints it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>

#include "PackedResources.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/CGradient.h"
#include "framework/widgets/CBackdrop.h"
#include "support/GoldenImage.h"
#include "support/ImageFileFixtures.h"

namespace {

using widgettest::ChunkBytes;
using widgettest::PackedResources;

std::string GoldenPath(const std::string& name) {
  return std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/backdrop_" + name + ".png";
}

// A blue-to-orange gradient with a translucent middle, and a 16 x 16 tile of four quarters.
void AddArt(PackedResources& resources) {
  ChunkBytes gradient;
  // The block holds the number of stops, then a colour and a position for each stop. The position
  // goes in as the bits of a float, because U32 takes integers.
  gradient.U32(3).U32(0xFF2040C0u).U32(std::bit_cast<uint32_t>(0.0f));
  gradient.U32(0x80FFFFFFu).U32(std::bit_cast<uint32_t>(0.5f));
  gradient.U32(0xFFF08020u).U32(std::bit_cast<uint32_t>(1.0f));
  resources.AddBlock(kGradientTypeTag, 20, u"ramp", gradient.bytes);
  CImage tile(16, 16);
  auto* pixels = reinterpret_cast<uint32_t*>(tile.GetPixels());
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Equal answers mean the top left or bottom right quarter, which are dark. At (9, 1) x is
      // past 8 and y is not, so the answers differ and the pixel is the light 0xFFA0A0A0.
      pixels[y * 16 + x] = (x < 8) == (y < 8) ? 0xFF606060u : 0xFFA0A0A0u;
    }
  }
  // One red pixel marks the tile's origin, so a test can tell where each repeat begins.
  pixels[0] = 0xFFFF0000u;
  const imagefiles::Bytes png = imagefiles::Encode(tile, u"PNG");
  ASSERT_FALSE(png.empty());
  ChunkBytes image;
  // An image block is the length of the encoded file followed by its bytes.
  image.U32(static_cast<uint32_t>(png.size()));
  image.bytes.insert(image.bytes.end(), png.begin(), png.end());
  resources.AddBlock(kImageTypeTag, 21, u"tile", image.bytes);
  resources.AddTree(R"({"kind":"wdgt","id":22,"name":"arrow","chunks":[{"tag":"vsbl","u32":1}]})");
}

std::string Backdrop(const std::string& chunks) {
  return R"({"kind":"bkdp","id":1,"name":"bd","chunks":[)" + chunks + "]}";
}

class BackdropBackground : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { widgettest::StartImageCodecs(); }
  // The named backdrop loaded from the chunks and drawn whole at 48 x 32.
  std::unique_ptr<CBackdrop> Draw(const std::string& chunks, uint32_t layered = 0) {
    resources_.reset();  // its end uninstalls the hosts the next one installs
    resources_ = std::make_unique<PackedResources>();
    AddArt(*resources_);
    resources_->AddTree(Backdrop(chunks));
    resources_->Install();
    auto backdrop = std::make_unique<CBackdrop>();
    EXPECT_EQ(backdrop->LoadByName(gCString(u"bd"), nullptr, nullptr), 0u);
    // The flag has to be set before the draw below, since it decides whether the background keeps
    // its alpha or is made opaque.
    backdrop->SetLayeredFlag(layered);
    EXPECT_EQ(backdrop->SetSize(48, 32, 0), 0u);
    backdrop->SetReady();
    backdrop->InvalidateRect({0, 0, 48, 32}, 1);
    return backdrop;
  }
  static uint32_t Pixel(CBackdrop& b, int x, int y) { return b.GetPixel({x, y}); }

  std::unique_ptr<PackedResources> resources_;
};

TEST_F(BackdropBackground, PlainColours) {
  auto plain = Draw(R"({"tag":"colr","u32":"0x80102030"})");
  EXPECT_EQ(Pixel(*plain, 0, 0), 0xFF102030u);  // made opaque in an ordinary window
  EXPECT_EQ(Pixel(*plain, 47, 31), 0xFF102030u);
  // Each channel becomes channel * 0x80 / 255: 0x10 gives 0x08, 0x20 gives 0x10 and 0x30 gives
  // 0x18.
  auto layered = Draw(R"({"tag":"colr","u32":"0x80102030"})", 1);
  // Kept at alpha 0x80, then premultiplied for the layered present.
  EXPECT_EQ(Pixel(*layered, 10, 10), 0x80081018u);
  // A gradient at opacity 0 is still loaded and can be asked for, but the plain colour shows
  // unchanged through it.
  auto off = Draw(
      R"({"tag":"colr","u32":"0xFF102030"},{"tag":"grad","text":"ramp"},{"tag":"grop","i32":0})");
  EXPECT_NE(off->GetGradient(), nullptr);
  EXPECT_EQ(Pixel(*off, 20, 20), 0xFF102030u);
  auto tileOnly =
      Draw(R"({"tag":"imag","text":"tile"},{"tag":"grad","text":"ramp"},{"tag":"grop","i32":0})");
  EXPECT_EQ(Pixel(*tileOnly, 0, 0), 0xFFFF0000u);
  // (16, 16) is the origin of the next repeat across and down, so the red marker shows up again
  // there.
  EXPECT_EQ(Pixel(*tileOnly, 16, 32 - 16), 0xFFFF0000u);
  EXPECT_EQ(Pixel(*tileOnly, 9, 1), 0xFFA0A0A0u);
}

TEST_F(BackdropBackground, GradientsMatchTheirGoldens) {
  struct Case {
    const char* name;
    std::string chunks;
  };
  // Angles are in turns, so 0.1 is 36 degrees. The centre is a fraction of the size: 0.2 and 0.9
  // of 48 x 32 lie at about (9.6, 28.8). Cases without a grop chunk draw at the backdrop's own
  // default opacity.
  const Case cases[] = {
      {"angle0", R"({"tag":"grad","text":"ramp"},{"tag":"grop","i32":255})"},
      {"angle_quarter",
       R"({"tag":"grad","text":"ramp"},{"tag":"grop","i32":255},{"tag":"gran","f32":0.25})"},
      {"angle_slant", R"({"tag":"grad","text":"ramp"},{"tag":"gran","f32":0.1})"},
      {"radial", R"({"tag":"grad","text":"ramp"},{"tag":"grop","i32":255},{"tag":"grac","i32":1})"},
      {"radial_offset",
       R"({"tag":"grad","text":"ramp"},{"tag":"grac","i32":1},{"tag":"grcx","f32":0.2},{"tag":"grcy","f32":0.9})"},
      {"tile",
       R"({"tag":"imag","text":"tile"},{"tag":"grad","text":"ramp"},{"tag":"grop","i32":120})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto backdrop = Draw(c.chunks);
    // Checked before the picture, so that a chunk which failed to load shows up as a report and
    // not just as a golden mismatch.
    EXPECT_TRUE(PackedResources::Reports().empty());
    EXPECT_TRUE(golden::MatchesGolden(*backdrop->GetWindowImageObject(), GoldenPath(c.name)));
  }
}

TEST_F(BackdropBackground, GradientEndsLieWhereTheAngleSays) {
  auto down = Draw(R"({"tag":"grad","text":"ramp"},{"tag":"grop","i32":255})");
  // The window is an ordinary one and its pixels are opaque, so the table's colour gets full alpha
  // before it is compared.
  const uint32_t* table = down->GetGradient()->Table();
  // Angle 0: the first row takes the start, the last row nearly the end.
  EXPECT_EQ(Pixel(*down, 5, 0), table[0] | 0xFF000000u);
  // Red is 0x20 at the ramp's start and 0xF0 at its end, so this channel alone tells the two ends
  // apart here and below.
  EXPECT_GT((Pixel(*down, 5, 31) >> 16) & 0xFF, 0xE0u);
  auto across =
      Draw(R"({"tag":"grad","text":"ramp"},{"tag":"grop","i32":255},{"tag":"gran","f32":0.25})");
  // A quarter turn runs from the right edge to the left.
  EXPECT_LT((Pixel(*across, 47, 5) >> 16) & 0xFF, 0x40u);
  EXPECT_GT((Pixel(*across, 0, 5) >> 16) & 0xFF, 0xE0u);
  auto radial =
      Draw(R"({"tag":"grad","text":"ramp"},{"tag":"grop","i32":255},{"tag":"grac","i32":1})");
  // The centre of 48 x 32 is (24, 16). The corner (0, 0) is farthest from it, about 28.8 pixels,
  // and takes the last stop exactly; (47, 31) is about 27.5 away and comes only near it, hence the
  // looser check.
  EXPECT_EQ(Pixel(*radial, 24, 16), 0xFF2040C0u);
  EXPECT_EQ(Pixel(*radial, 0, 0), 0xFFF08020u);
  EXPECT_GT((Pixel(*radial, 47, 31) >> 16) & 0xFF, 0xE0u);
}

TEST_F(BackdropBackground, CursorsAndFullScreen) {
  struct Case {
    const char* curs;
    gCStatus status;
    IPoint hotSpot;
  };
  // The text is a cursor name, a bar and the hot spot. Fractions are cut toward zero, so 3.9 gives
  // 3 and -1.5 gives -1; a number out of range or not a number gives 0. Leaving out one or both
  // coordinates fails with status 2.
  const Case cases[] = {
      {"arrow|3,4", 0, {3, 4}},
      {"arrow|3.9,-1.5", 0, {3, -1}},
      {"arrow|1e99,nan", 0, {0, 0}},
      {"arrow", 2, {}},
      {"arrow|3", 2, {}},
      {"", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curs);
    PackedResources resources;
    AddArt(resources);
    std::u16string text;
    for (const char* p = c.curs; *p != 0; ++p) text.push_back(static_cast<char16_t>(*p));
    ChunkBytes block;
    // The dcur chunk names the default cursor and follows the curs chunk that lists it.
    block.Tag("curs").Text(text).Tag("dcur").Text(u"arrow");
    resources.AddBlock(kBackdropTypeTag, 1, u"bd", block.Block());
    resources.Install();
    CBackdrop backdrop;
    EXPECT_EQ(backdrop.LoadByName(gCString(u"bd"), nullptr, nullptr), c.status);
    if (c.status != 0) {
      // A bad chunk is reported twice, once for the chunk itself and once for the parse of the
      // whole block.
      EXPECT_TRUE(PackedResources::Reported(u"Backdrop curs."));
      EXPECT_TRUE(PackedResources::Reported(u"Error parsing backdrop data chunk type."));
      continue;
    }
    ASSERT_EQ(backdrop.GetCursorCount(), 1);
    EXPECT_EQ(backdrop.GetCursorWidget(), backdrop.GetCursorAt(0));
    EXPECT_EQ(backdrop.GetCursorHotSpot().x, c.hotSpot.x);
    EXPECT_EQ(backdrop.GetCursorHotSpot().y, c.hotSpot.y);
  }
  PackedResources resources;
  AddArt(resources);
  // 0x7FC00000 is a float NaN and 0x7F800000 is infinity. Neither is taken over: the angle ends at
  // 0 and the centre's x at 0.5, while the finite 0.25 for y is kept.
  resources.AddTree(Backdrop(
      R"({"tag":"fscr","i32":1},{"tag":"whsb","i32":0},{"tag":"gran","f32":"f32:0x7FC00000"},)"
      R"({"tag":"grcx","f32":"f32:0x7F800000"},{"tag":"grcy","f32":0.25})"));
  resources.Install();
  CBackdrop backdrop;
  ASSERT_EQ(backdrop.LoadByName(gCString(u"bd"), nullptr, nullptr), 0u);
  EXPECT_EQ(backdrop.GetLayout()->width, 10000.0f);
  EXPECT_EQ(backdrop.GetLayout()->height, 10000.0f);
  EXPECT_EQ(backdrop.GetTitleBar(), 0u);
  EXPECT_EQ(backdrop.GetGradientAngle(), 0.0f);
  EXPECT_EQ(backdrop.GetGradientCentre().x, 0.5f);
  EXPECT_EQ(backdrop.GetGradientCentre().y, 0.25f);
}

TEST_F(BackdropBackground, MissingResourcesFailTheLoad) {
  struct Case {
    std::string chunks;
    std::u16string report;
  };
  const Case cases[] = {
      {R"({"tag":"imag","text":"nothing"})", u"Backdrop image load failed!"},
      {R"({"tag":"grad","text":"nothing"})", u"Backdrop gradient load failed!"},
      {R"({"tag":"curs","text":"nothing|0,0"})", u"Backdrop cursor create failed!"},
      {R"({"tag":"curs","text":"arrow|0,0"},{"tag":"dcur","text":"other"})",
       u"Backdrop default cursor init failed!"},
  };
  for (const Case& c : cases) {
    PackedResources resources;
    AddArt(resources);
    resources.AddTree(Backdrop(c.chunks));
    resources.Install();
    CBackdrop backdrop;
    // These cases share one status, so the report is what tells which resource was missing.
    EXPECT_EQ(backdrop.LoadByName(gCString(u"bd"), nullptr, nullptr), 23u);
    EXPECT_TRUE(PackedResources::Reported(c.report));
  }
  // An empty block has nothing to rewind.
  PackedResources resources;
  resources.AddBlock(kBackdropTypeTag, 1, u"bd", ChunkBytes().Block());
  resources.Install();
  CBackdrop backdrop;
  EXPECT_EQ(backdrop.LoadByName(gCString(u"bd"), nullptr, nullptr), 17u);
  EXPECT_TRUE(PackedResources::Reported(u"Error rewinding backdrop data block."));
}

TEST_F(BackdropBackground, EmptyBackdropDrawsNothing) {
  CBackdrop backdrop;
  CImage target(4, 4);
  // The last check relies on the target starting at zero.
  target.Clear();
  BlendContext blend;
  EXPECT_EQ(backdrop.DrawContent({0, 0, 4, 4}, &target, 255, blend), 0u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(target.GetPixels())[5], 0u);
}

}  // namespace
