// The tool tip: its text, its place beside the pointer inside the monitor's work area, and its
// closing once the pointer moves on.
#include <cstdlib>

#include "framework/core/MonitorQueries.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "ui/controls/ToolTipTracker.h"
#include "ui/floating/mover/CKV3ToolTip.h"

namespace {

namespace tt = tooltip_ids;

// The tip stays this far inside the work area's right and bottom edges, past the pointer.
constexpr int32_t kTipMargin = 40;
constexpr int32_t kTipPadding = 20;
constexpr int32_t kTipMoveToClose = 5;

}  // namespace

CKV3ToolTip::CKV3ToolTip() {
  paneId = tt::kPane;
  modal = 0;
  titleBar = 0;
  closeButton = 0;
  titleBarMenu = 0;
  draggable = 0;
  scalable = 0;
  rotatable = 0;
  destroyWhenClosed = 0;
}

gCStatus CKV3ToolTip::BuildContents(uint64_t) {
  CWidget* root = GetRootWidget();
  if (root == nullptr) return 24;
  frameChild_ = root->FindChildById(tt::kFrame);
  text_ = dynamic_cast<CTxWidget*>(root->FindChildById(tt::kText));
  if (frameChild_ == nullptr || text_ == nullptr) return 24;
  // The tip draws its own box: the pane's frame would only show past it, and its press would
  // start a pane drag.
  if (CImWidget* frame = GetFrameWidget()) frame->SetVisible(0, 0);
  // The tip opens under the pointer: a press there, or on the tip while it fades, belongs to
  // the control it covers.
  if (CPaletteWindow* window = GetPaletteWindow()) window->SetClickThrough(1);
  return DrawFrameImage();
}

gCStatus CKV3ToolTip::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  if (openParameter == 0) return 2;
  // Beside the pointer, as SetText puts it: not moved off the pods it explains.
  KeepOwnPlace();
  if (frameChild_ != nullptr) {
    frameChild_->SetHeartbeatCallback(&CKV3ToolTip::Track, this);
    tracking_ = true;
  }
  return SetText(*reinterpret_cast<const gCString*>(openParameter), 0);
}

gCStatus CKV3ToolTip::SetText(const gCString& text, uint32_t redraw) {
  if (text_ == nullptr || GetRootWidget() == nullptr) return kStatusOk;
  (void)text_->SetText(text, 1, 0);  // a failed render keeps the old text
  (void)Resize(text_->GetWidth() + kTipPadding, GetRootWidget()->GetHeight(), 0);
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  pointer_ = at;
  IRect area{};
  (void)GetMonitorRectAtPoint(area, at, 0);
  IPoint place = at;
  const int32_t overRight = place.x + kTipMargin + text_->GetWidth() - area.right;
  if (area.right > area.left && overRight > 0) place.x -= overRight;
  const int32_t overBottom = place.y + kTipMargin - area.bottom;
  if (area.bottom > area.top && overBottom > 0) place.y -= overBottom;
  // The window takes the tip's size with its place, as the transform moves a pane's window:
  // nothing else sizes it before the tip shows, and a tip opened at the window's first 10 x 10.
  CWidget* transform = GetTransformWidget();
  auto* system = dynamic_cast<CWinWindow*>(GetPaletteWindow());
  plat::Backend* backend = plat::ActiveBackend();
  if (system != nullptr && system->GetHandle() != 0 && backend != nullptr && transform != nullptr)
    (void)backend->SetClientRect(
        system->GetHandle(),
        plat::Rect{place.x, place.y, transform->GetWidth(), transform->GetHeight()}, false);
  else if (CPaletteWindow* window = GetPaletteWindow())
    (void)window->SetPosition(place.x, place.y, 0);
  (void)DrawFrameImage();
  if (redraw != 0) GetRootWidget()->Update();
  shown_ = 1;
  return kStatusOk;
}

gCStatus CKV3ToolTip::Track(void* context, CWidget*) {
  auto* self = static_cast<CKV3ToolTip*>(context);
  if (self == nullptr) return kStatusOk;
  if (self->shown_ != 0) {
    IPoint at{};
    if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
    if (std::abs(at.x - self->pointer_.x) < kTipMoveToClose &&
        std::abs(at.y - self->pointer_.y) < kTipMoveToClose)
      return kStatusOk;
    self->shown_ = 0;
    return self->Close(1, 1, 0);
  }
  if (self->frameChild_ != nullptr) self->frameChild_->SetHeartbeatCallback(nullptr, nullptr);
  self->tracking_ = false;
  return kStatusOk;
}

gCStatus CKV3ToolTip::OnClose() {
  shown_ = 0;
  if (frameChild_ != nullptr) frameChild_->SetHeartbeatCallback(nullptr, nullptr);
  tracking_ = false;
  // The next rest of the pointer on a control may show a tip again.
  ResetToolTipTracker();
  return kStatusOk;
}

int64_t CKV3ToolTip::OnWidgetEvent(uint32_t id, uint64_t, uint64_t, int32_t) {
  if (id == kMsgPaneShutDown) {
    // The tree goes next, while the main backdrop may still run Track.
    shown_ = 0;
    tracking_ = false;
    frameChild_ = nullptr;
    text_ = nullptr;
  }
  return 0;
}
