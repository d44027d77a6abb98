/*
 * Answers the monitor code's main-window question with the shell's current handle.
 */
#include "framework/shell/AppMonitorHost.h"

#include "framework/shell/CWinWindow.h"

plat::WindowId AppMonitorHost::MainWindow() { return MainWindowHandle(); }

AppMonitorHost& TheAppMonitorHost() {
  static AppMonitorHost host;
  return host;
}
