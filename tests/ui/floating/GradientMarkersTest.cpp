// The gradient editor's markers: where a point's marker and a midpoint marker sit, their
// swatches, and the drags that move a point along its bar or a midpoint within its gap.
#include <gtest/gtest.h>

#include <vector>

#include "GradientEditorWorld.h"
#include "framework/widgets/classes/CMaskWidget.h"

namespace gradedit {
namespace {

// Opens the editor on points at chosen positions and compares marker places, swatches and slider
// values with figures worked out from the widths of the bar and the markers. Some tests change the
// working gradient and ask a marker to place itself; others drag a marker through window points
// and read the gradient back. A point's marker is linked to a midpoint marker, which stands for
// the gap between that point and the one before it. Dragging can reorder the points, so those
// tests follow a point by its id and not by its index.
class GradientMarkersTest : public GradientEditorWorld {
 protected:
  // The editor on colour points at `positions` (own colours), alpha points at 0 and 1.
  void OpenOn(std::vector<float> positions) {
    CGradientDef source;
    // Red equals the position, so points at different places also differ in colour.
    for (float p : positions) ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(p, p, 0, 0)), 0u);
    ASSERT_NE(OpenEditor(&source), nullptr);
  }
  // The window point at bar x `x` on the colour bar.
  IPoint OnColourBar(int32_t x) {
    CWidget* bar = editor_->GetColourBar();
    // The height is halved so that the point lies in the middle of the bar; Screen turns it from
    // the bar's coordinates into the window's.
    return Screen(bar, {x, bar->GetHeight() / 2});
  }
};

TEST_F(GradientMarkersTest, APointsMarkerIsCentredOnItsPlaceOfTheBar) {
  OpenOn({0.0f, 1.0f});
  struct Case {
    int32_t barWidth;
    float position;
    int32_t x;
  };
  const Case cases[] = {
      {221, 0.5f, 105},                                      // 200 x 0.5 + 10 - 5
      {221, 0.0f, 5},   {221, 1.0f, 205}, {300, 0.25f, 75},  // 279 x 0.25 + 5 = 74.75
      {300, 0.0f, 5},
  };
  CKV4GradientPoint* marker = ColourMarkerAt(0);
  // The expected places subtract 5, half of this width in whole pixels, to get from the marker's
  // centre to its left edge.
  ASSERT_EQ(marker->GetWidget()->GetWidth(), 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.barWidth << " " << c.position);
    ASSERT_EQ(editor_->GetColourBar()->SetSize(c.barWidth, editor_->GetColourBar()->GetHeight(), 0),
              0u);
    ASSERT_EQ(
        editor_->GetWorkingGradient()->SetColourPointPosition(marker->GetPointId(), c.position),
        0u);
    // The bar and the gradient were changed behind the marker's back, so it has to be told to
    // place itself. With a bar of 221 and position 1.0 the centre is 200 + 10 and the left edge
    // 205.
    ASSERT_EQ(marker->PositionMarker(), 0u);
    EXPECT_EQ(marker->GetWidget()->GetPosition().x, c.x);
  }
}

TEST_F(GradientMarkersTest, AMidpointSitsInTheGapBetweenTheFacingEdges) {
  OpenOn({0.0f, 0.5f, 1.0f});
  CKV4GradientPoint* second = ColourMarkerAt(1);
  // The owner is selected first because its midpoint marker must be visible for this test.
  ASSERT_EQ(editor_->SelectPointControl(second, 0), 0u);
  CKV4GradientPoint* midpoint = second->GetLink();
  ASSERT_EQ(midpoint->GetWidget()->IsVisible(), 1u);
  const int32_t previousRight =
      ColourMarkerAt(0)->GetWidget()->GetPosition().x + ColourMarkerAt(0)->GetWidget()->GetWidth();
  const int32_t ownerLeft = second->GetWidget()->GetPosition().x;
  const int32_t w = midpoint->GetWidget()->GetWidth();
  for (float m : {0.5f, 0.25f, 0.9f}) {
    SCOPED_TRACE(m);
    // The midpoint of a gap is stored in the point at its right end, so the gap between points 0
    // and 1 uses entry 1.
    editor_->GetWorkingGradient()->ColourPoints()[1].midpoint = m;
    ASSERT_EQ(midpoint->PositionMidpoint(), 0u);
    // The gap runs from the right edge of the previous marker to the left edge of the owner. For a
    // gap from 100 to 200 and a marker 9 wide, a midpoint of 0.25 gives 25 + 100 - 4 = 121.
    const double x = (ownerLeft - previousRight) * static_cast<double>(m) + previousRight - w / 2;
    EXPECT_EQ(midpoint->GetWidget()->GetPosition().x, GradientRound(x));
  }
}

TEST_F(GradientMarkersTest, TheFirstPointsMidpointIsNeverShownNorDragged) {
  OpenOn({0.0f, 0.5f, 1.0f});
  CKV4GradientPoint* first = ColourMarkerAt(0);
  for (int32_t i : {0, 1, 2}) {
    ASSERT_EQ(editor_->SelectPointControl(ColourMarkerAt(i), 0), 0u);
    // The first point has no gap before it, so its midpoint marker stays hidden whichever point is
    // selected, the first one included.
    EXPECT_EQ(first->GetLink()->GetWidget()->IsVisible(), 0u);
  }
  const float before = editor_->GetWorkingGradient()->ColourPoints()[0].midpoint;
  DragMarker(first->GetLink(), {4, 9}, {OnColourBar(200)});
  // The loop above left the last point selected. A drag that began would have selected the
  // midpoint marker instead.
  EXPECT_EQ(editor_->GetSelection(), ColourMarkerAt(2));  // the drag never began
  EXPECT_FLOAT_EQ(editor_->GetWorkingGradient()->ColourPoints()[0].midpoint, before);
}

TEST_F(GradientMarkersTest, DraggingBeyondTheBarsEndsPinsThePoint) {
  OpenOn({0.3f, 0.6f});
  // Dragging is measured over this width less 10 pixels at each end, so bar x 10 is position 0.
  const int32_t span = editor_->GetColourBar()->GetParent()->GetWidth() - 20;
  struct Case {
    int32_t x;
    float position;
  };
  const Case cases[] = {{10, 0.0f},
                        {-40, 0.0f},
                        {10 + span + 1, 1.0f},
                        {10 + span + 60, 1.0f},
                        {10 + span / 2, static_cast<float>(span / 2) / static_cast<float>(span)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CKV4GradientPoint* marker = editor_->PointMarkers(0)[0];
    // The id is taken before the drag, because a move to 1.0 passes the point at 0.6 and changes
    // the index.
    const uint32_t id = marker->GetPointId();
    // The marker is grabbed near its centre and first taken 7 pixels beside the target, so the
    // result must come from the last place of the drag.
    DragMarker(marker, {5, 15}, {OnColourBar(c.x + 7), OnColourBar(c.x)});
    const KVPointHead* point = editor_->GetWorkingGradient()->FindPoint(id);
    ASSERT_NE(point, nullptr);
    EXPECT_FLOAT_EQ(point->position, c.position);
    EXPECT_FLOAT_EQ(Slider(gi::kColourPosition), c.position);
    EXPECT_EQ(editor_->GetWorkingGradient()->ColourPoints().Count(), 2);  // never removed
  }
}

TEST_F(GradientMarkersTest, DraggingPastTheNeighbourSwapsTheOrderAndMovesTheMidpoints) {
  OpenOn({0.0f, 0.3f, 0.6f, 1.0f});
  CKV4GradientPoint* dragged = ColourMarkerAt(1);
  const uint32_t id = dragged->GetPointId();
  const uint32_t neighbour = editor_->GetWorkingGradient()->ColourPoints()[2].id;
  const uint32_t last = editor_->GetWorkingGradient()->ColourPoints()[3].id;
  const int32_t span = editor_->GetColourBar()->GetWidth() - 20;
  // The first stop, at half the span, is still before the neighbour at 0.6; the second, at 0.8,
  // lies between it and the last point. The dragged point thus moves from index 1 to index 2
  // during the drag.
  DragMarker(dragged, {5, 15}, {OnColourBar(10 + span * 5 / 10), OnColourBar(10 + span * 8 / 10)});
  const CGradientDef& g = *editor_->GetWorkingGradient();
  EXPECT_EQ(g.ColourPoints()[2].id, id);
  EXPECT_EQ(g.ColourPoints()[1].id, neighbour);
  // The marker control stays with its point through the reordering, so the selection is still the
  // same object.
  EXPECT_EQ(editor_->GetSelection(), dragged);
  EXPECT_EQ(FrameOf(dragged), 0);
  // Its own midpoint marker now sits in the gap before its new place and the point after it
  // shows its midpoint; the point it passed and the first point show none.
  CKV4GradientPoint* passed = editor_->FindPointControl(neighbour);
  CKV4GradientPoint* after = editor_->FindPointControl(last);
  EXPECT_EQ(dragged->GetLink()->GetWidget()->IsVisible(), 1u);
  EXPECT_EQ(after->GetLink()->GetWidget()->IsVisible(), 1u);
  EXPECT_EQ(passed->GetLink()->GetWidget()->IsVisible(), 0u);
  EXPECT_EQ(ColourMarkerAt(0)->GetLink()->GetWidget()->IsVisible(), 0u);
  const int32_t gapLeft = passed->GetWidget()->GetPosition().x + passed->GetWidget()->GetWidth();
  const int32_t midX = dragged->GetLink()->GetWidget()->GetPosition().x;
  // The midpoint marker must lie in the new gap: its middle not left of the passed marker's right
  // edge, and its left edge not beyond the dragged marker.
  EXPECT_GE(midX + dragged->GetLink()->GetWidget()->GetWidth() / 2, gapLeft);
  EXPECT_LE(midX, dragged->GetWidget()->GetPosition().x);
}

TEST_F(GradientMarkersTest, AMidpointDragKeepsFivePercentFromBothEnds) {
  // Marker centres 100 pixels apart: x 10 and x 110.
  const float far = 100.0f / 279.0f;
  OpenOn({0.0f, far});
  ASSERT_EQ(editor_->GetColourBar()->GetWidth(), 300);
  CKV4GradientPoint* owner = ColourMarkerAt(1);
  ASSERT_EQ(owner->GetWidget()->GetPosition().x, 105);
  CKV4GradientPoint* midpoint = owner->GetLink();
  const int32_t half = midpoint->GetWidget()->GetWidth() / 2;
  // These are the places of the midpoint marker's left edge when its centre is on either point's
  // centre. The drag is measured between the centres, 100 pixels here, so five percent is 5 pixels
  // and a drag to 60 gives (60 - 10) / 100 = 0.5.
  const int32_t left = 10 - half, right = 110 - half;
  struct Case {
    int32_t to;
    int32_t x;
    float value;
  };
  const Case cases[] = {{-50, left + 5, 0.05f}, {400, right - 5, 0.95f}, {60, 60 - 4, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // Each drag leaves the midpoint selected, so the owner is selected again to start every case
    // alike.
    ASSERT_EQ(editor_->SelectPointControl(owner, 0), 0u);
    DragMarker(midpoint, {4, 9}, {OnColourBar(c.to + 3), OnColourBar(c.to)});
    EXPECT_EQ(editor_->GetSelection(), midpoint);
    EXPECT_EQ(midpoint->GetWidget()->GetPosition().x, c.x);
    EXPECT_NEAR(editor_->GetWorkingGradient()->ColourPoints()[1].midpoint, c.value, 1e-6);
    EXPECT_NEAR(Slider(gi::kMidpointSlider), c.value, 1e-6);
  }
}

TEST_F(GradientMarkersTest, SwatchesShowOpacityAsGreyAndTheEffectiveColour) {
  CGradientDef source;
  ASSERT_EQ(source.AlphaPoints().AddKey(Opacity(0.0f, 0.0f)), 0u);
  ASSERT_EQ(source.AlphaPoints().AddKey(Opacity(0.5f, 0.5f)), 0u);
  ASSERT_EQ(source.AlphaPoints().AddKey(Opacity(1.0f, 1.0f)), 0u);
  KVGradientPoint follows = OwnColour(0.0f, 0, 0, 0);
  // The point's own colour is black, so a red swatch can only come from the engine's first colour.
  follows.colourSource = kGradientFirstColour;
  ASSERT_EQ(source.ColourPoints().AddKey(follows), 0u);
  ASSERT_EQ(source.ColourPoints().AddKey(OwnColour(1.0f, 0.2f, 0.4f, 0.6f)), 0u);
  ASSERT_NE(OpenEditor(&source), nullptr);
  EXPECT_EQ(SwatchOf(AlphaMarkerAt(0)), 0xFF000000u);
  EXPECT_EQ(SwatchOf(AlphaMarkerAt(1)), 0xFF808080u);  // 127.5 rounds up
  EXPECT_EQ(SwatchOf(AlphaMarkerAt(2)), 0xFFFFFFFFu);
  EXPECT_EQ(SwatchOf(ColourMarkerAt(0)), 0xFFFF0000u);  // the engine's first colour
  // Each channel is scaled by 255: 0.2, 0.4 and 0.6 give 51, 102 and 153, which are 33, 66 and 99
  // in hexadecimal.
  EXPECT_EQ(SwatchOf(ColourMarkerAt(1)), 0xFF336699u);
  // The engine's first colour changes: the follower repaints, the own colour stays.
  gradients_.colours.first[0] = 0.0f;
  gradients_.colours.first[1] = 1.0f;
  CColourValue pair[2];
  // The pair repeats the green just set in the engine, so the follower and the first swatch agree
  // whichever of the two is read.
  pair[0].SetRGB(0.0f, 1.0f, 0.0f);
  pair[1].SetRGB(0.0f, 0.0f, 1.0f);
  (void)editor_->HandleMessage(gi::kMsgColoursChanged, 0, reinterpret_cast<uintptr_t>(pair), 1);
  EXPECT_EQ(SwatchOf(ColourMarkerAt(0)), 0xFF00FF00u);
  EXPECT_EQ(SwatchOf(ColourMarkerAt(1)), 0xFF336699u);
  EXPECT_EQ(ColourOfControl(gi::kFirstSwatch), PackColour(pair[0]));
  EXPECT_EQ(ColourOfControl(gi::kSecondSwatch), PackColour(pair[1]));
  EXPECT_EQ(ColourOfControl(gi::kPointColour), 0xFF00FF00u);  // the selection's colour
}

TEST_F(GradientMarkersTest, RoundingGoesHalfAwayFromZero) {
  struct Case {
    double value;
    int32_t rounded;
  };
  // The case -2.5 tells this rounding from adding a half and taking the floor, which would give
  // -2.
  for (const Case& c : {Case{2.5, 3}, Case{2.49, 2}, Case{-2.5, -3}, Case{-0.4, 0}, Case{0.0, 0}})
    EXPECT_EQ(GradientRound(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace gradedit
