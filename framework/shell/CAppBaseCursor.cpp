// The application's cursor state: modal sections, the drawn cursor and screen colours.
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "platform/Backend.h"

namespace {

// Switches between the system cursor and the one the main window's root widget draws, and reads
// colours off the screen. The root is looked up afresh on each call, so the drawn-cursor methods
// do nothing, or answer 0, without a main window or root.
CBackdropSurface* MainRoot() {
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? main->GetRootWidget() : nullptr;
}

}  // namespace

void CAppBase::EnterModal() {
  if (modal_ != 0) return;
  // Both states are read before ShowCursor, because the drawn cursor counts as visible only while
  // cursorHidden_ is set.
  cursorVisibleBeforeModal_ = IsCursorVisible();
  drawnCursorVisibleBeforeModal_ = IsDrawnCursorVisible();
  modal_ = 1;
  if (cursorVisibleBeforeModal_ == 0) ShowCursor();
}

void CAppBase::LeaveModal() {
  if (modal_ == 0) return;
  modal_ = 0;
  if (cursorVisibleBeforeModal_ != 0) {
    ShowCursor();
  } else if (drawnCursorVisibleBeforeModal_ != 0) {
    ShowDrawnCursor();
  } else {
    HideCursor();
  }
}

void CAppBase::HideAllCursors() {
  HideCursor();
  HideDrawnCursor();
}

void CAppBase::HideDrawnCursor() {
  if (CBackdropSurface* root = MainRoot()) root->HideHeldWidget();
}

void CAppBase::ShowDrawnCursor() {
  CBackdropSurface* root = MainRoot();
  // Leaving before HideCursor keeps the system cursor when there is no root to draw another.
  if (root == nullptr) return;
  if (IsCursorVisible() != 0) HideCursor();
  root->ShowHeldWidget();
}

uint32_t CAppBase::IsDrawnCursorVisible() {
  CBackdropSurface* root = MainRoot();
  return root != nullptr && root->IsHeldWidgetVisible() != 0 && cursorHidden_ != 0 ? 1 : 0;
}

// The OR forces full opacity: a pixel read as 0x00123456 comes out as 0xFF123456.
void CAppBase::GetScreenColour(uint32_t& out, int32_t x, int32_t y) {
  plat::Backend* backend = plat::ActiveBackend();
  uint32_t argb = 0;
  // An unreadable screen gives the system's "invalid colour", which reads as white.
  out = backend != nullptr && backend->ScreenPixel(x, y, argb) ? (0xFF000000u | argb) : 0xFFFFFFFFu;
}

void CAppBase::GetColourUnderPointer(uint32_t& out) {
  IPoint point;
  GetPointerPosition(point);
  GetScreenColour(out, point.x, point.y);
}
