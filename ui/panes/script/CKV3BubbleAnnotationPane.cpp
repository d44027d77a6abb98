/*
 * Shows one recorded note as a bubble with a tail and closes it on a click, a key or a message.
 * BuildContents copies the record into data_, fills the container and sizes the pane from the
 * text. OnOpening relies on that size and on data_ to choose the tail frame and to put the pane
 * where the tail meets its canvas point, so the contents must be built first. Clicks and dismiss
 * messages arrive in OnWidgetEvent and keys in OnRootKey, and both lead to Close. For a waiting
 * note, OnButton hands the saved script state back to the script manager.
 */
#include "ui/panes/script/CKV3BubbleAnnotationPane.h"

#include <algorithm>
#include <cmath>

#include "framework/core/MonitorQueries.h"
#include "framework/shell/CWindowBase.h"
#include "framework/textwidgets/CMLTxEdWidget.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "script/recording/CScriptManager.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/NoteBoxGeometry.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace {

// The bubble sits this far inside the pane on every side: the tail picture takes the margin.
constexpr int32_t kBubbleInset = 25;
// Extra pane height for a waiting note, whose label sits under the text.
constexpr int32_t kWaitExtra = 22;
constexpr int32_t kTextTopInContainer = 5;

}  // namespace

// The note is not draggable: OnOpening works out its place from the recorded canvas point.
CKV3BubbleAnnotationPane::CKV3BubbleAnnotationPane() {
  MakeNotePane(*this, note_ids::kNotePane);
  draggable = 0;
}

CKV3BubbleAnnotationPane::~CKV3BubbleAnnotationPane() { dialogs::DeleteControls(controls_); }

CWidget* CKV3BubbleAnnotationPane::GetTailImage() const {
  CWidget* tree = const_cast<CKV3BubbleAnnotationPane*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(note_ids::kTailImage) : nullptr;
}

// The parameter is a pointer to the note's record, copied first because OnOpening, the click
// handler and the key handler read data_ later. A null record, a missing container, button or text
// edit fails the build; the wait label and the shown mark are optional and the note does without
// them.
gCStatus CKV3BubbleAnnotationPane::BuildContents(uint64_t creationParameter) {
  const auto* record = reinterpret_cast<const CKV3BubbleAnnotationData*>(creationParameter);
  if (record == nullptr) return kStatusCreateFailed;
  if (data_.Assign(*record) != kStatusOk) return kStatusNoMemory;
  CWidget* tree = GetRootWidget();
  CWidget* container = tree != nullptr ? tree->FindChildById(note_ids::kContainer) : nullptr;
  if (container == nullptr) return kStatusCreateFailed;
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnRootKey, this);
  if (CImWidget* paneFrame = GetFrameWidget()) paneFrame->SetVisible(0, 0);
  int32_t extra = 0;
  CTxWidget* label = nullptr;
  if (data_.waitFlag != 0) {
    modal = 1;
    label = CTxWidget::Create(note_ids::kWaitLabel, nullptr, nullptr);
    if (label != nullptr) {
      label->SetActive(0);
      // A non-zero result means the container did not take the label, so it is still ours to
      // delete. The extra height is granted only once the label is in place.
      if (container->AddChild(label, 0) != 0) {
        delete label;
        label = nullptr;
      } else {
        extra = kWaitExtra;
      }
    }
  }
  if (AddNoteButton(tree, note_ids::kContainer, this, controls_) == nullptr)
    return kStatusCreateFailed;
  if (auto* drop = dynamic_cast<CWidgetEffectShadow*>(tree->GetEffectBehind(0))) {
    drop->SetRadius(3.0f);
    (void)drop->SetOffset({1, 1}, 1);
  }
  // The recorded width is that of the bubble without the margins: 200 gives a pane of 250 and a
  // text width of 200.
  const int32_t width = static_cast<int32_t>(std::lround(data_.width)) + 2 * kBubbleInset;
  edit_ = MakeNoteTextEdit();
  if (edit_ == nullptr) return kStatusCreateFailed;
  const int32_t textWidth = width - 2 * kBubbleInset;
  (void)edit_->SetSize(std::max(textWidth, 1), edit_->GetRowHeight(), 0);
  // The note is read, not edited: the box's clicks belong to the container.
  edit_->caretEnabled = 0;
  edit_->SetActive(0);
  if (container->AddChild(edit_, 0) != 0) {
    delete edit_;
    edit_ = nullptr;
    return kStatusCreateFailed;
  }
  edit_->SendToBack(0);
  edit_->SetVisible(1, 0);
  (void)edit_->SetPosition(0, kTextTopInContainer, 0);
  (void)edit_->SetText(data_.text.Text(), 0);
  // Rows are counted after the width and the text are set, since both decide the wrapping. An
  // empty note still gets the height of one row.
  int32_t textHeight = std::max(edit_->GetRowCount(), 1) * edit_->GetRowHeight();
  (void)edit_->SetHeight(textHeight, 0);
  // The 60 is two insets of 25 plus 5 above and 5 below the text. A text height of 40 gives a pane
  // of 100 and a container of 50, or 122 and 72 with the wait label.
  int32_t height = extra + 60 + textHeight;
  if (data_.shownWhileRecording != 0) {
    if (CCoWidget* mark = CCoWidget::Create(note_ids::kShownMark, nullptr, nullptr)) {
      if (container->AddChild(mark, 0) != 0) delete mark;
    }
  }
  const IRect work = NoteWorkArea();
  const int32_t workHeight = work.bottom - work.top;
  // A note taller than the work area is cut to it, and the text gives up the height. The 84 is the
  // 60 above, the 22 of the wait label and 2 more, taken off with or without a label: a work
  // height of 600 leaves 516 for the text. An empty work area sets no limit.
  if (workHeight > 0 && height > workHeight) {
    textHeight = workHeight - 84;
    (void)edit_->SetHeight(std::max(textHeight, 1), 0);
    height = workHeight;
  }
  (void)container->SetPosition(kBubbleInset, kBubbleInset, 0);
  (void)container->SetSize(textWidth, height - 2 * kBubbleInset, 0);
  if (label != nullptr) {
    (void)label->SetPosition(4, kTextTopInContainer + textHeight + 2, 0);
    (void)label->SetWidth(textWidth - 8, 0);
  }
  if (CWidget* mark = container->FindChildById(note_ids::kShownMark))
    (void)mark->SetPosition(textWidth - mark->GetWidth() - 4, 4, 0);
  (void)tree->SetSize(width, height, 0);
  (void)Resize(width, height, 0);
  return SetColour(dialogs::TintColour(), 0);
}

// Places the tail image inside the pane first, then the pane itself. If the canvas point cannot be
// mapped to the window, the tail is set but the pane stays where it was.
gCStatus CKV3BubbleAnnotationPane::OnOpening(uint32_t, uint32_t, uint64_t) {
  CWidget* tree = GetRootWidget();
  CWidget* container = tree != nullptr ? tree->FindChildById(note_ids::kContainer) : nullptr;
  if (container == nullptr) return 0;
  const uint32_t side = data_.tailSide;
  const bool across = side == notebox::kTop || side == notebox::kBottom;
  tailFrame_ = notebox::TailFrameForPosition(side, data_.tailPosition);
  auto* image = dynamic_cast<CImWidget*>(GetTailImage());
  ShowTailFrame(image, tailFrame_);
  const IPoint origin = container->GetPosition();
  const int32_t length = across ? container->GetWidth() : container->GetHeight();
  const int32_t along =
      static_cast<int32_t>(std::lround(static_cast<float>(length) * data_.tailPosition));
  if (image != nullptr) {
    // For these frames the image ends at the tail's point on the edge; for the others it starts
    // there. On the top edge with `along` at 50 the point is 25 + 50 = 75, so an image 30 wide
    // covers 45 to 75 here and 75 to 105 otherwise.
    const bool backBySize =
        tailFrame_ == 3 || tailFrame_ == 7 || tailFrame_ == 0 || tailFrame_ == 4;
    int32_t at = (across ? origin.x : origin.y) + along;
    if (backBySize) at -= across ? image->GetWidth() : image->GetHeight();
    switch (side) {
      case notebox::kTop:
        (void)image->SetPosition(at, 0, 0);
        break;
      case notebox::kLeft:
        (void)image->SetPosition(0, at, 0);
        break;
      case notebox::kBottom:
        (void)image->SetPosition(at, tree->GetHeight() - image->GetHeight(), 0);
        break;
      default:
        (void)image->SetPosition(tree->GetWidth() - image->GetWidth(), at, 0);
        break;
    }
  }
  IPoint tip{};
  if (!CanvasPointToWindow({data_.tailX, data_.tailY}, &tip)) return 0;
  // Works back from the tip to the pane's top left corner. On the bottom edge of a bubble 200 wide
  // with the tail at 0.25, `along` is 50 and `back` 75, so a tip at x 500 puts the corner at 425,
  // and at 423 after the shift of 2 below. The corner's y is the tip's less the pane height and 3.
  const int32_t back = kBubbleInset + along;
  IPoint corner = tip;
  if (across) {
    corner.x -= back;
    if (side == notebox::kBottom) corner.y -= tree->GetHeight();
  } else {
    corner.y -= back;
    if (side == notebox::kRight) corner.x -= tree->GetWidth();
  }
  corner.x -= 2;
  corner.y -= 3;
  const IRect work = NoteWorkArea();
  if (work.right > work.left && work.bottom > work.top) {
    // The lower bound is applied last, so a pane larger than the work area keeps its left and top
    // edges in view. A pane moved here no longer has its tail on the canvas point.
    corner.x = std::max(work.left, std::min(corner.x, work.right - tree->GetWidth()));
    corner.y = std::max(work.top, std::min(corner.y, work.bottom - tree->GetHeight()));
  }
  CXFormWidget* t = GetTransformWidget();
  CWidget* parent = t != nullptr ? t->GetParent() : nullptr;
  if (parent == nullptr) return 0;
  // Embedded in the backdrop: the window's coordinates are the backdrop's parent frame.
  IPoint local = corner;
  parent->WindowToLocal(local);
  // The transform widget is placed by its centre and may hold the tree inside a margin: the
  // tree's corner is measured where it lands and moved onto the wanted point.
  const auto treeCorner = [t]() {
    const FPoint q = t->LocalToContainer({0.0f, 0.0f});
    IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
    t->LocalToParent(at);
    return at;
  };
  const IPoint now = treeCorner();
  const FPoint centre = t->GetCentre();
  (void)t->SetCentre({centre.x + static_cast<float>(local.x - now.x),
                      centre.y + static_cast<float>(local.y - now.y)},
                     1, 0);
  return 0;
}

bool CKV3BubbleAnnotationPane::Dismiss(uint64_t id) {
  // The cut to 32 bits turns a 64-bit -1 into 0xFFFFFFFF, the id that names all notes.
  const auto wanted = static_cast<uint32_t>(id);
  if (wanted != 0xFFFFFFFFu && wanted != data_.id) return false;
  if (open == 0) return false;
  (void)Close(0, 1, 0);
  return true;
}

int64_t CKV3BubbleAnnotationPane::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id == note_ids::kMsgDismissNotes) {
    (void)Dismiss(a);
    return 0;  // every other note hears it too
  }
  if (id == kMsgPaneShutDown) {
    ReleaseContents();
    edit_ = nullptr;
    return 0;
  }
  if (id != kMsgControlClick || a == 0) return 0;
  auto* control = reinterpret_cast<CKV2Control*>(a);
  // The pointer comes from the message, so it is looked up among our own controls before it is
  // used.
  if (!IsOwnControl(controls_, control) || control->GetControlId() != note_ids::kContainer)
    return 0;
  // The dismissal is written before the note closes, and only while recording is running; a click
  // during any other script state closes the note without a line.
  if (data_.shownWhileRecording != 0)
    if (CScriptManager* script = NoteScriptManager();
        script != nullptr && script->GetState() == kScriptRecordingOn)
      (void)script->RecordDismissNoteBox(static_cast<int32_t>(data_.id));
  return Close(0, 1, 0) == kStatusOk ? 1 : 0;
}

gCStatus CKV3BubbleAnnotationPane::OnRootKey(void* pane, CWidget* widget, CWidget*& handledBy,
                                             uint32_t key) {
  auto* self = static_cast<CKV3BubbleAnnotationPane*>(pane);
  // 13 is Enter and 27 is Escape. A plain note leaves its keys unhandled, so they can go on to
  // other widgets.
  if (self->data_.waitFlag == 0 || (key != 13 && key != 27)) return 0;
  handledBy = widget;
  return self->Close(0, 1, 0);
}

gCStatus CKV3BubbleAnnotationPane::OnButton(uint64_t) {
  if (data_.waitFlag == 0) return 0;
  CScriptManager* script = NoteScriptManager();
  if (script == nullptr) return 0;
  // Only a note that still holds playback gives it back: a stop while the note was up has
  // moved the state on, and putting the old state back would play a reset script on.
  if (script->GetScriptState() == kScriptWaitNote)
    script->SetScriptState(script->GetSavedScriptState());
  // Cleared after the restore above has read it, and also when nothing was restored, so that an
  // old state is not left behind for a later note.
  script->SetSavedScriptState(0);
  return 0;
}

gCStatus CKV3BubbleAnnotationPane::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_) (void)control->SetColour(&colour);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}
