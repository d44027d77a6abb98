#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class PaintingDocumentEngine;

// The painting saved when the session ended, and the one kept after the user decided about it,
// both in the per-user data folder.
inline constexpr char16_t kRestartFileName[] = u"KVRestart.ptg";
inline constexpr char16_t kRestartOldFileName[] = u"KVRestart_Old.ptg";
inline constexpr uint32_t kStringRestartName = 3000000530u;
inline constexpr uint32_t kStringDeleteFailed = 3000000245u;
inline constexpr uint32_t kStringBuild = 100;
inline constexpr uint32_t kStringUpdateServer = 101;

// 1 when a restart painting waits in the per-user data folder, else 0.
uint32_t FindRestartFile(PaintingDocumentEngine& engine);
// The user's decision: non-zero opens the restart painting. Either way the painting loses its
// file (the next save asks) and counts as changed, and the restart painting becomes the old
// copy. 17 without a restart painting; 0 without a data folder; the open's failure.
gCStatus CheckRestartFile(PaintingDocumentEngine& engine, uint32_t restore);

// The update request: the server, "|", the path and the query (language, version, build type,
// build string, platform), the values percent-encoded as UTF-8.
gCString ComposeUpdateRequest(PaintingDocumentEngine& engine);
// Starts the update check unless one is running; the update client's status.
gCStatus BuildUpdateQuery(PaintingDocumentEngine& engine);
