#pragma once
#include "framework/core/PointRect.h"

// The size "Toggle Window Size" gives a maximised main window when it restores it: up to 1024
// wide, 90% of the backdrop (rounded, at least 640 x 480); wider, the remembered size while it
// fits inside the monitor's work area both ways (and is no smaller than 640 x 480), else 90% as
// before, which `*remembered` then takes.
IPoint RestoredWindowSize(IPoint backdrop, IPoint workArea, IPoint* remembered);
