#pragma once
#include "platform/BackendServices.h"

namespace plat {

// Windows in memory, a clipboard in memory, scripted dialogs, no pen, silent sound.
class HeadlessBackendServices final : public BackendServices {
 public:
  BackendKind Kind() const override { return BackendKind::Headless; }
  std::unique_ptr<Backend> CreateBackend(std::string* error) override;
  Clipboard* TheClipboard() override;
  Dialogs* TheDialogs() override;
  std::unique_ptr<PenDevice> CreatePenDevice(Backend& backend) override;
  std::unique_ptr<AudioDevice> CreateAudioDevice() override;
  std::unique_ptr<PrintSession> CreatePrintSession() override;
};

}  // namespace plat
