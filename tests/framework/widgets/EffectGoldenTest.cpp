// Every effect drawn by the widget tree, pinned as reviewed pictures: on a coloured rectangle
// (rectangular rebuilds) and on a ring-shaped image widget (shaped rebuilds), in each of the
// three lists, at two opacities. Each widget has a child so the lists' order shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WidgetTestSupport.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectBorder.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGlow.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "support/GoldenImage.h"

namespace fxgolden {
namespace {

using widgettest::Add;
using widgettest::Ring;
using widgettest::TestImage;

constexpr int32_t kCell = 44;
constexpr int32_t kColumns = 6;

std::string GoldenPath(const char* name) {
  return std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/effect-" + name + ".png";
}

uint32_t Paper(int32_t x, int32_t y) { return (x / 4 + y / 4) % 2 ? 0xFFF0F0F0u : 0xFFD8DCE0u; }

using MakeEffect = std::function<CWidgetEffectBase*()>;

// Columns: behind, content and front lists at opacity 255, then the same at 110. Rows: the
// coloured rectangle, then the ring.
void BuildCells(widgettest::Tree& tree, const MakeEffect& make) {
  for (int32_t column = 0; column < kColumns; ++column) {
    const uint32_t list = static_cast<uint32_t>(column % 3);
    const uint32_t opacity = column < 3 ? 255u : 110u;
    for (int32_t row = 0; row < 2; ++row) {
      const int32_t x = column * kCell + 11;
      const int32_t y = row * kCell + 11;
      CCoWidget* widget = nullptr;
      if (row == 0) {
        widget = Add<CCoWidget>(&tree.root, x, y, 22, 22);
        EXPECT_EQ(widget->SetColour(0xFF4A78C8u, 0), 0u);
      } else {
        auto* ring = Add<CImWidget>(&tree.root, x, y, 21, 21);
        EXPECT_EQ(ring->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
        widget = ring;
      }
      auto* child = Add<CCoWidget>(widget, 13, 13, 8, 8);
      EXPECT_EQ(child->SetColour(0xFFE0A030u, 0), 0u);
      CWidgetEffectBase* effect = make();
      const gCStatus status = list == 0   ? widget->SetEffectBehind(effect, 0, 0)
                              : list == 1 ? widget->SetEffect(effect, 0, 0)
                                          : widget->SetEffectFront(effect, 0, 0);
      EXPECT_EQ(status, 0u);
      EXPECT_EQ(effect->SetOpacity(opacity, 0), 0u);
    }
  }
}

// Draws the tree whole and by partial drawing; both must give the same pixels.
void Check(const char* name, const MakeEffect& make) {
  widgettest::Tree tree(kColumns * kCell, 2 * kCell);
  BuildCells(tree, make);
  tree.Paint(Paper);
  ASSERT_EQ(tree.Partial(), 0u);
  TestImage partial(tree.canvas.GetWidth(), tree.canvas.GetHeight(),
                    [&](int32_t x, int32_t y) { return tree.At(x, y); });
  tree.Paint(Paper);
  ASSERT_EQ(tree.Full(), 0u);
  for (int32_t y = 0; y < tree.canvas.GetHeight(); ++y) {
    for (int32_t x = 0; x < tree.canvas.GetWidth(); ++x) {
      ASSERT_EQ(partial.At(x, y), tree.At(x, y))
          << name << ": the passes differ at " << x << "," << y;
    }
  }
  EXPECT_TRUE(golden::MatchesGolden(tree.canvas, GoldenPath(name)));
}

TEST(EffectGolden, Shadow) {
  Check("shadow", [] {
    auto* shadow = new CWidgetEffectShadow();
    shadow->SetRadius(2.0f);
    (void)shadow->SetOffset({3, 3}, 0);  // not attached yet: nothing to rebuild
    return shadow;
  });
}

TEST(EffectGolden, Glow) {
  Check("glow", [] {
    auto* glow = new CWidgetEffectGlow();
    glow->SetRadius(3.0f);
    glow->SetColour(0xFFFF8020u);
    return glow;
  });
}

TEST(EffectGolden, Texture) {
  Check("texture", [] {
    auto* texture = new CWidgetEffectTexture();
    (void)texture->SetTexture(new TestImage(6, 6,
                                            [](int32_t x, int32_t y) {
                                              return (x + y) % 3 == 0 ? 0xFF303030u : 0xFFFFFFFFu;
                                            }),
                              0);  // not attached yet
    return texture;
  });
}

TEST(EffectGolden, Cutout) {
  Check("cutout", [] {
    auto* cutout = new CWidgetEffectCutout();
    cutout->SetRadius(1.5f);
    (void)cutout->SetOffset({2, 2}, 0);  // not attached yet
    return cutout;
  });
}

TEST(EffectGolden, Border) {
  Check("border", [] {
    auto* border = new CWidgetEffectBorder();
    (void)border->SetLightColour(0xE0FFFFFFu, 0);  // not attached yet
    (void)border->SetDarkColour(0xC0000000u, 0);
    return border;
  });
}

TEST(EffectGolden, Gradient) {
  Check("gradient", [] {
    auto* gradient = new CWidgetEffectGradient();
    gradient->SetType(CWidgetEffectGradient::kRadial);
    gradient->SetCentreX(0.3f);
    gradient->SetCentreY(0.3f);
    gradient->Gradient().SetStopColour(0, 0xE0FFFFFFu);
    gradient->Gradient().SetStopColour(1, 0xC0800080u);
    return gradient;
  });
}

}  // namespace
}  // namespace fxgolden
