// Deleting widgets that something still points at, and deleting during a delivery. Run under
// AddressSanitizer, a stale pointer followed here is a failure.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "framework/widgets/CWidgetWatch.h"

namespace widgettest {
namespace {

class WidgetLifetime : public testing::Test {
 protected:
  void SetUp() override {
    gPressedWidget = nullptr;
    gHoverWidget = nullptr;
  }
  void TearDown() override { (void)ModalWidgets().RemoveAll(); }  // emptying never fails
};

TEST_F(WidgetLifetime, DeletingAWidgetScrubsEveryReference) {
  RecordingRoot main, second;
  CWidget* pane = Add(&main, 0, 0, 100, 100);
  CWidget* other = Add(&second, 0, 0, 100, 100);
  Box* w = Add<Box>(pane, 10, 10, 20, 20);
  Box* keep = Add<Box>(pane, 50, 10, 20, 20);
  w->TakeFocus(1);
  ASSERT_EQ(main.focused, w);
  // The second window's root points at it too, as the focus holder and the widget under the
  // pointer elsewhere.
  second.focused = w;
  second.underPointer = w;
  main.underPointer = w;
  gPressedWidget = w;
  gHoverWidget = w;
  ASSERT_EQ(ModalWidgets().Add(other), 0u);
  ASSERT_EQ(ModalWidgets().Add(w), 0u);
  ASSERT_EQ(ModalWidgets().Add(w), 0u);
  main.Clear();
  // Deleted while still in its parent's list.
  delete w;
  EXPECT_EQ(gPressedWidget, nullptr);
  EXPECT_EQ(gHoverWidget, nullptr);
  EXPECT_EQ(main.focused, nullptr);
  EXPECT_EQ(second.focused, nullptr);
  EXPECT_EQ(second.underPointer, nullptr);
  EXPECT_EQ(main.underPointer, nullptr);
  EXPECT_EQ(ModalWidgets().Count(), 1);
  EXPECT_EQ(TopModalWidget(), other);
  EXPECT_EQ(pane->GetChildCount(), 1);
  EXPECT_EQ(pane->GetChild(0), keep);
  EXPECT_EQ(pane->GetFocusChild(), nullptr);
  EXPECT_EQ(main.invalid, (std::vector<std::string>{"10,10,30,30"}));
  // Routing afterwards reaches only what is left.
  CWidget* by = nullptr;
  EXPECT_EQ(main.HandleLeftButtonDown(by, {15, 15}), 0u);
  EXPECT_EQ(main.HandleKeyDown(by, 65), 0u);
  EXPECT_EQ(pane->HasFocus(), 1u);
}

// A button whose press closes the pane it sits in: it deletes itself, then the pane.
gCStatus CloseFromButton(void* context, CWidget* button, CWidget*&, IPoint) {
  auto* root = static_cast<CWidget*>(context);
  CWidget* pane = button->GetParent();
  EXPECT_EQ(pane->DeleteChild(button, 0), 0u);
  EXPECT_EQ(root->DeleteChild(pane, 0), 0u);
  // Unlinked and hidden at once; not to be linked again.
  EXPECT_EQ(pane->IsVisible(), 0u);
  EXPECT_EQ(root->GetChildCount(), 1);
  EXPECT_EQ(root->AddChild(pane, 0), kStatusBadParameter);
  // Touching them is still safe until the delivery ends.
  EXPECT_EQ(button->GetWidth(), 20);
  return 0;
}

TEST_F(WidgetLifetime, ACallbackDeletesItsWidgetAndItsParent) {
  RecordingRoot root;
  Box* behind = Add<Box>(&root, 0, 0, 100, 100);
  behind->SetClickThreshold(1);
  int behindPresses = 0;
  behind->SetLeftDownCallback(
      [](void* context, CWidget*, CWidget*&, IPoint) -> gCStatus {
        ++*static_cast<int*>(context);
        return 0;
      },
      &behindPresses);
  behind->SetTakesFocus(0);
  CWidget* pane = Add(&root, 0, 0, 100, 100);
  pane->SetEventMask(0x10, 0);
  Box* button = Add<Box>(pane, 10, 10, 20, 20);
  button->SetClickThreshold(1);
  button->SetTakesFocus(0);
  button->SetLeftDownCallback(CloseFromButton, &root);
  CWidget* by = nullptr;
  EXPECT_EQ(root.HandleLeftButtonDown(by, {15, 15}), 0u);
  // Not claimed: the walk went on to the widget behind, in the list as it is now.
  EXPECT_EQ(behindPresses, 1);
  EXPECT_EQ(root.GetChildCount(), 1);
  EXPECT_EQ(root.GetChild(0), behind);
  EXPECT_FALSE(WidgetDelivery::Running());
  EXPECT_EQ(root.HandleLeftButtonDown(by, {15, 15}), 0u);
  EXPECT_EQ(behindPresses, 2);
}

TEST_F(WidgetLifetime, HeartbeatsSurviveDeletionOfTheTreeBelow) {
  WithMainWindow app;
  RecordingRoot root;
  CWidget* pane = Add(&root, 0, 0, 100, 100);
  pane->SetEventMask(0x4, 0);
  int beats = 0;
  for (int i = 0; i < 3; ++i) {
    Box* b = Add<Box>(pane, 0, 0, 10, 10);
    b->SetHeartbeatCallback(
        [](void* context, CWidget* w) -> gCStatus {
          ++*static_cast<int*>(context);
          // The first to beat clears the whole pane, its siblings included.
          return w->GetParent()->DeleteAllChildren(0);
        },
        &beats);
  }
  EXPECT_EQ(root.HandleHeartbeat(), 0u);
  EXPECT_EQ(beats, 1);
  EXPECT_EQ(pane->GetChildCount(), 0);
}

// A loop that ticks the application while a button is held learns through a watch that a
// tick destroyed its widget; watches on other widgets, and nested watches, are untouched.
TEST_F(WidgetLifetime, WatchesEndWithTheirWidget) {
  RecordingRoot root;
  CWidget* pane = Add(&root, 0, 0, 100, 100);
  Box* dragged = Add<Box>(pane, 10, 10, 20, 20);
  Box* other = Add<Box>(pane, 50, 10, 20, 20);
  CWidgetWatch outer(dragged);
  CWidgetWatch keep(other);
  const CWidgetWatch none(nullptr);
  EXPECT_FALSE(none.Alive());
  {
    CWidgetWatch inner(dragged);
    EXPECT_TRUE(inner.Alive());
  }  // a watch leaving first unlinks itself; the list stays whole
  EXPECT_TRUE(outer.Alive());
  // The whole pane goes (its children with it), as when a tick closes it.
  delete pane;
  EXPECT_FALSE(outer.Alive());
  EXPECT_FALSE(keep.Alive());
  CWidget* again = Add(&root, 0, 0, 10, 10);
  CWidgetWatch fresh(again);
  EXPECT_TRUE(fresh.Alive());
  delete again;
  EXPECT_FALSE(fresh.Alive());
}

}  // namespace
}  // namespace widgettest
