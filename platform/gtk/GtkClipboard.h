#pragma once
#include <memory>

#include "platform/Clipboard.h"

namespace plat {

// The display's clipboard through GtkClipboard; null when GTK has no display. Text travels as
// UTF-8 text targets, the 8-bit text as STRING, bitmaps as image/bmp, TIFF as image/tiff, "PNG"
// as image/png, "Rich Text Format" as text/rtf and any other registered format under its name.
std::unique_ptr<Clipboard> CreateGtkClipboard();

}  // namespace plat
