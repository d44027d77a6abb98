#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CToolBase;

// Makes a tool object of one class; null when memory runs out.
using ToolMaker = CToolBase* (*)();

// Each tool class registers its maker once at start-up. kStatusBadParameter for an id outside
// the tool range or one that creates no tool (4903, 4907).
gCStatus RegisterTool(uint32_t toolId, ToolMaker maker);
bool IsToolRegistered(uint32_t toolId);

// A new, initialised tool: the engine's one of each, symmetry clones and the preview canvas's
// crayon are all made here. kStatusBadParameter for an id nobody registered, kStatusNoMemory
// when memory runs out, or the status of Initialise (the tool is then deleted).
gCStatus MakeTool(uint32_t toolId, CToolBase** tool);
