/*
 * Keeps the installed mover host, or a default one without symmetry, for the drags to ask.
 */
#include "ui/floating/mover/CanvasMoverHost.h"

namespace {
CanvasMoverHost gDefaultMoverHost;
CanvasMoverHost* gMoverHost = nullptr;
}  // namespace

CanvasMoverHost* GetCanvasMoverHost() {
  return gMoverHost != nullptr ? gMoverHost : &gDefaultMoverHost;
}

// The pointer is kept and not owned: the host must outlive its use here.
void SetCanvasMoverHost(CanvasMoverHost* host) { gMoverHost = host; }
