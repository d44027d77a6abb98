#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/PointRect.h"
#include "ui/floating/references/CScrapReference.h"

class CCanvas;
class CLayer;
class ScrapCaptureHolder;
struct PenState;

namespace view_ids {
inline constexpr uint32_t kStripContents = 151034;
inline constexpr uint32_t kMenuButton = 151040;
inline constexpr uint32_t kMenu = 100915;
inline constexpr uint32_t kReservedRecord = 0xFF0035D1u;
// The painting's undo and redo commands, and the engine's questions whether a step is there.
inline constexpr uint32_t kUndoCommand = 0xB2DFA09Du;
inline constexpr uint32_t kRedoCommand = 0xB2DFA09Eu;
inline constexpr uint32_t kCanUndo = 0xFF00107Fu;
inline constexpr uint32_t kCanRedo = 0xFF001080u;
// A full redraw of the canvas view was asked for; a journal step changed the painting's pixels.
inline constexpr uint32_t kFullRedraw = 0xFF001001u;
inline constexpr uint32_t kJournalStepApplied = 0xFF001082u;
// The largest side a new or re-fitted view is shown at.
inline constexpr int32_t kViewFit = 320;
}  // namespace view_ids

// A second, freely placed, zoomable and turnable window onto the painting: its picture is the
// painting canvas's own display image, redrawn from the canvas's changed rectangles, and a
// press on it paints on the painting with the painting's tools, symmetry and undo. It keeps no
// pixels of its own; the painting file holds only its placement. Main thread only.
class CSubCanvasReference : public CScrapReference {
 public:
  CSubCanvasReference();
  ~CSubCanvasReference() override;

  // `canvas` is the painting canvas (a CCanvas*).
  gCStatus OnOpening(uint32_t zero, uint32_t update, uint64_t canvas) override;
  gCStatus OnClose() override;
  int64_t OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override;
  int64_t OnMenuCommand(uint32_t menuId, uint32_t command) override;
  gCStatus OnCanvasDirty(void* canvas, const IRect& rect, uint32_t flag) override;
  gCStatus OnCanvasChanged(void* canvas) override;
  uint32_t GetRecordTag() const override { return refrec::kViewContainer; }
  int32_t GetKindId() const override { return static_cast<int32_t>(view_ids::kMenu); }
  gCStatus ShowPopupMenu() override;
  gCStatus WriteRecords(gCStream*) override { return kStatusOk; }
  gCStatus ReadRecord(gCStream* stream, uint32_t tag, uint64_t* size) override;
  gCStatus BuildStripControls() override;
  gCStatus OnControlEvent(CKV2Control* control, uint64_t data) override;
  gCStatus DrawGrid(CImageBase* target, IPoint size, const IRect& drawn) override;
  // The canvas changes under the pane all the time: reduced copies of it would go stale at
  // once, so a view draws from the display image itself.
  gCStatus DrawImage(CImageBase* target, CImageBase* source, const IRect& update) override;

  CCanvas* GetCanvas() const { return canvas_; }
  // Left, top, right, bottom in canvas pixels; empty unless left < right and top < bottom.
  const IRect& GetPending() const { return pending_; }
  bool HoldsCapture() const { return holder_ != nullptr; }

  // ---- Painting through the view: points in canvas pixels ----
  // 0 taken (a stroke began or the press was swallowed); 2 the pane takes the press; 4 the
  // pane's pan and zoom drag; 5 no layer or its navigators; else a refusal's answer or a code.
  gCStatus PenDown(FPoint point);
  gCStatus PenMove(FPoint point);
  gCStatus PenUp(FPoint point);
  // Ends a stroke under way through this view as a release at its last point would.
  void AbandonStroke();

  static gCStatus OnViewImageLeftDown(void* pane, CWidget* widget, CWidget*& handledBy,
                                      IPoint point);
  static gCStatus OnViewImageLeftUp(void* pane, CWidget* widget, CWidget*& handledBy, IPoint point);
  static gCStatus OnViewImageMouseMove(void* pane, CWidget* widget, CWidget*& handledBy,
                                       IPoint point);
  static gCStatus OnViewImageHeartbeat(void* pane, CWidget* widget);

 protected:
  gCStatus PressPicture(CWidget* card, CWidget*& claim, IPoint local) override;

 private:
  struct StrokeParts;
  gCStatus BuildTarget(CLayer* layer);
  // True for a mouse sample (its pressure simulated).
  bool ReadSample(FPoint point, bool penDown, PenState* pen);
  void CleanUp();
  void FinishPendingEdit();
  void Flush();
  void NoticeRedrawn();
  IPoint FittedSize() const;

  CCanvas* canvas_ = nullptr;
  IRect pending_{};
  std::unique_ptr<ScrapCaptureHolder> holder_;
  std::unique_ptr<StrokeParts> parts_;
  CLayer* strokeLayer_ = nullptr;
  bool strokeHere_ = false;
  bool captured_ = false;
  bool idleStopped_ = false;
  FPoint lastPoint_{};
};

// The maker the reference manager asks for the kinds that live here: 1 a scrap, 2 a view.
CKV2Reference* MakeReferenceKind(int32_t kind);
