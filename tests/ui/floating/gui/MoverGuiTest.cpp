// The canvas mover, the symmetry puck and the tool tip in the real window over the real engine,
// driven at the X server: the dial dragged a quarter round turns the canvas a quarter, the pan
// handle dragged moves the view, the puck dragged moves the symmetry centre, and a button's tip
// opens beside the pointer and closes after a 5-pixel move; the point input pane answers Enter
// and Escape typed into its width field.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV4PointInputSetup.h"
#include "ui/controls/ToolTipTracker.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"
#include "ui/floating/mover/CKV3ToolTip.h"
#include "ui/floating/mover/CKV4PointInputPane.h"
#include "ui/floating/mover/CKV4SymmetryPuck.h"
#include "ui/floating/mover/CanvasMoverHost.h"
#include "ui/floating/mover/CanvasMoverIds.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace movergui {
namespace {

// The UI manager's tip as the controls reach it: one tool-tip pane, made on the first request.
class TipHost final : public UiHost {
 public:
  gCStatus ShowToolTip(const gCString& text) override {
    if (text.Left(2) == u"%%") return kStatusOk;
    if (!tip) {
      tip = std::make_unique<CKV3ToolTip>();
      createStatus = tip->Create(nullptr, nullptr, 0);
      if (createStatus != kStatusOk) {
        tip.reset();
        return kStatusOk;
      }
    }
    if (tip->GetTransformWidget()->IsVisible() != 0) {
      tip->SetToolTipText(text);
      return kStatusOk;
    }
    gCString shown(text);
    ++shownCount;
    return tip->Open(0, 1, reinterpret_cast<uint64_t>(&shown), nullptr);
  }
  uint32_t GetToolTipDelay() const override { return 150; }
  std::unique_ptr<CKV3ToolTip> tip;
  int shownCount = 0;
  gCStatus createStatus = 0;
};

class QuietEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus, const gCString&) override {}
};

class MoverSymmetry final : public CanvasMoverHost {
 public:
  CPaintSymmetryManager* GetSymmetry() override { return symmetry; }
  CPaintSymmetryManager* symmetry = nullptr;
};

class MoverGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    SetUiHost(&tips_);
    RegisterBrushTools();
    SetEngineHost(&engineHost_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    symmetry_.symmetry = dynamic_cast<CPaintSymmetryManager*>(&engine_->GetSymmetry());
    SetCanvasMoverHost(&symmetry_);
  }
  void RemoveTargets() override {
    puck_.reset();
    mover_.reset();
    tips_.tip.reset();
    ResetToolTipTracker();
    SetCanvasMoverHost(nullptr);
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    SetUiHost(nullptr);
  }
  // The canvas on a view over the whole window, a painting of 300 x 200, and the mover.
  void StartPainting() {
    view_ = new CWidget();
    view_->SetId(kCanvasViewWidgetId);
    (void)view_->SetSize(panegui::kPaneGuiWidth, panegui::kPaneGuiHeight, 0);
    view_->SetVisible(1, 0);
    ASSERT_EQ(root_->AddChild(view_, 0), 0u);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(view_), kStatusOk);
    CProjectInfo painting(300, 200, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
              0);
    mover_ = std::make_unique<CKV3CanvasMoverPane>();
    ASSERT_EQ(mover_->Create(nullptr, root_, 0), 0u);
    ASSERT_EQ(mover_->Open(0, 1, 0, nullptr), 0u);
    ASSERT_EQ(mover_->GetTransformWidget()->SetCentre({110.0f, 200.0f}, 1, 0), 0u);
    ASSERT_TRUE(Shown(*mover_));
  }
  // A held drag through the points, a few ticks apart, then the release.
  void DragThrough(IPoint from, const std::vector<IPoint>& path) {
    x_.MoveTo(from.x, from.y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    const int start = app_->ticks;
    const int end = start + 6 * static_cast<int>(path.size()) + 12;
    app_->onTick = [&, start, end](int tick) {
      for (size_t i = 0; i < path.size(); ++i)
        if (tick == start + 6 * static_cast<int>(i + 1)) x_.MoveTo(path[i].x, path[i].y);
      if (tick == end) x_.Button(1, false);
    };
    x_.Button(1, true);
    ASSERT_TRUE(PumpUntil([&] { return app_->ticks >= end; }));
    (void)PumpUntil([] { return false; }, 200'000);
    app_->onTick = nullptr;
  }
  CWidget* MoverWidget(uint32_t id) { return mover_->GetRootWidget()->FindChildById(id); }
  // The pointer rests on the control and the tip is asked for, as the controls' tracker asks
  // once the delay is over; `at` is the control's middle on the screen.
  void ShowTipOver(CKV2Control* control, IPoint* at) {
    ASSERT_NE(control, nullptr);
    *at = ScreenPoint(*mover_, control->GetWidget());
    x_.MoveTo(at->x, at->y);
    plat::SleepMs(50);
    (void)PumpUntil([] { return false; }, 100'000);
    ASSERT_EQ(GetUiHost()->ShowToolTip(control->GetLabel()), kStatusOk);
    ASSERT_TRUE(tips_.tip != nullptr) << "the tip was made: " << tips_.createStatus;
    ASSERT_TRUE(tips_.tip->IsShown());
  }

  TipHost tips_;
  QuietEngineHost engineHost_;
  MoverSymmetry symmetry_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget* view_ = nullptr;
  std::unique_ptr<CKV3CanvasMoverPane> mover_;
  std::unique_ptr<CKV4SymmetryPuck> puck_;
};

TEST_F(MoverGui, TurningTheDialAQuarterRoundTurnsTheCanvas) {
  StartPainting();
  CImWidget* dial = mover_->GetDial();
  ASSERT_NE(dial, nullptr);
  IPoint c = ScreenPoint(*mover_, dial);
  // The dial's own centre, found where the pointer lands in its pixels.
  x_.MoveTo(c.x, c.y);
  plat::SleepMs(50);
  (void)PumpUntil([] { return false; }, 100'000);
  IPoint local{};
  app_->GetPointerPosition(local);
  dial->WindowToLocal(local);
  c.x += (dial->GetWidth() - 1) / 2 - local.x;
  c.y += (dial->GetHeight() - 1) / 2 - local.y;
  const int32_t r = dial->GetWidth() * 43 / 100;
  // From 3 o'clock clockwise to 6 o'clock.
  std::vector<IPoint> path;
  for (int k = 1; k <= 6; ++k) {
    const double a = k * 3.14159265 / 12.0;
    path.push_back({c.x + static_cast<int32_t>(std::lround(r * std::cos(a))),
                    c.y + static_cast<int32_t>(std::lround(r * std::sin(a)))});
  }
  DragThrough({c.x + r, c.y}, path);
  EXPECT_NEAR(engine_->GetCanvas()->GetRotation(), 0.25f, 0.02f);
}

TEST_F(MoverGui, DraggingThePanHandleMovesTheView) {
  StartPainting();
  const IRect before = engine_->GetCanvas()->GetViewRect();
  const IPoint at = ScreenPoint(*mover_, MoverWidget(mover_ids::kPanHandle));
  DragThrough(at, {{at.x + 10, at.y}, {at.x + 30, at.y - 12}, {at.x + 40, at.y - 20}});
  const IRect after = engine_->GetCanvas()->GetViewRect();
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, -20);
}

TEST_F(MoverGui, DraggingThePuckMovesTheSymmetryCentre) {
  StartPainting();
  ASSERT_EQ(mover_->Close(0, 1, 0), 0u);
  ASSERT_NE(symmetry_.symmetry, nullptr);
  symmetry_.symmetry->SetActive(1, 0);
  puck_ = std::make_unique<CKV4SymmetryPuck>();
  ASSERT_EQ(puck_->Create(nullptr, root_, 0), 0u);
  ASSERT_EQ(puck_->Open(0, 1, 0, nullptr), 0u);
  ASSERT_TRUE(Shown(*puck_));
  const FPoint before = symmetry_.symmetry->GetCentre();
  const IPoint at = ScreenPoint(*puck_, puck_->FindPuckControl()->GetWidget());
  DragThrough(at, {{at.x + 10, at.y + 5}, {at.x + 40, at.y + 20}, {at.x + 60, at.y + 30}});
  const FPoint after = symmetry_.symmetry->GetCentre();
  const float zoom = engine_->GetCanvas()->GetZoom();
  EXPECT_NEAR((after.x - before.x) * 300.0f * zoom, 60.0f, 2.0f);
  EXPECT_NEAR((after.y - before.y) * 200.0f * zoom, 30.0f, 2.0f);
  // The puck lands under the released pointer.
  const IPoint landed = ScreenPoint(*puck_, puck_->FindPuckControl()->GetWidget());
  EXPECT_NEAR(landed.x, at.x + 60, 2);
  EXPECT_NEAR(landed.y, at.y + 30, 2);
  // An animated place glides there on the window's own heartbeats.
  ASSERT_EQ(puck_->PlacePuck(1, &before, nullptr), 0u);
  EXPECT_TRUE(puck_->IsGliding());
  EXPECT_TRUE(PumpUntil([&] { return !puck_->IsGliding(); }));
  const IPoint home = ScreenPoint(*puck_, puck_->FindPuckControl()->GetWidget());
  EXPECT_NEAR(home.x, at.x, 2);
  EXPECT_NEAR(home.y, at.y, 2);
}

TEST_F(MoverGui, AButtonsTipShowsAtThePointerAndFivePixelsCloseIt) {
  StartPainting();
  IPoint at{};
  ASSERT_NO_FATAL_FAILURE(ShowTipOver(mover_->FindControl(mover_ids::kTurn90), &at));
  gCString text;
  tips_.tip->GetTextChild()->GetText(text);
  EXPECT_EQ(std::u16string(text.Text()), u"Turn the canvas to 90°");
  // The tip's window opens beside the pointer.
  plat::Rect frame;
  ASSERT_TRUE(backend_->GetFrameRect(tips_.tip->GetPaletteWindow()->GetHandle(), frame));
  EXPECT_NEAR(frame.x, at.x, 2);
  EXPECT_NEAR(frame.y, at.y, 2);
  // As the main backdrop's heartbeat runs it, the tip watches the pointer.
  x_.MoveTo(at.x + 3, at.y + 3);
  (void)PumpUntil(
      [&] {
        (void)CKV3ToolTip::Track(tips_.tip.get(), nullptr);
        return false;
      },
      150'000);
  EXPECT_TRUE(tips_.tip->IsShown()) << "3 pixels keep it";
  x_.MoveTo(at.x + 7, at.y);
  EXPECT_TRUE(PumpUntil([&] {
    (void)CKV3ToolTip::Track(tips_.tip.get(), nullptr);
    return !tips_.tip->IsShown();
  }));
}

// A press on a shown tip's own pixels, the pointer gone 8 pixels into it before the tip hears of
// the move, belongs to the button under it: the button turns the canvas and the tip closes.
TEST_F(MoverGui, APressOnAShownTipReachesTheButtonUnderIt) {
  StartPainting();
  IPoint at{};
  ASSERT_NO_FATAL_FAILURE(ShowTipOver(mover_->FindControl(mover_ids::kTurn90), &at));
  CPaletteWindow* window = tips_.tip->GetPaletteWindow();
  ASSERT_NE(window, nullptr);
  (void)PumpUntil([] { return false; }, 100'000);
  IPoint origin{};
  window->ClientToScreen(origin);
  const IPoint press{at.x + 8, at.y + 8};
  ASSERT_TRUE(window->IsOpaqueAt({press.x - origin.x, press.y - origin.y}))
      << "the press lands on the tip's own pixels";
  const float before = engine_->GetCanvas()->GetRotation();
  x_.MoveTo(press.x, press.y);
  x_.Button(1, true);
  x_.Button(1, false);
  EXPECT_TRUE(PumpUntil([&] { return engine_->GetCanvas()->GetRotation() != before; }))
      << "the button under the tip took the click";
  EXPECT_NEAR(engine_->GetCanvas()->GetRotation(), 0.25f, 0.02f);
  EXPECT_TRUE(PumpUntil([&] {
    (void)CKV3ToolTip::Track(tips_.tip.get(), nullptr);
    return !tips_.tip->IsShown();
  })) << "the tip closed";
}

// The point input pane's answers as its owner hears them: the two values of each.
class PointAnswers final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == point_input_ids::kMsgValues && b != 0)
      widths.push_back(reinterpret_cast<const int32_t*>(b)[0]);
    return 0;
  }
  std::vector<int32_t> widths;
};

// Typed at the X server into the width field, which has the keyboard when the pane opens:
// Return takes the typed width and answers as OK does, Escape closes with no answer.
TEST_F(MoverGui, ReturnAndEscapeTypedInThePointInputsFieldAnswerIt) {
  for (const char* key : {"Return", "Escape"}) {
    SCOPED_TRACE(key);
    PointAnswers answers;
    CKV4PointInputPane pane;
    pane.destroyWhenClosed = 0;
    ASSERT_EQ(pane.Create(&answers, root_, 0), 0u);
    CKV4PointInputSetup setup(IPoint{-1, -1});
    ASSERT_TRUE(setup.xyMeasure);
    setup.xyMeasure->width = 300;
    setup.xyMeasure->height = 200;
    setup.xyMeasure->maxWidth = setup.xyMeasure->maxHeight = 4000;
    ASSERT_EQ(pane.Open(0, 1, reinterpret_cast<uint64_t>(&setup), &answers), 0u);
    ASSERT_TRUE(Shown(pane));
    for (const char* digit : {"6", "4", "0"}) Press(digit);
    Press(key);
    EXPECT_TRUE(PumpUntil([&] { return pane.open == 0; })) << "the pane stayed open";
    if (std::string(key) == "Return") {
      EXPECT_EQ(answers.widths, std::vector<int32_t>{640});
    } else {
      EXPECT_TRUE(answers.widths.empty());
    }
    (void)pane.Close(0, 0, 0);
  }
}

}  // namespace
}  // namespace movergui
