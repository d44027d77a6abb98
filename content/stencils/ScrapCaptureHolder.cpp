/*
 * Takes the pointer capture in the constructor and gives it back in the destructor, with window_
 * recording whether there is anything to give back.
 */
#include "content/stencils/ScrapCaptureHolder.h"

#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CWidget.h"

ScrapCaptureHolder::ScrapCaptureHolder(CWidget* frame) {
  plat::Backend* backend = plat::ActiveBackend();
  if (frame == nullptr || backend == nullptr) return;
  auto* surface = dynamic_cast<CBackdropSurface*>(frame->GetBackdrop());
  auto* window = surface != nullptr ? dynamic_cast<CWinWindow*>(surface->GetWindowLink()) : nullptr;
  const plat::WindowId handle = window != nullptr ? window->GetHandle() : 0;
  // Set only once the capture is granted: after a missing link in the chain or a refusal it stays
  // 0 and the destructor releases nothing.
  if (handle != 0 && backend->CapturePointer(handle)) window_ = handle;
}

ScrapCaptureHolder::~ScrapCaptureHolder() {
  plat::Backend* backend = plat::ActiveBackend();
  // Someone else may have taken the capture since (a menu, a dialog): theirs stays.
  if (window_ != 0 && backend != nullptr && backend->CapturedWindow() == window_)
    backend->ReleasePointer();
}
