#pragma once
#include <cstdint>

#include "framework/core/CColourValue.h"
#include "ui/controls/CDiamondPicker.h"
#include "ui/panes/CKV3ControlPane.h"

class CImWidget;
class CKV4Slider;

// Ids of the precise colour pane's tree, images and texts.
namespace precise_ids {
inline constexpr uint32_t kPane = 112181;
inline constexpr uint32_t kSwatch = 112184;
inline constexpr uint32_t kField = 112185;
inline constexpr uint32_t kStrip = 112186;
inline constexpr uint32_t kAutoTrace = 112194;
inline constexpr uint32_t kHue = 112211;
inline constexpr uint32_t kLightness = 112212;
inline constexpr uint32_t kSaturation = 112213;
inline constexpr uint32_t kRed = 112214;
inline constexpr uint32_t kGreen = 112215;
inline constexpr uint32_t kBlue = 112216;
inline constexpr uint32_t kRevert = 112218;
inline constexpr uint32_t kModeButton = 140251;
inline constexpr uint32_t kBackdropArea = 150299;
inline constexpr uint32_t kFieldSkin = 130045;
inline constexpr uint32_t kFieldMask = 130037;
inline constexpr uint32_t kModeButtonSkin = 130050;
inline constexpr uint32_t kModeList = 100031;
inline constexpr uint32_t kFirstSliderText = 3000000017u;
inline constexpr uint32_t kFirstModeCommand = 0xB2DFA0C4u;  // "Use HLS Picker"
}  // namespace precise_ids

inline constexpr uint32_t kMsgPreciseColourAnswer = 0xFF001153u;  // to the owner
inline constexpr uint32_t kMsgEngineColourChanged = 0xFF001172u;

// The modal pane in which a colour is set exactly: a two-dimensional field and a strip whose
// axes follow the picker mode (the tint and tone diamond in mode 6), six sliders in a ring, a
// swatch and a revert button. OK hands the colour to the owner, or makes it the engine's
// colour. While it is open, dragging outside it samples the screen.
class CKV3PreciseColourPane : public CKV3ControlPane {
 public:
  CKV3PreciseColourPane();
  ~CKV3PreciseColourPane() override;

  // ---- CKV3Pane and CKV3ControlPane ----
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus CreateControls(uint64_t creationParameter) override;
  int64_t OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnControlPressed(CKV2Control* control, uint64_t data) override;
  int64_t OnControlChanged(CKV2Control* control, uint64_t data) override;
  gCStatus ApplyValueToControls(uint32_t colour) override;
  // OK and Cancel close with their id, which OnCleanup tells apart.
  gCStatus Dismiss(uint32_t result) override;

  // ---- For the floating form ----
  virtual int64_t OnOtherControlChanged(CKV2Control* control);
  virtual gCStatus OnColourEdited(const CColourValue& colour);
  virtual gCStatus OnOtherSliderChanged(uint32_t controlId, float value);

  void SetEditColour(const CColourValue& colour, uint32_t redraw);
  void UpdateControls(uint32_t redraw);
  // 0, kStatusBadParameter without the widget or marker, kStatusNoMemory without pixels.
  gCStatus DrawField();
  gCStatus DrawStrip();
  gCStatus PlaceMarkers(uint32_t redraw);
  gCStatus SetMode(uint32_t mode);
  gCStatus ShowModeMenu();
  void OnSliderChanged(uint32_t controlId, float value);
  // The root widget's heartbeat while the pane is modal.
  static gCStatus SampleScreen(void* pane, CWidget* widget);

  // ---- State read by tests and the floating form ----
  const CColourValue& GetWorkingColour() const { return working_; }
  const CColourValue& GetStartingColour() const { return starting_; }
  uint32_t GetMode() const { return mode_; }
  CImWidget* GetFieldWidget() const { return field_; }
  CImWidget* GetStripWidget() const { return strip_; }
  CWidget* GetSwatchWidget() const { return swatch_; }
  CDiamondPicker& GetDiamond() { return diamond_; }
  CKV4Slider* FindSlider(uint32_t id);

 protected:
  // The field or strip drag of a press on it; 2 once handled.
  int64_t DragOn(CImWidget* widget);
  // The field or strip redraw that SetEditColour does for the mode.
  void RedrawForColour();
  // Makes the control of the kind on the content widget with the id; null when the widget is
  // missing or the control cannot be set up.
  template <typename Control>
  Control* MakeControl(uint32_t id, uint32_t argument);
  CKV4Slider* MakeSlider(uint32_t id, uint32_t textId, bool percent, float maximum);
  // The sliders in their ring order.
  void LinkSliders(const uint32_t* ids, int32_t count);

  CWidget* swatch_ = nullptr;
  CImWidget* field_ = nullptr;
  CImWidget* strip_ = nullptr;
  CColourValue starting_;
  CColourValue working_;
  uint32_t mode_ = 2;
  CDiamondPicker diamond_;

 private:
  void Revert();
};

// The colour-picker mode a "Use ... Picker" command stands for; the shared mode for others.
uint32_t PickerModeFromCommand(uint32_t command);
