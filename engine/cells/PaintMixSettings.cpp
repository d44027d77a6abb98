// The mixing settings: the reference palette and its hue blocks, and the messages and record
// that read and change the palette and the real-blending switch.
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintMixing.h"
#include "engine/cells/detail/PaintMixCommon.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"

using paintmix::gHueBlockLanes;
using paintmix::gPalette;
using paintmix::gRealBlending;
using paintmix::HueBlockLanes;
using paintmix::NextMixGeneration;

namespace {

// Builds the mixing tables from nine reference colours and keeps two copies of the hue blocks in
// step: the palette's own and a lane layout derived from it. A palette change rebuilds the
// palette, then the lanes, then moves the mix generation on, so colours prepared under the old
// tables are worked out again. The message handler goes through the same setters, while the record
// functions only carry the switch to and from a stream.
constexpr uint32_t kSectorColours[6] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u,
                                        0xFF00FFFFu, 0xFF0000FFu, 0xFFFF00FFu};

// The reference colour that mixes sector k with each sector two, three and four on.
constexpr int kReferenceOf[6][3] = {{0, 6, 2}, {5, 8, 4}, {1, 7, 0},
                                    {3, 6, 5}, {2, 8, 1}, {4, 7, 3}};

constexpr PaintMixPalette BuildPalette(const uint32_t* reference) {
  PaintMixPalette palette{};
  for (uint32_t i = 0; i < kReferenceColourCount; ++i) palette.ReferenceColours[i] = reference[i];
  for (int k = 0; k < 6; ++k) {
    // Opposite sectors share an entry: yellow (k = 1, e = 1) and blue (k = 4, e = 1) both take
    // reference 8.
    for (int e = 0; e < 3; ++e)
      palette.HueBlocks[k][e] = ColourVecFromARGB(reference[kReferenceOf[k][e]]);
    palette.HueBlocks[k][3] = ColourVecFromARGB(kSectorColours[k]);
  }
  return palette;
}

constexpr HueBlockLanes BuildHueBlockLanes(const PaintMixPalette& palette) {
  HueBlockLanes out{};
  for (int k = 0; k < 6; ++k)
    for (int e = 0; e < 4; ++e) {
      out.lanes[k][e][0] = palette.HueBlocks[k][e].r;
      out.lanes[k][e][1] = palette.HueBlocks[k][e].g;
      out.lanes[k][e][2] = palette.HueBlocks[k][e].b;
    }
  return out;
}

}  // namespace

namespace paintmix {

// Filled before anything runs: no start-up order to get wrong.
constinit PaintMixPalette gPalette = BuildPalette(kDefaultReferenceColours);
// Builds the palette a second time because gPalette is mutable and so can't be read in a constant
// expression.
constinit HueBlockLanes gHueBlockLanes = BuildHueBlockLanes(BuildPalette(kDefaultReferenceColours));

}  // namespace paintmix

const PaintMixPalette& GetPaintMixPalette() { return gPalette; }

void InitPaintMixPalette() {
  gPalette = BuildPalette(kDefaultReferenceColours);
  gHueBlockLanes = BuildHueBlockLanes(gPalette);
  // Stored directly, so the generation moves once, below, for both changes.
  gRealBlending = 0;
  NextMixGeneration();
}

void SetPaintMixPalette(const uint32_t* referenceColours) {
  // Null leaves the palette and the generation as they were.
  if (!referenceColours) return;
  gPalette = BuildPalette(referenceColours);
  gHueBlockLanes = BuildHueBlockLanes(gPalette);
  NextMixGeneration();
}

// A nonzero flag writes. `data` must hold nine colours for the palette message but only one value
// for the switch.
bool HandlePaintMixMessage(uint32_t message, uint32_t* data, int32_t flag) {
  if (!data) return false;
  if (message == kMsgPaintMixPalette) {
    if (flag)
      SetPaintMixPalette(data);
    else
      std::copy_n(gPalette.ReferenceColours, kReferenceColourCount, data);
    return true;
  }
  if (message == kMsgRealBlending) {
    if (flag)
      SetRealBlending(data[0]);
    else
      data[0] = GetRealBlending();
    return true;
  }
  return false;
}

gCStatus WriteRealBlendingRecord(gCStream* stream) {
  return WriteChunkInt32(stream, kRealBlendingRecord, static_cast<int32_t>(GetRealBlending()));
}

// Hands the value back without applying it; the switch changes only through SetRealBlending.
gCStatus ReadRealBlendingRecord(gCStream* stream, int64_t size, uint32_t* value) {
  if (!stream || !value) return kStatusBadParameter;
  // Checked before the read, so a record of the wrong size consumes nothing from the stream.
  if (size != 4) return kStatusInvalidFile;
  return stream->ReadUInt32(value);
}
