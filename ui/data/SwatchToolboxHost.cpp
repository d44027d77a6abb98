/*
 * Holds the installed swatch host, falling back to a static default when none is set.
 */
#include "ui/data/SwatchToolboxHost.h"

namespace {

SwatchToolboxHost gDefaultHost;
SwatchToolboxHost* gHost = &gDefaultHost;

}  // namespace

void SetSwatchToolboxHost(SwatchToolboxHost* host) { gHost = host ? host : &gDefaultHost; }

SwatchToolboxHost* GetSwatchToolboxHost() { return gHost; }
