/*
 * Holds the current menu shower in a pointer that starts at a static default object.
 */
#include "ui/controls/ControlPopupMenu.h"

namespace {

ControlMenuShower gDefaultShower;
ControlMenuShower* gShower = &gDefaultShower;

}  // namespace

void SetControlMenuShower(ControlMenuShower* shower) {
  gShower = shower != nullptr ? shower : &gDefaultShower;
}

ControlMenuShower* GetControlMenuShower() { return gShower; }
