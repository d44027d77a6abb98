#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "platform/Backend.h"

class CWindowBase;

// A touch or stylus gesture: scale (1.0 unchanged), rotation in turns in [0, 1) and
// translation in pixels.
struct GestureRecord {
  float scale = 1.0f;
  float rotation = 0.0f;
  float dx = 0.0f;
  float dy = 0.0f;
};

// What a window needs of its root widget. The widget toolkit's backdrop implements it; a
// window given no root of its own gets a plain pixel surface (`CPlainBackdrop`).
class CBackdropSurface : public virtual gCCmdTarget {
 public:
  ~CBackdropSurface() override = default;

  // The window the surface lives in; set by the window's SetRootWidget.
  CWindowBase* GetWindowLink() const { return window_; }
  void SetWindowLink(CWindowBase* window) { window_ = window; }
  // 1: the window has a caption.
  uint32_t GetFrameFlag() const { return framed_; }
  void SetFrameFlag(uint32_t flag) { framed_ = flag; }
  // 1: the window's monitor area is the whole monitor, not its work area.
  uint32_t GetFullScreenFlag() const { return fullScreen_; }
  void SetFullScreenFlag(uint32_t flag) { fullScreen_ = flag; }
  // 1: the surface presents itself; the window's paint does not copy its image.
  uint32_t GetLayeredFlag() const { return layered_; }
  void SetLayeredFlag(uint32_t flag) { layered_ = flag; }
  uint32_t IsInWindow() const { return inWindow_; }

  // Sets the layout size and re-creates the window image; non-zero when the image cannot be
  // made.
  virtual gCStatus SetSize(int32_t width, int32_t height, uint32_t redraw) = 0;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // The layout record's size, which a main window takes when given none.
  virtual FPoint GetLayoutSize() const = 0;
  // The resource name, which titles a main window given no title.
  virtual const gCString& GetName() const = 0;
  // The off-screen image the window paints from; false while there is none.
  virtual bool GetWindowImage(plat::PixelView& image) const = 0;

  // Per-tick delivery to the whole tree; non-zero stops the tick's walk over windows.
  virtual gCStatus HandleHeartbeat() { return 0; }
  // Records the widget under the pointer (and tells the main window's root when this is not it).
  virtual void UpdatePointerWidget() {}
  // Forgets the widget under the pointer and the other window's widget.
  virtual void ClearPointerWidgets() {}
  // The window is about to delete its root.
  virtual void OnWindowClosing() {}
  // Asked once the main window exists; non-zero ends its creation with that code.
  virtual gCStatus IsSurfaceReady() { return 0; }
  // The surface now lives in a window.
  virtual void SetInWindow() { inWindow_ = 1; }
  // Moves the cursor image the surface draws itself, when it has one.
  virtual void MoveDrawnCursor() {}
  // Passes a broadcast through the widget tree; the first non-zero answer, 0 when none.
  virtual uint32_t BroadcastMessage(uint32_t id, uint64_t a, uint64_t b);
  // Adds the screen position of the window's client origin.
  virtual void LocalToWindow(IPoint& point) const;

  // Input delivered by the window, in client points; each answers a status (non-zero is an
  // error code, which the window reports). A surface without widgets takes nothing.
  virtual gCStatus HandleKeyDown(uint32_t) { return 0; }
  virtual gCStatus HandleKeyUp(uint32_t) { return 0; }
  virtual gCStatus HandleTimer(uint32_t) { return 0; }
  virtual gCStatus HandleMouseMove(IPoint) { return 0; }
  virtual gCStatus HandleLeftButtonDown(IPoint) { return 0; }
  virtual gCStatus HandleLeftButtonUp(IPoint) { return 0; }
  virtual gCStatus HandleMiddleButtonDown(IPoint) { return 0; }
  virtual gCStatus HandleMiddleButtonUp(IPoint) { return 0; }
  virtual gCStatus HandleRightButtonDown(IPoint) { return 0; }
  virtual gCStatus HandleRightButtonUp(IPoint) { return 0; }
  // `handledBy` becomes the widget that took the wheel, null when none did.
  virtual gCStatus HandleMouseWheel(gCCmdTarget*& handledBy, IPoint delta, IPoint position);
  // A gesture (phase 0 begins, 1 continues, 2 ends) about an anchor fixed when it began.
  virtual gCStatus HandleHover(gCCmdTarget*& handledBy, IPoint anchor, const GestureRecord& record,
                               uint32_t phase);
  // Whether the widget under the pointer is one the surface guards against the click that
  // activates the program.
  virtual uint32_t IsPointerWidgetGuarded() const { return 0; }
  // Whether a widget of the surface has the keyboard for its text (a field being typed in):
  // its window keeps the keyboard after a click, and keys reach the widget, not the shortcuts.
  virtual uint32_t HoldsTyping() { return 0; }
  // Called once per request when the window's min-max notify flag is set.
  virtual void OnMinMaxInfo() {}
  // Paints what is invalid and presents it.
  virtual gCStatus UpdateSurface() { return 0; }
  // 1: the window image holds premultiplied colours, so a layered present must not multiply
  // them again.
  virtual uint32_t IsImagePremultiplied() const { return 0; }
  // The cursor image the surface draws itself. A surface without one falls back to the
  // application's system cursor.
  virtual void HideHeldWidget();
  virtual void ShowHeldWidget();
  virtual uint32_t IsHeldWidgetVisible();

 private:
  CWindowBase* window_ = nullptr;
  uint32_t framed_ = 1;
  uint32_t fullScreen_ = 0;
  uint32_t layered_ = 0;
  uint32_t inWindow_ = 0;
};

// A surface of one colour, or whatever a subclass renders into it at each new size.
class CPlainBackdrop : public CBackdropSurface {
 public:
  CPlainBackdrop() = default;
  ~CPlainBackdrop() override;
  CPlainBackdrop(const CPlainBackdrop&) = delete;
  CPlainBackdrop& operator=(const CPlainBackdrop&) = delete;

  gCStatus SetSize(int32_t width, int32_t height, uint32_t redraw) override;
  int32_t GetWidth() const override { return width_; }
  int32_t GetHeight() const override { return height_; }
  FPoint GetLayoutSize() const override { return layoutSize_; }
  const gCString& GetName() const override { return name_; }
  bool GetWindowImage(plat::PixelView& image) const override;

  void SetLayoutSize(FPoint size) { layoutSize_ = size; }
  gCString& Name() { return name_; }
  void SetColour(uint32_t argb) { colour_ = argb; }
  // Fills a freshly made image; the plain surface paints its colour.
  virtual void Render(uint32_t* pixels, int32_t width, int32_t height);

 private:
  uint32_t* pixels_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  FPoint layoutSize_;
  gCString name_;
  uint32_t colour_ = 0xFF808080u;
};

// The widget toolkit's modal widget stack, which the windows read: the open pop-ups and the
// widgets holding the pointer for a drag, the top being the last entry. Both names answer the
// same array.
gCArray<gCCmdTarget*>& PopupStack();
gCArray<gCCmdTarget*>& PointerCaptureList();
// The top pop-up; null when none is open.
gCCmdTarget* TopPopup();
// A widget holds the pointer: the list is not empty and its last entry is not null.
uint32_t IsPointerHeld();

// The widget toolkit installs the maker of its backdrop at start-up; until then windows get a
// plain surface. Null when memory runs out.
using BackdropFactory = CBackdropSurface* (*)();
void SetBackdropFactory(BackdropFactory factory);
BackdropFactory GetBackdropFactory();
CBackdropSurface* NewBackdrop();
