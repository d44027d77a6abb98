/*
 * Carries out an adjustment that arrives either as a binary record or as a script line. Both paths
 * decode into a local AdjustmentRecord, change the layer, then write the script line and hand the
 * record back; a failing step ends the sequence there, so a failed adjustment is not recorded. The
 * line path goes through CommitAdjustment, which also gets the journal.
 */
#include "ui/panes/AdjustmentMessages.h"

#include "engine/backbone/core/EngineMembers.h"

namespace {

uint32_t U32(const uint8_t* at) {
  return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) |
         (uint32_t{at[3]} << 24);
}

}  // namespace

gCStatus HandleApplyMessage(const AdjustmentMessageContext& context, uint32_t message,
                            const uint8_t* block, uint32_t length, AdjustmentRecord* applied) {
  AdjustmentRecord record;
  gCStatus status = ReadAdjustmentRecord(message, block, length, context.dialogSeed, &record);
  if (status != kStatusOk) return status;
  status = ApplyAdjustmentToLayer(context.canvas, record, context.area, context.images);
  if (status != kStatusOk) return status;
  if (context.script != nullptr) WriteAdjustmentLine(*context.script, record);
  if (applied != nullptr) *applied = record;
  return kStatusOk;
}

gCStatus HandleAdjustmentLine(const AdjustmentMessageContext& context, uint32_t kind,
                              const uint8_t* header, const gCString& line,
                              AdjustmentRecord* applied) {
  if (header == nullptr || context.script == nullptr) return kStatusOk;
  // The header holds the layer index at byte 0 and the kind at byte 4. A mismatch leaves `applied`
  // unwritten although the answer is kStatusOk.
  if (U32(header + 4) != kind) return kStatusOk;
  const int32_t layerIndex = static_cast<int32_t>(U32(header));
  AdjustmentRecord record;
  gCStatus status =
      ReadAdjustmentLine(*context.script, line, kind, layerIndex, context.dialogSeed, &record);
  if (status != kStatusOk) return status;
  status = CommitAdjustment(context.canvas, context.journal, record, context.area, context.images);
  if (status != kStatusOk) return status;
  WriteAdjustmentLine(*context.script, record);
  if (applied != nullptr) *applied = record;
  return kStatusOk;
}
