#pragma once
#include <cstdint>

class CWidget;
class CWidgetEffectBase;
class gCStream;

// Makes the effect of an effect chunk's tag ('shad', 'glow', 'ctot', 'brde', 'grdf', 'txtr'),
// applies the record read from the stream (none without a stream) and, given a widget,
// attaches it where the record says. Null on failure, which is reported once here and leaves
// no effect behind; an unknown tag is refused.
CWidgetEffectBase* ReadWidgetEffects(uint32_t tag, CWidget* widget, gCStream* stream);
