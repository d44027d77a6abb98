/*
 * Sets up the sliders, the preview canvas and the preset chooser of the paper panes, and turns a
 * slider's position into its value. The makers share one ownership pattern: a new object stays
 * with the function until its setup succeeds, and is then handed to the pane or to the caller's
 * pointer. AddPaperSlider describes a control in a CKV4SliderCreator record, and ShownScale reads
 * the range back from the slider's record.
 */
#include "ui/floating/paper/PaperControlSteps.h"

#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/floating/paper/PaperIds.h"
#include "ui/floating/paper/PaperPresetSteps.h"
#include "ui/panels/LibraryCanvasPane.h"
#include "ui/panes/CKV3ControlPane.h"

void AddPaperSlider(CKV3ControlPane* pane, CWidget* widget, float low, float high, uint32_t percent,
                    uint32_t text, uint32_t bipolar) {
  if (pane == nullptr || widget == nullptr) return;
  CKV4SliderCreator record(CKV4SliderCreator::kNoText, percent, 0, low, high);
  if (text != 0) record.label = CanvasControlsPresetText(text);
  // The painting changes once, at the release; the drag only moves the preview.
  record.liveReporting = 0;
  record.bipolar = bipolar;
  // "_": the depth is a plain number, not a percentage.
  if (percent == 0) record.unitsText = gCString(u"_");
  auto* slider = new CKV4Slider();
  if (slider == nullptr) return;
  slider->SetWidget(widget);
  slider->SetOwner(pane);
  slider->SetControlId(widget->GetId());
  // The pane does not know the slider until AddControl, so a failed Attach has to free it here.
  if (slider->Attach(&record) != kStatusOk) {
    delete slider;
    return;
  }
  (void)pane->AddControl(slider);  // deletes what it cannot keep
}

float ShownScale(CKV2Control* control, float position) {
  const auto* slider = dynamic_cast<CKV4Slider*>(control);
  const CKV4SliderCreator* record = slider != nullptr ? slider->GetRecord() : nullptr;
  if (record == nullptr) return position;
  // With a range of 20 to 400, position 0.5 gives 380 * 0.5 + 20 = 210.
  return std::fabs(record->maximum - record->minimum) * position + record->minimum;
}

gCStatus MakePaperPreviewCanvas(std::unique_ptr<CProxyCanvas>& out, int32_t width, int32_t height) {
  out.reset(new CProxyCanvas());
  if (!out) return kStatusCreateFailed;
  out->SetCanvasKind(kCanvasControlPreview);
  if (const gCStatus status = out->Init()) {
    out.reset();
    return status;
  }
  CProjectInfo info(static_cast<uint32_t>(width), static_cast<uint32_t>(height), gCString(),
                    gCString(), nullptr);
  // Both 0 and kStatusHandled count as success; another answer drops the canvas and is returned
  // cut to 32 bits.
  const int64_t answer =
      out->HandleMessage(paper_ids::kMsgNewPainting, 0, reinterpret_cast<uint64_t>(&info), 1);
  if (answer != 0 && answer != kStatusHandled) {
    out.reset();
    return static_cast<gCStatus>(static_cast<uint32_t>(answer));
  }
  return kStatusOk;
}

void OpenPaperPresetPane(CKV3ControlPane* owner, std::unique_ptr<CKV3CanvasPane>& pane) {
  if (owner == nullptr) return;
  if (!pane) {
    std::unique_ptr<CKV3CanvasPane> made(new CKV3CanvasPane());
    if (!made) return;
    made->modal = 1;
    made->popup = 1;
    CXFormWidget* transform = owner->GetTransformWidget();
    CWidget* parent = transform != nullptr ? transform->GetParent() : nullptr;
    // A failed Create leaves `pane` empty, so the next call tries again.
    if (made->Create(owner, parent, 0) != kStatusOk) return;
    pane = std::move(made);
  }
  (void)pane->Open(1, 1, 0, owner);
}
