/*
 * Keeps windows as plain records in memory, with their own pixel buffers and a stacking list, so
 * that window and input handling can run with no display. Calls such as Present and SetClientRect
 * change those records, and ReadPixels and ScreenPixel give the result back. The Inject methods
 * play the system's part: they update key, pointer or focus state first and then post messages to
 * queue_, since flags and targets are worked out from that state. Id 0 stands for no window in
 * focus_, capture_ and pointerWindow_. The end of zOrder_ is the top of the stack, with modal
 * windows last, and hit tests walk it from that end.
 */
#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat {

HeadlessBackend::Win* HeadlessBackend::Find(WindowId window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const HeadlessBackend::Win* HeadlessBackend::Find(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// Returns 0 for an empty outer rectangle. The new window goes to the top of the stack, though
// still under the modal ones, and gets neither the focus nor a message.
WindowId HeadlessBackend::CreateWindow(const WindowDesc& desc) {
  if (desc.outer.width <= 0 || desc.outer.height <= 0) return 0;
  Win w;
  w.desc = desc;
  // The client area is the outer rectangle less the frame (none unless a test gives one).
  const Insets f = FrameInsets(0, desc.decorated);
  w.x = desc.outer.x + f.left;
  w.y = desc.outer.y + f.top;
  // A frame wider than the window must not leave an empty client area: an outer width of 10 with 8
  // on both sides gives -6, which becomes 1. The pixel buffer is sized from these values, so it
  // holds at least one pixel.
  w.width = std::max(desc.outer.width - f.left - f.right, 1);
  w.height = std::max(desc.outer.height - f.top - f.bottom, 1);
  w.pixels.assign(static_cast<size_t>(w.width) * w.height, 0xFF000000u);
  WindowId id = nextId_++;
  windows_.emplace(id, std::move(w));
  zOrder_.push_back(id);
  KeepModalWindowsOnTop();
  return id;
}

// The id must leave the stack and the pointer, focus and capture fields along with the record, or
// later input would still be aimed at a window that Find no longer knows.
void HeadlessBackend::DestroyWindow(WindowId window) {
  windows_.erase(window);
  ForgetWindow(window);
  std::erase(zOrder_, window);
  if (pointerWindow_ == window) pointerWindow_ = 0;
  if (focus_ == window) focus_ = 0;
  if (capture_ == window) capture_ = 0;
}

bool HeadlessBackend::WindowExists(WindowId window) const { return Find(window) != nullptr; }

// Showing raises the window even when it was visible already. Hiding leaves its place in zOrder_
// alone, and WindowAt passes over it there.
bool HeadlessBackend::ShowWindow(WindowId window, bool show) {
  Win* w = Find(window);
  if (!w) return false;
  w->visible = show;
  if (show) RaiseWindow(window);
  return true;
}

bool HeadlessBackend::SetTitle(WindowId window, const std::string& title) {
  Win* w = Find(window);
  if (!w) return false;
  w->desc.title = title;
  return true;
}

bool HeadlessBackend::GetClientSize(WindowId window, int& width, int& height) const {
  const Win* w = Find(window);
  if (!w) return false;
  width = w->width;
  height = w->height;
  return true;
}

// Copies the dirty part row by row into the window's buffer, and pixels outside it keep what they
// had. The stride counts pixels, not bytes, and one shorter than the width is refused.
bool HeadlessBackend::Present(WindowId window, const PixelView& src, const Rect& dirty) {
  Win* w = Find(window);
  if (!w || !src.pixels || src.stride < src.width) return false;
  // The rectangle is cut to the source and to the window, as the two may differ in size while a
  // resize is under way. A dirty x of -5 with width 20 becomes columns 0 to 14.
  int x0 = std::max(dirty.x, 0), y0 = std::max(dirty.y, 0);
  int x1 = std::min({dirty.x + dirty.width, src.width, w->width});
  int y1 = std::min({dirty.y + dirty.height, src.height, w->height});
  for (int y = y0; y < y1; ++y) {
    const uint32_t* s = src.pixels + static_cast<size_t>(y) * src.stride;
    std::copy(s + x0, s + x1, w->pixels.begin() + static_cast<size_t>(y) * w->width + x0);
  }
  return true;
}

// Stores the pixels as given and notes the opacity beside them without applying it, so a test can
// check both. The second Find cannot fail, since Present has just found the same window.
bool HeadlessBackend::PresentLayered(WindowId window, const PixelView& src, float opacity) {
  if (!Present(window, src, Rect{0, 0, src.width, src.height})) return false;
  Win* w = Find(window);
  w->layeredKind = 0;
  w->layeredOpacity = opacity;
  return true;
}

bool HeadlessBackend::PresentLayeredPremultiplied(WindowId window, const PixelView& src,
                                                  float opacity) {
  if (!PresentLayered(window, src, opacity)) return false;
  Win* w = Find(window);
  // Set after PresentLayered, which has put the kind to 0.
  w->layeredKind = 1;
  // What a compositor is handed: the colours already carry their alpha, so the opacity scales
  // all four channels alike.
  const uint32_t scale = static_cast<uint32_t>(
      std::lround(std::clamp(std::isfinite(opacity) ? opacity : 1.0f, 0.0f, 1.0f) * 255.0f));
  for (uint32_t& p : w->pixels) {
    // Adding 127 rounds to the nearest value. An opacity of 0.5 gives a scale of 128, and a
    // channel of 200 then becomes (25600 + 127) / 255 = 100. A scale of 255 leaves the channel as
    // it was.
    const auto mul = [scale](uint32_t c) { return (c * scale + 127) / 255; };
    p = mul(p >> 24) << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 |
        mul(p & 0xFF);
  }
  return true;
}

// Gives 1 after a premultiplied present, 0 after a plain layered one and -1 for an unknown window,
// when opacity is left untouched. The opacity is the one the caller passed, before clamping.
int HeadlessBackend::LayeredPresentKind(WindowId window, float& opacity) const {
  const Win* w = Find(window);
  if (!w) return -1;
  opacity = w->layeredOpacity;
  return w->layeredKind;
}

bool HeadlessBackend::ReadPixels(WindowId window, std::vector<uint32_t>& pixels, int& width,
                                 int& height) const {
  const Win* w = Find(window);
  if (!w) return false;
  pixels = w->pixels;
  width = w->width;
  height = w->height;
  return true;
}

bool HeadlessBackend::IsVisible(WindowId window) const {
  const Win* w = Find(window);
  return w && w->visible;
}

bool HeadlessBackend::Minimize(WindowId window, bool minimize) {
  Win* w = Find(window);
  if (!w) return false;
  w->minimized = minimize;
  return true;
}

bool HeadlessBackend::IsMinimized(WindowId window) const {
  const Win* w = Find(window);
  return w && w->minimized;
}

// Adds back the frame that CreateWindow took off. A client area at 100, 100 of 300 by 200 with
// insets of 4 and 24 at the top gives 96, 76 and 308 by 228.
bool HeadlessBackend::GetFrameRect(WindowId window, Rect& frame) const {
  const Win* w = Find(window);
  if (!w) return false;
  const Insets f = FrameInsets(window, w->desc.decorated);
  frame =
      Rect{w->x - f.left, w->y - f.top, w->width + f.left + f.right, w->height + f.top + f.bottom};
  return true;
}

// Moves the focus without raising the window or posting a message; InjectActivate is the way to
// have the change announced.
bool HeadlessBackend::FocusWindow(WindowId window) {
  if (!Find(window)) return false;
  focus_ = window;
  return true;
}

// Takes the id out before adding it at the end, so it stands in the list once. With 3 modal,
// raising 1 in the order 1, 2, 3 gives 2, 3, 1 and then, after the modal pass, 2, 1, 3.
bool HeadlessBackend::RaiseWindow(WindowId window) {
  if (!Find(window)) return false;
  std::erase(zOrder_, window);
  zOrder_.push_back(window);
  KeepModalWindowsOnTop();
  return true;
}

bool HeadlessBackend::SetWindowModal(WindowId window, bool modal) {
  Win* w = Find(window);
  if (!w) return false;
  w->modal = modal;
  // Made modal, it comes up over the windows that were above it; no longer modal, it stays
  // where it stands, under the windows still modal.
  if (modal) {
    std::erase(zOrder_, window);
    zOrder_.push_back(window);
  }
  // Needed when the flag is cleared too: in the order 1, 2, 3 with 2 and 3 modal, clearing 3 must
  // bring it below 2, giving 1, 3, 2.
  KeepModalWindowsOnTop();
  return true;
}

bool HeadlessBackend::IsWindowModal(WindowId window) const {
  const Win* w = Find(window);
  return w && w->modal;
}

// Moves the modal windows to the end of the list, which is the top. The partition is stable, so
// both groups keep their own order; call it after a change to zOrder_ or to a modal flag.
void HeadlessBackend::KeepModalWindowsOnTop() {
  std::stable_partition(zOrder_.begin(), zOrder_.end(), [this](WindowId id) {
    const Win* w = Find(id);
    return !(w && w->modal);
  });
}

bool HeadlessBackend::FlashWindow(WindowId window) {
  Win* w = Find(window);
  if (!w) return false;
  ++w->flashes;
  return true;
}

int HeadlessBackend::FlashCount(WindowId window) const {
  const Win* w = Find(window);
  return w ? w->flashes : 0;
}

// A null icon clears the one that was set, while an icon without pixels or size is refused and the
// old one stays. Just the width is kept, so 0 means no icon.
bool HeadlessBackend::SetIcon(WindowId window, const PixelView* icon) {
  Win* w = Find(window);
  if (!w || (icon && (!icon->pixels || icon->width <= 0 || icon->height <= 0))) return false;
  w->iconWidth = icon ? icon->width : 0;
  return true;
}

int HeadlessBackend::IconWidth(WindowId window) const {
  const Win* w = Find(window);
  return w ? w->iconWidth : 0;
}

bool HeadlessBackend::AcceptFileDrops(WindowId window, bool accept) {
  Win* w = Find(window);
  if (!w) return false;
  w->acceptsDrops = accept;
  return true;
}

bool HeadlessBackend::AcceptsFileDrops(WindowId window) const {
  const Win* w = Find(window);
  return w && w->acceptsDrops;
}

bool HeadlessBackend::SetScrollMessages(WindowId window, bool on) {
  Win* w = Find(window);
  if (!w) return false;
  w->scrollMessages = on;
  return true;
}

// Walks from the top of the stack down and returns the first window whose client area holds the
// screen point, or 0. The right and bottom edges are outside, the frame is not counted, and a
// point cut out of an input shape falls through to the window below.
WindowId HeadlessBackend::WindowAt(int x, int y) const {
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    const Win* w = Find(*it);
    if (w && w->visible && !w->minimized && x >= w->x && x < w->x + w->width && y >= w->y &&
        y < w->y + w->height && InShape(*w, x - w->x, y - w->y))
      return *it;
  }
  return 0;
}

// Takes a point relative to the client area. A shaped window with an empty list takes no point at
// all, unlike one without a shape, which takes them all.
bool HeadlessBackend::InShape(const Win& w, int x, int y) {
  if (!w.shaped) return true;
  for (const Rect& r : w.inputShape) {
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return true;
  }
  return false;
}

// A null shape gives the whole client area back to input, while an empty list shuts input out; the
// shaped flag keeps the two apart.
bool HeadlessBackend::SetInputShape(WindowId window, const std::vector<Rect>* shape) {
  Win* w = Find(window);
  if (!w) return false;
  w->shaped = shape != nullptr;
  w->inputShape = shape != nullptr ? *shape : std::vector<Rect>{};
  return true;
}

// The window comes from WindowAt, so a place cut out of an input shape shows what lies beneath.
// Nothing is blended: the stored colour is returned as opaque, and black where no window is.
bool HeadlessBackend::ScreenPixel(int x, int y, uint32_t& argb) const {
  argb = 0xFF000000u;
  if (const Win* w = Find(WindowAt(x, y)))
    argb = 0xFF000000u | w->pixels[static_cast<size_t>(y - w->y) * w->width + (x - w->x)];
  return true;
}

bool HeadlessBackend::GetPointerPosition(int& x, int& y) const {
  x = pointerX_;
  y = pointerY_;
  return true;
}

bool HeadlessBackend::WarpPointer(int x, int y) {
  // The system moves the pointer without a message; the next event finds it there.
  pointerX_ = x;
  pointerY_ = y;
  pointerWindow_ = WindowAt(x, y);
  NotePointerEvent(x, y);  // a real system's warp comes back as a move
  return true;
}

bool HeadlessBackend::CapturePointer(WindowId window) {
  if (!Find(window)) return false;
  capture_ = window;
  return true;
}

std::vector<uint32_t> HeadlessBackend::CursorImage(int& width, int& height, int& hotX,
                                                   int& hotY) const {
  if (!CursorIsImage()) {
    width = height = hotX = hotY = 0;
    return {};
  }
  return CursorPixels(width, height, hotX, hotY);
}

namespace {

// Tested against the key as injected, before it is made generic: vk::RControl counts as extended
// and vk::Control does not.
bool IsExtendedKey(uint32_t key) {
  switch (key) {
    case vk::Prior:
    case vk::Next:
    case vk::End:
    case vk::Home:
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
    case vk::Insert:
    case vk::Delete:
    case vk::Divide:
    case vk::RControl:
    case vk::RMenu:
    case vk::LWin:
    case vk::RWin:
    case vk::Apps:
      return true;
    default:
      return false;
  }
}

// The generic code of a sided modifier, and the left-hand key of a generic one.
uint32_t GenericKey(uint32_t key) {
  if (key == vk::LShift || key == vk::RShift) return vk::Shift;
  if (key == vk::LControl || key == vk::RControl) return vk::Control;
  if (key == vk::LMenu || key == vk::RMenu) return vk::Menu;
  return key;
}
// A key that is sided already, or no modifier, comes back unchanged, so vk::RShift stays the
// right-hand key.
uint32_t SidedKey(uint32_t key) {
  if (key == vk::Shift) return vk::LShift;
  if (key == vk::Control) return vk::LControl;
  if (key == vk::Menu) return vk::LMenu;
  return key;
}

}  // namespace

// Records the key under both its generic and its sided code, even with no window focused, so later
// state queries are right. The message carries the generic code: vk::RMenu is posted as vk::Menu
// with the extended bit.
void HeadlessBackend::InjectKey(uint32_t virtualKey, bool down) {
  const uint32_t generic = GenericKey(virtualKey);
  const uint32_t sided = SidedKey(virtualKey);
  // A release of the Alt key itself is still a system key.
  const bool altBefore = IsKeyDown(vk::Menu);
  SetKeyState(generic, down);
  SetKeyState(sided, down);
  if (focus_ == 0) return;
  const bool alt = down ? IsKeyDown(vk::Menu) : altBefore;
  // Ctrl held together with Alt makes it an ordinary key again, as with AltGr on Windows. A press
  // looks at Alt after the state was set, so pressing Alt itself is a system key.
  const bool system = alt && !IsKeyDown(vk::Control);
  uint32_t id = down ? msg::KeyDown : msg::KeyUp;
  if (system) id = down ? msg::SysKeyDown : msg::SysKeyUp;
  int64_t l = 1;
  if (IsExtendedKey(virtualKey)) l |= kExtendedKeyBit;
  // Bits 30 and 31 say that the key was down before and is now being released. The shift is done
  // in 64 bits, so the value stays positive.
  if (!down) l |= int64_t{3} << 30;
  queue_.Post(Message{focus_, id, generic, l, nullptr});
}

// InjectKey posts no characters, so a test that wants text sends it here. It takes one UTF-16
// unit, and a character beyond the basic plane needs two calls.
void HeadlessBackend::InjectChar(char16_t unit, bool extendedKey) {
  if (focus_ == 0) return;
  const bool system = IsKeyDown(vk::Menu) && !IsKeyDown(vk::Control);
  queue_.Post(Message{focus_, system ? msg::SysChar : msg::Char, unit,
                      1 | (extendedKey ? kExtendedKeyBit : 0), nullptr});
}

// Posts the position relative to the target's client area: a pointer at 130 over a window at 100
// gives 30. Button state must be set before the call, because MouseKeyFlags is read here.
void HeadlessBackend::PostMouse(uint32_t id) {
  const WindowId target = PointerTarget();
  const Win* w = Find(target);
  if (!w) return;
  queue_.Post(
      Message{target, id, MouseKeyFlags(), PackPoint(pointerX_ - w->x, pointerY_ - w->y), nullptr});
}

void HeadlessBackend::InjectPointerMove(int x, int y) {
  WarpPointer(x, y);
  const WindowId target = PointerTarget();
  // Filled by Peek and not used further: what counts is whether a SetCursor for this window still
  // waits, in which case a second one is not queued.
  Message queued;
  // The system asks for the cursor before each move, but not while the pointer is captured.
  if (target != 0 && capture_ == 0 &&
      !queue_.Peek(queued, target, msg::SetCursor, msg::SetCursor, false))
    queue_.Post(
        Message{target, msg::SetCursor, target, 1 | int64_t{msg::MouseMove} << 16, nullptr});
  PostMouse(msg::MouseMove);
}

// The state is kept under the physical button and the message names the logical one. With the
// buttons swapped, vk::LButton is recorded as down but RButtonDown is posted. A button other than
// these three changes the state and posts nothing.
void HeadlessBackend::InjectButton(uint32_t physicalButton, bool down) {
  SetKeyState(physicalButton, down);
  NoteButtonEvent(physicalButton, down, pointerX_, pointerY_);
  uint32_t logical = physicalButton;
  if (swapped_ && physicalButton == vk::LButton) logical = vk::RButton;
  if (swapped_ && physicalButton == vk::RButton) logical = vk::LButton;
  uint32_t id = 0;
  if (logical == vk::LButton) id = down ? msg::LButtonDown : msg::LButtonUp;
  if (logical == vk::RButton) id = down ? msg::RButtonDown : msg::RButtonUp;
  if (logical == vk::MButton) id = down ? msg::MButtonDown : msg::MButtonUp;
  if (id != 0) PostMouse(id);
}

// The capture is dropped first, so the releases are sent with no window holding the pointer.
// Buttons that are not down get no message.
void HeadlessBackend::InjectGrabBroken() {
  capture_ = 0;
  for (const uint32_t button : {vk::LButton, vk::MButton, vk::RButton}) {
    if (IsKeyDown(button)) InjectButton(button, false);
  }
}

// Unlike the button and move messages, the wheel carries the pointer's screen position, not one
// relative to the window.
void HeadlessBackend::InjectWheel(int delta) {
  const WindowId target = PointerTarget();
  if (target == 0) return;
  queue_.Post(Message{target, msg::MouseWheel, PackWheel(delta, MouseKeyFlags()),
                      PackPoint(pointerX_, pointerY_), nullptr});
}

void HeadlessBackend::InjectTouch(WindowId window, std::vector<TouchContacts::Contact> contacts) {
  const Win* w = Find(window);
  if (!w) return;
  auto touches = std::make_shared<TouchContacts>();
  touches->contacts = std::move(contacts);
  // The message shares the contacts with the loop below, so the pointer is copied here and not
  // moved.
  queue_.Post(Message{window, msg::Touch, touches->contacts.size(), 0, touches});
  for (const TouchContacts::Contact& c : touches->contacts) {
    // Just the primary finger drives the mouse. Positions that are not finite, or beyond a million
    // pixels once divided by 100, are skipped so that the conversion to int stays in range; the
    // touch message still carries them.
    if ((c.kind & TouchContacts::Primary) == 0 || !std::isfinite(c.x) || !std::isfinite(c.y) ||
        std::fabs(c.x) > 1e8f || std::fabs(c.y) > 1e8f)
      continue;
    // Contacts are in hundredths of a pixel: 12345 becomes 123. The pointer moves first, as the
    // message below is built from its new position.
    WarpPointer(static_cast<int>(std::lround(c.x / 100.0f)),
                static_cast<int>(std::lround(c.y / 100.0f)));
    uint32_t id = msg::MouseMove;
    if (c.kind & TouchContacts::Down) id = msg::LButtonDown;
    if (c.kind & TouchContacts::Up) id = msg::LButtonUp;
    if (id != msg::MouseMove) {
      // Set before the message is posted, so its flags already count the press or release.
      SetKeyState(vk::LButton, id == msg::LButtonDown);
      NoteButtonEvent(vk::LButton, id == msg::LButtonDown, pointerX_, pointerY_);
    }
    queue_.Post(Message{window, id, MouseKeyFlags(), PackPoint(pointerX_ - w->x, pointerY_ - w->y),
                        nullptr});
  }
}

// Posts one message for each step, with 1 for a positive direction and 0 for a negative one: -3
// gives three messages with 0. A window that has not turned scroll messages on gets none.
void HeadlessBackend::InjectScroll(bool horizontal, int steps) {
  const WindowId target = PointerTarget();
  const Win* w = Find(target);
  if (!w || !w->scrollMessages) return;
  const uint32_t id = horizontal ? msg::HScroll : msg::VScroll;
  for (int i = 0; i < std::abs(steps); ++i)
    queue_.Post(Message{target, id, steps > 0 ? 1u : 0u, 0, nullptr});
}

bool HeadlessBackend::InjectDropFiles(WindowId window, std::vector<std::string> paths) {
  const Win* w = Find(window);
  if (!w || !w->acceptsDrops) return false;
  auto files = std::make_shared<DroppedFiles>();
  files->paths = std::move(paths);
  queue_.Post(Message{window, msg::DropFiles, 0, 0, std::move(files)});
  return true;
}

// Window 0 takes the focus away from all windows here. The old focus is saved first because
// PostActivation needs both sides of the change.
void HeadlessBackend::InjectActivate(WindowId window) {
  if (window != 0 && !Find(window)) return;
  const WindowId old = focus_;
  focus_ = window;
  PostActivation(old, window);
}

bool HeadlessBackend::IsDecorated(WindowId window) const {
  const Win* w = Find(window);
  return w && w->desc.decorated;
}

// Picks the monitor that shares the largest area with the client rectangle. A window 800 wide at x
// 1800 has 120 columns on a monitor ending at 1920 and 680 on the next, so the next wins. On a tie
// the earlier one stays, a window off all monitors gives 0, and -1 means an unknown window or no
// monitors.
int HeadlessBackend::MonitorOfWindow(WindowId window) const {
  const Win* w = Find(window);
  if (!w || monitors_.empty()) return -1;
  int best = 0;
  long long bestArea = 0;
  for (size_t i = 0; i < monitors_.size(); ++i) {
    const Rect& m = monitors_[i].whole;
    const long long ix = std::min<long long>(w->x + w->width, m.x + m.width) - std::max(w->x, m.x);
    const long long iy =
        std::min<long long>(w->y + w->height, m.y + m.height) - std::max(w->y, m.y);
    // Both sides are tested by themselves, since two negative overlaps would multiply to a
    // positive area.
    if (ix > 0 && iy > 0 && ix * iy > bestArea) {
      bestArea = ix * iy;
      best = static_cast<int>(i);
    }
  }
  return best;
}

Insets HeadlessBackend::FrameInsets(WindowId, bool decorated) const {
  return decorated ? frame_ : Insets{};
}

// The decoration is stored even when placeWindows_ is off and the position is ignored. An
// unchanged size posts no Size message.
bool HeadlessBackend::SetClientRect(WindowId window, const Rect& client, bool decorated) {
  Win* w = Find(window);
  if (!w || client.width <= 0 || client.height <= 0) return false;
  w->desc.decorated = decorated;
  if (placeWindows_) {
    w->x = client.x;
    w->y = client.y;
  }
  if (client.width != w->width || client.height != w->height)
    Resize(window, *w, client.width, client.height);
  return true;
}

bool HeadlessBackend::GetClientOrigin(WindowId window, int& x, int& y) const {
  const Win* w = Find(window);
  if (!w) return false;
  x = w->x;
  y = w->y;
  return true;
}

std::string HeadlessBackend::Title(WindowId window) const {
  const Win* w = Find(window);
  return w ? w->desc.title : std::string();
}

void HeadlessBackend::InjectCloseRequest(WindowId window) {
  if (!Find(window)) return;
  queue_.Post(Message{window, msg::Close, 0, 0, nullptr});
}

// Goes to Resize even when the size is the same, so a Size message is posted either way.
void HeadlessBackend::InjectResize(WindowId window, int width, int height) {
  Win* w = Find(window);
  if (!w || width <= 0 || height <= 0) return;
  Resize(window, *w, width, height);
}

// Keeps the top left part that old and new size share and fills the rest with opaque black. Pixels
// are copied by row and column because the row length changes: going from 4 to 6 wide, the start
// of row 1 moves from index 4 to 6.
void HeadlessBackend::Resize(WindowId window, Win& w, int width, int height) {
  std::vector<uint32_t> grown(static_cast<size_t>(width) * height, 0xFF000000u);
  for (int y = 0; y < std::min(height, w.height); ++y)
    for (int x = 0; x < std::min(width, w.width); ++x)
      grown[static_cast<size_t>(y) * width + x] = w.pixels[static_cast<size_t>(y) * w.width + x];
  w.pixels.swap(grown);
  // Updated after the copy, which still needs the old width to find its rows.
  w.width = width;
  w.height = height;
  queue_.Post(Message{window, msg::Size, 0, PackSize(width, height), nullptr});
}

bool HeadlessBackend::EnableWindow(WindowId window, bool enable) {
  // The call is logged before the window is looked up, so calls for unknown windows appear in the
  // list too.
  enableCalls_.push_back({window, enable});
  if (!Find(window)) return false;
  if (enable) {
    disabled_.erase(window);
  } else {
    disabled_.insert(window);
  }
  return true;
}

bool HeadlessBackend::IsWindowEnabled(WindowId window) const {
  return Find(window) != nullptr && disabled_.count(window) == 0;
}

}  // namespace plat

namespace plat {

bool HeadlessBackend::ShowPopupMenu(WindowId window, const PopupMenu& menu,
                                    const PopupAnchor& anchor) {
  if (!Find(window)) return false;
  // A new menu replaces the one that is up, which closes without a choice.
  if (menuOpen_) (void)DismissPopupMenu();
  // Menus stay in this list after they close, as a record of what was shown. While menuOpen_ is
  // set, the last entry is the one that is up.
  shownMenus_.push_back(ShownMenu{window, menu, anchor});
  menuOpen_ = true;
  return true;
}

// Follows a path of positions, where {2, 0} means the first item of the sub-menu at position 2.
// Steps before the last must be sub-menus and the last must not be one. A path that fails, by a
// bad position, a disabled item or a separator, posts nothing and leaves the menu open.
bool HeadlessBackend::ChoosePopupItem(const std::vector<int>& path) {
  if (!menuOpen_ || path.empty()) return false;
  const ShownMenu& shown = shownMenus_.back();
  const PopupMenu* menu = &shown.menu;
  for (size_t step = 0; step < path.size(); ++step) {
    const int position = path[step];
    if (position < 0 || static_cast<size_t>(position) >= menu->items.size()) return false;
    const PopupMenuItem& item = menu->items[static_cast<size_t>(position)];
    if (!item.enabled || item.kind == PopupMenuItem::Kind::Separator) return false;
    const bool last = step + 1 == path.size();
    if (item.kind == PopupMenuItem::Kind::SubMenu) {
      if (last || !item.subMenu) return false;
      menu = item.subMenu.get();
      continue;
    }
    if (!last) return false;
    menuOpen_ = false;
    // The position counts within the innermost menu, so that menu's token goes with it, not the
    // token of the menu first shown.
    queue_.Post(Message{shown.window, msg::MenuCommand, static_cast<uint64_t>(position),
                        static_cast<int64_t>(menu->token), nullptr});
    return true;
  }
  return false;
}

// Closes without a choice and posts the token of the top menu. Returns false when no menu is up,
// so a second call posts nothing.
bool HeadlessBackend::DismissPopupMenu() {
  if (!menuOpen_) return false;
  menuOpen_ = false;
  const ShownMenu& shown = shownMenus_.back();
  queue_.Post(Message{shown.window, msg::UninitMenuPopup, shown.menu.token, 0, nullptr});
  return true;
}

}  // namespace plat

namespace plat {

// The checks run in order: a window of 0 and one not in systemWindows_ are reported before the
// pixels are looked at, so an empty picture for an unknown window gives kRefused.
SystemPresent HeadlessBackend::PresentToSystemWindow(uint32_t systemWindow, const PixelView& pixels,
                                                     int x, int y) {
  if (systemWindow == 0) return SystemPresent::kNoWindow;
  if (!systemWindows_.count(systemWindow)) return SystemPresent::kRefused;
  if (!pixels.pixels || pixels.width < 1 || pixels.height < 1) return SystemPresent::kEmpty;
  SystemWindowPresent shown{systemWindow, x, y, pixels.width, pixels.height, {}};
  shown.pixels.reserve(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  for (int row = 0; row < pixels.height; ++row) {
    // Rows are packed without the source's stride, so row n of the stored copy starts at n times
    // the width.
    const uint32_t* line = pixels.pixels + static_cast<ptrdiff_t>(row) * pixels.stride;
    shown.pixels.insert(shown.pixels.end(), line, line + pixels.width);
  }
  systemPresents_.push_back(std::move(shown));
  return SystemPresent::kShown;
}

}  // namespace plat
