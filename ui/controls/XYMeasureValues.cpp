// The XY measure's values: the pixel size as master, the percentages and lengths derived from
// it, the texts that show them, typed values taken when a field loses the focus, and the unit
// menu.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "framework/image/RealToInt.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/textwidgets/EditKeys.h"
#include "framework/widgets/CLifeAnchor.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/controls/ControlMessages.h"
#include "ui/controls/ControlPopupMenu.h"
#include "ui/controls/detail/StringParts.h"

namespace {

// A field that loses the focus reaches OnWidgetMessage, and TakeTypedValue sends its text to
// SetDimension, SetResolution or TakePercentage. Each of these ends in UpdateValues, unless it
// finds nothing to do, and so does a change of unit. UpdateValues writes every text and field,
// stores pixels_ and percent_, and then tells the owner. It reads resolution_ and unit_, so these
// must be set before it is called. A sizeMode of 0 makes a percentage a position between the
// minimum and maximum; any other makes it a share of reference_.
constexpr uint32_t kUnitStrings[] = {3000000271u, 3000000268u, 3000000270u, 3000000269u};
constexpr uint32_t kUnitCaptionText = 3000000326u;
constexpr uint32_t kPixelSizeRange = 3000000705u;
constexpr uint32_t kPixelSizeSize = 3000000327u;
constexpr uint32_t kPrintSizeRange = 3000000706u;
constexpr uint32_t kPrintSizeSize = 3000000328u;
constexpr uint32_t kResolutionText = 3000000330u;
// These are both text ids and the unit menu's values. Their numeric order is not that of unit_,
// where 1 is inches, 2 millimetres and 3 centimetres.
constexpr uint32_t kInches = 3000000268u;
constexpr uint32_t kCentimetres = 3000000269u;
constexpr uint32_t kMillimetres = 3000000270u;
// The widest the unit caption may get with the unit's full name before WriteTexts falls back to
// the abbreviation.
constexpr int32_t kUnitCaptionLimit = 150;
constexpr float kMinResolution = 10.0f;
constexpr float kMaxResolution = 6000.0f;
// These two bound the pixel size only where SetResolution works it out from lengths.
constexpr int32_t kMinPrintPixels = 50;
constexpr int32_t kMaxPrintPixels = 32000;

// Every real to whole number saturates: typed values and presets reach here unbounded.
int32_t Round(float v) { return RoundToInt32(static_cast<double>(v)); }

// Adds in 64 bits, where two 32-bit values cannot overflow, and then clamps: INT32_MAX plus 1
// stays INT32_MAX.
int32_t SaturatedSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + int64_t{b}, INT32_MIN, INT32_MAX));
}

int32_t Percentage(int32_t value, int32_t base) {
  // A reference of 0 has no percentages: 0 rather than a division by zero.
  if (base == 0) return 0;
  // For example, 320 against a base of 640 gives 50.
  return Round(static_cast<float>(value) / static_cast<float>(base) * 100.0f);
}

// Where a value lies between the limits: 200 between 100 and 500 is 100 / 400, so 25. A value
// outside the limits gives less than 0 or more than 100. The differences are taken in 64 bits so
// that limits far apart do not overflow.
int32_t RangePercentage(int32_t value, int32_t minimum, int32_t maximum) {
  if (maximum == minimum) return 0;
  const auto span = static_cast<float>(int64_t{maximum} - int64_t{minimum});
  return Round(static_cast<float>(int64_t{value} - int64_t{minimum}) / span * 100.0f);
}

gCString Fixed2(float value) {
  gCString text;
  (void)text.FromFloat(value, 2);
  return text;
}

// Accepts null, so callers can pass the result of FieldEdit unchecked.
void SetFieldText(CTxEdWidget* edit, const gCString& text) {
  if (edit != nullptr) (void)edit->SetText(text, 1, 1);
}

CTxWidget* TextPart(CWidget* root, uint32_t id) {
  return root != nullptr ? dynamic_cast<CTxWidget*>(root->FindChildById(id)) : nullptr;
}

}  // namespace

// Reads the number at the start of the text and ignores what follows, so "12 cm" gives 12 and
// "abc" gives 0. The decimal sign is a point whatever the locale: "12,5" gives 12. The result is
// always finite. Blanks and a plus sign are skipped by hand because from_chars accepts neither.
float ReadTypedReal(const gCString& text) {
  const gCByteString ascii = text.ToUtf8();
  const char* p = ascii.CStr();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+') ++p;
  double value = 0.0;
  const auto [end, error] = std::from_chars(p, p + std::char_traits<char>::length(p), value);
  // from_chars also reads "inf" and "nan", which the finite test turns into 0.
  if (end == p || !std::isfinite(value)) return 0.0f;
  if (error == std::errc::result_out_of_range) return 0.0f;
  // A double such as 1e300 does not fit a float, and converting it unclamped would be undefined.
  return static_cast<float>(
      std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// An axis without limits passes through. The maximum is applied last, so it wins should the
// minimum be the larger.
int32_t CKV4XYMeasure::Limit(int32_t value, bool widthAxis) const {
  if (widthAxis) {
    if (!setup_.WidthLimited()) return value;
    return std::min(std::max(value, setup_.minWidth), setup_.maxWidth);
  }
  if (!setup_.HeightLimited()) return value;
  return std::min(std::max(value, setup_.minHeight), setup_.maxHeight);
}

// With asPixels set, pair holds pixels; otherwise it holds percentages and is overwritten with the
// pixels they come to. The setup's limits are not applied here, so a caller that wants them kept
// must do so first, as SetDimension does. A null pair or a missing resolution field makes the call
// do nothing.
gCStatus CKV4XYMeasure::UpdateValues(uint32_t asPixels, int32_t* pair, uint32_t redraw) {
  CTxEdWidget* printResolution = FieldEdit(kPrintResolution);
  CTxEdWidget* pixelResolution = FieldEdit(kPixelResolution);
  if (FindField(kPrintResolution) == nullptr || FindField(kPixelResolution) == nullptr ||
      pair == nullptr) {
    return kStatusOk;
  }
  const gCString resolutionText = gCString::FromInt(Round(resolution_));
  SetFieldText(printResolution, resolutionText);
  SetFieldText(pixelResolution, resolutionText);
  IPoint pixels{pair[0], pair[1]};
  IPoint percent{0, 0};
  const bool rangeMode = setup_.sizeMode == 0;
  if (asPixels == 0) {
    percent = {pair[0], pair[1]};
    if (rangeMode) {
      // The reverse of RangePercentage: with limits 100 and 500, 25 percent is 100 + 400 * 0.25 =
      // 200.
      const auto across = [](int32_t minimum, int32_t maximum, int32_t p) {
        const auto span = static_cast<float>(std::llabs(int64_t{maximum} - int64_t{minimum}));
        return SaturatedSum(minimum, Round(span * (static_cast<float>(p) / 100.0f)));
      };
      pixels = {across(setup_.minWidth, setup_.maxWidth, percent.x),
                across(setup_.minHeight, setup_.maxHeight, percent.y)};
    } else {
      // With a reference width of 640, 50 percent gives 320.
      pixels = {Round(static_cast<float>(percent.x) / 100.0f * static_cast<float>(reference_.x)),
                Round(static_cast<float>(percent.y) / 100.0f * static_cast<float>(reference_.y))};
    }
    pair[0] = pixels.x;
    pair[1] = pixels.y;
  } else if (rangeMode) {
    percent = {RangePercentage(pixels.x, setup_.minWidth, setup_.maxWidth),
               RangePercentage(pixels.y, setup_.minHeight, setup_.maxHeight)};
  } else {
    percent = {Percentage(pixels.x, reference_.x), Percentage(pixels.y, reference_.y)};
  }
  const float lengthX = PixelsToUnits(pixels.x, resolution_, unit_);
  const float lengthY = PixelsToUnits(pixels.y, resolution_, unit_);
  WriteTexts(pixels, lengthX, lengthY);
  for (const uint32_t id : {kWidthPixels, kHeightPixels, kWidthPercent, kHeightPercent,
                            kWidthLength, kHeightLength, kPrintWidthPercent, kPrintHeightPercent}) {
    // By now the resolution fields and the descriptive texts are written, but a missing field ends
    // the update before pixels_ and percent_ change and before the owner is told.
    if (FindField(id) == nullptr) return kStatusOk;
  }
  SetFieldText(FieldEdit(kWidthPixels), gCString::FromInt(pixels.x));
  SetFieldText(FieldEdit(kHeightPixels), gCString::FromInt(pixels.y));
  SetFieldText(FieldEdit(kWidthLength), Fixed2(lengthX));
  SetFieldText(FieldEdit(kHeightLength), Fixed2(lengthY));
  SetFieldText(FieldEdit(kWidthPercent), gCString::FromInt(percent.x));
  SetFieldText(FieldEdit(kPrintWidthPercent), gCString::FromInt(percent.x));
  SetFieldText(FieldEdit(kHeightPercent), gCString::FromInt(percent.y));
  SetFieldText(FieldEdit(kPrintHeightPercent), gCString::FromInt(percent.y));
  // Stored before the owner is told, so that code it runs in answer finds the new size here.
  percent_ = percent;
  pixels_ = pixels;
  // The owner gets the address of this local copy, which is valid only during the call; writing to
  // it would not change pixels_.
  int32_t told[2] = {pixels.x, pixels.y};
  // An owner may close its pane, and this control with it, on hearing the size.
  const CLifeToken alive(&Life());
  (void)Notify(kSizeChanged, reinterpret_cast<uintptr_t>(told));
  if (!alive.Alive()) return kStatusOk;
  if (redraw != 0 && GetWidget() != nullptr) GetWidget()->Update();
  return kStatusOk;
}

void CKV4XYMeasure::WriteTexts(IPoint pixels, float lengthX, float lengthY) {
  CWidget* root = GetWidget();
  // A unit outside 0 to 3 is shown as entry 0, since it would otherwise index past the table.
  const uint32_t unitString = kUnitStrings[unit_ <= 3 ? unit_ : 0];
  const gCString name = StringPartOrEmpty(unitString, 1);
  const gCString abbreviation = StringPartOrEmpty(unitString, 2);
  for (const uint32_t id : {kWidthUnit, kHeightUnit}) {
    if (CTxWidget* text = TextPart(root, id)) (void)text->SetText(abbreviation, 1, 1);
  }
  if (CTxWidget* caption = TextPart(root, kUnitCaption)) {
    const gCString lead = StringPartOrEmpty(kUnitCaptionText, 0);
    (void)caption->SetText(lead.Concat(name), 1, 1);
    // The width can be measured only once the text is set, so the full name goes in first and is
    // replaced if it proves too wide.
    if (caption->GetWidth() > kUnitCaptionLimit) {
      (void)caption->SetText(lead.Concat(abbreviation), 1, 1);
    }
  }
  const bool rangeMode = setup_.sizeMode == 0;
  if (CTxWidget* text = TextPart(root, kPixelSizeText)) {
    const uint32_t id = rangeMode ? kPixelSizeRange : kPixelSizeSize;
    gCString shown = StringPartOrEmpty(id, 0).Concat(gCString::FromInt(pixels.x));
    shown = shown.Concat(StringPartOrEmpty(id, 1)).Concat(gCString::FromInt(pixels.y));
    shown = shown.Concat(gCString(u" ")).Concat(StringPartOrEmpty(kUnitStrings[0], 2));
    shown = shown.Concat(gCString(u"."));
    (void)text->SetText(shown, 1, 1);
    (void)text->SetPointSize(14.0f, 1, 1);
    (void)text->SetY(11, 0);
  }
  auto* text = TextPart(root, kPrintSizeText);
  if (text == nullptr) return;
  const uint32_t id = rangeMode ? kPrintSizeRange : kPrintSizeSize;
  gCString shown = StringPartOrEmpty(id, 0).Concat(Fixed2(lengthX)).Concat(abbreviation);
  shown = shown.Concat(StringPartOrEmpty(id, 1)).Concat(Fixed2(lengthY)).Concat(abbreviation);
  shown = shown.Concat(StringPartOrEmpty(id, 2));
  CWidget* field = Part(kPixelResolution);
  CWidget* caption = Part(kResolutionCaption);
  // An editable resolution has its own field and label, which are lined up after the text. A
  // read-only one is appended to the sentence itself.
  if (resolutionReadOnly_ == 0) {
    (void)text->SetText(shown, 1, 1);
    if (field != nullptr) {
      (void)field->SetX(text->GetContentBounds().right + 5, 0);
      if (auto* label = dynamic_cast<CTxWidget*>(caption)) {
        (void)label->SetX(field->GetContentBounds().right + 5, 0);
        (void)label->SetText(StringPartOrEmpty(kResolutionText, 0), 1, 1);
        CWidget* parent = label->GetParent();
        // The longer wording is tried first, and the shorter one replaces it if the label would
        // run past its parent's right edge.
        if (parent != nullptr && label->GetContentBounds().right > parent->GetWidth()) {
          (void)label->SetText(StringPartOrEmpty(kResolutionText, 1), 1, 1);
        }
      }
    }
  } else {
    gCString resolution;
    (void)resolution.FromFloat(resolution_, 0xFFFFFFFFu);
    shown = shown.Concat(resolution)
                .Concat(gCString(u" "))
                .Concat(StringPartOrEmpty(kResolutionText, 0));
    (void)text->SetText(shown, 1, 1);
  }
  // Comes last because it measures the finished text and the label's final wording.
  FitPrintSizeText(text, field, caption);
}

// Shrinks the text one point at a time, at most six steps a call and not once it is at 9 points or
// below, until it leaves room for the field and caption beside it.
void CKV4XYMeasure::FitPrintSizeText(CTxWidget* text, CWidget* field, CWidget* caption) {
  CWidget* parent = text->GetParent();
  if (parent != nullptr) {
    // For example, a parent 400 wide with a field of 40 and a caption of 60 leaves the text 270.
    int32_t limit = parent->GetWidth() - 30;
    if (field != nullptr) limit -= field->GetWidth();
    if (caption != nullptr) limit -= caption->GetWidth();
    // Never reset first: the size only shrinks over successive updates.
    for (int i = 0; i < 6 && text->GetWidth() > limit && text->GetPointSize() > 9.0f; ++i) {
      (void)text->SetPointSize(text->GetPointSize() - 1.0f, 1, 1);
    }
    // Indexed by point size minus 9, so smaller text is set lower: 9 points at 14, 11 at 12, 13 at
    // 10. Other sizes keep their place.
    static constexpr int32_t kYBySize[] = {14, 13, 12, 11, 10};
    const int32_t size = Round(text->GetPointSize());
    if (size >= 9 && size <= 13) (void)text->SetY(kYBySize[size - 9], 0);
  }
  // The text may have become narrower, so both parts are placed again. The field goes first, as
  // the caption's place is taken from it.
  if (field != nullptr) {
    (void)field->SetX(text->GetContentBounds().right + 5, 0);
    if (caption != nullptr) (void)caption->SetX(field->GetContentBounds().right + 5, 0);
  }
}

// Takes one typed width or height, in pixels or in the current unit. With proportions kept, the
// other axis follows the reference: for 640 by 480, a width of 320 gives 480 / 640 * 320 = 240.
gCStatus CKV4XYMeasure::SetDimension(float value, uint32_t widthAxis, uint32_t inPixels) {
  const uint32_t unit = page_ != 0 ? 0u : unit_;
  int32_t n = inPixels != 0 ? Round(value) : UnitsToPixels(value, resolution_, unit);
  // Limited before the other axis is worked out, so that the proportion is taken from the size
  // really used.
  n = Limit(n, widthAxis != 0);
  IPoint size = pixels_;
  // Without a reference on the other axis there is no proportion: that axis stays as it is.
  if (widthAxis != 0) {
    size.x = n;
    if (keepProportions_ != 0 && reference_.x != 0) {
      size.y = Round(static_cast<float>(reference_.y) / static_cast<float>(reference_.x) *
                     static_cast<float>(n));
    }
  } else {
    size.y = n;
    if (keepProportions_ != 0 && reference_.y != 0) {
      size.x = Round(static_cast<float>(reference_.x) / static_cast<float>(reference_.y) *
                     static_cast<float>(n));
    }
  }
  // The derived axis can still break its own limits. They win over the proportion: with a maximum
  // height of 200, 320 by 240 becomes 320 by 200.
  int32_t pair[2] = {Limit(size.x, true), Limit(size.y, false)};
  return UpdateValues(1, pair, 1);
}

gCStatus CKV4XYMeasure::SetResolution(int32_t typed) {
  CTxEdWidget* printField = FieldEdit(kPrintResolution);
  if (FindField(kPrintResolution) == nullptr || FindField(kWidthLength) == nullptr ||
      FindField(kHeightLength) == nullptr) {
    return kStatusOk;
  }
  const auto r = static_cast<float>(typed);
  // A typed 5 becomes 10 and 9000 becomes 6000.
  resolution_ = std::clamp(r, kMinResolution, kMaxResolution);
  if (resolution_ != r) SetFieldText(printField, gCString::FromInt(Round(resolution_)));
  int32_t pair[2] = {pixels_.x, pixels_.y};
  // With lengths on show, the lengths are held and the pixel size follows the resolution.
  // Otherwise the pixel size is held and UpdateValues derives new lengths. The casts below rely on
  // the check above having found both fields.
  if (page_ == 0 && unit_ != 0) {
    gCString text;
    const float w =
        ReadTypedReal(static_cast<CKV3TextEdit*>(FindField(kWidthLength))->GetText(text));
    const float h =
        ReadTypedReal(static_cast<CKV3TextEdit*>(FindField(kHeightLength))->GetText(text));
    pair[0] = std::clamp(UnitsToPixels(w, resolution_, unit_), kMinPrintPixels, kMaxPrintPixels);
    pair[1] = std::clamp(UnitsToPixels(h, resolution_, unit_), kMinPrintPixels, kMaxPrintPixels);
  }
  return UpdateValues(1, pair, 1);
}

void CKV4XYMeasure::TakePercentage(float typed, bool widthAxis) {
  IPoint percent = percent_;
  int32_t& axis = widthAxis ? percent.x : percent.y;
  if (setup_.sizeMode == 0) {
    // Without limits on this axis there is no range to take a percentage of, so the typed value is
    // dropped.
    if (!(widthAxis ? setup_.WidthLimited() : setup_.HeightLimited())) return;
    axis = Round(std::clamp(typed, 0.0f, 100.0f));
  } else {
    // Leaving the field untouched must not change the size. Percentages are whole, so with a
    // reference of 1000 a width of 333 shows as 33, and applying that would make it 330.
    if (typed == static_cast<float>(axis)) return;
    float p = std::max(typed, 1.0f);
    const int32_t base = widthAxis ? reference_.x : reference_.y;
    const int32_t maximum = widthAxis ? setup_.maxWidth : setup_.maxHeight;
    const bool limited = widthAxis ? setup_.WidthLimited() : setup_.HeightLimited();
    // A percentage that would pass the maximum is cut to the one that meets it: with a reference
    // of 800 and a maximum of 1000, a typed 200 would give 1600 and becomes 125.
    if (limited && base != 0 && Round(p / 100.0f * static_cast<float>(base)) > maximum) {
      p = static_cast<float>(maximum) / static_cast<float>(base) * 100.0f;
    }
    axis = Round(p);
    if (keepProportions_ != 0) (widthAxis ? percent.y : percent.x) = axis;
  }
  int32_t pair[2] = {percent.x, percent.y};
  (void)UpdateValues(0, pair, 1);
}

// Picks the handler by field id; the resolution is read as a whole number, the others as reals.
// The handlers may end in the owner deleting this control, so nothing here uses it after they
// return.
void CKV4XYMeasure::TakeTypedValue(uint32_t fieldId) {
  auto* field = dynamic_cast<CKV3TextEdit*>(FindField(fieldId));
  if (field == nullptr) return;
  gCString text;
  (void)field->GetText(text);
  switch (fieldId) {
    case kWidthPixels:
    case kHeightPixels:
      (void)SetDimension(ReadTypedReal(text), fieldId == kWidthPixels ? 1 : 0, 1);
      break;
    case kWidthLength:
    case kHeightLength:
      (void)SetDimension(ReadTypedReal(text), fieldId == kWidthLength ? 1 : 0, 0);
      break;
    case kPrintResolution:
    case kPixelResolution:
      (void)SetResolution(text.ToInt());
      break;
    case kWidthPercent:
    case kPrintWidthPercent:
      TakePercentage(ReadTypedReal(text), true);
      break;
    case kHeightPercent:
    case kPrintHeightPercent:
      TakePercentage(ReadTypedReal(text), false);
      break;
    default:
      break;
  }
}

uint32_t CKV4XYMeasure::OnWidgetMessage(void* context, CWidget*, uint32_t message, uint64_t a,
                                        uint64_t) {
  if (message != kFocusLostMessage || a == 0) return 0;
  auto* self = static_cast<CKV4XYMeasure*>(context);
  auto* lost = reinterpret_cast<CWidget*>(a);
  // Only the pointer is compared until it is known to be one of this control's fields.
  for (uint32_t id = kWidthPixels; id <= kPixelResolution; ++id) {
    CKV2Control* field = self->FindField(id);
    // Relies on the ids from kWidthPixels to kPixelResolution being consecutive and covering every
    // field that takes typed values.
    if (field != nullptr && self->FieldEdit(id) == lost) {
      // The loop must end here: the call can lead to this control being deleted, and another turn
      // would use self again.
      self->TakeTypedValue(id);
      break;
    }
  }
  return 0;  // the broadcast goes on
}

void CKV4XYMeasure::ShowUnitMenu() {
  CTextList* list = CTextList::Get(kUnitMenu, nullptr, nullptr, nullptr);
  if (list == nullptr) return;
  ControlMenuRequest request;
  request.list = list;
  request.menuId = kUnitMenu;
  // In the order of unit_, not of the text ids. Entry 0 equals none of the three unit values.
  static constexpr uint32_t kChecked[] = {0xFFFFFFFFu, kInches, kMillimetres, kCentimetres};
  request.checkedValue = kChecked[unit_ <= 3 ? unit_ : 0];
  request.owner = this;
  (void)GetControlMenuShower()->ShowMenu(request);
}

int64_t CKV4XYMeasure::OnPopupCommand(uint32_t menuId, uint32_t value) {
  if (menuId == kUnitMenu) {
    // A value that is none of the three leaves unit_ as it was, though the rest of the branch
    // still runs.
    if (value == kInches) unit_ = 1;
    if (value == kCentimetres) unit_ = 3;
    if (value == kMillimetres) unit_ = 2;
    GetUiHost()->SetLastXYUnit(unit_);
    // A new unit keeps the pixel size; UpdateValues converts it to lengths in that unit and
    // rewrites the texts.
    int32_t pair[2] = {pixels_.x, pixels_.y};
    (void)UpdateValues(1, pair, 1);
    return 2;
  }
  if (menuId == kPresetMenu) {
    // Applying a preset may lead to this control being deleted, so only a constant is returned
    // afterwards.
    OnPresetCommand(value);
    return 2;
  }
  return 0;
}
