#pragma once
#include <cstdint>

#include "framework/core/CColourValue.h"
#include "framework/core/gCArray.h"
#include "ui/panes/CKV3Pane.h"

class CDiamondPicker;
class CImage;
class CImWidget;
class CKV2Control;
class gCStream;
class gCString;
struct ControlDragEvent;

// The colour pod's pop-up (pane 122300): a quarter disc centred on the pane's bottom-right
// corner. An inner quarter ring carries two colour coordinates (angle and radius), an outer one
// the third; modes 0 to 5 choose which, mode 6 shows the tint and tone diamond instead. Around
// them a swatch with its menu, the metallic dial, the handle and, while the colour comes from
// the tracing image, the auto button. Every change goes to the engine; the rings repaint only
// when the engine's colour notice comes back. Main thread only.
class CKV3PodColourPicker : public CKV3Pane {
 public:
  // Widgets, images and texts of the pop-up.
  static constexpr uint32_t kFrameImage = 122301u;
  static constexpr uint32_t kDiamondFrameImage = 122302u;
  static constexpr uint32_t kHandle = 122303u;
  static constexpr uint32_t kSwatch = 122310u;
  static constexpr uint32_t kMetallic = 122315u;
  static constexpr uint32_t kInnerRing = 122320u;
  static constexpr uint32_t kCustomMask = 122321u;
  static constexpr uint32_t kAutoButton = 122322u;
  static constexpr uint32_t kOuterRing = 122325u;
  static constexpr uint32_t kAutoBackdrop = 122327u;
  static constexpr uint32_t kInnerMarker = 122330u;
  static constexpr uint32_t kOuterMarker = 122334u;
  static constexpr uint32_t kSwatchMenu = 100009u;
  static constexpr uint32_t kMetallicFont = 100200u;

  CKV3PodColourPicker();
  ~CKV3PodColourPicker() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  // The mode's own frame picture, wherever the pane base would draw its generic frame.
  gCStatus DrawFrameImage() override;
  // 2: centred on the pointer.
  gCStatus GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;
  gCStatus RelayoutPods() override;

  // The control messages; 2 means handled (a press: the press is taken over).
  virtual int64_t OnControlPressed(CKV2Control* control, IPoint point);
  virtual int64_t OnControlDragged(CKV2Control* control, const ControlDragEvent* event);
  virtual int64_t OnControlClicked(CKV2Control* control, IPoint point);
  virtual int64_t OnControlRightClicked(CKV2Control* control, IPoint point);

  gCStatus SetMode(uint32_t mode, uint32_t redraw);
  gCStatus CreateDiamondPicker();
  gCStatus DrawInnerRing();
  gCStatus DrawOuterRing(uint32_t redraw);
  gCStatus PlaceMarkers();
  gCStatus ShowSwatch(uint32_t packed, uint32_t redraw);
  gCStatus ShowAutoTrace(uint32_t flag, uint32_t redraw);
  gCStatus ShowMetallic(float value, uint32_t redraw);
  gCStatus LoadCustomImage(gCStream* stream);
  gCStatus SetCustomImage(CImage* image);
  CKV2Control* FindAutoTraceButton() const;

  // ---- State read by tests ----
  uint32_t GetMode() const { return mode_; }
  uint32_t HasCustomImage() const { return customImage_; }
  CDiamondPicker* GetDiamondPicker() const { return diamond_; }
  CKV2Control* FindControl(uint32_t id) const;
  const gCArray<CKV2Control*>& Controls() const { return controls_; }
  CImWidget* GetInnerRing() const { return inner_; }
  CImWidget* GetOuterRing() const { return outer_; }
  CWidget* GetInnerMarker() const { return innerMarker_; }
  CWidget* GetOuterMarker() const { return outerMarker_; }
  CWidget* GetSwatch() const { return swatch_; }
  CWidget* GetMetallicWidget() const { return metallic_; }
  // How often each ring was painted, to show which repaint a colour change causes.
  int32_t InnerPaints() const { return innerPaints_; }
  int32_t OuterPaints() const { return outerPaints_; }

  // The mode that drives the outer ring, its marker and its presses: 1 under a custom picture.
  uint32_t OuterMode() const { return customImage_ != 0 ? 1u : mode_; }
  // The colour a press at the angle fraction a and the radial value t gives in a mode, from
  // `colour`; false in a mode without rings.
  static bool InnerPick(uint32_t mode, float a, float t, CColourValue& colour);
  static bool OuterPick(uint32_t mode, float a, CColourValue& colour);
  // The angle fraction of the metallic dial's share at radius r of a dial of width w, as the
  // shade's byte.
  static uint32_t ShadeAt(float angle, float radius, int32_t width, float value);
  // The dial's label for a metallic value: its text, then the value in percent.
  static gCString MetallicLabel(float value);

 private:
  friend struct PodColourDrag;
  void AddButton(uint32_t id, uint32_t toolTip);
  void BuildAutoLabel();
  void UseFrameImage(uint32_t imageId, bool relayout);
  void ShowRings(uint32_t show);
  // The press loops and their one-step twins.
  int64_t PressMetallic();
  int64_t PressRing(CKV2Control* control, IPoint point);
  int64_t SampleCustom(IPoint point);
  // One step of a ring or dial drag at a point of the widget; false when the engine refused.
  bool StepMetallic(IPoint local);
  bool StepInner(IPoint local);
  bool StepOuter(IPoint local);
  int64_t StepSample(IPoint local);
  void ReadColourState();
  // The engine's hue, lightness and saturation.
  void ReadHls(float hls[3]);

  gCArray<CKV2Control*> controls_;
  CWidget* swatch_ = nullptr;
  CWidget* metallic_ = nullptr;
  CImWidget* inner_ = nullptr;
  CImWidget* outer_ = nullptr;
  CWidget* innerMarker_ = nullptr;
  CWidget* outerMarker_ = nullptr;
  uint32_t mode_ = 2;
  uint32_t customImage_ = 0;
  CDiamondPicker* diamond_ = nullptr;
  // The event-driven drag under way: its last point and the colour it edits.
  IPoint dragLast_{};
  bool dragHasLast_ = false;
  CColourValue dragColour_;
  int32_t innerPaints_ = 0;
  int32_t outerPaints_ = 0;
};
