// The transition widget: pictures of a widget, and the spin, fade and noise-warp frames.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "WidgetTestSupport.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTransitionWidget.h"
#include "support/GoldenImage.h"

namespace widgettest {
namespace {

// A 64 x 48 transition over a root, with a 40 x 30 panel (and a child) at 10, 8 to picture.
struct Scene {
  // The transition and the panel are both children of the root, so the panel keeps its own place,
  // 10, 8, which the captures below report as the picture's offset.
  Scene() : tree(64, 48) {
    transition = Add<CTransitionWidget>(&tree.root, 0, 0, 64, 48);
    panel = Add<CCoWidget>(&tree.root, 10, 8, 40, 30);
    EXPECT_EQ(panel->SetColour(0xFF3060C0u, 0), 0u);
    auto* inner = Add<CCoWidget>(panel, 5, 5, 14, 10);
    // Alpha 0xC0 makes the child translucent, so a right picture has to blend it with the opaque
    // panel rather than copy either colour.
    EXPECT_EQ(inner->SetColour(0xC0FFFFFFu, 0), 0u);
  }
  // Slot 0 holds the before picture and slot 1 the after picture. The panel changes from blue to
  // orange between the captures, so the two pictures cover the same place but differ in colour.
  void CaptureBoth() {
    EXPECT_EQ(transition->Capture(panel, 0), 0u);
    EXPECT_EQ(panel->SetColour(0xFFE08020u, 0), 0u);
    EXPECT_EQ(transition->Capture(panel, 1), 0u);
  }
  // Needs an image, which the first SetPhase makes, and a point inside it. The navigator lives for
  // one read and is gone before the next frame is drawn.
  uint32_t At(int32_t x, int32_t y) {
    CImNav nav(transition->GetImage());
    return nav.Row(y)[x];
  }
  // The box of the image's pixels that are not transparent.
  IRect Drawn() {
    CImNav nav(transition->GetImage());
    // The box starts inside out, so the first visible pixel sets all four sides. Right and bottom
    // are exclusive: a lone pixel at 3, 4 gives 3,4,4,5. A fully transparent image leaves
    // 64,48,0,0.
    IRect box{nav.GetWidth(), nav.GetHeight(), 0, 0};
    for (int32_t y = 0; y < nav.GetHeight(); ++y) {
      for (int32_t x = 0; x < nav.GetWidth(); ++x) {
        if (nav.Row(y)[x] >> 24 == 0) continue;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
               std::max(box.bottom, y + 1)};
      }
    }
    return box;
  }
  Tree tree;
  CTransitionWidget* transition = nullptr;
  CCoWidget* panel = nullptr;
};

TEST(TransitionWidget, CaptureTakesThePictureAndItsPlace) {
  Scene scene;
  ASSERT_EQ(scene.transition->Capture(scene.panel, 0), 0u);
  CImage* before = scene.transition->GetBefore();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GetWidth(), 40);
  EXPECT_EQ(before->GetHeight(), 30);
  EXPECT_EQ(scene.transition->GetBeforeOffset().x, 10);
  EXPECT_EQ(scene.transition->GetBeforeOffset().y, 8);
  // A capture leaves the phase at -1, meaning no frame is shown yet. The phase test further down
  // relies on this after it has already stored 0.5.
  EXPECT_EQ(scene.transition->GetPhase(), -1.0f);
  {
    CImNav nav(before);
    EXPECT_EQ(nav.Row(0)[0], 0xFF3060C0u);
    // The child composited over the panel, its transparency resolved by alpha compositing.
    EXPECT_EQ(nav.Row(6)[6] >> 24, 0xFFu);
    // The child covers 5 to 18 across and 5 to 14 down in the picture, so 6, 6 lies inside it
    // while 0, 0 above shows the bare panel.
    EXPECT_NE(nav.Row(6)[6], 0xFF3060C0u);
  }
  // Taking the picture must not leave the panel detached or under another parent.
  EXPECT_EQ(scene.panel->GetParent(), &scene.tree.root);
  ASSERT_EQ(scene.transition->Capture(nullptr, 0), 0u);
  EXPECT_EQ(scene.transition->GetBefore(), nullptr);
}

TEST(TransitionWidget, CapturingAHiddenWidgetLeavesItHidden) {
  Scene scene;
  scene.panel->SetVisible(0, 0);
  ASSERT_EQ(scene.transition->Capture(scene.panel, 1), 0u);
  EXPECT_EQ(scene.panel->IsVisible(), 0u);
  ASSERT_NE(scene.transition->GetAfter(), nullptr);
  CImNav nav(scene.transition->GetAfter());
  // The last pixel of the 40 x 30 picture, outside the child: a hidden widget is still pictured
  // over its whole area and in its own colour.
  EXPECT_EQ(nav.Row(29)[39], 0xFF3060C0u);
}

TEST(TransitionWidget, FadeOfOnePicture) {
  Scene scene;
  ASSERT_EQ(scene.transition->Capture(scene.panel, 0), 0u);
  scene.transition->SetRenderFunction(TransitionFade, nullptr);
  ASSERT_EQ(scene.transition->SetPhase(0.25f, 0), 0u);
  EXPECT_EQ(scene.transition->GetPhase(), 0.25f);
  // The picture keeps its captured place, so 10, 8 is its first pixel. At phase 0.25 three
  // quarters of the alpha remain: 255 * 0.75 = 191.25, cut to 191, which is 0xBF.
  EXPECT_EQ(scene.At(10, 8), 0xBF3060C0u);  // level 191
  EXPECT_EQ(scene.At(9, 8), 0u);
  const IRect dirty = scene.transition->GetDirtyRect();
  // The dirty rectangle is the picture's box with exclusive ends: 10 + 40 = 50 and 8 + 30 = 38.
  EXPECT_EQ(Text(dirty), "10,8,50,38");
  ASSERT_EQ(scene.transition->SetPhase(1.0f, 0), 0u);
  EXPECT_EQ(scene.At(10, 8) >> 24, 0u);
  // Only the alpha fades. The colour bytes are not multiplied by it, so they are still whole when
  // the pixel is fully transparent.
  EXPECT_EQ(scene.At(10, 8) & 0xFFFFFF, 0x3060C0u);
}

TEST(TransitionWidget, PhasesThatAreNotNumbersDrawNothing) {
  Scene scene;
  int calls = 0;
  // The look gets the context pointer back on each call, so the count shows whether SetPhase
  // reached it, apart from the status it returned.
  scene.transition->SetRenderFunction(
      [](void* context, CTransitionWidget*, float) -> gCStatus {
        ++*static_cast<int*>(context);
        return 0;
      },
      &calls);
  // No picture: the image is made and the phase stored, but nothing renders.
  ASSERT_EQ(scene.transition->SetPhase(0.5f, 1), 0u);
  EXPECT_EQ(calls, 0);
  EXPECT_NE(scene.transition->GetImage(), nullptr);
  EXPECT_EQ(scene.transition->GetPhase(), 0.5f);
  ASSERT_EQ(scene.transition->Capture(scene.panel, 0), 0u);
  EXPECT_EQ(scene.transition->SetPhase(NAN, 0), 6u);
  EXPECT_EQ(scene.transition->SetPhase(INFINITY, 0), 6u);
  EXPECT_EQ(calls, 0);
  // The capture set the phase back to -1, and the refused NaN and infinity were not stored over
  // it.
  EXPECT_EQ(scene.transition->GetPhase(), -1.0f);
  ASSERT_EQ(scene.transition->SetPhase(0.5f, 0), 0u);
  EXPECT_EQ(calls, 1);
  // A failing look leaves the phase as it was.
  scene.transition->SetRenderFunction(
      [](void*, CTransitionWidget*, float) -> gCStatus { return 5; }, nullptr);
  // The look's own status comes back through SetPhase unchanged, and 0.75 is not stored because
  // the frame failed.
  EXPECT_EQ(scene.transition->SetPhase(0.75f, 0), 5u);
  EXPECT_EQ(scene.transition->GetPhase(), 0.5f);
}

// The 40 x 30 picture at full size in the middle of the 64 x 48 image: its pixels from
// (12, 9); bilinear sampling leaves the outermost pixels partly covered.
void ExpectWholeAndCentred(Scene& scene) {
  const IRect drawn = scene.Drawn();
  EXPECT_EQ(drawn.left, 12);
  EXPECT_EQ(drawn.top, 9);
  // The margins are (64 - 40) / 2 = 12 and (48 - 30) / 2 = 9, so the far edges fall at 12 + 40 =
  // 52 and 9 + 30 = 39. Sampling may move them by one pixel.
  EXPECT_NEAR(drawn.right, 52, 1);
  EXPECT_NEAR(drawn.bottom, 39, 1);
  // One pixel or more inside the edges, where bilinear sampling no longer mixes in transparent
  // surroundings and full alpha can be demanded.
  EXPECT_EQ(scene.At(13, 10) >> 24, 0xFFu);
  EXPECT_EQ(scene.At(50, 37) >> 24, 0xFFu);
  EXPECT_EQ(scene.At(11, 10), 0u);
}

TEST(TransitionWidget, SpinOfOnePicture) {
  Scene scene;
  ASSERT_EQ(scene.transition->Capture(scene.panel, 0), 0u);
  scene.transition->SetRenderFunction(TransitionSpin, nullptr);
  // Whole, unrotated, centred.
  ASSERT_EQ(scene.transition->SetPhase(0.0f, 0), 0u);
  ExpectWholeAndCentred(scene);
  EXPECT_TRUE(RectInside(scene.Drawn(), scene.transition->GetDirtyRect()));
  EXPECT_EQ(scene.At(11, 10), 0u);
  // Half size after one full turn: a 20 x 15 box about the middle.
  ASSERT_EQ(scene.transition->SetPhase(0.5f, 0), 0u);
  const IRect half = scene.Drawn();
  EXPECT_NEAR(half.right - half.left, 20, 2);
  EXPECT_NEAR(half.bottom - half.top, 15, 2);
  // Left plus right is twice the box's centre, so 64 means centred at 32 whatever the exact width:
  // a box from 22 to 42 gives 64.
  EXPECT_NEAR(half.left + half.right, 64, 1);
  EXPECT_EQ(scene.At(13, 10), 0u);  // the previous frame was cleared
  // Near the middle, and clear of the child: at half size this point maps back to about 23, 18 in
  // the picture, where the bare panel shows.
  EXPECT_EQ(scene.At(33, 25), 0xFF3060C0u);
  // Gone at the end, without failure.
  ASSERT_EQ(scene.transition->SetPhase(1.0f, 0), 0u);
  // The picture has shrunk to nothing, which must count as a successful frame with an empty dirty
  // rectangle rather than as an error.
  EXPECT_TRUE(RectIsEmpty(scene.transition->GetDirtyRect()));
  EXPECT_EQ(scene.At(32, 24), 0u);
  // The same from the after picture alone, backwards.
  ASSERT_EQ(scene.transition->Capture(nullptr, 0), 0u);
  ASSERT_EQ(scene.transition->Capture(scene.panel, 1), 0u);
  ASSERT_EQ(scene.transition->SetPhase(0.0f, 0), 0u);
  // The after picture grows as the before picture shrinks, so alone it is whole at phase 1, where
  // the before picture had vanished.
  ASSERT_EQ(scene.transition->SetPhase(1.0f, 0), 0u);
  ExpectWholeAndCentred(scene);
}

TEST(TransitionWidget, SpinAndWarpOfBothPicturesAtTheEnds) {
  for (TransitionRenderFunction look : {TransitionSpin, TransitionFade, TransitionNoiseWarp}) {
    Scene scene;
    scene.CaptureBoth();
    scene.transition->SetRenderFunction(look, nullptr);
    // Finite phases outside 0 to 1 are accepted too; SetPhase refuses just those that are not
    // finite. The pixels are not looked at here, only that each look succeeds at and beyond its
    // ends.
    for (float p : {0.0f, 1.0f, -0.5f, 1.5f}) {
      SCOPED_TRACE(p);
      EXPECT_EQ(scene.transition->SetPhase(p, 0), 0u);
    }
  }
}

TEST(TransitionWidget, NoiseWarpLeavesTheOuterBorderAndMovesItsField) {
  Scene scene;
  // With no picture captured this makes the image without calling a look, which gives the test
  // something to fill with the sentinel before the first warp.
  ASSERT_EQ(scene.transition->SetPhase(0.0f, 0), 0u);
  CImage* image = scene.transition->GetImage();
  {
    // The inner block ends the navigator's hold on the image before the warp draws into it.
    CImNav nav(image);
    const uint32_t sentinel = 0x12345678u;
    nav.Fill(&sentinel);
  }
  scene.CaptureBoth();
  scene.transition->SetRenderFunction(TransitionNoiseWarp, nullptr);
  ASSERT_EQ(scene.transition->SetPhase(0.5f, 0), 0u);
  // The warp neither clears nor writes the outermost row and column on each side, so the sentinel
  // must survive there, while 1, 1 is the first pixel it does write.
  for (int32_t x = 0; x < 64; ++x) {
    EXPECT_EQ(scene.At(x, 0), 0x12345678u);
    EXPECT_EQ(scene.At(x, 47), 0x12345678u);
  }
  for (int32_t y = 0; y < 48; ++y) {
    EXPECT_EQ(scene.At(0, y), 0x12345678u);
    EXPECT_EQ(scene.At(63, y), 0x12345678u);
  }
  EXPECT_NE(scene.At(1, 1), 0x12345678u);
  // A second warp of the same size draws a new field.
  Scene other;
  other.CaptureBoth();
  other.transition->SetRenderFunction(TransitionNoiseWarp, nullptr);
  ASSERT_EQ(other.transition->SetPhase(0.5f, 0), 0u);
  // The noise state is shared by the widgets and moves on with each fill, so the second widget's
  // field differs although its size and pictures are the same.
  const CImage16* a = scene.transition->GetNoiseField();
  const CImage16* b = other.transition->GetNoiseField();
  ASSERT_TRUE(a != nullptr && b != nullptr);
  // Sixteen bits a pixel: 64 * 48 * 2 = 6144 bytes in each field.
  const size_t bytes = 64u * 48u * 2u;
  EXPECT_NE(std::vector<uint8_t>(a->GetPixels(), a->GetPixels() + bytes),
            std::vector<uint8_t>(b->GetPixels(), b->GetPixels() + bytes));
}

TEST(TransitionWidget, NoiseFieldFillsEveryPixelOfOddAndEvenSizes) {
  for (int32_t w : {1, 2, 5, 6}) {
    for (int32_t h : {1, 2, 5, 6}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      CTransitionWidget transition;
      ASSERT_EQ(transition.SetSize(w, h, 0), 0u);
      ASSERT_EQ(transition.SetPhase(0.0f, 0), 0u);
      // Two fills from the same state must agree: nothing may hold the previous fill.
      uint32_t* state = TransitionNoiseState();
      // The state is two words. Both are saved before the first fill and put back before the
      // second, so both fills draw the same sequence.
      const uint32_t s1 = state[0], s2 = state[1];
      ASSERT_EQ(transition.RefillNoiseField(), 0u);
      CImage16* field = transition.GetNoiseField();
      {
        CImNav16 nav(field);
        // Overwrites the first fill with a marker, so a pixel the second fill skips would still
        // read 0xBEEF. Sizes of one and of odd length are where a fill working in pairs or blocks
        // could miss the last row or column.
        nav.Fill(0xBEEF);
      }
      state[0] = s1;
      state[1] = s2;
      ASSERT_EQ(transition.RefillNoiseField(), 0u);
      CImNav16 nav(field);
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) EXPECT_NE(nav.Row(y)[x], 0xBEEF) << x << "," << y;
      }
    }
  }
}

// Three frames of a look side by side, from a fixed noise state.
void ExpectFrames(TransitionRenderFunction look, const char* name) {
  // The warp draws from this shared state, so without fixed words its frames would depend on the
  // tests run before and could not match a stored picture.
  TransitionNoiseState()[0] = 0x1234u;
  TransitionNoiseState()[1] = 0x5678u;
  Scene scene;
  scene.CaptureBoth();
  scene.transition->SetRenderFunction(look, nullptr);
  TestImage strip(3 * 64, 48, [](int32_t, int32_t) { return 0u; });
  for (int i = 0; i < 3; ++i) {
    // The frames are at phases 0.25, 0.5 and 0.75, and frame i starts at column 64 * i of the
    // strip: 0, 64 and 128.
    ASSERT_EQ(scene.transition->SetPhase(0.25f * static_cast<float>(i + 1), 0), 0u);
    CImNav from(scene.transition->GetImage()), to(&strip);
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) to.Row(y)[64 * i + x] = from.Row(y)[x];
    }
  }
  EXPECT_TRUE(
      golden::MatchesGolden(strip, std::string(KOLVANE_WIDGETS_GOLDEN_DIR) + "/" + name + ".png"));
}

TEST(TransitionWidget, GoldenFrames) {
  ExpectFrames(TransitionSpin, "transition-spin");
  ExpectFrames(TransitionFade, "transition-fade");
  ExpectFrames(TransitionNoiseWarp, "transition-warp");
}

}  // namespace
}  // namespace widgettest
