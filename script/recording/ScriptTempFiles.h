#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The recording's temporary files. They live in a folder other users share ($TMPDIR, else
// /tmp), so each is created exclusively (mode 0600, no link followed): a name that exists,
// whoever placed it, is passed over for the next.

// The folder, without a trailing "/".
gCString RecordingTempFolder();
// "<folder>/<prefix>_<six letters>.tmp", created empty; the letters come five bits at a time
// from *counter, which grows by one a name. At most 100 names are tried (kStatusOpenFailed).
gCStatus CreateExclusiveFile(const gCString& prefix, uint32_t* counter, gCString* path);
// The same beside `target`, for a file that is to replace it by rename.
gCStatus CreateExclusiveFileIn(const gCString& folder, const gCString& prefix, uint32_t* counter,
                               gCString* path);
