#include "app/ReferenceCommands.h"

#include "app/AppScriptHost.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/ReferenceContainerWriter.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "script/recording/CScriptManager.h"
#include "toolbox/CKV4Toolbox.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/ReferenceHost.h"
#include "ui/panels/workbench/CKV4Workbench.h"

namespace {

constexpr uint32_t kLoadReferenceImage = 0xB2DFA04Du;
constexpr uint32_t kUserLoadReferenceImage = 0xB2DFA171u;
constexpr uint32_t kHideAllReferences = 0xB2DFA04Eu;
constexpr uint32_t kShowAllReferences = 0xB2DFA04Fu;
constexpr uint32_t kAddScrap = 0xB2DFA051u;
constexpr uint32_t kAddView = 0xB2DFA052u;

// The one manager of the running interface, while it lives.
CKV3ReferenceManager* gReferences = nullptr;

class ManagedReferenceManager final : public CKV3ReferenceManager {
 public:
  ManagedReferenceManager() { gReferences = this; }
  ~ManagedReferenceManager() override {
    if (gReferences == this) gReferences = nullptr;
  }
};

CKV3UIBaseObject* MakeReferenceManager(CKV3UIManager&) { return new ManagedReferenceManager(); }

// The canvas's notices go to the manager's panes; none before the manager exists.
class ManagerReferenceNotices final : public CanvasReferenceNotices {
 public:
  gCStatus NotifyCanvasDirty(CCanvas* canvas, const IRect& rect, uint32_t update) override {
    return gReferences != nullptr ? gReferences->NotifyCanvasDirty(canvas, rect, update)
                                  : kStatusOk;
  }
  gCStatus NotifyCanvasChanged(CCanvas* canvas) override {
    return gReferences != nullptr ? gReferences->NotifyCanvasChanged(canvas) : kStatusOk;
  }
};

// The workbench's side, the panes' index in the manager's list, the toolbox's entries and the
// script records.
class ManagerReferenceHost final : public ReferenceHost {
 public:
  // A workbench never made is not shown: asking for the side does not make one.
  int32_t GetWorkbenchSide() override {
    auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
    if (ui == nullptr || !ui->HasWorkbench()) return -1;
    CKV4Workbench* workbench = ui->GetWorkbench();
    CWidget* root = workbench->GetRootWidget();
    return root != nullptr && root->IsVisible() != 0 ? static_cast<int32_t>(workbench->GetSide())
                                                     : -1;
  }
  int32_t IndexOf(const CKV2Reference* pane) override {
    return gReferences != nullptr ? gReferences->IndexOf(pane) : -1;
  }
  // The pane menu's "Add to Toolbox".
  void AddToToolbox(uint32_t referenceId) override {
    if (CKV4Toolbox* toolbox = CKV4Toolbox::Get()) (void)toolbox->AddReference(referenceId);
  }
  // The engine's script manager writes the records while it records.
  bool IsRecording() override { return RecordingScriptManager() != nullptr; }
  void RecordReferenceImageXForm(const ReferenceXForm& xform) override {
    if (CScriptManager* script = RecordingScriptManager())
      (void)script->RecordReferenceImageXForm(xform.index, xform.location, xform.size, xform.zoom,
                                              xform.rotation, xform.pan);  // a line, never fails
  }
  gCStatus RecordLoadReferenceImage(int32_t index, gCStream* stream, CImage* image) override {
    CScriptManager* script = RecordingScriptManager();
    return script != nullptr ? script->RecordLoadReferenceImage(index, stream, image) : kStatusOk;
  }
  gCStatus RecordShowReferenceImage(int32_t index, bool visible) override {
    CScriptManager* script = RecordingScriptManager();
    return script != nullptr ? script->RecordShowReferenceImage(index, visible ? 1 : 0) : kStatusOk;
  }
  gCStatus RecordDeleteReferenceImage(int32_t index) override {
    CScriptManager* script = RecordingScriptManager();
    return script != nullptr ? script->RecordDeleteReferenceImage(index) : kStatusOk;
  }
};

gCStatus WriteReferenceContainer(void* pane, gCStream* stream) {
  CKV2Reference* live = CKV2Reference::FindLive(pane);
  return live != nullptr ? live->WriteContainer(stream) : kStatusBadParameter;
}

void SetReferenceCase(uint32_t id, uint32_t (*action)(CKV3ReferenceManager&)) {
  UserCommandCase userCase;
  userCase.end = UserCommandEnd::kReturnsResult;
  userCase.action = [action](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
    return gReferences != nullptr ? action(*gReferences) : 0;
  };
  (void)SetUserCommandCase(id, std::move(userCase));  // ids inside the user range
}

}  // namespace

// "Remove All References" is the edit commands' message 0xFF0010B5 without a pane, which the
// engine hands back to the manager.
void RegisterReferenceCommands() {
  SetUiManagerMaker(UiManagerSlot::kReference, MakeReferenceManager);
  static ManagerReferenceNotices notices;
  SetCanvasReferenceNotices(&notices);
  static ManagerReferenceHost host;
  SetReferenceHost(&host);
  SetReferenceContainerWriter(&WriteReferenceContainer);
  UserCommandCase load;
  load.end = UserCommandEnd::kReturnsResult;
  load.action = [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    return manager.HandleCommand(kUserLoadReferenceImage, nullptr, &manager);
  };
  (void)SetUserCommandCase(kLoadReferenceImage, std::move(load));  // inside the user range
  SetReferenceCase(kHideAllReferences,
                   [](CKV3ReferenceManager& m) -> uint32_t { return m.ShowReference(0, -1); });
  SetReferenceCase(kShowAllReferences,
                   [](CKV3ReferenceManager& m) -> uint32_t { return m.ShowReference(1, -1); });
  SetReferenceCase(kAddScrap,
                   [](CKV3ReferenceManager& m) -> uint32_t { return m.NewScrapReference(); });
  SetReferenceCase(kAddView,
                   [](CKV3ReferenceManager& m) -> uint32_t { return m.NewSubCanvasReference(); });
}
