#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "FillTestSupport.h"
#include "ToolBench.h"
#include "ToolTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/BlendModeProperty.h"
#include "engine/tools/brushes/FillTool.h"
#include "engine/tools/detail/TransitStamp.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

using namespace tooltest;
using filltest::CSteppedFill;
using FillBytes = std::vector<uint8_t>;

// Appends the low byte first whatever the machine's own byte order, so 0x12345678 becomes 78 56 34
// 12.
void FillPutU32(FillBytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern rather than converting the number, so 0.5f goes in as the word
// 0x3F000000.
void FillPutF32(FillBytes& b, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  FillPutU32(b, bits);
}

// Gradient and texture records as the engine's managers would keep them: a payload of one
// word each, remembered on read.
class CFillHost final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* out) override { *out = CColourValue(); }
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return copies; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
  // A linear ramp: the position as red, blue 1 - position, the alpha as set.
  bool GetFillGradientColour(float position, uint32_t reversed, float* rgba) override {
    // On false, rgba is left unwritten, so a caller has to check the result before using the
    // colour.
    if (!gradient) return false;
    // Clamping makes positions beyond either end hold the end colour. Reversal comes first:
    // position 0.25 reversed reads as 0.75, and position -1 reversed is 2, held to 1.
    const float p = std::clamp(reversed ? 1.0f - position : position, 0.0f, 1.0f);
    rgba[0] = p;
    rgba[1] = 0.0f;
    rgba[2] = 1.0f - p;
    rgba[3] = gradientAlpha;
    return true;
  }
  // Counts calls instead of acting, so a test can compare the count before and after a reset.
  void ResetFillGradient() override { ++resets; }
  gCStatus WriteFillGradient(gCStream* s) override {
    return Record(s, CFillTool::kRecordGradient, 0x6A);
  }
  gCStatus WriteFillTexture(gCStream* s) override {
    return Record(s, CFillTool::kRecordTexture, 0x7E);
  }
  gCStatus ReadFillGradient(gCStream* s, uint64_t size) override {
    return Take(s, size, &gradientRead);
  }
  gCStatus ReadFillTexture(gCStream* s, uint64_t size) override {
    return Take(s, size, &textureRead);
  }

  // A record is a 32-bit tag, a 64-bit payload size and the payload, here 4 + 8 + 4 = 16 bytes.
  // The size counts the payload alone, not the 12 bytes ahead of it. The first failing write stops
  // the rest and its status is returned.
  static gCStatus Record(gCStream* s, uint32_t tag, uint32_t word) {
    gCStatus status = s->WriteUInt32(tag);
    if (status == 0) status = s->WriteUInt64(4);
    if (status == 0) status = s->WriteUInt32(word);
    return status;
  }
  static gCStatus Take(gCStream* s, uint64_t size, uint32_t* out) {
    // Refuses a payload of another size before touching the stream, so a wrong size passed on by
    // the tool shows up as a damaged status.
    if (size != 4) return kStatusDamaged;
    return s->ReadUInt32(out);
  }
  // Raised to 2 by the symmetry case, so that clone index 1 lies within the count.
  int32_t copies = 1;
  bool gradient = true;
  float gradientAlpha = 1.0f;
  int resets = 0;
  uint32_t gradientRead = 0, textureRead = 0;
};

// Installs a fresh host for the enclosing block. Declare it ahead of the tool: locals are
// destroyed in reverse order, so the host then outlives the tool. Scopes must not nest, because
// the end of an inner one leaves the global pointer null rather than restoring the outer host.
struct FillHostScope {
  FillHostScope() { SetToolEngineHost(&host); }
  ~FillHostScope() { SetToolEngineHost(nullptr); }
  CFillHost host;
};

std::unique_ptr<CFillTool> NewFill() {
  auto tool = std::make_unique<CFillTool>();
  EXPECT_EQ(tool->Initialise(), 0);
  return tool;
}

FillBytes OwnBlock(CFillTool* tool) {
  gCMemFile file;
  EXPECT_EQ(tool->WriteOwnSettings(&file), 0);
  // The bytes are copied out here because the stream that holds them ends with this function.
  return FillBytes(file.GetData(), file.GetData() + file.GetSize());
}

// Reads a settings block with optional foreign bytes behind it. The tool is told only the block's
// own size, so whatever is in after plays the part of the data that follows in a larger stream. On
// success the stream must stand exactly at the block's end, even if the record walk stopped early;
// on failure the position is not checked.
gCStatus ReadBlock(CFillTool* tool, const FillBytes& block, const FillBytes& after = {}) {
  gCMemFile file;
  FillBytes bytes = block;
  bytes.insert(bytes.end(), after.begin(), after.end());
  EXPECT_EQ(file.WriteBytes(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(file.Seek(0), 0);
  const gCStatus status = tool->ReadOwnSettings(&file, static_cast<uint32_t>(block.size()));
  if (status == 0) {
    EXPECT_EQ(file.Tell(), static_cast<int64_t>(block.size()));
  }
  return status;
}

TEST(FillTool, OwnBlockRoundTripWithRecords) {
  FillHostScope scope;
  std::unique_ptr<CFillTool> tool = NewFill();
  // The count is taken after Initialise and compared relatively, so the test does not depend on
  // whether initialising resets the gradient too.
  const int resetsBefore = scope.host.resets;
  ASSERT_EQ(tool->ResetToDefaults(), 0);
  EXPECT_EQ(scope.host.resets, resetsBefore + 1);
  ASSERT_EQ(tool->SetProperty(CFillTool::kPropTolerance, 0.25f), 0);
  // Passing through mode 1 on the way to mode 2 marks both the gradient and the texture as in use,
  // which is what puts both records into the block. Setting mode 2 alone would not cover the
  // gradient record.
  ASSERT_EQ(tool->SetProperty(CFillTool::kPropMode, 1.0f), 0);
  ASSERT_EQ(tool->SetProperty(CFillTool::kPropMode, 2.0f), 0);
  // A fractional shape is stored as a whole number: 3.4 comes back as 3 from the copy below.
  ASSERT_EQ(tool->SetProperty(CFillTool::kPropGradientShape, 3.4f), 0);
  ASSERT_EQ(tool->SetProperty(CFillTool::kPropTextureScale, 0.5f), 0);
  ASSERT_EQ(tool->SetProperty(CFillTool::kPropTextureFlipY, 1.0f), 0);
  const FillBytes block = OwnBlock(tool.get());
  ASSERT_EQ(block.size(), 48u + 2 * 16u);  // twelve fields and both records

  std::unique_ptr<CFillTool> copy = NewFill();
  ASSERT_EQ(ReadBlock(copy.get(), block), 0);
  EXPECT_EQ(scope.host.gradientRead, 0x6Au);
  EXPECT_EQ(scope.host.textureRead, 0x7Eu);
  EXPECT_EQ(copy->GradientInUse(), 1u);
  EXPECT_EQ(copy->TextureInUse(), 1u);
  EXPECT_EQ(copy->GetProperty(CFillTool::kPropGradientShape), 3.0f);
  // Writing the copy out again compares every byte of the block, so it also covers fields that
  // have no check of their own, such as the tolerance and the vertical flip.
  EXPECT_EQ(OwnBlock(copy.get()), block);
}

TEST(FillTool, ShortAndDamagedBlocksTable) {
  // Fixed fields: tolerance 0.5, soft 0, layer only 1, blend 3, opacity 0.5, mode 1, shape 9,
  // reversed 1, fixed scale 0, scale 2 (held to 1), flips 1 and 1.
  FillBytes full;
  FillPutF32(full, 0.5f);
  for (uint32_t v : {0u, 1u, 3u}) FillPutU32(full, v);
  FillPutF32(full, 0.5f);
  for (uint32_t v : {1u, 9u, 1u, 0u}) FillPutU32(full, v);
  FillPutF32(full, 2.0f);
  for (uint32_t v : {1u, 1u}) FillPutU32(full, v);
  // The size is a free parameter while the payload stays one word, so a record can claim more or
  // less than it holds. The 64-bit size is split into two words, low word first, to match a
  // little-endian 64-bit value.
  auto record = [](uint32_t tag, uint64_t size, uint32_t word) {
    FillBytes b;
    FillPutU32(b, tag);
    FillPutU32(b, static_cast<uint32_t>(size));
    FillPutU32(b, static_cast<uint32_t>(size >> 32));
    FillPutU32(b, word);
    return b;
  };
  // Each case cuts the fixed fields at fixedBytes and appends records. Twenty bytes end after the
  // opacity, so mode, shape and scale keep their earlier values; 32 bytes add mode, shape and
  // reversed, with shape 9 held to 4. The negative size is -16 when read as signed, which would
  // move the walk backwards. The size of 5 claims one byte more than the block has left.
  struct Case {
    const char* name;
    size_t fixedBytes;
    FillBytes records;
    float mode, shape, scale;
    uint32_t gradientRead, textureRead;
  } const cases[] = {
      {"five fields keep mode and the rest", 20, {}, 2.0f, 1.0f, 0.75f, 0, 0},
      {"eight fields keep the texture fields", 32, {}, 1.0f, 4.0f, 0.75f, 0, 0},
      {"twelve fields", 48, {}, 1.0f, 4.0f, 1.0f, 0, 0},
      {"a gradient record", 48, record(CFillTool::kRecordGradient, 4, 0x51), 1.0f, 4.0f, 1.0f, 0x51,
       0},
      {"unknown tag skipped, texture after it", 48,
       [&] {
         // The unknown record's payload must be stepped over by its stated 4 bytes, otherwise the
         // texture tag behind it would be read from the wrong place.
         FillBytes b = record(0x12345678u, 4, 0x99);
         const FillBytes t = record(CFillTool::kRecordTexture, 4, 0x52);
         b.insert(b.end(), t.begin(), t.end());
         return b;
       }(),
       1.0f, 4.0f, 1.0f, 0, 0x52},
      {"negative size ends the walk", 48, record(CFillTool::kRecordGradient, ~0ull - 15, 0x53),
       1.0f, 4.0f, 1.0f, 0, 0},
      {"size past the block ends the walk", 48, record(CFillTool::kRecordTexture, 5, 0x54), 1.0f,
       4.0f, 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillHostScope scope;
    std::unique_ptr<CFillTool> tool = NewFill();
    // These starting values differ from what the full block yields (1, 4 and 1.0), so a field that
    // was kept can be told from one that was read.
    ASSERT_EQ(tool->SetProperty(CFillTool::kPropMode, 2.0f), 0);
    ASSERT_EQ(tool->SetProperty(CFillTool::kPropGradientShape, 1.0f), 0);
    ASSERT_EQ(tool->SetProperty(CFillTool::kPropTextureScale, 0.75f), 0);
    FillBytes block(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(c.fixedBytes));
    block.insert(block.end(), c.records.begin(), c.records.end());
    // A word of the next record follows; the walk must not take it.
    ASSERT_EQ(ReadBlock(tool.get(), block, {0xAA, 0xBB, 0xCC, 0xDD}), 0);
    EXPECT_EQ(tool->GetProperty(CFillTool::kPropTolerance), 0.5f);
    EXPECT_EQ(tool->GetProperty(CFillTool::kPropSoftEdges), 0.0f);
    EXPECT_EQ(tool->GetProperty(CFillTool::kPropLayerOnly), 1.0f);
    EXPECT_EQ(tool->GetStrokeBlendMode(), 3u);
    EXPECT_EQ(tool->GetProperty(CFillTool::kPropMode), c.mode);
    EXPECT_EQ(tool->GetProperty(CFillTool::kPropGradientShape), c.shape);
    EXPECT_EQ(tool->GetProperty(CFillTool::kPropTextureScale), c.scale);
    EXPECT_EQ(scope.host.gradientRead, c.gradientRead);
    EXPECT_EQ(scope.host.textureRead, c.textureRead);
  }
  // A stream shorter than the fixed fields it claims reports the stream's error.
  FillHostScope scope;
  std::unique_ptr<CFillTool> tool = NewFill();
  gCMemFile file;
  // Ten bytes hold two whole fields and half of the third, while the call below claims 48, so the
  // read fails inside the fixed part.
  ASSERT_EQ(file.WriteBytes(full.data(), 10), 0);
  ASSERT_EQ(file.Seek(0), 0);
  EXPECT_EQ(tool->ReadOwnSettings(&file, 48), kStatusReadWrite);
}

TEST(FillTool, PropertyListFollowsTheMode) {
  FillHostScope scope;
  std::unique_ptr<CFillTool> tool = NewFill();
  const std::vector<std::vector<uint32_t>> expected = {
      {CFillTool::kPropMode, kPropStrokeBlendMode, CFillTool::kPropOpacity,
       CFillTool::kPropTolerance, CFillTool::kPropSoftEdges, CFillTool::kPropLayerOnly},
      {CFillTool::kPropMode, kPropStrokeBlendMode, CFillTool::kPropOpacity,
       CFillTool::kPropGradient, CFillTool::kPropGradientShape, CFillTool::kPropGradientValue,
       CFillTool::kPropGradientReversed},
      {CFillTool::kPropMode, kPropStrokeBlendMode, CFillTool::kPropOpacity,
       CFillTool::kPropTextureMenu, CFillTool::kPropTextureFixedScale, CFillTool::kPropTextureScale,
       CFillTool::kPropTextureFlipX, CFillTool::kPropTextureFlipY},
  };
  for (uint32_t mode = 0; mode < 3; ++mode) {
    ASSERT_EQ(tool->SetProperty(CFillTool::kPropMode, static_cast<float>(mode)), 0);
    // The canvas picks the straight-line fill through its own tool pointer.
    CanvasTool* asCanvasTool = tool.get();
    EXPECT_EQ(asCanvasTool->GetMode(), mode);
    gCArray<CToolProperty*> list;
    ASSERT_EQ(tool->GetPropertyList(&list), 0);
    std::vector<uint32_t> ids;
    // The caller owns the listed properties, so each one is deleted once its id is noted.
    for (CToolProperty* p : list) {
      ids.push_back(p->propertyId);
      delete p;
    }
    EXPECT_EQ(ids, expected[mode]) << mode;
  }
  // The loop has visited modes 1 and 2 by now, and both marks outlast the mode changes.
  // ResetToDefaults clears the gradient mark.
  EXPECT_EQ(tool->GradientInUse(), 1u);
  EXPECT_EQ(tool->TextureInUse(), 1u);
  EXPECT_EQ(tool->ResetToDefaults(), 0);
  EXPECT_EQ(tool->GradientInUse(), 0u);
  EXPECT_EQ(tool->GetProperty(CFillTool::kPropTextureScale), 0.21052632f);
}

// The status and the fill are checked separately, since a protected seed is handled yet paints
// nothing. The seed at x = -0.6 guards the rounding: cutting it towards zero would give column 0
// and wrongly land inside the layer.
TEST(FillTool, ColourFillStepTable) {
  struct Case {
    const char* name;
    FPoint seed;
    uint32_t clone;
    bool mask;
    gCStatus status;
    bool filled;
  } const cases[] = {
      {"inside fills", {1.2f, 0.6f}, 0, false, kStatusHandled, true},
      {"outside the layer", {4.5f, 0.0f}, 0, false, 0, false},
      {"negative position", {-0.6f, 1.0f}, 0, false, 0, false},
      {"a symmetry clone never fills", {1.0f, 1.0f}, 1, false, 0, false},
      {"a protected seed", {1.0f, 1.0f}, 0, true, kStatusHandled, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillHostScope scope;
    scope.host.copies = c.clone != 0 ? 2 : 1;
    CSteppedFill tool;
    ASSERT_EQ(tool.Initialise(), 0);
    ASSERT_EQ(tool.SetProperty(CFillTool::kPropLayerOnly, 1.0f), 0);
    tool.SetCloneIndex(c.clone);
    CPlainCanvas canvas(4, 3);
    tool.SetCanvas(&canvas);
    CPaintCellMap map(4, 3), before(4, 3);
    CPaintCellNav cells(&map, nullptr), beforeCells(&before, nullptr);
    CImage16 maskImage(4, 3);
    CImNav16 mask(&maskImage);
    mask.Fill(0);
    // Protects just the cell at column 1, row 1, which is the seed of the masked case. The mask is
    // built for every case but attached to the target only where c.mask is set.
    mask.Row(1)[1] = 0xFF00;
    StrokeTarget target;
    target.cells = &cells;
    if (c.mask) {
      target.selection = &mask;
      target.scratchCells = &beforeCells;
    }
    tool.At(c.seed.x, c.seed.y);
    // Starts from values no fill would give, so the rectangle checked below must have been written
    // by the step.
    IRect dirty{-1, -1, -1, -1};
    EXPECT_EQ(tool.StepSegment(&target, &dirty), c.status);
    EXPECT_EQ(map.HasTransitTiles(), c.filled);
    if (c.filled) {
      // Looks at the corner farthest from the origin, column 3 of row 2, to show that the fill
      // spread from the seed over the whole 4 x 3 layer. The canvas rows are inclusive, so the
      // last one is 2.
      EXPECT_EQ(*TransitRow(&map, 3, 2, false), 65535);
      EXPECT_EQ(dirty, (IRect{0, 0, 4, 3}));
      EXPECT_EQ(canvas.spans.firstRow, 0);
      EXPECT_EQ(canvas.spans.lastRow, 2);
    }
  }
}

// A gradient fill of a w x h layer; the red byte of each cell, row by row.
struct GradientRun {
  uint32_t shape = 0;
  bool reversed = false;
  FPoint from, to;
  float alpha = 1.0f;
  bool gradient = true;
  int32_t w = 9, h = 9;
  uint8_t surface = kPaintCellWet;
};

// Runs one gradient step over opaque green cells and returns two words per cell, the colour and
// then the wet bit. The host lives only for this call, so runs share no gradient state. Status and
// bands are optional outputs.
std::vector<uint32_t> RunGradient(const GradientRun& run, gCStatus* status = nullptr,
                                  int32_t* bands = nullptr) {
  FillHostScope scope;
  scope.host.gradient = run.gradient;
  scope.host.gradientAlpha = run.alpha;
  CSteppedFill tool;
  EXPECT_EQ(tool.Initialise(), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropMode, 1.0f), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropGradientShape, static_cast<float>(run.shape)), 0);
  EXPECT_EQ(tool.SetProperty(CFillTool::kPropGradientReversed, run.reversed ? 1.0f : 0.0f), 0);
  tool.Line(run.from, run.to);
  const std::vector<PaintCell> cells = filltest::StepFillOnLayer(
      tool, run.w, run.h, PaintCell{0xFF00FF00u, 100, run.surface, 0}, status);
  // The band count is read from the tool after the step, before the tool goes out of scope.
  if (bands) *bands = tool.GetQueuedFillBands();
  std::vector<uint32_t> out;
  for (const PaintCell& cell : cells) {
    out.push_back(cell.colour);
    out.push_back(cell.surface & kPaintCellWet);
  }
  return out;
}

uint32_t RedAt(const std::vector<uint32_t>& cells, int32_t w, int32_t x, int32_t y) {
  // Doubling the index skips the wet words: in a 9-wide layer the cell (1, 4) has its colour at 2
  // * (4 * 9 + 1) = 74. Red sits in bits 16 to 23.
  return (cells[static_cast<size_t>(2 * (y * w + x))] >> 16) & 255u;
}

TEST(FillTool, GradientShapesTable) {
  // A drag from (1, 4) to (7, 4): red at S, at E and at the midpoint (4, 4).
  struct Case {
    const char* name;
    uint32_t shape;
    bool reversed;
    uint32_t atStart, atEnd, atMiddle;
  } const cases[] = {
      {"linear", 0, false, 0, 255, 128},         {"linear reversed", 0, true, 255, 0, 128},
      {"radial", 1, false, 0, 255, 128},         {"angle: S at half a turn", 2, false, 128, 0, 0},
      {"reflected", 3, false, 0, 255, 128},      {"diamond", 4, false, 0, 255, 128},
      {"radial reversed", 1, true, 255, 0, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GradientRun run;
    run.shape = c.shape;
    run.reversed = c.reversed;
    run.from = {1.0f, 4.0f};
    run.to = {7.0f, 4.0f};
    gCStatus status = 0;
    const std::vector<uint32_t> cells = RunGradient(run, &status);
    EXPECT_EQ(status, kStatusHandled);
    EXPECT_EQ(RedAt(cells, 9, 1, 4), c.atStart);
    EXPECT_EQ(RedAt(cells, 9, 7, 4), c.atEnd);
    EXPECT_EQ(RedAt(cells, 9, 4, 4), c.atMiddle);
  }
  // Behind S the linear ramp holds its first colour; the reflected one mirrors.
  GradientRun back;
  // Column 0 lies one full drag length behind S, at position -1. The linear shape holds that to 0,
  // while the reflected shape takes the distance, 1, and so reaches full red.
  back.from = {4.0f, 4.0f};
  back.to = {8.0f, 4.0f};
  EXPECT_EQ(RedAt(RunGradient(back), 9, 0, 4), 0u);
  back.shape = 3;
  EXPECT_EQ(RedAt(RunGradient(back), 9, 0, 4), 255u);
}

TEST(FillTool, GradientClickWetFlagAndNoGradient) {
  // A click lays the linear ramp from the top of the canvas (row 0) to its bottom (row 8 of 9).
  GradientRun click;
  click.from = {3.0f, 3.0f};
  // A drag of 0.4 is short enough to count as a click.
  click.to = {3.4f, 3.0f};
  std::vector<uint32_t> cells = RunGradient(click);
  EXPECT_EQ(RedAt(cells, 9, 0, 0), 0u);
  // The ramp spans the full height of 9, not 8, so the last row stops short of the end colour: 8 /
  // 9 * 255 = 226.7, rounded to 227.
  EXPECT_EQ(RedAt(cells, 9, 8, 8), 227u);  // 8 / 9 of the way
  // A radial click has radius (9 + 9) / 2 = 9 around the click.
  click.shape = 1;
  cells = RunGradient(click);
  EXPECT_EQ(RedAt(cells, 9, 3, 3), 0u);
  // Three rows below the click is 3 / 9 of the radius, and 255 / 3 = 85.
  EXPECT_EQ(RedAt(cells, 9, 3, 6), 85u);
  // Alpha above 128 dries the cells; 128 and below keeps them wet.
  struct WetCase {
    float alpha;
    uint32_t wet;
  } const wets[] = {{1.0f, 0}, {0.51f, 0}, {0.5f, 1}, {0.2f, 1}};
  // The two middle cases sit on either side of the limit: 0.51 * 255 rounds to 130 and dries the
  // cell, while 0.5 * 255 = 127.5 rounds to 128 and leaves it wet.
  for (const WetCase& w : wets) {
    GradientRun run;
    run.from = {0.0f, 0.0f};
    run.to = {8.0f, 8.0f};
    run.alpha = w.alpha;
    cells = RunGradient(run);
    // Index 1 is the wet word of the first cell.
    EXPECT_EQ(cells[1], w.wet) << w.alpha;
  }
  // Without a gradient nothing changes.
  GradientRun none;
  none.from = {0.0f, 0.0f};
  none.to = {8.0f, 0.0f};
  none.gradient = false;
  cells = RunGradient(none);
  // The step of 2 visits the colour words and passes over the wet words.
  for (size_t i = 0; i < cells.size(); i += 2) EXPECT_EQ(cells[i], 0xFF00FF00u);
}

// Splitting the fill over threads must not change a single cell, so the same run is done inline
// and in bands and the results compared whole.
TEST(FillTool, GradientBandsEqualInline) {
  GradientRun run;
  run.shape = 2;
  run.w = 70;
  run.h = 90;
  run.from = {10.0f, 20.0f};
  run.to = {50.0f, 70.0f};
  run.alpha = 0.7f;
  std::vector<uint32_t> inlineCells;
  {
    // The inner block ends this threading setting before the threaded one below begins, so the two
    // never overlap.
    toolbench::ThreadingScope threads(false, 1);
    inlineCells = RunGradient(run);
  }
  toolbench::ThreadingScope threads(true, 4);
  int32_t bands = 0;
  EXPECT_EQ(RunGradient(run, nullptr, &bands), inlineCells);
  // 90 / 7 + 1 is 13, so the minimum of 16 rows applies. Five bands cover 80 rows and a sixth
  // takes the remaining 10.
  EXPECT_EQ(bands, 6);  // bands of max(90 / 7 + 1, 16) rows
}

}  // namespace
