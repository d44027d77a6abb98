#pragma once
#include <cstdint>
#include <cstring>

// The parameter of the layer commands that carry a second value: a layer index and one
// pointer-sized slot holding, by command, a second index or mode, a real, or a pointer. The
// slot is read by the command that owns it; a real sits in its low four bytes.
struct LayerValueRecord {
  uint32_t layerIndex = 0;
  uint64_t value = 0;

  uint32_t UInt() const { return static_cast<uint32_t>(value); }
  void SetUInt(uint32_t v) { value = v; }
  float Real() const {
    const auto bits = static_cast<uint32_t>(value);
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  void SetReal(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    value = bits;
  }
};
