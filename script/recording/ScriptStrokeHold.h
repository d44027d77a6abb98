#pragma once

#include "engine/layers/canvas/StrokeLocks.h"

class CCanvas;

// What a played stroke holds from its pen down to its pen up.
struct ScriptStrokeHold {
  CCanvas* canvas = nullptr;
  bool undoOpen = false;
  StrokeLocks locks;
};
