#pragma once
#include <cstdint>

class CWidget;
class CWidgetEffectBase;
class gCStream;

// Reads the effect record of an effect chunk ('shad', 'glow', 'ctot', 'brde', 'grdf') from the
// stream, makes the effect and attaches it to the widget the record names a list of. Null on
// failure, reported by the reader.
using WidgetEffectReader = CWidgetEffectBase* (*)(uint32_t tag, CWidget* widget, gCStream* stream);

// The effect classes install their reader at start-up; until then no effect chunk loads and the
// coloured widget reports the chunk's failure. Main thread only; null uninstalls.
void SetWidgetEffectReader(WidgetEffectReader reader);
CWidgetEffectBase* ReadWidgetEffects(uint32_t tag, CWidget* widget, gCStream* stream);
