/*
 * Keeps the current gradient host in one global pointer, without owning it; a static default
 * replaces null.
 */
#include "ui/controls/GradientControlHost.h"

namespace {

GradientControlHost gNoGradientHost;
GradientControlHost* gGradientHost = &gNoGradientHost;

}  // namespace

void SetGradientControlHost(GradientControlHost* host) {
  gGradientHost = host != nullptr ? host : &gNoGradientHost;
}

GradientControlHost* GetGradientControlHost() { return gGradientHost; }
