#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CLifeAnchor.h"
#include "ui/panes/CKV3Pane.h"

class CKV2Control;
class CMaskWidget;
class CPaintSymmetryManager;
class CWidget;

namespace puck_ids {
inline constexpr uint32_t kPane = 151250;
inline constexpr uint32_t kFace = 151251;
inline constexpr uint32_t kButton = 151252;
inline constexpr uint32_t kIconList = 151255;
inline constexpr uint32_t kButtonSetup = 151256;
inline constexpr uint32_t kIcon = 130303;
inline constexpr uint32_t kMenu = 100050;
inline constexpr uint32_t kMsgType = 0xFF00116Bu;
inline constexpr uint32_t kMsgCentre = 0xFF00116Eu;
inline constexpr uint32_t kMsgGuideCentre = 0xFF001171u;
inline constexpr uint32_t kMsgFetchPainting = 0xFF000005u;
inline constexpr uint32_t kMsgWindowToCanvas = 0xFF00106Au;
inline constexpr uint32_t kMsgCanvasToWindow = 0xFF00106Bu;
inline constexpr uint32_t kMsgGetCanvas = 0xFF001135u;
inline constexpr int32_t kRadial = 3;
}  // namespace puck_ids

// The symmetry puck: a round handle over the canvas at the centre of the paint symmetry.
// Dragging it moves the centre, with Control turns the axes, with Alt changes the segments; a
// click opens the symmetry menu; its icon tells radial symmetry from the mirrors. It lies in
// the main window's backdrop, so that it follows the centre on every backend. Opened and closed
// by "CID_SetSymmetryUIVisiblity". Main thread only.
class CKV4SymmetryPuck : public CKV3Pane {
 public:
  CKV4SymmetryPuck();
  ~CKV4SymmetryPuck() override;

  gCStatus BuildContents(uint64_t creationParameter) override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) override;
  gCStatus SetColour(uint32_t colour, uint32_t redraw) override;

  // At a point of the backdrop, else at the centre given (normalised) or the engine's.
  gCStatus PlacePuck(uint32_t animate, const FPoint* centre, const FPoint* windowPoint);
  // The given type or the engine's; types outside 0-4 change nothing.
  gCStatus UpdateTypeIcon(uint32_t animate, const int32_t* type);
  // 2 after a drag, 0 when the press was a click.
  int64_t TrackPuck(CKV2Control* control);
  void ShowMenu(CKV2Control* control);
  CKV2Control* FindPuckControl() const;
  // The icon's frame shown last; -1 before any.
  int32_t GetIconFrame() const { return iconFrame_; }

  // The root's heartbeat: one step of the glide to a new place and of the icon's fade.
  static gCStatus OnPuckHeartbeat(void* context, CWidget* widget);
  bool IsGliding() const { return gliding_; }
  // Where the glide ends; the place itself while none runs.
  FPoint GetGlideTarget() const { return glideTo_; }
  bool IsIconFading() const { return iconPhase_ != 0; }

 private:
  // Moves the puck towards the place asked, or lands it there at once.
  gCStatus MovePuckTo(FPoint target, uint32_t animate);
  gCStatus StepGlide();
  // The icon dims out of its old frame and back up in the new one.
  gCStatus FadeIconTo(CMaskWidget* icon, int32_t frame, uint32_t animate);
  gCStatus StepIconFade();
  CMaskWidget* TypeIcon() const;
  // No glide and no fade under way: a new tree, or a tree going.
  void ClearMotion();

  gCArray<CKV2Control*> controls_;
  int32_t iconFrame_ = -1;
  // Where the press being tracked went down, in window pixels.
  IPoint pressAt_{};
  bool havePress_ = false;
  // A place change eases over 100 ms and each half of an icon change over 80 ms: short enough
  // that the puck keeps up with a drag, long enough to be seen.
  CTimeStep glide_{0.0f, 1.0f, 10.0f, 0.1f, 0};
  CTimeStep iconFade_{1.0f, 1.0f, 10.0f, 0.125f, 0};
  FPoint glideFrom_{};
  FPoint glideTo_{};
  bool gliding_ = false;
  // 1 while the old frame dims, 2 while the new one comes up.
  uint32_t iconPhase_ = 0;
  int32_t iconNext_ = -1;
  CLifeAnchor life_;
};
