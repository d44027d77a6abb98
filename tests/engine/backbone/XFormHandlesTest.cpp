// The transform overlay's handles: hit testing, the cursors, dragging in both modes, keys, the
// wheel, gestures, the context menu and the drawn outline.
#include <cmath>
#include <cstring>

#include "XFormHandleImage.h"
#include "XFormTestSupport.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/shell/CBackdropSurface.h"
#include "platform/Clock.h"
#include "support/GoldenImage.h"

namespace xform60test {
namespace {

using Phases = std::vector<int32_t>;

constexpr uint32_t kRight = 0xFFFFFF01u;
constexpr uint32_t kLeft = 0xFFFFFF00u;
constexpr uint32_t kUp = 0xFFFFFF02u;
constexpr uint32_t kDown = 0xFFFFFF03u;

// Each helper calls a static handler of CXFormOverlayManager directly with the fixture's xf and
// overlay, and expects kStatusOk. What a test then looks at is the widget the handler reported as
// taking the input, or null if it was left for others.
class XFormHandles : public XFormStand {
 protected:
  // The overlay as its widget draws it, over white.
  std::unique_ptr<CImage> Draw() {
    auto image = std::make_unique<CImage>(200, 100);
    // The outline is blended onto what the image already holds, so every pixel is first set to
    // opaque white. The navigator is released before the image is handed to DrawOverlay.
    CImNav nav(image.get());
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x) nav.Row(y)[x] = 0xFFFFFFFFu;
    nav.Release();
    BlendContext blend;
    EXPECT_EQ(CXFormOverlayManager::DrawOverlay(xf, overlay, IRect{0, 0, 200, 100}, image.get(),
                                                255, blend),
              kStatusOk);
    return image;
  }
  static std::string Golden(const char* name) {
    return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
  }
  CWidget* Key(uint32_t key) {
    // Starts as null, so a result equal to overlay can only come from the handler having claimed
    // the key.
    CWidget* handled = nullptr;
    EXPECT_EQ(CXFormOverlayManager::OnKeyDown(xf, overlay, handled, key), kStatusOk);
    return handled;
  }
  // The sign of dy sets the direction: a positive step shrinks the object and a negative one
  // enlarges it.
  CWidget* Wheel(IPoint at, int32_t dy) {
    CWidget* handled = nullptr;
    EXPECT_EQ(CXFormOverlayManager::OnWheel(xf, overlay, handled, at, IPoint{0, dy}), kStatusOk);
    return handled;
  }
  // A gesture runs from phase 0 through phase 1 to phase 2, and the overlay must claim each part.
  // Scale, rotation and distance count from the start of the gesture, not from the previous call.
  void Gesture(float scale, float rotation, float dx, float dy, uint32_t phase) {
    GestureRecord g{scale, rotation, dx, dy};
    CWidget* handled = nullptr;
    EXPECT_EQ(CXFormOverlayManager::OnGesture(xf, overlay, handled, IPoint{100, 50}, &g, phase),
              kStatusOk);
    EXPECT_EQ(handled, overlay);
  }
  ShownMenu Menu() {
    // Emptied first, so that the last menu in the list can only come from this press. If the press
    // showed none, the caller gets an empty ShownMenu.
    menuHost.menus.clear();
    CWidget* handled = nullptr;
    EXPECT_EQ(CXFormOverlayManager::OnRightButtonDown(xf, overlay, handled, IPoint{100, 50}),
              kStatusOk);
    EXPECT_EQ(handled, overlay);
    return menuHost.menus.empty() ? ShownMenu() : menuHost.menus.back();
  }
};

TEST_F(XFormHandles, ACornerBoxReachesTenPixelsWithoutAnImage) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  // Corners at (50, 25), (150, 25), (150, 75), (50, 75).
  struct Case {
    float x, y;
    int32_t part;
  };
  // Parts are numbered clockwise from the top-left corner, 0 to 7, with corners even and edges
  // odd. The corner box includes its tenth pixel: x = 160 is 10 from the corner at 150 and hits
  // part 2, while 161 is only near. The near band ends sooner than 25 pixels from the outline: y =
  // 1 is 24 above the top edge and counts, y = 0 does not.
  const Case cases[] = {{160, 25, 2},
                        {161, 25, kXFormPartNear},
                        {150, 85, 4},
                        {40, 86, kXFormPartNear},
                        {50, 25, 0},
                        {100, 50, kXFormPartInside},
                        {100, 1, kXFormPartNear},
                        {100, 0, kXFormPartNone},
                        {190, 50, kXFormPartNone},
                        {150, 50, kXFormPartInside}};
  for (const Case& c : cases) EXPECT_EQ(Part(c.x, c.y), c.part) << c.x << ", " << c.y;
  // Edge handles only with flag 8.
  Xf().Apply();
  Begin(owner, Rect(15));
  // The same point answered inside above, where the edge handles were off.
  EXPECT_EQ(Part(150, 50), 3);
  EXPECT_EQ(Part(100, 75), 5);
  EXPECT_EQ(Part(100, 16), 1);
}

// Bit 64 gives the outline four free corners. A horizontal flip reverses the order in which they
// run round the outline, so a test of sides that relied on one direction would swap inside and
// outside. The same three points must answer alike both ways.
TEST_F(XFormHandles, FreeCornersTellInsideFromNearWhicheverWayTheViewTurnsThem) {
  Owner owner(&calls, "a");
  Begin(owner, Rect(7 | 64));
  for (const uint32_t flip : {0u, 1u}) {
    Canvas().SetFlipHorizontal(flip);
    // The hit test works on the corners in view coordinates, so the outline is refreshed after the
    // flip and before the points are asked.
    Xf().UpdateOutline(0);
    EXPECT_EQ(Part(100, 50), kXFormPartInside) << flip;
    EXPECT_EQ(Part(100, 10), kXFormPartNear) << flip;
    EXPECT_EQ(Part(100, 0), kXFormPartNone) << flip;
  }
  Canvas().SetFlipHorizontal(0);
}

TEST_F(XFormHandles, DraggingAHandleScalesAboutThePivot) {
  struct Case {
    // The bits as these tests exercise them: 1 lets the object move, 2 turn and 4 scale; 8 adds
    // the edge handles, 32 allows flips and 64 frees the corners. So 3 in the last case can move
    // and turn but not scale.
    uint32_t flags;
    IPoint grab, to;
    float scaleX, scaleY;
  };
  // The scale is the ratio of the pointer's distance from the pivot to the grab's. The pivot is
  // (100, 50), so the corner (150, 75) lies about 55.9 away. Dragged to (101, 50) it is 1 away,
  // which gives 1 / 55.9 = 0.018 and is raised to 0.02.
  const Case cases[] = {
      {7, {150, 75}, {200, 100}, 2.0f, 2.0f},      // a corner to twice its distance
      {15, {150, 50}, {200, 50}, 2.0f, 1.0f},      // the right edge: only scaleX
      {15, {100, 25}, {100, 0}, 1.0f, 2.0f},       // the top edge: only scaleY
      {7, {150, 75}, {3100, 1550}, 50.0f, 50.0f},  // 60 times stops at 50
      {7, {150, 75}, {101, 50}, 0.02f, 0.02f},     // 0.018 stops at 0.02
      {3, {150, 75}, {200, 100}, 1.0f, 1.0f},      // not scalable
  };
  for (const Case& c : cases) {
    Owner owner(&calls, "a");
    Begin(owner, Rect(c.flags));
    Drag(c.grab, {c.to});
    EXPECT_FLOAT_EQ(Xf().GetRecord().scaleX, c.scaleX) << c.flags << " " << c.to.x;
    EXPECT_FLOAT_EQ(Xf().GetRecord().scaleY, c.scaleY) << c.flags << " " << c.to.x;
    EXPECT_EQ(Xf().GetRecord().offset.x, 0.0f) << "the pivot at the centre stays";
    // Ends this transform, so the next case begins from a fresh rectangle with scale 1.
    Xf().Apply();
  }
}

TEST_F(XFormHandles, AnOffCentrePivotStaysWhereItWas) {
  Owner owner(&calls, "a");
  CXFormParams r = Rect();
  // The pivot is held as an offset from the object's centre: (100 - 50, 50 - 25) = (50, 25).
  r.pivotOffset = {-50.0f, -25.0f};  // the top-left corner
  Begin(owner, r);
  // The grab is (100, 50) from the pivot and the target (200, 100), so the scale is 2. The pivot
  // offset grows with the object, from -50 to -100, and the centre must move by 50 to make up for
  // it: 100 + 50 - 100 = 50, the pivot's old x.
  Drag({150, 75}, {{250, 125}});
  EXPECT_FLOAT_EQ(Xf().GetRecord().scaleX, 2.0f);
  EXPECT_FLOAT_EQ(Xf().GetRecord().pivotOffset.x, -100.0f);
  EXPECT_FLOAT_EQ(Xf().GetRecord().offset.x, 50.0f);
  EXPECT_FLOAT_EQ(Xf().GetRecord().offset.y, 25.0f);
  EXPECT_FLOAT_EQ(Xf().GetViewCorners()[0].x, 50.0f) << "the corner under the pivot stays";
  EXPECT_FLOAT_EQ(Xf().GetViewCorners()[0].y, 25.0f);
}

TEST_F(XFormHandles, AGrabOnThePivotDoesNotScale) {
  Owner owner(&calls, "a");
  CXFormParams r = Rect();
  // The grab then lies at distance 0 from the pivot, and a ratio of distances would divide by
  // zero. The drag must leave the scale at 1 and let no infinity or NaN into the offset.
  r.pivotOffset = {50.0f, 25.0f};  // on the bottom-right corner
  Begin(owner, r);
  Drag({150, 75}, {{170, 90}});
  EXPECT_EQ(Xf().GetRecord().scaleX, 1.0f);
  EXPECT_TRUE(std::isfinite(Xf().GetRecord().offset.x));
}

TEST_F(XFormHandles, TurningNearTheOutlineAndInStepsWithShift) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  // From left of the centre a point below turns the object back.
  Drag({40, 50}, {{40, 60}});
  const float free = Xf().GetRecord().rotation;
  // Rotation is stored in whole turns, hence the division by two pi. The pointer goes from (-60,
  // 0) to (-60, 10) about the centre, about 9.5 degrees, or -0.026 of a turn.
  EXPECT_NEAR(free, -std::atan2(10.0f, 60.0f) / 6.2831853f, 1e-5f);
  Xf().Apply();
  Begin(owner, Rect());
  scripted->shift = true;
  Drag({40, 50}, {{40, 60}});
  // With Shift the turn goes in steps of 1/24, which is 15 degrees. The same 9.5 degrees is 0.63
  // of a step and rounds to one.
  EXPECT_FLOAT_EQ(Xf().GetRecord().rotation, -1.0f / 24.0f);
  // This drag alone covers about 26.6 degrees, or 1.77 steps. Added to the one step already held,
  // it ends at three.
  Drag({40, 50}, {{40, 80}});
  EXPECT_FLOAT_EQ(Xf().GetRecord().rotation, -3.0f / 24.0f) << "from the grab's turn on";
  scripted->shift = false;
  // A turn about the centre moves no offset.
  EXPECT_NEAR(Xf().GetRecord().offset.x, 0.0f, 1e-4f);
}

TEST_F(XFormHandles, MovingInsideAndAlongOneAxisWithShift) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  Drag({100, 50}, {{107, 53}});
  EXPECT_EQ(Xf().GetRecord().offset.x, 7.0f);
  EXPECT_EQ(Xf().GetRecord().offset.y, 3.0f);
  scripted->shift = true;
  // The pull is (3, 10). Shift keeps the longer axis and drops the other, so x stays at 7 and y
  // goes from 3 to 13.
  Drag({100, 50}, {{103, 60}});
  EXPECT_EQ(Xf().GetRecord().offset.x, 7.0f);
  EXPECT_EQ(Xf().GetRecord().offset.y, 13.0f);
  scripted->shift = false;
  // Phase 0 reports the beginning of the transform. Each drag then reports 2 at its start, 3 for
  // its one step and 4 at its end.
  EXPECT_EQ(owner.Phases(), (Phases{0, 2, 3, 4, 2, 3, 4}));
}

TEST_F(XFormHandles, AFreeCornerCannotFoldTheOutline) {
  Owner owner(&calls, "a");
  Begin(owner, Rect(7 | 64));
  Drag({50, 25}, {{40, 20}});
  // With free corners the record holds each corner's own position, so pulling one leaves the
  // opposite corner where it was.
  EXPECT_EQ(Xf().GetRecord().corners[0].x, 40.0f);
  EXPECT_EQ(Xf().GetRecord().corners[0].y, 20.0f);
  EXPECT_EQ(Xf().GetRecord().corners[2].x, 150.0f);
  // Across the opposite edge: the step is refused.
  Drag({40, 20}, {{170, 90}});
  // The refused step leaves the corner at its last good place, rather than at the start of the
  // transform or at some point on the way.
  EXPECT_EQ(Xf().GetRecord().corners[0].x, 40.0f);
  EXPECT_EQ(Xf().GetRecord().corners[0].y, 20.0f);
  // Shift pulls symmetrically: the opposite corner follows, the neighbours mirror.
  scripted->shift = true;
  // The pull is (5, -2), and Shift also holds it to the longer axis, so y stays at 25. Corner 3,
  // opposite, goes the same way, from 50 to 55. The neighbours go the other way: corner 0 from 40
  // to 35 and corner 2 from 150 to 145.
  Drag({150, 25}, {{155, 23}});
  scripted->shift = false;
  EXPECT_EQ(Xf().GetRecord().corners[1].x, 155.0f);
  EXPECT_EQ(Xf().GetRecord().corners[1].y, 25.0f);
  EXPECT_EQ(Xf().GetRecord().corners[3].x, 55.0f);
  EXPECT_EQ(Xf().GetRecord().corners[0].x, 35.0f);
  EXPECT_EQ(Xf().GetRecord().corners[2].x, 145.0f);
  // Inside moves every corner.
  Drag({100, 50}, {{110, 50}});
  // A move shifts the corners and the offset together, here by 10 each. The earlier corner pulls
  // left the offset at 0.
  EXPECT_EQ(Xf().GetRecord().corners[0].x, 45.0f);
  EXPECT_EQ(Xf().GetRecord().offset.x, 10.0f);
}

TEST_F(XFormHandles, ArrowsMoveByOneOrTenAndOnlyMovableObjects) {
  struct Case {
    uint32_t flags;
    uint32_t key;
    bool shift;
    float x, y;
  };
  const Case cases[] = {{7, kRight, false, 1, 0},
                        {7, kLeft, true, -10, 0},
                        {7, kUp, false, 0, -1},
                        {7, kDown, true, 0, 10},
                        {6, kRight, false, 0, 0}};
  for (const Case& c : cases) {
    Owner owner(&calls, "a");
    Begin(owner, Rect(c.flags));
    scripted->shift = c.shift;
    CWidget* taken = Key(c.key);
    scripted->shift = false;
    EXPECT_EQ(Xf().GetRecord().offset.x, c.x);
    EXPECT_EQ(Xf().GetRecord().offset.y, c.y);
    EXPECT_EQ(Xf().GetRecord().corners[0].x, 50.0f + c.x) << "the corners move along";
    // Without bit 1 the arrow is not claimed, so it stays free for other widgets.
    EXPECT_EQ(taken, (c.flags & 1) != 0 ? overlay : nullptr);
    Xf().Apply();
  }
}

TEST_F(XFormHandles, KeysApplyCancelFlipAndStepOn) {
  Owner owner(&calls, "a");
  Begin(owner, Rect(7 | 32));
  // Flip keys work in either case: this one is lower case, the next upper case.
  EXPECT_EQ(Key('h'), overlay);
  EXPECT_EQ(Xf().GetRecord().flipH, 1u);
  EXPECT_EQ(Key('V'), overlay);
  EXPECT_EQ(Xf().GetRecord().flipV, 1u);
  EXPECT_EQ(Key('z'), nullptr) << "without Ctrl";
  EXPECT_EQ(Key('q'), nullptr);
  scripted->shift = true;
  // Codes 9, 13 and 26 are the ASCII characters for Tab, Enter and Ctrl+Z.
  EXPECT_EQ(Key(9), overlay);
  scripted->shift = false;
  EXPECT_EQ(Key(9), overlay);
  // After the beginning, each flip reports 3. Shift+Tab reports 11 and then 9, plain Tab 11 and
  // then 8, and neither ends the transform, which Enter does below.
  EXPECT_EQ(owner.Phases(), (Phases{0, 3, 3, 11, 9, 11, 8}));
  EXPECT_EQ(Key(13), overlay);
  EXPECT_FALSE(Xf().IsActive());
  EXPECT_EQ(Key(13), nullptr) << "nothing to apply";
  Begin(owner, Rect());
  // Cancelling reports 10 and then 1. Phase 1 also closes an applied transform, so the 10 before
  // it is what tells the two apart.
  EXPECT_EQ(Key(26), overlay);
  EXPECT_EQ(owner.Phases().back(), 1);
  EXPECT_EQ(owner.Phases()[owner.Phases().size() - 2], 10);
  // Without flag 32 a flip key is taken and changes nothing.
  Begin(owner, Rect());
  EXPECT_EQ(Key('h'), overlay);
  EXPECT_EQ(Xf().GetRecord().flipH, 0u);
}

TEST_F(XFormHandles, TheWheelScalesByTwelvePercentAStepAndStopsAtFifty) {
  GetCanvasMessageValues().wheelScrolling = 0;
  uint32_t whole = 0;
  // The pivot check below needs the fraction: the offset becomes 20 - 17.6 = 2.4, and rounding it
  // to 2 would move the pivot.
  ASSERT_EQ(Send(0xFF00113F, Ptr(&whole)), 0);  // no rounding of the offset
  Owner owner(&calls, "a");
  CXFormParams r = Rect();
  r.pivotOffset = {20.0f, 0.0f};
  Begin(owner, r);
  EXPECT_EQ(Wheel({399, 299}, 120), nullptr) << "away from the outline";
  EXPECT_EQ(Wheel({100, 50}, 120), overlay);
  EXPECT_FLOAT_EQ(Xf().GetRecord().scaleX, 0.88f);
  EXPECT_FLOAT_EQ(Xf().GetRecord().scaleY, 0.88f);
  // The pivot keeps its place on the object and on the canvas.
  EXPECT_FLOAT_EQ(Xf().GetRecord().pivotOffset.x, 17.6f);
  EXPECT_FLOAT_EQ(Xf().GetRecord().pivotOffset.x + Xf().GetRecord().offset.x, 20.0f);
  Xf().Apply();
  Begin(owner, Rect());
  EXPECT_EQ(Wheel({100, 50}, -120), overlay);
  EXPECT_FLOAT_EQ(Xf().GetRecord().scaleX, 1.12f);
  // One event of many steps: held at 50, and a step at the ceiling changes nothing.
  EXPECT_EQ(Wheel({100, 50}, -120000), overlay);
  EXPECT_EQ(Xf().GetRecord().scaleX, 50.0f);
  // At the ceiling the wheel is still claimed, but the owner gets no call, because the record did
  // not change.
  const size_t before = calls.size();
  EXPECT_EQ(Wheel({100, 50}, -120), overlay);
  EXPECT_EQ(calls.size(), before);
  // With the wheel panning, it moves the object instead.
  GetCanvasMessageValues().wheelScrolling = 1;
  // Despite its name, x holds the vertical offset. A wheel distance of 30 moves the object by 10,
  // a third of it.
  const float x = Xf().GetRecord().offset.y;
  EXPECT_EQ(Wheel({100, 50}, 30), overlay);
  EXPECT_EQ(Xf().GetRecord().offset.y, x - 10.0f);
}

TEST_F(XFormHandles, GesturesMoveScaleAndTurnWithinBounds) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  Gesture(1.0f, 0.0f, 0.0f, 0.0f, 0);
  Gesture(2.0f, 0.0f, 6.0f, 4.0f, 1);
  EXPECT_FLOAT_EQ(Xf().GetRecord().scaleX, 2.0f);
  EXPECT_EQ(Xf().GetRecord().offset.x, 6.0f);
  EXPECT_EQ(Xf().GetRecord().offset.y, 4.0f);
  Gesture(100.0f, 0.25f, 6.0f, 4.0f, 1);
  EXPECT_EQ(Xf().GetRecord().scaleX, 50.0f);
  EXPECT_FLOAT_EQ(Xf().GetRecord().rotation, 0.75f) << "turned back a quarter, kept in [0, 1)";
  // Counted from the start of the gesture, 0.001 falls below the floor and gives 0.02. Applied to
  // the current 50 it would have given 0.05.
  Gesture(0.001f, 0.25f, 6.0f, 4.0f, 2);
  EXPECT_FLOAT_EQ(Xf().GetRecord().scaleX, 0.02f);
  const Phases phases = owner.Phases();
  EXPECT_EQ(phases[1], 2);
  EXPECT_EQ(phases.back(), 4);
}

TEST_F(XFormHandles, APressOutsideAppliesAndEnds) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  ASSERT_EQ(Canvas().GetCurrentTool()->GetToolId(), 4910u) << "the move tool while transforming";
  CWidget* handled = nullptr;
  ASSERT_EQ(Xf().DragPart(overlay, handled, IPoint{300, 250}, 0), kStatusOk);
  EXPECT_FALSE(Xf().IsActive());
  // The press applies the transform, reporting 11 and then 1 with no drag phases, and leaves
  // handled null so that the press travels on.
  EXPECT_EQ(owner.Phases(), (Phases{0, 11, 1}));
  EXPECT_EQ(handled, nullptr) << "the move tool gets the press";
  // Unless the press would only pick up the layer just let go.
  auto quiet = [](void*, uint64_t, CXFormParams*, int32_t) -> gCStatus { return kStatusOk; };
  ASSERT_NE(Canvas().GetCurrentLayer(), nullptr);
  // This transform is bound to the current layer. The press still ends it, but the overlay keeps
  // the press, as the move tool would otherwise pick up that same layer again.
  ASSERT_EQ(Xf().BeginTransform(Rect(), quiet, Canvas().GetCurrentLayer(), 0), kStatusOk);
  ASSERT_EQ(Xf().DragPart(overlay, handled, IPoint{300, 250}, 0), kStatusOk);
  EXPECT_EQ(handled, overlay);
  // Another tool on the canvas never gets it.
  Begin(owner, Rect());
  Canvas().SetCurrentTool(nullptr);
  // The previous press left this set to overlay, so it is cleared to make the next check mean
  // something.
  handled = nullptr;
  ASSERT_EQ(Xf().DragPart(overlay, handled, IPoint{300, 250}, 0), kStatusOk);
  EXPECT_EQ(handled, overlay);
  EXPECT_FALSE(Xf().IsActive());
}

TEST_F(XFormHandles, TheContextMenuOffersOnlyWhatCanBeUndone) {
  // Menu entries are numbered from this base. Entry 25 recurs between the groups, and the flip
  // entries 541 and 542 appear only when bit 32 is set.
  const uint32_t b = 3000000000u;
  Owner owner(&calls, "a");
  Begin(owner, Rect(7));
  ShownMenu menu = Menu();
  EXPECT_EQ(menu.menuId, kXFormMenuListId);
  EXPECT_EQ(menu.owner, Xf().Self());
  EXPECT_EQ(menu.items, (std::vector<uint32_t>{b + 539, b + 540, b + 25, b + 544, b + 545, b + 546,
                                               b + 25, b + 543}));
  // Nothing has changed yet, so all the reset entries are disabled. Once the object is flipped,
  // 543, which resets everything, becomes available while the three single resets stay disabled.
  EXPECT_EQ(menu.disabled, (std::vector<uint32_t>{b + 544, b + 545, b + 546, b + 543}));
  Xf().Apply();

  Begin(owner, Rect(39));
  Key('h');
  menu = Menu();
  EXPECT_EQ(menu.items, (std::vector<uint32_t>{b + 539, b + 540, b + 25, b + 541, b + 542, b + 25,
                                               b + 544, b + 545, b + 546, b + 25, b + 543}));
  EXPECT_EQ(menu.checked, (std::vector<uint32_t>{b + 541}));
  EXPECT_EQ(menu.disabled, (std::vector<uint32_t>{b + 544, b + 545, b + 546}));

  // The choices come back from the menu as messages.
  Key(kRight);
  EXPECT_EQ(Menu().disabled, (std::vector<uint32_t>{b + 545, b + 546}));
  // HandleMessage answers 2 for a choice from its own menu and 0 for one it leaves alone. Entry
  // 544 resets only the offset, and the flip survives it until 543.
  EXPECT_EQ(Xf().HandleMessage(0xFF001126, kXFormMenuListId, b + 544, 1), 2);
  EXPECT_EQ(Xf().GetRecord().offset.x, 0.0f);
  EXPECT_EQ(Xf().HandleMessage(0xFF001126, 150210, b + 541, 1), 0) << "another menu's choice";
  EXPECT_EQ(Xf().GetRecord().flipH, 1u);
  EXPECT_EQ(Xf().HandleMessage(0xFF001126, kXFormMenuListId, b + 543, 1), 2);
  EXPECT_EQ(Xf().GetRecord().flipH, 0u) << "reset all";
  EXPECT_EQ(Xf().HandleMessage(0xFF001126, kXFormMenuListId, b + 539, 1), 2);
  EXPECT_FALSE(Xf().IsActive());
  EXPECT_EQ(owner.Phases().back(), 1);
}

TEST_F(XFormHandles, ARightPressOffTheObjectEndsTheTransform) {
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  CWidget* handled = nullptr;
  EXPECT_EQ(CXFormOverlayManager::OnRightButtonDown(xf, overlay, handled, IPoint{390, 290}),
            kStatusOk);
  EXPECT_EQ(handled, overlay);
  EXPECT_FALSE(Xf().IsActive());
  // Unlike a left press outside, this one ends the transform without reporting 11 first.
  EXPECT_EQ(owner.Phases(), (Phases{0, 1}));
  EXPECT_TRUE(menuHost.menus.empty());
}

TEST_F(XFormHandles, AMoveRepaintsTheOldOutlineAndTheNewButNotTheInside) {
  Xf().SetHandleImages(HandleImage(15), nullptr);
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  // With updates suspended the invalid areas pile up instead of being painted. Clearing the region
  // then drops what Begin left, so only the move's own areas remain.
  backdrop->SuspendUpdate(1);
  backdrop->ClearInvalidRegion();
  scripted->shift = true;
  // With Shift held the arrow moves the object by 10, so its left edge goes from 50 to 60 and its
  // right edge from 150 to 160.
  Key(kRight);
  scripted->shift = false;
  auto invalid = [&](int32_t x, int32_t y) {
    for (const IRect& r : backdrop->InvalidRegion())
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  struct Case {
    int32_t x, y;
    bool repainted;
  };
  const Case cases[] = {
      {50, 50, true},   {60, 50, true},    // the left edge before and after
      {100, 25, true},  {100, 75, true},   // top and bottom
      {42, 17, true},   {68, 33, true},    // the old and the new corner handle, 15 wide
      {100, 50, false}, {200, 50, false},  // inside, and clear of the outline
  };
  for (const Case& c : cases) EXPECT_EQ(invalid(c.x, c.y), c.repainted) << c.x << ", " << c.y;
  backdrop->SuspendUpdate(0);
}

TEST_F(XFormHandles, EdgesAreDrawnInALighterAndADarkerDash) {
  struct Case {
    uint32_t strength;
    uint32_t lighter, darker;
  };
  // Each lighter channel lies halfway to 255 and each darker one halfway to 0: 0xD0 becomes 0xE7
  // and 0x68. The alpha is three quarters of the strength, so 85 gives 63.75, rounded to 64 or
  // 0x40.
  const Case cases[] = {
      {255, 0xBFE7D7FF, 0xBF685880}, {85, 0x40E7D7FF, 0x40685880}, {0, 0x00E7D7FF, 0x00685880}};
  for (const Case& c : cases) {
    uint32_t lighter = 0, darker = 0;
    CXFormOverlayManager::EdgeColours(0x80D0B0FF, c.strength, &lighter, &darker);
    EXPECT_EQ(lighter, c.lighter) << c.strength;
    EXPECT_EQ(darker, c.darker) << c.strength;
  }
}

TEST_F(XFormHandles, CursorsTurnWithTheObject) {
  struct Case {
    float rotation;
    int corner;
    uint32_t code;
  };
  // Corner k is part 2k; an eighth of a turn moves every handle on by one cursor.
  const Case cases[] = {{0.0f, 0, 32},  {0.0f, 1, 33},   {0.0f, 2, 32},   {0.125f, 0, 30},
                        {0.25f, 0, 33}, {0.875f, 1, 30}, {-0.125f, 0, 31}};
  for (const Case& c : cases) {
    Owner owner(&calls, "a");
    Begin(owner, Rect());
    Xf().EditRecord().rotation = c.rotation;
    Xf().UpdateOutline(0);
    const FPoint at = Xf().GetViewCorners()[c.corner];
    // A turned corner falls between pixels, so its position is rounded before asking; the handle's
    // box is wide enough to absorb that.
    EXPECT_EQ(Xf().GetCursorAt({std::round(at.x), std::round(at.y)}), c.code)
        << c.rotation << " " << c.corner;
    Xf().Apply();
  }
  Owner owner(&calls, "a");
  Begin(owner, Rect(15));
  EXPECT_EQ(Xf().GetCursorAt({150, 50}), 31u) << "the right edge handle";
  EXPECT_EQ(Xf().GetCursorAt({100, 25}), 30u) << "the top edge handle";
  EXPECT_EQ(Xf().GetCursorAt({100, 50}), kXFormCursorMove);
  Xf().Apply();
  Begin(owner, Rect(5));
  EXPECT_EQ(Xf().GetCursorAt({100, 10}), kXFormCursorPlain) << "near, but no turning";
}

TEST_F(XFormHandles, TheOutlinesMatchTheirGoldens) {
  accentUi.accent = 0x2060C0;  // a blue outline
  // Whether the outline counts as live depends on time, so the clock is driven by hand to make the
  // drawn strength repeatable.
  plat::SetManualClock(true, 1000000);
  Owner owner(&calls, "a");
  Begin(owner, Rect());
  EXPECT_TRUE(golden::MatchesGolden(*Draw(), Golden("xform_outline_plain")));
  Xf().Apply();

  // Turned, narrowed, with handle images at the corners and edges, still again.
  Xf().SetHandleImages(HandleImage(9), HandleImage(7));
  Begin(owner, Rect(15));
  Xf().EditRecord().rotation = 0.1f;
  Xf().EditRecord().scaleX = 0.8f;
  Xf().UpdateClient();
  // UpdateClient marks the outline as live. Once enough time has passed, the heartbeat settles it,
  // and the picture is taken at full strength.
  plat::AdvanceManualClock(301000);
  EXPECT_EQ(CXFormOverlayManager::OnHeartbeat(xf, overlay), kStatusOk);
  EXPECT_EQ(Xf().GetLive(), 0u);
  EXPECT_TRUE(golden::MatchesGolden(*Draw(), Golden("xform_outline_turned_handles")));
  Xf().Apply();

  // Distorted and still moving: a third of the strength.
  Begin(owner, Rect(7 | 64));
  Xf().EditRecord().corners[0] = {30.0f, 10.0f};
  Xf().EditRecord().corners[2] = {170.0f, 85.0f};
  Xf().UpdateClient();
  // No time has passed since UpdateClient, so the outline is still live when it is drawn.
  EXPECT_EQ(Xf().GetLive(), 1u);
  EXPECT_TRUE(golden::MatchesGolden(*Draw(), Golden("xform_outline_free_live")));
  // Gives the real clock back, so that later tests in the same process do not run on a stopped
  // one.
  plat::SetManualClock(false);
}

}  // namespace
}  // namespace xform60test
