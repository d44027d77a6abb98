#include "framework/shell/AppMonitorHost.h"

#include "framework/shell/CWinWindow.h"

plat::WindowId AppMonitorHost::MainWindow() {
  auto* main = dynamic_cast<CWinWindow*>(GetMainWindow());
  return main != nullptr ? main->GetHandle() : 0;
}

AppMonitorHost& TheAppMonitorHost() {
  static AppMonitorHost host;
  return host;
}
