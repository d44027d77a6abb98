/*
 * Makes the UI data managers and makes them reachable: a maker returns the new object to the UI
 * manager and also enters it in GetUiDataManagers, where command actions and other code find it.
 * Except in MakePresets, setup comes first and the entry last, so a manager whose setup fails is
 * deleted and null is returned without its being entered. The Register functions only hand over
 * makers and command actions, which look their manager up when they run.
 */
#include "app/UiDataMakers.h"

#include "app/CKV3UIManager.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/UiDataManagers.h"

namespace {

CKV3UIBaseObject* MakePersistency(CKV3UIManager& manager) {
  auto* persistency = new CKV3PersistencyManager();
  if (persistency == nullptr) return nullptr;
  if (persistency->Init() != kStatusOk) {
    delete persistency;
    return nullptr;
  }
  GetUiDataManagers().SetPersistency(persistency);
  // One object fills both roles, hence the same pointer twice.
  manager.SetSettingsRecords(persistency, persistency);
  return persistency;
}

// The two setup steps are joined by ||, so Init does not run when the listener could not be added;
// either failure ends in the same delete.
CKV3UIBaseObject* MakePanelStates(CKV3UIManager& manager) {
  auto* panelStates = new CKV3PanelStateManager();
  if (panelStates == nullptr) return nullptr;
  // A pane that goes leaves the panel states' lists before anything can reach it there.
  if (manager.AddObjectGoneListener(
          panelStates, [panelStates](CKV3UIBaseObject* gone) { panelStates->ForgetPane(gone); }) !=
          kStatusOk ||
      panelStates->Init() != kStatusOk) {
    delete panelStates;
    return nullptr;
  }
  GetUiDataManagers().SetPanelStates(panelStates);
  return panelStates;
}

// There is no Init here: adding the listener is the only setup step that can fail.
CKV3UIBaseObject* MakeDrops(CKV3UIManager& manager) {
  auto* drops = new CKV3DropManager();
  if (drops == nullptr) return nullptr;
  if (manager.AddObjectGoneListener(drops, [drops](CKV3UIBaseObject* gone) {
        (void)drops->RemoveListener(gone);
      }) != kStatusOk) {
    delete drops;
    return nullptr;
  }
  GetUiDataManagers().SetDrops(drops);
  return drops;
}

CKV3UIBaseObject* MakeFileLocations(CKV3UIManager&) {
  auto* locations = new CKV3FileLocationManager();
  if (locations == nullptr) return nullptr;
  if (locations->Init() != kStatusOk) {
    delete locations;
    return nullptr;
  }
  GetUiDataManagers().SetFileLocations(locations);
  return locations;
}

// The library managers: made, set up, then reachable.
template <class Manager, void (UiDataManagers::*Set)(Manager*)>
CKV3UIBaseObject* MakeLibraryManager(CKV3UIManager&) {
  // The setter is a template argument, so each manager type gets a plain function of its own with
  // the signature SetUiManagerMaker takes.
  auto* manager = new Manager();
  if (manager == nullptr) return nullptr;
  if (manager->Init() != kStatusOk) {
    delete manager;
    return nullptr;
  }
  (GetUiDataManagers().*Set)(manager);
  return manager;
}

// The swatch lists' commands reach the swatch manager while there is one.
void RegisterSwatchCommands() {
  // Both ends of a range are included, which makes 10 + 4 + 2 + 7 + 7 = 30 commands. Ids in the
  // gaps, such as 0xB2DFA0DA, get no action here.
  constexpr uint32_t kRanges[][2] = {{0xB2DFA0D0u, 0xB2DFA0D9u},
                                     {0xB2DFA0DCu, 0xB2DFA0DFu},
                                     {0xB2DFA0E1u, 0xB2DFA0E2u},
                                     {0xB2DFA0E4u, 0xB2DFA0EAu},
                                     {0xB2DFA0ECu, 0xB2DFA0F2u}};
  for (const auto& range : kRanges)
    for (uint32_t id = range[0]; id <= range[1]; ++id) {
      // A new case for each id, because the previous one was moved away.
      UserCommandCase swatchCase;
      // The same action suits all the ids, as it passes on the command it was called with. Without
      // a swatch manager it does nothing and still answers 0.
      swatchCase.action = [](CKV3UIManager&, uint32_t command, gCCmdTarget*) -> uint32_t {
        if (CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches())
          (void)swatches->RunCommand(command, nullptr);
        return 0;
      };
      (void)SetUserCommandCase(id, std::move(swatchCase));
    }
}

CKV3UIBaseObject* MakeMenus(CKV3UIManager& manager) {
  auto* menus = new CKV3MenuManager();
  if (menus == nullptr) return nullptr;
  // A menu's owner that goes is forgotten: its choice is then handled as one without owner.
  if (manager.AddObjectGoneListener(
          menus, [menus](CKV3UIBaseObject* gone) { menus->ForgetOwner(gone); }) != kStatusOk) {
    delete menus;
    return nullptr;
  }
  GetUiDataManagers().SetMenus(menus);
  // The menu manager takes both roles here, as the persistency manager does for the settings
  // records.
  manager.SetMenuEntries(menus, menus);
  return menus;
}

// The preset manager reads each tool's current category and preset back as it is made.
CKV3UIBaseObject* MakePresets(CKV3UIManager&) {
  auto* presets = new CKV3PresetManager();
  if (presets == nullptr) return nullptr;
  // Entered before the state is loaded, unlike in the other makers. A load that fails does not
  // delete the manager, so the entry stays valid.
  GetUiDataManagers().SetPresets(presets);
  (void)presets->LoadPresetState();  // a broken record was shown; the rest runs on defaults
  return presets;
}

// Follows the order of MakePanelStates: listener, then Init, then the entry in GetUiDataManagers.
CKV3UIBaseObject* MakeCanvasPresets(CKV3UIManager& manager) {
  auto* canvasPresets = new CKV3CanvasPresetManager();
  if (canvasPresets == nullptr) return nullptr;
  // The pane a preset menu was shown for may go while the menu is up.
  if (manager.AddObjectGoneListener(canvasPresets,
                                    [canvasPresets](CKV3UIBaseObject* gone) {
                                      canvasPresets->ForgetPane(gone);
                                    }) != kStatusOk ||
      canvasPresets->Init() != kStatusOk) {
    delete canvasPresets;
    return nullptr;
  }
  GetUiDataManagers().SetCanvasPresets(canvasPresets);
  return canvasPresets;
}

// The tool menu's commands that the preset manager answers.
void RegisterPresetCommands() {
  UserCommandCase manage;
  manage.action = [](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV3PresetManager* presets = GetUiDataManagers().GetPresets())
      (void)presets->OpenUserPresetFolder();  // a folder that cannot be had is no failure
    return 0;
  };
  (void)SetUserCommandCase(kCmdManagePresets, std::move(manage));
  // A second case object, since the first was moved into the table.
  UserCommandCase pin;
  pin.action = [](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV3PresetManager* presets = GetUiDataManagers().GetPresets())
      (void)presets->AddCurrentPresetToToolbox();  // always 0
    return 0;
  };
  (void)SetUserCommandCase(kCmdAddPresetToToolbox, std::move(pin));
}

}  // namespace

void RegisterUiDataMakers() {
  SetUiManagerMaker(UiManagerSlot::kPersistency, MakePersistency);
  SetUiManagerMaker(UiManagerSlot::kMenu, MakeMenus);
  SetUiManagerMaker(UiManagerSlot::kPanelState, MakePanelStates);
  SetUiManagerMaker(UiManagerSlot::kDrop, MakeDrops);
  SetUiManagerMaker(UiManagerSlot::kFileLocation, MakeFileLocations);
}

// Each line pairs a manager type with its own setter; a setter for another type would not compile.
void RegisterLibraryMakers() {
  SetUiManagerMaker(UiManagerSlot::kCustomPicker,
                    MakeLibraryManager<CKV3CustomPickerManager, &UiDataManagers::SetCustomPickers>);
  SetUiManagerMaker(UiManagerSlot::kSwatch,
                    MakeLibraryManager<CKV3SwatchManager, &UiDataManagers::SetSwatches>);
  SetUiManagerMaker(UiManagerSlot::kPattern,
                    MakeLibraryManager<CKV4PatternManager, &UiDataManagers::SetPatterns>);
  // Can run before a swatch manager exists, because the actions ask for it only when a command
  // arrives.
  RegisterSwatchCommands();
}

void RegisterPresetMakers() {
  SetUiManagerMaker(UiManagerSlot::kPreset, MakePresets);
  SetUiManagerMaker(UiManagerSlot::kCanvasPreset, MakeCanvasPresets);
  RegisterPresetCommands();
}
