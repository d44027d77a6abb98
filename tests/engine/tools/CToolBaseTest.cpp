/*
 * Checks the tool base class through two small test tools, with no real engine or interface behind
 * them. A test that makes a tool first puts a ToolFakes on the stack, except the last, which
 * starts without one to see the default host. The fake engine's fields are the inputs a tool
 * reads, and the messages heard by the fake interface are an output to check. Case tables hold the
 * limits and worked values. Two tests need no tool at all: the random generator and the curve are
 * called directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ToolTestSupport.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintCellMap.h"
#include "support/ScopedAllocFailure.h"

namespace {

using namespace tooltest;

constexpr float kPi = 3.14159265358979f;

TEST(ToolBase, StartsFromTheDocumentedDefaults) {
  ToolFakes fakes;
  CTestOil tool;
  EXPECT_EQ(tool.GetToolId(), kToolOilPaint);
  EXPECT_EQ(tool.GetScaledSize(), 0.5f);
  EXPECT_EQ(tool.GetWeight(), 0.5f);
  EXPECT_EQ(tool.GetAutoClean(), 1u);
  EXPECT_EQ(tool.GetStateFlag(), 1u);
  EXPECT_EQ(tool.GetStrokeCount(), 0);
  EXPECT_EQ(tool.GetStrokeOpacity(), 1.0f);
  // A tool that is only constructed has no modifier entries. They appear with initialisation,
  // which the factory runs: the factory test reads 0.5 from a made tool.
  EXPECT_EQ(tool.GetModifierAmount(kModifiersPressure, kPropSize), kNoModifier);  // not yet
  // The tools' neutral sample, not an empty pen state.
  const StrokeSample sample;
  EXPECT_EQ(sample.pen.pressure, 1.0f);
  EXPECT_EQ(sample.pen.tilt, 1.0f);
  EXPECT_EQ(sample.pen.tangentPressure, 1.0f);
  EXPECT_EQ(sample.corner, 0u);
}

TEST(ToolBase, FactoryMakesInitialisedToolsOfRegisteredIdsOnly) {
  ToolFakes fakes;
  CToolBase* made = nullptr;
  ASSERT_EQ(MakeTool(kToolFill, &made), 0);
  // The caller owns what MakeTool hands out. The raw pointer stays as a second, non-owning name
  // for the same tool, used below for the cast.
  std::unique_ptr<CToolBase> tool(made);
  EXPECT_EQ(tool->GetToolId(), kToolFill);
  EXPECT_EQ(tool->GetModifierAmount(kModifiersPressure, kPropWeight), 0.5f);
  EXPECT_EQ(tool->GetHeadDirty(), 1u);
  EXPECT_EQ(static_cast<CTestFill*>(made)->headBuilds, 1);

  // Other tests register the brushes: an id whose maker is taken back makes nothing again.
  ASSERT_EQ(RegisterTool(kToolPencil, nullptr), 0);
  for (uint32_t id : {4899u, 4903u, 4907u, 4924u, static_cast<uint32_t>(kToolPencil)}) {
    // Starts as a non-null dummy, so the null check proves that a failed MakeTool clears its
    // output instead of leaving it untouched.
    CToolBase* none = reinterpret_cast<CToolBase*>(1);
    EXPECT_EQ(MakeTool(id, &none), kStatusBadParameter) << id;
    EXPECT_EQ(none, nullptr);
  }
  // These two ids are refused even with a working maker, so registration checks the id as well as
  // the function.
  EXPECT_EQ(RegisterTool(kToolChalkEntry, CTestOil::Make), kStatusBadParameter);
  EXPECT_EQ(RegisterTool(kToolUnused4907, CTestOil::Make), kStatusBadParameter);

  // Out of memory for the object itself.
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(MakeTool(kToolOilPaint, &made), kStatusNoMemory);
  }
  // Before the failed call this still pointed to the fill tool, so null shows that the failure
  // path writes the output. The fill tool isn't lost, since the unique_ptr holds it.
  EXPECT_EQ(made, nullptr);
}

TEST(ToolBase, SizeSettersClampAsDocumented) {
  ToolFakes fakes;
  // SetSize holds its value to 0.01 .. 10, while SetScaledSize holds the product to 0.0001 .. 200:
  // 20 * 30 = 600 is stored as 200, and 0.001 * 0.001 as 0.0001.
  struct Case {
    float size, scale;  // scale < 0: SetSize
    float stored;
  } cases[] = {
      {0.001f, -1, 0.01f},    {10.0f, -1, 10.0f},        {25.0f, -1, 10.0f},
      {0.3f, -1, 0.3f},       {-4.0f, -1, 0.01f},        {INFINITY, -1, 10.0f},
      {20.0f, 30.0f, 200.0f}, {0.001f, 0.001f, 0.0001f}, {2.0f, 3.0f, 6.0f},
  };
  for (const Case& c : cases) {
    CTestOil tool;
    if (c.scale < 0) {
      tool.SetSize(c.size);
    } else {
      tool.SetScaledSize(c.size, c.scale);
    }
    EXPECT_FLOAT_EQ(tool.GetScaledSize(), c.stored) << c.size << " " << c.scale;
  }
  CTestOil tool;
  // NaN compares false with both limits, so a plain clamp could let it through. The setters must
  // drop it and keep the old size, here the default 0.5.
  tool.SetSize(NAN);
  tool.SetScaledSize(NAN, 2.0f);
  EXPECT_EQ(tool.GetScaledSize(), 0.5f);
  tool.SetSize(0.5f);
  EXPECT_FLOAT_EQ(tool.GetSizeForSample(StrokeSample{}), 2.0f + 58.0f * 0.5f);
}

TEST(ToolBase, WeightIsHeldToItsRange) {
  ToolFakes fakes;
  CTestOil tool;
  struct Case {
    float in, out;
  } cases[] = {{0.3f, 0.3f}, {-3.0f, 0.0f}, {7.0f, 1.0f}, {NAN, 7.0f}, {INFINITY, 1.0f}};
  for (const Case& c : cases) {
    // A known weight other than the default 0.5, so a refused NaN is seen to keep the previous
    // value and not to reset it. The 7 in the NaN row is never compared.
    tool.SetWeight(0.7f);
    tool.SetWeight(c.in);
    EXPECT_EQ(tool.GetWeight(), std::isnan(c.in) ? 0.7f : c.out) << c.in;
  }
}

// Odd clones turn the value round within one turn, 1 - 0.25 = 0.75, and even ones keep it. Under
// radial symmetry even clone 1 keeps 0.25.
TEST(ToolBase, MirroredValuesOnClonesAndRadialSymmetry) {
  ToolFakes fakes;
  struct Case {
    uint32_t clone;
    int32_t type;
    float expected;
  } cases[] = {
      {0, kSymmetryOff, 0.25f},
      {1, 0, 0.75f},
      {2, 0, 0.25f},
      {3, 2, 0.75f},
      {1, kSymmetryRadial, 0.25f},
      {0, kSymmetryRadial, 0.25f},
  };
  for (const Case& c : cases) {
    fakes.engine.type = c.type;
    CTestOil tool;
    tool.SetHeadAngle(0.25f);
    tool.SetCloneIndex(c.clone);
    EXPECT_FLOAT_EQ(tool.GetMirroredValue(), c.expected) << c.clone << " " << c.type;
  }
}

TEST(ToolBase, DabAngleFollowsTheAzimuthUnlessThePenIsUpright) {
  ToolFakes fakes;
  CTestOil tool;
  tool.SetDirection(0.0f, 1.0f);  // a quarter turn
  struct Case {
    float tilt, azimuth;
    float turns;  // d of the formula
  } cases[] = {
      {0.5f, 0.1f, 0.1f},   // tilted: the azimuth
      {0.95f, 0.3f, 0.3f},  // at the threshold still the azimuth
      {0.96f, 0.3f, 0.5f},  // upright: the direction (0.25) plus a quarter
      {1.0f, 0.9f, 0.5f},
  };
  for (const Case& c : cases) {
    StrokeSample sample;
    sample.pen.tilt = c.tilt;
    sample.pen.azimuth = c.azimuth;
    // The result isn't reduced to one turn: an azimuth of 0.1 gives 1.4 turns, so callers can get
    // angles above 2 pi.
    EXPECT_NEAR(tool.GetDabAngle(sample), (1.5f - c.turns) * 2.0f * kPi, 1e-5f) << c.tilt;
  }
}

TEST(ToolBase, HeadAngleAgainstTheCanvasRotation) {
  ToolFakes fakes;
  CTestOil tool;
  tool.SetNormal(0.0f, 1.0f);  // a = atan2(0, 1) / 2 pi + 0.75 = 0.75
  EXPECT_NEAR(tool.GetHeadAngle(), 0.75f * 2.0f * kPi, 1e-5f);
  CPlainCanvas canvas(10, 10, 0.25f);
  // The tool keeps the canvas pointer and reads the rotation at each call, as the change below
  // shows without a second SetCanvas. With 0.25 the angle is 1.5 - 0.75 - 0.25 = 0.5 turns.
  tool.SetCanvas(&canvas);
  EXPECT_NEAR(tool.GetHeadAngle(), 0.5f * 2.0f * kPi, 1e-5f);
  canvas.rotation = 0.9f;  // 1.5 - 0.75 - 0.9 < 0: reduced into 0 .. 2 pi
  EXPECT_NEAR(tool.GetHeadAngle(), 0.85f * 2.0f * kPi, 1e-5f);
  tool.SetNormal(-1.0f, 0.0f);  // a = 0.25 + 0.75 = 1.0, not above 1
  canvas.rotation = 0.0f;
  EXPECT_NEAR(tool.GetHeadAngle(), 0.5f * 2.0f * kPi, 1e-5f);
}

TEST(ToolBase, AutoCleanTellsTheInterfaceExceptFromASilentClone) {
  ToolFakes fakes;
  // A tool keeps quiet only when its clone index is above 0 and the engine runs more than one
  // copy. Hence the last row is told although its index is 1; its 5 is also stored and sent as 1.
  struct Case {
    uint32_t clone;
    int32_t copies;
    uint32_t value;
    int told;
  } cases[] = {
      {0, 1, 1, 1}, {0, 3, 0, 1}, {1, 2, 1, 0}, {2, 4, 0, 0}, {1, 1, 5, 1},
  };
  for (const Case& c : cases) {
    // The fakes outlive each case, so messages from the case before would otherwise be counted
    // again.
    fakes.ui.heard.clear();
    fakes.engine.copies = c.copies;
    CTestOil tool;
    tool.SetCloneIndex(c.clone);
    tool.SetAutoClean(c.value);
    EXPECT_EQ(tool.GetAutoClean(), c.value ? 1u : 0u);
    EXPECT_EQ(tool.GetHeadDirty(), c.value ? 1u : 0u);
    ASSERT_EQ(fakes.ui.Count(kMsgAutoCleanChanged), c.told) << c.clone << " " << c.copies;
    if (c.told) {
      EXPECT_EQ(fakes.ui.heard[0].sender, reinterpret_cast<uintptr_t>(&tool));
      EXPECT_EQ(fakes.ui.heard[0].word, c.value ? 1u : 0u);
      EXPECT_EQ(fakes.ui.heard[0].flag, 1);
    }
  }
}

TEST(ToolBase, DirtyRectanglesAreHeldToTheCanvas) {
  ToolFakes fakes;
  // Right and bottom are inclusive: {3, 4, 8, 6} marks rows 4 to 6 and columns 3 to 8.
  struct Case {
    IRect rect;
    int32_t top, bottom, left, right;
  } cases[] = {
      {{-5, -5, 100, 100}, 0, 39, 0, 29},  // past every side: the whole canvas
      {{3, 4, 8, 6}, 4, 6, 3, 8},
      {{25, 38, 60, 45}, 38, 39, 25, 29},
      {{-9, 10, -2, 12}, 10, 12, 0, 0},  // left of the canvas: its first column
  };
  for (const Case& c : cases) {
    CPlainCanvas canvas(30, 40);
    CTestOil tool;
    tool.AddDirtyRect(c.rect);  // no canvas: nothing happens
    tool.SetCanvas(&canvas);
    tool.AddDirtyRect(c.rect);
    EXPECT_EQ(canvas.spans.firstRow, c.top);
    EXPECT_EQ(canvas.spans.lastRow, c.bottom);
    EXPECT_EQ(canvas.spans.firstColumn, c.left);
    EXPECT_EQ(canvas.spans.lastColumn, c.right);
    for (int32_t row = 0; row < 40; ++row) {
      const bool inside = row >= c.top && row <= c.bottom;
      // An untouched row holds the largest minimum and a maximum of -1, an empty span that the
      // first rectangle replaces through plain min and max.
      EXPECT_EQ(canvas.spans.rowMinimum.GetData()[row], inside ? c.left : 0x7FFFFFFF) << row;
      EXPECT_EQ(canvas.spans.rowMaximum.GetData()[row], inside ? c.right : -1) << row;
    }
  }
  // Spans only widen.
  CPlainCanvas canvas(30, 40);
  CTestOil tool;
  tool.SetCanvas(&canvas);
  tool.AddDirtyRect({10, 5, 12, 5});
  // Starts further left but ends earlier than the first rectangle: the minimum drops from 10 to 4,
  // while the maximum must stay 12.
  tool.AddDirtyRect({4, 5, 11, 5});
  EXPECT_EQ(canvas.spans.rowMinimum.GetData()[5], 4);
  EXPECT_EQ(canvas.spans.rowMaximum.GetData()[5], 12);
}

TEST(ToolBase, StrokeCounterWrapsToZeroAndReseedsTheGenerator) {
  ToolFakes fakes;
  CTestOil tool;
  ASSERT_EQ(tool.SetStrokeCount(2147483647), 0);
  // Moves the generator on, so the zeros below can only come from reseeding with the wrapped
  // count.
  tool.Random().Next();
  tool.CountFinishedStroke();
  EXPECT_EQ(tool.GetStrokeCount(), 0);
  EXPECT_EQ(tool.Random().a, 0u);
  EXPECT_EQ(tool.Random().b, 0u);
  tool.CountFinishedStroke();
  EXPECT_EQ(tool.GetStrokeCount(), 1);
  // The same first output as seed 1 in the table of the next test: the finished stroke's new count
  // is the seed.
  EXPECT_EQ(tool.Random().Next(), 0x9e34addfu);
}

TEST(ToolRandom, FirstOutputsFromAStrokeCount) {
  struct Case {
    int32_t seed;
    uint32_t outputs[3];
  } cases[] = {
      {0, {0x9e343a44u, 0x99fbc105u, 0x93b2d478u}},
      {1, {0x9e34addfu, 0xc8757616u, 0xbdebb9c9u}},
      {7, {0x9e304f65u, 0xa1533380u, 0x9a2d846du}},
      {123456789, {0xed84414cu, 0x9f8253edu, 0x500a6fc9u}},
      {2147483647, {0x0e5b4a2au, 0xa2bd1c74u, 0xb06f28b3u}},
  };
  for (const Case& c : cases) {
    // Arbitrary starting state, which Seed must replace completely for the outputs to match.
    ToolRandom random{12345u, 678u};
    random.Seed(c.seed);
    for (uint32_t expected : c.outputs) EXPECT_EQ(random.Next(), expected) << c.seed;
  }
}

TEST(ToolBase, ResetKeepsSizeAutoCleanAndCounters) {
  ToolFakes fakes;
  CTestOil tool;
  ASSERT_EQ(tool.Initialise(), 0);
  tool.SetSize(3.0f);
  tool.SetWeight(0.9f);
  tool.SetAutoClean(0);
  ASSERT_EQ(tool.SetStrokeCount(17), 0);
  tool.SetTravelDistance(400);
  ASSERT_EQ(tool.SetModifierList(kModifiersTilt, kWheelDefaults, 1), 0);
  ASSERT_EQ(tool.SetModifierAmount(kModifiersPressure, kPropWeight, -0.25f), 0);
  // Initialisation has already built the head, so the reset is measured against this count and
  // must add exactly one build.
  const int builds = tool.headBuilds;
  ASSERT_EQ(tool.ResetToDefaults(), 0);
  EXPECT_EQ(tool.GetWeight(), 0.5f);
  EXPECT_EQ(tool.GetScaledSize(), 3.0f);
  EXPECT_EQ(tool.GetAutoClean(), 0u);
  EXPECT_EQ(tool.GetStrokeCount(), 17);
  EXPECT_EQ(tool.GetTravelDistance(), 400u);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersPressure, kPropWeight), 0.5f);
  EXPECT_EQ(tool.ModifierList(kModifiersTilt).Count(), 0);  // not one of the tool's lists
  EXPECT_EQ(tool.headBuilds, builds + 1);
}

TEST(ToolBase, CatmullRomPassesThroughItsInnerPoints) {
  const FPoint p0{0, 0}, p1{1, 2}, p2{3, 3}, p3{4, 0};
  // Compared exactly, not within a tolerance: neighbouring segments share these points, and any
  // difference would leave a gap in the joined curve.
  EXPECT_EQ(CatmullRomPoint(p0, p1, p2, p3, 0.0f), p1);
  EXPECT_EQ(CatmullRomPoint(p0, p1, p2, p3, 1.0f), p2);
  // Midpoint: (-p0 + 9 p1 + 9 p2 - p3) / 16.
  const FPoint mid = CatmullRomPoint(p0, p1, p2, p3, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, (0 + 9 * 1 + 9 * 3 - 4) / 16.0f);
  EXPECT_FLOAT_EQ(mid.y, (0 + 9 * 2 + 9 * 3 - 0) / 16.0f);
}

TEST(ToolBase, StrokeBlendSelectsTheModesFunction) {
  CPaintCellMap map;
  struct Case {
    uint32_t mode;
    PaintBlendFunction expected;
  } cases[] = {
      {0, CompositeOver},    {26, CompositeOver},   {40, CompositeOver},  {1, BlendDarken},
      {7, BlendMultiply},    {25, BlendMultiply},   {8, BlendScreen},     {23, BlendScreen},
      {17, BlendLinearBurn}, {24, BlendLinearBurn}, {27, BlendAlphaBurn}, {9, BlendDissolve},
  };
  for (const Case& c : cases) {
    // Cleared for each case, since neighbouring rows expect the same function and a pointer left
    // from the row before would hide a call that sets nothing.
    map.Stroke().strokeBlend = nullptr;
    CToolBase::SelectStrokeBlend(&map, c.mode);
    EXPECT_EQ(map.Stroke().strokeBlend, c.expected) << c.mode;
  }
  CToolBase::SelectStrokeBlend(nullptr, 3);  // no map: nothing to do
}

TEST(ToolBase, ColourAndMetalComeFromTheEngine) {
  // Made before any fakes exist, so the first reads reach the default host. The same tool then
  // sees the fake engine's values, so it looks the host up at each call.
  CTestOil tool;
  CColourValue colour;
  colour.red = 0.5f;
  EXPECT_EQ(tool.GetPaintColour(&colour), &colour);
  EXPECT_EQ(colour.red, 0.0f);  // the default host: opaque black
  EXPECT_EQ(colour.alpha, 1.0f);
  EXPECT_EQ(tool.GetColourValue(), 0.0f);
  ToolFakes fakes;
  fakes.engine.colour.green = 0.75f;
  fakes.engine.metallic = 0.4f;
  EXPECT_EQ(tool.GetPaintColour(&colour)->green, 0.75f);
  EXPECT_EQ(tool.GetColourValue(), 0.4f);
  // The getter returns the pointer it was given, which allows the chained read above; null comes
  // back as null and nothing is written.
  EXPECT_EQ(tool.GetPaintColour(nullptr), nullptr);
}

}  // namespace
