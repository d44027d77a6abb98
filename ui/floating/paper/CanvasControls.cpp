// The canvas controls' building, the paper they show and the preview stroke on it.
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/CKV4TabControl.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/floating/paper/CKV4CanvasControls.h"
#include "ui/floating/paper/PaperControlSteps.h"
#include "ui/floating/paper/PaperIds.h"
#include "ui/floating/paper/PaperPreview.h"
#include "ui/panels/LibraryCanvasPane.h"

namespace {

namespace pid = paper_ids;

// The sliders of each page, in the order the keyboard goes round them.
constexpr uint32_t kGrainRing[] = {pid::kOpacity, pid::kReflect, pid::kGrainScale, pid::kDepth};
// Each ring must hold exactly four ids, because ShowPage walks them modulo 4. The first two
// sliders belong to both pages.
constexpr uint32_t kPatternRing[] = {pid::kOpacity, pid::kReflect, pid::kPatternOpacity,
                                     pid::kPatternScale};

}  // namespace

CKV4CanvasControls::CKV4CanvasControls() {
  contentId = pid::kCanvasPane;
  panelStateId = pid::kCanvasStateTag;
  destroyWhenClosed = 1;
}

// The header only forward-declares the owned classes, so the destructor has to be defined here,
// where unique_ptr can see the complete types.
CKV4CanvasControls::~CKV4CanvasControls() {
  preview_.reset();
  grainThumb_.reset();
  patternThumb_.reset();
  canvas_.reset();
  local_.reset();
  paperPane_.reset();
}

// Does nothing when the layout has no widget of this id. Sliders are optional, which is why later
// code looks each one up and tests it.
void CKV4CanvasControls::MakeSlider(uint32_t id, float low, float high, uint32_t percent,
                                    uint32_t text, uint32_t bipolar) {
  CWidget* content = GetContentWidget();
  CWidget* widget = content != nullptr ? content->FindChildById(id) : nullptr;
  if (widget == nullptr) return;
  (void)CKV3Pane::AddShadedBackdrop(nullptr, nullptr, 0, widget);
  AddPaperSlider(this, widget, low, high, percent, text, bipolar);
}

// Returns null when the widget or its picture child is missing or the control cannot be attached.
// The picker is deleted here only on failure; after AddControl succeeds the caller must not delete
// the returned pointer.
CKV4PatternPicker* CKV4CanvasControls::MakePicker(uint32_t id, uint32_t hasMenu,
                                                  uint32_t secondMenu, uint32_t square,
                                                  uint32_t lightAtTop) {
  CWidget* content = GetContentWidget();
  CWidget* widget = content != nullptr ? content->FindChildById(id) : nullptr;
  if (widget == nullptr || widget->FindChildById(pid::kPicture) == nullptr) return nullptr;
  CKV4PatternPickerData data;
  data.hasMenu = hasMenu;
  data.menuVariant = secondMenu;
  data.showCaption = square;
  data.backgroundOrder = lightAtTop;
  auto* picker = new CKV4PatternPicker();
  if (picker == nullptr) return nullptr;
  picker->SetWidget(widget);
  picker->SetOwner(this);
  picker->SetControlId(id);
  if (picker->Attach(&data) != kStatusOk || AddControl(picker) != kStatusOk) {
    delete picker;
    return nullptr;
  }
  return picker;
}

// An image exactly as large as the picker's picture child. An empty picture or a failed allocation
// gives null, which CreateControls treats as a failure.
std::unique_ptr<CImage> CKV4CanvasControls::MakeThumbnail(uint32_t picker) {
  CWidget* content = GetContentWidget();
  CWidget* widget = content != nullptr ? content->FindChildById(picker) : nullptr;
  CWidget* picture = widget != nullptr ? widget->FindChildById(pid::kPicture) : nullptr;
  if (picture == nullptr || picture->GetWidth() <= 0 || picture->GetHeight() <= 0) return nullptr;
  std::unique_ptr<CImage> image(new CImage(picture->GetWidth(), picture->GetHeight()));
  if (!image || !image->IsAllocated()) return nullptr;
  return image;
}

// Takes its size from preview_ without testing it, so the preview image must exist first.
gCStatus CKV4CanvasControls::MakePreviewCanvas() {
  return MakePaperPreviewCanvas(canvas_, preview_->GetWidth(), preview_->GetHeight());
}

// The three pickers with their images and the preview canvas are required, and a failure there
// ends the build. Lighting, colour, sliders and tabs may be missing, and the pane works without
// them.
gCStatus CKV4CanvasControls::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusCreateFailed;
  if (MakePicker(pid::kPreview, 0, 0, 1, 1) == nullptr) return kStatusCreateFailed;
  preview_ = MakeThumbnail(pid::kPreview);
  if (!preview_) return kStatusCreateFailed;
  if (const gCStatus status = MakePreviewCanvas()) return status;

  if (CWidget* widget = content->FindChildById(pid::kLighting)) {
    (void)CKV3Pane::AddShadedBackdrop(nullptr, nullptr, 0, widget);
    auto* toggle = new CKV4ToggleControl();
    if (toggle != nullptr) {
      toggle->SetWidget(widget);
      toggle->SetOwner(this);
      toggle->SetControlId(pid::kLighting);
      if (toggle->Attach(0) != kStatusOk || AddControl(toggle) != kStatusOk) {
        delete toggle;
      } else {
        (void)toggle->SetLabel(GetUiHost()->GetCommandText(pid::kLightingText), 0, -1);
      }
    }
  }
  if (CWidget* widget = content->FindChildById(pid::kColour)) {
    (void)CKV3Pane::AddShadedBackdrop(nullptr, nullptr, 0, widget);
    auto* button = new CKV2Button();
    if (button != nullptr) {
      button->SetWidget(widget);
      button->SetOwner(this);
      button->SetControlId(pid::kColour);
      if (button->Attach(0) != kStatusOk || AddControl(button) != kStatusOk) delete button;
    }
  }
  MakeSlider(pid::kOpacity, 0.0f, 1.0f, 1, pid::kOpacityText, 0);
  MakeSlider(pid::kReflect, 0.0f, 1.0f, 1, pid::kReflectText, 0);
  if (CWidget* widget = content->FindChildById(pid::kTabs)) {
    CKV4TabControlData data;
    data.textListId = pid::kTabTexts;
    auto* tabs = new CKV4TabControl();
    if (tabs != nullptr) {
      tabs->SetWidget(widget);
      tabs->SetOwner(this);
      tabs->SetControlId(pid::kTabs);
      // A strip without its texts is left out: the pages stay where the pane shows them.
      if (tabs->Attach(&data) != kStatusOk || AddControl(tabs) != kStatusOk) {
        delete tabs;
      } else {
        // The value is passed by address, as in ShowPaperValues. Starting the strip at 0 goes with
        // the grain page opened at the end of this method.
        float first = 0.0f;
        (void)tabs->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                                  reinterpret_cast<uint64_t>(&first), 1);
      }
    }
  }

  if (MakePicker(pid::kGrain, 1, 0, 0, 0) == nullptr) return kStatusCreateFailed;
  grainThumb_ = MakeThumbnail(pid::kGrain);
  if (!grainThumb_) return kStatusCreateFailed;
  MakeSlider(pid::kGrainScale, 0.5f, 4.0f, 1, pid::kScaleText, 0);
  // The range is what the slider displays. Its own value runs from 0 to 1, so a depth of 0 sits at
  // 0.5, the middle.
  MakeSlider(pid::kDepth, -100.0f, 100.0f, 0, pid::kDepthText, 1);

  if (MakePicker(pid::kPattern, 1, 1, 0, 0) == nullptr) return kStatusCreateFailed;
  patternThumb_ = MakeThumbnail(pid::kPattern);
  if (!patternThumb_) return kStatusCreateFailed;
  MakeSlider(pid::kPatternOpacity, 0.0f, 1.0f, 1, pid::kOpacityText, 0);
  MakeSlider(pid::kPatternScale, 0.5f, 4.0f, 1, pid::kPatternScaleText, 0);
  MakeSlider(pid::kExtraA, 0.0f, 1.0f, 1, 0, 0);
  MakeSlider(pid::kExtraB, 0.0f, 1.0f, 1, 0, 0);

  // Both calls look controls up by id, so they come after all of them are added. page_ starts at a
  // value that is no page, so the first ShowPage is not skipped as a repeat.
  ShowPaperValues(0, 0);
  ShowPage(pid::kGrainPage, 0);
  return kStatusOk;
}

gCStatus CKV4CanvasControls::SetLocalPreset(const CKV3CanvasPreset* preset) {
  // A live pane ignores the call, so it cannot become local this way. A second call on a modal
  // pane copies into the same preset object.
  if (modal == 0 || preset == nullptr) return kStatusOk;
  if (!local_) local_.reset(new CKV3CanvasPreset());
  if (!local_) return kStatusBadParameter;
  (void)local_->CopyFrom(preset);  // what could not be copied keeps the preset's defaults
  ShowPaperValues(0, 0);
  return kStatusOk;
}

bool CKV4CanvasControls::ReadPaper(Paper& out) {
  // The mode depends on local_, not on `modal`: a modal pane that has not been given a preset yet
  // still reads the engine.
  if (local_) {
    local_->Relink();
    out.paper = local_->GetPaper();
    out.record = local_->GetCanvasValues();
    // Here `out` points into the preset itself, so a change made through it changes the preset.
    // The record can be null even when the method returns true.
    if (out.paper != nullptr && out.record != nullptr) out.paper->canvasImage = out.record;
    return out.paper != nullptr;
  }
  out.settings = PaperSettings();
  out.pattern = CanvasImageRecord();
  // `out` now points into itself, so a Paper must not be copied after this: the copy's pointers
  // would still lead to the original.
  out.settings.canvasImage = &out.pattern;
  (void)ForwardToEngineNoFlag(pid::kMsgPaper, static_cast<uint64_t>(int64_t{-1}),
                              reinterpret_cast<uint64_t>(&out.settings));
  // Set again because the engine was handed the whole structure and may have replaced the pointer.
  out.settings.canvasImage = &out.pattern;
  // The painting's lighting is the renderer's, not a value the layer manager keeps.
  uint32_t lit = out.settings.flag;
  (void)ForwardToEngineNoFlag(pid::kMsgLightingChanged, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&lit));
  // `lit` began as the paper's own flag, so that value stands if the message leaves it alone. Any
  // non-zero answer becomes 1.
  out.settings.flag = lit != 0 ? 1u : 0u;
  out.paper = &out.settings;
  out.record = &out.pattern;
  // The results of the messages are not tested: if the engine gives no answer, the pane shows the
  // default settings.
  return true;
}

// Prefers the paper's own grain and otherwise asks the engine. The result is borrowed, may be
// null, and must not be deleted by the caller.
CImageBase* CKV4CanvasControls::GrainOf(const PaperSettings& paper) {
  if (paper.grainImage != nullptr) return paper.grainImage;
  CImage8* engine = nullptr;
  (void)ForwardToEngineNoFlag(pid::kMsgPaperImage, reinterpret_cast<uint64_t>(&engine),
                              static_cast<uint64_t>(int64_t{-1}));
  return engine;
}

void CKV4CanvasControls::ShowThumbnail(uint32_t picker, CImage* thumbnail, CImageBase* source,
                                       uint32_t redraw) {
  if (thumbnail == nullptr) return;
  FillTiledThumbnail(thumbnail, source);
  if (auto* control = dynamic_cast<CKV4PatternPicker*>(FindControl(picker)))
    (void)control->SetCaption(thumbnail, redraw);
}

void CKV4CanvasControls::ShowPaperValues(uint32_t control, uint32_t update) {
  Paper read;
  // If the paper cannot be read, the controls and the preview keep what they showed.
  if (!ReadPaper(read)) return;
  const PaperSettings& paper = *read.paper;
  const CanvasImageRecord* pattern = read.record;
  const auto wanted = [control](uint32_t id) { return control == 0 || control == id; };
  // Sends the value by address of a local, which is valid only during the call. An id without a
  // control is skipped.
  const auto setValue = [this](uint32_t id, float value) {
    if (CKV2Control* c = FindControl(id))
      (void)c->HandleMessage(control_msg::kValue, reinterpret_cast<uint64_t>(this),
                             reinterpret_cast<uint64_t>(&value), 1);
  };
  // For sliders whose figure on screen is not their internal value: SetDisplayValue turns the
  // shown figure into the value to send. A scale of 1.5 is shown as 150.
  const auto setShown = [this, &setValue](uint32_t id, float shown) {
    if (auto* slider = dynamic_cast<CKV4Slider*>(FindControl(id)))
      setValue(id, slider->SetDisplayValue(shown));
  };
  if (wanted(pid::kPreview))
    if (auto* picker = dynamic_cast<CKV4PatternPicker*>(FindControl(pid::kPreview))) {
      gCString name;
      if (!paper.name.IsEmpty()) gCFPath(paper.name).GetName(&name);
      (void)picker->SetCaptionFitted(name);
    }
  if (wanted(pid::kLighting)) setValue(pid::kLighting, paper.flag != 0 ? 1.0f : 0.0f);
  // The top byte is forced on so the swatch is opaque whatever the stored colour holds: 0x00336699
  // is drawn as 0xFF336699.
  if (wanted(pid::kColour))
    if (CKV2Control* button = FindControl(pid::kColour))
      if (auto* face = dynamic_cast<CCoWidget*>(
              button->GetWidget() != nullptr ? button->GetWidget()->FindChildById(pid::kColourFace)
                                             : nullptr)) {
        (void)face->SetColour(paper.colour | 0xFF000000u, 0);
        face->InvalidateContent(0);
      }
  // Opacity is kept on a scale of 0 to 255 and the slider wants 0 to 1: 51 becomes 0.2.
  if (wanted(pid::kOpacity)) setValue(pid::kOpacity, static_cast<float>(paper.opacity) / 255.0f);
  if (wanted(pid::kReflect)) setValue(pid::kReflect, paper.reflect);
  if (wanted(pid::kGrain)) ShowThumbnail(pid::kGrain, grainThumb_.get(), GrainOf(paper), 0);
  if (wanted(pid::kGrainScale)) setShown(pid::kGrainScale, SliderToScale(paper.scale) * 100.0f);
  // Moves a depth of -1 to 1 onto 0 to 1: -0.5 becomes 0.25.
  if (wanted(pid::kDepth)) setValue(pid::kDepth, (paper.depth + 1.0f) / 2.0f);
  if (wanted(pid::kPattern))
    ShowThumbnail(pid::kPattern, patternThumb_.get(), pattern != nullptr ? pattern->image : nullptr,
                  0);
  if (wanted(pid::kPatternOpacity))
    setValue(pid::kPatternOpacity, pattern != nullptr ? pattern->opacity : 0.0f);
  if (wanted(pid::kPatternScale))
    setShown(pid::kPatternScale,
             pattern != nullptr ? SliderToScale(pattern->scaleSlider) * 100.0f : 0.0f);
  // Runs whichever control was asked for, since each of these values can change the stroke. The
  // setters above do not redraw at once, so the single Update below shows everything together.
  RenderPreview(0);
  if (update != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// Reads the paper again instead of taking it from ShowPaperValues, so it can be called alone after
// a change.
void CKV4CanvasControls::RenderPreview(uint32_t redraw) {
  auto* picker = dynamic_cast<CKV4PatternPicker*>(FindControl(pid::kPreview));
  if (!preview_ || picker == nullptr) return;
  Paper read;
  if (!canvas_ || !ReadPaper(read)) {
    // Without a canvas or a readable paper the preview turns white instead of keeping an outdated
    // stroke.
    FillImage(preview_.get(), pid::kWhite);
  } else {
    // The painter gets a copy of the settings, so what it sets in them does not reach the local
    // preset.
    PaperSettings copy(*read.paper);
    // The start lies at nine tenths of the width, rounded to a whole pixel: 180 for a preview 200
    // wide.
    const FPoint start{
        static_cast<float>(std::lround(0.9 * static_cast<double>(preview_->GetWidth()))), 0.0f};
    PaintPaperPreview(canvas_.get(), &copy, start, preview_.get());
  }
  (void)picker->SetCaption(preview_.get(), redraw);
}

void CKV4CanvasControls::ShowPage(uint32_t page, uint32_t fit) {
  // Asking for the current page returns before anything is laid out again, so `fit` has no effect
  // then.
  if (page == page_) return;
  CWidget* content = GetContentWidget();
  if (content == nullptr) return;
  CWidget* shown = content->FindChildById(page);
  // page_ changes only after the page's widget is found; an unknown id leaves the current page
  // showing.
  if (shown == nullptr) return;
  shown->SetVisible(1, 0);
  for (uint32_t other : {pid::kGrainPage, pid::kPatternPage})
    if (other != page)
      if (CWidget* hidden = content->FindChildById(other)) hidden->SetVisible(0, 0);
  page_ = page;
  const uint32_t* ring = page == pid::kGrainPage ? kGrainRing : kPatternRing;
  // The opacity and reflect sliders are in both rings, so the links must be rebuilt at every
  // switch, or the keyboard would lead to a slider on the hidden page. Adding 3 modulo 4 steps
  // back without going negative: slider 0 gets 1 as next and 3 as previous. A missing neighbour is
  // linked as null.
  for (size_t i = 0; i < 4; ++i) {
    auto* slider = dynamic_cast<CKV4Slider*>(FindControl(ring[i]));
    if (slider == nullptr) continue;
    slider->SetNextSlider(dynamic_cast<CKV4Slider*>(FindControl(ring[(i + 1) % 4])));
    slider->SetPreviousSlider(dynamic_cast<CKV4Slider*>(FindControl(ring[(i + 3) % 4])));
  }
  // The content ends where the shown page ends: a page at y 120 and 200 high gives 320, plus the
  // margin when the pane is not modal. This must be set before the pane is fitted to its content.
  const int32_t bottom = shown->GetPosition().y + shown->GetHeight();
  (void)content->SetHeight(bottom + (modal != 0 ? 0 : pid::kBodyMargin), 0);
  (void)FitHeightToContent(fit);
}
