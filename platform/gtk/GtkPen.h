#pragma once
#include <memory>

#include "platform/PenDevice.h"

namespace plat {

// GDK's tablet tools as the pen device: every pen, eraser and puck event of our windows becomes
// a packet (position in screen pixels, pressure, tilt as altitude and azimuth, rotation as twist,
// the slider as the wheel), proximity changes become proximity messages.
std::unique_ptr<PenDevice> CreateGtkPenDevice(MessageQueue* queue);

}  // namespace plat
