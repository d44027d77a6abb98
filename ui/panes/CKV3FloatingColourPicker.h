#pragma once
#include <cstdint>

#include "framework/core/CColourValue.h"
#include "ui/panes/CKV3Pane.h"

class CCoWidget;
class CImWidget;
class CXFormWidget;

namespace floating_picker_ids {
inline constexpr uint32_t kPane = 122200;
inline constexpr uint32_t kFrameImage = 122201;
inline constexpr uint32_t kRing = 122210;
inline constexpr uint32_t kDiamond = 122212;
inline constexpr uint32_t kStartSwatch = 122230;
inline constexpr uint32_t kSwatch = 122231;
}  // namespace floating_picker_ids

inline constexpr uint32_t kMsgFloatingColourAnswer = 0xFF001111u;

// The press-and-drag colour picker: opened under the pointer while the primary button is held,
// a horseshoe hue ring around a lightness and saturation diamond follows the pointer until the
// release, which hands the colour under the pointer to the owner (or the UI manager).
class CKV3FloatingColourPicker : public CKV3Pane {
 public:
  // The ring's centre in its own widget and the circle the hue pointer moves on in the root.
  static constexpr float kRingCentre = 120.0f;
  static constexpr float kPointerCentre = 130.0f;
  static constexpr float kPointerRadius = 117.0f;

  CKV3FloatingColourPicker();
  ~CKV3FloatingColourPicker() override = default;

  gCStatus BuildContents(uint64_t creationParameter) override;
  // The frame is this pane's own picture, not the common pane frame.
  gCStatus DrawFrameImage() override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t startingColour) override;
  gCStatus OnCleanup(uint32_t animate, uint32_t update, uint64_t result) override;
  gCStatus OnOpened() override;

  gCStatus DrawDiamond(uint32_t redraw);
  void PlaceIndicators();
  // Follows the pointer while the primary button is down, then closes with result 0.
  gCStatus RunPickLoop();

  const CColourValue& GetPickedColour() const { return picked_; }
  const CColourValue& GetStartingColour() const { return starting_; }
  CImWidget* GetDiamondWidget() const { return diamond_; }
  CImWidget* GetRingWidget() const { return ring_; }
  CCoWidget* GetStartSwatch() const { return startSwatch_; }
  CCoWidget* GetSwatch() const { return swatch_; }
  CImWidget* GetMarker() const { return marker_; }
  CXFormWidget* GetHuePointer() const { return huePointer_; }

 private:
  gCStatus BuildRing();
  gCStatus BuildDiamondShape();
  gCStatus BuildMarker();
  gCStatus BuildHuePointer();
  // One pass of the loop at the pointer's screen point.
  void TrackAt(IPoint screen);

  CImWidget* diamond_ = nullptr;
  CImWidget* ring_ = nullptr;
  CCoWidget* startSwatch_ = nullptr;
  CCoWidget* swatch_ = nullptr;
  CImWidget* marker_ = nullptr;
  CXFormWidget* huePointer_ = nullptr;
  CColourValue starting_;
  CColourValue picked_;
};
