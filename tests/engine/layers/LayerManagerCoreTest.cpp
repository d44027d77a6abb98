/*
 * Checks the state a layer manager holds besides its layers: canvas colour, paper settings and
 * canvas image, along with the tables that turn blend modes into string ids. Settings pass through
 * records in both directions, with a flag of 1 to store and 0 to read back. The tests store a
 * record, then compare the getters and a second record read back, to show which values are
 * clamped, replaced or copied. The last test covers who deletes an image that belongs to a pool.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ManagerTestSupport.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/CImage.h"

namespace {

constexpr float kLayerManagerCoreNaN = std::numeric_limits<float>::quiet_NaN();

TEST(LayerManagerCore, StartsWithTheDefaultsAndForcesTheCanvasColoursAlpha) {
  CLayerManager m;
  EXPECT_EQ(m.GetLayerCount(), 0);
  EXPECT_EQ(m.GetCurrentIndex(), 0);
  EXPECT_EQ(m.GetCanvasColour(), 0xFFFFFFFAu);
  EXPECT_EQ(m.GetPaperColour(), 0xFFFFFFFAu);
  EXPECT_FLOAT_EQ(m.GetPaperShine(), 0.2f);
  EXPECT_FLOAT_EQ(m.GetPaperDepth(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetPaperScale(), 0.5f);
  EXPECT_FLOAT_EQ(m.GetPaperOpacity(), 1.0f);
  EXPECT_EQ(m.GetPaperFlag(), 1u);
  EXPECT_EQ(m.GetCanvasImage().image, nullptr);
  EXPECT_FLOAT_EQ(m.GetCanvasImage().scaleSlider, 0.5f);
  EXPECT_EQ(m.HandleMessage(0xFF001010, 0, 0, 1), 0);
  m.SetCanvasColour(0x00123456u);
  // The alpha byte 00 becomes FF here. The paper colour is not treated this way: a later test
  // stores 0x80102030 and reads it back unchanged.
  EXPECT_EQ(m.GetCanvasColour(), 0xFF123456u);
}

TEST(LayerManagerCore, TheProcessWideDefaultPaper) {
  const PaperSettings* paper = DefaultPaperSettings();
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper, DefaultPaperSettings()) << "one record for the whole program";
  EXPECT_EQ(paper->colour, 0xFFFFFFFAu);
  EXPECT_EQ(paper->opacity, 255u);
  EXPECT_FLOAT_EQ(paper->scale, 0.5f);
  EXPECT_FLOAT_EQ(paper->depth, 0.5f);
  // This differs from the 0.2 a new manager starts with, so the two sets of defaults are not
  // interchangeable.
  EXPECT_FLOAT_EQ(paper->shine, 0.3f);
  EXPECT_FLOAT_EQ(paper->reflect, 0.0f);
  EXPECT_EQ(paper->flag, 1u);
  EXPECT_TRUE(paper->name.IsEmpty());
  EXPECT_EQ(paper->grainImage, nullptr);
}

TEST(LayerManagerCore, BlendModesTravelAsTheirNamesStringIds) {
  struct Case {
    uint32_t mode;
    uint32_t id;
  };
  // For modes 0, 12 and 25 the id is 3000000169 plus the mode, for example 169 + 12 = 181 in the
  // last digits. Modes 26 and 27 are swapped, 196 and 195, so plain addition would give the wrong
  // id for both.
  const Case cases[] = {
      {0, 3000000169u}, {25, 3000000194u}, {26, 3000000196u}, {27, 3000000195u}, {12, 3000000181u}};
  for (const Case& c : cases) {
    EXPECT_EQ(BlendModeToStringId(c.mode), c.id) << c.mode;
    EXPECT_EQ(StringIdToBlendMode(c.id), static_cast<int32_t>(c.mode)) << c.id;
  }
  // This id is bump mode 0, two lines down, so the layer lookup has to reject it.
  EXPECT_EQ(StringIdToBlendMode(3000000197u), -1);
  EXPECT_EQ(BumpBlendToStringId(2), 3000000199u);
  EXPECT_EQ(StringIdToBumpBlend(3000000197u), 0);
  EXPECT_EQ(StringIdToBumpBlend(3000000200u), -1);
}

TEST(LayerManagerCore, PaperSettingsTravelBothWaysWithOpacityAsBytes) {
  CLayerManager m;
  CImage8 grain(4, 3);
  PaperSettings in;
  in.colour = 0x80102030u;
  in.opacity = 128;
  in.scale = 0.75f;
  in.depth = 0.25f;
  in.shine = 0.6f;
  in.reflect = 0.1f;
  in.name = gCString(u"Cold press");
  in.grainImage = &grain;
  ASSERT_EQ(m.AccessPaperSettings(&in, 1), 0u);
  EXPECT_EQ(m.GetPaperColour(), 0x80102030u) << "the colour as given";
  EXPECT_NE(m.GetPaperImage(), &grain) << "a copy";
  ASSERT_NE(m.GetPaperImage(), nullptr);
  EXPECT_EQ(m.GetPaperImage()->GetWidth(), 4);
  PaperSettings out;
  ASSERT_EQ(m.AccessPaperSettings(&out, 0), 0u);
  // The manager holds opacity as a fraction, so 128 must survive the conversion to float and back
  // without slipping by one.
  EXPECT_EQ(out.opacity, 128u);
  EXPECT_FLOAT_EQ(out.scale, 0.75f);
  EXPECT_FLOAT_EQ(out.depth, 0.25f);
  EXPECT_FLOAT_EQ(out.shine, 0.6f);
  EXPECT_FLOAT_EQ(out.reflect, 0.1f);
  EXPECT_TRUE(out.name == u"Cold press");
  // Reading hands out the manager's own image pointer, not a second copy, so it is valid only
  // while the manager keeps that image.
  EXPECT_EQ(out.grainImage, m.GetPaperImage());
  // A record without an image leaves the paper image alone.
  PaperSettings keep;
  ASSERT_EQ(m.AccessPaperSettings(&keep, 1), 0u);
  EXPECT_NE(m.GetPaperImage(), nullptr);
  EXPECT_EQ(m.AccessPaperSettings(nullptr, 1), 0u);
}

TEST(LayerManagerCore, OutOfRangeAndNaNPaperValuesAreHeldToTheirRanges) {
  struct Case {
    uint32_t opacity;
    float shine, reflect, depth, scale;
    float wantOpacity, wantShine, wantReflect, wantDepth, wantScale;
  };
  // The wanted values follow the input order. Finite shine, reflect and opacity are clamped to 0
  // to 1, so 300 becomes 1.0 and -2 becomes 0. NaN gives the value a new manager starts with, and
  // so does an infinite depth, which yields 0.5 rather than 1.0. A finite scale passes unchanged,
  // even -1e30.
  const Case cases[] = {
      {300, 1.5f, -2.0f, 0.7f, 0.2f, 1.0f, 1.0f, 0.0f, 0.7f, 0.2f},
      {0, kLayerManagerCoreNaN, kLayerManagerCoreNaN, kLayerManagerCoreNaN, kLayerManagerCoreNaN,
       0.0f, 0.2f, 0.0f, 0.5f, 0.5f},
      {255, 1e30f, 0.5f, std::numeric_limits<float>::infinity(), -1e30f, 1.0f, 1.0f, 0.5f, 0.5f,
       -1e30f},
  };
  for (const Case& c : cases) {
    CLayerManager m;
    PaperSettings in;
    in.opacity = c.opacity;
    in.shine = c.shine;
    in.reflect = c.reflect;
    in.depth = c.depth;
    in.scale = c.scale;
    ASSERT_EQ(m.AccessPaperSettings(&in, 1), 0u);
    EXPECT_FLOAT_EQ(m.GetPaperOpacity(), c.wantOpacity);
    EXPECT_FLOAT_EQ(m.GetPaperShine(), c.wantShine);
    EXPECT_FLOAT_EQ(m.GetPaperReflect(), c.wantReflect);
    EXPECT_FLOAT_EQ(m.GetPaperDepth(), c.wantDepth);
    EXPECT_FLOAT_EQ(m.GetPaperScale(), c.wantScale);
    PaperSettings out;
    ASSERT_EQ(m.AccessPaperSettings(&out, 0), 0u);
    EXPECT_LE(out.opacity, 255u);
  }
}

TEST(LayerManagerCore, TheCanvasImageIsCopiedWithAReducedCopyWhileItIsShrunk) {
  CLayerManager m;
  CImage picture(7, 3);
  struct Case {
    float slider;
    int32_t reducedW, reducedH;  // 0: no reduced copy
  };
  // The order matters because one manager takes all three rows: the last one also proves that the
  // reduced copy made for slider 0.0 is dropped again when the slider goes back up.
  const Case cases[] = {{0.25f, 0, 0}, {0.0f, 5, 3}, {0.5f, 0, 0}};
  for (const Case& c : cases) {
    CanvasImageRecord in{&picture, c.slider, 3.0f, -4.0f, 2.0f};
    ASSERT_EQ(m.AccessCanvasImage(&in, 1, 1), 0u);
    ASSERT_NE(m.GetCanvasImage().image, nullptr);
    EXPECT_NE(m.GetCanvasImage().image, &picture);
    EXPECT_FLOAT_EQ(m.GetCanvasImage().opacity, 1.0f) << "clamped";
    const CImage* reduced = m.GetReducedCanvasImage();
    if (c.reducedW == 0) {
      EXPECT_EQ(reduced, nullptr) << c.slider;
    } else {
      ASSERT_NE(reduced, nullptr) << c.slider;
      EXPECT_EQ(reduced->GetWidth(), c.reducedW);
      EXPECT_EQ(reduced->GetHeight(), c.reducedH);
    }
  }
  CanvasImageRecord out;
  ASSERT_EQ(m.AccessCanvasImage(&out, 0, 0), 0u);
  EXPECT_EQ(out.image, m.GetCanvasImage().image);
  EXPECT_FLOAT_EQ(out.offsetX, 3.0f);
  // Without the image flag only the values change.
  CanvasImageRecord values{nullptr, kLayerManagerCoreNaN, kLayerManagerCoreNaN, 8.0f,
                           kLayerManagerCoreNaN};
  // The null image is ignored because the image flag is 0. The NaN offset becomes 0.0 and not the
  // 3.0 stored before, so a NaN resets a value instead of keeping it.
  ASSERT_EQ(m.AccessCanvasImage(&values, 1, 0), 0u);
  EXPECT_EQ(m.GetCanvasImage().image, out.image);
  EXPECT_FLOAT_EQ(m.GetCanvasImage().scaleSlider, 0.5f);
  EXPECT_FLOAT_EQ(m.GetCanvasImage().offsetX, 0.0f);
  EXPECT_FLOAT_EQ(m.GetCanvasImage().offsetY, 8.0f);
  EXPECT_FLOAT_EQ(m.GetCanvasImage().opacity, 1.0f);
}

TEST(LayerManagerCore, PooledObjectsAreLeftToThePool) {
  // Run under the address sanitizer: a pooled image deleted twice would be reported.
  auto m = std::make_unique<CLayerManager>();
  auto* pooled = new CImage(2, 2);
  ASSERT_EQ(m->GetResourcePool().Add(pooled), 0u);
  CanvasImageRecord in{pooled, 0.5f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(m->AccessCanvasImage(&in, 1, 1), 0u);
  EXPECT_NE(m->GetCanvasImage().image, pooled) << "the manager keeps its own copy";
  m.reset();
  CanvasImageRecord record{new CImage(2, 2), 0.5f, 0.0f, 0.0f, 1.0f};
  // The image is only marked as pooled and no pool holds it. Dropping the record must therefore
  // clear the pointer without deleting the image, and the test keeps its own pointer to read the
  // width and delete it at the end.
  record.image->SetPooled(1);
  CImage* kept = record.image;
  DropCanvasImage(&record);
  EXPECT_EQ(record.image, nullptr);
  EXPECT_EQ(kept->GetWidth(), 2) << "still alive";
  delete kept;
}

}  // namespace
