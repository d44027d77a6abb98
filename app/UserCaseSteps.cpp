// What the tool, canvas, swatch, panel and stencil groups share, the name prompt of the nine
// add-category commands, and the adders of the libraries that take a new category.
#include "app/detail/UserCaseSteps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/AppGradientControlHost.h"
#include "app/UserCommandCases.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/core/gCFolderRef.h"
#include "framework/shell/CAppBase.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/LibraryStencilPane.h"

namespace {

constexpr uint32_t kUserCaseStepsScriptShowStringPrompt = 0xB2DFA199u;

std::vector<uint32_t>& UserCaseStepsFilledIds() {
  static std::vector<uint32_t> ids;
  return ids;
}

// The category adders this file fills: canvas presets, paper grains, custom pickers, swatch
// collections, tool presets, patterns and gradients. The stencil and sticker libraries fill
// their own rows when they take names.
constexpr uint32_t kAdderCommands[] = {0xB2DFA096u, 0xB2DFA097u, 0xB2DFA0CEu,
                                       0xB2DFA0E0u, 0xB2DFA10Du, 0xB2DFA163u,
                                       0xB2DFA165u, 0xB2DFA107u, 0xB2DFA109u};

// A new category is a folder of the typed name under the library's user root; the collection
// is then read again so menus list it, and the new category is scanned with its notice, which
// the panes showing the library answer by listing it at once (a rescan alone tells nobody). A
// name that could leave the root is refused.
gCStatus AddCategoryFolder(CKV3ResourceCollection* collection, const gCString& name) {
  if (collection == nullptr || collection->GetUserRoot() == nullptr ||
      !collection->GetUserRoot()->IsSet())
    return kStatusCreateFailed;
  if (!IsSafeItemName(name)) return kStatusBadParameter;
  gCFPath path;
  if (collection->GetUserRoot()->Append(name, &path) != kStatusOk) return kStatusBadParameter;
  gCString text;
  path.GetPath(&text);
  gCFolderRef folder;
  if (folder.SetPath(text) != kStatusOk) return kStatusCreateFailed;
  if (!folder.Exists() && folder.Create() != kStatusOk) return kStatusCreateFailed;
  if (const gCStatus rescanned = collection->Rescan(); rescanned != kStatusOk) return rescanned;
  if (CKV3ResourceCategory* made = collection->GetCategoryByName(name)) (void)made->Scan(1);
  return kStatusOk;
}

CKV3ResourceCollection* CanvasPresets() {
  CKV3CanvasPresetManager* m = GetUiDataManagers().GetCanvasPresets();
  return m != nullptr ? m->GetPresets() : nullptr;
}
CKV3ResourceCollection* PaperGrains() {
  CKV3CanvasPresetManager* m = GetUiDataManagers().GetCanvasPresets();
  return m != nullptr ? m->GetGrains() : nullptr;
}
CKV3ResourceCollection* CustomPickers() {
  CKV3CustomPickerManager* m = GetUiDataManagers().GetCustomPickers();
  return m != nullptr ? m->GetCollection() : nullptr;
}
CKV3ResourceCollection* SwatchCollections() {
  CKV3SwatchManager* m = GetUiDataManagers().GetSwatches();
  return m != nullptr ? m->GetCollection() : nullptr;
}
// The current tool's presets.
CKV3ResourceCollection* ToolPresets() {
  CKV3PresetManager* m = GetUiDataManagers().GetPresets();
  return m != nullptr ? m->GetToolCollection(0xFFFFFFFFu, 1) : nullptr;
}
CKV3ResourceCollection* Patterns() {
  CKV4PatternManager* m = GetUiDataManagers().GetPatterns();
  return m != nullptr ? m->GetCollection() : nullptr;
}
CKV3ResourceCollection* Gradients() { return TheAppGradientControlHost().GetGradientLibrary(); }
// The stencil manager's library, as the library pane finds the manager.
CKV3ResourceCollection* Stencils() {
  const LibraryStencilSource source = GetLibraryStencilSource();
  CKV3FrisketManager* manager = source != nullptr ? source() : nullptr;
  return manager != nullptr ? manager->GetLibrary() : nullptr;
}
// The sticker library, made by the sticker host's first scan.
CKV3ResourceCollection* Stickers() {
  StickerUiHost* host = GetStickerUiHost();
  return host != nullptr ? host->GetLibraryCollection() : nullptr;
}

using CollectionOf = CKV3ResourceCollection* (*)();
constexpr CollectionOf kAdderCollections[] = {CanvasPresets,     PaperGrains, CustomPickers,
                                              SwatchCollections, ToolPresets, Patterns,
                                              Gradients,         Stencils,    Stickers};
static_assert(std::size(kAdderCollections) == std::size(kAdderCommands));

}  // namespace

namespace usercase {

void Add(uint32_t id, UserCommandEnd end, Action action) {
  if (std::find(UserCaseStepsFilledIds().begin(), UserCaseStepsFilledIds().end(), id) ==
      UserCaseStepsFilledIds().end())
    UserCaseStepsFilledIds().push_back(id);
  UserCommandCase userCase;
  userCase.action = std::move(action);
  userCase.end = end;
  (void)SetUserCommandCase(id, std::move(userCase));  // every id of the groups is in range
}

void AddStateToggle(uint32_t id, uint32_t query, uint32_t script) {
  Add(id, UserCommandEnd::kReturnsResult,
      [query, script](CKV3UIManager& manager, uint32_t, gCCmdTarget*) {
        uint32_t flag = manager.ToggledState(query);
        return manager.HandleScriptCommand(script, &flag, &manager);
      });
}

int64_t Ask(CKV3UIManager& manager, uint32_t message, void* storage) {
  return manager.ForwardToEngineNoFlag(message, Ptr(&manager), Ptr(storage));
}

uint32_t Tell(CKV3UIManager& manager, uint32_t message, uint64_t value) {
  return static_cast<uint32_t>(manager.ForwardToEngine(message, Ptr(&manager), value));
}

uint32_t ShowPane(CKV3UIManager& manager, int32_t pane, uint64_t parameter, gCCmdTarget* owner,
                  uint32_t toggle) {
  return static_cast<uint32_t>(manager.ShowPanel(static_cast<PaneId>(pane), parameter,
                                                 owner != nullptr ? owner : &manager, toggle));
}

bool RoundToInt(double value, int32_t* out) {
  if (!std::isfinite(value)) return false;
  const double rounded = std::round(value);  // half away from zero
  if (rounded < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<int32_t>::max()))
    return false;
  *out = static_cast<int32_t>(rounded);
  return true;
}

uint32_t AskCategoryName(CKV3UIManager& manager, uint32_t command) {
  IPoint where{0, 0};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(where);
  CKV3StringPromptSetup setup(0xFFFFFFFFu, where, gCString(), -1, manager.GetCommandText(command),
                              -1);
  if (CKV3UIManager::AddPromptOrigin(&setup.customItems, command) != kStatusOk)
    return kStatusNoMemory;
  (void)manager.HandleCommand(kUserCaseStepsScriptShowStringPrompt, &setup, &manager);
  return 0;
}

}  // namespace usercase

void RegisterInterfaceCommandCases() {
  RegisterToolCanvasColourCases();
  RegisterSwatchTracingCases();
  RegisterPanelWindowContentCases();
  RegisterStencilSymmetryGridCases();
  RegisterPackageCases();
  for (size_t i = 0; i < std::size(kAdderCommands); ++i) {
    const CollectionOf collection = kAdderCollections[i];
    (void)SetCategoryAdder(kAdderCommands[i], [collection](const gCString& name) {
      return AddCategoryFolder(collection(), name);
    });
  }
}

void ClearInterfaceCommandCases() {
  for (uint32_t id : UserCaseStepsFilledIds()) (void)SetUserCommandCase(id, UserCommandCase());
  UserCaseStepsFilledIds().clear();
  for (uint32_t command : kAdderCommands) (void)SetCategoryAdder(command, nullptr);
}
