// The held-press interaction driven by pen states injected into the headless backend on the
// manual clock: each pass of the loop moves the pointer on and presses or lets go of keys.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "SelectionToolTestSupport.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionInteraction.h"
#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/shell/CApp.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/Message.h"
#include "platform/headless/HeadlessBackend.h"

namespace seltooltest {
namespace {

class DragApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
  // The interaction flushes the mouse messages once a pass: the script moves on from here.
  void FlushMouseMessages() override {
    if (betweenPasses) betweenPasses();
  }
  uint32_t IsQuitting() override { return quitting ? 1u : 0u; }
  std::function<void()> betweenPasses;
  bool quitting = false;
};

// The interface's command table as far as the tool needs it: "Deselect All" deselects.
class DeselectingInterface final : public CanvasInterfaceHost {
 public:
  void UpdateCursorForDrag(CWidget*) override {}
  bool HasOutlinePoints() override { return false; }
  void CloseOutline() override {}
  void ShowCanvasMenu(CWidget*, IPoint) override {}
  gCStatus RunCommand(uint32_t command, void*) override {
    commands.push_back(command);
    return command == 0xB2DFA119u ? SelectionDeselectAll(canvas) : kStatusOk;
  }
  CCanvas* canvas = nullptr;
  std::vector<uint32_t> commands;
};

// One pass of the loop: the pointer goes to `at`, the keys change, then the next pass.
struct Step {
  IPoint at;
  std::vector<std::pair<uint32_t, bool>> keys = {};
};

class SelectionInteraction : public testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    plat::SetManualClock(true, 5'000'000);
    app_ = std::make_unique<DragApp>();
    stand_ = std::make_unique<ToolStand>(48, 36);
    stand_->p.Place(1.0f, 0.0f, IPoint{0, 0});  // root view pixels are canvas pixels
    interface_.canvas = &stand_->p.canvas;
    SetCanvasInterfaceHost(&interface_);
    SetContentScriptRecorder(&recorder_);
  }
  void TearDown() override {
    SetContentScriptRecorder(nullptr);
    SetCanvasInterfaceHost(nullptr);
    for (uint32_t key : {plat::vk::Shift, plat::vk::Menu, plat::vk::Space, plat::vk::Escape})
      backend_.InjectKey(key, false);
    for (uint32_t button : {plat::vk::LButton, plat::vk::RButton})
      backend_.InjectButton(button, false);
    stand_.reset();
    app_.reset();
    plat::SetManualClock(false);
    plat::SetActiveBackend(nullptr);
  }

  // A press at `at` with `held` keys down, the steps walked, then the release where the last
  // step left the pointer. `since` are keys pressed (true) or let go after the press and
  // reported before the interaction took it.
  gCStatus Drag(IPoint at, std::vector<Step> steps, std::vector<uint32_t> held = {},
                const std::vector<std::pair<uint32_t, bool>>& since = {}) {
    for (uint32_t key : held) backend_.InjectKey(key, true);
    backend_.InjectPointerMove(at.x, at.y);
    backend_.InjectButton(plat::vk::LButton, true);
    TakeKeyMessages();
    for (auto [key, down] : since) backend_.InjectKey(key, down);
    app_->betweenPasses = [this, steps, next = size_t{0}]() mutable {
      plat::AdvanceManualClock(10'000);
      if (next < steps.size()) {
        backend_.InjectPointerMove(steps[next].at.x, steps[next].at.y);
        for (auto [key, down] : steps[next].keys) backend_.InjectKey(key, down);
        ++next;
      } else {
        backend_.InjectButton(plat::vk::LButton, false);
      }
    };
    const gCStatus status = RunSelectionInteraction(&Tool());
    for (uint32_t key : held) backend_.InjectKey(key, false);
    for (auto [key, down] : since) backend_.InjectKey(key, false);
    return status;
  }
  // No window has the focus here, so the injected keys post nothing: the messages a window
  // would have had, with Shift and Alt as they are now, are taken as the program takes them.
  void TakeKeyMessages() {
    for (uint32_t key : {plat::vk::Shift, plat::vk::Menu})
      backend_.Queue().Post(plat::Message{
          0, backend_.IsKeyDown(key) ? plat::msg::KeyDown : plat::msg::KeyUp, key, 0, nullptr});
    plat::Message m;
    while (backend_.PeekMessage(m)) {
    }
  }
  gCStatus Click(IPoint at) { return Drag(at, {}); }
  // A fresh painting and tool for the next case of a table.
  void Reset() {
    for (uint32_t key : {plat::vk::Shift, plat::vk::Menu, plat::vk::Space, plat::vk::Escape})
      backend_.InjectKey(key, false);
    stand_ = std::make_unique<ToolStand>(48, 36);
    stand_->p.Place(1.0f, 0.0f, IPoint{0, 0});
    interface_.canvas = &stand_->p.canvas;
    recorder_.lines.clear();
  }
  void Hover(IPoint at) {
    backend_.InjectPointerMove(at.x, at.y);
    (void)UpdatePolygonRubberBand(&Tool(), &stand_->p.canvas);
  }
  // The mask of a selected canvas rectangle [l, r) x [t, b), the rest protected.
  void SelectRect(int32_t l, int32_t t, int32_t r, int32_t b) {
    stand_->p.FillUpper([=](int32_t x, int32_t y) -> uint8_t {
      return x >= l && x < r && y >= t && y < b ? 0 : 255;
    });
    stand_->p.canvas.SetSelectionOn(1);
  }
  // Whether the mask is that rectangle selected (within `slack` of m: a polygon's top row keeps
  // the samples on its level top edge outside).
  ::testing::AssertionResult IsRect(int32_t l, int32_t t, int32_t r, int32_t b, int32_t slack = 0) {
    for (int32_t y = 0; y < 36; ++y)
      for (int32_t x = 0; x < 48; ++x) {
        const uint8_t want = x >= l && x < r && y >= t && y < b ? 0 : 255;
        if (std::abs(stand_->M(x, y) - want) > slack)
          return ::testing::AssertionFailure()
                 << "m " << int{stand_->M(x, y)} << " at " << x << "," << y;
      }
    return ::testing::AssertionSuccess();
  }
  CSelectionTool& Tool() { return stand_->tool; }

  plat::HeadlessBackend backend_;
  std::unique_ptr<DragApp> app_;
  std::unique_ptr<ToolStand> stand_;
  DeselectingInterface interface_;
  RecordingRecorder recorder_;
};

TEST_F(SelectionInteraction, RectangleWithSpaceShiftAndAlt) {
  struct Case {
    const char* name;
    IPoint press;
    std::vector<Step> steps;
    int32_t l, t, r, b;
  };
  const uint32_t shift = plat::vk::Shift, alt = plat::vk::Menu, space = plat::vk::Space;
  const Case cases[] = {
      {"plain", {10, 10}, {{{20, 18}}, {{30, 25}}}, 10, 10, 30, 25},
      {"dragged up and left", {30, 25}, {{{10, 10}}}, 10, 10, 30, 25},
      {"Shift squares", {10, 10}, {{{30, 20}, {{shift, true}}}, {{30, 21}}}, 10, 10, 21, 21},
      {"Alt centres", {20, 20}, {{{25, 22}, {{alt, true}}}, {{30, 25}}}, 10, 15, 30, 25},
      {"Space moves",
       {10, 10},
       {{{20, 20}}, {{20, 20}, {{space, true}}}, {{25, 22}}},
       15,
       12,
       25,
       22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Tool().SetMode(kSelectRectangle);
    ASSERT_EQ(Drag(c.press, c.steps), kStatusOk);
    EXPECT_TRUE(IsRect(c.l, c.t, c.r, c.b));
    EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 0) << "the outline went";
    ASSERT_FALSE(recorder_.lines.empty());
    EXPECT_EQ(recorder_.lines.back(), "quad 0");
  }
}

TEST_F(SelectionInteraction, AQuitDuringTheDragDropsTheGestureAndKeepsTheSelection) {
  Tool().SetMode(kSelectRectangle);
  ASSERT_EQ(Drag({4, 4}, {{{20, 16}}}), kStatusOk);
  ASSERT_TRUE(IsRect(4, 4, 20, 16));
  const size_t recorded = recorder_.lines.size();
  // The program starts to quit while the next rectangle is being dragged.
  int passes = 0;
  app_->betweenPasses = nullptr;
  backend_.InjectPointerMove(30, 10);
  backend_.InjectButton(plat::vk::LButton, true);
  app_->betweenPasses = [&] {
    plat::AdvanceManualClock(10'000);
    backend_.InjectPointerMove(40 + passes, 30);
    if (++passes == 3) app_->quitting = true;
  };
  ASSERT_EQ(RunSelectionInteraction(&Tool()), kStatusOk);
  app_->quitting = false;
  EXPECT_EQ(passes, 3) << "no pass after the quit";
  EXPECT_TRUE(IsRect(4, 4, 20, 16)) << "nothing committed";
  EXPECT_EQ(recorder_.lines.size(), recorded);
  EXPECT_EQ(Tool().GetCombineMode(), kCombineReplace) << "the combine mode restored";
}

TEST_F(SelectionInteraction, EllipseWideAndTall) {
  Tool().SetMode(kSelectEllipse);
  ASSERT_EQ(Drag({4, 8}, {{{44, 28}}}), kStatusOk);
  EXPECT_FLOAT_EQ(recorder_.longRadius, 20.0f);
  EXPECT_FLOAT_EQ(recorder_.shortRadius, 10.0f);
  EXPECT_FLOAT_EQ(recorder_.rotation, 0.0f);  // wide: the long radius along x
  EXPECT_EQ(stand_->M(40, 18), 0);
  EXPECT_EQ(stand_->M(24, 4), 255);
  ASSERT_EQ(Drag({14, 0}, {{{34, 36}}}), kStatusOk);
  EXPECT_FLOAT_EQ(recorder_.longRadius, 18.0f);
  EXPECT_FLOAT_EQ(recorder_.shortRadius, 10.0f);
  EXPECT_NEAR(recorder_.rotation, -M_PI / 2, 1e-6);  // tall
  EXPECT_EQ(stand_->M(24, 3), 0);
  EXPECT_EQ(stand_->M(40, 18), 255);
}

TEST_F(SelectionInteraction, PolygonByClicksClosedOnItsFirstCorner) {
  Tool().SetMode(kSelectPolygon);
  // The first corner pressed and dragged to the second; then clicks, the pen hovering between.
  ASSERT_EQ(Drag({10, 10}, {{{30, 10}}}), kStatusOk);
  EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 3);
  Hover({30, 30});
  ASSERT_EQ(Click({30, 30}), kStatusOk);
  Hover({10, 30});
  ASSERT_EQ(Click({10, 30}), kStatusOk);
  EXPECT_TRUE(recorder_.lines.empty()) << "nothing committed yet";
  Hover({11, 11});
  ASSERT_EQ(Click({11, 11}), kStatusOk);
  ASSERT_EQ(recorder_.lines.size(), 1u);
  EXPECT_EQ(recorder_.lines[0], "polygon 0");
  EXPECT_TRUE(IsRect(10, 10, 30, 30, 16));
  // The level top edge's own sub-row stays out: 61439 >> 8 = 239 selected.
  EXPECT_EQ(stand_->M(20, 10), 16);
  EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 0);
}

TEST_F(SelectionInteraction, PolygonClosedByADoubleClick) {
  Tool().SetMode(kSelectPolygon);
  ASSERT_EQ(Drag({10, 10}, {{{30, 10}}}), kStatusOk);
  Hover({30, 30});
  ASSERT_EQ(Click({30, 30}), kStatusOk);
  Hover({10, 30});
  ASSERT_EQ(Click({10, 30}), kStatusOk);
  // The second click of the pair, within 500 ms and 4 pixels.
  plat::AdvanceManualClock(200'000);
  ASSERT_EQ(Click({11, 30}), kStatusOk);
  ASSERT_EQ(recorder_.lines.size(), 1u);
  EXPECT_TRUE(IsRect(10, 10, 30, 30, 16));
  // Too late: a click 600 ms after the last goes on with the polygon (away from the selection,
  // where a press would drag it).
  ASSERT_EQ(Drag({32, 2}, {{{46, 2}}}), kStatusOk);
  Hover({46, 16});
  ASSERT_EQ(Click({46, 16}), kStatusOk);
  Hover({32, 16});
  ASSERT_EQ(Click({32, 16}), kStatusOk);
  plat::AdvanceManualClock(600'000);
  Hover({33, 16});
  ASSERT_EQ(Click({33, 16}), kStatusOk);
  EXPECT_EQ(recorder_.lines.size(), 1u);
  EXPECT_GT(GetSelectionOutlineHost()->OutlinePointCount(), 4);
  // A mode change drops the half-drawn polygon.
  Tool().SetMode(kSelectRectangle);
  EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 0);
}

TEST_F(SelectionInteraction, LassoFollowsThePenAndCloses) {
  Tool().SetMode(kSelectLasso);
  ASSERT_EQ(Drag({10, 10}, {{{30, 10}}, {{30, 30}}, {{10, 30}}}), kStatusOk);
  ASSERT_EQ(recorder_.lines.size(), 1u);
  EXPECT_EQ(recorder_.polygon.size(), 5u);
  EXPECT_FLOAT_EQ(recorder_.polygon.back().x, 10.0f);
  EXPECT_TRUE(IsRect(10, 10, 30, 30, 16));
}

TEST_F(SelectionInteraction, EscapeAndTheSecondaryButtonCancel) {
  SelectRect(2, 2, 8, 8);
  const std::vector<uint16_t> before = stand_->p.Values();
  Tool().SetMode(kSelectLasso);
  ASSERT_EQ(Drag({20, 10}, {{{30, 10}}, {{30, 30}, {{plat::vk::Escape, true}}}, {{20, 30}}}),
            kStatusOk);
  EXPECT_EQ(stand_->p.Values(), before);
  EXPECT_TRUE(recorder_.lines.empty());
  EXPECT_TRUE(interface_.commands.empty());
  backend_.InjectKey(plat::vk::Escape, false);
  Tool().SetMode(kSelectRectangle);
  ASSERT_EQ(Drag({20, 10}, {{{30, 20}}, {{32, 22}}}), kStatusOk);  // a control: it commits
  EXPECT_FALSE(recorder_.lines.empty());
  recorder_.lines.clear();
  SelectRect(2, 2, 8, 8);
  backend_.InjectButton(plat::vk::RButton, true);
  ASSERT_EQ(Drag({20, 10}, {{{30, 20}}, {{32, 22}}}), kStatusOk);
  EXPECT_EQ(stand_->p.Values(), before);
  EXPECT_TRUE(recorder_.lines.empty());
}

TEST_F(SelectionInteraction, APressInsideDragsTheSelection) {
  SelectRect(10, 10, 20, 20);
  Tool().SetMode(kSelectRectangle);
  ASSERT_EQ(Drag({12, 12}, {{{15, 14}}, {{17, 15}}}), kStatusOk);
  EXPECT_TRUE(IsRect(15, 13, 25, 23));
  ASSERT_EQ(recorder_.lines.size(), 1u);
  EXPECT_EQ(recorder_.lines[0], "pan");
  EXPECT_FLOAT_EQ(recorder_.pan.x, 5.0f);
  EXPECT_FLOAT_EQ(recorder_.pan.y, 3.0f);
  EXPECT_EQ(GetSelectionDisplayState().dragOffset.x, 0) << "the drag offset is reset";
}

// Inside the selection means m below 127: a press on 126 drags the selection, one on 127 draws
// a new rectangle.
TEST_F(SelectionInteraction, APressIsInsideTheSelectionBelow127) {
  const struct {
    uint8_t m;
    const char* line;
  } cases[] = {{126, "pan"}, {127, "quad 0"}, {0, "pan"}, {255, "quad 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.m});
    Reset();
    stand_->p.FillUpper([m = c.m](int32_t, int32_t) -> uint8_t { return m; });
    stand_->p.canvas.SetSelectionOn(1);
    Tool().SetMode(kSelectRectangle);
    ASSERT_EQ(Drag({12, 12}, {{{15, 14}}, {{20, 18}}}), kStatusOk);
    ASSERT_EQ(recorder_.lines.size(), 1u);
    EXPECT_EQ(recorder_.lines[0], c.line);
  }
}

// A drag starts 4 view pixels from the press, measured straight: 3 pixels away, or 2 and 3 along
// the axes, is a click (which deselects); 4, or 3 and 3, draws the rectangle.
TEST_F(SelectionInteraction, ADragStartsFourPixelsFromThePress) {
  const struct {
    IPoint to;
    bool drawn;
  } cases[] = {
      {{13, 10}, false}, {{12, 13}, false}, {{14, 10}, true}, {{10, 14}, true}, {{13, 13}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y);
    Reset();
    SelectRect(30, 20, 40, 30);
    interface_.commands.clear();
    Tool().SetMode(kSelectRectangle);
    ASSERT_EQ(Drag({10, 10}, {{c.to}}), kStatusOk);
    EXPECT_EQ(recorder_.lines.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(interface_.commands.size(), c.drawn ? 0u : 1u) << "a click deselects";
  }
}

// The second click of a double click lands less than 4 view pixels from the first.
TEST_F(SelectionInteraction, ADoubleClickIsLessThanFourPixelsApart) {
  const struct {
    IPoint second;
    bool closed;
  } cases[] = {{{13, 30}, true}, {{12, 33}, true}, {{14, 30}, false}, {{10, 34}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.second.x << "," << c.second.y);
    Reset();
    Tool().SetMode(kSelectPolygon);
    ASSERT_EQ(Drag({10, 10}, {{{30, 10}}}), kStatusOk);
    Hover({30, 30});
    ASSERT_EQ(Click({30, 30}), kStatusOk);
    Hover({10, 30});
    ASSERT_EQ(Click({10, 30}), kStatusOk);
    plat::AdvanceManualClock(100'000);
    Hover(c.second);
    ASSERT_EQ(Click(c.second), kStatusOk);
    EXPECT_EQ(recorder_.lines.size(), c.closed ? 1u : 0u);
    if (!c.closed) {
      EXPECT_GT(GetSelectionOutlineHost()->OutlinePointCount(), 3) << "the polygon goes on";
    }
  }
  Tool().SetMode(kSelectRectangle);
}

TEST_F(SelectionInteraction, APlainClickDeselectsAndAModifiedOneDoesNothing) {
  for (IPoint at : {IPoint{12, 12}, IPoint{30, 30}}) {  // inside and outside the selection
    SelectRect(10, 10, 20, 20);
    interface_.commands.clear();
    ASSERT_EQ(Click(at), kStatusOk);
    ASSERT_EQ(interface_.commands.size(), 1u);
    EXPECT_EQ(stand_->p.canvas.GetSelectionOn(), 0u);
  }
  for (uint32_t key : {plat::vk::Shift, plat::vk::Menu}) {
    SelectRect(10, 10, 20, 20);
    const std::vector<uint16_t> before = stand_->p.Values();
    interface_.commands.clear();
    ASSERT_EQ(Drag({30, 30}, {}, {key}), kStatusOk);
    EXPECT_TRUE(interface_.commands.empty());
    EXPECT_EQ(stand_->p.Values(), before);
  }
}

TEST_F(SelectionInteraction, ModifierKeysChooseTheCombineModeWhileASelectionIsActive) {
  struct Case {
    std::vector<uint32_t> keys;
    uint32_t mode;
  };
  const Case cases[] = {{{plat::vk::Shift}, kCombineAdd},
                        {{plat::vk::Menu}, kCombineSubtract},
                        {{plat::vk::Shift, plat::vk::Menu}, kCombineIntersect}};
  for (const Case& c : cases) {
    SelectRect(10, 10, 20, 20);
    Tool().SetMode(kSelectRectangle);
    Tool().SetCombineMode(kCombineDifference);
    recorder_.lines.clear();
    // A rectangle overlapping the selection's right half; the keys stay held throughout.
    ASSERT_EQ(Drag({15, 12}, {{{25, 20}}, {{26, 18}}}, c.keys), kStatusOk);
    ASSERT_EQ(recorder_.lines.size(), 1u);
    EXPECT_EQ(recorder_.lines[0], "quad " + std::to_string(c.mode));
    EXPECT_EQ(Tool().GetCombineMode(), kCombineDifference) << "restored";
    const uint8_t both = stand_->M(17, 15), oldOnly = stand_->M(11, 15),
                  newOnly = stand_->M(22, 15);
    EXPECT_EQ(oldOnly, c.mode == kCombineIntersect ? 255 : 0);
    EXPECT_EQ(both, c.mode == kCombineAdd ? 0 : (c.mode == kCombineSubtract ? 255 : 0));
    EXPECT_EQ(newOnly, c.mode == kCombineAdd ? 0 : 255);
  }
  // Once the keys that chose the mode are let go, Shift squares the shape again.
  SelectRect(10, 10, 20, 20);
  recorder_.lines.clear();
  ASSERT_EQ(Drag({30, 5},
                 {{{40, 20}, {{plat::vk::Shift, false}}},
                  {{41, 21}, {{plat::vk::Shift, true}}},
                  {{45, 25}}},
                 {plat::vk::Shift}),
            kStatusOk);
  EXPECT_EQ(recorder_.lines.back(), "quad 1");
  EXPECT_FLOAT_EQ(recorder_.quad[3].x - recorder_.quad[0].x,
                  recorder_.quad[3].y - recorder_.quad[0].y);
  // Without an active selection the keys choose nothing.
  stand_->p.FillUpper([](int32_t, int32_t) { return 0; });
  stand_->p.canvas.SetSelectionOn(0);
  recorder_.lines.clear();
  ASSERT_EQ(Drag({5, 5}, {{{15, 9}}}, {plat::vk::Menu}), kStatusOk);
  EXPECT_EQ(recorder_.lines.back(), "quad 0");
}

// The keys held with the press choose the combine mode, though keys pressed or let go after it
// were reported before the interaction took it.
TEST_F(SelectionInteraction, TheKeysHeldWithThePressChooseTheModeNotThoseSince) {
  using plat::vk::Menu;
  using plat::vk::Shift;
  struct Case {
    const char* name;
    std::vector<uint32_t> held;
    std::vector<std::pair<uint32_t, bool>> since;
    uint32_t mode;
  };
  const Case cases[] = {
      {"shift held, let go since", {Shift}, {{Shift, false}}, kCombineAdd},
      {"shift pressed since", {}, {{Shift, true}}, kCombineDifference},
      {"alt held, let go since", {Menu}, {{Menu, false}}, kCombineSubtract},
      {"alt pressed since", {}, {{Menu, true}}, kCombineDifference},
      {"shift and alt held, alt let go since", {Shift, Menu}, {{Menu, false}}, kCombineIntersect},
      {"shift held, alt pressed since", {Shift}, {{Menu, true}}, kCombineAdd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    SelectRect(10, 10, 20, 20);
    Tool().SetMode(kSelectRectangle);
    Tool().SetCombineMode(kCombineDifference);
    ASSERT_EQ(Drag({15, 12}, {{{25, 20}}, {{26, 18}}}, c.held, c.since), kStatusOk);
    ASSERT_EQ(recorder_.lines.size(), 1u);
    EXPECT_EQ(recorder_.lines[0], "quad " + std::to_string(c.mode));
    EXPECT_EQ(Tool().GetCombineMode(), kCombineDifference) << "restored";
  }
}

// Two symmetry copies: only the main tool interacts.
class TwoCopies final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue*) override {}
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return 2; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return 0; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
};

TEST_F(SelectionInteraction, ASymmetryCloneDoesNothing) {
  TwoCopies copies;
  SetToolEngineHost(&copies);
  Tool().SetCloneIndex(1);
  const std::vector<uint16_t> before = stand_->p.Values();
  EXPECT_EQ(Drag({10, 10}, {{{30, 25}}}), kStatusOk);
  EXPECT_EQ(stand_->p.Values(), before);
  EXPECT_TRUE(recorder_.lines.empty());
  Tool().SetCloneIndex(0);
  SetToolEngineHost(nullptr);
}

TEST_F(SelectionInteraction, ThePenHandlerOfTheCanvasRunsTheInteraction) {
  SetCanvasContentHost(TheSelectionToolContent());
  stand_->p.canvas.SetCurrentTool(&Tool());
  Tool().SetHomeCanvas(nullptr);  // the canvas hands itself over for the press
  Tool().SetMode(kSelectRectangle);
  backend_.InjectPointerMove(10, 10);
  backend_.InjectButton(plat::vk::LButton, true);
  app_->betweenPasses = [this, next = 0]() mutable {
    if (next++ == 0)
      backend_.InjectPointerMove(30, 25);
    else
      backend_.InjectButton(plat::vk::LButton, false);
  };
  CWidget* handledBy = nullptr;
  EXPECT_EQ(CCanvas::OnViewLeftDown(&stand_->p.canvas, &stand_->p.view, handledBy, IPoint{10, 10}),
            kStatusOk);
  EXPECT_TRUE(IsRect(10, 10, 30, 25));
  SetCanvasContentHost(nullptr);
}

}  // namespace
}  // namespace seltooltest
