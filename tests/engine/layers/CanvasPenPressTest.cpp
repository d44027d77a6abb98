// What a press on the canvas does before and instead of a stroke: the backdrop's toggled mode,
// the selection outline, the keys held with the press, Space and Alt with Control, tool modes, the
// move tool's transform, text clicks, and a layer change arriving while the stroke ticks the
// application.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CanvasPenTestSupport.h"
#include "engine/layers/canvas/BackdropViewValues.h"

namespace {

using pentest::CanvasPointerTest;
using pentest::RecordingTool;

// One press drives every test here, and the doubles inherited from the fixture record what came of
// it: calls on the tool, entries in the journal, messages to the interface and events on the
// content. The tests tell a stroke from its alternatives by which of those records are filled and
// which stay empty.
class CanvasPenPressTest : public CanvasPointerTest {
 protected:
  // The type of the stroke's pixel record; -1 when none was opened.
  int32_t TileRecordType() const {
    // The first "tiles" entry wins, so this reads the record opened earliest since the journal was
    // last emptied. The -1 cannot be confused with type 0, which the paint and fill cases expect
    // as a real record type.
    for (const JournalEntry& e : journal_.entries)
      if (e.op == "tiles") return e.a;
    return -1;
  }
};

TEST_F(CanvasPenPressTest, WhileTheBackdropsToggledModeIsOnAPressOnlySwitchesItOff) {
  BackdropViewValues& values = MainBackdropViewValues();
  values.toggledMode = 1;
  // The time noted when the mode goes off is compared with GetMilliseconds for exact equality,
  // which holds because the clock is moved here, before the press, and not again until the check.
  plat::AdvanceManualClock(250'000);
  RecordingTool brush(kToolOilBrush, &backend_);
  canvas_->SetCurrentTool(&brush);
  backend_.InjectButton(plat::vk::LButton, true);
  CWidget* handledBy = nullptr;
  // The handler is called directly rather than through Press so that the widget it reports can be
  // checked: a press that only ends the mode still counts as handled by the view.
  EXPECT_EQ(CCanvas::OnViewLeftDown(canvas_, &scene_->view, handledBy, {10, 10}), kStatusOk);
  EXPECT_EQ(handledBy, &scene_->view);
  EXPECT_EQ(values.toggledMode, 0u);
  EXPECT_EQ(values.toggledModeOffAt, GetMilliseconds());
  EXPECT_TRUE(brush.calls.empty());
  // No pixel record was opened, so the press stopped before the stroke began and not merely before
  // the tool was called.
  EXPECT_EQ(journal_.Count("tiles"), 0);
  // The next press paints.
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}}), kStatusOk);
  // The test does not touch toggledMode between the two presses, so a full stroke here shows that
  // the first press ended the mode for good.
  EXPECT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "up"}));
}

TEST_F(CanvasPenPressTest, AnAnimatedSelectionOutlineIsRefreshedAtThePress) {
  content_.animated = true;
  RecordingTool brush(kToolOilBrush, &backend_);
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}}), kStatusOk);
  ASSERT_FALSE(ui_.messages.empty());
  // Being at the front matters: the message about the layers has to go out before any message of
  // the stroke itself.
  EXPECT_EQ(ui_.messages.front(), kMsgLayersAboutToChange);
  EXPECT_EQ(pen_.events, std::vector<std::string>{"outline"});
  // The selection tool animates its own outline.
  pen_.events.clear();
  RecordingTool selection(kToolSelection, &backend_);
  // In this mode the selection tool paints a stroke as a brush does. In mode 0 the press would
  // become a selection drag and say nothing about the outline's refresh at a stroke.
  selection.mode = kSelectionPaintMode;
  ASSERT_EQ(Press(selection, {10, 10}, {{11, 11}}), kStatusOk);
  EXPECT_TRUE(pen_.events.empty());
  EXPECT_FALSE(Saw(ui_, kMsgLayersAboutToChange));
}

TEST_F(CanvasPenPressTest, SpaceDragsTheViewWithTheLeftButton) {
  backend_.InjectKey(plat::vk::Space, true);
  // The walk and the release are set up before the press, because the view drag runs inside the
  // press and takes its pointer positions from them.
  WalkThenRelease({{50, 30}, {60, 35}}, plat::vk::LButton);
  RecordingTool brush(kToolOilBrush, &backend_);
  ASSERT_EQ(Press(brush, {40, 30}), kStatusOk);
  EXPECT_TRUE(brush.calls.empty());
  // The pointer ends at (60, 35) after a press at (40, 30), a travel of 20 right and 5 down, and
  // the view's corner stands at exactly that offset.
  EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), (IPoint{20, 5}));
  // Two points were walked but a single pair of 0 and 1 is noted, so the pair belongs to the drag
  // as a whole and not to its separate moves.
  EXPECT_EQ(nav_.frames, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(journal_.Count("tiles"), 0);
  // The drag has to leave its state as it found it: the pointer idle again, no view drag under way
  // and the count of held-key drags back at zero.
  EXPECT_EQ(canvas_->GetPointerIdle(), 1u);
  EXPECT_EQ(canvas_->GetViewDragging(), 0u);
  EXPECT_EQ(MainBackdropViewValues().heldKeyViewDrags, 0u);
}

// The keys held with the press choose what it does, though keys pressed or let go after it
// were reported before the canvas took it.
TEST_F(CanvasPenPressTest, TheKeysHeldWithThePressChooseWhatItDoesNotThoseSince) {
  using plat::vk::Control;
  using plat::vk::Menu;
  using plat::vk::Shift;
  using plat::vk::Space;
  // The keys in held go down before the press, while since lists changes passed to Press to arrive
  // after it, true for down and false for up. The outcome must follow held alone.
  struct Case {
    const char* name;
    std::vector<uint32_t> held;
    std::vector<std::pair<uint32_t, bool>> since;
    const char* want;
  };
  // The entries come in opposed pairs: a key held and then let go still has its effect, and the
  // same key pressed too late has none. Alt is also tried with Control on both sides of the press,
  // which separates the colour command from the sampler.
  const Case cases[] = {
      {"space held, let go since", {Space}, {{Space, false}}, "view drag"},
      {"space pressed since", {}, {{Space, true}}, "stroke"},
      {"alt held, let go since", {Menu}, {{Menu, false}}, "sampler"},
      {"alt pressed since", {}, {{Menu, true}}, "stroke"},
      {"alt and control held, control let go since",
       {Menu, Control},
       {{Control, false}},
       "colour command"},
      {"alt held, control pressed since", {Menu}, {{Control, true}}, "sampler"},
      {"control held, let go since", {Control}, {{Control, false}}, "line"},
      {"control pressed since", {}, {{Control, true}}, "stroke"},
      {"shift held, let go since", {Shift}, {{Shift, false}}, "size drag"},
      {"shift pressed since", {}, {{Shift, true}}, "stroke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is rebuilt by hand for every entry, so keys injected for one do not stay down
    // for the next. The framework's own TearDown then ends the last SetUp.
    TearDown();
    SetUp();
    // The end of the loop body expects an empty command list for all outcomes but the colour
    // command, so a command left from an earlier entry would fail the later ones.
    interface_.commands.clear();
    pen_.backend = &backend_;
    // Just the entry with Control held draws a line and follows this path. It is set for all of
    // them so that a wrongly chosen line would run to its end and be reported as "line".
    pen_.linePath = {{30, 10}};
    pen_.next = 0;
    // The view drag, the size drag and the sampler follow the pointer themselves until the button
    // is let go, so the release has to be waiting before the press.
    WalkThenRelease({{12, 10}}, plat::vk::LButton);
    for (uint32_t key : c.held) backend_.InjectKey(key, true);
    RecordingTool brush(kToolOilBrush, &backend_);
    ASSERT_EQ(Press(brush, {10, 10}, {{11, 10}}, c.since), kStatusOk);
    const std::vector<std::string> slots = Slots(brush);
    // The outcome is worked out from the traces left behind, and the order of the tests matters.
    // The sampler comes last because it is known by kMsgStrokeBegins, which an ordinary stroke may
    // send as well; testing the tool's slots first keeps a stroke from being taken for it.
    std::string did = "nothing";
    if (interface_.Has("cursor")) {
      did = "view drag";
    } else if (!interface_.commands.empty()) {
      did = "colour command";
    } else if (nav_.Count(kMsgGetToolProperty) != 0) {
      did = "size drag";
    } else if (!slots.empty()) {
      // Samples called "made" are the interpolated points of a straight line, so a single one
      // among the slots tells a line from a freehand stroke.
      did = std::count(slots.begin(), slots.end(), "made") != 0 ? "line" : "stroke";
    } else if (Saw(ui_, kMsgStrokeBegins)) {
      did = "sampler";
    }
    EXPECT_EQ(did, c.want);
    // What was not chosen left no trace.
    if (did != "stroke" && did != "line") {
      EXPECT_TRUE(slots.empty());
    }
    if (did != "colour command") {
      EXPECT_TRUE(interface_.commands.empty());
    }
  }
}

TEST_F(CanvasPenPressTest, AltWithControlRunsTheColourCommandWithTheEnginesRecord) {
  backend_.InjectKey(plat::vk::Menu, true);
  backend_.InjectKey(plat::vk::Control, true);
  // An answer unlike the usual status codes shows that the press hands back the command's own
  // result unchanged.
  interface_.commandAnswer = 29;
  RecordingTool brush(kToolOilBrush, &backend_);
  EXPECT_EQ(Press(brush, {10, 10}, {{11, 11}}), 29u);
  EXPECT_EQ(interface_.commands, std::vector<uint32_t>{kCommandColourFromCanvas});
  // This test sets no colour, so the 0.25 must have reached the command through the record filled
  // by the engine.
  EXPECT_FLOAT_EQ(interface_.commandRecord.red, 0.25f);
  EXPECT_TRUE(brush.calls.empty());
  EXPECT_EQ(journal_.Count("tiles"), 0);
  // The cloner keeps Alt for itself and paints.
  backend_.InjectKey(plat::vk::Control, false);
  RecordingTool cloner(kToolCloner, &backend_);
  ASSERT_EQ(Press(cloner, {10, 10}, {{11, 11}}), kStatusOk);
  EXPECT_EQ(Slots(cloner), (std::vector<std::string>{"down", "move", "up"}));
  // The one command is still the brush's, so the cloner's press added none.
  EXPECT_EQ(interface_.commands.size(), 1u);
}

TEST_F(CanvasPenPressTest, ToolModesChooseTheRecordTheLayerAndTheKindOfStroke) {
  // The table ties three results to the tool, its mode and the layer's type: the pixel record's
  // type, the layer types asked for as conversions, and the calls made on the tool. A drawn
  // selection opens no record and makes no tool call; its trace is a content event instead.
  struct Case {
    const char* name;
    uint32_t tool;
    uint32_t mode;
    int32_t layerType;
    int32_t recordType;  // -1: no pixel record
    std::vector<int32_t> conversions;
    std::vector<std::string> slots;
    std::vector<std::string> contentEvents;
  };
  const std::vector<std::string> stroke{"down", "move", "up"};
  const std::vector<std::string> line{"down", "made", "up"};
  const Case cases[] = {
      {"sticker gun placing on stickers", kToolStickerGun, 0, kLayerSticker, 27, {}, stroke, {}},
      {"sticker gun placing on paint",
       kToolStickerGun,
       0,
       kLayerPaint,
       27,
       {kLayerSticker},
       stroke,
       {}},
      {"sticker gun painting on stickers",
       kToolStickerGun,
       1,
       kLayerSticker,
       0,
       {kLayerPaint, kLayerPaint},
       stroke,
       {}},
      {"fill by a line", kToolFill, 1, kLayerPaint, 0, {}, line, {}},
      {"fill by the other line", kToolFill, 2, kLayerPaint, 0, {}, line, {}},
      {"fill by a press", kToolFill, 0, kLayerPaint, 0, {}, stroke, {}},
      {"selection painted", kToolSelection, kSelectionPaintMode, kLayerPaint, 25, {}, stroke, {}},
      {"selection drawn", kToolSelection, 0, kLayerPaint, -1, {}, {}, {"selection drag 10,10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    pen_.backend = &backend_;
    pen_.linePath = {{12, 10}};
    CLayerBase* layer = canvas_->GetCurrentLayer();
    // A fresh layer would be given the type the tool needs directly, as the sticker layer test
    // below shows. Clearing the flag makes a mismatch go through the conversion that nav_ records.
    layer->SetFresh(0);
    layer->SetType(c.layerType);
    RecordingTool tool(c.tool, &backend_);
    tool.mode = c.mode;
    ASSERT_EQ(Press(tool, {10, 10}, {{11, 10}}), kStatusOk);
    EXPECT_EQ(TileRecordType(), c.recordType);
    EXPECT_EQ(nav_.conversions, c.conversions);
    EXPECT_EQ(nav_.conversionWords, c.conversions);
    std::vector<std::string> slots = Slots(tool);
    // The check for an empty list must come first, because the erase below counts from the second
    // position and would run outside an empty vector.
    if (!slots.empty() && c.slots == line) {
      // Nineteen even steps and one more over the last stretch, as "made" samples.
      EXPECT_EQ(slots.size(), 22u);
      // Everything after the first "made" and before the closing "up" is dropped, so 22 slots
      // shrink to down, made, up and can be compared with the short list in the table.
      slots.erase(slots.begin() + 2, slots.end() - 1);
    }
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(content_.events, c.contentEvents);
    // These lists are compared whole, so the conversions of one entry must not remain for the
    // next.
    nav_.conversions.clear();
    nav_.conversionWords.clear();
  }
}

TEST_F(CanvasPenPressTest, TheSelectionToolsOwnHoverGoesFirst) {
  RecordingTool selection(kToolSelection, &backend_);
  canvas_->SetCurrentTool(&selection);
  CWidget* handledBy = nullptr;
  // The content's answer decides who gets the hover: kStatusHandled ends it there, while kStatusOk
  // passes it on to the tool. The view receives kStatusOk in both cases.
  content_.hoverAnswer = kStatusHandled;
  EXPECT_EQ(CCanvas::OnViewMouseMove(canvas_, &scene_->view, handledBy, {5, 5}), kStatusOk);
  EXPECT_TRUE(selection.calls.empty());
  content_.hoverAnswer = kStatusOk;
  EXPECT_EQ(CCanvas::OnViewMouseMove(canvas_, &scene_->view, handledBy, {5, 5}), kStatusOk);
  EXPECT_EQ(Slots(selection), std::vector<std::string>{"hover"});
  // Two events for two moves: the content is asked first even when the tool's own hover follows.
  EXPECT_EQ(content_.events, (std::vector<std::string>{"selection hover", "selection hover"}));
}

TEST_F(CanvasPenPressTest, AFreshLayerIsMadeAStickerLayerForThePlacingGun) {
  // Without the sticker code no sticker layer can be made: the press ends with the maker's 5.
  RecordingTool gun(kToolStickerGun, &backend_);
  EXPECT_EQ(Press(gun, {10, 10}, {{11, 11}}), kStatusNoMemory);
  ASSERT_FALSE(journal_.entries.empty());
  // The journal step opens with the layer already given its new type, before the failure. The
  // layer still counts as fresh afterwards, so the failed attempt has not used that up.
  const JournalEntry& first = journal_.entries.front();
  EXPECT_EQ(first.op, "begin");
  EXPECT_EQ(first.a, 9);
  EXPECT_EQ(first.c, kLayerSticker);  // the layer's new type
  EXPECT_TRUE(gun.calls.empty());
  EXPECT_EQ(canvas_->GetCurrentLayer()->GetFresh(), 1u);
}

TEST_F(CanvasPenPressTest, SamplesLandOnTheDrawingGridWhenItSnaps) {
  CanvasGridSettings& grid = canvas_->GetGridSettings();
  // With cells of 10 a sample goes to the nearest grid crossing: (12, 13) becomes (10, 10) and
  // (17, 18) becomes (20, 20). The "up" repeats the last snapped point.
  grid.cellSize = 10;
  grid.snap = 1;
  RecordingTool brush(kToolOilBrush, &backend_);
  ASSERT_EQ(Press(brush, {12, 13}, {{17, 18}}), kStatusOk);
  // Snapping can be switched off before the checks because the recorded calls already hold the
  // snapped positions.
  grid.snap = 0;
  ASSERT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "up"}));
  const float expected[][2] = {{10.0f, 10.0f}, {20.0f, 20.0f}, {20.0f, 20.0f}};
  for (size_t i = 0; i < brush.calls.size(); ++i) {
    EXPECT_FLOAT_EQ(brush.calls[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(brush.calls[i].y, expected[i][1]) << i;
  }
}

TEST_F(CanvasPenPressTest, ThePencilStartsEveryStrokeInMode0) {
  RecordingTool pencil(kToolPencil, &backend_);
  // Any mode other than 0 would do. The pencil is set back to 0 once for the stroke, whereas the
  // brush below keeps its 4 and receives no mode call at all.
  pencil.mode = 4;
  ASSERT_EQ(Press(pencil, {10, 10}, {{11, 11}}), kStatusOk);
  EXPECT_EQ(pencil.modesSet, std::vector<uint32_t>{0});
  RecordingTool brush(kToolOilBrush, &backend_);
  brush.mode = 4;
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}}), kStatusOk);
  EXPECT_TRUE(brush.modesSet.empty());
}

TEST_F(CanvasPenPressTest, ASelectionPaintedWithTheStylusTurnedOverEditsInItsOwnState) {
  RecordingTool selection(kToolSelection, &backend_);
  selection.mode = kSelectionPaintMode;
  RecordingTool eraser(kToolEraser, &backend_);
  canvas_->SetEraserTool(&eraser);
  // With the stylus turned over the eraser tool could take the stroke. It is installed here so
  // that such a swap would show up in its calls, yet the selection tool must keep the stroke.
  PenValues().eraserEnd = 1;
  ASSERT_EQ(Press(selection, {10, 10}, {{11, 11}}), kStatusOk);
  // The two events bracket the stroke, so the edit that was begun is also finished.
  EXPECT_EQ(content_.events, (std::vector<std::string>{"begin edit", "finish edit"}));
  EXPECT_EQ(Slots(selection), (std::vector<std::string>{"down", "move", "up"}));
  EXPECT_TRUE(eraser.calls.empty());
  EXPECT_EQ(TileRecordType(), 25);
}

TEST_F(CanvasPenPressTest, TheMoveToolStartsTheLayerTransformAtThePress) {
  canvas_->SetZoom(2.0f);
  canvas_->SetViewRect(IRect{0, 0, 128, 96});
  RecordingTool move(kToolMove, &backend_);
  move.mode = 3;
  transforms_.beginAnswer = 17;
  EXPECT_EQ(ToolPress(move, {40, 20}, {{50, 20}}), 17u);
  ASSERT_EQ(transforms_.begun.size(), 1u);
  // The transform starts in canvas coordinates: at zoom 2 with the view's corner at (0, 0), the
  // press at (40, 20) becomes (20, 10). The third value is the tool's mode, 3.
  EXPECT_EQ(transforms_.begun[0], (std::vector<float>{20.0f, 10.0f, 3.0f}));
  EXPECT_TRUE(nav_.frames.empty());
  // Not taken: the move drag runs.
  transforms_.beginAnswer = kStatusHandled;
  // The first press ended as soon as the transform answered, leaving the injected button down, so
  // it is let go before the next press.
  backend_.InjectButton(plat::vk::LButton, false);
  ASSERT_EQ(ToolPress(move, {40, 20}, {{50, 20}}), kStatusOk);
  EXPECT_EQ(nav_.frames, (std::vector<uint32_t>{0, 1}));
  // A position-locked layer refuses the move tool before anything starts.
  canvas_->GetCurrentLayer()->SetPositionLocked(1);
  ui_.answer = 41;
  EXPECT_EQ(ToolPress(move, {40, 20}, {{50, 20}}), 41u);
  // The count covers the accepted and the declined attempt. The locked press adds no third, which
  // shows that the lock is tested before the transform is asked.
  EXPECT_EQ(transforms_.begun.size(), 2u);
  EXPECT_EQ(ui_.messages, std::vector<uint32_t>{kMsgLayerLocked});
}

// A paint layer 0 with a text layer 1 over it, whose text covers canvas x below 32.
class CanvasTextClickTest : public CanvasPenPressTest {
 protected:
  // Both layers are marked as no longer fresh so that neither is simply given another type. The
  // paint layer is made current, which forces the text tool to find the text on a layer that is
  // not selected.
  void SetUp() override {
    CanvasPenPressTest::SetUp();
    CLayerManager& layers = canvas_->GetLayerManager();
    ASSERT_EQ(layers.AddLayer(0, 0, kLayerPaint, -1, 0), kStatusOk);
    ASSERT_EQ(layers.GetLayerCount(), 2);
    text_ = layers.GetLayer(1);
    text_->SetType(kLayerText);
    text_->SetFresh(0);
    layers.GetLayer(0)->SetFresh(0);
    layers.SetCurrentIndex(0);
    content_.textLayer = text_;
  }
  CLayerBase* text_ = nullptr;
};

TEST_F(CanvasTextClickTest, TheTextToolClicksTheTopmostTextUnderThePressOrPlacesNewText) {
  RecordingTool textTool(kToolTextTool, &backend_);
  ASSERT_EQ(Press(textTool, {10, 10}, {{11, 11}}), kStatusOk);
  // The layer holding the text is selected as part of the click, although the paint layer was
  // current at the press.
  EXPECT_EQ(nav_.selectedLayers, std::vector<int32_t>{1});
  EXPECT_EQ(content_.events, std::vector<std::string>{"click text at 10"});
  EXPECT_TRUE(textTool.calls.empty());
  EXPECT_EQ(journal_.Count("tiles"), 0);

  // Hidden or clear text is passed over; with none under the press new text is placed there.
  struct Case {
    const char* name;
    IPoint at;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"beside the text", {40, 10}, [] {}},
      {"hidden", {10, 10}, [this] { text_->effectiveVisible = 0; }},
      {"clear", {10, 10}, [this] { text_->SetOpacity(0.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture is not rebuilt between these entries, so the text layer is made visible and
    // opaque again before arrange changes the one property under test.
    text_->effectiveVisible = 1;
    text_->SetOpacity(1.0f);
    c.arrange();
    canvas_->GetLayerManager().SetCurrentIndex(0);
    content_.events.clear();
    recorder_.events.clear();
    nav_.conversions.clear();
    nav_.conversionWords.clear();
    nav_.selectedLayers.clear();
    // Recording is on for the press alone, so the single "text added" must come from placing the
    // text and not from the preparation.
    recorder_.recording = true;
    ASSERT_EQ(Press(textTool, c.at, {{11, 11}}), kStatusOk);
    recorder_.recording = false;
    EXPECT_TRUE(nav_.selectedLayers.empty());
    EXPECT_EQ(nav_.conversions, std::vector<int32_t>{kLayerText});
    EXPECT_EQ(content_.events,
              (std::vector<std::string>{"place at " + std::to_string(c.at.x), "edit"}));
    EXPECT_EQ(recorder_.events, std::vector<std::string>{"text added"});
    EXPECT_TRUE(textTool.calls.empty());
  }
}

TEST_F(CanvasTextClickTest, OnATextLayerEveryToolButALayerViewToolClicksFirst) {
  canvas_->GetLayerManager().SetCurrentIndex(1);
  RecordingTool brush(kToolOilBrush, &backend_);
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}}), kStatusOk);
  EXPECT_EQ(content_.events, std::vector<std::string>{"click text at 10"});
  EXPECT_TRUE(brush.calls.empty());
  // A failure of the click ends the press with it.
  content_.textClickAnswer = kStatusNoMemory;
  EXPECT_EQ(Press(brush, {10, 10}, {{11, 11}}), kStatusNoMemory);
  // The move tool with the layer as its target moves it instead.
  content_.events.clear();
  transforms_.target = kMoveTargetLayer;
  RecordingTool move(kToolMove, &backend_);
  ASSERT_EQ(ToolPress(move, {10, 10}, {{20, 10}}), kStatusOk);
  EXPECT_TRUE(content_.events.empty());
  EXPECT_EQ(transforms_.moves.size(), 1u);
  // A locked text layer refuses every tool.
  text_->SetPaintLocked(1);
  ui_.answer = 41;
  // The 41 is the interface's answer to the lock message. The click would have returned
  // kStatusNoMemory, so the lock is tested before it.
  EXPECT_EQ(Press(brush, {10, 10}, {{11, 11}}), 41u);
  EXPECT_EQ(ui_.messages, std::vector<uint32_t>{kMsgLayerLocked});
}

TEST_F(CanvasPenPressTest, ALayerDeleteArrivingWhileTheStrokeTicksIsRefusedSilently) {
  CLayerManager& layers = canvas_->GetLayerManager();
  ASSERT_EQ(layers.AddLayer(0, 0, kLayerPaint, -1, 0), kStatusOk);
  layers.SetCurrentIndex(0);
  CLayerBase* painted = canvas_->GetCurrentLayer();
  std::vector<gCStatus> answers;
  size_t uiBefore = 0;
  // The stroke ticks the application between samples; a shortcut or a script handled there
  // asks for the painted layer to go.
  app_->EnableIdleWork();
  // The handler captures locals by reference and the application outlives them, so it is taken off
  // again right after the stroke. Both requests are aimed at index 0, the layer being painted.
  app_->onIdle = [&] {
    uiBefore = ui_.messages.size();
    answers.push_back(layers.RemoveLayer(0));
    answers.push_back(layers.ClearLayer(0));
    // Comparing the message count around the two calls is what makes the refusal silent: neither
    // may tell the interface anything.
    EXPECT_EQ(ui_.messages.size(), uiBefore);
    return kStatusOk;
  };
  RecordingTool brush(kToolOilBrush, &backend_);
  ASSERT_EQ(Press(brush, {10, 10}, {{11, 11}, {12, 12}}), kStatusOk);
  app_->onIdle = nullptr;
  // Without this check the loop below would pass on an empty list even if the stroke had not
  // ticked the application once.
  ASSERT_FALSE(answers.empty());
  for (gCStatus a : answers) EXPECT_EQ(a, kStatusInvalidObject);
  EXPECT_EQ(Slots(brush), (std::vector<std::string>{"down", "move", "move", "up"}));
  for (const pentest::ToolCall& c : brush.calls) EXPECT_EQ(c.layer, painted);
  EXPECT_EQ(layers.GetLayerCount(), 2);
  for (uint32_t m : ui_.messages) EXPECT_TRUE(m == kMsgStrokeBegins || m == kMsgStrokeSample) << m;
}

TEST(CanvasStraightLineSample, InterpolatesTheAxesAndCarriesTheStartsAngleAndTwist) {
  struct Case {
    uint32_t fromState, toState, made;
  };
  const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromState) + " to " + std::to_string(c.toState));
    const PenState from{0.0f, 0.0f, 0.2f, 0.5f, 0.1f, c.fromState, 0.3f, 0.0f};
    const PenState to{10.0f, 20.0f, 0.6f, 1.0f, 0.9f, c.toState, 0.7f, 1.0f};
    // Step 1 of 4 puts the sample a quarter of the way along: x is 2.5 and pressure is 0.2 + 0.4 /
    // 4 = 0.3. Azimuth and twist keep the start's 0.1 and 0.3, and the state is 1 as soon as
    // either end has it.
    const PenState s = StraightLineSample(from, to, 1.0f, 4.0f);
    EXPECT_FLOAT_EQ(s.x, 2.5f);
    EXPECT_FLOAT_EQ(s.y, 5.0f);
    EXPECT_FLOAT_EQ(s.pressure, 0.3f);
    EXPECT_FLOAT_EQ(s.tilt, 0.625f);
    EXPECT_FLOAT_EQ(s.tangentPressure, 0.25f);
    EXPECT_FLOAT_EQ(s.azimuth, 0.1f);
    EXPECT_FLOAT_EQ(s.twist, 0.3f);
    EXPECT_EQ(s.state, c.made);
  }
}

TEST_F(CanvasPenPressTest, AStraightLinesMadeSamplesCarryTheFieldsOfWhereTheySeriesStart) {
  canvas_->SetRotation(0.25f);
  pen_.backend = &backend_;
  pen_.linePath = {{30, 40}};
  // Control held at the press selects the straight line, whose far end comes from linePath and not
  // from moves given to Press.
  backend_.InjectKey(plat::vk::Control, true);
  RecordingTool brush(kToolOilBrush, &backend_);
  ASSERT_EQ(Press(brush, {10, 10}), kStatusOk);
  backend_.InjectKey(plat::vk::Control, false);
  const FPoint start = canvas_->ViewToCanvas(FPoint{10.0f, 10.0f});
  const FPoint end = canvas_->ViewToCanvas(FPoint{30.0f, 40.0f});
  // d = |end - start|; the 19th step leaves d / 20, so n = trunc(d / 20) / 5 + 2.
  const float d = std::hypot(end.x - start.x, end.y - start.y);
  // The inner division is cut to an integer before the division by 5. From (10, 10) to (30, 40) at
  // zoom 1, d is about 36.06, d / 20 gives 1, 1 / 5 gives 0 and n is 2, so there are 1 + 19 + 1 +
  // 1 = 22 calls.
  const auto n = static_cast<size_t>(static_cast<int32_t>(d / 20.0f) / 5 + 2);
  ASSERT_EQ(brush.calls.size(), 1 + 19 + (n - 1) + 1);
  // The bounds leave out the "down" at the start and the "up" at the end, which are not made
  // samples.
  for (size_t i = 1; i + 1 < brush.calls.size(); ++i) {
    const PenState& s = brush.calls[i].sample;
    EXPECT_EQ(brush.calls[i].what, "made");
    EXPECT_FLOAT_EQ(s.azimuth, -0.25f) << i;  // the pen's angle taken relative to the canvas
    EXPECT_EQ(s.twist, 0.0f);
    EXPECT_EQ(s.state, 0u);
    EXPECT_FLOAT_EQ(s.tilt, 1.0f);
    EXPECT_FLOAT_EQ(s.tangentPressure, 1.0f);
  }
  EXPECT_NEAR(brush.calls.back().x, end.x, 1e-3f);
  EXPECT_NEAR(brush.calls.back().y, end.y, 1e-3f);
}

}  // namespace
