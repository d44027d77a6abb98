/*
 * Tests the shadow that CWidgetEffectFrisketShadow draws behind an image widget, in its resting
 * and lifted states. Owner builds a widget with a synthetic picture and attaches the effect, and
 * Render draws both over a paper colour through the widget's own RenderFull. The tests then check
 * the effect's bounds and mask, work out single pixels by hand from the mask, or compare whole
 * pictures with stored ones. SetLifted switches the state, and bounds, mask and rendering follow
 * it, so a test sets the state before it looks at any of them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "FakeStencilHost.h"
#include "content/stencils/CWidgetEffectFrisketShadow.h"
#include "content/stencils/ShadowBlur8.h"
#include "framework/core/FileTypes.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "support/GoldenImage.h"

namespace {

namespace shadowtest {

// A stencil-like picture: a tinted disc with a hole, opaque inside, soft at its rim, and one
// half-transparent square, so the shadow shows through where the owner lets it.
CImage* StencilPicture(int32_t w, int32_t h) {
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      // Distance from the centre scaled by the radii, 0.42 of the width and height, so d is 0 in
      // the middle and 1 on the rim even when the picture is not square.
      const double d = std::hypot((x - w / 2.0) / (w * 0.42), (y - h / 2.0) / (h * 0.42));
      const double hole = std::hypot(x - w * 0.65, y - h * 0.4);
      // The alpha reaches 255 once 1 - d is at least 0.2125, so everything within d = 0.7875 is
      // opaque and only the outer band fades.
      uint32_t a = d >= 1 ? 0 : static_cast<uint32_t>(std::min(255.0, (1 - d) * 1200));
      if (hole < h * 0.12) a = 0;
      uint32_t rgb = 0xE04040u;
      // Tested after the hole, so the square wins wherever the two might meet. At 60 by 40 it
      // covers x 12 to 23 and y 14 to 25.
      if (x >= w / 5 && x < w / 5 + 12 && y >= h / 2 - 6 && y < h / 2 + 6) {
        a = 128;
        rgb = 0x4060E0u;
      }
      // The colour is stored without multiplying it by alpha, so clear pixels still carry the
      // tint.
      nav.Row(y)[x] = (a << 24) | rgb;
    }
  }
  return image;
}

// The stencil manager's settings.
void ManagerSettings(CWidgetEffectFrisketShadow& fx) {
  fx.SetRestingRadius(1.5f);
  fx.SetLiftedRadius(4.0f);
  ASSERT_EQ(fx.SetRestingOffset({1, 1}), kStatusOk);
  ASSERT_EQ(fx.SetLiftedOffset({3, 3}), kStatusOk);
  ASSERT_EQ(fx.SetOpacity(148, 0), kStatusOk);
}

struct Owner {
  Owner(int32_t w, int32_t h) {
    widget = std::make_unique<CImWidget>();
    EXPECT_EQ(widget->SetSize(w, h, 0), kStatusOk);
    widget->SetVisible(1, 0);
    EXPECT_EQ(widget->SetImage(StencilPicture(w, h), 0, 0), kStatusOk);
    effect = new CWidgetEffectFrisketShadow();
    ManagerSettings(*effect);
    EXPECT_EQ(widget->SetEffectBehind(effect, 0, 0), kStatusOk);
  }
  // The widget over a light paper, through the toolkit's own drawing.
  std::unique_ptr<CImage> Render(int32_t margin) {
    const int32_t w = widget->GetWidth() + 2 * margin;
    const int32_t h = widget->GetHeight() + 2 * margin;
    auto out = std::make_unique<CImage>(w, h);
    CImNav nav(out.get());
    const uint32_t paper = 0xFFF4F0E8u;
    nav.Fill(&paper);
    // Puts the widget's 0, 0 at the margin, so the shadow's part at negative coordinates lands
    // inside the picture. For 60 by 40 and a margin of 12 the picture is 84 by 64 and the area
    // drawn is -12, -12 to 72, 52.
    out->SetOrigin({margin, margin});
    BlendContext blend;
    EXPECT_EQ(widget->RenderFull({-margin, -margin, w - margin, h - margin}, out.get(), 255, blend),
              kStatusOk);
    // Back to a plain origin, so callers find widget pixel x, y at margin + x, margin + y.
    out->SetOrigin({0, 0});
    return out;
  }
  std::unique_ptr<CImWidget> widget;
  CWidgetEffectFrisketShadow* effect = nullptr;  // the widget's
};

std::string Golden(const std::string& name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

}  // namespace shadowtest

using namespace shadowtest;

TEST(FrisketShadow, ExtentsFollowTheStateWithTheManagersSettings) {
  Owner owner(60, 40);
  // trunc(1.5 x 2.7) = 4 around the stencil, shifted by 1, 1.
  EXPECT_EQ(owner.effect->GetBounds(), (IRect{-3, -3, 65, 45}));
  ASSERT_EQ(owner.effect->SetLifted(1), kStatusOk);
  // trunc(4 x 2.7) = 10, shifted by 3, 3; the mask a plain quarter-size plane.
  EXPECT_EQ(owner.effect->GetBounds(), (IRect{-7, -7, 73, 53}));
  ASSERT_NE(owner.effect->GetMask(), nullptr);
  EXPECT_FALSE(owner.effect->GetMask()->IsCoded());
  // The plane covers the blurred area of 80 by 60, which is the stencil plus 10 on each side, at a
  // quarter of its size.
  EXPECT_EQ(owner.effect->GetMask()->GetWidth(), 80 / 4);
  EXPECT_EQ(owner.effect->GetMask()->GetHeight(), 60 / 4);
  ASSERT_EQ(owner.effect->SetLifted(0), kStatusOk);
  EXPECT_EQ(owner.effect->GetBounds(), (IRect{-3, -3, 65, 45}));
}

TEST(FrisketShadow, OnlyTheCurrentStatesOffsetMovesTheShadow) {
  Owner owner(60, 40);
  ASSERT_EQ(owner.effect->SetLiftedOffset({6, 6}), kStatusOk);
  // At rest a change of the lifted offset must not show. The lifted bounds further down do use it:
  // -10 + 6 = -4 and 60 + 10 + 6 = 76.
  EXPECT_EQ(owner.effect->GetBounds(), (IRect{-3, -3, 65, 45}));
  ASSERT_EQ(owner.effect->SetRestingOffset({2, 0}), kStatusOk);
  EXPECT_EQ(owner.effect->GetBounds(), (IRect{-2, -4, 66, 44}));
  ASSERT_EQ(owner.effect->SetLifted(1), kStatusOk);
  EXPECT_EQ(owner.effect->GetBounds(), (IRect{-4, -4, 76, 56}));
}

TEST(FrisketShadow, AnOwnerOfAnotherKindKeepsItsOwnDrawing) {
  CCoWidget plain;
  ASSERT_EQ(plain.SetSize(30, 20, 0), kStatusOk);
  auto* effect = new CWidgetEffectFrisketShadow();
  ASSERT_EQ(plain.SetEffectBehind(effect, 0, 0), kStatusOk);
  CImage image(30, 20);
  // An owner the effect cannot take a stencil from is not an error: the call succeeds, and no mask
  // or bounds result.
  EXPECT_EQ(effect->GetExtent(&image), kStatusOk);
  EXPECT_EQ(effect->GetMask(), nullptr);
  EXPECT_TRUE(RectIsEmpty(effect->GetBounds()));
}

TEST(FrisketShadow, OpaqueOwnerPixelsStayAndClearOnesShowTheShadowAlone) {
  Owner owner(60, 40);
  for (uint32_t lifted : {0u, 1u}) {
    ASSERT_EQ(owner.effect->SetLifted(lifted), kStatusOk);
    auto image = owner.Render(12);
    CImNav nav(image.get());
    CImNav own(owner.widget->GetImage());
    // The disc's opaque body is the owner's pixel exactly: drawn once, over its shadow.
    ASSERT_EQ(own.Row(28)[40] >> 24, 255u);
    EXPECT_EQ(nav.Row(12 + 28)[12 + 40], own.Row(28)[40]) << lifted;
    // Far from the stencil the paper is untouched.
    EXPECT_EQ(nav.Row(0)[0], 0xFFF4F0E8u) << lifted;
  }
  // Just past the rim, inside the owner's image but clear: the shadow alone over the paper.
  ASSERT_EQ(owner.effect->SetLifted(0), kStatusOk);
  auto image = owner.Render(12);
  CImNav own(owner.widget->GetImage());
  ASSERT_EQ(own.Row(20)[57] >> 24, 0u);
  const CRLE8* mask = owner.effect->GetMask();
  // The resting mask has one entry per pixel and starts at the bounds' corner, -3, -3. A widget
  // coordinate therefore gains the reach of 4 less the offset of 1: 57, 20 is read at 60, 23.
  mask->SeekPixel(57 + 4 - 1, 20 + 4 - 1);
  const uint32_t m = mask->ReadNext();
  ASSERT_GT(m, 0u);
  const uint32_t s = (m * 148u) >> 8;
  // A factor of 255 counts as 256 here, so full opacity leaves s unchanged. The shadow is black,
  // so only its alpha goes into the blended pixel.
  const uint32_t a = (s * 256u) >> 8;  // the widget factor is 255 at full opacity
  uint32_t expected = 0xFFF4F0E8u;
  PixelOverOpaque(expected, a << 24);
  EXPECT_EQ(CImNav(image.get()).Row(12 + 20)[12 + 57], expected);
}

TEST(FrisketShadow, AHalfTransparentOwnerPixelIsDrawnOnceOverItsShadow) {
  Owner owner(60, 40);
  auto image = owner.Render(12);
  CImNav nav(image.get());
  // Inside the half-transparent square, the resting mask is the full blurred coverage of 128.
  const CRLE8* mask = owner.effect->GetMask();
  ASSERT_NE(mask, nullptr);
  // The middle of the square, x 18 and y 20, far enough from its edges that the blur's reach of 4
  // stays within it.
  const int32_t x = 60 / 5 + 6, y = 20;
  mask->SeekPixel(x + 4 - 1, y + 4 - 1);
  const uint32_t m = mask->ReadNext();
  const uint32_t s = (m * 148u) >> 8;
  const uint32_t pa = 128;
  // Joint coverage of the owner over its shadow. With a mask value of 128, s is 128 * 148 >> 8 =
  // 74 and ra is 255 - 127 * 181 / 255 = 165.
  const uint32_t ra = 255u - ((255u - pa) * (255u - s)) / 255u;
  uint32_t over = ra << 24;
  // The black shadow adds no colour, so each channel is the owner's share of the joint alpha: 224
  // * 128 / 165 = 173. Blending this once must equal the rendered pixel; drawing the owner a
  // second time would not.
  for (int shift : {16, 8, 0}) over |= ((((0x4060E0u >> shift) & 255u) * pa / ra) << shift);
  uint32_t expected = 0xFFF4F0E8u;
  PixelOverOpaque(expected, over);
  EXPECT_EQ(nav.Row(12 + y)[12 + x], expected);
}

TEST(FrisketShadow, BlurOfAMaskPlaneMatchesThePlaneBlurAndRefusesACodedOne) {
  CRLE8 plain;
  ASSERT_EQ(plain.Allocate(9, 6), kStatusOk);
  CImage8 image;
  ASSERT_EQ(image.Create(9, 6), kStatusOk);
  CImNav8 nav(&image);
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 9; ++x) {
      // An uneven pattern that wraps at 256, so neighbours differ in both directions and a blur
      // that mixed up rows and columns would give other values.
      const auto v = static_cast<uint8_t>((x * 37 + y * 91) % 256);
      plain.GetData()[y * 9 + x] = v;
      nav.Row(y)[x] = v;
    }
  }
  ASSERT_EQ(BlurMask8(plain, 1.0f), 1u);
  ASSERT_EQ(BlurMask8(image, 1.0f), 1u);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 9; ++x) EXPECT_EQ(plain.GetData()[y * 9 + x], nav.Row(y)[x]);
  CImage flat(64, 64);
  CImNav(&flat).Fill(0);
  CRLE8 coded;
  ASSERT_EQ(coded.Encode(&flat, false), kStatusOk);
  ASSERT_TRUE(coded.IsCoded());
  // A coded mask has no plain plane of pixels to blur in place, so the call reports 0 instead of
  // 1.
  EXPECT_EQ(BlurMask8(coded, 1.0f), 0u);
}

TEST(FrisketShadow, RestingAndLiftedLookReviewed) {
  InstallImageCodecs();
  if (EncoderTypes().Count() == 0) {
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }
  Owner owner(120, 80);
  // The margin of 16 leaves room for the lifted shadow as well, which reaches 10 + 3 = 13 pixels
  // past the stencil, so neither picture cuts it off.
  EXPECT_TRUE(golden::MatchesGolden(*owner.Render(16), Golden("shadow_resting")));
  ASSERT_EQ(owner.effect->SetLifted(1), kStatusOk);
  EXPECT_TRUE(golden::MatchesGolden(*owner.Render(16), Golden("shadow_lifted")));
}

}  // namespace
