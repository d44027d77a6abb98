#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/image/psd/PsdIO.h"

class gCStream;
class gCString;

// The structure primitives of PSD descriptors, shared by the text-layer reader and the gradient and
// brush importers.

inline constexpr uint32_t kPsdIdTextSize = 256;
inline constexpr uint32_t kPsdMaxItems = 32000;

// An identifier: u32 length; 0 means a u32 key follows, 1 to 255 that many bytes of text
// (zero-terminated into `text`, which holds kPsdIdTextSize bytes), longer ones are skipped.
// Key and text start as 0 and empty.
gCStatus ReadPsdId(gCStream* stream, uint32_t* key, char* text);

// 'Objc', the object name (at most 255 units), the class identifier (which must be
// `expectedKey` unless that is 0) and the item count (at most 32000); kStatusInvalidFile for the
// wrong type, class or count.
gCStatus ReadPsdObjectHeader(gCStream* stream, gCString* name, uint32_t expectedKey,
                             char* classText, uint32_t* itemCount);

// Walks one descriptor. Raw data ('tdta') under the class tag 'TxLr' is parsed as engine data
// into the layer's text; under any other tag it is stepped over. Unknown item types end the
// walk with kStatusOk; nesting deeper than 32 descriptors is refused with kStatusInvalidFile.
gCStatus ReadPsdDescriptor(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t classTag);
