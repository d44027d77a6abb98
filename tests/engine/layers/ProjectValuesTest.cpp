/*
 * These cases pin the defaults, copying, conversions and scope-exit effects of small engine
 * values, with no renderer needed. Most of them use only local objects, but two read shared state.
 * The colour and setting getters go through the installed engine, so their no-engine answers have
 * to be checked before the fake is put in place. The press-and-hold count is static, so it is
 * measured relative to its value at the start.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LayerTestSupport.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/CommandRequest.h"
#include "engine/layers/project/EngineValues.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/project/ScopeGuards.h"
#include "framework/image/CImage.h"
#include "support/ScopedAllocFailure.h"

namespace {

TEST(ProjectInfo, DefaultIs800By600At72WithEmptyTexts) {
  const CProjectInfo info;
  EXPECT_EQ(info.width, 800u);
  EXPECT_EQ(info.height, 600u);
  EXPECT_TRUE(info.name.IsEmpty());
  EXPECT_TRUE(info.tracingPath.IsEmpty());
  EXPECT_FALSE(info.file.IsSet());
  EXPECT_EQ(info.paper, nullptr);
  EXPECT_EQ(info.resolution, 72.0f);

  PaperSettings paper;
  const CProjectInfo made(1024, 768, gCString(u"Sea"), gCString(u"/t/trace.png"), &paper);
  EXPECT_EQ(made.width, 1024u);
  EXPECT_EQ(made.height, 768u);
  EXPECT_TRUE(made.name == u"Sea");
  EXPECT_TRUE(made.tracingPath == u"/t/trace.png");
  // The record holds the caller's address and not a copy, so the paper has to outlive every read
  // made through it.
  EXPECT_EQ(made.paper, &paper);
  EXPECT_FALSE(made.file.IsSet());
  EXPECT_EQ(made.resolution, 72.0f);
}

TEST(PaperSettingsCopy, EmptyNameEmptiesTheTargetAndImagesAreShared) {
  CImage8 grain(4, 4);
  PaperSettings source;
  source.colour = 0xFF102030u;
  source.opacity = 17;
  source.scale = 0.8f;
  source.depth = -0.25f;
  source.shine = 0.6f;
  source.reflect = 0.1f;
  source.flag = 0;
  source.grainImage = &grain;
  PaperSettings target;
  // Gives the copy something to clear: an assignment that skipped empty names would leave "Rough"
  // here.
  ASSERT_EQ(target.name.Assign(u"Rough"), kStatusOk);
  target = source;
  EXPECT_TRUE(target.name.IsEmpty());
  EXPECT_EQ(target.grainImage, &grain);
  EXPECT_EQ(source.grainImage, &grain);
  EXPECT_EQ(target.colour, 0xFF102030u);
  EXPECT_EQ(target.opacity, 17u);
  EXPECT_EQ(target.scale, 0.8f);
  EXPECT_EQ(target.depth, -0.25f);
  EXPECT_EQ(target.shine, 0.6f);
  EXPECT_EQ(target.reflect, 0.1f);
  EXPECT_EQ(target.flag, 0u);

  ASSERT_EQ(source.name.Assign(u"Cold pressed"), kStatusOk);
  PaperSettings copy(source);
  EXPECT_TRUE(copy.name == u"Cold pressed");
  // Equal text at different addresses: a name gets its own characters, while the grain image above
  // is shared by pointer.
  EXPECT_NE(copy.name.Text(), source.name.Text());
}

TEST(PaperSettingsCopy, ANameThatCannotBeCopiedStaysAsItWas) {
  PaperSettings source;
  ASSERT_EQ(source.name.Assign(u"A very long paper name that needs its own buffer"), kStatusOk);
  source.depth = 0.9f;
  PaperSettings target;
  ASSERT_EQ(target.name.Assign(u"Old"), kStatusOk);
  {
    // The failure covers just this assignment, so the checks after the block allocate normally.
    ScopedAllocFailure fail(1);
    target = source;
  }
  // Assignment is not all or nothing. When the name's buffer can't be had, the old name stays but
  // the other fields still arrive, so the target ends up mixed.
  EXPECT_TRUE(target.name == u"Old");
  EXPECT_EQ(target.depth, 0.9f);
}

TEST(SliderScale, MapsBothWays) {
  // The points fit two curves that meet at slider 0.5: 0.5 + 2s² below it (0.25 gives 0.625) and
  // 4s² above it (0.75 gives 2.25).
  const struct {
    float slider;
    float factor;
  } cases[] = {{0.0f, 0.5f}, {0.25f, 0.625f}, {0.5f, 1.0f}, {0.75f, 2.25f}, {1.0f, 4.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(SliderToScale(c.slider), c.factor) << c.slider;
    EXPECT_NEAR(ScaleToSlider(c.factor), c.slider, 1e-6f) << c.factor;
  }
  // The default paper gives a stroke the inverse scale of exactly 65536.
  EXPECT_EQ(std::lround(65536.0f / SliderToScale(PaperSettings{}.scale)), 65536);
  // The lowest factor the slider reaches is 0.5. Anything smaller, and NaN, comes back as position
  // 0 instead of a negative or NaN one.
  EXPECT_EQ(ScaleToSlider(0.2f), 0.0f);
  EXPECT_EQ(ScaleToSlider(NAN), 0.0f);
}

TEST(FindTool, FirstOfEqualIdsAndNullWhenMissing) {
  EXPECT_EQ(FindToolById(nullptr, 0, 4900), nullptr);
  IdTool a(4901), b(4900), c(4900);
  // The null slot stands before the match, so the search has to step over it; b and c share an id
  // to show that the earlier wins.
  CanvasTool* list[] = {&a, nullptr, &b, &c};
  EXPECT_EQ(FindToolById(list, 0, 4900), nullptr);
  EXPECT_EQ(FindToolById(list, 4, 4900), &b);
  EXPECT_EQ(FindToolById(list, 4, 4901), &a);
  EXPECT_EQ(FindToolById(list, 4, 4919), nullptr);
}

TEST(EngineValues, ColoursAndSettingComeFromTheEngineHost) {
  float hls[3] = {9, 9, 9};
  // Before an engine exists: black, then white.
  GetFirstColourHLS(hls);
  EXPECT_EQ(hls[1], 0.0f);
  GetSecondColourHLS(hls);
  EXPECT_EQ(hls[1], 1.0f);
  EXPECT_EQ(GetSettingHundredths(), 0);

  FakeLayerEngine engine;
  engine.first.hue = 0.1f;
  engine.first.lightness = 0.2f;
  engine.first.saturation = 0.3f;
  engine.second.hue = 0.7f;
  engine.second.lightness = 0.8f;
  engine.second.saturation = 0.9f;
  // Declared after the fake, so the scope ends before the engine it points to is destroyed.
  ScopedLayerEngine scope(&engine);
  GetFirstColourHLS(hls);
  EXPECT_EQ(hls[0], 0.1f);
  EXPECT_EQ(hls[1], 0.2f);
  EXPECT_EQ(hls[2], 0.3f);
  GetSecondColourHLS(hls);
  EXPECT_EQ(hls[0], 0.7f);
  EXPECT_EQ(hls[2], 0.9f);
  // Halves round away from zero: 0.125 and -0.375 are exact in binary, so 12.5 becomes 13 and
  // -37.5 becomes -38. NaN and values too large for the integer give 0.
  const struct {
    float value;
    int32_t hundredths;
  } settings[] = {{1.234f, 123}, {0.125f, 13}, {-0.375f, -38}, {NAN, 0}, {1e30f, 0}};
  for (const auto& s : settings) {
    engine.setting = s.value;
    EXPECT_EQ(GetSettingHundredths(), s.hundredths) << s.value;
  }
}

TEST(CommandRequestRecord, StartsEmpty) {
  const CommandRequest request;
  EXPECT_EQ(request.object, nullptr);
  EXPECT_EQ(request.mode, 0u);
  EXPECT_EQ(request.index, -1);
  EXPECT_EQ(request.value, 0u);
  EXPECT_TRUE(request.text.IsEmpty());
}

TEST(ScopeGuards, RestorerWritesBackOnlyWhenArmed) {
  uint32_t value = 5;
  {
    ValueRestorer restore(&value, 5);
    value = 9;
  }
  EXPECT_EQ(value, 5u);
  {
    // The value to restore, 1, differs from the current 5, so a restorer that ignored Disarm would
    // leave 1 and not 7.
    ValueRestorer restore(&value, 1);
    restore.Disarm();
    value = 7;
  }
  EXPECT_EQ(value, 7u);
  { ValueRestorer nothing(nullptr, 3); }

  const uint32_t before = PressAndHoldSuppressor::GetCount();
  {
    PressAndHoldSuppressor outer;
    {
      // Suppressors nest by counting, so ending the inner one leaves the outer one's hold in
      // place.
      PressAndHoldSuppressor inner;
      EXPECT_EQ(PressAndHoldSuppressor::GetCount(), before + 2);
    }
    EXPECT_EQ(PressAndHoldSuppressor::GetCount(), before + 1);
  }
  EXPECT_EQ(PressAndHoldSuppressor::GetCount(), before);
}

}  // namespace
