#pragma once
#include <cstdint>

// What the workbench asks of the reference panes, which live in ui/floating above this folder:
// the kind of a reference by its id, for the item's badge. The application installs the answer
// in InstallHooks(); before that, and in tests that install none, no reference is found and
// reference items get no badge.
class WorkbenchHost {
 public:
  virtual ~WorkbenchHost() = default;
  // 0 an image, 1 a scrap, 2 a view of the painting; -1 when no reference has the id.
  virtual int32_t GetReferenceKind(uint32_t referenceId) {
    (void)referenceId;
    return -1;
  }
};

// Main thread only. Null puts the default back.
void SetWorkbenchHost(WorkbenchHost* host);
// Never null.
WorkbenchHost* GetWorkbenchHost();
