// Presses on the manual clock: a short press clicks, one held past 250 ms runs the pod's context
// action; a horizontal drag on the tool pod sizes the tool; the event-driven phases decide alike.
#include "PodWorld.h"
#include "ui/controls/CKV3ScrollBar.h"

namespace {

using podtest::PodWorld;

class PodPresses : public PodWorld {
 protected:
  // Holds the press for `ms` of the manual clock (10 ms a tick), then releases.
  void Hold(uint32_t id, uint32_t ms) {
    uint32_t held = 0;
    // The button ticks once before it tells the manager of the press: the hold counts after it.
    PressPod(id, [this, ms, &held](int tick) {
      if (tick == 1 && ms > 0) return true;
      if (held >= ms) return false;
      Advance(10);
      held += 10;
      return true;
    });
  }
  // Drags the pointer by `dx` in steps of `step` pixels, one a tick, then releases.
  void Drag(uint32_t id, int32_t dx, int32_t step) {
    const IRect r = PodWidget(id)->GetContentBounds();
    const IPoint from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The button ticks once before it tells the manager of the press: moves start after it.
    PressPod(id, [this, from, dx, step](int tick) {
      const int32_t moved = (tick - 1) * step;
      if ((step > 0 && moved > dx) || (step < 0 && moved < dx)) return false;
      IPoint p{from.x + moved, from.y};
      root_->LocalToWindow(p);
      backend_.InjectPointerMove(p.x, p.y);
      Drain();
      return true;
    });
  }
};

TEST_F(PodPresses, ShortPressesClickAndLongOnesRunTheContextAction) {
  struct Case {
    uint32_t ms;
    bool click;
  };
  const Case cases[] = {{0, true}, {100, true}, {250, true}, {260, false}, {600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    Build();
    host_.commands.clear();
    Hold(pod_id::kColour, c.ms);
    // The colour pod's click opens its picker; its context action picks a floating colour.
    EXPECT_EQ(pods_->IsPanelOpen(pod_id::kColourPickerPane), c.click ? 1u : 0u);
    EXPECT_EQ(
        std::count(host_.commands.begin(), host_.commands.end(), pod_cmd::kTriggerFloatingColour),
        c.click ? 0 : 1);
    EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
    if (CKV3Pane* picker =
            dynamic_cast<CKV3Pane*>(host_.GetPanel(pod_id::kColourPickerPane, nullptr, 0, nullptr)))
      (void)picker->Close(0, 0, 0);
    pods_.reset();
    host_.panes.clear();
  }
}

TEST_F(PodPresses, ClicksRunEachPodsCommandWithTheManagerAsSender) {
  Build();
  struct Case {
    uint32_t pod;
    uint32_t command;
  };
  const Case cases[] = {
      {pod_id::kStencils, pod_cmd::kToggleStencilPanel},
      {pod_id::kStickers, pod_cmd::kToggleStickerPanel},
      {pod_id::kSettings, pod_cmd::kToggleSettingsPanel},
      {pod_id::kPresets, pod_cmd::kTogglePresetsPanel},
      {pod_id::kLayer, pod_cmd::kToggleLayerPanel},
      {pod_id::kRefs, pod_cmd::kToggleRefsPanel},
      {pod_id::kSamples, pod_cmd::kToggleSwatchPanel},
      // Without a tracing image and its panel shut, the trace pod loads one.
      {pod_id::kTrace, pod_cmd::kLoadTracingImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pod);
    host_.commands.clear();
    host_.senders.clear();
    Hold(c.pod, 50);
    ASSERT_EQ(host_.commands.size(), 1u);
    EXPECT_EQ(host_.commands[0], c.command);
    EXPECT_EQ(host_.senders[0], c.pod == pod_id::kTrace ? nullptr : pods_.get());
  }
  CImage tracing(10, 10);
  engine_.tracing = &tracing;
  host_.commands.clear();
  Hold(pod_id::kTrace, 50);
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{pod_cmd::kToggleTracePanel}));
  engine_.tracing = nullptr;
}

TEST_F(PodPresses, APopupThatCannotBeMadeReports24) {
  Build();
  host_.refuse = true;
  Hold(pod_id::kMenu, 50);
  EXPECT_EQ(host_.errors, (std::vector<uint32_t>{24u}));
}

TEST_F(PodPresses, ADragOnTheToolPodSizesTheTool) {
  struct Case {
    float start;
    int32_t dx;
    int32_t step;
    float sent;  // the last size sent; -1 for none
  };
  const Case cases[] = {
      {0.0f, 100, 10, 1.0f},  // 100 pixels raise the size by 1.0
      {0.5f, 100, 10, 1.0f},  // clamped
      {0.1f, 50, 5, 0.6f},   {0.5f, -30, -6, 0.2f}, {0.5f, 5, 1, -1.0f},  // 5 pixels is no drag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    Build();
    engine_.toolSize = c.start;
    engine_.heard.clear();
    Drag(pod_id::kTool, c.dx, c.step);
    const std::vector<float> sent = engine_.Values(pod_msg::kToolProperty);
    if (c.sent < 0.0f) {
      EXPECT_TRUE(sent.empty());
      // A short press that is no drag clicks: the tool picker opens.
      EXPECT_EQ(pods_->IsPanelOpen(pod_id::kToolPickerPane), 1u);
    } else {
      ASSERT_FALSE(sent.empty());
      EXPECT_NEAR(sent.back(), c.sent, 1e-5f);
      EXPECT_EQ(pods_->IsPanelOpen(pod_id::kToolPickerPane), 0u);
      // The pod shows what it sent.
      gCString shown;
      dynamic_cast<CTxWidget*>(pods_->FindPod(pod_id::kTool)->GetFace())->GetText(shown);
      EXPECT_EQ(shown, gCString::FromInt(RoundHalfAway(c.sent * 100.0f)).Concat(gCString(u"%")));
    }
    EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
    pods_.reset();
    host_.panes.clear();
  }
}

TEST_F(PodPresses, AFailingSizeSendEndsThePressWithItsCodeAndNoClick) {
  Build();
  engine_.sizeAnswer = 16;
  Drag(pod_id::kTool, 60, 10);
  EXPECT_EQ(engine_.Values(pod_msg::kToolProperty).size(), 1u);  // stopped at the first
  EXPECT_EQ(host_.errors, (std::vector<uint32_t>{16u}));
  EXPECT_EQ(pods_->IsPanelOpen(pod_id::kToolPickerPane), 0u);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
}

// Handled late, as on a busy machine: the pointer has moved on from the press before the press
// is handled, or on past the release before the loop sees the release. The size follows the
// button from where it went down to where it went up, 60 pixels in every case.
TEST_F(PodPresses, ADragHandledLateGoesFromWhereTheButtonWentDownToWhereItWentUp) {
  struct Case {
    int32_t movedOn;  // where the pointer is when the press is handled
    std::vector<int32_t> moves;
    int32_t after;  // where the pointer goes once the button is up, in the same tick
  };
  const Case cases[] = {
      {30, {45, 60}, 60},
      {0, {20, 40}, 90},
      {25, {}, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movedOn);
    SCOPED_TRACE(c.after);
    Build();
    engine_.toolSize = 0.2f;
    engine_.heard.clear();
    const IRect r = PodWidget(pod_id::kTool)->GetContentBounds();
    const IPoint at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    PointAt(at.x, at.y);
    auto moveTo = [&](int32_t dx) {
      IPoint p{at.x + dx, at.y};
      root_->LocalToWindow(p);
      backend_.InjectPointerMove(p.x, p.y);
    };
    backend_.InjectButton(plat::vk::LButton, true);
    moveTo(c.movedOn);
    size_t next = 0;
    bool down = true;
    const int start = app_->ticks;
    // The button ticks once before it tells the manager of the press: moves start after it.
    app_->onTick = [&](int tick) {
      if (!down || tick - start < 2) return;
      if (next < c.moves.size()) {
        moveTo(c.moves[next++]);
        return;
      }
      moveTo(60);
      backend_.InjectButton(plat::vk::LButton, false);
      moveTo(c.after);
      down = false;
    };
    Drain();
    CWidget* handledBy = nullptr;
    (void)root_->HandleLeftButtonDown(handledBy, at);
    app_->onTick = nullptr;
    if (down) backend_.InjectButton(plat::vk::LButton, false);
    Drain();
    EXPECT_FALSE(down) << "the press ended before its release";
    const std::vector<float> sent = engine_.Values(pod_msg::kToolProperty);
    ASSERT_FALSE(sent.empty());
    EXPECT_NEAR(sent.back(), 0.8f, 1e-5f);
    EXPECT_NEAR(engine_.toolSize, 0.8f, 1e-5f);
    EXPECT_EQ(pods_->IsPanelOpen(pod_id::kToolPickerPane), 0u);  // a drag is no click
    EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
    pods_.reset();
    host_.panes.clear();
  }
}

TEST_F(PodPresses, TheEventDrivenPhasesDecideAsTheHeldPressDoes) {
  Build();
  CKV3Pod* tool = pods_->FindPod(pod_id::kTool);
  CKV3Pod* colour = pods_->FindPod(pod_id::kColour);
  auto phase = [this](CKV3Pod* pod, int32_t x, uint32_t p) {
    ControlDragPhase record{x, 20, p};
    return pods_->HandleMessage(control_msg::kDragPhase, reinterpret_cast<uintptr_t>(pod),
                                reinterpret_cast<uintptr_t>(&record), 1);
  };
  // A drag of 100 pixels from 0.0: every phase after the start answers 2.
  engine_.toolSize = 0.0f;
  EXPECT_EQ(phase(tool, 10, 0), 0);
  EXPECT_EQ(phase(tool, 14, 1), 0);  // 4 pixels: not yet
  EXPECT_EQ(phase(tool, 60, 1), 2);
  EXPECT_EQ(phase(tool, 110, 1), 2);
  EXPECT_EQ(phase(tool, 110, 2), 2);
  const std::vector<float> sent = engine_.Values(pod_msg::kToolSize);
  ASSERT_FALSE(sent.empty());
  EXPECT_NEAR(sent.back(), 1.0f, 1e-5f);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
  // A colour pod hold: 250 ms clicks (0), longer runs the context action (2).
  EXPECT_EQ(phase(colour, 0, 0), 0);
  Advance(250);
  EXPECT_EQ(phase(colour, 0, 2), 0);
  host_.commands.clear();
  EXPECT_EQ(phase(colour, 0, 0), 0);
  Advance(251);
  EXPECT_EQ(phase(colour, 0, 2), 2);
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{pod_cmd::kTriggerFloatingColour}));
}

TEST_F(PodPresses, ARightClickRunsTheContextAction) {
  Build();
  host_.commands.clear();
  IPoint at{};
  (void)pods_->HandleMessage(control_msg::kRightClick,
                             reinterpret_cast<uintptr_t>(pods_->FindPod(pod_id::kColour)),
                             reinterpret_cast<uintptr_t>(&at), 1);
  EXPECT_EQ(host_.commands, (std::vector<uint32_t>{pod_cmd::kTriggerFloatingColour}));
  // The colour record goes with its last value set to 1.0.
  // A message from something that is no pod of the manager changes nothing.
  CKV3Pod stranger;
  EXPECT_EQ(pods_->HandleMessage(control_msg::kRightClick, reinterpret_cast<uintptr_t>(&stranger),
                                 reinterpret_cast<uintptr_t>(&at), 1),
            0);
  EXPECT_EQ(host_.commands.size(), 1u);
}

}  // namespace
