/*
 * Plays a transition between two pictures of widgets. Capture draws a widget into the before or
 * after picture, SetPhase has the render_ callback paint a frame into this widget's image, and
 * FrameDrawn invalidates what that frame and the previous one covered. RefillNoiseField builds a
 * 16-bit noise plane of the image's size from a random state shared by all transitions.
 */
#include "framework/widgets/classes/CTransitionWidget.h"

#include <cmath>

#include "framework/core/FractalNoise.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/CNoise.h"

namespace {

// The noise warp's random state, shared by every transition so that two warps differ.
uint32_t gWarpRandom[2] = {0, 0};

// Two 16-bit multiply-with-carry style generators, combined by XOR into 0..65535. The added
// constants get them going from the all-zero state: the first call then returns 0x3A44.
uint32_t NextWarpRandom() {
  uint32_t& s1 = gWarpRandom[0];
  uint32_t& s2 = gWarpRandom[1];
  s1 = (s1 >> 16) + 0x343FDu + (s1 & 0xFFFFu) * 0x9069u;
  s2 = (s2 >> 16) + 0x9E3779B9u + (s2 & 0xFFFFu) * 18000u;
  return (s1 ^ s2) & 0xFFFFu;
}

}  // namespace

// Hands out the live state, not a copy: writing to it decides the next warp of every transition.
uint32_t* TransitionNoiseState() { return gWarpRandom; }

namespace {

// The operands widen to int before the addition, so two large values do not wrap; halves round
// down.
uint16_t Mean(uint16_t a, uint16_t b) { return static_cast<uint16_t>((a + b) / 2); }

}  // namespace

CTransitionWidget::CTransitionWidget() : CImWidget(kTransitionWidgetTypeTag) {}

CTransitionWidget::~CTransitionWidget() {
  delete before_;
  delete after_;
  delete noise_;
}

// Frames are painted by render_ from SetPhase, so there is nothing to render here.
gCStatus CTransitionWidget::RenderImage() { return 0; }

gCStatus CTransitionWidget::Capture(CWidget* widget, uint32_t which) {
  CImage*& picture = which == 0 ? before_ : after_;
  if (widget == nullptr) {
    delete picture;
    picture = nullptr;
    return 0;
  }
  IPoint ow{0, 0}, ot{0, 0};
  widget->LocalToRoot(ow);
  LocalToRoot(ot);
  const IRect outer = widget->GetOuterBounds();
  // The new picture is complete before the old one is deleted, so running out of memory leaves the
  // previous capture in place.
  const auto made = new CImage(outer.right - outer.left, outer.bottom - outer.top);
  if (made == nullptr || !made->IsAllocated()) {
    delete made;
    return kStatusNoMemory;
  }
  delete picture;
  picture = made;
  // The offset places the picture's top left corner in this widget's coordinates. With root
  // positions 100 and 40, position 30 and outer left 25, it is 100 - 40 - 5 = 55. Both root
  // positions were read above, while the widget still had its parent.
  const IPoint position = widget->GetPosition();
  (which == 0 ? beforeOffset_ : afterOffset_) =
      IPoint{ow.x - ot.x - (position.x - outer.left), ow.y - ot.y - (position.y - outer.top)};
  CWidget* parent = widget->GetParent();
  const uint32_t wasVisible = widget->IsVisible();
  // Detached, so showing it reaches no screen.
  widget->SetParent(nullptr);
  widget->SetVisible(1, 1);
  // Moves the outer bounds' corner onto pixel 0, 0, so parts reaching past the widget's own box
  // are captured too.
  made->SetOrigin({-outer.left, -outer.top});
  gCStatus status = 0;
  {
    BlendContext blend;
    ScopedAlphaOver alpha(blend);
    status = widget->DrawWidgetInto(outer, widget, made, blend);
  }
  made->SetOrigin({0, 0});
  // A hidden widget is hidden again while still detached; only then does it get its parent back.
  if (wasVisible == 0) widget->SetVisible(0, 0);
  widget->SetParent(parent);
  phase_ = -1.0f;
  return status;
}

gCStatus CTransitionWidget::SetPhase(float phase, uint32_t update) {
  if (!std::isfinite(phase)) return kStatusBadParameter;
  // Must come before the GetImage test, as the callback paints into the image prepared here.
  if (const gCStatus status = CImWidget::PrepareImage()) return status;
  if ((before_ != nullptr || after_ != nullptr) && render_ != nullptr && GetImage() != nullptr) {
    if (const gCStatus status = render_(context_, this, phase)) return status;
  }
  if (update != 0) Update();
  // Stored last: render_ still sees the previous phase, and a failed frame leaves it unchanged.
  phase_ = phase;
  return 0;
}

// The previous area is included so that pixels the new frame no longer covers are repainted: {0,
// 0, 10, 10} followed by {5, 0, 20, 10} invalidates {0, 0, 20, 10}. Empty areas are kept out of
// the union, since their coordinates would stretch it.
void CTransitionWidget::FrameDrawn(const IRect& area) {
  IRect invalid = area;
  if (!RectIsEmpty(dirty_)) {
    invalid = RectIsEmpty(area) ? dirty_
                                : IRect{dirty_.left < area.left ? dirty_.left : area.left,
                                        dirty_.top < area.top ? dirty_.top : area.top,
                                        dirty_.right > area.right ? dirty_.right : area.right,
                                        dirty_.bottom > area.bottom ? dirty_.bottom : area.bottom};
  }
  if (!RectIsEmpty(invalid)) InvalidateLocalRect(invalid, 0);
  dirty_ = area;
}

// Needs the widget's image to exist. Noise is computed only where x and y are both even, and the
// rest is interpolated.
gCStatus CTransitionWidget::RefillNoiseField() {
  const CImage* image = GetImage();
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  if (noise_ == nullptr) {
    noise_ = new CImage16(w, h);
    if (noise_ == nullptr) return kStatusNoMemory;
    if (!noise_->IsAllocated()) {
      delete noise_;
      noise_ = nullptr;
      return kStatusNoMemory;
    }
  } else if (noise_->GetWidth() != w || noise_->GetHeight() != h) {
    if (const gCStatus status = noise_->Resize(w, h)) return status;
  }
  CNoise tables;  // the shared noise tables exist while the field is filled
  (void)tables;
  const uint32_t x0 = NextWarpRandom();
  const uint32_t y0 = NextWarpRandom();
  // Copied after the two draws, so each refill gets both a new offset and a new seed.
  const uint32_t state[2] = {gWarpRandom[0], gWarpRandom[1]};
  CImNav16 field(noise_);
  if (!field.IsLocked()) return kStatusNoMemory;
  auto at = [&](int32_t x, int32_t y) -> uint16_t& { return field.Row(y)[x]; };
  for (int32_t y = 0; y < h; y += 2) {
    // For even y this equals 0xC18 * (y0 + y); unsigned arithmetic lets large offsets wrap
    // harmlessly.
    const auto fy = static_cast<int32_t>(y0 * 0xC18u + static_cast<uint32_t>(y / 2) * 0x1830u);
    for (int32_t x = 0; x < w; x += 2) {
      const auto fx = static_cast<int32_t>(x0 * 0xC18u + static_cast<uint32_t>(x / 2) * 0x1830u);
      const uint32_t sum = ValueNoise2D(state, fx, fy) +
                           2u * ValueNoise2D(state, fx >> 1, fy >> 1) +
                           4u * ValueNoise2D(state, fx >> 2, fy >> 2);
      // The weights 1, 2 and 4 favour the coarse layers. Three samples of 32768 sum to 229376 and
      // scale to 30464; even samples of 65535 would give 60927, still within 16 bits.
      at(x, y) = static_cast<uint16_t>((sum * 17u) >> 7);
    }
  }
  // Odd columns and rows are the means of their neighbours; a neighbour past the edge is never
  // read, and the last column or row left without one copies the one before it.
  for (int32_t x = 1; x + 1 < w; x += 2) at(x, 0) = Mean(at(x - 1, 0), at(x + 1, 0));
  // Row y + 1 is completed just ahead of row y, which averages the rows above and below it.
  for (int32_t y = 1; y + 1 < h; y += 2) {
    for (int32_t x = 0; x <= w - 2; ++x) {
      if ((x & 1) != 0) at(x, y + 1) = Mean(at(x - 1, y + 1), at(x + 1, y + 1));
      at(x, y) = Mean(at(x, y - 1), at(x, y + 1));
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    // With an odd width the last column holds real samples on even rows, so only odd rows copy
    // their neighbour.
    if (w >= 2 && ((w & 1) == 0 || (y & 1) != 0)) at(w - 1, y) = at(w - 2, y);
    if (w == 1 && (y & 1) != 0 && y + 1 < h) at(0, y) = Mean(at(0, y - 1), at(0, y + 1));
  }
  // Runs last, so the row it copies already has its final column.
  if (h >= 2 && (h & 1) == 0) {
    for (int32_t x = 0; x < w; ++x) at(x, h - 1) = at(x, h - 2);
  }
  return 0;
}
