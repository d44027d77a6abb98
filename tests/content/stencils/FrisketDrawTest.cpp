/*
 * Checks how a stencil widget draws itself, as a bitmap and as a preview, with golden images and
 * direct pixel tests. The fixture supplies a fake host with a 200 x 160 canvas and view; its tests
 * build a widget, change settings, then let Draw place it and render into an image of its size.
 * The preview test stands outside the fixture, with its own host and a fixed 100 x 100 image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"
#include "framework/core/FileTypes.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "support/GoldenImage.h"

namespace {

// A leaf-like blob: a soft-edged disc with a hole and a notch, so relief, inversion and
// mirroring all show.
CImage8* LeafMask() {
  // The rim's ramp is steep: 900 * (1 - d) reaches 255 by d of about 0.72, so the inside is flat
  // and just the outer band is soft. The hole has a radius of 9 around (80, 35); the notch cuts
  // rows 35 to 45 left of x = 30.
  return MakeMask(120, 80, [](int x, int y) {
    const double d = std::hypot((x - 60) / 55.0, (y - 40) / 35.0);
    const double hole = std::hypot(x - 80.0, y - 35.0);
    if (hole < 9 || (x < 30 && std::abs(y - 40) < 6)) return 0;
    return d >= 1 ? 0 : static_cast<int>(std::min(255.0, (1 - d) * 900));
  });
}

class FrisketDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallImageCodecs();
    // Skipped when an earlier test of the same process has already filled the encoder list.
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    host.canvasSize = {200, 160};
    host.viewRect = {0, 0, 200, 160};
  }

  // Places the stencil and draws it into an image of the widget's size.
  std::unique_ptr<CImage> Draw(CFrisketWidget& w) {
    // EXPECT, not ASSERT: a function that returns a value cannot use the fatal kind. Placement
    // precedes the bounds, which give the image its size.
    EXPECT_EQ(w.UpdatePlacement(0), 0);
    const IRect r = w.GetContentBounds();
    auto image = std::make_unique<CImage>();
    EXPECT_EQ(image->Create(r.right - r.left, r.bottom - r.top), 0);
    w.DrawBitmap(*image);
    return image;
  }

  std::unique_ptr<CFrisketWidget> Leaf() {
    auto w = std::make_unique<CFrisketWidget>();
    w->SetManager(&host);
    // The mask is not deleted here, as the stencil that takes it owns it.
    EXPECT_EQ(w->SetStencilImage(*LeafMask()), 0);
    return w;
  }

  static std::string Golden(const std::string& name) {
    return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
  }

  FakeStencilHost host;
};

TEST_F(FrisketDrawTest, BitmapLooksReviewed) {
  struct Row {
    std::string name;
    std::function<gCStatus(CFrisketWidget&)> setUp;
  };
  // A row's name is also its golden file's name. The setters' status, where a row passes it on,
  // stops the test before a wrong picture is compared.
  const Row rows[] = {
      {"bitmap_mask", [](CFrisketWidget&) { return kStatusOk; }},
      {"bitmap_both",
       [](CFrisketWidget& w) {
         w.SetMode(1);
         return kStatusOk;
       }},
      {"bitmap_edge",
       [](CFrisketWidget& w) {
         w.SetMode(2);
         return kStatusOk;
       }},
      {"bitmap_inverted",
       [](CFrisketWidget& w) {
         w.SetInverted(1);
         return kStatusOk;
       }},
      {"bitmap_mirrored_turned",
       [](CFrisketWidget& w) {
         gCStatus s = w.SetMirrorH(1);
         if (s == kStatusOk) s = w.SetRotation(0.1f, 0, 0);
         return s;
       }},
      {"bitmap_quick_turned",
       [](CFrisketWidget& w) {
         w.SetInteractive(1);
         return w.SetRotation(0.1f, 0, 0);
       }},
      {"bitmap_small", [](CFrisketWidget& w) { return w.SetScale(0.3f, 0, 0); }},
  };
  for (const Row& row : rows) {
    auto w = Leaf();
    ASSERT_EQ(row.setUp(*w), kStatusOk) << row.name;
    w->MarkDirty();
    auto image = Draw(*w);
    EXPECT_TRUE(golden::MatchesGolden(*image, Golden(row.name))) << row.name;
  }
}

TEST_F(FrisketDrawTest, QuickReliefMatchesTheFullReliefWithinAFewLevels) {
  // A smooth mask: hard edges are where half resolution must differ.
  for (float turn : {0.0f, 0.1f}) {
    auto w = std::make_unique<CFrisketWidget>();
    w->SetManager(&host);
    ASSERT_EQ(w->SetStencilImage(*MakeMask(120, 80,
                                           [](int x, int y) {
                                             const double d =
                                                 std::hypot((x - 60) / 55.0, (y - 40) / 35.0);
                                             // Falls evenly from 255 at the centre to 0 at the
                                             // rim, 127 halfway.
                                             return d >= 1 ? 0 : static_cast<int>(255 * (1 - d));
                                           })),
              0);
    ASSERT_EQ(w->SetRotation(turn, 0, 0), 0);
    auto full = Draw(*w);
    // Interactive mode is the one setting changed between the two draws of this widget.
    w->SetInteractive(1);
    w->MarkDirty();
    auto quick = Draw(*w);
    ASSERT_EQ(full->GetWidth(), quick->GetWidth());
    CImNav a(full.get());
    CImNav b(quick.get());
    int worst = 0;
    for (int32_t y = 0; y < a.GetHeight(); ++y) {
      for (int32_t x = 0; x < a.GetWidth(); ++x) {
        const uint32_t pa = a.Row(y)[x];
        const uint32_t pb = b.Row(y)[x];
        // At full size no level is averaged: the coverage is the same.
        ASSERT_EQ(pa >> 24, pb >> 24) << x << "," << y;
        // The three colour bytes; the top byte, the coverage, was compared exactly above.
        for (int shift : {16, 8, 0}) {
          worst = std::max(worst, std::abs(static_cast<int>((pa >> shift) & 255) -
                                           static_cast<int>((pb >> shift) & 255)));
        }
      }
    }
    EXPECT_LE(worst, 12) << turn;
    // A difference of 0 would suggest that both draws took the same path, and the limit above
    // would then prove nothing.
    EXPECT_GT(worst, 0) << turn;
  }
}

TEST_F(FrisketDrawTest, NothingOutsideTheStencilsBox) {
  auto w = Leaf();
  auto image = Draw(*w);
  // Widget 128 x 88 around a 120 x 80 stencil: the box fills it, so pre-fill and check that
  // a stencil without levels leaves the target alone, and one drawn clears the margin.
  CImNav nav(image.get());
  EXPECT_EQ(nav.Row(0)[0], 0u);
  // With a margin of 4, (64, 44) is the mask's centre (60, 40), clear of the hole and the notch.
  EXPECT_NE(nav.Row(44)[64] >> 24, 0u);
  CFrisketWidget empty;
  empty.SetManager(&host);
  // Not zero, so that a cleared target would show.
  const uint32_t fill = 0x12345678;
  nav.Fill(&fill);
  empty.DrawBitmap(*image);
  EXPECT_EQ(nav.Row(10)[10], fill);
}

}  // namespace

namespace {

TEST(FrisketPreview, ATurnedStencilFitsNinetyFivePercent) {
  FakeStencilHost host;
  CFrisketWidget w;
  w.SetManager(&host);
  ASSERT_EQ(w.SetStencilImage(*MakeMask(200, 100, [](int, int) { return 255; })), 0);
  ASSERT_EQ(w.SetRotation(0.125f, 0, 0), 0);
  // Set away from zero so that the checks after DrawPreview can tell whether the fitting left the
  // stencil's own location alone.
  w.SetLocation({12.0f, -7.0f});
  ASSERT_EQ(w.UpdatePlacement(0), 0);
  CImage preview;
  ASSERT_EQ(preview.Create(100, 100), 0);
  w.DrawPreview(preview);
  EXPECT_EQ(w.GetScale(), 1.0f);
  EXPECT_EQ(w.GetLocation(), (FPoint{12.0f, -7.0f}));
  CImNav nav(&preview);
  int32_t left = 100, top = 100, right = -1, bottom = -1;
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      // Pixels under half coverage are left out, so a faint edge does not widen the box.
      if ((nav.Row(y)[x] >> 24) < 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // A 200 x 100 box turned by an eighth spans 212 x 212; with its margin fitted into 95.
  EXPECT_GE(left, 2);
  EXPECT_LE(right, 97);
  EXPECT_NEAR((left + right) / 2.0, 49.5, 1.5);
  EXPECT_NEAR((top + bottom) / 2.0, 49.5, 1.5);
  // This is the check an empty preview fails: with the starting values, left 100 and right -1, the
  // ones above pass, the centre even coming to 49.5.
  EXPECT_GE(right - left, 84);
  EXPECT_NEAR(right - left, bottom - top, 2);
  EXPECT_TRUE(
      golden::MatchesGolden(preview, std::string(testpaths::kGoldenDir) + "/preview_turned.png"));
}

}  // namespace
