/*
 * Keeps one program-wide, non-owning pointer, null until set; replacing it deletes nothing.
 */
#include "ui/panels/SwatchToolboxPins.h"

namespace {
SwatchToolboxPins* gSwatchToolboxPins = nullptr;
}  // namespace

void SetSwatchToolboxPins(SwatchToolboxPins* pins) { gSwatchToolboxPins = pins; }
SwatchToolboxPins* GetSwatchToolboxPins() { return gSwatchToolboxPins; }
