#pragma once
// A window's client pixels, as the display server gave them back, kept as a PNG beside the test
// program for a person to look at.
#include "framework/widgets/gui/WidgetGuiSupport.h"

namespace appgui {

using widgetgui::SaveClientShot;

}  // namespace appgui
