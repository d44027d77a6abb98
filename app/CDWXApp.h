#pragma once
#include <cstdint>
#include <memory>

#include "app/AppUiTarget.h"
#include "engine/backbone/core/EngineHost.h"
#include "framework/shell/CApp.h"

class CDWXBackbone;
class CDWXSound;

// What the engine asks of the application: messages shown over the main window through the
// string table's failure texts, and the interface-sounds switch (on, as a new user has it);
// the rest answers as the engine's default host until the interface's managers exist.
class AppEngineHost final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString& text) override;
  uint32_t InterfaceSoundsOn() override { return interfaceSounds_; }
  // $XDG_DATA_HOME/Kolvane/ (else ~/.local/share/Kolvane/), made when missing.
  gCStatus GetUserDataFolder(gCFolderRef* out) override;
  void SetInterfaceSounds(uint32_t on) { interfaceSounds_ = on; }
  // The filter plug-in registry.
  std::unique_ptr<EngineFilterPlugins> MakeFilterPluginManager() override;

 private:
  uint32_t interfaceSounds_ = 1;
};

// The program's application object: opens the main window on the backdrop the resource file
// describes, starts the engine over it with a new painting, ticks it from the idle work and
// deletes it at exit.
class CDWXApp : public CApp {
 public:
  CDWXApp();
  ~CDWXApp() override;

  // Refuses to start without the program's own resource file: the window would show nothing.
  gCStatus Run(const gCString& commandLine, int32_t showCommand) override;
  gCStatus ProcessCommandLine(gCString commandLine) override;
  gCStatus ExitInstance() override;
  gCStatus OnIdle() override;
  void OnPenWheelChanged(float value) override;
  // A new stylus near the tablet: the engine swaps in its tools while the stylus states are on.
  void OnStylusChanged(uint64_t identity) override;
  void FlushMouseMessages() override;
  // The failure text of the code (string 1010000 + code), then `text`, over the main window.
  gCStatus ShowErrorMessage(gCStatus code, gCString text) override;
  // The session ends (the system's signal, or the crash filter with 0): the pen input closes,
  // a changed painting (any painting when bit 0 says the end is certain) is saved as the
  // restart painting, and the program quits. Only the first end counts.
  gCStatus OnEndSession(uint32_t flag) override;

  // Loads the interface sounds and sets the interface command target, makes the engine, makes
  // it the engine command target, then initialises it; start-up goes on whatever that answers
  // (a failure with a text has been shown).
  gCStatus StartUp();
  // Gives the engine the main window's canvas view and a new painting of the default size.
  gCStatus OpenNewPainting();
  // The painting saved (when changed, or `always`) into "KVRestart.ptg" of the per-user data
  // folder through the engine's save message; opened again by a start whose single argument is
  // "-rm".
  gCStatus SaveRestartPainting(bool always);
  gCStatus OpenRestartPainting();
  // Deletes the engine after it stops being the engine command target, and takes the interface
  // command target and its sounds back.
  void ShutDownEngine();
  CDWXBackbone* GetEngine() const { return engine_.get(); }
  AppEngineHost& GetAppEngineHost() { return host_; }
  // Null before start-up or when there was no memory for them.
  CDWXSound* GetInterfaceSounds() const { return sounds_.get(); }
  // The path the resource file is looked for at, and whether it is there: on failure the path
  // has been printed on stderr and shown in the error box, and the status says why.
  gCStatus CheckResourceFile();

 private:
  std::unique_ptr<CDWXBackbone> engine_;
  AppEngineHost host_;
  std::unique_ptr<CDWXSound> sounds_;
  AppUiTarget uiTarget_;
  bool sessionEnded_ = false;
};
