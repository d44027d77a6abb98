#pragma once
#include <cstdint>

#include "ui/panes/CKV3ControlPane.h"

namespace grid_ids {
inline constexpr uint32_t kPane = 151400;
inline constexpr uint32_t kVisible = 151410;
inline constexpr uint32_t kSnap = 151411;
inline constexpr uint32_t kCentred = 151412;
inline constexpr uint32_t kSizeSection = 151416;
inline constexpr uint32_t kOpacity = 151417;
inline constexpr uint32_t kCellSize = 151418;
inline constexpr uint32_t kColour = 151420;
inline constexpr uint32_t kSwatch = 151422;
inline constexpr uint32_t kMode = 151431;
inline constexpr uint32_t kModeList = 151432;
inline constexpr uint32_t kDivisionSection = 151440;
inline constexpr uint32_t kAcross = 151441;
inline constexpr uint32_t kDown = 151442;
inline constexpr uint32_t kStateId = 0xFF003EA4u;
inline constexpr uint32_t kOpacityText = 3000000101u;
inline constexpr uint32_t kCellSizeText = 3000000776u;
inline constexpr uint32_t kPixelsText = 3000000271u;
// The mode list's entry values, for modes 0, 1 and 2.
inline constexpr uint32_t kModeValues[3] = {3000000777u, 3000000778u, 3000000779u};
// The toggles' labels are their commands' texts.
inline constexpr uint32_t kToggleVisibility = 0xB2DFA16Bu;
inline constexpr uint32_t kToggleSnap = 0xB2DFA16Cu;
inline constexpr uint32_t kToggleCentre = 0xB2DFA16Du;
// What a change runs.
inline constexpr uint32_t kSetVisibility = 0xB2DFA1D1u;
inline constexpr uint32_t kSetSnap = 0xB2DFA1D2u;
inline constexpr uint32_t kSetOpacity = 0xB2DFA1D3u;
inline constexpr uint32_t kSetColour = 0xB2DFA1D4u;
inline constexpr uint32_t kSetSpacing = 0xB2DFA1D5u;
inline constexpr uint32_t kSetCentre = 0xB2DFA1D6u;
inline constexpr uint32_t kSetDivisions = 0xB2DFA1D7u;
// A section's height below the content's top gains this much when it is shown.
inline constexpr int32_t kSectionMargin = 20;
}  // namespace grid_ids

// The small panel that edits the canvas's drawing grid. It keeps no grid state: every control
// shows what the engine last reported, every change goes out as a command (the mode straight
// to the engine), and the engine's notice of a property refreshes that one control.
class CKV4GridSettingsPane : public CKV3ControlPane {
 public:
  CKV4GridSettingsPane();
  ~CKV4GridSettingsPane() override;

  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;

  // -1: every control.
  void RefreshControls(int32_t controlId, uint32_t redraw);
  // `shown` -1: read from the engine.
  void UpdateGridControlsEnabled(int32_t shown);
  void OnValue(CKV2Control* control, float value);

 private:
  uint32_t ReadWord(uint32_t message);
  void ShowSection(uint32_t mode);
};
