// A brush tip read from a brush file as the sticker spray's sheet. Small tips are enlarged to
// about 200 pixels first, so the sheet's sticker is not blown up from a few pixels each time
// it is drawn large.
#include <algorithm>
#include <cmath>
#include <new>

#include "content/stickers/stickers/PSBrushImport.h"
#include "content/stickers/stickers/StickerGun.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"

gCStatus ConvertPSBrushToStickerSheet(CStickerGun* tool, const PSBrush& brush) {
  if (!tool) return kStatusBadParameter;
  CImage8* tip = brush.tip.get();
  if (!tip || tip->GetWidth() < 3 || tip->GetHeight() < 3) return kStatusOk;
  (void)tool->ResetSettings(1);
  if (brush.spacing > 1) {
    float v = static_cast<float>(brush.spacing) / 100.0f;
    v = v > 1.0f ? 1.0f : v;
    (void)tool->SetProperty(kPropSprayDensity, 1.0f - v);
  }
  const int32_t w = tip->GetWidth(), h = tip->GetHeight();
  if (w < 200 && h < 200) {
    const double f = std::min(200.0 / w, 200.0 / h);
    const auto width = static_cast<int32_t>(std::round(w * f));
    const auto height = static_cast<int32_t>(std::round(h * f));
    auto* larger = new CImage8(width, height);
    if (!larger || !larger->IsAllocated() || CopyImage(larger, tip, false) != kStatusOk) {
      delete larger;
      return kStatusNoMemory;
    }
    return tool->SetSheetFromImage(larger, brush.name);
  }
  // The tip stays the brush's: marked shared for the call, the tool copies it.
  const uint32_t pooled = tip->GetPooled();
  tip->SetPooled(1);
  const gCStatus status = tool->SetSheetFromImage(tip, brush.name);
  tip->SetPooled(pooled);
  return status;
}
