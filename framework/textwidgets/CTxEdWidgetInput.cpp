#include <algorithm>
#include <cstdint>

#include "framework/fonts/CText.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTabletManager.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CWidgetWatch.h"

namespace {

// Keys beyond the caret keys.
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyDelete = 127;
constexpr int32_t kKeyEscape = 27;

// Printable units: the negative key codes are no characters.
bool IsCharacter(int32_t key) { return (key >= 32 && key <= 126) || (key >= 128 && key <= 0xFFFF); }

// Clicks faster than the interval count up to this: more counts as nothing.
constexpr int32_t kMaxClickCount = 3;

void SetInputScope(uint32_t numeric) {
  CAppBase* app = GetApp();
  if (app == nullptr) return;
  if (CTabletManager* tablet = app->GetTabletManager()) tablet->SetNumericInputScope(numeric);
}

}  // namespace

gCStatus CTxEdWidget::ExecuteCommand(uint32_t command) {
  switch (command) {
    case kEditCutCommand:
      return Cut();
    case kEditCopyCommand:
      return Copy();
    case kEditPasteCommand:
      return Paste();
    default:
      return kStatusOk;
  }
}

void CTxEdWidget::SetFocus(uint32_t notify) {
  CTxImWidget::SetFocus(notify);
  (void)SelectAll(1);  // marking and drawing: nothing to report
}

uint32_t CTxEdWidget::BroadcastMessage(uint32_t message, uint64_t param, uint64_t value) {
  if (message == kFocusLostMessage) {
    if (param == reinterpret_cast<uintptr_t>(this)) {
      if (focusOnly != 0) {
        if (const gCStatus status = Deselect(0)) return status;
      }
      blinkPhase_ = 1;
      InvalidateContent(1);
      if (numeric_ != 0) SetInputScope(0);
    } else if (numeric_ != 0 && IsBackdropFocus()) {
      SetInputScope(1);
    }
  }
  return CTxImWidget::BroadcastMessage(message, param, value);
}

gCStatus CTxEdWidget::OnHeartbeat() {
  if (GetParent() != nullptr && IsBackdropFocus()) BlinkStep();
  return kStatusOk;
}

bool CTxEdWidget::Notify(uint32_t message) {
  // The owner may close the pane that holds the edit.
  const CWidgetWatch watch(this);
  if (notifyTarget != nullptr) {
    (void)notifyTarget->HandleMessage(message, reinterpret_cast<uintptr_t>(this), 0, 1);
  } else if (CAppBase* app = GetApp()) {
    (void)app->BroadcastMessage(message, reinterpret_cast<uintptr_t>(this), 0);
  }
  return watch.Alive();
}

// ---- Keys ----

gCStatus CTxEdWidget::OnKeyDown(CWidget*& handledBy, uint32_t key) {
  if (handledBy != nullptr) return kStatusOk;
  const CWidget* parent = GetParent();
  if (parent == nullptr || parent->GetFocusChild() != this || !IsBackdropFocus()) return kStatusOk;
  (void)InvalidateCaret(0);  // marking only: cannot fail
  CAppBase* app = GetApp();
  // Ctrl and Shift as held with the key, not pressed or let go since.
  const bool control = app != nullptr && app->IsControlDownAtMessage() != 0;
  const auto code = static_cast<int32_t>(key);
  if (!control && (code == 13 || code == 11 || code == kKeyEscape)) {
    handledBy = this;
    if (!Notify(code == kKeyEscape ? kEditEscapeMessage : kEditEnterMessage)) return kStatusOk;
    return InvalidateCaret(1);
  }
  bool handled = false;
  const gCStatus status = HandleKey(code, control, handled);
  if (status != 0) return status;
  if (handled) handledBy = this;
  return InvalidateCaret(1);
}

gCStatus CTxEdWidget::HandleKey(int32_t key, bool control, bool& handled) {
  gCStatus status = kStatusOk;
  if (IsCaretKey(key)) {
    status = MoveCaretByKey(key);
  } else if (control) {
    switch (key) {
      case 1:
      case 0x21:
        status = SelectAll(1);
        break;
      case 3:
      case 0x23:
        status = Copy();
        break;
      case 0x16:
      case 0x36:
        status = Paste();
        break;
      case 0x18:
      case 0x38:
        status = Cut();
        break;
      default:
        return kStatusOk;
    }
  } else if (key == kKeyDelete || key == kKeyBackspace) {
    status = DeleteChar(key == kKeyBackspace ? 1u : 0u);
  } else if (IsCharacter(key)) {
    const auto c = static_cast<char16_t>(key);
    // A character the rules refuse is taken and dropped.
    if (AcceptsChar(c)) status = TypeChar(c);
  } else {
    return kStatusOk;
  }
  handled = status == 0;
  return status;
}

gCStatus CTxEdWidget::MoveCaretByKey(int32_t key) {
  const CText* object = GetTextObject();
  if (object == nullptr || edges_.Count() == 0) return kStatusOk;
  CAppBase* app = GetApp();
  const bool shift = app != nullptr && app->IsShiftDownAtMessage() != 0;
  const bool control = app != nullptr && app->IsControlDownAtMessage() != 0;
  const gCString& text = object->Text();
  const int32_t length = Length();
  const bool back = key == kCaretLeft || key == kCaretUp;
  const bool forward = key == kCaretRight || key == kCaretDown;
  int32_t c = std::clamp(caret_, 0, length);
  if (key == kCaretHome || key == kCaretPageUp) {
    c = 0;
  } else if (key == kCaretEnd || key == kCaretPageDown) {
    c = length;
  } else if (shift || anchor_ == c) {
    c = back ? std::max(c - 1, 0) : std::min(c + 1, length);
  } else if (back && anchor_ < c) {
    c = anchor_;
  } else if (forward && anchor_ > c) {
    c = anchor_;
  }
  if (control && back) {
    while (c > 0 && text.CharAt(c) == u' ') --c;
    if (c > 0) --c;
    while (c > 0 && text.CharAt(c) != u' ') --c;
    if (text.CharAt(c) == u' ') c = std::min(c + 1, length);
  } else if (control && forward) {
    while (c < length && text.CharAt(c) != u' ') ++c;
    while (c < length && text.CharAt(c) == u' ') ++c;
  }
  caret_ = c;
  if (!shift) anchor_ = c;
  ScrollToCaret(caret_);
  return kStatusOk;
}

// ---- Clicks ----

int32_t CTxEdWidget::IndexAtLabelX(int32_t x) const {
  const int32_t count = edges_.Count();
  if (count == 0) return 0;
  if (x >= Label().GetWidth()) return count - 1;
  if (x < 1) return 0;
  // The left 60 % of a character puts the caret before it.
  for (int32_t i = 1; i < count; ++i) {
    const auto step = static_cast<float>(edges_[i] - edges_[i - 1]);
    if (static_cast<float>(edges_[i]) > static_cast<float>(x) + 0.4f * step) return i - 1;
  }
  return count - 1;
}

gCStatus CTxEdWidget::OnLeftButtonDown(CWidget*& handledBy, IPoint point) {
  handledBy = this;
  (void)UpdateCharPositions();  // old edges still place the caret
  if (edges_.Count() == 0) {
    caret_ = anchor_ = 0;
    return kStatusOk;
  }
  if (clicked_ && clickTimer_.ElapsedMilliseconds() < doubleClickInterval) {
    clickCount_ = std::min(clickCount_ + 1, kMaxClickCount);
  } else {
    clickCount_ = 0;
  }
  clicked_ = true;
  clickTimer_.Start();
  (void)InvalidateCaret(0);  // marking only: cannot fail
  IPoint at = point;
  Label().ParentToLocal(at);
  caret_ = anchor_ = IndexAtLabelX(at.x);
  const int32_t length = edges_.Count() - 1;
  const gCString& text = GetTextObject()->Text();
  switch (clickCount_) {
    case 0:
      ScrollToCaret(caret_);
      if (!DragCaret()) return kStatusOk;
      break;
    case 1: {
      int32_t start = 0;
      for (int32_t i = caret_; i >= 0; --i) {
        if (text.CharAt(i) == u' ') {
          start = i + 1;
          break;
        }
      }
      int32_t end = length;
      for (int32_t i = caret_; i < length; ++i) {
        if (text.CharAt(i) == u' ') {
          end = i;
          break;
        }
      }
      caret_ = end;
      anchor_ = start;
      break;
    }
    case 2:
      caret_ = length;
      anchor_ = 0;
      break;
    default:
      break;
  }
  return InvalidateCaret(1);
}

bool CTxEdWidget::DragCaret() {
  CAppBase* app = GetApp();
  if (app == nullptr) return true;
  // A tick may close the pane that holds the edit, or end the program.
  const CWidgetWatch watch(this);
  IPoint last;
  app->GetPointerPosition(last);
  while (app->IsPrimaryDown() != 0) {
    const gCStatus tick = app->TickOnce();
    if (!watch.Alive() || app->IsQuitting() != 0) return false;
    if (tick != 0) break;
    IPoint now;
    app->GetPointerPosition(now);
    if (now == last) continue;
    last = now;
    (void)InvalidateCaret(0);  // marking only: cannot fail
    Label().WindowToLocal(now);
    caret_ = IndexAtLabelX(now.x);
    ScrollToCaret(caret_);
    (void)InvalidateCaret(1);
  }
  return true;
}
