// The cursor question for the canvas view: one table over the style, the tool, the pen, the
// right button, Shift, Alt and magnify, then the steps before the table (the symmetry control,
// "nope", capture, footprints, a modal dialog).
#include <gtest/gtest.h>

#include "CursorTestWorld.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "framework/shell/CAppBase.h"
#include "platform/Input.h"

namespace cursortest {
namespace {

struct ChoiceRow {
  uint32_t style;
  uint32_t tool;
  bool pen, right, shift, alt, magnify;
  int32_t expected;
};

constexpr int32_t kOut = cursor_id::kOutline;

const ChoiceRow kChoiceRows[] = {
    // Style 0: the precise cursor for any tool, 41 with magnify; Alt with the right button 37.
    {0, kToolOilPaint, false, false, false, false, false, 34},
    {0, kToolAirBrush, true, false, false, false, true, 41},
    {0, kToolMove, false, false, false, false, false, 34},
    {0, kToolOilPaint, false, true, false, true, false, 37},
    {0, kToolOilPaint, false, false, false, true, true, 41},
    // Style 1, outlines.
    {1, kToolOilPaint, false, false, false, false, false, kOut},
    {1, kToolPencil, false, false, false, false, false, 34},
    {1, kToolPencil, false, false, false, false, true, 41},
    {1, kToolSampler, false, false, false, false, false, 34},
    {1, kToolFill, false, false, false, false, false, 34},
    {1, kToolText, false, false, false, false, false, cursor_id::kSystem},
    {1, kToolSelection, false, false, false, false, false, kOut},
    {1, kToolPaintRoller, true, false, false, false, false, kOut},
    {1, kToolAirBrush, false, false, false, false, false, kOut},
    {1, kToolAirBrush, true, false, false, false, false, 34},
    // Shift asks for the outline even while the airbrush's pen is down.
    {1, kToolAirBrush, true, false, true, false, false, kOut},
    {1, kToolGlitter, true, false, false, false, true, 41},
    {1, kToolCloneBrush, true, false, false, false, false, 34},
    {1, kToolStickerGun, false, false, false, false, false, kOut},
    // The knife in its blade modes keeps the outline while the pen is down.
    {1, kToolPaletteKnife, true, false, false, false, false, kOut},
    // The move tool hides every cursor while a button is down.
    {1, kToolMove, false, false, false, false, false, 35},
    {1, kToolMove, false, false, false, false, true, 36},
    {1, kToolMove, true, false, false, false, false, 0},
    {1, kToolMove, false, true, false, false, false, 0},
    {2, kToolMove, false, true, false, false, false, 0},
    {1, kToolRotate, false, false, false, false, false, 40},
    {2, kToolRotate, false, false, false, false, true, 37},
    {1, kToolZoom, false, false, false, false, false, 42},
    {2, kToolZoom, false, false, false, false, true, 38},
    // Style 2, tool cursors.
    {2, kToolOilPaint, false, false, false, false, false, 125010},
    {2, kToolOilPaint, true, false, false, false, false, 125027},
    {2, kToolWaterColour, false, false, false, false, false, 125019},
    {2, kToolWaterColour, true, false, false, false, false, 125026},
    {2, kToolPencil, false, false, false, false, false, 125017},
    {2, kToolCrayon, false, false, false, false, false, 125012},
    {2, kToolPen, false, false, false, false, false, 125013},
    {2, kToolEraser, false, false, false, false, false, 125021},
    {2, kToolTube, false, false, false, false, false, 125018},
    {2, kToolSampler, false, false, false, false, false, 125025},
    {2, kToolPaletteKnife, false, false, false, false, false, 125016},
    {2, kToolPaletteKnife, true, false, false, false, false, 125016},
    {2, kToolAirBrush, false, false, false, false, false, 125014},
    {2, kToolAirBrush, true, false, false, false, false, 34},
    {2, kToolGlitter, false, false, false, false, false, 125020},
    {2, kToolStickerGun, false, false, false, false, false, 125023},
    {2, kToolCloneBrush, false, false, false, false, false, 125028},
    {2, kToolCloneBrush, true, false, false, false, true, 41},
    {2, kToolInkPen, false, false, false, false, false, 125015},
    {2, kToolGloopPen, false, false, false, false, false, 125022},
    {2, kToolFill, false, false, false, false, false, 125024},
    {2, kToolText, false, false, false, false, false, cursor_id::kSystem},
    {2, kToolSelection, false, false, false, false, false, 34},
    {2, kToolPaintRoller, false, false, false, false, false, kOut},
    // Shift forces mode 1 in style 2.
    {2, kToolOilPaint, false, false, true, false, false, kOut},
    {2, kToolPencil, false, false, true, false, false, 34},
    // Any other style: the outline.
    {7, kToolPencil, false, false, false, false, false, kOut},
};

using CursorChoice = CursorWorld;

TEST_F(CursorChoice, TheTableOfStylesToolsAndKeys) {
  for (const ChoiceRow& row : kChoiceRows) {
    SCOPED_TRACE(::testing::Message() << "style " << row.style << " tool " << row.tool << " pen "
                                      << row.pen << " right " << row.right << " shift " << row.shift
                                      << " alt " << row.alt << " magnify " << row.magnify);
    ASSERT_NE(UseTool(row.tool), nullptr);
    ASSERT_NE(canvas->GetCurrentTool(), nullptr);
    manager->SetCursorStyle(row.style);
    manager->SetMagnify(row.magnify ? 1u : 0u);
    app->pen.down = row.pen ? 1u : 0u;
    if (row.right) Button(plat::vk::RButton, true);
    if (row.shift) Key(plat::vk::Shift, true);
    if (row.alt) Key(plat::vk::Menu, true);
    EXPECT_EQ(Choice(), row.expected);
    if (row.right) Button(plat::vk::RButton, false);
    if (row.shift) Key(plat::vk::Shift, false);
    if (row.alt) Key(plat::vk::Menu, false);
  }
}

TEST_F(CursorChoice, TheKnifeInItsEdgeModesAndTheCanvasStrokeFlag) {
  CToolBase* knife = UseTool(kToolPaletteKnife);
  ASSERT_NE(knife, nullptr);
  ASSERT_EQ(knife->SetProperty(kPropKnifeMode, 3.0f), kStatusOk);
  ASSERT_GT(knife->GetMode(), 1u);
  manager->SetCursorStyle(1);
  EXPECT_EQ(Choice(), kOut);
  // A stroke under way counts as the pen down.
  canvas->SetStrokeActive(1);
  EXPECT_EQ(Choice(), 34);
  // Shift is asked again: the outline.
  Key(plat::vk::Shift, true);
  EXPECT_EQ(Choice(), kOut);
  Key(plat::vk::Shift, false);
  canvas->SetStrokeActive(0);
  manager->SetCursorStyle(2);
  app->pen.down = 1;
  EXPECT_EQ(Choice(), 34);
  app->pen.down = 0;
  EXPECT_EQ(Choice(), 125016);
}

TEST_F(CursorChoice, TheEraserEndChoosesWithTheCanvasEraserTool) {
  manager->SetCursorStyle(2);
  canvas->SetEraserTool(engine->FindTool(kToolEraser, 1));
  PenValues().eraserEnd = 1;
  EXPECT_EQ(Choice(), 125021);
  PenValues().eraserEnd = 0;
  EXPECT_EQ(Choice(), 125010);
}

TEST_F(CursorChoice, WidgetsOtherThanTheViewAndPassThrough) {
  manager->SetCursorStyle(2);
  // Another widget: the answer stays as it was.
  EXPECT_EQ(Choice(backdrop, 77), 77);
  EXPECT_EQ(Choice(backdrop, cursor_id::kNone), cursor_id::kNone);
  // "nope" from a widget over the canvas: the canvas's own cursor.
  EXPECT_EQ(Choice(backdrop, cursor_id::kPassThrough), 125010);
  // Without a canvas nobody answers.
  manager->SetCanvas(nullptr);
  EXPECT_EQ(Choice(view, cursor_id::kNone), cursor_id::kNone);
}

TEST_F(CursorChoice, CaptureAndFootprintsTurnTheOutlineIntoThePreciseCursor) {
  manager->SetCursorStyle(1);
  // Something else holds the capture: an outline preset becomes 34, anything else stays.
  ASSERT_EQ(CBackdrop::PushCapture(backdrop), kStatusOk);
  EXPECT_EQ(Choice(view, cursor_id::kOutline), 34);
  EXPECT_EQ(Choice(view, 125010), 125010);
  CBackdrop::PopCaptureTo(0);
  EXPECT_EQ(Choice(view, cursor_id::kOutline), kOut);
  // The footprints walk: the canvas gets no cursor of its own.
  (void)backdrop->HandleMessage(0xFF001089u, 0, 0, 1);
  ASSERT_NE(backdrop->GetFootState(), 0u);
  EXPECT_EQ(Choice(view, cursor_id::kOutline), 34);
  EXPECT_EQ(Choice(view, cursor_id::kNone), cursor_id::kNone);
}

TEST_F(CursorChoice, AModalDialogLeavesTheQuestionUnanswered) {
  manager->SetCursorStyle(0);
  app->EnterModal();
  EXPECT_EQ(Choice(view, 12345), 12345);
  app->LeaveModal();
  EXPECT_EQ(Choice(view, 12345), 34);
}

TEST_F(CursorChoice, TheQuestionReachesTheManagerAsAUiObject) {
  manager->SetCursorStyle(2);
  int32_t answer = cursor_id::kNone;
  (void)manager->ForwardToUINoFlag(kMsgWhichCursor, Ptr(view), Ptr(&answer));
  EXPECT_EQ(answer, 125010);
  // Nobody answers "nope" for a widget of its own: UpdateCursor then counts it as -1.
  OverlayAnswer overlay;
  overlay.widget = backdrop;
  answer = cursor_id::kNone;
  (void)manager->ForwardToUINoFlag(kMsgWhichCursor, Ptr(backdrop), Ptr(&answer));
  EXPECT_EQ(answer, 125010);
}

}  // namespace
}  // namespace cursortest
