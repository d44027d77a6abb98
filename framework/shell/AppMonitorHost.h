#pragma once
#include "framework/core/MonitorQueries.h"

// The platform's monitors, with the application's main window answering for window 0 (the
// layer below cannot name it). The program installs it at start-up.
class AppMonitorHost final : public gCPlatformMonitorHost {
 protected:
  plat::WindowId MainWindow() override;
};

// The program's one host.
AppMonitorHost& TheAppMonitorHost();
