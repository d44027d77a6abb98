#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/widgets/CLifeAnchor.h"
#include "ui/controls/CKV2Control.h"
#include "ui/panes/CKV3Pane.h"

class CCanvas;
class CImage;
class CImage8;
class CImWidget;
class CTimeStep;
class CTxWidget;
class CWidget;

// The canvas mover: a small floating pane that pans, zooms and turns the canvas view and shows
// its zoom and rotation. It keeps no view of its own: every change goes to the engine as a view
// message and the readouts are read back whenever it opens or the engine reports a change. Its
// centre is a ring dial of 72 ticks that turns with the canvas and turns it when dragged.
// Created once by the pane factory; closing hides it. Main thread only.
class CKV3CanvasMoverPane : public CKV3Pane {
 public:
  CKV3CanvasMoverPane();
  ~CKV3CanvasMoverPane() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  gCStatus DrawFrameImage() override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // -9999 or less asks the engine.
  gCStatus ShowZoom(float zoom, uint32_t redraw);
  // Exactly -1 asks the engine.
  gCStatus ShowRotation(float turns, uint32_t update);
  // 0, 5 when the image does not lock, or the labels' error.
  gCStatus DrawDial(CImage* image, float innerFraction, float turns, uint32_t colour);
  gCStatus BuildDialLabels();
  static gCStatus OnDialPress(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnDialHeartbeat(void* pane, CWidget* widget);

  // ---- State read by tests ----
  CTxWidget* GetZoomReadout() const { return zoomText_; }
  CTxWidget* GetRotationReadout() const { return rotationText_; }
  CImWidget* GetDial() const { return dial_; }
  uint32_t GetDialColour() const { return dialColour_; }
  CTimeStep* GetHoverStep() const { return hover_; }
  const gCArray<CKV2Control*>& GetControls() const { return controls_; }
  CKV2Control* FindControl(uint32_t id) const;
  const CImage8* GetLabel(int32_t index) const { return labels_[index]; }
  const CLifeAnchor& Life() const { return life_; }
  // The colour of the last dial drawing.
  uint32_t GetLastDialColour() const { return lastDialColour_; }

 private:
  friend struct MoverDrag;
  gCStatus AddControl(CKV2Control* control, CWidget* widget, uint32_t id);
  gCStatus BuildDial();
  gCStatus RedrawDial(float turns, uint32_t colour, uint32_t update);
  int64_t OnPressed(CKV2Control* control, IPoint point);
  int64_t OnClicked(CKV2Control* control);
  void OpenPrompt(uint32_t controlId);
  void TakeTypedValue(gCCmdTarget* prompt, const gCString& text);
  void SendRotation(float turns);
  void RecordWhenRecording();
  CCanvas* Canvas();
  // The rotation or zoom asked of the engine; `fallback` when unanswered.
  float AskEngine(uint32_t message, float fallback);
  // The mover's three drags; each says whether it handled the press. Press points are in the
  // window's frame, where the pointer is read.
  bool DragZoom(CKV2Control* control, IPoint press);
  bool DragPan(CKV2Control* control, IPoint press);
  gCStatus DragDial(IPoint press);
  // A press on a readout or quarter-turn button that moves 5 pixels drags the pane.
  bool WaitThenDragPane(CKV2Control* control, IPoint press);

  gCArray<CKV2Control*> controls_;
  CTxWidget* zoomText_ = nullptr;
  CTxWidget* rotationText_ = nullptr;
  CImWidget* dial_ = nullptr;
  CImage8* labels_[4] = {nullptr, nullptr, nullptr, nullptr};
  CTimeStep* hover_ = nullptr;
  uint32_t dialColour_ = 0xFF000000u;
  uint32_t lastDialColour_ = 0;
  CLifeAnchor life_;
};

// The process-wide count under which the canvas turns about the view's centre; the canvas's
// mode is on while it is above 0. Every rotation the mover sends is held under it.
class RotateAboutViewCentre {
 public:
  explicit RotateAboutViewCentre(CCanvas* canvas);
  ~RotateAboutViewCentre();
  RotateAboutViewCentre(const RotateAboutViewCentre&) = delete;
  RotateAboutViewCentre& operator=(const RotateAboutViewCentre&) = delete;
  static int32_t Depth();

 private:
  CCanvas* canvas_;
};
