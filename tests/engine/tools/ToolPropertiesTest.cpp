/*
 * Drives a test oil tool through its setters and its message handler and checks both its answers
 * and what it tells the fake engine, UI and script recorder. The fixture builds a fresh
 * initialised tool and fakes for each test; tests whose rows change the tool often make another
 * per row, while the fakes stay shared and are cleared between rows. Expected numbers lean on the
 * tool's starting state: pressure holds size at 1 and weight at 0.5, the wheel holds softness at
 * -0.5, and softness itself starts at 0.25.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ToolTestSupport.h"
#include "engine/cells/PaintMixing.h"
#include "support/ScopedAllocFailure.h"

namespace {

using namespace tooltest;

// Messages carry addresses as 64-bit integers, so the pointer goes through uintptr_t and is then
// widened. No length travels with it: the object must outlive the call and be as large as the
// message expects.
template <typename T>
uint64_t Ptr(T* p) {
  return reinterpret_cast<uintptr_t>(p);
}

class ToolProperties : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a half-initialised
  // tool.
  void SetUp() override { ASSERT_EQ(tool.Initialise(), 0); }
  // Declared before the tool, so the fakes are constructed first and destroyed last and are there
  // for the tool's whole life.
  ToolFakes fakes;
  CTestOil tool;
};

// The answer for a missing entry is -2, which lies outside the -1..1 range of real amounts. An
// unknown list index gets the same answer, even 0xFFFFFFFF.
TEST_F(ToolProperties, ModifierLookups) {
  struct Case {
    uint32_t list, id;
    float expected;
  } cases[] = {
      {kModifiersPressure, kPropWeight, 0.5f},     // held
      {kModifiersPressure, kPropSoftness, -2.0f},  // not in the list
      {kModifiersTwist, kPropWeight, -2.0f},       // empty list
      {4, kPropWeight, -2.0f},                     // no such list
      {0xFFFFFFFFu, kPropSize, -2.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(tool.GetModifierAmount(c.list, c.id), c.expected);
  // A stored 0 is still an entry: the lookup must answer 0 here, not -2.
  ASSERT_EQ(tool.SetModifierAmount(kModifiersPressure, kPropWeight, 0.0f), 0);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersPressure, kPropWeight), 0.0f);
}

TEST_F(ToolProperties, AmountChangesAreRecordedOnlyWhenTheyChangeSomething) {
  struct Case {
    uint32_t recording, clone;
    uint32_t list, id;
    float amount;
    int recorded;
    float stored;
  } cases[] = {
      {1, 0, kModifiersPressure, kPropWeight, 0.5f, 0, 0.5f},     // equal: unrecorded
      {1, 0, kModifiersPressure, kPropWeight, 0.8f, 1, 0.8f},     // changed while recording
      {0, 0, kModifiersPressure, kPropWeight, 0.8f, 0, 0.8f},     // not recording
      {1, 1, kModifiersPressure, kPropWeight, 0.8f, 0, 0.8f},     // a clone never records
      {1, 0, kModifiersPressure, kPropSoftness, 0.8f, 0, -2.0f},  // id not held: nothing
      {1, 0, kModifiersTilt, kPropWeight, 0.8f, 0, -2.0f},        // empty list: nothing
  };
  // Each row gets its own tool, because an amount stored by one row would decide whether the next
  // one counts as a change. The recorder is shared, so its effects are cleared. A set for an id
  // that is not held still returns 0; only the lookup shows that nothing was added.
  for (const Case& c : cases) {
    CTestOil t;
    ASSERT_EQ(t.Initialise(), 0);
    t.SetCloneIndex(c.clone);
    fakes.script.recording = c.recording;
    fakes.script.effects.clear();
    EXPECT_EQ(t.SetModifierAmount(c.list, c.id, c.amount), 0);
    EXPECT_EQ(t.GetModifierAmount(c.list, c.id), c.stored);
    ASSERT_EQ(static_cast<int>(fakes.script.effects.size()), c.recorded);
    if (c.recorded) {
      EXPECT_EQ(fakes.script.effects[0].list, c.list);
      EXPECT_EQ(fakes.script.effects[0].id, c.id);
      EXPECT_EQ(fakes.script.effects[0].amount, c.amount);
    }
  }
  EXPECT_EQ(tool.SetModifierAmount(4, kPropWeight, 0.1f), kStatusBadParameter);
  EXPECT_EQ(tool.SetModifierAmount(kModifiersPressure, kPropWeight, NAN), kStatusBadParameter);
  // Both refused calls left the starting amount alone.
  EXPECT_EQ(tool.GetModifierAmount(kModifiersPressure, kPropWeight), 0.5f);
}

TEST_F(ToolProperties, ModifierListsAreReplacedWholeOrNotAtAll) {
  const ToolModifier three[] = {{1, 0.1f}, {2, 0.2f}, {3, -0.3f}};
  ASSERT_EQ(tool.SetModifierList(kModifiersTwist, three, 3), 0);
  EXPECT_EQ(tool.ModifierList(kModifiersTwist).Count(), 3);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersTwist, 3), -0.3f);
  {
    // Only the failing call sits in this scope. The three entries set before must survive it,
    // which requires the new list to be allocated before the old one is given up.
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(tool.SetModifierList(kModifiersTwist, kPressureDefaults, 2), kStatusNoMemory);
  }
  EXPECT_EQ(tool.ModifierList(kModifiersTwist).Count(), 3);
  EXPECT_EQ(tool.GetModifierAmount(kModifiersTwist, 2), 0.2f);
  // Null with a count of 0 clears the list, while null with a count of 2 is refused below.
  ASSERT_EQ(tool.SetModifierList(kModifiersTwist, nullptr, 0), 0);
  EXPECT_EQ(tool.ModifierList(kModifiersTwist).Count(), 0);
  EXPECT_EQ(tool.ModifierList(kModifiersTwist).Data(), nullptr);
  EXPECT_EQ(tool.SetModifierList(4, three, 3), kStatusBadParameter);
  EXPECT_EQ(tool.SetModifierList(kModifiersTwist, nullptr, 2), kStatusBadParameter);
}

// The rows fit this rule: a positive amount gives amount x wheel, a negative one gives 1 + amount
// x wheel, so 0.6 at 0.5 gives 0.3 and -0.5 at 0.5 gives 0.75. The result is held to 0..1, and
// values very near an end snap to it: 0.01 x 0.5 = 0.005 becomes 0, and 0.995 becomes 1.
TEST_F(ToolProperties, WheelModifiersMapTheWheelIntoTheirProperties) {
  struct Case {
    float amount, wheel;
    float value;
  } cases[] = {
      {-0.5f, 0.5f, 0.75f},  {0.01f, 0.5f, 0.0f}, {0.6f, 0.5f, 0.3f},  {1.0f, 0.995f, 1.0f},
      {-1.0f, 0.995f, 0.0f}, {0.5f, 3.0f, 1.0f},  {-0.5f, 4.0f, 0.0f},
  };
  for (const Case& c : cases) {
    fakes.engineTarget.heard.clear();
    const ToolModifier entry[] = {{kPropSoftness, c.amount}};
    ASSERT_EQ(tool.SetModifierList(kModifiersWheel, entry, 1), 0);
    tool.ApplyLivePenValue(c.wheel);
    // Outside a stroke one entry makes exactly two messages, the property first and the settings
    // notice after it, and nothing is left pending.
    ASSERT_EQ(fakes.engineTarget.heard.size(), 2u) << c.amount << " " << c.wheel;
    const HeardMessage& set = fakes.engineTarget.heard[0];
    EXPECT_EQ(set.id, kMsgPropertyNotify);
    EXPECT_EQ(set.flag, 1);
    EXPECT_EQ(set.property.propertyId, kPropSoftness);
    EXPECT_FLOAT_EQ(set.property.value, c.value) << c.amount << " " << c.wheel;
    EXPECT_EQ(fakes.engineTarget.heard[1].id, kMsgToolSettingsChanged);
    EXPECT_EQ(tool.GetEngineChangePending(), 0u);
  }
}

TEST_F(ToolProperties, WheelDuringAStrokeAndOnAClone) {
  const ToolModifier entries[] = {{kPropSoftness, -0.5f}, {kPropRough, 0.0f}, {kPropWeight, -2.0f}};
  ASSERT_EQ(tool.SetModifierList(kModifiersWheel, entries, 3), 0);
  // Amounts 0 and -2 are skipped; during a stroke the settings notice waits for its end.
  tool.SetStrokeActive(1);
  tool.ApplyLivePenValue(0.5f);
  ASSERT_EQ(fakes.engineTarget.heard.size(), 1u);
  EXPECT_EQ(fakes.engineTarget.heard[0].id, kMsgPropertyNotify);
  EXPECT_EQ(tool.GetEngineChangePending(), 1u);
  tool.SetStrokeActive(0);
  tool.ApplyLivePenValue(0.5f);
  // The heard messages were not cleared after the stroke, so this count of 1 spans both calls: the
  // one during the stroke added no notice.
  EXPECT_EQ(fakes.engineTarget.Count(kMsgToolSettingsChanged), 1);
  // A clone sets its own property and tells nobody.
  CTestOil clone;
  ASSERT_EQ(clone.Initialise(), 0);
  clone.SetCloneIndex(1);
  fakes.engineTarget.heard.clear();
  // The clone works from its own starting wheel list, not the three entries given to the other
  // tool: 1 - 0.5 x 0.5 = 0.75.
  clone.ApplyLivePenValue(0.5f);
  EXPECT_TRUE(fakes.engineTarget.heard.empty());
  EXPECT_FLOAT_EQ(clone.softness, 0.75f);
}

// Only the notify message may raise a user notice, and not for the size. A clone stays silent
// while the engine reports 2 copies but speaks when it reports 1. A refused value leaves softness
// at its starting 0.25.
TEST_F(ToolProperties, PropertyMessages) {
  struct Case {
    uint32_t message;
    uint32_t id;
    float value;
    uint32_t clone;
    int32_t copies;
    int64_t result;
    int userNotices;
    float softness;  // after
  } cases[] = {
      {kMsgPropertyNotify, kPropSoftness, 0.6f, 0, 1, 0, 1, 0.6f},
      {kMsgPropertyNotify, kPropSize, 0.5f, 0, 1, 0, 0, 0.25f},     // the size: no notice
      {kMsgPropertyNotify, kPropSoftness, 0.6f, 1, 2, 0, 0, 0.6f},  // a silent clone
      {kMsgPropertyNotify, kPropSoftness, 0.6f, 1, 1, 0, 1, 0.6f},  // a clone alone speaks
      {kMsgProperty, kPropSoftness, 0.4f, 0, 1, 0, 0, 0.4f},
      {kMsgPropertyScript, kPropSoftness, 0.4f, 0, 1, 0, 0, 0.4f},
      // Sliders are held to 0..1, as the panels send them; values that are not numbers refused.
      {kMsgProperty, kPropSoftness, 1.5f, 0, 1, 0, 0, 1.0f},
      {kMsgProperty, kPropSoftness, -1e6f, 0, 1, 0, 0, 0.0f},
      {kMsgProperty, kPropSoftness, NAN, 0, 1, kStatusBadParameter, 0, 0.25f},
      {kMsgPropertyNotify, kPropSoftness, INFINITY, 0, 1, kStatusBadParameter, 0, 0.25f},
  };
  for (const Case& c : cases) {
    CTestOil t;
    ASSERT_EQ(t.Initialise(), 0);
    t.SetCloneIndex(c.clone);
    fakes.engine.copies = c.copies;
    fakes.ui.heard.clear();
    ToolPropertyValue value{c.id, c.value};
    EXPECT_EQ(t.HandleMessage(c.message, 0, Ptr(&value), 1), c.result) << c.message << " " << c.id;
    EXPECT_EQ(fakes.ui.Count(kMsgUserChangedSettings), c.userNotices) << c.message << " " << c.id;
    EXPECT_FLOAT_EQ(t.softness, c.softness);
    EXPECT_TRUE(t.toolMessages.empty());  // sets return straight away
  }
  // Gets answer the value and go on to the tool's own handler.
  tool.softness = 0.3f;
  for (uint32_t message : {kMsgPropertyNotify, kMsgProperty, kMsgPropertyScript}) {
    // The odd starting value proves that the answer was written into the caller's data.
    ToolPropertyValue value{kPropSoftness, -9.0f};
    EXPECT_EQ(tool.HandleMessage(message, 0, Ptr(&value), 0), 0);
    EXPECT_EQ(value.value, 0.3f);
  }
  EXPECT_EQ(tool.toolMessages.size(), 3u);
  // A flag is not a slider: any non-zero value sets it; the weight is held to 0..1.
  ToolPropertyValue rough{kPropRough, 5.0f}, weight{kPropWeight, 1e6f};
  EXPECT_EQ(tool.HandleMessage(kMsgProperty, 0, Ptr(&rough), 1), 0);
  EXPECT_EQ(tool.HandleMessage(kMsgProperty, 0, Ptr(&weight), 1), 0);
  EXPECT_TRUE(tool.rough);
  EXPECT_EQ(tool.GetWeight(), 1.0f);
}

// During playback the incoming size is divided by the script's scale and both factors are then
// held to their ranges: 3 / 2 = 1.5, and 1.5 x 2 gives 3 again. The tool's own property setter is
// not reached.
TEST_F(ToolProperties, SizeDuringScriptPlaybackIsScaled) {
  fakes.script.playing = true;
  fakes.script.playbackScale = 2.0f;
  ToolPropertyValue size{kPropSize, 3.0f};
  EXPECT_EQ(tool.HandleMessage(kMsgPropertyNotify, 0, Ptr(&size), 1), 0);
  EXPECT_FLOAT_EQ(tool.GetScaledSize(), 3.0f);  // clamp(1.5) x clamp(2)
  EXPECT_EQ(tool.propertySets, 0);
  size.value = NAN;
  EXPECT_EQ(tool.HandleMessage(kMsgPropertyNotify, 0, Ptr(&size), 1), kStatusBadParameter);
  EXPECT_FLOAT_EQ(tool.GetScaledSize(), 3.0f);
}

TEST_F(ToolProperties, SizeMinMaxAndListMessages) {
  float value = -1.0f;
  EXPECT_EQ(tool.HandleMessage(kMsgMinSize, 0, Ptr(&value), 0), 0);
  EXPECT_EQ(value, 2.0f);
  EXPECT_EQ(tool.HandleMessage(kMsgMaxSize, 0, Ptr(&value), 1), 0);  // set or get alike
  EXPECT_EQ(value, 60.0f);
  value = 4.0f;
  EXPECT_EQ(tool.HandleMessage(kMsgToolSize, 0, Ptr(&value), 1), 0);
  value = 0.0f;
  EXPECT_EQ(tool.HandleMessage(kMsgToolSize, 0, Ptr(&value), 0), 0);
  EXPECT_EQ(value, 4.0f);
  value = NAN;
  EXPECT_EQ(tool.HandleMessage(kMsgToolSize, 0, Ptr(&value), 1), kStatusBadParameter);
  EXPECT_EQ(tool.GetScaledSize(), 4.0f);
  // Five messages were sent but four reached the tool's own handler: the refused NaN size stopped
  // before it.
  EXPECT_EQ(tool.toolMessages.size(), 4u);

  // The list goes straight back; the tool's own handler never sees the message.
  gCArray<CToolProperty*> list;
  EXPECT_EQ(tool.HandleMessage(kMsgPropertyList, 0, Ptr(&list), 0), 0);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[3]->propertyId, kPropSize);
  EXPECT_EQ(list[3]->valueType, kPropertySize);
  // The entries of an answered list belong to the caller, who must delete them.
  for (CToolProperty* p : list) delete p;
  EXPECT_EQ(tool.toolMessages.size(), 4u);
  EXPECT_EQ(tool.HasProperty(kPropRough), 1u);
  EXPECT_EQ(tool.HasProperty(3000000099u), 0u);
  {
    // With no memory even a held property is answered with 0, so a 0 is not proof that the tool
    // lacks it.
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(tool.HasProperty(kPropRough), 0u);
  }
}

TEST_F(ToolProperties, ResetHeadAndPaletteMessages) {
  tool.SetWeight(0.9f);
  EXPECT_EQ(tool.HandleMessage(kMsgResetTool, 0, 0, 1), 0);
  EXPECT_EQ(tool.GetWeight(), 0.5f);
  EXPECT_EQ(fakes.ui.Count(kMsgUserChangedSettings), 1);

  for (uint32_t message : {kMsgHeadDirty, kMsgHeadDirtyPalette}) {
    CTestOil t;
    EXPECT_EQ(t.GetHeadDirty(), 0u);
    EXPECT_EQ(t.HandleMessage(message, 0, 0, 1), 0);
    EXPECT_EQ(t.GetHeadDirty(), 1u);
    EXPECT_EQ(t.toolMessages.size(), 1u);
  }

  // The palette is set up by a free function, not by the tool, so it outlives this test. It is
  // initialised again at the end so that later tests do not meet these numbered colours.
  InitPaintMixPalette();
  uint32_t colours[kReferenceColourCount];
  for (uint32_t i = 0; i < kReferenceColourCount; ++i) colours[i] = 0xFF000000u | i;
  EXPECT_EQ(tool.HandleMessage(kMsgPaintMixPalette, 0, Ptr(colours), 1), 0);
  uint32_t read[kReferenceColourCount] = {};
  EXPECT_EQ(tool.HandleMessage(kMsgPaintMixPalette, 0, Ptr(read), 0), 0);
  EXPECT_EQ(read[4], 0xFF000004u);
  uint32_t on = 1, now = 0;
  EXPECT_EQ(tool.HandleMessage(kMsgRealBlending, 0, Ptr(&on), 1), 0);
  EXPECT_EQ(tool.HandleMessage(kMsgRealBlending, 0, Ptr(&now), 0), 0);
  EXPECT_EQ(now, 1u);
  InitPaintMixPalette();
}

// The 7.0 in the data shows whether a get wrote its answer. A message naming another tool returns
// 0, yet changes neither the data nor the list.
TEST_F(ToolProperties, ModifierMessage) {
  struct Case {
    uint32_t toolId, list, id;
    float amount;
    int32_t isSet;
    int64_t result;
    float answered;  // the amount in the data afterwards
    float stored;    // the list's amount for the id afterwards
  } cases[] = {
      {kToolOilPaint, 0, kPropWeight, 7.0f, 0, 0, 0.5f, 0.5f},
      {kToolOilPaint, 0, kPropSoftness, 7.0f, 0, 0, -2.0f, -2.0f},
      {kToolOilPaint, 0, kPropWeight, -0.4f, 1, 0, -0.4f, -0.4f},
      {kToolFill, 0, kPropWeight, 7.0f, 0, 0, 7.0f, 0.5f},  // another tool's: untouched
      {kToolFill, 0, kPropWeight, -0.4f, 1, 0, -0.4f, 0.5f},
      {kToolOilPaint, 4, kPropWeight, 0.1f, 1, kStatusBadParameter, 0.1f, 0.5f},
      {kToolOilPaint, 0x80000000u, kPropWeight, 0.1f, 0, kStatusBadParameter, 0.1f, 0.5f},
  };
  for (const Case& c : cases) {
    CTestOil t;
    ASSERT_EQ(t.Initialise(), 0);
    ToolModifierValue value{c.toolId, c.list, c.id, c.amount};
    EXPECT_EQ(t.HandleMessage(kMsgModifierAmount, 0, Ptr(&value), c.isSet), c.result);
    EXPECT_EQ(value.amount, c.answered) << c.toolId << " " << c.list;
    // List 0 is read even for the rows with a bad index, to show that a refused set did not land
    // there.
    EXPECT_EQ(t.GetModifierAmount(0, c.id), c.stored) << c.toolId << " " << c.list;
  }
}

}  // namespace
