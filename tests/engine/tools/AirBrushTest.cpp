/*
 * Sprays with the airbrush on small in-memory benches and checks the coverage it leaves in
 * transit, the spray tables it builds and the settings it stores. The hash test plays whole
 * strokes with a brush made through the registry, while the others drive a probe whose stroke
 * state is set by hand. The order for a single step is settings first, then PlaceHead, which
 * applies the modifiers, then SprayOnce. The spray tables are shared by the airbrushes of one
 * engine, and each bench brings its own engine, so tests read the tables while their bench is
 * alive.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/tools/brushes/AirBrush.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedAllocFailure.h"

namespace {

using toolbench::ToolBench;

// An airbrush whose stroke state a test may set as a stroke would leave it.
class SprayProbe final : public CAirBrushNew {
 public:
  // Writes the travelled length directly, so a fade can be tested one unit either side of its end
  // without spraying that far.
  void SetStrokeLength(float length) { strokeLength_ = length; }
  // Stores the size field as it is, without going through SetSize, so a test can hold a value such
  // as 0.
  void SetRawSize(float size) { size_ = size; }
  // Gives the previous and the current head the same sample, so a step starts with no travel
  // between them. The working hardness and spatter are taken over by the ApplyModifiers call at
  // the end; change either setting later and PlaceHead must run again.
  void PlaceHead(float x, float y, float pressure, float tilt, float azimuth) {
    previousState_.head.pen = stamptest::StylusSample(x, y, pressure, tilt, azimuth);
    currentState_.head.pen = previousState_.head.pen;
    currentState_.direction[0] = 1.0f, currentState_.direction[1] = 0.0f;
    ApplyModifiers();
  }
};

// A failed Initialise is recorded but the probe is still returned, because a fatal assertion
// cannot be used in a function that returns a value.
std::unique_ptr<SprayProbe> NewProbe() {
  auto probe = std::make_unique<SprayProbe>();
  EXPECT_EQ(probe->Initialise(), kStatusOk);
  return probe;
}

// Builds the brush from its tool id, so the stroke hashes cover the registered tool and not the
// probe.
CToolBase* MakeAirBrush() {
  CToolBase* made = nullptr;
  RegisterBrushTools();
  EXPECT_EQ(MakeTool(kToolAirBrush, &made), kStatusOk);
  return made;
}

// One spray step of the probe at its head, on the bench.
gCStatus SprayOnce(SprayProbe& probe, ToolBench& bench, IRect* rect = nullptr) {
  // The canvas is set before the step and again on each call, so one probe can spray several times
  // on a bench. The step's own status goes back unchanged: callers look for 2, even from a spray
  // of size 0 that covers nothing.
  probe.SetCanvas(&bench.View());
  IRect dirty{};
  const gCStatus status = probe.StepSegment(&bench.Target(), &dirty);
  if (rect) *rect = dirty;
  return status;
}

// The path is the same for each case; tilt and azimuth are the only inputs, so the cases differ by
// their lean and their settings alone.
std::vector<PenState> SprayLine(float tilt, float azimuth) {
  return stamptest::StylusLine(60.0f, 80.0f, 6.0f, 4.0f, 20, 0.7f, tilt, azimuth);
}

TEST(AirBrushStrokes, HashesHoldAcrossWorkerCountsAndBuilds) {
  struct Case {
    const char* name;
    float tilt, hardness, spatter;
    // Exact hashes, one for the coverage in transit and one after it is committed. A change of a
    // single rounding in the spray alters them, so they hold the arithmetic to the bit.
    uint64_t transit, committed;
  };
  const Case cases[] = {
      {"upright", 1.0f, 0.0f, 0.0f, 0xAE517ED05516C6A3ull, 0x98E6ACBC587D1F75ull},
      {"tilted", 0.5f, 0.0f, 0.0f, 0x6785D952FD16CE5Aull, 0x3C1B8AF82E038F83ull},
      {"hard", 1.0f, 1.0f, 0.0f, 0x3114BFFCCC21CE4Bull, 0xD0D51E3B25D8C12Cull},
      {"half hard", 1.0f, 0.5f, 0.0f, 0xE0B9404B32905E4Eull, 0x8DE2A0000CB7B95Full},
      {"droplets", 0.8f, 0.5f, 1.0f, 0x491A16A13BF7EB34ull, 0x6E38C1A088D06A07ull},
  };
  for (const Case& c : cases) {
    stamptest::ExpectStrokeHashes(
        c.name, MakeAirBrush,
        [&c](CToolBase& t) {
          t.SetSize(0.2f);
          (void)t.SetProperty(kPropSprayHardness, c.hardness);
          (void)t.SetProperty(kPropSpraySpatter, c.spatter);
        },
        SprayLine(c.tilt, 0.125f), c.transit, c.committed);
  }
}

TEST(AirBrushMist, UprightSprayIsRoundAndHardSprayIsAllOrNothing) {
  for (const float hardness : {0.0f, 0.6f, 1.0f}) {
    SCOPED_TRACE(hardness);
    // A fresh bench for each hardness, since coverage in transit would otherwise add up from one
    // pass to the next.
    ToolBench bench(128, 128);
    std::unique_ptr<SprayProbe> probe = NewProbe();
    probe->SetSize(0.2f);
    (void)probe->SetProperty(kPropSprayHardness, hardness);
    // Centred between pixels, so the rounded rectangle is as wide on every side.
    probe->PlaceHead(64.5f, 64.5f, 1.0f, 1.0f, 0.3f);
    IRect rect{};
    ASSERT_EQ(SprayOnce(*probe, bench, &rect), 2);
    CPaintCellMap& map = bench.Cells();
    std::set<uint32_t> values;
    int32_t covered = 0;
    for (int32_t y = 40; y < 90; ++y) {
      for (int32_t x = 40; x < 90; ++x) {
        const uint32_t v = stamptest::TransitAt(map, x, y);
        // A quarter turn about the head at 64.5 takes (x, y) to (129 - y, x). For example (70,
        // 50), at offsets 5.5 and -14.5, goes to (79, 70), at offsets 14.5 and 5.5. The window 40
        // to 89 maps onto itself, so both reads stay inside it. One unit of difference is allowed
        // for rounding.
        const uint32_t turned = stamptest::TransitAt(map, 129 - y, x);
        EXPECT_LE(v > turned ? v - turned : turned - v, 1u) << x << "," << y;
        // Clear pixels are left out of the set, so a hard spray shows exactly one value: the whole
        // amount.
        if (v != 0) values.insert(v), ++covered;
      }
    }
    EXPECT_GT(covered, 200);
    if (hardness == 1.0f) {
      EXPECT_EQ(values.size(), 1u) << "every pixel the whole amount or nothing";
    } else {
      EXPECT_GT(values.size(), 10u);
      // Pixel 76 lies 11.5 units below the head, still inside the radius of about 15.4, so this
      // compares the centre with the slope and not with clear canvas.
      EXPECT_GT(stamptest::TransitAt(map, 64, 64), stamptest::TransitAt(map, 64, 76));
    }
  }
}

// The mist profile by hand: x = 3.5 sqrt(i / 39999), g = exp(-x^2 / 2), pulled by
// 1 / (0.5 - 0.5 S) - 2 and weakened by 1 - 0.8 S; its floor is the rim's value.
TEST(AirBrushTables, TheMistProfileUnderSpatterByWorkedValues) {
  const struct {
    float spatter;
    // At entry 0 g is 1, which leaves just the weakening: 1 - 0.8 x 0.25 = 0.8. At entry 10000 x
    // is 1.75 and g about 0.2163; with S = 0.25 the pull is 0.6667, so g / (0.6667 (1 - g) + 1) is
    // about 0.142, and 0.8 of that is 0.1136.
    float centre, middle, rim;  // entries 0, 10000 and 39999
  } rows[] = {
      {0.25f, 0.8f, 0.1136329f, 0.001050915f},
      {0.5f, 0.6f, 0.05053742f, 0.0004381372f},
      {0.75f, 0.4f, 0.01516938f, 0.0001252343f},
  };
  for (const auto& row : rows) {
    ToolBench bench(32, 32);
    std::unique_ptr<SprayProbe> probe = NewProbe();
    (void)probe->SetProperty(kPropSpraySpatter, row.spatter);
    probe->PlaceHead(16.0f, 16.0f, 1.0f, 1.0f, 0.0f);  // full pressure keeps the spatter
    ASSERT_EQ(probe->GetWorkingSpatter(), row.spatter);
    // Must follow PlaceHead, since the tables are built from the working spatter that PlaceHead
    // brings up to date.
    probe->PrepareSprayTables();
    const SprayTables* tables = GetSprayTables();
    ASSERT_NE(tables, nullptr);
    EXPECT_NEAR(tables->profile[0], row.centre, 1e-6f) << row.spatter;
    // Relative tolerance here and at the rim: the rim falls to about 0.000125, where a fixed 1e-6
    // would let through an error of nearly one percent.
    EXPECT_NEAR(tables->profile[10000], row.middle, row.middle * 1e-5f) << row.spatter;
    EXPECT_NEAR(tables->profile[39999], row.rim, row.rim * 1e-5f) << row.spatter;
    EXPECT_EQ(tables->floor, tables->profile[39999]) << row.spatter;
  }
  // Droplets are a thirtieth of the spray's radius, never under a pixel.
  const struct {
    float r, d;
  } droplets[] = {{10.0f, 1.0f}, {30.0f, 1.0f}, {45.0f, 1.5f}, {60.0f, 2.0f}, {150.0f, 5.0f}};
  for (const auto& row : droplets) EXPECT_FLOAT_EQ(SprayDropletRadius(row.r), row.d) << row.r;
}

// The amount follows the square of the pressure: A = min(p^2 x 66000, 65535). A hard spray
// lays round(A) at its centre into an empty transit mask, stored as (65535 x a) >> 16.
TEST(AirBrushMist, TheAmountFollowsTheSquareOfThePressure) {
  const struct {
    float pressure;
    // Multiplying by 65535 and dropping 16 bits takes a / 65536 off and rounds down, so any a from
    // 1 to 65535 is stored as a - 1: 16500 becomes 16499.
    uint32_t centre;
  } rows[] = {
      {1.0f, 65534},   // 66000 capped at 65535
      {0.99f, 64686},  // 64686.6 rounds to 64687
      {0.8f, 42239},   // 42240
      {0.5f, 16499},   // 16500
      {0.25f, 4124},   // 4125
  };
  for (const auto& row : rows) {
    ToolBench bench(128, 128);
    std::unique_ptr<SprayProbe> probe = NewProbe();
    probe->SetSize(0.2f);
    (void)probe->SetProperty(kPropSprayHardness, 1.0f);
    // Pixel (64, 64) is half a unit off the head on both axes, but a hard spray is flat, so it
    // still takes the whole amount.
    probe->PlaceHead(64.5f, 64.5f, row.pressure, 1.0f, 0.3f);
    ASSERT_EQ(SprayOnce(*probe, bench), 2);
    // Below size 3 the amount is scaled down with the size, which would upset the expected values.
    ASSERT_GE(probe->GetLastSize(), 3.0f) << "no thin-spray lightening";
    EXPECT_EQ(stamptest::TransitAt(bench.Cells(), 64, 64), row.centre) << row.pressure;
  }
}

TEST(AirBrushDroplets, FullSpatterLaysOnlySeededDroplets) {
  auto spray = [](int32_t seed, int32_t* covered) {
    ToolBench bench(128, 128);
    std::unique_ptr<SprayProbe> probe = NewProbe();
    probe->SetSize(0.3f);
    (void)probe->SetProperty(kPropSpraySpatter, 1.0f);
    // Seeded before the step, because the droplets are drawn from this generator; the same seed
    // must then give the same hash.
    probe->Random().Seed(seed);
    probe->PlaceHead(64.0f, 64.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(SprayOnce(*probe, bench), 2);
    SprayTables* tables = GetSprayTables();
    // The worked formula for the profile would leave 0.2 at the centre for S = 1 if its pull
    // stayed finite, but 1 / (0.5 - 0.5 S) has no value there. The table holds 0 instead, so the
    // pixels counted below come from droplets.
    EXPECT_EQ(tables->profile[0], 0.0f) << "no mist at full spatter";
    *covered = stamptest::CoveredPixels(bench.Cells());
    return bench.Hash();
  };
  int32_t a = 0, b = 0, c = 0;
  const uint64_t first = spray(3, &a);
  EXPECT_EQ(spray(3, &b), first) << "a replayed stroke draws the same droplets";
  EXPECT_NE(spray(4, &c), first);
  EXPECT_GT(a, 100);
  EXPECT_LT(a, 45 * 45) << "droplets, not a filled disc";
  EXPECT_EQ(a, b);
}

// Droplets on a layer whose cells are paged out: the cells are paged in while the droplets
// land, so a partly masked droplet first keeps the tile as it was, and paged out again after.
TEST(AirBrushDroplets, APagedLayerIsPagedInWhileDropletsLand) {
  ToolBench bench(128, 128);
  bench.EnableMask();
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) bench.SetMask(x, y, 0x4040);  // every pixel partly masked
  const PaintCell earlier{0xFF102030u, 100, 0, 0};
  // This cell is 59 units from the head on both axes, well outside a spray of radius about 23, yet
  // in tile 0, which the droplets do reach. Its paint must therefore come through unchanged.
  bench.PutCell(5, 5, earlier);
  CPaintCellMap& cells = bench.Cells();
  // The stand's navigator lets go, as for a layer that nothing holds in memory.
  cells.ReleaseResident();
  ASSERT_EQ(cells.PageOut(), kStatusOk);

  std::unique_ptr<SprayProbe> probe = NewProbe();
  probe->SetSize(0.3f);
  (void)probe->SetProperty(kPropSpraySpatter, 1.0f);
  probe->Random().Seed(3);
  probe->PlaceHead(64.0f, 64.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(SprayOnce(*probe, bench), 2);
  EXPECT_FALSE(cells.IsResident()) << "paged out again after the droplets";
  EXPECT_GT(stamptest::CoveredPixels(cells), 50);
  // Fatal on failure, because the next line dereferences a cell of that tile.
  ASSERT_TRUE(bench.BeforePaint().HasTile(0)) << "the tile was kept before droplets landed";
  EXPECT_EQ(bench.BeforePaint().PeekCell(5, 5)->colour, earlier.colour);

  // The cells are out of memory at this point, so they are held again before the paint is read.
  ASSERT_EQ(cells.HoldResident(), kStatusOk);  // the navigator's hold back
  EXPECT_EQ(bench.CellAt(5, 5).colour, earlier.colour) << "the paint came back whole";
}

TEST(AirBrushMist, TiltedSprayReachesFurtherOnOneSide) {
  ToolBench bench(128, 128);
  std::unique_ptr<SprayProbe> probe = NewProbe();
  probe->SetSize(0.2f);
  probe->PlaceHead(64.0f, 64.0f, 1.0f, 0.3f, 0.0f);
  ASSERT_EQ(SprayOnce(*probe, bench), 2);
  int32_t up = 0, down = 0;
  // Walks both ways from the head along its column; 63 steps stay within the 128 rows.
  for (int32_t d = 1; d < 64; ++d) {
    up += stamptest::TransitAt(bench.Cells(), 64, 64 - d) != 0;
    down += stamptest::TransitAt(bench.Cells(), 64, 64 + d) != 0;
  }
  EXPECT_NE(up, down);
  // Upright, this size is 1 + 149 x 0.2 = 30.8 across, a radius of 15.4, so more than 16 pixels on
  // one side can come from the tilt alone.
  EXPECT_GT(std::max(up, down), 16);
}

TEST(AirBrushTables, ANewAirbrushMidStrokeLeavesTheFirstOnesSprayAlone) {
  auto spray = [](bool constructBetween) {
    ToolBench bench(128, 128);
    std::unique_ptr<SprayProbe> probe = NewProbe();
    probe->SetSize(0.2f);
    probe->PlaceHead(40.0f, 40.0f, 0.8f, 1.0f, 0.0f);
    EXPECT_EQ(SprayOnce(*probe, bench), 2);
    // Declared outside the condition so that the second airbrush is still alive while the first
    // one takes its next step.
    std::unique_ptr<SprayProbe> other;
    if (constructBetween) other = NewProbe();
    probe->PlaceHead(80.0f, 80.0f, 0.8f, 1.0f, 0.0f);
    EXPECT_EQ(SprayOnce(*probe, bench), 2);
    return bench.Hash();
  };
  EXPECT_EQ(spray(true), spray(false));
}

TEST(AirBrushTables, EachEngineHasItsOwnTablesSharedByItsAirbrushes) {
  SprayTables* first = nullptr;
  {
    // The inner block ends this bench, and its engine, before the next one is made.
    ToolBench bench(16, 16);
    first = GetSprayTables();
    ASSERT_NE(first, nullptr);
    // The second airbrush never sprays; making it must not replace or rebuild the engine's tables.
    std::unique_ptr<SprayProbe> a = NewProbe(), b = NewProbe();
    a->PlaceHead(8.0f, 8.0f, 1.0f, 1.0f, 0.0f);
    ASSERT_EQ(SprayOnce(*a, bench), 2);
    EXPECT_EQ(first->builtBy, kToolAirBrush);
    EXPECT_EQ(GetSprayTables(), first);
    EXPECT_GT(first->profile[0], first->profile[39999]);
    EXPECT_FLOAT_EQ(first->floor, first->profile[39999]);
  }
  ToolBench other(16, 16);
  // Not compared with the first pointer, whose address might be handed out again. A tool id of 0
  // in builtBy is what shows that these tables are new.
  SprayTables* second = GetSprayTables();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->builtBy, 0u) << "a new engine starts unbuilt";
}

TEST(AirBrushTables, TablesAnotherToolBuiltAreRebuiltAndFaintSpatterCountsAsNone) {
  ToolBench bench(64, 64);
  std::unique_ptr<SprayProbe> probe = NewProbe();
  probe->SetSize(0.1f);
  (void)probe->SetProperty(kPropSpraySpatter, 0.002f);
  probe->PlaceHead(32.0f, 32.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(probe->GetWorkingSpatter(), 0.0f) << "below 1/255";
  ASSERT_EQ(SprayOnce(*probe, bench), 2);
  SprayTables* tables = GetSprayTables();
  const float centre = tables->profile[0];
  // As the clone brush leaves them: same hardness and spatter, its own profile.
  std::fill(std::begin(tables->profile), std::end(tables->profile), 0.0f);
  tables->builtBy = kToolCloneBrush;
  // Only the builder's id tells these tables from the right ones. A check of hardness and spatter
  // alone would keep the zeroed profile, and the centre would stay 0.
  ASSERT_EQ(SprayOnce(*probe, bench), 2);
  EXPECT_EQ(tables->profile[0], centre);
  EXPECT_EQ(tables->builtBy, kToolAirBrush);
}

TEST(AirBrushFailures, BandsThatCannotBeMadeEndTheStepBeforeAnyPaint) {
  // A mist large enough to be shared out in bands.
  ToolBench bench(300, 300);
  std::unique_ptr<SprayProbe> probe = NewProbe();
  probe->SetSize(1.9f);
  probe->PlaceHead(150.0f, 150.0f, 1.0f, 1.0f, 0.0f);
  IRect dirty{};
  ASSERT_EQ(probe->StepSegment(&bench.Target(), &dirty), 2);  // builds the tables
  const uint64_t before = bench.Hash();
  // Threading is turned on after the tables are built, so the step below needs nothing new for
  // them and its failure comes from making the bands. The spray is about 284 units across, more
  // than the 256 x 256 cells that already make two bands.
  toolbench::ThreadingScope threads(true, 8);
  std::unique_ptr<SprayProbe> fresh = NewProbe();
  fresh->SetSize(1.9f);
  fresh->PlaceHead(150.0f, 150.0f, 1.0f, 1.0f, 0.0f);
  gCStatus status;
  {
    // The scope holds the step and nothing else: the probe is made before it, and the hash and the
    // checks run after it, when allocation works again.
    ScopedAllocFailure failure(1, true);
    status = fresh->StepSegment(&bench.Target(), &dirty);
  }
  EXPECT_EQ(status, kStatusNoMemory);
  EXPECT_EQ(bench.Hash(), before);
  EXPECT_EQ(fresh->GetStrokeLength(), 0.0f) << "the step did not advance";
}

TEST(AirBrushSize, SmallSpraysKeepTheirRadiusAndLoseAmount) {
  // Sprays once at a raw size and returns the coverage under the head. The size in pixels is 1 +
  // 149 x size, so 0.01 gives 2.49 and 2 / 149 gives exactly 3.
  auto centre = [](float size, float* lastSize) {
    ToolBench bench(64, 64);
    std::unique_ptr<SprayProbe> probe = NewProbe();
    probe->SetRawSize(size);
    probe->PlaceHead(32.0f, 32.0f, 1.0f, 1.0f, 0.0f);
    IRect rect{};
    EXPECT_EQ(SprayOnce(*probe, bench, &rect), 2);
    EXPECT_EQ(rect.right - rect.left, 3) << "radius 1.5 whatever the size below 3";
    *lastSize = probe->GetLastSize();
    return static_cast<double>(stamptest::TransitAt(bench.Cells(), 32, 32));
  };
  float smallSize = 0.0f, fullSize = 0.0f;
  const double small = centre(0.01f, &smallSize);
  const double full = centre(2.0f / 149.0f, &fullSize);
  EXPECT_NEAR(smallSize, 2.49f, 1e-4f);
  EXPECT_NEAR(fullSize, 3.0f, 1e-4f);
  ASSERT_GT(full, 0.0);
  // Both sprays have the same radius, so the lost size shows up as amount: 2.49 / 3 = 0.83 of the
  // full centre.
  EXPECT_NEAR(small / full, 2.49 / 3.0, 0.01);
}

TEST(AirBrushSize, FadeVanishesAtItsDistanceAndSizeZeroPaintsNothing) {
  std::unique_ptr<SprayProbe> probe = NewProbe();
  probe->SetSize(1.0f);
  (void)probe->SetProperty(kPropSprayFade, 1.0f);
  StrokeSample sample;
  sample.pen = stamptest::StylusSample(0.0f, 0.0f, 1.0f);
  probe->SetStrokeLength(4059.0f);
  // One unit short of the fade's end the returned size is held at 3, while GetLastSize keeps the
  // smaller value that the amount is scaled by. At 4060 the hold no longer applies and the size
  // drops to 0.
  EXPECT_EQ(probe->GetSizeForSample(sample), 3.0f);
  EXPECT_GT(probe->GetLastSize(), 1.0f) << "still spraying, faintly";
  probe->SetStrokeLength(4060.0f);
  EXPECT_EQ(probe->GetSizeForSample(sample), 0.0f);
  probe->SetStrokeLength(0.0f);
  (void)probe->SetProperty(kPropSprayFade, 0.001f);
  EXPECT_FLOAT_EQ(probe->GetSizeForSample(sample), 150.0f) << "no fade at 0.001";

  // A record may hold size 0: fully faded from the stroke's start, never 0 / 0.
  ToolBench bench(64, 64);
  (void)probe->SetProperty(kPropSprayFade, 0.5f);
  probe->SetRawSize(0.0f);
  EXPECT_EQ(probe->GetSizeForSample(sample), 0.0f);
  probe->PlaceHead(32.0f, 32.0f, 1.0f, 1.0f, 0.0f);
  IRect rect{};
  ASSERT_EQ(SprayOnce(*probe, bench, &rect), 2);
  EXPECT_EQ(rect.right - rect.left, 0);
  EXPECT_EQ(stamptest::CoveredPixels(bench.Cells()), 0);
  // A 0 / 0 in the fade would give NaN, which would carry on into the stroke length and spoil each
  // later step.
  EXPECT_TRUE(std::isfinite(probe->GetStrokeLength()));
}

TEST(AirBrushSettings, OwnBlockRoundTripsAndShortBlocksKeepTheRest) {
  const uint32_t ids[] = {kPropSprayTiltLimit, kPropSprayFade,     kPropSprayBuildUp,
                          kPropStrokeOpacity,  kPropSprayHardness, kPropSpraySpatter};
  std::unique_ptr<SprayProbe> source = NewProbe();
  const float values[] = {0.25f, 0.5f, 0.0f, 0.75f, 0.125f, 0.375f};
  for (size_t k = 0; k < std::size(ids); ++k) (void)source->SetProperty(ids[k], values[k]);
  gCMemFile file;
  ASSERT_EQ(source->WriteOwnSettings(&file), kStatusOk);
  // Seven values of four bytes: the six listed above plus the blend mode, which sits fourth,
  // between build-up and opacity.
  ASSERT_EQ(file.GetSize(), 28u);

  struct Case {
    uint32_t length;
    size_t fieldsRead;
  };
  // A block of 12 bytes ends after build-up, giving three fields. One of 20 bytes also holds the
  // blend mode and the opacity, but only the opacity is in the list, so four fields are counted.
  for (const Case c : {Case{28, 6}, Case{12, 3}, Case{20, 4}}) {
    SCOPED_TRACE(c.length);
    ASSERT_EQ(file.Seek(0), kStatusOk);
    std::unique_ptr<SprayProbe> read = NewProbe();
    // What a new airbrush starts with. Each written value differs from its default, so a field
    // that was read cannot be mistaken for one that was left alone.
    const float before[] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    ASSERT_EQ(read->ReadOwnSettings(&file, c.length), kStatusOk);
    for (size_t k = 0; k < std::size(ids); ++k)
      EXPECT_FLOAT_EQ(read->GetProperty(ids[k]), k < c.fieldsRead ? values[k] : before[k]) << k;
  }

  gCMemFile stored;
  // Out of range on purpose: a tilt limit of 2 and a fade of -1, which must come back as 1 and 0.
  for (const float v : {2.0f, -1.0f}) ASSERT_EQ(stored.WriteFloat(v), kStatusOk);
  ASSERT_EQ(stored.WriteUInt32(7), kStatusOk);
  ASSERT_EQ(stored.WriteInt32(40), kStatusOk);
  ASSERT_EQ(stored.WriteFloat(0.5f), kStatusOk);
  ASSERT_EQ(stored.Seek(0), kStatusOk);
  std::unique_ptr<SprayProbe> clamped = NewProbe();
  ASSERT_EQ(clamped->ReadOwnSettings(&stored, 20), kStatusOk);
  EXPECT_EQ(clamped->GetProperty(kPropSprayTiltLimit), 1.0f);
  EXPECT_EQ(clamped->GetProperty(kPropSprayFade), 0.0f);
  EXPECT_EQ(clamped->GetProperty(kPropSprayBuildUp), 0.0f) << "non-zero reads as no build-up";
  EXPECT_EQ(clamped->GetStrokeBlendMode(), 0u) << "a mode above 27 reads as 0";
  EXPECT_NE(stored.Tell(), 0);

  gCMemFile truncated;
  ASSERT_EQ(truncated.WriteFloat(0.5f), kStatusOk);
  ASSERT_EQ(truncated.Seek(0), kStatusOk);
  // The block claims 28 bytes but the file ends after 4. That is an error, unlike a block whose
  // own length is short.
  EXPECT_NE(NewProbe()->ReadOwnSettings(&truncated, 28), kStatusOk);
}

TEST(AirBrushSettings, SpacingTiltAndBuildUp) {
  std::unique_ptr<SprayProbe> probe = NewProbe();
  (void)probe->SetProperty(kPropSprayHardness, 1.0f);
  probe->PlaceHead(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(probe->GetDabSpacing(64.0f), 1.0f) << "a hard spray steps one unit";
  (void)probe->SetProperty(kPropSprayHardness, 0.0f);
  // Placed again so that the new hardness reaches the working value the spacing is taken from.
  probe->PlaceHead(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_FLOAT_EQ(probe->GetDabSpacing(64.0f), 5.0f);

  StrokeSample leaning;
  leaning.pen = stamptest::StylusSample(0.0f, 0.0f, 1.0f, 0.5f);
  EXPECT_FLOAT_EQ(probe->GetTilt(leaning), 0.5f);
  (void)probe->SetProperty(kPropSprayTiltLimit, 0.8f);
  EXPECT_FLOAT_EQ(probe->GetTilt(leaning), 0.5f);
  (void)probe->SetProperty(kPropSprayTiltLimit, 1.0f);
  // 1 is upright and smaller is flatter, so at the full limit the spray leans further than the
  // pen, 0.375 against 0.5, while at 0.8 it still follows the pen.
  EXPECT_FLOAT_EQ(probe->GetTilt(leaning), 0.375f);
  ASSERT_EQ(probe->SetModifierAmount(kModifiersTilt, kPropSprayTiltLimit, 0.0f), kStatusOk);
  (void)probe->SetProperty(kPropSprayTiltLimit, 0.0f);
  EXPECT_FLOAT_EQ(probe->GetTilt(leaning), 1.0f) << "amount 0 stands the spray upright";

  EXPECT_EQ(probe->SuppressStillSteps(), 0u);
  (void)probe->SetProperty(kPropSprayBuildUp, 0.0f);
  // Turning build-up off suppresses still steps, yet PaintsWhenStill remains 1, so the two answers
  // are not opposites of each other.
  EXPECT_EQ(probe->SuppressStillSteps(), 1u);
  EXPECT_EQ(probe->PaintsWhenStill(), 1u);
}

}  // namespace
