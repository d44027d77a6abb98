// The program's entry: builds the one application object and hands it the command line.
#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "app/cursor/CursorInstall.h"
#include "framework/shell/AppEntry.h"

int main(int argc, char** argv) {
  CDWXApp app;
  InstallHooks();
  InstallCursorManager();
  return AppMain(argc, argv);
}
