#pragma once
#include <cstdint>

#include "ui/panes/CKV3PreciseColourPane.h"

namespace floating_precise_ids {
inline constexpr uint32_t kPane = 140250;
inline constexpr uint32_t kMetallic = 112217;
inline constexpr uint32_t kTraceOff = 140252;
inline constexpr uint32_t kTraceOn = 140253;
inline constexpr uint32_t kTraceToggle = 140254;
inline constexpr uint32_t kTitle = 140256;
inline constexpr uint32_t kPanelState = 0xFF003E9Eu;
inline constexpr uint32_t kMetallicText = 3000000282u;
inline constexpr uint32_t kTitleText = 3000000283u;
inline constexpr uint32_t kToggleAutoTrace = 0xB2DFA0F4u;  // "Toggle Auto Trace"
}  // namespace floating_precise_ids

// Messages the floating pane hears and asks.
inline constexpr uint32_t kMsgMetallicValue = 0xFF00107Au;
inline constexpr uint32_t kMsgAutoTraceState = 0xFF00002Au;
inline constexpr uint32_t kMsgAutoTraceColour = 0xFF00002Bu;
inline constexpr uint32_t kMsgTracingChanged = 0xFF000028u;
inline constexpr uint32_t kMsgTracingImageChanged = 0xFF00002Cu;

// The precise colour pane kept open beside the canvas: every edit becomes the engine's colour
// at once, colours set elsewhere come back into it, a metallic slider and an auto-trace toggle
// join the controls, and the sliders rest while the colour is traced from the tracing image.
class CKV3FloatingPreciseColourPane : public CKV3PreciseColourPane {
 public:
  CKV3FloatingPreciseColourPane();
  ~CKV3FloatingPreciseColourPane() override = default;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnOtherControlChanged(CKV2Control* control) override;
  gCStatus OnColourEdited(const CColourValue& colour) override;
  gCStatus OnOtherSliderChanged(uint32_t controlId, float value) override;

  // -1 stands for the engine's own value.
  void UpdateMetallicSlider(float value, uint32_t redraw);
  // Null reads the state from the engine.
  void UpdateAutoTrace(const uint32_t* state, uint32_t redraw);
  // The title's two lines, shrunk to fit its parent; a title with text is left alone.
  void FitTitle();
};
