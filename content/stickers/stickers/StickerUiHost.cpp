/*
 * Holds the current host behind one pointer that falls back to a built-in default, so callers need
 * no null check. A host that is replaced is not deleted here.
 */
#include "content/stickers/stickers/StickerUiHost.h"

#include "framework/core/ErrorReporter.h"
#include "framework/shell/AppResources.h"

namespace {

StickerUiHost gDefaultHost;
StickerUiHost* gHost = &gDefaultHost;

}  // namespace

gCStatus StickerUiHost::ScanLibrary(const gCString&, uint32_t, gCArray<StickerLibraryItem*>*) {
  return kStatusOk;
}

void StickerUiHost::ReportError(gCStatus status, uint32_t textId) {
  gCString text;
  GetAppString(&text, textId, 0);
  ::ReportError(status, text);
}

void SetStickerUiHost(StickerUiHost* host) { gHost = host ? host : &gDefaultHost; }
StickerUiHost* GetStickerUiHost() { return gHost; }
