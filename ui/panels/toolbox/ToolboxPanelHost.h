#pragma once
#include <cstdint>

// What the toolbox panel asks of the reference panes: a reference object's menu holds the
// reference's own entries, which only its pane can run. The panes live in ui/floating, above
// this folder, so the application installs the answer in InstallHooks()
// (app/ToolboxPanelWiring.cpp); tests install fakes. Before one is installed no reference is
// found and such an entry does nothing.
class ToolboxPanelHost {
 public:
  virtual ~ToolboxPanelHost() = default;
  // The reference pane of the id runs the entry as a choice from its own menu (the menu of its
  // kind); false when there is no such pane.
  virtual bool RunReferenceEntry(uint32_t referenceId, uint32_t entry) {
    (void)referenceId, (void)entry;
    return false;
  }
};

// Main thread only. Null puts the default back.
void SetToolboxPanelHost(ToolboxPanelHost* host);
// Never null.
ToolboxPanelHost* GetToolboxPanelHost();
