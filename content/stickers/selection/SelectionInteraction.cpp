/*
 * Carries a press of the selection tool from pen down to release. RunSelectionInteraction settles
 * the combine mode, decides whether the press drags the selection or draws a shape, follows the
 * pen through a step called on each tick of the held-press loop, and then commits, drops or keeps
 * the outline. Points are root view pixels throughout. The outline lives in the shared outline
 * host, so an open polygon outlasts one press, and UpdatePolygonRubberBand moves its loose end in
 * between. BeginSelectionEdit and FinishSelectionEdit work as a pair around an edit that
 * subtracts.
 */
#include "content/stickers/selection/SelectionInteraction.h"

#include <cmath>
#include <cstdlib>

#include "content/stickers/selection/SelectionOffset.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionShapes.h"
#include "content/stickers/selection/SelectionState.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/canvas/CanvasStrokeInput.h"
#include "engine/layers/hosts/CanvasInputHosts.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/project/ScopeGuards.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/image/CImNav.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/HeldPress.h"
#include "platform/Input.h"

namespace {

constexpr uint32_t kMsgSelectionDragStart = 0xFF000010u;   // to the UI
constexpr uint32_t kMsgSelectionDragStep = 0xFF00000Fu;    // to the UI
constexpr uint32_t kMsgLayerContentChanged = 0xFF000011u;  // to the engine: canvas, layer
constexpr uint32_t kCommandDeselectAll = 0xB2DFA119u;
// So far from any real point that no press can lie within the click distance of it; storing it
// switches the double-click test off.
constexpr float kNoClick = -1e23f;

// The work is done in double because kNoClick squared, about 1e46, would overflow a float; the
// distance itself, near 1.4e23, fits one.
float Distance(const FPoint& a, const FPoint& b) {
  return static_cast<float>(
      std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y));
}

bool Same(const FPoint& a, const FPoint& b) { return a.x == b.x && a.y == b.y; }

// Where the pen is, in root view pixels, on the drawing grid when it snaps: canvas units from
// the pen, snapped, and back to the view.
FPoint SnappedPen(CCanvas* canvas) {
  PenState pen;
  ReadCanvasPointer(canvas, &pen);
  FPoint p{pen.x, pen.y};
  canvas->CanvasToView(&p);
  // Without a view widget the origin stays (0, 0), and view pixels are then used as root pixels.
  IPoint origin{0, 0};
  if (CWidget* view = canvas->GetViewWidget()) view->LocalToRoot(origin);
  return FPoint{p.x + static_cast<float>(origin.x), p.y + static_cast<float>(origin.y)};
}

// m of the mask at a root view point (255 outside the canvas).
uint32_t MaskAt(CCanvas* canvas, FPoint root) {
  canvas->ViewToCanvas(&root);
  const long x = std::lround(root.x), y = std::lround(root.y);
  CImage16* image = canvas->GetSelectionMask();
  // A missing mask, and below one that cannot be locked, also answers 255, so the press counts as
  // outside the selection.
  if (image == nullptr || x < 0 || y < 0 || x >= canvas->GetWidth() || y >= canvas->GetHeight())
    return 255;
  CImNav16 nav(image);
  if (!nav.IsLocked()) return 255;
  // The shift drops the stencils' byte: 0x7E40 gives 126, which the caller still takes as inside,
  // and 0x7F00 gives 127, which it does not.
  return nav.Row(static_cast<int32_t>(y))[x] >> 8;
}

// The drawn rubber band of the kept outline is repainted where it was and where it goes.
class OutlineRepaint {
 public:
  // The old bounds are taken here and the new ones in the destructor, so the object must be made
  // before the outline changes and go out of scope after it.
  explicit OutlineRepaint(CCanvas* canvas) : canvas_(canvas), before_(Bounds()) {}
  ~OutlineRepaint() {
    CWidget* view = canvas_->GetViewWidget();
    if (view == nullptr || GetSelectionOutlineHost() != DefaultSelectionOutlineHost()) return;
    IRect r = Bounds();
    // An outline just cleared has only its old area and one just begun only its new area. An empty
    // rectangle must stay out of the union, or its zeros would stretch the area to the root's
    // corner.
    if (RectHasNoArea(r))
      r = before_;
    else if (!RectHasNoArea(before_))
      r = IRect{std::min(r.left, before_.left), std::min(r.top, before_.top),
                std::max(r.right, before_.right), std::max(r.bottom, before_.bottom)};
    if (RectHasNoArea(r)) return;
    view->RootToLocalRect(r);
    view->InvalidateRect(r, 0);
  }
  OutlineRepaint(const OutlineRepaint&) = delete;
  OutlineRepaint& operator=(const OutlineRepaint&) = delete;

 private:
  static IRect Bounds() {
    const std::vector<FPoint>& pts = KeptOutlinePoints();
    if (pts.empty()) return IRect{0, 0, 0, 0};
    // The box starts inside out so that the first point sets all four sides. Each side gets a
    // margin around the points: a lone x of 10.4 gives left 8 and right 14.
    IRect r{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    for (const FPoint& p : pts) {
      r.left = std::min(r.left, static_cast<int32_t>(std::floor(p.x)) - 2);
      r.top = std::min(r.top, static_cast<int32_t>(std::floor(p.y)) - 2);
      r.right = std::max(r.right, static_cast<int32_t>(std::ceil(p.x)) + 3);
      r.bottom = std::max(r.bottom, static_cast<int32_t>(std::ceil(p.y)) + 3);
    }
    return r;
  }
  CCanvas* canvas_;
  IRect before_;
};

// The tool's combine mode and the drag offset as they were, on every way out.
class InteractionRestore {
 public:
  explicit InteractionRestore(CSelectionTool* tool) : tool_(tool), saved_(tool->GetCombineMode()) {}
  ~InteractionRestore() {
    tool_->SetCombineMode(saved_);
    GetSelectionDisplayState().dragOffset = IPoint{0, 0};
  }
  InteractionRestore(const InteractionRestore&) = delete;
  InteractionRestore& operator=(const InteractionRestore&) = delete;

 private:
  CSelectionTool* tool_;
  uint32_t saved_;
};

// Shift squares the shape, Alt centres it on the press; Space moves all of it.
void ShapeCorners(const FPoint& anchor, const FPoint& pen, bool square, bool centred, FPoint* a,
                  FPoint* b) {
  FPoint first = anchor, second = pen;
  // The shorter side wins and each direction is kept: from (10, 10) to a pen at (50, 30) the sides
  // 40 and 20 both become 20, and the second corner is (30, 30).
  if (square) {
    const float ex = second.x - first.x, ey = second.y - first.y;
    const float e = std::min(std::fabs(ex), std::fabs(ey));
    second = FPoint{first.x + std::copysign(e, ex), first.y + std::copysign(e, ey)};
  }
  // Mirrors the second corner through the press, after any squaring so that the result stays
  // square: press (10, 10) and corner (30, 30) give a first corner of (-10, -10), a square of side
  // 40. The corners are then sorted, a least and b greatest.
  if (centred) first = FPoint{anchor.x - (second.x - anchor.x), anchor.y - (second.y - anchor.y)};
  *a = FPoint{std::min(first.x, second.x), std::min(first.y, second.y)};
  *b = FPoint{std::max(first.x, second.x), std::max(first.y, second.y)};
}

// The ellipse is handed over as its box; the rectangle becomes five points, the last repeating the
// first to close it. The old outline is replaced on each call, so the shape can be shown again at
// every step.
void ShowShape(CCanvas* canvas, uint32_t mode, const FPoint& a, const FPoint& b) {
  OutlineRepaint repaint(canvas);
  SelectionOutlineHost* outline = GetSelectionOutlineHost();
  if (mode == kSelectEllipse) {
    outline->SetOutlineEllipse(a, b);
    return;
  }
  outline->ClearOutline(0);
  const FPoint corners[5] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}, {a.x, a.y}};
  for (const FPoint& c : corners) outline->AppendOutlinePoint(c, 0);
}

void ClearOutlineDrawn(CCanvas* canvas) {
  OutlineRepaint repaint(canvas);
  GetSelectionOutlineHost()->ClearOutline(1);
}

// Symmetry follows a changed combine mode: the clones are made again from the tool.
void ReapplySymmetry() {
  CanvasPenHost* pens = GetCanvasPenHost();
  // Without symmetry there are no clones that could hold the old combine mode.
  if (!pens->SymmetryOn()) return;
  CanvasSymmetryGuidesHost* guides = GetCanvasSymmetryGuidesHost();
  if (guides->AreGuidesShown()) guides->InvalidateGuides(IRect{0, 0, 0, 0});
  pens->RebuildClones(0);
  if (guides->AreGuidesShown()) guides->InvalidateGuides(IRect{0, 0, 0, 0});
}

}  // namespace

// The early returns come first: a double click that closes a polygon, then the wand. Everything
// else goes through the held press, and what the step left in movedAway, cancelled and the corners
// decides the ending.
gCStatus RunSelectionInteraction(CSelectionTool* tool) {
  if (tool == nullptr) return kStatusBadParameter;
  if (tool->IsQuietClone()) return kStatusOk;  // only the main tool interacts
  CCanvas* canvas = tool->FindCanvas();
  if (canvas == nullptr) return kStatusBadParameter;
  CAppBase* app = GetApp();
  // Without an application object the keys read as not held, and the gesture still works from the
  // pen alone.
  const auto shiftDown = [app] { return app != nullptr && app->IsShiftDown() != 0; };
  const auto altDown = [app] { return app != nullptr && app->IsAltDown() != 0; };
  const FPoint press = SnappedPen(canvas);
  PressAndHoldSuppressor pressAndHold;

  uint32_t chosen = tool->GetCombineMode();
  bool modifierChosen = false, inside = false;
  // With no active selection there is nothing to combine with: the tool's mode stands and
  // modifierChosen stays false, so Shift and Alt square and centre the shape from the start.
  if (canvas->GetSelectionOn() != 0) {
    // The keys held with the press: one pressed or let go since, and reported before the
    // press was taken, must not choose.
    const bool shift = app != nullptr && app->IsShiftDownAtMessage() != 0;
    const bool alt = app != nullptr && app->IsAltDownAtMessage() != 0;
    if (shift || alt) {
      chosen = shift && alt ? kCombineIntersect : (shift ? kCombineAdd : kCombineSubtract);
      modifierChosen = true;
    }
    // Inside means more than half selected: m of 126 is a selected amount of 129.
    inside = MaskAt(canvas, press) < 127;
  }
  // Made before the mode is set, so that it saves the tool's own mode and not the one chosen by
  // the keys. Each return below then puts that mode back.
  InteractionRestore restore(tool);
  tool->SetCombineMode(chosen);
  const uint32_t mode = tool->GetMode();
  SelectionOutlineHost* outline = GetSelectionOutlineHost();
  // Only replace mode drags the selection; with add, subtract or intersect a press inside it
  // starts a new shape. A polygon that already has three points keeps the press for itself, so
  // corners can be placed over the selection.
  const bool dragSelection = inside && mode != kSelectBrush && chosen == kCombineReplace &&
                             !(mode == kSelectPolygon && outline->OutlinePointCount() >= 3);

  // A double click closes the polygon: a press within 4 pixels and 500 ms of the last click. That
  // click was noted at the end of an earlier press, which is why its point and timer are kept in
  // the tool.
  if (mode == kSelectPolygon && outline->OutlinePointCount() > 2 &&
      Distance(press, tool->GetLastClickPoint()) < kSelectionDragThreshold &&
      tool->ClickTimer().ElapsedMilliseconds() < kPolygonDoubleClickMs) {
    const FPoint first = outline->GetOutlinePoint(0);
    {
      // The block ends this repaint before the commit, while the closed outline still stands;
      // ClearOutlineDrawn then makes its own.
      OutlineRepaint repaint(canvas);
      outline->AppendOutlinePoint(first, 1);
    }
    const gCStatus committed = CommitSelectionShape(tool, first, first);
    ClearOutlineDrawn(canvas);
    // Forgets the click, so that a quick third press is not taken for another double click.
    tool->SetLastClickPoint(FPoint{kNoClick, kNoClick});
    return committed;
  }
  // The wand needs only the point, so it commits without a held press. In replace mode a press on
  // the selection goes on instead, as a drag of it.
  if (mode == kSelectMagicWand && !dragSelection) return CommitSelectionShape(tool, press, press);

  (void)tool->ForwardToUI(kMsgSelectionDragStart, 0, 0);  // a notice
  // A polygon under way keeps its corners from earlier presses; anything else starts again from
  // this press.
  if (!(mode == kSelectPolygon && outline->OutlinePointCount() > 0)) {
    OutlineRepaint repaint(canvas);
    outline->UpdateCursor();
    outline->ClearOutline(0);
    outline->AppendOutlinePoint(press, 0);
  }

  SelectionDisplayState& display = GetSelectionDisplayState();
  SelectionOutlineState* ants = SelectionOutlineOf(canvas);
  // A polygon's loose end follows the first movement at once, while the other modes wait until the
  // pen has gone 4 pixels from the press.
  bool dragging = mode == kSelectPolygon, movedAway = false, cancelled = false;
  FPoint anchor = press, last = press, pen = press, cornerA = press, cornerB = press;
  // One step of the drag after each tick of the shared held-press loop; false ends it, when
  // the pen is up or the gesture is cancelled.
  auto step = [&]() -> bool {
    if (!CanvasPenIsDown()) return false;
    // Once both keys are seen up they have done their part as mode keys. Shift held at the press
    // adds; let go and pressed again during the drag, it squares the shape.
    if (modifierChosen && !shiftDown() && !altDown()) modifierChosen = false;
    if (app != nullptr) {
      if (CTabletManager* tablet = app->GetTabletManager()) tablet->Update();
    }
    pen = SnappedPen(canvas);
    // Shapes are worked out only when the pen has moved, so a key pressed or let go over a still
    // pen shows at the next movement.
    if (!Same(pen, last)) {
      // This is never taken back: a pen that returns to the press after going 4 pixels away still
      // ends as a drag, not a click.
      if (Distance(pen, press) >= kSelectionDragThreshold) movedAway = true;
      if (movedAway) dragging = true;
      if (dragging) {
        if (dragSelection) {
          (void)UpdateSelectionOutline(canvas, ants, 0, 0);
          // Measured from the press and not from the previous step, so the rounding to whole
          // pixels does not add up over a long drag. The outline is updated on both sides of the
          // change, first with the old offset and then with the new.
          display.dragOffset = IPoint{static_cast<int32_t>(std::lround(pen.x - press.x)),
                                      static_cast<int32_t>(std::lround(pen.y - press.y))};
          (void)UpdateSelectionOutline(canvas, ants, 0, 1);
        } else if (mode == kSelectRectangle || mode == kSelectEllipse) {
          // The anchor takes the pen's step since the last tick, so the size holds: anchor (10,
          // 10) with the pen going from (50, 30) to (55, 33) moves to (15, 13), still 40 by 20.
          // This needs last to be set only after the drag work.
          if (app != nullptr && app->IsKeyDown(plat::vk::Space) != 0)
            anchor = FPoint{anchor.x + pen.x - last.x, anchor.y + pen.y - last.y};
          // Keys that chose the combine mode at the press do not also square or centre the shape
          // while they stay held.
          ShapeCorners(anchor, pen, shiftDown() && !modifierChosen, altDown() && !modifierChosen,
                       &cornerA, &cornerB);
          ShowShape(canvas, mode, cornerA, cornerB);
        } else if (mode == kSelectPolygon) {
          OutlineRepaint repaint(canvas);
          outline->SetLastOutlinePoint(pen);
        } else if (mode == kSelectLasso) {
          OutlineRepaint repaint(canvas);
          // The lasso keeps each moved position as a new point, where the polygon only shifts its
          // last one.
          outline->AppendOutlinePoint(pen, 1);
        }
        (void)tool->ForwardToUI(kMsgSelectionDragStep, 0, 0);  // a notice
      }
      last = pen;
    }
    // Tested on each tick, even when the pen is still, so a cancel does not wait for movement.
    if (app != nullptr &&
        (app->IsSecondaryButtonDown() != 0 || app->IsKeyDown(plat::vk::Escape) != 0)) {
      cancelled = true;
      return false;
    }
    // The drag reads the pointer itself: the next tick hands the view no mouse messages.
    if (app != nullptr) app->FlushMouseMessages();
    return true;
  };
  if (app != nullptr) app->FlushMouseMessages();
  HeldPress held;
  held.widget = canvas->GetViewWidget();
  held.entry = HeldPressEntry::kNone;  // the canvas's pen handler holds the pointer already
  // A lambda with captures cannot become a plain function pointer, so this one without captures
  // finds it again through the context. The step is a local held by address and must outlive the
  // press.
  held.step = [](void* context) { return (*static_cast<decltype(step)*>(context))(); };
  held.context = &step;
  // A pen already up skips the loop and counts as released, which makes the press a plain click.
  const HeldPressEnd end = CanvasPenIsDown() ? RunHeldPress(held) : HeldPressEnd::kReleased;
  // The view went away during a tick, or the program is quitting: the gesture is dropped.
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return kStatusOk;
  (void)tool->ForwardToEngine(kMsgLayerContentChanged, reinterpret_cast<uintptr_t>(canvas),
                              static_cast<uint64_t>(-1));

  // A polygon with two or more points accepts a click without movement as a corner; in the other
  // cases the pen must have gone 4 pixels.
  const bool tooShort =
      !movedAway && !(mode == kSelectPolygon && outline->OutlinePointCount() >= 2);
  if (cancelled || tooShort) {
    if (mode == kSelectEllipse) {
      OutlineRepaint repaint(canvas);
      outline->FinishOutlineEllipse();
    } else if (!cancelled || mode != kSelectPolygon) {
      // A cancelled polygon keeps its corners; any other outline goes with its gesture.
      ClearOutlineDrawn(canvas);
    }
    // A plain click in replace mode deselects. A cancelled gesture, the brush, and a click with a
    // mode key leave the selection as it is.
    if (!cancelled && !movedAway && mode != kSelectBrush && chosen == kCombineReplace)
      (void)GetCanvasInterfaceHost()->RunCommand(kCommandDeselectAll, nullptr);
    return kStatusOk;
  }

  gCStatus committed = kStatusOk;
  if (dragSelection) {
    (void)UpdateSelectionOutline(canvas, ants, 0, 0);
    ClearOutlineDrawn(canvas);
    (void)tool->ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
    // Copied first, because OffsetSelection sets the display offset to zero and the script
    // recorder still needs the value after it. The offset is in view pixels; OffsetSelection turns
    // it into canvas units.
    const FPoint offset{static_cast<float>(display.dragOffset.x),
                        static_cast<float>(display.dragOffset.y)};
    committed = OffsetSelection(canvas, offset, 0);
    ContentScriptRecorder* recorder = GetContentScriptRecorder();
    if (recorder->State() == 1) recorder->RecordSelectionPan(offset);
    // Needed as well as the reset in OffsetSelection, which its early returns do not reach.
    display.dragOffset = IPoint{0, 0};
  } else if (mode == kSelectPolygon) {
    // Any earlier click is forgotten first; only a press that proves to be a click itself sets the
    // point again below.
    tool->SetLastClickPoint(FPoint{kNoClick, kNoClick});
    const FPoint first = outline->GetOutlinePoint(0);
    // Letting go within 4 pixels of the first corner closes the polygon. The loose end is moved
    // onto that corner, where the double click adds a closing point instead.
    if (outline->OutlinePointCount() > 2 && Distance(pen, first) < kSelectionDragThreshold) {
      {
        OutlineRepaint repaint(canvas);
        outline->SetLastOutlinePoint(first);
      }
      committed = CommitSelectionShape(tool, first, first);
      ClearOutlineDrawn(canvas);
    } else {
      // A release less than 3 pixels from the press is a click and starts the timer that the
      // double-click test reads at the next press.
      if (Distance(pen, press) < 3.0f) {
        tool->SetLastClickPoint(press);
        tool->ClickTimer().Start();
      }
      OutlineRepaint repaint(canvas);
      // The added point is the new loose end for hovering and the next press to move. Nothing is
      // committed yet, so the status stays kStatusOk.
      outline->AppendOutlinePoint(pen, 1);
    }
  } else if (mode == kSelectLasso) {
    {
      OutlineRepaint repaint(canvas);
      // Closes the lasso by repeating its first point, before the commit.
      outline->AppendOutlinePoint(outline->GetOutlinePoint(0), 1);
    }
    committed = CommitSelectionShape(tool, press, pen);
    ClearOutlineDrawn(canvas);
  } else if (mode == kSelectEllipse) {
    {
      OutlineRepaint repaint(canvas);
      // The ellipse ends through its own call, as when cancelled, and not through
      // ClearOutlineDrawn; the commit gets the corners of its box.
      outline->FinishOutlineEllipse();
    }
    committed = CommitSelectionShape(tool, cornerA, cornerB);
  } else if (mode == kSelectRectangle) {
    committed = CommitSelectionShape(tool, cornerA, cornerB);
    ClearOutlineDrawn(canvas);
  }
  // The brush has no branch above, so a brush press that moved leaves here with kStatusOk.
  return committed;
}

gCStatus UpdatePolygonRubberBand(CSelectionTool* tool, CCanvas* canvas) {
  if (tool == nullptr || canvas == nullptr || tool->GetMode() != kSelectPolygon ||
      tool->IsQuietClone())
    return kStatusOk;
  SelectionOutlineHost* outline = GetSelectionOutlineHost();
  CAppBase* app = GetApp();
  // The secondary button drops the open polygon. The answer is kStatusOk, since the band was not
  // moved.
  if (app != nullptr && app->IsSecondaryButtonDown() != 0) {
    if (outline->OutlinePointCount() > 0) ClearOutlineDrawn(canvas);
    return kStatusOk;
  }
  if (outline->OutlinePointCount() == 0) return kStatusOk;
  OutlineRepaint repaint(canvas);
  outline->SetLastOutlinePoint(SnappedPen(canvas));
  return kStatusHandled;
}

// The mode is changed before the clones are rebuilt, because they are made from the tool. Each
// begin needs its finish before the next one: a second begin would save subtract as the tool's own
// mode.
SelectionEditHolder* BeginSelectionEdit(SelectionEditHolder* holder, CSelectionTool* tool) {
  if (holder == nullptr || tool == nullptr) return holder;
  holder->tool = tool;
  holder->savedCombineMode = tool->GetCombineMode();
  holder->begun = 1;
  tool->SetCombineMode(kCombineSubtract);
  ReapplySymmetry();
  return holder;
}

void FinishSelectionEdit(SelectionEditHolder* holder) {
  if (holder == nullptr || holder->begun == 0 || holder->tool == nullptr) return;
  // Cleared first, so that finishing the same holder twice restores the mode only once.
  holder->begun = 0;
  holder->tool->SetCombineMode(holder->savedCombineMode);
  ReapplySymmetry();
}
