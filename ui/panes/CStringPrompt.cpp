/*
 * Asks for one line of typed text in a modal pane. BuildContents makes the buttons and the edit;
 * OnOpening takes over the caller's setup, fits the pane to the prompt and fills the field;
 * OnOpened focuses the field with its text selected. Enter and the OK button meet in Accept, where
 * a validator can keep the prompt open, while Escape and Cancel go straight to Close. OnButton
 * passes the result and the text to the pane's owner.
 */
#include "ui/panes/CStringPrompt.h"

#include <algorithm>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
// Pixels the prompt is wider than its text, and the prompt's height around a wrapped text.
constexpr int32_t kSideMargins = 20;
constexpr int32_t kAroundWrapped = 76;
constexpr int32_t kAnyWidth = 1 << 20;
}  // namespace

CStringPrompt::CStringPrompt() {
  paneId = kStringPromptId;
  modal = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

CStringPrompt::~CStringPrompt() {
  // The edit is held outside controls_, so DeleteControls does not reach it.
  delete edit_;
  DeleteControls(controls_);
}

CTxEdWidget* CStringPrompt::GetField() const { return edit_ != nullptr ? edit_->Field() : nullptr; }

bool CStringPrompt::EnterOrEscape(CWidget* widget, CWidget*& handledBy, uint32_t key,
                                  gCStatus& status) {
  if (key != 13 && key != 27) return false;
  handledBy = widget;
  // Escape closes with result 0 and the Cancel button with kPromptCancel; OnButton tests for
  // kPromptOk alone, so it treats both as a cancel.
  status = key == 13 ? Accept() : Close(0, 1, 0);
  return true;
}

gCStatus CStringPrompt::OnPaneKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  auto* self = static_cast<CStringPrompt*>(pane);
  gCStatus status = 0;
  if (self->EnterOrEscape(widget, handledBy, key, status)) return status;
  CTxEdWidget* field = self->GetField();
  if (field == nullptr) return 0;
  // Typing while the field is not focused still goes into it.
  if (field->HasFocus() == 0) field->SetFocus(1);
  return field->OnKeyDown(handledBy, key);
}

gCStatus CStringPrompt::OnFieldKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  gCStatus status = 0;
  // Enter and Escape are taken before the edit sees them; other keys go on to the widget's own
  // handler.
  if (static_cast<CStringPrompt*>(pane)->EnterOrEscape(widget, handledBy, key, status))
    return status;
  return widget->OnKeyDown(handledBy, key);
}

gCStatus CStringPrompt::BuildContents(uint64_t) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnPaneKey, this);
  CWidget* tree = GetRootWidget();
  (void)AddPushButton(tree, kPromptOk, kOkText, this, controls_);
  // Leaves room for two buttons of Cancel's width plus 30 pixels: a 120 pixel button raises the
  // least width from 240 to 270.
  if (CKV3PushButton* cancel = AddPushButton(tree, kPromptCancel, kCancelText, this, controls_))
    minimumWidth_ = std::max(minimumWidth_, 2 * cancel->GetWidget()->GetWidth() + 30);
  CWidget* editWidget = tree != nullptr ? tree->FindChildById(kStringPromptEdit) : nullptr;
  if (editWidget == nullptr) return 22;
  auto* edit = new CKV3TextEdit();
  if (edit == nullptr) return 24;
  edit->SetWidget(editWidget);
  edit->SetOwner(this);
  edit->SetControlId(kStringPromptEdit);
  // edit_ is set after this check, so once it is non-null it had a field when it was attached. On
  // failure the edit is deleted here, as nothing else holds it yet.
  if (edit->Attach(0) != 0 || edit->Field() == nullptr) {
    delete edit;
    return 24;
  }
  edit_ = edit;
  edit_->Field()->SetKeyDownCallback(&OnFieldKey, this);
  (void)SetColour(TintColour(), 0);
  return 0;
}

// Sizes the pane and the text widget to the prompt. With a least width of 240 and a main window
// 800 wide, the cap is 780: a text measuring 300 gives a pane of 320 on one line, and one
// measuring 900 wraps in a pane of 780 with 760 for the text. A text of up to 220 keeps the least
// width.
void CStringPrompt::FitToPrompt(CTxWidget* text, const gCString& prompt) {
  CTextRenderer& renderer = text->GetTextRenderer();
  // The prompt may grow up to the main window less a margin, never below its least width.
  const int32_t root = MainRootWidth();
  // Without a main window the width is 0 and the cap falls back to the least width, so a longer
  // text wraps there.
  const int32_t cap = root > 0 ? std::max(minimumWidth_, root - kSideMargins) : minimumWidth_;
  const int32_t w = renderer.Measure(prompt);
  int32_t width = minimumWidth_;
  bool wrap = false;
  if (w + kSideMargins > minimumWidth_) {
    wrap = w + kSideMargins > cap;
    width = wrap ? cap : w + kSideMargins;
  }
  // Only a wrapped text breaks into lines; the others fit their width exactly.
  (void)text->SetWordWrap(wrap ? 1 : 0, 0, 0);
  (void)text->SetText(prompt, 1, 0);
  const int32_t textHeight =
      std::max(0, renderer.GetHeight(prompt, wrap ? width - kSideMargins : kAnyWidth));
  const int32_t height =
      wrap ? text->GetPosition().y + kAroundWrapped + textHeight : kOneLineHeight;
  (void)Resize(width, height, 0);
  // Last: laying the text out again sizes the widget to it.
  (void)text->SetSize(width - kSideMargins, textHeight, 0);
}

gCStatus CStringPrompt::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  if (open != 0) return 2;
  CWidget* tree = GetRootWidget();
  auto* text =
      tree != nullptr ? dynamic_cast<CTxWidget*>(tree->FindChildById(kStringPromptText)) : nullptr;
  if (text == nullptr) return 22;
  const auto* setup = reinterpret_cast<const CKV3StringPromptSetup*>(openParameter);
  // The open parameter is a pointer to the setup, so opening without one is refused before any
  // state changes.
  if (setup == nullptr) return 6;

  (void)CustomData().RemoveAll();
  for (const CKV4DialogCustomData& item : setup->customItems) (void)CustomData().Add(item);
  validator_ = setup->validator;
  notifyOnCancel_ = setup->reportCancel;
  ResetControls(controls_);
  if (edit_ != nullptr) (void)edit_->ResetState();
  (void)SetColour(TintColour(), 0);

  gCString prompt;
  if (setup->promptText.GetLength() > 0) {
    prompt = setup->promptText;
  } else if (setup->promptTextId != 0xFFFFFFFFu) {
    prompt = AppText(setup->promptTextId);
    // A looked-up text that begins with a percent sign counts as no prompt. Text handed over
    // directly in promptText is not tested this way.
    if (BeginsWithPercent(prompt)) prompt = gCString();
  }
  FitToPrompt(text, prompt);

  CTxEdWidget* field = GetField();
  if (field == nullptr) return 24;
  // The mode becomes two flags: -1 gives 0 and 1, 0 gives 1 and 0, and any other value gives 1 and
  // 1.
  field->SetNumeric(setup->numericMode == -1 ? 0u : 1u,
                    setup->numericMode == -1 || setup->numericMode != 0 ? 1u : 0u);
  field->maxLength = setup->maxLength >= 1 ? setup->maxLength : -1;
  // Must follow FitToPrompt, whose Resize settles the tree width read here. The layout and images
  // are then redone for the new width before the default text goes in.
  if (CWidget* editWidget = edit_->GetWidget(); editWidget != nullptr && tree != nullptr) {
    (void)editWidget->SetWidth(tree->GetWidth() - kSideMargins, 0);
    (void)field->UpdateLayout(0);
    (void)edit_->RebuildImages(0);
  }
  (void)field->SetText(setup->defaultText, 1, 0);
  PlaySound(*this, 2);
  return 0;
}

gCStatus CStringPrompt::OnOpened() {
  if (CTxEdWidget* field = GetField()) {
    field->SetFocus(1);
    (void)field->SelectAll(1);
  }
  return 0;
}

gCStatus CStringPrompt::Accept() {
  CTxEdWidget* field = GetField();
  if (field != nullptr && validator_) {
    gCString typed;
    field->GetText(typed);
    uint32_t messageId = 0xFFFFFFFFu;
    uint32_t titleId = 0xFFFFFFFFu;
    // A validator result of 0 refuses the text. Both ids start as 0xFFFFFFFF, so a validator that
    // leaves the message id alone gets the general rejection text.
    if (validator_(this, typed, &messageId, &titleId) == 0) {
      notice_.questionText = AppText(messageId == 0xFFFFFFFFu ? kPromptRejectedText : messageId);
      // An @ in the message marks a line break.
      notice_.questionText.ReplaceChar(u'@', u'\r');
      notice_.questionId = titleId;
      notice_.titleText = gCString();
      notice_.buttonTextIds[0] = kOkText;
      notice_.buttonTextIds[1] = 0xFFFFFFFFu;
      notice_.buttonTextIds[2] = 0xFFFFFFFFu;
      notice_.oneButton = 1;
      notice_.owner = nullptr;
      (void)GetUiHost()->HandleCommand(kCommandShowYesNoDialog, &notice_, this);
      // Returns without Close, so the typed text stays in the field for another try.
      return 0;
    }
  }
  return Close(0, 1, kPromptOk);
}

int64_t CStringPrompt::HandleMessage(uint32_t id, uint64_t a, uint64_t, int32_t) {
  // Only the buttons: the base pane's messages (scale, colour) do not reach a prompt.
  if (id != kMsgControlClick || a == 0) return 0;
  const uint32_t control = reinterpret_cast<CKV2Control*>(a)->GetControlId();
  if (control == kPromptOk) return Accept();
  if (control == kPromptCancel) return Close(0, 1, kPromptCancel);
  return 0;
}

gCStatus CStringPrompt::OnButton(uint64_t result) {
  CTxEdWidget* field = GetField();
  if (field == nullptr) return 0;
  gCString typed;
  field->GetText(typed);
  // OK is reported whenever there is an owner, a cancel just when the setup asked for it. The text
  // is passed as a pointer to a local string, so the owner must copy what it wants to keep before
  // returning.
  if ((result == kPromptOk || notifyOnCancel_ != 0) && GetPaneOwner() != nullptr)
    (void)GetPaneOwner()->HandleMessage(
        result == kPromptOk ? kMsgPromptAccepted : kMsgPromptCancelled,
        reinterpret_cast<uint64_t>(this), reinterpret_cast<uint64_t>(&typed), 1);
  return 0;
}

gCStatus CStringPrompt::SetColour(uint32_t colour, uint32_t redraw) {
  TintControls(controls_, colour, redraw, GetRootWidget());
  return 0;
}
