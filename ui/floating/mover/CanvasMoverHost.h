#pragma once

class CPaintSymmetryManager;

// What the canvas mover and the symmetry puck ask of the engine beyond its messages: the
// symmetry painting that a view drag switches on again when it ends. The application installs
// its answer in InstallHooks (the engine's own symmetry manager); before that, and in a
// program without symmetry painting, there is none and the drags leave symmetry alone.
class CanvasMoverHost {
 public:
  virtual ~CanvasMoverHost() = default;
  // Null without symmetry painting.
  virtual CPaintSymmetryManager* GetSymmetry() { return nullptr; }
};

// Never null; null puts the default back. Main thread only.
CanvasMoverHost* GetCanvasMoverHost();
void SetCanvasMoverHost(CanvasMoverHost* host);
