/*
 * Ends a stroke and rewinds the stepping for a replay. FinishStroke lays the coverage waiting in
 * the map's transit tiles down in the host's current colour, then sends a pending settings notice.
 * RestartStepsForReplay clears what the stepping accumulates and centres the head on the current
 * pen position.
 */
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolMessages.h"
#include "framework/image/RealToInt.h"

gCStatus CToolBase::FinishStroke(CCanvas*, StrokeTarget* target) {
  CountFinishedStroke();
  strokeLength_ = 0.0f;
  gCStatus status = kStatusOk;
  CPaintCellMap* map = target && target->cells ? target->cells->GetMap() : nullptr;
  // Clones paint into the same layer: only the tool itself lays the shared coverage down.
  if (map && map->HasTransitTiles() && cloneIndex_ == 0) {
    ToolEngineHost* host = GetToolEngineHost();
    CColourValue colour;
    host->GetCurrentColour(&colour);
    // The metallic value is scaled to 254 and clamped; 0.5 gives 127, and the second argument
    // below becomes 52 + 150 = 202.
    const int32_t m = RoundToInt32(static_cast<double>(host->GetMetallicValue()) * 254.0);
    const uint32_t metal = static_cast<uint32_t>(m < 0 ? 0 : (m > 255 ? 255 : m));
    const uint32_t keepAlpha = target->layer && target->layer->GetLocked() != 0 ? 1u : 0u;
    status =
        map->ApplyTransitTiles(PackColour(colour), ((metal * 105u) >> 8) + 150u, metal, keepAlpha);
  }
  if (engineChangePending_ != 0) {
    // Cleared before the message goes out, so a change flagged while it is handled is kept.
    engineChangePending_ = 0;
    // The settings panel only refreshes; its answer changes nothing here.
    (void)ForwardToEngine(kMsgToolSettingsChanged, reinterpret_cast<uintptr_t>(this), 0);
  }
  return status;
}

void CToolBase::RestartStepsForReplay() {
  segmentCount_ = 0;
  penMoveCount_ = 0;
  stepPosition_ = stepDistance_ = strokeLength_ = 0.0f;
  peakPressure_ = -10000.0f;
  previousState_.grainRange[0] = previousState_.grainRange[1] = -1;
  headCentre_ = previousHeadCentre_ = {currentState_.head.pen.x, currentState_.head.pen.y};
}
