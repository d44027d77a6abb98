// The menu bar's zoom group: the percentage shown, its limits, and the inline editor that takes
// a typed zoom.
#include <cmath>
#include <cstdlib>

#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/ControlMessages.h"
#include "ui/pods/CKV3PodMenuBar.h"
#include "ui/pods/PodHost.h"
#include "ui/pods/PodIds.h"

namespace {
constexpr uint32_t kMenuBarZoomOut = 109113u;
constexpr uint32_t kMenuBarZoomIn = 109115u;
constexpr uint32_t kZoomText = 109116u;
constexpr uint32_t kMenuBarZoomGroup = 109110u;
// Asks the engine for its zoom.
constexpr float kAskEngine = 99999.0f;

gCString PercentText(float zoom) {
  return gCString::FromInt(RoundHalfAway(zoom * 100.0f)).Concat(gCString(u"%"));
}
}  // namespace

bool CKV3PodMenuBar::ZoomFromText(const gCString& text, float& zoom) {
  if (!text.IsReal() && !text.IsNumber()) return false;
  const double value = std::strtod(text.ToAnsi().CStr(), nullptr);
  if (!std::isfinite(value)) return false;
  double z = value / 100.0;
  z = z < kMinZoom ? kMinZoom : (z > kMaxZoom ? kMaxZoom : z);
  zoom = static_cast<float>(z);
  return true;
}

gCStatus CKV3PodMenuBar::RefreshZoom(uint32_t redraw, float zoom) {
  if (zoom == kAskEngine) {
    const int64_t answer = ForwardToEngineNoFlag(pod_msg::kZoom, reinterpret_cast<uintptr_t>(this),
                                                 reinterpret_cast<uintptr_t>(&zoom));
    if (answer != 0) return static_cast<gCStatus>(static_cast<uint32_t>(answer));
    if (zoom == kAskEngine) return kStatusOk;  // nobody answered
  }
  auto* zoomIn = dynamic_cast<CKV2Button*>(FindControl(kMenuBarZoomIn));
  auto* zoomOut = dynamic_cast<CKV2Button*>(FindControl(kMenuBarZoomOut));
  if (zoomIn != nullptr) (void)zoomIn->SetEnabled(zoom >= kMaxZoom ? 0 : 1, 1, 0);
  if (zoomOut != nullptr) (void)zoomOut->SetEnabled(zoom <= kMinZoom ? 0 : 1, 1, 0);
  CKV2Control* group = FindControl(kMenuBarZoomGroup);
  CWidget* text = group != nullptr ? group->GetWidget()->FindChildById(kZoomText) : nullptr;
  if (auto* label = dynamic_cast<CTxWidget*>(text))
    (void)label->SetText(PercentText(zoom), 1, redraw);  // a failed render keeps the old text
  return kStatusOk;
}

gCStatus CKV3PodMenuBar::OpenZoomEditor() {
  if (editor_ == nullptr || editing_) return kStatusOk;
  float zoom = 1.0f;
  (void)ForwardToEngineNoFlag(pod_msg::kZoom, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&zoom));  // unanswered: 100%
  (void)editor_->SetText(gCString::FromInt(RoundHalfAway(zoom * 100.0f)), 1, 0);
  // Keys reach a focused widget only through parents that take keys: the way is opened here,
  // in the tree as it stands now (docked or floating).
  editor_->SetEventMask(widget_event::kKeys, 1);
  // The pane's transform widget holds its tree apart from the parents above it.
  if (CXFormWidget* transform = GetTransformWidget())
    transform->SetEventMask(widget_event::kKeys, 1);
  editor_->SetVisible(1, 0);
  editor_->BringToFront(0);
  editor_->TakeFocus(1);
  (void)editor_->SelectAll(1);
  // The edit holds the pointer, so a press outside it is heard as one and ends the edit.
  capturing_ = CBackdrop::PushEditCapture(editor_) == kStatusOk;
  editing_ = true;
  return kStatusOk;
}

void CKV3PodMenuBar::EndZoomEdit(bool apply) {
  if (editor_ == nullptr || !editing_) return;
  editing_ = false;
  gCString text;
  editor_->GetText(text);
  float zoom = 0.0f;
  apply = apply && ZoomFromText(text, zoom);
  auto* root = dynamic_cast<CBackdrop*>(editor_->GetBackdrop());
  if (root != nullptr) root->SuspendUpdate(1);
  if (capturing_ && CBackdrop::GetCaptureWidget() == editor_) CBackdrop::PopCapture();
  capturing_ = false;
  editor_->SetVisible(0, 0);
  if (root != nullptr) root->TakeFocus(1);
  if (apply) {
    const auto self = reinterpret_cast<uintptr_t>(this);
    (void)ForwardToEngine(pod_msg::kViewChange, self, 0);  // notices around the change
    (void)ForwardToUI(pod_msg::kCanvasCommand, self, 0);
    (void)ForwardToEngine(pod_msg::kZoom, self, reinterpret_cast<uintptr_t>(&zoom));
    (void)ForwardToEngine(pod_msg::kViewChange, self, 1);
    if (GetPodHost()->IsRecordingScript()) GetPodHost()->RecordCanvasXForm();
  }
  if (root != nullptr) root->SuspendUpdate(0);
  if (GetRootWidget() != nullptr) GetRootWidget()->Update();
}

gCStatus CKV3PodMenuBar::OnEditorKey(void* context, CWidget* widget, CWidget*& handledBy,
                                     uint32_t key) {
  auto* self = static_cast<CKV3PodMenuBar*>(context);
  if (key == 9 || key == 13 || key == 27) {
    handledBy = widget;
    self->EndZoomEdit(key != 27);
    return kStatusOk;
  }
  // The callback stands in for the editor's own key handling: every other key goes there.
  return widget->OnKeyDown(handledBy, key);
}

uint32_t CKV3PodMenuBar::OnEditorMessage(void* context, CWidget*, uint32_t message, uint64_t,
                                         uint64_t) {
  // A press anywhere else while the edit holds the pointer ends it unapplied.
  if (message == pressed_outside::kLeft || message == pressed_outside::kMiddle ||
      message == pressed_outside::kRight)
    static_cast<CKV3PodMenuBar*>(context)->EndZoomEdit(false);
  return 0;
}
