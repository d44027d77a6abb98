// The note boxes and the highlight editor of scripts: shown, opened and deleted by the UI
// manager, which also answers the panes' hooks for showing a note and deleting the editor.
#include "app/CKV3UIManager.h"
#include "app/detail/UiManagerParts.h"
#include "framework/widgets/CBackdrop.h"
#include "script/recording/CScriptManager.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3BubbleAnnotationPane.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"

namespace {

void ReportNoteFailure(CKV3UIManager& manager) {
  manager.ShowErrorMessage(kStatusCreateFailed, uim::AppText(kStatusPaneNotCreated));
}

}  // namespace

// The data pointer travels as the creation parameter. Each note is a new pane, and all are listed
// under the same id. Once listed, the pane belongs to the manager's list; before that every
// failure deletes it here.
gCStatus CKV3UIManager::ShowBubbleAnnotation(const CKV3BubbleAnnotationData* data) {
  if (data == nullptr) return kStatusBadParameter;
  auto* pane = new CKV3BubbleAnnotationPane();
  if (pane == nullptr ||
      pane->Create(this, GetBackdrop(), reinterpret_cast<uintptr_t>(data)) != kStatusOk) {
    delete pane;
    ReportNoteFailure(*this);
    return kStatusOk;
  }
  if (AddListedPane(pane, note_ids::kNotePane) != kStatusOk) {
    delete pane;
    ReportNoteFailure(*this);
    return kStatusCreateFailed;
  }
  if (data->waitFlag != 0)
    if (CScriptManager* script = NoteScriptManager()) {
      // A second waiting note keeps the state the first one saved.
      if (script->GetScriptState() != kScriptWaitNote) {
        script->SetSavedScriptState(script->GetScriptState());
        script->SetScriptState(kScriptWaitNote);
      }
    }
  (void)pane->Open(1, 1, 0, this);
  return kStatusOk;
}

// The steps stop at the first that fails, so one branch can delete the editor: it is not in the
// list at that point.
gCStatus CKV3UIManager::ShowScriptNoteEditor(const CKV3NoteEditorParams* params) {
  auto* editor = new CKV3BubbleAnnotationEditor();
  if (editor == nullptr ||
      editor->Create(this, GetBackdrop(), reinterpret_cast<uintptr_t>(params)) != kStatusOk ||
      AddListedPane(editor, note_ids::kEditorPane) != kStatusOk) {
    delete editor;
    ReportNoteFailure(*this);
    return kStatusCreateFailed;
  }
  (void)editor->Open(1, 1, 0, this);
  return kStatusOk;
}

// One editor serves record after record and is made only when none is held. It is no listed pane;
// highlightEditor_ owns it.
gCStatus CKV3UIManager::ShowScriptHighlightEditor(const CKV3SpotlightData* record) {
  if (highlightEditor_ == nullptr) {
    highlightEditor_ = new CKV3SpotlightAnnotationEditor();
    if (highlightEditor_ == nullptr || highlightEditor_->Init() != kStatusOk) {
      delete highlightEditor_;
      highlightEditor_ = nullptr;
      ReportNoteFailure(*this);
      return kStatusCreateFailed;
    }
  }
  // A failed start drops even an editor that worked before, so the next call begins with a new
  // one.
  if (highlightEditor_->Begin(record) != kStatusOk) {
    delete highlightEditor_;
    highlightEditor_ = nullptr;
    ReportNoteFailure(*this);
    return kStatusCreateFailed;
  }
  return kStatusOk;
}

// Only sets the editor aside, so it can be called from the editor's own code; DeleteRetiredPanes
// deletes it later. One set aside earlier is deleted first, as there is a single slot.
void CKV3UIManager::DeleteHighlightEditor() {
  delete spentHighlightEditor_;
  spentHighlightEditor_ = highlightEditor_;
  highlightEditor_ = nullptr;
}

// Deletes both at once, so it must not be called from within an editor.
void CKV3UIManager::ReleaseHighlightEditors() {
  delete spentHighlightEditor_;
  spentHighlightEditor_ = nullptr;
  delete highlightEditor_;
  highlightEditor_ = nullptr;
}
