/*
 * Runs a modal pane whose framed window picks out a part of the main window to become an icon.
 * Opening clears the last result, centres the frame and turns solo mode on; the buttons and keys
 * then call Close with a result. OnButton keeps that result in result_ and OnClose reads it, so
 * the pixels are taken as the pane closes, not while the click is handled. A capture needs the
 * result kOk and an owner to receive the icon. Each path through OnClose turns solo mode off
 * again.
 */
#include "ui/panes/CKV3CustomPresetIconCreator.h"

#include <memory>
#include <new>

#include "engine/backbone/core/InterfaceSounds.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Control.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/PickerParts.h"
#include "ui/panes/FrameCapture.h"
#include "ui/panes/PickerFrame.h"
#include "ui/panes/detail/DialogSupport.h"

namespace creator_ids = icon_creator_ids;

namespace {

gCString CreatorText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

}  // namespace

CKV3CustomPresetIconCreator::CKV3CustomPresetIconCreator() {
  paneId = creator_ids::kPane;
  modal = 1;
  titleBar = 0;
  titleBarMenu = 0;
  shadow = 0;
  scalable = 0;
  // The capture reads the application backdrop's own image, so the pane lives in it.
  embedded = 1;
}

// The pane owns its controls. After kMsgPaneShutDown the array is already empty, so this loop has
// nothing left to delete.
CKV3CustomPresetIconCreator::~CKV3CustomPresetIconCreator() {
  for (CKV2Control* control : controls_) delete control;
}

// The base draws the frame when FitFramePicture answers kStatusHandled; for other answers the
// transform's placement is applied instead, and its status is dropped.
gCStatus CKV3CustomPresetIconCreator::DrawFrameImage() {
  if (FitFramePicture(GetFrameWidget(), creator_ids::kFrameImage) == kStatusHandled)
    return CKV3Pane::DrawFrameImage();
  if (CXFormWidget* transform = GetTransformWidget()) (void)transform->ApplyPlacement(0);
  return kStatusOk;
}

gCStatus CKV3CustomPresetIconCreator::BuildContents(uint64_t) {
  // The frame takes presses from alpha 250 up: the window in it lets them through.
  TakeFramePicture(GetFrameWidget(), creator_ids::kFrameImage);
  if (CXFormWidget* transform = GetTransformWidget())
    transform->SetKeyDownCallback(&CKV3CustomPresetIconCreator::OnKeyDown, this);
  (void)dialogs::AddPushButton(GetRootWidget(), creator_ids::kOk, creator_ids::kOkCaption, this,
                               controls_);
  (void)dialogs::AddPushButton(GetRootWidget(), creator_ids::kCancel, creator_ids::kCancelCaption,
                               this, controls_);
  // The buttons must be in controls_ by now, since SetColour tints what it finds there.
  return SetColour(GetUiHost()->GetInterfaceTint(), 0);
}

gCStatus CKV3CustomPresetIconCreator::SetColour(uint32_t colour, uint32_t redraw) {
  for (CKV2Control* control : controls_) (void)control->SetColour(&colour);
  if (redraw != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
  return kStatusOk;
}

void CKV3CustomPresetIconCreator::ResetControls() {
  for (CKV2Control* control : controls_) (void)control->ResetState();
}

int64_t CKV3CustomPresetIconCreator::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  switch (id) {
    case kMsgControlClick:
      return OnControlClicked(reinterpret_cast<CKV2Control*>(a));
    case kMsgPaneShutDown:
      // Deleted controls must leave the array here, or the destructor would delete them a second
      // time.
      for (CKV2Control* control : controls_) delete control;
      (void)controls_.RemoveAll();
      ReleaseContents();
      return 0;
    default:
      return 0;
  }
}

int64_t CKV3CustomPresetIconCreator::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  // The control's id doubles as the close result: kOk passes the test in OnClose, kCancel fails
  // it.
  if (id == creator_ids::kOk || id == creator_ids::kCancel) (void)Close(1, 1, id);
  return 0;
}

gCStatus CKV3CustomPresetIconCreator::OnKeyDown(void* context, CWidget* widget, CWidget*& handledBy,
                                                uint32_t key) {
  auto* pane = static_cast<CKV3CustomPresetIconCreator*>(context);
  // Enter (13) closes with the same result as the OK button. Escape (27) closes with 0, which is
  // not kOk, so no icon is taken. Other keys leave handledBy as it was.
  if (key == 13) {
    handledBy = widget;
    return pane->Close(0, 1, creator_ids::kOk);
  }
  if (key == 27) {
    handledBy = widget;
    return pane->Close(1, 1, 0);
  }
  return kStatusOk;
}

gCStatus CKV3CustomPresetIconCreator::OnOpening(uint32_t, uint32_t, uint64_t) {
  // The pane can still hold kOk from an earlier opening; a close that brings no new result must
  // not capture again.
  result_ = 0;
  ResetControls();
  (void)SetColour(GetUiHost()->GetInterfaceTint(), 0);
  CXFormWidget* transform = GetTransformWidget();
  if (transform != nullptr) transform->BringToFront(0);
  CentreFrameWindow(transform, kMargins);
  SetSoloMode(1);
  (void)ForwardToUI(kMsgPlayInterfaceSound, reinterpret_cast<uint64_t>(this), 2);
  return kStatusOk;
}

gCStatus CKV3CustomPresetIconCreator::OnButton(uint64_t result) {
  result_ = result;
  return kStatusOk;
}

void CKV3CustomPresetIconCreator::SetSoloMode(uint32_t on) {
  (void)SendCommand(creator_ids::kSoloMode, CommandParameter::Value(on), this);
}

void CKV3CustomPresetIconCreator::NothingTaken() {
  // The message carries the address of this local, so it is valid only until ForwardToUI returns.
  uint32_t one = 1;
  (void)ForwardToUI(creator_ids::kMsgNothingTaken, reinterpret_cast<uint64_t>(&one), 0);
}

IRect CKV3CustomPresetIconCreator::WindowRect() const {
  // The margins are taken off each side: a root of 200 by 160 leaves a window of 200-14-56 = 130
  // by 160-44-16 = 100.
  return FrameWindowRect(const_cast<CKV3CustomPresetIconCreator*>(this)->GetRootWidget(), kMargins);
}

CImage* CKV3CustomPresetIconCreator::Capture(bool& nothing) {
  const IRect window = WindowRect();
  // Two outcomes return null, and `nothing` tells them apart: true when the window misses the main
  // window, false when the capture itself failed.
  nothing = !FrameWindowOnScreen(window);
  return nothing ? nullptr : CaptureFrameWindow(window);
}

gCStatus CKV3CustomPresetIconCreator::OnClose() {
  gCCmdTarget* owner = GetPaneOwner();
  if (result_ == creator_ids::kOk && owner != nullptr) {
    bool nothing = false;
    // Solo mode must still be on here, so that the other panels stay out of the picture. The icon
    // belongs to this block and is deleted at its end: the owner gets a pointer that is good only
    // during HandleMessage.
    std::unique_ptr<CImage> icon(Capture(nothing));
    if (nothing) {
      NothingTaken();
    } else if (!icon) {
      NothingTaken();
      // Solo mode ends before the error message is shown, and the early return keeps the call at
      // the end from repeating it.
      SetSoloMode(0);
      GetUiHost()->ShowErrorMessage(kStatusCreateFailed,
                                    CreatorText(creator_ids::kCaptureFailedText));
      return kStatusOk;
    } else {
      CImage* mask = CImage::Get(creator_ids::kMask, nullptr, nullptr);
      // The loops below use the icon's size for both images, so a mask of another size would be
      // read out of bounds. Without a matching mask the icon goes to the owner with its captured
      // alpha.
      if (mask != nullptr && mask->GetWidth() == icon->GetWidth() &&
          mask->GetHeight() == icon->GetHeight()) {
        // The mask shapes the icon; its colours stay the captured ones.
        int32_t iconStride = 0;
        int32_t maskStride = 0;
        uint32_t* to = LockImagePixels(icon.get(), iconStride);
        const uint32_t* from = LockImagePixels(mask, maskStride);
        if (to != nullptr && from != nullptr) {
          for (int32_t y = 0; y < icon->GetHeight(); ++y)
            for (int32_t x = 0; x < icon->GetWidth(); ++x) {
              // Strides count pixels, not bytes, and may differ between the two images. A captured
              // 0xFF336699 under a mask pixel 0x80FFFFFF becomes 0x80336699.
              uint32_t& pixel = to[static_cast<int64_t>(y) * iconStride + x];
              pixel = (pixel & 0x00FFFFFFu) |
                      (from[static_cast<int64_t>(y) * maskStride + x] & 0xFF000000u);
            }
        }
        // One lock can succeed without the other, so each image is unlocked on its own pointer.
        if (from != nullptr) (void)mask->UnlockAll();
        if (to != nullptr) (void)icon->UnlockAll();
      }
      (void)owner->HandleMessage(creator_ids::kMsgIcon, reinterpret_cast<uint64_t>(this),
                                 reinterpret_cast<uint64_t>(icon.get()), 1);
    }
  }
  SetSoloMode(0);
  return kStatusOk;
}
