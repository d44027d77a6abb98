// The UI manager's start-up and closing steps: the creation table of the managers, the
// interface files and the clean-up when the main window closes.
#include <algorithm>
#include <iterator>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/core/StylusStates.h"
#include "engine/backbone/uihost/SettingsRecords.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "script/recording/CScriptManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/panes/CKV3Pane.h"

namespace {

// Application strings naming the interface string table and the interface resource file.
constexpr uint32_t kUiStringFileString = 207u;
constexpr uint32_t kUiResourceFileString = 208u;
// The texts reported when either cannot be had.
constexpr uint32_t kUiStringFileFailure = 3000000211u;
constexpr uint32_t kUiResourceFileFailure = 3000000227u;
// Told to every UI object when the panes are shut down.
constexpr uint32_t kMsgPanesClosing = 0xFF0010EBu;
// The settings record of the engine's stylus-states switch (the states are kStylusStatesRecord).
constexpr uint32_t kStylusSwitchRecord = 0xFF004503u;
// The restored tool goes to the engine as a selection; b carries the id.
constexpr uint32_t kStartUpMsgSelectTool = 0xFF000034u;
// The progress and busy panes every session has, and what a failure to make one reports.
constexpr PaneId kStartupPanes[] = {106500, 106000};
constexpr uint32_t kStartupPaneFailure = 3000000217u;
// Never reopened at start-up: the introduction shows only when asked for.
constexpr PaneId kNeverReopened = 129850;
// The main panels, reopened only when they stood in windows of their own.
constexpr PaneId kMainPanels[] = {109100, 109200, 122300};
// A modal state that will not end is given up on after this many pops.
constexpr int32_t kMaxModalPops = 100;

// The managers in the order they are made.
constexpr UiManagerSlot kCreateOrder[] = {
    UiManagerSlot::kShortcut,   UiManagerSlot::kMenu,         UiManagerSlot::kCursor,
    UiManagerSlot::kPanelState, UiManagerSlot::kDrop,         UiManagerSlot::kStencil,
    UiManagerSlot::kPod,        UiManagerSlot::kFileLocation, UiManagerSlot::kReference,
    UiManagerSlot::kPreset,     UiManagerSlot::kCustomPicker, UiManagerSlot::kCanvasPreset,
    UiManagerSlot::kSwatch,     UiManagerSlot::kPattern,
};

template <class T>
uint64_t UiManagerStartUpPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

std::array<UiManagerMaker, kUiManagerSlots>& Makers() {
  static std::array<UiManagerMaker, kUiManagerSlots> makers;
  return makers;
}

gCString StartUpString(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

// An application string that names a file: empty when the string file lacks it.
gCString FileNameString(uint32_t id) {
  const gCString name = StartUpString(id);
  return name.Left(2) == u"%%" ? gCString() : name;
}

void ReportFailure(uint32_t textId) { ReportError(kStatusCreateFailed, StartUpString(textId)); }

gCStatus OpenForReading(const gCFolderRef& folder, const gCString& name, gCFile* file) {
  gCFPath path;
  if (folder.Append(name, &path) != kStatusOk) return kStatusReadWrite;
  const gCFRef ref(path);
  if (!ref.Exists()) return kStatusReadWrite;
  if (file->IsOpen()) (void)file->Close();  // a second load replaces the first
  return file->OpenExisting(&ref, FileAccessMode::kRead) == kStatusOk ? kStatusOk
                                                                      : kStatusReadWrite;
}

}  // namespace

void SetUiManagerMaker(UiManagerSlot slot, UiManagerMaker maker) {
  const auto index = static_cast<size_t>(slot);
  if (index < kUiManagerSlots) Makers()[index] = std::move(maker);
}

gCStatus CKV3UIManager::Init() {
  // The splash's status line is the interface's to write from here on: it starts empty.
  if (auto* app = dynamic_cast<CDWXApp*>(GetApp())) (void)app->SetSplashStatus(0xFFFFFFFFu);
  // The settings' owner and the toolbox come first when their code has filled their rows.
  for (UiManagerSlot slot : {UiManagerSlot::kPersistency, UiManagerSlot::kToolbox}) {
    const auto index = static_cast<size_t>(slot);
    if (managers_[index] != nullptr || !Makers()[index]) continue;
    managers_[index] = Makers()[index](*this);
    if (managers_[index] == nullptr) return kStatusCreateFailed;
  }
  // The UI manager's own records; the owners read theirs as they are made.
  if (settingsRecords_ != nullptr && settingsRecords_->HasSettingsPath())
    (void)LoadPreferences(gCString());  // what could be read stays applied; defaults for the rest
  ReadEngineSettings();
  if (!sounds_) {
    sounds_.reset(new CDWXSound([this] { return settings_.interfaceSounds != 0; }));
    if (!sounds_) return kStatusCreateFailed;
    const gCStatus loaded = sounds_->LoadSounds();
    if (loaded != kStatusOk) {
      sounds_.reset();
      return loaded;
    }
  }
  const gCStatus files = LoadResourceFiles();
  if (files != kStatusOk) return files;
  return CreateManagers() == kStatusOk ? kStatusOk : kStatusCreateFailed;
}

void CKV3UIManager::ReadEngineSettings() {
  if (settingsRecords_ == nullptr) return;
  // The stylus states are only restored here; they apply when a stylus comes near.
  std::unique_ptr<gCMemFile> states(new gCMemFile());
  if (engine_ != nullptr && states &&
      settingsRecords_->ReadBlob(kStylusStatesRecord, states.get()) == kStatusOk &&
      states->Rewind() == kStatusOk)
    (void)engine_->ReadStylusStates(*states, 0);  // damaged states are dropped, not reported
  uint32_t stylusSwitch = 1;
  if (settingsRecords_->ReadValue(kStylusSwitchRecord, &stylusSwitch) == kStatusOk)
    (void)ForwardToEngine(kMsgStylusStatesSwitch, UiManagerStartUpPtr(this),
                          UiManagerStartUpPtr(&stylusSwitch));  // a setting
}

gCStatus CKV3UIManager::CreateManagers() {
  for (UiManagerSlot slot : kCreateOrder) {
    const auto index = static_cast<size_t>(slot);
    if (managers_[index] != nullptr || !Makers()[index]) continue;
    managers_[index] = Makers()[index](*this);
    if (managers_[index] == nullptr) return kStatusCreateFailed;
  }
  return kStatusOk;
}

gCStatus CKV3UIManager::LoadResourceFiles() {
  const gCString stringFile = FileNameString(kUiStringFileString);
  if (stringFile.IsEmpty()) {
    ReportFailure(kUiStringFileFailure);
    return kStatusBadParameter;
  }
  gCFolderRef language;
  if (!languageFolder_ || languageFolder_(&language) != kStatusOk) {
    ReportFailure(kUiStringFileFailure);
    return kStatusCreateFailed;
  }
  gCFile strings;
  if (OpenForReading(language, stringFile, &strings) != kStatusOk) {
    ReportFailure(kUiStringFileFailure);
    return kStatusReadWrite;
  }
  strings_.reset(gCStringTable::Create(&strings, 0));
  if (!strings_) {
    ReportFailure(kUiStringFileFailure);
    return kStatusCreateFailed;
  }

  const gCString resourceFile = FileNameString(kUiResourceFileString);
  if (resourceFile.IsEmpty()) {
    ReportFailure(kUiResourceFileFailure);
    return kStatusBadParameter;
  }
  gCFolderRef resources;
  if (resources.SetRelative(gCString(u"Resources:"), 0) != kStatusOk ||
      OpenForReading(resources, resourceFile, &resourceFile_) != kStatusOk) {
    ReportFailure(kUiResourceFileFailure);
    return kStatusReadWrite;
  }
  // Without an index the file stays open and resources are looked up without it.
  resourceIndex_.reset(new ResourceIndex());
  if (resourceIndex_ && LoadResourceIndex(resourceIndex_.get(), &resourceFile_) != kStatusOk)
    resourceIndex_.reset();
  return kStatusOk;
}

gCStatus CKV3UIManager::CreateStartupPanes() {
  const int64_t selected =
      ForwardToEngine(kStartUpMsgSelectTool, UiManagerStartUpPtr(this), currentTool_);
  if (selected != 0) return static_cast<gCStatus>(static_cast<uint32_t>(selected));
  for (PaneId id : kStartupPanes) {
    // A pane whose code is not in the program is no failure to make it.
    if (FindPaneMaker(id) == nullptr) continue;
    if (GetPanel(id, this, 1, nullptr) == nullptr) ReportFailure(kStartupPaneFailure);
  }
  return RestoreOpenPanels() == kStatusOk ? kStatusOk : kStatusCreateFailed;
}

gCStatus CKV3UIManager::RestoreOpenPanels() {
  auto* states = dynamic_cast<CKV3PanelStateManager*>(GetManager(UiManagerSlot::kPanelState));
  if (states == nullptr) return kStatusOk;
  // Opening a panel may add records: the list is read before any opens.
  std::vector<PaneId> open;
  for (int32_t i = 0; i < states->States().Count(); ++i) {
    const CKV3PanelState* state = states->States()[i];
    if (state == nullptr || state->visible == 0) continue;
    const auto id = static_cast<PaneId>(CKV3PanelStateManager::GetPaneIdForTag(state->tag));
    if (id == -1 || id == kNeverReopened) continue;
    const bool main =
        std::find(std::begin(kMainPanels), std::end(kMainPanels), id) != std::end(kMainPanels);
    if (main && state->localPosition != 0) continue;
    // A panel whose code is not in this program (a settings file from a fuller one, or the
    // first-run values) stays shut without a word.
    if (FindPaneMaker(id) == nullptr) continue;
    open.push_back(id);
  }
  CKV3UIBaseObject* pods = GetManager(UiManagerSlot::kPod);
  for (PaneId id : open) (void)ShowPanel(id, 0, pods, 0);  // a panel that cannot open stays shut
  return kStatusOk;
}

gCStatus CKV3UIManager::ShutDownPanes() {
  if (panesShutDown_ != 0) return kStatusOk;
  if (CBackdrop* backdrop = GetBackdrop()) {
    for (int32_t pops = 0; pops < kMaxModalPops && ModalWidgets().Count() > 0; ++pops)
      backdrop->PopModalWidget();
  }
  // The tool tip goes before the panes hear they are closing.
  CKV3UIBaseObject* toolTip = toolTip_;
  toolTip_ = nullptr;
  delete toolTip;
  // A playing script ends with its panes, its sounds with it; the settings it put aside stay
  // as the script made them. A recording is left to the painting's closing, which offers it.
  if (engine_ != nullptr)
    if (auto* scripts = dynamic_cast<CScriptManager*>(&engine_->GetScriptManager())) {
      if (scripts->GetState() >= kScriptPlaying && scripts->GetState() <= kScriptWaitPointerSample)
        (void)scripts->Stop();
      scripts->annotations.StopAudio();
    }
  ReleaseHighlightEditors();
  (void)ForwardToUI(kMsgPanesClosing, 0, 0);  // a notice
  // The panes' widgets and windows go while the main window's still stand; the objects stay
  // until the manager is deleted.
  for (const ListedPane& listed : panes_)
    if (auto* pane = dynamic_cast<CKV3Pane*>(listed.pane)) pane->DestroyContents();
  panesShutDown_ = 1;
  return kStatusOk;
}
