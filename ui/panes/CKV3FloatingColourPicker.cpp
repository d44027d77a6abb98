/*
 * Lets a colour be chosen in one held press. BuildContents finds the widgets by id and prepares
 * their pictures, OnOpening takes the starting colour and brings the starting swatch under the
 * pointer, and OnOpened then stays in RunPickLoop until the press ends. In that loop a pointer
 * move goes to TrackAt, which changes picked_ according to the region hit and then refreshes the
 * swatch and the indicators. A release closes the pane with result 0, the one result for which
 * OnCleanup sends picked_ out. The diamond is painted for one hue, so a change of picked_.hue
 * needs DrawDiamond as well as PlaceIndicators.
 */
#include "ui/panes/CKV3FloatingColourPicker.h"

#include <cmath>

#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/DiamondGeometry.h"
#include "ui/controls/PickerParts.h"
#include "ui/panes/HorseshoeGeometry.h"
#include "ui/panes/PickerFrame.h"

namespace picker_ids = floating_picker_ids;

namespace {

// Turns the fraction of a turn from HueToRingTurn into radians for the sine and cosine in
// PlaceIndicators.
constexpr float kTwoPi = 6.28318530717958647692f;
// The ring's highlight: its own shape moved up by this many rows.
constexpr int32_t kHighlightRows = 15;

IPoint Pointer() {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  return point;
}

// Hit tests answer for points the caller already found inside the widget.
bool Hits(CWidget* widget, IPoint local) {
  return local.x >= 0 && local.y >= 0 && local.x < widget->GetWidth() &&
         local.y < widget->GetHeight() && widget->HitTest(local);
}

// The point is a by-value copy converted in place, so TrackAt can pass the same screen point for
// three widgets.
IPoint Local(const CWidget* widget, IPoint screen) {
  widget->WindowToLocal(screen);
  return screen;
}

// The cast truncates towards zero, so the half is added away from zero: 2.6 gives 3 and -2.6 gives
// -3. Adding 0.5 to both would turn -2.6 into -2.1 and then -2.
int32_t Round(float value) {
  return static_cast<int32_t>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

}  // namespace

// modal is 0 here; the modal state comes from the EnterModal and LeaveModal pair in OnOpened.
CKV3FloatingColourPicker::CKV3FloatingColourPicker() {
  paneId = picker_ids::kPane;
  titleBar = 0;
  modal = 0;
}

// A missing ring or ring image counts as success, and the pane is then built without the painted
// ring. The pixels are finished and unlocked before the cutout and shade effects are added and the
// image is compressed.
gCStatus CKV3FloatingColourPicker::BuildRing() {
  CImage* image = ring_ != nullptr ? ring_->GetImage() : nullptr;
  if (image == nullptr) return kStatusOk;
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusNoMemory;
  const int32_t w = image->GetWidth();
  const int32_t h = image->GetHeight();
  // The image stays locked past this call because the highlight loop reads the top byte of these
  // same pixels.
  PaintHorseshoeColours(pixels, w, h, stride, kRingCentre, kRingCentre);
  auto* texture = new CImage8(w, h);
  auto* effect = new CWidgetEffectTexture();
  if (texture != nullptr && effect != nullptr && texture->IsAllocated()) {
    uint8_t* to = texture->GetPixels();
    const int64_t toStride = texture->GetStride();
    // Row y takes its value from 15 rows further down, and rows with no such source get 0. With a
    // height of 240, row 224 reads row 239 and row 225 is the first zero row. The source stride
    // counts 32-bit pixels, the target stride counts bytes.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        to[y * toStride + x] =
            y + kHighlightRows < h
                ? static_cast<uint8_t>(pixels[(y + kHighlightRows) * stride + x] >> 24)
                : 0;
    effect->SetBlendMode(0);
    (void)effect->SetTexture(texture, 0);
    // The effect is treated as the texture's owner from here, so the pointer is cleared and the
    // delete further down does nothing. The effect is released the same way once the ring has it.
    texture = nullptr;
    const uint32_t white = 0xFFFFFFFFu;
    (void)effect->SetColour(white, 0);
    (void)effect->SetOpacity(70, 0);
    PutEffectFront(ring_, effect, 0);
    effect = nullptr;
  }
  // Both are null when the branch ran. Otherwise these free whatever was allocated, and the ring
  // goes on without its highlight.
  delete texture;
  delete effect;
  (void)image->UnlockAll();
  PutEffectFront(ring_, MakeCutoutEffect(5.0f, {0, 0}, 120), 1);
  PutEffectFront(ring_, MakeShadeEffect(25), 2);
  (void)ring_->CompressImage();
  return kStatusOk;
}

// Needs diamond_ to be set, which BuildContents checks before calling.
gCStatus CKV3FloatingColourPicker::BuildDiamondShape() {
  CImage* image = diamond_->GetImage();
  // A widget without an image is asked to prepare one, and the image is fetched again when that
  // answers 0.
  if (image == nullptr && diamond_->PrepareImage() == 0) image = diamond_->GetImage();
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusNoMemory;
  // The reach runs from the centre to a corner, as PlaceIndicators uses it. Divided by the square
  // root of two it is the distance from the centre to an edge: 70 gives about 49.5. A reach that
  // DiamondUsable turns down is passed as 0.
  const float reach = HorseshoeReach(diamond_->GetWidth());
  ShapeDiamond(pixels, image->GetWidth(), image->GetHeight(), stride,
               DiamondUsable(reach) ? reach / std::sqrt(2.0f) : 0.0f);
  (void)image->UnlockAll();
  return diamond_->Refresh(0);
}

// The marker starts at the middle of the root, and PlaceIndicators moves it later. marker_ is set
// after AddChild has succeeded; on failure the widget is deleted here and marker_ stays null, so a
// later build can try again.
gCStatus CKV3FloatingColourPicker::BuildMarker() {
  CWidget* root = GetRootWidget();
  CImWidget* marker =
      CDiamondPicker::MakePointMarker({root->GetWidth() / 2, root->GetHeight() / 2});
  if (marker == nullptr) return kStatusNoMemory;
  const gCStatus status = root->AddChild(marker, 0);
  if (status != 0) {
    delete marker;
    return status;
  }
  marker_ = marker;
  return kStatusOk;
}

// Nests the triangle's image widget in a transform widget, because PlaceIndicators has to turn the
// pointer as well as move it.
gCStatus CKV3FloatingColourPicker::BuildHuePointer() {
  CWidget* root = GetRootWidget();
  constexpr int32_t kW = 31;  // round(27 / sqrt(3) * 2)
  constexpr int32_t kH = 27;
  auto* pointer = new CXFormWidget();
  auto* arrow = new CImWidget();
  auto* image = new CImage(kW, kH);
  if (pointer == nullptr || arrow == nullptr || image == nullptr || !image->IsAllocated()) {
    delete pointer;
    delete arrow;
    delete image;
    return kStatusNoMemory;
  }
  int32_t stride = 0;
  if (uint32_t* p = LockImagePixels(image, stride)) {
    // Rounded by the ring's own circle: radius 65 about the row below the tip's far side.
    ShapeHueTriangle(p, kW, kH, stride, 65.0f);
    (void)image->UnlockAll();
  }
  arrow->SetVisible(1, 0);
  arrow->SetActive(0);
  (void)arrow->SetSize(kW, kH, 0);
  // When SetImage refuses the image it still belongs to this function and must be freed here.
  if (arrow->SetImage(image, 0, 0) != 0) delete image;
  PutEffectFront(arrow, MakeCutoutEffect(5.0f, {0, 0}, 120), 0);
  pointer->SetVisible(1, 0);
  pointer->SetActive(0);
  pointer->SetOpacity(204, 0);
  // If this fails the arrow has no parent yet, so both widgets are deleted. After it succeeds,
  // deleting the pointer is enough, as the later failure path does.
  gCStatus status = pointer->AddChild(arrow, 0);
  if (status != 0) {
    delete arrow;
    delete pointer;
    return status;
  }
  (void)pointer->ResizeToFit(kW, kH, 0);
  (void)pointer->SetScale(1.0f, 0, 0, 0);
  (void)pointer->SetCentre(
      {static_cast<float>(root->GetWidth()) * 0.5f, static_cast<float>(root->GetHeight()) * 0.5f},
      1, 0);
  PutEffectFront(pointer, MakeShadeEffect(77), 0);
  status = root->AddChild(pointer, 0);
  if (status != 0) {
    delete pointer;
    return status;
  }
  huePointer_ = pointer;
  return kStatusOk;
}

// The base pane draws its frame just when FitFramePicture answers kStatusHandled. Any other answer
// keeps the pane's own picture and has the transform apply its placement.
gCStatus CKV3FloatingColourPicker::DrawFrameImage() {
  if (FitFramePicture(GetFrameWidget(), picker_ids::kFrameImage) == kStatusHandled)
    return CKV3Pane::DrawFrameImage();
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

gCStatus CKV3FloatingColourPicker::BuildContents(uint64_t) {
  CWidget* root = GetRootWidget();
  if (root == nullptr) return kStatusCreateFailed;
  TakeFramePicture(GetFrameWidget(), picker_ids::kFrameImage);
  // The casts give null for a widget that is missing or of another type. Building tolerates that,
  // but RunPickLoop won't start unless these four widgets are present.
  diamond_ = dynamic_cast<CImWidget*>(root->FindChildById(picker_ids::kDiamond));
  ring_ = dynamic_cast<CImWidget*>(root->FindChildById(picker_ids::kRing));
  startSwatch_ = dynamic_cast<CCoWidget*>(root->FindChildById(picker_ids::kStartSwatch));
  swatch_ = dynamic_cast<CCoWidget*>(root->FindChildById(picker_ids::kSwatch));
  // A step runs if the ones before it succeeded. The null tests on marker_ and huePointer_ keep a
  // second build from adding them to the root twice.
  gCStatus status = BuildRing();
  if (status == 0 && diamond_ != nullptr) status = BuildDiamondShape();
  if (status == 0 && marker_ == nullptr) status = BuildMarker();
  if (status == 0 && huePointer_ == nullptr) status = BuildHuePointer();
  if (status != 0) return status;
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

gCStatus CKV3FloatingColourPicker::OnOpening(uint32_t, uint32_t, uint64_t parameter) {
  // The parameter is the address of a colour. Zero leaves starting_ as it was, and a given colour
  // is made opaque whatever its alpha.
  if (parameter != 0) {
    const auto& given = *reinterpret_cast<const CColourValue*>(parameter);
    starting_ = given;
    starting_.alpha = 1.0f;
  }
  picked_ = starting_;
  // Its starting swatch under the pointer, for the press that opened it to drag on.
  KeepOwnPlace();
  CXFormWidget* transform = GetTransformWidget();
  CWidget* root = GetRootWidget();
  if (transform != nullptr && root != nullptr) {
    CWidget* centreOf = startSwatch_ != nullptr ? static_cast<CWidget*>(startSwatch_) : root;
    // The swatch's box is converted to root coordinates; when the root itself stands in for a
    // missing swatch, its box is already in them.
    IRect box{0, 0, centreOf->GetWidth(), centreOf->GetHeight()};
    if (centreOf != root) centreOf->LocalToRootRect(box);
    const float cx = static_cast<float>(box.left + box.right) * 0.5f;
    const float cy = static_cast<float>(box.top + box.bottom) * 0.5f;
    const IPoint pointer = Pointer();
    if (CPaletteWindow* window = GetPaletteWindow()) {
      // Solves window + transform position + centre * scale = pointer for the window. With the
      // pointer at 500, the transform at 10, a centre of 60 and scale 1, the window goes to 430,
      // and 430 + 10 + 60 is 500 again.
      const IPoint at = transform->GetPosition();
      const float scale = transform->GetScale();
      (void)window->SetPosition(Round(static_cast<float>(pointer.x - at.x) - cx * scale),
                                Round(static_cast<float>(pointer.y - at.y) - cy * scale), 1);
    } else if (transform->GetParent() != nullptr) {
      // The transform draws its content about its centre: moving the centre by what lies
      // between the swatch's centre on screen and the pointer puts the one on the other.
      IPoint now{centreOf->GetWidth() / 2, centreOf->GetHeight() / 2};
      centreOf->LocalToWindow(now);
      (void)transform->MoveCentreBy(
          {static_cast<float>(pointer.x - now.x), static_cast<float>(pointer.y - now.y)}, 1, 0);
    }
  }
  // The top byte is forced to 255 so that the swatches are filled opaquely.
  const uint32_t packed = PackColour(starting_) | 0xFF000000u;
  if (startSwatch_ != nullptr) (void)startSwatch_->SetColour(packed, 0);
  if (swatch_ != nullptr) (void)swatch_->SetColour(packed, 0);
  (void)DrawDiamond(0);
  return kStatusOk;
}

// A result other than 0 sends nothing. The message goes to the pane's owner, or to the UI command
// target when there is none, and carries the address of the member picked_, so it is valid no
// longer than this pane.
gCStatus CKV3FloatingColourPicker::OnCleanup(uint32_t, uint32_t, uint64_t result) {
  if (result != 0) return kStatusOk;
  gCCmdTarget* to = GetPaneOwner() != nullptr ? GetPaneOwner() : GetUICommandTarget();
  if (to != nullptr)
    (void)to->HandleMessage(kMsgFloatingColourAnswer, reinterpret_cast<uint64_t>(to),
                            reinterpret_cast<uint64_t>(&picked_), 1);
  return kStatusOk;
}

// Blocks for the whole press. LeaveModal follows on whatever status the loop returns, and it uses
// the local app, so no member is read after the loop may have closed the pane.
gCStatus CKV3FloatingColourPicker::OnOpened() {
  CAppBase* app = GetApp();
  if (app != nullptr) app->EnterModal();
  const gCStatus status = RunPickLoop();
  if (app != nullptr) app->LeaveModal();
  return status;
}

// The picture depends on picked_.hue alone; lightness and saturation are shown by the marker, so
// changing those needs no repaint.
gCStatus CKV3FloatingColourPicker::DrawDiamond(uint32_t redraw) {
  if (diamond_ == nullptr) return kStatusOk;
  CImage* image = diamond_->GetImage();
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusNoMemory;
  PaintHorseshoeDiamond(pixels, image->GetWidth(), image->GetHeight(), stride, picked_.hue,
                        HorseshoeReach(diamond_->GetWidth()));
  (void)image->UnlockAll();
  diamond_->InvalidateContent(redraw);
  return kStatusOk;
}

void CKV3FloatingColourPicker::PlaceIndicators() {
  if (marker_ != nullptr && diamond_ != nullptr) {
    const float r = HorseshoeReach(diamond_->GetWidth());
    // Lightness 0.5 lies on the vertical axis, and 0 and 1 at the left and right corners. With r =
    // 100, a lightness of 0.75 gives an offset of 50.
    const float off = (picked_.lightness - 0.5f) * r * 2.0f;
    const IPoint at = diamond_->GetPosition();
    const int32_t x = Round(off + static_cast<float>(diamond_->GetWidth() - 1) * 0.5f) -
                      marker_->GetWidth() / 2 + at.x;
    // The height left at that offset shrinks towards the corners. With r = 100 and an offset of
    // 50, saturation 1 lies 50 above the centre and saturation 0 lies 50 below. At offset 100 both
    // meet in the corner.
    const int32_t y = Round((r - std::fabs(off)) * (0.5f - picked_.saturation) * 2.0f +
                            static_cast<float>(diamond_->GetHeight() - 1) * 0.5f) -
                      marker_->GetHeight() / 2 + at.y;
    (void)marker_->SetPosition(x, y, 0);
  }
  if (huePointer_ != nullptr) {
    // t is a fraction of a turn. At t = 0 the pointer's centre is (130, 247), straight below the
    // middle, and at 0.25 it is (247, 130). The rotation falls as t rises, so the triangle turns
    // with its place on the circle.
    const float t = HueToRingTurn(picked_.hue);
    (void)huePointer_->SetRotation(1.5f - t, 0, 0, 0);
    (void)huePointer_->SetCentre({std::sin(kTwoPi * t) * kPointerRadius + kPointerCentre,
                                  std::cos(kTwoPi * t) * kPointerRadius + kPointerCentre},
                                 1, 0);
  }
  if (CImWidget* frame = GetFrameWidget()) frame->Update();
}

// The ring is tried first, then the starting swatch, then the diamond's rectangle, and the first
// hit decides. A point outside them leaves the colour alone. Relies on RunPickLoop having checked
// the widgets for null.
void CKV3FloatingColourPicker::TrackAt(IPoint screen) {
  bool changed = false;
  const IPoint inRing = Local(ring_, screen);
  const IPoint inStart = Local(startSwatch_, screen);
  const IPoint inDiamond = Local(diamond_, screen);
  ring_->SetClickThreshold(1);
  if (Hits(ring_, inRing)) {
    const float hue = HorseshoeHueAt(static_cast<float>(inRing.x), static_cast<float>(inRing.y),
                                     kRingCentre, kRingCentre);
    picked_.SetHLS(hue, picked_.lightness, picked_.saturation);
    (void)DrawDiamond(1);
    changed = true;
  } else if (Hits(startSwatch_, inStart)) {
    // Takes back the starting colour with its hue, which is why the diamond is repainted too.
    picked_ = starting_;
    uint32_t shown = 0;
    (void)startSwatch_->GetColour(shown);
    (void)swatch_->SetColour(shown, 0);
    (void)DrawDiamond(0);
    PlaceIndicators();
    changed = true;
  } else if (inDiamond.x >= 0 && inDiamond.y >= 0 && inDiamond.x < diamond_->GetWidth() &&
             inDiamond.y < diamond_->GetHeight()) {
    // Measured from the middle of the pixel grid, hence the width minus one: in a width of 201 the
    // middle is 100, and x = 150 gives 50.
    const float dx =
        static_cast<float>(inDiamond.x) - static_cast<float>(diamond_->GetWidth() - 1) * 0.5f;
    const float dy =
        static_cast<float>(inDiamond.y) - static_cast<float>(diamond_->GetHeight() - 1) * 0.5f;
    float lightness = picked_.lightness;
    float saturation = picked_.saturation;
    if (PickInHorseshoeDiamond(dx, dy, HorseshoeReach(diamond_->GetWidth()), lightness, saturation))
      picked_.SetHLS(picked_.hue, lightness, saturation);
    changed = true;
  }
  if (!changed) return;
  (void)swatch_->SetColour(PackColour(picked_) | 0xFF000000u, 0);
  PlaceIndicators();
}

gCStatus CKV3FloatingColourPicker::RunPickLoop() {
  CXFormWidget* transform = GetTransformWidget();
  CAppBase* app = GetApp();
  // With any of these missing the function returns without closing the pane, and so without an
  // answer to the owner.
  if (diamond_ == nullptr || ring_ == nullptr || startSwatch_ == nullptr || swatch_ == nullptr ||
      transform == nullptr || app == nullptr)
    return kStatusOk;
  // State for the step callback, which receives it as a plain pointer. It can live on the stack
  // because RunHeldPress returns when the press is over. last starts at the current pointer, so
  // the starting colour holds until the pointer moves.
  struct Loop {
    CKV3FloatingColourPicker* picker;
    CAppBase* app;
    IPoint last;
    bool forget;
  } loop{this, app, Pointer(), false};
  (void)DrawDiamond(0);
  PlaceIndicators();
  HeldPress press;
  press.widget = transform;
  press.entry = HeldPressEntry::kModal;
  press.context = &loop;
  press.step = [](void* context) {
    auto& l = *static_cast<Loop*>(context);
    // Shift holds the colour; after it the pointer is taken up wherever it is.
    if (l.app->IsShiftDown() != 0) {
      l.forget = true;
      return true;
    }
    const IPoint at = Pointer();
    // A resting pointer is skipped to avoid needless repaints, except in the first step after
    // Shift, when forget makes the same point count again.
    if (!l.forget && at.x == l.last.x && at.y == l.last.y) return true;
    l.forget = false;
    l.last = at;
    l.picker->TrackAt(at);
    return true;
  };
  // An end other than a release leaves the pane unclosed here and sends no colour.
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return kStatusOk;
  return Close(0, 1, 0);
}
