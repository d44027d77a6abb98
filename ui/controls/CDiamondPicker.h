#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"
#include "framework/widgets/CLifeAnchor.h"

class CImWidget;
class CImageBase;
class CMaskWidget;
class CTxWidget;
class CWidget;
class CXFormWidget;

// What the picker sends and asks.
inline constexpr uint32_t kMsgDiamondColour = 0xFF001152u;    // to the owner
inline constexpr uint32_t kMsgEngineSetColour = 0xFF001174u;  // to the engine
inline constexpr uint32_t kCmdSetAutoTrace = 0xB2DFA1B3u;     // "CID_SetAutoTrace"
inline constexpr uint32_t kDiamondAutoLabelId = 122250u;

// The tint and tone picker: a hue ring around a diamond that is the cross-section of the HSL
// double cone at the ring's hue (black left, white right, grey at the bottom, the pure hue at
// the top). It is no control: it builds its widgets under a parent, paints them itself and
// turns a drag on them into a colour for its owner, or for the engine when it has none. The
// widgets belong to the parent's tree, so nothing is freed here.
class CDiamondPicker : public gCCmdTarget {
 public:
  CDiamondPicker() = default;
  ~CDiamondPicker() override = default;
  CDiamondPicker(const CDiamondPicker&) = delete;
  CDiamondPicker& operator=(const CDiamondPicker&) = delete;

  // Builds the widgets in the rectangle (the parent's frame); a non-null owner replaces the
  // stored one. kStatusBadParameter without a parent, kStatusNoMemory when a widget cannot be
  // made, else the failing step's status; a step already done is not repeated.
  virtual gCStatus Create(CWidget* parent, const IRect& rect, gCCmdTarget* owner);

  gCStatus DrawDiamond(float hue);
  gCStatus DrawHueRing();
  gCStatus PlaceMarkers(float hue, float lightness, float saturation, uint32_t redraw);
  // The auto state: the colour comes from the tracing image, so both images go grey, the
  // markers hide and the auto label shows.
  void SetAutoState(uint32_t on);
  uint32_t GetAutoState() const { return autoState_; }

  // An antialiased ring into the image's alpha. kStatusNoMemory when it cannot be locked.
  static gCStatus DrawRingMask(CImageBase* image, float outer, float inner);
  // A white highlight of the widget's own shape along the edge the offset exposes.
  static gCStatus AddShapeHighlight(CWidget* widget, CImageBase* image, FPoint offset);
  // The 8 x 8 hollow circle that marks a lightness and saturation, centred at the point, with
  // its shadow; null when memory runs out.
  static CImWidget* MakePointMarker(IPoint centre);
  // The left-button callback of the bezel, the ring and the diamond: runs the drag.
  static gCStatus OnPointerDown(void* picker, CWidget* widget, CWidget*& handledBy, IPoint point);

  // ---- State read by owners and tests ----
  CWidget* GetContainer() const { return container_; }
  CMaskWidget* GetBezel() const { return bezel_; }
  CImWidget* GetRing() const { return ring_; }
  CImWidget* GetDiamond() const { return diamond_; }
  CImWidget* GetPointMarker() const { return pointMarker_; }
  CXFormWidget* GetHueMarker() const { return hueMarker_; }
  CTxWidget* GetAutoLabel() const { return autoLabel_; }
  gCCmdTarget* GetOwner() const { return owner_; }
  float GetHue() const { return hue_; }
  float GetLightness() const { return lightness_; }
  float GetSaturation() const { return saturation_; }
  // R': from the diamond's centre to each of its corners.
  float GetReach() const { return reach_; }

 private:
  gCStatus MakeContainer(const IRect& rect, bool& made);
  gCStatus MakeBezel();
  gCStatus MakeRing();
  gCStatus MakeDiamond();
  gCStatus AddPointMarker();
  gCStatus MakeHueMarker();
  void MakeAutoLabel();
  void Send();
  // One step of the drag on `widget` at the local point.
  void DragTo(CWidget* widget, IPoint local, bool& autoPressed);

  gCCmdTarget* owner_ = nullptr;
  CWidget* parent_ = nullptr;
  CWidget* container_ = nullptr;
  CMaskWidget* bezel_ = nullptr;
  CImWidget* ring_ = nullptr;
  CImWidget* diamond_ = nullptr;
  CImWidget* pointMarker_ = nullptr;
  CXFormWidget* hueMarker_ = nullptr;
  float ringOuter_ = 12.0f / 13.0f;
  float ringInner_ = 9.0f / 13.0f;
  float diamondFraction_ = 17.0f / 26.0f;
  float hue_ = 0.0f;
  float lightness_ = 0.0f;
  float saturation_ = 0.0f;
  uint32_t autoState_ = 0;
  CTxWidget* autoLabel_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  float reach_ = 0.0f;
  CLifeAnchor life_;
};
