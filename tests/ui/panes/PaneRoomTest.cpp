// Where a pane the program places goes: clear of the pods where there is room, wholly on the
// screen, inside the main window where it fits, and not on the spot of a pane already shown.
#include <gtest/gtest.h>

#include <vector>

#include "PaneTestSupport.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/PaneRoom.h"

namespace panetest {
namespace {

bool Meets(const IRect& a, const IRect& b) {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

IRect At(IPoint corner, const IRect& pane) {
  return {corner.x, corner.y, corner.x + pane.right - pane.left, corner.y + pane.bottom - pane.top};
}

TEST(PaneRoom, TheNearestClearPlace) {
  const IRect bounds{0, 0, 1000, 800};
  const IRect pod{0, 600, 400, 800};     // along the bottom left
  const IRect column{0, 300, 100, 600};  // above it
  const IRect bar{20, 0, 600, 40};       // along the top
  struct Case {
    const char* name;
    IRect pane;
    std::vector<IRect> areas;
    bool found;
    IPoint expected;
  };
  const Case cases[] = {
      {"already clear", {500, 200, 700, 400}, {pod, column, bar}, true, {500, 200}},
      {"over the bottom pod: up is nearer", {100, 550, 300, 700}, {pod}, true, {100, 450}},
      {"over the bottom pod: right is nearer", {300, 500, 500, 790}, {pod}, true, {400, 500}},
      {"into the corner between two pods", {50, 500, 250, 700}, {pod, column}, true, {100, 400}},
      {"off the bar and into the bounds", {-50, -20, 150, 180}, {bar}, true, {0, 40}},
      {"no room at all", {0, 0, 1000, 800}, {bar}, false, {}},
      {"larger than the bounds", {0, 0, 1200, 100}, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IPoint got{-1, -1};
    ASSERT_EQ(FindClearPlace(c.pane, bounds, c.areas, got), c.found);
    if (!c.found) continue;
    EXPECT_EQ(got, c.expected);
    const IRect placed = At(got, c.pane);
    EXPECT_GE(placed.left, bounds.left);
    EXPECT_LE(placed.right, bounds.right);
    for (const IRect& a : c.areas) EXPECT_FALSE(Meets(placed, a));
  }
}

TEST(PaneRoom, ThePlaceFallsBackStepByStep) {
  const IRect screen{0, 0, 1920, 1080};
  const IRect main{320, 28, 1600, 1052};
  const PaneClearArea bar{{330, 40, 1000, 80}, true};
  const PaneClearArea tools{{330, 860, 700, 1040}, false};
  const PaneClearArea wall{{320, 80, 1600, 1052}, false};  // a pod that leaves no room inside
  struct Case {
    const char* name;
    IRect pane;
    std::vector<PaneClearArea> areas;
    IRect within;            // where the pane must end up
    std::vector<IRect> off;  // what it must not meet
  };
  const Case cases[] = {
      {"inside the main window, clear of the pods",
       {236, 545, 513, 1117},
       {bar, tools},
       main,
       {bar.area, tools.area}},
      {"no room among the pods: still in the main window, off the menu bar",
       {600, 300, 900, 600},
       {bar, wall},
       main,
       {bar.area}},
      {"larger than the main window: on the screen clear of the pods",
       {200, 100, 1500, 800},
       {bar, tools},
       screen,
       {bar.area, tools.area}},
      {"another pane shown: beside it, clear of the pods",
       {500, 300, 800, 600},
       {bar, tools, PaneClearArea{{480, 280, 820, 640}, false, true}},
       main,
       {bar.area, tools.area, {480, 280, 820, 640}}},
      {"another pane where the pods leave the only room: over it, still clear of the pods",
       {600, 300, 900, 600},
       {bar, PaneClearArea{{320, 80, 1600, 280}, false, false},
        PaneClearArea{{320, 600, 1600, 1052}, false, false},
        PaneClearArea{{320, 280, 1600, 600}, false, true}},
       main,
       {bar.area, {320, 80, 1600, 280}, {320, 600, 1600, 1052}}},
      {"larger than the main window and no room: only the menu bar kept clear",
       {400, 10, 1900, 910},
       {bar, tools},
       screen,
       {bar.area}},
      {"nothing clear: moved onto the screen as little as it takes",
       {-40, 900, 1880, 1200},
       {PaneClearArea{{0, 0, 1920, 1080}, true}},
       screen,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IRect placed = At(ChoosePanePlace(c.pane, screen, main, c.areas), c.pane);
    EXPECT_GE(placed.left, c.within.left);
    EXPECT_GE(placed.top, c.within.top);
    EXPECT_LE(placed.right, c.within.right);
    EXPECT_LE(placed.bottom, c.within.bottom);
    for (const IRect& a : c.off) EXPECT_FALSE(Meets(placed, a));
  }
}

// The pods of the test: one along the main window's bottom left and the menu bar at its top, in
// the main window's client coordinates (the main window stands at the screen's origin).
std::vector<PaneClearArea>& TestAreas() {
  static std::vector<PaneClearArea> areas;
  return areas;
}
void TestAreaSource(std::vector<PaneClearArea>& out) { out = TestAreas(); }

class PaneRoomWorld : public PaneWorld {
 protected:
  void SetUp() override {
    PaneWorld::SetUp();
    TestAreas() = {{{0, 400, 300, 600}, false}, {{10, 0, 500, 40}, true}};
    SetPaneClearAreaSource(&TestAreaSource);
  }
  void TearDown() override {
    SetPaneClearAreaSource(nullptr);
    PaneWorld::TearDown();
  }
  IRect MainArea() {
    IRect main;
    window_->GetClientRect(main);
    return main;
  }
  // A floating pane whose default placement centres it on the point.
  std::unique_ptr<RecordingPane> FloatingAt(IPoint point) {
    auto pane = std::make_unique<RecordingPane>();
    pane->placeAt = std::make_unique<IPoint>(point);
    EXPECT_EQ(pane->Create(&owner_, nullptr, 0), 0u);
    return pane;
  }
  static IRect WindowOf(RecordingPane& pane) {
    IRect r;
    pane.GetPaletteWindow()->GetClientRect(r);
    return r;
  }
  // A pod area on the screen.
  IRect OnScreen(const IRect& area) {
    IPoint origin{0, 0};
    window_->ClientToScreen(origin);
    return {area.left + origin.x, area.top + origin.y, area.right + origin.x,
            area.bottom + origin.y};
  }
};

TEST_F(PaneRoomWorld, AFloatingPaneOpensClearOfThePodsInsideTheMainWindow) {
  const IRect main = MainArea();
  const IRect pod = OnScreen(TestAreas()[0].area);
  // Opened from the pod: its default place lies over it and over the main window's edge.
  auto pane = FloatingAt({pod.left + 20, pod.top + 30});
  ASSERT_TRUE(Meets(WindowOf(*pane), pod));
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  const IRect r = WindowOf(*pane);
  EXPECT_FALSE(Meets(r, pod));
  EXPECT_FALSE(Meets(r, OnScreen(TestAreas()[1].area)));
  EXPECT_GE(r.left, main.left);
  EXPECT_GE(r.top, main.top);
  EXPECT_LE(r.right, main.right);
  EXPECT_LE(r.bottom, main.bottom);
  // Once opened, the place is the pane's: closed and opened again it stays.
  ASSERT_EQ(pane->Close(0, 1, 0), 0u);
  ASSERT_EQ(pane->GetPaletteWindow()->SetPosition(pod.left, pod.top, 0), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(WindowOf(*pane).left, pod.left);
  EXPECT_EQ(WindowOf(*pane).top, pod.top);
}

TEST_F(PaneRoomWorld, ASavedPlaceOverTheMenuBarIsLeftAtTheNextStart) {
  const IRect bar = OnScreen(TestAreas()[1].area);
  auto pane = std::make_unique<RecordingPane>();
  pane->panelStateId = 0xFF003E92u;
  CKV3PanelState* state = states_->GetPanelState(pane->panelStateId);
  ASSERT_NE(state, nullptr);
  // Saved under a window manager that moved the window over the bar: its centre on the bar.
  state->useDefaultPlacement = 0;
  state->localPosition = 0;
  state->x = bar.left + 150;
  state->y = bar.top + 30;
  ASSERT_EQ(pane->Create(&owner_, nullptr, 0), 0u);
  ASSERT_EQ(pane->Open(0, 1, 0, nullptr), 0u);
  EXPECT_FALSE(Meets(WindowOf(*pane), bar));
  EXPECT_GE(WindowOf(*pane).top, bar.bottom);
}

TEST_F(PaneRoomWorld, PanesOpenedInTurnAtOneSpotDoNotPile) {
  const IPoint spot{MainArea().left + 600, MainArea().top + 250};
  std::vector<std::unique_ptr<RecordingPane>> panes;
  std::vector<IRect> seen;
  for (int i = 0; i < 3; ++i) {
    panes.push_back(FloatingAt(spot));
    ASSERT_EQ(panes.back()->Open(0, 1, 0, nullptr), 0u);
    const IRect r = WindowOf(*panes.back());
    for (const IRect& before : seen) {
      EXPECT_FALSE(r.left == before.left && r.top == before.top) << "pane " << i;
      EXPECT_GE(std::abs((r.left + r.right) / 2 - (before.left + before.right) / 2) +
                    std::abs((r.top + r.bottom) / 2 - (before.top + before.bottom) / 2),
                24)
          << "pane " << i;
    }
    seen.push_back(r);
  }
  // A pane that is closed leaves its spot to the next.
  const IRect first = seen.front();
  ASSERT_EQ(panes.front()->Close(0, 1, 0), 0u);
  panes.push_back(FloatingAt(spot));
  ASSERT_EQ(panes.back()->Open(0, 1, 0, nullptr), 0u);
  EXPECT_EQ(WindowOf(*panes.back()).left, first.left);
  EXPECT_EQ(WindowOf(*panes.back()).top, first.top);
}

TEST_F(PaneRoomWorld, APopupAndAPanePlacedByItsOwnRecordStayWhereTheyWerePut) {
  const IRect pod = OnScreen(TestAreas()[0].area);
  auto popup = FloatingAt({pod.left + 60, pod.top + 60});
  ASSERT_EQ(popup->OpenAsPopup({pod.left + 60, pod.top + 60}, 0), 0u);
  EXPECT_TRUE(Meets(WindowOf(*popup), pod));
  (void)popup->Close(0, 1, 0);

  auto own = FloatingAt({pod.left + 60, pod.top + 60});
  own->KeepOwnPlace();
  ASSERT_EQ(own->Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Meets(WindowOf(*own), pod));
}

}  // namespace
}  // namespace panetest
