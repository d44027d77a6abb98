/*
 * Drives a picture pane with injected pointer, key and touch input and checks the card's size,
 * rotation, zoom, pan, sampled colour, menu and cursor that result. Drag and click tests pick
 * points in card coordinates and pass them to Press, which plays the movement from the app's tick
 * hook while the pane's press handler runs. The touch test calls the manipulation handler directly
 * with gesture records. The fixture's engine_ and refHost_ collect the messages and transforms
 * that the checks count, so tests clear the transforms left from opening a pane before the step
 * they measure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ReferenceWorld.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Input.h"

namespace {

using refworld::ReferenceWorld;

// A pane whose menu only counts: the menu manager is not part of this world.
class CountingReference : public CKV2Reference {
 public:
  CountingReference() : CKV2Reference(gCString(u"counted.png")) {}
  gCStatus ShowPopupMenu() override {
    ++menus;
    return kStatusOk;
  }
  int menus = 0;
};

class ReferencePointerTest : public ReferenceWorld {
 protected:
  // The screen point of a point of the widget.
  static IPoint Screen(const CWidget* widget, IPoint local) {
    // LocalToWindow rewrites the point in place; it was passed by value, so the caller's local
    // point stays usable for the press itself.
    widget->LocalToWindow(local);
    return local;
  }
  static IPoint CentreOf(const CWidget* widget) {
    IRect r{0, 0, widget->GetWidth(), widget->GetHeight()};
    widget->LocalToWindowRect(r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // A press of `button` at the card point, the pointer then visiting `path` one point a tick,
  // and the release on the tick after.
  void Press(CKV2Reference* pane, CWidget* widget, IPoint local, std::vector<IPoint> path,
             bool right = false) {
    // The position is worked out before the handler runs, because the drag may move or resize the
    // widget that local refers to.
    const IPoint at = Screen(widget, local);
    backend_.InjectPointerMove(at.x, at.y);
    const uint32_t button = right ? plat::vk::RButton : plat::vk::LButton;
    // The button has to be down and drained before the handler is called, so that the handler
    // starts with the button held.
    backend_.InjectButton(button, true);
    Drain();
    const int start = app_->ticks;
    // The hook must be in place before the handler is called, since the path and the release are
    // fed in while that call is still running.
    app_->onTick = [=, this](int tick) {
      // Ticks count from the press. With a path of one point, ticks 0 and 1 only drain, tick 2
      // moves the pointer and tick 3 releases; an empty path releases at tick 2.
      const size_t i = static_cast<size_t>(tick - start);
      if (i >= 2 && i - 2 < path.size()) {
        backend_.InjectPointerMove(path[i - 2].x, path[i - 2].y);
      } else if (i >= 2 + path.size()) {
        // Repeated on each later tick, so the button stays up for as long as the handler goes on
        // running.
        backend_.InjectButton(button, false);
      }
      Drain();
    };
    // Starts as null so that the check below shows the handler itself claimed the widget.
    CWidget* handled = nullptr;
    if (right) {
      (void)CKV2Reference::OnFrameRightPressed(pane, widget, handled, local);
    } else {
      (void)CKV2Reference::OnFramePressed(pane, widget, handled, local);
    }
    EXPECT_EQ(handled, widget);
    app_->onTick = nullptr;
    // Covers a handler that returned before the release tick; a button left down would spoil the
    // next press of the same test.
    backend_.InjectButton(button, false);
    Drain();
  }
  CountingReference* OpenCounting(int32_t w, int32_t h) {
    auto* pane = new CountingReference();
    // The fixture owns the pane from here on; the returned pointer is valid until TearDown.
    counted_.emplace_back(pane);
    EXPECT_EQ(pane->Create(&owner_, nullptr, 0), kStatusOk);
    // The file goes to Open as a bare address and is released when this method returns, so it only
    // has to last for the Open call.
    auto file = refworld::PictureFile(w, h);
    EXPECT_EQ(pane->Open(0, 0, reinterpret_cast<uint64_t>(file.get()), nullptr), kStatusOk);
    return pane;
  }
  void TearDown() override {
    // The panes were created on the base fixture's owner_, so they go before the base takes its
    // world down.
    counted_.clear();
    ReferenceWorld::TearDown();
  }
  std::vector<std::unique_ptr<CountingReference>> counted_;
};

TEST_F(ReferencePointerTest, ACornerDragBackToTheCentreLeaves120OnTheShorterSide) {
  CKV2Reference* pane = OpenFromFile(640, 480);  // card 340 x 260
  const IPoint centre = CentreOf(pane->GetTransformWidget());
  refHost_.xforms.clear();
  // The drag ends on the centre, which would shrink the card to nothing without a lower limit. The
  // shorter side stops at 120, the longer follows in proportion, 120 * 340 / 260 = 156.9, rounded
  // to 157, and the picture is 20 narrower than the card, 137.
  Press(pane, pane->GetCard(), {5, 5}, {centre});
  EXPECT_EQ(pane->GetCard()->GetHeight(), 120);
  EXPECT_EQ(pane->GetCard()->GetWidth(), 157);
  EXPECT_EQ(pane->GetImageWidget()->GetWidth(), 137);
  EXPECT_EQ(engine_.Count(reference_messages::kViewChanged), 1);
  EXPECT_EQ(refHost_.xforms.size(), 1u);
  EXPECT_EQ(pane->GetHandle()->IsVisible(), 1u);
}

TEST_F(ReferencePointerTest, ACornerDragOutwardsGrowsTheCardInProportion) {
  CKV2Reference* pane = OpenFromFile(640, 480);
  const IPoint centre = CentreOf(pane->GetTransformWidget());
  const IPoint corner = Screen(pane->GetCard(), {5, 5});
  // Twice as far from the centre along the same line.
  const IPoint far{2 * corner.x - centre.x, 2 * corner.y - centre.y};
  // Doubling the distance from the centre doubles both sides, 340 x 260 to 680 x 520; the
  // tolerance of 1 absorbs the rounding of the points to whole pixels.
  Press(pane, pane->GetCard(), {5, 5}, {far});
  EXPECT_NEAR(pane->GetCard()->GetWidth(), 680, 1);
  EXPECT_NEAR(pane->GetCard()->GetHeight(), 520, 1);
}

TEST_F(ReferencePointerTest, AnEdgeDragTurnsThePaneWithoutWrapping) {
  CKV2Reference* pane = OpenFromFile(200, 200);  // card 220 x 220
  // Untilted, so that the press straight above the centre is at a quarter turn.
  pane->SetRotation(0.0f);
  ASSERT_EQ(pane->UpdateLayout(0), kStatusOk);
  const IPoint centre = CentreOf(pane->GetCard());
  // 5 below the middle of the top edge: on the border, yet far from the corners, which would
  // resize instead of turn.
  const IPoint top = Screen(pane->GetCard(), {110, 5});
  // A quarter turn round the card's centre: from above it to its right.
  const int32_t r = centre.y - top.y;
  // The radius is about 110 - 5 = 105 pixels, so one pixel of rounding is worth roughly 0.01
  // radians, inside the tolerance of 0.02.
  Press(pane, pane->GetCard(), {110, 5}, {{centre.x + r, centre.y}});
  EXPECT_NEAR(pane->GetRotation(), 1.5707963f, 0.02f);
  EXPECT_EQ(engine_.Count(reference_messages::kViewChanged), 1);
}

TEST_F(ReferencePointerTest, ControlDragOnThePictureZoomsAndShiftPans) {
  CKV2Reference* pane = OpenFromFile(200, 100);
  // The centre of the 220 x 120 card, so setting the rotation later in the test does not shift
  // this point.
  const IPoint mid = Screen(pane->GetCard(), {110, 60});
  backend_.InjectKey(plat::vk::Control, true);
  Drain();
  Press(pane, pane->GetCard(), {110, 60}, {{mid.x + 50, mid.y}});
  EXPECT_FLOAT_EQ(pane->GetZoom(), 2.0f);
  // Dragging left zooms out, and never below 1.
  Press(pane, pane->GetCard(), {110, 60}, {{mid.x - 400, mid.y}});
  EXPECT_FLOAT_EQ(pane->GetZoom(), 1.0f);
  backend_.InjectKey(plat::vk::Control, false);
  backend_.InjectKey(plat::vk::Shift, true);
  Drain();
  // A known start for the pan: the offset moves against the pointer, so a drag of (10, 4) takes
  // (50, 25) to (40, 21). The rotation is zeroed to keep screen and picture axes aligned.
  pane->SetZoomAndPan(2.0f, {50.0f, 25.0f});
  pane->SetRotation(0.0f);
  Press(pane, pane->GetCard(), {110, 60}, {{mid.x + 10, mid.y + 4}});
  EXPECT_NEAR(pane->GetPanOffset().x, 40.0f, 1e-3f);
  EXPECT_NEAR(pane->GetPanOffset().y, 21.0f, 1e-3f);
  backend_.InjectKey(plat::vk::Shift, false);
  Drain();
}

TEST_F(ReferencePointerTest, TheSamplerTakesOpaquePixelsOnly) {
  CKV2Reference* pane = OpenFromFile(200, 100);  // shown at full size
  engine_.toolId = kSamplerToolId;
  // The picture's top-left 8 x 8 is transparent: card points 10..17.
  Press(pane, pane->GetCard(), {12, 12}, {Screen(pane->GetCard(), {14, 13})});
  EXPECT_EQ(engine_.Count(reference_messages::kSetColour), 0);
  // The card's border is 10 wide, so card point (60, 30) is picture pixel (50, 20); the test
  // picture holds x in red and y in green, hence 50 and 20 below. The empty path makes this a
  // plain click.
  Press(pane, pane->GetCard(), {60, 30}, {});
  ASSERT_EQ(engine_.Count(reference_messages::kSetColour), 1);
  for (const auto& h : engine_.heard)
    if (h.id == reference_messages::kSetColour) {
      EXPECT_FLOAT_EQ(h.rgb[0], 50.0f / 255.0f);
      EXPECT_FLOAT_EQ(h.rgb[1], 20.0f / 255.0f);
      EXPECT_FLOAT_EQ(h.rgb[2], 64.0f / 255.0f);
    }
  // Nothing is recorded and the view is not said to change.
  EXPECT_EQ(engine_.Count(reference_messages::kViewChanged), 0);
  // Alt with another tool samples as well.
  engine_.toolId = 4100;
  backend_.InjectKey(plat::vk::Menu, true);
  Drain();
  Press(pane, pane->GetCard(), {70, 40}, {});
  backend_.InjectKey(plat::vk::Menu, false);
  Drain();
  EXPECT_EQ(engine_.Count(reference_messages::kSetColour), 2);
}

TEST_F(ReferencePointerTest, ARightPressOfSixPixelsShowsTheMenuAndSevenMoves) {
  CountingReference* pane = OpenCounting(200, 100);
  const IPoint at = Screen(pane->GetCard(), {60, 30});
  refHost_.xforms.clear();
  // The limit applies to each axis on its own: (6, -6) is about 8.5 pixels away in a straight line
  // and still counts as a click.
  Press(pane, pane->GetCard(), {60, 30}, {{at.x + 6, at.y - 6}}, true);
  EXPECT_EQ(pane->menus, 1);
  EXPECT_TRUE(refHost_.xforms.empty());
  // Seven pixels along one axis is already a move, so the menu count stays at 1 and one transform
  // is reported.
  Press(pane, pane->GetCard(), {60, 30}, {{at.x + 7, at.y}}, true);
  EXPECT_EQ(pane->menus, 1);
  EXPECT_EQ(refHost_.xforms.size(), 1u);
}

TEST_F(ReferencePointerTest, TheCursorFollowsTheZones) {
  CKV2Reference* pane = OpenFromFile(200, 100);
  struct Case {
    IPoint local;
    // On the 220 x 120 card, (5, 5) and (214, 5) lie in corners, (110, 5) and (5, 60) on edges and
    // (110, 60) on the picture.
    int32_t cursor;
  } cases[] = {{{5, 5}, 3}, {{110, 5}, 6}, {{214, 5}, 4}, {{110, 60}, 7}, {{5, 60}, 6}};
  for (const Case& c : cases) {
    const IPoint at = Screen(pane->GetCard(), c.local);
    backend_.InjectPointerMove(at.x, at.y);
    Drain();
    // 99 is none of the expected answers, so a query left unanswered shows up as 99.
    int32_t cursor = 99;
    (void)pane->HandleMessage(reference_messages::kCursorQuery,
                              reinterpret_cast<uint64_t>(pane->GetCard()),
                              reinterpret_cast<uint64_t>(&cursor), 0);
    EXPECT_EQ(cursor, c.cursor) << c.local.x << ", " << c.local.y;
  }
  // The sampler keeps its own cursor; other widgets are not the pane's to answer.
  engine_.toolId = kSamplerToolId;
  int32_t cursor = 99;
  (void)pane->HandleMessage(reference_messages::kCursorQuery,
                            reinterpret_cast<uint64_t>(pane->GetCard()),
                            reinterpret_cast<uint64_t>(&cursor), 0);
  EXPECT_EQ(cursor, -1);
  cursor = 99;
  (void)pane->HandleMessage(reference_messages::kCursorQuery,
                            reinterpret_cast<uint64_t>(pane->GetImageWidget()),
                            reinterpret_cast<uint64_t>(&cursor), 0);
  EXPECT_EQ(cursor, 99);
}

}  // namespace

namespace {

TEST_F(ReferencePointerTest, ATouchGestureScalesTurnsAndMovesThePane) {
  CKV2Reference* pane = OpenFromFile(280, 180);  // card 300 x 200
  ASSERT_EQ(pane->GetCard()->GetWidth(), 300);
  IRect before;
  pane->GetPaletteWindow()->GetWindowRect(before);
  CWidget* handled = nullptr;
  GestureRecord start;
  // The last argument is the phase: 0 begins the gesture and hides the handle, 2 ends it and shows
  // the handle again.
  ASSERT_EQ(CKV2Reference::OnManipulation(pane, pane->GetCard(), handled, {}, &start, 0), 0u);
  EXPECT_EQ(pane->GetHandle()->IsVisible(), 0u);
  GestureRecord step;
  step.scale = 10.0f;
  step.rotation = 0.25f;
  step.dx = 40.0f;
  step.dy = -20.0f;
  refHost_.xforms.clear();
  ASSERT_EQ(CKV2Reference::OnManipulation(pane, pane->GetCard(), handled, {}, &step, 2), 0u);
  // Ten times 300 would be 3000; the longer side stops at 1000 and the other keeps the ratio, 1000
  // * 200 / 300 = 666.7, rounded to 667.
  EXPECT_EQ(pane->GetCard()->GetWidth(), 1000);
  EXPECT_EQ(pane->GetCard()->GetHeight(), 667);
  // Turned against the gesture's quarter, kept in [0, 2 pi).
  const float expected = std::fmod(
      std::fmod(pane->GetStored().rotation - 1.5707963f, 6.2831853f) + 6.2831853f, 6.2831853f);
  EXPECT_NEAR(pane->GetRotation(), expected, 1e-4f);
  IRect after;
  pane->GetPaletteWindow()->GetWindowRect(after);
  EXPECT_NEAR((after.left + after.right) / 2 - (before.left + before.right) / 2, 40, 1);
  EXPECT_NEAR((after.top + after.bottom) / 2 - (before.top + before.bottom) / 2, -20, 1);
  EXPECT_EQ(pane->GetHandle()->IsVisible(), 1u);
  EXPECT_EQ(refHost_.xforms.size(), 1u);
  EXPECT_EQ(engine_.Count(reference_messages::kViewChanged), 1);
  // A plain hover is no gesture.
  EXPECT_EQ(CKV2Reference::OnManipulation(pane, pane->GetCard(), handled, {}, nullptr, 1), 0u);
  EXPECT_EQ(pane->GetCard()->GetWidth(), 1000);
}

}  // namespace
