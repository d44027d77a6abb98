/*
 * Holds the current host in one pointer, which falls back to a built-in default instead of null.
 */
#include "ui/panels/workbench/WorkbenchHost.h"

namespace {

WorkbenchHost gDefaultWorkbenchHost;
WorkbenchHost* gWorkbenchHost = &gDefaultWorkbenchHost;

}  // namespace

void SetWorkbenchHost(WorkbenchHost* host) {
  gWorkbenchHost = host != nullptr ? host : &gDefaultWorkbenchHost;
}

WorkbenchHost* GetWorkbenchHost() { return gWorkbenchHost; }
