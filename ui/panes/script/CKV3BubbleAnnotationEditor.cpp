/*
 * Lets the user write a script note in a bubble, widen it by its side handles, drag its tail, and
 * record it on confirming. BuildContents finds or makes the widgets the other methods rely on.
 * Text and width changes set the text height first and then go through SetPaneHeight, which lays
 * out the frame, handles, button row and tail. The tail's side and the button row's corner live in
 * user data slot 0 of their widgets, and the tail's image frame in slot 1 of its handle. Drags and
 * the row's animation run nested loops, so life tokens are checked before the pane is touched
 * again.
 */
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/MonitorQueries.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/CWindowBase.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "script/language/ScriptBubbleRecord.h"
#include "script/recording/CScriptManager.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/NoteBoxGeometry.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace {

constexpr int32_t kTextLeft = 60;
constexpr int32_t kTextTop = 55;
// Twice kTextLeft, so the text has the same margin on both sides: a note 400 wide has 280 for
// text.
constexpr int32_t kTextInset = 120;
constexpr int32_t kLabelHeight = 22;
constexpr uint32_t kBodyId = 140104;

// Unlike the tail drag, this one works in steps: lastX follows the pointer and each step adds its
// own difference.
struct WidthDrag {
  CKV3BubbleAnnotationEditor* editor;
  int32_t sign;
  int32_t lastX;
};

bool StepWidthDrag(void* context) {
  auto* drag = static_cast<WidthDrag*>(context);
  IPoint now{};
  GetApp()->GetPointerPosition(now);
  const int32_t dx = now.x - drag->lastX;
  if (dx == 0) return true;
  drag->lastX = now.x;
  CKV3BubbleAnnotationEditor* editor = drag->editor;
  CWidget* tree = editor->GetRootWidget();
  if (tree == nullptr) return false;
  const int32_t before = tree->GetWidth();
  // Doubled because both edges move, so the dragged edge keeps up with the pointer. The left
  // handle pulled 10 to the left has dx = -10 and sign = -1, which widens the note by 20.
  const int32_t width = notebox::ClampNoteWidth(before + 2 * drag->sign * dx);
  // At a clamp limit nothing changes and the relayout is skipped. lastX has already moved on, so
  // travel past the limit is not carried into later steps.
  if (width == before) return true;
  // The transform widget keeps its anchor: the note grows on both sides about its middle.
  editor->ApplyWidth(width);
  return true;
}

// grab is the press point inside the handle; last is in the bubble frame's coordinates.
struct TailDrag {
  CKV3BubbleAnnotationEditor* editor;
  IPoint grab;
  IPoint last;
};

bool StepTailDrag(void* context) {
  auto* drag = static_cast<TailDrag*>(context);
  CWidget* frame = drag->editor->GetBubbleFrame();
  if (frame == nullptr) return false;
  IPoint now{};
  GetApp()->GetPointerPosition(now);
  // The pointer is brought into the frame's coordinates, where the handle is placed. Less the grab
  // point it gives the handle's top left corner: pointer (205, 180) with grab (5, 10) asks for
  // (200, 170).
  frame->WindowToLocal(now);
  if (now == drag->last) return true;
  drag->last = now;
  (void)drag->editor->SnapTailHandle({now.x - drag->grab.x, now.y - drag->grab.y});
  return true;
}

}  // namespace

CKV3BubbleAnnotationEditor::CKV3BubbleAnnotationEditor() {
  MakeNotePane(*this, note_ids::kEditorPane);
}

CKV3BubbleAnnotationEditor::~CKV3BubbleAnnotationEditor() { dialogs::DeleteControls(controls_); }

// Null before the bubble is found or when the tree has no such child, so callers test the result.
CWidget* CKV3BubbleAnnotationEditor::GetTailHandle() const {
  return bubble_ != nullptr ? bubble_->FindChildById(note_ids::kTailHandle) : nullptr;
}

CWidget* CKV3BubbleAnnotationEditor::GetTailImage() const {
  return bubble_ != nullptr ? bubble_->FindChildById(note_ids::kTailImage) : nullptr;
}

// The creation parameter carries a pointer to the parameters, which are copied so that later
// methods do not depend on the caller's struct. The frame, button row, text area and edit are
// required and their absence fails the creation; the buttons are optional.
gCStatus CKV3BubbleAnnotationEditor::BuildContents(uint64_t creationParameter) {
  const auto* params = reinterpret_cast<const CKV3NoteEditorParams*>(creationParameter);
  if (params == nullptr) return kStatusBadParameter;
  params_ = *params;
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return kStatusCreateFailed;
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnRootKey, this);
  bubble_ = tree->FindChildById(note_ids::kFrame);
  if (bubble_ == nullptr) return kStatusCreateFailed;
  bubble_->SetLeftDownCallback(&OnFramePressed, this);
  if (CImWidget* paneFrame = GetFrameWidget()) paneFrame->SetVisible(0, 0);
  row_ = bubble_->FindChildById(note_ids::kButtonRow);
  if (row_ == nullptr) return kStatusCreateFailed;
  (void)row_->SetUserData(0, notebox::kBottomLeft);
  (void)dialogs::AddPushButton(tree, note_ids::kOk, note_ids::kOkIcon, this, controls_);
  (void)dialogs::AddPushButton(tree, note_ids::kCancel, note_ids::kCancelIcon, this, controls_);
  (void)AddNoteButton(tree, note_ids::kLeftHandle, this, controls_);
  (void)AddNoteButton(tree, note_ids::kRightHandle, this, controls_);
  // Without a button the tail cannot be dragged, so its handle is hidden, and OnButton then keeps
  // the default tail values.
  if (AddNoteButton(tree, note_ids::kTailHandle, this, controls_) == nullptr)
    if (CWidget* tail = GetTailHandle()) tail->SetVisible(0, 0);
  CWidget* area = tree->FindChildById(note_ids::kTextArea);
  if (area == nullptr) return kStatusCreateFailed;
  if (params_.waitNote != 0) {
    if (CTxWidget* label = CTxWidget::Create(note_ids::kWaitLabel, nullptr, nullptr)) {
      // A nonzero result means the area did not take the label, so it is still owned here and has
      // to be deleted.
      if (area->AddChild(label, 0) != 0)
        delete label;
      else
        (void)AddNoteButton(area, note_ids::kWaitLabel, this, controls_);
    }
  }
  edit_ = MakeNoteTextEdit();
  if (edit_ == nullptr) return kStatusCreateFailed;
  edit_->SetKeyDownCallback(&OnTextKey, this);
  if (area->AddChild(edit_, 0) != 0) {
    delete edit_;
    // Nulled after the delete because the other methods use edit_ != nullptr as their test.
    edit_ = nullptr;
    return kStatusCreateFailed;
  }
  edit_->SetVisible(1, 0);
  (void)edit_->SetPosition(0, 0, 0);
  // Runs once the edit is in place and before the tail is placed, because the snapping below
  // measures against the bubble size set here.
  ApplyWidth(tree->GetWidth());
  const IPoint size{bubble_->GetWidth(), bubble_->GetHeight()};
  // The tail starts on the bottom side near the right end: a bubble of 400 by 200 asks for (320,
  // 175), which SnapTailHandle then turns into a place on the edge.
  if (CWidget* tail = GetTailHandle()) {
    (void)tail->SetUserData(0, notebox::kBottom);
    (void)SnapTailHandle({size.x - 80, size.y - 25});
  }
  return SetColour(dialogs::TintColour(), 0);
}

// Counts the rows as currently wrapped, so the edit must be laid out at its final width first. A
// row height below 1 is taken as 1.
int32_t CKV3BubbleAnnotationEditor::WantedTextHeight() const {
  if (edit_ == nullptr) return 0;
  return notebox::NoteTextHeight(edit_->GetRowCount(), std::max(edit_->GetRowHeight(), 1));
}

// A wait note keeps its label directly under the text: with a text height of 60 the area becomes
// 82 high and the label sits at y = 60.
void CKV3BubbleAnnotationEditor::SetTextHeight(int32_t height) {
  if (edit_ == nullptr) return;
  (void)edit_->SetHeight(height, 0);
  if (CWidget* area = GetRootWidget()->FindChildById(note_ids::kTextArea)) {
    const int32_t label = params_.waitNote != 0 ? kLabelHeight : 0;
    (void)area->SetHeight(height + label, 0);
    if (CWidget* wait = area->FindChildById(note_ids::kWaitLabel))
      (void)wait->SetPosition(0, height, 0);
  }
}

// The order matters: the edit gets its width and is laid out again first, because wrapping decides
// the row count, that decides the text height, and that the note's height.
void CKV3BubbleAnnotationEditor::ApplyWidth(int32_t width) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr || bubble_ == nullptr) return;
  if (CWidget* area = tree->FindChildById(note_ids::kTextArea)) {
    (void)area->SetPosition(kTextLeft, kTextTop, 0);
    (void)area->SetWidth(width - kTextInset, 0);
    if (CWidget* wait = area->FindChildById(note_ids::kWaitLabel))
      (void)wait->SetWidth(width - kTextInset, 0);
  }
  if (edit_ != nullptr) {
    (void)edit_->SetWidth(width - kTextInset, 0);
    (void)edit_->Relayout();
  }
  (void)tree->SetWidth(width, 0);
  (void)bubble_->SetWidth(width, 0);
  const int32_t textHeight = WantedTextHeight();
  SetTextHeight(textHeight);
  const int32_t height = notebox::EditorHeight(textHeight, params_.waitNote != 0);
  if (CWidget* tail = GetTailHandle()) {
    // A tail on the left side needs no change here, since the left edge stays at x = 0 of the
    // bubble.
    const uint32_t side = static_cast<uint32_t>(tail->GetUserData(0));
    const IPoint at = tail->GetPosition();
    if (side == notebox::kTop || side == notebox::kBottom) {
      // Keeps the tail clear of the right corner when the note narrows. At width 300 a tail 40
      // wide at x = 230 ends at 270, past 250, and moves to 220.
      if (at.x + tail->GetWidth() > width - 50) (void)tail->SetX(width - 80, 0);
    } else if (side == notebox::kRight) {
      (void)tail->SetX(width - 40, 0);
    }
  }
  // Comes last because it reads the tree's new width and places the remaining parts from it.
  SetPaneHeight(height);
}

// A note lower than kMinSideTailHeight has its left or right tail moved to the bottom. A bottom
// tail follows the bottom edge, at y = 160 for a height of 200. The height is a parameter because
// the bubble still has its old size at this point.
void CKV3BubbleAnnotationEditor::KeepTailOnLowNote(int32_t height) {
  CWidget* tail = GetTailHandle();
  if (tail == nullptr || bubble_ == nullptr) return;
  const uint32_t side = static_cast<uint32_t>(tail->GetUserData(0));
  const int32_t width = bubble_->GetWidth();
  if ((side == notebox::kLeft || side == notebox::kRight) && height < notebox::kMinSideTailHeight) {
    uint32_t snappedSide = notebox::kBottom;
    IPoint snapped{};
    if (notebox::SnapTailHandle({width - 80, height - 25}, {width, height}, &snappedSide,
                                &snapped)) {
      (void)tail->SetUserData(0, snappedSide);
      (void)tail->SetPosition(snapped.x, height - 40, 0);
    }
  } else if (side == notebox::kBottom) {
    (void)tail->SetY(height - 40, 0);
  }
}

// The common end of each size change. The tail handle is settled first and its image last, because
// the image is chosen from the handle's place and the bubble's new size.
void CKV3BubbleAnnotationEditor::SetPaneHeight(int32_t height) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr || bubble_ == nullptr) return;
  KeepTailOnLowNote(height);
  const int32_t width = tree->GetWidth();
  (void)bubble_->SetSize(width, height, 0);
  if (CWidget* body = bubble_->FindChildById(kBodyId))
    (void)body->SetSize(width - 100, std::max(height - 100, 1), 0);
  // Both side handles are centred vertically: a handle 20 high in a note of 200 is put at y = 90.
  for (const uint32_t id : {note_ids::kLeftHandle, note_ids::kRightHandle})
    if (CWidget* handle = bubble_->FindChildById(id))
      (void)handle->SetPosition(id == note_ids::kLeftHandle ? 42 : width - 58,
                                height / 2 - handle->GetHeight() / 2, 0);
  if (row_ != nullptr) {
    // The row stays in the corner remembered in slot 0, so only its coordinates are worked out
    // again for the new size.
    const IPoint at =
        notebox::RowCornerPlace(static_cast<uint32_t>(row_->GetUserData(0)), {width, height},
                                {row_->GetWidth(), row_->GetHeight()});
    (void)row_->SetPosition(at.x, at.y, 0);
  }
  UpdateTailImage(GetTailHandle());
  (void)Resize(width, height, 1);
}

// Reads the height the edit has now, so SetTextHeight has to run before it.
gCStatus CKV3BubbleAnnotationEditor::FitToText(CMLTxEdWidget* edit, uint32_t redraw) {
  if (edit == nullptr) return kStatusBadParameter;
  int32_t height = notebox::EditorHeight(edit->GetHeight(), params_.waitNote != 0);
  const IRect work = NoteWorkArea();
  // The note is held to the height of the work area: a wanted 1200 on a work area of 1040 gives
  // 1040. An empty work area sets no limit.
  if (work.bottom > work.top) height = std::min(height, work.bottom - work.top);
  SetPaneHeight(height);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// Returns 2 and leaves the tail as it was when there is no tail or the point does not snap to a
// side.
gCStatus CKV3BubbleAnnotationEditor::SnapTailHandle(IPoint point) {
  CWidget* tail = GetTailHandle();
  if (tail == nullptr || bubble_ == nullptr) return 2;
  uint32_t side = 0;
  IPoint snapped{};
  if (!notebox::SnapTailHandle(point, {bubble_->GetWidth(), bubble_->GetHeight()}, &side, &snapped))
    return 2;
  (void)tail->SetUserData(0, side);
  (void)tail->SetPosition(snapped.x, snapped.y, 0);
  // Follows the storing of side and position, since the image is picked from both as read back
  // from the handle.
  UpdateTailImage(tail);
  bubble_->Invalidate(1);
  return kStatusOk;
}

// Picks the image frame from the tail's side and the handle's centre, then stores it in slot 1,
// where MoveButtonRow reads it. A handle at (100, 160) of 40 by 40 has its centre at (120, 180).
void CKV3BubbleAnnotationEditor::UpdateTailImage(CWidget* handle) {
  auto* image = dynamic_cast<CImWidget*>(GetTailImage());
  if (handle == nullptr || image == nullptr || bubble_ == nullptr) return;
  const IPoint size{bubble_->GetWidth(), bubble_->GetHeight()};
  const IPoint at = handle->GetPosition();
  const IRect rect{at.x, at.y, at.x + handle->GetWidth(), at.y + handle->GetHeight()};
  const uint32_t side = static_cast<uint32_t>(handle->GetUserData(0));
  const uint32_t frame = notebox::TailFrameForHandle(
      side, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, size);
  ShowTailFrame(image, frame);
  (void)handle->SetUserData(1, frame);
  const IPoint place = notebox::TailImagePlace(frame, rect, size);
  (void)image->SetPosition(place.x, place.y, 0);
}

// Moves the button row to the corner that NextRowCorner picks from the tail's side and frame and
// the note's width; does nothing when the row is already there. The drags call it once they end,
// not at each step.
void CKV3BubbleAnnotationEditor::MoveButtonRow(CWidget* handle, uint32_t animate) {
  if (handle == nullptr || row_ == nullptr || bubble_ == nullptr) return;
  const uint32_t corner = static_cast<uint32_t>(row_->GetUserData(0));
  const uint32_t next =
      notebox::NextRowCorner(static_cast<uint32_t>(handle->GetUserData(0)), corner,
                             static_cast<uint32_t>(handle->GetUserData(1)), bubble_->GetWidth());
  if (next == corner) return;
  const IPoint from = row_->GetPosition();
  const IPoint to = notebox::RowCornerPlace(next, {bubble_->GetWidth(), bubble_->GetHeight()},
                                            {row_->GetWidth(), row_->GetHeight()});
  (void)row_->SetUserData(0, next);
  CAppBase* app = GetApp();
  // With transitions off, without an application or without animate, the row goes straight to its
  // place.
  if (animate != 0 && app != nullptr && GetUiHost()->GetTransitions() != 0) {
    // A pixel every 2.5 ms, eased; the whole move at most a second.
    const int32_t distance = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
    // The longer axis sets the time for both tracks so they end together: 100 pixels take 250 ms.
    // 600 pixels would need 1500 ms, so the loop stops at 1000 and the row jumps the rest.
    const float ms = 2.5f * static_cast<float>(distance);
    CTimeTrack tx(static_cast<float>(from.x), static_cast<float>(to.x), ms, 0.0f, 0, 1);
    CTimeTrack ty(static_cast<float>(from.y), static_cast<float>(to.y), ms, 0.0f, 0, 1);
    CTimer all;
    all.Start();
    // A tick may destroy the pane, so row_ is used only after the token has been tested.
    const CLifeToken life(&life_);
    while ((tx.running != 0 || ty.running != 0) && all.ElapsedMilliseconds() < 1000u) {
      (void)app->TickOnce();
      if (!life.Alive() || app->IsQuitting() != 0) return;
      (void)row_->SetPosition(static_cast<int32_t>(std::lround(tx.GetCurrentValue())),
                              static_cast<int32_t>(std::lround(ty.GetCurrentValue())), 1);
    }
  }
  (void)row_->SetPosition(to.x, to.y, 1);
}

// Runs the whole drag before returning. 0 means there was nothing to drag, 2 that the press was
// dealt with.
gCStatus CKV3BubbleAnnotationEditor::TrackWidthDrag(uint32_t handleId) {
  CAppBase* app = GetApp();
  CWidget* handle = bubble_ != nullptr ? bubble_->FindChildById(handleId) : nullptr;
  if (app == nullptr || handle == nullptr) return 0;
  IPoint start{};
  app->GetPointerPosition(start);
  WidthDrag drag{this, handleId == note_ids::kRightHandle ? 1 : -1, start.x};
  HeldPress press;
  press.widget = handle;
  press.owner = &life_;
  press.step = &StepWidthDrag;
  press.context = &drag;
  // The pane's own token owns the press, so after kGone neither edit_ nor the row may be used.
  if (RunHeldPress(press) == HeldPressEnd::kGone) return 2;
  // The focus goes back to the text so that typing can continue after the drag.
  if (edit_ != nullptr) edit_->SetFocus(1);
  MoveButtonRow(GetTailHandle());
  return 2;
}

gCStatus CKV3BubbleAnnotationEditor::TrackTailDrag(CKV2Control* control, IPoint grab) {
  CWidget* tail = GetTailHandle();
  if (GetApp() == nullptr || tail == nullptr) return 0;
  // The last point starts far outside the frame, so the first step counts as a move and snaps the
  // tail even if the pointer has not moved.
  TailDrag drag{this, grab, {-100000, -100000}};
  HeldPress press;
  press.widget = tail;
  // The press is tied to the pressed control when there is one, so the pane's life is watched by a
  // token of its own and both are checked afterwards.
  press.owner = control != nullptr ? &control->Life() : &life_;
  press.step = &StepTailDrag;
  press.context = &drag;
  const CLifeToken life(&life_);
  if (RunHeldPress(press) == HeldPressEnd::kGone || !life.Alive()) return 2;
  MoveButtonRow(tail);
  return 2;
}

gCStatus CKV3BubbleAnnotationEditor::OnFramePressed(void* pane, CWidget* widget,
                                                    CWidget*& handledBy, IPoint point) {
  auto* self = static_cast<CKV3BubbleAnnotationEditor*>(pane);
  const CLifeToken life(&self->life_);
  const gCStatus status = HandleDragAndScale(pane, widget, handledBy, point);
  // The drag or scale may outlast the pane; its placement is saved and the text focused only if
  // the pane is still alive.
  if (!life.Alive()) return status;
  (void)self->SavePlacement();
  if (self->edit_ != nullptr) self->edit_->SetFocus(1);
  return status;
}

gCStatus CKV3BubbleAnnotationEditor::OnRootKey(void* pane, CWidget* widget, CWidget*& handledBy,
                                               uint32_t key) {
  auto* self = static_cast<CKV3BubbleAnnotationEditor*>(pane);
  // Enter (13) confirms and Escape (27) closes with 0, which OnButton does not record.
  if (key == 13 || key == 27) {
    handledBy = widget;
    return self->Close(0, 1, key == 13 ? note_ids::kOk : 0);
  }
  if (self->edit_ == nullptr) return 0;
  // Another key pressed while the frame has the focus goes to the text together with the focus, so
  // that keystroke is not lost.
  self->edit_->SetFocus(1);
  return OnTextKey(pane, self->edit_, handledBy, key);
}

// Only Escape is taken here. Enter is passed to the edit like other keys, so it confirms only when
// it arrives through OnRootKey.
gCStatus CKV3BubbleAnnotationEditor::OnTextKey(void* pane, CWidget* widget, CWidget*& handledBy,
                                               uint32_t key) {
  auto* self = static_cast<CKV3BubbleAnnotationEditor*>(pane);
  if (key == 27) {
    handledBy = widget;
    return self->Close(0, 1, 0);
  }
  CMLTxEdWidget* edit = self->edit_;
  if (edit == nullptr) return 0;
  // The edit handles the key first, because the wanted height is measured from the rows it has
  // afterwards.
  const gCStatus status = edit->OnKeyDown(handledBy, key);
  const int32_t height = self->WantedTextHeight();
  // The note is laid out again only when the text needs another height; otherwise redrawing the
  // edit is enough.
  if (height != edit->GetHeight()) {
    self->SetTextHeight(height);
    (void)self->FitToText(edit, 1);
  } else {
    edit->Invalidate(1);
  }
  return status;
}

int64_t CKV3BubbleAnnotationEditor::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (a == 0 || (id != note_ids::kMsgControlPress && id != kMsgControlClick)) return 0;
  auto* control = reinterpret_cast<CKV2Control*>(a);
  // The pointer comes from the message, so it is matched against the pane's controls before its id
  // is read.
  if (!IsOwnControl(controls_, control)) return 0;
  const uint32_t which = control->GetControlId();
  // Handles react to the press, because their drag runs while the button is held; the other
  // buttons react to the click.
  if (id == note_ids::kMsgControlPress) {
    if (which == note_ids::kLeftHandle || which == note_ids::kRightHandle)
      return TrackWidthDrag(which);
    if (which == note_ids::kTailHandle) {
      IPoint grab{};
      if (CAppBase* app = GetApp()) app->GetPointerPosition(grab);
      // Turned into the handle's own coordinates, as StepTailDrag subtracts it to keep the handle
      // under the same point of the pointer.
      if (CWidget* tail = GetTailHandle()) tail->WindowToLocal(grab);
      return TrackTailDrag(control, grab);
    }
    return 0;
  }
  // The wait label works as a second OK button.
  if (which == note_ids::kOk || which == note_ids::kWaitLabel) return Close(0, 1, note_ids::kOk);
  if (which == note_ids::kCancel) return Close(0, 1, 0);
  return 0;
}

gCStatus CKV3BubbleAnnotationEditor::OnOpening(uint32_t, uint32_t, uint64_t) {
  if (edit_ == nullptr) return 0;
  (void)edit_->SetText(dialogs::AppText(note_ids::kStartText).Text(), 0);
  // The start text is selected so that the first typed character replaces it.
  edit_->SelectAll(0);
  edit_->SetFocus(1);
  const int32_t height = WantedTextHeight();
  // Has to precede FitToText, which takes the note's height from the edit.
  SetTextHeight(height);
  (void)FitToText(edit_, 0);
  return 0;
}

gCStatus CKV3BubbleAnnotationEditor::OnOpened() {
  if (edit_ != nullptr) edit_->SetFocus(1);
  return 0;
}

// Records the note only on OK with some text and a script manager present. The pause is dealt with
// after both OK and cancel.
gCStatus CKV3BubbleAnnotationEditor::OnButton(uint64_t result) {
  CScriptManager* script = NoteScriptManager();
  if (result == note_ids::kOk && edit_ != nullptr && edit_->GetTextString().GetLength() > 0 &&
      script != nullptr) {
    // The defaults stand for the tail's side, position and point when the tail is hidden or
    // absent.
    NoteOutcome note = DefaultNoteOutcome();
    CWidget* area = GetRootWidget()->FindChildById(note_ids::kTextArea);
    if (area != nullptr)
      note.size = {static_cast<float>(area->GetWidth()), static_cast<float>(area->GetHeight())};
    if (CWidget* tail = GetTailHandle(); tail != nullptr && tail->IsVisible() != 0) {
      note.side = static_cast<uint32_t>(tail->GetUserData(0));
      const IPoint at = tail->GetPosition();
      IPoint centre{at.x + tail->GetWidth() / 2, at.y + tail->GetHeight() / 2};
      note.position =
          notebox::TailPosition(note.side, centre, {bubble_->GetWidth(), bubble_->GetHeight()});
      // Converts centre in place, so TailPosition above has to use it first, while it is still in
      // the bubble's coordinates.
      bubble_->LocalToWindow(centre);
      note.point = WindowPointToCanvas(centre);
    }
    const gCString& text = edit_->GetTextString();
    const IPoint size{static_cast<int32_t>(note.size.x), static_cast<int32_t>(note.size.y)};
    if (params_.waitNote == 0) {
      // An ordinary note takes the next number, is shown at once and is recorded only if showing
      // it succeeded. The counter moves on either way. A wait note is recorded with -1 and not
      // shown here.
      const uint32_t id = script->noteCounter++;
      CKV3BubbleAnnotationData data(id, text);
      data.shownWhileRecording = 1;
      data.width = note.size.x;
      data.height = note.size.y;
      data.tailX = note.point.x;
      data.tailY = note.point.y;
      data.tailSide = note.side;
      data.tailPosition = note.position;
      if (ShowNoteBox(data) == kStatusOk)
        (void)script->RecordNoteBox(text, size, note.point, static_cast<int32_t>(note.side),
                                    note.position, static_cast<int32_t>(id));
    } else {
      (void)script->RecordNoteBox(text, size, note.point, static_cast<int32_t>(note.side),
                                  note.position, -1);
    }
  }
  // A recording that params_ gives as already paused when the editor was created stays paused;
  // otherwise the pause is lifted.
  if (script != nullptr && params_.scriptState != kScriptRecordingPaused)
    (void)script->SetPaused(false);
  return 0;
}

gCStatus CKV3BubbleAnnotationEditor::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_) {
    const uint32_t id = control->GetControlId();
    // The side handles have only the first child of their widget tinted, in place of the control's
    // own SetColour.
    if (id == note_ids::kLeftHandle || id == note_ids::kRightHandle) {
      TintFirstChild(control->GetWidget(), colour);
      continue;
    }
    (void)control->SetColour(&colour);
  }
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}
