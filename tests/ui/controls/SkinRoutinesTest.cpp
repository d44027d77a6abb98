// The skin routines: the ring mask against a double-precision reference of its formula, the
// texture overlay's rows, and the decoration child's nine-sliced image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ControlTestSupport.h"
#include "ControlTrees.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/SkinRoutines.h"

namespace controltest {
namespace {

// The mask value of a pixel, worked in doubles; the band's inner edge is a distance, so a
// negative one reaches the centre.
int ReferenceRing(int x, int y, int w, int h, double outer, double inner) {
  const double d = std::max(w, h) - 1;
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  const double ro = d * outer / 2.0 - 1.0, ri = d * inner / 2.0 - 1.0;
  const double dist = std::hypot(x - cx, y - cy);
  if (dist > ro + 1.0 || dist < std::max(ri - 1.0, 0.0)) return 0;
  double v = 255.0;
  if (dist >= ro) {
    v = 255.0 - (dist - ro) * 255.0;
  } else if (dist <= ri) {
    v = 255.0 - (ri - dist) * 255.0;
  }
  return std::clamp(static_cast<int>(v > 0 ? v + 0.5 : v - 0.5), 0, 255);
}

TEST(RingMask, MatchesTheReferenceAtBothDepths) {
  struct Case {
    const char* name;
    int w, h;
    float outer, inner;
  };
  const Case cases[] = {
      {"ring", 64, 64, 1.0f, 0.7f},
      {"odd and oblong", 51, 37, 0.9f, 0.5f},
      {"disc: inner 0", 33, 33, 0.8f, 0.0f},
      {"outer = inner: the two ramps", 40, 40, 0.6f, 0.6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImage8 grey(c.w, c.h);
    FillImage8(grey, 7);
    CImage colour(c.w, c.h);
    FillImage(colour, 0x00336699u);
    ASSERT_EQ(RenderRingMask(&grey, c.outer, c.inner), 0u);
    ASSERT_EQ(RenderRingMask(&colour, c.outer, c.inner), 0u);
    int worst = 0;
    int opaque = 0;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const int want = ReferenceRing(x, y, c.w, c.h, c.outer, c.inner);
        const int got = grey.GetPixels()[y * grey.GetStride() + x];
        const uint32_t pixel =
            reinterpret_cast<const uint32_t*>(colour.GetPixels() + y * colour.GetStride())[x];
        // Floats against doubles: a ramp value may round the other way.
        worst = std::max(worst, std::abs(got - want));
        EXPECT_EQ(static_cast<int>(pixel >> 24), got) << x << "," << y;
        EXPECT_EQ(pixel & 0x00FFFFFFu, 0x336699u);  // the colour stays
        if (got == 255) {
          ++opaque;
          // Two ramps meeting: full only where both peak, on the radius itself.
          if (c.inner == c.outer) {
            const double ro = (std::max(c.w, c.h) - 1) * double{c.outer} / 2.0 - 1.0;
            EXPECT_NEAR(std::hypot(x - (c.w - 1) / 2.0, y - (c.h - 1) / 2.0), ro, 1e-3);
          }
        }
      }
    }
    EXPECT_LE(worst, 1);
    if (c.inner == 0.0f) {
      EXPECT_EQ(grey.GetPixels()[(c.h / 2) * grey.GetStride() + c.w / 2], 255);
    }
    EXPECT_GT(opaque, 0);
  }
  CImage8 empty;
  EXPECT_EQ(RenderRingMask(&empty, 1.0f, 0.5f), 0u);
  EXPECT_EQ(RenderRingMask(nullptr, 1.0f, 0.5f), kStatusNoMemory);
}

class TextureRoutines : public ControlWorld {};

TEST_F(TextureRoutines, ATextureFromItsLowerRowsAndTheShading) {
  // Rows of the texture numbered by their y, so the copy shows which rows it took.
  auto* texture = new CImage8(40, 40);
  for (int32_t y = 0; y < 40; ++y)
    std::memset(texture->GetPixels() + y * texture->GetStride(), y, 40);
  texture->SetId(130043);
  ASSERT_EQ(pools_[1].Add(texture), 0u);
  auto* widget = AddWidget<CImWidget>(root_, 1, 10, 10, 30, 16);
  ASSERT_EQ(ApplyTextureEffect(widget), 0u);
  auto* effect = dynamic_cast<CWidgetEffectTexture*>(widget->GetEffectFront(0));
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetOpacity(), 70u);
  EXPECT_EQ(effect->GetColour(), 0xFFFFFFFFu);
  auto* rows = dynamic_cast<CImage8*>(effect->GetTexture());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetHeight(), 16);
  // 16 high: from texture row 7 (16 / 2 - 1) to 15 into rows 0 to 8.
  for (int32_t y = 0; y <= 8; ++y) EXPECT_EQ(rows->GetPixels()[y * rows->GetStride()], 7 + y) << y;
  auto* shading = dynamic_cast<CWidgetEffectGradient*>(widget->GetEffectFront(1));
  ASSERT_NE(shading, nullptr);
  EXPECT_EQ(shading->GetOpacity(), 30u);
  EXPECT_EQ(shading->Gradient().GetStop(0)->colour, 0xFF000000u);
  EXPECT_EQ(shading->Gradient().GetStop(1)->colour, 0xFFFFFFFFu);

  // A texture id with no image: the shading alone.
  auto* plain = AddWidget<CImWidget>(root_, 2, 10, 40, 30, 16);
  ASSERT_EQ(ApplyTextureEffectById(plain, 139999), 0u);
  EXPECT_EQ(plain->GetEffectFront(0), nullptr);
  EXPECT_NE(plain->GetEffectFront(1), nullptr);
  EXPECT_EQ(ApplyTextureEffect(nullptr), kStatusBadParameter);
}

TEST_F(TextureRoutines, TheDecorationChildIsDrawnFromItsImage) {
  auto* frame = PoolSkin(pools_, 130049, 0xFF8090A0u, 12, 12);
  (void)frame;
  auto* parent = AddWidget<CImWidget>(root_, 3, 10, 10, 60, 40);
  // Without the widget resource 130048 nothing is added.
  ASSERT_EQ(CKV3PushButton::AttachIconWidget(parent), 0u);
  EXPECT_EQ(parent->GetChildCount(), 0);
  auto* child = AddWidget<CImWidget>(parent, 130048, 0, 0, 60, 40);
  ASSERT_EQ(CKV3PushButton::SetIconImage(parent), 0u);
  // Corners keep the skin's dark rim; the middle is stretched from its centre.
  EXPECT_EQ(ImagePixel(child, 0, 0), 0xFF202020u);
  EXPECT_EQ(ImagePixel(child, 30, 20), 0xFF8090A0u);
  EXPECT_EQ(ImagePixel(child, 59, 39), 0xFF202020u);
}

}  // namespace
}  // namespace controltest
