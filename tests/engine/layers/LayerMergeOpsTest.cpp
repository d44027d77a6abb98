#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "ManagerTestSupport.h"
#include "NamedLayers.h"
#include "RenderTestSupport.h"
#include "engine/cells/PaintBlendModes.h"
#include "support/ScopedAllocFailure.h"

namespace {

std::vector<uint32_t> MergeRenderUnlit(TestPainting& p) {
  CKV3Renderer renderer;
  renderer.SetLighting(0);
  CImage image(p.canvas.GetWidth(), p.canvas.GetHeight());
  EXPECT_EQ(renderer.RenderTiles(&image, &p.canvas, 1, 0, -1, nullptr, 0), kStatusOk);
  return PixelsOf(image);
}

int MergeChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8)
    worst = std::max(
        worst, std::abs(static_cast<int>((a >> s) & 255u) - static_cast<int>((b >> s) & 255u)));
  return worst;
}

void MergeExpectWithin(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                       int tolerance, const std::string& what) {
  ASSERT_EQ(a.size(), b.size());
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, MergeChannelDistance(a[i], b[i]));
  EXPECT_LE(worst, tolerance) << what;
}

// Random paint in random rectangles of every paint layer of a painting.
void MergePaintRandomly(TestPainting& p, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> pos(0, 23);
  std::uniform_int_distribution<uint32_t> byte(0, 255);
  for (int32_t i = 0; i < p.Layers().GetLayerCount(); ++i) {
    if (p.Layer(i)->GetType() != kLayerPaint) continue;
    for (int k = 0; k < 3; ++k) {
      const int32_t x = pos(rng);
      const int32_t y = pos(rng);
      const uint32_t alpha = byte(rng) | 0x20u;
      // One draw per statement: the order of a call's arguments is the compiler's choice, and
      // the paintings must not depend on it.
      const uint32_t high = byte(rng), middle = byte(rng), low = byte(rng);
      const int32_t w = 1 + pos(rng) / 2, h = 1 + pos(rng) / 2;
      p.Fill(i, {x, y, x + w, y + h}, Cell(alpha << 24 | high << 16 | middle << 8 | low));
    }
  }
}

// Normal layers at random opacities, in plain lists and in pass-through groups: what the
// renderer showed before, the merged layer shows after.
TEST(MergeOps, FlattenAndMergeDownLookAsTheLayersDid) {
  const char* lists[] = {"ppp", "pepop", "peppop", "pepeopop"};
  std::mt19937 rng(46);
  for (int run = 0; run < 24; ++run) {
    const std::string types = lists[run % 4];
    for (const bool flatten : {true, false}) {
      TestPainting p(24, 24, types);
      std::mt19937 paint(rng());
      MergePaintRandomly(p, paint);
      for (int32_t i = 1; i < p.Layers().GetLayerCount(); ++i) {
        CLayerBase* layer = p.Layer(i);
        if (IsGroupBeginMarker(layer->GetType())) layer->SetBlendMode(kLayerBlendPassThrough);
        layer->SetOpacity(0.25f + 0.25f * static_cast<float>(rng() % 4));
      }
      p.Layers().UpdateGroups();
      const std::vector<uint32_t> before = MergeRenderUnlit(p);
      if (flatten) {
        ASSERT_EQ(p.Layers().FlattenLayers(0), kStatusOk);
        EXPECT_EQ(TypesOf(p.Layers()), "p");
      } else {
        // The top layer onto the paint layer just below it, as the merge-down command asks.
        const int32_t top = p.Layers().GetLayerCount() - 1;
        LayerPairRecord pair{static_cast<uint32_t>(top), 0, static_cast<uint32_t>(top - 1), 0};
        ASSERT_EQ(p.Layers().MergeLayers(&pair, 0), kStatusOk);
        if (p.Layer(top - 1)->GetType() == kLayerPaint) {
          EXPECT_EQ(p.Layers().GetLayerCount(), top);
        }
      }
      // Each layer of a flatten rounds once more than the renderer's single pass does.
      MergeExpectWithin(before, MergeRenderUnlit(p), flatten ? 2 : 1,
                        types + (flatten ? " flatten" : " merge") + " run " + std::to_string(run));
    }
  }
}

TEST(MergeOps, MergeDownRecordsBothLayersAndRefusesWhatItCannotMerge) {
  RecordingJournal journal;
  ScopedJournal scoped(&journal);
  FakeCanvasView view(16, 16);
  CLayerManager m;
  m.SetCanvas(&view);
  BuildList(m, "ppp");
  LayerPairRecord pair{1, 0, 2, 0};
  ASSERT_EQ(m.MergeLayers(&pair, 1), kStatusOk);
  EXPECT_EQ(pair.first, 2u);
  EXPECT_EQ(pair.second, 1u);
  ASSERT_EQ(journal.entries.size(), 5u);
  EXPECT_EQ(journal.entries[0].op, "begin");
  EXPECT_EQ(journal.entries[0].a, static_cast<int32_t>(kUndoMergeLayer));
  EXPECT_EQ(journal.entries[0].b, 2);
  EXPECT_EQ(journal.entries[2].op, "layer");
  EXPECT_EQ(journal.entries[3].op, "layer");
  EXPECT_EQ(m.GetLayerCount(), 2);
  EXPECT_EQ(m.GetCurrentIndex(), 1);

  // Equal indexes, a locked target and a failing record change nothing.
  journal.entries.clear();
  LayerPairRecord same{1, 0, 1, 0};
  EXPECT_EQ(m.MergeLayers(&same, 1), kStatusOk);
  m.GetLayer(0)->SetPaintLocked(1);
  LayerPairRecord locked{1, 0, 0, 0};
  EXPECT_EQ(m.MergeLayers(&locked, 1), kStatusOk);
  EXPECT_EQ(m.GetLayerCount(), 2);
  EXPECT_TRUE(journal.entries.empty());
  m.GetLayer(0)->SetPaintLocked(0);
  journal.failOn = "layer";
  EXPECT_EQ(m.MergeLayers(&locked, 1), kStatusNoMemory);
  EXPECT_EQ(m.GetLayerCount(), 2);
  EXPECT_EQ(journal.entries.back().op, "rewind");
  m.SetCanvas(nullptr);
}

TEST(MergeOps, MergeDownOntoATextLayerConvertsItFirstAndKeepsItsName) {
  PlainContentHost host;
  ScopedContentHost scoped(&host);
  TestPainting p(16, 16, "pp");
  CLayerManager& m = p.Layers();
  ASSERT_EQ(m.InsertLayer(1, kLayerText), kStatusOk);
  ASSERT_EQ(m.GetLayer(1)->SetName(gCString(u"Title")), kStatusOk);
  p.Fill(1, {0, 0, 4, 4}, Cell(0xFF0000FFu));
  p.Fill(2, {2, 2, 6, 6}, Cell(0x80FF0000u));
  LayerPairRecord pair{2, 0, 1, 0};
  ASSERT_EQ(m.MergeLayers(&pair, 0), kStatusOk);
  ASSERT_EQ(m.GetLayerCount(), 2);
  EXPECT_EQ(m.GetLayer(1)->GetType(), kLayerPaint);
  EXPECT_EQ(std::u16string(m.GetLayer(1)->GetName().Text()), u"Title");
  const PaintCell* cell = p.Paint(1)->Cells().PeekCell(0, 0);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->colour, 0xFF0000FFu);
  EXPECT_NE(p.Paint(1)->Cells().PeekCell(5, 5), nullptr);
  EXPECT_EQ(host.calls.front(), "lines");
}

TEST(MergeOps, ConvertRangeFromABeginMarkerLeavesLayersBelowTheGroup) {
  PlainContentHost host;
  ScopedContentHost scoped(&host);
  TestPainting p(8, 8, "p");
  CLayerManager& m = p.Layers();
  // text, end, text, begin, sticker: the group holds the second text layer.
  ASSERT_EQ(m.InsertLayer(1, kLayerText), kStatusOk);
  ASSERT_EQ(m.InsertLayer(2, kLayerGroupEnd), kStatusOk);
  ASSERT_EQ(m.InsertLayer(3, kLayerText), kStatusOk);
  ASSERT_EQ(m.InsertLayer(4, kLayerGroupOpen), kStatusOk);
  ASSERT_EQ(m.InsertLayer(5, kLayerSticker), kStatusOk);
  m.UpdateGroups();
  const CLayerBase* below = m.GetLayer(1);
  ASSERT_EQ(m.ConvertRangeToPaint(4), kStatusOk);
  EXPECT_EQ(m.GetLayer(1), below);
  EXPECT_EQ(m.GetLayer(1)->GetType(), kLayerText);
  EXPECT_EQ(m.GetLayer(3)->GetType(), kLayerPaint);
  EXPECT_EQ(m.GetLayer(5)->GetType(), kLayerPaint);
  ASSERT_EQ(m.ConvertRangeToPaint(-1), kStatusOk);
  EXPECT_EQ(m.GetLayer(1)->GetType(), kLayerPaint);

  // A locked text layer stays, and a stroke holds every conversion off.
  ASSERT_EQ(m.InsertLayer(6, kLayerText), kStatusOk);
  m.GetLayer(6)->SetLockAll(1);
  EXPECT_EQ(m.ConvertToPaintLayer(6), kStatusOk);
  EXPECT_EQ(m.GetLayer(6)->GetType(), kLayerText);
  m.GetLayer(6)->SetLockAll(0);
  p.canvas.SetStrokeActive(1);
  EXPECT_EQ(m.ConvertToPaintLayer(6), kStatusInvalidObject);
  EXPECT_EQ(m.GetLayer(6)->GetType(), kLayerText);
  p.canvas.SetStrokeActive(0);
}

TEST(MergeOps, AStrokeHoldsMergesFlattenAndDuplicatesOff) {
  TestPainting p(8, 8, "pepop");
  CLayerManager& m = p.Layers();
  p.canvas.SetStrokeActive(1);
  LayerPairRecord pair{1, 0, 0, 0};
  EXPECT_EQ(m.MergeLayers(&pair, 0), kStatusInvalidObject);
  EXPECT_EQ(m.FlattenLayers(0), kStatusInvalidObject);
  EXPECT_EQ(m.MergeGroup(3, 0), kStatusInvalidObject);
  EXPECT_EQ(m.DuplicateLayer(&pair, 0), kStatusInvalidObject);
  EXPECT_EQ(TypesOf(m), "pepop");
  p.canvas.SetStrokeActive(0);
}

TEST(MergeOps, MergingAGroup) {
  {
    // An empty group becomes one empty paint layer where its end marker was.
    TestPainting p(8, 8, "pepp");
    CLayerManager& m = p.Layers();
    ASSERT_EQ(m.InsertLayer(3, kLayerGroupOpen), kStatusOk);
    ASSERT_EQ(m.InsertLayer(3, kLayerGroupEnd), kStatusOk);
    m.UpdateGroups();
    ASSERT_EQ(TypesOf(m), "pepeop");
    ASSERT_EQ(m.MergeGroup(4, 0), kStatusOk);
    EXPECT_EQ(TypesOf(m), "peppp");
    EXPECT_EQ(m.GetCurrentIndex(), 3);
    EXPECT_TRUE(m.GetLayer(3)->IsEmpty());
    EXPECT_EQ(m.GetLayer(3)->GetWidth(), 8);
  }
  for (const uint32_t mode : {kLayerBlendNormal, kLayerBlendPassThrough}) {
    TestPainting p(8, 8, "peppop");
    CLayerManager& m = p.Layers();
    p.Fill(2, {0, 0, 8, 8}, Cell(0xFF00FF00u));
    p.Fill(3, {0, 0, 4, 4}, Cell(0xFFFF0000u));
    m.GetLayer(4)->SetBlendMode(mode);
    m.GetLayer(4)->SetOpacity(0.25f);
    m.GetLayer(4)->SetBumpBlend(2);
    CLayerBase* lowest = m.GetLayer(2);
    ASSERT_EQ(m.MergeGroup(4, 0), kStatusOk);
    EXPECT_EQ(TypesOf(m), "ppp");
    EXPECT_EQ(m.GetLayer(1), lowest);
    EXPECT_EQ(lowest->GetBumpBlend(), 2u);
    EXPECT_EQ(m.GetCurrentIndex(), 1);
    EXPECT_EQ(lowest->GetBlendMode(), kLayerBlendNormal);
    // Isolated or pass-through, the members merge at full strength and the lowest paint layer
    // takes the marker's visibility and opacity.
    EXPECT_FLOAT_EQ(lowest->GetOpacity(), 0.25f) << mode;
    EXPECT_EQ(p.Paint(1)->Cells().PeekCell(0, 0)->colour, 0xFFFF0000u) << mode;
    EXPECT_EQ(p.Paint(1)->Cells().PeekCell(6, 6)->colour, 0xFF00FF00u) << mode;
  }
  // Memory running out at any allocation leaves the group and its marker as they were.
  uint64_t nth = 1;
  for (; nth < 400; ++nth) {
    TestPainting p(8, 8, "pepop");
    CLayerManager& m = p.Layers();
    p.Fill(2, {0, 0, 8, 8}, Cell(0xFF00FF00u));
    m.GetLayer(3)->SetOpacity(0.5f);
    m.GetLayer(3)->SetVisible(0);
    gCStatus status = kStatusOk;
    {
      ScopedAllocFailure fail(nth, true);
      status = m.MergeGroup(3, 0);
    }
    if (status == kStatusOk) {
      EXPECT_EQ(TypesOf(m), "ppp");
      break;
    }
    EXPECT_EQ(TypesOf(m), "pepop") << nth;
    EXPECT_FLOAT_EQ(m.GetLayer(3)->GetOpacity(), 0.5f) << nth;
    EXPECT_EQ(m.GetLayer(3)->GetVisible(), 0u) << nth;
  }
  EXPECT_GT(nth, 1u) << "the merge allocates";
  EXPECT_LT(nth, 400u);
}

// The string table names copies with "W"; the layers are a painting's.
class DuplicateNames : public NamedLayers {
 protected:
  static std::u16string NameAt(CLayerManager& m, int32_t i) {
    return std::u16string(m.GetLayer(i)->GetName().Text());
  }
};

TEST_F(DuplicateNames, ALayerCopyGoesAboveWithTheCopyWordAndBecomesCurrent) {
  RecordingJournal journal;
  ScopedJournal scoped(&journal);
  TestPainting p(8, 8, "pp");
  CLayerManager& m = p.Layers();
  ASSERT_EQ(m.GetLayer(0)->SetName(gCString(u"Sky")), kStatusOk);
  p.Fill(0, {1, 1, 3, 3}, Cell(0xFF102030u, 77));
  LayerPairRecord pair{0, 0, 1, 0};
  ASSERT_EQ(m.DuplicateLayer(&pair, 1), kStatusOk);
  ASSERT_EQ(TypesOf(m), "ppp");
  EXPECT_EQ(NameAt(m, 1), u"Sky W");
  EXPECT_EQ(m.GetCurrentIndex(), 1);
  EXPECT_EQ(*p.Paint(1)->Cells().PeekCell(2, 2), *p.Paint(0)->Cells().PeekCell(2, 2));
  ASSERT_FALSE(journal.entries.empty());
  EXPECT_EQ(journal.entries[0].a, static_cast<int32_t>(kUndoDuplicateLayer));
  // A second copy of the same layer is numbered.
  pair = {0, 0, 1, 0};
  ASSERT_EQ(m.DuplicateLayer(&pair, 0), kStatusOk);
  EXPECT_EQ(NameAt(m, 1), u"Sky W 1");
}

TEST_F(DuplicateNames, AGroupCopyGoesDirectlyAboveItsSource) {
  TestPainting p(8, 8, "pepop");
  CLayerManager& m = p.Layers();
  ASSERT_EQ(m.GetLayer(3)->SetName(gCString(u"Trees")), kStatusOk);
  ASSERT_EQ(m.GetLayer(2)->SetName(gCString(u"Leaf")), kStatusOk);
  LayerPairRecord pair{3, 0, 4, 0};
  ASSERT_EQ(m.DuplicateLayer(&pair, 0), kStatusOk);
  EXPECT_EQ(TypesOf(m), "pepoepop");
  EXPECT_EQ(pair.second, 6u);
  EXPECT_EQ(NameAt(m, 6), u"Trees W");
  EXPECT_EQ(NameAt(m, 5), u"Leaf 1");
  EXPECT_EQ(NameAt(m, 3), u"Trees");
  EXPECT_EQ(m.GetLayer(4)->GetType(), kLayerGroupEnd);
  EXPECT_EQ(m.GetLayer(4)->groupBeginIndex, 6);
  // An end marker is not duplicated.
  LayerPairRecord end{1, 0, 2, 0};
  ASSERT_EQ(m.DuplicateLayer(&end, 0), kStatusOk);
  EXPECT_EQ(TypesOf(m), "pepoepop");
}

TEST(MergeOps, LayerPlanesNormaliseFullAmountsWithoutOverflow) {
  TestPainting p(4, 2, "p");
  p.Fill(0, {0, 0, 2, 1}, Cell(0xFF204060u, 65535, 0x81, 200));
  p.Fill(0, {2, 0, 4, 1}, Cell(0x80FF0000u, 32768, 0x40, 0));
  CImage colour;
  CImage8 heights, surface, metallic;
  for (const uint32_t paperFlag : {0u, 1u}) {
    LayerPlanesRequest request{0, &colour, &heights, &surface, &metallic, paperFlag};
    ASSERT_EQ(p.Layers().RenderLayerPlanes(&request), kStatusOk);
    ASSERT_EQ(heights.GetWidth(), 4);
    CImNav8 h(&heights);
    EXPECT_EQ(h.Row(0)[0], 255) << paperFlag;
    EXPECT_EQ(h.Row(1)[0], 0) << paperFlag;
    EXPECT_GT(h.Row(0)[2], 0) << paperFlag;
    EXPECT_LT(h.Row(0)[2], 255) << paperFlag;
    CImNav8 s(&surface);
    CImNav8 mt(&metallic);
    EXPECT_EQ(s.Row(0)[0], 0x80) << "the wet bit is cleared";
    EXPECT_EQ(mt.Row(0)[0], 200);
    CImNav c(&colour);
    EXPECT_EQ(c.Row(0)[0], 0xFF204060u);
    const uint32_t ground = p.Layers().GetPaperColour();
    EXPECT_EQ(c.Row(1)[0], paperFlag ? ground : (ground & 0x00FFFFFFu));
  }
  // A group marker has no planes.
  TestPainting g(4, 2, "pep");
  CImage colourG;
  CImage8 hg, sg, mg;
  LayerPlanesRequest marker{1, &colourG, &hg, &sg, &mg, 0};
  EXPECT_EQ(g.Layers().RenderLayerPlanes(&marker), kStatusBadParameter);
}

}  // namespace

namespace {

// One painting of the table: its list, bottom first, each layer's blend mode and opacity (a
// group's on its begin marker), the group that is merged, and whether merging down can keep
// the look (no one layer inside a half-clear pass-through group looks like two that overlap).
struct MergeLookCase {
  const char* types;
  std::vector<uint32_t> modes;
  std::vector<float> opacities;
  int32_t group;
  bool down = true;
};

enum class MergeKind { kFlatten, kGroup, kDown };

const char* MergeKindName(MergeKind kind) {
  return kind == MergeKind::kFlatten ? " flatten" : kind == MergeKind::kGroup ? " group" : " down";
}

}  // namespace

// Isolated groups at half opacity, pass-through groups and blend modes over an opaque bottom
// layer: flattening, merging a group and merging down leave the look as it was.
TEST(MergeOps, MergedRunsLookAsTheLayersDidWithGroupsAndModes) {
  constexpr uint32_t N = kLayerBlendNormal, M = kLayerBlendMultiply, S = kLayerBlendScreen,
                     V = kLayerBlendOverlay, D = kLayerBlendDarken, L = kLayerBlendLighten,
                     X = kLayerBlendDifference, H = kLayerBlendHardLight,
                     P = kLayerBlendPassThrough;
  const MergeLookCase cases[] = {
      // Normal layers in an isolated group at half opacity.
      {"peppop", {N, N, N, N, N, N}, {1, 1, 1, 1, 0.5f, 1}, 4},
      {"ppepopp", {N, N, N, N, N, N, N}, {1, 0.5f, 1, 0.75f, 0.5f, 1, 0.5f}, 4},
      // A mode inside an isolated group blends with the group's own paint.
      {"peppop", {N, N, N, M, N, S}, {1, 1, 1, 0.75f, 0.5f, 1}, 4},
      // The group's own mode over what lies below it.
      {"peppop", {N, N, N, N, M, N}, {1, 1, 1, 1, 0.5f, 1}, 4},
      // Pass-through at half opacity: the members blend with the layers below the group.
      {"peppop", {N, N, S, N, P, N}, {1, 1, 1, 1, 0.5f, 1}, 4, false},
      {"peppop", {N, N, S, M, P, N}, {1, 1, 1, 0.75f, 1, 1}, 4},
      {"ppepppop", {N, M, N, N, V, X, N, L}, {1, 0.75f, 1, 1, 0.5f, 1, 0.5f, 1}, 6},
      // An isolated group around a pass-through group, and the other way round.
      {"pepepopop", {N, N, M, N, D, P, N, S, H}, {1, 1, 1, 1, 1, 0.5f, 1, 0.5f, 1}, 7},
      {"pepepopop", {N, N, S, N, X, M, N, P, N}, {1, 1, 1, 1, 1, 0.5f, 0.5f, 0.75f, 1}, 7},
      // Normal layers in an isolated group inside a pass-through group at half opacity.
      {"pepepopop", {N, N, N, N, N, N, N, P, N}, {1, 1, 1, 1, 0.75f, 0.5f, 1, 0.5f, 1}, 5},
      {"pepepopop", {N, N, N, N, N, N, N, P, N}, {1, 1, 1, 1, 1, 0.75f, 1, 0.5f, 1}, 5},
      {"pepepopop", {N, N, N, N, N, N, N, P, N}, {1, 1, 1, 1, 0.75f, 1, 1, 0.5f, 1}, 7},
  };
  std::mt19937 rng(42);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const MergeLookCase& c = cases[k];
    for (int round = 0; round < 6; ++round) {
      const uint32_t seed = rng();
      for (const MergeKind kind : {MergeKind::kFlatten, MergeKind::kGroup, MergeKind::kDown}) {
        TestPainting p(24, 24, c.types);
        std::mt19937 paint(seed);
        MergePaintRandomly(p, paint);
        // The modes blend with paint, not with the paper, which a merge leaves out; normal
        // layers keep the bottom partly clear, where the paper shows through.
        const bool modes = std::any_of(c.modes.begin(), c.modes.end(), [](uint32_t mode) {
          return mode != kLayerBlendNormal && mode != kLayerBlendPassThrough;
        });
        if (modes) {
          p.Fill(0, {0, 0, 24, 24}, Cell(0xFF000000u | (paint() & 0xFFFFFFu)));
          p.Fill(0, {0, 0, 9, 24}, Cell(0xFF000000u | (paint() & 0xFFFFFFu)));
        }
        for (int32_t i = 0; i < p.Layers().GetLayerCount(); ++i) {
          p.Layer(i)->SetBlendMode(c.modes[static_cast<size_t>(i)]);
          p.Layer(i)->SetOpacity(c.opacities[static_cast<size_t>(i)]);
        }
        p.Layers().UpdateGroups();
        std::vector<uint32_t> before = MergeRenderUnlit(p);
        if (kind == MergeKind::kFlatten) {
          ASSERT_EQ(p.Layers().FlattenLayers(0), kStatusOk);
        } else if (kind == MergeKind::kGroup) {
          // A pass-through group below full opacity merges as at full opacity and hands its
          // opacity to the merged layer, which cannot show members that overlap as the group
          // did: at full opacity the two must look alike.
          CLayerBase* marker = p.Layer(c.group);
          const float opacity = marker->GetOpacity();
          const bool passThrough = marker->GetBlendMode() == kLayerBlendPassThrough;
          if (passThrough) {
            marker->SetOpacity(1.0f);
            before = MergeRenderUnlit(p);
            marker->SetOpacity(opacity);
          }
          ASSERT_EQ(p.Layers().MergeGroup(c.group, 0), kStatusOk);
          CLayerBase* merged = p.Layer(p.Layers().GetCurrentIndex());
          EXPECT_FLOAT_EQ(merged->GetOpacity(), opacity) << k;
          if (passThrough) merged->SetOpacity(1.0f);
        } else {
          // The highest paint layer that has a paint layer directly below it.
          const std::string types = c.types;
          size_t top = types.size() - 1;
          while (top > 0 && types.compare(top - 1, 2, "pp") != 0) --top;
          if (top == 0 || !c.down) continue;
          LayerPairRecord pair{static_cast<uint32_t>(top), 0, static_cast<uint32_t>(top - 1), 0};
          ASSERT_EQ(p.Layers().MergeLayers(&pair, 0), kStatusOk);
          EXPECT_EQ(p.Layers().GetLayerCount(), static_cast<int32_t>(types.size()) - 1);
        }
        // Over a partly clear bottom each layer of a flatten rounds once more than the
        // renderer's single pass over the paper does.
        const int tolerance = !modes && kind == MergeKind::kFlatten ? 2 : 1;
        MergeExpectWithin(before, MergeRenderUnlit(p), tolerance,
                          std::string(c.types) + " case " + std::to_string(k) + " round " +
                              std::to_string(round) + MergeKindName(kind));
      }
    }
  }
}
