// The application's system layer for input: buttons, keys, the pointer, the system cursor,
// flushing queued input and the user's name.
#include "framework/shell/CAppWin.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "platform/Backend.h"
#include "platform/Process.h"

namespace {

// Removes queued messages in the id range, at most `limit` of them.
void Flush(uint32_t idMin, uint32_t idMax, int limit) {
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr) return;
  plat::Message m;
  // Each pass removes one message, so the limit ends the loop even when input arrives as fast as
  // it is taken off. Window 0 matches messages of any window.
  for (int i = 0; i < limit && backend->PeekMessage(m, 0, idMin, idMax, true); ++i) {
  }
}

}  // namespace

uint32_t CAppWin::IsKeyDown(uint32_t virtualKey) {
  return plat::ActiveBackend() != nullptr && plat::ActiveBackend()->IsKeyDown(virtualKey) ? 1 : 0;
}
uint32_t CAppWin::IsShiftDown() { return IsKeyDown(plat::vk::Shift); }
uint32_t CAppWin::IsControlDown() { return IsKeyDown(plat::vk::Control); }
uint32_t CAppWin::IsAltDown() { return IsKeyDown(plat::vk::Menu); }
uint32_t CAppWin::IsAppsKeyDown() { return IsKeyDown(plat::vk::Apps); }
uint32_t CAppWin::IsKeyDownAtMessage(uint32_t virtualKey) {
  plat::Backend* backend = plat::ActiveBackend();
  return backend != nullptr && backend->KeyDownAtMessage(virtualKey) ? 1 : 0;
}
uint32_t CAppWin::IsShiftDownAtMessage() { return IsKeyDownAtMessage(plat::vk::Shift); }
uint32_t CAppWin::IsControlDownAtMessage() { return IsKeyDownAtMessage(plat::vk::Control); }
uint32_t CAppWin::IsAltDownAtMessage() { return IsKeyDownAtMessage(plat::vk::Menu); }

uint32_t CAppWin::IsPrimaryButtonDown() {
  // The key codes name the physical buttons, so a swapped mouse is undone here: the primary button
  // is then RButton.
  const bool swapped = plat::ActiveBackend() != nullptr && plat::ActiveBackend()->ButtonsSwapped();
  return IsKeyDown(swapped ? plat::vk::RButton : plat::vk::LButton);
}

uint32_t CAppWin::IsSecondaryButtonDown() {
  const bool swapped = plat::ActiveBackend() != nullptr && plat::ActiveBackend()->ButtonsSwapped();
  return IsKeyDown(swapped ? plat::vk::LButton : plat::vk::RButton);
}

uint32_t CAppWin::IsMiddleButtonDown() { return IsKeyDown(plat::vk::MButton); }

uint32_t CAppWin::HasPendingButtonMessage() {
  plat::Backend* backend = plat::ActiveBackend();
  if (backend == nullptr) return 0;
  // The cast gives null when there is no main window and when it is not a CWinWindow; handle 0
  // then widens the search to any window. The final false leaves the message queued.
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  plat::Message m;
  return backend->PeekMessage(m, main != nullptr ? main->GetHandle() : 0, plat::msg::ButtonFirst,
                              plat::msg::ButtonLast, false)
             ? 1
             : 0;
}

uint32_t CAppWin::IsPrimaryDown() {
  // A press still queued does not count as held yet, unless the pen reports it.
  if (IsPrimaryButtonDown() != 0 && HasPendingButtonMessage() == 0) return 1;
  CTabletManager* tablet = GetTabletManager();
  return tablet != nullptr && tablet->IsPenDown() != 0 ? 1 : 0;
}

uint32_t CAppWin::IsSecondaryDown() {
  // The pending test covers the whole button range, so a queued message for a different button
  // also makes a held secondary button answer 0. Unlike IsPrimaryDown, there is no pen fallback.
  return IsSecondaryButtonDown() != 0 && HasPendingButtonMessage() == 0 ? 1 : 0;
}

uint32_t CAppWin::IsMiddleDown() {
  return IsMiddleButtonDown() != 0 && HasPendingButtonMessage() == 0 ? 1 : 0;
}

uint32_t CAppWin::IsAnyButtonDown() {
  return IsPrimaryDown() != 0 || IsSecondaryDown() != 0 || IsMiddleDown() != 0 ? 1 : 0;
}

uint32_t CAppWin::IsAnyButtonDownSettled() {
  // The second test matters for the pen: IsPrimaryDown can answer 1 through the tablet while a
  // button message is still queued, and that case becomes 0 here.
  return IsAnyButtonDown() != 0 && HasPendingButtonMessage() == 0 ? 1 : 0;
}

void CAppWin::GetPointerPosition(IPoint& out) {
  if (CTabletManager* tablet = GetTabletManager()) {
    tablet->GetPenPosition(out);
    return;
  }
  int x = 0, y = 0;
  // A failed read may have changed x or y, so both are put back to 0.
  if (plat::ActiveBackend() == nullptr || !plat::ActiveBackend()->GetPointerPosition(x, y))
    x = y = 0;
  out = IPoint{x, y};
}

void CAppWin::HideCursor() {
  // From a count of 2, the first call gives 1 and the second loop goes down to -1; from -3 it
  // gives -4 and the first loop climbs back to -1.
  if (plat::Backend* backend = plat::ActiveBackend()) {
    // Whatever others did to the display count, it ends at exactly -1.
    int count = backend->ShowCursor(false);
    while (count < -1) count = backend->ShowCursor(true);
    while (count > -1) count = backend->ShowCursor(false);
  }
  cursorHidden_ = 1;
}

void CAppWin::ShowCursor() {
  HideDrawnCursor();
  if (plat::Backend* backend = plat::ActiveBackend()) {
    // The count ends at exactly 0: from -1 this call is enough, from 3 it gives 4 and the second
    // loop counts down.
    int count = backend->ShowCursor(true);
    while (count < 0) count = backend->ShowCursor(true);
    while (count > 0) count = backend->ShowCursor(false);
  }
  cursorHidden_ = 0;
  // Showing the cursor also resets its shape, so a caller that wants another shape must set it
  // after this call.
  if (cursorShape_ != 0) SetCursorShape(0);
}

gCStatus CAppWin::SetCursorPosition(IPoint point) {
  if (plat::ActiveBackend() != nullptr) plat::ActiveBackend()->WarpPointer(point.x, point.y);
  return 0;
}

void CAppWin::SetCursorShape(uint32_t shape) {
  // Stored before the range check, so GetCursorShape returns even a shape above 5, which the
  // backend is not given.
  cursorShape_ = shape;
  if (shape <= 5 && plat::ActiveBackend() != nullptr)
    plat::ActiveBackend()->SetCursorShape(static_cast<plat::CursorShape>(shape));
}

void CAppWin::FlushMouseMessages() { Flush(plat::msg::MouseFirst, plat::msg::MouseLast, 100); }

void CAppWin::FlushKeyMessages() { Flush(plat::msg::KeyFirst, plat::msg::KeyLast, 200); }

void CAppWin::GetUserName(gCString& out) {
  // The system's own call gives up on names of more than 256 characters.
  gCString name;
  // A failed conversion and an overlong name both end as an empty string: 256 characters pass, 257
  // do not.
  if (name.AssignUtf8(plat::UserName().c_str()) != 0 || name.GetLength() > 256) name = gCString();
  out = name;
}
