#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"

class CImNav8;
class gCStream;

// One brush tip of a Photoshop brush file: an 8-bit grey image (0 clear, 255 full), its name
// and its spacing in percent of the tip's size (1 when the file gives none, 25 for every
// version 6 brush). A brush without a usable tip keeps a null tip.
struct PSBrush {
  gCString name;
  std::unique_ptr<CImage8> tip;
  uint16_t spacing = 1;
};
using PSBrushList = std::vector<PSBrush>;

// The largest tip side either reader makes: anything larger is skipped as unusable, so a few
// header bytes cannot ask for a tip of gigabytes.
inline constexpr int32_t kMaxPSBrushSide = 10000;

// Readers of the file from just after its big-endian version word. Version 1 and 2 files resize
// the list to their brush count (entry i receives brush i); version 6 files append one entry
// per usable brush. Stream failures return their status, malformed structure 17, a tip that
// cannot be allocated 5; the entries read before stay in the list.
gCStatus ReadPSBrushesV1(gCStream* stream, PSBrushList* brushes, uint32_t version);
gCStatus ReadPSBrushesV6(gCStream* stream, PSBrushList* brushes);

// Every entry without a name becomes baseName and its number (index + 1), padded to three
// digits and kept to its last three: "Leaves001", and entry 1233 "Leaves234".
void NamePSBrushes(PSBrushList* brushes, const gCString& baseName);

// The PackBits rows of a compressed tip: one big-endian u16 byte count per row of the target,
// then each row's packed bytes. A row keeps exactly the target's width (bytes past it are read
// and dropped, a short row leaves the rest clear) and never reads past its own byte count.
gCStatus DecodePackBitsRows(gCStream* stream, CImNav8* target);

// The computed tip of a round brush, drawn into a (diameter + 2)-sided image.
void DrawComputedPSTip(CImage8* tip, int32_t diameter, uint16_t roundness, int16_t angle,
                       uint16_t hardness);
