/*
 * Answers questions about one reference by resolving the untyped pointer through FindLive on each
 * call, so no pane is remembered between calls and a stale pointer is looked up rather than
 * dereferenced here. Visibility goes through the pane's transform widget and palette window, while
 * kind, drawing and the menu are passed to the pane itself. InstallReferencePaneRows hands the one
 * stateless object to the hook.
 */
#include "ui/floating/references/ReferencePaneRows.h"

#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/floating/references/CKV2Reference.h"
#include "ui/panels/ReferenceImagesHook.h"

namespace {

class ReferencePaneRowAnswers final : public ReferenceImagesHook {
 public:
  int32_t GetKind(void* reference) override {
    CKV2Reference* pane = CKV2Reference::FindLive(reference);
    return pane != nullptr ? pane->GetKind() : -1;
  }
  bool IsShown(void* reference) override {
    CKV2Reference* pane = CKV2Reference::FindLive(reference);
    CXFormWidget* transform = pane != nullptr ? pane->GetTransformWidget() : nullptr;
    return transform != nullptr && transform->IsVisible() != 0;
  }
  gCStatus SetShown(void* reference, uint32_t shown) override {
    CKV2Reference* pane = CKV2Reference::FindLive(reference);
    CXFormWidget* transform = pane != nullptr ? pane->GetTransformWidget() : nullptr;
    // Reported as success, so the status does not tell a caller whether a pane was there to
    // change.
    if (transform == nullptr) return kStatusOk;
    // The window alone: the panel announces the change itself.
    transform->SetVisible(shown != 0 ? 1 : 0, 1);
    if (CPaletteWindow* window = pane->GetPaletteWindow()) (void)window->Show(shown != 0 ? 1 : 0);
    return kStatusOk;
  }
  void BringToFront(void* reference) override {
    if (CKV2Reference* pane = CKV2Reference::FindLive(reference))
      if (CPaletteWindow* window = pane->GetPaletteWindow()) window->BringToTop();
  }
  gCStatus DrawInto(void* reference, CImageBase* target) override {
    CKV2Reference* pane = CKV2Reference::FindLive(reference);
    return pane != nullptr ? pane->DrawInto(target) : kStatusOk;
  }
  gCStatus ShowPopupMenu(void* reference) override {
    CKV2Reference* pane = CKV2Reference::FindLive(reference);
    return pane != nullptr ? pane->ShowPopupMenu() : kStatusOk;
  }
};

}  // namespace

void InstallReferencePaneRows() {
  // A function-local static keeps the registered address valid after this returns, and a second
  // call registers the same object.
  static ReferencePaneRowAnswers answers;
  SetReferenceImagesHook(&answers);
}
