// The tool pod's pop-up on its packed tree: the button tables, the marked tool, the size label,
// the size drag on the preview (held and by events) and its prompt, the grey tint, and the
// modal stack left as it was on every way out.
#include <cmath>

#include "PickerWorld.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/pods/CKV3PodToolPicker.h"

namespace {

using pickertest::PickerWorld;
using ToolPicker = CKV3PodToolPicker;

class ToolPickerPane : public PickerWorld {
 protected:
  void TearDown() override {
    picker_.reset();
    PickerWorld::TearDown();
  }
  void Make() {
    picker_ = std::make_unique<ToolPicker>();
    ASSERT_EQ(picker_->Create(nullptr, container_, 0), 0u);
    ASSERT_EQ(picker_->Open(0, 1, 0, nullptr), 0u);
    CXFormWidget* t = picker_->GetTransformWidget();
    ASSERT_EQ(t->SetCentre({static_cast<float>(20 + t->GetWidth() / 2),
                            static_cast<float>(400 + t->GetHeight() / 2)},
                           1, 0),
              0u);
  }
  std::vector<uint32_t> Pressed() {
    std::vector<uint32_t> out;
    for (CKV2Control* c : picker_->Controls())
      if (c->GetControlId() == ToolPicker::kToolButton && c->GetState() == 1)
        out.push_back(static_cast<uint32_t>(c->GetWidget()->GetUserData(ToolPicker::kCommandKey)));
    return out;
  }
  gCString Label() {
    gCString text;
    picker_->GetSizeLabel()->GetText(text);
    return text;
  }
  // A held press on the preview at a local x, the pointer then at each x of `path` for a tick.
  int64_t DragPreview(int32_t x, std::vector<int32_t> path) {
    CWidget* preview = picker_->GetPreviewWidget();
    CKV2Control* control = picker_->FindControl(ToolPicker::kPreview);
    int64_t answer = 0;
    HoldAt(
        InWindow(preview, {x, 20}),
        [&](int tick) {
          if (tick > static_cast<int>(path.size())) return false;
          if (tick >= 1) MoveTo(InWindow(preview, {path[static_cast<size_t>(tick - 1)], 20}));
          return true;
        },
        [&] {
          IPoint point{x, 20};
          answer = picker_->HandleMessage(control_msg::kPress, reinterpret_cast<uintptr_t>(control),
                                          reinterpret_cast<uintptr_t>(&point), 1);
        });
    return answer;
  }
  int64_t Event(int32_t x, uint32_t phase) {
    ControlDragEvent event;
    const IPoint at = picker_->GetPreviewWidget()->GetPosition();
    event.point = {at.x + x, at.y + 20};  // in the preview's parent
    event.phase = phase;
    return picker_->HandleMessage(
        control_msg::kDragPhase,
        reinterpret_cast<uintptr_t>(picker_->FindControl(ToolPicker::kPreview)),
        reinterpret_cast<uintptr_t>(&event), 1);
  }
  int PromptsOpened() {
    int n = 0;
    for (uint32_t id : ui_.commands) n += id == 0xB2DFA199u ? 1 : 0;
    return n;
  }
  std::unique_ptr<ToolPicker> picker_;
};

TEST(ToolPickerTables, EveryButtonRunsItsToolAndShowsItsIcon) {
  struct Row {
    uint32_t widget, command, tool, icon;
  };
  const Row rows[] = {
      {109261, 0xB2DFA06F, 4900, 109240}, {109262, 0xB2DFA07E, 4916, 109241},
      {109263, 0xB2DFA071, 4905, 109242}, {109264, 0xB2DFA072, 4914, 109243},
      {109265, 0xB2DFA07F, 4917, 109244}, {109266, 0xB2DFA070, 4901, 109245},
      {109267, 0xB2DFA073, 4915, 109246}, {109268, 0xB2DFA076, 4904, 109247},
      {109269, 0xB2DFA07D, 4918, 109248}, {109270, 0xB2DFA07B, 4920, 109249},
      {109271, 0xB2DFA075, 4902, 109250}, {109272, 0xB2DFA085, 4923, 109251},
      {109273, 0xB2DFA079, 4906, 109252}, {109274, 0xB2DFA077, 4908, 109253},
      {109275, 0xB2DFA074, 4913, 109254}, {109276, 0xB2DFA083, 4922, 109255},
      {109277, 0xB2DFA080, 4910, 109256}, {109278, 0xB2DFA084, 4909, 109257},
      {109279, 0xB2DFA07C, 4921, 109258}, {109280, 0xB2DFA07A, 4919, 109259},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.widget);
    EXPECT_EQ(ToolPicker::CommandForButton(r.widget), r.command);
    EXPECT_EQ(ToolPicker::IconForCommand(r.command), r.icon);
    EXPECT_EQ(ToolIdToCommand(r.tool), r.command);
  }
  // Chalk, Rotate and Scale have no button and no icon; ids outside the table answer -1.
  for (uint32_t command : {0xB2DFA078u, 0xB2DFA081u, 0xB2DFA082u, 0u})
    EXPECT_EQ(ToolPicker::IconForCommand(command), -1);
  for (uint32_t widget : {109260u, 109281u, 109205u})
    EXPECT_EQ(ToolPicker::CommandForButton(widget), -1);
}

TEST_F(ToolPickerPane, ExactlyTheCurrentToolsButtonIsPressed) {
  engine_.toolId = 4916;  // watercolour
  Make();
  EXPECT_EQ(Pressed(), (std::vector<uint32_t>{0xB2DFA07Eu}));
  // The tool changes elsewhere.
  (void)picker_->HandleMessage(0xFF000034u, 0, 4905, 1);
  EXPECT_EQ(Pressed(), (std::vector<uint32_t>{0xB2DFA071u}));
  // Chalk has no button: none stays pressed.
  (void)picker_->HandleMessage(0xFF000034u, 0, 4903, 1);
  EXPECT_TRUE(Pressed().empty());
  // A tool button runs its command, with no sender and no parameter.
  ui_.commands.clear();
  CKV2Control* pencil = nullptr;
  for (CKV2Control* c : picker_->Controls())
    if (c->GetControlId() == ToolPicker::kToolButton &&
        c->GetWidget()->GetUserData(ToolPicker::kCommandKey) == 0xB2DFA070u)
      pencil = c;
  ASSERT_NE(pencil, nullptr);
  IPoint at{4, 4};
  (void)picker_->HandleMessage(control_msg::kClick, reinterpret_cast<uintptr_t>(pencil),
                               reinterpret_cast<uintptr_t>(&at), 1);
  ASSERT_EQ(ui_.commands.size(), 1u);
  EXPECT_EQ(ui_.commands[0], 0xB2DFA070u);
  EXPECT_EQ(ui_.senders[0], nullptr);
  EXPECT_EQ(ui_.lastParameters, nullptr);
}

TEST_F(ToolPickerPane, TheSizeLabelShowsPercentNeverBelowOne) {
  struct Case {
    float size;
    const char16_t* text;
  };
  const Case cases[] = {
      {0.5f, u"50%"}, {0.004f, u"1%"}, {0.0f, u"1%"}, {2.5f, u"250%"}, {0.125f, u"13%"}};
  Make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    engine_.toolSize = c.size;
    ASSERT_EQ(picker_->UpdateSizeLabel(-1.0f), 0u);
    EXPECT_EQ(Label(), gCString(c.text));
    EXPECT_EQ(picker_->GetSizeLabel()->IsVisible(), 1u);
  }
  // A tool without a size hides the label and ignores the preview.
  engine_.sizeVisible = 0;
  (void)picker_->HandleMessage(0xFF001056u, 0, 0, 1);
  EXPECT_EQ(picker_->GetSizeLabel()->IsVisible(), 0u);
  engine_.heard.clear();
  EXPECT_EQ(DragPreview(100, {100, 140, 180}), 2);
  EXPECT_EQ(engine_.Count(pod_msg::kToolProperty), 0);
  EXPECT_EQ(Event(100, 0), 2);
  EXPECT_EQ(Event(140, 1), 2);
  EXPECT_EQ(Event(140, 2), 2);
  EXPECT_EQ(engine_.Count(pod_msg::kToolProperty), 0);
  EXPECT_EQ(PromptsOpened(), 0);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

TEST_F(ToolPickerPane, ASideDragOnThePreviewChangesTheSizeOnePercentForTwoPixels) {
  engine_.toolSize = 0.5f;
  Make();
  // 3 pixels is still a click; 4 starts the drag with the anchor 3 pixels out; then 1 % per 2.
  EXPECT_EQ(DragPreview(100, {103, 104, 106, 111, 90}), 2);
  // 90 is 13 pixels back from the anchor at 103: halved in integers, 6 percent.
  const std::vector<float> sizes = engine_.Values(pod_msg::kToolProperty);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_FLOAT_EQ(sizes[0], 0.51f);
  EXPECT_FLOAT_EQ(sizes[1], 0.54f);
  EXPECT_FLOAT_EQ(sizes[2], 0.44f);
  EXPECT_EQ(engine_.Count(pod_msg::kToolSizeShown), 3);
  EXPECT_EQ(PromptsOpened(), 0);
  EXPECT_EQ(ModalWidgets().Count(), 0);
  // Dragged far the size stays in 0 .. 1.
  engine_.heard.clear();
  engine_.toolSize = 0.9f;
  (void)DragPreview(10, {20, 300});
  EXPECT_EQ(engine_.Values(pod_msg::kToolProperty).back(), 1.0f);
  engine_.heard.clear();
  engine_.toolSize = 0.1f;
  (void)DragPreview(300, {290, 0});
  EXPECT_EQ(engine_.Values(pod_msg::kToolProperty).back(), 0.0f);
}

// A pointer first seen far past the dead zone (a quick flick, or a step late on a busy machine)
// sizes the tool at once, held or by events; one pixel past the anchor is still no change.
TEST_F(ToolPickerPane, AFlickFarPastTheDeadZoneSizesAtOnce) {
  struct Case {
    int32_t to;
    float sent;  // -1 for nothing sent
  };
  const Case cases[] = {{143, 0.70f}, {60, 0.32f}, {104, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    Make();
    for (const bool held : {true, false}) {
      SCOPED_TRACE(held ? "held" : "by events");
      engine_.toolSize = 0.5f;
      engine_.heard.clear();
      ui_.commands.clear();
      if (held) {
        EXPECT_EQ(DragPreview(100, {c.to}), 2);
      } else {
        EXPECT_EQ(Event(100, 0), 2);
        EXPECT_EQ(Event(c.to, 1), 2);
        EXPECT_EQ(Event(c.to, 2), 2);
      }
      const std::vector<float> sizes = engine_.Values(pod_msg::kToolProperty);
      if (c.sent < 0.0f) {
        EXPECT_TRUE(sizes.empty());
      } else {
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_FLOAT_EQ(sizes[0], c.sent);
      }
      EXPECT_EQ(PromptsOpened(), 0) << "a drag opens no prompt";
      EXPECT_EQ(ModalWidgets().Count(), 0);
    }
  }
}

TEST_F(ToolPickerPane, AClickOnThePreviewAsksForTheSize) {
  engine_.toolSize = 0.37f;
  Make();
  (void)DragPreview(100, {102, 97});
  ASSERT_EQ(PromptsOpened(), 1);
  EXPECT_EQ(ui_.promptText, u"37");
  EXPECT_EQ(ui_.promptTextId, ToolPicker::kSizePromptText);
  EXPECT_EQ(ui_.senders.back(), picker_.get());
  CWidget* preview = picker_->GetPreviewWidget();
  IPoint centre{preview->GetWidth() / 2, preview->GetHeight() / 2};
  preview->LocalToWindow(centre);
  EXPECT_EQ(ui_.promptAt.x, centre.x);
  EXPECT_EQ(ui_.promptAt.y, centre.y);
  EXPECT_EQ(engine_.Count(pod_msg::kToolProperty), 0);
  // The typed text: a number in percent up to 500, a negative one gives 0, others nothing.
  struct Typed {
    const char16_t* text;
    int sends;
    float size;
  };
  const Typed typed[] = {
      {u"250", 1, 2.5f}, {u"-5", 1, 0.0f}, {u"900", 1, 5.0f}, {u"abc", 0, 0.0f}, {u"", 0, 0.0f}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(std::string(t.text, t.text + std::char_traits<char16_t>::length(t.text)));
    engine_.heard.clear();
    gCString text(t.text);
    EXPECT_EQ(picker_->HandleMessage(0xFF00105Fu, 0, reinterpret_cast<uintptr_t>(&text), 1), 0);
    ASSERT_EQ(engine_.Count(pod_msg::kToolProperty), t.sends);
    if (t.sends != 0) {
      EXPECT_FLOAT_EQ(engine_.Values(pod_msg::kToolProperty)[0], t.size);
    }
    EXPECT_EQ(engine_.Count(pod_msg::kToolSizeShown), t.sends);
  }
}

TEST_F(ToolPickerPane, TheEventDragFollowsTheSameRules) {
  engine_.toolSize = 0.5f;
  Make();
  EXPECT_EQ(Event(100, 0), 2);
  EXPECT_EQ(ModalWidgets().Count(), 1) << "the preview holds the events";
  for (int32_t x : {103, 104, 104, 106, 111}) EXPECT_EQ(Event(x, 1), 2);
  EXPECT_EQ(Event(111, 2), 2);
  EXPECT_EQ(ModalWidgets().Count(), 0);
  const std::vector<float> sizes = engine_.Values(pod_msg::kToolProperty);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_FLOAT_EQ(sizes[0], 0.51f);
  EXPECT_FLOAT_EQ(sizes[1], 0.54f);
  // A press and release within 3 pixels opens the prompt.
  EXPECT_EQ(Event(100, 0), 2);
  EXPECT_EQ(Event(102, 1), 2);
  EXPECT_EQ(Event(102, 2), 2);
  EXPECT_EQ(PromptsOpened(), 1);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

TEST_F(ToolPickerPane, AFailingEngineLeavesTheModalStackAsItWas) {
  Make();
  engine_.sizeAnswer = 7;  // the tool refuses the size
  EXPECT_EQ(DragPreview(100, {110, 120}), 7);
  EXPECT_EQ(ModalWidgets().Count(), 0);
  EXPECT_EQ(engine_.Count(pod_msg::kToolSizeShown), 0) << "ended at the refusal";
  EXPECT_EQ(Event(100, 0), 2);
  EXPECT_EQ(Event(104, 1), 2);  // started, the size not changed yet
  EXPECT_EQ(Event(120, 1), 7);
  EXPECT_EQ(ModalWidgets().Count(), 0);
  EXPECT_EQ(Event(100, 0), 2);
  EXPECT_EQ(Event(110, 1), 7);  // started and sized at once
  EXPECT_EQ(ModalWidgets().Count(), 0);
  // A drag whose release never came is dropped by the next press and by closing.
  engine_.sizeAnswer = 0;
  EXPECT_EQ(Event(100, 0), 2);
  EXPECT_EQ(Event(100, 0), 2);
  EXPECT_EQ(ModalWidgets().Count(), 1);
  (void)picker_->HandleMessage(0xFF0010EBu, 0, 0, 1);
  EXPECT_EQ(ModalWidgets().Count(), 0);
}

TEST_F(ToolPickerPane, AGreyTintColoursTheButtonsButNotTheHandle) {
  struct Case {
    uint32_t tint, buttons;
  };
  const Case cases[] = {{0xFF808080u, ToolPicker::kGreyTintButtons}, {0xFF2050D0u, 0xFF2050D0u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tint);
    ui_.tint = c.tint;
    Make();
    int buttons = 0;
    for (CKV2Control* control : picker_->Controls()) {
      if (control->GetControlId() == ToolPicker::kHandle) {
        uint32_t colour = 0;
        (void)dynamic_cast<CCoWidget*>(control->GetWidget())->GetColour(colour);
        EXPECT_EQ(colour, c.tint) << "the handle takes the tint as it is";
      }
      if (control->GetControlId() != ToolPicker::kToolButton) continue;
      auto* highlight = dynamic_cast<CWidgetEffectTexture*>(
          static_cast<CKV3PushButton*>(control)->GetHighlight());
      ASSERT_NE(highlight, nullptr) << "the icon";
      ++buttons;
    }
    EXPECT_EQ(buttons, 20);
    EXPECT_EQ(ToolPicker::ToolButtonTint(c.tint), c.buttons);
  }
  // Saturation decides alone: a dark but saturated tint stays.
  EXPECT_EQ(ToolPicker::ToolButtonTint(0xFF300000u), 0xFF300000u);
  EXPECT_EQ(ToolPicker::ToolButtonTint(0xFFFFFFFFu), ToolPicker::kGreyTintButtons);
}

TEST_F(ToolPickerPane, ThePreviewCanvasSitsOnThePreview) {
  Make();
  ASSERT_NE(picker_->GetPreviewCanvas(), nullptr);
  EXPECT_EQ(picker_->GetPreviewCanvas()->GetViewWidget(), picker_->GetPreviewWidget());
  // Closing releases it with the tree; the next build makes a new one.
  (void)picker_->HandleMessage(0xFF0010EBu, 0, 0, 1);
  EXPECT_EQ(picker_->GetPreviewCanvas(), nullptr);
  EXPECT_EQ(picker_->Controls().Count(), 0);
}

}  // namespace

namespace {

TEST_F(ToolPickerPane, TheEnginesNoticesRefreshTheLabelAndTheMarkedTool) {
  engine_.toolSize = 0.2f;
  Make();
  EXPECT_EQ(Label(), gCString(u"20%"));
  struct Notice {
    uint32_t id;
    uint64_t a;
    int32_t flag;
    bool refreshes;
  };
  const Notice notices[] = {{0xFF000023u, 0, 1, true},  {0xFF000024u, 0, 1, true},
                            {0xFF001056u, 0, 1, true},  {0xFF0010C1u, 0, 1, true},
                            {0xFF001112u, 1, 1, true},  {0xFF001112u, 0, 1, false},
                            {0xFF001056u, 0, 0, false}, {0xFF000023u, 0, 0, false}};
  float size = 0.3f;
  for (const Notice& n : notices) {
    SCOPED_TRACE(n.id);
    engine_.toolSize = size;
    (void)picker_->HandleMessage(n.id, n.a, 0, n.flag);
    const int shown = static_cast<int>(std::lround((n.refreshes ? size : size - 0.01f) * 100));
    EXPECT_EQ(Label(), gCString::FromInt(shown).Concat(gCString(u"%")));
    size += n.refreshes ? 0.01f : 0.0f;
  }
  // The size a notice carries is shown as it is.
  float told = 0.77f;
  (void)picker_->HandleMessage(0xFF000025u, 0, reinterpret_cast<uintptr_t>(&told), 1);
  EXPECT_EQ(Label(), gCString(u"77%"));
  // A refresh marks the current tool again.
  engine_.toolId = 4917;
  ASSERT_EQ(picker_->RefreshContents(), 0u);
  EXPECT_EQ(Pressed(), (std::vector<uint32_t>{0xB2DFA07Fu}));
}

// The main window's heartbeat reaches the buttons through the pod container and the picker's
// own tree: the cell of a tool given up fades out, and a hovered cell lights up.
TEST_F(ToolPickerPane, TheWindowsHeartbeatUnlightsTheOldToolAndLightsAHoveredCell) {
  engine_.toolId = 4916;  // watercolour
  Make();
  CWidget* tree = picker_->GetRootWidget();
  CWidget* water = tree->FindChildById(109262u);
  CWidget* pencil = tree->FindChildById(109266u);
  ASSERT_NE(water, nullptr);
  ASSERT_NE(pencil, nullptr);
  ASSERT_NE(water->GetEffectFront(0), nullptr);
  ASSERT_NE(pencil->GetEffectFront(0), nullptr);
  const auto lit = [](CWidget* cell) { return cell->GetEffectFront(0)->GetOpacity(); };
  const auto beats = [&] {
    for (int i = 0; i < 60; ++i) {
      Advance(20);
      ASSERT_EQ(window_->OnIdle(), 0u);
    }
  };
  // The pointer well away from every cell.
  PointAt(1500, 100);
  beats();
  EXPECT_GT(lit(water), 0u) << "the current tool's cell is lit";
  EXPECT_EQ(lit(pencil), 0u);
  (void)picker_->HandleMessage(0xFF000034u, 0, 4905, 1);  // another tool, elsewhere
  beats();
  EXPECT_EQ(lit(water), 0u) << "the tool given up stays lit";
  const IPoint over = InWindow(pencil, {pencil->GetWidth() / 2, pencil->GetHeight() / 2});
  IPoint local = over;
  root_->WindowToLocal(local);
  PointAt(local.x, local.y);
  beats();
  EXPECT_GT(lit(pencil), 0u) << "a hovered cell shows nothing";
  PointAt(1500, 100);
  beats();
  EXPECT_EQ(lit(pencil), 0u) << "the cell left stays lit";
}

}  // namespace
