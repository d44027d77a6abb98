#include "ui/data/ToolPresetHost.h"

namespace {

ToolPresetHost gDefaultHost;
ToolPresetHost* gHost = &gDefaultHost;

}  // namespace

void SetToolPresetHost(ToolPresetHost* host) { gHost = host ? host : &gDefaultHost; }

ToolPresetHost* GetToolPresetHost() { return gHost; }
