#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "ToolStrokeScripts.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/Pencil.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedAllocFailure.h"

namespace {

using toolbench::ToolBench;

constexpr uint32_t kSoftness = 3000000055u;
constexpr uint32_t kSide = 3000000057u;
constexpr uint32_t kSmoothing = 3000000075u;
constexpr uint32_t kSmoothLine = 3000000095u;

std::unique_ptr<CPencilNew> NewPencil() {
  CToolBase* made = nullptr;
  RegisterBrushTools();
  EXPECT_EQ(MakeTool(kToolPencil, &made), kStatusOk);
  return std::unique_ptr<CPencilNew>(static_cast<CPencilNew*>(made));
}

CToolBase* MakePencil() { return NewPencil().release(); }

void SmoothLine(CToolBase& tool, float smoothing) {
  ASSERT_EQ(tool.SetProperty(kSmoothLine, 1.0f), kStatusOk);
  ASSERT_EQ(tool.SetProperty(kSmoothing, smoothing), kStatusOk);
  tool.SetSize(0.6f);
}

std::vector<PenState> TiltedLine() {
  return stamptest::StylusLine(40.0f, 60.0f, 5.0f, 3.0f, 30, 0.8f, 0.4f, 0.2f);
}

TEST(PencilStrokes, HashesHoldAcrossWorkerCountsAndBuilds) {
  const std::vector<PenState> scurve = strokescripts::ScriptPath(strokescripts::kScriptSCurve);
  const std::vector<PenState> line = strokescripts::ScriptPath(strokescripts::kScriptLine);
  // Plain graphite paints the cells as it goes: nothing is in transit.
  stamptest::ExpectStrokeHashes(
      "plain", MakePencil, [](CToolBase& t) { t.SetSize(0.5f); }, scurve, 0xF68CD2650D1C1232ull,
      0xF68CD2650D1C1232ull);
  stamptest::ExpectStrokeHashes(
      "side", MakePencil, [](CToolBase& t) { (void)t.SetProperty(kSide, 0.6f); }, TiltedLine(),
      0x7012CEB2168F3E98ull, 0x7012CEB2168F3E98ull);
  stamptest::ExpectStrokeHashes(
      "smooth 0", MakePencil, [](CToolBase& t) { SmoothLine(t, 0.0f); }, line,
      0x1EAFAFE4FD30E7D9ull, 0x5C42A9A4C4D9CD80ull);
  stamptest::ExpectStrokeHashes(
      "smooth 0.5", MakePencil, [](CToolBase& t) { SmoothLine(t, 0.5f); }, scurve,
      0x38289C24D2C22EAFull, 0x9D1E9DBCB154C3D2ull);
}

// Pencil samples 0..n-1 with x from the table, y 0 and pressure 1.
gCArray<PenState> SamplesAt(const std::vector<float>& xs) {
  gCArray<PenState> out;
  for (const float x : xs) EXPECT_EQ(out.Add(stamptest::StylusSample(x, 0.0f, 1.0f)), kStatusOk);
  return out;
}

TEST(PencilSmoothing, FilterTable) {
  struct Case {
    const char* what;
    std::vector<float> xs;
    float amount;  // 20 x smoothing
    std::vector<float> want;
  };
  const Case cases[] = {
      {"two samples stay", {0.0f, 8.0f}, 20.0f, {0.0f, 8.0f}},
      {"an amount below 0.9 does nothing", {0.0f, 8.0f, 0.0f}, 0.88f, {0.0f, 8.0f, 0.0f}},
      // L = 2.5: T = 4 with a first pass of weights 1/8 and 3/4 on positions, then [1, 2, 1] / 4
      // at strides 2 and 1: {0, 6, 0, 6, 0}, {0, 4.5, 0, 4.5, 0}, then the last pass.
      {"five samples by hand",
       {0.0f, 8.0f, 0.0f, 8.0f, 0.0f},
       2.8284271f,
       {1.125f, 2.25f, 2.25f, 2.25f, 1.125f}},
      // L = log2(20) + 1 asks for 32: halved to 2 past three samples, the first pass weighing
      // fully (1/4, 1/2, 1/4): {0, 4, 0}, then {1, 2, 1}.
      {"the stride halves past the samples", {0.0f, 8.0f, 0.0f}, 20.0f, {1.0f, 2.0f, 1.0f}},
      // Far past any stride: still halves to what the samples hold, in finite steps.
      {"a huge amount ends", {0.0f, 8.0f, 0.0f}, 1e30f, {1.0f, 2.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gCArray<PenState> samples = SamplesAt(c.xs);
    CPencilNew::SmoothPenSamples(&samples, c.amount);
    ASSERT_EQ(samples.Count(), static_cast<int32_t>(c.want.size()));
    for (int32_t i = 0; i < samples.Count(); ++i) {
      EXPECT_NEAR(samples[i].x, c.want[static_cast<size_t>(i)], 1e-4) << i;
      EXPECT_FLOAT_EQ(samples[i].y, 0.0f);
      EXPECT_FLOAT_EQ(samples[i].pressure, 1.0f);
    }
  }
}

TEST(PencilSmoothing, AveragesPenValuesAndTakesAzimuthFromThePredecessor) {
  gCArray<PenState> samples = SamplesAt({0.0f, 0.0f, 0.0f});
  samples[0].pressure = 0.2f, samples[1].pressure = 0.6f, samples[2].pressure = 1.0f;
  samples[0].azimuth = 0.1f, samples[1].azimuth = 0.5f, samples[2].azimuth = 0.9f;
  CPencilNew::SmoothPenSamples(&samples, 1.0f);  // L = 1: T = 2, no first-pass weight
  // Stride 1 only, from the values before the pass: (0.2 + 0.4 + 0.6) / 4 and so on.
  EXPECT_NEAR(samples[0].pressure, (0.2f + 0.4f + 0.6f) / 4.0f, 1e-6);
  EXPECT_NEAR(samples[1].pressure, (0.2f + 1.2f + 1.0f) / 4.0f, 1e-6);
  EXPECT_NEAR(samples[2].pressure, (0.6f + 2.0f + 1.0f) / 4.0f, 1e-6);
  EXPECT_FLOAT_EQ(samples[0].azimuth, 0.1f);
  EXPECT_FLOAT_EQ(samples[1].azimuth, 0.1f);
  EXPECT_FLOAT_EQ(samples[2].azimuth, 0.5f);
}

std::vector<uint32_t> PropertyIds(CToolBase& tool) {
  gCArray<CToolProperty*> list;
  EXPECT_EQ(tool.GetPropertyList(&list), kStatusOk);
  std::vector<uint32_t> ids;
  for (CToolProperty* property : list) {
    ids.push_back(property->propertyId);
    delete property;
  }
  return ids;
}

TEST(PencilSettings, SmoothLineSwapsSideForSmoothingAndTellsTheInterfaceOnce) {
  tooltest::ToolFakes fakes;
  std::unique_ptr<CPencilNew> pencil = NewPencil();
  EXPECT_EQ(PropertyIds(*pencil),
            (std::vector<uint32_t>{kPropWeight, kSoftness, kSide, kSmoothLine, kPropSize}));
  ASSERT_EQ(pencil->SetProperty(kSmoothLine, 0.7f), kStatusOk);
  ASSERT_EQ(pencil->SetProperty(kSmoothLine, 1.0f), kStatusOk);
  EXPECT_EQ(fakes.ui.Count(kMsgPropertyListChanged), 1);
  EXPECT_EQ(PropertyIds(*pencil),
            (std::vector<uint32_t>{kPropWeight, kSoftness, kSmoothing, kSmoothLine, kPropSize}));
  // Both ids are taken in either mode.
  ASSERT_EQ(pencil->SetProperty(kSide, 0.4f), kStatusOk);
  EXPECT_FLOAT_EQ(pencil->GetProperty(kSide), 0.4f);
  ASSERT_EQ(pencil->SetProperty(kSmoothLine, 0.2f), kStatusOk);
  EXPECT_EQ(fakes.ui.Count(kMsgPropertyListChanged), 2);
  EXPECT_EQ(pencil->GetProperty(kSmoothLine), 0.0f);
}

TEST(PencilSettings, OwnBlockRoundTripsAndAShortBlockKeepsTheRest) {
  std::unique_ptr<CPencilNew> pencil = NewPencil();
  ASSERT_EQ(pencil->SetProperty(kSide, 0.25f), kStatusOk);
  ASSERT_EQ(pencil->SetProperty(kSoftness, 0.75f), kStatusOk);
  ASSERT_EQ(pencil->SetProperty(kSmoothLine, 1.0f), kStatusOk);
  ASSERT_EQ(pencil->SetProperty(kSmoothing, 0.125f), kStatusOk);
  gCMemFile file;
  ASSERT_EQ(pencil->WriteOwnSettings(&file), kStatusOk);
  ASSERT_EQ(file.GetSize(), 16u);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  std::unique_ptr<CPencilNew> read = NewPencil();
  ASSERT_EQ(read->ReadOwnSettings(&file, 16), kStatusOk);
  for (const uint32_t id : {kSide, kSoftness, kSmoothLine, kSmoothing})
    EXPECT_EQ(read->GetProperty(id), pencil->GetProperty(id)) << id;

  ASSERT_EQ(file.Seek(0), kStatusOk);
  std::unique_ptr<CPencilNew> shortRead = NewPencil();
  ASSERT_EQ(shortRead->ReadOwnSettings(&file, 8), kStatusOk);
  EXPECT_FLOAT_EQ(shortRead->GetProperty(kSide), 0.25f);
  EXPECT_EQ(shortRead->GetProperty(kSmoothLine), 0.0f) << "read only while the block lasts";
  EXPECT_FLOAT_EQ(shortRead->GetProperty(kSmoothing), 0.3f);

  gCMemFile truncated;
  ASSERT_EQ(truncated.WriteFloat(0.5f), kStatusOk);
  ASSERT_EQ(truncated.Seek(0), kStatusOk);
  EXPECT_NE(NewPencil()->ReadOwnSettings(&truncated, 8), kStatusOk);
}

// A pencil whose head sample is an upright or tilted stylus, as a segment step sees it.
void PlaceHead(CPencilNew& pencil, float tilt, float pressure) {
  pencil.PreviousState().head.pen = stamptest::StylusSample(10.0f, 10.0f, pressure, tilt);
  pencil.CurrentState().head.pen = stamptest::StylusSample(14.0f, 10.0f, pressure, tilt);
  pencil.ApplyModifiers();
}

TEST(PencilSide, TiltRaisesTheSideAmountAndAnUprightPenNeverShades) {
  std::unique_ptr<CPencilNew> pencil = NewPencil();
  ASSERT_EQ(pencil->SetProperty(kSide, 0.9f), kStatusOk);
  PlaceHead(*pencil, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(pencil->GetWorkingSide(), 0.9f);
  ToolBench bench(64, 64);
  IRect rect;
  pencil->SetCanvas(&bench.View());
  ASSERT_EQ(pencil->StepSegmentStart(&bench.Target(), &rect), kStatusOk);
  EXPECT_EQ(pencil->GetSideModeLatched(), 0u) << "upright: no side mode whatever the amount";

  ASSERT_EQ(pencil->SetProperty(kSide, 0.0f), kStatusOk);
  PlaceHead(*pencil, 0.5f, 1.0f);
  EXPECT_FLOAT_EQ(pencil->GetWorkingSide(), 1.0f) << "tilt list 1.0 at orientation 0.5";
  ASSERT_EQ(pencil->StepSegment(&bench.Target(), &rect), kStatusOk);
  EXPECT_EQ(pencil->GetSideModeLatched(), 1u);
  PlaceHead(*pencil, 1.0f, 1.0f);
  ASSERT_EQ(pencil->StepSegment(&bench.Target(), &rect), kStatusOk);
  EXPECT_EQ(pencil->GetSideModeLatched(), 1u) << "latched for the rest of the stroke";
  pencil->SetCanvas(nullptr);
}

// Opens the segment phase to the tests.
class CPencilProbe final : public CPencilNew {
 public:
  void SetPhase(SegmentPhase phase) { segmentPhase_ = phase; }
};

TEST(PencilDab, LeadProfileAcrossTheStroke) {
  struct Case {
    float side;
    uint32_t alternate;
    float v;
    float want;
  };
  // A mouse (s = 1). Side 0: a tent over 0.25..0.75. Side 1: e = 1, f = 0.7, lo = 0.45,
  // mid = 0.95, hi = 1, both peaks 0.7. The alternate flag mirrors v.
  const Case cases[] = {{0.0f, 0, 0.5f, 1.0f},  {0.0f, 0, 0.375f, 0.6f},  {0.0f, 0, 0.25f, 0.0f},
                        {0.0f, 0, 0.75f, 0.0f}, {1.0f, 0, 0.4f, 0.0f},    {1.0f, 0, 0.5f, 0.76f},
                        {1.0f, 0, 0.7f, 0.76f}, {1.0f, 0, 0.97f, 0.536f}, {1.0f, 1, 0.03f, 0.536f},
                        {1.0f, 1, 0.97f, 0.0f}};
  for (const Case& c : cases) {
    auto pencil = std::make_unique<CPencilProbe>();
    ASSERT_EQ(pencil->Initialise(), kStatusOk);
    ASSERT_EQ(pencil->SetProperty(kSide, c.side), kStatusOk);
    PlaceHead(*pencil, 1.0f, 1.0f);
    pencil->CurrentState().head.pen.state = 0;
    pencil->SetAlternate(c.alternate);
    pencil->BeforeDab(nullptr);
    EXPECT_NEAR(pencil->GetLeadProfile(0.5f, c.v), c.want, 1e-5)
        << c.side << " " << c.alternate << " " << c.v;
  }
}

// Wherever the pencil says a quad lays nothing across, its lead is 0 at every place along:
// mouse and pen, either alternation, travel that turns the sine over inside the quad, sides
// either side of the lead's two forms and tilted toward the side. A mouse stroke's quad has
// quiet rows, so the row walk has some to pass.
TEST(PencilDab, QuietAcrossHoldsNoLead) {
  struct Travel {
    float azimuth, from, to;  // turns; radians
  };
  const Travel travels[] = {{0.0f, 0.0f, 0.0f},
                            {0.0f, -0.3f, 0.3f},
                            {0.1f, 2.0f, 2.5f},
                            {0.25f, 3.0f, 3.3f},
                            {0.6f, -1.5f, 1.5f},
                            {0.0f, 3.1f, -3.1f},
                            {0.9f, 1.5707964f, 1.5707964f}};
  int32_t quietMouseRows = 0;
  for (const float side : {0.0f, 0.3f, 0.75f, 0.76f, 1.0f}) {
    for (const float tilt : {1.0f, 0.2f}) {
      for (const uint32_t state : {0u, 1u}) {
        for (const uint32_t alternate : {0u, 1u}) {
          for (const Travel& t : travels) {
            auto pencil = std::make_unique<CPencilProbe>();
            ASSERT_EQ(pencil->Initialise(), kStatusOk);
            ASSERT_EQ(pencil->SetProperty(kSide, side), kStatusOk);
            PlaceHead(*pencil, tilt, 1.0f);
            pencil->CurrentState().head.pen.state = state;
            pencil->CurrentState().head.pen.azimuth = t.azimuth;
            pencil->PreviousState().direction[0] = std::cos(t.from);
            pencil->PreviousState().direction[1] = std::sin(t.from);
            pencil->CurrentState().direction[0] = std::cos(t.to);
            pencil->CurrentState().direction[1] = std::sin(t.to);
            pencil->SetAlternate(alternate);
            pencil->SetPhase(kPhaseMiddle);
            pencil->BeforeDab(nullptr);
            float below = 0.0f, above = 0.0f;
            pencil->QuietAcross(&below, &above);
            bool laid = false;
            for (int32_t j = 0; j <= 512; ++j) {
              const float v = static_cast<float>(j) / 512.0f;
              const bool quiet = v <= below || v >= above;
              if (quiet && state == 0) ++quietMouseRows;
              for (int32_t i = 0; i <= 16; ++i) {
                const float w = pencil->GetLeadProfile(static_cast<float>(i) / 16.0f, v);
                laid = laid || w > 0.0f;
                if (quiet) {
                  ASSERT_FALSE(w > 0.0f) << "side " << side << " tilt " << tilt << " state "
                                         << state << " alternate " << alternate << " travel "
                                         << t.from << ".." << t.to << " at " << i << "/16, " << v;
                }
              }
            }
            EXPECT_TRUE(laid) << "side " << side << " state " << state;
          }
        }
      }
    }
  }
  EXPECT_GT(quietMouseRows, 0);
  // A tap reads the lead at its own place across: nothing is quiet.
  auto tap = std::make_unique<CPencilProbe>();
  ASSERT_EQ(tap->Initialise(), kStatusOk);
  PlaceHead(*tap, 1.0f, 1.0f);
  tap->SetPhase(kPhaseTap);
  float below = 0.0f, above = 0.0f;
  tap->QuietAcross(&below, &above);
  EXPECT_LT(below, 0.0f);
  EXPECT_GT(above, 1.0f);
}

TEST(PencilDab, FullDabScrapesWetPaintAndDeposits) {
  tooltest::ToolFakes fakes;
  fakes.engine.colour.alpha = 1.0f;
  auto pencil = std::make_unique<CPencilProbe>();
  ASSERT_EQ(pencil->Initialise(), kStatusOk);
  pencil->SetPhase(kPhaseMiddle);
  PlaceHead(*pencil, 1.0f, 1.0f);
  for (StrokeState* state : {&pencil->CurrentState(), &pencil->PreviousState()}) {
    state->direction[0] = 1.0f, state->direction[1] = 0.0f;
    state->normal[0] = 0.0f, state->normal[1] = 1.0f;
  }
  pencil->BeforeDab(nullptr);  // what the dabs of a quad share
  // A middle quad, at the centre of the lead: w = 1; no grain measured (lo = hi) gives depth 0.
  struct Case {
    uint16_t amount;
    int32_t edge;
    uint16_t left;
  };
  // take = round(P^2 w e / 240 x (amount + 280)): a full dab takes more than any amount holds
  // (405 of 100); a quarter edge takes round(64 / 240 x 1280) = 341 of 1000.
  for (const Case c : {Case{0, 256, 0}, Case{100, 256, 0}, Case{1000, 64, 659}}) {
    PaintCell cell{0x00FFFFFFu, c.amount, kPaintCellWet, 0};
    const float at[2] = {0.5f, 0.5f};
    pencil->Dab(&cell, 0, at, 10.0f, c.edge);
    EXPECT_EQ(cell.amount, c.left) << c.amount;
    if (c.edge == 256) {
      EXPECT_EQ(cell.colour >> 24, 255u) << "laid at full strength";
    }
    EXPECT_EQ(cell.surface & kPaintCellWet, 0) << "graphite is dry";
  }
  PaintCell outside{};
  const float edge[2] = {0.5f, 0.2f};
  pencil->Dab(&outside, 0, edge, 10.0f, 256);
  EXPECT_EQ(outside, PaintCell{}) << "outside the lead: nothing";
}

// A middle quad's runs are shaded four cells at a time, and four cells share one lead weight
// only where its angle and place across are the same bits: held to the cell-by-cell dabs
// where the travel turns along a row of one place across (the angle differs cell to cell),
// where the place across changes within a group, and with the pen up (no angle at all).
TEST(PencilDab, RunsMatchCellDabsWhereTheLeadTurnsAlongARow) {
  tooltest::ToolFakes fakes;
  fakes.engine.colour.alpha = 1.0f;
  enum class Across { kRow, kEveryCell, kPairs };
  const struct {
    const char* what;
    float side;
    uint32_t penState;
    float turnX, turnY;  // the previous direction; the current one is (1, 0)
    Across across;
  } cases[] = {
      {"turning, one place across", 0.6f, 1, 0.6f, 0.8f, Across::kRow},
      {"turning past the azimuth", 1.0f, 1, -0.8f, 0.6f, Across::kRow},
      {"turning, side 0", 0.0f, 1, -0.6f, -0.8f, Across::kRow},
      {"turning, across per cell", 0.6f, 1, 0.6f, 0.8f, Across::kEveryCell},
      {"straight, across in pairs", 0.9f, 1, 1.0f, 0.0f, Across::kPairs},
      {"pen up, across in pairs", 0.6f, 0, 0.6f, 0.8f, Across::kPairs},
  };
  constexpr int32_t kCells = 19;  // four groups and a tail
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto pencil = std::make_unique<CPencilProbe>();
    ASSERT_EQ(pencil->Initialise(), kStatusOk);
    ASSERT_EQ(pencil->SetProperty(kSide, c.side), kStatusOk);
    ASSERT_EQ(pencil->SetProperty(kSoftness, 0.3f), kStatusOk);
    pencil->SetPhase(kPhaseMiddle);
    PlaceHead(*pencil, 1.0f, 0.8f);
    pencil->CurrentState().head.pen.state = c.penState;
    pencil->CurrentState().head.pen.azimuth = 0.3f;
    pencil->CurrentState().direction[0] = 1.0f, pencil->CurrentState().direction[1] = 0.0f;
    pencil->PreviousState().direction[0] = c.turnX;
    pencil->PreviousState().direction[1] = c.turnY;
    pencil->CurrentState().grainRange[0] = 20, pencil->CurrentState().grainRange[1] = 300;
    pencil->PreviousState().grainRange[0] = 40, pencil->PreviousState().grainRange[1] = 260;
    pencil->BeforeDab(nullptr);
    for (const float v : {0.3f, 0.45f, 0.5f, 0.62f, 0.7f}) {
      int32_t grain[kCells], coverage[kCells];
      float uv[2 * kCells], width[kCells];
      PaintCell row[kCells], cells[kCells];
      for (int32_t k = 0; k < kCells; ++k) {
        uv[2 * k] = static_cast<float>(k) / (kCells - 1);
        const float step = c.across == Across::kEveryCell ? 0.013f * k
                           : c.across == Across::kPairs   ? 0.02f * (k / 2)
                                                          : 0.0f;
        uv[2 * k + 1] = v + step;
        grain[k] = 10 + (k * 37) % 290;
        coverage[k] = k % 5 == 0 ? 128 : 256;
        width[k] = 10.0f;
        row[k] = cells[k] = {0x00406080u, static_cast<uint16_t>(k * 50), kPaintCellWet, 0};
      }
      pencil->DabRow({row, 0, 0, kCells, grain, uv, width, coverage});
      int32_t laid = 0;
      for (int32_t k = 0; k < kCells; ++k) {
        pencil->Dab(&cells[k], grain[k], uv + 2 * k, width[k], coverage[k]);
        EXPECT_EQ(row[k], cells[k]) << "v " << v << ", cell " << k;
        laid += cells[k].colour >> 24 != 0 ? 1 : 0;
      }
      if (v == 0.5f) {
        EXPECT_GT(laid, 0) << "the lead lays graphite mid-stroke";
      }
    }
  }
}

// One smooth-line stroke on a fresh stand; the journal notes each save of tiles.
struct SmoothStroke {
  ToolBench bench{strokescripts::kScriptSide, strokescripts::kScriptSide};
  stamptest::TransitJournal journal{&bench.Cells()};
  std::unique_ptr<CPencilNew> pencil = NewPencil();
  size_t savesWhilePainting = 0;

  explicit SmoothStroke(float smoothing) {
    strokescripts::PrepareScriptBench(bench);
    SmoothLine(*pencil, smoothing);
    EXPECT_EQ(stamptest::PlayToStrokeEnd(*pencil, bench,
                                         strokescripts::ScriptPath(strokescripts::kScriptLine), 11),
              kStatusOk);
    savesWhilePainting = journal.saves.size();
  }
  gCStatus Finish() { return pencil->FinishStroke(&bench.Canvas(), &bench.Target()); }
};

TEST(PencilStrokes, LiveStampsAreSavedForUndoOnlyWhenNoReplayFollows) {
  SmoothStroke final(0.0f);
  EXPECT_GT(final.savesWhilePainting, 0u);
  ASSERT_EQ(final.Finish(), kStatusOk);
  EXPECT_EQ(final.journal.saves.size(), final.savesWhilePainting) << "no replay";

  SmoothStroke preview(0.5f);
  EXPECT_EQ(preview.savesWhilePainting, 0u) << "the live stamps are a preview";
  ASSERT_EQ(preview.Finish(), kStatusOk);
  ASSERT_GT(preview.journal.saves.size(), 0u);
  EXPECT_FALSE(preview.journal.saves.front().transitHeld) << "freed before the replay";
  EXPECT_FALSE(preview.bench.Cells().HasTransitTiles());
  EXPECT_EQ(preview.pencil->RecordedSamples().Count(), 0);
}

TEST(PencilMends, AFailedCopyOfTheSamplesLaysTheLiveStampsOnceWithUndo) {
  // What the live stamps give when they are laid as they are: no smoothing at the finish.
  SmoothStroke reference(0.5f);
  ASSERT_EQ(reference.pencil->SetProperty(kSmoothing, 0.0f), kStatusOk);
  ASSERT_EQ(reference.Finish(), kStatusOk);

  SmoothStroke stroke(0.5f);
  gCStatus status;
  {
    ScopedAllocFailure failure(1);  // the copy of the samples is the finish's first allocation
    status = stroke.Finish();
  }
  EXPECT_EQ(status, kStatusNoMemory);
  EXPECT_FALSE(stroke.bench.Cells().HasTransitTiles()) << "nothing waits for the next stroke";
  EXPECT_EQ(stroke.bench.Hash(), reference.bench.Hash());
  ASSERT_EQ(stroke.journal.saves.size(), 1u) << "the preview's tiles, saved before laying";
  EXPECT_TRUE(stroke.journal.saves[0].transitHeld);
  EXPECT_EQ(stroke.pencil->GetStrokeCount(), 12) << "counted once";
}

TEST(PencilMends, RecordAndPropertyValuesOutOfRangePaintFiniteStrokes) {
  // A side amount that is not a number, stored and read back, reads as none.
  std::unique_ptr<CPencilNew> writer = NewPencil();
  ASSERT_EQ(writer->SetProperty(kSide, std::numeric_limits<float>::quiet_NaN()), kStatusOk);
  gCMemFile file;
  ASSERT_EQ(writer->WriteSettings(&file), kStatusOk);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  std::unique_ptr<CPencilNew> reader = NewPencil();
  ASSERT_EQ(reader->ReadSettings(&file, 1), kStatusOk);
  EXPECT_EQ(reader->GetProperty(kSide), 0.0f);

  auto tilted = [](CPencilNew& pencil) {
    ToolBench bench(strokescripts::kScriptSide, strokescripts::kScriptSide);
    strokescripts::PrepareScriptBench(bench);
    const stamptest::StrokeHashes h = stamptest::PlayAndFinish(pencil, bench, TiltedLine());
    EXPECT_EQ(h.finished, kStatusOk);
    return h.committed;
  };
  std::unique_ptr<CPencilNew> plain = NewPencil();
  EXPECT_EQ(tilted(*reader), tilted(*plain));

  // A smoothing of 1e30 sent as a property is held to the slider's end.
  tooltest::ToolFakes fakes;
  std::unique_ptr<CPencilNew> huge = NewPencil();
  std::unique_ptr<CPencilNew> full = NewPencil();
  ToolPropertyValue value{kSmoothing, 1e30f};
  ASSERT_EQ(huge->HandleMessage(kMsgProperty, 0, reinterpret_cast<uintptr_t>(&value), 1), 0);
  EXPECT_EQ(huge->GetProperty(kSmoothing), 1.0f);
  for (CPencilNew* p : {huge.get(), full.get()}) {
    ASSERT_EQ(p->SetProperty(kSmoothLine, 1.0f), kStatusOk);
  }
  ASSERT_EQ(full->SetProperty(kSmoothing, 1.0f), kStatusOk);
  const std::vector<PenState> scurve = strokescripts::ScriptPath(strokescripts::kScriptSCurve);
  uint64_t committed[2] = {};
  for (int32_t k = 0; k < 2; ++k) {
    ToolBench bench(strokescripts::kScriptSide, strokescripts::kScriptSide);
    strokescripts::PrepareScriptBench(bench);
    const stamptest::StrokeHashes h =
        stamptest::PlayAndFinish(k == 0 ? *huge : *full, bench, scurve);
    ASSERT_EQ(h.finished, kStatusOk);
    EXPECT_NE(h.committed, h.transit) << "the stroke was laid";
    committed[k] = h.committed;
  }
  EXPECT_EQ(committed[0], committed[1]);
}

}  // namespace
