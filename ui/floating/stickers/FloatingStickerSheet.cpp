// The floating sticker sheet: its layout from the sheet, the cut background, the frame, its
// events, and placing a sticker through the engine.
#include <algorithm>
#include <cstring>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"
#include "ui/panes/ItemNames.h"

namespace {

namespace fsi = floating_sheet_ids;

uint64_t SheetPanePtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

int32_t HalfAway(float v) { return RoundHalfAway(v); }

}  // namespace

CKV3FloatingStickerSheet::CKV3FloatingStickerSheet() {
  paneId = fsi::kPane;
  destroyWhenClosed = 1;
}

// After a shutdown event these pointers are null and the array is empty, so nothing is deleted
// twice.
CKV3FloatingStickerSheet::~CKV3FloatingStickerSheet() {
  delete toggle_;
  toggle_ = nullptr;
  delete close_;
  close_ = nullptr;
  for (CKV2Button* button : buttons_) delete button;
  (void)buttons_.RemoveAll();
}

bool CKV3FloatingStickerSheet::ShowsSheet(const uint8_t sheetId[16]) const {
  // Compared as the two 64-bit words the id is kept in.
  uint64_t mine[2], theirs[2];
  // Copying into local words avoids reading the byte arrays through a pointer with the wrong
  // alignment.
  std::memcpy(mine, sheetId_, 16);
  std::memcpy(theirs, sheetId, 16);
  return mine[0] == theirs[0] && mine[1] == theirs[1];
}

// The engine writes the manager through the address passed to it; the result stays null if nothing
// answers, and callers have to check for that.
CStickerManager* CKV3FloatingStickerSheet::GetStickerManager() {
  CStickerManager* manager = nullptr;
  (void)ForwardToEngineNoFlag(fsi::kMsgManager, SheetPanePtr(this), SheetPanePtr(&manager));
  return manager;
}

// The pane keeps the sheet's id and not its pointer, so the sheet is looked up afresh for each
// drag and each placement.
CStickerSheet* CKV3FloatingStickerSheet::FindSheet(CStickerManager* manager) const {
  return manager != nullptr ? manager->FindSheet(sheetId_) : nullptr;
}

// Takes the sheet's pointer as the creation parameter. The title comes first because its height
// shifts everything below. The area must have its final size before the stickers are placed, as
// their positions are fractions of it, and the background can be cut only after each sticker has
// marked the coverage.
gCStatus CKV3FloatingStickerSheet::BuildContents(uint64_t creationParameter) {
  auto* sheet = reinterpret_cast<CStickerSheet*>(creationParameter);
  if (sheet == nullptr) return kStatusBadParameter;
  std::memcpy(sheetId_, sheet->GetId(), 16);
  name_ = !sheet->GetFileTitle().IsEmpty() ? sheet->GetFileTitle() : sheet->GetName();
  CWidget* root = GetRootWidget();
  area_ = root != nullptr ? root->FindChildById(fsi::kArea) : nullptr;
  auto* area = dynamic_cast<CImWidget*>(area_);
  if (area == nullptr) return kStatusResourceNotFound;
  area->SetLeftDownCallback(&CKV3Pane::HandleDragAndScale, this);
  CWidget* transform = GetTransformWidget();
  CWidget* title = transform != nullptr ? transform->FindChildById(kPaneTitleBarId) : nullptr;
  if (title != nullptr)
    if (CWidget* closeWidget = LoadWidget(fsi::kCloseButton)) {
      auto* button = new CKV2Button();
      button->SetWidget(closeWidget);
      button->SetOwner(this);
      button->SetControlId(fsi::kCloseButton);
      // If the title refuses the close widget, both objects are still owned here and are deleted.
      // Once it has been added the widget belongs to the title, so a failed Attach deletes only
      // the button.
      if (title->AddChild(closeWidget, 0) != kStatusOk) {
        delete closeWidget;
        delete button;
      } else if (button->Attach(0) != kStatusOk) {
        delete button;
      } else {
        close_ = button;
      }
    }
  (void)SetTitle(name_, 0);
  const int32_t titleHeight = title != nullptr ? title->GetHeight() : 0;
  const IPoint size = sheet->GetSheetSize();
  // A sheet without a size gives an empty rectangle and a scale of 0 instead of a division by
  // zero.
  const IRect fitted =
      size.x > 0 && size.y > 0
          ? FitRectCentred({0, 0, size.x, size.y}, {0, 0, fsi::kFitSide, fsi::kFitSide})
          : IRect{};
  const int32_t fw = fitted.right - fitted.left, fh = fitted.bottom - fitted.top;
  // The same factor scales each sticker. A sheet 1000 wide fitted to 250 gives k = 0.25, and a
  // sticker 90 wide becomes 22.5, rounded away from zero to 23.
  const float k = size.x > 0 ? static_cast<float>(fw) / static_cast<float>(size.x) : 0.0f;
  // The two extra pixels leave one on either side of the fitted sheet. A narrow sheet still gets a
  // pane kMinSide wide and is centred in it.
  const int32_t paneWidth = std::max(fw + 2, fsi::kMinSide);
  (void)Resize(paneWidth, std::max(fh + 55 + titleHeight, fsi::kMinSide), 0);
  // The area takes the fitted sheet below the title band; the toggle's band follows below it.
  const int32_t band = std::max(titleHeight, 30);
  (void)area->SetSize(fw, fh, 0);
  (void)area->SetPosition((paneWidth - fw) / 2, band, 0);
  if (CWidget* backdrop = root->FindChildById(fsi::kBackdrop)) {
    (void)backdrop->SetPosition(1, band + fh + 2, 0);
    (void)backdrop->SetWidth(paneWidth - 2, 0);
  }
  if (CWidget* holder = root->FindChildById(fsi::kShadowWidget))
    (void)holder->SetPosition(holder->GetPosition().x, band + fh + 8, 0);
  // The coverage is at least kMinSide in both directions, so it can be larger than the area; the
  // loops below limit themselves to the smaller of the two.
  const int32_t cw = std::max(fw, fsi::kMinSide), ch = std::max(fh, fsi::kMinSide);
  CImage16 coverage;
  if (coverage.Create(cw, ch) != kStatusOk || !coverage.IsAllocated()) return kStatusNoMemory;
  coverage.Clear();
  CImNav16 cover(&coverage);
  const IRect areaRect{0, 0, area->GetWidth(), area->GetHeight()};
  // The sticker's index i goes into its widget's user data, and dragging and clicking read it back
  // from there. Stickers that fail are skipped, so a position in buttons_ need not match a sticker
  // index.
  for (int32_t i = 0; i < sheet->GetStickerCount(); ++i) {
    CSticker* sticker = sheet->GetSticker(i);
    if (sticker == nullptr) continue;
    auto* widget = CImWidget::Create(fsi::kSticker, nullptr, nullptr);
    if (widget == nullptr) continue;
    if (area->AddChild(widget, 0) != kStatusOk) {
      delete widget;
      continue;
    }
    auto* button = new CKV2Button();
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(fsi::kSticker);
    // The widget already belongs to the area here, so it is removed through DeleteChild, whereas a
    // failed AddChild above leaves it to be deleted directly.
    if (button->Attach(0) != kStatusOk || buttons_.Add(button) != kStatusOk) {
      delete button;
      (void)area->DeleteChild(widget, 0);
      continue;
    }
    (void)widget->SetUserData(0, static_cast<uint64_t>(i));
    const IPoint own = sticker->GetSize();
    // At least one pixel is kept, so a tiny sticker on a strongly reduced sheet still has a widget
    // with a size.
    const int32_t w = std::max(1, HalfAway(static_cast<float>(own.x) * k));
    const int32_t h = std::max(1, HalfAway(static_cast<float>(own.y) * k));
    (void)widget->SetSize(w, h, 0);
    // The sheet position is the sticker's centre as a fraction of the sheet. At 0.25 in an area
    // 400 wide the centre is 100, and a widget 23 wide starts at 100 - 11 = 89.
    const FPoint at = sticker->GetSheetPosition();
    const int32_t cx = HalfAway(at.x * static_cast<float>(area->GetWidth()));
    const int32_t cy = HalfAway(at.y * static_cast<float>(area->GetHeight()));
    (void)widget->SetPosition(cx - w / 2, cy - h / 2, 0);
    if (widget->GetImage() == nullptr) (void)widget->PrepareImage();
    if (CImage* image = widget->GetImage()) (void)sheet->DrawThumbnail(image, i, true);
    (void)widget->Refresh(0);
    widget->SetClickThreshold(1);
    // The sticker's visible pixels mark the coverage under it.
    const IRect placed = widget->GetContentBounds();
    // A sticker may overhang the area, so the box is clipped before it is used to index the
    // coverage; the empty case is skipped just below.
    const IRect inside{std::max(placed.left, areaRect.left), std::max(placed.top, areaRect.top),
                       std::min(placed.right, areaRect.right),
                       std::min(placed.bottom, areaRect.bottom)};
    CImage* image = widget->GetImage();
    if (image == nullptr || !cover.IsLocked() || inside.right <= inside.left ||
        inside.bottom <= inside.top)
      continue;
    CImNav pixels(image);
    if (!pixels.IsLocked()) continue;
    for (int32_t y = inside.top; y < inside.bottom && y < ch; ++y)
      for (int32_t x = inside.left; x < inside.right && x < cw; ++x) {
        // Offsets are taken from the unclipped box, so the picture stays aligned where its left or
        // top was cut off: with placed.left at -5, column 0 reads picture column 5.
        const int32_t sx = x - placed.left, sy = y - placed.top;
        if (sx >= pixels.GetWidth() || sy >= pixels.GetHeight()) continue;
        // A pixel with any alpha at all marks the coverage fully. Marks are only ever set, so
        // overlapping stickers add up to one shape.
        if ((pixels.Row(sy)[sx] >> 24) != 0) cover.Row(y)[x] = 0xFFFF;
      }
  }
  // The marking lock is let go before the blur works on the same image and a second navigator
  // locks it.
  cover.Release();
  // The background fades out under each sticker over a soft margin.
  if (BlurImage16(&coverage, 2.5f) != 0) {
    if (area->GetImage() == nullptr) (void)area->PrepareImage();
    CImage* background = area->GetImage();
    CImNav back(background);
    CImNav16 blurred(&coverage);
    if (back.IsLocked() && blurred.IsLocked()) {
      // The background may differ in size from the coverage, so only the part common to both is
      // processed.
      const int32_t bw = std::min(back.GetWidth(), cw), bh = std::min(back.GetHeight(), ch);
      for (int32_t y = 0; y < bh; ++y)
        for (int32_t x = 0; x < bw; ++x) {
          const uint32_t v = blurred.Row(y)[x];
          // Coverage up to 0x400 leaves the background alone, which trims the faint outer tail of
          // the blur.
          if (v <= 0x400) continue;
          // Between 0x400 and 0xC00 the fade a rises from 0 to 256: 0x800 gives 1024 >> 3 = 128,
          // about half. Anything above 0xC00 removes the background completely.
          const uint32_t a = v <= 0xC00 ? (v - 0x400) >> 3 : 256;
          uint32_t& pixel = back.Row(y)[x];
          // Shifting the pixel down by 8 first makes room for a factor of up to 256 within 32
          // bits, and the last shift leaves only the scaled alpha. An alpha of 255 with a = 128
          // becomes 127, and with a = 256 it becomes 0.
          const uint32_t alpha = ((pixel >> 8) * (256 - a)) >> 24;
          pixel = (pixel & 0x00FFFFFFu) | alpha << 24;
        }
    }
    area->InvalidateContent(0);
  }
  if (CWidget* backdrop = root->FindChildById(fsi::kBackdrop))
    (void)AddShadedBackdrop(nullptr, nullptr, 0, backdrop);
  if (CWidget* holder = root->FindChildById(fsi::kShadowWidget)) {
    // Keeps the toggle's holder at least 20 pixels narrower than the pane.
    if (holder->GetWidth() > root->GetWidth() - 20)
      (void)holder->SetWidth(root->GetWidth() - 20, 0);
    auto* toggle = new CKV4ToggleControl();
    toggle->SetWidget(holder);
    toggle->SetOwner(this);
    toggle->SetControlId(fsi::kShadowToggle);
    if (toggle->Attach(0) != kStatusOk) {
      delete toggle;
    } else {
      // The member is set only once Attach has succeeded, so a null toggle_ means that there is no
      // working toggle, and ReadToggle relies on this.
      toggle_ = toggle;
      (void)toggle_->SetLabelSide(0);  // beside its box, which stands on the left
      // The toggle starts from the sheet's own drop shadow setting. The value goes by address with
      // a last argument of 1 to set it; ReadToggle sends the same message with 0 to read it.
      float on = sheet->GetDropShadow() != 0 ? 1.0f : 0.0f;
      (void)toggle_->HandleMessage(control_msg::kValue, SheetPanePtr(this), SheetPanePtr(&on), 1);
    }
  }
  return kStatusOk;
}

// Fills the frame's inner part with one colour. A missing image or a frame too small to have an
// inner part counts as success, since there is nothing to paint.
gCStatus CKV3FloatingStickerSheet::DecorateFrame() {
  CImWidget* frame = GetFrameWidget();
  CImage* image = frame != nullptr ? frame->GetImage() : nullptr;
  if (image == nullptr) return kStatusOk;
  // Leaves 1 pixel at the sides, 30 at the top and 10 at the bottom: a 200 by 160 image is filled
  // from (1, 30) to (199, 150).
  const IRect body{1, 30, image->GetWidth() - 1, image->GetHeight() - 10};
  if (body.right <= body.left || body.bottom <= body.top) return kStatusOk;
  // The navigator is limited to the body, so Fill cannot reach the border around it.
  CImNav nav(image, &body);
  const uint32_t colour = floating_sheet_ids::kFrameColour;
  if (nav.IsLocked()) nav.Fill(&colour);
  frame->InvalidateRect(body, 0);
  return kStatusOk;
}

float CKV3FloatingStickerSheet::ReadToggle() {
  // Without a toggle the shadow counts as on, because callers compare the result with 1.0f.
  if (toggle_ == nullptr) return 1.0f;
  float value = 0.0f;
  (void)toggle_->HandleMessage(control_msg::kValue, SheetPanePtr(this), SheetPanePtr(&value), 0);
  return value;
}

// The parameter may be a plain number or some other object, so it becomes a control only by
// matching one that this pane holds.
CKV2Button* CKV3FloatingStickerSheet::OwnButton(uint64_t a) const {
  if (close_ != nullptr && ParamIsObject(a, close_)) return close_;
  for (CKV2Button* button : buttons_)
    if (ParamIsObject(a, button)) return button;
  return nullptr;
}

int64_t CKV3FloatingStickerSheet::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id == kMsgPaneShutDown) {
    // The widgets go first: the buttons must not outlive them pointing at nothing.
    for (CKV2Button* button : buttons_) delete button;
    (void)buttons_.RemoveAll();
    delete close_;
    close_ = nullptr;
    delete toggle_;
    toggle_ = nullptr;
    area_ = nullptr;
    // Runs last, when the buttons, the toggle and area_ have been let go and nothing in the pane
    // refers to the widgets any more.
    DestroyContents();
    return 1;
  }
  // Only the press and the click of the sheet's own buttons name a control: every notice the
  // UI manager hands round reaches this pane too, its a a layer index, -1 or another pane.
  if (id != control_msg::kPress && id != control_msg::kClick) return 0;
  CKV2Button* control = OwnButton(a);
  if (control == nullptr) return 0;
  const uint32_t controlId = control->GetControlId();
  // A sticker answers to both notices: a press may turn into a drag, while a click places the
  // sticker without one. The result of the drag is passed straight back to the sender.
  if (id == control_msg::kPress && controlId == fsi::kSticker) return DragStickerOut(control);
  if (id != control_msg::kClick) return 0;
  if (controlId == fsi::kSticker) {
    CWidget* widget = control->GetWidget();
    const auto index = widget != nullptr ? static_cast<int32_t>(widget->GetUserData(0)) : -1;
    // A click has no drop point, so -10000 is passed for both coordinates where a drag would pass
    // the canvas point.
    PlaceSticker(index, {-10000, -10000});
    return 1;
  }
  if (controlId == fsi::kCloseButton) {
    (void)Close(1, 1, 0);
    return 1;
  }
  return 0;
}

// Sends the same message as OnOpened, with 0 in place of 1.
gCStatus CKV3FloatingStickerSheet::OnButton(uint64_t) {
  (void)ForwardToUI(fsi::kMsgSheetPane, SheetPanePtr(this), 0);
  return kStatusOk;
}

gCStatus CKV3FloatingStickerSheet::OnOpened() {
  (void)ForwardToUI(fsi::kMsgSheetPane, SheetPanePtr(this), 1);
  return kStatusOk;
}

// A sheet with a window of its own is raised as a window; otherwise its transform widget is raised
// among its siblings.
void CKV3FloatingStickerSheet::ShowInFront() {
  if (CPaletteWindow* window = GetPaletteWindow()) {
    window->BringToTop();
  } else if (CXFormWidget* transform = GetTransformWidget()) {
    transform->BringToFront(1);
  }
}

// Offsets this sheet by kCascade in both directions from one already shown. It does nothing if
// there is no other sheet, if the other is this one, or if only one of the two has its own window.
void CKV3FloatingStickerSheet::PlaceBeside(CKV3FloatingStickerSheet* shown) {
  CXFormWidget* transform = GetTransformWidget();
  CXFormWidget* other = shown != nullptr ? shown->GetTransformWidget() : nullptr;
  if (transform == nullptr || other == nullptr || shown == this) return;
  CPaletteWindow* window = GetPaletteWindow();
  CPaletteWindow* otherWindow = shown->GetPaletteWindow();
  if ((window != nullptr) != (otherWindow != nullptr)) return;
  const FPoint step{static_cast<float>(fsi::kCascade), static_cast<float>(fsi::kCascade)};
  if (window == nullptr) {
    // The centres are compared directly, which makes sense only when both are measured within the
    // same parent.
    if (transform->GetParent() != other->GetParent()) return;
    (void)transform->SetCentre(FPointAdd(other->GetCentre(), step), 1, 0);
    return;
  }
  if (!WindowsArePlaced()) return;
  // The other's centre on the screen, as its saved placement keeps it, and this one placed
  // there as a saved placement is, inside the monitor.
  IPoint origin{};
  // Starting from {0, 0}, this gives the screen position of the other window's client corner. With
  // that at (300, 200), the widget at (0, 0) and its centre at (120, 90), the new centre is (420,
  // 290) plus the step.
  otherWindow->ClientToScreen(origin);
  origin = PointAdd(origin, other->GetPosition());
  const FPoint centre = other->GetCentre();
  WidgetLayout layout{};
  layout.x = centre.x + static_cast<float>(origin.x) + step.x;
  layout.y = centre.y + static_cast<float>(origin.y) + step.y;
  (void)transform->SetPlacement(layout, 0, 0);
  (void)transform->ApplyPlacement(0);
}

// Shared by the click and the drop. It gathers the view's scale and rotation, has a sticker layer
// prepared and then sends one request to the engine, showing an error message if the manager, the
// layer or the request fails.
void CKV3FloatingStickerSheet::PlaceSticker(int32_t index, IPoint canvasPoint) {
  CStickerManager* manager = GetStickerManager();
  if (manager == nullptr) {
    GetUiHost()->ShowErrorMessage(kStatusBadParameter, AppStringPart(fsi::kNotPlacedText, 0));
    return;
  }
  CStickerSheet* sheet = FindSheet(manager);
  // These values remain in use if the engine does not fill them in: no scaling and no rotation.
  float zoom = 1.0f, rotation = 0.0f;
  (void)ForwardToEngineNoFlag(fsi::kMsgViewScale, SheetPanePtr(this), SheetPanePtr(&zoom));
  (void)ForwardToEngineNoFlag(fsi::kMsgViewRotation, SheetPanePtr(this), SheetPanePtr(&rotation));
  StickerAddRequest block;
  // The index stays -1 when the sheet is not among the library sheets.
  block.sheetIndex = -1;
  const gCArray<CStickerSheet*>& library = manager->LibrarySheets();
  for (int32_t i = 0; i < library.Count(); ++i)
    if (library[i] == sheet) block.sheetIndex = i;
  block.sticker = index;
  block.x = static_cast<float>(canvasPoint.x);
  block.y = static_cast<float>(canvasPoint.y);
  // The inverse of the zoom cancels the view's scaling, so at zoom 2 the sticker is added at 0.5
  // and looks the same size on screen. A zoom of 0 falls back to 1 instead of dividing by it.
  block.scale = zoom != 0.0f ? 1.0f / zoom : 1.0f;
  block.rotation = rotation;
  block.shadow = ReadToggle() == 1.0f ? 1 : 0;
  const auto prepared =
      ForwardToEngine(fsi::kMsgPrepareLayer, SheetPanePtr(this), fsi::kStickerLayerType);
  // The manager is asked for again because preparing the layer runs engine code after the first
  // check.
  if (prepared != 0 || GetStickerManager() == nullptr) {
    GetUiHost()->ShowErrorMessage(kStatusCreateFailed, AppStringPart(fsi::kNotPlacedText, 0));
    return;
  }
  (void)ForwardToUI(fsi::kMsgSound, SheetPanePtr(this), 6);
  // The request lives on this function's stack, so its address is good only for the duration of
  // the call.
  if (ForwardToEngine(fsi::kMsgAddSticker, SheetPanePtr(this), SheetPanePtr(&block)) != 0)
    GetUiHost()->ShowErrorMessage(kStatusCreateFailed, AppStringPart(fsi::kNotPlacedText, 0));
}
