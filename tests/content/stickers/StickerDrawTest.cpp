// Drawing a placed sticker: the worked geometry, pyramid levels, mirroring, recolouring, the
// pixel rules on tables of hand-made pixels, the hit test, determinism and the guarded fields.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "StickerTestSupport.h"
#include "content/stickers/detail/StickerDrawing.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedWorkerCount.h"

namespace sticktest {
namespace {

using stickerdraw::Bloom;
using stickerdraw::Over;
using stickerdraw::Recolour;
using stickerdraw::ShadowPixel;

// A sheet of one sticker whose colour image is given; the sheet's cell is the image's size.
struct OneSticker {
  explicit OneSticker(CImage* colour, int32_t slot = 4) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
    // cannot stand in a constructor.
    EXPECT_EQ(sheet.SetStickerImage(0, slot, colour), 0u);
    sheet.SetStickerSize(sheet.GetSticker(0)->GetSize());
    placed.sheet = &sheet;
    // Without a shadow the bounds are the sticker's own work rectangle. Tests that want a shadow
    // set the colour again.
    placed.shadowColour = 0;
  }
  // The 0 asks for an uncompressed picture, which the tests need since they read its rows
  // directly; passing 1 leaves the image compressed.
  gCStatus Draw() { return DrawStickerImage(&placed, 0); }
  // Declared before the placed sticker, which points at it, so the sheet is destroyed after that
  // sticker.
  CStickerSheet sheet;
  PlacedSticker placed;
};

TEST(StickerDrawGeometry, WorkRectangleAndShadowOfTheWorkedExample) {
  OneSticker s(Paint(200, 100, [](int32_t, int32_t) { return 0xFF808080u; }));
  s.placed.position = {50.5f, 50.5f};
  ASSERT_EQ(s.Draw(), 0u);
  // The 200 x 100 image is fitted to the default base size of 100, so it covers 0.5 to 100.5
  // across and 25.5 to 75.5 down. One pixel of margin gives -0.5 to 101.5 and 24.5 to 76.5; the
  // left edge is cut towards zero to 0, the top to 24, and the far edges go up to 102 and 77.
  EXPECT_EQ(s.placed.bounds, (IRect{0, 24, 102, 77}));
  ASSERT_NE(s.placed.image, nullptr);
  EXPECT_EQ(s.placed.image->GetWidth(), 102);
  EXPECT_EQ(s.placed.image->GetHeight(), 53);
  // Drawn 100 x 50: opaque inside, clear at the rectangle's margin.
  CImNav nav(s.placed.image);
  // Rows and columns count from the bounds' corner: row 26 is canvas row 24 + 26 = 50, the middle
  // of the sticker.
  EXPECT_EQ(nav.Row(26)[50], 0xFF808080u);
  EXPECT_EQ(nav.Row(0)[50], 0u);
  // The navigator lets go of the picture before the next Draw replaces it.
  nav.Release();
  // A shadow of blur 3 at (2, 2): R widened by round(7.5) = 8, moved, joined with R.
  s.placed.shadowColour = 0xA0000000u;
  ASSERT_EQ(s.Draw(), 0u);
  // Each edge of {0, 24, 102, 77} goes out by 8 and then moves by 2: left 0 - 8 + 2 = -6, top 24 -
  // 8 + 2 = 18, right 102 + 8 + 2 = 112, bottom 77 + 8 + 2 = 87. The corner is now (-6, 18), hence
  // the +6 and -18 in the reads below.
  EXPECT_EQ(s.placed.bounds, (IRect{-6, 18, 112, 87}));
  CImNav shadowed(s.placed.image);
  // Below the sticker's lower right edge only shadow lies: dark, part transparent.
  const uint32_t under = shadowed.Row(75 - 18)[104 + 6];
  EXPECT_GT(under >> 24, 0u);
  EXPECT_LT(under >> 24, 0xA0u);
  EXPECT_EQ(under & 0xFFFFFFu, 0u);
  // The opaque sticker lies over its shadow and hides it completely here.
  EXPECT_EQ(shadowed.Row(50 - 18)[50 + 6], 0xFF808080u);
}

TEST(StickerDrawGeometry, NothingToDrawKeepsTheOldImage) {
  OneSticker s(Disc(20, 0x00FF00));
  s.placed.position = {30.0f, 30.0f};
  ASSERT_EQ(s.Draw(), 0u);
  CImage* old = s.placed.image;
  const IRect bounds = s.placed.bounds;
  ASSERT_NE(old, nullptr);
  const struct {
    const char* what;
    void (*change)(PlacedSticker&);
  } cases[] = {
      {"scale 0", [](PlacedSticker& p) { p.scale = 0.0f; }},
      {"bad index", [](PlacedSticker& p) { p.stickerIndex = 1; }},
      {"negative index", [](PlacedSticker& p) { p.stickerIndex = -1; }},
      {"no sheet", [](PlacedSticker& p) { p.sheet = nullptr; }},
      {"NaN position",
       [](PlacedSticker& p) { p.position.x = std::numeric_limits<float>::quiet_NaN(); }},
      {"infinite scale",
       [](PlacedSticker& p) { p.scale = std::numeric_limits<float>::infinity(); }},
      {"far away", [](PlacedSticker& p) { p.position.y = 3e9f; }},
      {"NaN rotation",
       [](PlacedSticker& p) { p.rotation = std::numeric_limits<float>::quiet_NaN(); }},
  };
  // Nothing to draw is not an error: the status stays 0, and both image and bounds stay as they
  // were, so the two still belong together. In the far away case 3e9 is beyond the largest
  // int32_t, 2147483647, so integer bounds could not hold it.
  for (const auto& c : cases) {
    PlacedStickerState state = s.placed;
    c.change(s.placed);
    EXPECT_EQ(s.Draw(), 0u) << c.what;
    EXPECT_EQ(s.placed.image, old) << c.what;
    EXPECT_EQ(s.placed.bounds, bounds) << c.what;
    // The cast assigns only the base part, the editable state, so each case starts from the good
    // sticker again.
    static_cast<PlacedStickerState&>(s.placed) = state;
  }
  // A sheet whose cell is 0 x 0 draws nothing either.
  s.sheet.SetStickerSize({0, 0});
  EXPECT_EQ(s.Draw(), 0u);
  EXPECT_EQ(s.placed.image, old);
}

TEST(StickerDrawGeometry, AQuarterSizeReadsAPyramidLevel) {
  // A one-pixel checkerboard: any level is smoothed to purple, while the full image read at
  // whole-pixel steps of 4 gives pure red or blue.
  OneSticker s(
      Paint(64, 64, [](int32_t x, int32_t y) { return (x + y) & 1 ? 0xFFFF0000u : 0xFF0000FFu; }));
  s.placed.position = {50.0f, 50.0f};
  // 64 image pixels drawn on 16: each drawn pixel steps over 4 of the image's.
  s.placed.baseSize = 16.0f;
  ASSERT_EQ(s.Draw(), 0u);
  ASSERT_NE(s.placed.image, nullptr);
  // 16 drawn pixels and a margin of one on each side, from 41 to 59.
  EXPECT_EQ(s.placed.image->GetWidth(), 18);
  CImNav nav(s.placed.image);
  const uint32_t centre = nav.Row(9)[9];
  // Red and blue both well above zero prove a mixture; a single pixel of the checkerboard would
  // have one of them at 0.
  EXPECT_GT(centre >> 16 & 255u, 0x40u) << std::hex << centre;
  EXPECT_GT(centre & 255u, 0x40u) << std::hex << centre;
  // At full size the same sticker keeps its pure pixels.
  nav.Release();
  s.placed.baseSize = 64.0f;
  ASSERT_EQ(s.Draw(), 0u);
  CImNav full(s.placed.image);
  const uint32_t pure = full.Row(20)[20];
  EXPECT_TRUE(pure == 0xFFFF0000u || pure == 0xFF0000FFu) << std::hex << pure;
}

TEST(StickerDrawGeometry, MirroringTwiceIsIdentity) {
  // Red grows with x and blue with y, so a flip along either axis changes the picture. The largest
  // values, 29 * 8 = 232 and 19 * 12 = 228, still fit a byte.
  OneSticker s(Paint(30, 20, [](int32_t x, int32_t y) {
    return 0xFF000000u | static_cast<uint32_t>(x * 8) << 16 | static_cast<uint32_t>(y * 12);
  }));
  s.placed.position = {40.3f, 30.7f};
  s.placed.rotation = 0.07f;
  s.placed.scale = 0.8f;
  ASSERT_EQ(s.Draw(), 0u);
  const std::vector<uint32_t> first = Pixels(s.placed.image);
  for (const bool vertical : {false, true}) {
    uint32_t& flag = vertical ? s.placed.mirrorV : s.placed.mirrorH;
    flag = 1;
    ASSERT_EQ(s.Draw(), 0u);
    // Without this check a flag that did nothing would pass the comparison after it.
    EXPECT_NE(Pixels(s.placed.image), first) << vertical;
    flag = 0;
    ASSERT_EQ(s.Draw(), 0u);
    // Clearing the flag gives the first picture back to the byte, in spite of the turn and the
    // fractional position: a draw starts from the sheet's image, not from the last result.
    EXPECT_EQ(Pixels(s.placed.image), first) << vertical;
  }
}

TEST(StickerDrawColour, ShiftsRecolourAndOpacityIsHeldToOneAndZero) {
  OneSticker s(Paint(20, 20, [](int32_t, int32_t) { return 0xFFFF0000u; }));
  s.placed.position = {20.0f, 20.0f};
  s.placed.baseSize = 20.0f;
  ASSERT_EQ(s.Draw(), 0u);
  EXPECT_EQ(CImNav(s.placed.image).Row(10)[10], 0xFFFF0000u);
  const std::vector<uint32_t> plain = Pixels(s.placed.image);
  s.placed.hueShift = 0.5f;
  ASSERT_EQ(s.Draw(), 0u);
  // Hue counts in whole turns, so 0.5 takes red to its opposite, cyan.
  EXPECT_EQ(CImNav(s.placed.image).Row(10)[10], 0xFF00FFFFu);
  s.placed.hueShift = 0.0f;
  s.placed.opacity = 5.0f;
  ASSERT_EQ(s.Draw(), 0u);
  EXPECT_EQ(Pixels(s.placed.image), plain);
  // The limit applies to the drawing alone; the stored field keeps what was set.
  EXPECT_EQ(s.placed.opacity, 5.0f);
  s.placed.opacity = -1.0f;
  // An opaque shadow is switched on to show that opacity 0 hides it along with the sticker.
  s.placed.shadowColour = 0xFF000000u;
  ASSERT_EQ(s.Draw(), 0u);
  for (const uint32_t p : Pixels(s.placed.image)) ASSERT_EQ(p >> 24, 0u);
}

TEST(StickerDrawPixels, OverRule) {
  const struct {
    uint32_t d, s, out;
  } cases[] = {
      {0xFF123456u, 0x00FFFFFFu, 0xFF123456u},  // clear source
      {0x40123456u, 0xFF654321u, 0xFF654321u},  // opaque source
      {0x00123456u, 0x30654321u, 0x30654321u},  // clear destination
      {0xFF0000FFu, 0x80FF0000u, 0xFF80007Fu},  // opaque destination: channels move by t
      {0x80FF0000u, 0x800000FFu, 0xC05400AAu},  // both part transparent
      {0x40112233u, 0x40112233u, 0x70112233u},  // the same colour: only alpha changes
      {0x20FFFFFFu, 0xE0000000u, 0xE4040404u},
  };
  // For the two half transparent pixels, alpha is 128 + 128 - 128 * 128 / 255, about 192 (0xC0).
  // The source's share of the colour is 128 / 192, two thirds, so blue becomes 170 (0xAA) and red
  // drops to 84 (0x54).
  for (const auto& c : cases) EXPECT_EQ(Over(c.d, c.s), c.out) << std::hex << c.d << " " << c.s;
}

TEST(StickerDrawPixels, RecolourBloomAndShadow) {
  EXPECT_EQ(Recolour(0xFFFF0000u, 0.5f, 0.0f, 0.0f), 0xFF00FFFFu);
  // Half a turn back lands on the same hue as half a turn forward, and alpha passes through.
  EXPECT_EQ(Recolour(0x80FF0000u, -0.5f, 0.0f, 0.0f), 0x8000FFFFu);
  // The last argument at -1 takes all saturation away. Pure red has lightness (255 + 0) / 2 =
  // 127.5, which gives the grey 0x80.
  EXPECT_EQ(Recolour(0xFFFF0000u, 0.0f, 0.0f, -1.0f), 0xFF808080u);
  EXPECT_EQ(Recolour(0xFF336699u, 0.0f, -1.0f, 0.0f), 0xFF000000u);
  EXPECT_EQ(Recolour(0xFF336699u, 0.0f, 0.0f, 0.0f), 0xFF336699u);
  const struct {
    uint32_t pixel, glint, out;
  } blooms[] = {
      {0xFF000000u, 0x0A0A0Au, 0xFF464646u},  // 70 a channel
      {0xFF000000u, 0x010203u, 0xFF00020Au},  // weak glints add nothing
      {0xFFFF0000u, 0x0A0000u, 0xFFFF2323u},  // red passes half its excess on
      {0xFFF0FF00u, 0x0A0A00u, 0xFFFFFF7Bu},  // then green, red's excess going to blue
      {0xFF0000FFu, 0x00000Au, 0xFF2323FFu},  // blue passes to red and green
      {0x80000000u, 0xFFFFFFu, 0x80FFFFFFu},  // alpha unchanged
  };
  // The fourth row worked through: red is 240 + 70 = 310, 55 too much, and hands 27 each to green
  // and blue. Green is then 255 + 70 + 27 = 352, 97 too much, and hands on 48 twice; red is full,
  // so both go to blue, which ends at 27 + 48 + 48 = 123 (0x7B).
  for (const auto& b : blooms)
    EXPECT_EQ(Bloom(b.pixel, b.glint), b.out) << std::hex << b.pixel << " " << b.glint;
  EXPECT_EQ(ShadowPixel(0xA0102030u, 65535, 65536), 0x9F102030u);
  EXPECT_EQ(ShadowPixel(0xA0102030u, 0, 65536), 0x00102030u);
  EXPECT_EQ(ShadowPixel(0xFF000000u, 32768, 32768), 0x3F000000u);
}

TEST(StickerDrawPixels, BloomPassesOverWhite) {
  CImage image(4, 2), glint(4, 3);
  const uint32_t grey = 0xFF404040u, bright = 0xFF282828u;
  CImNav out(&image), g(&glint);
  out.Fill(&grey);
  g.Fill(&bright);
  out.Row(0)[1] = 0xFFFFFFFFu;
  out.Row(1)[2] = 0x80FFFFFFu;
  stickerdraw::StickerDrawing d;
  d.image = &out;
  d.glint = &g;
  stickerdraw::BloomRows(d, 0, 2);
  EXPECT_EQ(out.Row(0)[1], 0xFFFFFFFFu);
  EXPECT_EQ(out.Row(1)[2], 0x80FFFFFFu);
  // The glint's rows carry alpha 0xFF while the expected value is worked out without it: the top
  // byte of a glint has no effect.
  EXPECT_EQ(out.Row(0)[0], Bloom(grey, 0x282828u));
  EXPECT_EQ(out.Row(1)[3], Bloom(grey, 0x282828u));
}

// The left half is white at alpha 0x10 and the right half black at 0x11, so alpha alone decides.
// With the bounds starting at 100, column 20 is canvas x 120, the first hit; the right edge 140
// and bottom edge 66 lie outside.
TEST(StickerDrawHit, AlphaOfAtLeast0x11ThroughTheRuns) {
  PlacedSticker placed;
  placed.image =
      Paint(40, 16, [](int32_t x, int32_t) { return x < 20 ? 0x10FFFFFFu : 0x11000000u; });
  ASSERT_EQ(placed.image->Compress(), 0u);
  ASSERT_TRUE(placed.image->IsCompressed());
  placed.bounds = {100, 50, 140, 66};
  const struct {
    IPoint at;
    bool hit;
  } cases[] = {{{119, 53}, false}, {{120, 53}, true},  {{139, 65}, true}, {{140, 65}, false},
               {{120, 66}, false}, {{100, 50}, false}, {{99, 50}, false}, {{125, 49}, false}};
  for (const auto& c : cases) EXPECT_EQ(placed.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
  // Hit testing reads the compressed runs as they are and must not unpack the image.
  EXPECT_TRUE(placed.image->IsCompressed());
  ASSERT_EQ(placed.image->Decompress(), 0u);
  for (const auto& c : cases) EXPECT_EQ(placed.HitTest(c.at), c.hit) << c.at.x << "," << c.at.y;
}

// A lit sticker of every slot with a shadow, its glints bloomed.
struct LitSticker {
  LitSticker() {
    EXPECT_EQ(sheet.SetStickerImage(0, 4, Disc(64, 0xC09030)), 0u);
    EXPECT_EQ(sheet.SetStickerImage(0, 5, Dome(64)), 0u);
    EXPECT_EQ(sheet.SetStickerImage(0, 6, Paint8(64, 64, [](int32_t, int32_t) { return 255; })),
              0u);
    EXPECT_EQ(sheet.SetStickerImage(
                  0, 7, Paint8(64, 64, [](int32_t x, int32_t) { return x < 32 ? 255 : 90; })),
              0u);
    EXPECT_EQ(sheet.SetStickerImage(0, 0, Disc(32, 0x3050D0)), 0u);
    sheet.SetStickerSize({64, 64});
    // The shadow colour is left at its default, which is not clear, so this sticker has a shadow
    // where OneSticker has none.
    placed.sheet = &sheet;
    placed.position = {60.5f, 58.25f};
    placed.rotation = 0.1f;
    placed.shadowBlur = 4.0f;
    placed.hueShift = 0.05f;
  }
  CStickerSheet sheet;
  PlacedSticker placed;
};

TEST(StickerDrawDeterminism, SameBytesOnOneTwoAndEightWorkers) {
  std::vector<uint32_t> pictures[3];
  const int32_t workers[] = {1, 2, 8};
  for (int i = 0; i < 3; ++i) {
    ScopedWorkerCount count(workers[i]);
    LitSticker s;
    ASSERT_EQ(DrawStickerImage(&s.placed, 0), 0u);
    // Copied out, because the sticker and its image end with this pass of the loop.
    pictures[i] = Pixels(s.placed.image);
  }
  EXPECT_EQ(pictures[0], pictures[1]);
  EXPECT_EQ(pictures[0], pictures[2]);
  // Empty pictures would be equal too and prove nothing.
  ASSERT_FALSE(pictures[0].empty());
}

TEST(StickerDrawMends, HugeSizesAnswerNoMemory) {
  OneSticker s(Disc(40, 0x202020));
  s.placed.position = {10.0f, 10.0f};
  s.placed.scale = 1000.0f;
  // 1000 * 2000 makes 2,000,000 pixels a side, about 4e12 in all.
  s.placed.baseSize = 2000.0f;
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(s.Draw(), 5u);
  }
  EXPECT_EQ(s.placed.image, nullptr);
  // No failure is injected this time: the size alone leads to status 5.
  EXPECT_EQ(s.Draw(), 5u);
  // A compressed result, and a redraw after the failure.
  s.placed.scale = 0.5f;
  ASSERT_EQ(DrawStickerImage(&s.placed, 1), 0u);
  ASSERT_NE(s.placed.image, nullptr);
  EXPECT_TRUE(s.placed.image->IsCompressed());
  EXPECT_TRUE(s.placed.HitTest({10, 10}));
  // The corner of the bounds falls in the clear margin, so it misses although it is inside the
  // rectangle.
  EXPECT_FALSE(s.placed.HitTest({s.placed.bounds.left, s.placed.bounds.top}));
}

// Memory running out at any allocation of a lit, shadowed draw: 5, or a drawn image (the
// glint buffer is optional), never a crash or a leak.
TEST(StickerDrawMends, EveryAllocationMayFail) {
  LitSticker s;
  ASSERT_EQ(DrawStickerImage(&s.placed, 0), 0u);
  const std::vector<uint32_t> whole = Pixels(s.placed.image);
  int32_t failed = 0;
  for (uint64_t nth = 1; nth < 60; ++nth) {
    // Declared outside the inner scope so that the checks run after the injected failure has
    // ended.
    gCStatus status;
    {
      ScopedAllocFailure fail(nth);
      status = DrawStickerImage(&s.placed, 1);
    }
    ASSERT_TRUE(status == 0u || status == 5u) << nth;
    if (status == 5u) ++failed;
  }
  // Shows that the loop really reached allocations the draw cannot do without; once nth is past
  // the last allocation, the draw simply succeeds.
  EXPECT_GT(failed, 3);
  ASSERT_EQ(DrawStickerImage(&s.placed, 0), 0u);
  // The failures left nothing behind in the sticker or the sheet that changes a later draw.
  EXPECT_EQ(Pixels(s.placed.image), whole);
}

TEST(StickerDrawState, SetStateDrawsAtOnce) {
  OneSticker s(Disc(20, 0xFFFFFF));
  PlacedStickerState state;
  state.sheet = &s.sheet;
  state.position = {5.0f, 5.0f};
  state.shadowColour = 0;
  PlacedSticker placed;
  EXPECT_EQ(placed.image, nullptr);
  EXPECT_EQ(placed.shadowColour, 0xA0000000u);
  EXPECT_EQ(placed.shadowOffset, (IPoint{2, 2}));
  EXPECT_EQ(placed.baseSize, 100.0f);
  ASSERT_EQ(placed.SetState(state, 0), 0u);
  ASSERT_NE(placed.image, nullptr);
  // The default base size of 100 enlarges the 20-pixel disc, so the left edge is 5 - 50 - 1 = -46.
  EXPECT_EQ(placed.bounds.left, int32_t(std::trunc(5.0 - 50.0 - 1.0)));
}

}  // namespace
}  // namespace sticktest
