/*
 * Asks whether to save, discard or cancel, and forwards the answer to the UI together with the
 * parameter the prompt was opened with. BuildContents attaches the three buttons and sizes the
 * pane to its question. Keys and button clicks both call Close with one of the three result codes,
 * and OnButton translates that code into the message to send.
 */
#include "ui/panes/CSavePrompt.h"

#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
constexpr uint32_t kQuestionText = 3000000430u;
constexpr uint32_t kTitleText = 3000000431u;
// Room under the question for the buttons.
constexpr int32_t kSavePromptBelowQuestion = 87;
}  // namespace

CSavePrompt::CSavePrompt() {
  paneId = kSavePromptId;
  titleTextId = kTitleText;
  modal = 1;
  destroyWhenClosed = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

CSavePrompt::~CSavePrompt() { DeleteControls(controls_); }

gCStatus CSavePrompt::OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  // Set before the key is examined, so keys without a meaning here are also marked as handled and
  // go no further.
  handledBy = widget;
  auto* self = static_cast<CSavePrompt*>(pane);
  switch (key) {
    case 13:
    case 'Y':
    case 'y':
      return self->Close(0, 1, kSavePromptSave);
    case 'N':
    case 'n':
      return self->Close(0, 1, kSavePromptDiscard);
    case 27:
      // Cancelling is the one answer that leaves the painting up: it closes gently.
      return self->Close(1, 1, kSavePromptCancel);
    default:
      return 0;
  }
}

gCStatus CSavePrompt::BuildContents(uint64_t) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnKey, this);
  CWidget* tree = GetRootWidget();
  const uint32_t ids[3] = {kSavePromptSave, kSavePromptDiscard, kSavePromptCancel};
  // Save and discard use their control ids as caption text ids as well; only Cancel takes its
  // caption from a separate id.
  const uint32_t captions[3] = {kSavePromptSave, kSavePromptDiscard, kCancelText};
  for (int i = 0; i < 3; ++i) {
    // A missing button fails the whole build, since the question could not be fully answered. The
    // check also guarantees that tree is not null in the code after the loop.
    if (tree == nullptr || tree->FindChildById(ids[i]) == nullptr) return 22;
    (void)AddPushButton(tree, ids[i], captions[i], this, controls_);
  }
  const gCString question =
      AppText(kQuestionText, 0).Concat(gCString(u"\r\r")).Concat(AppText(kQuestionText, 1));
  if (auto* text = dynamic_cast<CTxWidget*>(tree->FindChildById(kSavePromptQuestion))) {
    // The question is measured at the widget's present width before the heights are set, and a
    // negative result counts as 0. A question 60 high makes the pane 60 + 87 = 147 high.
    const int32_t height = text->GetTextRenderer().GetHeight(question, text->GetWidth());
    (void)text->SetHeight(height > 0 ? height : 0, 0);
    (void)text->SetText(question, 1, 0);
    (void)Resize(tree->GetWidth(), text->GetHeight() + kSavePromptBelowQuestion, 0);
  }
  (void)SetColour(TintColour(), 0);
  return 0;
}

gCStatus CSavePrompt::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  // Kept because the answer comes later: OnButton hands it back to the UI with the chosen message.
  openParameter_ = openParameter;
  ResetControls(controls_);
  CentreInMainWindow(*this, 0);
  // OnOpened makes the matching call with true, so the two must stay paired.
  ShowCursorAfterOpening(false);
  PlaySound(*this, 2);
  return 0;
}

gCStatus CSavePrompt::OnOpened() {
  ShowCursorAfterOpening(true);
  return 0;
}

int64_t CSavePrompt::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id != kMsgControlClick || a == 0) return 0;
  const uint32_t control = reinterpret_cast<CKV2Control*>(a)->GetControlId();
  if (control == kSavePromptSave || control == kSavePromptDiscard) return Close(0, 1, control);
  // Uses the same first argument as Escape does in OnKey, so both ways of cancelling close alike.
  if (control == kSavePromptCancel) return Close(1, 1, control);
  return 0;
}

gCStatus CSavePrompt::OnButton(uint64_t result) {
  PlaySound(*this, 3);
  uint32_t message = 0;
  if (result == kSavePromptSave) message = kMsgSaveAnswerSave;
  if (result == kSavePromptDiscard) message = kMsgSaveAnswerDiscard;
  if (result == kSavePromptCancel) message = kMsgSaveAnswerCancel;
  // A result that is none of the three answers returns 3 without telling the UI anything.
  if (message == 0) return 3;
  const int64_t answer = ForwardToUI(message, reinterpret_cast<uint64_t>(this), openParameter_);
  // Both 0 and 3 from the UI are returned as 3; other answers become the status themselves, cut to
  // 32 bits.
  if (answer == 0 || answer == 3) return 3;
  return gCStatus(static_cast<uint32_t>(answer));
}

gCStatus CSavePrompt::SetColour(uint32_t colour, uint32_t redraw) {
  TintControls(controls_, colour, redraw, GetRootWidget());
  return 0;
}
