// The effects that draw within the widget's own rectangle: texture, cutout and border.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"

namespace edgefx {
namespace {

using effecttest::Canvas;
using widgettest::Add;
using widgettest::TestImage;
using widgettest::Text;

// Alpha 0x80 over the whole image, so an image widget showing it yields the mask byte 0x80
// wherever it is sampled.
uint32_t Solid(int32_t, int32_t) { return 0x80FFFFFFu; }

// Since the whole image holds one byte, a result does not depend on which texel the tiling and
// centring pick.
class TestTexture8 : public CImage8 {
 public:
  TestTexture8(int32_t w, int32_t h, uint8_t value) : CImage8(w, h) {
    CImNav8 nav(this);
    nav.Fill(value);
  }
};

// The source pixel of each mask and texture kind, seen through the replace blend (which
// writes the source as it is) at opacity 127 (k = 128): colour 0xC0102030 becomes 0x60102030,
// the mask byte is 0x80, a 32-bit texel 0xA0405060 and an 8-bit texel 0x40.
TEST(TextureEffect, TheSourcePixelOfEachMaskAndTextureKind) {
  struct Case {
    const char* name;
    bool mask;
    int texture;  // 0 none, 32 or 8 bits
    uint32_t expected;
  };
  // The alphas multiply step by step, each time by a factor over 256. Colour alone: 0xC0 x 128 /
  // 256 = 0x60; through the mask, 0x60 x 0x80 / 256 = 0x30. A 32-bit texel takes the place of the
  // colour, alpha included: 0xA0 x 128 / 256 = 0x50, and 0x28 with the mask. An 8-bit texel only
  // scales the alpha and keeps the colour's RGB: 0x60 x 0x40 / 256 = 0x18, and 0x0C with the mask.
  const Case cases[] = {
      {"colour alone", false, 0, 0x60102030u},
      {"colour through the mask", true, 0, 0x30102030u},
      {"32-bit texel", false, 32, 0x50405060u},
      {"8-bit texel", false, 8, 0x18102030u},
      {"mask and 32-bit texel", true, 32, 0x28405060u},
      {"mask and 8-bit texel", true, 8, 0x0C102030u},
  };
  for (const Case& c : cases) {
    widgettest::Tree tree(100, 100);
    CWidget* owner = nullptr;
    if (c.mask) {
      // The mask comes from an image widget's pixels; a plain CWidget has none, which GetMask
      // confirms below. The image has the widget's exact size, so the mask covers the whole
      // rectangle.
      auto* image = Add<CImWidget>(&tree.root, 5, 5, 6, 4);
      ASSERT_EQ(image->SetImage(new TestImage(6, 4, Solid), 0, 0), 0u);
      owner = image;
    } else {
      owner = Add<CWidget>(&tree.root, 5, 5, 6, 4);
    }
    auto* texture = new CWidgetEffectTexture();
    ASSERT_EQ(owner->SetEffect(texture, 0, 0), 0u);
    ASSERT_EQ(texture->SetColour(0xC0102030u, 0), 0u);
    // Needed because a new texture effect starts in mode 5, which would mix the canvas's black
    // into the pixel and hide the source value.
    texture->SetBlendMode(3);
    if (c.texture == 32) {
      ASSERT_EQ(
          texture->SetTexture(new TestImage(3, 3, [](int32_t, int32_t) { return 0xA0405060u; }), 0),
          0u);
    } else if (c.texture == 8) {
      ASSERT_EQ(texture->SetTexture(new TestTexture8(3, 3, 0x40), 0), 0u);
    }
    EXPECT_EQ(texture->GetMask() != nullptr, c.mask) << c.name;
    // The canvas is larger than the 6x4 widget and uses its local coordinates, so the owner's
    // position of 5,5 plays no part in the pixels read.
    Canvas canvas(10, 8, {0, 0}, 0xFF000000u);
    ASSERT_EQ(canvas.Draw(texture, 127), 0u) << c.name;
    EXPECT_EQ(canvas.AtLocal(0, 0), c.expected) << c.name;
    // The last pixel of the 6x4 bounds lies beyond a single 3x3 texture, so this also needs the
    // texture to repeat.
    EXPECT_EQ(canvas.AtLocal(5, 3), c.expected) << c.name;
    // The effect keeps to the widget's rectangle.
    EXPECT_EQ(Text(texture->GetBounds()), "0,0,6,4") << c.name;
  }
}

TEST(TextureEffect, ATextureIsTiledAndCentredOnTheBounds) {
  widgettest::Tree tree(120, 120);
  CWidget* owner = Add<CWidget>(&tree.root, 0, 0, 100, 100);
  auto* texture = new CWidgetEffectTexture();
  ASSERT_EQ(owner->SetEffect(texture, 0, 0), 0u);
  texture->SetBlendMode(3);
  ASSERT_EQ(texture->SetTexture(new TestImage(64, 64,
                                              [](int32_t x, int32_t y) {
                                                // Each texel records its own position, x in the
                                                // green byte and y in the blue, so a drawn pixel
                                                // tells which texel it came from.
                                                return 0xFF000000u | static_cast<uint32_t>(x) << 8 |
                                                       static_cast<uint32_t>(y);
                                              }),
                                0),
            0u);
  Canvas canvas(100, 100, {0, 0});
  ASSERT_EQ(canvas.Draw(texture), 0u);
  // (0 + (64 - 100) / 2) modulo 64 = 46.
  EXPECT_EQ(canvas.AtLocal(0, 0), 0xFF002E2Eu);
  // The texel index is (position - 18) modulo 64, as (64 - 100) / 2 = -18. Pixel 18 is therefore
  // the start of a tile, texel 0 on both axes.
  EXPECT_EQ(canvas.AtLocal(18, 18), 0xFF000000u);
  // One pixel before a tile start wraps to the last texel: 17 - 18 = -1 becomes 63 (0x3F), and 81
  // - 18 is 63 as well. A plain remainder of a negative number would give -1 here.
  EXPECT_EQ(canvas.AtLocal(17, 81), 0xFF003F3Fu);
  // The far edge is in the next tile: 99 - 18 = 81, modulo 64 is 17 (0x11), while row 0 stays at
  // 46 (0x2E).
  EXPECT_EQ(canvas.AtLocal(99, 0), 0xFF00112Eu);
}

TEST(TextureEffect, DefaultsEmptyTexturesAndBlendModesWithoutAFunction) {
  widgettest::Tree tree(40, 40);
  CWidget* owner = Add<CWidget>(&tree.root, 0, 0, 4, 4);
  auto* texture = new CWidgetEffectTexture();
  EXPECT_EQ(texture->GetTypeTag(), WidgetTag("txtr"));
  EXPECT_EQ(texture->GetOpacity(), 255u);
  EXPECT_EQ(texture->GetColour(), 0xFFFFFF00u);
  EXPECT_EQ(texture->GetBlendMode(), 5);
  ASSERT_EQ(owner->SetEffect(texture, 0, 0), 0u);
  BlendContext context;
  const uint32_t under = 0xFF336699u;
  {
    // Multiply by yellow, over the whole bounds.
    Canvas canvas(4, 4, {0, 0}, under);
    ASSERT_EQ(canvas.Draw(texture), 0u);
    const uint32_t expected = PixelBlendMultiply(0xFFFFFF00u, under, context);
    EXPECT_EQ(canvas.AtLocal(0, 0), expected);
    EXPECT_EQ(canvas.AtLocal(3, 3), expected);
    // Opacity 0 draws nothing.
    Canvas untouched(4, 4, {0, 0}, under);
    // Opacity 0 still counts as success: the status is 0 and no pixel changes.
    EXPECT_EQ(untouched.Draw(texture, 0), 0u);
    EXPECT_FALSE(untouched.Changed(under));
  }
  // A texture without pixels is no texture: the colour is drawn.
  ASSERT_EQ(texture->SetTexture(new CImage(), 0), 0u);
  ASSERT_EQ(texture->SetColour(0x80FF0000u, 0), 0u);
  // These values lie on both sides of the valid modes, 28 being the first one past the end. Unlike
  // the coloured widget, which refuses such a mode with status 6, the effect accepts the call and
  // draws with the normal blend.
  for (const int32_t mode : {-1, 28, 1000}) {
    texture->SetBlendMode(mode);
    Canvas canvas(4, 4, {0, 0}, under);
    ASSERT_EQ(canvas.Draw(texture), 0u) << mode;
    EXPECT_EQ(canvas.AtLocal(1, 1), PixelBlendNormal(0x80FF0000u, under, context)) << mode;
  }
  // A pooled texture is never deleted by the effect.
  int deleted = 0;
  // The counter goes up when the image is destroyed. The pooled flag has to be set before the
  // effect gets the image and later lets go of it; ownership stays with the test, which deletes
  // the image itself below.
  auto* pooled = new TestImage(2, 2, Solid, &deleted);
  pooled->SetPooled(1);
  ASSERT_EQ(texture->SetTexture(pooled, 0), 0u);
  ASSERT_EQ(texture->SetTexture(nullptr, 0), 0u);
  EXPECT_EQ(deleted, 0);
  delete pooled;
  int owned = 0;
  // The same exchange without the pooled flag: the effect owns this image, so replacing it with
  // null destroys it exactly once.
  ASSERT_EQ(texture->SetTexture(new TestImage(2, 2, Solid, &owned), 0), 0u);
  ASSERT_EQ(texture->SetTexture(nullptr, 0), 0u);
  EXPECT_EQ(owned, 1);
}

TEST(CutoutEffect, TheDefaultShadowsTheTopAndLeftInsideEdges) {
  widgettest::Tree tree(40, 40);
  CWidget* owner = Add<CWidget>(&tree.root, 3, 3, 20, 10);
  auto* cutout = new CWidgetEffectCutout();
  EXPECT_EQ(cutout->GetTypeTag(), WidgetTag("ctfx"));
  EXPECT_EQ(cutout->GetRadius(), 1.0f);
  EXPECT_EQ(cutout->GetOffset().x, 1);
  ASSERT_EQ(owner->SetEffect(cutout, 0, 0), 0u);
  EXPECT_EQ(Text(cutout->GetBounds()), "0,0,20,10");
  // The strengths are checked by bounds and by comparison, not as exact blur values: the left and
  // top edges must be clearly shadowed and stronger than the right and bottom ones, and the centre
  // must have none.
  EXPECT_GT(cutout->StrengthAt(0, 5), 64u);
  EXPECT_GT(cutout->StrengthAt(10, 0), 64u);
  EXPECT_GT(cutout->StrengthAt(0, 5), cutout->StrengthAt(19, 5));
  EXPECT_GT(cutout->StrengthAt(10, 0), cutout->StrengthAt(10, 9));
  EXPECT_EQ(cutout->StrengthAt(10, 5), 0u);
  Canvas canvas(20, 10, {0, 0});
  ASSERT_EQ(canvas.Draw(cutout), 0u);
  EXPECT_LT(canvas.AtLocal(0, 5) & 0xFFu, 0xC0u);
  EXPECT_EQ(canvas.AtLocal(10, 5), 0xFFFFFFFFu);
  Canvas untouched(20, 10, {0, 0});
  EXPECT_EQ(untouched.Draw(cutout, 0), 0u);
  EXPECT_FALSE(untouched.Changed());
}

TEST(CutoutEffect, AnOffsetPastTheBlurReachGivesFullStrength) {
  widgettest::Tree tree(40, 40);
  CWidget* owner = Add<CWidget>(&tree.root, 3, 3, 20, 10);
  auto* cutout = new CWidgetEffectCutout();
  ASSERT_EQ(owner->SetEffect(cutout, 0, 0), 0u);
  // g = 2: columns whose shifted position falls left of the work image take 255.
  ASSERT_EQ(cutout->SetOffset({5, 0}, 0), 0u);
  EXPECT_EQ(Text(cutout->GetBounds()), "0,0,20,10");
  // The shifted column is x - 5, and it is outside the work image when below -2. That holds for x
  // = 0, 1 and 2 (-5 to -3); x = 3 gives -2, the first column inside, so the loop stops before it.
  // Column 12 shifts to 7, deep inside the shape, and gets 0.
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(cutout->StrengthAt(x, 5), 255u) << x;
  EXPECT_EQ(cutout->StrengthAt(12, 5), 0u);
  ASSERT_EQ(cutout->SetOffset({0, -40}, 0), 0u);
  // Row 9 shifts to 9 + 40 = 49, far below a widget 10 high with a margin of 2, so even the last
  // row is at full strength.
  EXPECT_EQ(cutout->StrengthAt(10, 9), 255u);
}

TEST(CutoutEffect, AnImageWidgetsShapeIsCutOutAlongItsOwnEdges) {
  widgettest::Tree tree(40, 40);
  auto* owner = Add<CImWidget>(&tree.root, 0, 0, 21, 21);
  ASSERT_EQ(owner->SetImage(new TestImage(21, 21, widgettest::Ring), 0, 0), 0u);
  auto* cutout = new CWidgetEffectCutout();
  ASSERT_EQ(owner->SetEffect(cutout, 0, 0), 0u);
  // Inside the hole the shape is empty, so nothing is cut there; on the ring's upper-left
  // inner edge (the light falls from the upper left) it is.
  EXPECT_EQ(cutout->StrengthAt(10, 10), 0u);
  EXPECT_GT(cutout->StrengthAt(10, 1), 0u);
  // On a plain widget the top and left edges are shadowed; here the corner gets nothing, because
  // the image's shape and not the rectangle decides.
  EXPECT_EQ(cutout->StrengthAt(0, 0), 0u);
}

// An image smaller than its widget: past the image the widget counts as transparent, so the
// shaped effects leave that part alone instead of reading past the image.
TEST(ShapedEffects, PastASmallerImageTheShapeIsEmpty) {
  // A captureless lambda converts to a plain function pointer only if the return types are
  // identical, hence the casts to the base pointer in the table. Each case makes its own effect
  // because its owner goes away with the tree.
  struct Case {
    const char* name;
    CWidgetEffectBase* (*make)();
  };
  const Case cases[] = {
      {"texture", [] { return static_cast<CWidgetEffectBase*>(new CWidgetEffectTexture()); }},
      {"cutout", [] { return static_cast<CWidgetEffectBase*>(new CWidgetEffectCutout()); }},
      {"gradient", [] { return static_cast<CWidgetEffectBase*>(new CWidgetEffectGradient()); }},
  };
  for (const Case& c : cases) {
    widgettest::Tree tree(40, 40);
    auto* owner = Add<CImWidget>(&tree.root, 2, 2, 8, 8);
    ASSERT_EQ(
        owner->SetImage(new TestImage(4, 4, [](int32_t, int32_t) { return 0xFF000000u; }), 0, 0),
        0u);
    // The widget already is 8x8. The checks below depend on the image still being 4x4 after this
    // call, with the rest of the widget uncovered.
    ASSERT_EQ(owner->SetSize(8, 8, 0), 0u);
    CWidgetEffectBase* effect = c.make();
    ASSERT_EQ(owner->SetEffect(effect, 0, 0), 0u) << c.name;
    // Only the texture effect matches the cast; the cutout and gradient are drawn with their
    // defaults.
    if (auto* texture = dynamic_cast<CWidgetEffectTexture*>(effect)) texture->SetBlendMode(0);
    Canvas canvas(8, 8, {0, 0}, 0xFF808080u);
    ASSERT_EQ(canvas.Draw(effect), 0u) << c.name;
    EXPECT_NE(canvas.AtLocal(0, 1), 0xFF808080u) << c.name;
    // One point to the right of the 4x4 image, one past it both ways and one below it, so a
    // missing limit on either axis would show.
    for (const IPoint p : {IPoint{5, 1}, IPoint{6, 6}, IPoint{1, 7}}) {
      EXPECT_EQ(canvas.AtLocal(p.x, p.y), 0xFF808080u) << c.name << " at " << p.x << "," << p.y;
    }
  }
}

TEST(BorderEffect, AFullRedrawFramesTheWidgetInTheEdgeColours) {
  widgettest::Tree tree(40, 40);
  CWidget* owner = Add<CWidget>(&tree.root, 2, 2, 10, 6);
  auto* border = new CWidgetEffectBorder();
  EXPECT_EQ(border->GetTypeTag(), WidgetTag("bdfx"));
  EXPECT_EQ(border->GetEdgeColour(border_edge::kTop), 0xA0FFFFFFu);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kRight), 0x80000000u);
  EXPECT_EQ(border->GetEdgePattern(border_edge::kBottom), 0xFFFFFFFFu);
  ASSERT_EQ(owner->SetEffectFront(border, 0, 0), 0u);
  // Opaque and distinct colours let a corner pixel tell which line was drawn last: 9,0 belongs to
  // both the top row and the right column, and must show the right colour.
  const uint32_t top = 0xFF0000FFu, left = 0xFF00FF00u, right = 0xFFFF0000u, bottom = 0xFF000000u;
  ASSERT_EQ(border->SetEdgeColour(border_edge::kTop, top, 0), 0u);
  ASSERT_EQ(border->SetEdgeColour(border_edge::kLeft, left, 0), 0u);
  ASSERT_EQ(border->SetEdgeColour(border_edge::kRight, right, 0), 0u);
  ASSERT_EQ(border->SetEdgeColour(border_edge::kBottom, bottom, 0), 0u);
  // The width is stored and reported; the lines stay one pixel wide.
  ASSERT_EQ(border->SetWidth(5.0f, 0), 0u);
  EXPECT_EQ(border->GetWidth(), 5.0f);
  Canvas canvas(10, 6, {0, 0});
  ASSERT_EQ(canvas.Draw(border), 0u);
  struct Expect {
    int32_t x, y;
    uint32_t colour;
  };
  // Left, then top, then right, then bottom: later lines lie over the corners.
  const Expect expected[] = {
      {0, 3, left},  {5, 0, top},    {9, 3, right},  {5, 5, bottom},      {0, 0, top},
      {9, 0, right}, {0, 5, bottom}, {9, 5, bottom}, {1, 1, 0xFFFFFFFFu}, {8, 4, 0xFFFFFFFFu}};
  // The points 1,1 and 8,4 lie one pixel in from two corners. Their staying white shows that a
  // width of 5 does not thicken the lines.
  for (const Expect& e : expected)
    EXPECT_EQ(canvas.AtLocal(e.x, e.y), e.colour) << e.x << "," << e.y;
}

TEST(BorderEffect, RedrawsThatTouchNoEdgeDrawNothing) {
  widgettest::Tree tree(40, 40);
  CWidget* owner = Add<CWidget>(&tree.root, 2, 2, 10, 6);
  auto* border = new CWidgetEffectBorder();
  ASSERT_EQ(owner->SetEffectFront(border, 0, 0), 0u);
  Canvas inside(10, 6, {0, 0});
  // Right and bottom are exclusive: this covers columns 2 to 7 and rows 1 to 4, while the edges
  // are columns 0 and 9 and rows 0 and 5. Row 5 is thus just missed.
  ASSERT_EQ(inside.DrawRect(border, {2, 1, 8, 5}), 0u);
  EXPECT_FALSE(inside.Changed());
  // A rectangle on the right edge only draws the right column.
  Canvas right(10, 6, {0, 0});
  // Columns 5 to 9 and rows 1 to 4 take in column 9 but neither the top nor the bottom row.
  ASSERT_EQ(right.DrawRect(border, {5, 1, 10, 5}), 0u);
  EXPECT_NE(right.AtLocal(9, 2), 0xFFFFFFFFu);
  EXPECT_EQ(right.AtLocal(5, 1), 0xFFFFFFFFu);
  Canvas none(10, 6, {0, 0});
  EXPECT_EQ(none.Draw(border, 0), 0u);
  EXPECT_FALSE(none.Changed());
}

TEST(BorderEffect, LightAndDarkColoursSetTwoEdgesAtOnce) {
  widgettest::Tree tree(40, 40);
  CWidget* owner = Add<CWidget>(&tree.root, 2, 2, 10, 6);
  auto* border = new CWidgetEffectBorder();
  ASSERT_EQ(owner->SetEffectFront(border, 0, 0), 0u);
  // The light colour goes to the top and left edges, the dark one to the bottom and right,
  // replacing the separate colour each edge had.
  ASSERT_EQ(border->SetLightColour(0xFF123456u, 0), 0u);
  ASSERT_EQ(border->SetDarkColour(0xFF654321u, 0), 0u);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kTop), 0xFF123456u);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kLeft), 0xFF123456u);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kBottom), 0xFF654321u);
  EXPECT_EQ(border->GetEdgeColour(border_edge::kRight), 0xFF654321u);
  Canvas canvas(10, 6, {0, 0});
  ASSERT_EQ(canvas.Draw(border), 0u);
  EXPECT_EQ(canvas.AtLocal(4, 0), 0xFF123456u);
  EXPECT_EQ(canvas.AtLocal(0, 3), 0xFF123456u);
  EXPECT_EQ(canvas.AtLocal(9, 3), 0xFF654321u);
  // Edges combine as bit flags, so one call sets several. The left edge, not named here, must keep
  // its pattern of all ones. Only the stored values are checked, as the canvas was drawn before
  // this call.
  ASSERT_EQ(border->SetEdgePattern(border_edge::kTop | border_edge::kBottom, 0x55555555u, 0), 0u);
  EXPECT_EQ(border->GetEdgePattern(border_edge::kTop), 0x55555555u);
  EXPECT_EQ(border->GetEdgePattern(border_edge::kLeft), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace edgefx
