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

constexpr uint32_t kPuckCanUndo = 0xFF00107Fu;

class SymmetryPuckTest : public MoverWorld {
 protected:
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
  void TearDown() override {
    puck_.reset();
    GetUiDataManagers().SetMenus(nullptr);
    MoverWorld::TearDown();
  }
  IPoint PuckCentre() {
    CWidget* button = puck_->GetRootWidget()->FindChildById(pk::kButton);
    EXPECT_NE(button, nullptr);
    if (button == nullptr) return {};
    IPoint p{button->GetWidth() / 2, button->GetHeight() / 2};
    button->LocalToRoot(p);
    return p;
  }
  int32_t CanUndo() {
    int32_t undo = -1;
    (void)engine_->HandleMessage(kPuckCanUndo, 0, reinterpret_cast<uint64_t>(&undo), 0);
    return undo;
  }
  // A drag from the puck's centre through points offset from it, with keys held.
  void DragBy(const std::vector<IPoint>& offsets, std::initializer_list<uint32_t> keys = {}) {
    const IPoint at = PuckCentre();
    std::vector<IPoint> path{at};
    for (const IPoint& o : offsets) path.push_back({at.x + o.x, at.y + o.y});
    for (uint32_t key : keys) backend_.InjectKey(key, true);
    Drag(at, path);
    for (uint32_t key : keys) backend_.InjectKey(key, false);
  }

  CKV3MenuManager menus_;
  CPaintSymmetryManager* symmetry_ = nullptr;
  std::unique_ptr<CKV4SymmetryPuck> puck_;
};

TEST_F(SymmetryPuckTest, OpensAtTheSymmetryCentreWithItsIcon) {
  ASSERT_NE(puck_->FindPuckControl(), nullptr);
  FPoint centre = symmetry_->GetCentre();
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
  const Row rows[] = {
      {kSymmetryMirror, 4, 1, {6, 8, 10, 12, 12}},
      {kSymmetryRotate, 4, 1, {5, 6, 7, 8, 9}},
      {kSymmetryMirror, 6, -1, {4, 2, 2}},
      {kSymmetryRotate, 3, -1, {2, 2}},
  };
  for (const Row& r : rows) {
    uint32_t type = r.type;
    (void)engine_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&type), 1);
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
    seen.resize(std::min(seen.size(), r.seen.size()));
    EXPECT_EQ(seen, r.seen) << r.type << " from " << r.start;
  }
}

TEST_F(SymmetryPuckTest, EffectiveSegmentsKeepOddCountsOnlyWhenRadial) {
  symmetry_->SetSegments(5);
  uint32_t type = kSymmetryRotate;
  (void)engine_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&type), 1);
  EXPECT_EQ(symmetry_->GetEffectiveSegments(), 5);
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
    EXPECT_NEAR(t * 24.0f, std::round(t * 24.0f), 1e-3) << t;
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
  DragBy({{20, 8}, {40, 12}}, {plat::vk::Shift});
  EXPECT_FLOAT_EQ(symmetry_->GetCentre().y, start.y);
  EXPECT_GT(symmetry_->GetCentre().x, start.x);
}

TEST_F(SymmetryPuckTest, TheIconShowsRadialOrMirrorFrames) {
  struct Row {
    int32_t type;
    int32_t frame;
  };
  for (const Row& r : {Row{3, 0}, Row{0, 1}, Row{1, 1}, Row{2, 1}, Row{4, 1}, Row{-1, 1}, Row{5, 1},
                       Row{3, 0}, Row{7, 0}}) {
    (void)puck_->HandleMessage(pk::kMsgType, 0, reinterpret_cast<uint64_t>(&r.type), 1);
    EXPECT_EQ(puck_->GetIconFrame(), r.frame) << r.type;
  }
}

}  // namespace
}  // namespace moverworld
