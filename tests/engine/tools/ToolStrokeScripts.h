#pragma once
// Scripted strokes for the painting tools' pinned cell hashes: a line at pressure 0.6, an S-curve
// with a rising pressure and a tap, played one after another on one 256 x 256 layer over a
// generated grain, each with a fixed stroke count. A tool's hashes must not change with the
// threading switch or the worker count, nor between the 32- and 64-bit builds; a mismatch
// writes the colour and amount planes as PNGs for review.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ToolBench.h"
#include "engine/tools/base/ToolFactory.h"

namespace strokescripts {

enum StrokeScript : int32_t { kScriptLine, kScriptSCurve, kScriptTap, kScriptCount };

inline constexpr int32_t kScriptSide = 256;

// The pen samples of one script, in canvas units.
std::vector<PenState> ScriptPath(StrokeScript script);

// The one place a test stroke is driven: the tool's pen down, a pen move for every later sample
// (4 ms apart on the manual clock, not live) and its pen up on the last, on the stand's canvas
// and layer. `strokeCount` is the tool's stroke count and random seed during the stroke.
gCStatus PlayStroke(CToolBase& tool, toolbench::ToolBench& bench, const std::vector<PenState>& path,
                    int32_t strokeCount);

// The stand every golden stroke is painted on: the layer, a value-noise grain at half strength
// and a mid-blue current colour.
void PrepareScriptBench(toolbench::ToolBench& bench);

struct ScriptHashes {
  gCStatus status = kStatusOk;
  uint64_t hash[kScriptCount] = {};
};

// A freshly made tool (`make` registered for `toolId`, then MakeTool), `setup` applied, plays the
// three scripts in order on a fresh stand; the layer's hash after each. `bench` (optional) keeps
// the stand for a look at its cells afterwards.
using ToolSetup = std::function<void(CToolBase&, toolbench::ToolBench&)>;
ScriptHashes RunScripts(uint32_t toolId, ToolMaker make, const ToolSetup& setup,
                        toolbench::ToolBench* bench = nullptr);

// The hashes with threading off, with 2 and with 8 workers each equal to `expected`. On a
// mismatch the planes are written under stroke-review/ in the working folder, named after
// `name` and the script, and the actual hashes are printed for a reviewer.
void ExpectGoldenStrokes(const std::string& name, uint32_t toolId, ToolMaker make,
                         const ToolSetup& setup, const uint64_t (&expected)[kScriptCount]);

}  // namespace strokescripts
