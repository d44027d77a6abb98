// The toolbox wired into the program: its maker, its host over the UI data managers, the
// panels' toolbox hooks and the toolbox commands.
#include "app/ToolboxWiring.h"

#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "script/recording/CScriptManager.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObjectHolder.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxPainting.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV3ToolPreset.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/SwatchToolboxHost.h"
#include "ui/data/ToolPresetHost.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/panels/LibraryToolbox.h"
#include "ui/panels/SwatchToolboxPins.h"
#include "ui/panels/ToolPresetsToolbox.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panes/CKV3Pane.h"

namespace {

constexpr uint32_t kCmdSaveToolbox = 0xB2DFA15Cu;
constexpr uint32_t kCmdLoadToolbox = 0xB2DFA15Du;
constexpr uint32_t kCmdClearToolbox = 0xB2DFA15Eu;
constexpr uint32_t kCmdAddTraceToToolbox = 0xB2DFA15Fu;
// Sent with the reference pane's address, then 1 for an image now shown or 0 for one now hidden.
constexpr uint32_t kMsgReferenceShown = 0xFF0010BCu;

// Null when there is no UI host or the host is of another type, so callers test the result before
// using it.
CKV3UIManager* TheUiManager() { return dynamic_cast<CKV3UIManager*>(GetUiHost()); }

// Looked up at each use; the adapters below do not store the pointer, and they handle a null one.
CKV4Toolbox* TheToolbox() { return CKV4Toolbox::Get(); }

// Null when the UI manager is missing, or when its stencil slot is empty or holds an object of
// another type.
CKV3FrisketManager* TheStencils() {
  CKV3UIManager* ui = TheUiManager();
  return ui != nullptr ? dynamic_cast<CKV3FrisketManager*>(ui->GetManager(UiManagerSlot::kStencil))
                       : nullptr;
}

CKV3ReferenceManager* TheReferences() {
  CKV3UIManager* ui = TheUiManager();
  return ui != nullptr
             ? dynamic_cast<CKV3ReferenceManager*>(ui->GetManager(UiManagerSlot::kReference))
             : nullptr;
}

// Folds a missing reference manager and an unknown id into one null, so the reference methods
// below need a single test.
CKV2Reference* FindReferencePane(uint32_t id) {
  CKV3ReferenceManager* references = TheReferences();
  return references != nullptr ? references->FindReference(id) : nullptr;
}

// The item of a category whose file has the path, letters A to Z folded.
int32_t IndexOfItemByPath(CKV3ResourceCategory& category, const gCString& path) {
  // The first match in list order wins, and -1 means none.
  for (int32_t i = 0; i < category.GetItemCount(); ++i) {
    const gCFRef* item = category.GetItem(i);
    // A null entry is skipped but still counts: in a list of null, A, B the path of B gives 2,
    // which is the index GetItem expects.
    if (item == nullptr) continue;
    gCString full;
    item->GetFullPath(&full);
    if (ToolboxTextsEqual(full, path)) return i;
  }
  return -1;
}

// Answers the toolbox's requests from the UI data managers, stencils, reference panes and
// workbench. It keeps no state of its own and looks the managers up on each call, so a manager may
// come or go between two calls. An absent one becomes a failure status, a null, 0, -1, false or
// simply no action.
class AppToolboxHost final : public ToolboxHost {
 public:
  // Without a persistency manager the answer is key not found, and `out` stays as it was.
  gCStatus ReadBlob(uint32_t tag, gCMemFile* out) override {
    CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
    return persistency != nullptr ? persistency->ReadBlob(tag, out) : kStatusKeyNotFound;
  }

  bool HasSwatchManager() override { return GetUiDataManagers().GetSwatches() != nullptr; }
  // List 1 is the local list throughout this class: reading, clearing and adding pass the same
  // number, and must go on doing so to stay on the same swatches.
  int32_t LocalSwatchCount() override {
    CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
    SwatchList* local = swatches != nullptr ? swatches->GetList(1) : nullptr;
    return local != nullptr ? static_cast<int32_t>(local->size()) : 0;
  }
  gCStatus LocalSwatchAt(int32_t index, ToolboxSwatch* out) override {
    CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
    SwatchList* local = swatches != nullptr ? swatches->GetList(1) : nullptr;
    // Valid indexes run from 0 to size - 1, so with three swatches 3 is refused. The sign is
    // tested before the cast to an unsigned type.
    if (local == nullptr || index < 0 || static_cast<size_t>(index) >= local->size())
      return kStatusOutOfRange;
    const CKV3SwatchInfo& swatch = *(*local)[static_cast<size_t>(index)];
    out->id = swatch.id;
    out->colour = swatch.colour;
    // The id and colour are already written when the name is copied, so `out` is complete only if
    // this gives kStatusOk.
    return out->name.Assign(swatch.name);
  }
  void ClearLocalSwatches(bool notify) override {
    if (CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches())
      (void)swatches->RemoveSwatchInfo(0xFFFFFFFFu, 1, notify ? 1 : 0);  // always 0
  }
  // Without a swatch manager `id` is not written, so the status has to be looked at first.
  gCStatus AddLocalSwatch(uint32_t colour, const gCString& name, uint32_t* id) override {
    CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
    return swatches != nullptr ? swatches->AddSwatchInfo(1, colour, name, 0, id)
                               : kStatusCreateFailed;
  }

  bool HasPresetManager() override { return GetUiDataManagers().GetPresets() != nullptr; }
  // Goes from the tool to its collection, then the category, then the item. A missing manager, a
  // missing collection and an unreadable file have results of their own, while an unknown category
  // and an unknown path both end as kNoItem.
  PresetApplyResult ApplyPreset(uint32_t toolCommand, const gCString& category,
                                const gCString& path) override {
    CKV3PresetManager* presets = GetUiDataManagers().GetPresets();
    if (presets == nullptr) return PresetApplyResult::kNoManager;
    CKV3ResourceCollection* collection = presets->GetToolCollection(toolCommand, 1);
    if (collection == nullptr) return PresetApplyResult::kNoCollection;
    CKV3ResourceCategory* folder = collection->GetCategoryByName(category);
    // A missing category also gives -1, so `folder` is known to be set once the next test has
    // passed.
    const int32_t index = folder != nullptr ? IndexOfItemByPath(*folder, path) : -1;
    if (index < 0) return PresetApplyResult::kNoItem;
    // Read before the current item changes: a file that cannot be read leaves the collection's
    // selection alone.
    std::unique_ptr<CKV3ToolPreset> preset = CKV3ToolPreset::CreateFromFile(folder->GetItem(index));
    if (!preset) return PresetApplyResult::kUnreadable;
    collection->SetCurrentItem(folder->GetId(), index);
    (void)preset->Apply();  // the tool shows what it could not take
    // Says that the preset was found, read and tried; the status of Apply does not reach the
    // caller.
    return PresetApplyResult::kApplied;
  }

  bool HasPickerLibrary() override { return PickerLibrary() != nullptr; }
  // Finds the file by category name and full path, the way ApplyPreset does. `file` is written
  // only when the answer is true.
  bool FindPickerFile(const gCString& category, const gCString& path, gCFRef* file) override {
    CKV3ResourceCollection* library = PickerLibrary();
    CKV3ResourceCategory* folder =
        library != nullptr ? library->GetCategoryByName(category) : nullptr;
    const int32_t index = folder != nullptr ? IndexOfItemByPath(*folder, path) : -1;
    if (index < 0) return false;
    *file = *folder->GetItem(index);
    return true;
  }

  gCStatus ShowFileDialog(uint32_t location, bool save, gCFRef* path) override {
    CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
    // No dialog can be shown, and `path` is left untouched.
    if (locations == nullptr) return kStatusHandled;
    // The second argument runs opposite to `save`: 0 when saving, 1 when opening.
    return locations->ShowFileDialog(location, save ? 0 : 1, path, gCString(), 0);
  }

  // Fetches one value that a prompt pane carries under `key`. The sender arrives as a plain
  // number; `value` is written only when both the pane and the key are found.
  bool FindPromptData(uint64_t sender, uint32_t key, int64_t* value) override {
    CKV3UIManager* ui = TheUiManager();
    if (ui == nullptr || sender == 0) return false;
    // Only a live pane is read: the sender is compared, never followed, until it is found.
    CKV3Pane* prompt = nullptr;
    // The callback cannot stop the walk, so the null test on `prompt` keeps the first match and
    // passes over the remaining panes.
    ui->ForEachPane([&](CKV3UIBaseObject* pane) {
      // Casting to const void* gives the address of the whole object, which does not depend on the
      // base class the pane is seen through.
      if (prompt == nullptr && ParamIsObject(sender, dynamic_cast<const void*>(pane)))
        prompt = dynamic_cast<CKV3Pane*>(pane);
    });
    const CKV4DialogCustomData* item =
        prompt != nullptr ? FindCommandParam(prompt->CustomData(), key) : nullptr;
    if (item == nullptr) return false;
    *value = item->value;
    return true;
  }

  CFrisketWidget* FindStencil(uint32_t id) override {
    CKV3FrisketManager* stencils = TheStencils();
    return stencils != nullptr ? stencils->GetFrisket(id) : nullptr;
  }
  // The stencil manager works out which stencil the parameter means; `id` is written only on a
  // match.
  bool StencilIdOfParam(uint64_t param, uint32_t* id) override {
    CKV3FrisketManager* stencils = TheStencils();
    CFrisketWidget* stencil = stencils != nullptr ? stencils->FindFrisketParam(param) : nullptr;
    if (stencil == nullptr) return false;
    *id = stencil->GetId();
    return true;
  }
  // Maps an id from saved data to the id the stencil has now, or to 0 when no stencil carries that
  // saved id.
  uint32_t StencilIdForSavedId(uint32_t savedId) override {
    CKV3FrisketManager* stencils = TheStencils();
    CFrisketWidget* stencil = stencils != nullptr
                                  ? stencils->GetFrisketBySavedId(static_cast<int32_t>(savedId))
                                  : nullptr;
    return stencil != nullptr ? stencil->GetId() : 0;
  }

  bool ReferenceExists(uint32_t id) override { return FindReferencePane(id) != nullptr; }
  // An unknown id reads as empty text, just as a reference without text would; ReferenceExists
  // tells the two apart.
  gCString GetReferenceText(uint32_t id) override {
    CKV2Reference* pane = FindReferencePane(id);
    return pane != nullptr ? pane->GetText() : gCString();
  }
  // False covers both a missing pane and a drawing that failed.
  bool DrawReference(uint32_t id, CImage& target) override {
    CKV2Reference* pane = FindReferencePane(id);
    return pane != nullptr && pane->DrawInto(&target) == kStatusOk;
  }
  void ToggleReferenceImage(uint32_t id) override {
    CKV2Reference* pane = FindReferencePane(id);
    CImWidget* image = pane != nullptr ? pane->GetImageWidget() : nullptr;
    if (image == nullptr) return;
    // Worked out once, before the widget changes, and used for the widget and the notice alike.
    // Asking IsVisible again after SetVisible would turn the value round.
    const uint32_t shown = image->IsVisible() ? 0u : 1u;
    image->SetVisible(shown, 1);
    (void)pane->ForwardToUI(kMsgReferenceShown, ToolboxPtr(pane), shown);  // a notice
  }
  bool IsReferenceImageShown(uint32_t id) override {
    CKV2Reference* pane = FindReferencePane(id);
    return pane != nullptr && pane->GetImageWidget() != nullptr &&
           pane->GetImageWidget()->IsVisible() != 0;
  }
  // The kind id doubles as the menu id; RunReferenceEntry in app/ToolboxPanelWiring.cpp sends the
  // same one along with a chosen entry.
  uint32_t GetReferenceMenuId(uint32_t id) override {
    CKV2Reference* pane = FindReferencePane(id);
    return pane != nullptr ? static_cast<uint32_t>(pane->GetKindId()) : 0;
  }
  uint32_t ReferenceIdForSavedId(uint32_t savedId) override {
    CKV3ReferenceManager* references = TheReferences();
    CKV2Reference* pane =
        references != nullptr ? references->FindReferenceBySavedId(savedId) : nullptr;
    return pane != nullptr ? pane->GetId() : 0;
  }
  // The reverse of a lookup by id: the pane is given as a number and compared with the listed
  // ones. Zero is refused before the search.
  bool ReferenceIdOfPane(uint64_t pane, uint32_t* id) override {
    CKV3ReferenceManager* references = TheReferences();
    if (references == nullptr || pane == 0) return false;
    // Only a pane the manager lists is read.
    for (int32_t i = 0; i < references->Count(); ++i) {
      CKV2Reference* listed = references->At(i);
      if (listed != nullptr && ParamIsObject(pane, listed)) {
        *id = listed->GetId();
        return true;
      }
    }
    return false;
  }

  // ---- The workbench, made on first use ----
  int32_t IndexOfSwatchItem(uint32_t swatchId) override {
    // -1 is also the answer when there is no UI manager or no workbench to ask.
    CKV3UIManager* ui = TheUiManager();
    CKV4Workbench* workbench = ui != nullptr ? ui->GetWorkbench() : nullptr;
    return workbench != nullptr ? workbench->IndexOfSwatchItem(swatchId) : -1;
  }
  void RemoveAllItems() override {
    CKV3UIManager* ui = TheUiManager();
    if (CKV4Workbench* workbench = ui != nullptr ? ui->GetWorkbench() : nullptr)
      workbench->RemoveAllItems();
  }
  void LoadItems(const gCArray<CKV4ToolboxObject*>& objects,
                 const gCArray<uint32_t>& swatches) override {
    CKV3UIManager* ui = TheUiManager();
    if (CKV4Workbench* workbench = ui != nullptr ? ui->GetWorkbench() : nullptr)
      workbench->LoadItems(objects, swatches);
  }

 private:
  // HasPickerLibrary and FindPickerFile both come through here, so they agree on whether there is
  // a library.
  static CKV3ResourceCollection* PickerLibrary() {
    CKV3CustomPickerManager* pickers = GetUiDataManagers().GetCustomPickers();
    return pickers != nullptr ? pickers->GetCollection() : nullptr;
  }
};

// The custom picker library's "Add to Toolbox".
class AppLibraryToolbox final : public LibraryToolbox {
 public:
  gCStatus AddPicker(const gCString& category, const gCString& item) override {
    CKV4Toolbox* toolbox = TheToolbox();
    if (toolbox == nullptr) return kStatusCreateFailed;
    auto* picker = new CKV4ToolboxPicker(category, item);
    if (picker == nullptr) return kStatusCreateFailed;
    // Without a holder for pickers, an unchanged count is not taken for a duplicate and the answer
    // stays kStatusOk.
    CKV4ToolboxObjectHolder* holder = toolbox->GetHolder(tbx::kKindPicker, false);
    // Has to be read before the add, for the comparison after it: 7 and then 7 means an equal
    // picker was there, 7 and then 8 means a new object.
    const uint32_t before = toolbox->GetObjectCount();
    const gCStatus status = toolbox->AddObject(picker, 0);
    // The toolbox's own status stops here; the panel sees kStatusCreateFailed whatever the cause.
    if (status != kStatusOk) return kStatusCreateFailed;
    // An equal picker is dropped without a word: the panel says the toolbox holds it.
    return holder != nullptr && toolbox->GetObjectCount() == before ? kStatusDuplicateKey
                                                                    : kStatusOk;
  }
};

// One object serves two interfaces: the swatch panel asks, pins and unpins through
// SwatchToolboxPins, and the swatch manager pins through SwatchToolboxHost. PinSwatch forwards to
// Pin, so both ways of pinning behave alike.
class AppSwatchPins final : public SwatchToolboxPins, public SwatchToolboxHost {
 public:
  bool IsSwatchPinned(uint32_t swatchId) override {
    return TheToolbox() != nullptr && TheToolbox()->IsPinned(swatchId);
  }
  void PinSwatch(uint32_t swatchId) override { Pin(swatchId); }
  void UnpinSwatch(uint32_t swatchId) override {
    if (CKV4Toolbox* toolbox = TheToolbox()) (void)toolbox->Unpin(swatchId);  // always 0
  }
  // Every local swatch the swatch manager adds.
  void Pin(uint32_t swatchId) override {
    if (CKV4Toolbox* toolbox = TheToolbox()) (void)toolbox->Pin(swatchId);  // 5 keeps it out
  }
};

// Builds the toolbox object from the panel's data and hands it to the caller, who adds it to the
// toolbox. The const_cast is there because SetPreset takes a non-const image.
CKV4ToolboxPreset* MakePreset(const CKV4CreatePresetData& data, uint32_t toolCommand) {
  auto* preset = new CKV4ToolboxPreset();
  if (preset == nullptr) return nullptr;
  // The icon is copied; a copy that cannot be made leaves the preset without a thumbnail,
  // drawn with its tool's icon instead.
  (void)preset->SetPreset(data.category, data.name, const_cast<CImage*>(data.icon), toolCommand);
  return preset;
}

// The toolbox as the tool presets panel uses it. Objects are named by id, not by pointer, and
// looked up again on each call; 0 from FindPresetObject means there is none.
class AppPresetToolbox final : public PresetToolbox {
 public:
  uint32_t FindPresetObject(uint32_t toolCommand, const gCString& category,
                            const gCString& path) override {
    CKV4Toolbox* toolbox = TheToolbox();
    CKV4ToolboxPreset* preset =
        toolbox != nullptr ? toolbox->FindPreset(toolCommand, category, path) : nullptr;
    return preset != nullptr ? preset->GetId() : 0;
  }
  // With no toolbox there is nothing to remove, which counts as success.
  gCStatus RemoveObject(uint32_t objectId) override {
    CKV4Toolbox* toolbox = TheToolbox();
    return toolbox != nullptr ? toolbox->RemoveObject(objectId, 1) : kStatusOk;
  }
  gCStatus SetNames(uint32_t objectId, const gCString& category, const gCString& name) override {
    CKV4Toolbox* toolbox = TheToolbox();
    // An id that is gone, or one that belongs to another type of object, gives null. The renaming
    // is then skipped and the answer is still kStatusOk.
    auto* preset = toolbox != nullptr
                       ? dynamic_cast<CKV4ToolboxCollectionObject*>(toolbox->FindObject(objectId))
                       : nullptr;
    if (preset != nullptr) preset->SetNames(category, name);
    return kStatusOk;
  }
  gCStatus AddPreset(const CKV4CreatePresetData& data, uint32_t toolCommand) override {
    CKV4Toolbox* toolbox = TheToolbox();
    // Not a failure here, unlike in AddPicker above, which answers kStatusCreateFailed when there
    // is no toolbox.
    if (toolbox == nullptr) return kStatusOk;
    CKV4ToolboxPreset* preset = MakePreset(data, toolCommand);
    if (preset == nullptr) return kStatusCreateFailed;
    return toolbox->AddObject(preset, 0) == kStatusOk ? kStatusOk : kStatusCreateFailed;
  }
};

// Links the tool presets to the toolbox and to script recording. Pinning goes through the same
// AppPresetToolbox that the panel gets, so both add presets in one way.
class AppToolPresetHost final : public ToolPresetHost {
 public:
  gCStatus PinToToolbox(const CKV4CreatePresetData& data, uint32_t toolCommand) override {
    return presets.AddPreset(data, toolCommand);
  }
  // An applied preset goes into the script the engine's manager records.
  uint32_t GetScriptState() override {
    CScriptManager* script = RunningScriptManager();
    return script != nullptr ? script->GetState() : 0;
  }
  gCStatus RecordToolPreset(uint32_t toolId, const gCString& toolName,
                            gCMemFile& settings) override {
    // With no recording manager nothing is written and the answer is kStatusOk, so applying a
    // preset does not fail for want of a script.
    CScriptManager* script = RecordingScriptManager();
    return script != nullptr ? script->RecordToolPreset(toolId, toolName, settings) : kStatusOk;
  }
  // Public because RegisterToolboxParts passes its address to SetPresetToolbox.
  AppPresetToolbox presets;
};

// Registration only hands over this function; the toolbox is made when the function is called.
CKV3UIBaseObject* MakeToolbox(CKV3UIManager&) { return new CKV4Toolbox(); }

// Ties a command id to a toolbox method that takes no arguments. The method pointer is captured by
// value, since the action outlives this call, and the toolbox is looked up when the command runs.
// The command answers 0 whether or not a toolbox was there.
void SetToolboxCase(uint32_t id, gCStatus (CKV4Toolbox::*action)()) {
  UserCommandCase userCase;
  userCase.action = [action](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV4Toolbox* toolbox = TheToolbox()) (void)(toolbox->*action)();  // shows its failures
    return 0;
  };
  (void)SetUserCommandCase(id, std::move(userCase));  // ids inside the user range
}

}  // namespace

// The hosts are function statics because their addresses are handed out and used long after this
// call returns. The one `pins` object fills two hooks.
void RegisterToolboxParts() {
  static AppToolboxHost host;
  static AppLibraryToolbox library;
  static AppSwatchPins pins;
  static AppToolPresetHost presets;
  SetToolboxHost(&host);
  SetLibraryToolbox(&library);
  SetSwatchToolboxPins(&pins);
  SetSwatchToolboxHost(&pins);
  SetPresetToolbox(&presets.presets);
  SetToolPresetHost(&presets);
  SetUiManagerMaker(UiManagerSlot::kToolbox, MakeToolbox);
  SetToolboxCase(kCmdSaveToolbox, &CKV4Toolbox::Save);
  SetToolboxCase(kCmdLoadToolbox, &CKV4Toolbox::Load);
  SetToolboxCase(kCmdClearToolbox, &CKV4Toolbox::Clear);
  SetToolboxCase(kCmdAddTraceToToolbox, &CKV4Toolbox::AddTracing);
}

bool AppEngineHost::HasToolbox() { return TheToolbox() != nullptr; }

// With no toolbox nothing is written to the stream and the answer is kStatusOk; HasToolbox lets
// the caller find that out beforehand.
gCStatus AppEngineHost::WriteToolboxObjects(gCStream* stream) {
  CKV4Toolbox* toolbox = TheToolbox();
  return toolbox != nullptr ? WriteToolboxPayload(*toolbox, stream) : kStatusOk;
}

// With no toolbox the payload stays unread though the answer is kStatusOk, so the caller cannot
// take the stream's position as a sign that the block was consumed.
gCStatus AppEngineHost::ReadToolboxObjects(gCStream* payload) {
  CKV4Toolbox* toolbox = TheToolbox();
  return toolbox != nullptr ? ReadToolboxPayload(*toolbox, payload) : kStatusOk;
}
