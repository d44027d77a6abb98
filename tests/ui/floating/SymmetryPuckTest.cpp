// The symmetry puck over its packed tree against the real engine's symmetry manager and
// journal: a short press is a click that opens the menu, Alt steps the segments, Control turns
// the axes, a drag moves the centre (on a line with Shift), and the icon follows the type.
#include <gtest/gtest.h>

#include <cmath>

#include "MoverWorld.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"

namespace moverworld {
namespace {

namespace pk = puck_ids;

// Message id that CanUndo() sends to the engine, with the address of an int32_t as the argument
// that takes the answer.
constexpr uint32_t kPuckCanUndo = 0xFF00107Fu;

class SymmetryPuckTest : public MoverWorld {
 protected:
  // The order matters: the menu manager is registered and symmetry is active before the puck is
  // created and opened. A failed ASSERT leaves SetUp early, but gtest still runs TearDown, where
  // resetting an empty puck_ does nothing.
  void SetUp() override {
    MoverWorld::SetUp();
    GetUiDataManagers().SetMenus(&menus_);
    symmetry_ = symmetryHost_.symmetry;
    symmetry_->SetActive(1, 0);
    // The mover goes aside: the symmetry centre lies under its place.
    ASSERT_EQ(pane_->Close(0, 1, 0), 0u);
    puck_ = std::make_unique<CKV4SymmetryPuck>();
    ASSERT_EQ(puck_->Create(&owner_, root_, 0), 0u);
    ASSERT_EQ(puck_->Open(0, 1, 0, &owner_), 0u);
  }
  // Undoes SetUp in reverse. The puck goes first, while the menus and the base world still exist;
  // then the global pointer to menus_ is cleared, since that member dies with the fixture.
  void TearDown() override {
    puck_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    MoverWorld::TearDown();
  }
  // Centre of the puck's button in root coordinates, the point where the drags press. ASSERT
  // cannot be used in a function that returns a value, so a missing button is recorded by EXPECT
  // and {} is returned.
  IPoint PuckCentre() {
    CWidget* button = puck_->GetRootWidget()->FindChildById(pk::kButton);
    EXPECT_NE(button, nullptr);
    if (button == nullptr) return {};
    IPoint p{button->GetWidth() / 2, button->GetHeight() / 2};
    button->LocalToRoot(p);
    return p;
  }
  int32_t CanUndo() {
    // Starts at -1, so a message that nobody answers cannot pass for 0 or 1.
    int32_t undo = -1;
    (void)engine_->HandleMessage(kPuckCanUndo, 0, reinterpret_cast<uint64_t>(&undo), 0);
    return undo;
  }
  // A drag from the puck's centre through points offset from it, with keys held.
  void DragBy(const std::vector<IPoint>& offsets, std::initializer_list<uint32_t> keys = {}) {
    // Read once before the drag: the puck may move while dragged, but the offsets are all measured
    // from the point of the press.
    const IPoint at = PuckCentre();
    std::vector<IPoint> path{at};
    for (const IPoint& o : offsets) path.push_back({at.x + o.x, at.y + o.y});
    // Keys go down before the press and up after the release, so they are held for the whole drag
    // and do not leak into the next one.
    for (uint32_t key : keys) backend_.InjectKey(key, true);
    Drag(at, path);
    for (uint32_t key : keys) backend_.InjectKey(key, false);
  }

  CKV3MenuManager menus_;
  // Borrowed from symmetryHost_, not owned.
  CPaintSymmetryManager* symmetry_ = nullptr;
  std::unique_ptr<CKV4SymmetryPuck> puck_;
};

TEST_F(SymmetryPuckTest, OpensAtTheSymmetryCentreWithItsIcon) {
  ASSERT_NE(puck_->FindPuckControl(), nullptr);
  FPoint centre = symmetry_->GetCentre();
  // The centre is stored as a fraction of the canvas, so it is scaled by the canvas size first and
  // then turned into view coordinates in place.
  FPoint expected{centre.x * static_cast<float>(Canvas()->GetWidth()),
                  centre.y * static_cast<float>(Canvas()->GetHeight())};
  Canvas()->CanvasToView(&expected);
  const IPoint at = PuckCentre();
  EXPECT_NEAR(at.x, expected.x, 1.0f) << at.y << " " << expected.y;
  EXPECT_NEAR(at.y, expected.y, 1.0f);
  EXPECT_EQ(puck_->GetIconFrame(), 1) << "a new painting mirrors";
}

TEST_F(SymmetryPuckTest, FourPixelsAndAReleaseIsAClickThatOpensTheMenu) {
  const FPoint before = symmetry_->GetCentre();
  // Each point stays within 4 pixels of the press on both axes. The last step alone is 8 pixels
  // wide, from 4 to -4, so the distance has to count from the press and not from the previous
  // point.
  DragBy({{4, 0}, {4, 4}, {-4, 4}});
  EXPECT_EQ(CanUndo(), 0) << "no undo record";
  EXPECT_EQ(symmetry_->GetCentre().x, before.x);
  EXPECT_EQ(symmetry_->GetCentre().y, before.y);
  EXPECT_NE(menus_.CurrentMenu(), nullptr) << "the click opened the menu";
}

TEST_F(SymmetryPuckTest, AltStepsTheSegmentsByTypeWithinTwoToTwelve) {
  struct Row {
    uint32_t type;
    int32_t start;
    int32_t direction;
    std::vector<int32_t> seen;
  };
  // Each 11 pixels sideways is one step: mirror moves by 2, rotate by 1, and the count stops at 2
  // and 12. Mirror from 6 going left has offsets -11, -22 and -33, which give 4, 2 and 2 again.
  const Row rows[] = {
      {kSymmetryMirror, 4, 1, {6, 8, 10, 12, 12}},
      {kSymmetryRotate, 4, 1, {5, 6, 7, 8, 9}},
      {kSymmetryMirror, 6, -1, {4, 2, 2}},
      {kSymmetryRotate, 3, -1, {2, 2}},
  };
  for (const Row& r : rows) {
    uint32_t type = r.type;
    (void)engine_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&type), 1);
    // Set anew for each row, as the row before leaves the count at its own end value.
    symmetry_->SetSegments(r.start);
    std::vector<int32_t> seen;
    const IPoint at = PuckCentre();
    std::vector<IPoint> path{at};
    for (size_t i = 1; i <= r.seen.size(); ++i)
      path.push_back({at.x + r.direction * static_cast<int32_t>(i) * 11, at.y});
    backend_.InjectKey(plat::vk::Menu, true);
    const int start = app_->ticks;
    Drag(at, path, [&](int n) {
      if (n >= 3) seen.push_back(symmetry_->GetSegments());
      (void)start;
    });
    backend_.InjectKey(plat::vk::Menu, false);
    // Surplus samples are cut off, but a list that is too short stays short and fails the
    // comparison.
    seen.resize(std::min(seen.size(), r.seen.size()));
    EXPECT_EQ(seen, r.seen) << r.type << " from " << r.start;
  }
}

TEST_F(SymmetryPuckTest, EffectiveSegmentsKeepOddCountsOnlyWhenRadial) {
  symmetry_->SetSegments(5);
  uint32_t type = kSymmetryRotate;
  (void)engine_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&type), 1);
  EXPECT_EQ(symmetry_->GetEffectiveSegments(), 5);
  // SetSegments is not called again, so each of these types has to turn the odd 5 into the even 4
  // by itself.
  for (uint32_t other : {0u, 1u, 2u, 4u}) {
    type = other;
    (void)engine_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&type), 1);
    EXPECT_EQ(symmetry_->GetEffectiveSegments(), 4) << other;
  }
}

TEST_F(SymmetryPuckTest, ControlAndShiftTurnTheAxesInFifteenDegreeSteps) {
  std::vector<float> turns;
  const IPoint at = PuckCentre();
  std::vector<IPoint> path{at};
  // Thirteen points on a circle of radius 30, from angle 0 to 2.4 radians, about 137 degrees. Each
  // step is about 11.5 degrees, less than one snap step, so unsnapped angles would show.
  for (int k = 0; k <= 12; ++k) {
    const double a = k * 0.2;
    path.push_back({at.x + static_cast<int32_t>(std::lround(30 * std::cos(a))),
                    at.y + static_cast<int32_t>(std::lround(30 * std::sin(a)))});
  }
  backend_.InjectKey(plat::vk::Control, true);
  backend_.InjectKey(plat::vk::Shift, true);
  Drag(at, path, [&](int n) {
    if (n >= 3) turns.push_back(symmetry_->GetRotation());
  });
  backend_.InjectKey(plat::vk::Shift, false);
  backend_.InjectKey(plat::vk::Control, false);
  ASSERT_FALSE(turns.empty());
  bool turned = false;
  for (float t : turns) {
    // Rotation is in whole turns, so 15 degrees is 1/24 and a snapped value times 24 is a whole
    // number.
    EXPECT_NEAR(t * 24.0f, std::round(t * 24.0f), 1e-3) << t;
    // Zero is also a multiple of 15 degrees, so the check above would pass if the axes never
    // moved.
    turned = turned || std::fabs(t) > 1e-4;
  }
  EXPECT_TRUE(turned);
  EXPECT_EQ(CanUndo(), 1) << "saved for undo once";
}

TEST_F(SymmetryPuckTest, AMoveDragMovesTheCentreAndShiftKeepsItOnALine) {
  const FPoint before = symmetry_->GetCentre();
  DragBy({{20, 3}, {40, 6}});
  const FPoint moved = symmetry_->GetCentre();
  const float zoom = Canvas()->GetZoom();
  // The difference in fractions times the canvas size gives canvas pixels, and times the zoom
  // gives view pixels, to compare with the 40 and 6 dragged.
  EXPECT_NEAR((moved.x - before.x) * static_cast<float>(Canvas()->GetWidth()) * zoom, 40.0f, 1.5f);
  EXPECT_NEAR((moved.y - before.y) * static_cast<float>(Canvas()->GetHeight()) * zoom, 6.0f, 1.5f);
  EXPECT_EQ(CanUndo(), 1);
  // The puck follows the centre it set.
  FPoint expected{moved.x * static_cast<float>(Canvas()->GetWidth()),
                  moved.y * static_cast<float>(Canvas()->GetHeight())};
  Canvas()->CanvasToView(&expected);
  EXPECT_NEAR(PuckCentre().x, expected.x, 1.0f);
  // With Shift only the larger part of the movement counts.
  const FPoint start = symmetry_->GetCentre();
  // DragBy reads the centre again, so this drag starts where the first one left the puck. Of the
  // offset 40, 12 the x part is larger, so y must not change.
  DragBy({{20, 8}, {40, 12}}, {plat::vk::Shift});
  EXPECT_FLOAT_EQ(symmetry_->GetCentre().y, start.y);
  EXPECT_GT(symmetry_->GetCentre().x, start.x);
}

TEST_F(SymmetryPuckTest, TheIconShowsRadialOrMirrorFrames) {
  struct Row {
    int32_t type;
    int32_t frame;
  };
  // The rows share one puck, so each starts from the frame the last one left; the second 3 has to
  // switch back from 1 to 0. GetIconFrame gives the frame asked for at once, even while the icon
  // still fades, so no heartbeat is needed.
  for (const Row& r : {Row{3, 0}, Row{0, 1}, Row{1, 1}, Row{2, 1}, Row{4, 1}, Row{-1, 1}, Row{5, 1},
                       Row{3, 0}, Row{7, 0}}) {
    (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&r.type), 1);
    EXPECT_EQ(puck_->GetIconFrame(), r.frame) << r.type;
  }
}

// The place and the icon change over the clock, a step at each heartbeat of the puck's tree.
class SymmetryPuckMotionTest : public SymmetryPuckTest {
 protected:
  // The clock moves before the heartbeat is called by hand, so each step sees 20 ms more. Five
  // beats make 100 ms.
  void Beat(int times) {
    for (int i = 0; i < times; ++i) {
      Advance(20);
      (void)CKV4SymmetryPuck::OnPuckHeartbeat(puck_.get(), nullptr);
    }
  }
  // Null if the button or the icon is missing or the icon is of another class; tests assert on it
  // before use.
  CMaskWidget* Icon() {
    CWidget* button = puck_->GetRootWidget()->FindChildById(pk::kButton);
    return button != nullptr ? dynamic_cast<CMaskWidget*>(button->FindChildById(pk::kIcon))
                             : nullptr;
  }
  FPoint Centre() { return puck_->GetTransformWidget()->GetCentre(); }
};

TEST_F(SymmetryPuckMotionTest, AnAnimatedPlaceGlidesThereOverAHundredMilliseconds) {
  const FPoint from = Centre();
  const FPoint normalised{0.8f, 0.25f};
  ASSERT_EQ(puck_->PlacePuck(1, &normalised, nullptr), 0u);
  const FPoint to = puck_->GetGlideTarget();
  // The share of the way below is divided by this distance, so it must be well away from zero.
  // fabs allows a glide in either direction.
  ASSERT_GT(std::fabs(to.x - from.x), 40.0f);
  EXPECT_TRUE(puck_->IsGliding());
  EXPECT_EQ(Centre().x, from.x) << "nothing moves before the first heartbeat";
  // Eased: each step lies further along, none past the end, and it arrives at 100 ms.
  float along = 0.0f;
  for (int step = 1; step <= 5; ++step) {
    Beat(1);
    const float now = (Centre().x - from.x) / (to.x - from.x);
    EXPECT_GE(now, along) << step;
    EXPECT_LE(now, 1.0f) << step;
    if (step < 5) {
      EXPECT_LT(now, 1.0f) << step;
    }
    along = now;
  }
  EXPECT_FALSE(puck_->IsGliding());
  // Exact, not near: the last step lands on the target itself, with no rounding left over from the
  // steps.
  EXPECT_EQ(Centre().x, to.x);
  EXPECT_EQ(Centre().y, to.y);
}

TEST_F(SymmetryPuckMotionTest, APlaceWithoutAnimationOrTheGuidesNoticeLandsAtOnce) {
  const FPoint normalised{0.8f, 0.25f};
  ASSERT_EQ(puck_->PlacePuck(1, &normalised, nullptr), 0u);
  // 40 of the 100 ms, so the glide is still under way when the notice comes.
  Beat(2);
  ASSERT_TRUE(puck_->IsGliding());
  // The guides report where the centre is: the puck stands there, the glide is over.
  FPoint guide{101.0f, 77.0f};
  (void)puck_->HandleMessage(pk::kMsgGuideCentre, 0, reinterpret_cast<uint64_t>(&guide), 1);
  EXPECT_FALSE(puck_->IsGliding());
  EXPECT_EQ(Centre().x, 101.0f);
  EXPECT_EQ(Centre().y, 77.0f);
  Beat(5);
  EXPECT_EQ(Centre().x, 101.0f) << "no glide left to carry it on";
  const FPoint back{0.5f, 0.5f};
  ASSERT_EQ(puck_->PlacePuck(0, &back, nullptr), 0u);
  EXPECT_FALSE(puck_->IsGliding());
  EXPECT_EQ(Centre().x, puck_->GetGlideTarget().x);
}

TEST_F(SymmetryPuckMotionTest, TheIconDimsOutOfItsFrameAndUpInTheNewOne) {
  CMaskWidget* icon = Icon();
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->GetFrame(), 1);
  // 120 is the icon's full opacity, to which each fade returns.
  ASSERT_EQ(icon->GetOpacity(), 120u);
  const int32_t radial = 3;
  (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&radial), 1);
  EXPECT_EQ(puck_->GetIconFrame(), 0);
  EXPECT_TRUE(puck_->IsIconFading());
  EXPECT_EQ(icon->GetFrame(), 1) << "the old frame dims first";
  // The whole change takes 160 ms, or eight beats: 80 ms down in the old frame and 80 ms up in the
  // new one. These checks look after beats 2, 4, 6 and 8.
  Beat(2);
  EXPECT_EQ(icon->GetFrame(), 1);
  EXPECT_LT(icon->GetOpacity(), 120u);
  EXPECT_GT(icon->GetOpacity(), 0u);
  Beat(2);  // 80 ms: dimmed out, the new frame in
  EXPECT_EQ(icon->GetFrame(), 0);
  EXPECT_EQ(icon->GetOpacity(), 0u);
  Beat(2);
  EXPECT_GT(icon->GetOpacity(), 0u);
  EXPECT_LT(icon->GetOpacity(), 120u);
  Beat(2);
  EXPECT_FALSE(puck_->IsIconFading());
  EXPECT_EQ(icon->GetFrame(), 0);
  EXPECT_EQ(icon->GetOpacity(), 120u);
  // Without animation the frame changes at once, and the same type again changes nothing.
  const int32_t mirror = 1;
  ASSERT_EQ(puck_->UpdateTypeIcon(0, &mirror), 0u);
  EXPECT_EQ(icon->GetFrame(), 1);
  EXPECT_FALSE(puck_->IsIconFading());
  (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&mirror), 1);
  EXPECT_FALSE(puck_->IsIconFading());
  EXPECT_EQ(icon->GetOpacity(), 120u);
}

TEST_F(SymmetryPuckMotionTest, AChangeBackHalfWayDimsFromWhereTheIconStands) {
  CMaskWidget* icon = Icon();
  ASSERT_NE(icon, nullptr);
  const int32_t radial = 3, mirror = 0;
  (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&radial), 1);
  // 100 ms: 80 to dim out and 20 into coming up, so the opacity lies between 0 and 120.
  Beat(5);  // dimmed out, coming up in the radial frame
  ASSERT_EQ(icon->GetFrame(), 0);
  const uint32_t halfWay = icon->GetOpacity();
  ASSERT_GT(halfWay, 0u);
  (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&mirror), 1);
  Beat(1);
  EXPECT_LE(icon->GetOpacity(), halfWay) << "no jump up to full before dimming";
  // 200 ms, longer than a full change of 160 ms, so the icon has settled wherever it started from.
  Beat(10);
  EXPECT_FALSE(puck_->IsIconFading());
  EXPECT_EQ(icon->GetFrame(), 1);
  EXPECT_EQ(icon->GetOpacity(), 120u);
  // Asked back for the frame it is dimming out of, it comes back up in it.
  (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&radial), 1);
  // 40 ms is still within the first 80, so the icon is dimming in the mirror frame and has not
  // changed frames yet.
  Beat(2);
  const uint32_t dimmed = icon->GetOpacity();
  ASSERT_LT(dimmed, 120u);
  (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&mirror), 1);
  Beat(1);
  EXPECT_GT(icon->GetOpacity(), dimmed);
  Beat(10);
  EXPECT_FALSE(puck_->IsIconFading());
  EXPECT_EQ(icon->GetFrame(), 1) << "the frame never changed";
  EXPECT_EQ(icon->GetOpacity(), 120u);
}

TEST_F(SymmetryPuckMotionTest, ANewPlaceDuringAGlideCarriesOnWithoutStoppingFirst) {
  const FPoint from = Centre();
  const FPoint first{0.8f, 0.5f};
  ASSERT_EQ(puck_->PlacePuck(1, &first, nullptr), 0u);
  Beat(3);
  const FPoint midway = Centre();
  ASSERT_GT(midway.x, from.x);
  // A drag asks again at every move: the next step takes a fifth of what is left at once,
  // where a glide starting from rest would creep off.
  const FPoint further{0.9f, 0.5f};
  ASSERT_EQ(puck_->PlacePuck(1, &further, nullptr), 0u);
  // What is left is measured from where the puck stands now to the new target, not from the start
  // of the first glide.
  const float left = puck_->GetGlideTarget().x - midway.x;
  Beat(1);
  EXPECT_NEAR(Centre().x - midway.x, left * 0.2f, 1.0f);
  // With the beat before, this makes 100 ms since the second request, so the new glide has its
  // full time again.
  Beat(4);
  EXPECT_FALSE(puck_->IsGliding());
  EXPECT_EQ(Centre().x, puck_->GetGlideTarget().x);
}

}  // namespace
}  // namespace moverworld
