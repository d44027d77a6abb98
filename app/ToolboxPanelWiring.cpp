#include "app/ToolboxPanelWiring.h"

#include "app/CKV3UIManager.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/panels/toolbox/ToolboxPanelHost.h"
#include "ui/panes/CKV3Pane.h"

namespace {

class AppToolboxPanelHost final : public ToolboxPanelHost {
 public:
  bool RunReferenceEntry(uint32_t referenceId, uint32_t entry) override {
    auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
    auto* references =
        ui != nullptr
            ? dynamic_cast<CKV3ReferenceManager*>(ui->GetManager(UiManagerSlot::kReference))
            : nullptr;
    CKV2Reference* pane = references != nullptr ? references->FindReference(referenceId) : nullptr;
    if (pane == nullptr) return false;
    // As the choice of its own menu reaches it: under its kind's menu id.
    (void)pane->HandleMessage(kMsgPaneMenuCommand, static_cast<uint64_t>(pane->GetKindId()), entry,
                              1);  // the pane reports its own failures
    return true;
  }
};

}  // namespace

void RegisterToolboxPanelParts() {
  static AppToolboxPanelHost host;
  SetToolboxPanelHost(&host);
}
