// A tool's press on a text layer: a drag that moves, turns or scales the whole text while the
// pen is held, a new text on an empty layer, or a press that places the caret.
#include <algorithm>
#include <cmath>

#include "content/stickers/textlayer/CTextLayer.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/widgets/CWidget.h"

namespace {

// Answers a press with 2 when it was used, 0 when it was not, or the status of a refusal or
// failure. A modifier or the current tool first picks a drag mode. That branch runs its own loop
// until release, working out place, turn or size from the state at the press, redrawing the old
// and new areas, and then recording the command. Without a drag mode, the text tool starts a text
// on an empty layer or hands the press to the editor widget in text-local coordinates.
enum class TextDrag { kNone, kMove, kTurn, kScale };

constexpr double kClickTwoPi = 6.283185307179586;

// The pointer now, in canvas pixels.
FPoint PointerOnCanvas(CCanvas* canvas, CWidget* view, FPoint fallback) {
  // Without an app or a view the pointer cannot be read, so the position of the press stands in
  // for it.
  CAppBase* app = GetApp();
  if (!app || !view) return canvas->ViewToCanvas(fallback);
  IPoint p;
  app->GetPointerPosition(p);
  view->WindowToLocal(p);
  return canvas->ViewToCanvas(FPoint{float(p.x), float(p.y)});
}

}  // namespace

uint32_t CTextLayer::HandleTextToolClick(CWidget* view, CWidget** capture, FPoint& viewPoint) {
  CCanvas* canvas = TextLayerCanvas();
  if (!canvas) return 0;
  CanvasTool* tool = GetLayerEngineHost()->GetCurrentTool();
  const uint32_t toolId = tool ? tool->GetToolId() : 0;
  CAppBase* app = GetApp();
  // Held with the press, not since: a key pressed right after a click the program has not yet
  // taken must not turn the click into a drag.
  const bool control = app && app->IsControlDownAtMessage() != 0;
  const bool alt = app && app->IsAltDownAtMessage() != 0;
  const IPoint press{RoundHalfAway(viewPoint.x), RoundHalfAway(viewPoint.y)};
  // While a text is being edited, a text-tool press outside its frame grabs the whole text instead
  // of placing the caret.
  const bool movePress =
      editor.editing && toolId == kToolText && !editor.IsEmptyText() && !HitTestFrame(press);
  TextDrag mode = TextDrag::kNone;
  // The order decides conflicts: Ctrl wins over Alt, and both win over the current tool, so Ctrl
  // with the move tool turns the text.
  if (control || toolId == kToolRotate)
    mode = TextDrag::kTurn;
  else if (alt || toolId == kToolZoom)
    mode = TextDrag::kScale;
  else if (toolId == kToolMove || movePress)
    mode = TextDrag::kMove;

  if (mode != TextDrag::kNone) {
    if (capture) *capture = view;
    if (IsPositionLocked()) return LockedNotice();
    const FPoint c0 = FrameCentre();
    const FPoint startLocation = editor.location;
    const float startRotation = editor.rotation;
    const FPoint p0 = canvas->ViewToCanvas(viewPoint);
    const double a0 = std::atan2(double(c0.y - p0.y), double(c0.x - p0.x));
    CRichText copy;
    // Each scaling step starts again from this copy, so the factors of successive steps do not
    // multiply up.
    if (mode == TextDrag::kScale) (void)copy.Assign(editor.GetRichText());
    CTabletManager* tablet = app ? app->GetTabletManager() : nullptr;
    if (tablet) tablet->Update();
    FPoint last = p0;
    bool begun = false;
    gCStatus status = kStatusOk;
    // Held while the pen touches or the primary button is down.
    while (app && app->IsPrimaryDown()) {
      (void)app->TickOnce();
      if (tablet) tablet->Update();
      const FPoint p = PointerOnCanvas(canvas, view, viewPoint);
      if (p == last) continue;
      // Only the press outside the frame has a dead zone of 4 canvas pixels, which lets it still
      // count as a click; the move tool starts at the first change of position.
      if (!begun && mode == TextDrag::kMove && movePress) {
        const double d = std::hypot(double(p.x - p0.x), double(p.y - p0.y));
        if (d < 4.0) continue;
      }
      last = p;
      // The engine is told once, at the first real movement, so a plain click sends no message
      // from here.
      if (!begun) {
        begun = true;
        (void)ForwardToEngine(kMsgTextEditingBegan, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(this));
      }
      // Taken before the change, so that the redraw also covers the place the text leaves.
      const FRect before = FrameArea();
      if (mode == TextDrag::kMove) {
        editor.location = {startLocation.x + (p.x - p0.x), startLocation.y + (p.y - p0.y)};
      } else if (mode == TextDrag::kTurn) {
        const double a = std::atan2(double(c0.y - p.y), double(c0.x - p.x));
        // When atan2 wraps, the result is off by one whole turn, which is the same direction.
        // Shift snaps to 1/24 turn (15 degrees): 0.10 gives 2.4, rounded to 2, so about 0.083.
        double r = double(startRotation) - (a - a0) / kClickTwoPi;
        if (app->IsShiftDown()) r = std::round(r * 24.0) / 24.0;
        editor.rotation = float(r);
      } else {
        // 100 pixels to the right give 1.5. From 200 to the left the formula reaches 0 or less,
        // and the lower limit keeps the font sizes positive.
        const float f = std::clamp(1.0f + 0.005f * (p.x - p0.x), 0.001f, 1000.0f);
        CRichText scaled;
        (void)scaled.Assign(copy);
        (void)scaled.ScaleFontSizes(f);
        (void)editor.SetDocument(scaled, 0);
      }
      status = RenderAreas(before, FrameArea(), 1, 1);
      if (status != kStatusOk) break;
    }
    // The press never left the dead zone, so it acts as a click beside the text: the selection
    // collapses and the area is redrawn without its highlight.
    if (movePress && !begun) {
      (void)editor.CollapseSelection(1);
      const FRect area = FrameArea();
      InvalidateFrameArea(area, 0);
      IRect r = RoundFRect(area);
      (void)RenderIntoCells(r, 1, 1);
    }
    (void)RecordTextLayerCommand();
    return status != kStatusOk ? uint32_t(status) : 2u;
  }

  if (toolId == kToolText) {
    if (editor.IsEmptyText()) {
      FPoint at = canvas->ViewToCanvas(viewPoint);
      const gCStatus placed = StartNewText(at);
      if (placed != kStatusOk) return placed;
      (void)SetEditing(1);
      return 2;
    }
    // SetEditing does nothing when editing is already on, so a second press in the text keeps the
    // existing snapshot.
    if (GetVisible() && HitTestFrame(press)) {
      (void)SetEditing(1);
      IPoint local = press;
      ViewToText(local);
      CWidget* handled = nullptr;
      const gCStatus status = editor.OnLeftButtonDown(handled, local);
      NotifyTextStyle();
      if (status != kStatusOk) return status;
      // The widget becomes the capture target in place of the view, so the rest of the press goes
      // to the text.
      if (handled && capture) *capture = handled;
      return handled ? 2 : 0;
    }
  }
  return 0;
}
