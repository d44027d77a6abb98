/*
 * Gathers what the dialog panes share: text lookup, making and tinting push buttons, placing a
 * pane, sounds and the pointer. The helpers work on the pane or control list passed in and keep no
 * state of their own. Many of them quietly do nothing when a widget, the app or the main window is
 * absent.
 */
#include "ui/panes/detail/DialogSupport.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/CKV3Pane.h"

namespace dialogs {

gCString AppText(uint32_t id, uint32_t part) {
  gCString text;
  GetAppString(&text, id, part);
  return text;
}

// Missing means null, empty or beginning with two percent signs. BeginsWithPercent needs just one,
// so "%d" passes here but is caught there.
bool IsMissing(const gCString& text) {
  const char16_t* t = text.Text();
  return t == nullptr || t[0] == 0 || (t[0] == u'%' && t[1] == u'%');
}

bool BeginsWithPercent(const gCString& text) {
  const char16_t* t = text.Text();
  return t != nullptr && t[0] == u'%';
}

CKV3PushButton* AddPushButton(CWidget* tree, uint32_t id, uint32_t captionId, gCCmdTarget* owner,
                              gCArray<CKV2Control*>& controls) {
  CWidget* widget = tree != nullptr ? tree->FindChildById(id) : nullptr;
  if (widget == nullptr) return nullptr;
  auto* button = new CKV3PushButton();
  if (button == nullptr) return nullptr;
  button->SetWidget(widget);
  button->SetOwner(owner);
  button->SetControlId(id);
  // A button that fails to attach or to join the list is deleted here. One that is returned
  // belongs to the list, so the caller must leave its deletion to DeleteControls.
  if (button->Attach(captionId) != 0 || controls.Add(button) != 0) {
    delete button;
    return nullptr;
  }
  return button;
}

void TintControls(const gCArray<CKV2Control*>& controls, uint32_t colour, uint32_t redraw,
                  CWidget* tree) {
  for (CKV2Control* control : controls) (void)control->SetColour(&colour);
  // One update of the tree after the loop covers all the new colours.
  if (redraw != 0 && tree != nullptr) tree->Update();
}

void ResetControls(const gCArray<CKV2Control*>& controls) {
  for (CKV2Control* control : controls) (void)control->ResetState();
}

void DeleteControls(gCArray<CKV2Control*>& controls) {
  // The list is emptied afterwards so that no deleted pointers are left in it.
  for (CKV2Control* control : controls) delete control;
  (void)controls.RemoveAll();
}

uint32_t TintColour() { return GetUiHost()->GetInterfaceTint(); }

namespace {
void Place(CKV3Pane& pane, const WidgetLayout& layout, uint32_t area, uint32_t update) {
  CXFormWidget* transform = pane.GetTransformWidget();
  if (transform == nullptr) return;
  (void)transform->SetPlacement(layout, area, 0);
  (void)transform->ApplyPlacement(update);
}
}  // namespace

void CentreInMainWindow(CKV3Pane& pane, uint32_t update) {
  WidgetLayout layout{};
  layout.centreX = 1;
  layout.centreY = 1;
  Place(pane, layout, 4, update);
}

// Without an app the position stays at 0, 0; without a main window root it stays in window
// coordinates.
void PlaceAtPointer(CKV3Pane& pane, uint32_t update) {
  WidgetLayout layout{};
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  // Inside the main window the rules are in its root's frame, as the backdrop tracks the pointer.
  if (CWindowBase* main = GetMainWindow())
    if (auto* root = dynamic_cast<CWidget*>(main->GetRootWidget())) root->WindowToLocal(at);
  layout.x = static_cast<float>(at.x);
  layout.y = static_cast<float>(at.y);
  Place(pane, layout, 0, update);
}

void PlaySound(CKV3Pane& pane, uint32_t n) {
  (void)pane.ForwardToUI(kMsgInterfaceSound, reinterpret_cast<uint64_t>(&pane), n);
}

void ShowCursorAfterOpening(bool flash) {
  if (CAppBase* app = GetApp()) {
    app->ShowCursor();
    app->UpdateDrawnCursor();
  }
  if (flash)
    if (CWindowBase* main = GetMainWindow()) main->Flash();
}

// Copies the root widget's size to the pane, so call it after the tree has its final size.
void FitFrameToTree(CKV3Pane& pane) {
  if (CWidget* tree = pane.GetRootWidget()) (void)pane.SetSize(tree->GetWidth(), tree->GetHeight());
}

// Returns 0 when there is no main window or its root is not a widget; callers must treat that as
// unknown.
int32_t MainRootWidth() {
  CWindowBase* main = GetMainWindow();
  if (main == nullptr) return 0;
  auto* root = dynamic_cast<CWidget*>(main->GetRootWidget());
  return root != nullptr ? root->GetWidth() : 0;
}

}  // namespace dialogs
