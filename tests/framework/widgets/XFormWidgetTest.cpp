// The transform widget's maths, setters, announcements, resizing and placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "BackdropTestSupport.h"
#include "XFormTestSupport.h"

namespace widgettest {
namespace {

// A tolerance of 0 asks for equal values. Failures are reported at the lines in here, not at the
// caller's.
void XfNear(FPoint a, FPoint b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(XFormMaths, ConversionsRoundTripAndBoundsAreTheCornersBounds) {
  AnnouncementLog log;
  RecordingRoot root(2000, 2000);
  CXFormWidget* widget = AddXForm(&root, 120, 70, {400.0f, 300.0f});
  // The seed is fixed, so a failing round comes back on the next run with the same standard
  // library.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 200; ++i) {
    // Scales run from 0.2 to 3.0. The floor for a side of 120 is 20 / 120 = 0.167, so none of them
    // is raised by SetScale.
    ASSERT_EQ(widget->SetScale(0.2f + 2.8f * unit(random), 0, 0, 0), 0u);
    ASSERT_EQ(widget->SetRotation(unit(random), 0, 0, 0), 0u);
    // One round in ten applies the placement and the others only store the values, so the
    // conversions are checked against setters that have not been followed by a drawing as well.
    ASSERT_EQ(widget->SetCentre({100.0f + 800.0f * unit(random), 100.0f + 800.0f * unit(random)},
                                i % 10 == 0 ? 1u : 0u, 0),
              0u);
    // The points reach up to 50 pixels beyond the 120 x 70 container, since the mapping is not
    // limited to its area.
    const FPoint p{-50.0f + 220.0f * unit(random), -50.0f + 170.0f * unit(random)};
    XfNear(widget->LocalToContainer(widget->ContainerToLocal(p)), p, 1e-3f);
    XfNear(widget->ContainerToLocal(widget->LocalToContainer(p)), p, 1e-3f);
    const FRect r{-3.0f, 5.0f, 40.0f + 60.0f * unit(random), 70.0f};
    FPoint c[4];
    widget->TransformRectCorners(r, c);
    // Corner 0 is the top left and corner 2 the bottom right of the untransformed rectangle. They
    // must equal the single point conversion exactly, as must the bounds below equal the smallest
    // and largest corner values.
    XfNear(c[0], widget->ContainerToLocal({r.left, r.top}), 0.0f);
    XfNear(c[2], widget->ContainerToLocal({r.right, r.bottom}), 0.0f);
    const FRect b = widget->TransformRectBounds(r);
    EXPECT_EQ(b.left, std::min({c[0].x, c[1].x, c[2].x, c[3].x}));
    EXPECT_EQ(b.top, std::min({c[0].y, c[1].y, c[2].y, c[3].y}));
    EXPECT_EQ(b.right, std::max({c[0].x, c[1].x, c[2].x, c[3].x}));
    EXPECT_EQ(b.bottom, std::max({c[0].y, c[1].y, c[2].y, c[3].y}));
  }
}

TEST(XFormMaths, ContainerCentreShowsAtTheCentreAndAQuarterTurnTurnsClockwise) {
  AnnouncementLog log;
  RecordingRoot root(400, 400);
  CXFormWidget* widget = AddXForm(&root, 100, 60, {200.0f, 150.0f});
  // Local coordinates count from the widget's own corner, so its position is added to get to the
  // parent's. It is read once: the two setters below run with their third argument 0 and do not
  // move the widget.
  const FPoint position{static_cast<float>(widget->GetPosition().x),
                        static_cast<float>(widget->GetPosition().y)};
  XfNear(FPointAdd(widget->ContainerToLocal({50.0f, 30.0f}), position), {200.0f, 150.0f}, 0);
  ASSERT_EQ(widget->SetScale(2.0f, 0, 0, 0), 0u);
  ASSERT_EQ(widget->SetRotation(0.25f, 0, 0, 0), 0u);
  // 10 right of the container's centre lies 20 below the centre once turned a quarter.
  XfNear(FPointAdd(widget->ContainerToLocal({60.0f, 30.0f}), position), {200.0f, 170.0f}, 1e-3f);
}

TEST(XFormSetters, RotationIsReducedToAFractionOfATurn) {
  AnnouncementLog log;
  CXFormWidget widget;
  ASSERT_EQ(widget.GetContainer().SetSize(100, 100, 0), 0u);
  const struct {
    float turns;
    float stored;
  } cases[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {3.0f, 0.0f}, {0.5f, 0.5f}, {-2.5f, 0.5f}};
  // The results are what t - floor(t) gives: -0.25 + 1 = 0.75 and -2.5 + 3 = 0.5. The last case
  // has to leave 0.5 behind, because the check after the loop relies on it.
  for (const auto& c : cases) {
    EXPECT_EQ(widget.SetRotation(c.turns, 0, 0, 0), 0u);
    EXPECT_FLOAT_EQ(widget.GetRotation(), c.stored) << c.turns;
  }
  log.seen.clear();
  // 1.5 is reduced to 0.5 before it is compared with the stored rotation; comparing the raw value
  // would announce a change that is none.
  EXPECT_EQ(widget.SetRotation(1.5f, 0, 0, 0), 0u);
  EXPECT_TRUE(log.seen.empty()) << "the same rotation again announces nothing";
  EXPECT_EQ(widget.SetRotation(0.125f, 0, 0, 0), 0u);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].id, kXFormRotationMessage);
  EXPECT_FLOAT_EQ(log.seen[0].value, 0.125f);
}

TEST(XFormSetters, ScaleKeepsTheLargerSideAtTwentyPixels) {
  AnnouncementLog log;
  CXFormWidget widget;
  // Without a size there is no side to hold at 20 pixels, so a fixed least scale of 0.001 applies.
  EXPECT_EQ(widget.SetScale(0.0001f, 0, 0, 0), 0u);
  EXPECT_FLOAT_EQ(widget.GetScale(), 0.001f) << "an empty container";
  ASSERT_EQ(widget.GetContainer().SetSize(100, 50, 0), 0u);
  // The larger side is 100, so the least scale is 20 / 100 = 0.2. A negative scale is raised to
  // the same value and does not mirror the widget.
  EXPECT_EQ(widget.SetScale(0.01f, 0, 0, 0), 0u);
  EXPECT_FLOAT_EQ(widget.GetScale(), 0.2f);
  EXPECT_EQ(widget.SetScale(-4.0f, 0, 0, 0), 0u);
  EXPECT_FLOAT_EQ(widget.GetScale(), 0.2f);
  log.seen.clear();
  // 0.2 is what the raised scale was stored as, so this call changes nothing and stays silent.
  EXPECT_EQ(widget.SetScale(0.2f, 0, 0, 0), 0u);
  EXPECT_TRUE(log.seen.empty());
  EXPECT_EQ(widget.SetScale(1.5f, 0, 0, 0), 0u);
  ASSERT_EQ(log.seen.size(), 1u);
  EXPECT_EQ(log.seen[0].id, kXFormScaleMessage);
  EXPECT_FLOAT_EQ(log.seen[0].value, 1.5f);
}

TEST(XFormSetters, APivotAtTheCentreLeavesTheCentreAlone) {
  AnnouncementLog log;
  CXFormWidget widget;
  ASSERT_EQ(widget.GetContainer().SetSize(80, 40, 0), 0u);
  ASSERT_EQ(widget.SetCentre({120.0f, 90.0f}, 0, 0), 0u);
  ASSERT_EQ(widget.SetPivot({0.5f, 0.5f}), 0u);
  // The second argument asks for the turn to be made about the pivot. At (0.5, 0.5) the pivot's
  // offset from the centre is zero, so the centre must stay exactly equal, not just near.
  ASSERT_EQ(widget.SetRotation(0.3f, 1, 0, 0), 0u);
  ASSERT_EQ(widget.SetScale(1.7f, 1, 0, 0), 0u);
  EXPECT_EQ(widget.GetCentre(), (FPoint{120.0f, 90.0f}));
}

TEST(XFormSetters, TurningAndScalingAboutAPivotKeepThePivotInPlace) {
  AnnouncementLog log;
  CXFormWidget widget;
  ASSERT_EQ(widget.GetContainer().SetSize(80, 40, 0), 0u);
  ASSERT_EQ(widget.SetCentre({120.0f, 90.0f}, 0, 0), 0u);
  // The container's top-left corner.
  ASSERT_EQ(widget.SetPivot({0.0f, 0.0f}), 0u);
  // The pivot is given in fractions of the container, and its offset is counted from the centre:
  // (0 - 0.5) * 80 = -40 and (0 - 0.5) * 40 = -20.
  XfNear(widget.GetPivotOffset(), {-40.0f, -20.0f}, 1e-5f);
  const FPoint pivot = FPointAdd(widget.GetCentre(), widget.GetPivotOffset());
  ASSERT_EQ(widget.SetRotation(0.25f, 1, 0, 0), 0u);
  XfNear(FPointAdd(widget.GetCentre(), widget.GetPivotOffset()), pivot, 1e-3f);
  // The pivot lies at (80, 70), with the centre (40, 20) away from it. A quarter turn clockwise
  // makes that (-20, 40), so the centre goes to (60, 110).
  XfNear(widget.GetCentre(), {60.0f, 110.0f}, 1e-3f);
  // Scaling (-20, 40) by 1.3 gives (-26, 52), again whole numbers, so the centre (54, 122) needs
  // no rounding and the pivot keeps its place within the tolerance.
  ASSERT_EQ(widget.SetScale(1.3f, 1, 0, 0), 0u);
  XfNear(FPointAdd(widget.GetCentre(), widget.GetPivotOffset()), pivot, 1e-3f);
  // The centre lands on whole pixels.
  EXPECT_EQ(widget.GetCentre().x, std::round(widget.GetCentre().x));
  EXPECT_EQ(widget.GetCentre().y, std::round(widget.GetCentre().y));
}

// Every field a refusal must leave alone.
struct XfFields {
  // The defaulted == compares floats exactly, so a value that was recomputed instead of kept can
  // show up as a difference.
  float scale, rotation;
  FPoint centre, offset;
  int32_t width, height;
  bool operator==(const XfFields&) const = default;
};
XfFields XfRead(CXFormWidget& w) {
  // The values have to follow the order of the fields: scale and rotation are both floats, and the
  // compiler would not notice them swapped.
  return {w.GetScale(),
          w.GetRotation(),
          w.GetCentre(),
          w.GetPivotOffset(),
          w.GetContainer().GetWidth(),
          w.GetContainer().GetHeight()};
}

TEST(XFormSetters, ARefusedAnnouncementLeavesEveryFieldAndIsAnswered) {
  AnnouncementLog log;
  RecordingRoot root(600, 600);
  // The centre has a half in x, and the pivot set next lies in the bottom-left corner. A refused
  // call that had already rounded the centre or moved it about the pivot would therefore be seen.
  CXFormWidget* widget = AddXForm(&root, 100, 80, {200.5f, 150.0f});
  ASSERT_EQ(widget->SetPivot({0.0f, 1.0f}), 0u);
  ASSERT_EQ(widget->SetRotation(0.1f, 0, 1, 0), 0u);
  const XfFields before = XfRead(*widget);

  log.refuseScale = 17;
  // The log's answer to the announcement comes back as the setter's own status, so a caller can
  // tell who refused.
  EXPECT_EQ(widget->SetScale(2.0f, 1, 1, 0), 17u);
  EXPECT_EQ(XfRead(*widget), before);
  // Fitting announces its scale first, so this refusal comes before the rotation is touched. The
  // container must still have its old size afterwards.
  EXPECT_EQ(widget->ResizeToFit(300, 200, 0), 17u);
  EXPECT_EQ(XfRead(*widget), before);

  log.refuseScale = 0;
  // Now the scale is accepted and only the rotation refused. Fitting is then further along when it
  // has to give up, and the scale and size must still read as before.
  log.refuseRotation = 9;
  EXPECT_EQ(widget->SetRotation(0.4f, 1, 1, 0), 9u);
  EXPECT_EQ(XfRead(*widget), before);
  // Cleared so that the two entries read below are the ones this fitting makes: the scale at 0,
  // the rotation at 1.
  log.seen.clear();
  EXPECT_EQ(widget->ResizeToFit(300, 200, 0), 9u);
  EXPECT_EQ(XfRead(*widget), before);
  // The fitting's marker is there while the rotation 0 is announced, and only then.
  ASSERT_EQ(log.seen.size(), 2u);
  EXPECT_EQ(log.seen[1].id, kXFormRotationMessage);
  EXPECT_EQ(log.seen[1].value, 0.0f);
  // The log reads GetRotation while it handles the message, which is the only moment when the
  // marker can be observed from outside.
  EXPECT_EQ(log.seen[1].storedRotation, -1.0e23f);
  EXPECT_EQ(log.seen[0].storedRotation, before.rotation);
  // A later drawing meets only the rotation as it was.
  EXPECT_EQ(widget->ApplyTransform(0), 0u);
  EXPECT_EQ(widget->GetRotation(), before.rotation);
}

TEST(XFormSetters, ValuesThatAreNotFiniteAreRefused) {
  AnnouncementLog log;
  CXFormWidget widget;
  // The container gets a size because the pivot's offset is a fraction of it: with an empty one, a
  // changed pivot would not show in the fields compared.
  ASSERT_EQ(widget.GetContainer().SetSize(50, 50, 0), 0u);
  const XfFields before = XfRead(widget);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Scale and rotation are tried with and without the pivot, so the refusal has to come before
  // either way of computing the centre.
  EXPECT_EQ(widget.SetScale(nan, 0, 0, 0), 6u);
  EXPECT_EQ(widget.SetScale(inf, 1, 0, 0), 6u);
  EXPECT_EQ(widget.SetRotation(inf, 0, 0, 0), 6u);
  EXPECT_EQ(widget.SetRotation(nan, 1, 0, 0), 6u);
  EXPECT_EQ(widget.SetCentre({nan, 0.0f}, 1, 0), 6u);
  EXPECT_EQ(widget.MoveCentreBy({0.0f, -inf}, 1, 0), 6u);
  EXPECT_EQ(widget.SetPivot({inf, 0.5f}), 6u);
  EXPECT_EQ(XfRead(widget), before);
  // The refusal also comes before the announcement, so the UI target does not hear of a value that
  // is not taken.
  EXPECT_TRUE(log.seen.empty());
}

TEST(XFormResize, AboutTheAnchorTheTopEdgeStays) {
  AnnouncementLog log;
  RecordingRoot root(600, 600);
  CXFormWidget* widget = AddXForm(&root, 100, 100, {300.0f, 200.0f});
  EXPECT_EQ(widget->ResizeAboutAnchor(200, 150, 0), 0u);
  // The height grows by 50, and half of that moves the centre down from 200 to 225. The width
  // grows evenly to both sides and leaves x alone.
  EXPECT_EQ(widget->GetCentre(), (FPoint{300.0f, 225.0f}));
  EXPECT_EQ(widget->GetContainer().GetWidth(), 200);
  EXPECT_EQ(widget->GetContainer().GetHeight(), 150);
  // The top edge is where it was; the width grew by 50 on each side.
  const IPoint at = widget->GetPosition();
  const FPoint topLeft = widget->ContainerToLocal({0.0f, 0.0f});
  EXPECT_FLOAT_EQ(topLeft.x + static_cast<float>(at.x), 200.0f);
  EXPECT_FLOAT_EQ(topLeft.y + static_cast<float>(at.y), 150.0f);
  // Turned a quarter, the same growth moves the centre to the left instead.
  ASSERT_EQ(widget->SetRotation(0.25f, 0, 0, 0), 0u);
  // The height goes from 150 to 250, so the centre moves by 50 along the container's own downward
  // axis, which points left after the quarter turn: 300 - 50 = 250.
  EXPECT_EQ(widget->ResizeAboutAnchor(200, 250, 0), 0u);
  XfNear(widget->GetCentre(), {250.0f, 225.0f}, 1e-3f);
  // The same size once more means no growth, so repeated calls must not let the centre drift.
  EXPECT_EQ(widget->ResizeAboutAnchor(200, 250, 0), 0u);
  XfNear(widget->GetCentre(), {250.0f, 225.0f}, 1e-3f);
}

TEST(XFormResize, FittingMakesTheContainerFillTheWidget) {
  AnnouncementLog log;
  RecordingRoot root(600, 600);
  CXFormWidget* widget = AddXForm(&root, 100, 50, {200.0f, 100.0f});
  ASSERT_EQ(widget->SetRotation(0.2f, 0, 1, 0), 0u);
  // Taken before the fitting, because the box of the turned content is the area that the new
  // container has to fill.
  const IRect bounds = widget->GetContentBounds();
  log.seen.clear();
  EXPECT_EQ(widget->ResizeToFit(400, 300, 0), 0u);
  EXPECT_EQ(widget->GetContainer().GetWidth(), 400);
  EXPECT_FLOAT_EQ(widget->GetRotation(), 0.0f);
  // The scale comes from the width: the box's width over the 400 pixels of the new container.
  EXPECT_FLOAT_EQ(widget->GetScale(), static_cast<float>(bounds.right - bounds.left) / 400.0f);
  // The midpoint is divided as integers before the cast, so the centre is expected on a whole
  // pixel even when the box has an odd side.
  EXPECT_EQ(widget->GetCentre(), (FPoint{static_cast<float>((bounds.left + bounds.right) / 2),
                                         static_cast<float>((bounds.top + bounds.bottom) / 2)}));
  // The refusal test for fitting relies on this order, scale before rotation.
  ASSERT_EQ(log.seen.size(), 2u);
  EXPECT_EQ(log.seen[0].id, kXFormScaleMessage);
  EXPECT_EQ(log.seen[1].id, kXFormRotationMessage);
  // A widget without area shows its new content at 1:1.
  CXFormWidget bare;
  // No bounds have been computed yet, so a ratio of widths would give a scale of 0; 1 is used in
  // its place.
  EXPECT_EQ(bare.ResizeToFit(30, 20, 0), 0u);
  EXPECT_FLOAT_EQ(bare.GetScale(), 1.0f);
}

TEST(XFormApply, BoundsHoldTheContentWithItsMargins) {
  AnnouncementLog log;
  RecordingRoot root(600, 600);
  CXFormWidget* widget = AddXForm(&root, 100, 60, {200.0f, 150.0f});
  // Corners (-51, -31) to (51, 31) about the centre, then a pixel more and two to the far side.
  EXPECT_EQ(widget->GetContentBounds(), (IRect{148, 118, 253, 183}));
  ASSERT_EQ(widget->SetScale(2.0f, 0, 1, 0), 0u);
  // The pixel around the container grows with the scale while the outer margins do not: 51 * 2 =
  // 102 gives 200 - 102 - 1 = 97 on the left and 200 + 102 + 2 = 304 on the right.
  EXPECT_EQ(widget->GetContentBounds(), (IRect{97, 87, 304, 214}));
  ASSERT_EQ(widget->GetImage()->GetWidth(), 207);
}

TEST(XFormApply, AnImageTooLargeToMakeIsAFailureNotACrash) {
  AnnouncementLog log;
  RecordingRoot root(600, 600);
  CXFormWidget* widget = AddXForm(&root, 100, 60, {200.0f, 150.0f});
  // 1e30 is finite, so it passes the check that answers 6 and fails only when the image is to be
  // made, with a status of its own.
  EXPECT_EQ(widget->SetScale(1.0e30f, 0, 1, 0), 5u);
  // Back at a sane scale the widget draws again.
  EXPECT_EQ(widget->SetScale(1.0f, 0, 1, 0), 0u);
  EXPECT_EQ(widget->GetContentBounds(), (IRect{148, 118, 253, 183}));
  EXPECT_EQ(widget->GetImage()->GetWidth(), 105);
}

using XFormPlacement = BackdropWindowTest;

TEST_F(XFormPlacement, FarEdgeRulesPlaceTheBoxAndPushItInside) {
  AnnouncementLog log;
  // The first window's root is the reference.
  ASSERT_EQ(root_->SetSize(800, 600, 0), 0u);
  CXFormWidget* widget = AddXForm(root_, 60, 40, {100.0f, 100.0f});
  // Half of the widget's box, margins included, not half of the container's 60 pixels. With the
  // margins the box is 65 wide, so this is 32.5.
  const float half = static_cast<float>(widget->GetWidth()) * 0.5f;
  // The first case puts the centre at 790, and the box would end at 822.5, so it is pushed back to
  // 767.5. growLeft takes off the full width, 300 - 65 = 235. Centring ignores x altogether: 999
  // still gives 800 / 2.
  const struct {
    float x;
    uint32_t farEdge, align, centre;
    float centreX;
  } cases[] = {
      {10.0f, 1, 0, 0, 800.0f - half},  // 790 first, then pushed left to end at 800
      {50.0f, 1, 0, 0, 750.0f},
      {50.0f, 0, 0, 0, 50.0f},
      {5.0f, 0, 0, 0, half},  // pushed right to start at 0
      {300.0f, 0, 1, 0, 300.0f - 2.0f * half},
      {999.0f, 0, 0, 1, 400.0f},
  };
  for (const auto& c : cases) {
    WidgetLayout rules;
    rules.x = c.x;
    rules.y = 300.0f;
    rules.xFromRight = c.farEdge;
    rules.growLeft = c.align;
    rules.centreX = c.centre;
    EXPECT_EQ(widget->SetPlacement(rules, 0, 0), 0u);
    EXPECT_FLOAT_EQ(widget->GetCentre().x, c.centreX) << c.x;
    EXPECT_FLOAT_EQ(widget->GetCentre().y, 300.0f);
    // Pushing moves the box and must not shrink it, also where the centre ends up on half a pixel.
    EXPECT_EQ(widget->GetContentBounds().right - widget->GetContentBounds().left,
              static_cast<int32_t>(2.0f * half));
  }
  WidgetLayout relative;
  relative.x = 0.25f;
  relative.y = 0.5f;
  // Relative values are fractions of the reference size: 0.25 * 800 = 200 and 0.5 * 600 = 300.
  relative.relativeX = relative.relativeY = 1;
  EXPECT_EQ(widget->SetPlacement(relative, 0, 0), 0u);
  EXPECT_EQ(widget->GetCentre(), (FPoint{200.0f, 300.0f}));
  relative.x = std::numeric_limits<float>::quiet_NaN();
  // Refused as in the other setters, with the centre of the last valid placement kept.
  EXPECT_EQ(widget->SetPlacement(relative, 0, 0), 6u);
  EXPECT_EQ(widget->GetCentre(), (FPoint{200.0f, 300.0f}));
}

TEST_F(XFormPlacement, AWidgetWithoutAParentTakesOnlyAbsoluteRules) {
  AnnouncementLog log;
  ASSERT_EQ(root_->SetSize(800, 600, 0), 0u);
  CXFormWidget* widget = AddXForm(nullptr, 60, 40, {100.0f, 100.0f});
  WidgetLayout rules;
  rules.x = 10.0f;
  rules.y = 20.0f;
  rules.xFromRight = 1;
  // Counting from the right edge needs a parent. The call still answers 0 but leaves the whole
  // centre alone, so y = 20 is not taken either.
  EXPECT_EQ(widget->SetPlacement(rules, 0, 0), 0u);
  EXPECT_EQ(widget->GetCentre(), (FPoint{100.0f, 100.0f}));
  rules.xFromRight = 0;
  rules.x = 400.0f;
  // The box is 45 high with its margins, so a centre at y = 20 would put its top at -2.5, and it
  // is pushed down to 22.5.
  const float half = static_cast<float>(widget->GetHeight()) * 0.5f;
  EXPECT_EQ(widget->SetPlacement(rules, 0, 0), 0u);
  EXPECT_EQ(widget->GetCentre(), (FPoint{400.0f, half})) << "pushed inside from the top";
  // No parent took the widget over, so the test deletes it, while the log declared above is still
  // the UI target.
  delete widget;
}

}  // namespace
}  // namespace widgettest
