#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"

class gCStream;

// The settings record (0xFF003F94) of the pods the user hid: one sub-record a pod in list order,
// each tag 0, size 4 and the pod's control id (i32), little-endian.

// Appends the record to the stream; nothing at all for an empty list. The first failing write.
gCStatus WriteHiddenPods(gCStream* stream, const gCArray<uint32_t>& ids);

// Reads a record's payload, the whole stream from its start, appending each id to `ids`. Every
// sub-record's size is bounded by the bytes left: one that runs past them (wrapping sizes
// included) ends the reading as a short record does. kStatusOk when it ended, kStatusCreateFailed
// when an id could not be read, or the status of a header read that failed other than at the end
// of the stream (the caller shows it); the ids read before a failure stay.
gCStatus ReadHiddenPods(gCStream* payload, gCArray<uint32_t>* ids);
