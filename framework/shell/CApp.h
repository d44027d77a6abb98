#pragma once
#include "framework/shell/CAppWin.h"

// The layer that closes the framework's chain; the program's application class derives from it.
class CApp : public CAppWin {
 public:
  CApp() = default;
  ~CApp() override = default;
};
