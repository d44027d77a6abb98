#pragma once
// The canvas's pen host as the script manager answers it: while a script waits for the pen
// (states 7 and 8) the canvas hands presses and samples here. Every other slot goes on to the
// host that was in place before, so the symmetry routers and the outlines work as they did.
class CScriptManager;

// Held by the manager: its construction puts the manager behind the pen host, its destruction
// takes it away. The host itself lives as long as the process, since a host installed later
// (the symmetry manager's) keeps pointing at it after the manager is gone.
class ScriptPenHostLink {
 public:
  explicit ScriptPenHostLink(CScriptManager& manager);
  ~ScriptPenHostLink();
  ScriptPenHostLink(const ScriptPenHostLink&) = delete;
  ScriptPenHostLink& operator=(const ScriptPenHostLink&) = delete;

 private:
  CScriptManager& manager_;
};
