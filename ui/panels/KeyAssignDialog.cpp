/*
 * Records one key combination for a question dialog and shows its name as it changes. OnKey closes
 * the dialog or hands the key to RecordKey, which stores the key and three modifier flags in the
 * custom data. ShowKeyText reads them back from there, so the text shown and the answer come from
 * the same record. OnOpening turns key capture on, and OnCleanup has to turn it off again.
 */
#include "ui/panels/KeyAssignDialog.h"

#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CShortcutManagerBase.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panels/ShortcutPaneIds.h"
#include "ui/panels/ShortcutStore.h"

namespace {

namespace ska = shortcut_ids;

// Room under the key text for the answer buttons and the frame.
constexpr int32_t kBelowKeyText = 44;
constexpr int32_t kKeyTextGap = 8;

void SetKeyCapture(uint32_t on) {
  CAppBase* app = GetApp();
  if (CShortcutManagerBase* shortcuts = app != nullptr ? app->GetShortcutManager() : nullptr)
    shortcuts->SetOfferWhileCaptured(on);
}

// Overwrites an item that has the same key, so pressing one combination after another leaves a
// single entry for each key and only the last press counts.
void PutCustomItem(gCArray<CKV4DialogCustomData>& items, uint32_t key, int64_t value) {
  for (CKV4DialogCustomData& item : items) {
    if (item.key != key) continue;
    item.value = value;
    return;
  }
  (void)AddCustomData(&items, key, value);
}

gCString AssignText(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

}  // namespace

CKV3AssignShortcutDialog::CKV3AssignShortcutDialog() { paneId = ska::kAssignDialog; }

gCStatus CKV3AssignShortcutDialog::OnOpening(uint32_t zero, uint32_t update,
                                             uint64_t openParameter) {
  const gCStatus base = CKV3YesNoDialog::OnOpening(zero, update, openParameter);
  if (base != kStatusOk) return base;
  CWidget* tree = GetRootWidget();
  keyText_ = dynamic_cast<CTxWidget*>(tree->FindChildById(ska::kAssignKeyText));
  CWidget* question = tree->FindChildById(ska::kAssignQuestionText);
  // The height is read after the key text has moved. With a question ending at 60, the key text
  // starts at 68; if it then ends at 90, the dialog becomes 134 high.
  if (keyText_ != nullptr && question != nullptr) {
    (void)keyText_->SetY(question->GetContentBounds().bottom + kKeyTextGap, 0);
    (void)Resize(tree->GetWidth(), keyText_->GetContentBounds().bottom + kBelowKeyText, 0);
  }
  ShowKeyText(0);
  SetKeyCapture(1);
  if (CAppBase* app = GetApp()) {
    if (CXFormWidget* transform = GetTransformWidget()) {
      IPoint pointer;
      app->GetPointerPosition(pointer);
      WidgetLayout at;
      at.x = static_cast<float>(pointer.x);
      at.y = static_cast<float>(pointer.y);
      (void)transform->SetPlacement(at, 0, 0);
    }
  }
  return kStatusOk;
}

gCStatus CKV3AssignShortcutDialog::OnCleanup(uint32_t animate, uint32_t update, uint64_t result) {
  // Capture ends before the base clean-up, so it is off whatever that returns.
  SetKeyCapture(0);
  return CKV3YesNoDialog::OnCleanup(animate, update, result);
}

uint32_t CKV3AssignShortcutDialog::OnKey(int32_t key, uint32_t shift, uint32_t ctrl, uint32_t alt) {
  if (key == 27) {
    (void)Close(0, 1, 0);
  } else if (key == 13) {
    (void)Close(0, 1, kYesNoFirstButton);
  } else if (key == 32 || (key >= -236 && key <= -229)) {
    // Space and F13 to F20 stay with the dialog and are never recorded.
  } else {
    // RecordKey takes the modifiers in another order than OnKey. All are uint32_t, so the compiler
    // would not notice a swap.
    RecordKey(key == 8 ? 127 : key, ctrl, alt, shift);
  }
  return 2;
}

void CKV3AssignShortcutDialog::RecordKey(int32_t key, uint32_t ctrl, uint32_t alt, uint32_t shift) {
  gCArray<CKV4DialogCustomData>& items = CustomData();
  PutCustomItem(items, ska::kDataKey, key);
  PutCustomItem(items, ska::kDataCtrl, ctrl != 0 ? 1 : 0);
  PutCustomItem(items, ska::kDataAlt, alt != 0 ? 1 : 0);
  PutCustomItem(items, ska::kDataShift, shift != 0 ? 1 : 0);
  ShowKeyText(1);
}

void CKV3AssignShortcutDialog::ShowKeyText(uint32_t redraw) {
  if (keyText_ == nullptr) return;
  gCString text;
  const CKV4DialogCustomData* key = FindCommandParam(ska::kDataKey);
  if (key == nullptr) {
    text = AssignText(ska::kNoKeyText, 0).Concat(AssignText(ska::kNoKeyText, 1));
  } else {
    CShortcutKeyData binding;
    binding.key = static_cast<int32_t>(key->value);
    // A modifier that has no item yet counts as not held.
    const auto flag = [this](uint32_t item) {
      const CKV4DialogCustomData* found = FindCommandParam(item);
      return found != nullptr && found->value != 0 ? 1u : 0u;
    };
    binding.shift = flag(ska::kDataShift);
    binding.ctrl = flag(ska::kDataCtrl);
    binding.alt = flag(ska::kDataAlt);
    text = GetShortcutStore().KeyName(binding);
  }
  (void)keyText_->SetText(text, 1, 0);
  if (redraw != 0) keyText_->Invalidate(1);
}
