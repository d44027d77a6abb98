#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/PointRect.h"

class CLayer;
class ScrapCaptureHolder;
class ScrapCanvasOwner;
struct PenState;

inline constexpr int32_t kScrapSide = 400;
// Pen-down answers besides 0 (taken) and a tool's failure.
inline constexpr gCStatus kScrapPressToPane = 2;
inline constexpr gCStatus kScrapPressToPanZoom = 4;
inline constexpr gCStatus kScrapNoStroke = 5;
// After a stroke or a journal step: a: the owner's notice parameter.
inline constexpr uint32_t kMsgReferencePictureChanged = 0xFF0010B9u;
// Before a journal step; a: the canvas.
inline constexpr uint32_t kMsgBeforeJournalStep = 0xFF001138u;
// The end of a stroke, which marks the painting changed; a: the canvas, b: -1.
inline constexpr uint32_t kMsgScrapStrokeEnded = 0xFF000011u;

// A small canvas beside the painting that the user paints on with the current tool. Its strokes
// go to an undo journal of its own, never the painting's; it has no view, so a re-rendered
// rectangle redraws the owner pane, and it ignores symmetry. Main thread only.
class CScrapCanvas : public CProxyCanvas {
 public:
  CScrapCanvas();
  ~CScrapCanvas() override;

  void SetOwner(ScrapCanvasOwner* owner) { owner_ = owner; }
  ScrapCanvasOwner* GetOwner() const { return owner_; }

  // The set-up also binds the journal to the new size, which empties it.
  gCStatus SetUp(CProjectInfo* painting) override;
  gCStatus RefreshRect(IRect* rect, int32_t update) override;
  gCStatus UndoSaveTilesInRect(CLayer* source, const IRect& rect) override;
  gCStatus UndoBeginTileRecord(uint32_t type) override;
  gCStatus UndoFlushRecord() override;

  // Canvas pixels. 0 taken (a stroke began or the press was swallowed); kScrapPressToPane,
  // kScrapPressToPanZoom; kScrapNoStroke when the stroke cannot be set up; else the tool's code.
  gCStatus PenDown(FPoint point);
  // A sample of the stroke; outside one the tool's hover.
  gCStatus PenMove(FPoint point);
  // Ends the stroke. The capture, idle work and queued input are put back on every path.
  gCStatus PenUp(FPoint point);
  // Ends a stroke under way as a release at its last point would; nothing outside one.
  void AbandonStroke();
  // One record of the journal back (undo 1) or forward (0), then the owner is told.
  gCStatus StepJournal(uint32_t undo);
  bool CanUndo() { return journal_.CanUndo() != 0; }
  bool CanRedo() const { return journal_.CanRedo() != 0; }
  CDWXUndoManager& GetJournal() { return journal_; }
  bool HoldsCapture() const { return holder_ != nullptr; }

 private:
  struct StrokeParts;
  gCStatus BuildTarget(CLayer* layer);
  void ReadSample(FPoint point, bool penDown, PenState* pen);
  void CleanUp();
  void RedrawOwnerWhole();
  void FinishPendingEdit();
  CanvasTool* QueryCurrentTool();

  ScrapCanvasOwner* owner_ = nullptr;
  CDWXUndoManager journal_;
  std::unique_ptr<StrokeParts> parts_;
  CLayer* strokeLayer_ = nullptr;
  CWidget* captured_ = nullptr;
  // The platform's capture of the pane's window, from the press to the release.
  std::unique_ptr<ScrapCaptureHolder> holder_;
  uint32_t idleStopped_ = 0;
  FPoint lastPoint_{0.0f, 0.0f};
};
