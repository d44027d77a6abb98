/*
 * Edits the grain, scale and depth of one layer's paper in a modal pane. OnOpening settles which
 * layer is meant and copies its values into depth_, scale_ and grain_; sliders, grain files and
 * presets then change only these members. ShowValues and RenderPreview draw the controls and the
 * sample from them. The engine's paper is written in one place, Dismiss with OK, so any other way
 * of closing leaves the layer as it was. Grain images received from the engine or a preset are
 * copied, because the pane does not own them.
 */
#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CImWidget.h"
#include "ui/controls/CKV4PatternPicker.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/controls/CKV4SliderCreator.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/floating/paper/PaperControlSteps.h"
#include "ui/floating/paper/PaperIds.h"
#include "ui/floating/paper/PaperPresetSteps.h"
#include "ui/floating/paper/PaperPreview.h"
#include "ui/panels/LibraryCanvasPane.h"

namespace {

namespace lid = paper_ids;

uint64_t LayerControlsSelf(gCCmdTarget* self) { return reinterpret_cast<uint64_t>(self); }

// Widened with its sign, so -1 keeps all 64 bits set instead of arriving as 4294967295. SetGrainOn
// uses -1 to ask for the canvas paper.
uint64_t LayerIndexParameter(int32_t index) { return static_cast<uint64_t>(int64_t{index}); }

}  // namespace

CKV4LayerCanvasControls::CKV4LayerCanvasControls() {
  contentId = lid::kLayerPane;
  modal = 1;
  destroyWhenClosed = 1;
}

// The canvas goes before the grain, whose image RenderPreview lends to it by raw pointer.
CKV4LayerCanvasControls::~CKV4LayerCanvasControls() {
  thumb_.reset();
  canvas_.reset();
  grain_.reset();
  paperPane_.reset();
}

// The backdrop and the no-grain toggle may be missing from the layout. The preview and the grain
// picker may not, and without them creation fails. ShowValues comes last because it looks up the
// controls made here.
gCStatus CKV4LayerCanvasControls::CreateControls(uint64_t) {
  CWidget* content = GetContentWidget();
  if (content == nullptr) return kStatusCreateFailed;
  if (CWidget* backdrop = content->FindChildById(lid::kLayerBackdrop))
    (void)CKV3Pane::AddShadedBackdrop(nullptr, nullptr, 0, backdrop);
  if (CWidget* widget = content->FindChildById(lid::kNoGrain)) {
    auto* toggle = new CKV4ToggleControl();
    if (toggle != nullptr) {
      toggle->SetWidget(widget);
      toggle->SetOwner(this);
      toggle->SetControlId(lid::kNoGrain);
      // Until AddControl succeeds the toggle belongs to this function, so a failure in either step
      // deletes it. The grain picker below follows the same rule.
      if (toggle->Attach(0) != kStatusOk || AddControl(toggle) != kStatusOk) {
        delete toggle;
      } else {
        (void)toggle->SetLabel(CanvasControlsPresetText(lid::kNoGrainText), 0, -1);
      }
    }
  }
  auto* preview = dynamic_cast<CImWidget*>(content->FindChildById(lid::kLayerPreview));
  // The image and the preview canvas are both made in the widget's size, so an empty widget is
  // refused before anything is allocated.
  if (preview == nullptr || preview->GetWidth() <= 0 || preview->GetHeight() <= 0)
    return kStatusCreateFailed;
  auto* image = new CImage(preview->GetWidth(), preview->GetHeight());
  // Once SetImage succeeds the widget holds the image, and it is reached through GetImage from
  // then on. Before that it has to be deleted here.
  if (image == nullptr || !image->IsAllocated() || preview->SetImage(image, 0, 0) != kStatusOk) {
    delete image;
    return kStatusCreateFailed;
  }
  if (CImage* ground = CImage::Get(lid::kPreviewGround, nullptr, nullptr))
    (void)ResampleImageNineSlice(preview->GetImage(), ground, false);  // failed: left blank
  (void)preview->Refresh(0);
  if (const gCStatus status =
          MakePaperPreviewCanvas(canvas_, preview->GetWidth(), preview->GetHeight()))
    return status;

  CWidget* pickerWidget = content->FindChildById(lid::kGrain);
  CWidget* picture = pickerWidget != nullptr ? pickerWidget->FindChildById(lid::kPicture) : nullptr;
  if (picture == nullptr) return kStatusCreateFailed;
  CKV4PatternPickerData data;
  // The picker is given no menu of its own; a click on it arrives as kMsgPickerClicked, and
  // OnPaneMessage shows kGrainMenu instead.
  data.hasMenu = 0;
  data.showCaption = 0;
  data.backgroundOrder = 0;
  auto* picker = new CKV4PatternPicker();
  if (picker == nullptr) return kStatusCreateFailed;
  picker->SetWidget(pickerWidget);
  picker->SetOwner(this);
  picker->SetControlId(lid::kGrain);
  if (picker->Attach(&data) != kStatusOk || AddControl(picker) != kStatusOk) {
    delete picker;
    return kStatusCreateFailed;
  }
  // The pane owns the thumbnail and hands the picker a plain pointer to it in ShowValues. It has
  // the size of the picture inside the picker, not of the whole picker.
  thumb_.reset(new CImage(picture->GetWidth(), picture->GetHeight()));
  if (!thumb_ || !thumb_->IsAllocated()) return kStatusCreateFailed;

  AddPaperSlider(this, content->FindChildById(lid::kGrainScale), 0.5f, 4.0f, 1, lid::kScaleText, 0);
  // Shows -100 to 100 where depth_ runs from -1 to 1.
  AddPaperSlider(this, content->FindChildById(lid::kDepth), -100.0f, 100.0f, 0, lid::kDepthText, 1);
  ShowValues(0);
  return kStatusOk;
}

gCStatus CKV4LayerCanvasControls::OnOpening(uint32_t, uint32_t, uint64_t) {
  // A negative layer_ means that none was set beforehand, and the engine is asked for the current
  // one.
  int32_t index = layer_;
  if (index < 0)
    (void)ForwardToEngineNoFlag(lid::kMsgCurrentLayer, LayerControlsSelf(this),
                                reinterpret_cast<uint64_t>(&index));
  int32_t count = -1;
  (void)ForwardToEngineNoFlag(lid::kMsgLayerCount, LayerControlsSelf(this),
                              reinterpret_cast<uint64_t>(&count));
  // A layer beyond the end becomes the last one: index 5 of 3 layers gives 2. With no layers it
  // becomes -1, which is refused below. A count still at -1 means that the engine gave none, and
  // the index is left alone.
  if (count >= 0 && count <= index) index = count - 1;
  PaperSettings paper;
  // Any answer but 0 is a failure. The separate test of index is needed because -1 is a valid
  // request, for the canvas paper, and would otherwise open the pane on something that is not a
  // layer.
  if (ForwardToEngineNoFlag(lid::kMsgPaper, LayerIndexParameter(index),
                            reinterpret_cast<uint64_t>(&paper)) != 0 ||
      index < 0)
    return kStatusCreateFailed;
  // Stored only after the paper was read, as Dismiss later writes to this index.
  layer_ = index;
  // The layer's own grain is copied before the switch, which then has no other to look for.
  depth_ = paper.depth;
  scale_ = paper.scale;
  CopyGrain(paper.grainImage);
  SetGrainOn(paper.grainImage != nullptr ? 1 : 0);
  ShowValues(0);
  return kStatusOk;
}

// grain_ is emptied first, so a null or empty source, or a failed copy, leaves no grain instead of
// the previous one. For the same reason the source must never be grain_ itself.
void CKV4LayerCanvasControls::CopyGrain(const CImage8* source) {
  grain_.reset();
  if (source == nullptr || source->GetWidth() <= 0 || source->GetHeight() <= 0) return;
  std::unique_ptr<CImage8> copy(new CImage8());
  // The copy is built aside and moved into grain_ only when both the allocation and the conversion
  // succeed, so a half-made image is never shown or sent.
  if (!copy || copy->Create(source->GetWidth(), source->GetHeight()) != kStatusOk ||
      ConvertImage(copy.get(), source) != kStatusOk)
    return;
  grain_ = std::move(copy);
}

// Leaves grainOn_ alone and does not search other layers, so a record without a grain leaves
// grain_ empty.
void CKV4LayerCanvasControls::TakePaper(const PaperSettings* record, uint32_t redraw) {
  if (record == nullptr) return;
  depth_ = record->depth;
  scale_ = record->scale;
  CopyGrain(record->grainImage);
  ShowValues(redraw);
}

// Brings the cover, the three grain controls and the toggle into line with the state, then finds a
// grain if one is needed and none is held.
void CKV4LayerCanvasControls::SetGrainOn(uint32_t on) {
  CWidget* content = GetContentWidget();
  if (content != nullptr)
    if (CWidget* cover = content->FindChildById(lid::kLayerCover)) cover->SetVisible(on ? 0 : 1, 0);
  for (uint32_t id : {lid::kGrain, lid::kGrainScale, lid::kDepth})
    if (CKV2Control* control = FindControl(id)) (void)control->SetEnabled(on ? 1 : 0, 1, 1);
  if (CKV2Control* toggle = FindControl(lid::kNoGrain)) {
    // The toggle says "no grain", so it is checked when the grain is off.
    float checked = on ? 0.0f : 1.0f;
    (void)toggle->HandleMessage(control_msg::kValue, LayerControlsSelf(this),
                                reinterpret_cast<uint64_t>(&checked), 1);
  }
  grainOn_ = on ? 1 : 0;
  // Switching off keeps grain_, so switching on again brings back the same image without a search.
  if (on == 0 || grain_) return;
  // The nearest layer at or below this one that has a grain gives it; else the canvas paper.
  for (int32_t index = layer_; index >= 0; --index) {
    // Made anew for each layer, so nothing carries over from the one before. With layer_ 3 and a
    // grain only on layer 1, layers 3, 2 and 1 are asked and the image of layer 1 is copied.
    PaperSettings paper;
    if (ForwardToEngineNoFlag(lid::kMsgPaper, LayerIndexParameter(index),
                              reinterpret_cast<uint64_t>(&paper)) != 0 ||
        paper.grainImage == nullptr)
      continue;
    CopyGrain(paper.grainImage);
    return;
  }
  PaperSettings canvas;
  if (ForwardToEngineNoFlag(lid::kMsgPaper, LayerIndexParameter(-1),
                            reinterpret_cast<uint64_t>(&canvas)) == 0)
    CopyGrain(canvas.grainImage);
}

// Writes the stored values to the thumbnail and sliders, then draws the preview. It reads the
// members and changes none, so it can follow any change to them.
void CKV4LayerCanvasControls::ShowValues(uint32_t redraw) {
  if (thumb_) {
    FillTiledThumbnail(thumb_.get(), grain_.get());
    if (auto* picker = dynamic_cast<CKV4PatternPicker*>(FindControl(lid::kGrain)))
      (void)picker->SetCaption(thumb_.get(), 0);
  }
  const auto setValue = [this](uint32_t id, float value) {
    if (CKV2Control* c = FindControl(id))
      (void)c->HandleMessage(control_msg::kValue, LayerControlsSelf(this),
                             reinterpret_cast<uint64_t>(&value), 1);
  };
  // scale_ is a slider position, not a factor. It is converted to a factor and then to a
  // percentage, so a factor of 1.5 is passed as 150, and what SetDisplayValue returns is sent to
  // the slider as its value.
  if (auto* scale = dynamic_cast<CKV4Slider*>(FindControl(lid::kGrainScale)))
    setValue(lid::kGrainScale, scale->SetDisplayValue(SliderToScale(scale_) * 100.0f));
  // The reverse of the step in OnPaneMessage: a depth of -0.5 puts the slider at 0.25.
  setValue(lid::kDepth, depth_ * 0.5f + 0.5f);
  RenderPreview(redraw);
}

void CKV4LayerCanvasControls::RenderPreview(uint32_t redraw) {
  CWidget* content = GetContentWidget();
  auto* widget = content != nullptr
                     ? dynamic_cast<CImWidget*>(content->FindChildById(lid::kLayerPreview))
                     : nullptr;
  if (widget == nullptr || widget->GetImage() == nullptr) return;
  // With the grain off, or without a canvas to paint on, the sample is plain white.
  if (grainOn_ == 0 || !canvas_) {
    FillImage(widget->GetImage(), lid::kWhite);
  } else {
    PaperSettings paper;
    paper.depth = depth_;
    paper.scale = scale_;
    // Lent for the drawing only; grain_ stays the owner.
    paper.grainImage = grain_.get();
    // The start point lies at three quarters of the width on the top edge: a widget 200 wide gives
    // x = 150.
    const FPoint start{
        static_cast<float>(std::lround(0.75 * static_cast<double>(widget->GetWidth()))), 0.0f};
    PaintPaperPreview(canvas_.get(), &paper, start, widget->GetImage());
  }
  widget->InvalidateContent(redraw);
}

// A null path asks the user. Cancelling, a file that cannot be opened and an unknown format all
// count as success and change nothing; only another failure of the dialog is returned, for the
// caller to show.
gCStatus CKV4LayerCanvasControls::LoadGrainFile(const gCFPath* file) {
  gCFPath chosen;
  if (file != nullptr) {
    chosen = *file;
  } else {
    CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
    if (locations == nullptr) return kStatusOk;
    const gCStatus asked =
        locations->ShowFileDialog(kLocationPaperImages, 1, &chosen, gCString(), 0);
    if (asked == kStatusCancelled || asked == kStatusHandled) return kStatusOk;
    if (asked != kStatusOk) return asked;
  }
  gCFile stream;
  if (stream.OpenExisting(&chosen, FileAccessMode::kRead) != kStatusOk) return kStatusOk;
  // Checked before grain_ is touched, so choosing a file that is no known image keeps the present
  // grain.
  if (!IsKnownImageFormat(&stream)) {
    (void)stream.Close();  // read only
    return kStatusOk;
  }
  // From here the old grain is gone. If the image cannot be decoded the pane has none, and
  // ShowValues shows that.
  grain_.reset();
  std::unique_ptr<CImage8> image(new CImage8());
  if (image && LoadImageFromStream(&stream, image.get()) == kStatusOk) grain_ = std::move(image);
  (void)stream.Close();  // read only
  ShowValues(1);
  return kStatusOk;
}

void CKV4LayerCanvasControls::OpenPaperPane() { OpenPaperPresetPane(this, paperPane_); }

int64_t CKV4LayerCanvasControls::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != lid::kGrainMenu) return 0;
  // Sent as the picker's own library message, so the menu entry and the picker share one path in
  // OnPaneMessage.
  if (itemId == lid::kEntryGrainPane) {
    (void)HandleMessage(lid::kMsgPickerLibrary, LayerControlsSelf(FindControl(lid::kGrain)),
                        lid::kGrain, 1);
  } else if (itemId == lid::kEntryPaperPane) {
    OpenPaperPane();
  } else if (auto* picker = dynamic_cast<CKV4PatternPicker*>(FindControl(lid::kGrain))) {
    // The remaining entries are the picker's, which expects them under its own menu id and not
    // under kGrainMenu.
    picker->OnCommand(CKV4PatternPicker::kMenu, itemId);
  }
  return 2;
}

int64_t CKV4LayerCanvasControls::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    // Changes during and after a drag are treated alike, since nothing reaches the engine before
    // Dismiss.
    case control_msg::kValueChanged:
    case CKV4Slider::kValueChanging: {
      auto* control = reinterpret_cast<CKV2Control*>(a);
      if (control == nullptr || b == 0) return 0;
      const float value = *reinterpret_cast<const float*>(b);
      switch (control->GetControlId()) {
        case lid::kGrainScale:
          // The slider's value becomes the percentage shown and then a curve position, the form in
          // which scale_ is kept and sent.
          scale_ = PercentToCurve(ShownScale(control, value));
          RenderPreview(1);
          break;
        case lid::kDepth:
          depth_ = value * 2.0f - 1.0f;
          RenderPreview(1);
          break;
        case lid::kNoGrain:
          // The toggle is inverted: 0, unchecked, means that the grain is on.
          SetGrainOn(value == 0.0f ? 1 : 0);
          break;
        default:
          return 0;
      }
      // The stored values go back to the controls, and a grain just found by SetGrainOn appears in
      // the thumbnail. Unknown controls have already returned above.
      ShowValues(1);
      return 0;
    }
    case lid::kMsgPickerClicked:
      if (b == lid::kGrain) {
        CKV3MenuInfo info;
        info.menuId = lid::kGrainMenu;
        if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus())
          (void)menus->ShowMenu(&info, this);
      }
      return 0;
    case lid::kMsgPickerFile:
      if (b == lid::kGrain)
        if (const gCStatus status = LoadGrainFile(nullptr))
          GetUiHost()->ShowErrorMessage(status, gCString());
      return 0;
    case lid::kMsgPickerLibrary:
      if (b == lid::kGrain) {
        int32_t which = -1;
        (void)GetUiHost()->HandleCommand(lid::kCmdShowGrainPicker, &which, this);
      }
      return 0;
    case lid::kMsgChosen: {
      if (b == 0) return 0;
      const auto* file = reinterpret_cast<const gCFPath*>(b);
      if (paperPane_ && a == LayerControlsSelf(paperPane_.get())) {
        // The preset lives only for this block. That is enough, because TakePaper copies the grain
        // before it returns.
        CKV3CanvasPreset preset;
        if (preset.Load(file) == kStatusOk && preset.GetPaper() != nullptr) {
          preset.Relink();
          TakePaper(preset.GetPaper(), 1);
        }
      } else if (IsPaneOf(a, lid::kGrainPane)) {
        (void)LoadGrainFile(file);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// With OK the layer's paper is written first and the pane closes only if that succeeded. Any other
// result goes straight to Close and the edits are dropped.
gCStatus CKV4LayerCanvasControls::Dismiss(uint32_t result) {
  if (result == kControlPaneOkId) {
    PaperSettings paper;
    gCStatus status = kStatusOk;
    if (grainOn_ == 0) {
      // The layer keeps its own scale and depth: only the grain goes. A layer whose paper cannot
      // be read is not given the default paper in its place.
      const int64_t asked = ForwardToEngineNoFlag(lid::kMsgPaper, LayerIndexParameter(layer_),
                                                  reinterpret_cast<uint64_t>(&paper));
      // The answer's low 32 bits are the status. Unless it is kStatusOk the write below is skipped
      // and the error is shown.
      status = static_cast<gCStatus>(static_cast<uint32_t>(asked));
      paper.grainImage = nullptr;
    } else {
      paper.scale = scale_;
      paper.depth = depth_;
      paper.grainImage = grain_.get();
    }
    if (status == kStatusOk) {
      const int64_t answer = ForwardToEngine(lid::kMsgPaper, LayerIndexParameter(layer_),
                                             reinterpret_cast<uint64_t>(&paper));
      // The engine may answer a write with kStatusHandled, which is success here and must not be
      // shown as an error.
      status = answer == kStatusHandled ? kStatusOk
                                        : static_cast<gCStatus>(static_cast<uint32_t>(answer));
    }
    if (status != kStatusOk) {
      // The dialog stays with the user's choices: nothing reached the layer.
      GetUiHost()->ShowErrorMessage(status, gCString());
      return kStatusOk;
    }
  }
  return Close(0, 1, result);
}
