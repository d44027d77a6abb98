#pragma once
#include "framework/core/gCStatus.h"

// The sticker creator (128600) and the brush import pane (128800) for the pane factory.
// InstallHooks calls it at start-up.
gCStatus RegisterStickerPaneMakers();
