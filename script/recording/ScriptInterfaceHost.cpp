/*
 * Keeps a bare pointer to the installed host, falling back to a static default built on first
 * need.
 */
#include "script/recording/ScriptInterfaceHost.h"

namespace {

ScriptInterfaceHost& DefaultHost() {
  static ScriptInterfaceHost host;
  return host;
}

ScriptInterfaceHost* gHost = nullptr;

}  // namespace

ScriptInterfaceHost* GetScriptInterfaceHost() { return gHost ? gHost : &DefaultHost(); }

void SetScriptInterfaceHost(ScriptInterfaceHost* host) { gHost = host; }
