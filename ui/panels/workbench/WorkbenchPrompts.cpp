// The typed size and zoom: a one-line prompt opened on the read-out's click, its number taken
// back in whole percent.
#include <cmath>

#include "engine/backbone/uihost/DialogRecords.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCString.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"
#include "ui/panes/CKV3Pane.h"

namespace {

uint64_t PromptPtr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// The number of a text that passes gCString::IsNumber, held to lo..hi. Read saturating: a long
// row of digits means a number past the range, not the low bits that a 32-bit read would keep.
int32_t ClampedPromptNumber(const gCString& text, int32_t lo, int32_t hi) {
  const char16_t* p = text.Text();
  const int64_t length = text.GetLength();
  int64_t i = 0;
  const bool negative = length > 0 && p[0] == u'-';
  if (negative) ++i;
  uint32_t base = 10;
  for (int64_t j = i; j < length; ++j)
    if (p[j] == u'x' || p[j] == u'X') {
      base = 16;
      i = j + 1;
      break;
    }
  // Past 2^32 the value has left every range a prompt asks for.
  constexpr uint64_t kCeiling = uint64_t{1} << 32;
  uint64_t value = 0;
  for (; i < length; ++i) {
    const char16_t c = p[i];
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9')
      digit = static_cast<uint32_t>(c - u'0');
    else if (c >= u'A' && c <= u'F')
      digit = static_cast<uint32_t>(c - u'A' + 10);
    else if (c >= u'a' && c <= u'f')
      digit = static_cast<uint32_t>(c - u'a' + 10);
    else
      continue;  // the 'x' before hex digits
    value = value * base + digit;
    if (value > kCeiling) value = kCeiling;
  }
  const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  if (signedValue < lo) return lo;
  if (signedValue > hi) return hi;
  return static_cast<int32_t>(signedValue);
}

}  // namespace

void CKV4Workbench::ShowTypedPrompt(uint32_t which) {
  float value = 0.0f;
  if (which == wbi::kSizeLabel) {
    ToolPropertyRecord record{kToolSizeProperty, 0.0f};
    (void)ForwardToEngineNoFlag(wbi::kMsgToolSize, PromptPtr(this), PromptPtr(&record));
    value = record.value;
  } else {
    (void)ForwardToEngineNoFlag(wbi::kMsgZoom, PromptPtr(this), PromptPtr(&value));
  }
  const float percent =
      std::isfinite(value) ? std::fmax(-1.0e6f, std::fmin(1.0e6f, value * 100)) : 0.0f;
  CKV3StringPromptSetup prompt(which, IPoint{-1, -1},
                               gCString::FromInt(static_cast<int32_t>(std::lround(percent))), 0,
                               gCString(), -1);
  if (AddCustomData(&prompt.customItems, wbi::kPromptKey, which) != kStatusOk) return;
  if (UiHost* host = GetUiHost())
    (void)host->HandleCommand(wbi::kCmdShowStringPrompt, &prompt, this);
}

void CKV4Workbench::TakeTypedValue(uint64_t a, uint64_t b) {
  const auto* prompt = dynamic_cast<const CKV3Pane*>(reinterpret_cast<gCCmdTarget*>(a));
  const CKV4DialogCustomData* item =
      prompt != nullptr ? prompt->FindCommandParam(wbi::kPromptKey) : nullptr;
  const auto* text = reinterpret_cast<const gCString*>(b);
  if (item == nullptr || text == nullptr || !text->IsNumber()) return;
  if (item->value == wbi::kSizeLabel) {
    const float size = static_cast<float>(ClampedPromptNumber(*text, 0, 500)) / 100.0f;
    ToolPropertyRecord record{kToolSizeProperty, size};
    (void)ForwardToEngine(wbi::kMsgSetToolProperty, PromptPtr(this), PromptPtr(&record));
    (void)UpdateSizeReadout(size, nullptr, 1);
  } else if (item->value == wbi::kZoomLabel) {
    // The read-out follows the engine's notice.
    float zoom = static_cast<float>(ClampedPromptNumber(*text, 5, 800)) / 100.0f;
    (void)ForwardToEngine(wbi::kMsgZoom, PromptPtr(this), PromptPtr(&zoom));
  }
}
