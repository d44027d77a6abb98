#pragma once
#include <cstdint>

// What the swatch panel asks of the toolbox: whether a local swatch stands pinned in it, and
// to pin or unpin one. The toolbox installs its answer through InstallHooks() when it lands;
// before that (and in tests that install none) nothing is pinned and pinning does nothing.
class SwatchToolboxPins {
 public:
  virtual ~SwatchToolboxPins() = default;
  virtual bool IsSwatchPinned(uint32_t swatchId) = 0;
  virtual void PinSwatch(uint32_t swatchId) = 0;
  virtual void UnpinSwatch(uint32_t swatchId) = 0;
};

void SetSwatchToolboxPins(SwatchToolboxPins* pins);
SwatchToolboxPins* GetSwatchToolboxPins();
