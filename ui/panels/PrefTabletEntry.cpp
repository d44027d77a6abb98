/*
 * Binds the tablet page's toggles to settings and stacks its sections. LoadValues fills the
 * toggles from engine and UI queries and from PenValues; ApplyValues takes them back, writing the
 * wheel setting outright and the others on a real difference. A difference in any of those others
 * leads to a single restart request at the end. The toggles attached in BuildControls are the ones
 * both later steps reach by id.
 */
#include "framework/shell/PenState.h"
#include "ui/panels/CKV3PreferencesPane.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace {

constexpr uint32_t kWheelToggle = 124982u;
constexpr uint32_t kPenServiceToggle = 124984u;
constexpr uint32_t kDriverFirstToggle = 124985u;
constexpr uint32_t kPreciseToggle = 124986u;
constexpr uint32_t kTouchToggle = 124988u;
constexpr uint32_t kWheelSection = 124990u;
constexpr uint32_t kWheelLabel = 124981u;
constexpr uint32_t kInputSection = 124991u;
constexpr uint32_t kTouchSection = 124992u;
constexpr uint32_t kMsgWheel = 0xFF00115Au;
constexpr uint32_t kMsgPrecise = 0xFF001077u;
constexpr uint32_t kMsgPenService = 0xFF001078u;
constexpr uint32_t kMsgDriverFirst = 0xFF001079u;

}  // namespace

CKV3PrefTabletEntry::CKV3PrefTabletEntry() : CKV3PreferenceEntry(prefs_ids::kTabletPage) {}

gCStatus CKV3PrefTabletEntry::BuildControls() {
  // A toggle that fails to attach does not stop the page: the status is dropped, and later code
  // checks FindControl where a missing one matters.
  for (uint32_t id :
       {kWheelToggle, kPenServiceToggle, kDriverFirstToggle, kPreciseToggle, kTouchToggle})
    (void)AttachToggle(id);
  CWidget* page = GetPageWidget();
  if (page == nullptr) return kStatusCreateFailed;
  int32_t y = 0;
  // The box is tucked 5 units above the label's bottom edge and the section ends 6 below the box,
  // so the section's height follows the label's measured text.
  if (CWidget* section = page->FindChildById(kWheelSection)) {
    CWidget* label = section->FindChildById(kWheelLabel);
    CKV2Control* toggle = FindControl(kWheelToggle);
    if (label != nullptr && toggle != nullptr && toggle->GetWidget() != nullptr) {
      CWidget* box = toggle->GetWidget();
      (void)box->SetPosition(box->GetPosition().x, label->GetContentBounds().bottom - 5, 0);
      (void)section->SetSize(section->GetWidth(), box->GetContentBounds().bottom + 6, 0);
    }
    (void)section->SetPosition(section->GetPosition().x, 0, 0);
    y = section->GetContentBounds().bottom;
  }
  // y carries the bottom of the last section found, so a section absent from the tree leaves no
  // gap.
  for (uint32_t id : {kInputSection, kTouchSection}) {
    CWidget* section = page->FindChildById(id);
    if (section == nullptr) continue;
    (void)section->SetPosition(section->GetPosition().x, y, 0);
    y = section->GetContentBounds().bottom;
  }
  (void)page->SetSize(page->GetWidth(), y, 0);
  return kStatusOk;
}

gCStatus CKV3PrefTabletEntry::LoadValues() {
  uint32_t value = 0;
  if (!QueryEngine(kMsgWheel, &value)) value = 0;
  WriteControl(kWheelToggle, value != 0 ? 1.0f : 0.0f);
  value = 0;
  if (!QueryUI(kMsgPenService, &value)) value = 0;
  WriteControl(kPenServiceToggle, value != 0 ? 1.0f : 0.0f);
  value = 0;
  if (!QueryUI(kMsgDriverFirst, &value)) value = 0;
  WriteControl(kDriverFirstToggle, value != 0 ? 1.0f : 0.0f);
  // The engine keeps the inverse of what the toggle shows.
  value = 1;
  // With the inverse storage, an engine value of 0 shows the toggle on. A failed query falls back
  // to 1, which shows it off.
  if (!QueryEngine(kMsgPrecise, &value)) value = 1;
  WriteControl(kPreciseToggle, value == 0 ? 1.0f : 0.0f);
  WriteControl(kTouchToggle, PenValues().touch != 0 ? 1.0f : 0.0f);
  return kStatusOk;
}

gCStatus CKV3PrefTabletEntry::ApplyValues() {
  SetEngine(kMsgWheel, ReadControl(kWheelToggle) != 0.0f ? 1 : 0);
  // A value the input layer cannot tell is left as it is.
  const auto changed = [this](uint32_t message, uint32_t shown, bool fromUI) {
    uint32_t asked = 0;
    const bool known = fromUI ? QueryUI(message, &asked) : QueryEngine(message, &asked);
    return known && shown != (asked != 0 ? 1u : 0u);
  };
  const uint32_t penService = ReadControl(kPenServiceToggle) != 0.0f ? 1 : 0;
  const uint32_t driverFirst = ReadControl(kDriverFirstToggle) != 0.0f ? 1 : 0;
  // Inverted to match LoadValues: toggle on gives 0, off gives 1.
  const uint32_t precise = ReadControl(kPreciseToggle) != 0.0f ? 0 : 1;
  bool restart = false;
  if (changed(kMsgPenService, penService, true)) {
    SetEngine(kMsgPenService, penService);
    restart = true;
  }
  if (changed(kMsgDriverFirst, driverFirst, true)) {
    SetEngine(kMsgDriverFirst, driverFirst);
    restart = true;
  }
  if (changed(kMsgPrecise, precise, false)) {
    SetEngine(kMsgPrecise, precise);
    restart = true;
  }
  // Windows read the touch switch as they are made: a change waits for the next start, and the
  // settings file keeps it.
  const uint32_t touch = ReadControl(kTouchToggle) != 0.0f ? 1 : 0;
  // Without the toggle there is no choice to take over, so PenValues keeps its touch value.
  if (FindControl(kTouchToggle) != nullptr && touch != (PenValues().touch != 0 ? 1u : 0u)) {
    PenValues().touch = touch;
    restart = true;
  }
  // Asked once after all the writes, however many settings changed.
  if (restart && GetPane() != nullptr) GetPane()->AskForRestart();
  return kStatusOk;
}
