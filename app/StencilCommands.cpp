#include "app/StencilCommands.h"

#include "app/CKV3UIManager.h"
#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilUndoPeer.h"
#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFolderRef.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"

namespace {

constexpr uint32_t kHideAllStencils = 0xB2DFA103u;
constexpr uint32_t kShowAllStencils = 0xB2DFA104u;
constexpr uint32_t kRemoveAllStencils = 0xB2DFA105u;
constexpr uint32_t kManageStencils = 0xB2DFA12Fu;
constexpr uint32_t kManageStencilsFailed = 3000000233u;
constexpr uint32_t kCreateRuler = 0xB2DFA106u;
constexpr uint32_t kSetStencilsVisibility = 0xB2DFA1B7u;
constexpr uint32_t kRemoveSpecificStencil = 0xB2DFA1B8u;
constexpr uint32_t kCreateRulerAtPoint = 0xB2DFA1B9u;

CKV3FrisketManager* StencilManagerOf(CKV3UIManager& manager) {
  return dynamic_cast<CKV3FrisketManager*>(manager.GetManager(UiManagerSlot::kStencil));
}

CKV3UIBaseObject* MakeStencilManager(CKV3UIManager& manager) {
  auto* stencils = new CKV3FrisketManager();
  if (stencils == nullptr) return nullptr;
  if (stencils->Init(manager.GetBackdrop()) != kStatusOk) {
    delete stencils;
    return nullptr;
  }
  // The journal's stencil records and the recorded transforms reach this manager.
  stencils->SetUndoPeer(&InstallStencilUndoPeer());
  stencils->SetScriptSource(&CurrentEngineScriptManager);
  return stencils;
}

void SetCase(uint32_t id, uint32_t (*action)(CKV3UIManager&, uint32_t, gCCmdTarget*)) {
  UserCommandCase userCase;
  userCase.action = action;
  (void)SetUserCommandCase(id, std::move(userCase));  // ids inside the user range
}

}  // namespace

void RegisterStencilCommands() {
  SetUiManagerMaker(UiManagerSlot::kStencil, MakeStencilManager);
  // Showing and hiding all is the visibility request with 1 or 0.
  // The stencil library's folder, made when missing, opened by the desktop's opener.
  UserCommandCase manage;
  manage.end = UserCommandEnd::kReturnsResult;
  manage.action = [](CKV3UIManager&, uint32_t, gCCmdTarget*) -> uint32_t {
    gCFolderRef folder;
    if (CKV3FileLocationManager::GetDefaultFolder(kLocationStencils, &folder, 1) != kStatusOk)
      return kManageStencilsFailed;
    gCString text;
    folder.GetPath(&text);
    return ShellOpenPath(gCFPath(text, PathKind::kFolder)) == kStatusOk ? 0 : kManageStencilsFailed;
  };
  (void)SetUserCommandCase(kManageStencils, std::move(manage));  // inside the user range
  // Showing and hiding all, removing all and a new ruler are their script commands, so that a
  // recording holds them as the commands do.
  SetCase(kHideAllStencils, [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    uint32_t visible = 0;
    return manager.HandleCommand(kSetStencilsVisibility, &visible, &manager);
  });
  SetCase(kShowAllStencils, [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    uint32_t visible = 1;
    return manager.HandleCommand(kSetStencilsVisibility, &visible, &manager);
  });
  SetCase(kRemoveAllStencils, [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    return manager.HandleCommand(kRemoveSpecificStencil, nullptr, &manager);
  });
  SetCase(kCreateRuler, [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    return manager.HandleCommand(kCreateRulerAtPoint, nullptr, &manager);
  });
}

uint32_t SetStencilsVisibility(CKV3UIManager& manager, const uint32_t* visible) {
  CKV3FrisketManager* stencils = StencilManagerOf(manager);
  if (stencils == nullptr || visible == nullptr) return 0;
  stencils->ShowAll(*visible);
  return 0;
}

uint32_t RemoveSpecificStencil(CKV3UIManager& manager, CFrisketWidget* stencil,
                               EngineScriptManager* script) {
  CKV3FrisketManager* stencils = StencilManagerOf(manager);
  if (stencils == nullptr) return 0;
  // Its id goes into the script before the stencil goes.
  const uint32_t id = stencil != nullptr ? stencil->GetId() : 0;
  // The removal is the stencil manager's own; the engine has nothing to add to it.
  (void)stencils->HandleMessage(kMsgFrisketRemove, reinterpret_cast<uint64_t>(&manager),
                                reinterpret_cast<uint64_t>(stencil), 1);
  if (script != nullptr && script->GetState() == 1) script->RecordDeleteFrisket(id);
  return 0;
}
