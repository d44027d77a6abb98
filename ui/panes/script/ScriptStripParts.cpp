/*
 * Drives the look of the record and playback strips. For the pulse, StartPulse puts a fresh time
 * track in the indicator's attachment 0 and installs PulseIndicatorHeartbeat, which reads that
 * track and sets the opacity. The installed callback is also what IsPulsing checks, so no separate
 * flag is kept. The other functions place the strip, fit its status text, choose tints and swap
 * icon frames.
 */
#include "ui/panes/script/ScriptStripParts.h"

#include <cmath>

#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/WidgetTypes.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTimeTrack.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Control.h"

namespace strip_parts {

namespace {

constexpr float kPulseTop = 200.0f;
constexpr float kPulseMs = 1000.0f;
constexpr float kPulseSteps = 200.0f;
constexpr uint32_t kBackAndForth = 2;
constexpr float kStatusPoints = 14.0f;
constexpr float kStatusSmallest = 9.0f;
constexpr int kStatusShrinks = 6;

CTimeTrack* PulseTrack(const CWidget* indicator) {
  return dynamic_cast<CTimeTrack*>(indicator->GetAttachment(0));
}

// The track's value, its end once it has run out.
float PulseValue(CTimeTrack* track) {
  const float value = track->GetCurrentValue();
  return track->running != 0 ? value : track->GetEnd();
}

}  // namespace

uint32_t DefaultStripPlacement(int32_t width, int32_t height, WidgetLayout& layout,
                               uint32_t& areaMode) {
  // For a 200 by 60 strip the centre goes to (110, 70), which puts its top-left at (10, 40).
  layout.x = static_cast<float>(width / 2 + 10);
  layout.y = static_cast<float>(height / 2 + 40);
  areaMode = 4;
  return 2;
}

void AttachPulseTrack(CWidget* indicator) {
  if (indicator == nullptr) return;
  auto* track = new CTimeTrack(0.0f, kPulseTop, kPulseMs, kPulseSteps, kBackAndForth, 1);
  if (track == nullptr) return;
  (void)indicator->DeleteAttachment(0);
  // A track the widget did not take would otherwise leak.
  if (indicator->SetAttachment(0, track) == 0) delete track;  // 1 once it holds it
}

void StartPulse(CWidget* indicator) {
  if (indicator == nullptr) return;
  // A track restarts by being made again.
  AttachPulseTrack(indicator);
  indicator->SetHeartbeatCallback(&PulseIndicatorHeartbeat, nullptr);
}

void StopPulse(CWidget* indicator) {
  if (indicator == nullptr) return;
  // The heartbeat goes first, so that it cannot raise the opacity again once it is 0.
  indicator->SetHeartbeatCallback(nullptr, nullptr);
  indicator->SetOpacity(0, 1);
}

bool IsPulsing(const CWidget* indicator) {
  return indicator != nullptr &&
         indicator->CallbackPair(WidgetCallbackKind::kHeartbeat).function ==
             reinterpret_cast<WidgetCallbackFunction>(&PulseIndicatorHeartbeat);
}

gCStatus PulseIndicatorHeartbeat(void*, CWidget* widget) {
  if (widget == nullptr) return 0;
  CTimeTrack* track = PulseTrack(widget);
  if (track == nullptr) return 0;
  const float value = std::round(PulseValue(track));
  // Converting a negative float to unsigned is undefined, so it is raised to 0 first.
  const auto opacity = static_cast<uint32_t>(value < 0.0f ? 0.0f : value);
  if (opacity != widget->GetOpacity()) widget->SetOpacity(opacity, 1);
  return 0;
}

void FitStatusText(CTxWidget* label, const gCString& text, int32_t room) {
  if (label == nullptr) return;
  float points = kStatusPoints;
  (void)label->SetPointSize(points, 0, 0);
  for (int i = 0; i < kStatusShrinks; ++i) {
    // Starting at 14, the floor of 9 ends the loop after at most five shrinks; text still too wide
    // then stays at 9.
    if (label->GetTextRenderer().Measure(text) <= room || points - 1.0f < kStatusSmallest) break;
    points -= 1.0f;
    (void)label->SetPointSize(points, 0, 0);
  }
  const auto rounded = static_cast<int32_t>(std::lround(points));
  // The offset grows as the text shrinks: sizes 13 and 14 get 7, 11 and 12 get 8, 9 and 10 get 9.
  const int32_t y = rounded <= 10 ? 9 : rounded <= 12 ? 8 : 7;
  (void)label->SetY(y, 0);
  (void)label->SetText(text, 1, 0);
}

uint32_t IndicatorColourFor(uint32_t colour) {
  const auto channel = [colour](int shift) {
    return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
  };
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(channel(16), channel(8), channel(0), h, l, s);
  // Dark blue 0xFF000050 is fully saturated but has a lightness of about 0.16, so it turns pale;
  // pure red has 0.5 and stays.
  return (s <= 0.2f || l <= 0.2f) ? strip_ids::kPaleIndicator : colour;
}

void TintStrip(const gCArray<CKV2Control*>& controls, CWidget* indicator, uint32_t colour) {
  for (CKV2Control* control : controls) (void)control->SetColour(&colour);
  if (auto* dot = dynamic_cast<CCoWidget*>(indicator))
    (void)dot->SetColour(IndicatorColourFor(colour), 0);
}

bool HighlightShown(const CCanvasHighlightOverlayManager* overlay) {
  if (overlay == nullptr || !overlay->IsVisible()) return false;
  // A fade running towards any other target still counts as shown.
  return !(overlay->GetFade().IsRunning() != 0 && overlay->GetFade().GetTarget() == 0.0f);
}

void ShowIcon(CWidget* button, uint32_t imageId, uint32_t colour, uint32_t redraw) {
  if (button == nullptr) return;
  auto* icon = dynamic_cast<CMaskWidget*>(button->FindChildById(strip_ids::kIconChild));
  if (icon == nullptr || icon->GetImageList() == nullptr) return;
  const int32_t frame = icon->GetImageList()->IndexOfId(static_cast<int32_t>(imageId));
  // Leaving here also skips the colour, so the icon keeps its old tint as well as its frame.
  if (frame < 0) return;
  (void)icon->ShowFrame(frame, 0, 0);
  (void)icon->SetColour(colour, redraw);
}

}  // namespace strip_parts
