#pragma once
#include <memory>
#include <string>

#include "platform/Backend.h"

namespace plat {

class AudioDevice;
class Clipboard;
class Dialogs;
class PenDevice;
class PrintSession;

// Everything one kind of backend provides: its windows, and the clipboard, dialogs, pen and
// sound that go with them. Each kind is one factory, so a new kind is one class, not a branch
// in every service.
class BackendServices {
 public:
  virtual ~BackendServices() = default;
  virtual BackendKind Kind() const = 0;
  // Null with `error` set when the backend cannot start.
  virtual std::unique_ptr<Backend> CreateBackend(std::string* error) = 0;
  // One clipboard and one set of dialogs per kind, made on first use. Null where they cannot
  // be had (GTK without a display); the headless ones stand in.
  virtual Clipboard* TheClipboard() = 0;
  virtual Dialogs* TheDialogs() = 0;
  // The tablet reaching a backend of this kind; null without one.
  virtual std::unique_ptr<PenDevice> CreatePenDevice(Backend& backend) = 0;
  // A sound output; one that cannot open a device plays into a silent sink.
  virtual std::unique_ptr<AudioDevice> CreateAudioDevice() = 0;
  // The print dialog and its output; the headless one answers from a script.
  virtual std::unique_ptr<PrintSession> CreatePrintSession() = 0;
};

// The kind's services; null for a kind this build does not hold.
BackendServices* ServicesFor(BackendKind kind);
BackendServices& HeadlessServices();

// The services of the active backend's kind; the headless ones without a backend.
BackendServices& ActiveServices();

}  // namespace plat
