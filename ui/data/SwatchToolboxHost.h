#pragma once
#include <cstdint>

// Where local swatches are pinned: the toolbox shows each swatch of the painting. The toolbox
// (not yet built) installs its own at start-up; tests install recording ones.
class SwatchToolboxHost {
 public:
  virtual ~SwatchToolboxHost() = default;
  // The default pins nothing.
  virtual void Pin(uint32_t swatchId) { (void)swatchId; }
};

// Main thread only. Null puts the default back.
void SetSwatchToolboxHost(SwatchToolboxHost* host);
// Never null.
SwatchToolboxHost* GetSwatchToolboxHost();
