#pragma once
// What the layer panel shows of its rows, read the way a person looks at them: the row it marks
// as current (tinted, every other white) and how much colour a row's thumbnail holds.
#include <algorithm>
#include <cstdint>

#include "framework/image/CImNav.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/PanelIds.h"

namespace layerpanelrows {

// The layer index of the row marked as current; -1 when none is.
inline int32_t MarkedRow(CKV3LayerPane* panel) {
  int32_t marked = -1;
  if (panel == nullptr) return marked;
  for (CKV2Button* control : panel->RowControls()) {
    auto* row = dynamic_cast<CCoWidget*>(control->GetWidget());
    uint32_t colour = 0xFFFFFFFFu;
    if (row != nullptr && row->GetColour(colour) != 0xFFFFFFFFu)
      marked = static_cast<int32_t>(control->GetControlId());
  }
  return marked;
}

// The thumbnail image of the layer's row, or null.
inline CImage* RowThumbnail(CKV3LayerPane* panel, int32_t index) {
  CWidget* row = panel != nullptr ? panel->FindRow(index) : nullptr;
  auto* thumb = row != nullptr
                    ? dynamic_cast<CImWidget*>(row->FindChildById(layer_pane_ids::kThumbnail))
                    : nullptr;
  if (thumb == nullptr) return nullptr;
  (void)thumb->DecompressImage();
  return thumb->GetImage();
}

// Opaque pixels whose channels part by more than `spread`: colour, not the grey of the
// transparency pattern or the white around it.
inline int ColouredPixels(const CImage* image, int spread) {
  if (image == nullptr) return 0;
  CImNav nav(const_cast<CImage*>(image));
  int n = 0;
  for (int32_t y = 0; nav.IsLocked() && y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) {
      const uint32_t p = nav.Row(y)[x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      n += (p >> 24) > 0x80 && std::max({r, g, b}) - std::min({r, g, b}) > spread ? 1 : 0;
    }
  return n;
}

}  // namespace layerpanelrows
