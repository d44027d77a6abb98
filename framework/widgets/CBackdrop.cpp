/*
 * Keeps the image a widget tree draws into and carries its changes to the window. Invalid
 * rectangles and queued screen copies gather until Update, which moves the copied pixels, redraws
 * the invalid parts, presents both and empties both lists. Update does nothing while a suspension
 * is counted or before SetInWindow has run. The backdrop also records the focused widget and those
 * under the pointer as plain pointers, which ForgetWidget clears when a widget goes away.
 */
#include "framework/widgets/CBackdrop.h"

#include <cstring>
#include <optional>

#include "framework/core/ErrorReporter.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/CGradient.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/WidgetDataBlock.h"
#include "platform/Backend.h"

CBackdrop::CBackdrop() : CWidget(kBackdropTypeTag) {
  RegisterWidgetRoot(this);
  // The root takes every event.
  SetEventMask(0xFFFFFFFFu, 0);
}

CBackdrop::~CBackdrop() {
  UnregisterWidgetRoot(this);
  delete image_;
  DeleteBackdropBackgroundTables(tables_);
  DeleteCursorWidget();
  // A pooled image or gradient is shared property and stays alive; an unpooled one is owned here.
  if (backgroundImage_ != nullptr && backgroundImage_->GetPooled() == 0) delete backgroundImage_;
  if (gradient_ != nullptr && gradient_->GetPooled() == 0) delete gradient_;
  for (const CursorEntry& entry : cursors_) delete entry.widget;
}

CBackdrop* CBackdrop::CreateByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  return CreateLoadedByName<CBackdrop>(name, file, index);
}

// ---- Size, visibility, coordinates ----

gCStatus CBackdrop::SetSize(int32_t width, int32_t height, uint32_t redraw) {
  // The first call creates the image and shows the backdrop, later ones resize it. The new image
  // is stored only once it has pixels, and a failed resize returns before the size or the lists
  // change.
  if (image_ == nullptr) {
    auto* image = new CImage(true);
    if (image == nullptr) return kStatusNoMemory;
    if (image->CreateDIB(width, height) != 0 || image->GetPixels() == nullptr) {
      delete image;
      return kStatusNoMemory;
    }
    image_ = image;
    SetVisible(1, 0);
  } else if (const gCStatus status = image_->Resize(width, height)) {
    return status;
  }
  // Copies queued for the old image would move pixels the new one no longer holds.
  invalid_.Clear();
  (void)copies_.RemoveAll();  // emptying never fails
  // The base class comes last, so a redraw it asks for meets the new image and empty lists.
  return CWidget::SetSize(width, height, redraw);
}

void CBackdrop::SetVisible(uint32_t visible, uint32_t redraw) {
  const uint32_t was = IsVisible();
  CWidget::SetVisible(visible, redraw);
  CWindowBase* window = GetWindowLink();
  // The window is told only of a real change, which is why the old state is read before the base
  // class runs.
  if (window != nullptr && IsVisible() != was) (void)window->Show(visible);  // the window reports
}

namespace {

// The screen position of the window's client origin; none without a window.
IPoint ClientOrigin(const CWindowBase* window) {
  IPoint origin;
  if (window != nullptr) window->ClientToScreen(origin);
  return origin;
}

}  // namespace

// The outer coordinates are those of the screen: with the client origin at (300, 200), the point
// (310, 205) becomes (10, 5). LocalToWindow is the way back.
void CBackdrop::WindowToLocal(IPoint& p) const {
  const IPoint origin = ClientOrigin(GetWindowLink());
  p = PointSubtract(p, origin);
}

void CBackdrop::LocalToWindow(IPoint& p) const {
  const IPoint origin = ClientOrigin(GetWindowLink());
  p = PointAdd(p, origin);
}

void CBackdrop::WindowToLocalRect(IRect& r) const {
  const IPoint origin = ClientOrigin(GetWindowLink());
  r = RectOffsetBack(r, origin);
}

void CBackdrop::LocalToWindowRect(IRect& r) const {
  const IPoint origin = ClientOrigin(GetWindowLink());
  r = RectOffset(r, origin);
}

// Gives 0 for a point outside the widget or outside the image, as the two sizes are checked
// separately.
uint32_t CBackdrop::GetPixel(IPoint p) const {
  if (image_ == nullptr || image_->GetPixels() == nullptr) return 0;
  if (p.x < 0 || p.y < 0 || p.x >= GetWidth() || p.y >= GetHeight() || p.x >= image_->GetWidth() ||
      p.y >= image_->GetHeight()) {
    return 0;
  }
  // The stride is in bytes, and the row is widened to 64 bits before multiplying so that a large
  // image cannot overflow the offset.
  const uint8_t* row = image_->GetPixels() + static_cast<int64_t>(p.y) * image_->GetStride();
  return reinterpret_cast<const uint32_t*>(row)[p.x];
}

bool CBackdrop::HitTest(IPoint local) {
  // A threshold of 0 turns the pixel test off, and with it the bounds check.
  if (GetClickThreshold() == 0) return true;
  if (image_ == nullptr || image_->GetPixels() == nullptr || local.x < 0 || local.y < 0 ||
      local.x >= image_->GetWidth() || local.y >= image_->GetHeight()) {
    return false;
  }
  // The top byte is alpha. With a threshold of 128, a pixel of alpha 127 lets the click through
  // and one of 128 takes it.
  return (GetPixel(local) >> 24) >= GetClickThreshold();
}

gCStatus CBackdrop::DrawShapeMask(CImage8* mask) {
  if (mask == nullptr || mask->GetPixels() == nullptr || mask->IsCompressed()) return kStatusOk;
  const IRect area{0, 0, GetWidth(), GetHeight()};
  CImNav8 nav(mask, &area);
  // An empty area is tested before the lock, so that it counts as success and not as a lack of
  // memory.
  if (nav.GetWidth() <= 0 || nav.GetHeight() <= 0) return kStatusOk;
  if (!nav.IsLocked()) return kStatusNoMemory;
  nav.Fill(255);
  return kStatusOk;
}

bool CBackdrop::GetWindowImage(plat::PixelView& view) const {
  if (image_ == nullptr || image_->GetPixels() == nullptr) return false;
  // The view borrows the pixels and is good only until the image is resized or deleted. Its stride
  // counts pixels, hence the division by four bytes.
  view.pixels = reinterpret_cast<const uint32_t*>(image_->GetPixels());
  view.width = image_->GetWidth();
  view.height = image_->GetHeight();
  view.stride = static_cast<int>(image_->GetStride() / 4);
  return true;
}

FPoint CBackdrop::GetLayoutSize() const {
  const WidgetLayout* layout = const_cast<CBackdrop*>(this)->GetLayout();
  return {layout->width, layout->height};
}

// ---- Invalidation and update ----

void CBackdrop::InvalidateRect(const IRect& local, uint32_t update) {
  // While suspended, the rectangle is dropped, not saved for later. The update flag still counts,
  // so areas marked earlier can be drawn.
  if (invalidationSuspend_ == 0) {
    const IRect clipped = RectIntersection(local, IRect{0, 0, GetWidth(), GetHeight()});
    // A region that cannot grow keeps what it has; the next full redraw mends the rest.
    if (!RectIsEmpty(clipped)) (void)invalid_.AddRect(clipped);
  }
  if (update != 0) Update();
}

// The rectangle is the source and the offset says how far its pixels move. Nothing moves until the
// next Update, which takes the copies in the order they were queued.
gCStatus CBackdrop::QueueScreenCopy(const IRect& rect, IPoint offset) {
  return copies_.Add(ScreenCopy{rect, offset});
}

// Suspensions are counted, so two of them need two releases, and a release too many is ignored.
// The last release draws nothing itself; what has gathered waits for the next Update.
void CBackdrop::SuspendUpdate(uint32_t flag) {
  if (flag != 0) {
    ++updateSuspend_;
  } else if (updateSuspend_ > 0) {
    --updateSuspend_;
  }
}

void CBackdrop::SuspendInvalidation(uint32_t flag) {
  if (flag != 0) {
    ++invalidationSuspend_;
  } else if (invalidationSuspend_ > 0) {
    --invalidationSuspend_;
  }
}

// A null widget, or one without a CBackdrop as its root, gives a hold on nothing.
BackdropUpdateHold::BackdropUpdateHold(CWidget* widgetOrBackdrop)
    : backdrop_(widgetOrBackdrop != nullptr
                    ? dynamic_cast<CBackdrop*>(widgetOrBackdrop->GetBackdrop())
                    : nullptr),
      watch_(backdrop_) {
  if (backdrop_ != nullptr) backdrop_->SuspendUpdate(1);
}

void BackdropUpdateHold::Release() {
  if (CBackdrop* held = Held()) held->SuspendUpdate(0);
  backdrop_ = nullptr;
}

gCStatus CBackdrop::DrawRect(const IRect& rect, BlendContext& blend) {
  return DrawWidgetInto(rect, this, image_, blend);
}

// Brings the image up to date without touching the window. The invalid rectangles stay listed, so
// a later Update draws and presents them again.
gCStatus CBackdrop::RenderInvalidArea() {
  BlendContext blend;
  for (const IRect& rect : invalid_) {
    gCStatus status = Render(rect, image_, 255, blend);
    if (status == 0) status = DrawRect(rect, blend);
    if (status != 0) {
      ReportError(status, gCString());
      return status;
    }
  }
  ++frameCount_;
  return kStatusOk;
}

void CBackdrop::ApplyScreenCopies() {
  if (image_ == nullptr || image_->GetPixels() == nullptr) return;
  const IRect whole{0, 0, image_->GetWidth(), image_->GetHeight()};
  auto* pixels = reinterpret_cast<uint32_t*>(image_->GetPixels());
  const int64_t stride = image_->GetStride() / 4;
  for (const ScreenCopy& copy : copies_) {
    // Only what lies inside the image at both ends moves.
    IRect to = RectIntersection(RectOffset(copy.rect, copy.offset), whole);
    // This also drops targets whose source lies outside the image. In an image 100 high, rows 50
    // to 120 moved up by 30 would land on 20 to 90; the source ends at 100, so only 20 to 70 is
    // filled.
    to = RectIntersection(to, RectOffset(whole, copy.offset));
    if (RectIsEmpty(to)) continue;
    const int32_t width = to.right - to.left;
    // Rows run against the move so that overlapping source rows are read before written.
    const bool down = copy.offset.y > 0;
    for (int32_t i = 0; i < to.bottom - to.top; ++i) {
      const int32_t y = down ? to.bottom - 1 - i : to.top + i;
      uint32_t* dst = pixels + y * stride + to.left;
      const uint32_t* src = pixels + (y - copy.offset.y) * stride + (to.left - copy.offset.x);
      // A sideways move overlaps within a single row, which memcpy does not allow.
      std::memmove(dst, src, static_cast<size_t>(width) * 4);
    }
  }
}

// Multiplies colour by alpha in place: a channel of 255 at alpha 128 becomes 127. A second run
// over the same pixels would darken them again, so it must follow fresh drawing.
void CBackdrop::PremultiplyRect(const IRect& rect) {
  const IRect r = RectIntersection(rect, IRect{0, 0, image_->GetWidth(), image_->GetHeight()});
  if (RectIsEmpty(r)) return;
  auto* pixels = reinterpret_cast<uint32_t*>(image_->GetPixels());
  const int64_t stride = image_->GetStride() / 4;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = pixels + y * stride;
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      // Opaque pixels have to be skipped, because the shift by 8 divides by 256 and would turn 255
      // into 254. Fully transparent ones keep their colour bytes.
      if (a == 0 || a == 255) continue;
      row[x] = (p & 0xFF000000u) | ((((p >> 16) & 0xFF) * a) >> 8) << 16 |
               ((((p >> 8) & 0xFF) * a) >> 8) << 8 | (((p & 0xFF) * a) >> 8);
    }
  }
}

// Without a platform window, a backend or an image there is nothing to show, and the call returns
// quietly.
void CBackdrop::Present() {
  auto* window = dynamic_cast<CWinWindow*>(GetWindowLink());
  plat::Backend* backend = plat::ActiveBackend();
  plat::PixelView view;
  if (window == nullptr || backend == nullptr || window->GetHandle() == 0 ||
      !GetWindowImage(view)) {
    return;
  }
  if (GetLayeredFlag() != 0) {
    // The whole image goes each time, already premultiplied.
    if (auto* palette = dynamic_cast<CPaletteWindow*>(window)) {
      palette->PresentLayered();
    } else {
      (void)backend->PresentLayeredPremultiplied(window->GetHandle(), view, window->GetOpacity());
    }
    return;
  }
  const auto present = [&](const IRect& r) {
    (void)backend->Present(window->GetHandle(), view,
                           plat::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
  };
  // A copy changed the image where its pixels landed, so the target rectangle is sent, not the
  // source.
  for (const ScreenCopy& copy : copies_) present(RectOffset(copy.rect, copy.offset));
  for (const IRect& rect : invalid_) present(rect);
}

void CBackdrop::Update() {
  // Both lists are kept on this early return, so nothing marked during a suspension or before the
  // window is ready gets lost.
  if (updateSuspend_ > 0 || ready_ == 0) return;
  // Pixels the tree scrolled move in the window image first, so that the image and the screen
  // agree; what the move uncovered is invalid and drawn next.
  ApplyScreenCopies();
  gCStatus status = kStatusOk;
  if (image_ != nullptr && image_->GetPixels() != nullptr) {
    BlendContext blend;
    // A layered window keeps the transparency its widgets leave, so they blend with alpha.
    std::optional<ScopedAlphaOver> alpha;
    // The optional is declared outside the condition so that alpha blending lasts through the
    // whole loop below.
    if (GetLayeredFlag() != 0) alpha.emplace(blend);
    for (const IRect& rect : invalid_) {
      status = Render(rect, image_, 255, blend);
      if (status == 0) status = DrawRect(rect, blend);
      // The drawn cursor goes over the tree.
      if (status == 0 && cursor_ != nullptr) status = cursor_->RenderFull(rect, image_, 255, blend);
      if (status != 0) {
        ReportErrorCode(status);
        break;
      }
      // This follows the cursor, so that the cursor's pixels are multiplied as well.
      if (GetLayeredFlag() != 0) PremultiplyRect(rect);
    }
  }
  // After a failed rectangle nothing is presented, but both lists are emptied all the same. The
  // area is drawn again once something invalidates it.
  if (status == 0) Present();
  (void)copies_.RemoveAll();  // emptying never fails
  invalid_.Clear();
  ++frameCount_;
}

void CBackdrop::SetInWindow() {
  CBackdropSurface::SetInWindow();
  // From here on Update draws; until then invalid rectangles only gather.
  ready_ = 1;
}

gCStatus CBackdrop::UpdateSurface() {
  Update();
  return kStatusOk;
}

// ---- Modal widget stack ----

gCStatus CBackdrop::PushModalWidget(CWidget* widget) {
  if (widget == nullptr) return kStatusOk;
  // The flag is written on each push, because an earlier push through the other method may have
  // left it at 1.
  widget->SetModalHeartbeat(0);
  return ModalWidgets().Add(widget);
}

gCStatus CBackdrop::PushModalWidgetKeepHeartbeat(CWidget* widget) {
  if (widget == nullptr) return kStatusOk;
  widget->SetModalHeartbeat(1);
  return ModalWidgets().Add(widget);
}

void CBackdrop::PopModalWidget() {
  gCArray<gCCmdTarget*>& stack = ModalWidgets();
  // The top entry goes, whichever widget it is, so pushes and pops have to pair up. An empty stack
  // is left alone.
  if (stack.Count() > 0) stack.RemoveAt(stack.Count() - 1);
}

// ---- Focus ----

void CBackdrop::SetFocusChild(CWidget* child, CWidget* requester, uint32_t notify) {
  // A hidden or inactive backdrop refuses the change altogether, before the base class records
  // anything.
  if (IsVisible() == 0 || IsActive() == 0) return;
  CWidget::SetFocusChild(child, requester, notify);
  if (requester == focused_) return;
  CWidget* previous = focused_;
  // The new focus is stored before the broadcasts, so a listener that asks for the focused widget
  // gets the new one. The loss is always announced, with a null argument if nothing had the focus,
  // while the gain is announced only on request.
  focused_ = requester;
  CAppBase* app = GetApp();
  if (app == nullptr) return;
  (void)app->BroadcastMessage(0xF0000001u, reinterpret_cast<uintptr_t>(previous), 0);
  if (notify != 0)
    (void)app->BroadcastMessage(0xF0000000u, reinterpret_cast<uintptr_t>(requester), 0);
}

void CBackdrop::ForgetWidget(CWidget* gone) {
  if (focused_ == gone) focused_ = nullptr;
  if (underPointer_ == gone) underPointer_ = nullptr;
  if (underPointerElsewhere_ == gone) underPointerElsewhere_ = nullptr;
  // Runs backwards because removing an entry shifts those after it; a widget listed twice loses
  // both entries.
  for (int32_t i = guarded_.Count() - 1; i >= 0; --i) {
    if (guarded_[i] == gone) guarded_.RemoveAt(i);
  }
}

// ---- Pointer tracking ----

void CBackdrop::SetTrackPointer(uint32_t flag) {
  trackPointer_ = flag;
  // Widgets found under the old setting must not linger, above all when tracking is switched off.
  ClearPointerWidgets();
}

void CBackdrop::ClearPointerWidgets() {
  underPointer_ = nullptr;
  underPointerElsewhere_ = nullptr;
}

CWidget* CBackdrop::GetWidgetUnderPointerIfActive() const {
  // The stored pointer survives while the application is inactive; it is merely not handed out.
  return WindowCount() > 0 && IsApplicationActive() != 0 ? underPointer_ : nullptr;
}

CWidget* CBackdrop::GetWidgetUnderPointerElsewhereIfActive() const {
  return WindowCount() > 0 && IsApplicationActive() != 0 ? underPointerElsewhere_ : nullptr;
}

void CBackdrop::TrackPointer() {
  if (trackPointer_ == 0) return;
  // Clearing first means that an early return below leaves no widget from the previous call.
  ClearPointerWidgets();
  CAppBase* app = GetApp();
  if (app == nullptr) return;
  IPoint point;
  app->GetPointerPosition(point);
  WindowToLocal(point);
  CWidget* found = nullptr;
  if (CWidget* modal = TopModalWidget()) {
    // The hit search expects a point in the coordinates of the widget's parent. With a modal
    // widget on top, the search is confined to it and its children.
    if (CWidget* parent = modal->GetParent()) parent->RootToLocal(point);
    modal->FindHitWidget(found, point);
  } else {
    FindHitWidget(found, point);
  }
  underPointer_ = found;
  CWindowBase* main = GetMainWindow();
  // A hit in another window is also noted at the main window's root, so that it can tell the
  // pointer is over a widget elsewhere. The root drops that note when it next tracks the pointer
  // itself.
  if (found == nullptr || main == nullptr || main->GetRootWidget() == this) return;
  if (auto* mainRoot = dynamic_cast<CBackdrop*>(main->GetRootWidget())) {
    mainRoot->underPointerElsewhere_ = found;
  }
}

uint32_t CBackdrop::HoldsTyping() {
  return focused_ != nullptr && focused_->TakesTyping() != 0 ? 1 : 0;
}

uint32_t CBackdrop::IsPointerWidgetGuarded() const {
  for (CWidget* widget : guarded_) {
    // Null entries are passed over, or they would match when nothing is under the pointer.
    if (widget != nullptr && widget == underPointer_) return 1;
  }
  return 0;
}

// ---- Title bar ----

gCStatus CBackdrop::SetTitleBar(uint32_t flag, uint32_t redraw) {
  if (flag == GetFrameFlag()) return kStatusOk;
  // The flag is stored before the window gets its bounds again, so it is already in force when the
  // window handles them. The size is unchanged and the position is given in screen coordinates.
  SetFrameFlag(flag);
  CWindowBase* window = GetWindowLink();
  if (window == nullptr) return kStatusOk;
  IPoint at = GetPosition();
  LocalToWindow(at);
  return window->SetBounds(at.x, at.y, GetWidth(), GetHeight(), redraw);
}
