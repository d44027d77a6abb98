#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// A text of the application's string table as it stands: the missing-entry text (which begins
// with "%%") when the table lacks it or there is no application.
gCString LibraryText(uint32_t id);
// The same, empty for a missing entry.
gCString LibraryTextOrEmpty(uint32_t id);
// Whether a text is the missing-entry text.
bool IsMissingLibraryText(const gCString& text);
// Shows a library's failure through the error reporter with a text of the string table.
void ReportLibraryError(uint32_t code, uint32_t textId);
