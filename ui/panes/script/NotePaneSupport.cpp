/*
 * Collects the steps that notes share: setting up the pane, its buttons and its text edit, turning
 * points between window and canvas, and passing a finished record on to be shown. The conversions
 * ask the ScriptPaneHooks functions for the root and canvas on each call, so they follow whatever
 * source is set at that moment. ShowNoteBox works only after SetNoteBoxShower has stored a
 * callable in the static that NoteShower holds.
 */
#include "ui/panes/script/NotePaneSupport.h"

#include <cmath>
#include <utility>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/MonitorQueries.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/image/gCImageList.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panes/CKV3Pane.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace {

NoteBoxShower& NoteShower() {
  static NoteBoxShower shower;
  return shower;
}

}  // namespace

void MakeNotePane(CKV3Pane& pane, uint32_t id) {
  pane.paneId = id;
  pane.titleBar = 0;
  pane.titleBarMenu = 0;
  pane.closeButton = 0;
  pane.shadow = 0;
  pane.scalable = 0;
  pane.rotatable = 0;
  // Its tail meets canvas points: it never floats in a window of its own.
  pane.embedded = 1;
  pane.destroyWhenClosed = 1;
}

CKV2Button* AddNoteButton(CWidget* tree, uint32_t id, gCCmdTarget* owner,
                          gCArray<CKV2Control*>& controls) {
  CWidget* widget = tree != nullptr ? tree->FindChildById(id) : nullptr;
  if (widget == nullptr) return nullptr;
  auto* button = new CKV2Button();
  if (button == nullptr) return nullptr;
  button->SetWidget(widget);
  button->SetOwner(owner);
  button->SetControlId(id);
  // Attach comes first, so a button that fails to attach is deleted before it reaches controls.
  if (button->Attach(0) != 0 || controls.Add(button) != 0) {
    delete button;
    return nullptr;
  }
  return button;
}

// Only addresses are compared, so a pointer that is not a control is never dereferenced.
bool IsOwnControl(const gCArray<CKV2Control*>& controls, const CKV2Control* control) {
  for (const CKV2Control* own : controls)
    if (own == control) return true;
  return false;
}

CMLTxEdWidget* MakeNoteTextEdit() {
  auto* edit = new CMLTxEdWidget();
  if (edit == nullptr) return nullptr;
  edit->SetId(note_ids::kTextEdit);
  // The edit's own font is the starting point, so only name and colour change and the rest stays
  // as the edit had it.
  CTextRenderer font;
  edit->GetFont(font);
  font.SetFontName(gCString(note_ids::kNoteFont));
  font.colour = note_ids::kNoteTextColour;
  (void)edit->SetFont(font, 0);
  // The bubble shows through every line.
  const uint32_t paper = 0x00FFFFFFu;
  edit->SetRowColour(paper, 0);
  (void)edit->SetColour(paper, 0);
  return edit;
}

void ShowTailFrame(CImWidget* image, uint32_t frame) {
  if (image == nullptr || image->GetImageList() == nullptr) return;
  // A frame past the end of the list leaves the present picture up.
  if (static_cast<int32_t>(frame) >= image->GetImageList()->Count()) return;
  (void)image->ShowFrame(static_cast<int32_t>(frame), 1, 0);
}

void TintFirstChild(CWidget* widget, uint32_t colour) {
  if (widget == nullptr || widget->GetChildCount() == 0) return;
  if (auto* child = dynamic_cast<CCoWidget*>(widget->GetChild(0)))
    (void)child->SetColour(colour, 0);
}

// The parameter is a copy that WindowToLocal changes in place; without a root it goes to the
// canvas unconverted.
FPoint WindowPointToCanvas(IPoint window) {
  CWidget* root = NoteMainRoot();
  if (root != nullptr) root->WindowToLocal(window);
  FPoint point{static_cast<float>(window.x), static_cast<float>(window.y)};
  if (CCanvas* canvas = NoteCanvas()) canvas->ViewToCanvas(&point);
  return point;
}

// Goes the opposite way to WindowPointToCanvas and rounds to whole pixels before the root step, so
// a round trip need not return the exact point. The output is written only on success.
bool CanvasPointToWindow(FPoint canvas, IPoint* window) {
  CCanvas* view = NoteCanvas();
  if (view == nullptr || window == nullptr) return false;
  view->CanvasToView(&canvas);
  IPoint at = view->ViewToRoot(
      {static_cast<int32_t>(std::lround(canvas.x)), static_cast<int32_t>(std::lround(canvas.y))});
  if (CWidget* root = NoteMainRoot()) root->LocalToWindow(at);
  *window = at;
  return true;
}

NoteOutcome DefaultNoteOutcome() {
  NoteOutcome note;
  // Without a root the point stays at (0, 0).
  if (CWidget* root = NoteMainRoot()) {
    IPoint middle{root->GetWidth() / 2, root->GetHeight() / 2};
    root->LocalToWindow(middle);
    note.point = WindowPointToCanvas(middle);
  }
  return note;
}

IRect NoteWorkArea() {
  // The notes live in the main window's backdrop: what of them lies outside it is never seen.
  if (CWidget* root = NoteMainRoot()) {
    IRect area{0, 0, root->GetWidth(), root->GetHeight()};
    root->LocalToWindowRect(area);
    return area;
  }
  IRect work{};
  return GetMonitorWorkArea(work, plat::WindowId{});
}

void SetNoteBoxShower(NoteBoxShower shower) { NoteShower() = std::move(shower); }

const NoteBoxShower& GetNoteBoxShower() { return NoteShower(); }

gCStatus ShowNoteBox(const CKV3BubbleAnnotationData& data) {
  // Calling an empty std::function would throw, so it is tested first.
  if (!NoteShower()) return kStatusCreateFailed;
  return NoteShower()(data);
}
