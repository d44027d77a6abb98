#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/gCArray.h"
#include "framework/shell/CTimer.h"
#include "framework/shell/PenState.h"

// What the tools that stamp their stroke again at pen up share.

// The copy that reads the layer and frees its coverage: the tool alone, or under symmetry clone
// 1, which finishes before the other clones and the tool.
inline bool IsFirstFinishingCopy(const CToolBase& tool) {
  return GetToolEngineHost()->SymmetryCopyCount() < 2 || tool.GetCloneIndex() == 1;
}

// Whether the layer holds a stroke in transit, as the first finishing copy found it: once it
// has freed the tiles the later copies could not tell, so they take its answer.
inline uint32_t SharedTransitValid(CPaintCellMap* map, bool first) {
  ToolEngineHost* host = GetToolEngineHost();
  if (!first) return host->GetCopiesTransitValid();
  const uint32_t valid = map && map->HasTransitTiles() ? 1u : 0u;
  host->SetCopiesTransitValid(valid);
  return valid;
}

// The live stamps become the stroke's paint when no replay can follow. They were laid as a
// preview, without their tiles saved for undo: the tool saves those now, and coverage that undo
// could not take back is dropped (the save's status). Clones leave the layer to the tool.
inline gCStatus CommitLiveStamps(CToolBase& tool, StrokeTarget* target) {
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  ToolCanvas* canvas = tool.GetCanvas();
  if (!map || !map->HasTransitTiles() || tool.GetCloneIndex() != 0 || !canvas) return kStatusOk;
  const IRect covered = map->GetTransitBounds();
  if (covered.left < 0) return kStatusOk;
  const gCStatus saved = canvas->UndoSaveTilesInRect(target->layer, covered);
  if (saved != kStatusOk) map->FreeTransitTiles();
  return saved;
}

// A replay that cannot copy its samples: the live stamps are laid as the stroke (saved for undo
// first) and the base's finish runs, so nothing waits for the next stroke. kStatusNoMemory
// unless laying or finishing failed first.
inline gCStatus FinishWithLiveStamps(CToolBase& tool, CCanvas* canvas, StrokeTarget* target) {
  const gCStatus laid = CommitLiveStamps(tool, target);
  const gCStatus finished = tool.CToolBase::FinishStroke(canvas, target);
  return laid != kStatusOk ? laid : (finished != kStatusOk ? finished : kStatusNoMemory);
}

inline bool IsEmptyStamp(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The running union of stamp rectangles, empty ones left out.
inline IRect JoinStamp(const IRect& pending, const IRect& rect) {
  if (IsEmptyStamp(rect)) return pending;
  return IsEmptyStamp(pending) ? rect : RectUnion(pending, rect);
}

// The loop of a replay at pen up. For each sample i, `segment(i)` readies the tool, then the
// stroke as painted marks its area for refresh (`stamp(rect, true)`) and the corrected stroke
// is stamped for good (`stamp(rect, false)`, which saves for undo); the gathered area is shown
// every `refreshMs` and after the last sample, and `step(i, n)` follows each sample. The first
// failed stamp (a status other than 0 and 2) or refresh ends it and is returned.
template <typename Segment, typename Stamp, typename Step>
gCStatus ReplayStamps(CToolBase& tool, const gCArray<PenState>& painted,
                      const gCArray<PenState>& corrected, uint32_t refreshMs, Segment segment,
                      Stamp stamp, Step step) {
  ToolCanvas* canvas = tool.GetCanvas();
  CTimer timer;
  timer.Start();
  if (canvas) canvas->ResetDirtyRows();
  IRect pending{0, 0, 0, 0};
  gCStatus status = kStatusOk;
  const int32_t n = std::max(painted.Count(), corrected.Count());
  for (int32_t i = 0; i < n && status == kStatusOk; ++i) {
    segment(i);
    for (const gCArray<PenState>* from : {&painted, &corrected}) {
      if (i >= from->Count()) continue;
      tool.PreviousState().head = {(*from)[std::max(i - 1, 0)], 0};
      tool.CurrentState().head = {(*from)[i], 0};
      tool.ApplyModifiers();
      IRect rect;
      const gCStatus stamped = stamp(&rect, from == &painted);
      if (stamped != kStatusOk && stamped != kStatusHandled) {
        status = stamped;
        break;
      }
      pending = JoinStamp(pending, rect);
    }
    if (timer.ElapsedMilliseconds() > refreshMs || i == n - 1) {
      if (!IsEmptyStamp(pending) && canvas) {
        const gCStatus shown = canvas->RefreshRect(pending, 1);
        if (status == kStatusOk) status = shown;
        canvas->ResetDirtyRows();
      }
      pending = {0, 0, 0, 0};
      timer.Start();
    }
    step(i, n);
  }
  return status;
}
