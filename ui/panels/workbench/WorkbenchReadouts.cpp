// The bar's read-outs: the size and zoom in whole percent with the unit string, the colour well
// and its tracing state, the tool icon and the layer button, asked from the engine or taken from
// its notices.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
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
  // Bounds the figure at a million percent either way, so the cast to int32_t stays in range even
  // when a huge finite value times 100 overflows to infinity. An ordinary 0.256 gives 25.6 and
  // reads as 26.
  const float clamped = std::fmax(-1.0e6f, std::fmin(1.0e6f, scaled));
  const auto percent = static_cast<int32_t>(std::lround(clamped));
  gCString unit;
  GetAppString(&unit, wbi::kPercentUnit, 0);
  return gCString::FromInt(percent).Concat(unit);
}

// The icon of each tool command, from "Oil Brush" (0xB2DFA06F) to "Cloner" (0xB2DFA085); 0 for
// "Rotate" and "Scale", which keep the icon shown.
constexpr uint32_t kFirstToolCommand = 0xB2DFA06Fu;
constexpr uint32_t kToolIcons[] = {150500, 150505, 150502, 150503, 150506, 150514, 150510, 150507,
                                   150513, 150510, 150512, 150519, 150509, 150518, 150508, 150501,
                                   150504, 150516, 0,      0,      150515, 150517, 150520};

uint32_t ToolIconOf(uint32_t command) {
  // Unsigned, so a command below the first wraps round to a huge index and fails the same bound
  // check: 0xB2DFA071 is index 2 and gives 150502, while 0xB2DFA06E becomes 0xFFFFFFFF and gives
  // 0.
  const uint32_t index = command - kFirstToolCommand;
  return index < std::size(kToolIcons) ? kToolIcons[index] : 0;
}

}  // namespace

// Null slots are skipped and the first match wins; a caller must expect null for a button the bar
// does not hold.
CKV2Control* CKV4Workbench::FindButton(uint32_t controlId) const {
  for (CKV2Control* button : barButtons_)
    if (button != nullptr && button->GetControlId() == controlId) return button;
  return nullptr;
}

// A null control is looked up on the bar and a size of -1 is asked from the engine, so a notice
// that carries the value and a plain refresh share this path.
gCStatus CKV4Workbench::UpdateSizeReadout(float size, CKV2Control* control, uint32_t redraw) {
  if (control == nullptr) control = FindButton(wbi::kSizeReadout);
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  auto* label = widget != nullptr && widget->GetChildCount() > 0
                    ? dynamic_cast<CTxWidget*>(widget->GetChild(0))
                    : nullptr;
  if (label == nullptr) return kStatusResourceNotFound;
  // Starts at 1, so a tool counts as having a size unless the engine writes otherwise.
  int32_t hasSize = 1;
  (void)ForwardToEngineNoFlag(wbi::kMsgToolHasSize, ReadoutPtr(this), ReadoutPtr(&hasSize));
  if (hasSize != 0 && size == -1.0f) {
    ToolPropertyRecord record{kToolSizeProperty, 0.0f};
    (void)ForwardToEngineNoFlag(wbi::kMsgToolSize, ReadoutPtr(this), ReadoutPtr(&record));
    size = record.value;
  }
  (void)label->SetText(hasSize != 0 ? PercentText(size) : gCString(u"---"), 0, redraw);
  // The control follows the same flag as the text: the dashes are shown disabled, and the next
  // tool with a size enables it again.
  return control->SetEnabled(hasSize != 0 ? 1 : 0, 1, redraw);
}

gCStatus CKV4Workbench::UpdateZoomReadout(float zoom, CKV2Control* control, uint32_t redraw) {
  if (control == nullptr) control = FindButton(wbi::kZoomReadout);
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  auto* label =
      widget != nullptr ? dynamic_cast<CTxWidget*>(widget->FindChildById(wbi::kZoomText)) : nullptr;
  if (label == nullptr) return kStatusResourceNotFound;
  // -1 serves as the request for the current zoom, and the parameter itself is the slot for the
  // answer.
  if (zoom == -1.0f)
    (void)ForwardToEngineNoFlag(wbi::kMsgZoom, ReadoutPtr(this), ReadoutPtr(&zoom));  // a read
  return label->SetText(PercentText(zoom), 0, redraw);
}

gCStatus CKV4Workbench::UpdateColourWell(const uint32_t* colour, CKV2Control* control,
                                         uint32_t redraw) {
  if (control == nullptr) control = FindButton(wbi::kColourWell);
  auto* well = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
  if (well == nullptr) return kStatusResourceNotFound;
  uint32_t argb = 0;
  if (colour == nullptr)
    (void)ForwardToEngineNoFlag(wbi::kMsgCurrentColour, ReadoutPtr(this), ReadoutPtr(&argb));
  else
    argb = *colour;
  // Slot 3 is 1 while UpdateTraceState shows the tracing fill and label, and a new colour must not
  // paint over them. The colour is not stored here, since the end of tracing asks the engine for
  // it again.
  if (well->GetUserData(3) == 1) return kStatusOk;
  (void)well->SetColour(argb, redraw);
  // The colour is laid out as 0xAARRGGBB: 0xFF336699 gives 51, 102 and 153. The alpha takes no
  // part in the label.
  const auto channel = [](uint32_t value, int shift) {
    return gCString::FromInt(static_cast<int32_t>((value >> shift) & 0xFFu));
  };
  control->SetLabel(redLabel_.Concat(channel(argb, 16))
                        .Concat(greenLabel_)
                        .Concat(channel(argb, 8))
                        .Concat(blueLabel_)
                        .Concat(channel(argb, 0)));
  return kStatusOk;
}

bool CKV4Workbench::HasTracingImage() {
  void* image = nullptr;
  (void)ForwardToEngineNoFlag(wbi::kMsgTracingImage, ReadoutPtr(this), ReadoutPtr(&image));
  return image != nullptr;
}

// A null flag asks the engine. The well, its label and slot 3 change together here, and
// UpdateColourWell relies on that slot.
gCStatus CKV4Workbench::UpdateTraceState(const int32_t* on, uint32_t redraw) {
  CKV2Control* control = FindButton(wbi::kColourWell);
  auto* well = control != nullptr ? dynamic_cast<CCoWidget*>(control->GetWidget()) : nullptr;
  CWidget* indicator = well != nullptr ? well->FindChildById(wbi::kTracingIndicator) : nullptr;
  if (indicator == nullptr) return kStatusResourceNotFound;
  int32_t value = 0;
  if (on == nullptr)
    (void)ForwardToEngineNoFlag(wbi::kMsgAutoTracing, ReadoutPtr(this), ReadoutPtr(&value));
  else
    value = *on;
  // Tracing without an image is shown as off, whoever supplied the flag.
  if (value != 0 && !HasTracingImage()) value = 0;
  if (value != 0) {
    indicator->SetVisible(1, 0);
    (void)well->SetColour(wbi::kTracingFill, 0);
    well->SetUserData(3, 1);
    gCString label;
    GetAppString(&label, wbi::kTracingLabel, 1);
    control->SetLabel(label);
  } else if (indicator->IsVisible() != 0) {
    // Reached only when the indicator was showing, so a repeated off leaves the colour and label
    // alone.
    indicator->SetVisible(0, 0);
    // Cleared before the call below, which returns early while the slot is 1 and would leave the
    // tracing fill in place.
    well->SetUserData(3, 0);
    (void)UpdateColourWell(nullptr, control, 0);
  }
  if (redraw != 0) well->Update();
  return kStatusOk;
}

gCStatus CKV4Workbench::UpdateToolIcon() {
  CKV2Control* button = FindButton(wbi::kFirstBarButton);
  auto* icon = button != nullptr
                   ? dynamic_cast<CImWidget*>(button->GetWidget()->FindChildById(wbi::kButtonIcon))
                   : nullptr;
  if (icon == nullptr) return kStatusResourceNotFound;
  // Preset to 0xFFFFFFFF, so a request that writes nothing does not pass for tool 0.
  uint32_t tool = 0xFFFFFFFFu;
  (void)ForwardToEngineNoFlag(wbi::kMsgCurrentTool, ReadoutPtr(this), ReadoutPtr(&tool));
  const uint32_t image = ToolIconOf(ToolIdToCommand(tool));
  // Rotate and Scale end here with the former icon still in place, as do commands outside the
  // table, so this status does not mean that the button is missing.
  if (image == 0) return kStatusBadParameter;
  CImage* picture = CImage::Get(image, nullptr, nullptr);
  if (picture == nullptr) return kStatusBadParameter;
  (void)icon->SetImage(picture, 0, 0);
  return icon->Refresh(0);
}

// An index of -1 stands for the current layer. With resize set, sizeRecord must be null or point
// to a CProjectInfo, because the cast is unchecked; null asks the engine.
gCStatus CKV4Workbench::UpdateLayerButton(int32_t layerIndex, uint32_t redraw, uint32_t resize,
                                          const void* sizeRecord) {
  if (layerButton_ == nullptr) return kStatusResourceNotFound;
  CWidget* button = layerButton_->GetWidget();
  auto* thumbnail = dynamic_cast<CImWidget*>(button->FindChildById(wbi::kButtonIcon));
  if (thumbnail == nullptr) return kStatusOk;
  if (layerIndex == -1)
    (void)ForwardToEngineNoFlag(wbi::kMsgCurrentLayer, ReadoutPtr(this), ReadoutPtr(&layerIndex));
  if (resize != 0) {
    const auto* painting = static_cast<const CProjectInfo*>(sizeRecord);
    if (painting == nullptr) {
      CProjectInfo* asked = nullptr;
      (void)ForwardToEngineNoFlag(wbi::kMsgPaintingSize, ReadoutPtr(this), ReadoutPtr(&asked));
      painting = asked;
    }
    if (painting == nullptr) return kStatusOk;
    const int32_t inset = 3;
    // A 50 x 50 button leaves a 44 x 44 box, from 3 to 47 on both axes.
    const IRect box{inset, inset, button->GetWidth() - inset, button->GetHeight() - inset};
    // The painting's sizes are unsigned; the cap keeps one above 0x7FFFFFFF from turning negative
    // in the rectangle.
    const IRect fitted = FitRectCentred(
        {0, 0, static_cast<int32_t>(std::min<uint32_t>(painting->width, 0x7FFFFFFFu)),
         static_cast<int32_t>(std::min<uint32_t>(painting->height, 0x7FFFFFFFu))},
        box);
    (void)thumbnail->SetPosition(fitted.left, fitted.top, 0);
    (void)thumbnail->SetSize(fitted.right - fitted.left, fitted.bottom - fitted.top, 0);
    FitLayerThumbnails(painting);
  }
  // The record lives in this stack frame, so its address is valid just until the method returns.
  LayerThumbnailRequest request;
  request.index = layerIndex;
  request.request.widget = thumbnail;
  request.request.render = 1;
  (void)ForwardToEngine(wbi::kMsgUpdateThumbnail, ReadoutPtr(this), ReadoutPtr(&request));
  RedrawItemThumbnail(currentLayerItem_, 0);
  return thumbnail->Refresh(redraw);
}
