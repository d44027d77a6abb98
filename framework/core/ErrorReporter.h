#pragma once
#include "framework/core/gCStatus.h"

class gCString;

// Shows the modal error box captioned "Error.": the code's fixed text and, on the next line,
// the detail when there is one. Never fails; a code above 31 shows kStatusFailure's text, and a
// report raised while an error box is up is dropped. Main thread only.
void ReportError(gCStatus code, const gCString& detail);
void ReportErrorCode(gCStatus code);
