/*
 * Hands out the in-memory parts of a headless run. The backend, audio device and print session are
 * new objects owned by the caller, while the clipboard and dialogs are shared by the whole process
 * and only lent.
 */
#include "platform/headless/HeadlessServices.h"

#include "platform/Audio.h"
#include "platform/PenDevice.h"
#include "platform/Printing.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/MemoryClipboard.h"

namespace plat {

std::unique_ptr<Backend> HeadlessBackendServices::CreateBackend(std::string*) {
  return std::make_unique<HeadlessBackend>();
}

Clipboard* HeadlessBackendServices::TheClipboard() {
  // Lives until the process ends and keeps its items between backends; callers must not delete it.
  static MemoryClipboard memory;
  return &memory;
}

Dialogs* HeadlessBackendServices::TheDialogs() { return &HeadlessFileDialogs(); }

// Tests put pen samples on the queue themselves.
std::unique_ptr<PenDevice> HeadlessBackendServices::CreatePenDevice(Backend&) { return nullptr; }

std::unique_ptr<AudioDevice> HeadlessBackendServices::CreateAudioDevice() {
  return CreateSilentAudioDevice();
}

std::unique_ptr<PrintSession> HeadlessBackendServices::CreatePrintSession() {
  return CreateHeadlessPrintSession();
}

}  // namespace plat
