/*
 * Keeps one process-wide host pointer, which starts at a built-in do-nothing host and returns to
 * it on null.
 */
#include "ui/panels/toolbox/ToolboxPanelHost.h"

namespace {

ToolboxPanelHost gDefaultToolboxPanelHost;
ToolboxPanelHost* gToolboxPanelHost = &gDefaultToolboxPanelHost;

}  // namespace

void SetToolboxPanelHost(ToolboxPanelHost* host) {
  gToolboxPanelHost = host != nullptr ? host : &gDefaultToolboxPanelHost;
}

ToolboxPanelHost* GetToolboxPanelHost() { return gToolboxPanelHost; }
