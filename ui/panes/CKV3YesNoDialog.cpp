/*
 * Asks a question with up to three buttons and reports the choice to the pane's owner.
 * BuildContents makes the buttons and hooks the keyboard, and OnOpening then fills in texts,
 * places the buttons and fits the height to the question. A click or Enter closes with a button
 * id, which OnButton turns into answer_; that has to happen before OnClose, which sends it.
 */
#include "ui/panes/CKV3YesNoDialog.h"

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
// The order matters twice: it is the order from left to right, and the index also picks the entry
// in the setup's buttonTextIds.
constexpr uint32_t kButtons[3] = {kYesNoFirstButton, kYesNoSecondButton, kYesNoThirdButton};
// Space under the question for the buttons and the frame's margin.
constexpr int32_t kBelowQuestion = 44;
}  // namespace

CKV3YesNoDialog::CKV3YesNoDialog() {
  paneId = kYesNoDialogId;
  modal = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

CKV3YesNoDialog::~CKV3YesNoDialog() { DeleteControls(controls_); }

// Enter counts as the first button. Escape closes with 0, which is meant to match no button, so
// answer_ stays -1 and the owner hears nothing. Answer keys reported as held are ignored.
gCStatus CKV3YesNoDialog::OnKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  handledBy = widget;
  auto* self = static_cast<CKV3YesNoDialog*>(pane);
  if (IsHeldAnswerKey(key)) return 0;
  if (key == 13) return self->Close(0, 1, kYesNoFirstButton);
  if (key == 27) return self->Close(0, 1, 0);
  return 0;
}

// The captions given here are defaults, which OnOpening replaces where the setup names a text.
// Tinting comes last because it works on the buttons just added to controls_.
gCStatus CKV3YesNoDialog::BuildContents(uint64_t) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&OnKey, this);
  for (uint32_t id : kButtons)
    (void)AddPushButton(GetRootWidget(), id, id == kYesNoFirstButton ? kOkText : kCancelText, this,
                        controls_);
  (void)SetColour(TintColour(), 0);
  return 0;
}

gCStatus CKV3YesNoDialog::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 22;
  auto* title = dynamic_cast<CTxWidget*>(tree->FindChildById(kYesNoTitleText));
  if (title == nullptr) return 22;
  const auto* setup = reinterpret_cast<const CKV3YesNoDialogSetup*>(openParameter);
  if (setup == nullptr) return 6;

  (void)CustomData().RemoveAll();
  for (const CKV4DialogCustomData& item : setup->customItems) (void)CustomData().Add(item);
  // -1 means no answer yet. It is reset on each opening so that an earlier choice cannot be sent
  // again.
  answer_ = -1;
  ResetControls(controls_);
  if (setup->owner != nullptr) SetPaneOwner(setup->owner);
  // Despite its name, questionId selects the title text; the question itself comes from
  // questionText.
  setupTitleId_ = setup->questionId;

  gCString titleText;
  // A text in the setup wins over the id. With neither, or when the looked-up text begins with a
  // percent sign, the title is left empty.
  if (setup->titleText.GetLength() > 0) {
    titleText = setup->titleText;
  } else if (setupTitleId_ != 0xFFFFFFFFu) {
    titleText = AppText(setupTitleId_);
    if (BeginsWithPercent(titleText)) titleText = gCString();
  }
  (void)title->SetText(titleText, 1, 0);

  auto* question = dynamic_cast<CTxWidget*>(tree->FindChildById(kYesNoQuestionText));
  if (question == nullptr) return 24;
  (void)question->SetText(setup->questionText, 1, 0);

  int32_t x = 10;
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    CKV2Control* found = nullptr;
    for (CKV2Control* control : controls_)
      if (control->GetControlId() == kButtons[i]) found = control;
    auto* button = dynamic_cast<CKV3PushButton*>(found);
    if (button == nullptr || button->GetWidget() == nullptr) continue;
    CWidget* widget = button->GetWidget();
    // The second button hides in one-button mode, while the third shows only if it has a text id
    // of its own.
    if (kButtons[i] == kYesNoSecondButton) widget->SetVisible(setup->oneButton == 0 ? 1 : 0, 0);
    if (kButtons[i] == kYesNoThirdButton)
      widget->SetVisible(setup->buttonTextIds[2] != 0xFFFFFFFFu ? 1 : 0, 0);
    if (setup->buttonTextIds[i] != 0xFFFFFFFFu) {
      const gCString caption = AppText(setup->buttonTextIds[i]);
      if (!IsMissing(caption)) (void)button->SetCaptionFitted(caption, 0);
    }
    // The first button found keeps its place from the resource, and the rest follow with gaps of
    // 10. With widths of 80, the second goes to 100 and the third to 190.
    if (!first) {
      widget->GetLayout()->x = static_cast<float>(x);
      (void)widget->UpdateLayout(0);
    }
    first = false;
    // A hidden button keeps its place, so the others stay where the resource expects them.
    x += 10 + widget->GetWidth();
  }

  // The text is measured at the question's current width, and the dialog's height follows from it:
  // a question at y 40 that is 60 high gives 40 + 60 + 44 = 144. Centring has to wait for this
  // final size.
  const int32_t height =
      question->GetTextRenderer().GetHeight(setup->questionText, question->GetWidth());
  (void)question->SetHeight(height > 0 ? height : 0, 0);
  (void)Resize(tree->GetWidth(), question->GetPosition().y + question->GetHeight() + kBelowQuestion,
               0);
  CentreInMainWindow(*this, 0);
  PlaySound(*this, 2);
  return 0;
}

gCStatus CKV3YesNoDialog::OnOpened() {
  ShowCursorAfterOpening(true);
  return 0;
}

int64_t CKV3YesNoDialog::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id != kMsgControlClick || a == 0) return 0;
  const uint32_t control = reinterpret_cast<CKV2Control*>(a)->GetControlId();
  // The range test relies on the three button ids being consecutive.
  if (control < kYesNoFirstButton || control > kYesNoThirdButton) return 0;
  return Close(0, 1, control);
}

// The second button's answer is 0, a real answer, which is why "none" has to be -1. Other results
// leave answer_ alone.
gCStatus CKV3YesNoDialog::OnButton(uint64_t result) {
  if (result == kYesNoFirstButton) answer_ = 1;
  if (result == kYesNoSecondButton) answer_ = 0;
  if (result == kYesNoThirdButton) answer_ = 2;
  return 0;
}

// Nothing is sent when no button was chosen or the dialog has no owner.
gCStatus CKV3YesNoDialog::OnClose() {
  if (answer_ != -1 && GetPaneOwner() != nullptr)
    (void)GetPaneOwner()->HandleMessage(kMsgPaneAnswer, reinterpret_cast<uint64_t>(this),
                                        static_cast<uint64_t>(static_cast<int64_t>(answer_)), 1);
  return 0;
}

gCStatus CKV3YesNoDialog::SetColour(uint32_t colour, uint32_t redraw) {
  TintControls(controls_, colour, redraw, GetRootWidget());
  return 0;
}
