#include "app/StencilCommands.h"

#include "app/CKV3UIManager.h"
#include "content/stencils/CKV3FrisketManager.h"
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
  SetCase(kHideAllStencils, [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV3FrisketManager* stencils = StencilManagerOf(manager)) stencils->ShowAll(0);
    return 0;
  });
  SetCase(kShowAllStencils, [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV3FrisketManager* stencils = StencilManagerOf(manager)) stencils->ShowAll(1);
    return 0;
  });
  // The engine has no route for the removal request yet, so it goes to the manager itself,
  // with the notices the removal sends on its own.
  SetCase(kRemoveAllStencils, [](CKV3UIManager& manager, uint32_t, gCCmdTarget*) -> uint32_t {
    if (CKV3FrisketManager* stencils = StencilManagerOf(manager))
      (void)stencils->HandleMessage(kMsgFrisketRemove, reinterpret_cast<uint64_t>(&manager), 0, 1);
    return 0;
  });
}
