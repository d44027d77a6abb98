#pragma once
#include <cstdint>

#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "engine/tools/base/ToolEngineHost.h"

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
