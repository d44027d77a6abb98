// The pods whose faces are colours: the current colour's swatch and the brush-cleaning water.
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "ui/pods/PodIds.h"
#include "ui/pods/PodKinds.h"

namespace {
// The water glass is drawn with this blend function of the widget toolkit's table.
constexpr uint32_t kWaterBlend = 5;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// The share of each clean that reaches the water, in 256ths.
constexpr int32_t kCleanShare = 0x50;
}  // namespace

gCStatus CKV3ColourPod::RefreshFace(uint32_t) {
  if (GetWidget() == nullptr) return kStatusOk;
  face_ = GetWidget()->FindChildById(pod_id::kColourSwatch);
  return SetSwatchColour(0xFFFFFFFFu, 0);
}

gCStatus CKV3ColourPod::SetSwatchColour(uint32_t colour, uint32_t redraw) {
  auto* swatch = dynamic_cast<CCoWidget*>(face_);
  if (swatch == nullptr) return kStatusOk;
  if (colour == 0xFFFFFFFFu) (void)AskEngine(pod_msg::kCurrentColour, &colour);  // else white
  return swatch->SetColour(colour, redraw);
}

gCStatus CKV3ColourPod::ShowTracingMark(uint32_t show) {
  CWidget* widget = GetWidget();
  CWidget* mark = widget != nullptr ? widget->FindChildById(pod_id::kTracingMark) : nullptr;
  if (mark == nullptr) return kStatusOk;
  if (show != 0) {
    CImage* tracing = nullptr;
    (void)AskEngine(pod_msg::kTracingImage, &tracing);  // unanswered: no image
    if (tracing == nullptr) show = 0;
  }
  mark->SetVisible(show != 0 ? 1 : 0, 1);
  return kStatusOk;
}

gCStatus CKV3GlassPod::RefreshFace(uint32_t) {
  if (GetWidget() == nullptr) return kStatusOk;
  face_ = GetWidget()->FindChildById(pod_id::kWaterGlass);
  auto* glass = dynamic_cast<CCoWidget*>(face_);
  if (glass == nullptr) return kStatusOk;
  (void)glass->SetBlendMode(kWaterBlend, 0);  // a mode of the table: cannot fail
  return glass->SetColour(kOpaqueWhite, 0);
}

uint32_t CKV3GlassPod::GetWaterColour() const {
  auto* glass = dynamic_cast<CCoWidget*>(face_);
  uint32_t colour = 0;
  if (glass != nullptr) (void)glass->GetColour(colour);
  return colour;
}

uint32_t CKV3GlassPod::MixChannel(uint32_t present, uint32_t added) {
  // Signed: a darker colour pulls the channel down; C++ division truncates toward zero as the
  // water's arithmetic does, so the result stays between the two channels.
  const int32_t p = static_cast<int32_t>(present);
  const int32_t step = (static_cast<int32_t>(added) - p + 1) * kCleanShare / 256;
  return static_cast<uint32_t>(p + step) & 0xFFu;
}

gCStatus CKV3GlassPod::MixWaterColour(uint32_t& colour, uint32_t redraw, uint32_t keep) {
  auto* glass = dynamic_cast<CCoWidget*>(face_);
  if (glass == nullptr) return kStatusOk;
  if ((colour >> 24) == 0) (void)AskEngine(pod_msg::kCurrentColour, &colour);  // else as given
  if (keep == 0) {
    const uint32_t present = GetWaterColour();
    uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      mixed |= MixChannel(present >> shift & 0xFFu, colour >> shift & 0xFFu) << shift;
    colour = mixed;
  }
  colour |= 0xFF000000u;
  return glass->SetColour(colour, redraw);
}
