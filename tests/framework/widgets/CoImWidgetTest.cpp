// The coloured and image widgets: fills and blend modes, image drawing from pixels and from the
// run-length copy, hit and hover tests, images, frames and cross-fades, and shape masks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "WidgetTestSupport.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "support/ScopedAllocFailure.h"

namespace widgettest {
namespace {

// Runs of transparent, opaque and two translucent alphas across a row, the colour changing
// down the column.
uint32_t Steps(int32_t x, int32_t y) {
  constexpr uint32_t kAlpha[4] = {0x00u, 0xFFu, 0x4Du, 0xC8u};
  return kAlpha[x / 8 % 4] << 24 | static_cast<uint32_t>(y * 20) << 8 | 0x800040u;
}

// A parentless widget of the size, visible; image widgets get their image from it.
template <typename W>
std::unique_ptr<W> Make(int32_t w, int32_t h) {
  auto widget = std::make_unique<W>();
  EXPECT_EQ(widget->SetSize(w, h, 0), 0u);
  widget->SetVisible(1, 0);
  return widget;
}

TEST(CoWidget, FillsByColourOpacityAndMode) {
  struct Case {
    uint32_t colour, opacity, opaque, mode;
    std::function<uint32_t(uint32_t d, BlendContext& c)> expected;
  };
  const Case cases[] = {
      // Red at alpha 128 is blended over each pixel.
      {0x80FF0000u, 255, 0, 0,
       [](uint32_t d, BlendContext&) {
         PixelOverOpaque(d, 0x80FF0000u);
         return d;
       }},
      // The opacity scales the alpha: the top byte of 0x80FF00 x 128.
      {0x80FF0000u, 127, 0, 0,
       [](uint32_t d, BlendContext&) {
         PixelOverOpaque(d, 0x40FF0000u);
         return d;
       }},
      {0x80FF0000u, 255, 1, 0, [](uint32_t, BlendContext&) { return 0xFFFF0000u; }},
      {0x80FF0000u, 0, 1, 0, [](uint32_t d, BlendContext&) { return d; }},
      {0xFF00FF00u, 255, 0, 0, [](uint32_t, BlendContext&) { return 0xFF00FF00u; }},
      // A blend mode runs on every pixel, even for a colour of alpha 0.
      {0x80C08040u, 255, 0, 5,
       [](uint32_t d, BlendContext& c) { return PixelBlendMultiply(0x80C08040u, d, c); }},
      {0x00C08040u, 255, 0, 7,
       [](uint32_t d, BlendContext& c) { return PixelBlendScreen(0x00C08040u, d, c); }},
      {0x80C08040u, 255, 0, 4,
       [](uint32_t d, BlendContext& c) { return PixelBlendDissolve(0x80C08040u, d, c); }},
  };
  for (const Case& c : cases) {
    auto widget = Make<CCoWidget>(12, 9);
    ASSERT_EQ(widget->SetColour(c.colour, 0), 0u);
    ASSERT_EQ(widget->SetBlendMode(c.mode, 0), 0u);
    widget->SetOpaqueBlit(c.opaque);
    TestImage target(12, 9, Checker);
    TestImage before(12, 9, Checker);
    BlendContext blend;
    ASSERT_EQ(widget->DrawContent({0, 0, 12, 9}, &target, c.opacity, blend), 0u);
    for (int32_t y = 0; y < 9; ++y) {
      BlendContext reference;
      reference.MoveTo(0, y);
      for (int32_t x = 0; x < 12; ++x) {
        ASSERT_EQ(target.At(x, y), c.expected(before.At(x, y), reference))
            << std::hex << c.colour << " mode " << std::dec << c.mode << " at " << x << "," << y;
      }
    }
  }
}

TEST(CoWidget, DrawsThroughThePassesBlendContext) {
  auto widget = Make<CCoWidget>(4, 4);
  ASSERT_EQ(widget->SetColour(0x80FF0000u, 0), 0u);
  TestImage target(4, 4, [](int32_t, int32_t) { return 0x00000000u; });
  BlendContext blend;
  {
    // Over a transparent surface the alpha-compositing pair keeps the colour's own alpha.
    ScopedAlphaOver scope(blend);
    ASSERT_EQ(widget->DrawContent({0, 0, 4, 4}, &target, 255, blend), 0u);
  }
  uint32_t expected = 0;
  PixelOverAlpha(expected, 0x80FF0000u);
  EXPECT_EQ(target.At(2, 2), expected);
  EXPECT_EQ(target.At(2, 2) >> 24, 0x80u);
}

TEST(CoWidget, RefusesBlendModesWithoutAFunction) {
  RecordingRoot root;
  CCoWidget* widget = Add<CCoWidget>(&root, 0, 0, 5, 5);
  ASSERT_EQ(widget->SetBlendMode(27, 0), 0u);
  root.Clear();
  EXPECT_EQ(widget->SetBlendMode(28, 1), 6u);
  EXPECT_EQ(widget->SetBlendMode(0xFFFFFFFFu, 0), 6u);
  EXPECT_EQ(widget->GetBlendMode(), 27u);
  EXPECT_TRUE(root.invalid.empty());
  // A change invalidates the content; the same value only updates.
  ASSERT_EQ(widget->SetColour(0xFF123456u, 1), 0u);
  EXPECT_EQ(root.invalid, (std::vector<std::string>{"0,0,5,5"}));
  root.Clear();
  ASSERT_EQ(widget->SetColour(0xFF123456u, 1), 0u);
  EXPECT_TRUE(root.invalid.empty());
  EXPECT_EQ(root.updates, 1);
  uint32_t colour = 0;
  EXPECT_EQ(&widget->GetColour(colour), &colour);
  EXPECT_EQ(colour, 0xFF123456u);
}

TEST(CoWidget, HitsByOpacityAndMasksByAlpha) {
  auto widget = Make<CCoWidget>(6, 4);
  ASSERT_EQ(widget->SetColour(0x90FFFFFFu, 0), 0u);
  EXPECT_TRUE(widget->HitTest({3, 3}));
  widget->SetClickThreshold(200);
  widget->SetOpacity(199, 0);
  EXPECT_FALSE(widget->HitTest({3, 3}));
  widget->SetOpacity(200, 0);
  EXPECT_TRUE(widget->HitTest({3, 3}));
  CImage8 mask(8, 8);
  ASSERT_EQ(widget->DrawShapeMask(&mask), 0u);
  CImNav8 nav(&mask);
  EXPECT_EQ(nav.Row(3)[5], 0x90u);
  EXPECT_EQ(nav.Row(4)[5], 0u);
  EXPECT_EQ(nav.Row(3)[6], 0u);
  nav.Release();
  widget->SetOpaqueBlit(1);
  ASSERT_EQ(widget->DrawShapeMask(&mask), 0u);
  EXPECT_EQ(CImNav8(&mask).Row(0)[0], 255u);
  // Nothing to write into: nothing happens.
  CImage8 none;
  EXPECT_EQ(widget->DrawShapeMask(&none), 0u);
  EXPECT_EQ(widget->DrawShapeMask(nullptr), 0u);
}

TEST(ImWidget, WithoutAnImageDrawsAsAColouredWidget) {
  CImWidget image;
  CCoWidget coloured;
  for (CCoWidget* w : {static_cast<CCoWidget*>(&image), &coloured}) {
    ASSERT_EQ(w->SetColour(0xA0208040u, 0), 0u);
  }
  ASSERT_EQ(image.GetImage(), nullptr);
  TestImage a(10, 10, Checker), b(10, 10, Checker);
  BlendContext blend;
  ASSERT_EQ(image.DrawContent({1, 2, 9, 8}, &a, 200, blend), 0u);
  ASSERT_EQ(coloured.DrawContent({1, 2, 9, 8}, &b, 200, blend), 0u);
  for (int32_t y = 0; y < 10; ++y) {
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
  }
}

TEST(ImWidget, DrawsItsImageAtItsOpacityFromPixelsOrRuns) {
  for (uint32_t opacity : {255u, 128u, 1u}) {
    for (bool compressed : {false, true}) {
      auto widget = Make<CImWidget>(32, 10);
      ASSERT_EQ(widget->SetImage(new TestImage(32, 10, Steps), 0, 0), 0u);
      ASSERT_EQ(widget->CompressImage(), 0u);
      if (!compressed) {
        ASSERT_EQ(widget->DecompressImage(), 0u);
      }
      ASSERT_EQ(widget->IsImageCompressed(), compressed);
      TestImage target(40, 14, Checker), before(40, 14, Checker);
      target.SetOrigin({3, 2});
      BlendContext blend;
      ASSERT_EQ(widget->DrawContent({0, 0, 32, 10}, &target, opacity, blend), 0u);
      EXPECT_EQ(target.GetOrigin(), (IPoint{3, 2}));
      target.SetOrigin({0, 0});
      for (int32_t y = 0; y < 14; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
          uint32_t expected = before.At(x, y);
          if (x >= 3 && x < 35 && y >= 2 && y < 12) {
            const uint32_t p = Steps(x - 3, y - 2);
            const uint32_t a = ((p >> 24) * (opacity + 1)) >> 8;
            if (a == 255) {
              expected = p;
            } else if (a != 0) {
              ColourOverOpaque(expected, a, p);
            }
          }
          ASSERT_EQ(target.At(x, y), expected)
              << opacity << " " << compressed << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(ImWidget, OpaqueBlitCopiesRowsWhole) {
  for (bool compressed : {false, true}) {
    auto widget = Make<CImWidget>(21, 21);
    ASSERT_EQ(widget->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
    if (compressed) {
      ASSERT_EQ(widget->CompressImage(), 0u);
    }
    ASSERT_EQ(widget->IsImageCompressed(), compressed);
    widget->SetOpaqueBlit(1);
    TestImage target(21, 21, Checker);
    BlendContext blend;
    ASSERT_EQ(widget->DrawContent({0, 5, 21, 12}, &target, 90, blend), 0u);
    EXPECT_EQ(target.At(10, 10), 0u);
    EXPECT_EQ(target.At(4, 8), 0xFF3060C0u);
    EXPECT_EQ(target.At(10, 4), Checker(10, 4));
    EXPECT_EQ(target.At(10, 12), Checker(10, 12));
  }
}

TEST(ImWidget, ReadsOnlyInsideASmallerImage) {
  // An image set without sizing is smaller than the widget until the next layout: drawing,
  // hit tests and masks stay inside it and leave the rest alone.
  for (bool compressed : {false, true}) {
    auto widget = Make<CImWidget>(30, 30);
    ASSERT_EQ(widget->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
    if (compressed) {
      ASSERT_EQ(widget->CompressImage(), 0u);
    }
    EXPECT_EQ(widget->GetWidth(), 30);
    TestImage target(30, 30, Checker);
    BlendContext blend;
    ASSERT_EQ(widget->DrawContent({0, 0, 30, 30}, &target, 255, blend), 0u);
    EXPECT_EQ(target.At(10, 1), 0xFF3060C0u);
    EXPECT_EQ(target.At(25, 25), Checker(25, 25));
    EXPECT_EQ(target.At(29, 10), Checker(29, 10));
    widget->SetClickThreshold(1);
    EXPECT_FALSE(widget->HitTest({25, 10}));
    EXPECT_FALSE(widget->HitTestHover({25, 10}));
    EXPECT_TRUE(widget->HitTestHover({10, 10}));
    CImage8 mask(30, 30);
    ASSERT_EQ(widget->DrawShapeMask(&mask), 0u);
    CImNav8 nav(&mask);
    EXPECT_EQ(nav.Row(1)[10], 255u);
    EXPECT_EQ(nav.Row(25)[25], 0u);
  }
}

TEST(ImWidget, HitsByThresholdAndHoversInsideItsShape) {
  for (bool compressed : {false, true}) {
    auto widget = Make<CImWidget>(21, 21);
    ASSERT_EQ(widget->SetImage(new TestImage(21, 21,
                                             [](int32_t x, int32_t y) {
                                               if (y == 0)
                                                 return x == 1 ? 0x7F000000u : 0x80000000u;
                                               return Ring(x, y);
                                             }),
                               0, 0),
              0u);
    if (compressed) {
      ASSERT_EQ(widget->CompressImage(), 0u);
    }
    // Threshold 0: every point of the bounds.
    EXPECT_TRUE(widget->HitTest({10, 10}));
    widget->SetClickThreshold(128);
    EXPECT_FALSE(widget->HitTest({1, 0}));
    EXPECT_TRUE(widget->HitTest({2, 0}));
    EXPECT_FALSE(widget->HitTest({-1, 5}));
    EXPECT_FALSE(widget->HitTest({21, 5}));
    // The ring's transparent centre hovers; a point with the shape on one side only does not.
    EXPECT_FALSE(widget->HitTest({10, 10}));
    EXPECT_TRUE(widget->HitTestHover({10, 10}));
    EXPECT_TRUE(widget->HitTestHover({10, 3}));
    EXPECT_FALSE(widget->HitTest({0, 10}));
    EXPECT_FALSE(widget->HitTestHover({0, 10}));
    EXPECT_FALSE(widget->HitTestHover({20, 20}));
  }
}

TEST(ImWidget, SetImageOwnsCopiesAndRefuses) {
  // Before the root: the root's end deletes the widget's last image, which counts here.
  int deleted = 0;
  RecordingRoot root;
  CImWidget* widget = Add<CImWidget>(&root, 0, 0, 20, 20);
  // Copy flag: a resampled copy of the widget's size; the unpooled source is deleted.
  widget->SetCopyImage(1);
  auto* small = new TestImage(
      10, 10, [](int32_t, int32_t) { return 0xFF00FF00u; }, &deleted);
  root.Clear();
  ASSERT_EQ(widget->SetImage(small, 1, 1), 0u);
  EXPECT_EQ(deleted, 1);
  ASSERT_NE(widget->GetImage(), nullptr);
  EXPECT_EQ(widget->GetImage()->GetWidth(), 20);
  EXPECT_EQ(widget->GetWidth(), 20);
  EXPECT_EQ(CImNav(widget->GetImage()).Row(19)[19], 0xFF00FF00u);
  EXPECT_EQ(root.invalid, (std::vector<std::string>{"0,0,20,20"}));
  EXPECT_EQ(root.updates, 1);
  // A pooled source stays.
  TestImage pooled(
      5, 5, [](int32_t, int32_t) { return 0xFF0000FFu; }, &deleted);
  pooled.SetPooled(1);
  ASSERT_EQ(widget->SetImage(&pooled, 0, 0), 0u);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(widget->GetImage()->GetWidth(), 20);
  // Without the flag the widget keeps the image itself, sized to it when asked.
  widget->SetCopyImage(0);
  auto* own = new TestImage(7, 3, Checker, &deleted);
  ASSERT_EQ(widget->SetImage(own, 1, 0), 0u);
  EXPECT_EQ(widget->GetImage(), own);
  EXPECT_EQ(widget->GetWidth(), 7);
  // Its own image again: kept, not deleted, and still sized.
  ASSERT_EQ(widget->SetSize(9, 9, 0), 0u);
  CImage* current = widget->GetImage();
  ASSERT_EQ(widget->SetImage(current, 1, 0), 0u);
  EXPECT_EQ(widget->GetImage(), current);
  EXPECT_EQ(widget->GetWidth(), 9);
  CImage empty;
  EXPECT_EQ(widget->SetImage(nullptr, 0, 0), 6u);
  EXPECT_EQ(widget->SetImage(&empty, 0, 0), 6u);
  EXPECT_EQ(widget->GetImage(), current);
}

TEST(ImWidget, AFailedCopyKeepsTheOldImageAndTheCallersImage) {
  auto widget = Make<CImWidget>(20, 20);
  CImage* before = widget->GetImage();
  ASSERT_NE(before, nullptr);
  widget->SetCopyImage(1);
  int deleted = 0;
  auto* given = new TestImage(10, 10, Checker, &deleted);
  for (uint64_t nth = 1;; ++nth) {
    gCStatus status = 0;
    {
      ScopedAllocFailure fail(nth, true);
      status = widget->SetImage(given, 0, 0);
    }
    if (status == 0) break;
    EXPECT_EQ(status, 5u);
    EXPECT_EQ(widget->GetImage(), before);
    ASSERT_EQ(deleted, 0);
    EXPECT_EQ(given->At(3, 3), Checker(3, 3));
  }
  // Once it succeeds the widget shows a copy and the given image is gone.
  EXPECT_EQ(deleted, 1);
  EXPECT_NE(widget->GetImage(), before);
}

TEST(ImWidget, PreparesAnImageOfItsSize) {
  CImWidget widget;
  ASSERT_EQ(widget.SetColour(0x40112233u, 0), 0u);
  // An empty widget needs no image.
  ASSERT_EQ(widget.PrepareImage(), 0u);
  EXPECT_EQ(widget.GetImage(), nullptr);
  ASSERT_EQ(widget.SetSize(4, 3, 0), 0u);
  ASSERT_NE(widget.GetImage(), nullptr);
  EXPECT_EQ(CImNav(widget.GetImage()).Row(2)[3], 0xFF112233u);
  // A pooled image is never touched: the widget takes a private one of the new size.
  TestImage pooled(4, 3, Checker);
  pooled.SetPooled(1);
  ASSERT_EQ(widget.SetImage(&pooled, 0, 0), 0u);
  ASSERT_EQ(widget.SetSize(6, 5, 0), 0u);
  EXPECT_NE(widget.GetImage(), &pooled);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 6);
  EXPECT_EQ(CImNav(widget.GetImage()).Row(4)[5], 0xFF112233u);
  EXPECT_EQ(pooled.GetWidth(), 4);
  EXPECT_EQ(pooled.At(1, 1), Checker(1, 1));
  // Shrunk to nothing it keeps an empty image, and grows back from it.
  ASSERT_EQ(widget.SetSize(0, 5, 0), 0u);
  EXPECT_EQ(widget.GetImage()->GetWidth(), 0);
  ASSERT_EQ(widget.SetSize(2, 2, 0), 0u);
  EXPECT_EQ(CImNav(widget.GetImage()).Row(1)[1], 0xFF112233u);
  // Out of memory: 5 and no image.
  CImWidget starved;
  {
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(starved.SetSize(8, 8, 0), 5u);
  }
  EXPECT_EQ(starved.GetImage(), nullptr);
}

// A list of frames of one colour each.
gCImageList* Frames(std::initializer_list<uint32_t> colours) {
  auto* list = new gCImageList();
  for (uint32_t c : colours) {
    EXPECT_EQ(list->AddImage(new TestImage(4, 4, [c](int32_t, int32_t) { return c; })), 0u);
  }
  return list;
}

TEST(ImWidget, StepsThroughFrames) {
  auto widget = Make<CImWidget>(4, 4);
  EXPECT_EQ(widget->ShowFrame(0, 0, 0), 6u);
  EXPECT_EQ(widget->NextFrame(0, 0), 6u);
  EXPECT_EQ(widget->SetImageList(nullptr), 6u);
  gCImageList* list = Frames({0xFF000001u, 0xFF000002u, 0xFF000003u});
  ASSERT_EQ(widget->SetImageList(list), 0u);
  ASSERT_EQ(widget->ShowFrame(2, 0, 0), 0u);
  EXPECT_EQ(widget->GetImage(), list->Images()[2]);
  ASSERT_EQ(widget->NextFrame(0, 0), 0u);
  EXPECT_EQ(widget->GetFrame(), 0);
  EXPECT_EQ(list->GetCurrentIndex(), 0);
  EXPECT_EQ(widget->GetImage(), list->Images()[0]);
  EXPECT_EQ(widget->ShowFrame(3, 0, 0), 6u);
  EXPECT_EQ(widget->GetFrame(), 0);
  EXPECT_EQ(widget->GetImage(), list->Images()[0]);
  // A negative index shows the first frame.
  ASSERT_EQ(widget->ShowFrame(-4, 0, 0), 0u);
  EXPECT_EQ(widget->GetImage(), list->Images()[0]);
  // One frame cannot step; no frames cannot show any.
  ASSERT_EQ(widget->SetImageList(Frames({0xFF0000FFu})), 0u);
  EXPECT_EQ(widget->NextFrame(0, 0), 6u);
  ASSERT_EQ(widget->SetImageList(Frames({})), 0u);
  EXPECT_EQ(widget->ShowFrame(-1, 0, 0), 6u);
}

TEST(ImWidget, ReplacingTheListDropsItsShownFrame) {
  auto widget = Make<CImWidget>(4, 4);
  ASSERT_EQ(widget->SetImageList(Frames({0xFF000001u, 0xFF000002u})), 0u);
  ASSERT_EQ(widget->ShowFrame(1, 0, 0), 0u);
  // The old list deletes its frames: the widget must not keep drawing one.
  ASSERT_EQ(widget->SetImageList(Frames({0xFF000003u})), 0u);
  EXPECT_EQ(widget->GetImage(), nullptr);
  TestImage target(4, 4, Checker);
  BlendContext blend;
  ASSERT_EQ(widget->DrawContent({0, 0, 4, 4}, &target, 255, blend), 0u);
  EXPECT_EQ(target.At(1, 1), 0xFFFFFFFFu);
}

TEST(ImWidget, CrossFadesImagesAndFrames) {
  auto widget = Make<CImWidget>(3, 1);
  TestImage a(3, 1, [](int32_t x, int32_t) { return x == 0 ? 0x00FFFFFFu : 0xFF204080u; });
  TestImage b(3, 1, [](int32_t x, int32_t) { return x == 2 ? 0x00000000u : 0xFF8040F0u; });
  ASSERT_EQ(widget->BlendImages(&a, &b, 0.0f, 0, 0), 0u);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(CImNav(widget->GetImage()).Row(0)[x], a.At(x, 0));
  ASSERT_EQ(widget->BlendImages(&a, &b, 1.0f, 0, 0), 0u);
  for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(CImNav(widget->GetImage()).Row(0)[x], b.At(x, 0));
  ASSERT_EQ(widget->BlendImages(&a, &b, 0.5f, 0, 0), 0u);
  CImNav out(widget->GetImage());
  // Transparent A over opaque B: B's colour at alpha 128; opaque A over transparent B: A's at
  // 126; two opaque pixels mix halfway in premultiplied colour.
  EXPECT_EQ(out.Row(0)[0], 0x808040F0u);
  EXPECT_EQ(out.Row(0)[2], 0x7E204080u);
  EXPECT_EQ(out.Row(0)[1], 0xFF5040B8u);
  out.Release();
  EXPECT_EQ(widget->BlendImages(&a, &b, NAN, 0, 0), 6u);
  // Missing images leave the widget's image alone.
  ASSERT_EQ(widget->BlendImages(&a, nullptr, 0.5f, 0, 0), 0u);
  EXPECT_EQ(CImNav(widget->GetImage()).Row(0)[1], 0xFF5040B8u);
  // Frames: out-of-range indexes change nothing; in range, the list ends at frame A.
  gCImageList* list = Frames({0xFF000000u, 0xFF0000FEu});
  ASSERT_EQ(widget->SetImageList(list), 0u);
  ASSERT_EQ(widget->BlendFrames(0, 2, 0.5f, 0, 0), 0u);
  EXPECT_EQ(CImNav(widget->GetImage()).Row(0)[1], 0xFF5040B8u);
  ASSERT_EQ(widget->BlendFrames(1, 0, 0.5f, 0, 0), 0u);
  EXPECT_EQ(list->GetCurrentIndex(), 1);
  EXPECT_EQ(CImNav(widget->GetImage()).Row(0)[1], 0xFF00007Fu);
  // Negative indexes clamp to the first frame, but a list of no frames has none.
  ASSERT_EQ(widget->BlendFrames(-3, -1, 1.0f, 0, 0), 0u);
  EXPECT_EQ(CImNav(widget->GetImage()).Row(0)[1], 0xFF000000u);
  ASSERT_EQ(widget->SetImageList(Frames({})), 0u);
  ASSERT_EQ(widget->BlendFrames(-3, -1, 1.0f, 0, 0), 0u);
  EXPECT_EQ(CImNav(widget->GetImage()).Row(0)[1], 0xFF000000u);
}

TEST(ImWidget, EffectsRebuildFromTheImage) {
  auto widget = Make<CImWidget>(21, 21);
  ASSERT_EQ(widget->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
  auto* effect = new MarginEffect({2, 2, 2, 2});
  ASSERT_EQ(widget->SetEffect(effect, 0, 0), 0u);
  EXPECT_EQ(effect->fromImage, 1);
  EXPECT_EQ(effect->lastImage, widget->GetImage());
  // Compressed, it rebuilds from a decoded copy.
  ASSERT_EQ(widget->CompressImage(), 0u);
  ASSERT_TRUE(widget->IsImageCompressed());
  ASSERT_EQ(widget->Refresh(0), 0u);
  EXPECT_EQ(effect->fromImage, 2);
  EXPECT_NE(effect->lastImage, widget->GetImage());
  EXPECT_TRUE(widget->IsImageCompressed());
  effect->failWith = 5;
  EXPECT_EQ(widget->Refresh(0), 5u);
  EXPECT_EQ(widget->OnEffectChanged(nullptr, 0), 0u);
  // Without an image the effect is not rebuilt at all.
  CImWidget bare;
  auto* idle = new MarginEffect({1, 1, 1, 1});
  ASSERT_EQ(bare.SetEffect(idle, 0, 0), 0u);
  EXPECT_EQ(idle->rebuilds + idle->fromImage, 0);
}

TEST(ImWidget, ShapeMaskCopiesTheImagesAlpha) {
  auto widget = Make<CImWidget>(21, 21);
  ASSERT_EQ(widget->SetImage(new TestImage(21, 21, Ring), 0, 0), 0u);
  CImage8 mask(21, 21);
  ASSERT_EQ(widget->DrawShapeMask(&mask), 0u);
  EXPECT_EQ(CImNav8(&mask).Row(10)[10], 0u);
  EXPECT_EQ(CImNav8(&mask).Row(10)[2], 255u);
  // A mask placed beyond the image: the widget's colour alpha over its rectangle.
  mask.SetOrigin({-30, 0});
  ASSERT_EQ(widget->SetColour(0x33FFFFFFu, 0), 0u);
  ASSERT_EQ(widget->DrawShapeMask(&mask), 0u);
  mask.SetOrigin({0, 0});
  EXPECT_EQ(CImNav8(&mask).Row(10)[10], 0u);
  widget->SetOpaqueBlit(1);
  ASSERT_EQ(widget->DrawShapeMask(&mask), 0u);
  EXPECT_EQ(CImNav8(&mask).Row(10)[10], 255u);
}

}  // namespace
}  // namespace widgettest
