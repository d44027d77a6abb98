#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CCanvas;
class CProjectInfo;
class PaintingDocumentEngine;
class gCStream;

// Writes a painting file into an open stream at its position: the header lines, the version
// and the records `content` selects (kProjectContentAll for a complete save). `info` gives the
// header's name and size; the canvas its layers, grid, selection and display image; the engine
// everything else. The first failing write's status; what was written before stays.
gCStatus SaveProjectFile(PaintingDocumentEngine& engine, CCanvas* canvas, CProjectInfo* info,
                         gCStream* stream, uint32_t content);
