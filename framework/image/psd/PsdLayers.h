#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/image/psd/PsdIO.h"

class CImageBase;
class CImNav;
class gCStream;

// The layer records of the layer-and-mask section, from the stream at the layer count. The
// array receives one new record per layer, which the caller deletes (also after a failure).
// A negative count sets `*mergedAlpha` (the merged image's first extra channel is its
// transparency). Every length is bounded by the bytes that remain (kStatusInvalidFile beyond
// them); a record without "8BIM" ends the reading with kStatusOk. The stream ends after the last
// record read.
gCStatus ReadPsdLayerInfo(gCStream* stream, gCArray<gCPsdIO::CLayerRecord*>* layers,
                          uint32_t colourMode, uint32_t* mergedAlpha);

// Channel indices 0 to 3 are the lanes alpha, red, green, blue of a 32-bit pixel.
inline constexpr uint32_t kPsdLaneShift[4] = {24, 16, 8, 0};

// Packed size of all rows of a channel plus 2 bytes of row count each.
uint32_t PsdChannelPackedSize(CImNav* nav, uint32_t channel);
// One channel's rows, without the compression word: raw, or every row's u16 packed size and
// then the packed rows.
gCStatus WritePsdChannel(gCStream* stream, CImNav* nav, uint32_t channel, uint32_t compress);

// The single full-image layer "Background " with channels -1, 0, 1, 2 whose lengths are
// patched later; their positions go into the record's channels.
gCStatus WritePsdLayerRecord(gCStream* stream, CImageBase* image, gCPsdIO::CLayerRecord* layer);
// That layer's four channels, each packed when that is smaller; patches their lengths.
gCStatus WritePsdLayerChannels(gCStream* stream, CImageBase* image, gCPsdIO::CLayerRecord* layer);
