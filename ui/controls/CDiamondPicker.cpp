/*
 * Builds a hue ring around a lightness and saturation diamond as a small widget tree, paints both
 * images and turns a held left press into colours. Create runs the Make steps in a fixed order
 * under one container and hangs that container on the parent last. Presses on the bezel, ring and
 * diamond all reach OnPointerDown, whose held press feeds pointer moves to DragTo; that updates
 * the stored hue, lightness or saturation, and Send passes the colour on. The drag itself neither
 * repaints nor moves a marker: DrawDiamond and PlaceMarkers are separate calls. The parts are all
 * sized from width_ and height_, so these must be set before the first Make step.
 */
#include "ui/controls/CDiamondPicker.h"

#include <cmath>
#include <new>

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/DiamondGeometry.h"
#include "ui/controls/PickerParts.h"

namespace {

constexpr uint32_t kClickThreshold = 128;

// Adding a half and truncating rounds to nearest only for sizes of zero or more. A 260 wide picker
// gives a ring of 240 (12/13) and a diamond of 170 (17/26).
int32_t RoundSize(float value) { return static_cast<int32_t>(value + 0.5f); }

// Asks for the current pointer position instead of using the one a press arrived with, so each
// step of a drag sees the latest place in the widget's own coordinates.
IPoint PointerIn(const CWidget* widget) {
  IPoint point;
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  widget->WindowToLocal(point);
  return point;
}

}  // namespace

// outer and inner are fractions of the image's own size, not of the picker's. Only the alpha is
// handed on for writing, so callers may fill in colour bits beforehand. Each failure, an
// unsupported pixel size included, comes back as kStatusNoMemory.
gCStatus CDiamondPicker::DrawRingMask(CImageBase* image, float outer, float inner) {
  if (image == nullptr) return kStatusNoMemory;
  if (image->IsCompressed() && image->Decompress() != 0) return kStatusNoMemory;
  uint8_t* first = nullptr;
  if (image->LockAll(&first) != 0 || first == nullptr) return kStatusNoMemory;
  const uint32_t bytes = image->GetBytesPerPixel();
  // One byte a pixel is a plain mask, four is a colour image with alpha; no other layout has a
  // known place for the alpha. The image is already locked here, so this exit has to unlock it.
  if (bytes != 1 && bytes != 4) {
    (void)image->UnlockAll();
    return kStatusNoMemory;
  }
  // The alpha is the top byte of a 32-bit pixel, stored last on our little-endian targets.
  uint8_t* alpha = bytes == 4 ? first + 3 : first;
  WriteRingAlpha(alpha, static_cast<int32_t>(bytes), image->GetWidth(), image->GetHeight(),
                 static_cast<int32_t>(image->GetStride()), outer, inner);
  (void)image->UnlockAll();
  return kStatusOk;
}

// Copies the image's alpha, shifted by a fraction of the widget's size, into a texture that
// becomes front effect 0 in faint white. The test is written as a negation so that a NaN offset
// also leaves early; a shift of a whole width or height would leave no overlap, so it succeeds
// without an effect.
gCStatus CDiamondPicker::AddShapeHighlight(CWidget* widget, CImageBase* image, FPoint offset) {
  if (!(std::fabs(offset.x) < 1.0f && std::fabs(offset.y) < 1.0f)) return kStatusOk;
  if (widget == nullptr || image == nullptr) return kStatusBadParameter;
  const int32_t w = widget->GetWidth();
  const int32_t h = widget->GetHeight();
  // The copy below indexes the image with the widget's width and height, so a smaller image would
  // be read past its end.
  if (image->GetWidth() != w || image->GetHeight() != h) return kStatusBadParameter;
  // A bezel 104 high with offset 1/52 shifts by 2 rows down; a ring 240 high with offset -1/16
  // shifts by 15 rows up.
  const int32_t ox = static_cast<int32_t>(std::lround(offset.x * static_cast<float>(w)));
  const int32_t oy = static_cast<int32_t>(std::lround(offset.y * static_cast<float>(h)));
  auto* texture = new CImage8(w, h);
  auto* effect = new CWidgetEffectTexture();
  if (texture == nullptr || effect == nullptr || !texture->IsAllocated()) {
    delete texture;
    delete effect;
    return kStatusCreateFailed;
  }
  if (image->IsCompressed()) (void)image->Decompress();
  uint8_t* from = nullptr;
  uint8_t* to = nullptr;
  if (image->LockAll(&from) != 0 || from == nullptr || texture->LockAll(&to) != 0 ||
      to == nullptr) {
    delete texture;
    delete effect;
    return kStatusCreateFailed;
  }
  const uint32_t bytes = image->GetBytesPerPixel();
  const uint32_t at = bytes == 4 ? 3u : 0u;
  const int64_t fromStride = image->GetStride();
  const int64_t toStride = texture->GetStride();
  for (int32_t y = 0; y < h; ++y) {
    const int32_t sy = y - oy;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t sx = x - ox;
      uint8_t value = 0;
      // Pixels whose source lies outside the image become 0. With oy = 2, rows 0 and 1 would read
      // rows -2 and -1 and stay empty, while row 2 takes row 0.
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) value = from[sy * fromStride + sx * bytes + at];
      to[y * toStride + x] = value;
    }
  }
  (void)image->UnlockAll();
  (void)texture->UnlockAll();
  (void)effect->SetTexture(texture, 0);
  const uint32_t white = 0xFFFFFFFFu;
  (void)effect->SetColour(white, 0);
  (void)effect->SetOpacity(70, 0);
  // A non-zero status alone does not mean the effect was refused. If the widget holds it all the
  // same, deleting it here would leave the widget with a dangling pointer.
  if (widget->SetEffectFront(effect, 0, 0) != 0 && widget->GetEffectFront(0) != effect) {
    delete effect;
    return kStatusCreateFailed;
  }
  // Refresh is reached through the concrete image class; a widget of another kind keeps the effect
  // without a refresh.
  if (auto* mask = dynamic_cast<CMaskWidget*>(widget)) return mask->Refresh(0);
  if (auto* im = dynamic_cast<CImWidget*>(widget)) return im->Refresh(0);
  return kStatusOk;
}

// Sets made only when the container is created by this call; Create relies on it to know whether
// it may delete the container and must still add it to the parent.
gCStatus CDiamondPicker::MakeContainer(const IRect& rect, bool& made) {
  if (container_ != nullptr) return kStatusOk;
  auto* container = new CWidget();
  if (container == nullptr) return kStatusNoMemory;
  (void)container->SetSize(width_, height_, 0);
  (void)container->SetPosition(rect.left, rect.top, 0);
  container->SetEventMask(widget_event::kAnyMouse, 0);
  container->SetVisible(1, 0);
  container_ = container;
  made = true;
  return kStatusOk;
}

gCStatus CDiamondPicker::MakeBezel() {
  if (bezel_ != nullptr) return kStatusOk;
  auto* bezel = new CMaskWidget();
  auto* mask = new CImage8(width_, height_);
  if (bezel == nullptr || mask == nullptr || !mask->IsAllocated()) {
    delete bezel;
    delete mask;
    return kStatusNoMemory;
  }
  bezel->SetVisible(1, 0);
  (void)bezel->SetSize(width_, height_, 0);
  const uint32_t grey = 0xFFD7D7D7u;
  (void)bezel->SetColour(grey, 0);
  // The band is twice as wide as the margin the ring leaves: with 12/13 the inner edge is 1 - 2/13
  // = 11/13. The ring reaches out to 12/13 and so overlaps the bezel's inner half, leaving no gap.
  gCStatus status = DrawRingMask(mask, 1.0f, 1.0f - 2.0f * (1.0f - ringOuter_));
  if (status == 0) status = bezel->SetImage(mask, 0, 0);
  // Until SetImage succeeds the mask has no other owner and is deleted here; the later exits
  // delete the bezel alone.
  if (status != 0) {
    delete mask;
    delete bezel;
    return status;
  }
  status = AddShapeHighlight(bezel, mask, {0.0f, (1.0f - ringOuter_) * 0.25f});
  if (status != 0) {
    delete bezel;
    return status;
  }
  bezel->SetLeftDownCallback(OnPointerDown, this);
  bezel->SetClickThreshold(kClickThreshold);
  PutEffectFront(bezel, MakeCutoutEffect(1.0f, {1, 1}, 120), 1);
  PutEffectFront(bezel, MakeShadeEffect(25), 2);
  (void)bezel->CompressImage();
  status = container_->AddChild(bezel, 0);
  if (status != 0) {
    delete bezel;
    return status;
  }
  // Stored only once the container holds the bezel, so the field does not point at a widget freed
  // on an error path.
  bezel_ = bezel;
  return kStatusOk;
}

gCStatus CDiamondPicker::MakeRing() {
  if (ring_ != nullptr) return kStatusOk;
  const int32_t w = RoundSize(static_cast<float>(width_) * ringOuter_);
  const int32_t h = RoundSize(static_cast<float>(height_) * ringOuter_);
  auto* ring = new CImWidget();
  auto* image = new CImage(w, h);
  // An unallocated image is an error only when both sides are positive; a picker so small that a
  // side rounds to zero still gets a ring widget, without an image.
  if (ring == nullptr || image == nullptr || (w > 0 && h > 0 && !image->IsAllocated())) {
    delete ring;
    delete image;
    return kStatusNoMemory;
  }
  ring->SetVisible(1, 0);
  (void)ring->SetSize(w, h, 0);
  (void)ring->SetPosition(width_ / 2 - w / 2, height_ / 2 - h / 2, 0);
  // The image already has the ring's outer size, so the hole is given relative to it: 9/13 over
  // 12/13 is 0.75. For a 260 wide picker that is 180 of 240, which is 9/13 of 260.
  gCStatus status = w > 0 && h > 0 ? DrawRingMask(image, 1.0f, ringInner_ / ringOuter_) : kStatusOk;
  if (status == 0 && w > 0 && h > 0) status = ring->SetImage(image, 0, 0);
  // With a zero size the status is still good: the unused image goes, the ring widget stays, and
  // the steps below check for an image before they use it.
  if (status != 0 || w <= 0 || h <= 0) {
    delete image;
    if (status != 0) {
      delete ring;
      return status;
    }
  }
  if (ring->GetImage() != nullptr) {
    status = AddShapeHighlight(ring, ring->GetImage(),
                               {0.0f, -(ringOuter_ - ringInner_) / ringOuter_ * 0.25f});
    if (status != 0) {
      delete ring;
      return status;
    }
  }
  // Set before the ring joins the container because DrawHueRing works through this field; the
  // failure path below has to clear it again.
  ring_ = ring;
  (void)DrawHueRing();
  PutEffectFront(ring, MakeCutoutEffect(5.0f, {0, 0}, 120), 1);
  PutEffectFront(ring, MakeShadeEffect(25), 2);
  PutEffectBehind(ring, MakeShadowEffect(1.0f, {1, 1}, 120), 0);
  ring->SetLeftDownCallback(OnPointerDown, this);
  ring->SetClickThreshold(kClickThreshold);
  status = container_->AddChild(ring, 0);
  if (status != 0) {
    ring_ = nullptr;
    delete ring;
    return status;
  }
  return kStatusOk;
}

// Gives the diamond its shape only. The colours come from DrawDiamond, which Create does not call,
// whereas MakeRing paints its own hues.
gCStatus CDiamondPicker::MakeDiamond() {
  if (diamond_ != nullptr) return kStatusOk;
  const int32_t w = RoundSize(static_cast<float>(width_) * diamondFraction_);
  const int32_t h = RoundSize(static_cast<float>(height_) * diamondFraction_);
  auto* diamond = new CImWidget();
  auto* image = new CImage(w, h);
  if (diamond == nullptr || image == nullptr || (w > 0 && h > 0 && !image->IsAllocated())) {
    delete diamond;
    delete image;
    return kStatusNoMemory;
  }
  diamond->SetVisible(1, 0);
  (void)diamond->SetSize(w, h, 0);
  (void)diamond->SetPosition(width_ / 2 - w / 2, height_ / 2 - h / 2, 0);
  int32_t stride = 0;
  if (w > 0 && h > 0) {
    // ShapeDiamond is given the distance from the centre to an edge, not to a corner. In a square
    // standing on its corner that is the reach over the square root of two: a reach of 100 gives
    // about 70.7.
    if (uint32_t* pixels = LockImagePixels(image, stride)) {
      // Too small a diamond has no inside: DiamondUsable keeps it empty.
      ShapeDiamond(pixels, w, h, stride, DiamondUsable(reach_) ? reach_ / std::sqrt(2.0f) : 0.0f);
      (void)image->UnlockAll();
    }
    // A refused image is not fatal here: the diamond goes on without one, and DrawDiamond then
    // returns without painting.
    if (diamond->SetImage(image, 0, 0) != 0) delete image;
  } else {
    delete image;
  }
  PutEffectBehind(diamond, MakeShadowEffect(1.0f, {1, 1}, 120), 0);
  diamond->SetLeftDownCallback(OnPointerDown, this);
  diamond->SetClickThreshold(kClickThreshold);
  const gCStatus status = container_->AddChild(diamond, 0);
  if (status != 0) {
    delete diamond;
    return status;
  }
  diamond_ = diamond;
  return kStatusOk;
}

CImWidget* CDiamondPicker::MakePointMarker(IPoint centre) {
  auto* marker = new CImWidget();
  auto* image = new CImage(8, 8);
  if (marker == nullptr || image == nullptr || !image->IsAllocated()) {
    delete marker;
    delete image;
    return nullptr;
  }
  // White colour bits under the ring's alpha: the shadow behind gives the dark edge.
  int32_t stride = 0;
  if (uint32_t* pixels = LockImagePixels(image, stride)) {
    // The fill writes whole pixels with alpha 0, so it must come before DrawRingMask; afterwards
    // it would wipe out the ring.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) pixels[y * stride + x] = 0x00FFFFFFu;
    (void)image->UnlockAll();
  }
  marker->SetVisible(1, 0);
  marker->SetActive(0);
  (void)marker->SetSize(8, 8, 0);
  (void)marker->SetPosition(centre.x, centre.y, 0);
  if (DrawRingMask(image, 1.0f, 0.98f) != 0 || marker->SetImage(image, 0, 0) != 0) {
    delete image;
    delete marker;
    return nullptr;
  }
  PutEffectBehind(marker, MakeShadowEffect(1.0f, {1, 1}, 220), 0);
  return marker;
}

gCStatus CDiamondPicker::AddPointMarker() {
  if (pointMarker_ != nullptr) return kStatusOk;
  CImWidget* marker = MakePointMarker({width_ / 2, height_ / 2});
  if (marker == nullptr) return kStatusNoMemory;
  const gCStatus status = container_->AddChild(marker, 0);
  if (status != 0) {
    delete marker;
    return status;
  }
  pointMarker_ = marker;
  return kStatusOk;
}

// Nests a plain image in a transform widget, so that PlaceMarkers can turn and move the arrow
// without redrawing it.
gCStatus CDiamondPicker::MakeHueMarker() {
  if (hueMarker_ != nullptr) return kStatusOk;
  const float h = static_cast<float>(height_);
  // Diameter of the circle midway between the ring's edges, 21/26 of the height: 210 for a picker
  // 260 high.
  const float middle = ((ringOuter_ - ringInner_) * 0.5f + ringInner_) * h;
  // The arrow's height is the distance from that circle to the picker's edge plus one pixel: (260
  // - 210) / 2 + 1 = 26. The width of 2/√3 times the height, here 30, makes the triangle
  // equilateral.
  const float f = (h - middle) * 0.5f + 1.0f;
  const int32_t tw = RoundSize(f / std::sqrt(3.0f) * 2.0f);
  const int32_t th = RoundSize(f);
  auto* marker = new CXFormWidget();
  auto* arrow = new CImWidget();
  auto* image = new CImage(tw, th);
  if (marker == nullptr || arrow == nullptr || image == nullptr ||
      (tw > 0 && th > 0 && !image->IsAllocated())) {
    delete marker;
    delete arrow;
    delete image;
    return kStatusNoMemory;
  }
  int32_t stride = 0;
  if (uint32_t* pixels = LockImagePixels(image, stride)) {
    const float t = static_cast<float>(std::max(width_, height_) - 1) * 0.25f - 1.0f;
    ShapeHueTriangle(pixels, tw, th, stride, t);
    (void)image->UnlockAll();
  }
  arrow->SetVisible(1, 0);
  arrow->SetActive(0);
  (void)arrow->SetSize(tw, th, 0);
  // With a zero size SetImage is not even tried, and the image, which nobody took over, is
  // deleted.
  if (tw <= 0 || th <= 0 || arrow->SetImage(image, 0, 0) != 0) delete image;
  PutEffectFront(arrow, MakeCutoutEffect(5.0f, {0, 0}, 120), 0);
  marker->SetVisible(1, 0);
  marker->SetActive(0);
  marker->SetOpacity(204, 0);
  gCStatus status = marker->AddChild(arrow, 0);
  // The marker has not taken the arrow, so both are deleted. Once AddChild has succeeded, deleting
  // the marker is enough.
  if (status != 0) {
    delete arrow;
    delete marker;
    return status;
  }
  (void)marker->ResizeToFit(tw, th, 0);
  (void)marker->SetScale(1.0f, 0, 0, 0);
  (void)marker->SetCentre({static_cast<float>(width_) * 0.5f, static_cast<float>(height_) * 0.5f},
                          1, 0);
  PutEffectFront(marker, MakeShadeEffect(77), 0);
  PutEffectBehind(marker, MakeShadowEffect(1.0f, {1, 1}, 120), 0);
  status = container_->AddChild(marker, 0);
  if (status != 0) {
    delete marker;
    return status;
  }
  hueMarker_ = marker;
  return kStatusOk;
}

// The label is optional: a failure is silent and Create still succeeds. As autoLabel_ then stays
// null, another call to Create tries again. It sits on the diamond, so it needs that widget first.
void CDiamondPicker::MakeAutoLabel() {
  if (autoLabel_ != nullptr || diamond_ == nullptr) return;
  CTxWidget* label = CTxWidget::Create(kDiamondAutoLabelId, nullptr, nullptr);
  if (label == nullptr) return;
  label->SetVisible(autoState_, 0);
  label->SetActive(0);
  if (diamond_->AddChild(label, 0) != 0) {
    delete label;
    return;
  }
  autoLabel_ = label;
}

gCStatus CDiamondPicker::Create(CWidget* parent, const IRect& rect, gCCmdTarget* owner) {
  if (parent == nullptr) return kStatusBadParameter;
  parent_ = parent;
  // A null owner keeps the stored one, so a repeated call cannot remove it by accident.
  if (owner != nullptr) owner_ = owner;
  // The size is taken only while nothing is built. The existing parts were made from these
  // numbers, and changing them later would make PlaceMarkers and DragTo disagree with what is on
  // screen.
  if (container_ == nullptr) {
    width_ = rect.right - rect.left;
    height_ = rect.bottom - rect.top;
    reach_ = DiamondReach(width_, height_);
  }
  bool made = false;
  gCStatus status = MakeContainer(rect, made);
  if (status == 0) status = MakeBezel();
  if (status == 0) status = MakeRing();
  if (status == 0) status = MakeDiamond();
  if (status == 0) status = AddPointMarker();
  if (status == 0) status = MakeHueMarker();
  if (status != 0) {
    if (made) {
      // Everything this call made hangs under the container.
      delete container_;
      // The parts went with the container, so each pointer must be cleared; a stale one would also
      // make its Make step skip the rebuild. The auto label is not in this list because it is made
      // only after this point.
      container_ = nullptr;
      bezel_ = nullptr;
      ring_ = nullptr;
      diamond_ = nullptr;
      pointMarker_ = nullptr;
      hueMarker_ = nullptr;
    }
    return status;
  }
  MakeAutoLabel();
  // The container joins the parent only when complete, so a failed step never leaves a half-built
  // picker in the parent's tree.
  if (made) {
    status = parent->AddChild(container_, 0);
    if (status != 0) {
      delete container_;
      container_ = nullptr;
      bezel_ = nullptr;
      ring_ = nullptr;
      diamond_ = nullptr;
      pointMarker_ = nullptr;
      hueMarker_ = nullptr;
      autoLabel_ = nullptr;
      return status;
    }
  }
  return kStatusOk;
}

// A ring without an image counts as done. The picture depends on the auto state but not on the
// chosen hue, so it is repainted when that state flips, not while dragging.
gCStatus CDiamondPicker::DrawHueRing() {
  if (ring_ == nullptr) return kStatusOk;
  CImage* image = ring_->GetImage();
  if (image == nullptr) return kStatusOk;
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusCreateFailed;
  PaintRingColours(pixels, image->GetWidth(), image->GetHeight(), stride, autoState_ != 0);
  (void)image->UnlockAll();
  (void)ring_->CompressImage();
  ring_->InvalidateContent(0);
  return kStatusOk;
}

// Paints for the given hue but does not store it; hue_ is set by PlaceMarkers and DragTo.
// SetAutoState repaints from hue_, so a caller who passes a new hue here should also call
// PlaceMarkers.
gCStatus CDiamondPicker::DrawDiamond(float hue) {
  if (diamond_ == nullptr || container_ == nullptr) return kStatusOk;
  CImage* image = diamond_->GetImage();
  if (image == nullptr) return kStatusOk;
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return kStatusCreateFailed;
  PaintDiamondColours(pixels, image->GetWidth(), image->GetHeight(), stride, hue, reach_,
                      autoState_ != 0);
  (void)image->UnlockAll();
  diamond_->InvalidateContent(0);
  return kStatusOk;
}

gCStatus CDiamondPicker::PlaceMarkers(float hue, float lightness, float saturation,
                                      uint32_t redraw) {
  // A hidden container returns before the values are stored, so the getters keep the old colour
  // and the call must be repeated once the picker is visible.
  if (container_ == nullptr || container_->IsVisible() == 0) return kStatusOk;
  if (pointMarker_ != nullptr && diamond_ != nullptr) {
    // Lightness moves the point sideways, and the height left at that place scales the saturation.
    // With reach 80 and lightness 0.75, off is 40: saturation 1 lies 40 above the centre, 0 lies
    // 40 below. At lightness 0 or 1 no height is left, so saturation has no effect on the place.
    const float off = (lightness - 0.5f) * reach_ * 2.0f;
    const float fx = static_cast<float>(diamond_->GetWidth() - 1) * 0.5f + off;
    const float fy = (reach_ - std::fabs(off)) * (0.5f - saturation) * 2.0f +
                     static_cast<float>(diamond_->GetHeight() - 1) * 0.5f;
    // The cast truncates towards zero, so the half takes the sign of the value to round negative
    // positions correctly too.
    const int32_t x = static_cast<int32_t>(fx >= 0.0f ? fx + 0.5f : fx - 0.5f);
    const int32_t y = static_cast<int32_t>(fy >= 0.0f ? fy + 0.5f : fy - 0.5f);
    // The marker is a child of the container, not of the diamond, so the diamond's position is
    // added to a point worked out inside it.
    const IPoint at = diamond_->GetPosition();
    (void)pointMarker_->SetPosition(x - pointMarker_->GetWidth() / 2 + at.x,
                                    y - pointMarker_->GetHeight() / 2 + at.y, 0);
  }
  if (hueMarker_ != nullptr) {
    const float h = static_cast<float>(height_);
    const float middle = ((ringOuter_ - ringInner_) * 0.5f + ringInner_) * h;
    // The half turn puts hue 0 at the top: the sine is 0 and the cosine -1. Hue 0.25 lands on the
    // left, so hues run anticlockwise.
    const float theta = (hue + 0.5f) * 6.28318530717958647692f;
    // Halfway between the ring's middle circle and the picker's edge, less one pixel: for a height
    // of 260 that is 12.5 + 105 - 1 = 116.5 from the centre.
    const float r = (h - middle) * 0.25f + middle * 0.5f - 1.0f;
    (void)hueMarker_->SetRotation(1.0f - hue, 0, 0, 0);
    (void)hueMarker_->SetCentre(
        {std::sin(theta) * r + static_cast<float>(width_) * 0.5f, std::cos(theta) * r + h * 0.5f},
        1, 0);
  }
  if (redraw != 0) container_->Update();
  hue_ = hue;
  lightness_ = lightness;
  saturation_ = saturation;
  return kStatusOk;
}

void CDiamondPicker::SetAutoState(uint32_t on) {
  // Reduced to 0 or 1 because the comparison with autoState_ and the flip by XOR below both need
  // exactly those values.
  const uint32_t wanted = on != 0 ? 1u : 0u;
  if (wanted == autoState_) return;
  // Must be set before the two draw calls at the end, which read it to choose between colour and
  // grey.
  autoState_ = wanted;
  if (hueMarker_ != nullptr) hueMarker_->SetVisible(wanted ^ 1u, 0);
  if (pointMarker_ != nullptr) pointMarker_->SetVisible(wanted ^ 1u, 0);
  if (autoLabel_ != nullptr) autoLabel_->SetVisible(wanted, 0);
  (void)DrawHueRing();
  (void)DrawDiamond(hue_);
}

// The receiver gets the address of a local colour, valid only until this method returns, so it
// must copy what it wants to keep. With an owner set, the engine is not told.
void CDiamondPicker::Send() {
  CColourValue colour;
  colour.alpha = 1.0f;
  colour.SetHLS(hue_, lightness_, saturation_);
  if (owner_ != nullptr) {
    (void)owner_->HandleMessage(kMsgDiamondColour, reinterpret_cast<uint64_t>(this),
                                reinterpret_cast<uint64_t>(&colour), 1);
  } else {
    (void)ForwardToEngine(kMsgEngineSetColour, reinterpret_cast<uint64_t>(this),
                          reinterpret_cast<uint64_t>(&colour));
  }
}

void CDiamondPicker::DragTo(CWidget* widget, IPoint local, bool& autoPressed) {
  // Measures from the centre of the pixel grid, the same (size - 1) / 2 that PlaceMarkers uses:
  // 84.5 for a width of 170.
  const float cx = static_cast<float>(widget->GetWidth() - 1) * 0.5f;
  const float cy = static_cast<float>(widget->GetHeight() - 1) * 0.5f;
  const float px = static_cast<float>(local.x) - cx;
  const float py = static_cast<float>(local.y) - cy;
  if (widget == diamond_) {
    // In the auto state a press on the diamond picks no colour; it only leaves a note for
    // OnPointerDown to act on after the release.
    if (autoState_ != 0) {
      autoPressed = true;
      return;
    }
    if (!DiamondUsable(reach_)) return;
    const DiamondPick pick = PickInDiamond(px, py, reach_);
    lightness_ = pick.lightness;
    saturation_ = pick.saturation;
  } else {
    if (autoState_ != 0) return;
    // Bezel and ring both choose the hue. They share a centre but differ in size, so the pressed
    // widget's own size goes with its local point.
    hue_ = RingHueAt(static_cast<float>(local.x), static_cast<float>(local.y), widget->GetWidth(),
                     widget->GetHeight());
  }
  Send();
}

gCStatus CDiamondPicker::OnPointerDown(void* context, CWidget* widget, CWidget*& handledBy,
                                       IPoint) {
  auto* self = static_cast<CDiamondPicker*>(context);
  handledBy = widget;
  if (self == nullptr || widget == nullptr) return kStatusOk;
  // last starts at (0, 0), so the first step already counts as a move unless the pointer is
  // exactly there. A click without any dragging therefore picks a colour too.
  struct Drag {
    CDiamondPicker* picker;
    CWidget* widget;
    IPoint last;
    bool autoPressed;
  } drag{self, widget, {0, 0}, false};
  HeldPress press;
  press.widget = widget;
  press.entry = HeldPressEntry::kModal;
  press.owner = &self->life_;
  press.context = &drag;
  press.step = [](void* c) {
    auto& d = *static_cast<Drag*>(c);
    const IPoint at = PointerIn(d.widget);
    // The step can run again while the pointer rests; without this test the same colour would be
    // sent over and over.
    if (at.x != d.last.x || at.y != d.last.y) {
      d.last = at;
      d.picker->DragTo(d.widget, at, d.autoPressed);
    }
    return true;
  };
  // Any other end leaves without touching self again, as the picker may not have outlived the
  // press.
  if (RunHeldPress(press) != HeldPressEnd::kReleased) return kStatusOk;
  // Sent once after the release; sending it from the step would repeat the command during the
  // press.
  if (drag.autoPressed) (void)SendCommand(kCmdSetAutoTrace, CommandParameter::Word(0), self);
  return kStatusOk;
}
