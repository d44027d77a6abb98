#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/panes/AdjustColour.h"
#include "ui/panes/AdjustNoise.h"

class EngineScriptManager;

// Adjustment kinds: the kind word of every record and the ID of the script line.
inline constexpr uint32_t kAdjustKindColour = 0;
inline constexpr uint32_t kAdjustKindBlur = 2;
inline constexpr uint32_t kAdjustKindNoise = 3;

// Apply messages, whose parameter is the record, and the played-back script line.
inline constexpr uint32_t kMsgApplyColourAdjust = 0xFF001108u;
inline constexpr uint32_t kMsgApplyBlur = 0xFF00110Au;
inline constexpr uint32_t kMsgApplyNoise = 0xFF00110Bu;
inline constexpr uint32_t kMsgAdjustmentLine = 0xFF00110Cu;

inline constexpr uint32_t kBlurRecordSize = 12;
inline constexpr uint32_t kColourRecordSize = 32;
// The noise record the dialog writes carries its seed after the 20 bytes older readers know.
inline constexpr uint32_t kNoiseRecordSize = 20;
inline constexpr uint32_t kNoiseSeededRecordSize = 24;
inline constexpr uint32_t kAdjustmentRecordMax = 32;

// One adjustment as the records and script lines carry it, values held in the sliders' ranges.
struct AdjustmentRecord {
  int32_t layerIndex = -1;
  uint32_t kind = kAdjustKindBlur;
  float radius = 4.0f;  // 0..100
  ColourAdjustSettings colour;
  NoiseSettings noise;
};

uint32_t ApplyMessageOfKind(uint32_t kind);
// The defaults a played-back line starts from.
AdjustmentRecord DefaultAdjustment(uint32_t kind, int32_t layerIndex, uint32_t dialogSeed);

// The record's bytes, field by field, little-endian; answers the size (0 for an unknown kind).
uint32_t WriteAdjustmentRecord(const AdjustmentRecord& record, uint8_t out[kAdjustmentRecordMax]);
// The record of an apply message. A block shorter than its kind's size, of another kind, or with a
// value that is not finite gives kStatusBadParameter; values are held in their ranges. A noise
// block without the seed takes `dialogSeed`.
gCStatus ReadAdjustmentRecord(uint32_t message, const uint8_t* block, uint32_t length,
                              uint32_t dialogSeed, AdjustmentRecord* out);

// "\tCommandID: LayerAdjustment\tID: ..." and the kind's fields, after the event prefix; reals
// in the recorder's form when one is given.
gCString AdjustmentLineFields(const AdjustmentRecord& record,
                              EngineScriptManager* script = nullptr);
// Writes the line while the script manager records; nothing otherwise.
void WriteAdjustmentLine(EngineScriptManager& script, const AdjustmentRecord& record);
// A played-back line of the kind: defaults, then every key the line holds. A reader's failure, or
// a value that is not finite, is returned with `out` untouched.
gCStatus ReadAdjustmentLine(EngineScriptManager& script, const gCString& line, uint32_t kind,
                            int32_t layerIndex, uint32_t dialogSeed, AdjustmentRecord* out);
