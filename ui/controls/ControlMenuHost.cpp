/*
 * Keeps one replaceable host pointer that falls back to a static default object.
 */
#include "ui/controls/ControlMenuHost.h"

namespace {

ControlMenuHost gDefaultHost;
ControlMenuHost* gHost = &gDefaultHost;

}  // namespace

void SetControlMenuHost(ControlMenuHost* host) { gHost = host != nullptr ? host : &gDefaultHost; }

ControlMenuHost* GetControlMenuHost() { return gHost; }
