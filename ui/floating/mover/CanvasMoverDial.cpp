// The mover's dial: its face of ticks, knob and labels turned with the canvas, and the
// highlight that follows the pointer.
#include <algorithm>
#include <cmath>

#include "framework/core/SinCosTable.h"
#include "framework/fonts/CTextRenderer.h"
#include "framework/fonts/FontLookup.h"
#include "framework/fonts/gCFont.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/LineDraw.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "ui/floating/mover/CKV3CanvasMoverPane.h"
#include "ui/floating/mover/CanvasMoverIds.h"
#include "ui/floating/mover/MoverDrawing.h"
#include "ui/floating/mover/MoverValues.h"

namespace {

// One full turn in radians; turns run from 0 to 1 per revolution and are multiplied by this before
// the sine and cosine.
constexpr float kDialFullTurn = 6.2831855f;
// The resource pool that holds fonts.
constexpr char16_t kDialFace[] = u"DejaVu Sans";

// The labels' face: the font resource's, pooled on first use, else the toolkit's own.
gCString DialLabelFace() { return FontResourceFace(mover_ids::kLabelFont, kDialFace); }

}  // namespace

// Deletes the old images and draws four new ones, stored clockwise from the knob. With the canvas
// turned 0.25 the knob points right and labels_[3], "90", lands at the top, since 0.25 + 0.75 is a
// whole turn. DrawDial uses labels_[0] just to tell whether the set exists; the knob stands in its
// place.
gCStatus CKV3CanvasMoverPane::BuildDialLabels() {
  for (CImage8*& label : labels_) {
    delete label;
    label = nullptr;
  }
  CTextRenderer renderer;
  renderer.SetFontName(DialLabelFace());
  renderer.pointSize = 12.0f;
  static const char16_t* const kLabels[4] = {u"0", u"270", u"180", u"90"};
  for (int i = 0; i < 4; ++i) {
    auto* image = new CImage8();
    if (image == nullptr) return kStatusNoMemory;
    labels_[i] = image;
    if (gCStatus s = renderer.DrawTextBlock(gCString(kLabels[i]), image, 1)) return s;
  }
  return kStatusOk;
}

// Repaints the whole face in place, with turns as a fraction of a revolution. The fill skips
// pixels of zero alpha, so the ring's mask must already be in the image.
gCStatus CKV3CanvasMoverPane::DrawDial(CImage* image, float innerFraction, float turns,
                                       uint32_t colour) {
  if (image == nullptr) return kStatusNoMemory;
  CImNav nav(image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  lastDialColour_ = colour;
  const int32_t w = nav.GetWidth(), h = nav.GetHeight();
  // The dial colour under the ring's alpha; this also wipes the ticks drawn before.
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = nav.Row(y);
    for (int32_t x = 0; x < w; ++x)
      if ((row[x] >> 24) != 0) row[x] = (row[x] & 0xFF000000u) | (colour & 0xFFFFFFu);
  }
  const float cx = static_cast<float>(w - 1) / 2.0f, cy = static_cast<float>(h - 1) / 2.0f;
  const float f = innerFraction;
  const float radius = std::min(cx, cy) - 0.8f;
  const uint32_t ticks = TickColour(colour);
  const SinCosTable& table = SinCosTable::Get();
  BlendContext blend;
  // Ticks lie 5 degrees apart, clockwise from the top. fmod keeps a negative sign, hence the lift
  // into 0 to a full turn before the table lookup. Tick 18 at 0.5 turns gives 0.75, which points
  // left.
  const auto tick = [&](int i, uint32_t tone) {
    float t = std::fmod(static_cast<float>(i) * kDialFullTurn / 72.0f + turns * kDialFullTurn,
                        kDialFullTurn);
    if (t < 0.0f) t += kDialFullTurn;
    float s = 0.0f, c = 0.0f;
    table.Lookup(t, s, c);
    // Each third tick, 15 degrees apart, spans the ring; the others start two thirds of the way
    // out, at about 0.912 of the radius when f is 0.735.
    const float inner = i % 3 == 0 ? radius * f + 0.8f : radius * (f + (1.0f - f) * 2.0f / 3.0f);
    DrawLineAA(cx + s * inner, cy - c * inner, cx + s * radius, cy - c * radius, tone, nav, blend);
  };
  for (int i = 0; i < 72; ++i) tick(i, ticks);
  // The zero tick is drawn again in black, so this must follow the loop.
  tick(0, 0xFF000000u);
  if (labels_[0] == nullptr)
    if (gCStatus s = BuildDialLabels()) return s;
  const float knob = turns * kDialFullTurn;
  // Knob and labels sit a third of the way across the ring, at about 0.823 of the radius for an f
  // of 0.735, clear of where the short ticks start.
  const float rk = radius * (f + (1.0f - f) / 3.0f);
  DrawDisc(nav, {cx + std::sin(knob) * rk, cy - std::cos(knob) * rk}, 3.0f, 0xFF111111u);
  for (int k = 1; k <= 3; ++k) {
    const float at = knob + static_cast<float>(k) * kDialFullTurn / 4.0f;
    const FPoint centre{cx + std::sin(at) * rk, cy - std::cos(at) * rk};
    // The baselines run along the circle, so that every label's top faces outwards.
    const float along = knob + static_cast<float>(k) * kDialFullTurn / 4.0f;
    DrawRotatedImage(nav, labels_[k], centre, {std::cos(along), std::sin(along)});
  }
  return kStatusOk;
}

// Eases the highlight and repaints the dial when its rounded amount changes. The widget's user
// data 0 keeps the amount last drawn; ShowRotation reads it too.
gCStatus CKV3CanvasMoverPane::OnDialHeartbeat(void* context, CWidget* widget) {
  auto* self = static_cast<CKV3CanvasMoverPane*>(context);
  CTimeStep* hover = self->hover_;
  if (hover == nullptr || widget == nullptr) return kStatusOk;
  auto* backdrop = dynamic_cast<CBackdrop*>(widget->GetBackdrop());
  CWidget* under = backdrop != nullptr ? backdrop->GetHoverWidget() : nullptr;
  // Capture counts as hovering, so the dial stays lit when a drag takes the pointer off it.
  if (CBackdrop::GetCaptureWidget() == widget || (under == widget && hover->GetTarget() != 255.0f))
    hover->AnimateTo(255.0f);
  else if (under != widget && hover->GetTarget() != 0.0f)
    hover->AnimateTo(0.0f);
  const float value = hover->IsRunning() != 0 ? hover->Update() : hover->GetCurrent();
  const auto amount = static_cast<uint32_t>(std::clamp(RoundAway(value), 0, 255));
  if (amount == widget->GetUserData(0)) return kStatusOk;
  (void)widget->SetUserData(0, amount);
  const float turns = self->AskEngine(mover_ids::kMsgRotation, 0.0f);
  return self->RedrawDial(ReduceTurns(turns), BlendDialColour(DialTint(self->dialColour_), amount),
                          1);
}
