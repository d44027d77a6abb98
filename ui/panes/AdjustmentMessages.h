#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/panes/AdjustmentApply.h"
#include "ui/panes/AdjustmentRecord.h"

class CCanvas;
class EngineScriptManager;
class UndoJournal;

// What the adjustment messages work on: the painting, its journal and script manager, the
// dialog's work area and images, and the noise dialog's seed.
struct AdjustmentMessageContext {
  CCanvas* canvas = nullptr;
  UndoJournal* journal = nullptr;
  EngineScriptManager* script = nullptr;
  AdjustmentWorkArea* area = nullptr;
  AdjustmentImages images;
  uint32_t dialogSeed = 0;
};

// An apply message (0xFF001108, 0xFF00110A, 0xFF00110B) with its record: applied to the layer
// without an undo step of its own, then written to a script being recorded. A damaged record
// or one with values that are not finite applies nothing (kStatusBadParameter).
gCStatus HandleApplyMessage(const AdjustmentMessageContext& context, uint32_t message,
                            const uint8_t* block, uint32_t length, AdjustmentRecord* applied);

// A played-back "LayerAdjustment" line (0xFF00110C) for the dialog of `kind`: the record's
// layer and kind words first; another kind is not this dialog's (kStatusOk, nothing done). The
// line's keys over the defaults, then the same path as OK: the undo step, the change and the
// script line. A reader failure applies and records nothing.
gCStatus HandleAdjustmentLine(const AdjustmentMessageContext& context, uint32_t kind,
                              const uint8_t* header, const gCString& line,
                              AdjustmentRecord* applied);
