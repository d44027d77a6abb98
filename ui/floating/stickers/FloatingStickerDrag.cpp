// Dragging a sticker off the floating sheet: the peel as it leaves, the window that carries it
// under the pointer (a picture on the main window's backdrop where the window system places
// windows itself), and the drop on the canvas.
#include <algorithm>
#include <cmath>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidgetWatch.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "platform/Clock.h"
#include "ui/controls/CKV2Button.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"

namespace {

namespace fsd = floating_sheet_ids;

uint64_t DragPanePtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The point stays {0, 0} when there is no app object to ask.
IPoint DragPointer() {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

// The flap's colour moves 181/256 of the way towards a pale blue-grey, truncated.
uint32_t TintFlap(uint32_t pixel) {
  const uint32_t r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
  if (r == 200 && g == 200 && b == 224) return pixel;
  const auto toward = [](uint32_t c, int32_t target) {
    // The arithmetic is signed because a channel above its target has to move down. Red 0 gains
    // 200 * 181 / 256 = 141, while red 255 changes by -55 * 181 / 256 = -38 and ends at 217. The
    // result lies between the old value and the target, so it stays within 0 to 255 and cannot
    // spill into the neighbouring channel.
    const int32_t moved = (target - static_cast<int32_t>(c)) * 181 / 256;
    return static_cast<uint32_t>(static_cast<int32_t>(c) + moved);
  };
  return (pixel & 0xFF000000u) | toward(r, 200) << 16 | toward(g, 200) << 8 | toward(b, 224);
}

// Straight-alpha over, on alphas scaled to 16 bits.
uint32_t Over(uint32_t flap, uint32_t under) {
  const uint32_t fa = flap >> 24;
  // An empty flap pixel leaves here, which also keeps outA above zero for the divisions further
  // down.
  if (fa == 0) return under;
  if (fa == 255 || (under >> 24) == 0) return flap;
  // Multiplying by 257 maps 255 exactly onto 65535. The product in the next line then peaks below
  // 65535 * 65535 = 4294836225, which still fits 32 unsigned bits. A flap alpha of 128 over an
  // opaque pixel gives sa 32896, keep 32639 and outA 65535, so the result is opaque again.
  const uint32_t sa = fa * 257, da = (under >> 24) * 257;
  const uint32_t keep = da * (65535 - sa) / 65535;  // what shows of the pixel beneath
  const uint32_t outA = sa + keep;
  if ((flap & 0xFFFFFFu) == (under & 0xFFFFFFu)) return (outA / 257) << 24 | (flap & 0xFFFFFFu);
  const auto mix = [&](int shift) {
    const uint32_t s = flap >> shift & 0xFF, d = under >> shift & 0xFF;
    // Each colour is weighted by the share of the final alpha it contributes; adding outA / 2
    // before dividing rounds to nearest instead of down.
    return ((s * sa + d * keep + outA / 2) / outA) << shift;
  };
  return (outA / 257) << 24 | mix(16) | mix(8) | mix(0);
}

// Shared between DragStickerOut, which fills in pressed, and StepUntilMoved, which updates last on
// each step of the wait.
struct StartDrag {
  IPoint pressed{};
  IPoint last{};
};

// Asks to go on while the pointer is less than kDragStart from where it was pressed, measured in a
// straight line. Returning false ends the wait, and DragStickerOut goes on only if it ended as
// kStopped.
bool StepUntilMoved(void* context) {
  auto* drag = static_cast<StartDrag*>(context);
  drag->last = DragPointer();
  const float dx = static_cast<float>(drag->last.x - drag->pressed.x);
  const float dy = static_cast<float>(drag->last.y - drag->pressed.y);
  return std::sqrt(dx * dx + dy * dy) < static_cast<float>(fsd::kDragStart);
}

// What carries the sticker: a window of its own, or a picture on the main window's backdrop.
struct CarryDrag {
  // DragStickerOut tries either window or carrier, never both, and either may come back null. The
  // root and the watch serve the carrier, which is a child of the main window's widget tree and
  // can disappear with it during the drag.
  CPaletteWindow* window = nullptr;
  CImWidget* carrier = nullptr;
  CWidget* root = nullptr;
  const CWidgetWatch* carrierWatch = nullptr;
  IPoint size{};
  IPoint last{};
};

// Moves whichever carrier exists and keeps the pointer position in last, which becomes the drop
// point. It never asks to stop, so the end of the drag is decided inside RunHeldPress.
bool StepCarry(void* context) {
  auto* drag = static_cast<CarryDrag*>(context);
  drag->last = DragPointer();
  // The sticker is centred under the pointer by subtracting half its size, so a width of 101 with
  // the pointer at 500 puts the left edge at 450.
  const IPoint corner{drag->last.x - drag->size.x / 2, drag->last.y - drag->size.y / 2};
  if (drag->window != nullptr) (void)drag->window->SetPosition(corner.x, corner.y, 1);
  if (drag->carrier != nullptr && drag->carrierWatch->Alive()) {
    // The conversion works in place, so it gets a copy of the corner.
    IPoint at = corner;
    drag->root->WindowToLocal(at);
    (void)drag->carrier->SetPosition(at.x, at.y, 1);
  }
  return true;
}

// Null when there is no main window or its root is not a CWidget; MakeBackdropCarrier accepts that
// null and gives up.
CWidget* MainBackdropRoot() {
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? dynamic_cast<CWidget*>(main->GetRootWidget()) : nullptr;
}

// The dragged sticker as a picture in front of everything on the main window's backdrop,
// centred on the screen point; it takes no input. Null when it cannot be made.
CImWidget* MakeBackdropCarrier(CWidget* root, CImage* image, IPoint centre) {
  if (root == nullptr || image == nullptr) return nullptr;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  auto* carrier = new CImWidget();
  if (carrier == nullptr) return nullptr;
  IPoint at{centre.x - w / 2, centre.y - h / 2};
  root->WindowToLocal(at);
  carrier->ClearEventMask(~0u);
  carrier->SetClickThreshold(0);  // never the widget under the pointer
  // Adding to the root comes last, so on failure of any earlier step the carrier has no parent yet
  // and is deleted here. Once added, it belongs to the root and has to be removed through
  // DeleteChild, as DragStickerOut does.
  if (carrier->SetSize(w, h, 0) != kStatusOk || carrier->SetPosition(at.x, at.y, 0) != kStatusOk ||
      carrier->PrepareImage() != kStatusOk || carrier->GetImage() == nullptr ||
      ConvertImage(carrier->GetImage(), image) != kStatusOk ||
      root->AddChild(carrier, 0) != kStatusOk) {
    delete carrier;
    return nullptr;
  }
  carrier->SetVisible(1, 1);
  return carrier;
}

}  // namespace

// A session that places windows itself (native Wayland) would leave a carrying window wherever
// it chose, not under the pointer, and a sheet's window wherever it liked.
bool CKV3FloatingStickerSheet::WindowsArePlaced() {
  const plat::Backend* backend = plat::ActiveBackend();
  // With no active backend, windows are taken as placeable, so only a backend that says otherwise
  // leads to the picture on the backdrop.
  return backend == nullptr || backend->CanPlaceWindows();
}

// Draws one frame of the peel into a square, with the sticker aligned to the square's bottom right
// corner. The fold is the diagonal x + y = c, which moves from that corner towards the top left as
// p grows. Pixels beyond it are cleared, and the lifted part is mirrored back across it as the
// flap. If either picture cannot be locked, the frame is skipped.
void CKV3FloatingStickerSheet::DrawPeelFrame(CImage* peel, const CImage* sticker, int32_t p) {
  if (peel == nullptr || sticker == nullptr) return;
  CImNav out(peel);
  CImNav in(const_cast<CImage*>(sticker));
  if (!out.IsLocked() || !in.IsLocked()) return;
  const int32_t s = out.GetWidth(), w = in.GetWidth(), h = in.GetHeight();
  const int32_t ox = s - w, oy = out.GetHeight() - h;
  // At p = 0, c is 2s - 1, one more than the largest x + y in a square of side s, so the sticker
  // is still whole. At p = s the fold reaches the diagonal through the other two corners.
  const int32_t c = 2 * s - 1 - p;
  const auto at = [&](int32_t x, int32_t y) -> uint32_t {
    const int32_t sx = x - ox, sy = y - oy;
    // Positions outside the sticker read as transparent, which covers the margin of a sticker that
    // is not square and flap lookups that land beyond its edges.
    if (sx < 0 || sy < 0 || sx >= w || sy >= h) return 0;
    return in.Row(sy)[sx];
  };
  for (int32_t y = 0; y < out.GetHeight(); ++y)
    for (int32_t x = 0; x < s; ++x) {
      uint32_t pixel = x + y > c ? 0u : at(x, y);
      if (x + y <= c) {
        // Looks up the lifted pixel that now lies over this one. With s = 100 and p = 20, c is
        // 179, and pixel (90, 85) takes its flap from (94, 91). That source has a sum of 185, so
        // it comes from beyond the fold, where the flat sticker has already been cleared.
        const uint32_t flap = at(c - y, c + 2 - x);
        if ((flap >> 24) != 0) pixel = Over(TintFlap(flap), pixel);
      }
      // Each pixel of the square is written, so nothing of the previous frame needs clearing
      // first.
      out.Row(y)[x] = pixel;
    }
}

// Runs the animation to its end before returning, on a temporary child of the area that reads the
// sticker's own image. The caller hides the sticker first, otherwise it would show through beneath
// the peel.
void CKV3FloatingStickerSheet::PlayPeel(CImWidget* sticker) {
  auto* area = dynamic_cast<CImWidget*>(area_);
  CImage* shown = sticker != nullptr ? sticker->GetImage() : nullptr;
  if (area == nullptr || shown == nullptr) return;
  const int32_t w = sticker->GetWidth(), h = sticker->GetHeight(), s = std::max(w, h);
  auto* peel = new CImWidget();
  (void)peel->SetSize(s, s, 0);
  // The square shares its bottom right corner with the sticker's box, matching the alignment
  // DrawPeelFrame draws with.
  const IRect& box = sticker->GetContentBounds();
  (void)peel->SetPosition(box.right - s, box.bottom - s, 0);
  if (peel->PrepareImage() != kStatusOk || peel->GetImage() == nullptr ||
      area->AddChild(peel, 0) != kStatusOk) {
    delete peel;
    return;
  }
  peel->BringToFront(0);
  // TickOnce runs the application while this function is still on the stack, so the pane may be
  // destroyed in the middle of the loop. The token is asked before area and peel are touched
  // again.
  CLifeToken alive(&life_);
  const uint32_t start = plat::MilliClock();
  CAppBase* app = GetApp();
  for (;;) {
    // Unsigned subtraction keeps the elapsed time right when the millisecond count wraps round.
    const uint32_t elapsed = plat::MilliClock() - start;
    if (elapsed >= fsd::kPeelMs) break;
    // The fold moves by s pixels in 280 ms: with a side of 140, 100 ms gives p = 50.
    DrawPeelFrame(peel->GetImage(), shown, static_cast<int32_t>(elapsed) * s / 280);
    peel->InvalidateContent(1);
    if (app == nullptr || app->TickOnce() != kStatusOk || !alive.Alive()) {
      if (alive.Alive()) (void)area->DeleteChild(peel, 1);
      return;
    }
  }
  (void)area->DeleteChild(peel, 1);
}

CPaletteWindow* CKV3FloatingStickerSheet::MakeDragWindow(CImage* image, IPoint centre) {
  if (image == nullptr) return nullptr;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  // Right and bottom are built from left and top plus the full size, so an odd size loses no
  // pixel: width 101 around 500 spans 450 to 551.
  IRect rect{centre.x - w / 2, centre.y - h / 2, centre.x - w / 2 + w, centre.y - h / 2 + h};
  auto* window = new CPaletteWindow();
  if (window->CreatePaletteWindow(rect, 0) == 0) return nullptr;  // it deleted itself
  auto* root = dynamic_cast<CWidget*>(window->GetRootWidget());
  auto* shown = new CImWidget();
  (void)shown->SetSize(w, h, 0);
  if (root == nullptr || shown->PrepareImage() != kStatusOk || shown->GetImage() == nullptr ||
      ConvertImage(shown->GetImage(), image) != kStatusOk ||
      root->AddChild(shown, 0) != kStatusOk) {
    // The picture is not yet a child of the window at this point, so it needs its own delete
    // besides the window's Destroy.
    delete shown;
    window->Destroy();
    return nullptr;
  }
  (void)window->Show(1);
  return window;
}

// Runs the whole drag, from waiting for movement to the drop, inside the press event. It returns 0
// when the press never became a drag or the sticker could not be drawn, and 2 once the sticker has
// begun to leave the sheet.
int64_t CKV3FloatingStickerSheet::DragStickerOut(CKV2Button* button) {
  CWidget* widget = button != nullptr ? button->GetWidget() : nullptr;
  if (widget == nullptr) return 0;
  CLifeToken alive(&life_);
  StartDrag start;
  start.pressed = start.last = DragPointer();
  HeldPress wait;
  wait.widget = widget;
  wait.entry = HeldPressEntry::kNone;
  // The wait is tied to the button's life, since the widget being pressed is the button's; the
  // carrying phase further down is tied to the pane's.
  wait.owner = &button->Life();
  wait.step = &StepUntilMoved;
  wait.context = &start;
  if (RunHeldPress(wait) != HeldPressEnd::kStopped || !alive.Alive()) return 0;
  const bool withShadow = ReadToggle() == 1.0f;
  const auto index = static_cast<int32_t>(widget->GetUserData(0));
  AppStateRecord saved;
  // Each return below this line has to call ResumeAppState with the same record, and a new exit
  // must do so too.
  SuspendAppState(saved);
  (void)ForwardToUI(fsd::kMsgSound, DragPanePtr(this), 5);
  CStickerSheet* sheet = FindSheet(GetStickerManager());
  PlacedSticker drawn;
  if (sheet != nullptr) {
    PlacedStickerState state;
    state.sheet = sheet;
    state.stickerIndex = index;
    const IPoint size = sheet->GetStickerSize();
    // The longer side of the sticker sets the size, capped at kMaxDragSide, so a large sticker is
    // carried as a smaller picture.
    state.baseSize = static_cast<float>(std::min(std::max(size.x, size.y), fsd::kMaxDragSide));
    state.shadowColour = withShadow ? 0xA0000000u : 0u;
    state.shadowBlur = 3.0f;
    state.shadowOffset = {2, 2};
    (void)drawn.SetState(state, 0);
  }
  // The sticker on the sheet has not been hidden yet, so only the application state needs
  // restoring.
  if (drawn.image == nullptr || !drawn.image->IsAllocated()) {
    ResumeAppState(saved);
    return 0;
  }
  widget->SetVisible(0, 1);
  if (auto* image = dynamic_cast<CImWidget*>(widget)) PlayPeel(image);
  if (!alive.Alive()) {
    ResumeAppState(saved);
    return 2;
  }
  CarryDrag carry;
  carry.size = {drawn.image->GetWidth(), drawn.image->GetHeight()};
  carry.last = DragPointer();
  if (WindowsArePlaced()) {
    carry.window = MakeDragWindow(drawn.image, carry.last);
  } else {
    carry.root = MainBackdropRoot();
    carry.carrier = MakeBackdropCarrier(carry.root, drawn.image, carry.last);
  }
  // Made before the hold begins, so that it notices the carrier going away while RunHeldPress is
  // running.
  const CWidgetWatch carrierWatch(carry.carrier);
  carry.carrierWatch = &carrierWatch;
  if (carry.window != nullptr || carry.carrier != nullptr) {
    (void)SendCommand(fsd::kCmdPanelSoloMode, CommandParameter::Value(1), this);
    HeldPress hold;
    hold.widget = widget;
    hold.entry = HeldPressEntry::kNone;
    hold.owner = &life_;
    hold.step = &StepCarry;
    hold.context = &carry;
    const HeldPressEnd end = RunHeldPress(hold);
    (void)SendCommand(fsd::kCmdPanelSoloMode, CommandParameter::Value(0), nullptr);
    if (carry.window != nullptr) carry.window->Destroy();
    if (carrierWatch.Alive()) (void)carry.root->DeleteChild(carry.carrier, 1);
    // Only a release drops the sticker. Any other end, or the loss of the pane, leaves without
    // placing anything.
    if (end != HeldPressEnd::kReleased || !alive.Alive()) {
      ResumeAppState(saved);
      return 2;
    }
    IPoint at = carry.last;
    if (CWindowBase* main = GetMainWindow())
      if (auto* root = dynamic_cast<CWidget*>(main->GetRootWidget())) root->WindowToLocal(at);
    // The array goes to the engine by address and is read back afterwards, so the view point is
    // replaced by the canvas point in place.
    float point[2] = {static_cast<float>(at.x), static_cast<float>(at.y)};
    (void)ForwardToEngineNoFlag(fsd::kMsgViewToCanvas, DragPanePtr(this), DragPanePtr(point));
    PlaceSticker(index, {RoundHalfAway(point[0]), RoundHalfAway(point[1])});
  }
  // PlaceSticker sends messages out of the pane, so its life is checked once more before its
  // widgets are used. This part is also reached when no carrier could be made, and the sticker
  // then simply reappears.
  if (alive.Alive()) {
    widget->SetVisible(1, 1);
    if (CPaletteWindow* own = GetPaletteWindow())
      (void)own->Show(1);
    else if (CWidget* transform = GetTransformWidget())
      transform->BringToFront(1);
  }
  ResumeAppState(saved);
  return 2;
}
