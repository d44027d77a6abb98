/*
 * Runs the preferences page for the cursor: a row of style buttons with pictures, a magnify toggle
 * and an opacity slider. BuildControls attaches them, LoadValues sets them from the host, and
 * ApplyValues sends the result as commands. Between those calls selected_ holds the id of the
 * chosen style button, or 0xFFFFFFFF for none. Loading and clicking both go through SelectStyle,
 * which keeps selected_, the pressed buttons and the slider's state in step.
 */
#include <cmath>
#include <cstdint>

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/shell/AppResources.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/effects/CWidgetEffectTexture.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4Slider.h"
#include "ui/panels/PrefPages.h"
#include "ui/panels/PrefsIds.h"

namespace {

// Buttons, pictures and captions are numbered in the same order, so index i reaches all three:
// style 2 has button 124938, picture 124942 and caption 124946. A new order has to be made in all
// three ranges.
constexpr uint32_t kFirstStyle = 124936u;
constexpr uint32_t kLastChosenStyle = 124938u;
constexpr uint32_t kFirstPicture = 124940u;
constexpr uint32_t kFirstCaption = 124944u;
constexpr uint32_t kStyleCount = 4;
constexpr uint32_t kMagnifyToggle = 124948u;
constexpr uint32_t kOpacitySlider = 124949u;
constexpr uint32_t kOpacityLabel = 3000000101u;
constexpr uint32_t kCmdCursorStyle = 0xB2DFA1BBu;
constexpr uint32_t kCmdMagnify = 0xB2DFA1BDu;
constexpr uint32_t kCmdOpacity = 0xB2DFA1BEu;

// The style's picture in front of its button, behind the highlight (front effect 0) that
// shows the button pressed; a missing picture leaves the button plain.
void PutPicture(CWidget* widget, uint32_t pictureId) {
  CImage8* source = CImage8::Get(pictureId, nullptr, nullptr);
  if (widget == nullptr || source == nullptr) return;
  // The effect will own its texture, so it gets a copy of the picture and the source image stays
  // untouched.
  auto* picture = new CImage8(source->GetWidth(), source->GetHeight());
  const IRect all{0, 0, source->GetWidth(), source->GetHeight()};
  CImNav8 from(source, &all);
  CImNav8 to(picture, &all);
  auto* effect = new CWidgetEffectTexture();
  // Attaching the effect is the last of these tests, so on any failure the widget has not taken it
  // and both new objects can be deleted here.
  if (picture->GetPixels() == nullptr || !from.IsLocked() || !to.IsLocked() ||
      CopyNavPixels(&to, &from) != 0 || widget->SetEffectFront(effect, 1, 0) != 0) {
    delete picture;
    delete effect;
    return;
  }
  (void)effect->SetTexture(picture, 0);  // the effect owns it from here
  (void)effect->SetColour(0xFF303030u, 0);
  (void)widget->OnEffectChanged(effect, 0);
}

}  // namespace

CKV3PrefCursorEntry::CKV3PrefCursorEntry() : CKV3PreferenceEntry(prefs_ids::kCursorPage) {}

gCStatus CKV3PrefCursorEntry::BuildControls() {
  CWidget* page = GetPageWidget();
  if (page == nullptr) return kStatusCreateFailed;
  for (uint32_t i = 0; i < kStyleCount; ++i) {
    CKV2Control* button = AttachControl(new CKV3PushButton(), kFirstStyle + i, 0);
    if (button == nullptr) continue;
    CWidget* widget = button->GetWidget();
    PutPicture(widget, kFirstPicture + i);
    if (CWidget* caption = page->FindChildById(kFirstCaption + i)) {
      // Centres the caption under its button: a button from 40 to 100 and a caption 30 wide give
      // 70 - 15 = 55.
      const IRect& box = widget->GetContentBounds();
      (void)caption->SetPosition((box.left + box.right) / 2 - caption->GetWidth() / 2,
                                 caption->GetPosition().y, 0);
    }
  }
  (void)AttachToggle(kMagnifyToggle);
  gCString label;
  GetAppString(&label, kOpacityLabel, 0);
  (void)AttachSlider(kOpacitySlider, label, 1, 0.0f, 1.0f, 1);
  return kStatusOk;
}

// Takes a button id, not a style number. selected_ is cleared first and set only when a button
// with that id exists, so an unknown id releases every button.
void CKV3PrefCursorEntry::SelectStyle(uint32_t id, uint32_t redraw) {
  selected_ = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < kStyleCount; ++i)
    if (CKV2Control* button = FindControl(kFirstStyle + i)) {
      const bool chosen = kFirstStyle + i == id;
      if (chosen) selected_ = id;
      (void)button->SetPressed(chosen ? 1 : 0, 1, 0);
    }
  if (CKV2Control* slider = FindControl(kOpacitySlider)) {
    // The opacity applies to the first style alone; with another style, or none, the slider is
    // disabled and drawn at half strength.
    const bool precise = selected_ == kFirstStyle;
    (void)slider->SetEnabled(precise ? 1 : 0, 1, 0);
    if (CWidget* widget = slider->GetWidget()) widget->SetOpacity(precise ? 255 : 128, 0);
  }
  if (redraw != 0) RedrawPage();
}

gCStatus CKV3PrefCursorEntry::LoadValues() {
  UiHost* host = GetUiHost();
  const uint32_t style = host->GetCursorStyle();
  // A style the page has no button for selects none.
  SelectStyle(style <= kLastChosenStyle - kFirstStyle ? kFirstStyle + style : 0xFFFFFFFFu, 0);
  WriteControl(kMagnifyToggle, host->GetMagnifyPreciseCursor() != 0 ? 1.0f : 0.0f);
  const uint32_t opacity = host->GetPreciseCursorOpacity();
  WriteControl(kOpacitySlider, static_cast<float>(opacity > 255 ? 255 : opacity) / 255.0f);
  return kStatusOk;
}

gCStatus CKV3PrefCursorEntry::ApplyValues() {
  // With no style selected no style command is sent, so the host keeps the one it has. The other
  // two commands are sent in either case.
  if (selected_ >= kFirstStyle && selected_ <= kLastChosenStyle)
    (void)SendCommand(kCmdCursorStyle, CommandParameter::Value(selected_ - kFirstStyle), this);
  (void)SendCommand(kCmdMagnify,
                    CommandParameter::Word(ReadControl(kMagnifyToggle) != 0.0f ? 1 : 0), this);
  float position = ReadControl(kOpacitySlider);
  // The negated test also turns a NaN into 0. The position is then scaled to 0 to 255 and rounded:
  // 0.5 gives 127.5 and is sent as 128.
  if (!(position >= 0.0f)) position = 0.0f;
  if (position > 1.0f) position = 1.0f;
  (void)SendCommand(kCmdOpacity,
                    CommandParameter::Value(static_cast<uint32_t>(std::lround(position * 255.0f))),
                    nullptr);
  return kStatusOk;
}

int64_t CKV3PrefCursorEntry::OnControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  const uint32_t id = control->GetControlId();
  // Accepts the first three buttons, 124936 to 124938. The choice stays on the page until
  // ApplyValues runs.
  if (id >= kFirstStyle && id <= kLastChosenStyle) {
    SelectStyle(id, 1);
    return 2;
  }
  // The fourth style is shown, never chosen.
  return id == kFirstStyle + kStyleCount - 1 ? 2 : 0;
}
