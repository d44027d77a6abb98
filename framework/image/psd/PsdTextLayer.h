#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/image/psd/PsdIO.h"
#include "framework/richtext/CRichText.h"

class gCMemFile;
class gCStream;

// The text of a PSD text layer: rich text, position, rotation in turns (0 to 1), and the raw
// block as read (signature, key, length, data).
struct PsdTextLayerData : public gCBaseObject {
  PsdTextLayerData() = default;
  PsdTextLayerData(const PsdTextLayerData&) = delete;
  PsdTextLayerData& operator=(const PsdTextLayerData&) = delete;
  ~PsdTextLayerData();

  CRichText text;
  float x = 0;
  float y = 0;
  float rotation = 0;
  gCMemFile* rawBlock = nullptr;
};

inline constexpr uint32_t kPsdKeyTextLayer = 0x54795368u;     // 'TySh'
inline constexpr uint32_t kPsdKeyOldTextLayer = 0x74795368u;  // 'tySh'

// Reads a 'TySh' or 'tySh' block from its data on into the layer's text data (made when
// missing, its rich text emptied). Versions other than the known ones end quietly with
// kStatusOk.
gCStatus ReadPsdTextLayer(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t key);

// Writes the layer's text as an older-form 'tySh' block; nothing without text data.
gCStatus WritePsdTextLayerBlock(gCStream* stream, gCPsdIO::CLayerRecord* layer);
// The older-form data from the font version on: one face and style per style run, lines
// split after CR and LF, each with the alignment of the paragraph in force at its start.
// kStatusNotWritten for more lines than the form can count.
gCStatus WritePsdTypeToolInfo(gCStream* stream, CRichText* text);
