/*
 * Keeps each data manager as two pointers to one object, the typed one that the getters return and
 * the CKV3UIBaseObject one that Forget compares. The setters fill both halves through SetPair, and
 * Forget and Clear null them together, so the halves never disagree. Nothing here owns or deletes
 * a manager.
 */
#include "ui/data/UiDataManagers.h"

#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/ImageLibraryManagers.h"

namespace {

// The assignment to *object converts T to its base, so T must be a complete class here; forward
// declarations would not do. A null manager empties both halves.
template <class T>
void SetPair(T* manager, T** field, const CKV3UIBaseObject** object) {
  *field = manager;
  *object = manager;
}

// Compares base pointers only, so no T is converted while its object is being destroyed. If a new
// manager was set before the old one goes, forgetting the old one leaves the new one in place.
template <class T>
void ForgetPair(const CKV3UIBaseObject* gone, T** field, const CKV3UIBaseObject** object) {
  if (gone == nullptr || *object != gone) return;
  *field = nullptr;
  *object = nullptr;
}

}  // namespace

void UiDataManagers::SetPersistency(CKV3PersistencyManager* manager) {
  SetPair(manager, &persistency_, &persistencyObject_);
}
void UiDataManagers::SetPanelStates(CKV3PanelStateManager* manager) {
  SetPair(manager, &panelStates_, &panelStatesObject_);
}
void UiDataManagers::SetDrops(CKV3DropManager* manager) {
  SetPair(manager, &drops_, &dropsObject_);
}
void UiDataManagers::SetFileLocations(CKV3FileLocationManager* manager) {
  SetPair(manager, &fileLocations_, &fileLocationsObject_);
}

void UiDataManagers::SetSwatches(CKV3SwatchManager* manager) {
  SetPair(manager, &swatches_, &swatchesObject_);
}
void UiDataManagers::SetCustomPickers(CKV3CustomPickerManager* manager) {
  SetPair(manager, &customPickers_, &customPickersObject_);
}
void UiDataManagers::SetPatterns(CKV4PatternManager* manager) {
  SetPair(manager, &patterns_, &patternsObject_);
}
void UiDataManagers::SetMenus(CKV3MenuManager* manager) {
  SetPair(manager, &menus_, &menusObject_);
}

void UiDataManagers::SetPresets(CKV3PresetManager* manager) {
  SetPair(manager, &presets_, &presetsObject_);
}
void UiDataManagers::SetCanvasPresets(CKV3CanvasPresetManager* manager) {
  SetPair(manager, &canvasPresets_, &canvasPresetsObject_);
}

// Each pair is tried with no early exit; a pair left out of this list would keep a dangling
// pointer after its manager goes.
void UiDataManagers::Forget(const CKV3UIBaseObject* object) {
  ForgetPair(object, &persistency_, &persistencyObject_);
  ForgetPair(object, &panelStates_, &panelStatesObject_);
  ForgetPair(object, &drops_, &dropsObject_);
  ForgetPair(object, &fileLocations_, &fileLocationsObject_);
  ForgetPair(object, &swatches_, &swatchesObject_);
  ForgetPair(object, &customPickers_, &customPickersObject_);
  ForgetPair(object, &patterns_, &patternsObject_);
  ForgetPair(object, &menus_, &menusObject_);
  ForgetPair(object, &presets_, &presetsObject_);
  ForgetPair(object, &canvasPresets_, &canvasPresetsObject_);
}

// A fresh object has null in every field through the member initialisers, so new pairs need no
// line here.
void UiDataManagers::Clear() { *this = UiDataManagers(); }

UiDataManagers& GetUiDataManagers() {
  static UiDataManagers managers;
  return managers;
}
