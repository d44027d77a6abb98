#include "engine/layers/canvas/BackdropViewValues.h"

namespace {
BackdropViewValues gValues;
}  // namespace

BackdropViewValues& MainBackdropViewValues() { return gValues; }

IRect GetStoredViewRect() { return gValues.outlineRect; }
