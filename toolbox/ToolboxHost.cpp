/*
 * Keeps the current host as an unowned pointer that starts at a built-in default and returns to it
 * on null.
 */
#include "toolbox/ToolboxHost.h"

namespace {

ToolboxHost gDefaultToolboxHost;
ToolboxHost* gToolboxHost = &gDefaultToolboxHost;

}  // namespace

gCStatus ToolboxHost::ReadBlob(uint32_t tag, gCMemFile* out) {
  (void)tag, (void)out;
  return kStatusKeyNotFound;
}

void SetToolboxHost(ToolboxHost* host) { gToolboxHost = host ? host : &gDefaultToolboxHost; }

ToolboxHost* GetToolboxHost() { return gToolboxHost; }
