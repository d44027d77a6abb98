/*
 * Fetches string table texts and reports errors with them. LibraryText starts from the
 * missing-entry text, which therefore stands when there is no application; ReportLibraryError
 * passes an empty text instead of one beginning with "%%".
 */
#include "ui/data/LibraryTexts.h"

#include "framework/core/ErrorReporter.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCStringTable.h"

gCString LibraryText(uint32_t id) {
  gCString text(kMissingStringText);
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}

bool IsMissingLibraryText(const gCString& text) {
  return text.GetLength() >= 2 && text.CharAt(0) == u'%' && text.CharAt(1) == u'%';
}

gCString LibraryTextOrEmpty(uint32_t id) {
  gCString text = LibraryText(id);
  return IsMissingLibraryText(text) ? gCString() : text;
}

void ReportLibraryError(uint32_t code, uint32_t textId) {
  ReportError(code, LibraryTextOrEmpty(textId));
}
