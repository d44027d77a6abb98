#include "ui/panes/CKV2Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
constexpr uint32_t kGrey = 0xFFD0D0D0u;
constexpr int32_t kLeastWidth = 220;
}  // namespace

CKV2Progress::CKV2Progress() {
  paneId = kProgressPaneId;
  titleBarMenu = 0;
  closeButton = 0;
}

CKV2Progress::~CKV2Progress() {
  if (listening_)
    if (CAppBase* app = GetApp()) app->RemoveListener(this);
}

gCStatus CKV2Progress::ConsumeKey(void*, CWidget* widget, CWidget*& handledBy, uint32_t) {
  handledBy = widget;
  return 0;
}

gCStatus CKV2Progress::BuildContents(uint64_t) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&ConsumeKey, this);
  if (CAppBase* app = GetApp()) listening_ = app->AddListener(this) == 0;
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 24;
  percentage_ = dynamic_cast<CTxWidget*>(tree->FindChildById(kProgressPercentage));
  bar_ = dynamic_cast<CImWidget*>(tree->FindChildById(kProgressBar));
  if (percentage_ == nullptr || bar_ == nullptr) return 24;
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
    if (CWidget* tree = GetRootWidget(); tree != nullptr && tree->GetWidth() != width)
      (void)Resize(width, tree->GetHeight(), 0);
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
      const auto* progress = reinterpret_cast<const gCProgress*>(a);
      if (progress == nullptr || progress->GetMode() != 0) break;
      const gCString title = progress->GetTitle();
      (void)Open(0, 1, reinterpret_cast<uint64_t>(&title), nullptr);
      break;
    }
    case kProgressEnded:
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
