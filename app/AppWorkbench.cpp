// The UI manager's workbench: made and built in the main backdrop on first use, shown on the
// side the panel states keep while every panel is hidden, hidden (kept) when they come back.
#include "app/AppWorkbench.h"

#include "app/AppPodHost.h"
#include "app/CKV3UIManager.h"
#include "framework/widgets/CBackdrop.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchHost.h"

namespace {

class AppWorkbenchHost final : public WorkbenchHost {
 public:
  int32_t GetReferenceKind(uint32_t referenceId) override {
    auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
    auto* references =
        ui != nullptr
            ? dynamic_cast<CKV3ReferenceManager*>(ui->GetManager(UiManagerSlot::kReference))
            : nullptr;
    CKV2Reference* pane = references != nullptr ? references->FindReference(referenceId) : nullptr;
    return pane != nullptr ? pane->GetKind() : -1;
  }
};

}  // namespace

void CKV3UIManager::WorkbenchDeleter::operator()(CKV4Workbench* workbench) const {
  delete workbench;
}

CKV4Workbench* CKV3UIManager::GetWorkbench() {
  if (workbench_) return workbench_.get();
  std::unique_ptr<CKV4Workbench, WorkbenchDeleter> made(new CKV4Workbench());
  if (!made || made->Init(GetBackdrop()) != kStatusOk) {
    // Init leaves a root it could attach in the tree; it goes with the workbench.
    if (made && made->GetRootWidget() != nullptr) {
      CWidget* root = made->GetRootWidget();
      made.reset();
      if (root->GetParent() != nullptr) (void)root->GetParent()->DeleteChild(root, 0);
    }
    return nullptr;
  }
  workbench_ = std::move(made);
  return workbench_.get();
}

gCStatus CKV3UIManager::ShowWorkbenchOnSide(uint32_t show, uint32_t side) {
  if (show == 0) {
    if (workbench_ && workbench_->GetRootWidget() != nullptr)
      workbench_->GetRootWidget()->SetVisible(0, 1);
    return kStatusOk;
  }
  CKV4Workbench* workbench = GetWorkbench();
  if (workbench == nullptr) return kStatusCreateFailed;
  const gCStatus status = workbench->Open(side);
  if (status == kStatusOk) workbench->GetRootWidget()->Invalidate(1);
  return status;
}

void CKV3UIManager::ShowWorkbench(uint32_t show, uint32_t flag) {
  (void)ShowWorkbenchOnSide(show, flag);  // a bar that cannot be built leaves the canvas bare
}

void InstallWorkbenchHost() {
  static AppWorkbenchHost host;
  SetWorkbenchHost(&host);
}

bool AppPodHost::IsWorkbenchShown() {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  CWidget* root =
      ui != nullptr && ui->HasWorkbench() ? ui->GetWorkbench()->GetRootWidget() : nullptr;
  return root != nullptr && root->IsVisible() != 0;
}

void AppPodHost::ToggleWorkbench() {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  if (ui == nullptr || !ui->HasWorkbench()) return;
  CKV4Workbench* workbench = ui->GetWorkbench();
  workbench->SetCollapsed(workbench->IsCollapsed() != 0 ? 0 : 1);
}
