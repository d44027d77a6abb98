#include "ui/panes/CKV2CustomColour.h"

#include <algorithm>

#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/CKV4AddToCategorySetup.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panes/FrameCapture.h"
#include "ui/panes/PickerFrame.h"
#include "ui/panes/detail/DialogSupport.h"

namespace ids = custom_colour_ids;

namespace {

gCString CustomColourText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

}  // namespace

CKV2CustomColour::CKV2CustomColour() {
  paneId = ids::kPane;
  modal = 1;
  titleBar = 0;
  titleBarMenu = 0;
  shadow = 0;
  scalable = 0;
  // The capture reads the application backdrop's own image, so the pane lives in it.
  embedded = 1;
}

CKV2CustomColour::~CKV2CustomColour() {
  for (CKV2Control* control : controls_) delete control;
}

gCStatus CKV2CustomColour::DrawFrameImage() {
  if (FitFramePicture(GetFrameWidget(), ids::kFrameImage) == kStatusHandled)
    return CKV3Pane::DrawFrameImage();
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

gCStatus CKV2CustomColour::BuildContents(uint64_t) {
  TakeFramePicture(GetFrameWidget(), ids::kFrameImage);
  if (CXFormWidget* transform = GetTransformWidget())
    transform->SetKeyDownCallback(&CKV2CustomColour::OnKey, this);
  (void)dialogs::AddPushButton(GetRootWidget(), ids::kOk, ids::kOkSkin, this, controls_);
  (void)dialogs::AddPushButton(GetRootWidget(), ids::kCancel, ids::kCancelSkin, this, controls_);
  return SetColour(GetUiHost()->GetInterfaceTint(), 0);
}

gCStatus CKV2CustomColour::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_) (void)control->SetColour(&colour);
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

int64_t CKV2CustomColour::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgControlClick:
      return OnControlClicked(reinterpret_cast<CKV2Control*>(a));
    case kMsgAddedToCategory: {
      const auto* setup = reinterpret_cast<const CKV4AddToCategorySetup*>(a);
      if (setup == nullptr || setup->value != ids::kRequestText || b == 0) return 0;
      (void)Accept(reinterpret_cast<const gCFPath*>(b));
      return 0;
    }
    case kMsgPaneShutDown:
      for (CKV2Control* control : controls_) delete control;
      (void)controls_.RemoveAll();
      ReleaseContents();
      return 0;
    default:
      return 0;
  }
}

int64_t CKV2CustomColour::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  if (control->GetControlId() == ids::kOk) (void)Accept(nullptr);
  if (control->GetControlId() == ids::kCancel) (void)Close(1, 1, 0);
  return 0;
}

gCStatus CKV2CustomColour::OnKey(void* context, CWidget* widget, CWidget*& handledBy,
                                 uint32_t key) {
  auto* pane = static_cast<CKV2CustomColour*>(context);
  if (key == 13) {
    handledBy = widget;
    return pane->Accept(nullptr);
  }
  if (key == 27) {
    handledBy = widget;
    return pane->Close(1, 1, 0);
  }
  return kStatusOk;
}

gCStatus CKV2CustomColour::Accept(const gCFPath* item) {
  if (item == nullptr) {
    CKV4AddToCategorySetup setup;
    if (CKV3CustomPickerManager* pickers = GetUiDataManagers().GetCustomPickers())
      setup.collection = pickers->GetCollection();
    setup.value = ids::kRequestText;
    setup.title = CustomColourText(ids::kRequestText);
    setup.extension = gCString(u".png");
    if (hasFolder_) setup.category = folder_;
    (void)GetUiHost()->HandleCommand(kShowAddItemToCategory, &setup, this);
    return kStatusOk;
  }
  item->GetFullPath(&file_);
  return Close(0, 1, ids::kOk);
}

gCStatus CKV2CustomColour::OnOpening(uint32_t, uint32_t, uint64_t folder) {
  for (CKV2Control* control : controls_) (void)control->ResetState();
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  CXFormWidget* transform = GetTransformWidget();
  if (transform != nullptr) transform->BringToFront(0);
  hasFolder_ = folder != 0;
  folder_ = gCString();
  if (hasFolder_) reinterpret_cast<const gCFPath*>(folder)->GetName(&folder_);
  CentreFrameWindow(transform, kInset);
  SetSoloMode(1);
  (void)ForwardToUI(kMsgPlayInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  return kStatusOk;
}

gCStatus CKV2CustomColour::OnButton(uint64_t result) {
  result_ = result;
  return kStatusOk;
}

void CKV2CustomColour::SetSoloMode(uint32_t on) {
  (void)SendCommand(ids::kSoloMode, CommandParameter::Value(on), this);
}

void CKV2CustomColour::ReportFailure(gCStatus code, uint32_t textId) {
  uint32_t one = 1;
  (void)ForwardToUI(ids::kPickerFailed, reinterpret_cast<uint64_t>(&one), 0);
  SetSoloMode(0);
  GetUiHost()->ShowErrorMessage(code, CustomColourText(textId));
}

IRect CKV2CustomColour::CaptureRect() const {
  return FrameWindowRect(const_cast<CKV2CustomColour*>(this)->GetRootWidget(), kInset);
}

CImage* CKV2CustomColour::Capture() const { return CaptureFrameWindow(CaptureRect()); }

gCStatus CKV2CustomColour::WritePicture(gCStream* out, CImage* image) {
  return SaveImageAs(out, image, gCString(u"PNG"), DefaultImageSaveParams);
}

gCStatus CKV2CustomColour::OnClose() {
  if (result_ != ids::kOk || file_.GetLength() == 0) {
    SetSoloMode(0);
    return kStatusOk;
  }
  if (!FrameWindowOnScreen(CaptureRect())) {
    SetSoloMode(0);
    return kStatusOk;
  }
  CImage* image = Capture();
  if (image == nullptr) {
    ReportFailure(kStatusCreateFailed, ids::kCaptureFailedText);
    return kStatusOk;
  }
  // Written beside the chosen file and renamed over it: a picker being replaced survives a
  // failed save whole.
  struct Save {
    CKV2CustomColour* pane;
    CImage* image;
  } save{this, image};
  const AtomicSaveWriter write = [](gCStream* out, void* context) {
    auto* s = static_cast<Save*>(context);
    return s->pane->WritePicture(out, s->image);
  };
  if (SaveFileAtomically(file_, write, &save) != 0) {
    delete image;
    ReportFailure(kStatusReadWrite, ids::kSaveFailedText);
    return kStatusOk;
  }
  int32_t all = -1;
  (void)ForwardToUI(ids::kPickersChanged, static_cast<uint64_t>(static_cast<int64_t>(all)), 0);
  (void)GetUiHost()->HandleCommand(ids::kActivateFromImage, image, nullptr);
  delete image;
  SetSoloMode(0);
  return kStatusOk;
}
