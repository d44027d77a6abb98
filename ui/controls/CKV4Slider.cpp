/*
 * Keeps one position from 0 to 1 and derives everything visible from it: the number in the field,
 * the fill and the thumb. Attach has to come first, since it measures the track, copies and
 * repairs the settings record and connects the child widgets. SetPosition is then the step that
 * brings the widgets into line with a new value. Typed text takes the opposite path through
 * PositionFromText and SetDisplayValue back to a position. Report tells the owner of a change by
 * passing the address of the position.
 */
#include "ui/controls/CKV4Slider.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ColourSpace.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/NineSlice.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CaptionFit.h"
#include "ui/controls/ControlMessages.h"

CKV4Slider::CKV4Slider() : CKV3Control(ControlKind::kSlider) {}

CKV4Slider::~CKV4Slider() = default;

// Returns null both without a widget and without such a child, so callers test the result and a
// layout may leave parts out.
CWidget* CKV4Slider::Part(uint32_t id) const {
  CWidget* widget = GetWidget();
  return widget != nullptr ? widget->FindChildById(id) : nullptr;
}

CTxEdWidget* CKV4Slider::ValueEdit() const {
  return valueField_ != nullptr ? valueField_->Field() : nullptr;
}

gCStatus CKV4Slider::Attach(uint32_t) { return Attach(nullptr); }

// Reads the track's ends, settles the record, then fills in units and label, connects the value
// field and the press callbacks, and finishes with skins and tint. It does not place the thumb or
// fill in the number; that is left to SetPosition.
gCStatus CKV4Slider::Attach(const CKV4SliderCreator* given) {
  CWidget* track = Part(kTrackId);
  CWidget* thumb = Part(kThumbId);
  if (track != nullptr) {
    // Both ends in the thumb's parent's frame, where the thumb is placed and dragged.
    IRect r{0, 0, track->GetWidth(), track->GetHeight()};
    track->LocalToRootRect(r);
    CWidget* frame = thumb != nullptr ? thumb->GetParent() : track->GetParent();
    if (frame != nullptr) frame->RootToLocalRect(r);
    trackStart_ = r.left;
    // The thumb is placed by its left edge, so its width is taken off the far end. With a track
    // from 10 to 210 and a thumb 20 wide, the last place is 190, where the thumb ends flush with
    // the track.
    trackEnd_ = r.right - (thumb != nullptr ? thumb->GetWidth() : 0);
  }
  record_.reset(new CKV4SliderCreator(CKV4SliderCreator::kNoText, 1, 1, 0.0f, 1.0f));
  if (record_ == nullptr) return kStatusCreateFailed;
  // The slider works on its own copy, so the repairs below do not touch the caller's record and
  // that record need not outlive the call.
  if (given != nullptr) *record_ = *given;
  CKV4SliderCreator& r = *record_;
  // A range that is not finite would make every shown value meaningless: 0 to 1 instead.
  if (!std::isfinite(r.minimum) || !std::isfinite(r.maximum)) r.minimum = r.maximum = 0.0f;
  if (r.minimum > r.maximum) std::swap(r.minimum, r.maximum);
  // Also catches the non-finite case above, which sets both ends to 0. Unequal ends are a rule the
  // rest relies on, because SetDisplayValue divides by their difference.
  if (r.minimum == r.maximum) {
    r.minimum = 0.0f;
    r.maximum = 1.0f;
  }
  units_ = gCString();
  // Units from the record count only outside percent mode, and its own text goes before its text
  // id. In all other cases the default units text is used.
  if (r.percent == 0 && (r.unitsTextId != CKV4SliderCreator::kNoText || !r.unitsText.IsEmpty())) {
    if (!r.unitsText.IsEmpty()) {
      // A lone underscore asks for no units at all: units_ stays empty and the default is not
      // used.
      if (!(r.unitsText == u"_")) units_ = r.unitsText;
    } else {
      GetAppString(&units_, r.unitsTextId, 2);
    }
  } else {
    GetAppString(&units_, kDefaultUnitsId, 0);
  }
  // A placeholder for a missing string must not appear behind every number, so it is treated as no
  // units.
  if (IsMissingText(units_.Text())) units_ = gCString();
  live_ = r.liveReporting;
  if (CWidget* bar = Part(kBarId)) bar->SetLeftDownCallback(OnBarPressed, this);
  if (auto* label = dynamic_cast<CTxWidget*>(Part(kLabelId))) {
    gCString text = r.label;
    // A record without a label falls back on the application string whose id is the control's own
    // id.
    if (text.IsEmpty()) GetAppString(&text, GetControlId(), 0);
    if (IsMissingText(text.Text())) {
      // Adds the colon only where the text does not already end in one. Emptiness is tested first
      // so that CharAt is not asked for index -1.
      text = gCString();
    } else if (text.IsEmpty() || text.CharAt(text.GetLength() - 1) != u':') {
      text = text.Concat(gCString(u":"));
    }
    (void)label->SetText(text, 1, 0);  // a failed render shows no label
    if (const int32_t offset = CaptionLanguageOffset())
      (void)label->SetY(label->GetPosition().y + offset, 0);
  }
  if (CWidget* fieldWidget = Part(kValueFieldId)) {
    auto field = std::make_unique<CKV3TextEdit>();
    field->SetWidget(fieldWidget);
    field->SetOwner(this);
    field->SetControlId(fieldWidget->GetId());
    // The field is kept only once it is attached. Otherwise it is destroyed at the end of this
    // block, ValueEdit returns null, and the code that shows the number skips it.
    if (field->Attach(0) == 0) valueField_ = std::move(field);
  }
  if (CTxEdWidget* edit = ValueEdit()) {
    edit->SetMessageCallback(OnValueFieldMessage, this);
    edit->SetKeyDownCallback(OnValueFieldKey, this);
    edit->SetEventMask(widget_event::kKeys, 1);  // keys reach the field through its ancestors
    (void)edit->SetPointSize(12.0f, 1, 0);       // a failed render keeps the old size
    (void)edit->SetJustification(2, 1, 0);
  }
  if (CWidget* press = Part(kValuePressId)) press->SetLeftDownCallback(OnValuePressed, this);
  if (thumb != nullptr) thumb->SetLeftDownCallback(OnThumbPressed, this);
  (void)BuildImages(0);
  const uint32_t tint = GetUiHost()->GetInterfaceTint();
  return SetColour(&tint);
}

// ---- Position and shown value ----

float CKV4Slider::GetDisplayValue() const {
  if (record_ == nullptr) return position_;
  // Maps the position onto the range: with 20 to 120, position 0.25 shows 100 * 0.25 + 20 = 45. In
  // percent mode the result is multiplied by 100, so 0.25 in a range of 0 to 1 shows 25.
  const float ranged =
      std::fabs(record_->maximum - record_->minimum) * position_ + record_->minimum;
  return record_->percent != 0 ? ranged * 100.0f : ranged;
}

// Only converts, in spite of its name: it returns the position for a shown value and changes
// nothing. It is the inverse of GetDisplayValue, so 45 in a range of 20 to 120 gives 0.25, and 150
// is first cut to 120 and gives 1.
float CKV4Slider::SetDisplayValue(float shown) const {
  if (record_ == nullptr) return 0.0f;
  float value = record_->percent != 0 ? shown / 100.0f : shown;
  // Must come before the clamp, which would let NaN through.
  if (!std::isfinite(value)) value = 0.0f;
  value = std::clamp(value, record_->minimum, record_->maximum);
  return (value - record_->minimum) / std::fabs(record_->maximum - record_->minimum);
}

gCString CKV4Slider::ValueText(bool withUnits) const {
  const float shown = GetDisplayValue();
  gCString text;
  if (record_ == nullptr || record_->integer != 0) {
    text = gCString::FromInt(RoundHalfAway(shown));
  } else {
    (void)text.FromFloat(shown, 1);  // always succeeds
  }
  return withUnits ? text.Concat(units_) : text;
}

// Turns typed text into a position. Text without a usable number counts as 0, which
// SetDisplayValue then moves into the range: with 20 to 120 it becomes 20.
float CKV4Slider::PositionFromText(const gCString& text) const {
  if (record_ == nullptr) return 0.0f;
  float shown = 0.0f;
  if (text.IsEmpty()) {
    // An empty field means the minimum. It is multiplied by 100 in percent mode because
    // SetDisplayValue divides by 100 again.
    shown = record_->percent != 0 ? record_->minimum * 100.0f : record_->minimum;
  } else {
    // The leading number, read locale-free; anything else, "nan" and "inf" included, is 0.
    const gCByteString ascii = text.ToUtf8();
    const char* p = ascii.CStr();
    while (*p == ' ' || *p == '\t') ++p;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first.
    if (*p == '+') ++p;
    double value = 0.0;
    const auto [end, error] = std::from_chars(p, p + std::char_traits<char>::length(p), value);
    // The bound lies just below the largest float, so the cast cannot overflow. Reading stops at
    // the first character that is not part of the number, so units after it do no harm: "45 px"
    // gives 45.
    if (error == std::errc() && end != p && std::isfinite(value) && std::fabs(value) < 3.0e38) {
      shown = static_cast<float>(value);
    }
  }
  return SetDisplayValue(shown);
}

// Stores the position and redraws number, fill and thumb from it, without telling the owner; a
// caller that wants that calls Report afterwards. A null thumb means the slider's own is looked
// up.
void CKV4Slider::SetPosition(float position, uint32_t redraw, CWidget* thumb) {
  // Panes and scripts send any value: a fill or thumb outside the track is never drawn.
  position_ = std::isfinite(position) ? std::clamp(position, 0.0f, 1.0f) : 0.0f;
  if (CTxEdWidget* edit = ValueEdit()) {
    // Numeric mode is switched off first because the text being set can end in units.
    edit->SetNumeric(0, 0);
    (void)edit->SetText(ValueText(true), 1, 0);  // unbounded and not numeric: always taken
  }
  const int32_t span = Span();
  if (CWidget* fill = Part(kFillId)) {
    if (record_ == nullptr || record_->bipolar == 0) {
      (void)fill->SetWidth(RoundHalfAway(static_cast<float>(span) * position_) + 4, 0);
    } else {
      // A bipolar fill grows from the middle, so its width follows the distance from 0.5. With a
      // span of 100, position 0.25 gives 104 * 0.25 = 26, and 0.5 gives 0.
      const int32_t w = RoundHalfAway(static_cast<float>(span + 4) * std::fabs(position_ - 0.5f));
      CWidget* track = Part(kTrackId);
      int32_t middle = 0;
      if (track != nullptr) {
        const IRect& b = track->GetContentBounds();
        middle = b.left + (b.right - b.left) / 2;
      }
      // Below the middle the fill extends to the left. The image inside it is anchored to the
      // right in that case, so it is held at the middle of the track too.
      const uint32_t left = position_ < 0.5f ? 1u : 0u;
      if (CWidget* image = fill->GetChildCount() > 0 ? fill->GetChild(0) : nullptr) {
        image->GetLayout()->xFromRight = left;
        image->GetLayout()->growLeft = left;
        (void)image->UpdateLayout(0);
      }
      WidgetLayout* layout = fill->GetLayout();
      // The x is the track's middle for both directions; growLeft alone picks the side. The
      // relative, centring and inset flags are cleared so that x and width are taken as plain
      // lengths.
      layout->x = static_cast<float>(middle);
      layout->relativeX = 0;
      layout->xFromRight = 0;
      layout->centreX = 0;
      layout->width = static_cast<float>(w);
      layout->relativeWidth = 0;
      layout->insetWidth = 0;
      layout->growLeft = left;
      (void)fill->UpdateLayout(0);
    }
  }
  if (thumb == nullptr) thumb = Part(kThumbId);
  if (thumb != nullptr)
    (void)thumb->SetX(trackStart_ + RoundHalfAway(static_cast<float>(span) * position_), 0);
  if (redraw != 0 && GetWidget() != nullptr) GetWidget()->Update();
}

// ---- Messages ----

bool CKV4Slider::Report(uint32_t message) {
  // The owner may destroy the slider while handling the message. The token is a local, so it can
  // still be asked afterwards; on false, the caller must not touch the slider again.
  const CLifeToken alive(&Life());
  (void)Notify(message, reinterpret_cast<uintptr_t>(&position_));
  return alive.Alive();
}

// For kValue, b points to a float that is filled when flag is 0 and read otherwise. Setting a
// value this way sends no report, so an owner is not told of its own change. A null b is ignored.
int64_t CKV4Slider::HandleControlMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) {
  if (b == 0) return 0;
  if (id == control_msg::kValue) {
    auto* value = reinterpret_cast<float*>(b);
    if (flag == 0) {
      *value = position_;
    } else {
      SetPosition(*value, 0, nullptr);
    }
  } else if (id == kSetFromText) {
    // Text is a user's change, so it is redrawn at once and then reported. The report comes last
    // because the slider may be gone after it.
    SetPosition(PositionFromText(*reinterpret_cast<const gCString*>(b)), 1, nullptr);
    (void)Report(control_msg::kValueChanged);
  }
  return 0;
}

// ---- Looks ----

void CKV4Slider::BuildSkin(CWidget* target, const char16_t* prefix, uint32_t skinId) {
  // Fetches a scaled skin from the application's pool, or builds and adds it on first use. Sliders
  // of equal width share one image, so it must not be drawn into.
  auto* widget = dynamic_cast<CImWidget*>(target);
  if (widget == nullptr) return;
  const int32_t width = widget->GetWidth();
  const int32_t height = widget->GetHeight();
  // The width becomes part of the name: a track 180 wide looks for CKV4Slider_BarTrack_180.
  std::u16string text = prefix;
  for (const char c : std::to_string(width)) text += static_cast<char16_t>(c);
  const gCString name(text.c_str());
  CResourcePool* pool = GetAppPool(1);
  if (pool == nullptr) return;
  auto* image = dynamic_cast<CImage*>(pool->FindByName(name));
  if (image == nullptr) {
    CImage* skin = CImage::Get(skinId, nullptr, nullptr);
    if (skin == nullptr || width <= 0 || height <= 0) return;
    image = new CImage(width, height);
    if (image == nullptr) return;
    if (image->GetPixels() == nullptr || ResampleImageNineSlice(image, skin, false) != 0) {
      delete image;
      return;
    }
    // The name has to be set for the next FindByName to match. Until Add succeeds the image
    // belongs to this method, which deletes it on failure.
    image->Name() = name;
    (void)image->Compress();  // kept plain when it does not pack
    if (pool->Add(image) != 0) {
      delete image;
      return;
    }
  }
  (void)widget->SetImage(image, 1, 0);  // a pooled image with pixels is always taken
  (void)widget->Refresh(0);
}

gCStatus CKV4Slider::BuildImages(uint32_t redraw) {
  CWidget* track = Part(kTrackId);
  BuildSkin(track, u"CKV4Slider_BarTrack_", kTrackSkinId);
  if (CWidget* highlight = Part(kHighlightId)) {
    int32_t width = track != nullptr ? track->GetWidth() : 0;
    // A bipolar fill covers at most about half the track, so its highlight is built at half width;
    // 181 becomes 90.
    if (record_ != nullptr && record_->bipolar != 0) width /= 2;
    (void)highlight->SetWidth(width, 0);
    BuildSkin(highlight, u"CKV4Slider_BarHlt_", kHighlightSkinId);
  }
  if (redraw != 0 && GetWidget() != nullptr) GetWidget()->Update();
  return kStatusOk;
}

// Tints the highlight and the thumb through their gradient effects. Null leaves the colours alone,
// and a part without such an effect is skipped.
gCStatus CKV4Slider::SetColour(const uint32_t* colour) {
  if (colour == nullptr) return kStatusOk;
  const uint32_t c = *colour;
  float h = 0.0f, l = 0.0f, s = 0.0f;
  RgbToHsl(static_cast<float>(c >> 16 & 0xFFu) / 255.0f,
           static_cast<float>(c >> 8 & 0xFFu) / 255.0f, static_cast<float>(c & 0xFFu) / 255.0f, h,
           l, s);
  // A colour that is nearly grey or very dark would give a poor tint, so a fixed light grey and
  // another blend mode replace it. 0xFF808080, for instance, has saturation 0 and takes this path.
  const bool grey = s < 0.2f || l < 0.2f;
  for (const uint32_t id : {kHighlightId, kThumbId}) {
    CWidget* part = Part(id);
    auto* gradient =
        part != nullptr ? dynamic_cast<CWidgetEffectGradient*>(part->GetEffectFront(0)) : nullptr;
    if (gradient == nullptr) continue;
    gradient->Gradient().SetStopColour(0, grey ? 0xFFD0D0D0u : c);
    gradient->Gradient().SetStopColour(1, grey ? 0xFFD0D0D0u : c);
    gradient->SetBlendMode(grey ? 5 : 27);
    // The stops were changed directly on the effect, so the widget that owns it has to be told.
    if (CWidget* owner = gradient->GetOwner()) (void)owner->OnEffectChanged(gradient, 0);
  }
  return kStatusOk;
}

gCStatus CKV4Slider::SetEnabled(uint32_t enabled, uint32_t apply, uint32_t redraw) {
  CWidget* widget = GetWidget();
  // Reduced to 0 or 1 so that it compares equal with IsEnabled; a call that changes nothing then
  // returns without touching the looks.
  const uint32_t on = enabled != 0 ? 1 : 0;
  if (widget == nullptr || on == IsEnabled()) return kStatusOk;
  widget->SetActive(on);
  if (on != 0) {
    (void)ClearPressed();
  } else {
    (void)SetPressed(0, apply, 0);
  }
  widget->SetOpacity(on != 0 ? 255 : 128, 0);
  // A disabled slider is drawn at about half opacity and also loses its thumb and highlight, so it
  // shows no position on the track.
  for (const uint32_t id : {kThumbId, kHighlightId}) {
    if (CWidget* part = Part(id)) part->SetVisible(on, 0);
  }
  if (redraw != 0) widget->Update();
  return kStatusOk;
}
