/*
 * Pins down the palette knife from its property lists and saved block to the cells that whole
 * strokes leave. The direct tests build the fakes first and then a probe that writes the stroke
 * fields itself, so one pen state can be staged without playing a stroke. Pressure and segment
 * count take effect through ApplyModifiers, which therefore runs after they are set and before
 * strength is read or paint is moved. The golden tests go through CPaletteKnifeNew::Make instead:
 * a set-up function sizes and loads the tool, or stripes the bench, and the resulting layer is
 * compared by hash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ToolStrokeScripts.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/brushes/Smudge.h"
#include "framework/core/gCMemFile.h"

namespace {

using toolbench::ToolBench;
using tooltest::ToolFakes;

// The knife with the stroke fields the pen events drive opened to the tests.
class CPaletteKnifeProbe final : public CPaletteKnifeNew {
 public:
  CPaletteKnifeProbe() { (void)Initialise(); }  // installs three lists: cannot fail
  // A count of 0 stands for the first segment, where angle and strength are taken as they are; a
  // higher count lets the angle smooth from its previous value.
  void SetSegments(uint32_t count) { segmentCount_ = count; }
  // Takes effect at the next ApplyModifiers call; until then GetStrength still answers for the
  // earlier pressure.
  void SetPressures(float now, float before) {
    currentState_.head.pen.pressure = now;
    previousState_.head.pen.pressure = before;
  }
  void SetTwist(float twist) { currentState_.head.pen.twist = twist; }
  void SetSmoothedAngle(float a) { smoothedAngle_ = a; }
  void SetPhase(SegmentPhase phase) { segmentPhase_ = phase; }
  // A range of [0, 0] on both states makes the grain flat, so what a dab does to a cell does not
  // depend on the canvas texture.
  void SetGrainRanges() {
    currentState_.grainRange[0] = previousState_.grainRange[0] = 0;
    currentState_.grainRange[1] = previousState_.grainRange[1] = 0;
  }
  // Both states get the same entry in every slot, so the outcome does not hang on which slot or
  // which of the two states a dab reads.
  void FillLoad(const PaintLoadEntry& e) {
    for (PaintLoadEntry& x : currentState_.load) x = e;
    for (PaintLoadEntry& x : previousState_.load) x = e;
  }
};

// Returns the ids in list order. The caller owns the properties that GetPropertyList hands out, so
// each one is deleted here once its id is copied. The status is checked with EXPECT because ASSERT
// returns without a value and will not compile in a function that returns one.
std::vector<uint32_t> KnifePropertyIds(CToolBase& tool) {
  gCArray<CToolProperty*> list;
  EXPECT_EQ(tool.GetPropertyList(&list), kStatusOk);
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < list.Count(); ++i) {
    ids.push_back(list[i]->propertyId);
    delete list[i];
  }
  return ids;
}

TEST(PaletteKnife, PropertiesFollowTheMode) {
  // Declared before the knife, so the fakes are in place when it is constructed and outlive it.
  ToolFakes fakes;
  CPaletteKnifeProbe knife;
  EXPECT_EQ(knife.GetToolId(), static_cast<uint32_t>(kToolPaletteKnife));
  const struct {
    float mode;
    uint32_t fixedAngle;
    std::vector<uint32_t> ids;
  } cases[] = {
      {0.0f,
       0,
       {kPropKnifeMode, kPropWeight, kPropLoading, kPropAutoClean, kPropFixedHeadAngle, kPropSize}},
      {1.0f,
       1,
       {kPropKnifeMode, kPropWeight, kPropLoading, kPropAutoClean, kPropFixedHeadAngle,
        kPropHeadAngle, kPropSize}},
      {2.0f, 0, {kPropKnifeMode, kPropWeight, kPropSmearCarry, kPropSize}},
      {3.0f, 0, {kPropKnifeMode, kPropWeight, kPropBlurAmount, kPropSize}},
      {4.0f,
       0,
       {kPropKnifeMode, kPropWeight, kPropEdgeSoftness, kPropBlobSize, kPropBlobShape,
        kPropBlobSoftness, kPropBlobTravel, kPropSize}},
  };
  // One knife runs through all rows, so each row sets both the mode and the fixed-angle switch;
  // otherwise the 1 from the second row would carry over into the later ones.
  for (const auto& c : cases) {
    ASSERT_EQ(knife.SetProperty(kPropKnifeMode, c.mode), kStatusOk);
    ASSERT_EQ(knife.SetProperty(kPropFixedHeadAngle, static_cast<float>(c.fixedAngle)), kStatusOk);
    // Comparing vectors checks the order as well as the content: the mode comes first, the size
    // last, and the head angle appears just in the row that fixes it.
    EXPECT_EQ(KnifePropertyIds(knife), c.ids) << c.mode;
  }
  // Modifier lists: pressure drives the strength; the wheel the smear carry, blob shape, blur.
  EXPECT_EQ(knife.ModifierList(kModifiersPressure).Count(), 6);
  EXPECT_EQ(knife.GetModifierAmount(kModifiersPressure, kPropWeight), 1.0f);
  EXPECT_EQ(knife.ModifierList(kModifiersWheel).Count(), 10);
  EXPECT_EQ(knife.GetModifierAmount(kModifiersWheel, kPropBlobShape), 1.0f);
  // At a twist amount of 1 the pen's twist is added in full to the head angle; the mirrored-angle
  // test counts on this when 0.1 and a twist of 0.25 give 0.35.
  EXPECT_EQ(knife.GetModifierAmount(kModifiersTwist, kPropHeadAngle), 1.0f);
}

TEST(PaletteKnife, ModeDrivesTheOperations) {
  ToolFakes fakes;
  CPaletteKnifeProbe knife;
  const struct {
    float mode;
    float spacing;  // at size 50
    uint32_t pickup, still, suppress;
    float minSize, factor;
  } cases[] = {
      {0.0f, 3.0f, 1, 0, 0, 4.0f, 0.1f}, {1.0f, 3.0f, 1, 0, 0, 4.0f, 0.1f},
      {2.0f, 4.0f, 0, 1, 1, 3.0f, 1.0f}, {3.0f, 4.0f, 0, 1, 0, 3.0f, 1.0f},
      {4.0f, 4.0f, 0, 1, 0, 3.0f, 1.0f},
  };
  // The two blade modes pick paint up and do nothing while the pen rests; the three smudge modes
  // are the reverse. Suppressing still steps belongs to mode 2 alone, so it cannot be derived from
  // PaintsWhenStill.
  for (const auto& c : cases) {
    ASSERT_EQ(knife.SetProperty(kPropKnifeMode, c.mode), kStatusOk);
    EXPECT_FLOAT_EQ(knife.GetDabSpacing(50.0f), c.spacing) << c.mode;
    EXPECT_EQ(knife.UsesPickup(), c.pickup);
    EXPECT_EQ(knife.PaintsWhenStill(), c.still);
    EXPECT_EQ(knife.SuppressStillSteps(), c.suppress);
    EXPECT_EQ(knife.GetMinSize(), c.minSize);
    EXPECT_EQ(knife.GetSegmentFactor(), c.factor);
  }
  // Property values clamp into the five modes.
  const struct {
    float set;
    float read;
  } clamps[] = {{7.6f, 4.0f}, {-3.0f, 0.0f}, {1.4f, 1.0f}, {2.5f, 3.0f}};
  // The value is rounded to a whole mode and held to 0..4: 1.4 reads back as 1, 2.5 goes up to 3,
  // 7.6 stops at 4 and -3 at 0.
  for (const auto& c : clamps) {
    ASSERT_EQ(knife.SetProperty(kPropKnifeMode, c.set), kStatusOk);
    EXPECT_EQ(knife.GetProperty(kPropKnifeMode), c.read) << c.set;
  }
}

// Appends the word low byte first whatever the host's byte order: 0x01020304 goes in as 04 03 02
// 01.
void KnifeWord(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the float's bit pattern instead of converting its value, so a NaN reaches the reader as a
// NaN.
void KnifeReal(std::vector<uint8_t>& b, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  KnifeWord(b, bits);
}

TEST(PaletteKnife, OwnBlockRoundTripsAndClampsOnRead) {
  ToolFakes fakes;
  CPaletteKnifeProbe knife;
  ASSERT_EQ(knife.SetProperty(kPropKnifeMode, 3.0f), kStatusOk);
  ASSERT_EQ(knife.SetProperty(kPropBlobTravel, 0.3f), kStatusOk);
  ASSERT_EQ(knife.SetProperty(kPropLoading, 0.7f), kStatusOk);
  ASSERT_EQ(knife.SetProperty(kPropHeadAngle, 0.25f), kStatusOk);
  gCMemFile out;
  ASSERT_EQ(knife.WriteOwnSettings(&out), kStatusOk);
  // Twelve fields of four bytes each. A field added to the block changes this size, and the length
  // passed to the reader below has to follow.
  EXPECT_EQ(out.GetSize(), 48u);
  CPaletteKnifeProbe copy;
  // Writing leaves the position at the end of the file, so it must go back to the start before the
  // copy can read.
  ASSERT_EQ(out.Seek(0), kStatusOk);
  ASSERT_EQ(copy.ReadOwnSettings(&out, 48), kStatusOk);
  for (uint32_t id : {kPropKnifeMode, kPropBlobTravel, kPropLoading, kPropHeadAngle, kPropAutoClean,
                      kPropBlurAmount, kPropSmearCarry})
    EXPECT_EQ(copy.GetProperty(id), knife.GetProperty(id)) << id;

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    int32_t mode;
    uint32_t length;  // bytes of the block the reader is told of
    float blur;
    uint32_t expectMode;
    float expectBlur, expectCarry;
  } rows[] = {
      {-3, 8, 0.4f, 1, 0.4f, 0.2f},  // negative mode reads as 1; carry missing keeps its value
      {9, 8, 2.0f, 4, 1.0f, 0.2f},   // past the end reads as 4; floats clamp
      {2, 8, nan, 2, 0.0f, 0.2f},    // NaN reads as 0
      {2, 4, 0.9f, 2, 0.1f, 0.2f},   // only the mode: the rest keeps its values
  };
  // A fresh reader for each row, so that a field which was not read shows its default (blur 0.1,
  // carry 0.2) and not a value from the row before.
  for (const auto& r : rows) {
    CPaletteKnifeProbe reader;
    std::vector<uint8_t> block;
    KnifeWord(block, static_cast<uint32_t>(r.mode));
    KnifeReal(block, r.blur);
    // The carry is in the file, but the rows announce 8 bytes at most. Reading 0.6 here would mean
    // that the reader went by the file's size and not by the length it was given.
    KnifeReal(block, 0.6f);
    gCMemFile in;
    ASSERT_EQ(in.WriteBytes(block.data(), block.size()), kStatusOk);
    ASSERT_EQ(in.Seek(0), kStatusOk);
    ASSERT_EQ(reader.ReadOwnSettings(&in, r.length), kStatusOk);
    // The block treats a negative mode differently from SetProperty: -3 becomes 1 here, while the
    // property call turns it into 0.
    EXPECT_EQ(reader.GetMode(), r.expectMode) << r.mode;
    EXPECT_EQ(reader.GetProperty(kPropBlurAmount), r.expectBlur) << r.mode;
    EXPECT_EQ(reader.GetProperty(kPropSmearCarry), r.expectCarry) << r.mode;
  }
  // A block cut inside a group is an error, the fields read so far kept.
  std::vector<uint8_t> cut;
  KnifeWord(cut, 2);
  KnifeReal(cut, 0.3f);
  gCMemFile in;
  ASSERT_EQ(in.WriteBytes(cut.data(), cut.size()), kStatusOk);
  ASSERT_EQ(in.Seek(0), kStatusOk);
  CPaletteKnifeProbe reader;
  // 48 bytes are announced but only 8 exist, so the read fails at the third word. The blur before
  // it has already been stored and stays.
  EXPECT_NE(reader.ReadOwnSettings(&in, 48), kStatusOk);
  EXPECT_EQ(reader.GetProperty(kPropBlurAmount), 0.3f);
}

TEST(PaletteKnife, MirroredAngleSmoothsThroughTheNearSide) {
  ToolFakes fakes;
  CPaletteKnifeProbe knife;
  ASSERT_EQ(knife.SetProperty(kPropHeadAngle, 0.1f), kStatusOk);
  knife.SetTwist(0.0f);
  knife.SetSegments(0);
  EXPECT_NEAR(knife.GetMirroredValue(), 0.1f, 1e-6f);  // first segment: no smoothing
  knife.SetSegments(3);
  knife.SetSmoothedAngle(0.9f);
  // 0.1 lies nearer to 0.9 through 1.0: it moves a fifth of the way up, to 0.94.
  EXPECT_NEAR(knife.GetMirroredValue(), 0.94f, 1e-5f);
  // GetMirroredValue also stores its result as the new smoothed angle, so past the first segment
  // each call is a further step and not a plain read.
  EXPECT_NEAR(knife.GetSmoothedAngle(), 0.94f, 1e-5f);
  // The twist adds to the angle through list 2.
  knife.SetSegments(0);
  knife.SetTwist(0.25f);
  EXPECT_NEAR(knife.GetMirroredValue(), 0.35f, 1e-6f);
  // A mirrored copy reads the angle reversed.
  fakes.engine.copies = 2;
  fakes.engine.type = 0;
  // With two mirrored copies, index 1 is the reversed one: 0.1 becomes 1 - 0.1 = 0.9.
  knife.SetCloneIndex(1);
  knife.SetTwist(0.0f);
  EXPECT_NEAR(knife.GetMirroredValue(), 0.9f, 1e-6f);
  // The smudge modes read the head angle itself.
  ASSERT_EQ(knife.SetProperty(kPropKnifeMode, 2.0f), kStatusOk);
  knife.SetCloneIndex(0);
  // A twist of 0.5 would give 0.6 if this mode still added it; the expected 0.1 shows that it does
  // not.
  knife.SetTwist(0.5f);
  EXPECT_NEAR(knife.GetMirroredValue(), 0.1f, 1e-6f);
}

TEST(PaletteKnife, BladeEdgeProfileFollowsTheSymmetry) {
  ToolFakes fakes;
  fakes.engine.copies = 2;
  fakes.engine.type = kSymmetryRadial;
  CPaletteKnifeProbe knife;
  knife.SetCloneIndex(1);
  ASSERT_EQ(knife.SetProperty(kPropKnifeMode, 1.0f), kStatusOk);
  EXPECT_NEAR(knife.HeadProfileAt(0, 1), 0.95f, 1e-6f);  // radial copies are not mirrored
  EXPECT_LT(knife.HeadProfileAt(119, 1), 0.02f);
  EXPECT_NEAR(knife.HeadProfileAt(0, 0), 0.0f, 1e-6f);

  fakes.engine.type = 0;  // the symmetry turns to mirrors: the next sample rebuilds the head
  // The message only marks the head as stale; its profile changes when ApplyModifiers runs. The
  // return value is 0 whether or not a rebuild was requested, so it tells the caller nothing about
  // that.
  EXPECT_EQ(knife.HandleToolMessage(0xFF00116Au, 0, 0, 1), 0);
  EXPECT_EQ(knife.GetRebuildPending(), 1u);
  knife.SetPressures(1.0f, 1.0f);
  knife.ApplyModifiers();
  EXPECT_EQ(knife.GetRebuildPending(), 0u);
  // The 0.95 that stood at column 0 under radial symmetry now stands at column 119: the mirrored
  // copy carries its blade edge on the other side.
  EXPECT_NEAR(knife.HeadProfileAt(119, 1), 0.95f, 1e-6f);
  EXPECT_GT(knife.HeadProfileAt(0, 0), 0.9f);

  // Reading (set flag 0) or another mode asks for nothing.
  EXPECT_EQ(knife.HandleToolMessage(0xFF00116Bu, 0, 0, 0), 0);
  ASSERT_EQ(knife.SetProperty(kPropKnifeMode, 0.0f), kStatusOk);
  EXPECT_EQ(knife.HandleToolMessage(0xFF00116Cu, 0, 0, 1), 0);
  EXPECT_EQ(knife.GetRebuildPending(), 0u);
}

// A thick wet cell feeds the reservoir far past its 16 bits: it fills up instead of wrapping.
TEST(PaletteKnife, ReservoirSaturatesAndPressureZeroReleasesNothing) {
  ToolFakes fakes;
  CPaletteKnifeProbe knife;
  knife.SetPressures(1.0f, 1.0f);
  knife.SetSegments(1);
  knife.ApplyModifiers();
  // The entry starts with 100 in reserve and no paint released, so the full reserve checked below
  // must come from the cell.
  PaintLoadEntry e{0xFF202020u, 0, 100, 250, 0};
  PaintCell thick{0xFFC02020u, 65535, 0x11, 0};
  knife.ExchangePaint(&thick, &e, 60);
  EXPECT_EQ(e.reserve, 65535u);
  EXPECT_GT(e.amount, 0u);

  knife.SetPressures(0.0f, 0.0f);
  knife.ApplyModifiers();
  // Exactly 0 although the count is 1 and the pressure before was full: no remainder of the
  // earlier strength is blended in.
  EXPECT_EQ(knife.GetStrength(), 0.0f);
  PaintLoadEntry full{0xFF2060C0u, 0, 5000, 250, 0};
  // A null cell is accepted: there is nothing to pick up, and the call works on the load entry
  // alone.
  knife.ExchangePaint(nullptr, &full, 0);
  EXPECT_EQ(full.amount, 0u);      // nothing released
  EXPECT_EQ(full.reserve, 5000u);  // nothing lost either
}

TEST(PaletteKnife, PressureZeroScrapesNothing) {
  ToolFakes fakes;
  // The same dab runs at no pressure and at full pressure. The second run is the control: it shows
  // that the dab does reach the cell, so an unchanged amount in the first is due to the pressure.
  for (const float pressure : {0.0f, 1.0f}) {
    CPaletteKnifeProbe knife;
    knife.SetPressures(pressure, pressure);
    knife.SetSegments(0);  // the first segment: both strengths from this pressure
    knife.ApplyModifiers();
    // Raised only after ApplyModifiers has set the strengths, so the dab runs as a later segment
    // without the strengths being worked out again.
    knife.SetSegments(1);
    knife.SetPhase(kPhaseMiddle);
    knife.SetGrainRanges();
    knife.FillLoad(PaintLoadEntry{0xFF2060C0u, 0, 0, 250, 0});  // colour, no paint to lay
    PaintCell cell{0xFFC02020u, 3000, 0x11, 0};
    const float place[2] = {0.5f, 0.5f};
    knife.Dab(&cell, 0, place, 20.0f, 256);
    if (pressure == 0.0f)
      EXPECT_EQ(cell.amount, 3000u);
    else
      EXPECT_LT(cell.amount, 3000u);  // full pressure scrapes the wet paint
  }
  // A cell without the wet mark is never scraped.
  CPaletteKnifeProbe knife;
  knife.SetPressures(1.0f, 1.0f);
  knife.SetSegments(1);
  knife.ApplyModifiers();
  knife.SetPhase(kPhaseMiddle);
  knife.SetGrainRanges();
  knife.FillLoad(PaintLoadEntry{0xFF2060C0u, 0, 0, 250, 0});
  // The surface differs from the wet cell above in its lowest bit alone, 0x10 against 0x11, and
  // that bit is the wet mark.
  PaintCell dry{0xFFC02020u, 3000, 0x10, 0};
  const float place[2] = {0.5f, 0.5f};
  knife.Dab(&dry, 0, place, 20.0f, 256);
  EXPECT_EQ(dry.amount, 3000u);
}

TEST(PaletteKnife, ResetPaintLoadFillsOrEmptiesTheLoad) {
  ToolFakes fakes;
  fakes.engine.colour.red = 0.2f;
  fakes.engine.colour.blue = 0.6f;
  CPaletteKnifeProbe knife;
  // Values other than zero in every field, so an entry that the reset skipped would show up.
  knife.FillLoad(PaintLoadEntry{0xFF112233u, 7, 9, 8, 3});
  knife.ResetPaintLoad();  // paint amount 0, auto-clean on: the knife starts empty
  EXPECT_EQ(knife.PaintLoad()[10].colour, 0u);
  EXPECT_EQ(knife.PaintLoad()[10].reserve, 0u);
  ASSERT_EQ(knife.SetProperty(kPropLoading, 0.5f), kStatusOk);
  knife.ResetPaintLoad();
  // A loading of 0.5 puts 2500 into the reserve. The amount stays 0, because paint moves from the
  // reserve into it only when the knife exchanges paint with a cell.
  EXPECT_EQ(knife.PaintLoad()[10].reserve, 2500u);
  EXPECT_EQ(knife.PaintLoad()[10].amount, 0u);
  EXPECT_EQ(knife.PaintLoad()[10].value, 250u);
  // A filled load has an opaque colour, whereas the emptied one above has colour 0, its alpha
  // included.
  EXPECT_EQ(knife.PaintLoad()[10].colour >> 24, 255u);
}

// Every setting of the knife back to its default, the paint amount among them; the size stays.
TEST(PaletteKnife, ResetToDefaultsRestoresEverySettingButTheSize) {
  ToolFakes fakes;
  CPaletteKnifeProbe knife;
  const struct {
    uint32_t id;
    float changed, reset;
  } rows[] = {
      {kPropKnifeMode, 3.0f, 0.0f},      {kPropWeight, 0.9f, 0.5f},
      {kPropLoading, 0.7f, 0.0f},        {kPropAutoClean, 0.0f, 1.0f},
      {kPropFixedHeadAngle, 1.0f, 0.0f}, {kPropHeadAngle, 0.3f, 0.0f},
      {kPropBlurAmount, 0.6f, 0.1f},     {kPropSmearCarry, 0.8f, 0.2f},
      {kPropEdgeSoftness, 0.25f, 1.0f},  {kPropBlobSize, 0.9f, 0.5f},
      {kPropBlobShape, 0.4f, 0.0f},      {kPropBlobSoftness, 0.1f, 0.5f},
      {kPropBlobTravel, 0.05f, 0.5f},
  };
  // All settings are changed before the single reset. The mode is already 3 from the first row, so
  // this also shows that settings which that mode does not list can still be written and read.
  for (const auto& row : rows) {
    ASSERT_EQ(knife.SetProperty(row.id, row.changed), kStatusOk);
    // Guards the check after the reset: a setting that ignored the change would still hold its
    // default and appear to have been restored.
    ASSERT_FLOAT_EQ(knife.GetProperty(row.id), row.changed) << row.id;
  }
  knife.SetSize(0.37f);
  const float size = knife.GetProperty(kPropSize);
  ASSERT_EQ(knife.ResetToDefaults(), kStatusOk);
  for (const auto& row : rows) EXPECT_FLOAT_EQ(knife.GetProperty(row.id), row.reset) << row.id;
  EXPECT_EQ(knife.GetProperty(kPropSize), size);
}

// Loading has to be set because its default of 0 starts the knife empty. The bench parameter goes
// unused but is part of the set-up function's signature.
void LoadedBlade(CToolBase& tool, ToolBench&) {
  tool.SetSize(0.2f);
  (void)tool.SetProperty(kPropLoading, 0.6f);
}
// Builds on the blade's set-up, so the two sets of golden hashes differ in the mode alone.
void LoadedEdge(CToolBase& tool, ToolBench& bench) {
  LoadedBlade(tool, bench);
  (void)tool.SetProperty(kPropKnifeMode, 1.0f);
}

// Stripes of wet paint for the smudge modes to move. A tap moves none: the third hash repeats
// the second.
void StripedKnife(CToolBase& tool, ToolBench& bench, float mode) {
  // Bands five cells wide, starting every 12 columns, leave bare gaps for paint to move into.
  // Adding x to the colour makes each band distinct, so the hash also shows which band the paint
  // came from.
  for (int32_t y = 0; y < strokescripts::kScriptSide; ++y)
    for (int32_t x = 0; x < strokescripts::kScriptSide; x += 12)
      for (int32_t k = 0; k < 5; ++k)
        bench.PutCell(x + k, y, PaintCell{0xFFB03020u + static_cast<uint32_t>(x), 1500, 0x21, 40});
  tool.SetSize(0.15f);
  (void)tool.SetProperty(kPropKnifeMode, mode);
}

// The blur's radius, (s x size / 20) x (blur amount + 0.1), never below a quarter.
TEST(PaletteKnife, BlurRadiusByWorkedValues) {
  // Second row: 0.5 x 40 / 20 = 1, times 0.9 + 0.1 gives 1.0. Fifth row: 0.2 x 10 / 20 = 0.1,
  // times 0.2 gives 0.02, which is raised to 0.25. No upper limit shows in the last row: 7.5 x 1.1
  // = 8.25.
  const struct {
    float strength, size, amount, radius;
  } rows[] = {
      {1.0f, 40.0f, 0.1f, 0.4f},   {0.5f, 40.0f, 0.9f, 1.0f},  {1.0f, 100.0f, 0.4f, 2.5f},
      {0.75f, 80.0f, 0.0f, 0.3f},  {0.2f, 10.0f, 0.1f, 0.25f}, {0.0f, 150.0f, 1.0f, 0.25f},
      {1.0f, 150.0f, 1.0f, 8.25f},
  };
  for (const auto& row : rows)
    EXPECT_FLOAT_EQ(SmudgeBlurRadius(row.strength, row.size, row.amount), row.radius)
        << row.strength << " " << row.size << " " << row.amount;
}

// The set-up function receives only the tool and the bench, so each lambda supplies the mode
// itself. Any change to the stripes or to the size in StripedKnife alters all three sets of
// hashes.
TEST(PaletteKnife, SmudgeModesKeepTheirCells) {
  const uint64_t smear[] = {0x06C01382B9E45E30ull, 0xDEBC4816E6B8A6C1ull, 0xDEBC4816E6B8A6C1ull};
  strokescripts::ExpectGoldenStrokes(
      "knife-smear", kToolPaletteKnife, CPaletteKnifeNew::Make,
      [](CToolBase& tool, ToolBench& bench) { StripedKnife(tool, bench, 2.0f); }, smear);
  const uint64_t blur[] = {0x7D40FEC82CBA921Aull, 0xD309C3683F2C205Full, 0xD309C3683F2C205Full};
  strokescripts::ExpectGoldenStrokes(
      "knife-blur", kToolPaletteKnife, CPaletteKnifeNew::Make,
      [](CToolBase& tool, ToolBench& bench) { StripedKnife(tool, bench, 3.0f); }, blur);
  const uint64_t scatter[] = {0x0C671F9A9985FDAAull, 0x067FB71F46656735ull, 0x067FB71F46656735ull};
  strokescripts::ExpectGoldenStrokes(
      "knife-scatter", kToolPaletteKnife, CPaletteKnifeNew::Make,
      [](CToolBase& tool, ToolBench& bench) { StripedKnife(tool, bench, 4.0f); }, scatter);
}

// The scripts add to one layer, so a change in an early stroke alters the later hashes too. Here
// the third hash differs from the second, unlike in the smudge modes: a tap with a loaded blade
// does change cells.
TEST(PaletteKnife, ScriptedStrokesKeepTheirCells) {
  const uint64_t blade[] = {0xB36BFAAF274A6F04ull, 0xC18BF0A0D837E3A9ull, 0x31CF8ED9067A268Full};
  strokescripts::ExpectGoldenStrokes("knife-blade", kToolPaletteKnife, CPaletteKnifeNew::Make,
                                     LoadedBlade, blade);
  const uint64_t edge[] = {0xAF7A893611A2CC49ull, 0xF9AFE8808645B237ull, 0x3FE5B32067F316CFull};
  strokescripts::ExpectGoldenStrokes("knife-edge", kToolPaletteKnife, CPaletteKnifeNew::Make,
                                     LoadedEdge, edge);
}

}  // namespace
