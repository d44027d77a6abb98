// The transform widget's child container: invalidation, conversions, focus, ancestors and the
// input mapped through the transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XFormTestSupport.h"
#include "framework/shell/CBackdropSurface.h"

namespace widgettest {
namespace {

// What RecordClick stores, in order of arrival. With claim left null the callback records the
// point and leaves handledBy as it was.
struct ClickLog {
  std::vector<IPoint> points;
  CWidget* claim = nullptr;
};

// The context must be a ClickLog that outlives any click the widget can still receive.
gCStatus RecordClick(void* context, CWidget*, CWidget*& handledBy, IPoint point) {
  auto* log = static_cast<ClickLog*>(context);
  log->points.push_back(point);
  if (log->claim != nullptr) handledBy = log->claim;
  return 0;
}

class XFormContainer : public ::testing::Test {
 protected:
  // Declared ahead of root_, so it is destroyed after it.
  AnnouncementLog log_;
  RecordingRoot root_{400, 400};
};

TEST_F(XFormContainer, AChildsInvalidationReachesTheParentThroughTheTransform) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {200.0f, 200.0f});
  ASSERT_EQ(widget->SetScale(2.0f, 0, 1, 0), 0u);
  // The left edge lies 10 - 50 = -40 from the container's centre; doubled and added to 200 that is
  // 120. The right edge gives (20 - 50) * 2 + 200 = 140.
  CCoWidget* child = AddColoured(widget, {10, 10, 20, 20}, 0xFF00FF00u);
  // Rendering first empties the pending region, so what is found later comes from the
  // invalidations under test and not from the setup.
  ASSERT_EQ(widget->RenderContent(), 0u);
  EXPECT_TRUE(widget->GetPendingRegion().IsEmpty());
  root_.Clear();
  child->InvalidateContent(1);
  // The 10 x 10 area shows as 20 x 20 at (120, 120) in the parent; a pixel more above and to
  // the left, two to the right and one below.
  EXPECT_EQ(root_.invalid, std::vector<std::string>{"119,119,142,141"});
  EXPECT_GE(root_.updates, 1);
  EXPECT_TRUE(widget->GetPendingRegion().IsEmpty());
  // Without update the area only waits in the pending region, clipped to the container.
  root_.Clear();
  // The container is 100 wide, so the right edge of 130 is cut back to 100.
  widget->GetContainer().InvalidateRect({90, 90, 130, 95}, 0);
  EXPECT_TRUE(root_.invalid.empty());
  ASSERT_EQ(widget->GetPendingRegion().Count(), 1);
  EXPECT_EQ(widget->GetPendingRegion().Rect(0), (IRect{90, 90, 100, 95}));
}

TEST_F(XFormContainer, TurnedQuadsAreInvalidatedInBandsOfAHundredRows) {
  CXFormWidget* widget = AddXForm(&root_, 200, 200, {200.0f, 200.0f});
  // Rotation is counted in whole turns: 0.125 is 45 degrees, which stands the square on a corner.
  ASSERT_EQ(widget->SetRotation(0.125f, 0, 1, 0), 0u);
  ASSERT_EQ(widget->RenderContent(), 0u);
  root_.Clear();
  widget->GetContainer().InvalidateContent(1);
  // A diamond about (200, 200) reaching 141.4 each way: three bands, each only as wide as
  // the diamond is within it.
  ASSERT_EQ(root_.invalid.size(), 3u);
  // The top corner is near row 58.6, so by row 158 the diamond has opened about 99.4 to each side,
  // from 100.6 to 299.4 before the extra pixels are added.
  EXPECT_EQ(root_.invalid[0], "99,58,301,158");
  EXPECT_EQ(root_.invalid[1], "57,158,343,258");
  EXPECT_EQ(root_.invalid[2], "115,258,285,342");
  float minX = 0.0f, maxX = 0.0f;
  const FPoint diamond[4] = {
      {200.0f, 100.0f}, {300.0f, 200.0f}, {200.0f, 300.0f}, {100.0f, 200.0f}};
  // Ten rows below the top corner the edges have moved 10 to each side of 200.
  CXFormWidget::GetQuadSpan(diamond, 100.0f, 110.0f, minX, maxX);
  EXPECT_FLOAT_EQ(minX, 190.0f);
  EXPECT_FLOAT_EQ(maxX, 210.0f);
  // The side corners at row 200 lie inside these rows and must count: the edges at rows 150 and
  // 250 alone would give only 150 to 250.
  CXFormWidget::GetQuadSpan(diamond, 150.0f, 250.0f, minX, maxX);
  EXPECT_FLOAT_EQ(minX, 100.0f);
  EXPECT_FLOAT_EQ(maxX, 300.0f);
  // An empty span is reported as a minimum above the maximum, so callers must compare the two
  // before using them. The values left from the previous call are overwritten.
  CXFormWidget::GetQuadSpan(diamond, 400.0f, 410.0f, minX, maxX);
  EXPECT_GT(minX, maxX) << "rows the quad misses";
}

TEST_F(XFormContainer, AClickIsMappedIntoTheContainerThroughTheInverse) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {200.0f, 200.0f});
  ASSERT_EQ(widget->SetScale(2.0f, 0, 0, 0), 0u);
  ASSERT_EQ(widget->SetRotation(0.25f, 0, 1, 0), 0u);
  CCoWidget* child = AddColoured(widget, {0, 0, 100, 100}, 0xFF0000FFu);
  // The log's claim is null, so the child found here afterwards was set by the click handling
  // itself and not by the callback.
  ClickLog clicks;
  child->SetLeftDownCallback(&RecordClick, &clicks);
  CWidget* handledBy = nullptr;
  // 40 right of the centre: turned back a quarter and halved, 20 above the container's centre.
  EXPECT_EQ(root_.HandleLeftButtonDown(handledBy, {240, 200}), 0u);
  ASSERT_EQ(clicks.points.size(), 1u);
  EXPECT_EQ(clicks.points[0], (IPoint{50, 30}));
  EXPECT_EQ(handledBy, child);
  EXPECT_EQ(root_.focused, child) << "focus travels through the container and the owner";
  EXPECT_EQ(widget->GetFocusChild(), child);
  EXPECT_EQ(child->HasFocus(), 1u);
  // The hit search meets the child at the same place, and never the container.
  const IPoint local = PointSubtract(IPoint{240, 200}, widget->GetPosition());
  EXPECT_EQ(widget->FindWidgetAt(local), child);
  // FindHitWidget takes the point in the parent's coordinates, whereas FindWidgetAt above needs
  // the widget's position subtracted first.
  CWidget* found = nullptr;
  widget->FindHitWidget(found, {240, 200});
  EXPECT_EQ(found, child);
  EXPECT_FALSE(widget->GetContainer().HitTest({50, 50}));
}

TEST_F(XFormContainer, AnUnclaimedClickReachesTheOwnerWithItsOwnPoint) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {200.0f, 200.0f});
  ClickLog ownerClicks;
  widget->SetLeftDownCallback(&RecordClick, &ownerClicks);
  CCoWidget* child = AddColoured(widget, {0, 0, 10, 10}, 0xFF0000FFu);
  ClickLog childClicks;
  child->SetLeftDownCallback(&RecordClick, &childClicks);
  CWidget* handledBy = nullptr;
  // Without scale or rotation the point is 30 right of and below the centre, at (80, 80) in the
  // container and well clear of the 10 x 10 child.
  EXPECT_EQ(widget->HandleLeftButtonDown(handledBy, {230, 230}), 0u);
  EXPECT_TRUE(childClicks.points.empty());
  // Exactly one call: the click passes through the container and the owner but must not be
  // reported twice.
  ASSERT_EQ(ownerClicks.points.size(), 1u);
  EXPECT_EQ(ownerClicks.points[0], PointSubtract(IPoint{230, 230}, widget->GetPosition()));
  // Nothing at that place: the container itself is never the answer, nor the owner.
  EXPECT_EQ(widget->FindWidgetAt(PointSubtract(IPoint{230, 230}, widget->GetPosition())), nullptr);
  // A hidden widget takes nothing.
  widget->SetVisible(0, 0);
  ownerClicks.points.clear();
  // handledBy is carried from call to call, so a claim from the first click must not leak into
  // this one.
  handledBy = nullptr;
  EXPECT_EQ(widget->HandleLeftButtonDown(handledBy, {160, 160}), 0u);
  EXPECT_TRUE(ownerClicks.points.empty());
  EXPECT_EQ(widget->FindWidgetAt({5, 5}), nullptr);
}

// Each call adds the gesture record, if there is one, and then a second entry holding the point in
// dx and dy. It claims the event for its widget.
gCStatus RecordGesture(void* context, CWidget* widget, CWidget*& handledBy, IPoint point,
                       const GestureRecord* extra, uint32_t) {
  auto* seen = static_cast<std::vector<GestureRecord>*>(context);
  if (extra != nullptr) seen->push_back({extra->scale, extra->rotation, extra->dx, extra->dy});
  seen->push_back({0.0f, 0.0f, static_cast<float>(point.x), static_cast<float>(point.y)});
  handledBy = widget;
  return 0;
}

TEST_F(XFormContainer, AGesturesTranslationTurnsAndScalesIntoTheContainer) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {200.0f, 200.0f});
  ASSERT_EQ(widget->SetScale(2.0f, 0, 0, 0), 0u);
  ASSERT_EQ(widget->SetRotation(0.25f, 0, 1, 0), 0u);
  CCoWidget* child = AddColoured(widget, {0, 0, 100, 100}, 0xFF0000FFu);
  std::vector<GestureRecord> seen;
  child->SetHoverCallback(&RecordGesture, &seen);
  CWidget* handledBy = nullptr;
  const GestureRecord record{1.5f, 0.1f, 10.0f, 0.0f};
  // The point maps as a click does, to (50, 30). The distance (10, 0) turns back to (0, -10) and
  // halves to (0, -5), with no centre added.
  EXPECT_EQ(widget->HandleHover(handledBy, {240, 200}, &record, 0), 0u);
  EXPECT_EQ(handledBy, child);
  ASSERT_EQ(seen.size(), 2u);
  // A distance, not a place: 10 to the right on the screen is 5 up in the container.
  EXPECT_FLOAT_EQ(seen[0].scale, 1.5f);
  // The gesture's own scale and rotation arrive unchanged, not combined with the widget's 2.0 and
  // 0.25.
  EXPECT_FLOAT_EQ(seen[0].rotation, 0.1f);
  EXPECT_NEAR(seen[0].dx, 0.0f, 1e-5f);
  EXPECT_NEAR(seen[0].dy, -5.0f, 1e-5f);
  EXPECT_EQ(seen[1].dx, 50.0f);
  EXPECT_EQ(seen[1].dy, 30.0f);
}

TEST_F(XFormContainer, ConversionsGoThroughTheTransform) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {200.0f, 200.0f});
  ASSERT_EQ(widget->SetScale(2.0f, 0, 0, 0), 0u);
  ASSERT_EQ(widget->SetRotation(0.25f, 0, 1, 0), 0u);
  CCoWidget* child = AddColoured(widget, {60, 50, 70, 60}, 0xFF0000FFu);
  // The child's corner is 10 right of the container's centre: 20 below the centre on screen.
  IPoint p{0, 0};
  // The offset (10, 0) from the container's centre doubles to (20, 0), and the quarter turn makes
  // it (0, 20).
  child->LocalToRoot(p);
  EXPECT_EQ(p, (IPoint{200, 220}));
  child->RootToLocal(p);
  EXPECT_EQ(p, (IPoint{0, 0}));
  IRect r{0, 0, 10, 10};
  child->LocalToRootRect(r);
  // The corners map to (200, 220) and (180, 240), so the turn swaps left and right and the result
  // has to be put back in order.
  EXPECT_EQ(r, (IRect{180, 220, 200, 240}));
  EXPECT_EQ(child->GetBackdrop(), &root_);
}

TEST_F(XFormContainer, AncestorsAndChildOperationsAnswerForTheOwner) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {200.0f, 200.0f});
  widget->Name() = gCString(u"pane");
  widget->SetId(77);
  CCoWidget* child = AddColoured(widget, {0, 0, 10, 10}, 0xFF0000FFu);
  child->Name() = gCString(u"button");
  child->SetId(5);
  CXFormWidget::CXFWContainer& container = widget->GetContainer();
  // The parent is the container and not the transform widget, so ancestor searches reach the owner
  // only because the container passes them on.
  EXPECT_EQ(child->GetParent(), &container);
  EXPECT_EQ(container.HasAncestor(widget), 1u);
  EXPECT_EQ(container.HasAncestor(&root_), 1u);
  EXPECT_EQ(child->HasAncestor(widget), 1u);
  EXPECT_EQ(container.HasAncestorWithId(77), 1u);
  EXPECT_EQ(container.HasAncestorNamed(gCString(u"pane")), 1u);
  EXPECT_EQ(container.FindAncestorById(77), widget);
  EXPECT_EQ(container.FindAncestorByName(gCString(u"pane")), widget);
  // No widget has this id, so the search runs out at the top and returns null.
  EXPECT_EQ(container.FindAncestorById(4), nullptr);
  EXPECT_EQ(widget->GetChildCount(), 1);
  EXPECT_EQ(widget->GetChild(0), child);
  EXPECT_EQ(widget->IndexOfChild(child), 0u);
  EXPECT_EQ(widget->FindChildByName(gCString(u"button")), child);
  EXPECT_EQ(widget->FindChildById(5), child);
  EXPECT_EQ(widget->CountWidgets(), container.CountWidgets());
  // The container asks the owner and its ancestors for every event it takes.
  container.SetEventMask(widget_event::kHover, 1);
  EXPECT_NE(root_.GetEventMask() & widget_event::kHover, 0u);
  // Removing only unlinks the child; the test then owns it and has to delete it.
  EXPECT_EQ(widget->RemoveChild(child, 0), 0u);
  EXPECT_EQ(widget->GetChildCount(), 0);
  delete child;
}

// Notes the message before answering. Zero lets a broadcast go on, and the 9 given for message 2
// stops it.
uint32_t Answer(void* context, CWidget*, uint32_t message, uint64_t, uint64_t) {
  auto* seen = static_cast<std::vector<uint32_t>*>(context);
  seen->push_back(message);
  return message == 2 ? 9u : 0u;
}

TEST_F(XFormContainer, BroadcastsReachTheOwnerThenTheChildren) {
  CXFormWidget* widget = AddXForm(&root_, 100, 100, {200.0f, 200.0f});
  CCoWidget* child = AddColoured(widget, {0, 0, 10, 10}, 0xFF0000FFu);
  std::vector<uint32_t> owner, inside;
  widget->SetMessageCallback(&Answer, &owner);
  child->SetMessageCallback(&Answer, &inside);
  EXPECT_EQ(widget->BroadcastMessage(1, 0, 0), 0u);
  // The owner is asked before its children, and its 9 becomes the result of the whole broadcast.
  EXPECT_EQ(widget->BroadcastMessage(2, 0, 0), 9u);
  EXPECT_EQ(owner, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(inside, (std::vector<uint32_t>{1})) << "the owner's answer ends a broadcast";
}

}  // namespace
}  // namespace widgettest
