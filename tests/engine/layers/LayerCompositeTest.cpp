/*
 * Checks how CLayer::Composite flattens a run of list layers into one target layer, and how
 * CompositeCellOntoPixel lays a single cell on a pixel. A merge test builds a MergeList by hand,
 * bottom layer first, passes two list indices to Composite, and reads the cells back through
 * MergeTarget. Group membership is not worked out here, so a test with groups has to call Group
 * with the right indices before it merges. Where messages matter, a RecordingTarget is installed
 * through ScopedTargets before the merge, because the checks read what was sent during that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "LayerTestSupport.h"
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/shell/gCProgress.h"
#include "support/ScopedAllocFailure.h"

namespace {

constexpr int32_t kMergeWidth = 8;
constexpr int32_t kMergeHeight = 4;
// Right and bottom edges are exclusive: a rect of {0, 0, 4, 4} paints columns 0 to 3 and leaves
// column 4 empty. Several tests rely on that to get covered and uncovered cells side by side.
constexpr IRect kMergeWhole{0, 0, kMergeWidth, kMergeHeight};

// A layer list built in the test, index 0 at the bottom; the list owns nothing, this does.
class MergeList {
 public:
  // The returned pointer is for changing the layer further before the merge. It stays owned by the
  // list object, so a test must not delete it or use it after the MergeList has gone.
  CLayer* Paint(const PaintCell& cell, uint32_t mode = kLayerBlendNormal, IRect rect = kMergeWhole,
                IPoint size = {kMergeWidth, kMergeHeight}) {
    auto layer = std::make_unique<CLayer>();
    EXPECT_EQ(layer->SetSize(size.x, size.y), kStatusOk);
    layer->SetType(kLayerPaint);
    layer->SetBlendMode(mode);
    PaintRect(layer.get(), rect, cell);
    CLayer* raw = layer.get();
    Append(std::move(layer));
    return raw;
  }
  CLayerBase* Marker(int32_t type, uint32_t mode = kLayerBlendNormal,
                     IPoint size = {kMergeWidth, kMergeHeight}) {
    auto marker = std::make_unique<CLayerBase>();
    EXPECT_EQ(marker->SetSize(size.x, size.y), kStatusOk);
    marker->SetType(type);
    marker->SetBlendMode(mode);
    CLayerBase* raw = marker.get();
    Append(std::move(marker));
    return raw;
  }
  // The layers from `first` to `last` (list indices) belong to the group whose begin marker
  // is at `begin`.
  void Group(int32_t first, int32_t last, int32_t begin) {
    // The index is written straight into the layers, end marker included, since no layer manager
    // runs in these tests. Adding a layer below the group afterwards would make these indices
    // wrong.
    for (int32_t i = first; i <= last; ++i) list[i]->groupBeginIndex = begin;
  }

  gCArray<CLayerBase*> list;

 private:
  void Append(std::unique_ptr<CLayerBase> layer) {
    // The raw pointer goes into the list before ownership moves on the next line; after the move
    // `layer` is null and there would be nothing to add.
    EXPECT_EQ(list.Add(layer.get()), kStatusOk);
    owned_.push_back(std::move(layer));
  }
  // Growing this vector moves the owning pointers and not the layers, so the raw pointers in
  // `list` and those given to the tests stay valid.
  std::vector<std::unique_ptr<CLayerBase>> owned_;
};

// The layer the run is merged into.
struct MergeTarget {
  CLayer layer;
  explicit MergeTarget(IPoint size = {kMergeWidth, kMergeHeight}) {
    EXPECT_EQ(layer.SetSize(size.x, size.y), kStatusOk);
    layer.SetType(kLayerPaint);
  }
  // PeekCell gives null where no cell is stored, and that reads as a default cell here. Stored and
  // missing cells can therefore be compared in the same way.
  PaintCell At(int32_t x, int32_t y) {
    const PaintCell* cell = layer.Cells().PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  }
  // Cells come row by row, so two results compare equal only if their layers have the same number
  // of cells with equal values in the same order.
  std::vector<PaintCell> All() {
    std::vector<PaintCell> cells;
    for (int32_t y = 0; y < layer.GetHeight(); ++y)
      for (int32_t x = 0; x < layer.GetWidth(); ++x) cells.push_back(At(x, y));
    return cells;
  }
};

// The channel is returned signed so that the difference of two channels can go below zero before
// std::abs. For 0xFF336699 and shift 8 the result is 0x66.
int32_t ChannelOf(uint32_t colour, int shift) {
  return static_cast<int32_t>((colour >> shift) & 255u);
}

// Each of the four channels within `slack` of the expected colour's.
::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int32_t slack = 1) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(ChannelOf(actual, shift) - ChannelOf(expected, shift)) > slack)
      return ::testing::AssertionFailure() << std::hex << actual << " is not near " << expected;
  }
  return ::testing::AssertionSuccess();
}

TEST(MergeCompositing, TwoMultiplyLayersKeepTheirModeAndIgnoreWhatIsBelow) {
  RecordingTarget ui;
  ScopedTargets targets(&ui, nullptr);
  std::vector<PaintCell> first;
  // The layer under the run is red in the first pass and blue in the second. Equal cells in both
  // passes show that the run, indices 1 and 2, was merged without it.
  for (const uint32_t below : {0xFFFF0000u, 0xFF0000FFu}) {
    MergeList m;
    m.Paint({below, 0, 0, 0});
    CLayer* bottom = m.Paint({0xFF808080u, 0, 0, 0}, kLayerBlendMultiply);
    // This layer covers columns 0 to 3 only. There the two greys multiply to 128 x 128 / 255 = 64,
    // which is 0x40, while column 4 keeps the lower grey 0x80 exactly.
    m.Paint({0xFF808080u, 0, 0, 0}, kLayerBlendMultiply, {0, 0, 4, kMergeHeight});
    ASSERT_EQ(bottom->SetName(gCString(u"Shadow")), kStatusOk);
    bottom->SetPaperDepth(-0.25f);
    bottom->SetPaperScale(0.75f);
    CImage8 grain(3, 2);
    ASSERT_EQ(bottom->SetPaperImage(&grain), kStatusOk);
    MergeTarget t;
    // Opacity and visibility start at values the merge must overwrite. Without this the later
    // checks for 1.0 and 1 could pass on a target that was never touched.
    t.layer.SetOpacity(0.3f);
    t.layer.SetVisible(0);
    ASSERT_EQ(t.layer.Composite(m.list, 1, 2, nullptr), kStatusOk);
    EXPECT_EQ(t.layer.GetBlendMode(), kLayerBlendMultiply);
    EXPECT_EQ(t.layer.GetOpacity(), 1.0f);
    EXPECT_EQ(t.layer.GetVisible(), 1u);
    EXPECT_TRUE(t.layer.GetName() == gCString(u"Shadow"));
    EXPECT_EQ(t.layer.GetPaperDepth(), -0.25f);
    EXPECT_EQ(t.layer.GetPaperScale(), 0.75f);
    ASSERT_NE(t.layer.GetPaperImage(), nullptr);
    // The target must hold an image object of its own. The width check then shows that it is still
    // the 3 wide paper of the run's bottom layer.
    EXPECT_NE(t.layer.GetPaperImage(), &grain);
    EXPECT_EQ(t.layer.GetPaperImage()->GetWidth(), 3);
    EXPECT_TRUE(ColourNear(t.At(0, 0).colour, 0xFF404040u));
    EXPECT_TRUE(ColourNear(t.At(3, 3).colour, 0xFF404040u));
    EXPECT_EQ(t.At(4, 0).colour, 0xFF808080u);
    // What lies below the run never enters it.
    if (first.empty())
      first = t.All();
    else
      EXPECT_EQ(t.All(), first);
  }
  ASSERT_FALSE(ui.messages.empty());
  EXPECT_EQ(ui.messages[0], kMsgLayersAboutToChange);
}

TEST(MergeCompositing, NormalOntoMultiplyBakesTheMultiplyAgainstWhatIsBelow) {
  MergeList m;
  m.Paint({0xFF808080u, 0, 0, 0});
  m.Paint({0xFF808080u, 0, 0, 0}, kLayerBlendMultiply, {0, 0, 4, kMergeHeight});
  m.Paint({0xFF0000FFu, 0, 0, 0}, kLayerBlendNormal, {6, 1, 7, 2});
  MergeTarget t;
  // Screen is set beforehand so that the normal mode checked below has to come from the merge. The
  // indices are also given top first, which must select the same run.
  t.layer.SetBlendMode(kLayerBlendScreen);
  ASSERT_EQ(t.layer.Composite(m.list, 2, 1, nullptr), kStatusOk);
  EXPECT_EQ(t.layer.GetBlendMode(), kLayerBlendNormal);
  // The grey below the run does enter here: 0x80 multiplied by 0x80 gives 0x40. A normal merged
  // layer can't multiply later, so the darkening must already be in its cells.
  EXPECT_TRUE(ColourNear(t.At(1, 2).colour, 0xFF404040u));
  EXPECT_EQ(t.At(6, 1).colour, 0xFF0000FFu);
  // Nothing of the run there: the cell stays empty and makes no tile of its own.
  EXPECT_TRUE(IsEmptyPaintCell(t.At(5, 3)));
}

TEST(MergeCompositing, ExactlyOneGroupKeepsItsModeButPassThroughGivesNormal) {
  struct Case {
    uint32_t groupMode;
    uint32_t expectedMode;
  };
  // The run 1 to 3 is the end marker, one member and the begin marker, so it is exactly one group.
  // Multiply and screen move to the merged layer unbaked, which is why the same colour is expected
  // for all three modes.
  for (const Case c : {Case{kLayerBlendMultiply, kLayerBlendMultiply},
                       Case{kLayerBlendPassThrough, kLayerBlendNormal},
                       Case{kLayerBlendScreen, kLayerBlendScreen}}) {
    SCOPED_TRACE(c.groupMode);
    MergeList m;
    m.Paint({0xFFFF0000u, 0, 0, 0});
    m.Marker(kLayerGroupEnd);
    m.Paint({0xFF20A040u, 300, 0, 0});
    CLayerBase* group = m.Marker(kLayerGroupOpen, c.groupMode);
    m.Group(1, 2, 3);
    group->SetOpacity(0.5f);
    ASSERT_EQ(group->SetName(gCString(u"Folder")), kStatusOk);
    MergeTarget t;
    ASSERT_EQ(t.layer.Composite(m.list, 1, 3, nullptr), kStatusOk);
    EXPECT_EQ(t.layer.GetBlendMode(), c.expectedMode);
    EXPECT_TRUE(t.layer.GetName() == gCString(u"Folder"));
    // The group's opacity halves the member; the red below does not enter.
    EXPECT_TRUE(ColourNear(t.At(2, 1).colour, 0x8020A040u)) << std::hex << t.At(2, 1).colour;
  }
}

TEST(MergeCompositing, TheGroupAroundTheRunDecidesItsBackdropAndOpacity) {
  // Inside an isolated group the run blends with the group's members below it, never with the
  // layers under the group; inside a pass-through group with those too. The merged layer
  // stays in the group, whose opacity is put on it when the group is drawn, not here.
  for (const uint32_t groupMode : {kLayerBlendPassThrough, kLayerBlendNormal}) {
    std::vector<PaintCell> first;
    // Only the colour under the group changes between the two passes. The isolated group must give
    // identical cells for both, the pass-through group different ones.
    for (const uint32_t under : {0xFFFF0000u, 0xFF0000FFu}) {
      SCOPED_TRACE(groupMode);
      MergeList m;
      m.Paint({under, 0, 0, 0});
      m.Marker(kLayerGroupEnd);
      m.Paint({0xFF808080u, 0, 0, 0});
      m.Paint({0xFF808080u, 0, 0, 0}, kLayerBlendMultiply);
      m.Paint({0xFF00FF00u, 0, 0, 0}, kLayerBlendNormal, {7, 3, 8, 4});
      m.Marker(kLayerGroupOpen, groupMode)->SetOpacity(0.5f);
      m.Group(1, 4, 5);
      MergeTarget t;
      // Indices 3 and 4 are the multiply and the normal layer, both inside the group. The grey
      // member at index 2 is outside the run but still serves as its backdrop.
      ASSERT_EQ(t.layer.Composite(m.list, 3, 4, nullptr), kStatusOk);
      EXPECT_EQ(t.layer.GetBlendMode(), kLayerBlendNormal);
      const PaintCell cell = t.At(0, 0);
      if (groupMode == kLayerBlendNormal) {
        EXPECT_TRUE(ColourNear(cell.colour, 0xFF404040u)) << std::hex << cell.colour;
      } else {
        // The multiply darkened grey at half over the colour under the group.
        EXPECT_EQ(cell.colour >> 24, 0xFFu) << std::hex << cell.colour;
        // Picks the channel in which the colour under the group is 255: red for the first pass,
        // blue for the second. Green is zero in both colours, so it shows what the grey alone
        // contributes.
        const uint32_t strong =
            under == 0xFFFF0000u ? (cell.colour >> 16) & 255u : cell.colour & 255u;
        const uint32_t green = (cell.colour >> 8) & 255u;
        EXPECT_GT(strong, green + 16u) << std::hex << cell.colour;
        // Grey at half over the pure colour would give about 128 x 0.5 + 255 x 0.5 = 191, close to
        // 0xC0. Staying below that bound needs the multiply to have darkened it.
        EXPECT_LT(strong, 0xC0u) << std::hex << cell.colour;
      }
      if (first.empty())
        first = t.All();
      else if (groupMode == kLayerBlendNormal)
        EXPECT_EQ(t.All(), first);
      else
        EXPECT_NE(t.All(), first);
    }
  }
}

TEST(MergeCompositing, HiddenOrClearRunLayersAddNeitherColourNorAmount) {
  // All four fields are set, the wet flag too, so comparing whole cells catches a skipped layer
  // that still changes any one of them.
  const PaintCell under{0xFF336699u, 1000, 0x40 | kPaintCellWet, 30};
  enum Hide { kHidden, kClear, kShown };
  for (const Hide hide : {kHidden, kClear, kShown}) {
    SCOPED_TRACE(hide);
    MergeList m;
    m.Paint(under);
    CLayer* over = m.Paint({0xFFCC0000u, 9000, 200, 250});
    // Add mode makes a leak easy to see: the shown case gives 1000 + 9000 = 10000, while a hidden
    // or clear layer has to leave the 1000 alone.
    over->SetBumpBlend(kLayerBumpAdd);
    if (hide == kHidden) over->SetVisible(0);
    if (hide == kClear) over->SetOpacity(0.0f);
    MergeTarget t;
    ASSERT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);
    if (hide == kShown) {
      EXPECT_EQ(t.At(4, 2), (PaintCell{0xFFCC0000u, 10000, 200, 250}));
    } else {
      EXPECT_EQ(t.At(4, 2), under);
    }
  }
}

TEST(MergeCompositing, AmountsCombineByTheBumpModeOfEachLayer) {
  struct Case {
    uint32_t bump;
    uint32_t alpha;
    uint16_t bottomAmount;
    uint16_t topAmount;
    uint16_t expected;
  };
  // The top amount is first scaled by its cover, so at alpha 128 the 3000 counts as 1500. Max then
  // gives 1500 and add 1000 + 1500 = 2500. Lerp weighs by cover once more and lands near the
  // middle of 1000 and 1500, not at the 2000 of a single step towards 3000. In the last case 60000
  // + 60000 is held at 65535, the largest 16-bit amount.
  const Case cases[] = {
      {kLayerBumpMax, 255, 1000, 3000, 3000},  {kLayerBumpAdd, 255, 1000, 3000, 4000},
      {kLayerBumpLerp, 255, 1000, 3000, 3000}, {kLayerBumpMax, 128, 1000, 3000, 1500},
      {kLayerBumpAdd, 128, 1000, 3000, 2500},  {kLayerBumpLerp, 128, 1000, 3000, 1252},
      {kLayerBumpMax, 255, 3000, 1000, 3000},  {kLayerBumpAdd, 255, 60000, 60000, 65535},
  };
  for (const Case& c : cases) {
    MergeList m;
    m.Paint({0xFF000000u, c.bottomAmount, 0, 0});
    // The shift binds tighter than the |, so alpha fills the top byte above a white colour.
    m.Paint({c.alpha << 24 | 0xFFFFFFu, c.topAmount, 0, 0})->SetBumpBlend(c.bump);
    MergeTarget t;
    ASSERT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);
    EXPECT_EQ(t.At(0, 0).amount, c.expected) << c.bump << " " << c.alpha << " " << c.topAmount;
  }
}

TEST(MergeCompositing, TheWetFlagGoesWithPaintCoveringHalfOrMore) {
  struct Case {
    bool bottomWet;
    uint32_t topAlpha;
    float topOpacity;
    bool expectedWet;
  };
  const Case cases[] = {
      {true, 128, 1.0f, false},   // w x o = 128 x 256 = 32768: the top's own (dry)
      {true, 127, 1.0f, true},    // 127 x 256 just below: the collected flag stays
      {false, 128, 1.0f, true},   // and the other way round
      {false, 127, 1.0f, false},  //
      {true, 255, 0.5f, true},    // opacity counts twice: 127 x 128
  };
  for (const Case& c : cases) {
    MergeList m;
    // The two layers carry opposite wet flags, so the flag in the result tells which layer it came
    // from. The rest of the surface is 0x80 in both and must come through unchanged whichever flag
    // wins.
    m.Paint({0xFF000000u, 10, static_cast<uint8_t>(0x80 | (c.bottomWet ? 1 : 0)), 0});
    CLayer* top = m.Paint(
        {c.topAlpha << 24 | 0x00FF00u, 10, static_cast<uint8_t>(0x80 | (c.bottomWet ? 0 : 1)), 0});
    top->SetOpacity(c.topOpacity);
    MergeTarget t;
    ASSERT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);
    const PaintCell cell = t.At(3, 3);
    EXPECT_EQ((cell.surface & kPaintCellWet) != 0, c.expectedWet)
        << c.topAlpha << " " << c.topOpacity;
    EXPECT_EQ(cell.surface & kPaintSurfaceMask, 0x80);
  }
  // Full cover moves surface and metallic all the way.
  MergeList m;
  m.Paint({0xFF000000u, 10, 0x20, 10});
  m.Paint({0xFF00FF00u, 10, 0xC0, 200});
  MergeTarget t;
  ASSERT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);
  EXPECT_EQ(t.At(0, 0).surface, 0xC0);
  EXPECT_EQ(t.At(0, 0).metallic, 200);
}

TEST(MergeCompositing, TheRunsOwnBottomLayerCanTakeTheMergeAndEveryRowIsReported) {
  MergeList m;
  m.Paint({0xFF808080u, 0, 0, 0});
  // The two rects overlap in part only. Row 0 has just this layer, row 3 just the one above, and
  // rows 1 and 2 have cells with both, one or neither.
  CLayer* bottom = m.Paint({0xFF20A040u, 100, 0x21, 9}, kLayerBlendNormal, {1, 0, 6, 3});
  m.Paint({0x80C03060u, 300, 0x40, 80}, kLayerBlendScreen, {3, 1, 8, 4});
  MergeTarget fresh;
  // The merge into a separate layer has to run first, because the second merge overwrites one of
  // its own sources.
  ASSERT_EQ(fresh.layer.Composite(m.list, 1, 2, nullptr), kStatusOk);
  // Every row is read before it is written, so merging into the bottom layer itself gives the
  // same cells.
  gCProgress progress(0, gCString(), gCProgress::kSilent);
  ASSERT_EQ(bottom->Composite(m.list, 1, 2, &progress), kStatusOk);
  // Progress moves one step for each target row, so 4 rows end at step 4.
  EXPECT_EQ(progress.GetCurrentStep(), static_cast<uint32_t>(kMergeHeight));
  for (int32_t y = 0; y < kMergeHeight; ++y) {
    for (int32_t x = 0; x < kMergeWidth; ++x) {
      const PaintCell* cell = bottom->Cells().PeekCell(x, y);
      EXPECT_EQ(cell ? *cell : PaintCell{}, fresh.At(x, y)) << x << "," << y;
    }
  }
}

TEST(MergeCompositing, NothingToMergeChangesNothing) {
  RecordingTarget ui;
  ScopedTargets targets(&ui, nullptr);
  MergeList m;
  m.Paint({0xFF112233u, 5, 0, 0});
  MergeTarget t;
  // The target gets cells of its own so that a merge which wrongly clears or writes it shows up in
  // the comparison with `before`.
  PaintRect(&t.layer, {1, 1, 3, 3}, PaintCell{0xFF445566u, 9, 4, 2});
  const std::vector<PaintCell> before = t.All();
  EXPECT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);  // a list of one layer
  m.Paint({0xFF778899u, 5, 0, 0});
  EXPECT_EQ(t.layer.Composite(m.list, 1, 1, nullptr), kStatusOk);
  EXPECT_EQ(t.layer.Composite(m.list, 7, 9, nullptr), kStatusOk);  // both held to the top
  EXPECT_EQ(t.All(), before);
  // An empty message list shows that these calls return before announcing any change, not merely
  // that they write the same cells again.
  EXPECT_TRUE(ui.messages.empty());

  // Either order, and indices past the list held to it, merge the same run.
  ASSERT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);
  const std::vector<PaintCell> forward = t.All();
  EXPECT_NE(forward, before);
  MergeTarget u, v;
  ASSERT_EQ(u.layer.Composite(m.list, 1, 0, nullptr), kStatusOk);
  // The indices -4 and 30 are held to 0 and 1. Unlike `t`, the targets `u` and `v` start empty, so
  // the equal results also show that what a target held before does not show through.
  ASSERT_EQ(v.layer.Composite(m.list, -4, 30, nullptr), kStatusOk);
  EXPECT_EQ(u.All(), forward);
  EXPECT_EQ(v.All(), forward);
}

TEST(MergeCompositing, ALockedTargetOrABrokenGroupChangesNothing) {
  RecordingTarget ui;
  // A distinct answer makes it visible that a locked target returns what the UI answered to the
  // lock message and not a code of its own.
  ui.answer = 7;
  ScopedTargets targets(&ui, nullptr);
  enum Fault { kPaintLocked, kLockAll, kNullTop, kGroupBelow, kGroupNotMarker, kGroupOutside };
  for (const Fault fault :
       {kPaintLocked, kLockAll, kNullTop, kGroupBelow, kGroupNotMarker, kGroupOutside}) {
    SCOPED_TRACE(fault);
    ui.messages.clear();
    MergeList m;
    m.Paint({0xFF112233u, 5, 0, 0});
    CLayer* top = m.Paint({0xFF778899u, 5, 0, 0});
    // The run is 0 to 1, so this layer is not merged. It is an ordinary paint layer at index 2 for
    // the case where a group index points at something that is no marker.
    m.Paint({0xFF000000u, 0, 0, 0});
    MergeTarget t;
    PaintRect(&t.layer, {1, 1, 3, 3}, PaintCell{0xFF445566u, 9, 4, 2});
    t.layer.SetBlendMode(kLayerBlendScreen);
    const std::vector<PaintCell> before = t.All();
    gCStatus expected = kStatusFailure;
    switch (fault) {
      case kPaintLocked:
        t.layer.SetPaintLocked(1);
        expected = 7;
        break;
      case kLockAll:
        t.layer.SetLockAll(1);
        expected = 7;
        break;
      case kNullTop:
        m.list[1] = nullptr;
        break;
      case kGroupBelow:
        // A begin marker lies above its members, so an index below the layer itself can't be its
        // group.
        top->groupBeginIndex = 0;
        break;
      case kGroupNotMarker:
        top->groupBeginIndex = 2;
        break;
      case kGroupOutside:
        // The list has three layers, so index 12 lies past its end and must be refused before it
        // is used to reach a layer.
        top->groupBeginIndex = 12;
        break;
    }
    EXPECT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), expected);
    EXPECT_EQ(t.All(), before);
    EXPECT_EQ(t.layer.GetBlendMode(), kLayerBlendScreen);
    ASSERT_FALSE(ui.messages.empty());
    // A lock is found before the change is announced. The broken lists are noticed only after the
    // announcement, yet the target's cells and mode still have to stay as they were.
    EXPECT_EQ(ui.messages[0], expected == 7 ? kMsgLayerLocked : kMsgLayersAboutToChange);
  }
}

TEST(MergeCompositing, RunningOutOfMemoryOrPagingLeavesTheTargetAsItWas) {
  MergeList m;
  m.Paint({0xFF203040u, 50, 0, 0});
  CLayer* paged = m.Paint({0x80C0C0C0u, 70, 0, 0}, kLayerBlendScreen);
  ASSERT_EQ(paged->PageOut(), kStatusOk);
  MergeTarget reference;
  // This merge runs without failures and supplies the cells that the merge after the failure
  // rounds must reproduce.
  ASSERT_EQ(reference.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);
  // The paged layer was paged in for the merge and out again.
  EXPECT_FALSE(paged->IsResident());

  MergeTarget t;
  PaintRect(&t.layer, {1, 1, 3, 3}, PaintCell{0xFF445566u, 9, 4, 2});
  const std::vector<PaintCell> before = t.All();
  int32_t failures = 0;
  // Each round moves the failing allocation one further, until a merge gets through. The limit of
  // 200 ends the loop if none does.
  for (uint64_t n = 1; n < 200; ++n) {
    gCStatus status;
    {
      // The inner block ends the failure before the checks run, because t.All and the messages of
      // the test framework allocate too.
      ScopedAllocFailure fail(n, true);
      status = t.layer.Composite(m.list, 0, 1, nullptr);
    }
    if (status == kStatusOk) break;
    ++failures;
    // The working rows first; then the paging's own codes for what it could not make.
    if (n == 1) {
      EXPECT_EQ(status, kStatusNoMemory);
    }
    EXPECT_EQ(t.All(), before) << n;
    EXPECT_FALSE(paged->IsResident()) << n;
  }
  // The working rows and the paging of the source come first.
  EXPECT_GE(failures, 4);
  ASSERT_EQ(t.layer.Composite(m.list, 0, 1, nullptr), kStatusOk);
  EXPECT_EQ(t.All(), reference.All());
}

TEST(MergeCompositing, LayersOfOtherSizesStayInsideTheTarget) {
  // Wider and taller layers and groups write only the target's columns and rows (the
  // sanitizer watches the working rows); a narrower layer's missing cells read empty.
  MergeList m;
  m.Paint({0xFF0000FFu, 0, 0, 0}, kLayerBlendNormal, {0, 0, 20, 6}, {20, 6});
  m.Marker(kLayerGroupEnd, kLayerBlendNormal, {20, 6});
  m.Paint({0xFF00FF00u, 60, 0, 0}, kLayerBlendNormal, {0, 0, 3, 2}, {3, 2});
  m.Paint({0x80FF0000u, 40, 0, 0}, kLayerBlendMultiply, {0, 0, 20, 6}, {20, 6});
  m.Marker(kLayerGroupOpen, kLayerBlendNormal, {20, 6});
  m.Group(1, 3, 4);
  // A render left the group's row full across its width.
  uint32_t* groupRow = m.list[4]->GetBandRow(0);
  // The length is asserted first because the fill writes 20 pixels without checking the row's end.
  ASSERT_EQ(m.list[4]->GetBandRowLength(0), 20);
  std::fill(groupRow, groupRow + 20, 0xFFFFFFFFu);
  MergeTarget t;
  ASSERT_EQ(t.layer.Composite(m.list, 0, 4, nullptr), kStatusOk);
  const PaintCell inside = t.At(1, 1), outside = t.At(6, 3);
  // Here the green member's 60 stands against the red layer's 40 at half cover, which is 20, and
  // the larger one stays. At (6, 3) the 3 x 2 member has no cell, so only the 20 is left.
  EXPECT_EQ(inside.amount, 60);
  EXPECT_EQ(outside.amount, 20);  // half covered: half the amount
  EXPECT_EQ(outside.colour >> 24, 0xFFu);
  EXPECT_NE(inside.colour, outside.colour);

  // A target larger than every layer: what lies past them stays empty.
  MergeList small;
  small.Paint({0xFF0000FFu, 5, 0, 0}, kLayerBlendNormal, {0, 0, 6, 2}, {6, 2});
  small.Paint({0xFFFF0000u, 7, 0, 0}, kLayerBlendMultiply, {0, 0, 3, 3}, {3, 3});
  MergeTarget wide({12, 4});
  ASSERT_EQ(wide.layer.Composite(small.list, 0, 1, nullptr), kStatusOk);
  EXPECT_EQ(wide.At(5, 1).amount, 5);
  EXPECT_EQ(wide.At(2, 2).amount, 7);
  // Both layers cover this cell and the result is 7, not 5 + 7 = 12, so amounts do not add up
  // unless a layer asks for it.
  EXPECT_EQ(wide.At(1, 1).amount, 7);
  // The points lie just past the layers' edges: (6, 0) right of the wider one, (0, 3) below the
  // taller one, (4, 2) beside one and under the other, and (11, 3) in the target's far corner.
  for (const IPoint p : {IPoint{4, 2}, IPoint{11, 3}, IPoint{6, 0}, IPoint{0, 3}})
    EXPECT_TRUE(IsEmptyPaintCell(wide.At(p.x, p.y))) << p.x << "," << p.y;
}

TEST(MergeCompositing, OneCellOntoAPixel) {
  CLayer layer;
  ASSERT_EQ(layer.SetSize(6, 5), kStatusOk);
  layer.SetType(kLayerPaint);
  PaintRect(&layer, {2, 2, 4, 4}, PaintCell{0xFF336699u, 0, 0, 0});
  // This cell has an amount but alpha 0. Laying it down must leave the pixel alone, which (1, 1)
  // checks in the list of points below.
  PaintRect(&layer, {1, 1, 2, 2}, PaintCell{0x00FFFFFFu, 9, 0, 0});
  constexpr uint32_t kUnder = 0xFF101010u;
  // The replace function writes what it is given, so the pixel returned shows the exact colour and
  // alpha the layer handed over, or kUnder if it handed over nothing.
  const auto onto = [&](int32_t x, int32_t y, float factor) {
    uint32_t pixel = kUnder;
    layer.CompositeCellOntoPixel(x, y, &pixel, factor, CompositeReplace, nullptr);
    return pixel;
  };
  EXPECT_EQ(onto(2, 3, 1.0f), 0xFF336699u);
  // Alpha is cut, not rounded: 255 x 0.5 = 127.5 becomes 0x7F.
  EXPECT_EQ(onto(3, 2, 0.5f), 0x7F336699u);
  for (const IPoint p :
       {IPoint{-1, 2}, IPoint{6, 2}, IPoint{2, 5}, IPoint{2, -1}, IPoint{0, 0}, IPoint{1, 1}})
    EXPECT_EQ(onto(p.x, p.y, 1.0f), kUnder) << p.x << "," << p.y;
  EXPECT_EQ(onto(2, 2, 0.0f), kUnder);
  layer.SetOpacity(0.5f);
  EXPECT_EQ(onto(2, 2, 1.0f), 0x7F336699u);
  layer.SetVisible(0);
  EXPECT_EQ(onto(2, 2, 1.0f), kUnder);
  layer.SetVisible(1);
  // The caller's function and pass lay it down.
  PaintBlendPass pass;
  const PaintBlendFunction multiply = GetPaintBlendFunction(kLayerBlendMultiply, 2, &pass);
  uint32_t pixel = 0xFF808080u;
  // The layer's opacity is still 0.5, so a factor of 2 brings the product back to 1. That lets the
  // expected pixel be worked out below from the full, unscaled colour.
  layer.CompositeCellOntoPixel(2, 2, &pixel, 2.0f, multiply, &pass);
  uint32_t expected;
  const uint32_t under = 0xFF808080u, colour = 0xFF336699u;
  multiply(&expected, &under, &colour, &pass);
  EXPECT_EQ(pixel, expected);
}

}  // namespace
