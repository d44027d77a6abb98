/*
 * Bridges the sticker manager and the interface in both directions. Requests go out as calls on
 * the menu manager, the UI host or the resource collection; dialog answers come back through the
 * relay, which repacks them for the manager. The collection exists only after a first successful
 * ScanLibrary, and until then the library calls do nothing or report failure. Both menu functions
 * record the id they show in shownMenu_, and the later reads check it so that one menu's values or
 * choices are not taken for another's.
 */
#include "app/AppStickerUiHost.h"

#include <new>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerMenu.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/StickerImportIds.h"
#include "ui/panes/CKV3Pane.h"

namespace {

// The commands the sticker menu's entries run, as the UI manager knows them.
constexpr uint32_t kStickerHostColourForItem = 0xB2DFA1A0u;  // "CID_ShowPreciseColourPickerForItem"
constexpr uint32_t kStickerHostShadowEdit = 0xB2DFA19Fu;     // "CID_ShowShadowEditDialog"
constexpr uint32_t kStickerHostStringPrompt = 0xB2DFA199u;   // "CID_ShowStringPrompt"
constexpr uint32_t kStickerHostDeleteLayer = 0xB2DFA177u;    // "CID_DeleteSpecificLayer"
// A collection's category sub-menu and its items count from 100.
constexpr uint32_t kStickerHostMenuBase = 100;
// The opacity is a whole percent: three digits at most.
constexpr int32_t kStickerHostPercentDigits = 3;

// Looked up at each use instead of being stored, so callers must expect null while no manager is
// current.
gCCmdTarget* StickerHostManager() { return CStickerManager::Current(); }

// Message arguments are plain 64-bit integers, so a pointer travels as its address; the receiver
// must cast it back to the same type.
uint64_t StickerHostPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

}  // namespace

// The dialogs' owner: the colour and shadow answers go to the sticker manager as they come, the
// prompt's answer with the key the prompt carries back and the typed text.
class AppStickerUiHost::Relay final : public gCCmdTarget {
 public:
  // Returns 0 when no manager exists or the message is not one of the three answers. Colour and
  // shadow answers pass through untouched; only the prompt's is rebuilt, since it arrives as a
  // pane in a and a string in b.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    gCCmdTarget* manager = StickerHostManager();
    if (manager == nullptr) return 0;
    switch (id) {
      case stickermenu::kColourAnswer:
      case stickermenu::kShadowAnswer:
        return manager->HandleMessage(id, a, b, flag);
      case stickermenu::kPromptAnswer: {
        const auto* prompt = reinterpret_cast<const CKV3Pane*>(a);
        const auto* text = reinterpret_cast<const gCString*>(b);
        if (prompt == nullptr || text == nullptr) return 0;
        // RunCommand stored the prompt's title id under this same key, so the answer can be
        // matched to its question. A prompt without the key answers with key 0.
        const CKV4DialogCustomData* key = prompt->FindCommandParam(kDialogKeyCommand);
        StickerPromptAnswer answer;
        answer.promptKey = key != nullptr ? static_cast<uint32_t>(key->value) : 0;
        answer.text = *text;
        // The answer lives on this stack frame, so its address is good only until the manager's
        // handler returns.
        return manager->HandleMessage(id, 0, StickerHostPtr(&answer), flag);
      }
      default:
        return 0;
    }
  }
};

AppStickerUiHost::AppStickerUiHost() : relay_(new Relay()) {}

// Defined here because the unique_ptr members need the complete Relay and CKV3ResourceCollection
// types to delete them, and the header only declares both.
AppStickerUiHost::~AppStickerUiHost() = default;

gCCmdTarget* AppStickerUiHost::DialogRelay() { return relay_.get(); }

// The first call builds the collection; later calls only rescan it, ignoring programFolder and
// settingsTag. Items are appended without clearing the array, and after a failure midway those
// already added stay in it.
gCStatus AppStickerUiHost::ScanLibrary(const gCString& programFolder, uint32_t settingsTag,
                                       gCArray<StickerLibraryItem*>* items) {
  if (items == nullptr) return kStatusBadParameter;
  if (library_) {
    const gCStatus rescanned = library_->Rescan();
    if (rescanned != kStatusOk) return rescanned;
  } else {
    gCFolderRef programRoot;
    gCStatus status = programRoot.SetRelative(programFolder, 0);
    if (status != kStatusOk) return status;
    gCFolderRef userRoot;
    status = CKV3FileLocationManager::GetDefaultFolder(kLocationStickerSheets, &userRoot, 1);
    if (status != kStatusOk) return status;
    std::unique_ptr<CKV3ResourceCollection> library(new CKV3ResourceCollection());
    if (!library) return kStatusNoMemory;
    // The filter decides by the file's content stream, not its name: 1 keeps the file, 0 leaves it
    // out.
    library->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
      return IsStickerSheetFile(file) ? 1 : 0;
    });
    // Asks for the current manager at the moment of choice, so the collection holds no manager
    // pointer through this callback.
    library->SetItemChosenCallback([](CKV3ResourceCollection*, uint32_t category, int32_t index) {
      CStickerManager* manager = CStickerManager::Current();
      return manager != nullptr
                 ? manager->OnLibraryItemChosen(static_cast<int32_t>(category), index)
                 : kStatusBadParameter;
    });
    status = library->Init(0, StickerHostManager(), &programRoot, &userRoot, 1, settingsTag);
    if (status != kStatusOk) return status;  // a collection that cannot bind is not kept
    library_ = std::move(library);
  }
  for (int32_t c = 0; c < library_->GetCategoryCount(); ++c) {
    CKV3ResourceCategory* category = library_->GetCategoryAt(c);
    if (category == nullptr) continue;
    const gCString name = category->GetName();
    for (int32_t i = 0; i < category->GetItemCount(); ++i) {
      const gCFRef* path = category->GetItem(i);
      if (path == nullptr) continue;
      auto* item = new (std::nothrow) StickerLibraryItem();
      if (item == nullptr) return kStatusNoMemory;
      item->category = name;
      item->path = *path;
      // A refused item has no owner yet, so it is deleted here before returning.
      if (items->Add(item) != kStatusOk) {
        delete item;
        return kStatusNoMemory;
      }
    }
  }
  return kStatusOk;
}

// The settings value is a gCStream address carried as an integer; 0, or no collection yet, writes
// nothing.
void AppStickerUiHost::SaveLibraryState(uint64_t settings) {
  if (library_ && settings != 0) (void)library_->Save(reinterpret_cast<gCStream*>(settings));
}

// On false the caller's path is left unchanged.
bool AppStickerUiHost::GetLibraryItem(int32_t category, int32_t item, gCFRef* path) {
  if (!library_ || path == nullptr) return false;
  const gCFRef* found = library_->GetItem(static_cast<uint32_t>(category), item);
  if (found == nullptr) return false;
  *path = *found;
  return true;
}

void AppStickerUiHost::NoteRecentItem(const gCFRef& path) {
  if (library_) (void)library_->AddRecentFile(path);
}

void AppStickerUiHost::SetSplashStatus(uint32_t textId) {
  if (auto* app = dynamic_cast<CDWXApp*>(GetApp())) (void)app->SetSplashStatus(textId);
}

// Every entry goes into the list, and those with enabled equal to 0 also have their ids put in the
// disabled array. An allocation failure returns before shownMenu_ changes, so the previous menu's
// id still stands.
gCStatus AppStickerUiHost::ShowMenu(uint32_t menuId, const gCArray<StickerMenuEntry>& entries,
                                    int32_t layer, int32_t sticker) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return kStatusOk;  // no interface: no menu
  CTextList list;
  list.SetId(menuId);
  gCArray<uint32_t> disabled;
  for (const StickerMenuEntry& entry : entries) {
    gCString text;  // the menu's texts are the application's own strings
    GetAppString(&text, entry.id, 0);
    if (list.AddEntry(text, entry.id) != kStatusOk) return kStatusNoMemory;
    if (entry.enabled == 0 && disabled.Add(entry.id) != kStatusOk) return kStatusNoMemory;
  }
  CKV3MenuInfo info;
  info.list = &list;
  info.menuId = menuId;
  info.disabled = &disabled;
  // Layer and sticker travel with the menu so that GetMenuEntry can read them back when an entry
  // is chosen. They are stored unsigned: -1 goes in as 0xFFFFFFFF and its cast back to int32_t
  // gives -1 again.
  if (info.customData.Add(CKV3MenuCustomData(stickermenu::kLayerKey, uint32_t(layer))) !=
          kStatusOk ||
      info.customData.Add(CKV3MenuCustomData(stickermenu::kStickerKey, uint32_t(sticker))) !=
          kStatusOk)
    return kStatusNoMemory;
  shownMenu_ = menuId;
  return menus->ShowMenu(&info, StickerHostManager());  // reports its own failures
}

// Answers only for the menu shown last; a false return leaves the value untouched.
bool AppStickerUiHost::GetMenuEntry(uint32_t menuId, uint32_t key, int32_t* value) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr || value == nullptr || menuId != shownMenu_) return false;
  const CKV3MenuCustomData* entry = menus->GetMenuEntry(key);
  if (entry == nullptr) return false;
  *value = static_cast<int32_t>(entry->value);
  return true;
}

// Starts from the fixed entries of the menu resource and lets the collection add its own. Before a
// successful scan the menu still opens with the fixed entries alone. Choices go to the given
// owner, not directly to the sticker manager.
gCStatus AppStickerUiHost::ShowLibraryMenu(gCCmdTarget* owner) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr || owner == nullptr) return kStatusCreateFailed;
  std::unique_ptr<CTextList> list(
      CTextList::CreateFromResource(stickermenu::kLibraryMenu, nullptr, nullptr, nullptr));
  if (!list) return kStatusCreateFailed;
  if (library_ && library_->BuildMenu(list.get()) != kStatusOk) return kStatusCreateFailed;
  CKV3MenuInfo info;
  info.list = list.get();
  info.menuId = stickermenu::kLibraryMenu;
  shownMenu_ = stickermenu::kLibraryMenu;
  return menus->ShowMenu(&info, owner);
}

// Returns 0 when the choice is not the library's, kStatusHandled when the item was activated, and
// otherwise the failure status.
int64_t AppStickerUiHost::ActivateLibraryMenuItem(uint32_t menuId, uint32_t entry) {
  // Only the library menu's own sub-menus: another menu's choice is not ours to run.
  if (!library_ || shownMenu_ != stickermenu::kLibraryMenu || menuId < kStickerHostMenuBase ||
      entry < kStickerHostMenuBase)
    return 0;
  // Both ids are offset by 100: menu 102 with entry 105 means category 2, item 5. The check above
  // keeps these unsigned subtractions from wrapping.
  const uint32_t category = menuId - kStickerHostMenuBase;
  if (library_->GetCategoryById(category) == nullptr) return 0;
  const gCStatus status =
      library_->ActivateItem(category, static_cast<int32_t>(entry - kStickerHostMenuBase));
  (void)library_->ReleasePooledResources();
  return status == kStatusOk ? kStatusHandled : status;
}

// The type behind data depends on the command: a StickerOpacityPrompt for the string prompt, an
// int32_t for deleting a layer, a uint32_t for a library entry. The colour and shadow data are
// handed on as they are.
gCStatus AppStickerUiHost::RunCommand(StickerCommand command, void* data) {
  UiHost* ui = GetUiHost();
  gCCmdTarget* relay = relay_.get();
  switch (command) {
    case StickerCommand::kPreciseColourPicker:
      return ui->HandleCommand(kStickerHostColourForItem, data, relay);
    case StickerCommand::kShadowEdit:
      return ui->HandleCommand(kStickerHostShadowEdit, data, relay);
    case StickerCommand::kStringPrompt: {
      const auto* prompt = static_cast<const StickerOpacityPrompt*>(data);
      if (prompt == nullptr) return kStatusBadParameter;
      // Stays at 0,0 when there is no application to ask for the pointer.
      IPoint at{};
      if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
      CKV3StringPromptSetup setup(prompt->titleId, at, prompt->text, 0, gCString(),
                                  kStickerHostPercentDigits);
      // The title id doubles as the key the relay reads from the answered prompt.
      if (AddCustomData(&setup.customItems, kDialogKeyCommand, prompt->titleId) != kStatusOk ||
          AddCustomData(&setup.customItems, stickermenu::kLayerKey, prompt->layer) != kStatusOk ||
          AddCustomData(&setup.customItems, stickermenu::kStickerKey, prompt->sticker) != kStatusOk)
        return kStatusNoMemory;
      return ui->HandleCommand(kStickerHostStringPrompt, &setup, relay);
    }
    case StickerCommand::kDeleteLayer: {
      // The command takes the layer index itself as its parameter.
      const int32_t layer = data != nullptr ? *static_cast<const int32_t*>(data) : -1;
      // The index is sent as the pointer value, not as an address to read: layer 3 becomes pointer
      // 3, and layer 0 arrives as a null pointer. Null data sends 0xFFFFFFFF.
      return ui->HandleCommand(kStickerHostDeleteLayer,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(uint32_t(layer))),
                               relay);
    }
    case StickerCommand::kLibraryCommand: {
      if (data == nullptr) return kStatusBadParameter;
      const uint32_t entry = *static_cast<const uint32_t*>(data);
      // The importer opens by message; any other entry id is itself the UI command to run.
      if (entry == sticker_import_ids::kMenuEntryText) return OpenStickerImporter();
      return ui->HandleCommand(entry, nullptr, relay);
    }
  }
  // Reached only by a value outside the listed commands, since each case returns.
  return kStatusBadParameter;
}

// The host is constructed on the first call and lives until the program exits.
AppStickerUiHost& TheAppStickerUiHost() {
  static AppStickerUiHost host;
  return host;
}

gCStatus AppStickerUiHost::OpenStickerImporter() {
  // The importer's open message goes through the UI manager, which makes the importer once.
  gCCmdTarget* ui = GetUICommandTarget();
  // The relay goes along as the message's first argument, and the low 32 bits of the reply are the
  // status.
  if (ui == nullptr) return kStatusCreateFailed;
  return static_cast<gCStatus>(static_cast<uint32_t>(
      ui->HandleMessage(sticker_import_ids::kMsgOpen, StickerHostPtr(relay_.get()), 0, 1)));
}

// Does nothing when the application is not a CDWXApp or has no UI manager, and the pane's own
// status is dropped, so callers learn of no failure.
void AppStickerUiHost::OpenStickerSheet(const uint8_t* id) {
  auto* app = dynamic_cast<CDWXApp*>(GetApp());
  CKV3UIManager* ui = app != nullptr ? app->GetUiManager() : nullptr;
  if (ui != nullptr) (void)ui->OpenStickerSheet(id);
}
