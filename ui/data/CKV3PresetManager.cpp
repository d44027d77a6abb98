/*
 * Manages the tool presets: one collection per tool command, made on demand from a program folder
 * and a user folder named after the command. Most operations start at GetToolCollection, where all
 * ones stands for the current tool, and currentTool_ remembers that tool once a message or a
 * category load has set it. ShowToolMenu builds the menu, its choice comes back through
 * HandleMessage to OnMenuChoice, and a chosen preset is applied in OnPresetChosen. The current
 * category and item of the collections go into the settings on the write message and come back
 * through LoadPresetState. Many failures are shown to the user on the spot and then answered with
 * kStatusOk.
 */
#include "ui/data/CKV3PresetManager.h"

#include <new>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/gCStringTable.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/ToolPresetHost.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

// Messages carry pointers as 64-bit numbers; HandleMessage turns them back through uintptr_t in
// the same way.
uint64_t PresetManagerPtr(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Taken off the list id and the value of a preset choice to get the category id and the item
// index: list 103 with value 102 is item 2 of category 3.
constexpr uint32_t kPresetManagerMenuValueOffset = 100;
// Tag of the text records inside the preset state payload; ReadPresetState passes over records
// with another tag.
constexpr uint32_t kStateTextTag = 0;

// A part of a "|"-separated text of the string table; the missing-entry text when absent.
gCString TextPart(uint32_t id, uint32_t part) {
  gCString text(kMissingStringText);
  if (CAppBase* app = GetApp()) app->GetString(text, id, part);
  return text;
}

const gCString& StateTrimSet() {
  static const gCString set(u"\t \n\r");
  return set;
}

}  // namespace

CKV3PresetManager::CKV3PresetManager() = default;

// The pooled resources are released here, while the collections still exist; the member that owns
// them is destroyed after this body.
CKV3PresetManager::~CKV3PresetManager() {
  for (auto& collection : collections_) (void)collection->ReleasePooledResources();
}

// All ones in currentTool_ means that no tool has been noted yet. The engine is then asked on
// every call, as its answer is not kept here.
uint32_t CKV3PresetManager::CurrentTool() {
  if (currentTool_ != 0xFFFFFFFFu) return currentTool_;
  uint32_t id = 0xFFFFFFFFu;
  (void)ForwardToEngineNoFlag(engine_msg::kCurrentToolId, PresetManagerPtr(this),
                              PresetManagerPtr(&id));
  return ToolIdToCommand(id);
}

// Finds the collection of a tool command. With `create` 0 this is a pure lookup that touches no
// folder; otherwise a missing one is built, and null is answered when a name or folder cannot be
// had. The manager keeps ownership, and the pointer stays valid when the list grows, because the
// list holds owning pointers and not the objects.
CKV3ResourceCollection* CKV3PresetManager::GetToolCollection(uint32_t toolCommand,
                                                             uint32_t create) {
  const uint32_t command = toolCommand == 0xFFFFFFFFu ? CurrentTool() : toolCommand;
  for (auto& collection : collections_)
    if (collection->GetOwnerId() == command) return collection.get();
  if (!create) return nullptr;
  // The command's name becomes the last folder of both roots, so a command without a name can have
  // no collection.
  const gCString name = GetCommandName(command);
  if (name.IsEmpty()) return nullptr;
  const gCString folderText = TextPart(kToolPresetFolderText, 0);
  if (IsMissingLibraryText(folderText)) return nullptr;

  gCFolderRef programRoot;
  if (programRoot.SetRelative(folderText, 0) != kStatusOk ||
      programRoot.AppendColonPath(name) != kStatusOk)
    return nullptr;
  gCFolderRef userRoot;
  if (CKV3FileLocationManager::GetDefaultFolder(kLocationToolPresets, &userRoot, 1) != kStatusOk ||
      userRoot.AppendColonPath(name) != kStatusOk)
    return nullptr;
  if (!userRoot.Exists()) (void)userRoot.Create();  // the presets made here go there

  std::unique_ptr<CKV3ResourceCollection> collection(new CKV3ResourceCollection());
  // The collection joins the list only after Init succeeds. A failed one is dropped here, so a
  // later call tries again and does not find a half-made one.
  if (!collection ||
      collection->Init(command, this, &programRoot, &userRoot, 0, kNoCollectionRecord) != kStatusOk)
    return nullptr;
  collection->SetFileFilterCallback([](gCStream* file, CKV3ResourceCategory*) -> uint32_t {
    return CKV3ToolPreset::IsPresetFile(file) ? 1 : 0;
  });
  // The callback holds a bare `this`, which works because the manager owns the collection that
  // keeps the callback.
  collection->SetItemChosenCallback(
      [this](CKV3ResourceCollection* chosen, uint32_t category, int32_t index) {
        return OnPresetChosen(chosen, category, index);
      });
  collections_.push_back(std::move(collection));
  return collections_.back().get();
}

// Only a wrong argument is answered as an error. A preset that cannot be loaded or applied is
// reported here, and the caller gets kStatusOk.
gCStatus CKV3PresetManager::OnPresetChosen(CKV3ResourceCollection* collection, uint32_t categoryId,
                                           int32_t index) {
  if (collection == nullptr) return kStatusBadParameter;
  gCFRef* item = collection->GetItem(categoryId, index);
  if (collection->GetCategoryById(categoryId) == nullptr || item == nullptr)
    return kStatusBadParameter;
  CKV3ToolPreset preset;
  gCStatus status = preset.SetFilePath(item);
  if (status == kStatusOk) status = preset.Apply();
  if (status != kStatusOk) ReportLibraryError(status, kPresetApplyFailed);
  return kStatusOk;
}

int64_t CKV3PresetManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPresetToolChanged:
      // The message brings an engine tool id, while the collections are keyed by command, so it is
      // converted before it is kept.
      currentTool_ = ToolIdToCommand(static_cast<uint32_t>(b));
      return 0;
    case kMsgWriteSettings:
      (void)SavePresetState(reinterpret_cast<gCStream*>(static_cast<uintptr_t>(b)));
      return 0;
    // One message serves both directions: flag 0 fills in the name of the tool's current category,
    // any other flag makes the category with the given id current.
    case kMsgPresetCategory: {
      auto* query = reinterpret_cast<PresetCategoryQuery*>(static_cast<uintptr_t>(b));
      if (query == nullptr) return 0;
      if (flag == 0) {
        (void)GetCurrentCategoryOfTool(query);  // always 0
        return 0;
      }
      // Looked up without creating, so the message does not build a collection for a tool that has
      // none yet.
      CKV3ResourceCollection* collection = GetToolCollection(query->tool, 0);
      CKV3ResourceCategory* category =
          collection ? collection->GetCategoryById(query->categoryId) : nullptr;
      if (category != nullptr) collection->SetCurrentCategory(category->GetName());
      return 0;
    }
    case kMsgMenuChoice: {
      // The UI manager passes every menu's choice along its objects: only the lists of the
      // tool menu are this manager's, and the others go on to whoever showed them.
      const auto list = static_cast<uint32_t>(a);
      CKV3ResourceCollection* collection = GetToolCollection(0xFFFFFFFFu, 0);
      // The last test checks the lower bound before subtracting: the numbers are unsigned, and
      // list 40 less 100 would wrap to a huge category id. The fixed and modifier lists are
      // recognised by their ids alone, even without a collection.
      const bool own =
          list == kToolMenuList || list == kToolMenuId ||
          (list >= kFirstModifierMenu && list <= kLastModifierMenu) ||
          (collection != nullptr && list >= kPresetManagerMenuValueOffset &&
           collection->GetCategoryById(list - kPresetManagerMenuValueOffset) != nullptr);
      if (!own) return 0;
      return static_cast<int64_t>(
          static_cast<uint32_t>(OnMenuChoice(list, static_cast<uint32_t>(b))));
    }
    default:
      return 0;
  }
}

// Builds the menu in a local list and stores it in toolMenu_ only when complete. The old menu is
// dropped first, so after a failure there is none.
gCStatus CKV3PresetManager::ShowToolMenu() {
  CKV3ResourceCollection* collection = GetToolCollection(0xFFFFFFFFu, 1);
  toolMenu_.reset();
  std::unique_ptr<CTextList> list(
      CTextList::CreateFromResource(kToolMenuList, nullptr, nullptr, nullptr));
  if (!list) return kStatusCreateFailed;
  (void)list->Clear();  // always 0 on a list that exists
  constexpr uint32_t kFixed[] = {kCmdResetCurrentTool,    kMenuDividerString,
                                 kCmdStylusPropertyPanel, kCmdStylusControlCenter,
                                 kMenuDividerString,      kCmdTogglePresetsPanel,
                                 kCmdCreateNewPreset,     kCmdAddPresetToToolbox};
  for (uint32_t value : kFixed) {
    // A divider is the text the menus read as one, as the collection's own divider.
    const gCString text = value == kMenuDividerString ? GetUiHost()->GetUiString(value, 0)
                                                      : GetUiHost()->GetCommandText(value);
    if (list->AddEntry(text, value) != kStatusOk) return kStatusCreateFailed;
  }
  // The collection adds its own entries behind the fixed commands. A tool without a collection
  // still gets the fixed part.
  if (collection != nullptr && collection->BuildMenu(list.get()) != kStatusOk)
    return kStatusCreateFailed;
  (void)greyed_.RemoveAll();  // always 0
  // Without a current preset there is nothing to pin, so the command is greyed.
  // AddCurrentPresetToToolbox makes the same test again before it acts.
  if ((collection == nullptr || collection->GetCurrentItemPath().IsEmpty()) &&
      greyed_.Add(kCmdAddPresetToToolbox) != kStatusOk)
    return kStatusNoMemory;
  toolMenu_ = std::move(list);
  CKV3MenuInfo info;
  // `info` is a local, but the lists it points to are members, so they still exist after this call
  // returns.
  info.list = toolMenu_.get();
  info.menuId = kToolMenuId;
  info.checked = &checked_;
  info.disabled = &greyed_;
  info.placement = 6;
  info.x = -1;
  info.y = -1;
  if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) (void)menus->ShowMenu(&info, this);
  return kStatusOk;
}

// Sorts the choice by list id into three cases: a fixed command, a tool modifier, or a preset. All
// of them answer kStatusHandled, which HandleMessage passes on as its result.
gCStatus CKV3PresetManager::OnMenuChoice(uint32_t listId, uint32_t value) {
  CKV3ResourceCollection* collection = GetToolCollection(0xFFFFFFFFu, 1);
  // The fixed part comes back under the list's id, or under the id the menu was shown with.
  if (listId == kToolMenuList || listId == kToolMenuId) {
    if (collection) (void)collection->ReleasePooledResources();
    (void)GetUiHost()->HandleCommand(value, nullptr, nullptr);
    return kStatusHandled;
  }
  if (listId >= kFirstModifierMenu && listId <= kLastModifierMenu) {
    CToolBase* tool = nullptr;
    (void)ForwardToEngineNoFlag(engine_msg::kCurrentTool, PresetManagerPtr(this),
                                PresetManagerPtr(&tool));
    // The value packs two numbers that count from 1: the modifier list in the upper 16 bits, the
    // entry in the lower. 0x00020003 gives list 1 and entry 2. A half that is 0 wraps to all ones
    // and fails the range tests below.
    const uint32_t list = (value >> 16) - 1;
    const uint32_t entry = (value & 0xFFFFu) - 1;
    if (tool != nullptr && list < 4) {
      const gCArray<ToolModifier>& modifiers = tool->ModifierList(list);
      if (entry < static_cast<uint32_t>(modifiers.Count())) {
        const ToolModifier& modifier = modifiers[static_cast<int32_t>(entry)];
        ToolModifierValue toggle;
        toggle.toolId = tool->GetToolId();
        toggle.list = list;
        toggle.propertyId = modifier.propertyId;
        // Works as a switch: an amount of 0 becomes 1, and any other amount, such as 0.4, becomes
        // 0.
        toggle.amount = modifier.amount == 0.0f ? 1.0f : 0.0f;
        (void)ForwardToEngine(kMsgPresetModifierToggle, PresetManagerPtr(this),
                              PresetManagerPtr(&toggle));
      }
    }
    return kStatusHandled;
  }
  // HandleMessage lets a list id through to here only when it is at least the offset and names a
  // category of the current tool, so the subtraction does not wrap for its calls.
  if (collection != nullptr) {
    (void)collection->ActivateItem(listId - kPresetManagerMenuValueOffset,
                                   static_cast<int32_t>(value - kPresetManagerMenuValueOffset));
    (void)collection->ReleasePooledResources();
  }
  return kStatusHandled;
}

// Copies a preset file the user picks into the category's user folder. The checks run before the
// copy, so a refused file leaves the folder's contents as they were. Only a missing collection is
// answered as an error; an unknown category or a cancelled dialog ends quietly, and other failures
// are reported here.
gCStatus CKV3PresetManager::ImportPresetFile(uint32_t categoryId) {
  CKV3ResourceCollection* collection = GetToolCollection(0xFFFFFFFFu, 1);
  if (collection == nullptr) return kStatusCreateFailed;
  CKV3ResourceCategory* category = collection->GetCategoryById(categoryId);
  if (category == nullptr) return kStatusOk;
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  gCFRef chosen;
  const gCStatus asked =
      locations ? locations->ShowFileDialog(kLocationToolPresets, 1, &chosen, gCString(), 0)
                : kStatusHandled;
  // kStatusHandled stands for no choice made, and also for a missing location manager; neither is
  // reported.
  if (asked == kStatusHandled) return kStatusOk;
  if (asked != kStatusOk) {
    ReportLibraryError(asked, kPresetDialogFailed);
    return kStatusOk;
  }
  if (!FileExists(chosen)) return kStatusOk;
  gCFolderRef* folder = category->GetUserFolder(1);
  if (folder == nullptr) {
    ReportLibraryError(kStatusCreateFailed, kPresetNoCategory);
    return kStatusOk;
  }
  gCString fileName;
  chosen.GetFileName(&fileName);
  gCString baseName;
  chosen.GetName(&baseName);
  gCFPath target;
  // A name counts as taken in two ways: a file of that name in the user folder, or an item of that
  // base name already listed in the category.
  if (folder->Append(fileName, &target) != kStatusOk || FileExists(target) ||
      category->FindItemByName(baseName) != nullptr) {
    ReportLibraryError(kStatusReadWrite, kPresetNameTaken);
    return kStatusOk;
  }
  CKV3ToolPreset preset;
  // Read before copying, both to keep unreadable files out of the folder and to learn which tool
  // the preset belongs to. The condition works because kStatusOk is 0.
  if (const gCStatus read = preset.Read(&chosen, 1)) {
    ReportLibraryError(read, kPresetImportUnreadable);
    return kStatusOk;
  }
  // Only a preset of the current tool is copied, since the category belongs to that tool's
  // collection. For another tool the message names the tool it is for.
  if (preset.GetTool() == CurrentTool()) {
    if (const gCStatus copied = CopyFileTo(chosen, target, true)) {
      ReportLibraryError(copied, kPresetCopyFailed);
      return kStatusOk;
    }
    (void)category->Scan(1);  // always 0
    return kStatusOk;
  }
  const gCString text = LibraryTextOrEmpty(kPresetOtherTool)
                            .Concat(GetUiHost()->GetCommandText(preset.GetTool()))
                            .Concat(gCString(u"."));
  ReportError(kStatusBadParameter, text);
  return kStatusOk;
}

// Writes a new preset into the user folder of the category named in `data`. Apart from a null
// `data`, failures are reported here and answered with kStatusOk, so a caller learns of success
// from `outPath`, which is left alone on failure.
gCStatus CKV3PresetManager::CreatePreset(CKV4CreatePresetData* data, gCFPath* outPath) {
  if (data == nullptr) return kStatusBadParameter;
  CKV3ResourceCollection* collection = GetToolCollection(0xFFFFFFFFu, 1);
  CKV3ResourceCategory* category =
      collection ? collection->GetCategoryByName(data->category) : nullptr;
  if (category == nullptr) {
    ReportLibraryError(kStatusBadParameter, kPresetNoCategory);
    return kStatusOk;
  }
  gCFolderRef* folder = category->GetUserFolder(1);
  if (folder == nullptr) {
    ReportLibraryError(kStatusBadParameter, kPresetNoCategory);
    return kStatusOk;
  }
  const gCString extension = TextPart(kToolPresetExtensionText, 0);
  if (IsMissingLibraryText(extension)) {
    ReportLibraryError(kStatusBadParameter, kPresetNoExtension);
    return kStatusOk;
  }
  // The extension goes into the caller's own record: afterwards data->name holds the full file
  // name.
  data->name = data->name.Concat(extension);
  // The typed name becomes a file name: one component, so it cannot leave the category.
  gCFPath target;
  gCString targetText;
  if (IsSafeItemName(data->name) && folder->Append(data->name, &target) == kStatusOk)
    target.GetPath(&targetText);
  // targetText stays empty when the name is refused or cannot be appended, so this one test covers
  // both.
  if (targetText.IsEmpty()) {
    // The typed name stands between parts 0 and 1 of the text. Part 1 is left off when the text
    // itself is missing, or the placeholder would show twice.
    const gCString text =
        TextPart(kPresetBadName, 0)
            .Concat(data->name)
            .Concat(LibraryTextOrEmpty(kPresetBadName).IsEmpty() ? gCString()
                                                                 : TextPart(kPresetBadName, 1));
    ReportError(kStatusBadParameter, text);
    return kStatusOk;
  }
  CKV3ToolPreset preset;
  gCStatus status = preset.SetIcon(data->icon);
  preset.colourFlag = data->colourFlag;
  preset.sizeFlag = data->sizeFlag;
  // Tells the two failures apart: it turns true only when the writer is called, so a bad icon or a
  // file that could not be started is reported as a copy failure and a later one as a write
  // failure.
  bool wrote = false;
  if (status == kStatusOk) {
    // Written beside the target and renamed over it: a failed write keeps the preset it
    // replaces.
    status = SaveFileAtomically(targetText, [&](gCStream& out) {
      wrote = true;
      return preset.Write(&out, nullptr);
    });
  }
  if (status != kStatusOk) {
    ReportLibraryError(status, wrote ? kPresetWriteFailed : kPresetCopyFailed);
    return kStatusOk;
  }
  // Only a written preset is handed back: the caller pins what it gets to the toolbox.
  if (outPath != nullptr) *outPath = target;
  (void)category->Scan(0);  // always 0
  (void)ForwardToUI(kMsgPresetCreated, PresetManagerPtr(category), collection->GetOwnerId());
  return kStatusOk;
}

// Appends the presets of one category to `out` without clearing it first. Items that cannot be
// opened or are no preset files are skipped, but the first one that fails to load is reported and
// ends the loop. Those loaded before it stay in `out`, and the answer is still kStatusOk.
gCStatus CKV3PresetManager::LoadCategoryPresets(uint32_t toolCommand, uint32_t categoryId,
                                                std::vector<std::unique_ptr<CKV3ToolPreset>>* out) {
  const uint32_t command = toolCommand == 0xFFFFFFFFu ? CurrentTool() : toolCommand;
  CKV3ResourceCollection* collection = GetToolCollection(command, 1);
  CKV3ResourceCategory* category = collection ? collection->GetCategoryById(categoryId) : nullptr;
  if (category != nullptr && out != nullptr) {
    const int32_t count = category->GetItemCount();
    for (int32_t i = 0; i < count; ++i) {
      gCFRef* item = category->GetItem(i);
      if (item == nullptr) continue;
      gCFile file;
      if (file.OpenExisting(item, FileAccessMode::kRead) != kStatusOk ||
          !CKV3ToolPreset::IsPresetFile(&file))
        continue;
      std::unique_ptr<CKV3ToolPreset> preset(new CKV3ToolPreset());
      gCStatus status = preset ? preset->SetFilePath(item) : kStatusCreateFailed;
      // With the object in hand, kStatusCreateFailed can only have come from loading the file, so
      // it is reported as a read failure.
      if (status == kStatusCreateFailed && preset) status = kStatusReadWrite;
      if (status != kStatusOk) {
        ReportLibraryError(status, kPresetListFailed);
        break;
      }
      out->push_back(std::move(preset));
    }
  }
  // Done even when nothing was loaded: from here on CurrentTool answers this command, and calls
  // that pass all ones mean this tool.
  currentTool_ = command;
  return kStatusOk;
}

// The name in the query is left as it was when the tool has no collection yet, as none is made for
// the question.
gCStatus CKV3PresetManager::GetCurrentCategoryOfTool(PresetCategoryQuery* query) {
  if (query == nullptr) return kStatusOk;
  if (CKV3ResourceCollection* collection = GetToolCollection(query->tool, 0))
    query->name = collection->GetCurrentCategoryName();
  return kStatusOk;
}

gCStatus CKV3PresetManager::OpenUserPresetFolder() {
  CKV3ResourceCollection* collection = GetToolCollection(0xFFFFFFFFu, 1);
  if (collection == nullptr || collection->GetUserRoot() == nullptr) return kStatusCreateFailed;
  gCFolderRef root(*collection->GetUserRoot());
  if (!root.Exists()) (void)root.Create();  // the shell shows the failure to open it
  gCString text;
  root.GetPath(&text);
  (void)ShellOpenPath(gCFPath(text));  // the shell reports its own failures
  return kStatusOk;
}

gCStatus CKV3PresetManager::AddCurrentPresetToToolbox() {
  // Taken once, so that the collection searched and the command the preset is pinned under are the
  // same tool.
  const uint32_t command = CurrentTool();
  CKV3ResourceCollection* collection = GetToolCollection(command, 1);
  if (collection == nullptr || collection->GetCurrentItemPath().IsEmpty()) return kStatusOk;
  std::unique_ptr<CKV3ToolPreset> preset(new CKV3ToolPreset());
  if (!preset) {
    ReportLibraryError(kStatusCreateFailed, kPresetApplyFailed);
    return kStatusOk;
  }
  const gCFRef path(collection->GetCurrentItemPath());
  (void)preset->Read(&path, 1);  // a preset that no longer reads is pinned by its name alone
  CKV4CreatePresetData data(preset->GetPresetName(), collection->GetCurrentCategoryName());
  data.icon = preset->GetIcon();
  data.sizeFlag = preset->sizeFlag;
  data.colourFlag = preset->colourFlag;
  if (GetToolPresetHost()->PinToToolbox(data, command) != kStatusOk)
    ReportLibraryError(kStatusCreateFailed, kPresetToolboxFailed);
  return kStatusOk;
}

// Writes one text per collection in the form command|category|item path, so command 7 with
// category Soft and no item gives "7|Soft|". The texts are gathered in memory first: if one fails,
// nothing has gone into the settings stream yet.
gCStatus CKV3PresetManager::SavePresetState(gCStream* settings) {
  if (settings == nullptr || collections_.empty()) return kStatusOk;
  gCMemFile payload;
  bool any = false;
  for (auto& collection : collections_) {
    const gCString category = collection->GetCurrentCategoryName();
    const gCString item = collection->GetCurrentItemPath();
    // A collection with neither a category nor an item has nothing to restore. If that holds for
    // all of them, no record is written.
    if (category.IsEmpty() && item.IsEmpty()) continue;
    // Commands above the signed range are written as negative numbers; the cast back to uint32_t
    // in ReadPresetState restores the same 32 bits.
    const gCString text = gCString::FromInt(static_cast<int32_t>(collection->GetOwnerId()))
                              .Concat(gCString(u"|"))
                              .Concat(category)
                              .Concat(gCString(u"|"))
                              .Concat(item);
    if (const gCStatus status = WriteChunkString(&payload, kStateTextTag, text)) return status;
    any = true;
  }
  if (!any) return kStatusOk;
  return WriteSettingsChunk(settings, kPresetStateRecord, payload);
}

// A missing manager or a record that cannot be read counts as no saved state and is answered with
// kStatusOk. Only an error from walking the payload is passed on.
gCStatus CKV3PresetManager::LoadPresetState() {
  CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
  if (persistency == nullptr) return kStatusOk;
  gCMemFile payload;
  if (persistency->ReadBlob(kPresetStateRecord, &payload) != kStatusOk) return kStatusOk;
  (void)payload.Rewind();  // a memory stream always rewinds
  return ReadPresetState(&payload);
}

// Reverses SavePresetState: each text is split at the bars into command, category and item path.
gCStatus CKV3PresetManager::ReadPresetState(gCStream* payload) {
  if (payload == nullptr) return kStatusOk;
  return WalkStateRecords(payload, [this, payload](uint32_t tag, int64_t size) -> gCStatus {
    if (tag != kStateTextTag) return kStatusOk;
    gCString text;
    if (const gCStatus status = ReadChunkString(payload, size, &text)) return status;
    text.TrimSet(StateTrimSet());
    gCArray<gCString> fields;
    (void)text.Split(fields, u'|');  // a field that cannot be held is left out
    if (fields.Count() == 0) return kStatusOk;
    const uint32_t command = static_cast<uint32_t>(fields[0].ToInt());
    // Created when missing, because the state is kept in the collection itself. Restoring
    // therefore builds the collections of the saved tools; a tool whose collection cannot be made
    // is passed over.
    if (CKV3ResourceCollection* collection = GetToolCollection(command, 1)) {
      collection->SetCurrentCategory(fields.Count() > 1 ? fields[1] : fields[0]);
      // A text with fewer than three fields leaves the current item path untouched.
      if (fields.Count() > 2) collection->SetCurrentItemPath(fields[2]);
    }
    return kStatusOk;
  });
}
