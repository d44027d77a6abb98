/*
 * Shows a small pane with a title and a light that runs back and forth while work is in progress.
 * It listens to the application's broadcasts: the start of a progress of mode 1 opens it, later
 * reports move the light one step, and the end closes it. The light's state is kept in the
 * indicator's user data: slot 0 holds the next index, slot 1 the lit colour and slot 2 the
 * direction. BackdropBusyScope separately holds back a backdrop's updates for a scope.
 */
#include "ui/panes/CKV2Busy.h"

#include <algorithm>
#include <new>

#include "framework/core/ColourSpace.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/detail/DialogSupport.h"

using namespace dialogs;

namespace {
void Paint(CWidget* element, uint32_t colour) {
  // Children that are not coloured widgets are passed over.
  if (auto* coloured = dynamic_cast<CCoWidget*>(element)) (void)coloured->SetColour(colour, 0);
}
}  // namespace

CKV2Busy::CKV2Busy() {
  paneId = kBusyPaneId;
  titleBarMenu = 0;
  closeButton = 0;
}

CKV2Busy::~CKV2Busy() {
  // Only a registration that succeeded is undone.
  if (listening_)
    if (CAppBase* app = GetApp()) app->RemoveListener(this);
}

gCStatus CKV2Busy::ConsumeKey(void*, CWidget* widget, CWidget*& handledBy, uint32_t) {
  // Claims every key for the pane's widget and does nothing with it.
  handledBy = widget;
  return 0;
}

gCStatus CKV2Busy::BuildContents(uint64_t) {
  if (CXFormWidget* t = GetTransformWidget()) t->SetKeyDownCallback(&ConsumeKey, this);
  if (CAppBase* app = GetApp()) listening_ = app->AddListener(this) == 0;
  if (CWidget* tree = GetRootWidget()) {
    indicator_ = tree->FindChildById(kBusyIndicator);
    label_ = dynamic_cast<CTxWidget*>(tree->FindChildById(kBusyLabel));
  }
  return 0;
}

gCStatus CKV2Busy::OnOpening(uint32_t, uint32_t, uint64_t openParameter) {
  uint32_t colour = TintColour();
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(colour >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(colour >> 8 & 0xFFu) / 255.0f,
           static_cast<float>(colour & 0xFFu) / 255.0f, h, l, s);
  // Purples and pinks read as a warning on the white elements: grey instead.
  if (h > 0.8f) colour = kBusyGrey;
  if (indicator_ != nullptr) {
    (void)indicator_->SetUserData(1, colour);
    (void)indicator_->SetUserData(0, 0);
    (void)indicator_->SetUserData(2, 0);
    // LightOnly reads the lit colour from slot 1, so that slot has to be filled before this call.
    LightOnly(0);
  }
  // The open parameter is the address of a title string or 0; a missing or empty title gives the
  // default text.
  const auto* given = reinterpret_cast<const gCString*>(openParameter);
  (void)SetTitle(given != nullptr && given->GetLength() > 0 ? *given : AppText(kBusyDefaultTitle),
                 0);
  CWidget* title = GetTransformWidget() != nullptr
                       ? GetTransformWidget()->FindChildById(kPaneTitleTextId)
                       : nullptr;
  int32_t width = title != nullptr ? title->GetWidth() : 0;
  // The pane is as wide as its title, but never narrower than label, indicator and 30 units of
  // spacing. With a label of 200 and an indicator of 60, a title of 240 still gives 290.
  const int32_t least = (label_ != nullptr ? label_->GetWidth() : 0) + 30 +
                        (indicator_ != nullptr ? indicator_->GetWidth() : 0);
  width = std::max(width, least);
  if (CWidget* tree = GetRootWidget(); tree != nullptr && tree->GetWidth() != width)
    (void)Resize(width, tree->GetHeight(), 0);
  CentreInMainWindow(*this, 0);
  return 0;
}

void CKV2Busy::LightOnly(int32_t index) {
  if (indicator_ == nullptr) return;
  const auto colour = static_cast<uint32_t>(indicator_->GetUserData(1));
  for (int32_t i = 0; i < indicator_->GetChildCount(); ++i)
    Paint(indicator_->GetChild(i), i == index ? colour : kBusyUnlit);
}

void CKV2Busy::Step() {
  if (CAppBase* app = GetApp()) app->FlushMouseMessages();
  if (indicator_ == nullptr) return;
  const int32_t count = indicator_->GetChildCount();
  // Nothing to light, or one element that stays lit: the walk would reach past the children.
  if (count == 0) return;
  auto index = static_cast<int32_t>(indicator_->GetUserData(0));
  // The child count may differ from when the index was stored, so an index out of range starts
  // again at the first child.
  if (index < 0 || index >= count) index = 0;
  LightOnly(index);
  indicator_->Update();
  if (count == 1) return;
  // The light turns round at both ends without resting there: four children light up as 0, 1, 2,
  // 3, 2, 1, 0. With two, last - 1 is 0, so they simply alternate.
  const int32_t last = count - 1;
  uint64_t direction = indicator_->GetUserData(2);
  int32_t next = 0;
  if (index == 0) {
    direction = 0;
    next = 1;
  } else if (index == last) {
    direction = 1;
    next = last - 1;
  } else {
    next = direction == 0 ? index + 1 : index - 1;
  }
  (void)indicator_->SetUserData(2, direction);
  (void)indicator_->SetUserData(0, static_cast<uint64_t>(next));
}

uint32_t CKV2Busy::OnBroadcast(uint32_t id, uint64_t a, uint64_t) {
  switch (id) {
    case kProgressBegan: {
      const auto* progress = reinterpret_cast<const gCProgress*>(a);
      if (progress == nullptr || progress->GetMode() != 1) break;
      // Open gets only the address of this string, so it has to be a named local that lives
      // through the call.
      const gCString title = progress->GetTitle();
      (void)Open(0, 1, reinterpret_cast<uint64_t>(&title), nullptr);
      break;
    }
    case kProgressEnded:
      if (GetTransformWidget() != nullptr && GetTransformWidget()->IsVisible() != 0)
        (void)Close(0, 1, 0);
      // Also runs for progress that did not open the pane, since Step flushes the mouse messages
      // even without an indicator.
      Step();
      break;
    case kProgressFraction:
      Step();
      break;
    default:
      break;
  }
  return 0;
}

// The backdrop is not owned and has to outlive the scope, whose destructor lifts the suspension;
// null makes both do nothing.
BackdropBusyScope::BackdropBusyScope(CBackdrop* backdrop) : backdrop_(backdrop) {
  if (backdrop_ != nullptr) backdrop_->SuspendUpdate(1);
}

BackdropBusyScope::~BackdropBusyScope() {
  if (backdrop_ != nullptr) backdrop_->SuspendUpdate(0);
}
