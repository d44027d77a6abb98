/*
 * Supplies the default behaviour of a window's root surface, the plain pixel surface used when no
 * factory is installed, and the stack shared by pop-ups and pointer drags. The defaults report
 * wheel and gesture input as unhandled and pass cursor requests to the application. The plain
 * surface has no image until SetSize succeeds; that call renders a new buffer, which
 * GetWindowImage then exposes.
 */
#include "framework/shell/CBackdropSurface.h"

#include "framework/core/AllocHooks.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"

namespace {
BackdropFactory gFactory = nullptr;
}

uint32_t CBackdropSurface::BroadcastMessage(uint32_t id, uint64_t a, uint64_t b) {
  return OnBroadcast(id, a, b);
}

void CBackdropSurface::LocalToWindow(IPoint& point) const {
  IPoint origin;
  if (window_ != nullptr) window_->ClientToScreen(origin);
  point.x = WrapAdd(point.x, origin.x);
  point.y = WrapAdd(point.y, origin.y);
}

gCStatus CBackdropSurface::HandleMouseWheel(gCCmdTarget*& handledBy, IPoint, IPoint) {
  handledBy = nullptr;
  return 0;
}

gCStatus CBackdropSurface::HandleHover(gCCmdTarget*& handledBy, IPoint, const GestureRecord&,
                                       uint32_t) {
  handledBy = nullptr;
  return 0;
}

void CBackdropSurface::HideHeldWidget() {
  if (CAppBase* app = GetApp()) app->HideCursor();
}

void CBackdropSurface::ShowHeldWidget() {
  if (CAppBase* app = GetApp()) app->ShowCursor();
}

uint32_t CBackdropSurface::IsHeldWidgetVisible() {
  CAppBase* app = GetApp();
  return app != nullptr ? app->IsCursorVisible() : 0;
}

gCArray<gCCmdTarget*>& PopupStack() {
  // Built on the first call, so code that runs during static initialisation can use it too.
  static gCArray<gCCmdTarget*> stack;
  return stack;
}

// Drags that hold the pointer are pushed on the same stack as pop-ups: one stack routes both.
gCArray<gCCmdTarget*>& PointerCaptureList() { return PopupStack(); }

gCCmdTarget* TopPopup() {
  gCArray<gCCmdTarget*>& stack = PopupStack();
  return stack.Count() > 0 ? stack[stack.Count() - 1] : nullptr;
}

uint32_t IsPointerHeld() {
  gCArray<gCCmdTarget*>& list = PointerCaptureList();
  return list.Count() > 0 && list[list.Count() - 1] != nullptr ? 1 : 0;
}

CPlainBackdrop::~CPlainBackdrop() { gCFree(pixels_); }

gCStatus CPlainBackdrop::SetSize(int32_t width, int32_t height, uint32_t) {
  if (width < 1 || height < 1) return kStatusBadParameter;
  // Widened before multiplying, because 40000 by 30000 pixels need 4.8 billion bytes, more than 32
  // bits hold.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  auto* pixels = static_cast<uint32_t*>(gCAlloc(bytes));
  if (pixels == nullptr) return kStatusNoMemory;
  // The new image is finished before the old one is freed, and a failed allocation has already
  // returned, so the surface keeps its former image and size on failure.
  Render(pixels, width, height);
  gCFree(pixels_);
  pixels_ = pixels;
  width_ = width;
  height_ = height;
  return 0;
}

bool CPlainBackdrop::GetWindowImage(plat::PixelView& image) const {
  if (pixels_ == nullptr) return false;
  // The view points at this surface's own buffer, so it must not be used after the next successful
  // SetSize or the destructor.
  image = plat::PixelView{pixels_, width_, height_, width_};
  return true;
}

void CPlainBackdrop::Render(uint32_t* pixels, int32_t width, int32_t height) {
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  for (uint64_t i = 0; i < count; ++i) pixels[i] = colour_;
}

void SetBackdropFactory(BackdropFactory factory) { gFactory = factory; }
BackdropFactory GetBackdropFactory() { return gFactory; }

// Installing a null factory brings the plain surface back.
CBackdropSurface* NewBackdrop() { return gFactory ? gFactory() : new CPlainBackdrop(); }
