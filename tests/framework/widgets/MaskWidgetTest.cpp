// The mask widget: its colour drawn through an 8-bit mask, hit tests by mask value, the mask it
// keeps of its own size, and a shared mask left alone.
#include <gtest/gtest.h>

#include <memory>

#include "WidgetTestSupport.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/classes/CMaskWidget.h"

namespace widgettest {
namespace {

// An 8-bit mask whose values the function gives.
CImage8* MakeMask(int32_t w, int32_t h, const std::function<uint8_t(int32_t, int32_t)>& at) {
  // The caller receives a new mask and has to hand it on or hold it.
  auto* mask = new CImage8(w, h);
  CImNav8 nav(mask);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = at(x, y);
  }
  return mask;
}

// A parentless mask widget of 40 x 1 with runs of 10 of the values 255, 0, 127, 200 (long
// enough to be held run-length compressed).
std::unique_ptr<CMaskWidget> FourValues(uint32_t colour) {
  auto widget = std::make_unique<CMaskWidget>();
  EXPECT_EQ(widget->SetColour(colour, 0), 0u);
  const uint8_t values[4] = {255, 0, 127, 200};
  // The function ignores y, so all rows are alike, and x / 10 picks the run: columns 0 to 9 get
  // 255, 10 to 19 get 0, 20 to 29 get 127 and 30 to 39 get 200.
  EXPECT_EQ(
      widget->SetImage(MakeMask(40, 16, [&](int32_t x, int32_t) { return values[x / 10]; }), 1, 0),
      0u);
  return widget;
}

// Runs the same checks on the plain and the compressed mask, since both forms have to draw alike.
TEST(MaskWidget, MaskValuesScaleTheColour) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    std::unique_ptr<CMaskWidget> widget = FourValues(0xFFFFFFFFu);
    EXPECT_EQ(widget->GetWidth(), 40);
    if (compressed) {
      ASSERT_EQ(widget->CompressImage(), 0u);
      ASSERT_TRUE(widget->IsImageCompressed());
    }
    TestImage canvas(40, 1, [](int32_t, int32_t) { return 0xFF000000u; });
    BlendContext blend;
    ASSERT_EQ(widget->DrawContent({0, 0, 40, 1}, &canvas, 255, blend), 0u);
    EXPECT_EQ(canvas.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.At(10, 0), 0xFF000000u);
    // 127 blends white at alpha 127 over black.
    const uint32_t half = canvas.At(20, 0);
    EXPECT_EQ(half >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 127, 1);
    EXPECT_EQ(half & 0xFF, (half >> 8) & 0xFF);
  }
}

TEST(MaskWidget, OpacityAndRectanglesOutsideTheMask) {
  std::unique_ptr<CMaskWidget> widget = FourValues(0xFF00FF00u);
  // Two columns wider than the mask, so columns 40 and 41 have no mask value.
  TestImage canvas(42, 2, [](int32_t, int32_t) { return 0xFF000000u; });
  BlendContext blend;
  // Opacity 0 draws nothing; past the mask the rectangle is left alone.
  ASSERT_EQ(widget->DrawContent({0, 0, 42, 2}, &canvas, 0, blend), 0u);
  EXPECT_EQ(canvas.At(0, 0), 0xFF000000u);
  ASSERT_EQ(widget->DrawContent({0, 0, 42, 2}, &canvas, 128, blend), 0u);
  // Full green under mask value 255 at opacity 128 over black gives about 255 * 128 / 255 = 128.
  EXPECT_NEAR(static_cast<int>((canvas.At(0, 0) >> 8) & 0xFF), 128, 1);
  EXPECT_EQ(canvas.At(40, 0), 0xFF000000u);
}

TEST(MaskWidget, OpaqueBlitFillsTheWholeRectangle) {
  std::unique_ptr<CMaskWidget> widget = FourValues(0x40123456u);
  widget->SetOpaqueBlit(1);
  TestImage canvas(40, 1, [](int32_t, int32_t) { return 0x00000000u; });
  BlendContext blend;
  ASSERT_EQ(widget->DrawContent({0, 0, 40, 1}, &canvas, 255, blend), 0u);
  // An opaque blit ignores both the mask, even its run of zeros, and the colour's alpha of 0x40:
  // each pixel gets the colour with alpha 0xFF.
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(canvas.At(x, 0), 0xFF123456u) << x;
}

TEST(MaskWidget, WithoutAMaskItDrawsAsTheColouredWidget) {
  for (uint32_t mode : {0u, 5u}) {
    SCOPED_TRACE(mode);
    CMaskWidget mask;
    CCoWidget coloured;
    // The cast gives both list elements one pointer type, without which the loop's list would not
    // compile.
    for (CCoWidget* w : {static_cast<CCoWidget*>(&mask), &coloured}) {
      ASSERT_EQ(w->SetColour(0x9080C040u, 0), 0u);
      ASSERT_EQ(w->SetBlendMode(mode, 0), 0u);
    }
    TestImage a(5, 3, Checker), b(5, 3, Checker);
    BlendContext blendA, blendB;
    // The rectangle starts at column 1, so the comparison of column 0 also shows that both widgets
    // treat pixels outside it alike.
    ASSERT_EQ(mask.DrawContent({1, 0, 5, 3}, &a, 200, blendA), 0u);
    ASSERT_EQ(coloured.DrawContent({1, 0, 5, 3}, &b, 200, blendB), 0u);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(a.At(x, y), b.At(x, y));
    }
  }
}

TEST(MaskWidget, BlendModesApplyWhereTheMaskCovers) {
  std::unique_ptr<CMaskWidget> widget = FourValues(0xFF808080u);
  ASSERT_EQ(widget->SetBlendMode(5, 0), 0u);  // multiply
  TestImage canvas(40, 1, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
  BlendContext blend;
  ASSERT_EQ(widget->DrawContent({0, 0, 40, 1}, &canvas, 255, blend), 0u);
  // Multiplying white by 0x80 gives 0x80 where the mask is 255; where it is 0 the white stays.
  EXPECT_NEAR(static_cast<int>(canvas.At(0, 0) & 0xFF), 0x80, 1);
  EXPECT_EQ(canvas.At(10, 0), 0xFFFFFFFFu);
}

TEST(MaskWidget, HitTestsByMaskValue) {
  std::unique_ptr<CMaskWidget> widget = FourValues(0xFFFFFFFFu);
  // Threshold 0 takes every point, also outside the mask.
  EXPECT_TRUE(widget->HitTest({9, 9}));
  // From here a point hits when its mask value is at least the threshold, so 200 itself passes.
  // Points outside the mask miss once the threshold is above 0.
  widget->SetClickThreshold(200);
  EXPECT_TRUE(widget->HitTest({30, 0}));   // 200
  EXPECT_FALSE(widget->HitTest({20, 0}));  // 127
  EXPECT_TRUE(widget->HitTest({0, 0}));
  EXPECT_FALSE(widget->HitTest({40, 0}));
  EXPECT_FALSE(widget->HitTest({-1, 0}));
  // One below the threshold everywhere, to pin the boundary; the answer has to be the same after
  // compression.
  ASSERT_EQ(widget->SetImage(MakeMask(40, 16, [](int32_t, int32_t) { return 199; }), 0, 0), 0u);
  EXPECT_FALSE(widget->HitTest({0, 0}));
  ASSERT_EQ(widget->CompressImage(), 0u);
  ASSERT_TRUE(widget->IsImageCompressed());
  EXPECT_FALSE(widget->HitTest({0, 0}));
  widget->SetClickThreshold(199);
  EXPECT_TRUE(widget->HitTest({39, 0}));
}

TEST(MaskWidget, KeepsAMaskOfItsOwnSizeFilledWithTheColoursAlpha) {
  CMaskWidget widget;
  ASSERT_EQ(widget.SetColour(0x7F102030u, 0), 0u);
  // With a width of 0 PrepareImage succeeds but makes no mask.
  ASSERT_EQ(widget.SetSize(0, 10, 0), 0u);
  ASSERT_EQ(widget.PrepareImage(), 0u);
  EXPECT_EQ(widget.GetImage(), nullptr);
  ASSERT_EQ(widget.SetSize(10, 10, 0), 0u);
  ASSERT_EQ(widget.PrepareImage(), 0u);
  CImage8* mask = widget.GetImage();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->GetWidth(), 10);
  EXPECT_EQ(mask->GetHeight(), 10);
  CImNav8 nav(mask);
  for (int32_t y = 0; y < 10; ++y) {
    // 0x7F is the alpha of the colour set above.
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(nav.Row(y)[x], 0x7F);
  }
}

TEST(MaskWidget, APooledMaskIsNeverResizedInPlace) {
  // The test keeps ownership through the unique_ptr, so the widget must not delete this mask.
  // Being declared first, it also outlives the widget.
  std::unique_ptr<CImage8> shared(MakeMask(3, 2, [](int32_t x, int32_t) { return x * 50; }));
  shared->SetPooled(1);
  CMaskWidget widget;
  ASSERT_EQ(widget.SetImage(shared.get(), 1, 0), 0u);
  ASSERT_EQ(widget.SetSize(6, 4, 0), 0u);
  ASSERT_EQ(widget.PrepareImage(), 0u);
  ASSERT_NE(widget.GetImage(), shared.get());
  EXPECT_EQ(widget.GetImage()->GetWidth(), 6);
  // The replacement belongs to the widget alone and does not take over the pooled mark.
  EXPECT_EQ(widget.GetImage()->GetPooled(), 0u);
  EXPECT_EQ(shared->GetWidth(), 3);
  EXPECT_EQ(shared->GetHeight(), 2);
  CImNav8 nav(shared.get());
  // Column 2 was made as 2 * 50 = 100, so the contents are checked as well as the size.
  EXPECT_EQ(nav.Row(1)[2], 100);
}

TEST(MaskWidget, RefusesMissingMasksListsAndFrames) {
  CMaskWidget widget;
  // Code 6 is the refusal here for a null or empty mask, a null list, and frames asked for without
  // a list.
  EXPECT_EQ(widget.SetImage(nullptr, 0, 0), 6u);
  CImage8 empty;
  EXPECT_EQ(widget.SetImage(&empty, 0, 0), 6u);
  EXPECT_EQ(widget.ShowFrame(0, 0, 0), 6u);
  EXPECT_EQ(widget.NextFrame(0, 0), 6u);
  EXPECT_EQ(widget.SetImageList(nullptr), 6u);
  EXPECT_EQ(widget.GetFrame(), 0);
  // Having no mask to size to is not an error.
  EXPECT_EQ(widget.SizeToImage(0), 0u);
  EXPECT_EQ(widget.GetTypeTag(), WidgetTag("mkwg"));
}

TEST(MaskWidget, ShowsFramesOfAList) {
  auto* list = new gCImageList8();
  for (int i = 1; i <= 2; ++i) {
    // Frame 0 is 2 x 1 with value 10 and frame 1 is 3 x 2 with value 20, so the width alone tells
    // which frame is shown.
    ASSERT_EQ(list->AddImage(MakeMask(i + 1, i, [&](int32_t, int32_t) { return 10 * i; })), 0u);
  }
  CMaskWidget widget;
  ASSERT_EQ(widget.SetImageList(list), 0u);
  ASSERT_EQ(widget.ShowFrame(1, 1, 0), 0u);
  EXPECT_EQ(widget.GetFrame(), 1);
  EXPECT_EQ(widget.GetWidth(), 3);
  EXPECT_EQ(widget.ShowFrame(2, 0, 0), 6u);
  // Moving on from the last frame wraps round to frame 0.
  ASSERT_EQ(widget.NextFrame(1, 0), 0u);
  EXPECT_EQ(widget.GetFrame(), 0);
  EXPECT_EQ(widget.GetWidth(), 2);
  // The frame belongs to the list: preparing at another size gives the widget its own mask.
  CImage8* frame = widget.GetImage();
  ASSERT_EQ(widget.SetSize(7, 7, 0), 0u);
  ASSERT_EQ(widget.PrepareImage(), 0u);
  EXPECT_NE(widget.GetImage(), frame);
  // Read through the old pointer: the list still holds the frame, at its first size.
  EXPECT_EQ(frame->GetWidth(), 2);
}

TEST(MaskWidget, CopyFlagKeepsAResampledMaskOfTheWidgetsSize) {
  CMaskWidget widget;
  ASSERT_EQ(widget.SetSize(4, 4, 0), 0u);
  widget.SetCopyImage(1);
  CImage8* given = MakeMask(2, 2, [](int32_t, int32_t) { return 90; });
  ASSERT_EQ(widget.SetImage(given, 1, 0), 0u);
  ASSERT_NE(widget.GetImage(), nullptr);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 4);
  CImNav8 nav(widget.GetImage());
  // Resampling 2 x 2 to 4 x 4 keeps a uniform value, so even the far corner has to read 90.
  EXPECT_EQ(nav.Row(3)[3], 90);
}

}  // namespace
}  // namespace widgettest
