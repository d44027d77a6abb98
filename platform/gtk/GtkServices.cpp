/*
 * Builds the GTK platform's services for the rest of the program: clipboard and dialogs are shared
 * single objects, while the backend and the pen, audio and print objects are made anew for each
 * caller, who owns them.
 */
#include "platform/gtk/GtkServices.h"

#include "platform/Audio.h"
#include "platform/PenDevice.h"
#include "platform/alsa/AlsaAudio.h"
#include "platform/gtk/GtkBackend.h"
#include "platform/gtk/GtkClipboard.h"
#include "platform/gtk/GtkDialogs.h"
#include "platform/gtk/GtkPen.h"
#include "platform/gtk/GtkPrinting.h"

namespace plat {

std::unique_ptr<Backend> GtkBackendServices::CreateBackend(std::string* error) {
  return GtkBackend::Create(error);
}

Clipboard* GtkBackendServices::TheClipboard() {
  // Made on the first call and kept until the program ends; callers must not delete the pointer.
  static std::unique_ptr<Clipboard> clipboard = CreateGtkClipboard();
  return clipboard.get();
}

Dialogs* GtkBackendServices::TheDialogs() {
  static std::unique_ptr<Dialogs> dialogs = CreateGtkDialogs();
  return dialogs.get();
}

std::unique_ptr<PenDevice> GtkBackendServices::CreatePenDevice(Backend& backend) {
  // The device receives a plain pointer to the backend's queue, not a share in it.
  return CreateGtkPenDevice(&backend.Queue());
}

std::unique_ptr<AudioDevice> GtkBackendServices::CreateAudioDevice() {
  return CreateAlsaAudioDevice();
}

std::unique_ptr<PrintSession> GtkBackendServices::CreatePrintSession() {
  std::unique_ptr<PrintSession> session = CreateGtkPrintSession();
  // Without a display there is no GTK session, so the headless one steps in.
  return session ? std::move(session) : CreateHeadlessPrintSession();
}

GtkBackendServices& TheGtkServices() {
  static GtkBackendServices services;
  return services;
}

}  // namespace plat
