#pragma once

class gCCmdTarget;

// The menu manager remembers the owner of a menu that is up, to send it the answer. A control
// deleted while its menu is up must not be answered, so its destructor tells the manager,
// which then treats the menu as one without an owner. The menu manager (ui/data) installs its
// host at start-up (app/InstallHooks.cpp); the default forgets nothing, which is right while
// no menu manager exists, since no menu can be up then. Main thread only.
class ControlMenuHost {
 public:
  virtual ~ControlMenuHost() = default;
  virtual void ForgetOwner(gCCmdTarget* owner) { (void)owner; }
};

// Null puts the default back.
void SetControlMenuHost(ControlMenuHost* host);
// Never null.
ControlMenuHost* GetControlMenuHost();
