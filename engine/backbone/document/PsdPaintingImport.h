#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/image/psd/PsdIO.h"

class CCanvas;
class CProjectInfo;
class PaintingDocumentEngine;
class gCProgress;
class gCStream;
struct PaperSettings;

// Opens the layered image file at the stream's start as a new painting of its size: its
// resolution, its layers (name, visibility, opacity, blend mode, groups, pixels as paint) or,
// without usable layers, its merged image as one paint layer. Header faults are refused before
// anything changes (17 signature, version, side above 30000 or more than 24 channels; 10 mode or
// depth; 6 side below 50). `*started` (when given) tells whether the new painting was made: a
// later failure leaves what was read in it and returns its status.
gCStatus ImportPsdAsPainting(PaintingDocumentEngine& engine, gCStream* stream, CCanvas* canvas,
                             CProjectInfo* info, bool* started = nullptr);

// The canvas's layers from the parsed records, in file order, from the stream at the first
// channel's data; no channel reads past `dataEnd`. The painting's single blank layer makes way
// first. A channel whose rows do not fit its length is left where they stop; data cut short by
// `dataEnd` answers kStatusReadWrite with the layers read so far in place.
gCStatus ReadPsdLayers(PaintingDocumentEngine& engine, gCStream* stream, CCanvas* canvas,
                       uint32_t bytesPerChannel, gCArray<gCPsdIO::CLayerRecord*>& records,
                       uint64_t dataEnd, gCProgress* progress);

// The image data section into the canvas's first layer from its top-left corner: the colour
// channels (1 grey, 3 red-green-blue) and the alpha when `hasMergedAlpha`, opaque without it.
// 6 when the first layer holds no paint; kStatusReadWrite when the data is cut short.
gCStatus ReadPsdMergedImage(gCStream* stream, CCanvas* canvas, uint32_t colourChannels,
                            uint32_t bytesPerChannel, uint32_t channelCount,
                            uint32_t hasMergedAlpha);

// The paper a painting opened from a layered image file starts with: no paper showing and no
// grain depth. The request's own record is changed; without one (or with the shared default)
// the painting gets a copy of the default paper, which stays as it is for every other new
// painting.
PaperSettings* PaperForPsdImport(PaperSettings* requested);
