#pragma once
#include "platform/BackendServices.h"

namespace plat {

// GTK windows, GtkClipboard, GTK dialogs, GDK's tablet tools, and ALSA for sound.
class GtkBackendServices final : public BackendServices {
 public:
  BackendKind Kind() const override { return BackendKind::Gtk; }
  std::unique_ptr<Backend> CreateBackend(std::string* error) override;
  Clipboard* TheClipboard() override;
  Dialogs* TheDialogs() override;
  std::unique_ptr<PenDevice> CreatePenDevice(Backend& backend) override;
  std::unique_ptr<AudioDevice> CreateAudioDevice() override;
  std::unique_ptr<PrintSession> CreatePrintSession() override;
};

GtkBackendServices& TheGtkServices();

}  // namespace plat
