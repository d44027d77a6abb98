#pragma once
#include <cstdint>

#include "engine/cells/ChannelTransfer.h"
#include "framework/core/gCString.h"

class CImage;
class CImageBase;

// Messages of a filter plug-in's access to the layers.
inline constexpr uint32_t kMsgFilterOpen = 0xFF0010D9;      // b: FilterLayerRequest*
inline constexpr uint32_t kMsgFilterTransfer = 0xFF0010DA;  // b: LayerChannelRequest*
inline constexpr uint32_t kMsgFilterEnd = 0xFF0010DB;       // b: FilterLayerRequest*
inline constexpr uint32_t kMsgFilterLayerCount = 0xFF0010DC;
inline constexpr uint32_t kMsgFilterDescribeLayer = 0xFF0010DD;  // b: FilterLayerDescription*
// Asked of the engine: the colour background mode 11 composites over, and the resolution.
inline constexpr uint32_t kMsgFilterColour = 0xFF001178;
inline constexpr uint32_t kMsgPaintingResolution = 0xFF00107D;
// To the UI: refused, the layer is hidden; refused, painting is barred.
inline constexpr uint32_t kMsgRefusedHidden = 0xFF0010C8;
inline constexpr uint32_t kMsgRefusedBarred = 0xFF0010C9;

// How transparent pixels are shown to a filter and taken back.
enum FilterBackground : int32_t {
  kFilterBackgroundNone = 0,
  kFilterBackgroundOverBlack = 2,
  kFilterBackgroundOverGrey = 3,
  kFilterBackgroundOverWhite = 4,
  kFilterBackgroundRamp = 5,
  kFilterBackgroundBlack = 6,
  kFilterBackgroundGrey = 7,
  kFilterBackgroundWhite = 8,
  kFilterBackgroundOpaque = 9,
  kFilterBackgroundPaper = 10,
  kFilterBackgroundColour = 11,
};

// Memory the filter host lends for a run's starting image: the memory it shares with the
// plug-in's process, so that the image is made where the plug-in reads it instead of being
// copied there.
class FilterImageLender {
 public:
  virtual ~FilterImageLender() = default;
  // Room for width x height pixels of 4 bytes in packed rows; null when there is none.
  virtual uint8_t* LendStartImage(int32_t width, int32_t height) = 0;
};

// The record of opening and ending a filter run; pixels of the run's images are 32 bits with
// red in the lowest byte.
struct FilterLayerRequest {
  int32_t layerIndex = 0;
  int32_t keepFlag = 0;  // the buffer starts as a copy of the layer, else all 0
  int32_t backgroundMode = 0;
  int32_t packedFlag = 0;         // the buffer is handed over as 24-bit pixels
  int32_t selectionOnlyFlag = 0;  // at the end: written through the selection mask
  int32_t planarFlag = 0;         // at the end: the buffer holds whole planes one after another
  int32_t width = 0;              // out at opening; at the end below 1 cancels
  int32_t height = 0;
  int32_t bitsPerPixel = 0;           // out
  int32_t bitsPerChannel = 0;         // out
  int32_t selectionFlag = 0;          // out: a selection or stencil mask is active
  int32_t resolution = 0;             // out
  uint32_t colour = 0;                // out: the engine's filter colour
  uint32_t paperColour = 0;           // out
  CImage* colourImage = nullptr;      // out: the layer as it looked
  CImageBase* bufferImage = nullptr;  // out: where the filter's result collects
  // In: where a run of 4-byte pixels makes its starting image instead of the buffer, which then
  // holds nothing until the result is put there.
  FilterImageLender* lender = nullptr;
};

// A channel transfer between a filter's buffer and a layer, the composite or the selection.
struct LayerChannelRequest {
  int32_t layerIndex = 0;
  ChannelRequest channel;
  int32_t maskFlag = 0;     // the source is the selection mask
  int32_t transferred = 0;  // out
};

struct FilterLayerDescription {
  int32_t layerIndex = 0;
  gCString name;     // out
  int32_t type = 0;  // out
};
