#pragma once
#include <cstdint>
#include <memory>

#include "engine/backbone/core/EngineHost.h"
#include "framework/shell/CApp.h"

class CDWXBackbone;

// What the engine asks of the application: messages shown over the main window through the
// string table's failure texts; the rest answers as the engine's default host until the
// interface's managers exist.
class AppEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString& text) override;
};

// The program's application object: opens the main window on the backdrop the resource file
// describes, starts the engine over it with a new painting, ticks it from the idle work and
// deletes it at exit.
class CDWXApp : public CApp {
 public:
  CDWXApp();
  ~CDWXApp() override;

  gCStatus ProcessCommandLine(gCString commandLine) override;
  gCStatus ExitInstance() override;
  gCStatus OnIdle() override;
  void OnPenWheelChanged(float value) override;
  void FlushMouseMessages() override;
  // The failure text of the code (string 1010000 + code), then `text`, over the main window.
  gCStatus ShowErrorMessage(gCStatus code, gCString text) override;

  // Makes the engine, makes it the engine command target, then initialises it; start-up goes
  // on whatever that answers (a failure with a text has been shown).
  gCStatus StartUp();
  // Gives the engine the main window's canvas view and a new painting of the default size.
  gCStatus OpenNewPainting();
  // Deletes the engine after it stops being the engine command target.
  void ShutDownEngine();
  CDWXBackbone* GetEngine() const { return engine_.get(); }

 private:
  std::unique_ptr<CDWXBackbone> engine_;
  AppEngineHost host_;
};
