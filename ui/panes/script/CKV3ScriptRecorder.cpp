#include "ui/panes/script/CKV3ScriptRecorder.h"

#include <algorithm>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/widgets/WidgetTypes.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/recording/CScriptManager.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace {

void RecorderMatchCaptionType(CWidget* ok, CWidget* cancel) {
  // Fitted, Record stands at 14 pt beside Cancel in its resource's type: a smaller type that
  // still fits makes the pair read alike.
  auto* fitted = dynamic_cast<CTxWidget*>(ok->FindChildById(CKV3PushButton::kCaptionId));
  auto* beside = dynamic_cast<CTxWidget*>(cancel->FindChildById(CKV3PushButton::kCaptionId));
  if (fitted == nullptr || beside == nullptr) return;
  if (beside->GetPointSize() >= fitted->GetPointSize()) return;
  (void)fitted->SetPointSize(beside->GetPointSize(), 1, 0);  // a failed render shows no text
  (void)fitted->SetY(beside->GetPosition().y, 0);
}

}  // namespace

CKV3ScriptRecorder::CKV3ScriptRecorder() {
  contentId = recorder_ids::kPane;
  titleTextId = recorder_ids::kPane;
  modal = 1;
  destroyWhenClosed = 1;
}

CKV3ScriptRecorder::~CKV3ScriptRecorder() = default;

gCStatus CKV3ScriptRecorder::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusCreateFailed;
  if (auto* ok = dynamic_cast<CKV3PushButton*>(FindControl(kControlPaneOkId))) {
    (void)ok->SetCaptionFitted(dialogs::AppText(recorder_ids::kStartCaption), 0);
    CKV2Control* cancel = FindControl(kControlPaneCancelId);
    CWidget* okWidget = ok->GetWidget();
    if (cancel != nullptr && okWidget != nullptr && cancel->GetWidget() != nullptr) {
      // Cancel 10 pixels right of OK, in the bar's layout, which may count from its right.
      CWidget* cancelWidget = cancel->GetWidget();
      WidgetLayout* okAt = okWidget->GetLayout();
      WidgetLayout* cancelAt = cancelWidget->GetLayout();
      const auto step = static_cast<float>(okWidget->GetWidth() + 10);
      cancelAt->xFromRight = okAt->xFromRight;
      cancelAt->x = okAt->xFromRight != 0 ? okAt->x - step : okAt->x + step;
      (void)cancelWidget->UpdateLayout(0);
      RecorderMatchCaptionType(okWidget, cancelWidget);
    }
  }
  int32_t height = 0;
  if (auto* text = dynamic_cast<CTxWidget*>(content->FindChildById(recorder_ids::kDescription))) {
    // The resource text writes its line breaks as "@".
    gCString words;
    text->GetText(words);
    words.ReplaceChar(u'@', u'\n');
    text->SetSizeToText(0);  // the height below is kept, also when the text is longer
    (void)text->SetText(words, 1, 0);
    const int32_t needed = text->GetTextRenderer().GetHeight(words, text->GetWidth());
    (void)text->SetHeight(std::min(needed, recorder_ids::kDescriptionMaxHeight), 0);
    height = text->GetPosition().y + text->GetHeight() + 8;
  }
  if (CWidget* widget = content->FindChildById(recorder_ids::kWholeState)) {
    auto* toggle = new CKV4ToggleControl();
    if (toggle != nullptr) {
      toggle->SetWidget(widget);
      toggle->SetOwner(this);
      toggle->SetControlId(recorder_ids::kWholeState);
      if (toggle->Attach(0) != 0 || AddControl(toggle) != 0) {
        delete toggle;
      } else {
        (void)toggle->SetLabelSide(0);  // beside its box, which stands on the left
        (void)toggle->SetChecked(0, 0);
        (void)widget->SetY(height, 0);
        height += widget->GetHeight();
      }
    }
  }
  (void)content->SetHeight(std::max(height, 1), 0);
  return FitHeightToContent(0);
}

uint32_t CKV3ScriptRecorder::FeatureFlags() {
  auto* toggle = dynamic_cast<CKV4ToggleControl*>(FindControl(recorder_ids::kWholeState));
  return toggle != nullptr && toggle->IsChecked() != 0 ? recorder_ids::kFullStart
                                                       : recorder_ids::kShortStart;
}

gCStatus CKV3ScriptRecorder::Dismiss(uint32_t result) {
  if (result != kControlPaneOkId) return Close(0, 1, 0);
  const uint32_t flags = FeatureFlags();
  if (UiHost* host = GetUiHost())
    if (auto* strip =
            dynamic_cast<CKV3Pane*>(host->GetPanel(strip_ids::kRecordStrip, nullptr, 1, nullptr)))
      if (strip->open == 0) (void)strip->Open(1, 1, 0, nullptr);
  // A failed header leaves the manager as it was, and the strip shows that state.
  if (CScriptManager* script = NoteScriptManager()) (void)script->WriteScriptHeader(flags);
  return Close(0, 1, kControlPaneOkId);
}
