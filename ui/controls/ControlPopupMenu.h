#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CTextList;
class CWidget;
class gCCmdTarget;

// What a control asks of the menu manager to show a popup menu of a text list's entries. The
// choice comes back to `owner` as 0xFF001126 with a = the menu id and b = the entry's value.
struct ControlMenuRequest {
  const CTextList* list = nullptr;
  uint32_t menuId = 0;
  // The value of the entry shown checked.
  uint32_t checkedValue = 0xFFFFFFFFu;
  // 6: at the pointer; x and y -1 and no anchor widget then.
  uint32_t placement = 6;
  IPoint at{-1, -1};
  CWidget* anchor = nullptr;
  gCCmdTarget* owner = nullptr;
};

// The menu manager (ui/data) answers this at start-up (app/InstallHooks.cpp). Before it is
// installed no menu opens: ShowMenu answers kStatusOk having shown nothing, so a press on a
// popup list does nothing visible. Main thread only.
class ControlMenuShower {
 public:
  virtual ~ControlMenuShower() = default;
  virtual gCStatus ShowMenu(const ControlMenuRequest& request) {
    (void)request;
    return kStatusOk;
  }
};

// Null puts the default back.
void SetControlMenuShower(ControlMenuShower* shower);
// Never null.
ControlMenuShower* GetControlMenuShower();
