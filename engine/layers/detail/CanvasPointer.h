#pragma once
#include <cstdint>

#include "framework/shell/PenState.h"

class CCanvas;
class CanvasTool;

// The pointer as the canvas's callbacks read it, shared by the pen handler and the view drags.
enum class SampleStage { kFirst, kDuring, kLast };

// One sample in root coordinates of the widget tree: the pen's when the tablet has one, else
// the mouse's. During a stroke (`stroke`, with a tool) a mouse sample takes the simulated
// pressure; the last keeps the previous one.
void ReadRootPointer(CCanvas* canvas, CanvasTool* tool, SampleStage stage, bool stroke,
                     PenState* pen);
// Whether the pen (or the primary button) is still down.
bool CanvasPenIsDown();
// Between two samples of a loop: queued mouse messages go, the application ticks and the
// tablet takes its queued points.
void KeepAppAliveBetweenSamples();
// A sample a straight line makes: from + (to - from) x i / n in position, pressure, tilt and
// tangent pressure; the azimuth and twist of `from`; state 1 when either end has one.
PenState StraightLineSample(const PenState& from, const PenState& to, float i, float n);
// Script playback: playing (3) or waiting for the pen (7, 8).
inline bool ScriptPlaybackState(uint32_t state) { return state == 3 || state == 7 || state == 8; }

// Tool modes the canvas tells apart (the tools keep them; `CanvasTool::GetMode`).
inline constexpr uint32_t kSelectionPolygonMode = 2;
inline constexpr uint32_t kSelectionLassoMode = 3;
inline constexpr uint32_t kSelectionPaintMode = 5;
inline constexpr uint32_t kStickerGunPlacing = 0;

// What the pointer callbacks send besides the stroke's and the view's messages.
inline constexpr uint32_t kMsgSelectSticker = 0xFF0010F6;    // to the engine; a layer, b sticker
inline constexpr uint32_t kMsgGetColourRecord = 0xFF001174;  // to the engine; b: CColourValue*
// The command that Alt and Control run with the engine's colour record.
inline constexpr uint32_t kCommandColourFromCanvas = 0xB2DFA1B0;

// The sticker gun in its placing mode.
bool PlacesStickers(CanvasTool* tool);
