/*
 * Shows a prompt with a multi-line editor and passes the entered text to the pane's owner.
 * BuildContents makes the buttons and the editor, OnOpening loads them from the caller's setup,
 * and OnOpened then gives the editor the focus. Buttons and keys both end in Close with a result
 * code, and OnButton sends text only for kPromptOk. The editor may be null if it could not be
 * added, so each use of it is guarded.
 */
#include "ui/panes/CMLStringPrompt.h"

#include <algorithm>
#include <new>

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/textwidgets/CRichTextWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/CStringPrompt.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
// The editor leaves room for the title above and the buttons below.
constexpr float kRoomBelowEditor = 75.0f;
constexpr int32_t kEditorTop = 30;
}  // namespace

CMLStringPrompt::CMLStringPrompt() {
  paneId = kMLStringPromptId;
  modal = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

// Deletes the button controls only. The editor was added to the widget tree as a child and is not
// deleted here.
CMLStringPrompt::~CMLStringPrompt() { DeleteControls(controls_); }

gCStatus CMLStringPrompt::OnPaneKey(void* pane, CWidget* widget, CWidget*& handledBy,
                                    uint32_t key) {
  auto* self = static_cast<CMLStringPrompt*>(pane);
  CRichTextWidget* editor = self->editor_;
  // The focused editor hears a key first, as the focus chain would hand it on; Escape, and
  // Enter once the editor has lost the focus, are the prompt's.
  if (key != 27 && editor != nullptr && editor->HasFocus() != 0) {
    const gCStatus status = editor->OnKeyDown(handledBy, key);
    // An error or a handled key ends here. A key the editor leaves alone falls through, so Enter
    // can still accept the prompt.
    if (status != 0 || handledBy != nullptr) return status;
  }
  if (key == 13) {
    handledBy = widget;
    return self->Close(0, 1, kPromptOk);
  }
  if (key == 27) {
    handledBy = widget;
    // Escape closes with 0 and not kPromptCancel; OnButton sends nothing for either.
    return self->Close(0, 1, 0);
  }
  if (editor == nullptr) return 0;
  // Typing while the focus is elsewhere moves it to the editor and passes this same key along, so
  // the first character is not lost.
  if (editor->HasFocus() == 0) editor->SetFocus(1);
  return editor->OnKeyDown(handledBy, key);
}

gCStatus CMLStringPrompt::BuildContents(uint64_t) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnPaneKey, this);
  CWidget* tree = GetRootWidget();
  (void)AddPushButton(tree, kPromptOk, kOkText, this, controls_);
  // Leaves room for two buttons of Cancel's width plus 30. A width of 120 gives 270; a width of
  // 100 gives 230, and the default 240 stands.
  if (CKV3PushButton* cancel = AddPushButton(tree, kPromptCancel, kCancelText, this, controls_))
    minimumWidth_ = std::max(minimumWidth_, 2 * cancel->GetWidget()->GetWidth() + 30);
  auto* editor = new CRichTextWidget();
  if (editor != nullptr && tree != nullptr) {
    editor->SetVisible(1, 0);
    // Made here rather than loaded: the events a resource would ask for are asked for here.
    editor->SetEventMask(widget_event::kKeys | widget_event::kLeftButton |
                             widget_event::kHeartbeat | widget_event::kWheel,
                         0);
    WidgetLayout* layout = editor->GetLayout();
    // Full width of the parent, with the height given as an inset: the parent's height less 75. As
    // the editor starts at 30, 45 remain beneath it for the buttons.
    layout->width = 1.0f;
    layout->relativeWidth = 1;
    layout->height = kRoomBelowEditor;
    layout->insetHeight = 1;
    (void)editor->GetRichText().SetDefaultFace(kMLPromptFace);
    (void)editor->SetFontSize(kTextSize, 0);
    (void)editor->SetSecondaryImages(0, 0);
    (void)editor->SetMargins(10.0f, 5.0f, 10.0f, 5.0f, 0);
    // A non-zero status means the tree did not take the editor, so it still has to be deleted
    // here, and editor_ stays null.
    if (tree->AddChild(editor, 0) != 0) {
      delete editor;  // the prompt goes on without an editor
    } else {
      editor_ = editor;
      (void)editor_->UpdateLayout(0);
      (void)editor_->SetY(kEditorTop, 0);
    }
  } else {
    delete editor;
  }
  FitFrameToTree(*this);
  (void)SetColour(TintColour(), 0);
  return 0;
}

gCStatus CMLStringPrompt::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  // Refuses a second opening while the prompt is up, before anything on show is changed.
  if (open != 0) return 2;
  const auto* setup = reinterpret_cast<const CKV3StringPromptSetup*>(openParameter);
  if (setup == nullptr) return 6;
  (void)CustomData().RemoveAll();
  for (const CKV4DialogCustomData& item : setup->customItems) (void)CustomData().Add(item);
  ResetControls(controls_);
  (void)SetColour(TintColour(), 0);
  gCString prompt = setup->promptText;
  // Text given directly wins over the text id, and an id of 0xFFFFFFFF means none was given. A
  // looked-up text that begins with a percent sign is dropped, leaving the title empty.
  if (prompt.GetLength() == 0 && setup->promptTextId != 0xFFFFFFFFu) {
    prompt = AppText(setup->promptTextId);
    if (BeginsWithPercent(prompt)) prompt = gCString();
  }
  (void)SetTitle(prompt, 0);
  if (editor_ != nullptr) {
    // A maxLength of 0 or less is passed on as -1, not as a limit of zero characters.
    editor_->SetMaxCharacters(setup->maxLength >= 1 ? setup->maxLength : -1);
    (void)editor_->SetText(setup->defaultText, 0);
  }
  PlaceAtPointer(*this, 0);
  PlaySound(*this, 2);
  return 0;
}

gCStatus CMLStringPrompt::OnOpened() {
  if (editor_ == nullptr) return 0;
  editor_->SetFocus(1);
  (void)editor_->SetCaretIndex(0, 0);
  (void)editor_->CollapseSelection(0);
  (void)editor_->SetFontSize(kTextSize, 1);
  return 0;
}

int64_t CMLStringPrompt::HandleMessage(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id != kMsgControlClick || a == 0) return 0;
  const uint32_t control = reinterpret_cast<CKV2Control*>(a)->GetControlId();
  if (control == kPromptOk || control == kPromptCancel) return Close(0, 1, control);
  return 0;
}

gCStatus CMLStringPrompt::OnButton(uint64_t result) {
  if (result != kPromptOk || editor_ == nullptr || GetPaneOwner() == nullptr) return 0;
  gCString text;
  // Takes the selection, or the whole text when nothing is selected. OnOpened starts without a
  // selection, so an untouched prompt reports its full text. The string is a local: the owner
  // receives its address and must copy whatever it wants to keep after the call.
  editor_->GetSelectedText(text, 1);
  (void)GetPaneOwner()->HandleMessage(kMsgPromptAccepted, reinterpret_cast<uint64_t>(this),
                                      reinterpret_cast<uint64_t>(&text), 1);
  return 0;
}

gCStatus CMLStringPrompt::SetColour(uint32_t colour, uint32_t redraw) {
  TintControls(controls_, colour, redraw, GetRootWidget());
  return 0;
}
