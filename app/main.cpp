// The program's entry: builds the one application object and hands it the command line.
#include "app/CDWXApp.h"
#include "app/InstallHooks.h"
#include "framework/shell/AppEntry.h"

int main(int argc, char** argv) {
  CDWXApp app;
  InstallHooks();
  return AppMain(argc, argv);
}
