#pragma once

class CKV3UIBaseObject;
class CKV3DropManager;
class CKV3FileLocationManager;
class CKV3MenuManager;
class CKV3PanelStateManager;
class CKV3PersistencyManager;
class CKV3SwatchManager;
class CKV3CustomPickerManager;
class CKV4PatternManager;
class CKV3PresetManager;
class CKV3CanvasPresetManager;

// How interface code reaches the UI manager's data managers: the UI manager sets each one as it
// makes it and forgets it as it goes, so a pointer here is always live or null. Tests set real
// or fake ones. A later manager adds its own pair of accessors and a line in Forget.
class UiDataManagers {
 public:
  CKV3PersistencyManager* GetPersistency() const { return persistency_; }
  void SetPersistency(CKV3PersistencyManager* manager);
  CKV3PanelStateManager* GetPanelStates() const { return panelStates_; }
  void SetPanelStates(CKV3PanelStateManager* manager);
  CKV3DropManager* GetDrops() const { return drops_; }
  void SetDrops(CKV3DropManager* manager);
  CKV3FileLocationManager* GetFileLocations() const { return fileLocations_; }
  void SetFileLocations(CKV3FileLocationManager* manager);
  CKV3SwatchManager* GetSwatches() const { return swatches_; }
  void SetSwatches(CKV3SwatchManager* manager);
  CKV3CustomPickerManager* GetCustomPickers() const { return customPickers_; }
  void SetCustomPickers(CKV3CustomPickerManager* manager);
  CKV4PatternManager* GetPatterns() const { return patterns_; }
  void SetPatterns(CKV4PatternManager* manager);
  CKV3MenuManager* GetMenus() const { return menus_; }
  void SetMenus(CKV3MenuManager* manager);
  CKV3PresetManager* GetPresets() const { return presets_; }
  void SetPresets(CKV3PresetManager* manager);
  CKV3CanvasPresetManager* GetCanvasPresets() const { return canvasPresets_; }
  void SetCanvasPresets(CKV3CanvasPresetManager* manager);

  // Clears every accessor that holds the object (a UI object leaving the UI manager).
  void Forget(const CKV3UIBaseObject* object);
  void Clear();

 private:
  // The same objects as UI objects, compared by Forget while the object is being destroyed,
  // when its own class is already gone.
  CKV3PersistencyManager* persistency_ = nullptr;
  const CKV3UIBaseObject* persistencyObject_ = nullptr;
  CKV3PanelStateManager* panelStates_ = nullptr;
  const CKV3UIBaseObject* panelStatesObject_ = nullptr;
  CKV3DropManager* drops_ = nullptr;
  const CKV3UIBaseObject* dropsObject_ = nullptr;
  CKV3FileLocationManager* fileLocations_ = nullptr;
  const CKV3UIBaseObject* fileLocationsObject_ = nullptr;
  CKV3SwatchManager* swatches_ = nullptr;
  const CKV3UIBaseObject* swatchesObject_ = nullptr;
  CKV3CustomPickerManager* customPickers_ = nullptr;
  const CKV3UIBaseObject* customPickersObject_ = nullptr;
  CKV4PatternManager* patterns_ = nullptr;
  const CKV3UIBaseObject* patternsObject_ = nullptr;
  CKV3MenuManager* menus_ = nullptr;
  const CKV3UIBaseObject* menusObject_ = nullptr;
  CKV3PresetManager* presets_ = nullptr;
  const CKV3UIBaseObject* presetsObject_ = nullptr;
  CKV3CanvasPresetManager* canvasPresets_ = nullptr;
  const CKV3UIBaseObject* canvasPresetsObject_ = nullptr;
};

// The one set of the running program. Main thread only.
UiDataManagers& GetUiDataManagers();
