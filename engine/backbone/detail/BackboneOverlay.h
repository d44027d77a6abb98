#pragma once
#include <memory>

#include "engine/backbone/core/EngineMembers.h"

// The engine's transform overlay: a CXFormOverlayManager that, while it lives, also answers the
// layers' transforms (their start, the view changes of scripts) and the canvas's questions about
// the overlay widget and its highlight, and puts the hooks it found back when it goes.
std::unique_ptr<EngineTransformOverlay> MakeBackboneOverlay();
