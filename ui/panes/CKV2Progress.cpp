#include "ui/panes/CKV2Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CWinWindow.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "platform/Backend.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
constexpr uint32_t kGrey = 0xFFD0D0D0u;
constexpr int32_t kLeastWidth = 220;
// The pane without its Cancel button, and the room the button takes below the bar.
constexpr int32_t kPlainHeight = 82;
constexpr int32_t kCancelRoom = 40;
constexpr int32_t kCancelMargin = 14;
constexpr uint32_t kEscape = 27;
}  // namespace

CKV2Progress::CKV2Progress() {
  paneId = kProgressPaneId;
  titleBarMenu = 0;
  closeButton = 0;
}

CKV2Progress::~CKV2Progress() {
  LeaveModal();
  if (listening_)
    if (CAppBase* app = GetApp()) app->RemoveListener(this);
  DeleteControls(controls_);
}

gCStatus CKV2Progress::ConsumeKey(void* pane, CWidget* widget, CWidget*& handledBy, uint32_t key) {
  handledBy = widget;
  if (key == kEscape && pane != nullptr) static_cast<CKV2Progress*>(pane)->CancelWork();
  return 0;
}

CWidget* CKV2Progress::GetCancelWidget() {
  CWidget* tree = GetRootWidget();
  return tree != nullptr ? tree->FindChildById(kProgressCancel) : nullptr;
}

void CKV2Progress::CancelWork() {
  if (cancellable_ != nullptr) cancellable_->Cancel();
}

void CKV2Progress::LeaveModal() {
  gCArray<gCCmdTarget*>& stack = ModalWidgets();
  for (int32_t i = stack.Count() - 1; modalEntry_ != nullptr && i >= 0; --i)
    if (stack[i] == static_cast<gCCmdTarget*>(modalEntry_)) {
      stack.RemoveAt(i);
      break;
    }
  modalEntry_ = nullptr;
}

void CKV2Progress::TakeKeyboard() {
  // The main window's, mapped already: where the focus follows the pointer, Escape reaches the
  // run wherever the pointer is, and the pane stays above its owner.
  plat::Backend* backend = plat::ActiveBackend();
  if (auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
      backend != nullptr && main != nullptr)
    (void)backend->FocusWindow(main->GetHandle());
}

int64_t CKV2Progress::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t, int32_t) {
  if (id != kMsgControlClick || a == 0) return 0;
  if (reinterpret_cast<CKV2Control*>(a)->GetControlId() != kProgressCancel) return 0;
  CancelWork();
  return 1;
}

gCStatus CKV2Progress::BuildContents(uint64_t) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&ConsumeKey, this);
  if (CAppBase* app = GetApp()) listening_ = app->AddListener(this) == 0;
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 24;
  percentage_ = dynamic_cast<CTxWidget*>(tree->FindChildById(kProgressPercentage));
  bar_ = dynamic_cast<CImWidget*>(tree->FindChildById(kProgressBar));
  if (percentage_ == nullptr || bar_ == nullptr) return 24;
  // Without the button's widget the pane still shows the work, only without a Cancel.
  (void)AddPushButton(tree, kProgressCancel, kCancelText, this, controls_);
  if (CWidget* cancel = GetCancelWidget()) cancel->SetVisible(0, 0);
  (void)SetColour(TintColour(), 0);
  return 0;
}

gCStatus CKV2Progress::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  shown_ = -1.0f;
  const auto* given = reinterpret_cast<const gCString*>(openParameter);
  (void)SetTitle(given != nullptr && given->GetLength() > 0 ? *given : AppText(3000000202u), 0);
  if (percentage_ != nullptr) {
    // The widest percentage decides the width, so the pane does not grow while it counts.
    (void)percentage_->SetText(gCString(u"999%"), 1, 0);
    CWidget* title = GetTransformWidget() != nullptr
                         ? GetTransformWidget()->FindChildById(kPaneTitleTextId)
                         : nullptr;
    const int32_t width = std::max(
        kLeastWidth, percentage_->GetWidth() + 40 + (title != nullptr ? title->GetWidth() : 0));
    CWidget* cancel = GetCancelWidget();
    cancellable_ =
        opening_ != nullptr && opening_->IsCancellable() && cancel != nullptr ? opening_ : nullptr;
    const int32_t height = kPlainHeight + (cancellable_ != nullptr ? kCancelRoom : 0);
    if (CWidget* tree = GetRootWidget();
        tree != nullptr && (tree->GetWidth() != width || tree->GetHeight() != height))
      (void)Resize(width, height, 0);
    if (cancel != nullptr) {
      ResetControls(controls_);
      cancel->SetVisible(cancellable_ != nullptr ? 1 : 0, 0);
      cancel->GetLayout()->x = static_cast<float>(width - kCancelMargin - cancel->GetWidth());
      (void)cancel->UpdateLayout(0);
    }
  }
  if (bar_ != nullptr) {
    CImage* art = CImage::Get(kProgressBarImage, nullptr, nullptr);
    if (art != nullptr && bar_->GetWidth() > 0 && bar_->GetHeight() > 0) {
      auto* image = new CImage(bar_->GetWidth(), bar_->GetHeight());
      if (image != nullptr && image->GetPixels() != nullptr &&
          ResampleImageNineSlice(image, art, false) == 0 && bar_->SetImage(image, 0, 0) == 0) {
        image = nullptr;  // the bar's now
      }
      delete image;
    }
  }
  (void)SetColour(TintColour(), 0);
  CoverBar(0);
  CentreInMainWindow(*this, 0);
  ShowFraction(0.0f, 0);
  return 0;
}

void CKV2Progress::CoverBar(int32_t doneWidth) {
  if (bar_ == nullptr) return;
  CWidgetEffectBase* effect = bar_->GetEffectFront(0);
  if (effect == nullptr) return;
  effect->ClearExclusions(0);
  const int32_t w = bar_->GetWidth();
  if (doneWidth < w) (void)effect->ExcludeRect({doneWidth, 0, w, bar_->GetHeight()}, 0);
  bar_->Invalidate(0);
}

void CKV2Progress::ShowFraction(float fraction, uint32_t redraw) {
  if (!(fraction >= 0.0f)) fraction = 0.0f;  // a NaN counts as nothing done
  fraction = std::min(fraction, 1.0f);
  if (fraction == shown_) return;
  shown_ = fraction;
  if (percentage_ != nullptr) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", RoundHalfAway(fraction * 100.0f));
    gCString text;
    (void)text.AssignUtf8(digits);
    (void)percentage_->SetText(text.Concat(AppText(kProgressPercentSign)), 1, 0);
  }
  if (bar_ != nullptr) CoverBar(RoundHalfAway(static_cast<float>(bar_->GetWidth()) * fraction));
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  if (CAppBase* app = GetApp()) app->FlushMouseMessages();
}

gCStatus CKV2Progress::SetColour(uint32_t colour, uint32_t) {
  TintControls(controls_, colour, 0, nullptr);
  auto* gradient =
      bar_ != nullptr ? dynamic_cast<CWidgetEffectGradient*>(bar_->GetEffectFront(0)) : nullptr;
  if (gradient == nullptr) return 0;
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(colour >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(colour >> 8 & 0xFFu) / 255.0f,
           static_cast<float>(colour & 0xFFu) / 255.0f, h, l, s);
  // A greyish tint would tint the bar into mud: plain grey, multiplied.
  const bool grey = s < 0.2f;
  gradient->Gradient().SetStopColour(0, grey ? kGrey : colour);
  gradient->Gradient().SetStopColour(1, grey ? kGrey : colour);
  gradient->SetBlendMode(grey ? 5 : 27);
  (void)bar_->OnEffectChanged(gradient, 0);
  (void)bar_->OnEffectChanged(gradient, 0);
  return 0;
}

uint32_t CKV2Progress::OnBroadcast(uint32_t id, uint64_t a, uint64_t b) {
  const bool visible = GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0;
  switch (id) {
    case kProgressBegan: {
      auto* progress = reinterpret_cast<gCProgress*>(a);
      if (progress == nullptr || progress->GetMode() != 0) break;
      const gCString title = progress->GetTitle();
      opening_ = progress;
      (void)Open(0, 1, reinterpret_cast<uint64_t>(&title), nullptr);
      opening_ = nullptr;
      if (cancellable_ == progress) {
        if (auto* window = dynamic_cast<CWinWindow*>(GetPaneWindow()))
          progress->SetInputWindow(window->GetHandle());
        // Above whatever the work made modal, so that its Cancel and keys reach the pane.
        modalEntry_ = GetTransformWidget();
        if (modalEntry_ != nullptr) {
          modalEntry_->SetModalHeartbeat(1);
          if (ModalWidgets().Add(modalEntry_) != 0) modalEntry_ = nullptr;
        }
        TakeKeyboard();
      }
      break;
    }
    case kProgressEnded:
      if (reinterpret_cast<gCProgress*>(a) == cancellable_) {
        LeaveModal();
        cancellable_ = nullptr;
      }
      if (visible) (void)Close(0, 1, 0);
      [[fallthrough]];
    case kProgressFraction:
      if (GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0)
        ShowFraction(static_cast<float>(static_cast<double>(b) / 16777215.0), 1);
      break;
    default:
      break;
  }
  return 0;
}
