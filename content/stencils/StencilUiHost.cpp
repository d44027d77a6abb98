/*
 * Keeps one program-wide host pointer, which it does not own, and lends a do-nothing default while
 * none is set.
 */
#include "content/stencils/StencilUiHost.h"

namespace {

StencilUiHost& DefaultStencilUiHost() {
  static StencilUiHost host;
  return host;
}

StencilUiHost* gStencilUiHost = nullptr;

}  // namespace

void SetStencilUiHost(StencilUiHost* host) { gStencilUiHost = host; }

StencilUiHost* GetStencilUiHost() {
  return gStencilUiHost ? gStencilUiHost : &DefaultStencilUiHost();
}
