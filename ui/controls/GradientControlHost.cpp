#include "ui/controls/GradientControlHost.h"

namespace {

GradientControlHost gDefaultHost;
GradientControlHost* gHost = &gDefaultHost;

}  // namespace

void SetGradientControlHost(GradientControlHost* host) {
  gHost = host != nullptr ? host : &gDefaultHost;
}

GradientControlHost* GetGradientControlHost() { return gHost; }
