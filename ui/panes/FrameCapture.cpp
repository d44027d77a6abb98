/*
 * Places a pane's see-through window over the main window and copies the picture beneath it.
 * Positions are compared in window coordinates or in the main root's frame, so each function
 * converts before it compares. CaptureFrameWindow takes the unclipped rectangle that
 * FrameWindowRect gives.
 */
#include "ui/panes/FrameCapture.h"

#include <algorithm>
#include <memory>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/xform/CXFormWidget.h"

namespace {

CBackdrop* MainBackdrop() {
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? dynamic_cast<CBackdrop*>(main->GetRootWidget()) : nullptr;
}

}  // namespace

void CentreFrameWindow(CXFormWidget* transform, const IRect& insets) {
  CBackdrop* main = MainBackdrop();
  if (transform == nullptr || main == nullptr) return;
  const int32_t w = transform->GetWidth();
  const int32_t h = transform->GetHeight();
  const int32_t windowW = w - insets.left - insets.right;
  const int32_t windowH = h - insets.top - insets.bottom;
  // The pane corner that centres the window, not the pane. For a pane 300 wide with insets of 20
  // and 40, the window is 240 wide; in a main window of 1000 the corner goes to 360, and the
  // window spans 380 to 620.
  IPoint want{main->GetWidth() / 2 - insets.left - windowW / 2,
              main->GetHeight() / 2 - insets.top - windowH / 2};
  // The transform draws about its centre: moving it moves the pane.
  IRect now{0, 0, w, h};
  transform->LocalToWindowRect(now);
  main->LocalToWindow(want);
  (void)transform->MoveCentreBy(
      {static_cast<float>(want.x - now.left), static_cast<float>(want.y - now.top)}, 1, 0);
}

IRect FrameWindowRect(CWidget* root, const IRect& insets) {
  CBackdrop* main = MainBackdrop();
  if (root == nullptr || main == nullptr) return {};
  IRect r{insets.left, insets.top, root->GetWidth() - insets.right,
          root->GetHeight() - insets.bottom};
  root->LocalToWindowRect(r);
  main->WindowToLocalRect(r);
  return r;
}

// A rectangle that merely touches an edge counts as off screen, as does an empty one.
bool FrameWindowOnScreen(const IRect& window) {
  CBackdrop* main = MainBackdrop();
  return main != nullptr && window.right > window.left && window.bottom > window.top &&
         window.right > 0 && window.bottom > 0 && window.left < main->GetWidth() &&
         window.top < main->GetHeight();
}

CImage* CaptureFrameWindow(const IRect& window) {
  CBackdrop* main = MainBackdrop();
  // This also covers a null backdrop, so main can be used below without its own test.
  if (!FrameWindowOnScreen(window)) return nullptr;
  const IRect clipped{std::max(window.left, 0), std::max(window.top, 0),
                      std::min(window.right, main->GetWidth()),
                      std::min(window.bottom, main->GetHeight())};
  (void)main->RenderInvalidArea();
  CImage* screen = main->GetWindowImageObject();
  std::unique_ptr<CImage> out(new CImage(window.right - window.left, window.bottom - window.top));
  if (screen == nullptr || !out || !out->IsAllocated()) return nullptr;
  // The source is the clipped part and the target the full size: a window from -50 to 150 fills
  // 200 columns from 150.
  CImNav from(screen, &clipped);
  CImNav to(out.get());
  if (!from.IsLocked() || !to.IsLocked() || ResampleImage(&to, &from, false) != 0) return nullptr;
  return out.release();
}
