#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CCanvas;
class CProjectInfo;
class PaintingDocumentEngine;
class gCProgress;
class gCStream;

// Reads a painting of the current layout that starts at the stream's position and takes
// `length` bytes into `info` and `canvas`; `name` becomes the painting's name. 17 for header
// lines that are not ours, 1 when they cannot be read; a failing new painting ends the read
// with its status. Records that fail are skipped and reported once, at the end.
gCStatus ReadProjectIntoCanvas(PaintingDocumentEngine& engine, gCStream* stream, int64_t length,
                               const gCString& name, CProjectInfo* info, CCanvas* canvas);
// One top-level record; the stream stands at its payload, which holds `size` bytes.
gCStatus ReadProjectRecordIntoCanvas(PaintingDocumentEngine& engine, gCStream* stream, uint32_t tag,
                                     int64_t size, CProjectInfo* info, CCanvas* canvas,
                                     gCProgress* progress);
// A painting from any stream into `canvas`, positions and sizes taken at `scale` until a header
// record; a width or height of `info` still 0 afterwards comes from the canvas.
gCStatus LoadProjectIntoCanvas(PaintingDocumentEngine& engine, gCStream* stream, int64_t length,
                               float scale, CProjectInfo* info, CCanvas* canvas);

// Opens the file `request` names (a dialog first when it names none) as the painting: the
// current layout, the older one or a layered image file. The request's name and path become the
// painting's only when the open succeeds.
gCStatus OpenProjectFile(PaintingDocumentEngine& engine, CProjectInfo* request);
gCStatus ReopenProjectFile(PaintingDocumentEngine& engine, CProjectInfo* request);
// One record of an older-layout file, applied to the engine's canvas.
gCStatus ReadProjectRecord(PaintingDocumentEngine& engine, gCStream* stream, uint32_t tag,
                           int64_t size);

// The header lines: 8-bit text up to CR or LF, the line end dropped. kStatusReadWrite when
// nothing could be read.
gCStatus ReadProjectHeaderLine(gCStream* stream, gCString* line);
// The creator line compared as every reader compares it: blanks, tabs, CR and LF trimmed.
bool CreatorLineIs(const gCString& line, const gCString& creator);
