#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/richtext/CRichText.h"

class CCanvas;
class PaintingDocumentEngine;
class gCStream;

// A text layer as a layered image file carries it: its text, the text frame's location and
// size, the layer's vertical text offset and the rotation in turns. The text code fills it.
struct TextLayerFrame {
  CRichText text;
  FPoint location;
  float frameWidth = 0.0f;
  float frameHeight = 0.0f;
  float verticalOffset = 0.0f;
  float rotation = 0.0f;
};

// Where the type data anchors the text: the frame's corner the first paragraph's alignment
// starts from, lowered by the vertical offset, turned with the text, about the layer's centre.
FPoint PsdTextAnchor(const TextLayerFrame& frame, IPoint layerSize);

// Writes the painting as an 8-bit red-green-blue layered image file: every layer rendered on
// its own over the whole canvas with its name, opacity, visibility and blend mode, groups as
// section dividers, text layers with their type data, the paper as a bottom layer "Paper" while
// it shows, and the rendered painting as the merged image. Sides above 30000, more than 32767
// layers or a layer section past 4 GiB are refused with kStatusNotWritten before anything is
// written; kStatusNoMemory when the display image cannot be locked, kStatusInvalidObject when
// it is not the canvas's size. The display image is the rendered painting again on every
// return.
gCStatus SavePaintingAsPsd(PaintingDocumentEngine& engine, gCStream* stream, CCanvas* canvas);

// Layer `index`'s record (-1: the paper's), appended to `records` as the object that keeps its
// channel-length positions and type data.
gCStatus WritePaintingPsdLayerRecord(PaintingDocumentEngine& engine, gCStream* stream,
                                     int32_t index, CCanvas* canvas,
                                     gCArray<gCPsdIO::CLayerRecord*>& records);

// Renders layer `index` alone (-1: the paper alone) into the display image and writes its
// alpha, red, green and blue channels, each packed when the estimate is below the raw size; the
// record's length fields get the bytes each channel took.
gCStatus WritePaintingPsdLayerChannels(gCStream* stream, int32_t index, CCanvas* canvas,
                                       gCPsdIO::CLayerRecord* record);
