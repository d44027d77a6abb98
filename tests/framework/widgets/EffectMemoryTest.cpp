// Effect rebuilds without memory: each allocation in turn fails, the rebuild answers 5 and
// leaves an effect that still draws (or draws nothing), never a crash or a leak.
#include <gtest/gtest.h>

#include <functional>

#include "EffectTestSupport.h"
#include "WidgetTestSupport.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGlow.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "support/ScopedAllocFailure.h"

namespace fxmemory {
namespace {

using widgettest::Add;
using widgettest::Ring;
using widgettest::TestImage;

TEST(EffectMemory, EveryFailedAllocationOfARebuildAnswersFive) {
  struct Case {
    const char* name;
    bool shaped;
    std::function<CWidgetEffectBase*()> make;
  };
  const Case cases[] = {
      {"rectangular shadow", false, [] { return new CWidgetEffectShadow(); }},
      {"shaped shadow", true, [] { return new CWidgetEffectShadow(); }},
      {"shaped glow", true, [] { return new CWidgetEffectGlow(); }},
      {"cutout", false, [] { return new CWidgetEffectCutout(); }},
      {"shaped cutout", true, [] { return new CWidgetEffectCutout(); }},
      {"shaped texture", true, [] { return new CWidgetEffectTexture(); }},
      {"gradient cache", true, [] { return new CWidgetEffectGradient(); }},
  };
  for (const Case& c : cases) {
    widgettest::Tree tree(60, 60);
    CWidget* owner = nullptr;
    if (c.shaped) {
      auto* image = Add<CImWidget>(&tree.root, 5, 5, 21, 21);
      ASSERT_EQ(image->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
      owner = image;
    } else {
      owner = Add<CWidget>(&tree.root, 5, 5, 21, 21);
    }
    CWidgetEffectBase* effect = c.make();
    ASSERT_EQ(owner->SetEffect(effect, 0, 0), 0u) << c.name;
    if (auto* shadow = dynamic_cast<CWidgetEffectShadow*>(effect)) {
      // The ancestor mask is made too.
      ASSERT_EQ(shadow->AddAncestorId(3, 0), 0u);
    }
    bool failedOnce = false;
    gCStatus status = 1;
    for (uint64_t nth = 1; nth < 200 && status != 0; ++nth) {
      // A plain rebuild first drops the caches, so the rebuild below makes them again.
      ASSERT_EQ(effect->Rebuild(), 0u) << c.name;
      {
        ScopedAllocFailure fail(nth);
        status = owner->OnEffectChanged(effect, 0);
      }
      if (status != 0) {
        EXPECT_EQ(status, kStatusNoMemory) << c.name << " at allocation " << nth;
        failedOnce = true;
      }
      // Whatever the rebuild left, drawing it is safe.
      effecttest::Canvas canvas(60, 60, {5, 5});
      EXPECT_EQ(canvas.Draw(effect), 0u) << c.name << " at allocation " << nth;
    }
    EXPECT_EQ(status, 0u) << c.name;
    EXPECT_TRUE(failedOnce) << c.name;
  }
}

}  // namespace
}  // namespace fxmemory
