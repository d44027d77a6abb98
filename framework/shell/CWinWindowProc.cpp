// The window procedure: every window's messages become window operations, and what nobody
// handles gets the system's default treatment.
#include <utility>

#include "framework/shell/CAppWin.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CManipulationProcessor.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CShortcutManagerBase.h"
#include "framework/shell/CSyncEventHandlerRTS.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/PenState.h"
#include "platform/Backend.h"
#include "platform/Input.h"
#include "platform/PenDevice.h"

namespace {

// Key codes the windows hand to OnKey for keys without a character.
constexpr uint32_t kKeyLeft = 0xFFFFFF00u;
constexpr uint32_t kKeyRight = 0xFFFFFF01u;
constexpr uint32_t kKeyUp = 0xFFFFFF02u;
constexpr uint32_t kKeyDown = 0xFFFFFF03u;
constexpr uint32_t kKeyHome = 0xFFFFFF04u;
constexpr uint32_t kKeyEnd = 0xFFFFFF05u;
constexpr uint32_t kKeyPageUp = 0xFFFFFF06u;
constexpr uint32_t kKeyPageDown = 0xFFFFFF07u;
// The F keys run on from here in order: F5 is 0xFFFFFF08 + 4 = 0xFFFFFF0C. Nothing else may use
// the codes up to F20 at 0xFFFFFF1B.
constexpr uint32_t kKeyF1 = 0xFFFFFF08u;
constexpr uint32_t kKeyDelete = 127;
constexpr uint32_t kKeyEscape = 27;
// Scroll gestures arrive as the F17 to F20 codes.
constexpr uint32_t kKeyF17 = kKeyF1 + 16;
constexpr uint32_t kKeyF19 = kKeyF1 + 18;

// The answer to a menu character: 1 in the high word closes the menu.
constexpr int64_t kMenuCharClose = 0x10000;

// Asks the application for a modifier key's state; without an application every modifier counts as
// up.
uint32_t AppKey(uint32_t (CAppBase::*query)()) {
  CAppBase* app = GetApp();
  return app != nullptr ? (app->*query)() : 0;
}

IPoint MessagePoint(const plat::Message& m) { return IPoint{plat::PointX(m.l), plat::PointY(m.l)}; }

CTabletManager* Tablet() {
  CAppBase* app = GetApp();
  return app != nullptr ? app->GetTabletManager() : nullptr;
}

// Null both when the window has no attachment and when its attachment has no handler, so callers
// test one pointer.
CSyncEventHandlerRTS* ContactHandler(const CWindowBase* window) {
  StylusAttachment* attachment = FindStylusAttachment(window);
  return attachment != nullptr ? attachment->handler : nullptr;
}

// One pen-down notification that the press itself stands for.
void DropQueuedPenDown() {
  // Window 0 sets no window filter, and the final true takes the message off the queue. At most
  // one goes, so a further pen-down still arrives.
  plat::Message m;
  if (plat::ActiveBackend() != nullptr)
    plat::ActiveBackend()->PeekMessage(m, 0, plat::msg::PenDown, plat::msg::PenDown, true);
}

}  // namespace

// Looks in three steps, each only while code is still 0: keys without a character, then F1 to F20,
// then Ctrl and Alt combinations. A plain letter ends with 0 and sends nothing here; it reaches
// OnKey through its Char message instead.
void CWinWindow::TranslateKeyDown(uint32_t virtualKey) {
  using namespace plat::vk;
  uint32_t code = 0;
  switch (virtualKey) {
    case Prior:
      code = kKeyPageUp;
      break;
    case Next:
      code = kKeyPageDown;
      break;
    case End:
      code = kKeyEnd;
      break;
    case Home:
      code = kKeyHome;
      break;
    case Left:
      code = kKeyLeft;
      break;
    case Up:
      code = kKeyUp;
      break;
    case Right:
      code = kKeyRight;
      break;
    case Down:
      code = kKeyDown;
      break;
    case Delete:
      code = kKeyDelete;
      break;
    default:
      break;
  }
  if (code == 0 && virtualKey >= F1 && virtualKey <= F20) {
    // Alt+F4 closes the open pop-up rather than the window.
    if (virtualKey == F4 && root_ != nullptr && TopPopup() != nullptr &&
        AppKey(&CAppBase::IsAltDown) != 0) {
      code = kKeyEscape;
    } else {
      // With F1 as the base, F3 gives 0xFFFFFF08 + 2 = 0xFFFFFF0A.
      code = kKeyF1 + (virtualKey - F1);
    }
  }
  if (code == 0) {
    // Ctrl is tested before Alt, so with both held only the combinations listed here produce a
    // code. The Ctrl key's own press is kept out of this branch.
    if (AppKey(&CAppBase::IsControlDown) != 0 && virtualKey != Control) {
      // The Ctrl combinations that zoom and switch tools arrive as characters.
      if (virtualKey == Add) code = u'+';
      if (virtualKey == OemPlus) code = AppKey(&CAppBase::IsShiftDown) != 0 ? u'+' : u'=';
      if (virtualKey == OemMinus) code = u'-';
      if (virtualKey == Oem3) code = u'`';
      // The virtual codes of the digits and Tab equal their character codes, so they pass
      // unchanged.
      if ((virtualKey >= u'0' && virtualKey <= u'9') || virtualKey == Tab) code = virtualKey;
    } else if (virtualKey != Menu && AppKey(&CAppBase::IsAltDown) != 0 &&
               !(virtualKey >= Numpad0 && virtualKey <= plat::vk::Add)) {
      // The keypad range is left out because the system composes a character from digits typed on
      // the keypad while Alt is held; passing them on as well would type them twice.
      code = virtualKey;  // Alt combinations pass as their key
    }
  }
  if (code != 0) OnKey(code);
}

void CWinWindow::OnDropFiles(const plat::Message& message) {
  // A missing payload and one of another type both give null here, and the message is then
  // ignored.
  const auto* files = dynamic_cast<const plat::DroppedFiles*>(message.payload.get());
  CAppBase* app = GetApp();
  if (files == nullptr || app == nullptr) return;
  gCArray<gCString> paths;
  for (const std::string& path : files->paths) {
    // The condition below does the work: it converts the path and then adds it. An empty path, or
    // one that fails either step, is skipped and the rest still open.
    gCString name;
    // Names of any length are taken whole: a shortened path would name another file.
    if (path.empty() || name.AssignUtf8(path.data(), static_cast<int64_t>(path.size())) != 0 ||
        paths.Add(name) != 0)
      continue;
  }
  if (paths.Count() > 0)
    (void)app->OpenFiles(std::move(paths));  // a message has no one to answer; the opener reports
}

// Close destroys the window at once, so whoever may refuse must be asked before the message gets
// here. WindowProc does that.
int64_t CWinWindow::DefaultWindowProc(const plat::Message& message) {
  switch (message.id) {
    case plat::msg::Close:
      Destroy();
      return 0;
    case plat::msg::SysKeyDown:
      // Goes back through WindowProc instead of calling Destroy, so that Alt+F4 puts the same
      // question to the application as any other close request.
      if (message.w == plat::vk::F4 && plat::ActiveBackend() != nullptr &&
          plat::ActiveBackend()->IsKeyDown(plat::vk::Menu))
        return WindowProc(plat::Message{handle_, plat::msg::Close, 0, 0, nullptr});
      return 0;
    case plat::msg::SetCursor:
      // The class cursor.
      if (plat::ActiveBackend() != nullptr)
        plat::ActiveBackend()->SetCursorShape(plat::CursorShape::Arrow);
      return 0;
    default:
      return 0;
  }
}

int64_t CWinWindow::OnActivation(const plat::Message& message) {
  if (CTabletManager* tablet = Tablet())
    tablet->OnActivate(message.w != 0 ? 1 : 0, static_cast<uint64_t>(message.l));
  // Cleared first and set again below only if the activation stays within the program. Going from
  // a palette to the main window sends w = 0 with the main window's handle in l, which FromHandle
  // finds, so the flag ends as 1; a handle that is not ours leaves it 0.
  SetApplicationActive(0);
  const auto other = static_cast<plat::WindowId>(message.l);
  // Activation that moves between the program's own windows keeps the program active.
  if (message.w != 0 || (other != 0 && FromHandle(other) != nullptr)) {
    SetApplicationActive(1);
    // A space bar held while switching windows is released.
    if (plat::ActiveBackend() != nullptr) {
      plat::ActiveBackend()->SynthesizeKeyUp(plat::vk::Space, 0x39);
      plat::ActiveBackend()->SynthesizeKeyUp(plat::vk::Space, 0x29);
    }
  }
  // The window manager shows every frame of the program active or inactive together.
  return 1;
}

// The shortcut manager's handled flag links the messages of one keystroke: when a shortcut has
// taken the key down, the first Char or KeyUp that finds the flag set clears it and goes no
// further.
int64_t CWinWindow::OnKeyMessage(const plat::Message& message) {
  CAppBase* app = GetApp();
  CShortcutManagerBase* shortcuts = app != nullptr ? app->GetShortcutManager() : nullptr;
  const auto key = static_cast<uint32_t>(message.w);
  switch (message.id) {
    case plat::msg::KeyDown:
      // Bit 30 of l tells whether the key was already down before this message, which marks an
      // auto-repeat.
      if (app != nullptr) app->SetLastKeyRepeated(((message.l >> 30) & 1) != 0 ? 1 : 0);
      // While a field takes typing, shortcuts are not consulted. Clearing the flag matters too:
      // one left set by an earlier shortcut would swallow the character that follows this key
      // down.
      if (HoldsTyping()) {
        // The field being typed in takes the key, Tab and Return included.
        if (shortcuts != nullptr) shortcuts->SetHandled(0);
        TranslateKeyDown(key);
      } else if (shortcuts == nullptr || shortcuts->ProcessKey(key) != 2) {
        TranslateKeyDown(key);
      }
      // Comes after the key is handled, because the key itself may have ended the typing, as
      // Return can.
      HandBackKeyboard();
      return 0;
    case plat::msg::KeyUp:
      if (shortcuts != nullptr && shortcuts->GetHandled() != 0) {
        shortcuts->SetHandled(0);
      } else {
        OnKeyUp(key);
      }
      return 0;
    case plat::msg::Char:
      if (app != nullptr)
        app->SetLastCharExtended((message.l & plat::kExtendedKeyBit) != 0 ? 1 : 0);
      if (shortcuts != nullptr && shortcuts->GetHandled() != 0) {
        shortcuts->SetHandled(0);
      } else {
        // The mask keeps characters at or below 0xFFFF, clear of the special key codes that start
        // at 0xFFFFFF00.
        OnKey(key & 0xFFFF);
      }
      HandBackKeyboard();
      return 0;
    default:  // system key down
      // The order decides who gets a system key: a shortcut first, then a window that handles
      // system keys itself, then an open pop-up for F4, and last the default treatment. A window
      // with handlesSystemKeys_ set therefore never reaches the default close on Alt+F4.
      if (shortcuts != nullptr && shortcuts->ProcessKey(key) == 2) return 0;
      if (handlesSystemKeys_ != 0) {
        TranslateKeyDown(key);
        return 0;
      }
      if (root_ != nullptr && TopPopup() != nullptr && (key & 0xFFFF) == plat::vk::F4) {
        OnKey(kKeyEscape);
        return 0;
      }
      return DefaultWindowProc(message);
  }
}

// Offers one wheel step to the other windows in list order and, if none takes it, to the main
// window. It does not matter which window received the message.
void CWinWindow::RouteWheel(const plat::Message& message) {
  CWindowBase* main = GetMainWindow();
  if (main == nullptr) return;
  // One notch away from the user is -120. Notches queued behind this one are dropped.
  const int32_t delta = -plat::WheelDelta(message.w);
  plat::Message later;
  while (plat::ActiveBackend() != nullptr &&
         plat::ActiveBackend()->PeekMessage(later, handle_, plat::msg::MouseWheel,
                                            plat::msg::MouseWheel, true)) {
  }
  const IPoint screen = MessagePoint(message);
  const IPoint step{0, delta};
  // The other windows first: a palette whose widgets take the wheel keeps it.
  for (int32_t i = 0; i < WindowCount(); ++i) {
    // The main window is passed over here because it gets its turn last.
    auto* window = dynamic_cast<CWinWindow*>(WindowAt(i));
    if (window == nullptr || window == main) continue;
    IRect frame;
    window->GetWindowRect(frame);
    uint32_t handled = 0;
    // The position is measured from the window's outer frame: a pointer at (500, 300) over a frame
    // starting at (400, 250) gives (100, 50). OnMouseWheel sets handled only when a widget took
    // the step, and otherwise leaves it at 0.
    window->OnMouseWheel(step, PointSubtract(screen, IPoint{frame.left, frame.top}), handled);
    if (handled != 0) return;
  }
  // For the main window the position counts from its client area, not from its frame.
  IPoint origin;
  main->ClientToScreen(origin);
  uint32_t handled = 0;
  main->OnMouseWheel(step, PointSubtract(screen, origin), handled);
}

int64_t CWinWindow::OnPointerMessage(const plat::Message& message) {
  const IPoint point = MessagePoint(message);
  switch (message.id) {
    case plat::msg::MouseMove:
      OnMouseMove(point);
      break;
    case plat::msg::LButtonDown:
      if (TouchGestureOwnsPointer()) break;
      // Taken before the press is handled, so that a window shown by the press or by the release
      // counts as opened by this click.
      showCountAtPress_ = ShowCount();
      OnLButtonDown(point);
      DropQueuedPenDown();
      break;
    case plat::msg::LButtonUp: {
      // The handler may end this window: afterwards it is reached again through its handle.
      const plat::WindowId self = handle_;
      // Asked before the gesture is ended below; the other way round, the release that closes a
      // touch gesture would pass as a click.
      if (!TouchGestureOwnsPointer()) {
        OnLButtonUp(point);
        DropQueuedPenDown();
      }
      // From here on only self and alive are used, no members of this object, since alive is null
      // when the handler took the window down.
      CWinWindow* alive = FromHandle(self);
      if (alive != nullptr) {
        if (CSyncEventHandlerRTS* handler = ContactHandler(alive)) handler->EndGesture();
        if (alive->sink_ != nullptr) alive->sink_->ClearGestureUnderWay();
      }
      // Palette windows never keep the activation after a click, but a window the click
      // opened (a prompt waiting for its text) keeps the keyboard it was given, and one whose
      // field the click put in typing takes it.
      auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
      const uint32_t atPress = alive != nullptr ? alive->showCountAtPress_ : kNoPressSeen;
      // Reset so that a later release without its own press is not compared with an old count.
      if (alive != nullptr) alive->showCountAtPress_ = kNoPressSeen;
      // This click left a field of the window in typing, so the window keeps or takes the
      // keyboard, and the break skips handing it to the main window.
      if (alive != nullptr && alive->HoldsTyping() && plat::ActiveBackend() != nullptr) {
        if (plat::ActiveBackend()->FocusedWindow() != self)
          plat::ActiveBackend()->FocusWindow(self);
        // Marks the keyboard as borrowed, which is what HandBackKeyboard looks for. The main
        // window has nobody to give it back to.
        if (alive != main) alive->keyboardForTyping_ = 1;
        break;
      }
      // A field typed in elsewhere that the click ended gives the keyboard back.
      for (int32_t i = 0; i < WindowCount(); ++i)
        if (auto* window = dynamic_cast<CWinWindow*>(WindowAt(i))) window->HandBackKeyboard();
      // If the count was 7 at the press and is 8 now, the click showed a window, and the last one
      // shown is looked up. With equal counts, or no press seen, there is none.
      CWinWindow* opened = atPress != kNoPressSeen && ShowCount() != atPress
                               ? FromHandle(LastShownWindow())
                               : nullptr;
      // An opened window counts only if it is still visible and is neither the clicked window nor
      // the main one.
      const bool keepOpened =
          opened != nullptr && opened != alive && opened != main && opened->IsVisible() != 0;
      if (!keepOpened && main != nullptr && main->handle_ != 0 && main->handle_ != self &&
          plat::ActiveBackend() != nullptr)
        plat::ActiveBackend()->FocusWindow(main->handle_);
      break;
    }
    case plat::msg::RButtonDown:
      OnRButtonDown(point);
      break;
    case plat::msg::RButtonUp:
      OnRButtonUp(point);
      break;
    case plat::msg::MButtonDown:
      OnMButtonDown(point);
      break;
    case plat::msg::MButtonUp:
      OnMButtonUp(point);
      break;
    case plat::msg::MouseWheel:
      RouteWheel(message);
      break;
    default:
      return DefaultWindowProc(message);
  }
  return 0;
}

bool CWinWindow::HoldsTyping() const { return root_ != nullptr && root_->HoldsTyping() != 0; }

void CWinWindow::HandBackKeyboard() {
  // Does nothing unless the window borrowed the keyboard and its typing has ended, so it can be
  // called after any key or click.
  if (keyboardForTyping_ == 0 || HoldsTyping()) return;
  keyboardForTyping_ = 0;
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  plat::Backend* backend = plat::ActiveBackend();
  if (main == nullptr || main == this || main->handle_ == 0 || backend == nullptr) return;
  // If the focus has moved elsewhere in the meantime it stays there; only a window that still has
  // it passes it on.
  if (backend->FocusedWindow() == handle_) backend->FocusWindow(main->handle_);
}

// Two sources can own the pointer: the two-finger gesture reported by the sink and a gesture
// followed by the contact handler. With touch off in the pen state neither is asked.
bool CWinWindow::TouchGestureOwnsPointer() {
  if (PenValues().touch == 0) return false;
  if (sink_ != nullptr && sink_->IsGestureUnderWay() != 0) return true;
  CSyncEventHandlerRTS* handler = ContactHandler(this);
  return handler != nullptr && handler->IsGestureActive() != 0;
}

int64_t CWinWindow::OnPenMessage(const plat::Message& message) {
  CTabletManager* tablet = Tablet();
  if (tablet == nullptr) return DefaultWindowProc(message);
  const auto serial = static_cast<uint32_t>(message.w);
  const auto context = static_cast<uint64_t>(message.l);
  switch (message.id) {
    case plat::msg::TabletPacket:
      tablet->ReadWintabPacket(serial, context);
      break;
    case plat::msg::TabletProximity:
      // The message names the tool, as a packet would: a new one is reported once.
      if (const uint32_t cursor = plat::ProximityCursor(message.l)) tablet->TakeCursor(cursor);
      tablet->OnWintabProximity(plat::ProximityEntering(message.l) ? 1 : 0);
      break;
    case plat::msg::TabletInfoChange:
      tablet->OnWintabInfoChange();
      break;
    default:  // cursor change
      // A cursor change reads its packet first and then counts as the pen entering.
      tablet->ReadWintabPacket(serial, context);
      tablet->OnWintabProximity(1);
      break;
  }
  return DefaultWindowProc(message);
}

int64_t CWinWindow::OnTouchMessage(const plat::Message& message) {
  const auto* touches = dynamic_cast<const plat::TouchContacts*>(message.payload.get());
  if (touches == nullptr) return DefaultWindowProc(message);
  // The contact handler sees every contact, as the stylus service would hand them to it.
  if (CSyncEventHandlerRTS* handler = ContactHandler(this)) handler->OnTouch(*touches);
  if (PenValues().touch != 0 && sink_ != nullptr && processor_ != nullptr) {
    // The number of contacts is set before any of them is processed. The kinds are bits, so one
    // contact can lead to more than one call below, in the order down, up, move.
    sink_->SetTouchCount(static_cast<int32_t>(touches->contacts.size()));
    for (const plat::TouchContacts::Contact& c : touches->contacts) {
      if (c.kind & plat::TouchContacts::Down) processor_->ProcessDown(c.id, c.x, c.y);
      if (c.kind & plat::TouchContacts::Up) processor_->ProcessUp(c.id, c.x, c.y);
      if (c.kind & plat::TouchContacts::Move) processor_->ProcessMove(c.id, c.x, c.y);
    }
  }
  return DefaultWindowProc(message);
}

// Sorts each message to its handler. Rows that return directly have settled the message; the
// others go on to DefaultWindowProc, which answers 0 for whatever it does not know.
int64_t CWinWindow::WindowProc(const plat::Message& message) {
  CAppBase* app = GetApp();
  switch (message.id) {
    case plat::msg::Destroy:
      // Only the main window's end stops the program; other windows come and go without it.
      if (GetMainWindow() == this) {
        if (app != nullptr) app->ClearRunningFlag();
        if (plat::ActiveBackend() != nullptr) plat::ActiveBackend()->Queue().PostQuit(0);
      }
      return 0;
    case plat::msg::Size: {
      const int32_t width = plat::SizeWidth(message.l);
      const int32_t height = plat::SizeHeight(message.l);
      // A maximised size that differs from the window's own is replaced by a full-screen
      // placement; one that already matches goes to SetSize like any other.
      if (message.w == plat::msg::SizeMaximized && (width != width_ || height != height_)) {
        FPoint keep{-1.0f, -1.0f};
        (void)SetPlacement(kPlaceFullScreen, keep, nullptr,
                           1);  // a window that cannot be placed keeps its place
      } else {
        // SetSize ignores widths below 8, so the root keeps its size and buffer while the window
        // is minimised.
        if (message.w == plat::msg::SizeMinimized) SetApplicationActive(0);
        SetSize(width, height);
      }
      // The class redraws the whole window when its size changes.
      if (plat::ActiveBackend() != nullptr && handle_ != 0)
        plat::ActiveBackend()->InvalidateWindow(handle_);
      return 0;
    }
    case plat::msg::Paint:
      Paint();
      return 0;
    case plat::msg::Close:
      // Destroying is the default; the application may keep the window open.
      if (app != nullptr && app->OnCloseRequest() != 2) return 0;
      // Told before the default treatment destroys the window, so the main window still exists
      // during the call.
      if (app != nullptr && GetMainWindow() == this) app->OnMainWindowClosing();
      return DefaultWindowProc(message);
    case plat::msg::QueryEndSession:
    case plat::msg::EraseBackground:
      // 1 agrees to the end of the session, and for the background it says that erasing is done,
      // which leaves all drawing to Paint.
      return 1;
    case plat::msg::EndSession:
      if (app != nullptr)
        (void)app->OnEndSession(static_cast<uint32_t>(message.l));  // the session is ending
      return 1;
    case plat::msg::SettingChange: {
      const auto* setting = dynamic_cast<const plat::SettingName*>(message.payload.get());
      auto* win = dynamic_cast<CAppWin*>(app);
      if (setting != nullptr && win != nullptr && setting->name == "ConvertibleSlateMode")
        win->OnSlateModeChanged(
            plat::ActiveBackend() != nullptr && plat::ActiveBackend()->SlateMode() ? 1 : 0);
      return DefaultWindowProc(message);
    }
    case plat::msg::ActivateApp:
      // Starts the time that OnLButtonDown checks: on guarded widgets a press 40 ms after
      // activation is dropped, one after 150 ms goes through.
      if (app != nullptr) app->GetAppTimer().Start();
      return DefaultWindowProc(message);
    case plat::msg::SetCursor: {
      // 0 leaves the arrow to the default treatment, 1 to 5 are the backend's own shapes and 6 is
      // the application's cursor. A higher value answers 1 and leaves the cursor as it is.
      const uint32_t shape = app != nullptr ? app->GetCursorShape() : 0;
      if (shape == 0) return DefaultWindowProc(message);
      if (shape <= 5 && plat::ActiveBackend() != nullptr) {
        plat::ActiveBackend()->SetCursorShape(static_cast<plat::CursorShape>(shape));
      } else if (shape == 6) {
        app->ApplyCustomCursor();
      }
      return 1;
    }
    case plat::msg::GetMinMaxInfo:
      if (minMaxNotify_ != 0) {
        // Cleared before the call, so the root is told once per request even if the call brings
        // another such message.
        minMaxNotify_ = 0;
        if (root_ != nullptr) root_->OnMinMaxInfo();
      }
      return DefaultWindowProc(message);
    case plat::msg::DisplayChange:
      // A minimised window is not placed anew when the display changes.
      if (plat::ActiveBackend() != nullptr && handle_ != 0 &&
          !plat::ActiveBackend()->IsMinimized(handle_)) {
        FPoint keep{-1.0f, -1.0f};
        (void)SetPlacement(fullScreen_ != 0 ? kPlaceFullScreen : 0, keep, nullptr,
                           1);  // a window that cannot be placed keeps its place
      }
      return DefaultWindowProc(message);
    case plat::msg::NcDestroy:
      // This can delete the object, so nothing after it may touch a member.
      OnNcDestroy();
      return 0;
    case plat::msg::NcActivate:
      return OnActivation(message);
    case plat::msg::KeyDown:
    case plat::msg::KeyUp:
    case plat::msg::Char:
    case plat::msg::SysKeyDown:
      return OnKeyMessage(message);
    case plat::msg::Command:
      return 0;
    case plat::msg::HScroll:
      // A nonzero w gives F17 and zero gives F18; the vertical row does the same with F19 and F20.
      OnKey(message.w != 0 ? kKeyF17 : kKeyF17 + 1);
      return DefaultWindowProc(message);
    case plat::msg::VScroll:
      OnKey(message.w != 0 ? kKeyF19 : kKeyF19 + 1);
      return DefaultWindowProc(message);
    case plat::msg::MenuChar:
      return kMenuCharClose;
    case plat::msg::UninitMenuPopup:
      if (app != nullptr) {
        app->OnPopupMenuClosed();
        // Restarts the same 100 ms guard, so the click that closed the menu does not also press a
        // guarded widget beneath it.
        app->GetAppTimer().Start();
      }
      return DefaultWindowProc(message);
    case plat::msg::MouseMove:
    case plat::msg::LButtonDown:
    case plat::msg::LButtonUp:
    case plat::msg::RButtonDown:
    case plat::msg::RButtonUp:
    case plat::msg::MButtonDown:
    case plat::msg::MButtonUp:
    case plat::msg::MouseWheel:
      return OnPointerMessage(message);
    case plat::msg::DropFiles:
      OnDropFiles(message);
      return 0;
    case plat::msg::Touch:
      return OnTouchMessage(message);
    case plat::msg::TabletPacket:
    case plat::msg::TabletProximity:
    case plat::msg::TabletInfoChange:
    case plat::msg::TabletCursorChange:
      return OnPenMessage(message);
    default:
      return DefaultWindowProc(message);
  }
}
