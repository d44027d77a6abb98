#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImage;

// The registered "Rich Text Format" clipboard format, which the rich-text code reads and writes
// itself.
extern const uint32_t gRichTextClipboardFormat;

// The application's text and image clipboard, over the active backend's clipboard. Main thread
// only. kStatusCreateFailed whenever the clipboard cannot be taken or read; kStatusHandled when
// nothing suitable is offered, with the out value untouched.

// Offers the text as UTF-16 text.
gCStatus SetClipboardText(gCString text);
// The UTF-16 text, or else the 8-bit text read as Windows-1252.
gCStatus GetClipboardText(gCString& out);
// Offers a 32-bit image as a version-5 bitmap, and as PNG and TIFF when the codecs are
// installed. kStatusHandled for no image, one without pixels or one held run-length compressed.
gCStatus SetClipboardImage(CImage* image);
// Fills the image from a TIFF when one is offered (and the codecs are installed), else from a
// bitmap, else from a PNG. kStatusHandled for no image, nothing offered or a failed decode.
gCStatus GetClipboardImage(CImage* image);
