// Dragging stencils with the pointer over the real stencil manager: which presses are taken,
// and what a drag with each key or tool does to the stencil, ticked along a pointer path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FakeStencilHost.h"
#include "StencilWindow.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"

namespace frisket_track_test {

// The button is down while the path lasts; each tick moves the pointer to its next point.
class TrackApp final : public CApp {
 public:
  uint32_t IsPrimaryDown() override { return !right && step < path.size() ? 1u : 0u; }
  uint32_t IsSecondaryDown() override { return right && step < path.size() ? 1u : 0u; }
  uint32_t IsShiftDown() override { return shift ? 1u : 0u; }
  uint32_t IsAltDown() override { return alt ? 1u : 0u; }
  uint32_t IsControlDown() override { return control ? 1u : 0u; }
  uint32_t IsKeyDown(uint32_t key) override { return key == 0x20 && space ? 1u : 0u; }
  // Held with the press, where it differs from the keys the ticks find.
  uint32_t IsAltDownAtMessage() override { return pressAlt.value_or(alt) ? 1u : 0u; }
  uint32_t IsControlDownAtMessage() override { return pressControl.value_or(control) ? 1u : 0u; }
  uint32_t IsKeyDownAtMessage(uint32_t key) override {
    return key == 0x20 && pressSpace.value_or(space) ? 1u : 0u;
  }
  void GetPointerPosition(IPoint& out) override { out = pointer; }
  gCStatus TickOnce() override {
    if (step < path.size()) pointer = path[step++];
    if (onTick) onTick();
    return kStatusOk;
  }
  std::vector<IPoint> path;
  size_t step = 0;
  IPoint pointer{0, 0};
  bool shift = false, alt = false, control = false, space = false;
  std::optional<bool> pressAlt, pressControl, pressSpace;
  bool right = false;
  std::function<void()> onTick;
};

class ToolEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    ids.push_back(id);
    if (id == kMsgFrisketAskCanvas && canvas) {
      *reinterpret_cast<CCanvas**>(b) = canvas;
      return 1;
    }
    if (id == 0xFF000036u && b) {
      *reinterpret_cast<uint32_t*>(b) = tool;
      return 1;
    }
    return 0;
  }
  int Count(uint32_t id) const { return static_cast<int>(std::count(ids.begin(), ids.end(), id)); }
  CCanvas* canvas = nullptr;
  uint32_t tool = 0;
  std::vector<uint32_t> ids;
};

class FrisketTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<TrackApp>();
    SetEngineCommandTarget(&engine);
    ASSERT_EQ(window.Make(), kStatusOk);
    canvas = window.canvas.get();
    root = window.root.get();
    container = window.container;
    engine.canvas = canvas;
    manager = std::make_unique<CKV3FrisketManager>();
    ASSERT_EQ(manager->Init(root), kStatusOk);
    IPoint at{500, 300};
    leaf =
        manager->AddFrisket(MakeMask(100, 80, [](int, int) { return 200; }), 0, 0, at, gCString());
    ASSERT_NE(leaf, nullptr);
  }
  void TearDown() override {
    manager->HandleMessage(kMsgFrisketRemoveAllSilently, 0, 0, 1);
    manager.reset();
    window.Clear();
    SetEngineCommandTarget(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  // The stencil's pin point on the screen (the container's coordinates).
  IPoint PinOnScreen(CFrisketWidget* s) {
    const FPoint pin = s->GetPinPoint();
    FPoint v;
    manager->CanvasToView(v, {pin.x + 500.0f, pin.y + 300.0f});
    return {static_cast<int32_t>(std::lround(v.x)), static_cast<int32_t>(std::lround(v.y))};
  }
  // Pressed at `from` (the container's coordinates) and dragged along `path`.
  CWidget* Drag(CFrisketWidget* s, IPoint from, std::vector<IPoint> path) {
    app->pointer = from;
    app->path = std::move(path);
    app->step = 0;
    const IRect r = s->GetContentBounds();
    CWidget* handled = nullptr;
    EXPECT_EQ(CKV3FrisketManager::OnFrisketPressed(manager.get(), s, handled,
                                                   {from.x - r.left, from.y - r.top}),
              kStatusOk);
    return handled;
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<TrackApp> app;
  ToolEngine engine;
  StencilWindow window;
  CBackdrop* root = nullptr;
  CWidget* container = nullptr;
  CCanvas* canvas = nullptr;
  std::unique_ptr<CKV3FrisketManager> manager;
  CFrisketWidget* leaf = nullptr;
};

TEST_F(FrisketTrack, APressIsTakenOnlyWithAKeyARulerEndOrAViewTool) {
  const IPoint at = PinOnScreen(leaf);
  struct Row {
    bool alt, control, space;
    uint32_t tool;
    bool taken;
  };
  const Row rows[] = {{false, false, false, 0, false}, {false, false, false, 4921, false},
                      {true, false, false, 0, true},   {false, true, false, 0, true},
                      {false, false, true, 0, true},   {false, false, false, 4910, true}};
  for (const Row& row : rows) {
    app->alt = row.alt;
    app->control = row.control;
    app->space = row.space;
    engine.tool = row.tool;
    EXPECT_EQ(Drag(leaf, at, {at}) == leaf, row.taken) << row.tool << row.alt << row.control;
  }
  // Not taken, the stencil is left as it was and the journal hears nothing.
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 0);
  // The zoom and rotate tools start a drag when the manager is asked to track.
  engine.tool = 4912;
  app->alt = app->control = app->space = false;
  CWidget* handled = nullptr;
  app->path = {at};
  app->step = 0;
  EXPECT_EQ(manager->TrackFrisket(leaf, handled, {1, 1}), kStatusOk);
  EXPECT_EQ(handled, leaf);
}

// Alt, Control or the space bar lets a press drag the stencil when it was held with the press;
// the ticks then follow the keys as they stand.
TEST_F(FrisketTrack, ThePressIsTakenByTheKeysHeldWithItNotThoseSince) {
  const IPoint at = PinOnScreen(leaf);
  struct Row {
    const char* name;
    bool held, now;
    std::optional<bool> TrackApp::*press;
    bool TrackApp::*key;
  };
  const Row rows[] = {
      {"alt held, let go since", true, false, &TrackApp::pressAlt, &TrackApp::alt},
      {"alt pressed since", false, true, &TrackApp::pressAlt, &TrackApp::alt},
      {"control held, let go since", true, false, &TrackApp::pressControl, &TrackApp::control},
      {"control pressed since", false, true, &TrackApp::pressControl, &TrackApp::control},
      {"space held, let go since", true, false, &TrackApp::pressSpace, &TrackApp::space},
      {"space pressed since", false, true, &TrackApp::pressSpace, &TrackApp::space},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    (*app).*row.press = row.held;
    (*app).*row.key = row.now;
    EXPECT_EQ(Drag(leaf, at, {at}) == leaf, row.held);
    (*app).*row.press = std::nullopt;
    (*app).*row.key = false;
  }
}

// The drag measures from where the press was made, though the pointer had moved on before the
// press was taken.
TEST_F(FrisketTrack, TheDragMeasuresFromThePressNotFromThePointerWhenTaken) {
  const IPoint at = PinOnScreen(leaf);
  const float scale0 = leaf->GetScale();
  app->control = true;
  IRect r = leaf->GetContentBounds();
  app->pointer = {at.x + 50, at.y};
  app->path = {{at.x + 100, at.y}};
  app->step = 0;
  CWidget* handled = nullptr;
  ASSERT_EQ(CKV3FrisketManager::OnFrisketPressed(manager.get(), leaf, handled,
                                                 {at.x - r.left, at.y - r.top}),
            kStatusOk);
  ASSERT_EQ(handled, leaf);
  EXPECT_NEAR(leaf->GetScale(), scale0 + 0.1f, 1e-4);
  // The space bar's move likewise.
  app->control = false;
  app->space = true;
  const FPoint location = leaf->GetLocation();
  app->pointer = {at.x + 30, at.y + 30};
  app->path = {{at.x + 40, at.y + 20}};
  app->step = 0;
  handled = nullptr;
  r = leaf->GetContentBounds();  // the scale changed them
  ASSERT_EQ(CKV3FrisketManager::OnFrisketPressed(manager.get(), leaf, handled,
                                                 {at.x - r.left, at.y - r.top}),
            kStatusOk);
  EXPECT_EQ(leaf->GetLocation(), (FPoint{location.x + 40, location.y + 20}));
}

TEST_F(FrisketTrack, ScaleAndAspectFollowThePointerAlongX) {
  const IPoint at = PinOnScreen(leaf);
  struct Row {
    bool shift;
    int32_t dx;
    float scale, aspect;
  };
  const float scale0 = leaf->GetScale();
  const Row rows[] = {
      {false, 100, scale0 + 0.1f, 1.0f}, {true, 100, scale0, 1.5f}, {true, -200, scale0, 0.1f}};
  app->control = true;
  for (const Row& row : rows) {
    (void)leaf->SetScale(scale0, 1, 0);
    leaf->SetAspect(1.0f);
    app->shift = row.shift;
    engine.ids.clear();
    ASSERT_EQ(Drag(leaf, at, {{at.x + row.dx / 2, at.y}, {at.x + row.dx, at.y}}), leaf);
    EXPECT_NEAR(leaf->GetScale(), row.scale, 1e-4) << row.dx;
    EXPECT_NEAR(leaf->GetAspect(), row.aspect, 1e-4) << row.dx;
    EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);  // once per drag
  }
}

TEST_F(FrisketTrack, TurningWithShiftSnapsTo15Degrees) {
  const IPoint c = PinOnScreen(leaf);
  app->alt = true;
  app->shift = true;
  // From right of the pin to just off below it: a quarter turn, snapped.
  ASSERT_EQ(Drag(leaf, {c.x + 100, c.y}, {{c.x + 70, c.y + 70}, {c.x + 4, c.y + 100}}), leaf);
  EXPECT_NEAR(leaf->GetRotation(), 0.25f, 1e-5);
  app->shift = false;
  ASSERT_EQ(Drag(leaf, {c.x + 100, c.y}, {{c.x + 100, c.y + 100}}), leaf);
  EXPECT_NEAR(leaf->GetRotation(), 0.375f, 1e-4);  // an eighth more, unsnapped
}

TEST_F(FrisketTrack, TheSpaceBarMovesOnOneAxisWithShift) {
  const IPoint at = PinOnScreen(leaf);
  const FPoint location = leaf->GetLocation();
  app->space = true;
  ASSERT_EQ(Drag(leaf, at, {{at.x + 10, at.y + 5}, {at.x + 30, at.y + 20}}), leaf);
  EXPECT_EQ(leaf->GetLocation(), (FPoint{location.x + 30, location.y + 20}));
  app->shift = true;
  const FPoint moved = leaf->GetLocation();
  ASSERT_EQ(Drag(leaf, at, {{at.x + 12, at.y + 40}}), leaf);
  EXPECT_EQ(leaf->GetLocation(), (FPoint{moved.x, moved.y + 40}));
  // At zoom 2 a screen pixel is half a canvas pixel.
  canvas->SetZoom(2.0f);
  app->shift = false;
  const FPoint before = leaf->GetLocation();
  const IPoint now = PinOnScreen(leaf);
  ASSERT_EQ(Drag(leaf, now, {{now.x + 40, now.y}}), leaf);
  EXPECT_EQ(leaf->GetLocation(), (FPoint{before.x + 20, before.y}));
}

// A ruler's far end dragged along the ruler: the length grows by the pointer's move and the
// near end stays on the canvas where it was.
TEST_F(FrisketTrack, AStretchedRulerKeepsItsOtherEnd) {
  IPoint at{600, 450};
  CFrisketWidget* ruler = manager->AddFrisket(nullptr, 1, 1, at, gCString());
  ASSERT_NE(ruler, nullptr);
  const float length = ruler->GetRulerLength();
  const float scale = ruler->GetScale();
  const FPoint centre{ruler->GetLocation().x + 500.0f, ruler->GetLocation().y + 300.0f};
  const float nearEnd = centre.x - length * scale / 2;
  FPoint farEnd;
  manager->CanvasToView(farEnd, {centre.x + length * scale / 2 - 4, centre.y});
  const IPoint grab{static_cast<int32_t>(farEnd.x), static_cast<int32_t>(farEnd.y)};
  const IRect r = ruler->GetContentBounds();
  ASSERT_EQ(ruler->HitTestRulerEnd({grab.x - r.left, grab.y - r.top}), 1);
  engine.ids.clear();
  ASSERT_EQ(Drag(ruler, grab, {{grab.x + 20, grab.y}, {grab.x + 50, grab.y}}), ruler);
  EXPECT_NEAR(ruler->GetRulerLength() * ruler->GetScale(), length * scale + 50, 1.0);
  const float nearAfter = ruler->GetLocation().x + 500.0f - ruler->GetRulerLength() * scale / 2;
  EXPECT_NEAR(nearAfter, nearEnd, 0.5);
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);
}

// An undo by its shortcut, a script or a new painting may remove the stencil during a tick:
// the drag ends and touches nothing of it.
TEST_F(FrisketTrack, AStencilRemovedDuringADragIsNotTouchedAgain) {
  const IPoint at = PinOnScreen(leaf);
  app->space = true;
  app->onTick = [this] {
    if (app->step == 1)
      manager->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(leaf), 1);
  };
  EXPECT_EQ(Drag(leaf, at, {{at.x + 5, at.y}, {at.x + 10, at.y}, {at.x + 15, at.y}}), leaf);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  app->onTick = nullptr;
  leaf = nullptr;
}

}  // namespace frisket_track_test

namespace frisket_track_test {

// A two-finger gesture scales, turns and moves the stencil from where it began, with one undo
// notice; a hover without a gesture is not the stencil's.
TEST_F(FrisketTrack, AGestureScalesTurnsAndMovesFromItsStart) {
  const float scale = leaf->GetScale();
  const float rotation = leaf->GetRotation();
  const FPoint location = leaf->GetLocation();
  CWidget* handled = nullptr;
  EXPECT_EQ(CKV3FrisketManager::OnFrisketGesture(manager.get(), leaf, handled, {1, 1}, nullptr, 0),
            kStatusOk);
  EXPECT_EQ(handled, nullptr);
  engine.ids.clear();
  GestureRecord start;
  ASSERT_EQ(CKV3FrisketManager::OnFrisketGesture(manager.get(), leaf, handled, {1, 1}, &start, 0),
            kStatusOk);
  EXPECT_EQ(handled, leaf);
  EXPECT_EQ(leaf->GetInteractive(), 1u);
  struct Row {
    float scale, rotation, dx, dy;
  };
  // Each step measured from the gesture's start, not from the step before.
  const Row rows[] = {{1.5f, 0.1f, 10.0f, 0.0f}, {2.0f, 0.1f, 30.0f, -20.0f}};
  for (const Row& row : rows) {
    GestureRecord g;
    g.scale = row.scale;
    g.rotation = row.rotation;
    g.dx = row.dx;
    g.dy = row.dy;
    ASSERT_EQ(CKV3FrisketManager::OnFrisketGesture(manager.get(), leaf, handled, {1, 1}, &g, 1),
              kStatusOk);
    EXPECT_NEAR(leaf->GetScale(), scale * row.scale, 1e-5);
    float want = rotation - row.rotation;
    if (want < 0) want += 1.0f;
    EXPECT_NEAR(leaf->GetRotation(), want, 1e-5);
  }
  GestureRecord last;
  last.scale = 2.0f;
  last.rotation = 0.1f;
  last.dx = 30.0f;
  last.dy = -20.0f;
  ASSERT_EQ(CKV3FrisketManager::OnFrisketGesture(manager.get(), leaf, handled, {1, 1}, &last, 2),
            kStatusOk);
  EXPECT_EQ(leaf->GetInteractive(), 0u);
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);
  // The pin is at the stencil's centre, so turning and scaling about it leave the location,
  // and the translation moves it, from where the gesture began.
  EXPECT_EQ(leaf->GetLocation(), (FPoint{location.x + 30.0f, location.y - 20.0f}));
}

}  // namespace frisket_track_test

namespace frisket_track_test {

// The menu as the interface would show it, noted.
class MenuHost final : public StencilUiHost {
 public:
  gCStatus ShowMenu(uint32_t menuId, const gCArray<uint32_t>& checked,
                    const gCArray<uint32_t>& disabled, CFrisketWidget* owner, IPoint) override {
    menus.push_back(menuId);
    ticked.assign(checked.begin(), checked.end());
    greyed.assign(disabled.begin(), disabled.end());
    shownFor = owner;
    return kStatusOk;
  }
  std::vector<uint32_t> menus, ticked, greyed;
  CFrisketWidget* shownFor = nullptr;
};

// Removal as the UI manager runs the command.
class RemovingHost final : public UiHost {
 public:
  uint32_t HandleCommand(uint32_t id, void* parameters, gCCmdTarget*) override {
    if (id == 0xB2DFA1B8u && stencils)
      (void)stencils->HandleMessage(kMsgFrisketRemove, 0, reinterpret_cast<uint64_t>(parameters),
                                    1);
    return 0;
  }
  CKV3FrisketManager* stencils = nullptr;
};

class FrisketRightPress : public FrisketTrack {
 protected:
  void SetUp() override {
    FrisketTrack::SetUp();
    SetStencilUiHost(&menu);
    removing.stencils = manager.get();
    SetUiHost(&removing);
    app->right = true;
  }
  void TearDown() override {
    SetUiHost(nullptr);
    SetStencilUiHost(nullptr);
    FrisketTrack::TearDown();
  }
  gCStatus RightDrag(CFrisketWidget* s, IPoint from, std::vector<IPoint> path, CWidget** taken) {
    app->pointer = from;
    app->path = std::move(path);
    app->step = 0;
    CWidget* handled = nullptr;
    const IRect r = s->GetContentBounds();
    const gCStatus status = CKV3FrisketManager::OnFrisketRightPressed(
        manager.get(), s, handled, {from.x - r.left, from.y - r.top});
    if (taken) *taken = handled;
    return status;
  }
  MenuHost menu;
  RemovingHost removing;
};

TEST_F(FrisketRightPress, AClickShowsTheMenuWithItsTicksAndGreyedItems) {
  const IPoint at = PinOnScreen(leaf);
  const FPoint location = leaf->GetLocation();
  CWidget* taken = nullptr;
  // Four pixels are still a click.
  EXPECT_EQ(RightDrag(leaf, at, {{at.x + 4, at.y - 4}}, &taken), kStatusOk);
  EXPECT_EQ(taken, leaf);
  EXPECT_EQ(leaf->GetLocation(), location);
  ASSERT_EQ(menu.menus, (std::vector<uint32_t>{kFrisketMenu}));
  EXPECT_EQ(menu.ticked, (std::vector<uint32_t>{3000000350u}));
  EXPECT_TRUE(menu.greyed.empty());
  EXPECT_EQ(menu.shownFor, leaf);
  // A hidden ruler in mode 2, inches and millimetres.
  IPoint where{600, 450};
  CFrisketWidget* ruler = manager->AddFrisket(nullptr, 1, 2, where, gCString());
  ASSERT_NE(ruler, nullptr);
  ruler->SetUnits(1, 2);
  ASSERT_EQ(ruler->Show(0, 0, 0), kStatusOk);
  EXPECT_EQ(manager->ShowFrisketMenu(ruler, {0, 0}), kStatusOk);
  EXPECT_EQ(menu.menus.back(), kRulerMenu);
  EXPECT_EQ(menu.ticked,
            (std::vector<uint32_t>{3000000358u, 3000000351u, 3000000719u, 3000000725u}));
  EXPECT_EQ(menu.greyed, (std::vector<uint32_t>{3000000354u, 3000000355u}));
  // Without the interface's menus: 24.
  SetStencilUiHost(nullptr);
  EXPECT_EQ(RightDrag(leaf, at, {at}, nullptr), kStatusCreateFailed);
}

TEST_F(FrisketRightPress, FivePixelsDragFromWhereTheDragBegins) {
  const IPoint at = PinOnScreen(leaf);
  const FPoint location = leaf->GetLocation();
  engine.ids.clear();
  EXPECT_EQ(RightDrag(leaf, at, {{at.x + 5, at.y}, {at.x + 25, at.y + 10}}, nullptr), kStatusOk);
  EXPECT_TRUE(menu.menus.empty());
  // Measured from the point where it began: 20 across and 10 down.
  EXPECT_EQ(leaf->GetLocation(), (FPoint{location.x + 20, location.y + 10}));
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);
  app->control = true;
  const float scale = leaf->GetScale();
  EXPECT_EQ(RightDrag(leaf, at, {{at.x + 10, at.y}, {at.x + 110, at.y}}, nullptr), kStatusOk);
  EXPECT_NEAR(leaf->GetScale(), scale + 0.1f, 1e-4);
}

// The slack is measured from the press: a pointer that had gone five pixels on before the
// press was taken drags, though it moves no further.
TEST_F(FrisketRightPress, TheSlackIsMeasuredFromThePressNotFromThePointerWhenTaken) {
  const IPoint at = PinOnScreen(leaf);
  const IRect r = leaf->GetContentBounds();
  app->pointer = {at.x + 5, at.y};
  app->path = {{at.x + 5, at.y}, {at.x + 5, at.y}};
  app->step = 0;
  engine.ids.clear();
  CWidget* handled = nullptr;
  EXPECT_EQ(CKV3FrisketManager::OnFrisketRightPressed(manager.get(), leaf, handled,
                                                      {at.x - r.left, at.y - r.top}),
            kStatusOk);
  EXPECT_EQ(handled, leaf);
  EXPECT_TRUE(menu.menus.empty());
  EXPECT_EQ(engine.Count(kMsgFrisketBeforeChange), 1);
}

TEST_F(FrisketRightPress, ControlShiftRemovesAndAStrokeKeepsThePress) {
  const IPoint at = PinOnScreen(leaf);
  canvas->SetStrokeActive(1);
  CWidget* taken = nullptr;
  EXPECT_EQ(RightDrag(leaf, at, {at}, &taken), kStatusOk);
  EXPECT_EQ(taken, nullptr);
  EXPECT_TRUE(menu.menus.empty());
  canvas->SetStrokeActive(0);
  app->control = true;
  app->shift = true;
  EXPECT_EQ(RightDrag(leaf, at, {{at.x + 8, at.y}, {at.x + 12, at.y}, {at.x + 20, at.y}}, &taken),
            kStatusOk);
  EXPECT_EQ(taken, leaf);
  EXPECT_EQ(manager->GetFrisketCount(), 0);
  EXPECT_TRUE(menu.menus.empty());
  leaf = nullptr;
}

}  // namespace frisket_track_test

namespace frisket_track_test {

class CursorHost final : public StencilUiHost {
 public:
  void UpdateCursor() override { ++updates; }
  int updates = 0;
};

// A stencil being placed asks for the cursor once as its press is taken, so the move cursor
// shows from the press on; a stencil already placed, or a press not taken, leaves the cursor
// to the heartbeat.
TEST_F(FrisketTrack, APressOnAStencilBeingPlacedUpdatesTheCursorOnce) {
  CursorHost cursor;
  SetStencilUiHost(&cursor);
  const IPoint at = PinOnScreen(leaf);
  struct Row {
    uint32_t placing;
    uint32_t tool;
    bool space;
    bool taken;
    int updates;
  };
  const Row rows[] = {{1, 4910, false, true, 1},
                      {0, 4910, false, true, 0},
                      {1, 0, true, true, 1},
                      {0, 0, true, true, 0},
                      {1, 4921, false, false, 0}};
  for (const Row& row : rows) {
    cursor.updates = 0;
    manager->SetPlacing(row.placing);
    engine.tool = row.tool;
    app->space = row.space;
    EXPECT_EQ(Drag(leaf, at, {at}) == leaf, row.taken) << row.placing << " " << row.tool;
    EXPECT_EQ(cursor.updates, row.updates) << row.placing << " " << row.tool << " " << row.space;
  }
  manager->SetPlacing(0);
  SetStencilUiHost(nullptr);
}

}  // namespace frisket_track_test
