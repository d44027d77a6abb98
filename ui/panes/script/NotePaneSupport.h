#pragma once
// What the note editor, the note pane and the highlight editor share: their buttons, the note's
// text edit, the tail picture, the canvas conversions through the main window's root, and the
// way a finished note is shown.
#include <cstdint>
#include <functional>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"

class CImWidget;
class CKV2Button;
class CKV2Control;
class CKV3Pane;
class CKV3BubbleAnnotationData;
class CMLTxEdWidget;
class CWidget;
class gCCmdTarget;

// A note's pane: no frame, title, shadow, turn or scale, in the main window's backdrop, deleted
// once closed.
void MakeNotePane(CKV3Pane& pane, uint32_t id);
// A plain button on the tree's widget `id`, owned by `owner` and kept in `controls`; null when
// the widget is missing or the button cannot be set up (it is deleted then).
CKV2Button* AddNoteButton(CWidget* tree, uint32_t id, gCCmdTarget* owner,
                          gCArray<CKV2Control*>& controls);
// Whether a message's control is one of ours: only those are read as controls.
bool IsOwnControl(const gCArray<CKV2Control*>& controls, const CKV2Control* control);
// The note's text edit (id 140140): the note font in dark grey, one column; null when it
// cannot be made.
CMLTxEdWidget* MakeNoteTextEdit();
// The tail picture `frame` of the image list, sized to it.
void ShowTailFrame(CImWidget* image, uint32_t frame);
// The first child widget of a handle takes the tint directly.
void TintFirstChild(CWidget* widget, uint32_t colour);

// A point of the main window to canvas units (through the root's coordinates); the point as
// it is without a canvas.
FPoint WindowPointToCanvas(IPoint window);
// Canvas units to the main window's coordinates (through the view and the root); false
// without a canvas.
bool CanvasPointToWindow(FPoint canvas, IPoint* window);

// What OK makes of the editor before the handle is read: a 200 by 100 text area, the tail on
// the bottom edge at three quarters, pointing at the middle of the main window.
struct NoteOutcome {
  FPoint size{200.0f, 100.0f};
  uint32_t side = 2;
  float position = 0.75f;
  FPoint point{0.0f, 0.0f};
};
NoteOutcome DefaultNoteOutcome();
// Where a note may stand, in window coordinates: the main window's root (the notes are
// embedded in it); the monitor's work area without one.
IRect NoteWorkArea();

// Shows a note box for the record (the UI manager's ShowBubbleAnnotation once the program sets
// it): 0 when shown. Before one is set nothing can show a note (kStatusCreateFailed).
using NoteBoxShower = std::function<gCStatus(const CKV3BubbleAnnotationData&)>;
void SetNoteBoxShower(NoteBoxShower shower);
const NoteBoxShower& GetNoteBoxShower();
gCStatus ShowNoteBox(const CKV3BubbleAnnotationData& data);
