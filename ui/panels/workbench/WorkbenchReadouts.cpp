// The bar's size and zoom read-outs: whole percent with the unit string, asked from the engine
// or taken from its notices.
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

uint64_t ReadoutPtr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// round(value x 100) and the unit ("%"); a value that is no number reads as 0.
gCString PercentText(float value) {
  const float scaled = std::isfinite(value) ? value * 100.0f : 0.0f;
  const float clamped = std::fmax(-1.0e6f, std::fmin(1.0e6f, scaled));
  const auto percent = static_cast<int32_t>(std::lround(clamped));
  gCString unit;
  GetAppString(&unit, wbi::kPercentUnit, 0);
  return gCString::FromInt(percent).Concat(unit);
}

}  // namespace

CKV2Control* CKV4Workbench::FindButton(uint32_t controlId) const {
  for (CKV2Control* button : barButtons_)
    if (button != nullptr && button->GetControlId() == controlId) return button;
  return nullptr;
}

gCStatus CKV4Workbench::UpdateSizeReadout(float size, CKV2Control* control, uint32_t redraw) {
  if (control == nullptr) control = FindButton(wbi::kSizeReadout);
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  auto* label = widget != nullptr && widget->GetChildCount() > 0
                    ? dynamic_cast<CTxWidget*>(widget->GetChild(0))
                    : nullptr;
  if (label == nullptr) return kStatusResourceNotFound;
  int32_t hasSize = 1;
  (void)ForwardToEngineNoFlag(wbi::kMsgToolHasSize, ReadoutPtr(this), ReadoutPtr(&hasSize));
  if (hasSize != 0 && size == -1.0f) {
    ToolPropertyRecord record{kToolSizeProperty, 0.0f};
    (void)ForwardToEngineNoFlag(wbi::kMsgToolSize, ReadoutPtr(this), ReadoutPtr(&record));
    size = record.value;
  }
  (void)label->SetText(hasSize != 0 ? PercentText(size) : gCString(u"---"), 0, redraw);
  return control->SetEnabled(hasSize != 0 ? 1 : 0, 1, redraw);
}

gCStatus CKV4Workbench::UpdateZoomReadout(float zoom, CKV2Control* control, uint32_t redraw) {
  if (control == nullptr) control = FindButton(wbi::kZoomReadout);
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  auto* label =
      widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(wbi::kZoomText)) : nullptr;
  if (label == nullptr) return kStatusResourceNotFound;
  if (zoom == -1.0f)
    (void)ForwardToEngineNoFlag(wbi::kMsgZoom, ReadoutPtr(this), ReadoutPtr(&zoom));  // a read
  return label->SetText(PercentText(zoom), 0, redraw);
}
