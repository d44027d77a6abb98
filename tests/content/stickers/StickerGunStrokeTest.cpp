// Strokes of the sticker spray on a real canvas with the real journal: a tap places one sticker
// on the pen, a line places stickers no closer than the spacing, a pen standing still sprays by
// time on the manual clock (and not with still spray off), paint mode stamps the same cells on
// any worker count and undo takes them back, symmetry copies placed by the tool itself, a
// selection and a transparency lock, no sheet, and a locked layer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "StickerGunTestSupport.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "support/ScopedWorkerCount.h"

using namespace spraytest;

namespace spraystroke {

std::vector<PenState> Still(float x, float y, int32_t samples) {
  return std::vector<PenState>(static_cast<size_t>(samples), SprayPen(x, y));
}

float Distance(const FPoint& a, const FPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every cell word of the layer is zero.
bool Blank(CLayer& layer) {
  for (uint64_t word : stickmgr::LayerCellWords(layer))
    if (word != 0) return false;
  return true;
}

}  // namespace spraystroke

using namespace spraystroke;

TEST(StickerGunStroke, ATapPlacesOneStickerOnThePenAndUndoTakesItOff) {
  SprayPainting p(160, 120);
  SprayClock clock;
  CStickerGun tool;
  PrepareSpray(p, tool);
  p.MakeStickerLayer();
  ASSERT_EQ(p.Stroke(tool, {SprayPen(70, 50, 0.8f)}, clock), kStatusOk);
  CStickerLayer* layer = p.Stickers();
  ASSERT_EQ(layer->GetStickerCount(), 1);
  const PlacedSticker* placed = layer->GetPlacedSticker(0);
  // No scatter on a stroke's first sticker: it sits on the pen.
  EXPECT_FLOAT_EQ(placed->position.x, 70.0f);
  EXPECT_FLOAT_EQ(placed->position.y, 50.0f);
  EXPECT_EQ(placed->sheet, tool.GetCurrentSheet());
  EXPECT_GE(placed->stickerIndex, 0);
  EXPECT_LT(placed->stickerIndex, 3);
  // Size follows the pressure by half; the shadow is the tool's black at 0.625.
  EXPECT_NEAR(placed->scale, 0.4f, 1e-6);
  EXPECT_EQ(placed->shadowColour, 0x9F000000u);  // round(0.625 x 255) = 159
  EXPECT_FLOAT_EQ(placed->shadowBlur, 4.0f);
  EXPECT_EQ(placed->mirrorH, 0u);
  // The sheet was made known to the painting.
  EXPECT_EQ(p.manager.UsedSheets().Count(), 1);
  EXPECT_FALSE(Blank(*layer));
  p.Undo();
  EXPECT_EQ(layer->GetStickerCount(), 0);
  EXPECT_TRUE(Blank(*layer));
  p.Redo();
  EXPECT_EQ(layer->GetStickerCount(), 1);
}

TEST(StickerGunStroke, ALinePlacesStickersAtTheSpacing) {
  SprayPainting p(240, 120);
  SprayClock clock;
  CStickerGun tool;
  PrepareSpray(p, tool);
  tool.SetVariantValue(0.0f, kTargetScatter, kSourceRandom);      // on the line
  ASSERT_EQ(tool.SetProperty(kPropSprayStill, 0.0f), kStatusOk);  // by distance only
  p.MakeStickerLayer();
  ASSERT_EQ(p.Stroke(tool, SprayLine({20, 60}, {220, 60}, 50), clock), kStatusOk);
  CStickerLayer* layer = p.Stickers();
  const int32_t n = layer->GetStickerCount();
  // Size 4 + 16 x 0.5 x 0.5 = 8 at full pressure, scale 0.5: one sticker per 2 units at most.
  ASSERT_GE(n, 10);
  EXPECT_LE(n, 101);
  for (int32_t i = 0; i < n; ++i) {
    const PlacedSticker* s = layer->GetPlacedSticker(i);
    EXPECT_NEAR(s->position.y, 60.0f, 1e-3) << i;
    EXPECT_GE(s->rotation, 0.0f);
    EXPECT_LT(s->rotation, 0.25f + 1e-6f);
    if (i > 0) {
      EXPECT_GE(Distance(s->position, layer->GetPlacedSticker(i - 1)->position), 1.0f) << i;
    }
  }
  // The first lies where the stepping first put the head, at the line's start.
  EXPECT_NEAR(layer->GetPlacedSticker(0)->position.x, 20.0f, 1.0f);
}

// A loaded machine may hand the drag over as a press, a move or two and the release, before the
// stepping ever took a step: the release sprays along the whole way all the same.
TEST(StickerGunStroke, ADragReleasedBeforeAnyStepIsSprayedToItsEnd) {
  for (const int32_t moves : {1, 2}) {
    SprayPainting p(240, 120);
    SprayClock clock;
    CStickerGun tool;
    PrepareSpray(p, tool);
    tool.SetVariantValue(0.0f, kTargetScatter, kSourceRandom);
    ASSERT_EQ(tool.SetProperty(kPropSprayStill, 0.0f), kStatusOk);
    p.MakeStickerLayer();
    ASSERT_EQ(p.Stroke(tool, SprayLine({20, 60}, {220, 60}, moves), clock), kStatusOk);
    CStickerLayer* layer = p.Stickers();
    const int32_t n = layer->GetStickerCount();
    ASSERT_GE(n, 10) << moves << " moves";
    float least = 1e9f, most = -1e9f;
    for (int32_t i = 0; i < n; ++i) {
      const FPoint at = layer->GetPlacedSticker(i)->position;
      least = std::min(least, at.x);
      most = std::max(most, at.x);
      EXPECT_NEAR(at.y, 60.0f, 1e-3) << moves << " moves, sticker " << i;
    }
    EXPECT_NEAR(least, 20.0f, 1.0f) << moves << " moves";
    EXPECT_GT(most, 210.0f) << moves << " moves";
  }
}

TEST(StickerGunStroke, AStillPenSpraysByTimeUnlessStillSprayIsOff) {
  struct Case {
    const char* name;
    float density;
    bool stillOff;
    int32_t expected;
  };
  // 20 samples 50 ms apart; density 0.5 gives an interval of round(100 / 2.5) = 40 ms.
  const Case cases[] = {
      {"time-based stickers", 0.5f, false, -1},
      {"density 0: 200 ms", 0.0f, false, 5},
      {"still spray off", 0.5f, true, 1},
  };
  for (const Case& c : cases) {
    SprayPainting p(120, 120);
    SprayClock clock;
    CStickerGun tool;
    PrepareSpray(p, tool);
    ASSERT_EQ(tool.SetProperty(kPropSprayDensity, c.density), kStatusOk);
    ASSERT_EQ(tool.SetProperty(kPropSprayStill, c.stillOff ? 0.0f : 1.0f), kStatusOk);
    p.MakeStickerLayer();
    ASSERT_EQ(p.Stroke(tool, Still(60, 60, 20), clock, 50), kStatusOk) << c.name;
    const int32_t n = p.Stickers()->GetStickerCount();
    if (c.expected < 0) {
      // One a step once the stepping has its samples: the interval is shorter than the steps.
      EXPECT_GE(n, 15) << c.name;
      EXPECT_LE(n, 20) << c.name;
    } else {
      EXPECT_EQ(n, c.expected) << c.name;
    }
  }
}

// Between densities 0 and 1 a still pen waits round(200 (1 - d) / (1 + 3 d)) ms between
// stickers: 100 ms at 0.2, 29 ms at 0.6, so half a second of samples 10 ms apart holds about
// 500 / 100 and 500 / 30 of them (the stepping may move one sticker by a sample either way).
TEST(StickerGunStroke, BetweenTheEndsOfTheDensityAStillPenWaitsItsInterval) {
  const struct {
    float density;
    int32_t stickers;
  } cases[] = {{0.2f, 5}, {0.6f, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.density);
    SprayPainting p(120, 120);
    SprayClock clock;
    CStickerGun tool;
    PrepareSpray(p, tool);
    ASSERT_EQ(tool.SetProperty(kPropSprayDensity, c.density), kStatusOk);
    ASSERT_EQ(tool.SetProperty(kPropSprayStill, 1.0f), kStatusOk);
    p.MakeStickerLayer();
    ASSERT_EQ(p.Stroke(tool, Still(60, 60, 51), clock, 10), kStatusOk);
    EXPECT_NEAR(p.Stickers()->GetStickerCount(), c.stickers, 1);
  }
}

// At density 1 the spacing is held at 1 pixel: a line stepped every half pixel (still spray
// off) places a sticker every pixel, not at every step.
TEST(StickerGunStroke, TheNextStickerIsAtLeastOnePixelOn) {
  SprayPainting p(120, 120);
  SprayClock clock;
  CStickerGun tool;
  PrepareSpray(p, tool);
  tool.SetVariantValue(0.0f, kTargetScatter, kSourceRandom);
  ASSERT_EQ(tool.SetProperty(kPropSprayDensity, 1.0f), kStatusOk);
  ASSERT_EQ(tool.SetProperty(kPropSprayStill, 0.0f), kStatusOk);
  ASSERT_FLOAT_EQ(tool.GetDabSpacing(8.0f), 0.5f);
  p.MakeStickerLayer();
  ASSERT_EQ(p.Stroke(tool, SprayLine({20, 60}, {60, 60}, 40), clock), kStatusOk);
  CStickerLayer* layer = p.Stickers();
  const int32_t n = layer->GetStickerCount();
  EXPECT_GE(n, 35);
  EXPECT_LE(n, 42);
  for (int32_t i = 1; i < n; ++i)
    EXPECT_GE(
        Distance(layer->GetPlacedSticker(i)->position, layer->GetPlacedSticker(i - 1)->position),
        1.0f - 1e-3f)
        << i;
}

TEST(StickerGunStroke, PaintModeStampsTheSameCellsOnAnyWorkerCountAndUndoRestores) {
  uint64_t hashes[3] = {};
  const int32_t workers[3] = {1, 2, 8};
  for (int w = 0; w < 3; ++w) {
    ScopedWorkerCount pool(workers[w]);
    SprayPainting p(200, 160);
    SprayClock clock;
    CStickerGun tool;
    PrepareSpray(p, tool);
    ASSERT_EQ(tool.SetProperty(kPropSprayPaintMode, 1.0f), kStatusOk);
    tool.SetSize(1.0f);
    CLayer* layer = p.Current();
    ASSERT_EQ(layer->GetType(), kLayerPaint);
    const uint64_t blank = SprayCellHash(*layer);
    ASSERT_EQ(p.Stroke(tool, SprayLine({40, 40}, {160, 120}, 30), clock), kStatusOk);
    hashes[w] = SprayCellHash(*layer);
    EXPECT_NE(hashes[w], blank);
    EXPECT_EQ(p.Layers().GetLayerCount(), 1);  // nothing was placed as a sticker
    p.Undo();
    EXPECT_EQ(SprayCellHash(*layer), blank) << workers[w];
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(hashes[0], hashes[2]);
}

TEST(StickerGunStroke, SymmetryCopiesArePlacedByTheToolAndOddOnesMirrored) {
  struct Case {
    const char* name;
    int32_t type;
    uint32_t ownSymmetry;
    int32_t expected;
  };
  const Case cases[] = {{"mirror", 2, 1, 4}, {"radial", 3, 1, 4}, {"clones place", 2, 0, 1}};
  for (const Case& c : cases) {
    SprayPainting p(200, 200);
    SprayClock clock;
    CStickerGun tool;
    PrepareSpray(p, tool);
    ASSERT_EQ(tool.SetProperty(kPropSprayOwnSymmetry, static_cast<float>(c.ownSymmetry)),
              kStatusOk);
    p.toolHost.copies = 4;
    p.toolHost.type = c.type;
    p.MakeStickerLayer();
    ASSERT_EQ(p.Stroke(tool, {SprayPen(30, 20)}, clock), kStatusOk) << c.name;
    CStickerLayer* layer = p.Stickers();
    ASSERT_EQ(layer->GetStickerCount(), c.expected) << c.name;
    if (c.expected != 4) continue;
    // Copies in the order 3, 0, 1, 2; the host mirrors x on odd copies and moves each down by
    // 40 units a copy.
    const int32_t order[4] = {3, 0, 1, 2};
    const float rotation = layer->GetPlacedSticker(1)->rotation;
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t copy = order[i];
      const PlacedSticker* s = layer->GetPlacedSticker(i);
      EXPECT_FLOAT_EQ(s->position.x, (copy & 1) ? 170.0f : 30.0f) << c.name << " " << copy;
      EXPECT_FLOAT_EQ(s->position.y, 20.0f + 40.0f * static_cast<float>(copy)) << copy;
      EXPECT_FLOAT_EQ(s->rotation, copy == 0 ? rotation : 0.125f * static_cast<float>(copy));
      EXPECT_EQ(s->mirrorH, (copy & 1) && c.type != 3 ? 1u : 0u) << c.name << " " << copy;
    }
  }
}

TEST(StickerGunStroke, ASelectionAndATransparencyLockLimitTheStamp) {
  SprayPainting p(128, 128);
  SprayClock clock;
  CStickerGun tool;
  PrepareSpray(p, tool);
  ASSERT_EQ(tool.SetProperty(kPropSprayPaintMode, 1.0f), kStatusOk);
  tool.SetSize(1.0f);
  CLayer* layer = p.Current();
  // The left half is protected.
  CImage16* mask = p.canvas.GetSelectionMask();
  ASSERT_NE(mask, nullptr);
  {
    CImNav16 nav(mask);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = x < 64 ? 0xFF00 : 0x0000;
  }
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(p.Stroke(tool, {SprayPen(64, 64)}, clock), kStatusOk);
  CPaintCellMap& map = layer->Cells();
  int32_t left = 0, right = 0;
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      auto* tile = map.GetTile(map.TileIndexOf(x, y), 1);
      if (tile == nullptr || tile->cells[(y & 127) * 128 + (x & 127)].colour == 0) continue;
      (x < 64 ? left : right) += 1;
    }
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 50);
  p.canvas.SetSelectionOn(0);

  // A transparency lock over an empty layer stamps nothing and makes no tile.
  SprayPainting q(128, 128);
  CStickerGun locked;
  PrepareSpray(q, locked);
  ASSERT_EQ(locked.SetProperty(kPropSprayPaintMode, 1.0f), kStatusOk);
  q.Current()->SetLocked(1);
  ASSERT_EQ(q.Stroke(locked, {SprayPen(64, 64)}, clock), kStatusOk);
  EXPECT_TRUE(Blank(*q.Current()));
}

TEST(StickerGunStroke, NoSheetALockedLayerAndAnEmptyLibrary) {
  SprayPainting p(100, 100);
  SprayClock clock;
  CStickerGun tool;
  PrepareSpray(p, tool);
  p.MakeStickerLayer();
  // A locked sticker layer refuses each stamp with the locked notice.
  p.Stickers()->SetPaintLocked(1);
  EXPECT_EQ(p.Stroke(tool, {SprayPen(50, 50)}, clock), kStatusOk);
  EXPECT_EQ(p.Stickers()->GetStickerCount(), 0);
  EXPECT_GE(p.world.uiTarget.Count(kMsgLayerLocked), 1);
  p.Stickers()->SetPaintLocked(0);
  // A tool whose sheet id names no sheet stops the stroke with 6 and places nothing.
  CStickerGun none;
  ASSERT_EQ(none.Initialise(), kStatusOk);
  const std::vector<uint8_t> zero(16, 0);
  gCMemFile file;
  ASSERT_EQ(WriteChunk(&file, 0xFF003D01u, zero.data(), 16), kStatusOk);
  ASSERT_EQ(file.Seek(0), kStatusOk);
  ASSERT_EQ(none.ReadOwnSettings(&file, static_cast<uint32_t>(file.GetSize())), kStatusOk);
  EXPECT_EQ(none.GetCurrentSheet(), nullptr);
  EXPECT_EQ(p.Stroke(none, {SprayPen(50, 50)}, clock), kStatusBadParameter);
  EXPECT_EQ(p.Stickers()->GetStickerCount(), 0);
}

TEST(StickerGunStamp, TheStampBlendIsTheStickerLayersBlendBitForBit) {
  // Every pair of alphas, over colours that exercise each channel's range.
  const uint32_t colours[][2] = {{0x000000u, 0xFFFFFFu}, {0xFFFFFFu, 0x000000u},
                                 {0x306090u, 0xC08020u}, {0x010203u, 0xFEFDFCu},
                                 {0x7F7F7Fu, 0x808080u}, {0x123456u, 0x123456u}};
  int64_t differing = 0;
  for (const auto& pair : colours)
    for (uint32_t a = 0; a < 256; ++a)
      for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t p = a << 24 | pair[0], c = b << 24 | pair[1];
        differing += BlendSprayPixel(p, c) != BlendStickerPixel(p, c);
      }
  EXPECT_EQ(differing, 0);
  // And pseudo-random pairs of every channel.
  uint32_t s = 12345u;
  for (int i = 0; i < 200000; ++i) {
    s = s * 1664525u + 1013904223u;
    const uint32_t p = s;
    s = s * 1664525u + 1013904223u;
    const uint32_t c = s;
    ASSERT_EQ(BlendSprayPixel(p, c), BlendStickerPixel(p, c)) << std::hex << p << " " << c;
  }
}

// The pen's button flag flips the tool's button toggle at each sticker it rides on; without it
// the toggle stays as it was.
TEST(StickerGunStroke, EachStickerPlacedWithThePenButtonHeldFlipsTheToggle) {
  struct Case {
    const char* name;
    bool line, held;
    int32_t stickers;  // at least
  };
  const Case cases[] = {{"a line, never held", true, false, 2},
                        {"a line, held throughout", true, true, 2},
                        {"a tap, held", false, true, 1},
                        {"a tap, not held", false, false, 1}};
  for (const Case& c : cases) {
    SprayPainting p(240, 120);
    SprayClock clock;
    CStickerGun tool;
    PrepareSpray(p, tool);
    ASSERT_EQ(tool.SetProperty(kPropSprayStill, 0.0f), kStatusOk);  // by distance only
    p.MakeStickerLayer();
    std::vector<PenState> path =
        c.line ? SprayLine({20, 60}, {220, 60}, 50) : std::vector<PenState>{SprayPen(70, 50)};
    for (PenState& pen : path) pen.button = c.held ? 1u : 0u;
    ASSERT_EQ(p.Stroke(tool, path, clock), kStatusOk) << c.name;
    const int32_t n = p.Stickers()->GetStickerCount();
    ASSERT_GE(n, c.stickers) << c.name;
    if (!c.line) {
      EXPECT_EQ(n, 1) << c.name;
    }
    const uint32_t expected = c.held ? static_cast<uint32_t>(n) % 2u : 0u;
    EXPECT_EQ(tool.GetButtonToggle(), expected) << c.name << ", " << n << " stickers";
  }
}
