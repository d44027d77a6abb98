/*
 * Holds the installed PSD reader and writer in two unsynchronised globals; each SetPsdImageHooks
 * call replaces both.
 */
#include "framework/image/codecs/PsdImageHook.h"

namespace {
PsdReadHook gPsdRead = nullptr;
PsdWriteHook gPsdWrite = nullptr;
}  // namespace

void SetPsdImageHooks(PsdReadHook read, PsdWriteHook write) {
  gPsdRead = read;
  gPsdWrite = write;
}
PsdReadHook GetPsdReadHook() { return gPsdRead; }
PsdWriteHook GetPsdWriteHook() { return gPsdWrite; }
