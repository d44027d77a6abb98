// Block operations on faces the glyph cache does not serve keep the glyphs they render: what
// they draw must be what the plain way, rendering every glyph anew, draws, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "FontTestSupport.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/detail/GlyphPass.h"
#include "framework/fonts/detail/GlyphRenderMemo.h"
#include "framework/image/CImage.h"
#include "support/ImageFixtures.h"

namespace glyphrendermemo {
namespace {

// Each glyph appears many times, with codes past the table and one the face lacks among them.
const char kRepeated[] =
    "Paint, paint and more paint: the knife smears it, the crayon scrapes it, the pencil "
    "draws over it. \xC3\xA9t\xC3\xA9 \xE2\x82\xAC 12 \xE6\x97\xA5\xE6\x9C\xAC paint, paint\r\n"
    "A second paragraph of paint\tand tabs, \xC5\x93uvre \xC3\xB8 paint paint paint.";

class RenderMemoTest : public RendererWorld {
 protected:
  void TearDown() override {
    (void)textrender::SetGlyphRenderMemo(true);
    SetTextGamma(1.0f);
    RendererWorld::TearDown();
  }
};

TEST_F(RenderMemoTest, KeptGlyphsDrawWhatRenderingEachAnewDraws) {
  struct Case {
    const char* what;
    uint32_t pixels;
    std::function<void(CTextRenderer&)> set;
    bool colour;  // a 32-bit image, else a mask
    int32_t width;
  };
  const Case cases[] = {
      {"wrapped at 48", 48, [](CTextRenderer&) {}, false, 600},
      {"wrapped at 72, underlined", 72, [](CTextRenderer& r) { r.underline = 1; }, false, 700},
      {"full justification", 49, [](CTextRenderer& r) { r.justification = CTextRenderer::kFull; },
       false, 500},
      {"centred, letter spaced", 51,
       [](CTextRenderer& r) {
         r.justification = CTextRenderer::kCentre;
         r.letterSpacing = 37;
       },
       false, 520},
      {"fractional advances", 48, [](CTextRenderer& r) { r.fractionalAdvances = 1; }, false, 600},
      {"fractional rows", 48, [](CTextRenderer& r) { r.fractionalVertical = 1; }, false, 600},
      {"light colour on colour", 52,
       [](CTextRenderer& r) {
         r.lightColour = 1;
         r.colour = 0xFFE0F0A0u;
       },
       true, 640},
      {"offset past the left edge", 48, [](CTextRenderer& r) { r.xOffset = -23.5f; }, false, 300},
      {"narrower than a word", 60, [](CTextRenderer&) {}, false, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer_ = CTextRenderer();
    renderer_.SetFontName(Text("DejaVu Sans"));
    renderer_.pixelSize = c.pixels;
    renderer_.wordWrap = 1;
    c.set(renderer_);
    ASSERT_FALSE(textrender::CacheServes(Face(), false)) << "a size the cache serves";
    const auto draw = [&](bool keep, CImageBase* image) {
      (void)textrender::SetGlyphRenderMemo(keep);
      ASSERT_EQ(renderer_.DrawTextBlock(Text(kRepeated), image, 1), 0u);
    };
    if (c.colour) {
      CImage plain(c.width, 1), kept(c.width, 1);
      draw(false, &plain);
      draw(true, &kept);
      const std::vector<uint32_t> a = fixtures::Read32(&plain), b = fixtures::Read32(&kept);
      ASSERT_EQ(a.size(), b.size());
      EXPECT_GT(plain.GetHeight(), 100);
      for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "pixel " << i;
    } else {
      CImage8 plain(c.width, 1), kept(c.width, 1);
      draw(false, &plain);
      draw(true, &kept);
      const std::vector<uint8_t> a = fixtures::Read8(&plain), b = fixtures::Read8(&kept);
      ASSERT_EQ(a.size(), b.size());
      int64_t ink = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << "pixel " << i;
        ink += a[i] != 0 ? 1 : 0;
      }
      EXPECT_GT(ink, 1000);
    }
  }
}

// Drawing into a given image keeps its glyphs too, and a block drawn after another at a new
// size renders its own.
TEST_F(RenderMemoTest, DrawingIntoAnImageAndANewSizeAsRenderedAnew) {
  renderer_.pixelSize = 50;
  renderer_.wordWrap = 1;
  for (const uint32_t pixels : {50u, 64u, 50u}) {
    SCOPED_TRACE(pixels);
    renderer_.pixelSize = pixels;
    CImage8 plain(400, 500), kept(400, 500);
    (void)textrender::SetGlyphRenderMemo(false);
    ASSERT_EQ(renderer_.DrawTextInto(Text(kRepeated), &plain), 0u);
    (void)textrender::SetGlyphRenderMemo(true);
    ASSERT_EQ(renderer_.DrawTextInto(Text(kRepeated), &kept), 0u);
    EXPECT_EQ(fixtures::Read8(&plain), fixtures::Read8(&kept));
  }
}

}  // namespace
}  // namespace glyphrendermemo
