/*
 * Supplies the host that answers while no other is installed, and the registry of functions that
 * make panes. GetUiHost picks between the installed pointer and the default on each call, so a
 * caller that keeps the result misses a later SetUiHost. The pane makers live apart from either
 * host and stay registered when the host changes.
 */
#include "engine/backbone/uihost/UiHost.h"

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCArray.h"

namespace {

// Both picker modes start where a new user's settings file has them.
constexpr uint32_t kDefaultPickerMode = 2u;

UiHost* installed = nullptr;

struct PaneMakerEntry {
  PaneId id;
  PaneMaker maker;
};

// Being local to the function, the array is constructed on first use, so even a registration made
// during static initialization finds it ready.
gCArray<PaneMakerEntry>& PaneMakers() {
  static gCArray<PaneMakerEntry> makers;
  return makers;
}

}  // namespace

gCStatus UiHost::AddObject(CKV3UIBaseObject* object) {
  (void)object;
  return kStatusInvalidObject;
}

gCStatus UiHost::RemoveObject(CKV3UIBaseObject* object) {
  (void)object;
  return kStatusOk;
}

uint32_t UiHost::HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) {
  (void)id;
  (void)parameters;
  (void)sender;
  return 0;
}

gCString UiHost::GetCommandText(uint32_t id) {
  (void)id;
  return gCString();
}

gCString UiHost::GetUiString(uint32_t id, uint32_t part) {
  (void)id;
  (void)part;
  return gCString();
}

CKV3UIBaseObject* UiHost::GetPanel(PaneId id, gCCmdTarget* owner, uint32_t create,
                                   CWidget* parent) {
  (void)id;
  (void)owner;
  (void)create;
  (void)parent;
  // Null even when `create` is set, so callers must test the result.
  return nullptr;
}

gCStatus UiHost::ShowPanel(PaneId id, uint64_t openParameter, gCCmdTarget* owner, uint32_t toggle) {
  (void)id;
  (void)openParameter;
  (void)owner;
  (void)toggle;
  return kStatusOk;
}

gCStatus UiHost::RetirePane(CKV3UIBaseObject* pane) {
  (void)pane;
  return kStatusOk;
}

gCStatus UiHost::RetireUnlistedPane(CKV3UIBaseObject* pane) {
  (void)pane;
  return kStatusOk;
}

gCStatus UiHost::ReleasePane(CKV3UIBaseObject* pane) {
  (void)pane;
  return kStatusOk;
}

gCStatus UiHost::AddHideRecord(CKV3PanelHideData* record) {
  // Ownership came with the call, so the record is freed here; the pane it points to is left
  // alone.
  delete record;  // nobody hides panels without an interface
  return kStatusOk;
}

gCStatus UiHost::AddHideData(CKV3PanelHideData* record) {
  delete record;
  return kStatusOk;
}

gCStatus UiHost::ShowToolTip(const gCString& text) {
  (void)text;
  return kStatusOk;
}

uint32_t UiHost::GetInterfaceTint() const { return kDefaultInterfaceTint; }

uint32_t UiHost::GetPickerMode(PickerModeSlot slot) const {
  (void)slot;
  return kDefaultPickerMode;
}

void UiHost::SetPickerMode(PickerModeSlot slot, uint32_t mode) {
  (void)slot;
  (void)mode;
}

uint32_t UiHost::GetToolTipDelay() const { return kDefaultToolTipDelay; }

uint32_t UiHost::GetTransitions() const { return kDefaultTransitions; }

IPoint UiHost::GetWindowSize() const { return kDefaultWindowSize; }

uint32_t UiHost::GetCurrentTool() const { return kDefaultCurrentTool; }

void UiHost::ShowErrorMessage(gCStatus code, const gCString& text) { ReportError(code, text); }

UiHost* DefaultUiHost() {
  static UiHost host;
  return &host;
}

// The pointer is kept without ownership: the caller must pass null before its host is destroyed,
// or GetUiHost returns a dangling pointer.
void SetUiHost(UiHost* host) { installed = host; }

UiHost* GetUiHost() { return installed != nullptr ? installed : DefaultUiHost(); }

// An id that is already listed has its entry changed in place, which keeps ids unique. Removing
// shifts the later entries, which is harmless as the loop returns at once.
gCStatus RegisterPaneMaker(PaneId id, PaneMaker maker) {
  gCArray<PaneMakerEntry>& makers = PaneMakers();
  for (int32_t i = 0; i < makers.Count(); ++i) {
    if (makers[i].id != id) continue;
    if (maker == nullptr)
      makers.RemoveAt(i);
    else
      makers[i].maker = maker;
    return kStatusOk;
  }
  // Removing an id that was not registered counts as success and adds no null entry.
  if (maker == nullptr) return kStatusOk;
  return makers.Add(PaneMakerEntry{id, maker}) == kStatusOk ? kStatusOk : kStatusNoMemory;
}

PaneMaker FindPaneMaker(PaneId id) {
  for (const PaneMakerEntry& entry : PaneMakers())
    if (entry.id == id) return entry.maker;
  return nullptr;
}

gCString UiHost::GetShortcutText(uint32_t id) {
  (void)id;
  return gCString();
}
