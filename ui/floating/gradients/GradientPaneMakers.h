#pragma once
#include "framework/core/gCStatus.h"

// The gradient editor (150250) and the Photoshop gradient import pane (151000) for the pane
// factory. InstallHooks calls it at start-up.
gCStatus RegisterGradientPaneMakers();
