#include "framework/textwidgets/CTxEdWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "framework/core/ErrorReporter.h"
#include "framework/fonts/CText.h"
#include "framework/shell/AppClipboard.h"

namespace {

// Every bit: an edit takes keys, clicks, heartbeats and broadcasts.
constexpr WidgetEventMask kAllEvents = 0xFFFFFFFFu;

}  // namespace

CTxEdWidget::CTxEdWidget() : CTxImWidget(kTxEdWidgetTypeTag) {
  // The text starts two pixels in from the left and scrolls from there.
  WidgetLayout* layout = Label().GetLayout();
  layout->centreX = 0;
  layout->x = 2.0f;
  SetEventMask(kAllEvents, 0);
  SetTakesFocus(1);
  RestartBlink();
}

CTxEdWidget::~CTxEdWidget() = default;

void CTxEdWidget::RestartBlink() { blink_.emplace(0.0f, 100.0f, blinkDuration_, 2.0f, 2, 1); }

void CTxEdWidget::SetBlinkDuration(uint32_t ms) {
  blinkDuration_ = static_cast<float>(ms);
  RestartBlink();
}

uint32_t CTxEdWidget::GetBlinkDuration() const {
  return blinkDuration_ >= 0.0f ? static_cast<uint32_t>(blinkDuration_) : 0u;
}

void CTxEdWidget::SetNumeric(uint32_t numeric, uint32_t realNumbers) {
  numeric_ = numeric;
  realNumbers_ = realNumbers;
}

int32_t CTxEdWidget::Length() const {
  const CText* text = GetTextObject();
  if (text == nullptr) return 0;
  const int64_t n = text->Text().GetLength();
  return n > std::numeric_limits<int32_t>::max() - 1 ? std::numeric_limits<int32_t>::max() - 1
                                                     : static_cast<int32_t>(n);
}

gCStatus CTxEdWidget::SetLabelText(const gCString& text, uint32_t redraw) {
  return CTxImWidget::SetText(text, 1, redraw);
}

// ---- Character edges and selection ----

gCStatus CTxEdWidget::UpdateCharPositions() {
  const CText* text = GetTextObject();
  if (GetImage() == nullptr || text == nullptr || text->Text().IsEmpty()) {
    caret_ = anchor_ = 0;
    (void)edges_.RemoveAll();  // always kStatusOk
    return kStatusOk;
  }
  const int32_t length = Length();
  gCArray<int32_t> edges;
  edges.SetGrowStep(0xFFFFFFFFu);
  if (const gCStatus status = edges.Reserve(length + 1)) return status;
  for (int32_t i = 0; i <= length; ++i) (void)edges.Add(0);  // reserved: cannot fail
  if (const gCStatus status =
          Label().GetTextRenderer().GetPositions(text->Text(), edges.Data(), 0)) {
    return status;
  }
  edges_ = static_cast<gCArray<int32_t>&&>(edges);
  caret_ = std::clamp(caret_, 0, length);
  anchor_ = std::clamp(anchor_, 0, length);
  return kStatusOk;
}

gCStatus CTxEdWidget::SelectAll(uint32_t redraw) {
  (void)UpdateCharPositions();  // without memory for new edges the old ones still place
  (void)InvalidateCaret(0);     // marking only: cannot fail
  anchor_ = 0;
  caret_ = Length();
  BlinkStep();
  return InvalidateCaret(redraw);
}

gCStatus CTxEdWidget::Deselect(uint32_t redraw) {
  (void)InvalidateCaret(0);  // marking only: cannot fail
  anchor_ = caret_;
  BlinkStep();
  return InvalidateCaret(redraw);
}

gCStatus CTxEdWidget::SetCaret(int32_t position, uint32_t extend, uint32_t redraw) {
  // Later edits insert at the caret: a position outside the text would index past it.
  if (position < 0 || position > Length()) return kStatusHandled;
  caret_ = position;
  if (extend == 0) anchor_ = position;
  ScrollToCaret(caret_);
  InvalidateContent(redraw);
  return kStatusOk;
}

CTxEdWidget::Span CTxEdWidget::Selection() const {
  const int32_t length = Length();
  return {std::clamp(std::min(caret_, anchor_), 0, length),
          std::clamp(std::max(caret_, anchor_), 0, length)};
}

gCString CTxEdWidget::GetSelectedText() const {
  const CText* text = GetTextObject();
  if (text == nullptr) return gCString();
  const auto [start, end] = Selection();
  return text->Text().Mid(start, end - start);
}

// ---- Editing ----

bool CTxEdWidget::PassesNumberRule(const gCString& text) const {
  if (numeric_ == 0) return true;
  return text.IsNumber() || (realNumbers_ != 0 && text.IsReal());
}

gCStatus CTxEdWidget::BuildTextWithChar(char16_t c, gCString& out, uint32_t apply) {
  const CText* text = GetTextObject();
  if (text == nullptr) {
    if (const gCStatus status = out.AssignN(&c, 1)) return status;
    if (apply != 0) caret_ = anchor_ = 1;
    return kStatusOk;
  }
  const auto [start, end] = Selection();
  if (const gCStatus status = out.Assign(text->Text())) return status;
  out.Delete(start, end - start);
  if (const gCStatus status = out.InsertChar(c, start)) return status;
  if (apply != 0) caret_ = anchor_ = start + 1;
  return kStatusOk;
}

bool CTxEdWidget::AcceptsChar(char16_t c) {
  if (numeric_ != 0) {
    gCString candidate;
    if (BuildTextWithChar(c, candidate, 0) != 0) return false;
    // The trailing zero lets partial entries through: a lone minus, a point at the end.
    if (candidate.InsertChar(u'0', candidate.GetLength()) != 0) return false;
    if (!PassesNumberRule(candidate)) return false;
  }
  if (maxLength >= 0) {
    const int64_t selected = std::abs(caret_ - anchor_);
    if (Length() - selected + 1 > maxLength) return false;
  }
  return true;
}

gCStatus CTxEdWidget::TypeChar(char16_t c) {
  gCString text;
  if (const gCStatus status = BuildTextWithChar(c, text, 0)) return status;
  const int32_t at = Selection().start;
  if (const gCStatus status = SetLabelText(text, 0)) return status;
  // The caret moves only once the text holds the character.
  caret_ = anchor_ = at + 1;
  (void)UpdateCharPositions();  // old edges still place the caret
  ScrollToCaret(caret_);
  return kStatusOk;
}

gCStatus CTxEdWidget::DeleteChar(uint32_t backspace) {
  const CText* object = GetTextObject();
  if (object == nullptr) return kStatusOk;
  const int32_t length = Length();
  gCString text;
  if (const gCStatus status = text.Assign(object->Text())) return status;
  int32_t caret = std::clamp(caret_, 0, length);
  if (HasSelection()) {
    const auto [start, end] = Selection();
    text.Delete(start, end - start);
    caret = start;
  } else if (length == 0) {
    caret_ = anchor_ = 0;
    return kStatusOk;
  } else if (backspace != 0) {
    if (caret == 0) return kStatusOk;
    text.Delete(caret - 1, 1);
    --caret;
  } else {
    if (caret >= length) return kStatusOk;
    text.Delete(caret, 1);
  }
  if (const gCStatus status = SetLabelText(text, 0)) return status;
  caret_ = anchor_ = caret;
  (void)UpdateCharPositions();  // old edges still place the caret
  ScrollToCaret(caret_);
  return kStatusOk;
}

gCStatus CTxEdWidget::InsertText(const gCString* inserted, uint32_t redraw) {
  if (inserted == nullptr) return DeleteSelection(0, redraw);
  const CText* object = GetTextObject();
  gCString text;
  int32_t caret = static_cast<int32_t>(std::min<int64_t>(inserted->GetLength(), INT32_MAX - 1));
  if (object != nullptr) {
    const auto [start, end] = Selection();
    if (const gCStatus status = text.Assign(object->Text())) return status;
    text.Delete(start, end - start);
    if (const gCStatus status = text.Insert(*inserted, start)) return status;
    caret = start + caret;
  } else if (const gCStatus status = text.Assign(*inserted)) {
    return status;
  }
  if (const gCStatus status = SetLabelText(text, redraw)) return status;
  caret_ = anchor_ = caret;
  (void)UpdateCharPositions();  // old edges still place the caret
  ScrollToCaret(caret_);
  return kStatusOk;
}

gCStatus CTxEdWidget::DeleteSelection(uint32_t clearWhenNone, uint32_t redraw) {
  const CText* object = GetTextObject();
  if (object == nullptr) {
    if (redraw != 0) Update();
    return kStatusOk;
  }
  gCString text;
  if (const gCStatus status = text.Assign(object->Text())) return status;
  int32_t caret = 0;
  if (HasSelection()) {
    const auto [start, end] = Selection();
    text.Delete(start, end - start);
    caret = start;
  } else if (clearWhenNone != 0) {
    text = gCString();
  }
  if (const gCStatus status = SetLabelText(text, redraw)) return status;
  caret_ = anchor_ = caret;
  (void)UpdateCharPositions();  // old edges still place the caret
  return kStatusOk;
}

gCStatus CTxEdWidget::SetText(const gCString& text, uint32_t relayout, uint32_t redraw) {
  (void)InvalidateCaret(0);  // marking only: cannot fail
  gCString accepted;
  if (numeric_ != 0 && realNumbers_ == 0 && !text.IsNumber()) {
    if (!text.IsReal()) return kStatusHandled;
    // Numbers in edits are the C locale's, which the program never changes.
    const double value = std::round(std::strtod(text.ToAnsi().CStr(), nullptr));
    // Only what an integer can hold is written back; anything larger is no integer.
    if (!(value >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          value <= static_cast<double>(std::numeric_limits<int32_t>::max()))) {
      return kStatusHandled;
    }
    accepted = gCString::FromInt(static_cast<int32_t>(value));
  } else if (!PassesNumberRule(text)) {
    return kStatusHandled;
  } else if (const gCStatus status = accepted.Assign(text)) {
    return status;
  }
  if (maxLength >= 0 && accepted.GetLength() > maxLength) return kStatusHandled;
  if (const gCStatus status = CTxImWidget::SetText(accepted, relayout, 0)) return status;
  caret_ = anchor_ = 0;
  const gCStatus status = SelectAll(redraw);
  ScrollToCaret(0);
  return status;
}

// ---- Clipboard ----

gCStatus CTxEdWidget::Copy() {
  if (!HasSelection()) return kStatusOk;
  if (const gCStatus status = SetClipboardText(GetSelectedText())) {
    ReportError(status, gCString(u"Failed to copy the requested text."));
    return status;
  }
  return kStatusOk;
}

gCStatus CTxEdWidget::Cut() {
  // Nothing selected: nothing to copy, and nothing may go.
  if (!HasSelection()) return kStatusOk;
  if (const gCStatus status = SetClipboardText(GetSelectedText())) {
    ReportError(status, gCString(u"Failed to cut the requested text."));
    return status;
  }
  return DeleteSelection(0, 1);
}

gCStatus CTxEdWidget::Paste() {
  gCString pasted;
  const gCStatus status = GetClipboardText(pasted);
  if (status == kStatusHandled) return kStatusOk;
  if (status != 0) {
    ReportError(status, gCString(u"Failed to paste clipboard text."));
    return status;
  }
  if (!PassesNumberRule(pasted)) return kStatusOk;
  if (maxLength >= 0) {
    const int64_t selected = std::abs(caret_ - anchor_);
    if (Length() - selected + pasted.GetLength() > maxLength) return kStatusOk;
  }
  return InsertText(&pasted, 1);
}
