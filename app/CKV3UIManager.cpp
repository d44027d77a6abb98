#include "app/CKV3UIManager.h"

#include <algorithm>
#include <new>

#include "app/AppCursorHooks.h"
#include "app/FileCommandHost.h"
#include "app/SettingsRecordOwners.h"
#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/MenuEntries.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidgetWatch.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/PaneRegistry.h"

namespace {

// The engine's current tool changed (b: the new tool, or 0 to ask the engine for it).
constexpr uint32_t kMsgToolChanged = 0xFF000034u;
constexpr uint32_t kMsgCurrentTool = 0xFF000036u;
// To every UI object: the checked command of a choice group, b pointing to the pair.
constexpr uint32_t kMsgGroupChoice = 0xFF0010EAu;
// Every owner of settings writes its records on hearing this; b is the open stream.
constexpr uint32_t kMsgWriteSettings = 0xFF001106u;
// A UI object's answer that ends a walk.
constexpr int64_t kWalkClaimed = 2;

struct GroupChoice {
  uint32_t group;
  uint32_t command;
};

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// The order the destructor deletes the managers in; the toolbox is last.
constexpr UiManagerSlot kDeleteOrder[] = {
    UiManagerSlot::kReference,    UiManagerSlot::kPreset,       UiManagerSlot::kPersistency,
    UiManagerSlot::kMenu,         UiManagerSlot::kCursor,       UiManagerSlot::kStencil,
    UiManagerSlot::kCustomPicker, UiManagerSlot::kCanvasPreset, UiManagerSlot::kFileLocation,
    UiManagerSlot::kSwatch,       UiManagerSlot::kPanelState,   UiManagerSlot::kShortcut,
    UiManagerSlot::kDrop,         UiManagerSlot::kPod,          UiManagerSlot::kPattern,
    UiManagerSlot::kToolbox,
};
static_assert(std::size(kDeleteOrder) == kUiManagerSlots);

}  // namespace

CKV3UIManager::CKV3UIManager() = default;

CKV3UIManager::~CKV3UIManager() {
  stickerImporter_.reset();  // it leaves the live list while the list is whole
  workbench_.reset();        // the same
  strings_.reset();
  if (resourceIndex_) resourceIndex_->DeleteEntries();
  resourceIndex_.reset();
  for (UiManagerSlot slot : kDeleteOrder) {
    CKV3UIBaseObject*& field = managers_[static_cast<size_t>(slot)];
    CKV3UIBaseObject* manager = field;
    field = nullptr;
    delete manager;  // it leaves the live list on its way out
  }
  sounds_.reset();
  CKV3UIBaseObject* toolTip = toolTip_;
  toolTip_ = nullptr;
  delete toolTip;
  ReleaseHighlightEditors();
  DeleteListedPanes();
  (void)objects_.Free();  // only frees
  (void)resourceFile_.Close();
  // Nothing may reach a manager that is gone.
  if (GetUiHost() == this) SetUiHost(nullptr);
  if (GetUICommandTarget() == this) SetUICommandTarget(nullptr);
}

void CKV3UIManager::SetBackdrop(CBackdrop* backdrop) {
  backdrop_ = backdrop;
  backdropWatch_.reset(backdrop != nullptr ? new CWidgetWatch(backdrop) : nullptr);
}

CBackdrop* CKV3UIManager::GetBackdrop() const {
  return backdropWatch_ && backdropWatch_->Alive() ? backdrop_ : nullptr;
}

void CKV3UIManager::SetLanguageFolderSource(std::function<gCStatus(gCFolderRef*)> source) {
  languageFolder_ = std::move(source);
}

void CKV3UIManager::SetMenuEntries(MenuEntries* entries, CKV3UIBaseObject* owner) {
  menuEntries_ = entries;
  menuEntriesOwner_ = entries != nullptr ? owner : nullptr;
}

void CKV3UIManager::SetSettingsRecords(SettingsRecords* records, CKV3UIBaseObject* owner) {
  settingsRecords_ = records;
  settingsRecordsOwner_ = records != nullptr ? owner : nullptr;
}

CKV3UIBaseObject* CKV3UIManager::GetManager(UiManagerSlot slot) const {
  const auto index = static_cast<size_t>(slot);
  return index < kUiManagerSlots ? managers_[index] : nullptr;
}

gCStatus CKV3UIManager::AddObject(CKV3UIBaseObject* object) {
  if (object == nullptr) return kStatusBadParameter;
  for (CKV3UIBaseObject* entry : objects_)
    if (entry == object) return kStatusOk;
  return objects_.Add(object);
}

gCStatus CKV3UIManager::RemoveObject(CKV3UIBaseObject* object) {
  if (object == nullptr) return kStatusBadParameter;
  for (int32_t i = objects_.Count() - 1; i >= 0; --i) {
    if (objects_[i] != object) continue;
    // A walk's indices stay valid: the outermost walk compacts the list when it ends.
    if (walkDepth_ > 0)
      objects_[i] = nullptr;
    else
      objects_.RemoveAt(i);
  }
  ForgetObject(object);
  return kStatusOk;
}

void CKV3UIManager::ForgetObject(CKV3UIBaseObject* object) {
  for (CKV3UIBaseObject*& manager : managers_)
    if (manager == object) manager = nullptr;
  // A pane deleted by anyone leaves no entry behind to be shown, retired or deleted again.
  ForgetPane(object);
  if (menuEntriesOwner_ == object) SetMenuEntries(nullptr, nullptr);
  if (settingsRecordsOwner_ == object) SetSettingsRecords(nullptr, nullptr);
  // The data managers' accessors never outlive their managers.
  GetUiDataManagers().Forget(object);
  // Panes keep their owners and dock hosts as plain pointers: they forget one that goes.
  ForgetPaneOwner(object);
  // A holder that leaves hears nothing more; the others learn of the object. A listener may
  // add listeners or delete objects of its own: a copy of the list is walked.
  std::erase_if(goneListeners_, [object](const GoneListener& l) { return l.holder == object; });
  const std::vector<GoneListener> listeners = goneListeners_;
  for (const GoneListener& listener : listeners) {
    const bool stillListening =
        std::any_of(goneListeners_.begin(), goneListeners_.end(),
                    [&listener](const GoneListener& l) { return l.holder == listener.holder; });
    if (stillListening) listener.gone(object);
  }
}

gCStatus CKV3UIManager::AddObjectGoneListener(CKV3UIBaseObject* holder,
                                              std::function<void(CKV3UIBaseObject*)> gone) {
  if (holder == nullptr || !gone) return kStatusBadParameter;
  try {
    goneListeners_.push_back(GoneListener{holder, std::move(gone)});
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
  return kStatusOk;
}

void CKV3UIManager::ShowErrorMessage(gCStatus code, const gCString& text) {
  if (CAppBase* app = GetApp())
    (void)app->ShowErrorMessage(code, text);  // the box's answer is only its OK
  else
    UiHost::ShowErrorMessage(code, text);
}

int32_t CKV3UIManager::GetModalCount() const {
  // The modal panes on screen; a modal section without a pane (a native dialog) counts one.
  const CAppBase* app = GetApp();
  const int32_t panes = GetModalPaneCount();
  return panes > 0 ? panes : (app != nullptr ? static_cast<int32_t>(app->IsModal()) : 0);
}

void CKV3UIManager::UpdateCursor() {
  CBackdrop* root = GetMainRootBackdrop();
  CWidget* widget = root != nullptr ? root->GetWidgetUnderPointerIfActive() : nullptr;
  if (root != nullptr && root->GetWidgetUnderPointerElsewhereIfActive() != nullptr)
    widget = nullptr;
  GetAppCursorHooks()->UpdateCursor(widget, nullptr, 1);
}

uint32_t CKV3UIManager::GetCursorStyle() const { return GetAppCursorHooks()->CursorStyle(); }
uint32_t CKV3UIManager::GetMagnifyPreciseCursor() const {
  return GetAppCursorHooks()->MagnifyPreciseCursors();
}
uint32_t CKV3UIManager::GetPreciseCursorOpacity() const {
  return GetAppCursorHooks()->PreciseCursorOpacity();
}

bool CKV3UIManager::IsMenuEntryChecked(uint32_t menuId, uint32_t value) {
  constexpr uint32_t kCursorCommands = 0xB2DFA124u;
  if (menuId == kCursorCommands) return GetAppCursorHooks()->IsEntryChecked(value);
  bool checked = false;
  if (IsPodMenuEntryChecked(menuId, value, &checked)) return checked;
  return UiHost::IsMenuEntryChecked(menuId, value);
}

void CKV3UIManager::CompactObjects() {
  for (int32_t i = objects_.Count() - 1; i >= 0; --i)
    if (objects_[i] == nullptr) objects_.RemoveAt(i);
}

void CKV3UIManager::DeliverToolChanged(uint64_t toolId) {
  uint32_t tool = static_cast<uint32_t>(toolId);
  if (tool == 0) {
    int32_t asked = -1;  // stays -1 when the engine does not answer
    (void)ForwardToEngineNoFlag(kMsgCurrentTool, Ptr(this), Ptr(&asked));  // a property read
    tool = static_cast<uint32_t>(asked);
  }
  GroupChoice choice{kToolCommandGroup, ::ToolIdToCommand(tool)};
  // Its handlers may delete objects too: it counts as a walk.
  ++walkDepth_;
  const int32_t count = objects_.Count();  // objects made meanwhile hear the next message
  for (int32_t i = 0; i < count; ++i) {
    CKV3UIBaseObject* object = objects_[i];
    if (object != nullptr) (void)object->HandleMessage(kMsgGroupChoice, Ptr(this), Ptr(&choice), 1);
  }
  if (--walkDepth_ == 0) CompactObjects();
}

int64_t CKV3UIManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (id == kMsgToolChanged) DeliverToolChanged(b);
  if (CBackdrop* backdrop = GetBackdrop())
    (void)backdrop->HandleMessage(id, a, b, flag);  // offered only
  if (id == kMsgPlayInterfaceSound) return sounds_ ? sounds_->HandleMessage(id, a, b, flag) : 0;
  int64_t early = 0;
  if (AnswerMessage(id, a, b, flag, &early)) return early;

  // While the settings are written every owner writes, and the first failure is the
  // answer: a save an owner could not finish must not replace the file.
  const bool settings = id == kMsgWriteSettings;
  int64_t failure = 0;
  ++walkDepth_;
  // Newest first; entries appended meanwhile lie above the start and first hear the next one.
  for (int32_t i = objects_.Count() - 1; i >= 0; --i) {
    CKV3UIBaseObject* object = objects_[i];
    if (object == nullptr) continue;
    const int64_t answer = object->HandleMessage(id, a, b, flag);
    if (settings) {
      if (failure == 0) failure = answer;
      continue;
    }
    if (answer == kWalkClaimed) break;
  }
  if (--walkDepth_ == 0) CompactObjects();
  return failure;
}

uint32_t CKV3UIManager::GetPickerMode(PickerModeSlot slot) const {
  return slot == PickerModeSlot::kPod ? settings_.precisePickerMode : settings_.pickerMode;
}

void CKV3UIManager::SetPickerMode(PickerModeSlot slot, uint32_t mode) {
  (slot == PickerModeSlot::kPod ? settings_.precisePickerMode : settings_.pickerMode) = mode;
}

void CKV3UIManager::RefreshMainRoot() {
  CWindowBase* window = GetMainWindow();
  if (window != nullptr && window->GetRootWidget() != nullptr)
    (void)window->GetRootWidget()->UpdateSurface();  // a backdrop's update answers 0
}
