// The colour pop-up's presses and their event-driven twins, the metallic dial's look and the
// custom picture on the inner ring.
#include <cmath>
#include <memory>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/FontLookup.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CResourcePool.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/PickerParts.h"
#include "ui/panes/CKV3ControlPane.h"
#include "ui/pods/ArcLabel.h"
#include "ui/pods/CKV3PodColourPicker.h"
#include "ui/pods/PodCustomPicture.h"
#include "ui/pods/PodRings.h"

namespace {

constexpr uint32_t kMetallicLabelText = 3000000282u;
constexpr uint32_t kPictureUnreadable = 3000000238u;
constexpr uint32_t kPictureUnusable = 3000000242u;
constexpr uint32_t kPictureUnscalable = 3000000247u;
// Report passes this one status whatever went wrong, so only the text tells the picture failures
// apart.
constexpr gCStatus kPressWidgetMissing = 24;
// The label's mask widget under the dial.
constexpr uint32_t kLabelId = 0x74657874u;  // 'text'
constexpr float kPi = 3.14159265358979323846f;
// The radius in pixels, from the dial's lower right corner, within which ShowMetallic leaves the
// shade empty.
constexpr int32_t kDialHole = 29;

void Report(uint32_t textId) {
  gCString text;
  GetAppString(&text, textId, 0);
  GetUiHost()->ShowErrorMessage(kPressWidgetMissing, text);
}

IPoint PointerIn(const CWidget* widget) {
  IPoint point{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(point);
  widget->WindowToLocal(point);
  return point;
}

// Holds a point to the widget's own pixels, so a drag that leaves the widget goes on along its
// edge: in a widget 100 wide, x = 130 becomes 99 and x = -5 becomes 0.
IPoint Clamped(IPoint p, const CWidget* widget) {
  const int32_t w = widget->GetWidth(), h = widget->GetHeight();
  p.x = p.x < 0 ? 0 : (p.x > w - 1 ? w - 1 : p.x);
  p.y = p.y < 0 ? 0 : (p.y > h - 1 ? h - 1 : p.y);
  return p;
}

// A point given in the widget's parent's coordinates, in the widget's own.
IPoint FromParent(IPoint p, const CWidget* widget) {
  const IPoint at = widget->GetPosition();
  return {p.x - at.x, p.y - at.y};
}

float PickerClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Until the dial's font resource is packed the label comes from the face the toolkit's texts
// use, as the rulers' do: a dial without its value would show the user nothing.
constexpr char16_t kDialFallbackFace[] = u"DejaVu Sans";

// The face of the dial's font: the pooled resource's, loaded from the resources into the font
// pool on first use, else the toolkit's own.
gCString MetallicFace() {
  return FontResourceFace(CKV3PodColourPicker::kMetallicFont, kDialFallbackFace);
}

}  // namespace

// One press or drag under way on a control of the pop-up.
struct PodColourDrag {
  CKV3PodColourPicker* picker;
  CWidget* widget;
  uint32_t id;
  IPoint last{};
  // Tells "no point yet" from a real last point at 0, 0; without it a first press on that pixel
  // would be dropped as a repeat.
  bool hasLast = false;
  // Set by Step alone, so OnControlPressed can see after the loop whether a tick ever came.
  bool stepped = false;
  // The engine's answer to the latest colour sample. Only the sampling branch of At writes it, and
  // anything but 0 ends the drag and becomes the result of the press.
  int64_t answer = 0;

  static bool Step(void* context) {
    auto& d = *static_cast<PodColourDrag*>(context);
    d.stepped = true;
    const IPoint at = PointerIn(d.widget);
    return d.At(at);
  }
  // False ends the loop: the engine refused the sample.
  bool At(IPoint local) {
    // Samples keep the raw point, because StepSample ignores points outside the picture. Clamping
    // would make it pick edge pixels the pointer is not on.
    if (id == CKV3PodColourPicker::kInnerRing && picker->customImage_ != 0) {
      if (hasLast && local.x == last.x && local.y == last.y) return true;
      last = local;
      hasLast = true;
      answer = picker->StepSample(local);
      return answer == 0;
    }
    const IPoint p = Clamped(local, widget);
    // The comparison comes after clamping, so movement beyond the edge sends nothing new: at width
    // 100, x = 120 and then x = 140 are both 99. The engine hears only of changed points.
    if (hasLast && p.x == last.x && p.y == last.y) return true;
    last = p;
    hasLast = true;
    if (id == CKV3PodColourPicker::kMetallic) return picker->StepMetallic(p);
    if (id == CKV3PodColourPicker::kInnerRing) return picker->StepInner(p);
    return picker->StepOuter(p);
  }
};

// The angle a and the radial share t replace two channels of c and the third is handed back as it
// was. OuterPick sets exactly that third channel for the same mode number, so the two switches
// must be changed together. An unknown mode leaves c untouched and returns false.
bool CKV3PodColourPicker::InnerPick(uint32_t mode, float a, float t, CColourValue& c) {
  switch (mode) {
    case 0:
      c.SetHLS(a, t, c.saturation);
      return true;
    case 1:
      c.SetHLS(a, c.lightness, t);
      return true;
    case 2:
      c.SetHLS(c.hue, a, t);
      return true;
    case 3:
      c.SetRGB(a, t, c.blue);
      return true;
    case 4:
      c.SetRGB(a, c.green, t);
      return true;
    case 5:
      // Here the angle drives blue and the radius green, the reverse of the channel order in modes
      // 3 and 4.
      c.SetRGB(c.red, t, a);
      return true;
    default:
      return false;
  }
}

bool CKV3PodColourPicker::OuterPick(uint32_t mode, float a, CColourValue& c) {
  switch (mode) {
    case 0:
      c.SetHLS(c.hue, c.lightness, a);
      return true;
    case 1:
      c.SetHLS(c.hue, a, c.saturation);
      return true;
    case 2:
      c.SetHLS(a, c.lightness, c.saturation);
      return true;
    case 3:
      c.SetRGB(c.red, c.green, a);
      return true;
    case 4:
      c.SetRGB(c.red, a, c.blue);
      return true;
    case 5:
      c.SetRGB(a, c.green, c.blue);
      return true;
    default:
      return false;
  }
}

bool CKV3PodColourPicker::StepMetallic(IPoint local) {
  if (metallic_ == nullptr) return true;
  // Only the angle counts; how far the pointer is from the corner makes no difference to the
  // value. The dial is not redrawn here: that is ShowMetallic's work.
  float value = RingPointAt(local.x, local.y, metallic_->GetWidth(), metallic_->GetHeight()).angle;
  (void)ForwardToEngine(engine_msg::kMetallic, reinterpret_cast<uintptr_t>(this),
                        reinterpret_cast<uintptr_t>(&value));
  return true;
}

bool CKV3PodColourPicker::StepInner(IPoint local) {
  if (inner_ == nullptr) return true;
  const int32_t w = inner_->GetWidth();
  // A ring no wider than its start has no radial scale: it picks nothing.
  if (!InnerRingUsable(w)) return true;
  const RingPoint at = RingPointAt(local.x, local.y, w, inner_->GetHeight());
  // The radius becomes a share of the ring's depth: with w = 197 the divisor is 100, so a point 25
  // pixels past the start gives 0.25. Points inside the start give 0 and points past the outer end
  // give 1.
  const float t =
      PickerClamp01((at.radius - static_cast<float>(kInnerRingStart)) / static_cast<float>(w - 97));
  // dragColour_ is changed in place and carried from step to step, so the channel this ring does
  // not pick is passed on through the whole drag.
  if (!InnerPick(mode_, at.angle, t, dragColour_)) return true;
  (void)ForwardToEngine(engine_msg::kFirstColour, reinterpret_cast<uintptr_t>(this),
                        reinterpret_cast<uintptr_t>(&dragColour_));
  return true;
}

bool CKV3PodColourPicker::StepOuter(IPoint local) {
  if (outer_ == nullptr || !OuterRingUsable(outer_->GetWidth())) return true;
  const RingPoint at = RingPointAt(local.x, local.y, outer_->GetWidth(), outer_->GetHeight());
  if (!OuterPick(OuterMode(), at.angle, dragColour_)) return true;
  (void)ForwardToEngine(engine_msg::kFirstColour, reinterpret_cast<uintptr_t>(this),
                        reinterpret_cast<uintptr_t>(&dragColour_));
  return true;
}

// Sends the picture's colour under the point to the engine and returns its answer. It returns 0
// when there is nothing to sample, which At takes as "go on", so crossing a gap in the ring does
// not end the drag.
int64_t CKV3PodColourPicker::StepSample(IPoint local) {
  CImage* image = inner_ != nullptr ? inner_->GetImage() : nullptr;
  if (image == nullptr) return 0;
  if (local.x < 0 || local.y < 0 || local.x >= image->GetWidth() || local.y >= image->GetHeight())
    return 0;
  int32_t stride = 0;
  uint32_t* pixels = LockImagePixels(image, stride);
  if (pixels == nullptr) return 0;
  // The pixel is copied out before the unlock, after which the pointer must not be used. The
  // stride counts whole pixels here, not bytes, and the row offset is computed in 64 bits.
  const uint32_t pixel = pixels[static_cast<int64_t>(local.y) * stride + local.x];
  (void)image->UnlockAll();
  // A fully transparent pixel is not part of the visible picture, so it picks no colour.
  if ((pixel >> 24) == 0) return 0;
  // Red, green and blue in that order, each 0 to 1: pixel 0xFF804000 gives about 0.502, 0.251 and
  // 0. Alpha is not sent.
  float rgb[3] = {static_cast<float>(pixel >> 16 & 0xFFu) / 255.0f,
                  static_cast<float>(pixel >> 8 & 0xFFu) / 255.0f,
                  static_cast<float>(pixel & 0xFFu) / 255.0f};
  return ForwardToEngine(engine_msg::kFirstRgb, reinterpret_cast<uintptr_t>(this),
                         reinterpret_cast<uintptr_t>(rgb));
}

// Runs the whole press before it returns: 2 when it was taken, 0 when there was nothing to act on,
// or the engine's own answer when it refused a sample.
int64_t CKV3PodColourPicker::OnControlPressed(CKV2Control* control, IPoint point) {
  const uint32_t id = control->GetControlId();
  if (id == kHandle) {
    if (GetPaletteWindow() == nullptr) return 0;
    CWidget* handledBy = nullptr;
    IPoint pointer = point;
    // The event's point is only the fallback for when there is no application object to ask.
    if (CAppBase* app = GetApp()) app->GetPointerPosition(pointer);
    (void)HandleDragAndScale(this, GetFrameWidget(), handledBy, pointer);
    return 2;
  }
  if (id != kMetallic && id != kInnerRing && id != kOuterRing) return 0;
  CWidget* widget = control->GetWidget();
  if (widget == nullptr) return 0;
  const bool sampling = id == kInnerRing && customImage_ != 0;
  if (sampling) {
    CImage* image = inner_ != nullptr ? inner_->GetImage() : nullptr;
    int32_t stride = 0;
    // A trial lock, released at once: if the pixels cannot be had, the press is declined here
    // instead of being held while every StepSample does nothing.
    if (image == nullptr || LockImagePixels(image, stride) == nullptr) return 0;
    (void)image->UnlockAll();
  }
  // The rings alter one or two channels of an existing colour and need it first; the dial sends a
  // value of its own and does without.
  if (id != kMetallic) ReadColourState();
  PodColourDrag drag{this, widget, id};
  // Sampling starts at the press itself; the dial and the rings at the first pass.
  if (sampling && !drag.At(point)) return drag.answer;
  HeldPress press;
  press.widget = widget;
  press.entry = sampling ? HeldPressEntry::kModal : HeldPressEntry::kCapture;
  press.owner = &control->Life();
  press.step = &PodColourDrag::Step;
  // The drag lives on this stack frame, which is enough because RunHeldPress returns only when the
  // press has ended.
  press.context = &drag;
  const HeldPressEnd end = RunHeldPress(press);
  // Leaves at once, before the late Step below, which would reach into a widget and a picker that
  // may no longer exist.
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) return 2;
  // Only a refused sample can stop the loop, since the dial and ring steps always return true; the
  // answer is therefore not 0 here.
  if (end == HeldPressEnd::kStopped) return drag.answer;
  // A press released before the first tick still takes its one pass.
  if (!drag.stepped && !sampling) (void)PodColourDrag::Step(&drag);
  return 2;
}

// Does the work of OnControlPressed one event at a time. No loop holds the state between calls, so
// the last point is kept in dragLast_ and dragHasLast_.
int64_t CKV3PodColourPicker::OnControlDragged(CKV2Control* control, const ControlDragEvent* event) {
  const uint32_t id = control->GetControlId();
  if (id == kHandle) {
    if (GetPaletteWindow() == nullptr) return 0;
    CWidget* handledBy = nullptr;
    (void)HandleDragEvent(this, GetFrameWidget(), handledBy, event->point, event->phase);
    return 2;
  }
  if (id != kMetallic && id != kInnerRing && id != kOuterRing) return 0;
  CWidget* widget = control->GetWidget();
  if (widget == nullptr) return 0;
  if (event->phase == 0) {
    // Forgets the previous drag's last point, so a new drag starting on the same pixel still takes
    // effect.
    dragHasLast_ = false;
    if (id != kMetallic) ReadColourState();
  } else if (event->phase != 1) {
    // Phases other than 0 and 1 take no step; the last move has already sent its value.
    return 2;
  }
  PodColourDrag drag{this, widget, id, dragLast_, dragHasLast_};
  // The dial reads the pointer itself; the rings take the event's point, which comes in their
  // parent's coordinates.
  const IPoint local = id == kMetallic ? PointerIn(widget) : FromParent(event->point, widget);
  const bool going = drag.At(local);
  // Saved even when the engine refused the point, so the same point coming again is skipped and
  // not sent a second time.
  dragLast_ = drag.last;
  dragHasLast_ = drag.hasLast;
  if (!going) return drag.answer;
  return 2;
}

// The shade's strength at one pixel: 255 below the value, 0 above it, and a straight fall across a
// narrow band around it. With value 0.5 at radius 0 the band runs from 0.492 to 0.508 and its
// middle gives about 127.
uint32_t CKV3PodColourPicker::ShadeAt(float angle, float radius, int32_t width, float value) {
  // The half width of the soft edge, as an angle. It shrinks outwards, from 0.008 at the corner to
  // about 0.003 where the radius equals the width, since the same angle spans more pixels there.
  const float hw = 0.008f / std::exp(radius / static_cast<float>(width));
  if (angle < value - hw) return 255;
  if (angle <= value + hw) {
    const float fall = (angle - (value - hw)) * 255.0f / (2.0f * hw);
    const auto down = static_cast<int32_t>(fall >= 0.0f ? fall + 0.5f : fall - 0.5f);
    // The cap keeps a fall rounded past 255 from making the difference negative, which would wrap
    // to a huge unsigned number.
    return static_cast<uint32_t>(255 - (down > 255 ? 255 : down));
  }
  return 0;
}

gCString CKV3PodColourPicker::MetallicLabel(float value) {
  gCString text;
  GetAppString(&text, kMetallicLabelText, 0);
  const float percent = value * 100.0f;
  // Rounds half away from zero: 0.376 shows as 38.
  const int32_t shown = static_cast<int32_t>(percent >= 0.0f ? percent + 0.5f : percent - 0.5f);
  return text.Concat(gCString(u" ")).Concat(gCString::FromInt(shown)).Concat(gCString(u"%"));
}

gCStatus CKV3PodColourPicker::ShowMetallic(float value, uint32_t redraw) {
  if (metallic_ == nullptr) return kStatusOk;
  const int32_t w = metallic_->GetWidth();
  const int32_t h = metallic_->GetHeight();
  // The label along the rim.
  const gCString text = MetallicLabel(value);
  CTextRenderer renderer;
  renderer.SetFontName(MetallicFace());
  renderer.pointSize = 18.0f;
  auto* label = dynamic_cast<CMaskWidget*>(metallic_->FindChildById(kLabelId));
  // The label is made on the first call and found by its id afterwards, so later calls only
  // replace its mask.
  if (label == nullptr) {
    label = new CMaskWidget();
    if (label == nullptr) return kStatusNoMemory;
    label->SetId(kLabelId);
    (void)label->SetSize(w, h, 0);
    label->SetOpacity(140, 0);
    label->SetVisible(1, 0);
    label->SetActive(0);
    const uint32_t black = 0xFF000000u;
    (void)label->SetColour(black, 0);
    // Until AddChild succeeds the label belongs to this method, which must delete it; afterwards
    // it belongs to the dial.
    if (metallic_->AddChild(label, 0) != kStatusOk) {
      delete label;
      return kStatusNoMemory;
    }
  }
  // The text is first drawn as one straight line, which DrawArcLabel then bends into the mask.
  std::unique_ptr<CImage8> line(RenderLabelLine(renderer, text));
  auto* mask = new CImage8(w, h);
  // If the line or the mask cannot be made, the label keeps its earlier mask and the shade is
  // still brought up to date.
  if (line && mask != nullptr && mask->IsAllocated()) {
    const ArcBand band{82.0f, 100.0f,
                       static_cast<float>(line->GetWidth()) / 628.31854f * 0.9f * kPi};
    if (DrawArcLabel(mask, line.get(), band) == kStatusOk && label->SetImage(mask, 0, 0) == 0)
      mask = nullptr;  // the label's now
  }
  // Frees a mask the label did not take; after a successful SetImage the pointer is null and this
  // does nothing.
  delete mask;
  // The shade from the bottom edge up to the value.
  auto* shade = dynamic_cast<CWidgetEffectTexture*>(metallic_->GetEffect(0));
  if (shade == nullptr) {
    shade = new CWidgetEffectTexture();
    if (shade == nullptr) return kStatusNoMemory;
    const uint32_t black = 0xFF000000u;
    (void)shade->SetColour(black, 0);
    (void)shade->SetOpacity(77, 0);
    if (metallic_->SetEffect(shade, 0, 0) != kStatusOk) {
      delete shade;
      return kStatusNoMemory;
    }
  }
  auto* texture = new CImage8(w, h);
  if (texture == nullptr || !texture->IsAllocated()) {
    delete texture;
    return kStatusNoMemory;
  }
  {
    CImNav8 nav(texture);
    // The loop below skips pixels inside the hole and beyond the rim, so they must already be 0.
    nav.Fill(0);
    // Distances are compared as squares, which spares a root for each pixel; 64 bits keep the
    // squares from overflowing.
    const int64_t hole = int64_t{kDialHole} * kDialHole;
    const int64_t rim = int64_t{w} * w;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = nav.Row(y);
      for (int32_t x = 0; x < w; ++x) {
        // Distances run from the lower right pixel, which is 0, 0. On a dial 200 by 200, pixel
        // (170, 199) has dx = 29 and is shaded, while (171, 199) has dx = 28 and falls in the
        // hole.
        const int64_t dx = w - x - 1, dy = h - y - 1;
        const int64_t r2 = dx * dx + dy * dy;
        if (r2 < hole || r2 > rim) continue;
        const RingPoint at = RingPointAt(x, y, w, h);
        row[x] = static_cast<uint8_t>(ShadeAt(at.angle, at.radius, w, value));
      }
    }
  }
  // The effect owns the texture only when it accepts it; a refused one is freed here and the
  // earlier shade stays.
  if (shade->SetTexture(texture, 0) != kStatusOk) delete texture;
  // The changes above were made without redrawing, so label and shade appear together in this one
  // step.
  metallic_->InvalidateContent(redraw);
  return kStatusOk;
}

// Picture failures are shown to the user and still return kStatusOk; only a null stream or lack of
// memory reaches the caller as an error. The stream stays the caller's.
gCStatus CKV3PodColourPicker::LoadCustomImage(gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  (void)stream->Rewind();
  std::unique_ptr<CImage> image(new CImage());
  if (!image) return kStatusNoMemory;
  if (LoadImageFromStream(stream, image.get()) != kStatusOk) {
    Report(kPictureUnreadable);
    return kStatusOk;
  }
  // SetCustomImage reports a failed scaling itself and returns kStatusOk for it, so the user does
  // not get two messages.
  if (SetCustomImage(image.get()) != kStatusOk) Report(kPictureUnusable);
  return kStatusOk;
}

// Paints a picture onto the inner ring and switches its presses to sampling. The caller keeps the
// picture, which is needed only during the call.
gCStatus CKV3PodColourPicker::SetCustomImage(CImage* picture) {
  CImage* ring = inner_ != nullptr ? inner_->GetImage() : nullptr;
  if (picture == nullptr || ring == nullptr) return kStatusCreateFailed;
  std::unique_ptr<CImage> scaled;
  if (picture->GetWidth() != ring->GetWidth() || picture->GetHeight() != ring->GetHeight()) {
    scaled.reset(new CImage(ring->GetWidth(), ring->GetHeight()));
    if (!scaled || !scaled->IsAllocated() || ScaleImageBilinear(scaled.get(), picture) != 0) {
      Report(kPictureUnscalable);
      return kStatusOk;
    }
    // From here on the picture is the scaled copy, which scaled frees on return.
    picture = scaled.get();
  }
  (void)SetMode(2, 0);
  // The ring's image is fetched again because the pointer taken before SetMode may no longer be
  // the widget's image.
  ring = inner_->GetImage();
  std::unique_ptr<CImage> shape(CImage::CreateFromResource(kCustomMask, nullptr, nullptr));
  if (!shape) return kStatusResourceNotFound;
  // The mask is only measured here, against the ring as SetMode left it; a mismatch returns before
  // anything is painted.
  if (shape->GetWidth() != ring->GetWidth() || shape->GetHeight() != ring->GetHeight())
    return kStatusCreateFailed;
  if (PaintPictureOverWhite(ring, picture) != kStatusOk) return kStatusCreateFailed;
  if (innerMarker_ != nullptr) innerMarker_->SetVisible(0, 0);
  // Set only once the picture is on the ring, because this flag turns presses from the ring's
  // angle and radius to StepSample.
  customImage_ = 1;
  (void)DrawOuterRing(1);
  (void)inner_->Refresh(0);
  inner_->InvalidateContent(1);
  return kStatusOk;
}
