/*
 * Collects a size, a paper preset and an optional picture, and asks the engine for a new painting
 * made from them. BuildContents stacks the controls from top to bottom; OnOpening records the
 * unsaved-changes value, fills preset_ and sets up a separate small canvas for the preview.
 * Clicks, preset choices and the size control's questions come in through OnWidgetEvent, menu
 * choices through OnMenuCommand, and changes to preset_ end in RefreshPreview. OnButton passes the
 * result to OnOK, which makes the painting or gives the recorded value back to the engine.
 */
#include "ui/panes/CKV3NewFile.h"

#include <algorithm>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvasimage/CanvasImageRecord.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/Geometry.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CWindowBase.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/CanvasControlsHost.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;
using namespace newfile_ids;

namespace {

// The status is the low 32 bits of the 64-bit answer: 0x100000018 gives 0x18, which is 24.
gCStatus NewFileEngineStatus(int64_t answer) {
  return static_cast<gCStatus>(static_cast<uint32_t>(answer));
}

// Null when there is no main window or its root is not a backdrop, so callers have to check.
CBackdrop* NewFileMainBackdrop() {
  CWindowBase* main = GetMainWindow();
  return main != nullptr ? dynamic_cast<CBackdrop*>(main->GetRootWidget()) : nullptr;
}

// The widget's own image at its size, made when it has none.
CImage* NewFileWidgetImage(CImWidget* widget) {
  // An image of the right size is reused. A new one is at least 1 by 1, and the widget takes it
  // over when SetImage succeeds. On failure the old image comes back, which may be null or of
  // another size, so callers must allow for both.
  CImage* image = widget->GetImage();
  if (image != nullptr && image->GetWidth() == widget->GetWidth() &&
      image->GetHeight() == widget->GetHeight())
    return image;
  auto* made = new CImage(std::max(widget->GetWidth(), 1), std::max(widget->GetHeight(), 1));
  if (made == nullptr || !made->IsAllocated() || widget->SetImage(made, 0, 0) != kStatusOk) {
    delete made;
    return image;
  }
  return made;
}

// The stride is in bytes and is divided by 4 to step in pixels. A row of 100 pixels with a stride
// of 416 bytes advances by 104 and fills 100, leaving the padding alone.
void Fill(CImage* image, uint32_t colour) {
  if (image == nullptr || image->GetPixels() == nullptr) return;
  auto* p = reinterpret_cast<uint32_t*>(image->GetPixels());
  const int64_t stride = image->GetStride() / 4;
  for (int32_t y = 0; y < image->GetHeight(); ++y)
    std::fill(p + y * stride, p + y * stride + image->GetWidth(), colour);
}

}  // namespace

CKV3NewFile::CKV3NewFile() {
  paneId = kPane;
  titleTextId = kTitle;
  modal = 1;
  destroyWhenClosed = 1;
  titleBarMenu = 0;
  closeButton = 0;
}

// canvasControls_ is normally gone by now, because OnCleanup deletes it and clears the pointer.
// The delete here covers a dialog destroyed without that call.
CKV3NewFile::~CKV3NewFile() {
  DeleteControls(controls_);
  delete canvasControls_;
}

// The const_cast is there because GetRootWidget is called on a non-const object; the lookup itself
// changes nothing in the dialog.
CWidget* CKV3NewFile::Part(uint32_t id) const {
  CWidget* tree = const_cast<CKV3NewFile*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(id) : nullptr;
}

void CKV3NewFile::AddFramedButton(CWidget* widget, uint32_t label) {
  if (widget == nullptr) return;
  (void)CKV3PushButton::AttachIconWidget(widget);  // the frame is a look: the button works
                                                   // without it
  auto* button = new CKV2Button();
  if (button == nullptr) return;
  button->SetWidget(widget);
  button->SetOwner(this);
  // The control takes over its widget's id, and that id is what OnControlClicked switches on.
  button->SetControlId(widget->GetId());
  button->SetLabel(AppText(label));
  // controls_ owns the button once Add succeeds. If attaching fails Add is not tried, and in
  // either failure the button is freed here.
  if (button->Attach(0) != kStatusOk || controls_.Add(button) != kStatusOk) delete button;
}

// Starts from the current painting's size, resolution and units. A size control that cannot be
// made stops the build with its status, while a missing host, row or group is skipped.
gCStatus CKV3NewFile::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 22;
  if (CXFormWidget* t = GetTransformWidget())
    t->SetKeyDownCallback(&CKV2ResizePane::OnKeyDown, this);
  CProjectInfo* info = nullptr;
  const gCStatus asked = NewFileEngineStatus(
      ForwardToEngineNoFlag(resize_ids::kMsgPaintingInfo, reinterpret_cast<uint64_t>(this),
                            reinterpret_cast<uint64_t>(&info)));
  if (asked != kStatusOk) return asked;
  // The engine writes a pointer into info. A null one is an error even when the status was good,
  // as the fields are read below.
  if (info == nullptr) return 24;
  if (!preset_) preset_.reset(new CKV3CanvasPreset());
  if (!preset_) return 24;

  int32_t y = 0;
  if (CWidget* host = Part(resize_ids::kSizeHost)) {
    CKV4XYMeasureSetup setup;
    setup.width = static_cast<int32_t>(info->width);
    setup.height = static_cast<int32_t>(info->height);
    setup.maxWidth = setup.maxHeight = resize_ids::kMaxSide;
    setup.minWidth = setup.minHeight = resize_ids::kMinSide;
    setup.resolution = info->resolution;
    // Units of 0 leave the unit that the setup has by default.
    if (info->units != 0) setup.unit = static_cast<int32_t>(info->units);
    setup.percentFields = 0;
    setup.proportionsToggle = 0;
    setup.proportionsOn = 0;
    setup.sizeMode = 1;
    setup.sizeFromOwner = 1;
    setup.resolutionEditable = 1;
    gCStatus status = kStatusOk;
    CKV4XYMeasure* size = CKV2ResizePane::AddSizeControl(host, this, setup, controls_, &status);
    if (size == nullptr) return status;
    CKV2ResizePane::ChainFieldKeys(size, this, &fieldKeys_);
    // y is where the next block goes. If the size content ends at 120, the row below is moved to
    // 120, and if that row then ends at 150 the group goes to 150. A block that isn't there leaves
    // y unchanged.
    y = host->GetContentBounds().bottom;
  }
  if (CWidget* row = Part(resize_ids::kRowBelowSize)) {
    (void)row->SetY(y, 0);
    y = row->GetContentBounds().bottom;
  }
  (void)AddPushButton(tree, resize_ids::kOk, kOkText, this, controls_);
  (void)AddPushButton(tree, resize_ids::kCancel, kCancelText, this, controls_);
  if (CWidget* group = Part(kGroup)) {
    (void)group->SetY(y, 0);
    y = group->GetContentBounds().bottom;
    (void)AddPushButton(group, kPresetMenuButton, resize_ids::kMenuButtonText, this, controls_);
    (void)AddPushButton(group, kPictureMenuButton, resize_ids::kMenuButtonText, this, controls_);
    AddFramedButton(group->FindChildById(kPreview), kPreviewLabel);
    AddFramedButton(group->FindChildById(kPicture), kChoosePicture);
  }
  CWidget* bottom = Part(resize_ids::kBottomRow);
  // The bottom row's height is added to the last y, so with y = 300 and a row of 40 the dialog is
  // 340 high and the row sits at 300.
  const int32_t height = y + (bottom != nullptr ? bottom->GetHeight() : 0);
  (void)Resize(tree->GetWidth(), height, 0);
  if (bottom != nullptr) (void)bottom->SetY(y, 0);
  (void)SetColour(TintColour(), 0);
  return kStatusOk;
}

gCStatus CKV3NewFile::SetColour(uint32_t colour, uint32_t redraw) {
  TintControls(controls_, colour, redraw, GetRootWidget());
  return kStatusOk;
}

// Works on the dialog's own copy, so edits made here don't reach the manager's current preset.
// Without a current preset, the paper and canvas values are asked from the engine instead.
gCStatus CKV3NewFile::PreparePreset() {
  if (!preset_) preset_.reset(new CKV3CanvasPreset());
  if (!preset_) return 24;
  CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets();
  if (presets != nullptr && presets->GetCurrentPreset() != nullptr)
    return preset_->CopyFrom(presets->GetCurrentPreset());
  PaperSettings paper;
  paper.colour = 0xFFFFFFFAu;  // -6
  (void)ForwardToEngineNoFlag(newfile_ids::kMsgPaperSettings, static_cast<uint64_t>(-1),
                              reinterpret_cast<uint64_t>(&paper));  // the engine fills it
  CanvasImageRecord canvas;
  (void)ForwardToEngineNoFlag(kMsgCanvasValues, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&canvas));
  if (preset_->SetData(&paper, &canvas) != kStatusOk) return 24;
  // Applies to the preset built from the engine's values; a copied preset keeps its own opacity.
  if (PaperSettings* own = preset_->GetPaper()) own->opacity = 255;
  return kStatusOk;
}

// Leaves preview_ either ready for use or null, and RefreshPreview tests for null. A dialog
// without a preview widget still opens.
gCStatus CKV3NewFile::PreparePreview() {
  auto* widget = dynamic_cast<CImWidget*>(Part(kPreview));
  if (widget == nullptr) return kStatusOk;
  preview_.reset(new CProxyCanvas());
  if (!preview_) return 24;
  preview_->SetCanvasKind(kCanvasControlPreview);
  if (const gCStatus status = preview_->Init(); status != kStatusOk) {
    preview_.reset();
    return status;
  }
  // The preview painting is as large as its widget, with 1 as the least side so that an unsized
  // widget doesn't ask for an empty canvas.
  CProjectInfo info(static_cast<uint32_t>(std::max(widget->GetWidth(), 1)),
                    static_cast<uint32_t>(std::max(widget->GetHeight(), 1)), gCString(), gCString(),
                    nullptr);
  // Sent to the preview canvas itself rather than through ForwardToEngine, so this small painting
  // is made there and not in the engine.
  const gCStatus status = NewFileEngineStatus(preview_->HandleMessage(
      newfile_ids::kMsgNewPainting, 0, reinterpret_cast<uint64_t>(&info), 0));
  if (status != kStatusOk) {
    preview_.reset();
    return status;
  }
  RefreshPreview(0);
  return kStatusOk;
}

// The pair of -1 stands for no size. OnWidgetEvent tests picture_ instead and reports 0 by 0 in
// that case.
void CKV3NewFile::ForgetPicture() {
  picture_.reset();
  pictureSize_ = {-1, -1};
}

// The button belongs to the size control, so it is looked up there. ShowPicture enables it while a
// picture is shown.
void CKV3NewFile::EnableImageButton(bool enabled) {
  CKV4XYMeasure* size = Size();
  if (size == nullptr) return;
  if (CKV2Control* button = size->FindField(CKV4XYMeasure::kImageButton))
    (void)button->SetEnabled(enabled ? 1 : 0, 1, 0);
}

gCStatus CKV3NewFile::OnOpening(uint32_t, uint32_t, uint64_t) {
  PlaySound(*this, 2);
  ResetControls(controls_);
  (void)ForwardToEngineNoFlag(kMsgUnsavedChanges, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&unsaved_));
  // The preset has to come first, because PreparePreview ends in RefreshPreview, which draws
  // nothing without the preset's paper.
  if (const gCStatus status = PreparePreset(); status != kStatusOk) return status;
  if (const gCStatus status = PreparePreview(); status != kStatusOk) return status;
  ForgetPicture();
  if (auto* widget = dynamic_cast<CImWidget*>(Part(kPicture))) {
    Fill(NewFileWidgetImage(widget), kPictureGround);
    EnableImageButton(false);
    widget->Invalidate(0);
    if (CWidget* none = Part(kNoPicture)) none->SetVisible(1, 0);
  }
  CentreInMainWindow(*this, 0);
  return kStatusOk;
}

gCStatus CKV3NewFile::OnOpened() {
  if (CKV4XYMeasure* size = Size()) size->FocusFirstField();
  return kStatusOk;
}

// The paper goes to the preview's current layer and to its layer manager before CopyImage is asked
// for the picture, so that the stroke lands on the new paper.
void CKV3NewFile::RefreshPreview(uint32_t refresh) {
  auto* widget = dynamic_cast<CImWidget*>(Part(kPreview));
  if (widget == nullptr || !preview_ || !preset_ || preset_->GetPaper() == nullptr) return;
  // A local copy, because the calls below take a mutable address and preset_ should keep its
  // values.
  PaperSettings paper = *preset_->GetPaper();
  if (auto* layer = dynamic_cast<CLayer*>(preview_->GetCurrentLayer()))
    (void)layer->SetPaperSettings(&paper);
  (void)preview_->LayerManagerCall(&paper, 1);
  // The start lies 20 to the right of the middle, at the top: a widget 200 wide gives (120, 0).
  const FPoint start{static_cast<float>(widget->GetWidth()) / 2.0f + 20.0f, 0.0f};
  const uint32_t colour = kStrokeColour;
  if (CImage* image = NewFileWidgetImage(widget))
    (void)preview_->CopyImage(&start, image, &colour);  // a stroke that fails leaves the paper
  widget->Invalidate(0);
  if (refresh != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
}

void CKV3NewFile::ShowPicture(const CImage* image, uint32_t refresh) {
  auto* widget = dynamic_cast<CImWidget*>(Part(kPicture));
  if (widget == nullptr) return;
  CImage* shown = NewFileWidgetImage(widget);
  // Painted before the picture, so the ground shows beside a picture of other proportions and
  // wipes out the previous one when image is null.
  Fill(shown, kPictureGround);
  EnableImageButton(image != nullptr);
  if (image != nullptr && shown != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0) {
    const IRect box{0, 0, shown->GetWidth(), shown->GetHeight()};
    const IRect fitted = FitRectCentred(IRect{0, 0, image->GetWidth(), image->GetHeight()}, box);
    CImNav target(shown, &fitted);
    CImNav source(const_cast<CImage*>(image));
    (void)ResampleImage(&target, &source, true);  // an image that cannot scale shows grey
  }
  widget->Invalidate(0);
  if (CWidget* none = Part(kNoPicture)) none->SetVisible(image == nullptr ? 1 : 0, 0);
  if (refresh != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
}

void CKV3NewFile::ClearPicture(uint32_t refresh) {
  ForgetPicture();
  ShowPicture(nullptr, refresh);
}

gCStatus CKV3NewFile::ChoosePictureFile(gCFRef* out) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return 24;
  return locations->ShowFileDialog(kPictureLocation, 1, out, gCString(), 0);
}

void CKV3NewFile::ChoosePicture() {
  gCFRef chosen;
  gCStatus status = ChoosePictureFile(&chosen);
  // Ends quietly, with no message and with the earlier picture kept. Other failures of the dialog
  // show an error but also keep it.
  if (status == 2) return;
  if (status == kStatusOk) {
    auto* picture = new gCFRef(chosen);
    if (picture == nullptr) {
      GetUiHost()->ShowErrorMessage(0, AppText(kPictureNotChosen));
      return;
    }
    // The old choice is replaced before the new file is read. If reading fails, ClearPicture drops
    // the new one as well, so picture_ doesn't go on naming a file that could not be loaded.
    picture_.reset(picture);
    // The decoded pixels last for this call. What stays is the file reference, whose path OnOK
    // hands to the engine, and the size for the size control.
    CImage image;
    status = LoadImageFromFile(*picture_, &image);
    if (status == kStatusOk) {
      pictureSize_ = {image.GetWidth(), image.GetHeight()};
      ShowPicture(&image, 1);
      return;
    }
    ClearPicture(1);
  }
  GetUiHost()->ShowErrorMessage(status, AppText(kPictureUnreadable));
}

void CKV3NewFile::OpenCanvasControls() {
  // The pane is made at the first request and reused afterwards, as destroyWhenClosed is 0;
  // OnCleanup deletes it. If Create fails canvasControls_ stays null, and the next request tries
  // again.
  if (canvasControls_ == nullptr) {
    CKV3Pane* pane = GetCanvasControlsHost()->MakeCanvasControls();
    if (pane == nullptr) return;
    pane->modal = 1;
    pane->destroyWhenClosed = 0;
    CWidget* parent = GetTransformWidget() != nullptr ? GetTransformWidget()->GetParent() : nullptr;
    if (pane->Create(this, parent, 0) != kStatusOk) {
      delete pane;
      return;
    }
    canvasControls_ = pane;
  }
  // Hands over preset_ itself rather than a copy, so the object must stay alive while the pane
  // edits it.
  GetCanvasControlsHost()->SetEditedPreset(canvasControls_, preset_.get());
  (void)canvasControls_->Open(1, 1, 0, this);  // a refusal is the pane's to show
}

gCStatus CKV3NewFile::OnCanvasPresetEdited(const CKV3CanvasPreset* preset) {
  if (!preset_) preset_.reset(new CKV3CanvasPreset());
  if (!preset_) return kStatusOk;
  // When the pane has edited preset_ in place both addresses are the same, and copying it onto
  // itself is skipped.
  if (preset != preset_.get()) (void)preset_->CopyFrom(preset);
  RefreshPreview(1);
  return kStatusOk;
}

gCStatus CKV3NewFile::OnCanvasPresetChosen(const gCFPath* item) {
  if (!preset_) preset_.reset(new CKV3CanvasPreset());
  if (!preset_) return 24;
  const gCStatus status = preset_->Load(item);
  // A failed load is reported to the user but not to the caller; the preview is refreshed from
  // whatever preset_ holds.
  if (status != kStatusOk) ReportError(status, AppText(kPresetNotLoaded));
  RefreshPreview(1);
  return kStatusOk;
}

void CKV3NewFile::ShowPictureMenu() {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return;
  gCArray<uint32_t> disabled;
  if (!picture_)
    (void)disabled.Add(kRemovePicture);  // without room the entry stays offered
                                         // and does nothing
  CKV3MenuInfo request;
  request.menuId = kPictureMenu;
  request.disabled = &disabled;
  request.anchor = Part(kPictureMenuButton);
  request.placement = request.anchor != nullptr ? 2u : 6u;
  (void)menus->ShowMenu(&request, this);  // reports its own failures
}

gCStatus CKV3NewFile::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return kStatusOk;
  switch (control->GetControlId()) {
    case kPreview:
      // The click does nothing while the preview widget itself holds the capture.
      if (CBackdrop::GetCaptureWidget() != Part(kPreview)) OpenCanvasControls();
      return kStatusOk;
    case kPicture:
      ChoosePicture();
      return kStatusOk;
    case kPresetMenuButton:
      if (CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets())
        (void)presets->ShowPresetMenu(kPresetMenu, this);
      return kStatusOk;
    case kPictureMenuButton:
      ShowPictureMenu();
      return kStatusOk;
    case resize_ids::kOk:
    case resize_ids::kCancel:
      // Both buttons close with their own id as the result, and OnOK tells them apart by comparing
      // it with kOk.
      return Close(1, 1, control->GetControlId());
    default:
      return kStatusOk;
  }
}

// Answers 2 for a command that belongs to this dialog and 0 for the rest. Anything from the
// picture menu counts as its own, even an unknown item.
int64_t CKV3NewFile::OnMenuCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId == kPictureMenu) {
    if (itemId == kChoosePicture) ChoosePicture();
    if (itemId == kRemovePicture) ClearPicture(1);
    return 2;
  }
  if (menuId == kPresetMenu && itemId == kCanvasControlsPane) {
    OpenCanvasControls();
    return 2;
  }
  return 0;
}

// The meaning of a and b depends on the message: the click passes the control in a, while the size
// control's questions pass in b the address to write the answer to. 0 means not handled.
int64_t CKV3NewFile::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgControlClick: {
      if (a == 0) return 0;
      const gCStatus status = OnControlClicked(reinterpret_cast<CKV2Control*>(a));
      // A good status is turned into 1 for handled; a failure is passed on as its own number.
      return status == kStatusOk ? 1 : static_cast<int64_t>(status);
    }
    case CKV4XYMeasure::kOwnerHasImage:
      if (b != 0) *reinterpret_cast<uint32_t*>(b) = picture_ ? 1u : 0u;
      return 1;
    case CKV4XYMeasure::kOwnerImageSize:
      if (b != 0) {
        // b points to two 32-bit integers, width first and then height.
        auto* pair = reinterpret_cast<int32_t*>(b);
        pair[0] = picture_ ? pictureSize_.x : 0;
        pair[1] = picture_ ? pictureSize_.y : 0;
      }
      return 1;
    case kMsgPresetChosen:
      (void)OnCanvasPresetChosen(reinterpret_cast<const gCFPath*>(b));
      return 1;
    case kMsgPresetEdited:
      // Edits count only from the dialog's own canvas controls. A zero sender is refused first
      // because canvasControls_ may itself be null.
      if (a == 0 || !ParamIsObject(a, canvasControls_)) return 0;
      (void)OnCanvasPresetEdited(reinterpret_cast<const CKV3CanvasPreset*>(b));
      return 1;
    default:
      return 0;
  }
}

void CKV3NewFile::CleanUp() {
  preview_.reset();
  ForgetPicture();
}

gCStatus CKV3NewFile::OnCleanup(uint32_t, uint32_t, uint64_t) {
  if (canvasControls_ != nullptr) {
    CKV3Pane* pane = canvasControls_;
    // Cleared before the delete, so that nothing run during the pane's destruction can reach it
    // through this member.
    canvasControls_ = nullptr;
    delete pane;
  }
  return kStatusOk;
}

gCStatus CKV3NewFile::OnButton(uint64_t result) { return OnOK(result); }

gCStatus CKV3NewFile::OnOK(uint64_t button) {
  const auto self = reinterpret_cast<uint64_t>(this);
  CKV4XYMeasure* size = Size();
  // Any result but kOk cancels, and so does a missing size control. If the engine refuses the
  // value, its status is returned and the preview and picture are kept.
  if (button != resize_ids::kOk || size == nullptr) {
    // Put back the unsaved-changes answer the painting had when the dialog opened.
    const gCStatus status = NewFileEngineStatus(
        ForwardToEngine(kMsgUnsavedChanges, self, reinterpret_cast<uint64_t>(&unsaved_)));
    if (status != kStatusOk) return status;
    CleanUp();
    return kStatusOk;
  }
  if (CBackdrop* root = NewFileMainBackdrop()) root->TakeFocus(0);
  if (!preset_ || preset_->GetPaper() == nullptr) return kStatusOk;
  gCString path;
  // Without a picture the path stays empty and goes into the project info like that.
  if (picture_) picture_->GetFullPath(&path);
  PaperSettings paper = *preset_->GetPaper();
  const IPoint wanted = size->GetPixelSize();
  // The size is clamped before the cast to unsigned, since a side of -1 would otherwise become
  // 4294967295. info is given the address of the local paper, which outlives the engine call
  // below.
  CProjectInfo info(
      static_cast<uint32_t>(std::clamp(wanted.x, resize_ids::kMinSide, resize_ids::kMaxSide)),
      static_cast<uint32_t>(std::clamp(wanted.y, resize_ids::kMinSide, resize_ids::kMaxSide)),
      AppText(kPaintingName), path, &paper);
  info.resolution = size->GetResolution();
  info.units = size->GetUnit();

  CBackdrop* root = NewFileMainBackdrop();
  // Holds back the main window's updates while the painting is replaced. Each way out below must
  // undo it: success does so inside the block, failure after it.
  if (root != nullptr) root->SuspendUpdate(1);
  (void)ForwardToUI(kMsgNewPaintingComing, self, 0);  // a notice
  gCStatus status = kStatusOk;
  {
    // The braces end the progress object before the status is acted on. On success the window is
    // redrawn while it still exists.
    gCProgress progress(100, gCString(), 0);
    status = NewFileEngineStatus(
        ForwardToEngine(newfile_ids::kMsgNewPainting, self, reinterpret_cast<uint64_t>(&info)));
    if (status == kStatusOk) {
      if (root != nullptr) {
        root->SuspendUpdate(0);
        root->Update();
      }
    } else {
      GetUiHost()->ShowErrorMessage(status, AppText(kPaintingNotMade));
    }
  }
  if (status != kStatusOk) {
    // Releases the hold for the failure case. CleanUp is skipped on this path, because the preview
    // and picture are still needed.
    if (root != nullptr) root->SuspendUpdate(0);
    // Shown already: the dialog stays with its size, preview and picture for another try.
    return 2;
  }
  CleanUp();
  return kStatusOk;
}
