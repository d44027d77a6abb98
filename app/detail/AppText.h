#pragma once
#include <cstdint>

#include "framework/core/gCString.h"
#include "framework/shell/CAppBase.h"

// A text of the application's string table; empty without an application.
inline gCString AppText(uint32_t id) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, 0);
  return text;
}
