#include "app/UiDataMakers.h"

#include "app/CKV3UIManager.h"
#include "ui/data/CKV3DropManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3PersistencyManager.h"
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
  manager.SetSettingsRecords(persistency, persistency);
  return persistency;
}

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
  manager.SetMenuEntries(menus, menus);
  return menus;
}

}  // namespace

void RegisterUiDataMakers() {
  SetUiManagerMaker(UiManagerSlot::kPersistency, MakePersistency);
  SetUiManagerMaker(UiManagerSlot::kMenu, MakeMenus);
  SetUiManagerMaker(UiManagerSlot::kPanelState, MakePanelStates);
  SetUiManagerMaker(UiManagerSlot::kDrop, MakeDrops);
  SetUiManagerMaker(UiManagerSlot::kFileLocation, MakeFileLocations);
}
