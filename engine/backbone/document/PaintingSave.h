#pragma once
#include "framework/core/gCStatus.h"

class CCanvas;
class CProjectInfo;
class PaintingDocumentEngine;
class gCFPath;

// Saves the painting to the file `request` names (a dialog first when it names none): a
// complete painting file with the recorded script appended, or a layered image file for that
// type. The file is replaced only once the new one is whole on the disk, with the noted backup
// generations taken just before; the painting's name, path and the recent list change only
// after that. kStatusOk for a painting file; kStatusHandled for a layered image file or a
// cancelled dialog; else the failure, with the file and the painting as they were.
gCStatus SavePainting(PaintingDocumentEngine& engine, CProjectInfo* request);
// Writes the flattened painting as an image of the path's type; null asks for a path (0 on a
// cancel, 24 without a dialog).
gCStatus ExportPainting(PaintingDocumentEngine& engine, CCanvas* canvas, const gCFPath* path);
