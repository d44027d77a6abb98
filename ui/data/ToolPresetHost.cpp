/*
 * Holds the installed preset host without owning it: replacing a host never deletes the old one.
 */
#include "ui/data/ToolPresetHost.h"

namespace {

ToolPresetHost gNoPresetHost;
ToolPresetHost* gPresetHost = &gNoPresetHost;

}  // namespace

void SetToolPresetHost(ToolPresetHost* host) { gPresetHost = host ? host : &gNoPresetHost; }

ToolPresetHost* GetToolPresetHost() { return gPresetHost; }
